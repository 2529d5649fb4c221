# The seconds one case of each long-running test program takes, from whole
# runs of the sanitizer build (ctest's Testing/Temporary/CTestCostData.txt),
# given to its cases as their ctest COST (bmc_gtest).  A parallel ctest
# starts the costliest cases first, so the long ones do not form a tail at
# the end of the run; a build tree that has cost data of its own from an
# earlier run uses that instead.  Programs left out take about 3 s a case.
set(BMC_TEST_COST_stack_test 39)
set(BMC_TEST_COST_confcarry_test 20)
set(BMC_TEST_COST_access_e2e_test 8)
set(BMC_TEST_COST_alerts_e2e_test 8)
set(BMC_TEST_COST_cimom_test 8)
set(BMC_TEST_COST_snmp_agent_test 8)
set(BMC_TEST_COST_hardware_e2e_test 5)
set(BMC_TEST_COST_indications_e2e_test 5)
