# Tests of the CLP daemon client and the Telnet and SSH helpers.

# A scripted libclppacket, in full and with SMP_Connect only, each in its own
# folder under the name the client opens.
foreach(variant full connect-only)
  set(fake clpfake-${variant})
  add_library(${fake} SHARED ${CMAKE_CURRENT_LIST_DIR}/ClpFakePacket.cpp)
  set_target_properties(${fake} PROPERTIES
    OUTPUT_NAME clppacket
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib/clpfake/${variant})
  target_link_libraries(${fake} PRIVATE clppacket_headers)
endforeach()
target_compile_definitions(clpfake-connect-only PRIVATE CLPFAKE_CONNECT_ONLY)

find_package(nlohmann_json REQUIRED)
bmc_gtest(clpclient_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ClpClientTest.cpp
  LINK ClassWorks clp_testkit nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS})
target_compile_definitions(clpclient_test PRIVATE CLPFAKE_DIR="${CMAKE_BINARY_DIR}/testlib/clpfake")
add_dependencies(clpclient_test clpfake-full clpfake-connect-only)

bmc_gtest(telnetssh_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TelnetSshTest.cpp
  LINK ClassWorks clp_testkit)
