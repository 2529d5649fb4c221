# Tests of the job service and the job classes.
bmc_gtest(jobs_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/JobsTest.cpp
  LINK ClassWorks smashstore clp_testkit test_declarations ${CMAKE_DL_LIBS})
target_compile_definitions(jobs_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(jobs_test)
add_dependencies(jobs_test cmpiMgmt_Profile cwtest clppacket clpshelld)
