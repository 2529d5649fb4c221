// FailOver with a site redundancy-set hook in force: this program exports
// its own ZOQ_FailOver_RedundancySet (tests/sitehook.dynlist), which the
// gate then reaches in place of the base hook.  The hook's answer decides
// whether the result is closed; no return value is sent.

#include "HardwareRoot.h"
#include "hookgate.h"  // declares the hook exported (default visibility)

namespace {

int g_hook_calls = 0;
int g_hook_result = 0;

}  // namespace

extern "C" int ZOQ_FailOver_RedundancySet(...) {
  ++g_hook_calls;
  return g_hook_result;
}

namespace {

class SiteFailOver : public hwtest::HardwareRoot {};

TEST_F(SiteFailOver, TheSiteHookDecides) {
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    g_hook_result = answer;
    const int calls = g_hook_calls;
    CMPIObjectPath *p = path("CIM_RedundancySet");
    CMAddKey(p, "InstanceID", "Power Group:22:19:1", CMPI_chars);
    out_.clear();
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    om::Status r = manager_->invoke_method(nullptr, p, "FailOver", in, out, out_);
    EXPECT_EQ(r.rc, CMPI_RC_OK) << r.message;
    EXPECT_EQ(g_hook_calls, calls + 1);
    EXPECT_TRUE(out_.data().empty()) << "no return value";
    EXPECT_EQ(out_.done_count(), answer == 0 ? 1 : 0);
  }
}

}  // namespace
