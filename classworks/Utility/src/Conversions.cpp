// Conversion helpers shared by the class modules: Get Device ID bytes,
// IPv4 and MAC texts, the IPMI linear reading conversion, the sensor
// DeviceID parse, comma lists, the entity-to-package mapping and two small
// file and clock helpers.

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "BmcAccess.h"
#include "bmc/clock.h"
#include "bmc/sysroot.h"
#include "bmc/trusted_file.h"

namespace {

// Sign-extends a 4-bit number.
int nibble(int v) { return (v & 0x8) ? (v & 0xF) - 16 : (v & 0xF); }

// A negative k is the reciprocal of the positive power: for -2, p reaches 100 and the result is
// 0.01. Callers pass sign-extended nibbles, so k stays within -8 to 7.
float power_of_ten(int k) {
  float p = 1.0f;
  for (int i = 0; i < (k < 0 ? -k : k); ++i) p *= 10.0f;
  return k < 0 ? 1.0f / p : p;
}

// Width must be at least 1, since width - 1 is unsigned and would wrap. Longer texts are cut, and
// the last byte is set because strncpy does not terminate a cut copy.
void copy_cut(char *dst, std::size_t width, const char *src) {
  std::strncpy(dst, src, width - 1);
  dst[width - 1] = '\0';
}

// A null name means that only the type is known; the caller's name buffer is then left untouched.
struct PackageEntry {
  int entity;
  int type;
  const char *name;
};

// Searched from the top by PH_GetPackageTypeAndName, which stops at the first match, so an entity
// should appear only once. Names are copied as they stand, trailing spaces included.
constexpr PackageEntry kPackages[] = {
    {4, 15, nullptr},
    {5, 5, nullptr},
    {8, 13, nullptr},
    {32, 13, nullptr},
    {9, 12, nullptr},
    {10, 6, nullptr},
    {29, 7, nullptr},
    {30, 7, nullptr},
    {36, 4, nullptr},
    {23, 3, "System Chassis"},
    {24, 3, "Sub-chassis"},
    {6, 1, "System Management Module"},
    {7, 1, "System Board"},
    {11, 1, "Add-in card"},
    {12, 1, "Front panel board"},
    {13, 1, "Back panel board"},
    {14, 1, "Power system board"},
    {15, 1, "Drive backplane"},
    {16, 1, "System internal expansion plane"},
    {17, 1, "Other system board"},
    {18, 1, "Processor board"},
    {19, 1, "Power unit / Power domain "},
    {20, 1, "Power module / DC to DC converter "},
    {21, 1, "Power management / Power distribution mode "},
    {22, 1, "Chassis back panel board"},
    {25, 1, "Other chassis board"},
    {26, 1, "Disk drive bay "},
    {27, 1, "Peripheral bay "},
    {28, 1, "Device bayn "},
    {31, 1, "Cable/Interconnec "},
    {38, 1, "Remote management card"},
    {40, 1, "Battery "},
    {41, 1, "Processing Blade"},
    {42, 1, "Connectivity Switch "},
    {43, 1, "Processor/Memory Module "},
    {44, 1, "I/O Module "},
    {45, 1, "Processor/IO Module "},
};

}  // namespace

// Picks one byte from a blank-separated list of hexadecimal numbers: index 2 of "20 01 0A" gives
// 10. A result of 0 is ambiguous, as it also stands for a null text, an index outside 0 to 15, a
// missing entry or a token that is not hexadecimal.
int GetValueAtIndexFromDeviceID(const char *text, int index) {
  if (!text || index < 0 || index > 15) return 0;
  const char *p = text;
  for (int i = 0; *p; ++i) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char *end = nullptr;
    long v = std::strtol(p, &end, 16);
    // strtol consumed nothing, so the token is not a number and the search ends.
    if (end == p) return 0;
    if (i == index) return static_cast<int>(v & 0xFF);
    p = end;
  }
  return 0;
}

// The separator selects the form. ":" reads six bytes and writes twelve digits run together, the
// form GetMACAddress reads, needing 13 bytes in out; "." reads four bytes and needs up to 16.
// Another separator leaves out unchanged.
void ConvertIPorMACnumToStr(const unsigned char *b, int, char *out, const char *separator) {
  if (!b || !out || !separator) return;
  if (std::strcmp(separator, ":") == 0)
    std::sprintf(out, "%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  else if (std::strcmp(separator, ".") == 0)
    std::sprintf(out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

// out must hold 18 bytes: seventeen characters and the terminator.
void ConvertMACNumToMACFormatStr(const unsigned char *m, char *out) {
  if (!m || !out) return;
  std::sprintf(out, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Reads the colon form written by ConvertMACNumToMACFormatStr. On failure mac keeps its old bytes,
// whereas GetMACAddress zeroes them.
int ConvertStrToMAC(const char *text, unsigned char *mac) {
  if (!text || !mac) return -1;
  unsigned v[6] = {};
  if (std::sscanf(text, "%02X:%02X:%02X:%02X:%02X:%02X", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) <
      6)
    return -1;
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<unsigned char>(v[i]);
  return 0;
}

// Twelve hexadecimal digits without separators; fewer give -1 and zero bytes.
int GetMACAddress(const char *text, unsigned char *mac) {
  if (!text || !mac) return -1;
  unsigned v[6] = {};
  int n = std::sscanf(text, "%02x%02x%02x%02x%02x%02x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  for (int i = 0; i < 6; ++i) mac[i] = n == 6 ? static_cast<unsigned char>(v[i]) : 0;
  return n == 6 ? 0 : -1;
}

int PH_ConvertStrToIP(const char *text, unsigned char *ip) {
  if (!text || !ip) return -1;
  int v[4] = {};
  if (std::sscanf(text, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]) < 4) return -1;
  // Only the low byte is kept, so 300 becomes 44; range checking is left to IsValidIP.
  for (int i = 0; i < 4; ++i) ip[i] = static_cast<unsigned char>(v[i] & 0xFF);
  return 0;
}

int IsValidIP(const char *text) {
  constexpr const char *kBadForm = "Invalid IP Address. Enter 4 bytes each separated by a dot.";
  if (!text || !*text || std::strlen(text) > 15 || std::strstr(text, "..") ||
      text[std::strlen(text) - 1] == '.') {
    ProviderDebugPrint(1, "%s", kBadForm);
    return -1;
  }
  std::string_view rest = text;
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);  // leading dots separate
    if (rest.empty()) break;
    auto dot = rest.find('.');
    parts.push_back(rest.substr(0, dot));
    // The rest still starts with its dot, which the next pass strips.
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot);
  }
  for (auto part : parts)
    for (char c : part)
      if (c < '0' || c > '9') {
        ProviderDebugPrint(1, "%s", kBadForm);
        return -1;
      }
  if (parts.size() != 4) {
    ProviderDebugPrint(1, "Invalid IP address. Too few/ too many bytes");
    return -1;
  }
  // The earlier checks make atoi sufficient here: each part is all digits, and with four parts in
  // 15 characters none exceeds nine digits, so it cannot overflow an int.
  for (auto part : parts)
    if (std::atoi(std::string(part).c_str()) > 255) {
      ProviderDebugPrint(1,
                         "Invalid IP address. Address must be between 0.0.0.0 and 255.255.255.255");
      return -1;
    }
  return 0;
}

// Computes (m * x + b * 10^k1) * 10^k2. With m 2, b 5, exponents 225 (0xE1) and raw 100, k1 is 1
// and k2 is -2, giving (200 + 50) * 0.01 = 2.5.
int PH_ConvertReading(const ReadingFactorText *factors, const char *raw, float *value) {
  if (!factors || !raw || !value) return -1;
  long x = std::strtol(raw, nullptr, 10);
  long exponents = std::strtol(factors->slot[2], nullptr, 10);
  long format = std::strtol(factors->slot[3], nullptr, 10);
  float m = static_cast<float>(std::strtol(factors->slot[4], nullptr, 10));
  float b = static_cast<float>(std::strtol(factors->slot[5], nullptr, 10));
  if (format == 1 && (x & 0x80)) {
    // One's complement: 0xFE inverts to 1 and becomes -1.
    x = -(~x & 0xFF);
  } else if (format == 2 && (x & 0x80)) {
    // Two's complement: 0xFE becomes -2.
    x = static_cast<signed char>(x & 0xFF);
  } else if (format != 0 && format != 1 && format != 2) {
    *value = static_cast<float>(x);
    // An unknown format still stores the unconverted reading, so a caller that ignores -1 sees the
    // raw number. Formats 1 and 2 with bit 7 clear do not come here; they go on to the formula.
    return -1;
  }
  // The low nibble scales b and the high nibble scales the whole sum; both are signed 4-bit
  // numbers.
  int k1 = nibble(static_cast<int>(exponents & 0x0F));
  int k2 = nibble(static_cast<int>((exponents >> 4) & 0x0F));
  *value = (m * static_cast<float>(x) + b * power_of_ten(k1)) * power_of_ten(k2);
  return 0;
}

int PH_Parse_Sensor_DeviceID(const char *text, SensorDeviceIdFields *fields) {
  if (!fields) return 0;
  // Cleared first, so a null or short text leaves the missing fields empty. The return value is 0
  // in every case and tells the caller nothing.
  std::memset(fields, 0, sizeof *fields);
  if (!text) return 0;
  // Buffers as long as the text itself, so no field can overrun its buffer.
  std::size_t n = std::strlen(text) + 1;
  // The scan stops at the first part that does not match, and the untouched buffers stay empty
  // strings.
  std::vector<std::vector<char>> parts(7, std::vector<char>(n, '\0'));
  std::sscanf(text, "%[^.].%[^.].%[^.].%[^.].%[^.].%[^.]:%s", parts[0].data(), parts[1].data(),
              parts[2].data(), parts[3].data(), parts[4].data(), parts[5].data(), parts[6].data());
  for (int i = 0; i < 6; ++i) copy_cut(fields->field[i], sizeof fields->field[i], parts[i].data());
  copy_cut(fields->tail, sizeof fields->tail, parts[6].data());
  return 0;
}

// The count is the number of commas plus one, while empty pieces are skipped, so trailing items
// can be NULL: "a,,b" gives a count of 3 with "a", "b" and NULL. The caller frees each item and
// the array. An empty text returns 0 without setting *items.
int PH_GetArrayCount(const char *text, char ***items, uint16_t *count) {
  if (!count || !items) return -1;
  *count = 0;
  if (!text || !*text) return 0;
  std::size_t n = 1;
  for (const char *p = text; *p; ++p) n += *p == ',';
  if (n > 0xFFFF) return -1;  // more pieces than the count can say
  auto **array = static_cast<char **>(std::calloc(n, sizeof(char *)));
  if (!array) return -1;
  std::string_view rest = text;
  std::size_t k = 0;
  while (k < n) {
    while (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
    if (rest.empty()) break;
    auto comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma);
    // Only leading blanks are removed; those after a piece stay in its copy.
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
      piece.remove_prefix(1);
    char *copy = static_cast<char *>(std::malloc(piece.size() + 1));
    if (!copy) {
      // Gives back the copies made so far; *items has not been set and *count is still 0.
      for (std::size_t i = 0; i < k; ++i) std::free(array[i]);
      std::free(array);
      return -1;
    }
    std::memcpy(copy, piece.data(), piece.size());
    copy[piece.size()] = '\0';
    array[k++] = copy;
  }
  *items = array;
  *count = static_cast<uint16_t>(n);
  return 0;
}

// name must have room for 64 bytes. An unlisted entity also returns 0, with type 0 and name
// untouched.
int PH_GetPackageTypeAndName(int entity_id, int *package_type, char *name) {
  if (package_type) *package_type = 0;
  for (const auto &e : kPackages)
    if (e.entity == entity_id) {
      if (package_type) *package_type = e.type;
      if (e.name && name) copy_cut(name, 64, e.name);
      break;
    }
  return 0;
}

int PH_IsDHCPServerAddressFilePresent(const char *interface_name) {
  if (!interface_name) return 0;
  // The test is whether the file can be opened for reading, for example /tmp/eth0.dhcpv6; one that
  // cannot be opened counts as absent.
  int fd = bmc_file_open(("/tmp/" + std::string(interface_name) + ".dhcpv6").c_str(), O_RDONLY, 0);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

// Splits "12:34" into 12 and 34. With only one number, *a is still written although the result is
// -1; a null b gives -1 as well.
int ParseDeviceId(const char *text, int *a, int *b) {
  if (!text) return -1;
  char copy[256];
  // strtok_r writes into its input, so it works on a copy, which holds at most 255 characters of
  // the text.
  copy_cut(copy, sizeof copy, text);
  char *save = nullptr;
  char *first = strtok_r(copy, ":", &save);
  char *second = first ? strtok_r(nullptr, ":", &save) : nullptr;
  if (first && a) *a = static_cast<int>(std::strtol(first, nullptr, 10));
  if (second && b) {
    *b = static_cast<int>(std::strtol(second, nullptr, 10));
    return 0;
  }
  return -1;
}

long PH_GetTimeInSeconds(void) {
  timeval tv{};
  // gettimeofday only decides whether to report failure; the seconds returned come from bmc_time.
  if (gettimeofday(&tv, nullptr) != 0) return -1;
  return static_cast<long>(bmc_time());
}
