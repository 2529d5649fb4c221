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
set(cimom_tests_dir ${PROJECT_SOURCE_DIR}/platform/cimom/tests)
find_program(HARDWARE_WBEMCLI wbemcli)
if(NOT HARDWARE_WBEMCLI)
  set(HARDWARE_WBEMCLI "")
endif()
bmc_gtest(hardware_e2e_test
  SOURCES ${hardware_test_dir}/HardwareE2ETest.cpp ${cimom_tests_dir}/testkit.cpp
  LINK bmcsim test_support)
target_include_directories(hardware_e2e_test PRIVATE ${cimom_tests_dir})
target_compile_definitions(hardware_e2e_test PRIVATE
  CIMOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  CIMOMD_PROGRAM="$<TARGET_FILE:cimomd>"
  WBEMCLI_PROGRAM="${HARDWARE_WBEMCLI}"
  CIMXML_TEST_PROVIDER="$<TARGET_FILE:cimxmltestprov>"
  CIMXML_TEST_REGISTRATION="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.reg"
  CIMXML_TEST_DECLARATIONS="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.mof")
add_dependencies(hardware_e2e_test cimomd cimxmltestprov cmpiMgmt_Profile ClassWorks bmcsim-sel
                 bmcsim-seed smashstore-seed)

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
