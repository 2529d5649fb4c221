// The serial-over-LAN console and KVM classes through the object manager:
// states read from the store, the console session's marker and the KVM
// service's configuration; RequestStateChange under its job starting,
// stopping and restarting the root's own daemons; and requests that name
// no instance, or fail, changing nothing.

#include "Redirection.h"
#include "RedirectionRoot.h"

namespace {

using accesstest::RedirectionRoot;

// The fixture holds the paths of the two console instances and reads single properties of them, so
// a test can send a request and then look at what a fresh get publishes.
class Console : public RedirectionRoot {
 protected:
  CMPIObjectPath *sap() { return scoped("CIM_TextRedirectionSAP", "TextRedirectionSAP1"); }
  CMPIObjectPath *service() {
    return scoped("CIM_TextRedirectionService", "TextRedirectionService");
  }
  // An instance that cannot be read gives -1, so a failed get shows up as a wrong value in the
  // comparison and not as a crash on a null pointer.
  long long state(CMPIObjectPath *op, const char *property) {
    const CMPIInstance *i = get(op);
    return i ? number(i, property) : -1;
  }
  // The tests take this file in the root as the sign of a running console session; starting
  // solbridge creates it, and it is gone once the session has ended.
  bool session_marked() { return std::filesystem::exists(root_.path() / "tmp/solsessionactive1"); }
};

TEST_F(Console, AccessPointStateFollowsTheSessionAndTheStore) {
  struct Case {
    int stored;
    bool session;
    int published;
  };
  // Only a stored 2 depends on the session: it is published as 2 with the marker and as 6 without
  // it. A stored 3 stays 3 even while a marker exists.
  const Case kCases[] = {{2, true, 2}, {2, false, 6}, {3, true, 3}, {3, false, 3}, {6, false, 6}};
  for (const Case &c : kCases) {
    seed_main({{"textSAP", {{{"name", "TextRedirectionSAP1"}, {"enabled_state", c.stored}}}}});
    if (c.session)
      root_.write("/tmp/solsessionactive1", "");
    else
      std::filesystem::remove(root_.path() / "tmp/solsessionactive1");
    EXPECT_EQ(state(sap(), "EnabledState"), c.published) << c.stored << " " << c.session;
    // The enumeration must publish the same state as the get, so both are checked for each case.
    auto all = enumerate("CIM_TextRedirectionSAP");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(number(all[0], "EnabledState"), c.published);
  }
  // A marker another user planted, as a link to a file that exists, is no
  // session; it is named on standard error.
  seed_main({{"textSAP", {{{"name", "TextRedirectionSAP1"}, {"enabled_state", 2}}}}});
  const std::filesystem::path marker = root_.path() / "tmp/solsessionactive1";
  // The loop's last case already took the marker away; removing a path that does not exist is no
  // error for std::filesystem::remove.
  std::filesystem::remove(marker);
  // The link needs a target that exists. An existence test that follows links would then succeed,
  // so the expected 6 can only come from refusing the link itself.
  root_.write("/etc/elsewhere", "");
  std::filesystem::create_symlink(root_.path() / "etc/elsewhere", marker);
  // The capture has to surround the get alone, since the text is searched for the refusal this
  // read writes.
  testing::internal::CaptureStderr();
  EXPECT_EQ(state(sap(), "EnabledState"), 6);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("refused " + marker.string() + ": a symbolic link"), std::string::npos) << log;
  std::filesystem::remove(marker);

  const CMPIInstance *i = get(sap());
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(prop(i, "SessionTerminateSequence"), "") << "the row has none: left out";
  EXPECT_FALSE(has(i, "ElementName"));
}

TEST_F(Console, EndingTheSession) {
  ASSERT_TRUE(start("solbridge"));
  ASSERT_TRUE(session_marked());
  EXPECT_EQ(state(sap(), "EnabledState"), 2);
  Outcome o = call(sap(), state_args(6));
  ASSERT_TRUE(o.status.ok()) << o.status.message;
  EXPECT_EQ(o.return_value, 0);
  EXPECT_EQ(o.job_state, 7);
  // rfind with position 0 can match only at the very start, so this checks the job's prefix and
  // leaves the rest of its name open.
  EXPECT_EQ(o.job.rfind("TextSAP_RequestStateChange:", 0), 0u) << o.job;
  EXPECT_FALSE(runs("solbridge"));
  EXPECT_FALSE(session_marked()) << "the session removed its marker as it ended";
  EXPECT_EQ(state(sap(), "EnabledState"), 6);
  // The request is recorded as well as carried out: EnabledState follows the ended session,
  // RequestedState keeps what was asked.
  EXPECT_EQ(state(sap(), "RequestedState"), 6);

  // Only 6 is accepted; no session needs to run for it.
  for (int refused : {2, 3, 5}) {
    // A refused state is no error of the call. The status stays good, and the refusal is seen in
    // the return value 2 and the job state 10.
    o = call(sap(), state_args(refused));
    EXPECT_TRUE(o.status.ok()) << refused;
    EXPECT_EQ(o.return_value, 2) << refused;
    EXPECT_EQ(o.job_state, 10) << refused;
  }
  EXPECT_EQ(call(sap(), state_args(6)).return_value, 0);
  // The check can be called directly: 0 means the state is accepted, -1 that it is not.
  EXPECT_EQ(PH_CheckRequestedStates(6), 0);
  EXPECT_EQ(PH_CheckRequestedStates(2), -1);
}

TEST_F(Console, ADisabledAccessPointKeepsItsSession) {
  // With 3 stored, even the otherwise accepted request for 6 is refused, and the session goes on
  // although its daemon runs.
  seed_main({{"textSAP", {{{"name", "TextRedirectionSAP1"}, {"enabled_state", 3}}}}});
  ASSERT_TRUE(start("solbridge"));
  Outcome o = call(sap(), state_args(6));
  EXPECT_TRUE(o.status.ok());
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);
  EXPECT_TRUE(runs("solbridge"));
  // The seeded row names no requested state, so 0 shows that the refused request for 6 was not
  // written.
  EXPECT_EQ(state(sap(), "RequestedState"), 0);
}

TEST_F(Console, TheServiceStates) {
  ASSERT_TRUE(start("solbridge"));
  Outcome o = call(service(), state_args(2));
  ASSERT_EQ(o.return_value, 0) << o.status.message;
  EXPECT_EQ(o.job.rfind("TextRedirectionService_RequestStateChange:", 0), 0u) << o.job;
  // What was asked and what results differ here: RequestedState becomes 2 while EnabledState
  // becomes 6. Code that compares the two must not take this for a failure.
  EXPECT_EQ(state(service(), "EnabledState"), 6) << "enabling stores Enabled but Offline";
  EXPECT_EQ(state(service(), "RequestedState"), 2);
  EXPECT_TRUE(runs("solbridge"));

  o = call(service(), state_args(3));
  EXPECT_EQ(o.return_value, 0);
  EXPECT_EQ(state(service(), "EnabledState"), 3);
  EXPECT_FALSE(runs("solbridge")) << "disabling ends the session";

  o = call(service(), state_args(6));
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);
  // The value is the 3 of the step before; a refused request leaves the last accepted one in
  // place.
  EXPECT_EQ(state(service(), "RequestedState"), 3);

  const CMPIInstance *s = get(service());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ints(s, "RedirectionServiceType"), std::vector<long long>{2});
  EXPECT_EQ(number(s, "SharingMode"), 3);
}

TEST_F(Console, ServiceRowsInTheStore) {
  // Several rows still make the one service; none fails the enumeration.
  seed_main({{"trs",
              {{{"name", "TRS1"}, {"enabled_state", 2}}, {{"name", "TRS2"}}, {{"name", "TRS3"}}}}});
  auto all = enumerate("CIM_TextRedirectionService");
  ASSERT_EQ(all.size(), 1u);
  // The instance takes its name from the first of the three rows.
  EXPECT_EQ(prop(all[0], "Name"), "TRS1");
  // An empty table is a failure with a message, not an empty success, because the one service
  // instance needs a row to be built from.
  seed_main({{"trs", nlohmann::json::array()}});
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_TextRedirectionService", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_EQ(PH_HandleTRSRequestStateChange(2), -1) << "no row to record the state in";
}

TEST_F(Console, RequestsThatChangeNothing) {
  ASSERT_TRUE(start("solbridge"));
  CMPIObjectPath *other = scoped("CIM_TextRedirectionSAP", "TextRedirectionSAP2");
  // This path differs from the valid one in its SystemName alone, so it shows that the Name does
  // not decide by itself.
  CMPIObjectPath *wrong_system = sap();
  CMAddKey(wrong_system, "SystemName", "IPMI Controller 33", CMPI_chars);
  // The path has a class name but no Name, which is reported as a missing key and not as an
  // unknown instance.
  CMPIObjectPath *no_name = path("CIM_TextRedirectionSAP");
  CMAddKey(no_name, "CreationClassName", "CIM_TextRedirectionSAP", CMPI_chars);
  // The argument exists but holds text instead of a number; the one below has no RequestedState at
  // all. Both get the same answer.
  CMPIArgs *text = CMNewArgs(om::broker(), nullptr);
  CMAddArg(text, "RequestedState", "six", CMPI_chars);
  CMPIArgs *none = CMNewArgs(om::broker(), nullptr);

  struct Case {
    CMPIObjectPath *op;
    CMPIArgs *in;
    const char *method;
    CMPIrc rc;
    const char *message;
    long long return_value;  // -1: none; a refused argument answers 2 too
  };
  // A path or method that is refused gives no return value, written as -1 here, while a bad
  // argument gives an error status together with the return value 2. None of them creates a job.
  const Case kCases[] = {
      {other, state_args(6), "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER,
       "Given instance does not exist", -1},
      {wrong_system, state_args(6), "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER,
       "Given instance does not exist", -1},
      {no_name, state_args(6), "RequestStateChange", CMPI_RC_ERR_FAILED, "Key Property Missing",
       -1},
      {sap(), state_args(6), "EndSession", CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available",
       -1},
      {sap(), text, "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER,
       "RequestedState Parameter is Invalid", 2},
      {sap(), none, "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER,
       "RequestedState Parameter is Invalid", 2},
      {service(), none, "RequestStateChange", CMPI_RC_ERR_INVALID_PARAMETER,
       "RequestedState Parameter is Invalid", 2},
  };
  // The cases share one running session, so one that acted by mistake would be seen in the checks
  // after the loop.
  for (const Case &c : kCases) {
    Outcome o = call(c.op, c.in, c.method);
    EXPECT_EQ(o.status.rc, c.rc) << c.message;
    EXPECT_EQ(o.status.message, c.message);
    EXPECT_EQ(o.return_value, c.return_value) << c.message;
    EXPECT_EQ(o.done, 0) << "a refusal leaves the result open: " << c.message;
    EXPECT_EQ(o.job, "") << c.message;
  }
  EXPECT_TRUE(runs("solbridge"));
  // The numeric requests above all asked for 6, so a 5 here means that none of them was recorded.
  EXPECT_EQ(state(sap(), "RequestedState"), 5);

  // The method name in another letter case is the method.
  EXPECT_EQ(call(sap(), state_args(6), "requestSTATEchange").return_value, 0);
  // The session outlived all the refusals, so its end is the work of this last, valid request.
  EXPECT_FALSE(runs("solbridge"));
}

TEST_F(Console, AFailedStoreWriteIsAFailedChange) {
  ASSERT_TRUE(start("solbridge"));
  // The triggers make SQLite abort an UPDATE of either table while reads go on working, so the
  // requests get as far as recording the state and fail there.
  for (const char *table : {"textSAP", "trs"})
    sql("/conf/smash/main.db", std::string("CREATE TRIGGER refuse_") + table +
                                   " BEFORE UPDATE ON " + table +
                                   " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Both requests would otherwise end the session, 6 through the access point and 3 through the
  // service. That it survives pins the order: record first, then stop the daemon.
  Outcome o = call(sap(), state_args(6));
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);
  o = call(service(), state_args(3));
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);
  EXPECT_TRUE(runs("solbridge")) << "nothing is ended when the request cannot be recorded";
  EXPECT_EQ(PH_HandleRequestStateChange(6), -1);
}

TEST_F(Console, TheConsoleProcesses) {
  // 7 is a value no successful call would leave here, so finding it again proves that a failing
  // call does not write to its output.
  int enabled = 7;
  EXPECT_EQ(PH_GetProcessState(), -1);
  EXPECT_EQ(PH_SetEnabledState(&enabled), -1);
  EXPECT_EQ(enabled, 7);
  ASSERT_TRUE(start("conterm"));
  ASSERT_TRUE(start("solbridge"));
  // With both conterm and solbridge running the state is found, and the enabled state becomes 2.
  EXPECT_EQ(PH_GetProcessState(), 0);
  EXPECT_EQ(PH_SetEnabledState(&enabled), 0);
  EXPECT_EQ(enabled, 2);
  EXPECT_EQ(PH_SetEnabledState(nullptr), -1);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "tmp/status.txt")) << "no scratch file";

  // The row starts zeroed, so fields not set below are empty, and snprintf cuts a text to its
  // field and ends it.
  textSAP row{};
  std::snprintf(row.name, sizeof row.name, "TextRedirectionSAP1");
  std::snprintf(row.element_name, sizeof row.element_name, "Console");
  row.enabled_state = 3;
  EXPECT_EQ(PH_ModifyInstance(&row), 0);
  EXPECT_EQ(state(sap(), "EnabledState"), 3);
  std::snprintf(row.name, sizeof row.name, "Elsewhere");
  // The row to change is looked up by its name, and a name without a row is a failure, not an
  // insertion.
  EXPECT_EQ(PH_ModifyInstance(&row), -1);
  EXPECT_EQ(PH_ModifyInstance(nullptr), -1);
}

// ---- KVM --------------------------------------------------------------------

class Kvm : public RedirectionRoot {
 protected:
  CMPIObjectPath *sap() { return scoped("CIM_KVMRedirectionSAP", "KVMRedirectionSAP1"); }
  // The default is the KVM service; tests pass another name for the media service or for one that
  // does not exist.
  CMPIObjectPath *service(const char *name = "KVMRedirectionService") {
    return scoped("CIM_RedirectionService", name);
  }
  // The result is null when the service is not published, so tests check it before reading
  // properties.
  const CMPIInstance *kvm_service() {
    return named("CIM_RedirectionService", "KVMRedirectionService");
  }
  // Emptying the table makes RequestedState start at 0, and a value read later must then come from
  // the test's own request.
  void forget_requests() { seed_main({{"req_state_change", nlohmann::json::array()}}); }
};

TEST_F(Kvm, AccessPointStateFollowsTheKvmService) {
  struct Case {
    bool enabled;
    int active_sessions;  // the configuration's byte, masked as the BMC reports it
    int published;        // -1: the instance cannot be read
  };
  // The top bit does not count: 0x82 leaves 2 sessions and publishes 2, 0x80 leaves none and
  // publishes 6. A disabled service gives 3 whatever the byte says, so 0xFF fails the instance
  // only while the service is enabled.
  const Case kCases[] = {
      {true, 0, 6},    {true, 1, 2},  {true, 0x82, 2},  // shown, not editable: still 2 sessions
      {true, 0x80, 6}, {false, 3, 3}, {false, 0xFF, 3}, {true, 0xFF, -1},
  };
  for (const Case &c : kCases) {
    configure_kvm(c.enabled, c.active_sessions);
    om::Status st;
    auto all = enumerate("CIM_KVMRedirectionSAP", &st);
    if (c.published < 0) {
      EXPECT_TRUE(all.empty());
      EXPECT_EQ(st.message, "Failed to Enumerate Instance");
      EXPECT_EQ(get(sap()), nullptr);
      continue;
    }
    ASSERT_EQ(all.size(), 1u) << st.message;
    EXPECT_EQ(number(all[0], "EnabledState"), c.published) << c.enabled << " " << c.active_sessions;
    EXPECT_EQ(number(all[0], "KVMProtocol"), 2);
    EXPECT_EQ(number(all[0], "RequestedState"), 2) << "the fixture's last request";
  }
  // The loop ended on the configuration that cannot be read, and the names are still answered from
  // it.
  EXPECT_EQ(names("CIM_KVMRedirectionSAP").size(), 1u) << "names read no configuration";
  // A readable configuration has to be put back before the get below can succeed.
  configure_kvm(true, 0);
  const CMPIInstance *i = get(sap());
  ASSERT_NE(i, nullptr);
  EXPECT_FALSE(has(i, "OtherKVMProtocol"));
}

TEST_F(Kvm, RequestedStatesKeptInTheStore) {
  // A fresh store: nothing was asked, which reads 0.
  forget_requests();
  ASSERT_NE(get(sap()), nullptr);
  EXPECT_EQ(number(get(sap()), "RequestedState"), 0);
  ASSERT_NE(kvm_service(), nullptr);
  EXPECT_EQ(number(kvm_service(), "RequestedState"), 0);
  // The media service reads 12 although the table of requests is empty, so its value does not come
  // from there.
  EXPECT_EQ(number(named("CIM_RedirectionService", "MediaRedirectionService"), "RequestedState"),
            12);

  // A state the class never accepts fails the instance.
  seed_main({{"req_state_change",
              {{{"class_name", "CIM_KVMRedirectionSAP"}, {"requested_state", 5}},
               {{"class_name", "CIM_RedirectionService"},
                {"key_name", "Name"},
                {"key_value", "KVMRedirectionService"},
                {"requested_state", 6}}}}});
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_KVMRedirectionSAP", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  // One bad row, that of the KVM service, fails the whole enumeration; the media service is not
  // listed either.
  EXPECT_TRUE(enumerate("CIM_RedirectionService", &st).empty());
  int value = -1;
  // The value is written before it is checked, so a caller must look at the return value and not
  // at the number alone.
  EXPECT_EQ(KVMSAP_GetReqStateValue(&value), -1);
  EXPECT_EQ(value, 5) << "the stored value is handed out all the same";
  EXPECT_EQ(RDSVC_GetReqStateValue("KVMRedirectionService", &value), -1);
  EXPECT_EQ(RDSVC_GetReqStateValue(nullptr, &value), -1);
}

TEST_F(Kvm, AccessPointStartsAndRestartsTheServer) {
  forget_requests();
  ASSERT_FALSE(runs("kvmhostd"));
  Outcome o = call(sap(), state_args(2));
  ASSERT_TRUE(o.status.ok()) << o.status.message;
  EXPECT_EQ(o.return_value, 0);
  EXPECT_EQ(o.job_state, 7);
  EXPECT_EQ(o.job.rfind("KVMRD_RequestStateChange:", 0), 0u) << o.job;
  // The process id is what tells a server left running from one that was stopped and started
  // again.
  const std::string first = pid_of("kvmhostd");
  ASSERT_NE(first, "");
  EXPECT_EQ(call(sap(), state_args(2)).return_value, 0);
  EXPECT_EQ(pid_of("kvmhostd"), first) << "a running server is left alone";
  o = call(sap(), state_args(2), "requestSTATEchange");
  EXPECT_EQ(o.return_value, 0) << "the method name in another letter case: " << o.status.message;
  EXPECT_EQ(o.job_state, 7);

  o = call(sap(), state_args(6));
  EXPECT_EQ(o.return_value, 0);
  // A missing server would also differ from the first id, so the next line checks that one is
  // running.
  EXPECT_NE(pid_of("kvmhostd"), first) << "restarted";
  EXPECT_NE(pid_of("kvmhostd"), "");
  EXPECT_EQ(number(get(sap()), "RequestedState"), 6);

  // This access point accepts 2 and 6 but not 3; switching off goes through the redirection
  // service.
  o = call(sap(), state_args(3));
  EXPECT_TRUE(o.status.ok());
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);
  EXPECT_EQ(number(get(sap()), "RequestedState"), 6) << "a failed request is not recorded";
}

TEST_F(Kvm, AccessPointOfADisabledService) {
  configure_kvm(false, 0);
  Outcome o = call(sap(), state_args(2));
  // Starting under a disabled service is an error of the call, with a status of its own; the
  // request for 6 below is refused with a good status. Both return 2, so a client has to look at
  // the return value too.
  EXPECT_EQ(static_cast<int>(o.status.rc), 200);
  EXPECT_EQ(o.status.message, "Service is not enabled");
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);
  o = call(sap(), state_args(6));
  EXPECT_TRUE(o.status.ok());
  EXPECT_EQ(o.return_value, 2);
  EXPECT_FALSE(runs("kvmhostd"));

  // Paths naming no access point change nothing either.
  for (CMPIObjectPath *op : {scoped("CIM_KVMRedirectionSAP", "KVMRedirectionSAP2"),
                             scoped("CIM_KVMRedirectionSAP", "kvmredirectionsap1")}) {
    // The service is enabled again, so the refusal can only come from the path. The second name
    // differs in letter case alone, which is enough to name nothing.
    configure_kvm(true, 0);
    o = call(op, state_args(2));
    EXPECT_EQ(o.status.message, "Given instance does not exist");
    EXPECT_EQ(o.job, "");
  }
  EXPECT_FALSE(runs("kvmhostd"));
  EXPECT_EQ(call(sap(), state_args(2), "Start").status.rc, CMPI_RC_ERR_METHOD_NOT_FOUND);
}

TEST_F(Kvm, ServiceOffAndOnMovesTheServer) {
  ASSERT_TRUE(start("kvmhostd"));
  struct Step {
    int state;
    CMPIrc rc;
    const char *message;  // the answer's, "" for none
    long long return_value;
    bool runs_after;
    int enabled_after;
  };
  // The steps are one sequence, each starting from what the one before left. Asking for the state
  // already reached gives an ERR_ALREADY_EXISTS status but the return value 0 and a completed job;
  // 11 is refused and leaves the service as it was.
  const Step kSteps[] = {
      {3, CMPI_RC_OK, "", 0, false, 3},
      {3, CMPI_RC_ERR_ALREADY_EXISTS, "Service is already disabled", 0, false, 3},
      {2, CMPI_RC_OK, "", 0, true, 2},
      {2, CMPI_RC_ERR_ALREADY_EXISTS, "Service is already running", 0, true, 2},
      {11, CMPI_RC_ERR_FAILED, "Invalid RequestedState value", 2, true, 2},
  };
  for (const Step &s : kSteps) {
    Outcome o = call(service(), state_args(s.state));
    EXPECT_EQ(o.status.rc, s.rc) << s.state << " " << o.status.message;
    EXPECT_EQ(o.status.message, s.message);
    EXPECT_EQ(o.return_value, s.return_value) << s.state;
    // The job state follows the return value and not the status: 7 for a 0, even with the
    // "already" answers, and 10 otherwise.
    EXPECT_EQ(o.job_state, s.return_value == 0 ? 7 : 10) << s.state;
    EXPECT_EQ(o.job.rfind("RD_SVC_RequestStateChange:", 0), 0u) << o.job;
    EXPECT_EQ(runs("kvmhostd"), s.runs_after) << s.state;
    ASSERT_NE(kvm_service(), nullptr);
    EXPECT_EQ(number(kvm_service(), "EnabledState"), s.enabled_after) << s.state;
  }
  // The last step asked for 11, so the 2 shows that a refused state is not recorded.
  EXPECT_EQ(number(kvm_service(), "RequestedState"), 2);
  // The change must also be in the configuration file, where the state line comes directly after
  // the section's heading.
  EXPECT_NE(file("/conf/svcconf.conf").find("[kvm]\ncurrent_state = 1\n"), std::string::npos);

  // Enabled in the configuration while the server does not run: left so.
  ASSERT_EQ(bmc_system("/etc/init.d/kvmhostd.sh stop"), 0);
  EXPECT_EQ(call(service(), state_args(2)).return_value, 0);
  // Already enabled is judged by the configuration here, so no process is started; a request for 2
  // on the access point does start a missing server.
  EXPECT_FALSE(runs("kvmhostd"));

  // The method name in another letter case is the method.
  Outcome o = call(service(), state_args(2), "REQUESTstatechange");
  EXPECT_EQ(o.return_value, 0) << o.status.message;
  EXPECT_EQ(o.job_state, 7);
}

TEST_F(Kvm, RequestsOnOtherServices) {
  CMPIObjectPath *wrong_system = service();
  CMAddKey(wrong_system, "SystemName", "IPMI Controller 7", CMPI_chars);
  struct Case {
    CMPIObjectPath *op;
    CMPIArgs *in;
    CMPIrc rc;
    const char *message;
    bool job;
  };
  CMPIArgs *none = CMNewArgs(om::broker(), nullptr);
  // The media service is a valid target whose request fails inside its job, so the status is good
  // and the job state is 10. The other cases are refused earlier and have no job, although they
  // return 2 as well.
  const Case kCases[] = {
      {service("MediaRedirectionService"), state_args(3), CMPI_RC_OK, "", true},
      {service("SerialRedirectionService"), state_args(3), CMPI_RC_ERR_FAILED, "Invalid ObjectPath",
       false},
      {wrong_system, state_args(3), CMPI_RC_ERR_FAILED, "Invalid ObjectPath", false},
      {service(), none, CMPI_RC_ERR_INVALID_PARAMETER, "RequestedState Parameter is Invalid",
       false},
      {sap(), none, CMPI_RC_ERR_INVALID_PARAMETER, "RequestedState Parameter is Invalid", false},
  };
  for (const Case &c : kCases) {
    Outcome o = call(c.op, c.in);
    EXPECT_EQ(o.status.rc, c.rc) << c.message;
    EXPECT_EQ(o.status.message, c.message);
    EXPECT_EQ(o.return_value, 2);
    EXPECT_EQ(o.job_state, c.job ? 10 : -1);
  }
  // The same path worked with a job above; once the media feature is not listed, it is an invalid
  // path.
  features("instance_cache=1\nCONFIG_WVX_FEATURE_KVM_PROFILE=y\n");
  EXPECT_EQ(call(service("MediaRedirectionService"), state_args(3)).status.message,
            "Invalid ObjectPath")
      << "a service the firmware is built without";
}

TEST_F(Kvm, ServicesOfTheBuildFeatures) {
  struct Case {
    const char *features;
    std::vector<std::string> services;
  };
  // The features decide which services exist, with the KVM service first. No feature gives an
  // empty list and a good status.
  const Case kCases[] = {
      {"CONFIG_WVX_FEATURE_KVM_PROFILE=y\nCONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE=y\n",
       {"KVMRedirectionService", "MediaRedirectionService"}},
      {"CONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE=y\n", {"MediaRedirectionService"}},
      {"", {}},
  };
  for (const Case &c : kCases) {
    features(c.features);
    om::Status st;
    std::vector<std::string> got;
    for (const CMPIInstance *i : enumerate("CIM_RedirectionService", &st))
      got.push_back(prop(i, "Name"));
    EXPECT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(got, c.services) << c.features;
  }
  // The last case left no feature at all, so the media service would be missing without this.
  features(kAllFeatures);
  // The media service is enabled while any of the three media services is.
  const CMPIInstance *media = named("CIM_RedirectionService", "MediaRedirectionService");
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(number(media, "EnabledState"), 2);
  EXPECT_EQ(ints(media, "RedirectionServiceType"), std::vector<long long>{5});
  EXPECT_EQ(number(media, "RequestedState"), 12);
  // The three media services are switched off directly in the BMC's database, so the following
  // read has to fetch them again to arrive at 3.
  sql("/conf/bmcsim/bmc.db", "UPDATE services SET enabled = 0 WHERE mask IN (4, 8, 16)");
  EXPECT_EQ(number(named("CIM_RedirectionService", "MediaRedirectionService"), "EnabledState"), 3);
}

TEST_F(Kvm, TheCapabilities) {
  CMPIObjectPath *op =
      by_id("CIM_RedirectionServiceCapabilities", "RedirectionServiceCapabilities1");
  // The list of property names ends with a null pointer, as the CMPI interface expects.
  const char *only[] = {"SharingModeSupported", nullptr};
  // Instances are collected in out_, so it is emptied first; otherwise the count below could
  // include earlier results.
  out_.clear();
  ASSERT_TRUE(manager_->get_instance(nullptr, op, only, out_).ok());
  ASSERT_EQ(out_.instances().size(), 1u);
  const CMPIInstance *caps = out_.instances()[0];
  EXPECT_EQ(ints(caps, "SharingModeSupported"), std::vector<long long>{3});
  EXPECT_FALSE(has(caps, "ElementName")) << "only what the list names";
  EXPECT_FALSE(has(caps, "RequestedStatesSupported"));
  caps = get(op);
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(prop(caps, "ElementName"), "Redirection Service Capabilities");
  EXPECT_EQ(ints(caps, "RequestedStatesSupported"), (std::vector<long long>{2, 3}));
  EXPECT_EQ(number(caps, "ElementNameEditSupported"), 0);
  EXPECT_FALSE(has(caps, "MaxElementNameLen"));
  Outcome o = call(op, state_args(2));
  // This class offers no methods, which is a different status from a class that has methods but
  // not the one named.
  EXPECT_EQ(o.status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(o.status.message, "Invoke method not supported");
}

}  // namespace
