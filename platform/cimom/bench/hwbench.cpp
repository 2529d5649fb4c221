// hwbench: what the SEL record log and the device health cost, and how the
// cost grows: CIM_LogEntry enumerated (instances and names) and got, with
// the staged server's SEL and with larger ones up to the largest the
// simulated BMC holds (65534 entries); PH_DeviceInstance and IsAssociated
// over the server's sensors, and over two and four times as many.  In
// process through om::ObjectManager, and, with --url, EnumerateInstances of
// CIM_LogEntry over CIM-XML to a cimomd running on the same root.  A
// measuring tool, not a test: it reseeds the root's simulated BMC and
// store, and leaves them as the default server.
//
//   hwbench --root STAGED_ROOT [--url http://USER:PASSWORD@HOST:PORT] [--repeat N]

#include <cmpimacs.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bmc/sysroot.h"
#include "bmcsim/bmcsim.h"
#include "figures.h"
#include "http_walk.h"
#include "om/object_manager.h"
#include "om/scope.h"
#include "smashstore/seed.h"

namespace {

using nlohmann::json;

struct Options {
  std::string root, url, fixtures = BENCH_FIXTURES;
  int repeat = 5;
};

json read_json(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in);
}

// The default server with n synthetic SEL entries (a fan event each) and,
// with copies > 1, each sensor that many times under new numbers.
void seed(const Options& o, int sel_entries, int copies) {
  json bmc = read_json(o.fixtures + "/bmc.json");
  json sensors = read_json(o.fixtures + "/sensors.json")["sensors"];
  json all = json::array();
  for (int c = 0; c < copies; ++c)
    for (json s : sensors) {
      s["number"] = s["number"].get<int>() + 22 * c;
      if (c > 0) s["entity"]["instance"] = s["entity"]["instance"].get<int>() + 8 * c;
      all.push_back(s);
    }
  bmc["sensors"] = all;
  if (sel_entries >= 0) {
    json entries = json::array();
    for (int i = 0; i < sel_entries; ++i)
      entries.push_back({{"timestamp", 1717236000 + i},
                         {"sensor_type", "fan"},
                         {"sensor_number", 15},
                         {"event_type", "0x01"},
                         {"data", {"0x52", "0x0E", "0x0F"}}});
    bmc["sel"]["entries"] = entries;
    bmc["sel"]["max_entries"] = std::max(512, sel_entries);
  }
  std::string error;
  if (!bmcsim::seed_json(bmc.dump(), &error)) throw std::runtime_error(error);
  const std::string dir = bmc::rooted("/tmp");
  std::ofstream(dir + "/hwbench-sensors.json") << json{{"sensors", all}}.dump();
  json store = read_json(o.fixtures + "/store.json");
  store["sensors"] = "hwbench-sensors.json";
  std::ofstream(dir + "/hwbench-store.json") << store.dump();
  error = smashstore::seed(dir + "/hwbench-store.json");
  if (!error.empty()) throw std::runtime_error(error);
}

using cimbench::class_path;
using cimbench::timed;

void print(const cimbench::Tally& t, const char* unit) { cimbench::print_figure(t, unit); }

long request(const std::function<om::Status(const CMPIResult*)>& call) {
  return cimbench::request("hwbench", call);
}

void sel_figures(const Options& o, om::ObjectManager& m, cimbench::CimClient* client) {
  std::printf("CIM_LogEntry (in process%s):\n", client ? ", and over CIM-XML" : "");
  for (int n : {-1, 512, 1000, 1001, 4096, 16384, 65534}) {
    seed(o, n, 1);
    const int entries = n < 0 ? 20 : n;
    const std::string label = n < 0 ? "the server's SEL" : std::to_string(n) + " entries";
    const int repeat = entries > 4096 ? 1 : o.repeat;
    print(timed("EnumerateInstances, " + label, repeat,
                [&] {
                  return request([&](const CMPIResult* r) {
                    return m.enumerate_instances(nullptr, class_path("CIM_LogEntry"), nullptr, r);
                  });
                }),
          "entry");
    print(timed("EnumerateInstanceNames, " + label, repeat,
                [&] {
                  return request([&](const CMPIResult* r) {
                    return m.enumerate_instance_names(nullptr, class_path("CIM_LogEntry"), r);
                  });
                }),
          "entry");
    print(timed("GetInstance of the last entry, " + label, o.repeat,
                [&] {
                  return request([&](const CMPIResult* r) {
                    CMPIObjectPath* p = class_path("CIM_LogEntry");
                    CMAddKey(p, "InstanceID", std::to_string(entries).c_str(), CMPI_chars);
                    return m.get_instance(nullptr, p, nullptr, r);
                  });
                }),
          "entry");
    if (!client) continue;
    const cimbench::Call call = cimbench::enumerate_call({"CIM_LogEntry", "root/cimv2"}, false);
    std::string answer;
    cimbench::Tally http = timed("CIM-XML EnumerateInstances, " + label, repeat, [&] {
      client->send(call, &answer);
      return static_cast<long>(entries);
    });
    print(http, "entry");
    std::printf("  %-46s %6zu kB\n", "  answer size", answer.size() / 1024);
  }
}

void health_figures(const Options& o, om::ObjectManager& m) {
  void* lib =
      dlopen(bmc::rooted("/usr/local/lib/libClassWorks.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  using DeviceInstance = int (*)(const CMPIBroker*, const CMPIContext*, const void*,
                                 const CMPIInstance*, const char**, int32_t*, int32_t*);
  using Associated = int (*)(const CMPIInstance*, const CMPIInstance*);
  auto health = lib ? reinterpret_cast<DeviceInstance>(dlsym(lib, "PH_DeviceInstance")) : nullptr;
  auto associated = lib ? reinterpret_cast<Associated>(dlsym(lib, "IsAssociated")) : nullptr;
  if (!health || !associated) {
    std::fprintf(stderr, "hwbench: the root's libClassWorks has no device-health functions\n");
    return;
  }
  std::printf("Device health (in process):\n");
  for (int copies : {1, 2, 4}) {
    seed(o, -1, copies);
    const std::string label = std::to_string(22 * copies) + " sensors";
    const auto device = [](const char* cls, const char* id) {
      CMPIInstance* i = CMNewInstance(om::broker(), class_path(cls), nullptr);
      CMSetProperty(i, "DeviceID", id, CMPI_chars);
      return i;
    };
    for (const auto& [cls, id] :
         {std::pair{"CIM_Fan", "29:1:Fan"}, std::pair{"CIM_PowerSupply", "0:1:PowerSupply"}}) {
      print(timed(std::string("PH_DeviceInstance ") + id + ", " + label, o.repeat,
                  [&] {
                    om::RequestScope scope;
                    int32_t h = 0, s = 0;
                    health(om::broker(), nullptr, nullptr, device(cls, id), nullptr, &h, &s);
                    return 1L;
                  }),
            "call");
    }
    print(timed("IsAssociated, " + label, o.repeat,
                [&] {
                  om::RequestScope scope;
                  CMPIInstance* sensor =
                      CMNewInstance(om::broker(), class_path("CIM_NumericSensor"), nullptr);
                  CMSetProperty(sensor, "DeviceID", "32.4.29.1.01.99", CMPI_chars);
                  associated(sensor, device("CIM_Fan", "29:1:Fan"));
                  return 1L;
                }),
          "call");
    print(timed("EnumerateInstances CIM_Fan, " + label, o.repeat,
                [&] {
                  return request([&](const CMPIResult* r) {
                    return m.enumerate_instances(nullptr, class_path("CIM_Fan"), nullptr, r);
                  });
                }),
          "fan");
    print(timed("EnumerateInstances CIM_PowerSupply, " + label, o.repeat,
                [&] {
                  return request([&](const CMPIResult* r) {
                    return m.enumerate_instances(nullptr, class_path("CIM_PowerSupply"), nullptr,
                                                 r);
                  });
                }),
          "supply");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view a = argv[i];
    if (a == "--root")
      o.root = argv[i + 1];
    else if (a == "--url")
      o.url = argv[i + 1];
    else if (a == "--repeat")
      o.repeat = std::max(1, std::atoi(argv[i + 1]));
    else
      o.root.clear(), i = argc;
  }
  if (o.root.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: hwbench --root STAGED_ROOT [--url URL] [--repeat N]\n");
    return 1;
  }
  try {
    std::unique_ptr<cimbench::CimClient> client;
    if (!o.url.empty()) client = std::make_unique<cimbench::CimClient>(o.url);
    cimbench::serve_root(o.root, [&](om::ObjectManager& manager) {
      sel_figures(o, manager, client.get());
      health_figures(o, manager);
    });
    seed(o, -1, 1);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hwbench: %s\n", e.what());
    return 1;
  }
  om::release_process_objects();
  return 0;
}
