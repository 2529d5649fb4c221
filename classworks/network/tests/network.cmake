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

# End to end, on the object manager program's test kit.
bmc_gtest(network_e2e_test SOURCES ${network_test_dir}/NetworkE2ETest.cpp LINK bmccmd)
bmc_cimomd_test(network_e2e_test)
