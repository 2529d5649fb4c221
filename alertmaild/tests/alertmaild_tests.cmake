# Tests of alertmaild.  alertmaild_test runs the program's functions in
# process: the parser, the listener with real HTTP clients, and the mail
# path with the simulated BMC and a real SMTP server.  alertmaild_daemon_test
# runs the daemon on a staged root as run.sh starts it.
# alertmaild_subscription_test drives cimomd with the subscription client.
set(alertmaild_test_dir ${CMAKE_CURRENT_LIST_DIR})
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)

bmc_gtest(alertmaild_test
  SOURCES ${alertmaild_test_dir}/ParserTest.cpp ${alertmaild_test_dir}/ListenerTest.cpp
          ${alertmaild_test_dir}/MailTest.cpp
  LINK alertmaild_core bmcsim test_support nlohmann_json::nlohmann_json CURL::libcurl)

# The daemon on a staged root, with alerts written by libClassWorks.
bmc_gtest(alertmaild_daemon_test SOURCES ${alertmaild_test_dir}/DaemonTest.cpp
  LINK ClassWorks bmcsys bmcsim test_support nlohmann_json::nlohmann_json STAGED_ROOT)
add_dependencies(alertmaild_daemon_test alertmaild smashstore-seed bmcsim-seed mailsend)

# The subscription client against cimomd, and the alert path to its listener.
bmc_gtest(alertmaild_subscription_test SOURCES ${alertmaild_test_dir}/SubscriptionE2eTest.cpp
  LINK alertmaild_core eventrelay smashstore nlohmann_json::nlohmann_json CURL::libcurl)
cimomd_program(alertmaild_subscription_test)
