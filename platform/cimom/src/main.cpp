// cimomd: the object manager program.  It loads the provider registration
// and the class declarations (when there are any: then every instance a
// provider returns is checked against them, cimxml/type_check.h, and what
// the two files disagree on is said at start) and, with authentication on,
// the authorization policy (cimxml/authorization.h; rules that can never
// match here are said at start), starts every registered provider (so the
// entry libraries' start-up runs before the first request), activates the
// indication subscriptions kept in /conf/cimom/subscriptions.json
// (om/subscriptions.h), serves CIM-XML over
// HTTP until SIGINT or SIGTERM, and then stops serving, waits for the
// requests in progress, stops sending indications and cleans up every
// provider (which stops the providers' threads).
//
//   cimomd [options]    (cimomd --help lists them: see options.cpp)
//
// It says on standard output which system root, registration and
// authentication are in force, and the URL it serves once it listens
// ("serving CIM-XML on http://ADDR:PORT/cimom", the port chosen when 0 was
// asked), and then the events an administrator should know of: failed and
// throttled logins, a BMC that cannot check a login, refused requests and
// connections, requests past their deadline.  It refuses to start without a
// system root (--root or BMC_SYSROOT).  Exit status: 0 after a signal, 1 bad
// arguments, no root, registration, declarations or authorization policy (a
// policy that is missing, empty or has a bad line is never replaced by
// allowing all), 3 the address cannot be listened on.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "bmc/sysroot.h"
#include "cimxml/authorization.h"
#include "cimxml/declarations.h"
#include "cimxml/front.h"
#include "cimxml/heap_return.h"
#include "cimxml/listener_exports.h"
#include "cimxml/server.h"
#include "cimxml/type_check.h"
#include "ipmi_auth.h"
#include "om/object_manager.h"
#include "om/scope.h"
#include "om/subscriptions.h"
#include "options.h"

namespace {

void say(const std::string& line) {
  std::fprintf(stdout, "cimomd: %s\n", line.c_str());
  std::fflush(stdout);
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "cimomd: %s\n", message.c_str());
  return status;
}

// SIGINT and SIGTERM are blocked in every thread (the server's threads
// inherit the mask) and taken by sigwait in main.
sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

int serve(const cimom::Options& o) {
  const std::string registration =
      o.registration.empty() ? bmc::rooted("/etc/cimom/providers.reg") : o.registration;
  om::Registry registry;
  if (om::Status st = registry.load_file(registration); !st.ok()) return fail(1, st.message);
  std::size_t served = 0;
  for (const om::ClassEntry& e : registry.classes()) served += e.kinds ? 1 : 0;
  say("system root " + std::string(bmc_sysroot()));
  say(std::to_string(registry.classes().size()) + " classes (" + std::to_string(served) +
      " with a provider) from " + registration);

  cimxml::Declarations declarations;
  std::string declared = o.declarations;
  if (declared.empty() && std::filesystem::exists(bmc::rooted("/etc/cimom/classes.mof")))
    declared = bmc::rooted("/etc/cimom/classes.mof");
  if (!declared.empty()) {
    if (om::Status st = declarations.load_file(declared); !st.ok()) return fail(1, st.message);
    say(std::to_string(declarations.classes().size()) + " class declarations from " + declared);
  }

  std::optional<cimxml::TypeCheck> type_check;
  if (!declared.empty()) {
    type_check.emplace(declarations, registry);
    for (const std::string& problem : type_check->problems()) say("declarations: " + problem);
  } else {
    say("no class declarations: instances from providers are not checked");
  }
  cimxml::Policy policy;
  if (o.authenticate) {
    const std::string file =
        o.authorization.empty() ? bmc::rooted("/etc/cimom/authorization") : o.authorization;
    if (om::Status st = policy.load_file(file); !st.ok()) return fail(1, st.message);
    say("authorization: " + std::to_string(policy.rules()) + " rules from " + file);
    for (const std::string& problem :
         policy.problems(registry, declared.empty() ? nullptr : &declarations))
      say("authorization: " + problem);
  }
  om::ObjectManager manager(std::move(registry));
  if (type_check) {
    manager.set_instance_check(type_check->as_instance_check());
    manager.set_property_spelling(cimxml::property_spelling(declarations, manager.registry()));
  }
  cimxml::ListenerExports::Options export_options;
  export_options.log = [](const std::string& line) { say("indication export: " + line); };
  cimxml::ListenerExports exports(export_options);
  om::SubscriptionService subscriptions(
      manager, bmc::rooted("/conf/cimom/subscriptions.json"),
      [&exports](const std::string& url, const CMPIInstance* indication) {
        exports.send(url, indication);
      });
  for (const om::Status& failure : manager.load_providers())
    say("provider not started: " + failure.message);
  for (const om::Status& problem : subscriptions.restore())
    say("subscriptions: " + problem.message);

  cimxml::Front front(manager, &declarations, o.authenticate ? &policy : nullptr);
  cimxml::ServerOptions server_options = o.server;
  server_options.log = say;
  if (o.authenticate) server_options.authenticator = cimom::ipmi_login;
  cimxml::Server server(front, server_options);
  if (om::Status st = server.start(); !st.ok()) return fail(3, st.message);

  say(o.authenticate ? "authentication: on (HTTP Basic, checked against the BMC's IPMI users)"
                     : "authentication: OFF (every request is served without credentials)");
  const std::string& address = o.server.address;
  const bool v6 = address.find(':') != std::string::npos;
  say("serving CIM-XML on http://" + (v6 ? "[" + address + "]" : address) + ":" +
      std::to_string(server.port()) + "/cimom");

  sigset_t set = stop_signals();
  int signal_number = 0;
  sigwait(&set, &signal_number);
  say(std::string("stopping on ") + (signal_number == SIGINT ? "SIGINT" : "SIGTERM"));
  server.stop();
  return 0;  // the manager's destructor cleans up every provider
}

}  // namespace

int main(int argc, char** argv) {
  cimxml::limit_heap();
  cimom::Options options;
  if (std::string error = cimom::parse_options(argc, argv, &options); !error.empty()) {
    std::fprintf(stderr, "cimomd: %s\n%s", error.c_str(), cimom::usage().c_str());
    return 1;
  }
  if (options.help) {
    std::fputs(cimom::usage().c_str(), stdout);
    return 0;
  }
  if (!options.root.empty()) setenv("BMC_SYSROOT", options.root.c_str(), 1);
  // The object manager stand-in serves a staged root, never the machine's
  // own /etc and /conf.
  if (*bmc_sysroot() == '\0') {
    std::fprintf(stderr, "cimomd: no system root: give one with --root DIR (or BMC_SYSROOT)\n");
    return 1;
  }
  sigset_t set = stop_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  int status = serve(options);
  om::release_process_objects();
  return status;
}
