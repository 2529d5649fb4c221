# Tests of the provider core (included by classworks/CMakeLists.txt).
bmc_gtest(utility_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ValueHelpersTest.cpp
  LINK ClassWorks test_support)
om_host_executable(utility_test)

bmc_gtest(instancearray_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InstanceArrayTest.cpp
  LINK ClassWorks test_support ${CMAKE_DL_LIBS})
om_host_executable(instancearray_test)
add_dependencies(instancearray_test cwtest cwoemtest classquery)

bmc_gtest(conversions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConversionsTest.cpp
  LINK ClassWorks test_support)
