# Tests of the management-access classes: each class through the object
# manager with the real libClassWorks, the data store, the simulated BMC,
# the CLP daemon and the staged root's process tools; and the whole stack end
# to end through wbemcli.
set(access_test_dir ${CMAKE_CURRENT_LIST_DIR})
find_package(nlohmann_json REQUIRED)
bmc_gtest(access_test
  SOURCES ${access_test_dir}/ProtocolServiceTest.cpp ${access_test_dir}/ClpServiceTest.cpp
          ${access_test_dir}/SshTelnetTest.cpp
  LINK ClassWorks smashstore bmccmd clp_testkit test_support nlohmann_json::nlohmann_json
       ${CMAKE_DL_LIBS})
target_include_directories(access_test PRIVATE ${access_test_dir}/..
                                               ${PROJECT_SOURCE_DIR}/platform/netcfg/tests)
target_compile_definitions(access_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(access_test)
add_dependencies(access_test cmpiMgmt_Profile clppacket clpshelld)
