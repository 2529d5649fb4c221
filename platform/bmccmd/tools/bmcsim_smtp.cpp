// bmcsim-smtp [--channel N] ADDRESS PORT: points the primary mail server of
// LAN channel N (default 1, the channel alerts are mailed through) of the
// simulated BMC of the system root in BMC_SYSROOT at ADDRESS (IPv4) and
// PORT, and enables it -- what an administrator sets in a BMC's mail
// settings.  Exit status 0 when set, 1 otherwise (the reason on standard
// error), 2 for a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"

namespace {

bool number(const char *text, int *out) {
  char *end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (!*text || *end || value < 0 || value > 65535) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  int channel = 1;
  int first = 1;
  bool ok = true;
  if (argc > 2 && std::string_view(argv[1]) == "--channel") {
    ok = number(argv[2], &channel);
    first = 3;
  }
  int port = 0;
  if (!ok || argc - first != 2 || !number(argv[first + 1], &port)) {
    std::fprintf(stderr, "usage: bmcsim-smtp [--channel N] ADDRESS PORT\n");
    return 2;
  }
  std::string error;
  if (!bmcsim::set_mail_server(channel, argv[first], port, &error)) {
    std::fprintf(stderr, "bmcsim-smtp: %s\n", error.c_str());
    return 1;
  }
  std::printf("mail server of LAN channel %d: %s port %d, enabled\n", channel, argv[first], port);
  return 0;
}
