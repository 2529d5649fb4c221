// The command line of cimomd (see options.h).

#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace cimom {

namespace {

// One option: --name VALUE.  `set` reads a value into the options and says
// what is wrong with it ("" when nothing); `fallback` is the default as the
// usage says it, taken from a default Options: a value, or a description
// of where the default comes from, which starts with ':'.
struct Option {
  // Held without its dashes; parse_options compares it whole with the text between "--" and any
  // "=", so no abbreviation is accepted.
  const char* name;
  const char* value;
  const char* help;
  std::function<std::string(Options&, const std::string&)> set;
  std::function<std::string(Options&)> fallback;
};

// Reads a decimal number that must fill the whole text and lie in min..max. *out is written only
// on success, so a refused value leaves the option as it was.
template <class T>
bool number(std::string_view text, T min, T max, T* out) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "80x" parses as 80 but ends early
  // and is refused. For a 16-bit port, "70000" fails in `ec` already, before the range is looked
  // at; an empty text fails there too.
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return false;
  *out = value;
  return true;
}

// A number option: `what` names it in the error ("bad <what> <value>").
template <class T, class Field>
Option count(const char* name, const char* value, const char* help, Field field, T min, T max,
             const char* what) {
  // The lambdas copy `field`, the limits and the `what` pointer, because they outlive this call
  // inside the table; `what` must therefore be a string literal or live as long.
  return {name, value, help,
          [=](Options& o, const std::string& text) {
            // T is given explicitly, so the field must have exactly that type: its address is
            // passed as a T*.
            return number<T>(text, min, max, &field(o)) ? ""
                                                        : "bad " + std::string(what) + " " + text;
          },
          [=](Options& o) { return std::to_string(field(o)); }};
}

// A text option; `fallback` says its default when that is not a value.
template <class Field>
Option text(const char* name, const char* value, const char* help, Field field,
            const char* fallback = nullptr) {
  // Any text is taken, the empty one included: "--registration=" leaves the field empty, which
  // main reads as a wish for the default file.
  return {name, value, help,
          [=](Options& o, const std::string& text) {
            field(o) = text;
            return std::string();
          },
          [=](Options& o) { return fallback ? std::string(fallback) : field(o); }};
}

// The one table that parsing and usage both walk. It is built on the first call and lives until
// the program ends, so references to it stay good; its order is the order of the usage text.
const std::vector<Option>& options() {
  using S = cimxml::ServerOptions;
  // Turns a pointer to a ServerOptions member into an accessor for that member inside Options. The
  // `auto&` return type matters: the setters write through the reference, and a copy would lose
  // the value.
  auto server = [](auto member) {
    return [member](Options & o) -> auto& { return o.server.*member; };
  };
  static const std::vector<Option> table = {
      text("address", "ADDR", "address to listen on", server(&S::address)),
      count<std::uint16_t>("port", "N", "port to listen on, 0 for any free one", server(&S::port),
                           0, 65535, "port"),
      text(
          "root", "DIR", "system root, required", [](Options & o) -> auto& { return o.root; },
          ": $BMC_SYSROOT"),
      text(
          "registration", "FILE", "provider registration",
          [](Options & o) -> auto& { return o.registration; }, ": ROOT/etc/cimom/providers.reg"),
      text(
          "classes", "FILE", "class declarations",
          [](Options & o) -> auto& { return o.declarations; },
          ": ROOT/etc/cimom/classes.mof if present"),
      {"auth", "on|off",
       "HTTP Basic authentication against the BMC's users, and authorization by their privilege",
       [](Options& o, const std::string& value) {
         // The test comes before the assignment, so a value such as "yes" is an error and cannot
         // quietly turn authentication off.
         if (value != "on" && value != "off") return "--auth takes on or off, not " + value;
         o.authenticate = value == "on";
         return std::string();
       },
       [](Options& o) { return std::string(o.authenticate ? "on" : "off"); }},
      text(
          "authorization", "FILE", "the authorization policy; read when --auth is on",
          [](Options & o) -> auto& { return o.authorization; }, ": ROOT/etc/cimom/authorization"),
      count<unsigned>("timeout", "SECONDS", "a connection silent this long is closed",
                      server(&S::timeout_seconds), 1, 3600, "timeout"),
      count<unsigned>("read-timeout", "SECONDS",
                      "time a client has to send one whole request; then 408",
                      server(&S::read_timeout_seconds), 1, 3600, "read timeout"),
      count<unsigned>("deadline", "SECONDS",
                      "time a request has from its headers to its answer; then a CIM error says so",
                      server(&S::deadline_seconds), 1, 86400, "deadline"),
      count<unsigned>("max-connections", "N",
                      "connections served at once; the next ones are answered 503",
                      server(&S::max_connections), 1, 4096, "connection limit"),
      count<unsigned>("max-per-address", "N",
                      "connections one client address (an IPv6 client's /64) may hold, and "
                      "connections owing a request that one login may hold; the next ones are "
                      "answered 503 and closed",
                      server(&S::max_per_address), 1, 4096, "per-address connection limit"),
      count<unsigned>("max-unauthenticated", "N",
                      "connections not logged in that owe their request, in all; a new one then "
                      "displaces the one that has waited longest",
                      server(&S::max_unauthenticated), 1, 4096, "unauthenticated connection limit"),
      count<unsigned>("workers", "N", "threads that carry out requests", server(&S::workers), 1,
                      256, "worker count"),
      count<unsigned>("long-request", "SECONDS",
                      "a login or request still running after this gets another thread to take "
                      "its worker's place, up to 4 x --workers threads, half of them for one "
                      "login or address",
                      server(&S::long_request_seconds), 1, 3600, "long-request time"),
      count<std::size_t>("max-body", "BYTES", "largest request body accepted", server(&S::max_body),
                         1024, std::size_t{1} << 30, "body limit"),
  };
  return table;
}

// Where the help text starts, and the width the usage lines are kept to.
constexpr std::size_t kHelpColumn = 23, kWidth = 80;

// The words of `text` in lines of at most kWidth columns, the first
// starting at kHelpColumn, the others indented to it.
std::string wrapped(const std::string& text) {
  std::string out;
  std::size_t column = kHelpColumn;
  bool line_start = true;
  for (std::size_t at = 0; at < text.size();) {
    // After the last space find gives npos; the minimum makes the end of the text close the last
    // word, and at = end + 1 then ends the loop.
    std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = std::string_view(text).substr(at, end - at);
    // The 1 is the space before the word. At column 70 a word of 9 letters ends at 80 and stays;
    // one of 10 moves to a new line. A word too long for any line is put on its own line uncut,
    // since the first word of a line is not tested.
    if (!line_start && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_start = false;
    at = end + 1;
  }
  return out;
}

}  // namespace

// Each default is read from a fresh Options through the option's own accessor, so the text follows
// the fields' initial values and not what the command line has set.
std::string usage() {
  Options defaults;
  std::string out = "usage: cimomd [options]\n";
  for (const Option& option : options()) {
    std::string head = "  --" + std::string(option.name) + " " + option.value;
    const std::string fallback = option.fallback(defaults);
    // A fallback starting with ':' joins the word directly, as in "(default: $BMC_SYSROOT)"; a
    // plain value gets a space, as in "(default on)".
    const std::string help = std::string(option.help) + " (default" +
                             (fallback.starts_with(':') ? "" : " ") + fallback + ")";
    // "  --max-connections N" has 21 characters and is padded by 2; "  --read-timeout SECONDS" has
    // 24, so its help begins on the next line at the same column.
    head += head.size() < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ')
                                      : "\n" + std::string(kHelpColumn, ' ');
    out += head + wrapped(help) + "\n";
  }
  return out;
}

// Options are applied from left to right, so the last of a repeated option wins. On an error those
// before it are already stored in *o.
std::string parse_options(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help ends the parsing with success: nothing after it is read, but a mistake before it is
    // still reported.
    if (arg == "-h" || arg == "--help") {
      o->help = true;
      return {};
    }
    // "-x" is called an unknown option, while "x", a lone "-" and an empty argument are unexpected
    // ones.
    if (arg.substr(0, 2) != "--")
      return (arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") +
             std::string(arg);
    // --name=value or --name value
    std::string name(arg.substr(2));
    std::string value;
    // Only the first '=' splits, so "--root=/a=b" gives the value "/a=b".
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const std::vector<Option>& table = options();
    auto option =
        std::find_if(table.begin(), table.end(), [&](const Option& x) { return name == x.name; });
    if (option == table.end()) return "unknown option --" + name;
    // Asks the whole argument, since `name` has lost its '=' by now. This tells "--root=", whose
    // value is empty, from "--root", which takes the next argument.
    if (arg.find('=') == std::string_view::npos) {
      if (i + 1 >= argc) return "--" + name + " needs a value";
      // The next argument is taken whatever it looks like: "--root --help" makes "--help" the
      // root. Advancing i keeps the loop from reading it again as an option.
      value = argv[++i];
    }
    if (std::string error = option->set(*o, value); !error.empty()) return error;
  }
  return {};
}

}  // namespace cimom
