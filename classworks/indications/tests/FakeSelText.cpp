// Event-text libraries that answer what the BMC's own may: severity texts
// in capitals (FAKE_SELTEXT_upper), or a library without AlertSeverityLevel
// (FAKE_SELTEXT_partial), whose later functions must then not be asked.

#include <cstdint>
#include <cstdio>

extern "C" {

__attribute__((visibility("default"))) int FindSensorType(const uint8_t *, char *text) {
  std::snprintf(text, 1024, "%s", "Fake Type");
  return 0;
}

#ifdef FAKE_SELTEXT_upper
__attribute__((visibility("default"))) int AlertSeverityLevel(const uint8_t *, char *text) {
  std::snprintf(text, 1024, "%s", "CRITICAL");
  return 0;
}
#endif

__attribute__((visibility("default"))) int SELLog(const uint8_t *, char *text) {
  std::snprintf(text, 1024, "%s", "Upper Critical - going high");
  return 0;
}
}
