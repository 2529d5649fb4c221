# Tests of the sensor and physical asset classes: the state and conversion
# helpers called directly, and every class through the object manager with
# the real libClassWorks, the data store and the simulated BMC.
set(hardware_test_dir ${CMAKE_CURRENT_LIST_DIR})
bmc_gtest(hardware_test
  SOURCES ${hardware_test_dir}/SensorStatesTest.cpp ${hardware_test_dir}/SensorsTest.cpp
          ${hardware_test_dir}/PhysicalAssetTest.cpp
  LINK ClassWorks test_classes ${CMAKE_DL_LIBS})
target_include_directories(hardware_test PRIVATE ${hardware_test_dir}/..)
om_host_executable(hardware_test)
add_dependencies(hardware_test cmpiMgmt_Profile)
