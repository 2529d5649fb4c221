# Tests of the indication classes: the query translation through its C
# exports, and every class through the object manager with the real
# libClassWorks, the data store and the simulated BMC; the end-to-end test
# drives a staged cimomd with wbemcli.
set(indications_test_dir ${CMAKE_CURRENT_LIST_DIR})
bmc_gtest(indications_test
  SOURCES ${indications_test_dir}/WqlTest.cpp ${indications_test_dir}/FiltersTest.cpp
          ${indications_test_dir}/CimxmlListenersTest.cpp
          ${indications_test_dir}/LanDestinationsTest.cpp
          ${indications_test_dir}/ServiceTest.cpp
  LINK ClassWorks smashstore bmccmd test_declarations ${CMAKE_DL_LIBS})
target_include_directories(indications_test PRIVATE ${indications_test_dir}/..)
target_compile_definitions(indications_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(indications_test)
add_dependencies(indications_test cmpiMgmt_Profile)

# cimomd_program(<target>): a program that drives cimomd on a staged root
# with the object manager tests' helpers (testkit) and wbemcli.
function(cimomd_program target)
  bmc_cimomd_test(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/classworks/indications/tests)
  target_link_libraries(${target} PRIVATE bmccmd)
  add_dependencies(${target} seltext mailsend indicationlink)
endfunction()

# End to end: a staged root, cimomd and wbemcli.
bmc_gtest(indications_e2e_test SOURCES ${indications_test_dir}/IndicationsE2eTest.cpp)
cimomd_program(indications_e2e_test)

# The SEL alert delivery: conversion, mail composition and indications on
# the default server, and delivery threads on a real pipe with a real SMTP
# server and listener; the fake event-text libraries exercise libseltext
# answers the real one never gives.
foreach(variant upper partial)
  add_library(seltext_${variant} SHARED ${indications_test_dir}/FakeSelText.cpp)
  target_compile_definitions(seltext_${variant} PRIVATE FAKE_SELTEXT_${variant})
  set_target_properties(seltext_${variant} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlib)
endforeach()
bmc_gtest(alerts_test
  SOURCES ${indications_test_dir}/AlertConvertTest.cpp ${indications_test_dir}/AlertDeliveryTest.cpp
  LINK ClassWorks smashstore bmccmd eventrelay test_declarations ${CMAKE_DL_LIBS})
target_include_directories(alerts_test PRIVATE ${indications_test_dir}/..)
target_compile_definitions(alerts_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(alerts_test)
add_dependencies(alerts_test cmpiMgmt_Profile seltext mailsend indicationlink seltext_upper
                 seltext_partial)

# libClassWorks without an object manager around it.
bmc_gtest(alerts_nohost_test SOURCES ${indications_test_dir}/AlertsNoHostTest.cpp
  LINK ClassWorks test_support ${CMAKE_DL_LIBS})
target_include_directories(alerts_nohost_test PRIVATE ${indications_test_dir}/..)
add_dependencies(alerts_nohost_test indicationlink)

# SEL alerts end to end: staged root, cimomd, SMTP server, listeners,
# wbemcli, and alerts posted through libeventrelay.
bmc_gtest(alerts_e2e_test SOURCES ${indications_test_dir}/AlertsE2eTest.cpp
  LINK eventrelay cimxml_export)
cimomd_program(alerts_e2e_test)
