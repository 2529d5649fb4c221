# Tests of the network classes: every class through the object manager with
# the real libClassWorks, the data store and the simulated BMC; and the
# classes end to end through cimomd and wbemcli on a staged root.
set(network_test_dir ${CMAKE_CURRENT_LIST_DIR})
find_package(SQLite3 REQUIRED)
bmc_gtest(network_test
  SOURCES ${network_test_dir}/PortsTest.cpp ${network_test_dir}/IpEndpointsTest.cpp
          ${network_test_dir}/IpConfigurationTest.cpp ${network_test_dir}/DhcpTest.cpp
          ${network_test_dir}/DnsTest.cpp ${network_test_dir}/AccessPointsTest.cpp
          ${network_test_dir}/TcpEndpointsTest.cpp
  LINK ClassWorks smashstore bmccmd test_declarations SQLite::SQLite3 ${CMAKE_DL_LIBS})
target_compile_definitions(network_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The exported records and helpers of the network classes.
target_include_directories(network_test PRIVATE ${network_test_dir}/..)
om_host_executable(network_test)
add_dependencies(network_test cmpiMgmt_Profile)

find_program(WBEMCLI_PROGRAM wbemcli)
set(network_wbemcli "${WBEMCLI_PROGRAM}")
if(NOT WBEMCLI_PROGRAM)
  set(network_wbemcli "")
endif()
set(network_testkit_dir ${PROJECT_SOURCE_DIR}/platform/cimom/tests)
bmc_gtest(network_e2e_test
  SOURCES ${network_test_dir}/NetworkE2ETest.cpp ${network_testkit_dir}/testkit.cpp
  LINK bmccmd test_support)
target_include_directories(network_e2e_test PRIVATE ${network_testkit_dir})
target_compile_definitions(network_e2e_test PRIVATE
  CIMOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  CIMOMD_PROGRAM="$<TARGET_FILE:cimomd>"
  WBEMCLI_PROGRAM="${network_wbemcli}"
  CIMXML_TEST_PROVIDER="$<TARGET_FILE:cimxmltestprov>"
  CIMXML_TEST_REGISTRATION="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.reg"
  CIMXML_TEST_DECLARATIONS="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.mof")
# The staged root links every built library and seeds with the seed tools.
add_dependencies(network_e2e_test cimomd cimxmltestprov cmpiMgmt_Profile ClassWorks bmcsim-seed
                 smashstore-seed)
