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
bmc_gtest(accounts_e2e_test SOURCES ${accounts_test_dir}/AccountsE2ETest.cpp)
bmc_cimomd_test(accounts_e2e_test)
