# Tests of the account and role classes: every class through the object
# manager in process, with the real libClassWorks, the data store and the
# simulated BMC; and end to end through cimomd and wbemcli.
find_package(SQLite3 REQUIRED)
set(accounts_test_dir ${CMAKE_CURRENT_LIST_DIR})
bmc_gtest(accounts_test
  SOURCES ${accounts_test_dir}/AccountsTest.cpp ${accounts_test_dir}/RolesTest.cpp
  LINK ClassWorks smashstore bmccmd test_declarations SQLite::SQLite3 ${CMAKE_DL_LIBS})
target_compile_definitions(accounts_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(accounts_test)
add_dependencies(accounts_test cmpiMgmt_Profile)

# End to end: the object manager program's test kit stages the root and
# runs cimomd and wbemcli.
set(cimom_tests_dir ${PROJECT_SOURCE_DIR}/platform/cimom/tests)
find_program(ACCOUNTS_WBEMCLI wbemcli)
if(NOT ACCOUNTS_WBEMCLI)
  set(ACCOUNTS_WBEMCLI "")
endif()
bmc_gtest(accounts_e2e_test
  SOURCES ${accounts_test_dir}/AccountsE2ETest.cpp ${cimom_tests_dir}/testkit.cpp
  LINK test_support)
target_include_directories(accounts_e2e_test PRIVATE ${cimom_tests_dir})
target_compile_definitions(accounts_e2e_test PRIVATE
  CIMOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  CIMOMD_PROGRAM="$<TARGET_FILE:cimomd>"
  WBEMCLI_PROGRAM="${ACCOUNTS_WBEMCLI}"
  CIMXML_TEST_PROVIDER="$<TARGET_FILE:cimxmltestprov>"
  CIMXML_TEST_REGISTRATION="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.reg"
  CIMXML_TEST_DECLARATIONS="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.mof")
add_dependencies(accounts_e2e_test cimomd cimxmltestprov cmpiMgmt_Profile ClassWorks bmcsim-seed
                 smashstore-seed)
