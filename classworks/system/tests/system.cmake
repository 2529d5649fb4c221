# Tests of the system classes: every class through the object manager with
# the real libClassWorks, the data store and the simulated BMC; and the
# classes end to end through cimomd and wbemcli.
find_package(SQLite3 REQUIRED)
set(system_test_dir ${CMAKE_CURRENT_LIST_DIR})
bmc_gtest(system_test
  SOURCES ${system_test_dir}/ComputerSystemTest.cpp ${system_test_dir}/PowerTest.cpp
          ${system_test_dir}/TimeServiceTest.cpp ${system_test_dir}/ProfilesTest.cpp
          ${system_test_dir}/BootTest.cpp ${system_test_dir}/FirmwareTest.cpp
  LINK ClassWorks smashstore bmccmd test_declarations SQLite::SQLite3 ${CMAKE_DL_LIBS})
target_include_directories(system_test PRIVATE ${system_test_dir}/..
                           ${PROJECT_SOURCE_DIR}/platform/fwflash/tests)
target_compile_definitions(system_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(system_test)
add_dependencies(system_test cmpiMgmt_Profile bmcsim-date cimflasher)

# End to end, on the object manager program's test kit.
bmc_gtest(system_e2e_test
  SOURCES ${system_test_dir}/SystemE2ETest.cpp ${system_test_dir}/BootFirmwareE2ETest.cpp)
bmc_cimomd_test(system_e2e_test)
target_include_directories(system_e2e_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/fwflash/tests
                           ${PROJECT_SOURCE_DIR}/platform/fwflash/include
                           ${PROJECT_SOURCE_DIR}/platform/sysroot/include)
# The tools the staged root links.
add_dependencies(system_e2e_test bmcsim-date bmccmd-call cimflasher)
