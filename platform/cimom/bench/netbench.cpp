// netbench: what the DNS, remote access point and TCP endpoint classes cost,
// and how the TCP endpoints grow with the connection tables:
// CIM_TCPProtocolEndpoint enumerated (names and instances) and got with the
// staged server's tables and with tables of 100 to 10000 established
// connections to the BMC; the DNS classes and CIM_RemoteServiceAccessPoint
// enumerated; ModifyInstance of CIM_DNSSettingData and
// CIM_DNSGeneralSettingData, each with a property list and without one.  In
// process through om::ObjectManager.  A measuring tool, not a test: it
// rewrites the root's /proc/net/tcp and the simulated BMC's DNS settings,
// and leaves them as the default server has them.
//
//   netbench --root STAGED_ROOT [--repeat N]

#include <arpa/inet.h>
#include <cmpimacs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bmc/sysroot.h"
#include "bmcsim/bmcsim.h"
#include "figures.h"
#include "om/object_manager.h"

namespace {

using cimbench::class_path;
using cimbench::print_figure;
using cimbench::timed;

const std::string kFixtures = BENCH_FIXTURES;

std::string slurp(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_table(const char* table, const std::string& text) {
  std::ofstream(bmc::rooted(std::string("/proc/net/") + table)) << text;
}

// An IPv4 address as the kernel's table prints it: the address bytes read
// as one word of this machine, in hexadecimal.
std::string table_address(const char* text) {
  uint8_t bytes[4] = {};
  inet_pton(AF_INET, text, bytes);
  uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  char out[9];
  std::snprintf(out, sizeof out, "%08X", word);
  return out;
}

// The fixture's IPv4 table with n more established HTTPS connections to
// the BMC's eth0 address from clients of 10.0.0.0/8.
std::string table_with(int n) {
  std::string table = slurp(kFixtures + "/tcp");
  const std::string bmc = table_address("192.0.2.10");
  for (int i = 0; i < n; ++i) {
    char client[16], line[200];
    std::snprintf(client, sizeof client, "10.%d.%d.%d", (i >> 16) & 255, (i >> 8) & 255,
                  (i & 255) | 1);
    std::snprintf(line, sizeof line,
                  "%6d: %s:01BB %s:%04X 01 00000000:00000000 02:000A7D2C 00000000     0        0 "
                  "%d 2 0000000000000000 20 4 30 10 -1\n",
                  100 + i, bmc.c_str(), table_address(client).c_str(), 1024 + i % 60000, 5000 + i);
    table += line;
  }
  return table;
}

long enumerate(om::ObjectManager& m, const char* cls, bool names_only) {
  return cimbench::request("netbench", [&](const CMPIResult* r) {
    return names_only ? m.enumerate_instance_names(nullptr, class_path(cls), r)
                      : m.enumerate_instances(nullptr, class_path(cls), nullptr, r);
  });
}

void tcp_figures(om::ObjectManager& m, int repeat) {
  std::printf("CIM_TCPProtocolEndpoint (in process):\n");
  for (int n : {0, 100, 1000, 10000}) {
    write_table("tcp", table_with(n));
    const std::string label =
        n == 0 ? "the server's tables" : "+" + std::to_string(n) + " connections";
    const int times = n >= 10000 ? 1 : repeat;
    print_figure(timed("EnumerateInstanceNames, " + label, times,
                       [&] { return enumerate(m, "CIM_TCPProtocolEndpoint", true); }),
                 "endpoint");
    print_figure(timed("EnumerateInstances, " + label, times,
                       [&] { return enumerate(m, "CIM_TCPProtocolEndpoint", false); }),
                 "endpoint");
    print_figure(
        timed("GetInstance of an established one, " + label, times,
              [&] {
                return cimbench::request("netbench", [&](const CMPIResult* r) {
                  CMPIObjectPath* p = class_path("CIM_TCPProtocolEndpoint");
                  CMAddKey(p, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
                  CMAddKey(p, "CreationClassName", "CIM_TCPProtocolEndpoint", CMPI_chars);
                  CMAddKey(p, "SystemName", "IPMI Controller 32", CMPI_chars);
                  CMAddKey(p, "Name", "TCP*kvm-secure*Established*192.0.2.10-7582*192.0.2.77-50412",
                           CMPI_chars);
                  return m.get_instance(nullptr, p, nullptr, r);
                });
              }),
        "endpoint");
  }
  write_table("tcp", slurp(kFixtures + "/tcp"));
}

// ModifyInstance of one setting, alternating between two values of one
// string property, with or without a property list.
long modify(om::ObjectManager& m, const char* cls, const char* id, const char* property,
            bool as_list, bool second) {
  return cimbench::request("netbench", [&](const CMPIResult* r) {
    CMPIObjectPath* p = class_path(cls);
    CMAddKey(p, "InstanceID", id, CMPI_chars);
    CMPIInstance* inst = CMNewInstance(om::broker(), p, nullptr);
    const char* value = second ? "bench-b" : "bench-a";
    if (std::strcmp(property, "DNSSuffixesToAppend") == 0) {
      CMPIArray* a = CMNewArray(om::broker(), 1, CMPI_string, nullptr);
      CMSetArrayElementAt(a, 0, value, CMPI_chars);
      CMSetProperty(inst, property, &a, CMPI_stringA);
    } else {
      CMSetProperty(inst, property, value, CMPI_chars);
    }
    const char* list[] = {property, nullptr};
    return m.modify_instance(nullptr, p, inst, as_list ? list : nullptr, r);
  });
}

void dns_figures(om::ObjectManager& m, int repeat) {
  std::printf("DNS client and remote access points (in process):\n");
  for (const char* cls : {"CIM_DNSSettingData", "CIM_DNSGeneralSettingData",
                          "CIM_DNSProtocolEndpoint", "CIM_RemoteServiceAccessPoint"})
    print_figure(timed(std::string("EnumerateInstances ") + cls, repeat,
                       [&] { return enumerate(m, cls, false); }),
                 "instance");
  struct Setting {
    const char *cls, *id, *property;
  } settings[] = {{"CIM_DNSSettingData", "DNSSettingData1", "RequestedHostname"},
                  {"CIM_DNSGeneralSettingData", "DNSGeneralSettingData1", "DNSSuffixesToAppend"}};
  for (const Setting& s : settings)
    for (bool as_list : {true, false}) {
      int n = 0;
      print_figure(
          timed(std::string("ModifyInstance ") + s.cls + (as_list ? ", listed" : ""), repeat,
                [&] {
                  modify(m, s.cls, s.id, s.property, as_list, ++n % 2 == 0);
                  return 1L;
                }),
          "change");
    }
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  int repeat = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view a = argv[i];
    if (a == "--root")
      root = argv[i + 1];
    else if (a == "--repeat")
      repeat = std::max(1, std::atoi(argv[i + 1]));
    else
      root.clear(), i = argc;
  }
  if (root.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: netbench --root STAGED_ROOT [--repeat N]\n");
    return 1;
  }
  try {
    cimbench::serve_root(root, [&](om::ObjectManager& manager) {
      tcp_figures(manager, repeat);
      dns_figures(manager, repeat);
    });
    // The default server again: its BMC with the sensors described apart.
    nlohmann::json bmc = nlohmann::json::parse(slurp(kFixtures + "/bmc.json"));
    bmc["sensors"] = nlohmann::json::parse(slurp(kFixtures + "/sensors.json"))["sensors"];
    std::string error;
    if (!bmcsim::seed_json(bmc.dump(), &error)) throw std::runtime_error(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "netbench: %s\n", e.what());
    return 1;
  }
  om::release_process_objects();
  return 0;
}
