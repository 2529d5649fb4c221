// The object manager's export queues: one listener that never answers or
// fails does not hold up another, full queues drop their oldest requests,
// and every request not delivered is logged.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "cimxml/listener_exports.h"
#include "export_request.h"
#include "http_listener.h"
#include "om/broker.h"
#include "om/scope.h"

namespace {

using std::chrono::seconds;
using testing_support::HttpListener;

// Pushes CIM_AlertIndication instances through a cimxml::ListenerExports to local HTTP listeners,
// some of which hang or answer with an error. The exports live in an inner block in both tests, so
// they are destroyed while the listeners and the Logged collector outside it still exist. What
// arrived is read from the listeners, what did not from counts() and the collected log lines.
CMPIInstance* indication(const char* id) {
  const CMPIBroker* b = om::broker();
  CMPIInstance* i =
      CMNewInstance(b, CMNewObjectPath(b, "root/interop", "CIM_AlertIndication", nullptr), nullptr);
  CMSetProperty(i, "EventID", id, CMPI_chars);
  return i;
}

struct Logged {
  std::mutex mutex;
  std::vector<std::string> lines;
  // The returned function holds a pointer to this object, so a Logged has to outlive the exports
  // it is given to.
  cimxml::ListenerExports::Log log() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    };
  }
  std::size_t count(const std::string& text) {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    // A line adds at most 1, however often the text occurs in it, so the result is a number of
    // lines.
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST(ListenerExports, ABadListenerNeverHoldsUpTheOthers) {
  om::RequestScope scope;
  HttpListener good, silent(HttpListener::Mode::kHang), failing(HttpListener::Mode::kFail500);
  Logged logged;
  {
    cimxml::ListenerExports exports({{1, 1}, 100, 8, logged.log()});
    for (const char* id : {"1", "2", "3"}) {
      exports.send(silent.url(), indication(id));
      exports.send(failing.url(), indication(id));
      exports.send(good.url(), indication(id));
    }
    auto got = good.wait_for(3, seconds(1));
    ASSERT_EQ(got.size(), 3u) << "the good listener got everything while the silent one hangs";
    std::vector<std::string> ids;
    for (const auto& r : got)
      ids.push_back(testing_support::read_export_request(r.body)->value("EventID"));
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"})) << "in order";
    // Has to come before the counts are read: the requests to the silent listener may still be
    // running when the good one has its three.
    EXPECT_TRUE(exports.idle(seconds(10)));
    auto counts = exports.counts();
    EXPECT_EQ(counts.delivered, 3u);
    // Three indications to the silent listener and three to the failing one.
    EXPECT_EQ(counts.failed, 6u);
    EXPECT_EQ(logged.count("HTTP 500"), 3u);
    EXPECT_EQ(logged.count(silent.url() + " not delivered"), 3u);
  }
  // Three sends gave three requests, so an answer of 500 does not lead to another try.
  EXPECT_EQ(failing.requests().size(), 3u);
}

TEST(ListenerExports, FullQueuesDropTheirOldestAndStoppingDropsTheRest) {
  om::RequestScope scope;
  HttpListener silent(HttpListener::Mode::kHang);
  Logged logged;
  {
    cimxml::ListenerExports exports({{1, 1}, 2, 8, logged.log()});
    for (const char* id : {"1", "2", "3", "4", "5"}) exports.send(silent.url(), indication(id));
    silent.wait_for(1, seconds(2));
    // With one request under way and two queued, 5 - 3 = 2 are dropped; it is 3 if the first has
    // not left the queue when the fifth arrives.
    EXPECT_GE(exports.counts().dropped, 2u);
  }
  EXPECT_GE(logged.count("its queue is full"), 2u);
  // Checked after the block, when the exports are gone; one line is expected in total.
  EXPECT_EQ(logged.count("the object manager is stopping"), 1u);
}

}  // namespace
