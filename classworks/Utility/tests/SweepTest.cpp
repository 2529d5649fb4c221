// The family's common rules, checked on every class module libClassWorks
// exports (every PH_EI_<name> of the folders' exports*.list files), on a
// root staged as the run command stages it: a new module is covered by
// building it, with nothing added here.  Only what every module of the
// family must do is checked; what a class does beyond it is its own tests'.
//
//   exports     the family's functions under their C names (the class
//               modules without create, modify, delete or invoke export
//               none of those, and a class need not have a fill);
//   stubs       a create, modify or delete that answers "not supported" (7)
//               does so with the family's wording, and every stub writes
//               nothing to its result; a real operation never succeeds on
//               a path without keys or for a method that does not exist
//               (a real method may refuse one with a 7 of its own);
//   key check   a get whose path names no key, or a key the class does not
//               have, fails and answers no instance;
//   names       enumerated paths carry no key but the class's registered
//               ones;
//   lists       where the default server has instances: an empty property
//               list leaves only keys, a list naming one property (in
//               lower case) leaves keys and that property, and every
//               instance carries the class's keys;
//   arrays      where the enumeration succeeds, the instance array holds
//               instances of the class;
//   types       what every enumeration publishes fits the class
//               declarations (the object manager refuses anything else),
//               and the declarations agree with the registration.

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "class_modules.h"
#include "declared_types.h"
#include "om/broker.h"
#include "om/object_manager.h"
#include "om/scope.h"
#include "staged_root.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestRoot;

bool one_of(const std::string &module, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (module == n) return true;
  return false;
}

std::string text(CMPIString *s) {
  const char *p = s ? CMGetCharPtr(s) : nullptr;
  return p ? p : "";
}

std::string path_text(const CMPIObjectPath *op) { return text(op->ft->toString(op, nullptr)); }

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::set<std::string> property_names(const CMPIInstance *inst) {
  std::set<std::string> names;
  for (CMPICount i = 0; i < CMGetPropertyCount(inst, nullptr); ++i) {
    CMPIString *name = nullptr;
    CMGetPropertyAt(inst, i, &name, nullptr);
    names.insert(lower(text(name)));
  }
  return names;
}

std::set<std::string> key_names(const CMPIObjectPath *path) {
  std::set<std::string> names;
  for (CMPICount i = 0; i < CMGetKeyCount(path, nullptr); ++i) {
    CMPIString *name = nullptr;
    CMGetKeyAt(path, i, &name, nullptr);
    names.insert(lower(text(name)));
  }
  return names;
}

bool subset(const std::set<std::string> &a, const std::set<std::string> &b) {
  return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// One staged root, object manager and type check for the whole program.
class Sweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("BMC_SLEEP_SCALE", "0", 1);
    root_ = new testing_support::StagedRoot();
    // No alert delivery thread in this process: the sweep asks no indication.
    std::ifstream in(root_->path() / "etc/buildopts.conf");
    std::string features;
    for (std::string line; std::getline(in, line);)
      if (line.find("INDICATIONS_PROFILE") == std::string::npos) features += line + "\n";
    root_->write("/etc/buildopts.conf", features);

    om::Registry registry;
    loaded_ =
        new om::Status(registry.load_file((root_->path() / "etc/cimom/providers.reg").string()));
    types_ = new testing_support::DeclaredTypes((root_->path() / "etc/cimom/classes.mof").string());
    manager_ = new om::ObjectManager(std::move(registry));
    types_->check(*manager_);
    library_ = dlopen((TestRoot::build_dir() / "lib/libClassWorks.so").c_str(), RTLD_NOW);
  }
  static void TearDownTestSuite() {
    if (library_) dlclose(library_);
    delete manager_;
    delete types_;
    delete loaded_;
    delete root_;
    unsetenv("BMC_SLEEP_SCALE");
  }
  void SetUp() override {
    ASSERT_TRUE(loaded_->ok()) << loaded_->message;
    ASSERT_TRUE(types_->loaded().ok()) << types_->loaded().message;
    ASSERT_NE(library_, nullptr) << dlerror();
    ASSERT_FALSE(modules_.empty());
  }

  static CMPIObjectPath *path(const std::string &module) {
    return CMNewObjectPath(om::broker(), "root/cimv2", ("CIM_" + module).c_str(), nullptr);
  }
  static std::set<std::string> registered_keys(const std::string &module) {
    std::set<std::string> keys;
    for (const std::string &k : manager_->registry().key_names("CIM_" + module))
      keys.insert(lower(k));
    return keys;
  }
  static void *symbol(const std::string &name) { return dlsym(library_, name.c_str()); }

  static testing_support::StagedRoot *root_;
  static om::Status *loaded_;
  static testing_support::DeclaredTypes *types_;
  static om::ObjectManager *manager_;
  static void *library_;
  static const std::vector<std::string> modules_;
  om::RequestScope scope_;
};

testing_support::StagedRoot *Sweep::root_ = nullptr;
om::Status *Sweep::loaded_ = nullptr;
testing_support::DeclaredTypes *Sweep::types_ = nullptr;
om::ObjectManager *Sweep::manager_ = nullptr;
void *Sweep::library_ = nullptr;
const std::vector<std::string> Sweep::modules_ = testing_support::class_modules();

TEST_F(Sweep, EveryModuleExportsTheFamily) {
  for (const std::string &x : modules_) {
    SCOPED_TRACE("CIM_" + x);
    // PH_Fill_X is left out: a class that copies its fields itself has none.
    std::vector<std::string> names = {
        "PH_GI_" + x,       "PH_EI_" + x,       "PH_EIN_" + x,
        "PH_MakePath_" + x, "PH_MakeInst_" + x, "PH_Enum_All_" + x,
        "PH_Clean_" + x,    "PH_Get_" + x,      "PH_" + x + "_GetInstArray"};
    // Classes without create, modify, delete or method leave those to the
    // entry library's fallback; the filter and destinations have no method.
    const bool read_only = one_of(x, {"Processor", "PhysicalMemory", "Memory"});
    const bool no_method =
        read_only || one_of(x, {"IndicationFilter", "ListenerDestinationSMTP",
                                "ListenerDestinationSNMP", "ListenerDestinationCIMXML"});
    if (!read_only)
      for (const char *op : {"PH_CI_", "PH_MI_", "PH_DI_"}) names.push_back(op + x);
    if (!no_method) names.push_back("PH_IM_" + x);
    for (const std::string &name : names) EXPECT_NE(symbol(name), nullptr) << name;
    const om::ClassEntry *entry = manager_->registry().find("CIM_" + x);
    ASSERT_NE(entry, nullptr) << "the class is not registered";
    EXPECT_TRUE(entry->kinds & om::kInstanceProvider) << "the class has no provider";
  }
}

TEST_F(Sweep, NotSupportedAnswersCarryTheFamilysWording) {
  using Create = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *);
  using Modify = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                const CMPIObjectPath *, const CMPIInstance *, const char **,
                                const CMPIResult *);
  using Delete = CMPIStatus (*)(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                                const CMPIObjectPath *, const CMPIResult *);
  using Invoke = CMPIStatus (*)(const CMPIBroker *, CMPIMethodMI *, const CMPIContext *,
                                const CMPIObjectPath *, const char *, const CMPIArgs *,
                                const CMPIResult *, CMPIArgs *);
  const CMPIBroker *b = om::broker();
  om::Owned<CMPIContext> ctx(om::new_context("sweep"));
  for (const std::string &x : modules_) {
    SCOPED_TRACE("CIM_" + x);
    // A path and an instance without keys: a real operation must refuse
    // them, a stub answers 7 whatever it gets.
    CMPIObjectPath *op = path(x);
    CMPIInstance *inst = CMNewInstance(b, op, nullptr);
    struct Outcome {
      const char *what;
      std::vector<std::string> wording;
      CMPIStatus st;
      om::Recorder result;
    };
    std::vector<std::unique_ptr<Outcome>> outcomes;
    auto run = [&](const char *what, std::vector<std::string> wording, auto call) {
      auto o = std::make_unique<Outcome>();
      o->what = what;
      o->wording = std::move(wording);
      o->st = call(o->result);
      outcomes.push_back(std::move(o));
    };
    if (auto f = reinterpret_cast<Create>(symbol("PH_CI_" + x)))
      run("create", {"CreateInstance not supported"},
          [&](const om::Recorder &r) { return f(b, nullptr, ctx.get(), op, inst, r); });
    if (auto f = reinterpret_cast<Modify>(symbol("PH_MI_" + x)))
      run("modify", {"SetInstance not supported"},
          [&](const om::Recorder &r) { return f(b, nullptr, ctx.get(), op, inst, nullptr, r); });
    if (auto f = reinterpret_cast<Delete>(symbol("PH_DI_" + x)))
      run("delete", {"DeleteInstance not supported"},
          [&](const om::Recorder &r) { return f(b, nullptr, ctx.get(), op, r); });
    if (auto f = reinterpret_cast<Invoke>(symbol("PH_IM_" + x)))
      run("invoke", {"Invoke Method not supported", "Invoke method not supported"},
          [&](const om::Recorder &r) {
            CMPIArgs *in = CMNewArgs(b, nullptr);
            CMPIArgs *out = CMNewArgs(b, nullptr);
            return f(b, nullptr, ctx.get(), op, "SweepNoSuchMethod", in, r, out);
          });
    for (const auto &o : outcomes) {
      SCOPED_TRACE(o->what);
      const std::string message = text(o->st.msg);
      const bool stub_wording =
          std::find(o->wording.begin(), o->wording.end(), message) != o->wording.end();
      // A real method refuses a method name it does not know, with a "not
      // supported" of its own wording at times; only the stub's is fixed.
      const bool stub = o->st.rc == CMPI_RC_ERR_NOT_SUPPORTED &&
                        (stub_wording || std::string(o->what) != "invoke");
      if (!stub) {
        // A real operation: a path without keys or a method that does not
        // exist never succeeds (a create may make its own keys).
        if (std::string(o->what) != "create") {
          EXPECT_NE(o->st.rc, CMPI_RC_OK);
        }
        continue;
      }
      EXPECT_TRUE(stub_wording) << o->what << " answered 7 with \"" << message << "\"";
      EXPECT_TRUE(o->result.instances().empty());
      EXPECT_TRUE(o->result.paths().empty());
      EXPECT_TRUE(o->result.data().empty());
      EXPECT_EQ(o->result.done_count(), 0) << "a stub touches no result";
    }
  }
}

TEST_F(Sweep, GetsThatNameNoInstanceFindNothing) {
  for (const std::string &x : modules_) {
    SCOPED_TRACE("CIM_" + x);
    CMPIObjectPath *keyless = path(x);
    CMPIObjectPath *unknown_key = path(x);
    CMAddKey(unknown_key, "SweepNoSuchKey", "x", CMPI_chars);
    CMPIObjectPath *quoted = path(x);
    for (const std::string &key : manager_->registry().key_names("CIM_" + x))
      CMAddKey(quoted, key.c_str(), "sweep\"'", CMPI_chars);
    for (CMPIObjectPath *op : {keyless, unknown_key, quoted}) {
      om::Recorder out;
      om::Status st = manager_->get_instance(nullptr, op, nullptr, out);
      EXPECT_NE(st.rc, CMPI_RC_OK) << path_text(op);
      EXPECT_TRUE(out.instances().empty()) << path_text(op);
    }
  }
}

TEST_F(Sweep, NamesAndPropertyListsCarryWhatTheyShould) {
  int checked = 0;
  for (const std::string &x : modules_) {
    SCOPED_TRACE("CIM_" + x);
    const std::set<std::string> keys = registered_keys(x);
    om::Recorder names;
    if (manager_->enumerate_instance_names(nullptr, path(x), names).ok()) {
      for (const CMPIObjectPath *p : names.paths())
        EXPECT_TRUE(subset(key_names(p), keys)) << path_text(p);
    }

    om::Recorder all;
    om::Status st = manager_->enumerate_instances(nullptr, path(x), nullptr, all);
    if (!st.ok() || all.instances().empty()) continue;  // nothing to filter on this server
    ++checked;
    std::string wanted;  // a property that is not a key, as published
    for (const CMPIInstance *i : all.instances()) {
      const std::set<std::string> published = property_names(i);
      EXPECT_TRUE(subset(keys, published)) << "every instance carries its keys";
      for (const std::string &p : published)
        if (!keys.count(p) && wanted.empty()) wanted = p;
    }

    const char *none[] = {nullptr};
    om::Recorder only_keys;
    ASSERT_TRUE(manager_->enumerate_instances(nullptr, path(x), none, only_keys).ok());
    for (const CMPIInstance *i : only_keys.instances())
      EXPECT_TRUE(subset(property_names(i), keys)) << "an empty list leaves only keys";

    if (wanted.empty()) continue;
    const char *one[] = {wanted.c_str(), nullptr};  // lower case: lists ignore case
    om::Recorder listed;
    ASSERT_TRUE(manager_->enumerate_instances(nullptr, path(x), one, listed).ok());
    std::set<std::string> allowed = keys;
    allowed.insert(wanted);
    bool seen = false;
    for (const CMPIInstance *i : listed.instances()) {
      const std::set<std::string> published = property_names(i);
      EXPECT_TRUE(subset(published, allowed)) << "listed: " << wanted;
      seen = seen || published.count(wanted);
    }
    EXPECT_TRUE(seen) << wanted << " is published when listed";
  }
  EXPECT_GT(checked, 0) << "the default server has instances of some class";
}

TEST_F(Sweep, InstanceArraysHoldInstancesOfTheirClass) {
  using GetInstArray = CMPIArray *(*)(const CMPIObjectPath *, const CMPIBroker *,
                                      const CMPIContext *, const char **);
  for (const std::string &x : modules_) {
    SCOPED_TRACE("CIM_" + x);
    om::Recorder all;
    if (!manager_->enumerate_instances(nullptr, path(x), nullptr, all).ok()) continue;
    auto f = reinterpret_cast<GetInstArray>(symbol("PH_" + x + "_GetInstArray"));
    ASSERT_NE(f, nullptr);
    CMPIArray *array = f(path(x), om::broker(), nullptr, nullptr);
    ASSERT_NE(array, nullptr) << "the enumeration succeeded, the array did not";
    EXPECT_EQ(CMGetArrayType(array, nullptr), CMPI_instance);
    for (CMPICount i = 0; i < CMGetArrayCount(array, nullptr); ++i) {
      CMPIData d = CMGetArrayElementAt(array, i, nullptr);
      if (d.state & CMPI_nullValue) continue;  // a record the class passes over
      CMPIObjectPath *op = CMGetObjectPath(d.value.inst, nullptr);
      EXPECT_EQ(text(CMGetClassName(op, nullptr)), "CIM_" + x);
    }
  }
}

TEST_F(Sweep, PublishedTypesFitTheDeclarations) {
  const cimxml::TypeCheck *check = types_->type_check();
  ASSERT_NE(check, nullptr);
  for (const std::string &problem : check->problems()) ADD_FAILURE() << problem;
  for (const std::string &x : modules_) {
    SCOPED_TRACE("CIM_" + x);
    om::Recorder all;
    om::Status st = manager_->enumerate_instances(nullptr, path(x), nullptr, all);
    // A refusal of the check names the class and the property; a failure
    // of the class itself on this server is its own tests' to judge.
    if (!st.ok()) {
      EXPECT_EQ(st.message.find(": the provider returned"), std::string::npos) << st.message;
    }
    for (const CMPIInstance *i : all.instances())
      EXPECT_TRUE(check->check(i).ok()) << check->check(i).message;
  }
}

}  // namespace
