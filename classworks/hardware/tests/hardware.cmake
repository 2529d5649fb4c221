# Tests of the sensor and physical asset classes: the state and conversion
# helpers called directly, and every class through the object manager with
# the real libClassWorks, the data store and the simulated BMC.
find_package(SQLite3 REQUIRED)
set(hardware_test_dir ${CMAKE_CURRENT_LIST_DIR})
bmc_gtest(hardware_test
  SOURCES ${hardware_test_dir}/SensorStatesTest.cpp ${hardware_test_dir}/SensorsTest.cpp
          ${hardware_test_dir}/PhysicalAssetTest.cpp ${hardware_test_dir}/DevicesTest.cpp
          ${hardware_test_dir}/LogTest.cpp ${hardware_test_dir}/HostPartsTest.cpp
  LINK ClassWorks test_classes SQLite::SQLite3 ${CMAKE_DL_LIBS})
target_include_directories(hardware_test PRIVATE ${hardware_test_dir}/..)
om_host_executable(hardware_test)
add_dependencies(hardware_test cmpiMgmt_Profile)

# End to end: a staged root, cimomd and wbemcli (skipped without wbemcli),
# with the object manager tests' helpers.
bmc_gtest(hardware_e2e_test SOURCES ${hardware_test_dir}/HardwareE2ETest.cpp LINK bmcsim)
bmc_cimomd_test(hardware_e2e_test)
add_dependencies(hardware_e2e_test bmcsim-sel)

# FailOver with a site hook: the program itself replaces the base
# redundancy-set hook, so it runs apart from hardware_test.
bmc_gtest(hardware_site_hook_test
  SOURCES ${hardware_test_dir}/SiteFailOverTest.cpp
  LINK ClassWorks test_classes ${CMAKE_DL_LIBS})
target_include_directories(hardware_site_hook_test PRIVATE ${hardware_test_dir}/..)
om_host_executable(hardware_site_hook_test)
target_link_options(hardware_site_hook_test PRIVATE
  "LINKER:--dynamic-list=${hardware_test_dir}/sitehook.dynlist")
set_property(TARGET hardware_site_hook_test APPEND PROPERTY LINK_DEPENDS
  ${hardware_test_dir}/sitehook.dynlist)
add_dependencies(hardware_site_hook_test cmpiMgmt_Profile)
