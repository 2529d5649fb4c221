// The Telnet and SSH helpers: endpoint names in both forms, the port-line
// parser, the SSH port from sshd_config and the Telnet session list, the
// last two over files written into a temporary system root.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TelnetSsh.h"
#include "clp_testkit.h"

namespace {

using clptest::TempRoot;

// Runs each helper over small inputs and compares both its return code and its outputs. The
// outputs are first filled with marker values, so a field written as empty or 0 can be told from
// one left alone. That matters because several helpers return 0 without having found anything. The
// file-based tests create a temporary root before any call, then write configuration and
// connection tables under it for the helpers to read. The Telnet tests share one connection table,
// which mixes wanted and unwanted rows, for both the full list and the lookup of a single name.
constexpr int kUntouched = 7777;
const std::string kUntouchedText = "untouched";

// Leaves service empty, because the value-initialised struct is only marked in the five fields
// that the parsers are checked on. The marker text takes ten bytes with its NUL and has to fit the
// smallest of the text fields.
PepNameFields sentinel_fields() {
  PepNameFields f{};
  std::strcpy(f.protocol, kUntouchedText.c_str());
  std::strcpy(f.local_address, kUntouchedText.c_str());
  std::strcpy(f.remote_address, kUntouchedText.c_str());
  f.local_port = f.remote_port = kUntouched;
  return f;
}

// ---- endpoint names --------------------------------------------------------

TEST(EndpointName, Form) {
  PepNameFields f{};
  std::strcpy(f.protocol, "TelnetProtocolEndpoint");
  // The service text does not show up in the expected name, but it must not be empty or no name is
  // formed at all, as the last step of this test shows.
  std::strcpy(f.service, "CLP");
  std::strcpy(f.local_address, "192.168.0.120");
  f.local_port = 23;
  std::strcpy(f.remote_address, "192.168.0.50");
  f.remote_port = 51234;
  char out[128] = "x";
  form_pep_name(f, out, sizeof out);
  EXPECT_STREQ(out, "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234");

  // A short buffer gets a cut name that still ends in NUL: 15 characters plus the terminator fill
  // the 16 bytes.
  char small[16];
  form_pep_name(f, small, sizeof small);
  EXPECT_STREQ(small, "TelnetProtocolE");

  // The field is read by its size and not up to a NUL. Its 32 bytes of 'p' must be followed
  // directly by the separator, without bytes of the next field leaking in.
  std::memset(f.protocol, 'p', sizeof f.protocol);  // no NUL in the field
  form_pep_name(f, out, sizeof out);
  EXPECT_EQ(std::string(out).substr(0, 33), std::string(32, 'p') + "*");

  f.service[0] = '\0';
  std::strcpy(out, "kept");
  form_pep_name(f, out, sizeof out);
  EXPECT_STREQ(out, "kept") << "no service, no name";
}

// A '*' somewhere in the name is enough for a return of 0, even when no address could be read.
// Runs of '*' count as one separator and parts after the third are ignored. An address part
// without '-' leaves both its address and port alone, while a port text that is no number gives 0.
// In "a-b-c" the address ends at the first dash, so the port is read from text starting with 'b'
// and becomes 0.
TEST(EndpointName, ParseCurrentForm) {
  // With the 23 characters of "TelnetProtocolEndpoint*" in front, these 120 put the "-1" past the
  // 127 characters that are read. The local part then has no dash and is not stored.
  const std::string long_tail = std::string(120, 'a');
  struct Case {
    std::string name;
    int rc;
    const char *protocol, *local;
    int local_port;
    const char *remote;
    int remote_port;
  } cases[] = {
      {"TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234", 0, "TelnetProtocolEndpoint",
       "192.168.0.120", 23, "192.168.0.50", 51234},
      {"**TelnetProtocolEndpoint***10.0.0.1-23**fe80::1-4000*more*parts", 0,
       "TelnetProtocolEndpoint", "10.0.0.1", 23, "fe80::1", 4000},
      {"TelnetProtocolEndpoint*10.0.0.1*10.0.0.2", 0, "TelnetProtocolEndpoint", "untouched",
       kUntouched, "untouched", kUntouched},
      {"TelnetProtocolEndpoint*10.0.0.1-x23", 0, "TelnetProtocolEndpoint", "10.0.0.1", 0,
       "untouched", kUntouched},
      {"TelnetProtocolEndpoint*-23*a-b-c", 0, "TelnetProtocolEndpoint", "", 23, "a", 0},
      {std::string(40, 'P') + "*1-2", 0, "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", "1", 2, "untouched",
       kUntouched},
      // Only the first 127 characters are read: the remote part is beyond.
      {"TelnetProtocolEndpoint*" + long_tail + "-1*10.0.0.2-5", 0, "TelnetProtocolEndpoint",
       "untouched", kUntouched, "untouched", kUntouched},
      {"TelnetProtocolEndpoint-10.0.0.1-23", 1, "untouched", "untouched", kUntouched, "untouched",
       kUntouched},
      {"", 1, "untouched", "untouched", kUntouched, "untouched", kUntouched},
  };
  for (const auto &c : cases) {
    // Fresh markers for each case, so that a value stored by an earlier name cannot pass for a
    // result of this one.
    PepNameFields f = sentinel_fields();
    EXPECT_EQ(parse_pep_name_prop(c.name.c_str(), &f), c.rc) << c.name;
    EXPECT_STREQ(f.protocol, c.protocol) << c.name;
    EXPECT_STREQ(f.local_address, c.local) << c.name;
    EXPECT_EQ(f.local_port, c.local_port) << c.name;
    EXPECT_STREQ(f.remote_address, c.remote) << c.name;
    EXPECT_EQ(f.remote_port, c.remote_port) << c.name;
  }
  // The null name has to be refused before the output is touched, since the output pointer is null
  // as well.
  EXPECT_EQ(parse_pep_name_prop(nullptr, nullptr), 1);
}

TEST(EndpointName, AddressAndPort) {
  const std::string long_address(100, '1');
  struct Case {
    std::string text;
    std::string address;
    int port;
  } cases[] = {
      {"10.0.0.1-23", "10.0.0.1", 23},
      {"10.0.0.1", kUntouchedText, kUntouched},
      {"-23", "", 23},
      {"10.0.0.1-", "10.0.0.1", 0},
      {long_address + "-22", long_address.substr(0, 63), 22},
  };
  for (const auto &c : cases) {
    // get_ip_and_port is given no buffer size. The 100-character case is cut to 63 characters plus
    // the NUL, so a smaller array here would be overrun.
    char address[64];
    std::strcpy(address, kUntouchedText.c_str());
    int port = kUntouched;
    get_ip_and_port(c.text.c_str(), address, &port);
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

// This parser returns 0 for each of these names, even a bare protocol, so callers must look at the
// fields to learn what was found. Addresses are taken from between brackets and repeated dashes
// are skipped. The one character after ']' may be anything: "]x22" gives port 22 and "].7" gives
// 7. Without text after it the port is 0. Brackets that enclose a dash yield neither address.
TEST(EndpointName, ParseOlderForm) {
  struct Case {
    const char *name;
    const char *protocol, *local;
    int local_port;
    const char *remote;
    int remote_port;
  } cases[] = {
      {"TelnetProtocolEndpoint-[10.0.0.1]:23-[10.0.0.2]:5000", "TelnetProtocolEndpoint", "10.0.0.1",
       23, "10.0.0.2", 5000},
      {"Telnet--[fe80::1]x22---[::1].7", "Telnet", "fe80::1", 22, "::1", 7},
      {"Telnet-[10.0.0.1]", "Telnet", "10.0.0.1", 0, "untouched", kUntouched},
      {"Telnet-[10.0.0.1]:", "Telnet", "10.0.0.1", 0, "untouched", kUntouched},
      {"Telnet-[10.0.0.1:23-10.0.0.2]:9", "Telnet", "untouched", kUntouched, "untouched",
       kUntouched},
      {"Telnet-10.0.0.1:23", "Telnet", "untouched", kUntouched, "untouched", kUntouched},
      {"Telnet", "Telnet", "untouched", kUntouched, "untouched", kUntouched},
  };
  for (const auto &c : cases) {
    PepNameFields f = sentinel_fields();
    // The comparison after the call would show a parser that splits the text in place by writing
    // NULs into it.
    std::string name = c.name;
    EXPECT_EQ(parse_pep_name(name.c_str(), &f), 0) << c.name;
    EXPECT_EQ(name, c.name) << "the name is not changed";
    EXPECT_STREQ(f.protocol, c.protocol) << c.name;
    EXPECT_STREQ(f.local_address, c.local) << c.name;
    EXPECT_EQ(f.local_port, c.local_port) << c.name;
    EXPECT_STREQ(f.remote_address, c.remote) << c.name;
    EXPECT_EQ(f.remote_port, c.remote_port) << c.name;
  }
}

// ---- port lines ------------------------------------------------------------

TEST(PortLine, BothParsers) {
  struct Case {
    std::string line;
    int refused;  // 1 when the value is refused
    int port;
  } cases[] = {
      {"Port 2222\n", 0, 2222},
      {"Port=22", 0, 22},
      {"Port\n", 0, 0},
      {"Port", 0, 0},  // ends right after the keyword
      {"Port ", 0, 0},
      {"# Port 22\n", 1, kUntouched},
      {"#Port 22\n", 0, 22},
      {"GatewayPorts no\n", 1, kUntouched},
      {"ListenAddress 0.0.0.0\n", 0, kUntouched},
      {"Port: 2200", 0, 2200},
      {"Port  \t 22\r\n", 0, 22},
      {"Port 22 # the usual one", 0, 22},
      {"Port \"[::]:2022\"", 0, 2022},
      {"Port \"2022\"", 0, 2022},
      {"Port 1\"0.0.0.0:2023\" 5", 0, 2023},
      {"Port \"", 0, 0},
      {"Port\n\n2200\n", 0, 2200},
      {"Port " + std::string(300, ' ') + "2224", 0, 2224},
      {"Port " + std::string(300, '1'), 0, 2147483647},
  };
  for (const auto &c : cases) {
    int ph_port = kUntouched, port = kUntouched;
    // The two parsers must agree on the port and on what is refused, but they report a refusal
    // differently: -1 from the first and 1 from the second. The codes cannot be swapped between
    // callers.
    EXPECT_EQ(PH_GetPortFromLine(c.line.c_str(), "Port", &ph_port), c.refused ? -1 : 0) << c.line;
    EXPECT_EQ(GetPortFromLine(c.line.c_str(), "Port", &port), c.refused ? 1 : 0) << c.line;
    EXPECT_EQ(ph_port, c.port) << c.line;
    EXPECT_EQ(port, c.port) << c.line;
  }
  int port = kUntouched;
  // A null line counts as nothing to read, not as a refusal, and the port keeps its value.
  EXPECT_EQ(GetPortFromLine(nullptr, "Port", &port), 0);
  EXPECT_EQ(port, kUntouched);
}

// ---- the SSH port ------------------------------------------------------------

TEST(SshPort, FromSshdConfig) {
  TempRoot root("clpt");
  int port = kUntouched;
  // A missing configuration file is no error. The caller has to preset the port if it wants a
  // fallback.
  EXPECT_EQ(CPL_ProcessTCPConfigFiles(&port), 0);
  EXPECT_EQ(port, kUntouched) << "no file";

  // The last accepted Port line wins, so 2222 and then 2223 are replaced by 2224. Refused lines in
  // between must not end the scan. The second long comment is 1022 characters plus its newline,
  // and the Port line after it must still be read as a line of its own. The final line has no
  // newline.
  root.write("/etc/ssh/sshd_config",
             "# Port 1\n"
             "Port 2222\n"
             "GatewayPorts no\n"
             "Port " +
                 std::string(300, ' ') + "2223\n" +
                 // A comment longer than any line buffer whose tail reads like a
                 // Port line: the whole line is one refused line.
                 "#" + std::string(1100, 'x') + "Port 99\n" + "#" + std::string(1021, ' ') +
                 "\nPort 2224\n"
                 "PasswordAuthentication no");
  EXPECT_EQ(CPL_ProcessTCPConfigFiles(&port), 0);
  EXPECT_EQ(port, 2224);

  root.write("/etc/ssh/sshd_config", "Port 22\n# Port 2200\n");
  port = kUntouched;
  // The path is written without the temporary root, which the helper has to put in front itself.
  // The refused comment after the Port line must not undo the 22 already stored.
  EXPECT_EQ(CPL_GetConfiguredPortsForSSH("/etc/ssh/sshd_config", &port), 0);
  EXPECT_EQ(port, 22);
}

// The name only selects the service, and the port comes from the file: "Configured:ssh:22" still
// answers 2022. The service is matched whole and without regard to case, so "SSH" passes and
// "sshd" does not. The colon after it is required, although nothing need follow it.
TEST(SshPort, ConfiguredInstance) {
  TempRoot root("clpt");
  root.write("/etc/ssh/sshd_config", "Port 2022\n");
  struct Case {
    const char *name;
    int rc, port;
  } cases[] = {
      {"CIM_TCPProtocolEndpoint Configured:ssh:22", 0, 2022},
      {"Configured:SSH:", 0, 2022},
      {"Configured:telnet:23", 1, kUntouched},
      {"Configured:ssh", 1, kUntouched},
      {"Configured:sshd:22", 1, kUntouched},
      {"Listening:ssh:22", 1, kUntouched},
      {"Configured", 1, kUntouched},
  };
  for (const auto &c : cases) {
    int port = kUntouched;
    EXPECT_EQ(CPL_GetConfiguredInstance(c.name, &port), c.rc) << c.name;
    EXPECT_EQ(port, c.port) << c.name;
  }
}

// ---- Telnet sessions -------------------------------------------------------

class TelnetSessions : public ::testing::Test {
 protected:
  // Only row 1 is an established IPv4 connection on port 23. Row 0 is listening (0A), row 2 uses
  // port 22 and row 3 is in state 06, no longer established. Addresses are hex with the bytes
  // reversed: 7800A8C0 read from the back is C0 A8 00 78, or 192.168.0.120. Ports read forwards,
  // so 0017 is 23 and C822 is 51234.
  void connections() {
    root_.write("/proc/net/tcp",
                "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   "
                "uid  timeout inode\n"
                "   0: 00000000:0017 00000000:0000 0A 00000000:00000000 00:00000000 00000000     "
                "0        0 2138 1\n"
                "   1: 7800A8C0:0017 3200A8C0:C822 01 00000000:00000000 00:00000000 00000000     "
                "0        0 4001 1\n"
                "   2: 7800A8C0:0016 3200A8C0:C823 01 00000000:00000000 00:00000000 00000000     "
                "0        0 4002 1\n"
                "   3: 7800A8C0:0017 3300A8C0:C824 06 00000000:00000000 00:00000000 00000000     "
                "0        0 0 1\n");
    root_.write("/proc/net/tcp6",
                "  sl  local_address                         remote_address                        "
                "st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                "   0: 0000000000000000FFFF00007800A8C0:0017 0000000000000000FFFF00003400A8C0:D431 "
                "01 00000000:00000000 00:00000000 00000000     0        0 4003 1\n");
  }
  // Copies the texts, so the result stays usable after the list is freed, and keeps the list's
  // order, which the caller compares.
  static std::vector<std::string> names(TelnetSessionInfo *head) {
    std::vector<std::string> out;
    for (auto *n = head; n; n = n->next) out.emplace_back(n->name);
    return out;
  }
  // These values do not depend on the connection, so the list and the single lookup must fill them
  // alike. Both mode lists hold 2 and 3, but the current terminal mode is 3 while the current
  // display mode is 2.
  static void expect_fixed_settings(const TelnetSessionInfo &s) {
    EXPECT_EQ(s.terminal_modes[0], 2);
    EXPECT_EQ(s.terminal_modes[1], 3);
    EXPECT_EQ(s.terminal_mode_count, 2);
    EXPECT_EQ(s.terminal_mode, 3);
    EXPECT_EQ(s.char_display_modes[0], 2);
    EXPECT_EQ(s.char_display_modes[1], 3);
    EXPECT_EQ(s.char_display_mode_count, 2);
    EXPECT_EQ(s.char_display_mode, 2);
    EXPECT_EQ(s.idle_timeout, 0);
    EXPECT_STREQ(s.escape_character, "~");
  }
  // Each test runs on its own fixture object and so on its own root. The tests that expect a
  // missing file rely on this.
  TempRoot root_{"clpt"};
};

TEST_F(TelnetSessions, EstablishedConnectionsOnTheTelnetPort) {
  // The section is found whatever its case, and the port of the [web] section before it must not
  // be taken. The key's spelling is what the helper looks for and has to stay as it is.
  root_.write("/conf/svcconf.conf",
              "[web]\nnonscecure_port = 80\n[Telnet]\nnonscecure_port = 23\n");
  connections();
  // Not a usable address: the function has to overwrite the pointer, and one that appended to the
  // caller's list would crash here.
  TelnetSessionInfo *head = reinterpret_cast<TelnetSessionInfo *>(0x1);
  ASSERT_EQ(CPL_GetAllTelnetSessionInfo(&head), 0);
  EXPECT_EQ(names(head),
            (std::vector<std::string>{
                "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234",
                "TelnetProtocolEndpoint*::ffff:192.168.0.120-23*::ffff:192.168.0.52-54321"}));
  for (auto *n = head; n; n = n->next) expect_fixed_settings(*n);
  // The caller owns the returned nodes, so this must come after the last walk over the list.
  CPL_free_TelnetSessionInfo_list(head);
}

// A missing file returns 1, but a missing section returns 0 with the port unchanged, so only a
// preset value reveals the second case. Section names match in any case, which makes [TELNET]
// replace the 23 from [telnet] with 2323, while the 22 between them belongs to [ssh].
TEST_F(TelnetSessions, TelnetPortFromTheServiceFile) {
  int port = kUntouched;
  EXPECT_EQ(get_telnet_port(&port, "telnet"), 1) << "no file";
  EXPECT_EQ(port, kUntouched);
  root_.write("/conf/svcconf.conf",
              "[telnet]\nnonscecure_port = 23\n[ssh]\nnonscecure_port = 22\n"
              "[TELNET]\nnonscecure_port = 2323\n");
  EXPECT_EQ(get_telnet_port(&port, "telnet"), 0);
  EXPECT_EQ(port, 2323) << "a later section wins";
  port = kUntouched;
  EXPECT_EQ(get_telnet_port(&port, "kvm"), 0);
  EXPECT_EQ(port, kUntouched);
}

TEST_F(TelnetSessions, NoTelnetSectionListsNothing) {
  root_.write("/conf/svcconf.conf", "[ssh]\nnonscecure_port = 22\n");
  // There are established connections on port 23, so an empty list shows that 23 is not assumed
  // when the service file names no Telnet port.
  connections();
  TelnetSessionInfo *head = reinterpret_cast<TelnetSessionInfo *>(0x1);
  ASSERT_EQ(CPL_GetAllTelnetSessionInfo(&head), 0);
  EXPECT_EQ(head, nullptr);
}

TEST_F(TelnetSessions, NoServiceFileOrNoConnections) {
  TelnetSessionInfo *head = reinterpret_cast<TelnetSessionInfo *>(0x1);
  // On failure the head is not set, so a caller must check the return code before it walks or
  // frees the list.
  EXPECT_EQ(CPL_GetAllTelnetSessionInfo(&head), 1);
  EXPECT_EQ(head, reinterpret_cast<TelnetSessionInfo *>(0x1)) << "left as it was";
  root_.write("/conf/svcconf.conf", "[telnet]\nnonscecure_port = 23\n");
  EXPECT_EQ(CPL_GetAllTelnetSessionInfo(&head), 0);
  EXPECT_EQ(head, nullptr);
}

// No service file is written, since the lookup needs only the connection table. It matches both
// addresses and both ports, and the protocol text must be exact.
TEST_F(TelnetSessions, OneSessionByName) {
  connections();
  struct Case {
    std::string name;
    int rc;
  } cases[] = {
      {"TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234", 0},
      {"TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.51-51236", 0},  // state not checked
      {"TelnetProtocolEndpoint*192.168.0.120-22*192.168.0.50-51235", 0},  // port not checked
      {"TelnetProtocolEndpoint*::ffff:192.168.0.120-23*::ffff:192.168.0.52-54321", 0},
      {"TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51235", 1},
      {"TelnetProtocolEndpoint*192.168.0.121-23*192.168.0.50-51234", 1},
      {"SSHProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234", 1},
      {"TelnetProtocolEndpointX*192.168.0.120-23*192.168.0.50-51234", 1},
      {"TelnetProtocolEndpoint", 1},
      {"TelnetProtocolEndpoint-192.168.0.120-23-192.168.0.50-51234", 1},
  };
  for (const auto &c : cases) {
    TelnetSessionInfo s;
    // Fills the record with non-zero bytes, so a field that the function forgets to set, above all
    // the next pointer, cannot pass as zero.
    std::memset(&s, 0x5a, sizeof s);
    EXPECT_EQ(CPL_GetTelnetSessionInfo(c.name.c_str(), &s), c.rc) << c.name;
    if (c.rc != 0) continue;
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.next, nullptr);
    expect_fixed_settings(s);
  }
}

TEST_F(TelnetSessions, LongNameIsCut) {
  // The extra part plays no role in the match but is kept in the stored name. The first 59
  // characters run up to the third '*', so 68 of the 200 'z' remain within the 127.
  const std::string name =
      "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-51234*" + std::string(200, 'z');
  connections();
  TelnetSessionInfo s{};
  ASSERT_EQ(CPL_GetTelnetSessionInfo(name.c_str(), &s), 0);
  EXPECT_EQ(std::string(s.name), name.substr(0, 127));
  // The same name was found a moment ago, so the failure also shows that the connection tables are
  // read again on each call.
  std::filesystem::remove(root_.at("/proc/net/tcp"));
  std::filesystem::remove(root_.at("/proc/net/tcp6"));
  EXPECT_EQ(CPL_GetTelnetSessionInfo(name.c_str(), &s), 1) << "no connection list";
}

}  // namespace
