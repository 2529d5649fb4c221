// The command line of cimomd (see options.h).

#include "options.h"

#include <charconv>
#include <string_view>

namespace cimom {

namespace {

template <class T>
bool number(std::string_view text, T min, T max, T* out) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return false;
  *out = value;
  return true;
}

}  // namespace

const char* usage() {
  return "usage: cimomd [options]\n"
         "  --address ADDR       address to listen on (default 127.0.0.1)\n"
         "  --port N             port to listen on, 0 for any free one (default 5988)\n"
         "  --root DIR           system root, required (default: $BMC_SYSROOT)\n"
         "  --registration FILE  provider registration (default: ROOT/etc/cimom/providers.reg)\n"
         "  --classes FILE       class declarations (default: ROOT/etc/cimom/classes.mof if "
         "present)\n"
         "  --auth on|off        HTTP Basic authentication against the BMC's users, and\n"
         "                       authorization by their privilege (default on)\n"
         "  --authorization FILE the authorization policy (default:\n"
         "                       ROOT/etc/cimom/authorization); read when --auth is on\n"
         "  --timeout SECONDS    a connection silent this long is closed (default 30)\n"
         "  --read-timeout SECONDS\n"
         "                       time a client has to send one whole request; then 408\n"
         "                       (default 10)\n"
         "  --deadline SECONDS   time a request has from its headers to its answer; then a\n"
         "                       CIM error says so (default 60)\n"
         "  --max-connections N  connections served at once; the next ones are answered 503\n"
         "                       (default 256)\n"
         "  --max-per-address N  connections one client address (an IPv6 client's /64) may\n"
         "                       hold; the next ones are answered 503 and closed (default 32)\n"
         "  --max-unauthenticated N\n"
         "                       connections not logged in that owe their request, in all;\n"
         "                       a new one then displaces one of the address holding the\n"
         "                       most, or is answered 503 and closed (default 64)\n"
         "  --workers N          threads that check logins and carry out requests (default 8)\n"
         "  --long-request SECONDS\n"
         "                       a login or request still running after this gets another\n"
         "                       thread to take its worker's place, up to 4 x --workers\n"
         "                       threads (default 1)\n"
         "  --max-body BYTES     largest request body accepted (default 1048576)\n";
}

std::string parse_options(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      o->help = true;
      return {};
    }
    if (arg.substr(0, 2) != "--")
      return (arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") +
             std::string(arg);
    // --name=value or --name value
    std::string name(arg.substr(2));
    std::string value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else {
      if (i + 1 >= argc) return "--" + name + " needs a value";
      value = argv[++i];
    }
    if (name == "address") {
      o->address = value;
    } else if (name == "port") {
      if (!number<std::uint16_t>(value, 0, 65535, &o->port)) return "bad port " + value;
    } else if (name == "root") {
      o->root = value;
    } else if (name == "registration") {
      o->registration = value;
    } else if (name == "classes") {
      o->declarations = value;
    } else if (name == "authorization") {
      o->authorization = value;
    } else if (name == "auth") {
      if (value != "on" && value != "off") return "--auth takes on or off, not " + value;
      o->authenticate = value == "on";
    } else if (name == "timeout") {
      if (!number<unsigned>(value, 1, 3600, &o->timeout_seconds)) return "bad timeout " + value;
    } else if (name == "read-timeout") {
      if (!number<unsigned>(value, 1, 3600, &o->read_timeout_seconds))
        return "bad read timeout " + value;
    } else if (name == "deadline") {
      if (!number<unsigned>(value, 1, 86400, &o->deadline_seconds)) return "bad deadline " + value;
    } else if (name == "max-connections") {
      if (!number<unsigned>(value, 1, 4096, &o->max_connections))
        return "bad connection limit " + value;
    } else if (name == "max-per-address") {
      if (!number<unsigned>(value, 1, 4096, &o->max_per_address))
        return "bad per-address connection limit " + value;
    } else if (name == "max-unauthenticated") {
      if (!number<unsigned>(value, 1, 4096, &o->max_unauthenticated))
        return "bad unauthenticated connection limit " + value;
    } else if (name == "long-request") {
      if (!number<unsigned>(value, 1, 3600, &o->long_request_seconds))
        return "bad long-request time " + value;
    } else if (name == "workers") {
      if (!number<unsigned>(value, 1, 256, &o->workers)) return "bad worker count " + value;
    } else if (name == "max-body") {
      if (!number<std::size_t>(value, 1024, std::size_t{1} << 30, &o->max_body))
        return "bad body limit " + value;
    } else {
      return "unknown option --" + name;
    }
  }
  return {};
}

}  // namespace cimom
