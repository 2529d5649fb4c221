// The client settings (see alertmaild.h and settings.h): built-in defaults
// for everything but the login, which comes only from the configuration
// file; the file's values replace the defaults.  A value that does not fit
// its field is ignored rather than cut, since a cut address or password is
// a wrong one.

#include <iniparser.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "alertmaild.h"
#include "bmc/sysroot.h"
#include "debuglog.h"
#include "settings.h"

ClientConfig g_oClientConfig;

namespace {

constexpr const char *kDefaultSystemName = "IPMI Controller 32";

struct IniFree {
  void operator()(dictionary *d) const { iniparser_freedict(d); }
};
using Ini = std::unique_ptr<dictionary, IniFree>;

Ini load() { return Ini(iniparser_load(bmc::rooted(alertmaild::kSettingsFile).c_str())); }

// The [client] value of key, or nullptr when the file does not set it.
const char *value_of(const Ini &ini, const char *key) {
  if (!ini) return nullptr;
  const std::string name = std::string("client:") + key;
  return iniparser_getstring(ini.get(), name.c_str(), nullptr);
}

void ignored(const char *key, const char *why) {
  IDBG_LINUXAPP_DbgOut(132, "alertmaild: the setting %s in %s is ignored: %s", key,
                       alertmaild::kSettingsFile, why);
}

template <std::size_t N>
void set_text(char (&field)[N], const Ini &ini, const char *key) {
  const char *value = value_of(ini, key);
  if (!value) return;
  const std::size_t n = std::strlen(value);
  if (n >= N) return ignored(key, "too long");
  std::memcpy(field, value, n + 1);
}

void set_port(int32_t *port, const Ini &ini, const char *key) {
  const char *value = value_of(ini, key);
  if (!value) return;
  const std::string_view text = value;
  int number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || number < 1 || number > 65535)
    return ignored(key, "not a port number");
  *port = number;
}

template <std::size_t N>
void copy_default(char (&field)[N], const char *text) {
  std::strncpy(field, text, N - 1);
}

}  // namespace

int GetClientConfigInfo(ClientConfig *config) {
  if (!config) return 0;
  std::memset(config, 0, sizeof *config);
  copy_default(config->ServerHost, "127.0.0.1");
  config->ServerPort = 5988;
  copy_default(config->Namespace, "root/cimv2");
  copy_default(config->InteropNamespace, "root/interop");
  copy_default(config->ListenerURL, "http://127.0.0.1:7012");
  const Ini ini = load();
  set_text(config->ServerHost, ini, "server");
  set_port(&config->ServerPort, ini, "port");
  set_text(config->Namespace, ini, "namespace");
  set_text(config->InteropNamespace, ini, "interop_namespace");
  set_text(config->UserName, ini, "user");
  set_text(config->Password, ini, "password");
  set_text(config->ListenerURL, ini, "listener_url");
  return 0;
}

namespace alertmaild {

std::string local_system_name() {
  char name[256] = {};
  copy_default(name, kDefaultSystemName);
  set_text(name, load(), "system_name");
  return name;
}

}  // namespace alertmaild
