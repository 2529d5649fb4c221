# The sweep over every class module of libClassWorks (included by
# classworks/CMakeLists.txt): the family's common rules on a staged root.
# libbmccmd is linked, not only opened with the providers, so that the
# libraries it needs (libcrypt) are there from the start: the sanitizers'
# interceptors bind to their functions when the program starts.
bmc_gtest(sweep_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SweepTest.cpp
  LINK test_declarations bmccmd ${CMAKE_DL_LIBS}
  STAGED_ROOT)
om_host_executable(sweep_test)
# The staged root links every built library and seeds with the built tools.
add_dependencies(sweep_test ClassWorks cmpiMgmt_Profile smashstore-seed bmcsim-seed clppacket)
