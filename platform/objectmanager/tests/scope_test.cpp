// Ownership: scopes, clones, mark and release, the broker's allocator,
// thread attachment and the host exports that start scopes.

#include "om/scope.h"

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "om/broker.h"
#include "om/host_exports.h"
#include "test_support.h"

using om_test::b;
using om_test::path;
using om_test::str;

namespace {

// True when the string is still a live object.
bool alive(CMPIString* s) {
  // Used on released strings as well, so it relies on the object manager recognising a dead handle
  // and answering with an error code.
  CMPIStatus rc;
  s->ft->getCharPtr(s, &rc);
  return rc.rc == CMPI_RC_OK;
}

TEST(OmScopeTest, ScopeFreesWhatItOwnsButNotClones) {
  // Counts are compared with the start and not with zero, because the process scope may already
  // hold objects.
  const std::size_t before = om::live_object_count();
  CMPIString* kept = nullptr;
  CMPIString* made = nullptr;
  {
    om::RequestScope scope;
    made = CMNewString(b(), "scoped", nullptr);
    CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X"), nullptr);
    CMSetProperty(inst, "P", "v", CMPI_chars);
    // The returned path is ignored on purpose: the scope owns it and must free it all the same.
    CMGetObjectPath(inst, nullptr);
    kept = CMClone(made, nullptr);
    // At least five objects are new: the string, the path, the instance, the path read back from
    // it and the clone.
    EXPECT_GT(om::live_object_count(), before + 4);
  }
  EXPECT_FALSE(alive(made));
  EXPECT_TRUE(alive(kept));
  EXPECT_EQ(str(kept), "scoped");
  // The clone is the one object left; a clone belongs to its caller, who must release it.
  EXPECT_EQ(om::live_object_count(), before + 1);
  EXPECT_EQ(CMRelease(kept).rc, CMPI_RC_OK);
  EXPECT_EQ(om::live_object_count(), before);
}

TEST(OmScopeTest, NestedScopesEndInnermostFirst) {
  om::RequestScope outer;
  CMPIString* a = CMNewString(b(), "a", nullptr);
  CMPIString* inner_made = nullptr;
  {
    om::RequestScope inner;
    // Made in the innermost open scope, so it ends with that scope while the outer string lives
    // on.
    inner_made = CMNewString(b(), "b", nullptr);
  }
  EXPECT_TRUE(alive(a));
  EXPECT_FALSE(alive(inner_made));
}

TEST(OmScopeTest, MarkAndReleaseFreeWhatCameAfterTheMark) {
  om::RequestScope scope;
  const std::size_t blocks = om::live_block_count();
  CMPIString* before_mark = CMNewString(b(), "kept", nullptr);
  CMPIStatus rc;
  // The mark splits the scope in two: releasing it frees what was made later and leaves the scope
  // itself open.
  CMPIGcStat* mark = b()->mft->mark(b(), &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  CMPIString* after_mark = CMNewString(b(), "dropped", nullptr);
  void* block = b()->mft->cmpiMalloc(b(), 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(om::live_block_count(), blocks + 1);

  // Release takes back objects and raw blocks alike, so both the string and the 64 bytes go.
  EXPECT_EQ(b()->mft->release(b(), mark).rc, CMPI_RC_OK);
  EXPECT_TRUE(alive(before_mark));
  EXPECT_FALSE(alive(after_mark));
  EXPECT_EQ(om::live_block_count(), blocks);
  int not_a_mark = 0;
  // A pointer that mark() did not return is refused with an error.
  EXPECT_EQ(b()->mft->release(b(), &not_a_mark).rc, CMPI_RC_ERR_INVALID_HANDLE);
}

TEST(OmScopeTest, AllocatorBlocksBelongToTheScope) {
  const std::size_t blocks = om::live_block_count();
  {
    om::RequestScope scope;
    const CMPIBrokerMemFT* m = b()->mft;
    char* text = m->cmpiStrDup(b(), "hello");
    EXPECT_STREQ(text, "hello");
    auto* zeros = static_cast<unsigned char*>(m->cmpiCalloc(b(), 4, 8));
    ASSERT_NE(zeros, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(zeros[i], 0);
    // The old pointer must not be used after this call; the contents move with the block.
    char* grown = static_cast<char*>(m->cmpiRealloc(b(), text, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "hello");
    void* freed = m->cmpiMalloc(b(), 16);
    m->cmpiFree(b(), freed);
    // Two blocks remain: the grown text, which replaced the original, and the zeroed one. The 16
    // bytes were freed by hand.
    EXPECT_EQ(om::live_block_count(), blocks + 2);
    int foreign = 0;
    m->cmpiFree(b(), &foreign);  // not ours: left alone
    EXPECT_EQ(m->cmpiRealloc(b(), &foreign, 8), nullptr);
    // The product of the two numbers does not fit in size_t, so the call must fail and not
    // allocate a wrapped size.
    EXPECT_EQ(m->cmpiCalloc(b(), ~std::size_t{0} / 2, 4), nullptr) << "overflowing size";
  }
  EXPECT_EQ(om::live_block_count(), blocks);
}

TEST(OmScopeTest, ProcessScopeHoldsObjectsMadeOutsideAnyScope) {
  CMPIString* s = CMNewString(b(), "process", nullptr);
  EXPECT_TRUE(alive(s));
  // Objects made outside a scope have no scope end to free them; this call does it.
  om::release_process_objects();
  EXPECT_FALSE(alive(s));
}

TEST(OmScopeTest, MemFreeFunctionsRelease) {
  om::RequestScope scope;
  CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X"), nullptr);
  CMPIString* s = CMNewString(b(), "x", nullptr);
  b()->mft->freeInstance(b(), inst);
  b()->mft->freeString(b(), s);
  EXPECT_FALSE(alive(s));
  b()->mft->freeString(b(), s);  // a second free is refused, not a crash
  CMPIStatus rc;
  // Any access will do here: the freed instance must answer with an invalid handle.
  CMGetPropertyCount(inst, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_HANDLE);
}

// Many create/clone/release cycles inside and outside scopes end where they
// started: nothing accumulates in the registry, and LeakSanitizer sees no
// leak at exit.
TEST(OmScopeTest, LongLoopReturnsToItsStart) {
  const std::size_t objects = om::live_object_count();
  const std::size_t blocks = om::live_block_count();
  for (int i = 0; i < 100000; ++i) {
    // Even rounds work inside a scope and odd ones without, so both ways of ownership are repeated
    // 50000 times.
    if (i % 2 == 0) {
      om::RequestScope scope;
      CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X", {{"K", "v"}}), nullptr);
      CMPIUint32 n = static_cast<CMPIUint32>(i);
      CMSetProperty(inst, "N", &n, CMPI_uint32);
      CMPIArray* a = CMNewArray(b(), 2, CMPI_string, nullptr);
      CMSetArrayElementAt(a, 0, "x", CMPI_chars);
      CMSetProperty(inst, "A", &a, CMPI_stringA);
      CMPIInstance* copy = CMClone(inst, nullptr);
      // The scope does not own clones, so without this release each even round would leave an
      // instance behind.
      CMRelease(copy);
      // Not freed by hand: the end of the scope must take the block back.
      b()->mft->cmpiMalloc(b(), 32);
    } else {
      // No scope: objects go to the process scope unless released.
      CMPIString* s = CMNewString(b(), "loose", nullptr);
      CMPIString* copy = CMClone(s, nullptr);
      // The original and its clone are independent, so each needs its own release, in either
      // order.
      CMRelease(s);
      CMRelease(copy);
      b()->mft->cmpiFree(b(), b()->mft->cmpiMalloc(b(), 16));
    }
  }
  EXPECT_EQ(om::live_object_count(), objects);
  EXPECT_EQ(om::live_block_count(), blocks);
}

TEST(OmScopeTest, AttachedThreadOwnsItsObjectsUntilDetach) {
  CMPIContext* prepared = nullptr;
  {
    om::RequestScope request_scope;
    om::Owned<CMPIContext> request(om::new_context("admin"));
    // Prepared inside a scope that ends, together with the request context, before the thread
    // starts. The prepared context must therefore be a copy of its own that no scope owns.
    prepared = CBPrepareAttachThread(b(), request.get());
    ASSERT_NE(prepared, nullptr);
    ASSERT_NE(prepared, request.get());
  }
  CMPIString* made_while_attached = nullptr;
  CMPIString* made_after_detach = nullptr;
  CMPIStatus attach{}, detach{}, second_detach{};
  std::string principal;
  // The worker only records results; they are checked after join(), when its scope has already
  // ended.
  std::thread worker([&] {
    attach = CBAttachThread(b(), prepared);
    made_while_attached = CMNewString(b(), "attached", nullptr);
    principal = str(CMGetContextEntry(prepared, CMPIPrincipal, nullptr));
    detach = CBDetachThread(b(), prepared);
    // The first detach ended the attachment, so there is nothing left to end and the call must
    // fail.
    second_detach = CBDetachThread(b(), prepared);
    made_after_detach = CMNewString(b(), "process", nullptr);
  });
  worker.join();
  EXPECT_EQ(attach.rc, CMPI_RC_OK);
  EXPECT_EQ(principal, "admin") << "the prepared context outlived its request";
  EXPECT_EQ(detach.rc, CMPI_RC_OK);
  EXPECT_EQ(second_detach.rc, CMPI_RC_ERR_FAILED);
  EXPECT_FALSE(alive(made_while_attached));
  EXPECT_TRUE(alive(made_after_detach)) << "outside any scope: the process scope";
  // The process scope does not end with this test, so the string is released by hand, as is the
  // prepared context.
  CMRelease(made_after_detach);
  EXPECT_EQ(CMRelease(prepared).rc, CMPI_RC_OK);
}

TEST(OmScopeTest, ThreadExitEndsScopesLeftOpen) {
  om::Owned<CMPIContext> ctx(om::new_context());
  CMPIString* made = nullptr;
  std::thread worker([&] {
    // There is no matching detach, so the end of the thread itself has to free the string.
    CBAttachThread(b(), ctx.get());
    made = CMNewString(b(), "forgotten", nullptr);
  });
  worker.join();
  EXPECT_FALSE(alive(made));
}

TEST(OmScopeTest, HostHeapFunctionsStartAndEndAScope) {
  // Found the way providers find them: by name in the global scope.
  auto get_heap = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "vyr_get_heap"));
  auto release_heap = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "vyr_release_heap"));
  auto get_context = reinterpret_cast<CMPIContext* (*)()>(dlsym(RTLD_DEFAULT, "GetContext"));
  auto get_broker = reinterpret_cast<const CMPIBroker* (*)()>(dlsym(RTLD_DEFAULT, "GetBroker"));
  ASSERT_TRUE(get_heap && release_heap && get_context && get_broker)
      << "the test program must export the host functions";
  EXPECT_EQ(get_broker(), om::broker());
  CMPIString* made = nullptr;
  int got = 0, released = 0, released_again = 0;
  std::thread worker([&] {
    const CMPIBroker* broker = get_broker();
    CMPIContext* ctx = get_context();
    // Attaching opens one scope and get_heap() opens another inside it.
    CBAttachThread(broker, ctx);
    got = get_heap();
    made = CMNewString(broker, "heap", nullptr);
    released = release_heap();
    // The scope of the attachment is still open here, yet the call must answer -1: release_heap()
    // ends only what get_heap() started.
    released_again = release_heap();
    CBDetachThread(broker, ctx);
  });
  worker.join();
  EXPECT_NE(got, 0);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(released_again, -1);
  EXPECT_FALSE(alive(made));
}

}  // namespace
