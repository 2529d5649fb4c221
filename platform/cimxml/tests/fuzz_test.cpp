// The front under fuzzed requests: the seed corpus (fuzz/seeds) and a
// fixed sequence of its mutations (fuzz/mutator.h) go through the front in
// process, as the full request and as the late answer at a deadline.  Every
// one must be answered as DSP0200 says (a response document, or a refusal
// with its status), and the sanitizer build checks that none reads out of
// bounds or leaks.  BMC_FUZZ_COUNT sets the number of mutations (default
// 400).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "fuzz/mutator.h"
#include "support.h"

namespace {

using cimxml_test::xpath;

class CimxmlFuzzTest : public cimxml_test::FrontFixture {
 protected:
  static cimxml::OperationHeaders headers_of(const cimxml_fuzz::Seed& seed) {
    cimxml::OperationHeaders h;
    h.operation = "MethodCall";
    h.method = seed.method;
    h.object = seed.object;
    return h;
  }

  // A response document answering the seed's method, or a refusal.
  static void expect_answer(const cimxml::Answer& a, const std::string& what) {
    if (a.http_status != 200) {
      EXPECT_TRUE(a.http_status == 400 || a.http_status == 413 || a.http_status == 501)
          << what << ": HTTP " << a.http_status;
      EXPECT_TRUE(a.body.empty()) << what;
      return;
    }
    EXPECT_EQ(xpath(a.body,
                    "/CIM/MESSAGE/SIMPLERSP/*[self::IMETHODRESPONSE or "
                    "self::METHODRESPONSE]/@NAME")
                  .size(),
              1u)
        << what << ": " << a.body.substr(0, 300);
  }

  static long count() {
    const char* text = std::getenv("BMC_FUZZ_COUNT");
    return text ? std::atol(text) : 400;
  }
};

TEST_F(CimxmlFuzzTest, EverySeedIsServed) {
  for (const cimxml_fuzz::Seed& seed : cimxml_fuzz::load_seeds(CIMXML_FUZZ_SEEDS)) {
    cimxml::Answer a = front_->handle(headers_of(seed), seed.body, cimxml::Caller{"tester"});
    EXPECT_EQ(a.http_status, 200) << seed.name;
    expect_answer(a, seed.name);
  }
}

TEST_F(CimxmlFuzzTest, EveryMutationIsAnsweredAsTheProtocolSays) {
  const auto seeds = cimxml_fuzz::load_seeds(CIMXML_FUZZ_SEEDS);
  cimxml_fuzz::Mutator mutator(20240601);
  std::map<int, long> statuses;
  for (long i = 0; i < count(); ++i) {
    const cimxml_fuzz::Seed& seed = seeds[static_cast<std::size_t>(i) % seeds.size()];
    const std::string body = mutator.mutate(seed, seeds);
    const std::string what = "mutation " + std::to_string(i) + " of " + seed.name;
    cimxml::Answer a = front_->handle(headers_of(seed), body, cimxml::Caller{"tester"});
    expect_answer(a, what);
    ++statuses[a.http_status];
    expect_answer(front_->deadline_passed(headers_of(seed), body, 60), what + " (late)");
  }
  // The mutations reach both the operations and the refusals.
  EXPECT_GT(statuses[200], count() / 10);
  EXPECT_GT(statuses[400], count() / 10);
}

}  // namespace
