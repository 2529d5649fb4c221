# Tests of the management-access classes: each class through the object
# manager with the real libClassWorks, the data store, the simulated BMC,
# the CLP daemon and the staged root's process tools; and the whole stack end
# to end through wbemcli.
set(access_test_dir ${CMAKE_CURRENT_LIST_DIR})
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
bmc_gtest(access_test
  SOURCES ${access_test_dir}/ProtocolServiceTest.cpp ${access_test_dir}/ClpServiceTest.cpp
          ${access_test_dir}/SshTelnetTest.cpp ${access_test_dir}/TextKvmRedirectionTest.cpp
          ${access_test_dir}/MediaRedirectionTest.cpp
  LINK ClassWorks smashstore bmccmd clp_testkit test_declarations nlohmann_json::nlohmann_json
       SQLite::SQLite3 ${CMAKE_DL_LIBS})
target_include_directories(access_test PRIVATE ${access_test_dir}/..
                                               ${PROJECT_SOURCE_DIR}/platform/netcfg/tests)
om_host_executable(access_test)
add_dependencies(access_test cmpiMgmt_Profile clppacket clpshelld redirectiond)

# End to end: a staged root, cimomd and wbemcli (with the object manager
# tests' process helpers).
bmc_gtest(access_e2e_test SOURCES ${access_test_dir}/AccessE2ETest.cpp)
bmc_cimomd_test(access_e2e_test)
# The staged root links the daemon stand-ins.
add_dependencies(access_e2e_test clpshelld clppacket redirectiond)
