// The broker object, request contexts and the broker's log.

#include <atomic>
#include <cstdio>
#include <mutex>

#include "broker_tables.h"
#include "objects.h"

namespace om {

namespace {

// Provides the one constant broker table handed to providers, builds request contexts, and routes
// log and trace entries. The log sink is shared by all threads behind a mutex, while the trace
// level is an atomic read without it.
constexpr CMPIBroker kBroker = {
    nullptr,
    &detail::kBrokerFT,
    &detail::kBrokerEncFT,
    &detail::kBrokerExtFT,
    &detail::kBrokerMemFT,
};

struct LogState {
  std::mutex mutex;
  LogSink sink;
};

LogState& log_state() {
  static LogState* state = new LogState;  // used by provider threads until exit
  return *state;
}

std::atomic<int> g_trace_level{0};

}  // namespace

const CMPIBroker* broker() { return &kBroker; }

CMPIContext* new_context(std::string_view principal, CMPIFlags flags) {
  auto* context = detail::make_owned<detail::ContextObj>();
  CMPIValue value;
  // The flags entry is present even when the flags are 0, whereas an empty principal adds no
  // entry.
  value.uint32 = flags;
  context->entries.set(CMPIInvocationFlags, &value, CMPI_uint32);
  if (!principal.empty()) context->entries.put_text(CMPIPrincipal, principal);
  return context->cmpi();
}

void set_log_sink(LogSink sink) {
  std::lock_guard lock(log_state().mutex);
  log_state().sink = std::move(sink);
}

void set_trace_level(int level) { g_trace_level = level; }

namespace detail {

void write_log(const LogEntry& entry) {
  // The level filters trace entries only: at the initial level 0 a trace of level 1 is dropped,
  // but a log message of any severity passes.
  if (entry.trace && entry.level > g_trace_level) return;
  LogSink sink;
  {
    std::lock_guard lock(log_state().mutex);
    sink = log_state().sink;  // called unlocked: a sink may log itself
  }
  // An empty sink, the state before set_log_sink is called, sends the entry to stderr.
  if (sink) {
    sink(entry);
    return;
  }
  std::fprintf(stderr, "%s %d %s: %s\n", entry.trace ? "trace" : "log", entry.level,
               entry.source.c_str(), entry.text.c_str());
}

}  // namespace detail

}  // namespace om
