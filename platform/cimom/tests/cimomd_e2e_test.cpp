// cimomd end to end: a staged system root with the product's providers and
// the CIM-XML test provider, the program on an ephemeral loopback port,
// driven by wbemcli and by raw HTTP requests.  Every daemon a test starts
// is stopped and reaped by its destructor, whatever the outcome.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "messages.h"
#include "test_time.h"
#include "testkit.h"
#include "wbem_suite.h"

namespace {

using cimom_test::cim_post;
using cimom_test::Cimomd;
using cimom_test::http_body;
using cimom_test::http_exchange;
using cimom_test::http_header;
using cimom_test::http_status;
using cimxml_test::class_name;
using cimxml_test::imethod;
using cimxml_test::iparam;
using cimxml_test::xpath1;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Intrinsic headers for a request in root/cimv2.
std::string cim_headers(const std::string& method, const std::string& object = "root%2Fcimv2") {
  return "CIMOperation: MethodCall\r\nCIMMethod: " + method + "\r\nCIMObject: " + object + "\r\n";
}

const std::string kNamesOfJobQueue =
    imethod("EnumerateInstanceNames", iparam("ClassName", class_name("CIM_JobQueue")));

// One staged root and one daemon per test program run; the idle time-out
// and the body limit (1 MiB) are small so that the tests that reach them
// end quickly.
class CimomdTest : public cimom_test::WbemSuite<CimomdTest> {
 public:
  // Most tests speak HTTP themselves; those that drive wbemcli say so.
  static constexpr bool kNeedsWbemcli = false;

 protected:
  static void SetUpTestSuite() {
    start({"--timeout", "2", "--max-body", "1048576"}, {}, [] {
      // The BMC's system name is part of the job queue's name.
      std::string names = http_exchange(
          daemon_->port(), cim_post(cim_headers("EnumerateInstanceNames"), kNamesOfJobQueue));
      job_queue_ =
          "CIM_JobQueue.SystemCreationClassName=\"CIM_SPComputerSystem\","
          "CreationClassName=\"CIM_JobQueue\",SystemName=\"" +
          xpath1(http_body(names), "//KEYBINDING[@NAME='SystemName']/KEYVALUE") +
          "\",Name=\"CLP Service JobQueue\"";
    });
  }

  static std::string post(const std::string& request) {
    return http_exchange(daemon_->port(), request);
  }

  static inline std::string job_queue_;  // the instance name of the one CIM_JobQueue
};

TEST_F(CimomdTest, SaysWhatIsInForce) {
  const std::string& out = daemon_->process().output();
  EXPECT_NE(out.find("authentication: on (HTTP Basic, checked against the BMC's IPMI users)"),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find("class declarations from " + root_->path().string() + "/etc/cimom/classes.mof"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("declarations: "), std::string::npos)
      << "the staged declarations and registration agree\n"
      << out;
  EXPECT_NE(out.find("authorization: 26 rules from " + root_->path().string() +
                     "/etc/cimom/authorization"),
            std::string::npos)
      << out;
  for (const char* problem :
       {" is not registered", " declares no method ", " is not a key of class "})
    EXPECT_EQ(out.find(problem), std::string::npos) << "every rule of the staged policy can match\n"
                                                    << out;
}

TEST_F(CimomdTest, WbemcliDrivesEveryOperation) {
  if (cimom_test::wbemcli().empty()) GTEST_SKIP() << "wbemcli is not installed";
  const std::string& kJobQueue = job_queue_;
  // A namespace's own URL, for the class operations that name no class.
  auto name_space = [](const std::string& ns) {
    std::string u = url_in(ns, "");
    u.pop_back();  // the ':' before the class
    return u;
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> expected;  // each must appear in the output
    std::vector<std::string> absent = {};
  } cases[] = {
      {"names", {"ein", url("CIM_JobQueue")}, 0, {"/root/cimv2:" + kJobQueue}},
      {"instances",
       {"ei", "-nl", url("CIM_JobQueue")},
       0,
       {"-ElementName=\"CLP Service\"", "-OperationalStatus=2",
        "-MaxTimeOnQueue=00000000000000.000000:000"}},
      {"sensors with live readings",
       {"ei", "-nl", url("CIM_NumericSensor")},
       0,
       {"-ElementName=\"CPU0 Temp(1.0.32)\"", "-CurrentReading=", "-CurrentState=\"Normal\"",
        "-SupportedThresholds="}},
      {"every sensor, checked against its declared types",
       {"ei", "-nl", url("CIM_Sensor")},
       0,
       {"-SensorType=", "-PossibleStates=", "-CurrentReading="},
       {"SettableThresholds"}},
      {"a provider's wrongly typed property",
       {"gi", url("CimTest_Faulty.Id=\"wrong-type\"")},
       16,
       {"(1) CIM_ERR_FAILED: CimTest_Faulty.Value: the provider returned string, the class "
        "declares uint32"}},
      {"physical assets", {"ein", url("CIM_Chassis")}, 0, {"/root/cimv2:CIM_Chassis."}},
      {"get with a property list",
       {"gi", url(kJobQueue), "ElementName"},
       0,
       {"ElementName=\"CLP Service\""},
       {"EnabledState"}},
      {"get, not found",
       {"gi", url("CimTest_Widget.Name=\"nosuch\"")},
       16,
       {"(6) CIM_ERR_NOT_FOUND: no CimTest_Widget named nosuch"}},
      {"create not supported",
       {"ci", url(kJobQueue), "Name=\"x\""},
       16,
       {"(7) CIM_ERR_NOT_SUPPORTED: CreateInstance not supported"}},
      {"delete not supported",
       {"di", url(kJobQueue)},
       16,
       {"(7) CIM_ERR_NOT_SUPPORTED: DeleteInstance not supported"}},
      {"a parent class reaches its children",
       {"ein", url("CIM_ManagedElement")},
       0,
       {"/root/cimv2:" + kJobQueue}},
      {"instance names completed from key properties",
       {"ei", url("CimTest_Widget")},
       0,
       {"CimTest_Widget.Name=\"w1\" Name=\"w1\",Value=1,SeenPrincipal=\"admin\""}},
      {"method with in and out parameters",
       {"cm", url("CimTest_Widget.Name=\"w1\""),
        "Exchange.Text=\"hi\",Count=41,Numbers=1,2,Target=root/cimv2:CimTest_Widget.Name=\"w2\""},
       0,
       {"Exchange: 42",
        "Types (string): Text=string,Count=uint32,Numbers=uint16[],Target=reference",
        "Echo (string): hi", "Doubled (uint16): 2,4",
        "Found (reference):", "CimTest_Widget.Name=\"w2\"", "Principal (string): admin"}},
      {"method failure",
       {"cm", url("CimTest_Widget.Name=\"w1\""), "Exchange.Text=\"fail\""},
       16,
       {"(1) CIM_ERR_FAILED: Exchange failed as asked"}},
      {"create",
       {"ci", url("CimTest_Widget.Name=\"w9\""), "Name=\"w9\",Value=9"},
       0,
       {"CimTest_Widget.Name=\"w9\""}},
      {"modify", {"mi", url("CimTest_Widget.Name=\"w9\""), "Value=10"}, 0, {}},
      {"modified", {"gi", url("CimTest_Widget.Name=\"w9\""), "Value"}, 0, {"Value=10"}},
      {"delete", {"di", url("CimTest_Widget.Name=\"w9\"")}, 0, {}},
      {"deleted", {"gi", url("CimTest_Widget.Name=\"w9\"")}, 16, {"(6) CIM_ERR_NOT_FOUND"}},
      {"an association no provider serves has no instances",
       {"ein", url("CIM_ServiceAffectsElement")},
       0,
       {},
       {"CIM_ERR", "ServiceAffectsElement"}},
      {"nor instance names", {"ei", url("CIM_ServiceAffectsElement")}, 0, {}, {"CIM_ERR"}},
      {"every class of root/cimv2 (wbemcli asks the whole tree)",
       {"ecn", name_space("root/cimv2")},
       0,
       {"/root/cimv2:CIM_ManagedElement\n", "/root/cimv2:CIM_JobQueue\n",
        "/root/cimv2:CIM_IndicationFilter\n", "/root/cimv2:CIM_ServiceAffectsElement\n",
        "/root/cimv2:CimTest_Widget\n"},
       {"CIM_IndicationSubscription"}},
      {"every class of root/interop",
       {"ecn", name_space("root/interop")},
       0,
       {"/root/interop:CIM_IndicationSubscription\n", "/root/interop:CIM_IndicationFilter\n",
        "/root/interop:CIM_RegisteredProfile\n", "/root/interop:CIM_ManagedElement\n"},
       {"CIM_JobQueue", "CimTest_Widget"}},
      {"the subclasses of a class",
       {"ecn", url("CIM_JobDestination")},
       0,
       {"/root/cimv2:CIM_JobQueue\n"},
       {"CIM_JobDestination\n"}},
      {"the classes themselves",
       {"ec", url("CIM_JobDestination")},
       0,
       {"/root/cimv2:CIM_JobQueue ", "MaxJobsOnQueue=", "ElementName="}},
      {"class names of a class not served",
       {"ecn", url("CIM_Nothing")},
       16,
       {"(5) CIM_ERR_INVALID_CLASS: class CIM_Nothing is not served in namespace root/cimv2"}},
  };
  for (const Case& c : cases) {
    cimom_test::Run r = wbemcli(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    for (const std::string& e : c.expected)
      EXPECT_NE(r.output.find(e), std::string::npos) << c.what << ": no " << e << "\n" << r.output;
    for (const std::string& a : c.absent)
      EXPECT_EQ(r.output.find(a), std::string::npos) << c.what << ": " << a << "\n" << r.output;
  }
}

TEST_F(CimomdTest, CredentialsAreCheckedAgainstTheBmcUsers) {
  if (cimom_test::wbemcli().empty()) GTEST_SKIP() << "wbemcli is not installed";
  struct Case {
    std::string user, password;
    int status;
    const char* message;
  } cases[] = {
      {"admin", "wrong", 16, "Invalid username/password"},
      {"admin", "", 16, "Invalid username/password"},
      {"nobody", "fixture-admin", 16, "Invalid username/password"},
      {"", "", 16, "Username/password required"},  // no credentials at all
      {"operator", "fixture-operator", 0, ""},
  };
  for (const Case& c : cases) {
    cimom_test::Run r = wbemcli({"ein", daemon_->url("CIM_JobQueue", c.user, c.password)});
    EXPECT_EQ(r.status, c.status) << c.user << "/" << c.password << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  // What wbemcli saw, in HTTP: 401 with a Basic challenge, before any body
  // is read; empty and over-long names never reach the BMC.
  for (const std::string& authorization :
       {std::string(""),
        std::string("Authorization: Basic OmZpeHR1cmUtYWRtaW4=\r\n"),  // ":fixture-admin"
        "Authorization: Basic " + std::string(400, 'Q') + "\r\n",
        std::string("Authorization: Digest username=\"admin\"\r\n")}) {
    std::string answer = post(
        cim_post(cim_headers("EnumerateInstanceNames") + authorization, kNamesOfJobQueue, false));
    EXPECT_EQ(http_status(answer), 401) << authorization << answer;
    EXPECT_EQ(http_header(answer, "WWW-Authenticate"), "Basic realm=\"CIMOM\"");
  }
}

// Every bad request gets the answer the standard gives, and the server
// keeps serving the next one.
TEST_F(CimomdTest, BadInputIsRefusedAndServingGoesOn) {
  const std::string names = cim_headers("EnumerateInstanceNames");
  const std::string huge(2 * 1024 * 1024, 'x');
  // Bodies of undeclared size, in 64 KiB chunks: 1.5 MiB is drained and
  // refused, 2.5 MiB (past twice the limit) has its connection closed.
  const auto chunked = [&](int chunks) {
    std::string request =
        "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Transfer-Encoding: chunked\r\n"
        "Authorization: Basic YWRtaW46Zml4dHVyZS1hZG1pbg==\r\n" +
        names + "\r\n";
    for (int i = 0; i < chunks; ++i) request += "10000\r\n" + std::string(0x10000, 'y') + "\r\n";
    return request + "0\r\n\r\n";
  };
  struct Case {
    const char* what;
    std::string request;
    int status;
    std::string cim_error;   // CIMError header, "<none>" for none
    std::string error_code;  // CODE of a CIM ERROR in the body, "<none>" for none
  } cases[] = {
      {"malformed XML", cim_post(names, "<CIM><MESSAGE>"), 400, "request-not-well-formed",
       "<none>"},
      {"not a CIM message", cim_post(names, "<?xml version=\"1.0\"?><HTML/>"), 400,
       "request-not-valid", "<none>"},
      {"declared body over the limit", cim_post(names, huge), 413, "<none>", "<none>"},
      {"chunked body growing over the limit", chunked(24), 413, "<none>", "<none>"},
      {"chunked body going on past twice the limit", chunked(40), 0, "<none>", "<none>"},
      {"no CIMOperation",
       cim_post("CIMMethod: EnumerateInstanceNames\r\nCIMObject: root%2Fcimv2\r\n",
                kNamesOfJobQueue),
       400, "unsupported-operation", "<none>"},
      {"unknown CIMOperation",
       cim_post("CIMOperation: MethodDance\r\nCIMMethod: EnumerateInstanceNames\r\n"
                "CIMObject: root%2Fcimv2\r\n",
                kNamesOfJobQueue),
       400, "unsupported-operation", "<none>"},
      {"CIMMethod not matching", cim_post(cim_headers("GetInstance"), kNamesOfJobQueue), 400,
       "header-mismatch", "<none>"},
      {"unknown intrinsic method", cim_post(cim_headers("Frobnicate"), imethod("Frobnicate", "")),
       200, "<none>", "7"},
      {"namespace not served",
       cim_post(cim_headers("EnumerateInstanceNames", "root%2Fnowhere"),
                imethod("EnumerateInstanceNames", iparam("ClassName", class_name("CIM_JobQueue")),
                        "root/nowhere")),
       200, "<none>", "3"},
      {"parameter of the wrong type",
       cim_post(
           cim_headers("EnumerateInstanceNames"),
           imethod("EnumerateInstanceNames", iparam("ClassName", "<VALUE>CIM_JobQueue</VALUE>"))),
       200, "<none>", "4"},
      {"other path",
       "POST /other HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", 404,
       "<none>", "<none>"},
      {"GET", "GET /cimom HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405, "<none>",
       "<none>"},
      {"M-POST without the mapping's Man header",
       "M-POST /cimom HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", 501,
       "<none>", "<none>"},
      {"not HTTP", "HELLO THERE\r\n\r\n", 400, "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    std::string answer = post(c.request);
    EXPECT_EQ(http_status(answer), c.status) << c.what << "\n" << answer.substr(0, 300);
    EXPECT_EQ(http_header(answer, "CIMError"), c.cim_error) << c.what;
    EXPECT_EQ(xpath1(http_body(answer), "//ERROR/@CODE"), c.error_code) << c.what;
  }
  // M-POST with the mapping's headers is served, answered with its prefix.
  std::string mpost = post(
      "M-POST /cimom HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
      "Man: http://www.dmtf.org/cim/mapping/http/v1.0 ; ns=73\r\n"
      "Authorization: Basic YWRtaW46Zml4dHVyZS1hZG1pbg==\r\n"
      "73-CIMOperation: MethodCall\r\n73-CIMMethod: EnumerateInstanceNames\r\n"
      "73-CIMObject: root%2Fcimv2\r\nContent-Length: " +
      std::to_string(kNamesOfJobQueue.size()) + "\r\n\r\n" + kNamesOfJobQueue);
  EXPECT_EQ(http_status(mpost), 200) << mpost;
  EXPECT_EQ(http_header(mpost, "73-CIMOperation"), "MethodResponse");
  EXPECT_NE(http_header(mpost, "Ext"), "<none>");

  // And a valid request still succeeds.
  std::string answer = post(cim_post(names, kNamesOfJobQueue));
  EXPECT_EQ(http_status(answer), 200) << answer;
  EXPECT_EQ(http_header(answer, "CIMOperation"), "MethodResponse");
  EXPECT_EQ(xpath1(http_body(answer), "//INSTANCENAME/KEYBINDING[@NAME='Name']/KEYVALUE"),
            "CLP Service JobQueue");
}

TEST_F(CimomdTest, StalledConnectionsTimeOutWithoutHoldingUpOthers) {
  // Unterminated requests: headers cut short, and a body shorter than
  // declared.  Each holds a connection open while the client stays silent.
  std::string partial_body = cim_post(cim_headers("EnumerateInstanceNames"), kNamesOfJobQueue);
  partial_body.resize(partial_body.size() - 20);
  std::vector<std::thread> stalled;
  std::vector<std::string> answers(2);
  std::vector<milliseconds> took(2);
  std::vector<std::chrono::steady_clock::time_point> closed(2);
  const std::string requests[] = {"POST /cimom HTTP/1.1\r\nHost: x\r\n", partial_body};
  for (int i = 0; i < 2; ++i) {
    stalled.emplace_back([&, i] {
      auto start = std::chrono::steady_clock::now();
      answers[i] =
          http_exchange(daemon_->port(), requests[i], testing_support::scaled(seconds(15)));
      closed[i] = std::chrono::steady_clock::now();
      took[i] = std::chrono::duration_cast<milliseconds>(closed[i] - start);
    });
  }
  std::this_thread::sleep_for(milliseconds(200));
  std::string answer = post(cim_post(cim_headers("EnumerateInstanceNames"), kNamesOfJobQueue));
  const auto served = std::chrono::steady_clock::now();
  EXPECT_EQ(http_status(answer), 200);
  for (std::thread& t : stalled) t.join();
  for (int i = 0; i < 2; ++i) {
    // The server closed the connection after its 2-second idle time-out,
    // not before, and after the valid request was served.
    EXPECT_NE(http_status(answers[i]), 200) << answers[i];
    EXPECT_GE(took[i], milliseconds(1500)) << i;
    EXPECT_LT(took[i], testing_support::scaled(seconds(10))) << i;
    EXPECT_LT(served, closed[i]) << "served while two clients stall";
  }
  EXPECT_EQ(http_status(post(cim_post(cim_headers("EnumerateInstanceNames"), kNamesOfJobQueue))),
            200);
}

// A second daemon with authentication off, stopped by a signal.
TEST_F(CimomdTest, AuthenticationOffAndCleanStop) {
  auto open = std::make_unique<Cimomd>(*root_, std::vector<std::string>{"--auth", "off"});
  EXPECT_NE(open->process().output().find("authentication: OFF"), std::string::npos);
  std::string answer = http_exchange(
      open->port(), cim_post(cim_headers("EnumerateInstanceNames"), kNamesOfJobQueue, false));
  EXPECT_EQ(http_status(answer), 200) << answer;
  if (!cimom_test::wbemcli().empty()) {
    // The user name of a Basic header, unchecked, is the principal.
    cimom_test::Run r =
        wbemcli({"cm", open->url("CimTest_Widget.Name=\"w1\"", "dev", "any"), "Exchange.Count=1"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Principal (string): dev"), std::string::npos) << r.output;
  }
  const auto cleanups = root_->path() / "var/log/cimtest-cleanup.log";
  EXPECT_FALSE(std::filesystem::exists(cleanups));
  EXPECT_EQ(open->process().stop(SIGTERM, seconds(10)), 0) << open->process().output();
  EXPECT_NE(open->process().output().find("stopping on SIGTERM"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(cleanups)) << "the providers were cleaned up";
}

TEST(CimomdOptionsTest, BadArgumentsAndFilesStopTheStart) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--port", "70000"}, 1, "bad port 70000"},
      {{"--auth", "maybe"}, 1, "--auth takes on or off"},
      {{"--frobnicate", "1"}, 1, "unknown option --frobnicate"},
      {{"-x"}, 1, "unknown option -x"},
      {{"stray"}, 1, "unexpected argument stray"},
      {{"--read-timeout", "0"}, 1, "bad read timeout 0"},
      {{"--deadline", "soon"}, 1, "bad deadline soon"},
      {{"--max-connections", "0"}, 1, "bad connection limit 0"},
      {{"--workers", "1000"}, 1, "bad worker count 1000"},
      {{"--registration", "/nonexistent/providers.reg"}, 1, "/nonexistent/providers.reg"},
      {{"--address", "999.1.1.1", "--registration", CIMXML_TEST_REGISTRATION, "--auth", "off"},
       3,
       "not an IPv4 address"},
      {{"--registration", CIMXML_TEST_REGISTRATION, "--classes", "/nonexistent/classes.mof"},
       1,
       "/nonexistent/classes.mof"},
  };
  for (const Case& c : cases) {
    // A root that does not exist: nothing of the machine's own is used.
    std::vector<std::string> argv = {CIMOMD_PROGRAM, "--port", "0", "--root", "/nonexistent/root"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    cimom_test::Run r = cimom_test::run(argv, seconds(20));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  // Without a root it names the option that gives one, and starts nothing.
  cimom_test::Run r = cimom_test::run(
      {"/usr/bin/env", "-u", "BMC_SYSROOT", CIMOMD_PROGRAM, "--port", "0"}, seconds(20));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cimomd: no system root: give one with --root DIR"), std::string::npos)
      << r.output;
}

}  // namespace
