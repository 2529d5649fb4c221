// Reading /conf/smbios.json into the hook records (see tables.h).

#include "tables.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bmc/sysroot.h"

namespace dmitable {
namespace {

using nlohmann::json;

// Reads through long long so that the range check sees the full value before the narrowing cast:
// 70000 for a uint16_t exceeds 65535 and throws instead of becoming 4464. A missing key gives 0; a
// text value makes get throw.
template <class T>
T number(const json &object, const char *key) {
  if (!object.contains(key)) return T{};
  auto v = object.at(key).get<long long>();
  // The upper limit is compared as unsigned, so the v > 0 test must come first: a negative v cast
  // to unsigned would look huge.
  if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
      (v > 0 && static_cast<unsigned long long>(v) > std::numeric_limits<T>::max()))
    throw std::out_of_range(key);
  return static_cast<T>(v);
}

// Clears the whole field first, so a missing key leaves an empty string and a short text leaves no
// stray bytes behind its NUL.
void text(const json &object, const char *key, char *field, std::size_t size) {
  std::memset(field, 0, size);
  if (!object.contains(key)) return;
  std::string t = object.at(key).get<std::string>();
  // A text as long as the field is refused too, since the last byte must stay free for the NUL: a
  // 64-byte field takes at most 63 characters.
  if (t.size() >= size) throw std::length_error(key);
  std::memcpy(field, t.data(), t.size());
}

// "A6 06 ..." into bytes; exactly one byte per blank-separated pair.
void hex_bytes(const json &object, const char *key, uint8_t *out, std::size_t size) {
  // The output is not cleared here: bytes the text doesn't reach keep what the caller put there,
  // which is why processor() starts from a zeroed record.
  if (!object.contains(key)) return;
  std::string t = object.at(key).get<std::string>();
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < t.size();) {
    if (t[pos] == ' ') {
      ++pos;
      continue;
    }
    // Tested before each store, so a surplus pair cannot write past out, and a lone last digit is
    // refused.
    if (n == size || pos + 2 > t.size()) throw std::invalid_argument(key);
    out[n++] = static_cast<uint8_t>(std::stoul(t.substr(pos, 2), nullptr, 16));
    pos += 2;
  }
}

constexpr std::pair<std::string_view, uint16_t> kStatus[] = {
    {"unknown", 0}, {"enabled", 1}, {"disabled_by_user", 2}, {"disabled_by_firmware", 3},
    {"idle", 4},
};

// A missing status counts as "unknown", code 0; a name outside kStatus throws, which fails the
// whole load.
uint16_t status_code(const json &p) {
  std::string s = p.value("status", std::string("unknown"));
  for (const auto &[name, code] : kStatus)
    if (name == s) return code;
  throw std::invalid_argument("status");
}

ProcessorInfo processor(const json &p, uint16_t socket) {
  if (!p.is_object()) throw std::invalid_argument("processor");
  ProcessorInfo r{};
  r.Handle = number<uint16_t>(p, "handle");
  r.EntityID = DMI_ENTITY_PROCESSOR;
  // The instance is the position counted by load_tables, not the "socket" key, which is the text
  // for SocketDesignation.
  r.EntityInstance = socket;
  r.Index = 0;
  r.Family = number<uint16_t>(p, "family");
  text(p, "socket", r.SocketDesignation, sizeof r.SocketDesignation);
  text(p, "manufacturer", r.Manufacturer, sizeof r.Manufacturer);
  text(p, "version", r.Version, sizeof r.Version);
  hex_bytes(p, "processor_id", r.ProcessorID, sizeof r.ProcessorID);
  r.VoltageDeciVolts = number<uint16_t>(p, "voltage_decivolts");
  text(p, "serial_number", r.SerialNumber, sizeof r.SerialNumber);
  text(p, "part_number", r.PartNumber, sizeof r.PartNumber);
  r.ExternalClockMHz = number<int32_t>(p, "external_clock_mhz");
  r.L2CacheKB = number<uint32_t>(p, "l2_cache_kb");
  r.MaxSpeedMHz = number<int32_t>(p, "max_speed_mhz");
  r.L3CacheKB = number<uint32_t>(p, "l3_cache_kb");
  r.CurrentSpeedMHz = number<int32_t>(p, "current_speed_mhz");
  r.ProcessorType = 3;
  r.Upgrade = number<uint8_t>(p, "upgrade");
  r.Populated = 1;
  r.CoreCount = number<uint16_t>(p, "cores");
  r.ThreadCount = number<uint16_t>(p, "threads");
  r.CPUStatus = status_code(p);
  // Enabled (1) and idle (4) both give 2; unknown and the two disabled states give 3.
  r.EnabledState = r.CPUStatus == 1 || r.CPUStatus == 4 ? 2 : 3;
  return r;
}

MemoryModuleInfo module(const json &m) {
  // Needed because contains() is false on a non-object: a null entry would otherwise read as all
  // zeros and be dropped as an empty slot.
  if (!m.is_object()) throw std::invalid_argument("module");
  MemoryModuleInfo r{};
  r.Handle = number<uint16_t>(m, "handle");
  r.EntityID = DMI_ENTITY_MEMORY_DEVICE;
  r.EntityInstance = number<uint16_t>(m, "socket");
  r.Index = number<uint16_t>(m, "slot");
  // Multiplied in 64 bits: 32768 MB is 34359738368 bytes, which would wrap to 0 in 32.
  r.Capacity = number<uint32_t>(m, "size_mb") * uint64_t{1024 * 1024};
  text(m, "bank_label", r.BankLabel, sizeof r.BankLabel);
  text(m, "manufacturer", r.Manufacturer, sizeof r.Manufacturer);
  text(m, "model", r.Model, sizeof r.Model);
  text(m, "serial_number", r.SerialNumber, sizeof r.SerialNumber);
  text(m, "part_number", r.PartNumber, sizeof r.PartNumber);
  text(m, "sku", r.SKU, sizeof r.SKU);
  // Testing the first character is enough, since text() leaves a missing or empty field starting
  // with NUL.
  r.HasFRUData = r.Manufacturer[0] || r.SerialNumber[0] || r.PartNumber[0] ? 1 : 0;
  r.SpeedMHz = number<uint32_t>(m, "speed_mhz");
  r.MemoryType = number<uint16_t>(m, "memory_type");
  r.FormFactor = number<uint16_t>(m, "form_factor");
  r.DataWidth = number<uint16_t>(m, "data_width");
  r.Rank = number<uint8_t>(m, "rank");
  return r;
}

}  // namespace

Tables load_tables() {
  std::ifstream in(bmc::rooted("/conf/smbios.json"));
  if (!in) throw std::runtime_error("no SMBIOS tables");
  json doc = json::parse(in);
  Tables t;
  uint16_t socket = 0;
  for (const auto &p : doc.value("processors", json::array())) {
    ++socket;  // sockets count from 1 whether populated or not
    // Only an explicit false skips a socket. An entry that isn't an object throws here already, in
    // value().
    if (p.value("populated", true)) t.processors.push_back(processor(p, socket));
  }
  // Tables without a memory section describe processors only: no modules,
  // and no memory size to tell.
  if (!doc.contains("memory")) return t;
  const json &memory = doc.at("memory");
  uint64_t installed = 0;
  for (const auto &m : memory.value("modules", json::array())) {
    MemoryModuleInfo r = module(m);
    // Checked after module() has read the slot, so a malformed entry fails the load even when its
    // size is 0.
    if (r.Capacity == 0) continue;
    t.modules.push_back(r);
    installed += r.Capacity;
  }
  uint16_t block = number<uint16_t>(memory, "block_size");
  uint64_t reserved = number<uint32_t>(memory, "reserved_mb") * uint64_t{1024 * 1024};
  // A block_size left out reads as 0 and is refused before the divisions below; reserved above
  // installed would wrap the unsigned subtraction.
  if (block == 0 || reserved > installed) throw std::invalid_argument("memory");
  t.has_memory = true;
  t.memory.ModuleCount = static_cast<uint16_t>(t.modules.size());
  t.memory.BlockSize = block;
  t.memory.NumberOfBlocks = installed / block;
  t.memory.ConsumableBlocks = (installed - reserved) / block;
  return t;
}

}  // namespace dmitable
