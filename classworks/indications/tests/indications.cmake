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
  LINK ClassWorks smashstore bmccmd test_support ${CMAKE_DL_LIBS})
target_include_directories(indications_test PRIVATE ${indications_test_dir}/..)
target_compile_definitions(indications_test PRIVATE BMC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
om_host_executable(indications_test)
add_dependencies(indications_test cmpiMgmt_Profile)
