// The object manager over the test providers: loading, routing through the
// class hierarchy, the broker's up-calls (re-entrant ones included),
// methods, associations, indications and the failures of broken providers.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "bmc/text.h"
#include "test_support.h"

using om_test::b;
using om_test::path;
using om_test::str;
using om_test::text;

namespace {

// Sends requests to the object manager in two ways: direct calls, which push results into a
// Recorder and return an om::Status, and the broker's CB up-calls, which return CMPI objects and
// fill a CMPIStatus. The inherited fixture supplies the manager, the caller's context and the
// counters that show which factories and cleanups ran. Only one manager can exist at a time, so a
// test that needs another registry destroys the fixture's manager first. Result lists are sorted
// before comparison where they span several providers.
class OmManagerTest : public om_test::ProviderFixture {
 protected:
  // Sorted texts make the comparison independent of the order in which providers are asked.
  std::vector<std::string> texts(const std::vector<const CMPIObjectPath*>& paths) {
    std::vector<std::string> out;
    for (auto* p : paths) out.push_back(text(p));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The class comes from the instance's own object path, not from the class requested, so an entry
  // such as OmTest_Child.c1 under a parent's enumeration shows that the child kept its class.
  std::vector<std::string> names(const std::vector<const CMPIInstance*>& instances) {
    std::vector<std::string> out;
    for (auto* i : instances)
      out.push_back(str(CMGetClassName(CMGetObjectPath(i, nullptr), nullptr)) + "." +
                    str(CMGetProperty(i, "Name", nullptr)));
    std::sort(out.begin(), out.end());
    return out;
  }
  // A member of the derived fixture is built after the members of its base and destroyed before
  // them, so this scope closes while the base's members still exist.
  om::RequestScope scope_;
};

TEST_F(OmManagerTest, FactoriesRunOnceOnFirstUseAndCleanupsAtShutdown) {
  EXPECT_EQ(stats().instance_factories, 0) << "nothing is loaded before a request";
  om::Recorder out;
  // Three requests for one class, to show that the factory runs for the first of them only.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        manager_->enumerate_instance_names(ctx_.get(), path("root/cimv2", "OmTest_Parent"), out)
            .ok());
  EXPECT_EQ(stats().instance_factories, 1);
  // The class has a method provider as well, but an instance request does not create it.
  EXPECT_EQ(stats().method_factories, 0);
  CMPIArgs* in = CMNewArgs(b(), nullptr);
  CMPIUint32 one = 1;
  // Add requires both A and B; without B the provider answers with an invalid parameter.
  CMAddArg(in, "A", &one, CMPI_uint32);
  CMAddArg(in, "B", &one, CMPI_uint32);
  ASSERT_TRUE(
      manager_
          ->invoke_method(ctx_.get(), path("root/cimv2", "OmTest_Parent"), "Add", in, nullptr, out)
          .ok());
  EXPECT_EQ(stats().method_factories, 1);

  // A library the manager opened (here one without its factory) is closed
  // at shutdown.
  manager_->enumerate_instance_names(ctx_.get(), path("root/cimv2", "OmTest_NoFactory"), out);
  const std::string no_factory = (root_ / "usr/local/lib/libomtestnofactory.so").string();
  // RTLD_NOLOAD finds a library only if it is already in memory. A successful dlopen still adds a
  // reference, so the probe gives it back at once; otherwise the probe itself would keep the
  // library loaded and the check after shutdown would fail.
  auto is_loaded = [&] {
    void* handle = dlopen(no_factory.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  };
  EXPECT_TRUE(is_loaded());

  // Destroying the manager is the shutdown: it runs the cleanups, closes the libraries and leaves
  // no current manager.
  manager_.reset();
  // One cleanup for the instance provider and one for the method provider, the two created above.
  EXPECT_EQ(stats().cleanups, 2);
  EXPECT_EQ(stats().terminating_cleanups, 2);
  EXPECT_FALSE(is_loaded());
  EXPECT_EQ(om::ObjectManager::current(), nullptr);
}

TEST_F(OmManagerTest, ProvidersCanBeLoadedUpFront) {
  // A failure does not stop the loading: the working factories have run, and each provider that
  // could not be loaded has its own entry in the list.
  std::vector<om::Status> failures = manager_->load_providers();
  EXPECT_EQ(stats().instance_factories, 1);
  EXPECT_EQ(stats().method_factories, 1);
  EXPECT_EQ(stats().association_factories, 1);
  std::vector<std::string> messages;
  for (const om::Status& f : failures) {
    EXPECT_EQ(f.rc, CMPI_RC_ERR_FAILED);
    messages.push_back(f.message);
  }
  // Guards the indexing below, which also fixes the order in which the failures are reported.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("has no factory OmTest_Create_IndicationMI"), std::string::npos);
  EXPECT_NE(messages[1].find("has no factory OmNoFactory_Create_InstanceMI"), std::string::npos);
  EXPECT_NE(messages[2].find("libomtestmissing.so"), std::string::npos);
  // Its result is not needed here; only the factory count is of interest, and it must stay at one.
  manager_->load_providers();
  EXPECT_EQ(stats().instance_factories, 1) << "a factory runs once";
}

TEST_F(OmManagerTest, OnlyOneManagerRunsAtATime) {
  EXPECT_EQ(om::ObjectManager::current(), manager_.get());
  // The constructor throws while another manager runs, and the check after it shows that the
  // attempt did not displace the running one.
  EXPECT_THROW(om::ObjectManager(om::Registry{}), std::logic_error);
  EXPECT_EQ(om::ObjectManager::current(), manager_.get());
}

TEST_F(OmManagerTest, EnumerationReachesEachDescendantUnderItsOwnClass) {
  om::Recorder out;
  om::Status st =
      manager_->enumerate_instance_names(ctx_.get(), path("root/cimv2", "OmTest_Parent"), out);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(texts(out.paths()),
            (std::vector<std::string>{
                "root/cimv2:OmTest_Child.Name=\"c1\"", "root/cimv2:OmTest_Child.Name=\"c2\"",
                "root/cimv2:OmTest_Child.Name=\"c3\"", "root/cimv2:OmTest_Parent.Name=\"p1\"",
                "root/cimv2:OmTest_Parent.Name=\"p2\""}));
  // The parent and the child class are asked separately, although one library serves both, and
  // each call ends with its own returnDone.
  EXPECT_EQ(out.done_count(), 2) << "one returnDone per provider call";

  // The abstract root reaches every instance provider below it, the
  // re-entrant class included.
  om::Recorder all;
  // The lower-case name also shows that class names in requests are matched without regard to
  // case.
  st = manager_->enumerate_instances(ctx_.get(), path("root/cimv2", "omtest_base"), nullptr, all);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(
      names(all.instances()),
      (std::vector<std::string>{"OmTest_Child.c1", "OmTest_Child.c2", "OmTest_Child.c3",
                                "OmTest_Parent.p1", "OmTest_Parent.p2", "OmTest_Reentrant.r1"}));

  // In root/interop only the child class is served.
  om::Recorder interop;
  // The parent itself is not served in this namespace, yet it can be asked for, and the answer
  // holds its three child instances.
  st = manager_->enumerate_instance_names(ctx_.get(), path("root/interop", "OmTest_Parent"),
                                          interop);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(interop.paths().size(), 3u);
}

// The instance check stands between providers and every caller, the
// broker's up-calls included: the refused instance and what follows it in
// that provider's answer stay out, and the refusal is the call's status.
TEST_F(OmManagerTest, CheckedInstancesPassOrEndTheRequest) {
  std::vector<std::string> seen;
  // The check sees each instance before the caller does. A status other than success keeps the
  // instance out and ends the request with that status.
  manager_->set_instance_check([&](const CMPIInstance* i) -> om::Status {
    std::string name = str(CMGetProperty(i, "Name", nullptr));
    seen.push_back(name);
    // c2 is the middle one of three, so a single enumeration covers an instance that passes, one
    // that is refused and one that is not reached.
    if (name == "c2") return {CMPI_RC_ERR_FAILED, "c2 does not fit"};
    return {};
  });
  om::Recorder out;
  om::Status st =
      manager_->enumerate_instances(ctx_.get(), path("root/cimv2", "OmTest_Child"), nullptr, out);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "c2 does not fit");
  EXPECT_EQ(names(out.instances()), std::vector<std::string>{"OmTest_Child.c1"});
  EXPECT_EQ(seen, (std::vector<std::string>{"c1", "c2"})) << "nothing is checked after a refusal";

  CMPIStatus rc;
  // The same refusal through an up-call: the caller gets no instance, and the code and message of
  // the check arrive in the CMPIStatus.
  EXPECT_EQ(CBGetInstance(b(), ctx_.get(), path("root/cimv2", "OmTest_Child", {{"Name", "c2"}}),
                          nullptr, &rc),
            nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(str(rc.msg), "c2 does not fit");

  // Names, data and the other instances pass unchanged.
  om::Recorder names_out;
  // The check is still in place and would refuse c2, but it applies to instances; all three names
  // come through.
  ASSERT_TRUE(
      manager_->enumerate_instance_names(ctx_.get(), path("root/cimv2", "OmTest_Child"), names_out)
          .ok());
  EXPECT_EQ(names_out.paths().size(), 3u);
  EXPECT_EQ(names_out.done_count(), 1);
  om::Recorder c3;
  ASSERT_TRUE(manager_
                  ->get_instance(ctx_.get(), path("root/cimv2", "OmTest_Child", {{"Name", "c3"}}),
                                 nullptr, c3)
                  .ok());
  EXPECT_EQ(c3.instances().size(), 1u);

  // A null function switches the check off, after which c2 is delivered again.
  manager_->set_instance_check(nullptr);
  om::Recorder unchecked;
  EXPECT_TRUE(
      manager_
          ->enumerate_instances(ctx_.get(), path("root/cimv2", "OmTest_Child"), nullptr, unchecked)
          .ok());
  EXPECT_EQ(unchecked.instances().size(), 3u);
}

TEST_F(OmManagerTest, PropertyListReachesTheProvider) {
  om::Recorder out;
  // The list ends with a null pointer. It leaves out the key Name on purpose, to show that the
  // provider returns the key all the same.
  const char* properties[] = {"Value", nullptr};
  ASSERT_TRUE(
      manager_->enumerate_instances(ctx_.get(), path("root/cimv2", "OmTest_Child"), properties, out)
          .ok());
  ASSERT_EQ(out.instances().size(), 3u);
  const CMPIInstance* first = out.instances().front();
  CMPIStatus rc;
  // Extra was not asked for, so reading it fails with a missing-property status instead of giving
  // a null value.
  CMGetProperty(first, "Extra", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  EXPECT_EQ(CMGetProperty(first, "Value", &rc).type, CMPI_uint32);
  EXPECT_EQ(str(CMGetProperty(first, "Name", nullptr)), "c1") << "keys are always kept";
}

// Key and property names match without regard to case: the provider gets
// them as the class spells them (registered keys, else the declared
// spelling), whatever case the request used; names the class does not know
// stay as given.
TEST_F(OmManagerTest, KeyAndPropertyNamesReachTheProviderAsTheClassSpellsThem) {
  // For the key value echo the provider answers with a message that spells out the keys and the
  // property list it received. The test therefore reads the status message and ignores what the
  // recorder holds.
  auto echo = [&](const char* cls, const char* key, const char** properties) {
    CMPIObjectPath* op = path("root/cimv2", cls);
    CMAddKey(op, key, "echo", CMPI_chars);
    CMAddKey(op, "oTHER", "x", CMPI_chars);
    om::Recorder out;
    return manager_->get_instance(ctx_.get(), op, properties, out).message;
  };
  const char* properties[] = {"vALUE", "extra", "Unknown", nullptr};
  // A list without names is not the same as no list: the provider sees the first as empty and the
  // second as *, with no restriction.
  const char* none[] = {nullptr};
  // Without a spelling function only NAME is changed, because Name is the registered key; oTHER
  // and the property names arrive as written.
  EXPECT_EQ(echo("OmTest_Parent", "NAME", properties),
            "keys Name,oTHER; properties vALUE,extra,Unknown")
      << "the registered key alone";

  manager_->set_property_spelling([](std::string_view cls, std::string_view name) -> std::string {
    // An exact comparison is enough, because the manager passes the class name as registered; the
    // request below for omtest_child still gets the child's spelling.
    const bool child = cls == "OmTest_Child";
    for (const char* declared : {"Name", "Value", "Other", child ? "Extra" : ""})
      if (*declared && bmc::equal_ignoring_case(declared, name)) return declared;
    return "";
  });
  // Extra belongs to the child class only, so for the parent the word extra stays as given while
  // vALUE becomes Value.
  EXPECT_EQ(echo("OmTest_Parent", "NAME", properties),
            "keys Name,Other; properties Value,extra,Unknown");
  EXPECT_EQ(echo("omtest_child", "name", properties),
            "keys Name,Other; properties Value,Extra,Unknown")
      << "each class as it spells them";
  EXPECT_EQ(echo("OmTest_Child", "Name", none), "keys Name,Other; properties ");
  EXPECT_EQ(echo("OmTest_Child", "Name", nullptr), "keys Name,Other; properties *");
}

TEST_F(OmManagerTest, RequestsAreCheckedBeforeRouting) {
  // The last row names a class that is registered, but not in that namespace. That counts as an
  // invalid class, not as an invalid namespace.
  struct Case {
    const char* ns;
    const char* cls;
    CMPIrc rc;
  } cases[] = {
      {"root/nowhere", "OmTest_Parent", CMPI_RC_ERR_INVALID_NAMESPACE},
      {"root/cimv2", "OmTest_Unknown", CMPI_RC_ERR_INVALID_CLASS},
      {"root/interop", "OmTest_Reentrant", CMPI_RC_ERR_INVALID_CLASS},
  };
  for (const Case& c : cases) {
    om::Recorder out;
    om::Status st = manager_->enumerate_instances(ctx_.get(), path(c.ns, c.cls), nullptr, out);
    EXPECT_EQ(st.rc, c.rc) << c.ns << ":" << c.cls << " " << st.message;
    EXPECT_FALSE(st.message.empty());
  }
  om::Recorder out;
  // This request passes the manager's checks and reaches the provider, whose refusal comes back
  // with its own message.
  om::Status query = manager_->exec_query(ctx_.get(), path("root/cimv2", "OmTest_Parent"),
                                          "SELECT * FROM OmTest_Parent", "WQL", out);
  EXPECT_EQ(query.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(query.message, "queries are not supported") << "the provider's own answer";
  // Works on a clone, so that the released handle is one this test owns. The manager must
  // recognise the dead handle and answer with a status.
  CMPIObjectPath* dead = CMClone(path("root/cimv2", "OmTest_Parent"), nullptr);
  CMRelease(dead);
  EXPECT_EQ(manager_->enumerate_instances(ctx_.get(), dead, nullptr, out).rc,
            CMPI_RC_ERR_INVALID_HANDLE);
  // A null result object is refused in the same way as a dead path, although the path itself is
  // valid.
  EXPECT_EQ(
      manager_->get_instance(ctx_.get(), path("root/cimv2", "OmTest_Child"), nullptr, nullptr).rc,
      CMPI_RC_ERR_INVALID_HANDLE);
}

// A class that no instance provider serves has no instances: both
// enumerations and a query answer success with nothing, and no provider is
// asked for it.
TEST_F(OmManagerTest, ClassesWithoutAnInstanceProviderEnumerateEmpty) {
  for (const char* cls : {"OmTest_ParentChild",    // an association provider only
                          "OmTest_Related",        // no provider at all
                          "OmTest_Indication"}) {  // an indication provider only
    // Three recorders, one for each kind of request, so that none can hide a stray result behind
    // another.
    om::Recorder instances, names, queried;
    om::Status st =
        manager_->enumerate_instances(ctx_.get(), path("root/cimv2", cls), nullptr, instances);
    EXPECT_TRUE(st.ok()) << cls << ": " << st.message;
    st = manager_->enumerate_instance_names(ctx_.get(), path("root/cimv2", cls), names);
    EXPECT_TRUE(st.ok()) << cls << ": " << st.message;
    // The text selects from x, which is not the class in the path; the empty answer depends on the
    // path's class alone.
    st = manager_->exec_query(ctx_.get(), path("root/cimv2", cls), "SELECT * FROM x", "WQL",
                              queried);
    EXPECT_TRUE(st.ok()) << cls << ": " << st.message;
    EXPECT_TRUE(instances.instances().empty() && names.paths().empty() &&
                queried.instances().empty())
        << cls;
  }
  // The zero count shows that the empty answers came from the manager and not from a provider with
  // nothing to return.
  EXPECT_EQ(stats().instance_factories, 0) << "no instance provider was loaded";
}

TEST_F(OmManagerTest, ProviderStatusComesBackUnchanged) {
  struct Case {
    const char* cls;
    const char* name;
    CMPIrc rc;
    const char* message;
    // How many returnDone calls the caller sees. The provider makes none when it fails, and the
    // manager does not add one in its place.
    int done;
  } cases[] = {
      {"OmTest_Child", "c2", CMPI_RC_OK, "", 1},
      {"OmTest_Child", "zz", CMPI_RC_ERR_NOT_FOUND, "no OmTest_Child named zz", 0},
      {"OmTest_Parent", "denied", CMPI_RC_ERR_ACCESS_DENIED, "denied by the test provider", 0},
  };
  for (const Case& c : cases) {
    om::Recorder out;
    om::Status st = manager_->get_instance(
        ctx_.get(), path("root/cimv2", c.cls, {{"Name", c.name}}), nullptr, out);
    EXPECT_EQ(st.rc, c.rc) << c.name;
    EXPECT_EQ(st.message, c.message) << c.name;
    EXPECT_EQ(out.done_count(), c.done) << c.name;
  }
  // The provider sees the class as registered, whatever case the client used.
  om::Recorder out;
  // The returned status is not looked at; the assertion on the number of instances covers a failed
  // request.
  manager_->get_instance(ctx_.get(), path("root/cimv2", "omtest_child", {{"Name", "c2"}}), nullptr,
                         out);
  ASSERT_EQ(out.instances().size(), 1u);
  EXPECT_EQ(CMGetProperty(out.instances()[0], "Value", nullptr).value.uint32, 20u);
  EXPECT_EQ(om_test::text(CMGetObjectPath(out.instances()[0], nullptr)),
            "root/cimv2:OmTest_Child.Name=\"c2\"");
}

TEST_F(OmManagerTest, CreateModifyDelete) {
  CMPIObjectPath* p9 = path("root/cimv2", "OmTest_Parent", {{"Name", "p9"}});
  CMPIInstance* inst = CMNewInstance(b(), p9, nullptr);
  CMSetProperty(inst, "Name", "p9", CMPI_chars);
  CMPIUint32 value = 9;
  CMSetProperty(inst, "Value", &value, CMPI_uint32);
  // Reads the stored instance anew through the manager each time, so it shows the provider's state
  // and not the local object. The result -1 stands for a get that failed, and after the deletion
  // that is the expected answer.
  auto value_of_p9 = [&]() -> long {
    om::Recorder got;
    if (!manager_->get_instance(ctx_.get(), p9, nullptr, got).ok()) return -1;
    return CMGetProperty(got.instances().at(0), "Value", nullptr).value.uint32;
  };

  om::Recorder created;
  // The path names only the class; the key of the new instance comes from its Name property, as
  // the returned path shows.
  om::Status st =
      manager_->create_instance(ctx_.get(), path("root/cimv2", "OmTest_Parent"), inst, created);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(created.paths().size(), 1u);
  EXPECT_EQ(text(created.paths()[0]), "root/cimv2:OmTest_Parent.Name=\"p9\"");
  EXPECT_EQ(value_of_p9(), 9);
  om::Recorder again;
  // The same instance a second time: the key p9 is now taken, and the provider reports that.
  EXPECT_EQ(
      manager_->create_instance(ctx_.get(), path("root/cimv2", "OmTest_Parent"), inst, again).rc,
      CMPI_RC_ERR_ALREADY_EXISTS);

  value = 99;
  CMSetProperty(inst, "Value", &value, CMPI_uint32);
  om::Recorder modified;
  // Here the path carries the key and selects the instance to change. No property list is given,
  // and the new Value 99 is stored.
  ASSERT_TRUE(manager_->modify_instance(ctx_.get(), p9, inst, nullptr, modified).ok());
  EXPECT_EQ(value_of_p9(), 99);

  om::Recorder deleted;
  ASSERT_TRUE(manager_->delete_instance(ctx_.get(), p9, deleted).ok());
  EXPECT_EQ(deleted.done_count(), 1);
  EXPECT_EQ(value_of_p9(), -1);
  // Deleting again reports a missing instance, so a repeated deletion is not silently accepted.
  EXPECT_EQ(manager_->delete_instance(ctx_.get(), p9, deleted).rc, CMPI_RC_ERR_NOT_FOUND);
}

TEST_F(OmManagerTest, MethodsTakeInputAndReturnOutput) {
  CMPIArgs* in = CMNewArgs(b(), nullptr);
  CMPIArgs* out = CMNewArgs(b(), nullptr);
  CMPIUint32 a = 2, bb = 3;
  CMAddArg(in, "A", &a, CMPI_uint32);
  CMAddArg(in, "B", &bb, CMPI_uint32);
  om::Recorder result;
  om::Status st = manager_->invoke_method(
      ctx_.get(), path("root/cimv2", "OmTest_Parent", {{"Name", "p1"}}), "Add", in, out, result);
  ASSERT_TRUE(st.ok()) << st.message;
  // Sum is 2 + 3. The output arguments come back in the caller's own object, apart from the
  // method's return value.
  EXPECT_EQ(CMGetArg(out, "Sum", nullptr).value.uint32, 5u);
  // The provider copies two entries of its context into the output, which makes the caller's
  // principal and the namespace of the request visible here.
  EXPECT_EQ(str(CMGetArg(out, CMPIPrincipal, nullptr)), "tester");
  EXPECT_EQ(str(CMGetArg(out, CMPIInitNameSpace, nullptr)), "root/cimv2");
  // The return value travels through the result: a single uint32 0.
  ASSERT_EQ(result.data().size(), 1u);
  EXPECT_EQ(result.data()[0].type, CMPI_uint32);
  EXPECT_EQ(result.data()[0].value.uint32, 0u);
  EXPECT_EQ(CMGetContextEntryCount(ctx_.get(), nullptr), 2u)
      << "the caller's context is not changed";

  struct Case {
    const char* cls;
    const char* method;
    // False leaves out B, so that Add itself is found but lacks an argument it requires.
    bool with_b;
    CMPIrc rc;
  } cases[] = {
      {"OmTest_Parent", "Subtract", true, CMPI_RC_ERR_METHOD_NOT_FOUND},
      {"OmTest_Parent", "Add", false, CMPI_RC_ERR_INVALID_PARAMETER},
      {"OmTest_Child", "Add", true, CMPI_RC_ERR_NOT_SUPPORTED},  // no method provider
  };
  // The last row asks the child for a method its parent has. The parent's method provider does not
  // stand in for the child, and the answer is that methods are not supported.
  for (const Case& c : cases) {
    CMPIArgs* args = CMNewArgs(b(), nullptr);
    CMAddArg(args, "A", &a, CMPI_uint32);
    if (c.with_b) CMAddArg(args, "B", &bb, CMPI_uint32);
    om::Recorder r;
    EXPECT_EQ(
        manager_->invoke_method(ctx_.get(), path("root/cimv2", c.cls), c.method, args, nullptr, r)
            .rc,
        c.rc)
        << c.cls << "." << c.method;
  }
}

TEST_F(OmManagerTest, BrokerUpCallsReturnObjectsOfTheCallersScope) {
  CMPIStatus rc;
  CMPIEnumeration* en =
      CBEnumInstanceNames(b(), ctx_.get(), path("root/cimv2", "OmTest_Parent"), &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  ASSERT_NE(en, nullptr);
  // Taking the array does not use up the enumeration: the loop below still walks through the same
  // five elements.
  CMPIArray* all = CMToArray(en, nullptr);
  EXPECT_EQ(CMGetArrayCount(all, nullptr), 5u);
  EXPECT_EQ(CMGetArrayType(all, nullptr), CMPI_ref);
  int count = 0;
  while (CMHasNext(en, nullptr)) {
    CMPIData d = CMGetNext(en, nullptr);
    EXPECT_EQ(d.type, CMPI_ref);
    ++count;
  }
  EXPECT_EQ(count, 5);
  // Reading past the end is reported through the status, so a caller that skips hasNext can still
  // tell that there was nothing left.
  CMGetNext(en, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NOT_FOUND);
  EXPECT_TRUE(om_test::table_complete(en->ft));

  CMPIInstance* c3 = CBGetInstance(
      b(), ctx_.get(), path("root/cimv2", "OmTest_Child", {{"Name", "c3"}}), nullptr, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(CMGetProperty(c3, "Value", nullptr).value.uint32, 30u);

  // A failed get gives both a null instance and the provider's own message.
  CMPIInstance* missing = CBGetInstance(
      b(), ctx_.get(), path("root/cimv2", "OmTest_Child", {{"Name", "zz"}}), nullptr, &rc);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NOT_FOUND);
  EXPECT_EQ(str(rc.msg), "no OmTest_Child named zz");

  CMPIArgs* in = CMNewArgs(b(), nullptr);
  CMPIArgs* out = CMNewArgs(b(), nullptr);
  CMPIUint32 a = 40, bb = 2;
  CMAddArg(in, "A", &a, CMPI_uint32);
  CMAddArg(in, "B", &bb, CMPI_uint32);
  // The return value comes back as CMPIData, while Sum, 40 + 2, is placed in the output arguments.
  CMPIData returned =
      CBInvokeMethod(b(), ctx_.get(), path("root/cimv2", "OmTest_Parent"), "Add", in, out, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(returned.type, CMPI_uint32);
  EXPECT_EQ(CMGetArg(out, "Sum", nullptr).value.uint32, 42u);

  CMPIInstance* fresh = CMNewInstance(b(), path("root/cimv2", "OmTest_Child"), nullptr);
  CMSetProperty(fresh, "Name", "c7", CMPI_chars);
  // The returned path carries the new key, so it can be passed straight on to the deletion.
  CMPIObjectPath* made =
      CBCreateInstance(b(), ctx_.get(), path("root/cimv2", "OmTest_Child"), fresh, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(text(made), "root/cimv2:OmTest_Child.Name=\"c7\"");
  EXPECT_EQ(CBDeleteInstance(b(), ctx_.get(), made).rc, CMPI_RC_OK);
  EXPECT_EQ(CBDeleteInstance(b(), ctx_.get(), made).rc, CMPI_RC_ERR_NOT_FOUND);

  // A failed enumeration gives a null pointer and not an empty enumeration, so the status has to
  // be checked before iterating.
  CMPIEnumeration* wrong =
      CBEnumInstances(b(), ctx_.get(), path("root/nowhere", "OmTest_Parent"), nullptr, &rc);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_NAMESPACE);
}

TEST_F(OmManagerTest, ReentrantUpCallsReachTheSameLibrary) {
  om::Recorder out;
  om::Status st = manager_->get_instance(
      ctx_.get(), path("root/cimv2", "OmTest_Reentrant", {{"Name", "r1"}}), nullptr, out);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(out.instances().size(), 1u);
  const CMPIInstance* r1 = out.instances()[0];
  EXPECT_EQ(CMGetProperty(r1, "ChildValue", nullptr).value.uint32, 10u);
  // The provider gets this number through up-calls of its own: two parents and three children make
  // five.
  EXPECT_EQ(CMGetProperty(r1, "FamilyCount", nullptr).value.uint32, 5u);

  // Two levels deep: our up-call, whose provider makes up-calls itself; the
  // inner provider's failure travels out through both.
  CMPIStatus rc;
  CMPIInstance* again = CBGetInstance(
      b(), ctx_.get(), path("root/cimv2", "OmTest_Reentrant", {{"Name", "r1"}}), nullptr, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(CMGetProperty(again, "FamilyCount", nullptr).value.uint32, 5u);
  // This name makes the provider ask for a child that does not exist. The message checked below
  // names that child and its class, not the instance requested here.
  CMPIInstance* broken = CBGetInstance(
      b(), ctx_.get(), path("root/cimv2", "OmTest_Reentrant", {{"Name", "broken"}}), nullptr, &rc);
  EXPECT_EQ(broken, nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NOT_FOUND);
  EXPECT_EQ(str(rc.msg), "no OmTest_Child named nosuch");
  // The nested requests enter the library while an outer call into it is still running, and they
  // use the provider object already made instead of creating a second one.
  EXPECT_EQ(stats().instance_factories, 1);
}

TEST_F(OmManagerTest, BrokenProvidersAreReportedByName) {
  struct Case {
    const char* ns;
    const char* cls;
    // Only fragments are compared, which leaves the rest of the text, such as directories or the
    // loader's own words, free to differ.
    std::vector<std::string> message_parts;
  } cases[] = {
      {"root/interop", "OmTest_Ghost", {"cannot load provider library", "libomtestmissing.so"}},
      {"root/cimv2",
       "OmTest_NoFactory",
       {"libomtestnofactory.so", "has no factory OmNoFactory_Create_InstanceMI"}},
  };
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {  // the failure is kept
      om::Recorder out;
      om::Status st = manager_->enumerate_instance_names(ctx_.get(), path(c.ns, c.cls), out);
      EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << c.cls;
      for (const std::string& part : c.message_parts)
        EXPECT_NE(st.message.find(part), std::string::npos) << st.message;
    }
  }
  om::Status st;
  // Asks for the provider object without sending a request; the reason for the null result arrives
  // in st.
  EXPECT_EQ(manager_->indication_mi("OmTest_Indication", &st), nullptr);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_NE(st.message.find("has no factory OmTest_Create_IndicationMI"), std::string::npos);
  // Two different answers: a known class without an instance provider is not supported, while a
  // class the registry does not know is invalid.
  EXPECT_EQ(manager_->instance_mi("OmTest_Indication", &st), nullptr);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(manager_->instance_mi("OmTest_Nothing", &st), nullptr);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_CLASS);

  // A broken provider in the family ends the enumeration of its parent.
  om::Registry registry = manager_->registry();
  // Must come before the new manager is constructed, because the constructor throws while another
  // one is current.
  manager_.reset();
  ASSERT_TRUE(
      registry.add("OmTest_Lost OmTest_Child root/cimv2 omtestmissing OmLost instance").ok());
  manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
  om::Recorder out;
  // OmTest_Lost is a child of OmTest_Child and so a grandchild of the class requested. The working
  // providers in the family do not turn its failure into a partial success.
  st = manager_->enumerate_instance_names(ctx_.get(), path("root/cimv2", "OmTest_Parent"), out);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_NE(st.message.find("libomtestmissing.so"), std::string::npos);
}

TEST_F(OmManagerTest, MiObjectsCanBeDrivenDirectly) {
  om::Status st;
  CMPIInstanceMI* mi = manager_->instance_mi("omtest_child", &st);
  ASSERT_NE(mi, nullptr) << st.message;
  EXPECT_STREQ(mi->ft->miName, "instanceOmTest");
  om::Recorder out;
  // Calls the provider's function table without the manager's routing. No descendants are added,
  // and the path already has the class as registered.
  CMPIStatus rc =
      mi->ft->enumerateInstanceNames(mi, ctx_.get(), out, path("root/cimv2", "OmTest_Child"));
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(out.paths().size(), 3u);
  EXPECT_EQ(out.done_count(), 1);
  // The std::string on one side makes this a comparison of the characters and not of two pointers.
  EXPECT_EQ(manager_->association_mi("OmTest_ParentChild", &st)->ft->miName,
            std::string("associationOmTest"));
}

TEST_F(OmManagerTest, AssociatorNamesGoToAssociationProviders) {
  om::Recorder out;
  // The test association links this parent to the children c2 and c3.
  CMPIObjectPath* p2 = path("root/cimv2", "OmTest_Parent", {{"Name", "p2"}});
  om::Status st = manager_->associator_names(ctx_.get(), p2, "OmTest_ParentChild", nullptr, nullptr,
                                             nullptr, out);
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(texts(out.paths()), (std::vector<std::string>{"root/cimv2:OmTest_Child.Name=\"c2\"",
                                                          "root/cimv2:OmTest_Child.Name=\"c3\""}));
  EXPECT_EQ(stats().association_factories, 1);

  CMPIStatus rc;
  // This time no association class is named, only a class for the results; the provider is still
  // found and the same two children come back.
  CMPIEnumeration* en =
      CBAssociatorNames(b(), ctx_.get(), p2, nullptr, "OmTest_Child", nullptr, nullptr, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(CMGetArrayCount(CMToArray(en, nullptr), nullptr), 2u);
}

// As a standard object manager: the classes named must be known (and the
// association one an association), and association classes without a
// provider answer with the object manager's own instances, which are none.
TEST_F(OmManagerTest, AssociatorNamesWithoutAProviderAnswerNothing) {
  CMPIObjectPath* p2 = path("root/cimv2", "OmTest_Parent", {{"Name", "p2"}});
  struct Case {
    // Describes the row in failure messages, since several rows share the same classes and codes.
    const char* what;
    CMPIObjectPath* source;
    const char* assoc_class;
    const char* result_class;
    CMPIrc rc;
  } cases[] = {
      {"association class without a provider", p2, "OmTest_Related", nullptr, CMPI_RC_OK},
      {"its name in another case, with a result class", p2, "omtest_related", "OmTest_Child",
       CMPI_RC_OK},
      {"no association class named, none served there", path("root/interop", "OmTest_Child"),
       nullptr, nullptr, CMPI_RC_OK},
      {"not an association class", p2, "OmTest_Parent", nullptr, CMPI_RC_ERR_INVALID_PARAMETER},
      {"unknown association class", p2, "OmTest_Nothing", nullptr, CMPI_RC_ERR_INVALID_PARAMETER},
      {"unknown result class", p2, "OmTest_Related", "OmTest_Nothing",
       CMPI_RC_ERR_INVALID_PARAMETER},
      {"unknown object class", path("root/cimv2", "OmTest_Nothing"), "OmTest_Related", nullptr,
       CMPI_RC_ERR_INVALID_PARAMETER},
      {"association class of another namespace", path("root/interop", "OmTest_Child"),
       "OmTest_Related", nullptr, CMPI_RC_ERR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    CMPIStatus rc;
    CMPIEnumeration* en = CBAssociatorNames(b(), ctx_.get(), c.source, c.assoc_class,
                                            c.result_class, nullptr, nullptr, &rc);
    EXPECT_EQ(rc.rc, c.rc) << c.what;
    // Success without results is an empty enumeration that can be read as usual; a refusal gives
    // no enumeration.
    if (c.rc == CMPI_RC_OK) {
      ASSERT_NE(en, nullptr) << c.what;
      EXPECT_EQ(CMGetArrayCount(CMToArray(en, nullptr), nullptr), 0u) << c.what;
    } else {
      EXPECT_EQ(en, nullptr) << c.what;
    }
  }
  // The counter stays at zero although an association provider is registered for another class of
  // the namespace.
  EXPECT_EQ(stats().association_factories, 0) << "no provider was asked";
}

TEST_F(OmManagerTest, IndicationsReachTheSinkAndAreKept) {
  std::vector<std::string> seen;
  // The sink refers to this variable, so changing it later changes the answer to the next delivery
  // without installing a new sink.
  om::Status answer;
  manager_->set_indication_sink([&](std::string_view ns, const CMPIInstance* ind) {
    seen.push_back(std::string(ns) + " " + str(CMGetProperty(ind, "EventID", nullptr)));
    return answer;
  });
  CMPIInstance* ind = CMNewInstance(b(), path("root/interop", "CIM_AlertIndication"), nullptr);
  CMSetProperty(ind, "EventID", "e1", CMPI_chars);
  EXPECT_EQ(CBDeliverIndication(b(), ctx_.get(), "root/interop", ind).rc, CMPI_RC_OK);
  answer = om::Status{CMPI_RC_ERR_FAILED, "listener down"};
  // The sink's refusal travels back to the provider that delivered the indication, with both code
  // and message.
  CMPIStatus st = CBDeliverIndication(b(), ctx_.get(), "root/cimv2", ind);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(str(st.msg), "listener down");
  CMRelease(ind);

  EXPECT_EQ(seen, (std::vector<std::string>{"root/interop e1", "root/cimv2 e1"}));
  auto kept = manager_->delivered_indications();
  // Two entries are kept although the sink refused the second: keeping an indication does not
  // depend on the sink's answer.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].name_space, "root/interop");
  EXPECT_EQ(str(CMGetProperty(kept[0].indication, "EventID", nullptr)), "e1")
      << "a copy, alive after the provider released its own";
}

// What a provider's delivery thread does: a context prepared in a request,
// attached on its own thread, up-calls there, detached at the end.
TEST_F(OmManagerTest, UpCallsFromAnAttachedThread) {
  // Made on the requesting thread from its context, so the worker gets a context of its own and
  // does not share ctx_.
  CMPIContext* prepared = CBPrepareAttachThread(b(), ctx_.get());
  ASSERT_NE(prepared, nullptr);
  // Kept outside the thread so that the handle can be tried again after the thread has detached.
  CMPIEnumeration* seen_by_thread = nullptr;
  int instances = 0;
  std::thread worker([&] {
    // Attached before anything else, as the path and the enumeration made below belong to the
    // scope of this thread.
    CBAttachThread(b(), prepared);
    CMPIStatus rc;
    seen_by_thread =
        CBEnumInstances(b(), prepared, path("root/cimv2", "OmTest_Child"), nullptr, &rc);
    while (seen_by_thread && CMHasNext(seen_by_thread, nullptr)) {
      CMGetNext(seen_by_thread, nullptr);
      ++instances;
    }
    CBDetachThread(b(), prepared);
  });
  // Joining first makes the counter and the pointer readable here without a lock.
  worker.join();
  EXPECT_EQ(instances, 3);
  CMPIStatus rc;
  // The scope that owned the enumeration ended with the detachment, and the stale handle answers
  // with a status.
  seen_by_thread->ft->hasNext(seen_by_thread, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_HANDLE) << "freed with the thread's scope";
  // Detaching does not release the prepared context; the side that prepared it does so once the
  // thread has finished.
  CMRelease(prepared);
}

}  // namespace
