# Tests of the IPMI session helpers (included by classworks/CMakeLists.txt).

# Against a recording stand-in of the session hooks, defined in the test
# program in place of the hook gate's.
bmc_gtest(session_args_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionArgsTest.cpp
  LINK ClassWorks smashstore test_support)

# Against the simulated BMC and the default server's stored parameters.
bmc_gtest(session_sim_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionSimTest.cpp
  LINK ClassWorks smashstore bmcsim test_support)
target_compile_definitions(session_sim_test PRIVATE
  FIXTURE_DIR="${PROJECT_SOURCE_DIR}/fixtures/default")
add_dependencies(session_sim_test bmccmd-call)
