# Tests of the provider core (included by classworks/CMakeLists.txt).
bmc_gtest(utility_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ValueHelpersTest.cpp
  LINK ClassWorks test_support)
om_host_executable(utility_test)
