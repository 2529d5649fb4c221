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

# End to end: a staged root, cimomd and wbemcli, with the object manager
# tests' helpers.
set(cimom_tests_dir ${PROJECT_SOURCE_DIR}/platform/cimom/tests)
find_program(INDICATIONS_WBEMCLI wbemcli)
if(NOT INDICATIONS_WBEMCLI)
  set(INDICATIONS_WBEMCLI "")
endif()
bmc_gtest(indications_e2e_test
  SOURCES ${indications_test_dir}/IndicationsE2eTest.cpp ${cimom_tests_dir}/testkit.cpp
  LINK bmccmd test_support)
target_include_directories(indications_e2e_test PRIVATE ${cimom_tests_dir})
target_compile_definitions(indications_e2e_test PRIVATE
  CIMOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  CIMOMD_PROGRAM="$<TARGET_FILE:cimomd>"
  WBEMCLI_PROGRAM="${INDICATIONS_WBEMCLI}"
  CIMXML_TEST_PROVIDER="$<TARGET_FILE:cimxmltestprov>"
  CIMXML_TEST_REGISTRATION="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.reg"
  CIMXML_TEST_DECLARATIONS="${PROJECT_SOURCE_DIR}/platform/cimxml/tests/provider/cimtest.mof")
add_dependencies(indications_e2e_test cimomd cimxmltestprov cmpiMgmt_Profile ClassWorks
                 smashstore-seed bmcsim-seed)
