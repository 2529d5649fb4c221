// cimbench's load side: many clients at once against a running cimomd
// (the connections that stall the way a slow-loris attacker's do are
// tests/support's StalledClients).
#ifndef CIMBENCH_LOAD_H
#define CIMBENCH_LOAD_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "http_walk.h"
#include "measure.h"

namespace cimbench {

// Host and port of a http://[USER:PASSWORD@]HOST:PORT URL.
struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};
Endpoint endpoint_of(const std::string& url);

// What a group of requests got back.
struct LoadFigures {
  long answered = 0;  // HTTP 200
  long refused = 0;   // another HTTP status (503 when the server is full)
  long failed = 0;    // no answer at all: connection refused or reset, time-out
  Tally latencies;    // every request, whatever it got
  double seconds = 0;

  void merge(const LoadFigures& other);
  long requests() const { return answered + refused + failed; }
};

// `clients` threads, each on a connection of its own, start together and
// send `call` `each` times in a row.
LoadFigures burst(const std::string& url, const Call& call, int clients, int each);

// `clients` threads send `call` back to back for `duration`.
LoadFigures sustained(const std::string& url, const Call& call, int clients,
                      std::chrono::milliseconds duration);

// One client sending `call` `count` times, each on a new connection,
// `pause` apart.
LoadFigures one_by_one(const std::string& url, const Call& call, int count,
                       std::chrono::milliseconds pause);

// One line: answered, refused, failed, p50 and p99 latency, requests/s.
void print_load(const std::string& what, const LoadFigures& f);

}  // namespace cimbench

#endif  // CIMBENCH_LOAD_H
