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
find_program(WBEMCLI_PROGRAM wbemcli)
if(NOT WBEMCLI_PROGRAM)
  set(WBEMCLI_PROGRAM "")
endif()
set(cimom_tests_dir ${PROJECT_SOURCE_DIR}/platform/cimom/tests)
bmc_gtest(access_e2e_test SOURCES ${access_test_dir}/AccessE2ETest.cpp ${cimom_tests_dir}/testkit.cpp
  LINK test_support)
target_include_directories(access_e2e_test PRIVATE ${cimom_tests_dir})
target_compile_definitions(access_e2e_test PRIVATE
  CIMOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  CIMOMD_PROGRAM="$<TARGET_FILE:cimomd>"
  WBEMCLI_PROGRAM="${WBEMCLI_PROGRAM}"
  CIMXML_TEST_PROVIDER="$<TARGET_FILE:cimxmltestprov>"
  CIMXML_TEST_REGISTRATION="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.reg"
  CIMXML_TEST_DECLARATIONS="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.mof")
# The staged root links every built library and the daemon stand-ins.
add_dependencies(access_e2e_test cimomd cmpiMgmt_Profile ClassWorks clpshelld clppacket
                 redirectiond smashstore-seed bmcsim-seed)
