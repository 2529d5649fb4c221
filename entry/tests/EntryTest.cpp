// The two entry libraries loaded by the object manager through their
// factories, over test class modules: the symbol-name rule, the class-query
// fallback, OEM-first dispatch, who closes the result, and every fixed
// status and message, with and without the class libraries present.

#include <gtest/gtest.h>

#include <cmpimacs.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "om/object_manager.h"
#include "test_root.h"

namespace {

using testing_support::TestRoot;

// The words PROFILE and OEMPROFILE in the fourth column are placeholders; start() replaces them
// with the full paths of the two entry libraries in the build tree. Each class is here for one
// path through the name rule: known and unknown prefixes, a prefix longer than four characters, a
// name shorter than four (ABC) and an OEM name without an underscore. An operation on a class has
// to find its row here, because the object manager only routes registered classes.
const char *kRegistration = R"(
CIM_ManagedElement  -                   -           -  -  -
CIM_TestElement     CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
CIM_TestBroken      CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
CIM_TestCreatable   CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
CIM_TestOwning      CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
CIM_TestOwningFails CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
XYZ_TestElement     CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
VEND_Thingamajig    CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
VEND_Nothing        CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
CIM_NoModule        CIM_ManagedElement  root/cimv2  PROFILE  Mgmt_Profile  instance,method
ABC                 -                   root/cimv2  PROFILE  Mgmt_Profile  instance,method
OEM_TestElement     -                   root/cimv2  OEMPROFILE  Mgmt_OEMProfile  instance,method
OEMTestElement      -                   root/cimv2  OEMPROFILE  Mgmt_OEMProfile  instance,method
)";

// Each test stages its libraries first, then calls start(), then runs operations that write their
// results to out_. The helpers do not clear out_, so a test that checks counts after several
// operations must clear it in between.
class Entry : public ::testing::Test {
 protected:
  // Prepares the files but does not start the manager, so a test can still link or unlink
  // libraries before start(). The test library takes the file name libClassWorks.so, under which
  // the entry library looks for its class functions.
  void SetUp() override {
    root_.link_library("libcwtest.so", "libClassWorks.so");
    root_.link_library("libclassquery.so", "libclassquery.so");
    // VEND_Thingamajig maps to a class the test library has. VEND_Nothing maps to one it lacks, so
    // the lookup succeeds and loading the function then fails.
    root_.write("/etc/classquery.conf", "VEND_Thingamajig TestElement\nVEND_Nothing Nothing\n");
    // A value inherited from the caller's environment would change what the OEM library answers;
    // without the variable it answers 0.
    unsetenv("OEM_TEST_RC");
  }
  // The manager goes first, while the staged root and the recorder still exist. Clearing the
  // variable keeps one test's OEM answer out of the next test in the same process.
  void TearDown() override {
    manager_.reset();
    unsetenv("OEM_TEST_RC");
  }

  // Starts the object manager; libraries are opened by the first request.
  void start() {
    std::string reg = kRegistration;
    auto lib = (TestRoot::build_dir() / "lib").string();
    // The search includes a space on both sides of the word, so PROFILE does not match the tail of
    // OEMPROFILE, and at + 1 keeps the leading space. Each replacement removes one match and adds
    // none, which ends the inner loop once every row is done.
    for (auto [from, to] : {std::pair{"OEMPROFILE", "/libcmpiMgmt_OEMProfile.so"},
                            std::pair{"PROFILE", "/libcmpiMgmt_Profile.so"}})
      for (std::size_t at; (at = reg.find(std::string(" ") + from + " ")) != std::string::npos;)
        reg.replace(at + 1, std::strlen(from), lib + to);
    om::Registry registry;
    om::Status st = registry.add(reg, "entry-test");
    // A failed assertion here returns from start() only, not from the test that called it, and
    // leaves manager_ null.
    ASSERT_TRUE(st.ok()) << st.message;
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
  }

  CMPIObjectPath *path(const char *cls) {
    return CMNewObjectPath(om::broker(), "root/cimv2", cls, nullptr);
  }
  // A null id or name leaves that key out of the path altogether, which is how the tests ask with
  // an incomplete key.
  CMPIObjectPath *element(const char *id, const char *name) {
    CMPIObjectPath *p = path("CIM_TestElement");
    if (id) CMAddKey(p, "InstanceID", id, CMPI_chars);
    if (name) CMAddKey(p, "Name", name, CMPI_chars);
    return p;
  }
  // Gives an empty string for a value of another type or a null string, so a missing property
  // fails a comparison instead of crashing the test.
  static std::string text(CMPIData d) {
    return d.type == CMPI_string && d.value.string ? CMGetCharPtr(d.value.string) : "";
  }

  // A null props asks for every property. A list holding nothing but its terminator is a different
  // request and gets the keys only.
  om::Status enumerate(const char *cls, const char **props = nullptr) {
    return manager_->enumerate_instances(nullptr, path(cls), props, out_);
  }
  // Neither the path nor the instance gets a key or a property, so the outcome depends on the
  // class name and the libraries alone.
  om::Status create(const char *cls) {
    CMPIObjectPath *p = path(cls);
    CMPIInstance *i = CMNewInstance(om::broker(), p, nullptr);
    return manager_->create_instance(nullptr, p, i, out_);
  }
  om::Status modify(const char *cls) {
    CMPIObjectPath *p = path(cls);
    CMPIInstance *i = CMNewInstance(om::broker(), p, nullptr);
    return manager_->modify_instance(nullptr, p, i, nullptr, out_);
  }
  om::Status remove(const char *cls) { return manager_->delete_instance(nullptr, path(cls), out_); }
  // The method name is fixed and both argument lists are empty: the tests look at which library
  // answers, not at what a method does.
  om::Status invoke(const char *cls) {
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    return manager_->invoke_method(nullptr, path(cls), "RequestStateChange", in, out, out_);
  }

  // Members are destroyed in reverse order, so the root, the request scope and the recorder all
  // outlive the manager.
  TestRoot root_;
  om::RequestScope scope_;
  om::Recorder out_;
  std::unique_ptr<om::ObjectManager> manager_;
};

// The three records differ on purpose: the first has a text, the second has two status values and
// a true boolean, and the third has an empty text, a zero state and a full status list.
TEST_F(Entry, EnumerationPublishesRecordsAndClosesTheResult) {
  start();
  om::Status st = enumerate("CIM_TestElement");
  ASSERT_TRUE(st.ok()) << st.message;
  auto instances = out_.instances();
  ASSERT_EQ(instances.size(), 3u);
  EXPECT_EQ(out_.done_count(), 1);
  const CMPIInstance *first = instances[0];
  EXPECT_EQ(text(CMGetProperty(first, "InstanceID", nullptr)), "test:0");
  EXPECT_EQ(text(CMGetProperty(first, "ElementName", nullptr)), "Test element 0");
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  // The missing property shows only in the status, so rc has to be passed here where the other
  // reads pass null.
  CMGetProperty(instances[2], "ElementName", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY) << "an empty text is not published";
  CMPIData state = CMGetProperty(instances[2], "EnabledState", nullptr);
  EXPECT_EQ(state.type, CMPI_uint16);
  EXPECT_EQ(state.value.uint16, 0) << "integers are published even when 0";
  CMPIData status = CMGetProperty(instances[1], "OperationalStatus", nullptr);
  ASSERT_EQ(status.type, CMPI_uint16A);
  EXPECT_EQ(CMGetArrayCount(status.value.array, nullptr), 2u);
  // A list as long as the record's holds every value the record keeps.
  CMPIData full = CMGetProperty(instances[2], "OperationalStatus", nullptr);
  ASSERT_EQ(full.type, CMPI_uint16A);
  ASSERT_EQ(CMGetArrayCount(full.value.array, nullptr), 8u);
  // Element i holds i + 2, so the eight values run from 2 to 9. A list cut short or shifted by one
  // fails here.
  for (CMPICount i = 0; i < 8; ++i)
    EXPECT_EQ(CMGetArrayElementAt(full.value.array, i, nullptr).value.uint16, i + 2);
  CMPIData active = CMGetProperty(instances[1], "Active", nullptr);
  EXPECT_EQ(active.type, CMPI_boolean);
  EXPECT_EQ(active.value.boolean, 1);
}

TEST_F(Entry, PropertyListsFilterAllButKeys) {
  start();
  // The lower-case name must still select ElementName, and a name the class does not have is
  // passed over without an error.
  const char *named[] = {"elementname", "Unknown", nullptr};
  ASSERT_TRUE(enumerate("CIM_TestElement", named).ok());
  const CMPIInstance *i = out_.instances().at(0);
  EXPECT_EQ(CMGetPropertyCount(i, nullptr), 3u) << "two keys and ElementName";
  // Without this, at(0) below would read the instance of the first enumeration again.
  out_.clear();
  const char *none[] = {nullptr};
  ASSERT_TRUE(enumerate("CIM_TestElement", none).ok());
  EXPECT_EQ(CMGetPropertyCount(out_.instances().at(0), nullptr), 2u) << "an empty list: keys only";
}

TEST_F(Entry, EnumerateNamesWritesOnlyKeys) {
  start();
  om::Status st = manager_->enumerate_instance_names(nullptr, path("CIM_TestElement"), out_);
  ASSERT_TRUE(st.ok()) << st.message;
  // The same three records as in a full enumeration, but delivered as object paths, each with the
  // two keys InstanceID and Name.
  auto paths = out_.paths();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(CMGetKeyCount(paths[0], nullptr), 2u);
  EXPECT_EQ(text(CMGetKey(paths[1], "Name", nullptr)), "Element 1");
  EXPECT_EQ(out_.done_count(), 1);
}

TEST_F(Entry, GetMatchesEveryKeyExactly) {
  start();
  om::Status st = manager_->get_instance(nullptr, element("test:1", "Element 1"), nullptr, out_);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(out_.instances().size(), 1u);
  EXPECT_EQ(text(CMGetProperty(out_.instances()[0], "Name", nullptr)), "Element 1");
  EXPECT_EQ(out_.done_count(), 1);

  // Each row spoils one thing: the case of a letter, a missing key, keys no record has, and a
  // quote character in the name or the id. The quotes must be compared as plain text and must not
  // upset the lookup.
  struct Case {
    const char *id;
    const char *name;
  } misses[] = {{"test:1", "element 1"},
                {"test:1", nullptr},
                {"test:9", "Element 9"},
                {"test:1", "Element 1\""},
                {"it's", "Element 1"}};
  for (const auto &c : misses) {
    out_.clear();
    st = manager_->get_instance(nullptr, element(c.id, c.name), nullptr, out_);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << c.id << " / " << (c.name ? c.name : "(none)");
    EXPECT_EQ(st.message, "Failed to Get Instance");
    EXPECT_EQ(out_.done_count(), 0) << "a failed get does not close the result";
  }
  out_.clear();
  // Both real keys match here, yet the extra one makes the get fail: a key the record does not
  // have counts as a mismatch and is not ignored.
  CMPIObjectPath *extra = element("test:1", "Element 1");
  CMAddKey(extra, "Other", "x", CMPI_chars);
  EXPECT_EQ(manager_->get_instance(nullptr, extra, nullptr, out_).message,
            "Failed to Get Instance");
}

TEST_F(Entry, EmptyKeyFailsTheEnumerationWithTheModulesWording) {
  start();
  om::Status st = enumerate("CIM_TestBroken");
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  // The wording belongs to the class module: this one says "Instances" where CIM_TestOwningFails
  // says "Instance". The expected texts must therefore stay separate, and the names operation
  // below has a third one.
  EXPECT_EQ(st.message, "Failed to Enumerate Instances");
  EXPECT_EQ(out_.done_count(), 0);
  st = manager_->enumerate_instance_names(nullptr, path("CIM_TestBroken"), out_);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance Names");
}

// Records that own texts are freed whole on every path, whatever the
// caller: the leak checker of the sanitizer build judges these.
TEST_F(Entry, RecordsThatOwnTextsAreFreedOnEveryPath) {
  start();
  EXPECT_TRUE(enumerate("CIM_TestOwning").ok());
  EXPECT_EQ(out_.instances().size(), 3u);
  out_.clear();
  // A source that fails after filling two records: the operations fail and
  // free what was filled.
  EXPECT_EQ(enumerate("CIM_TestOwningFails").message, "Failed to Enumerate Instance");
  CMPIObjectPath *one = path("CIM_TestOwningFails");
  CMAddKey(one, "InstanceID", "owning:0", CMPI_chars);
  EXPECT_EQ(manager_->get_instance(nullptr, one, nullptr, out_).message, "Failed to Get Instance");

  // An outside caller that appends two enumerations to one array and frees
  // it with the one-argument PH_Clean_X.
  void *lib = dlopen((TestRoot::build_dir() / "testlib/libcwtest.so").c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Enum = int (*)(void **, int *, int);
  using Clean = void (*)(void **);
  // dlsym returns untyped pointers, so the casts above must match the library's real signatures;
  // the compiler cannot check them.
  auto enumerate_all = reinterpret_cast<Enum>(dlsym(lib, "PH_Enum_All_TestOwning"));
  auto clean = reinterpret_cast<Clean>(dlsym(lib, "PH_Clean_TestOwning"));
  auto enumerate_failing = reinterpret_cast<Enum>(dlsym(lib, "PH_Enum_All_TestOwningFails"));
  auto clean_failing = reinterpret_cast<Clean>(dlsym(lib, "PH_Clean_TestOwningFails"));
  ASSERT_TRUE(enumerate_all && clean && enumerate_failing && clean_failing);
  void *records = nullptr;
  int count = 0;
  ASSERT_EQ(enumerate_all(&records, &count, 0), 0);
  // The second call receives the array and the count left by the first and adds its three records
  // to them, 3 + 3 = 6.
  ASSERT_EQ(enumerate_all(&records, &count, 0), 0);
  EXPECT_EQ(count, 6);
  clean(&records);
  // The pointer is reset by the clean function but the count is not passed to it, so the test sets
  // count back to 0 itself before using both again.
  EXPECT_EQ(records, nullptr);
  // A failed enumeration leaves its records counted, for the caller to free.
  count = 0;
  EXPECT_EQ(enumerate_failing(&records, &count, 0), -1);
  // Three are counted although the source fills only two before it fails, so after a failure the
  // count is not the number of usable records.
  EXPECT_EQ(count, 3);
  clean_failing(&records);
  // Comes last, because the clean functions called above live in this library.
  dlclose(lib);
}

TEST_F(Entry, UnsupportedOperationsAnswerTheFamilyStubs) {
  start();
  // The four operations run while the array is being filled, in the order written and all into the
  // same out_. The single done_count check after the loop therefore covers all of them.
  struct Case {
    const char *label;
    om::Status st;
    const char *message;
  } cases[] = {
      {"create", create("CIM_TestElement"), "CreateInstance not supported"},
      {"modify", modify("CIM_TestElement"), "SetInstance not supported"},
      {"delete", remove("CIM_TestElement"), "DeleteInstance not supported"},
      {"invoke", invoke("CIM_TestElement"), "Invoke Method not supported"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.st.rc, CMPI_RC_ERR_NOT_SUPPORTED) << c.label;
    EXPECT_EQ(c.st.message, c.message) << c.label;
  }
  EXPECT_EQ(out_.done_count(), 0);
}

TEST_F(Entry, CreateReturnsTheRequestsPath) {
  start();
  om::Status st = create("CIM_TestCreatable");
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(out_.paths().size(), 1u);
  EXPECT_EQ(CMGetKeyCount(out_.paths()[0], nullptr), 0u) << "the request's own, key-less path";
  EXPECT_EQ(out_.done_count(), 1);
}

TEST_F(Entry, OemLibraryAnswersFirst) {
  // Linked before start(), so the OEM library is in place when the first request opens the
  // libraries.
  root_.link_library("libcwoemtest.so", "libOEMClassWorks.so");
  start();
  // Answer 7 is CMPI_RC_ERR_NOT_SUPPORTED, the one that passes the request on to the ordinary
  // library. Its stub then supplies the message and leaves the result open. With 0 or 1 the OEM
  // answer is final, and the result is closed once even for the failure.
  struct Case {
    const char *rc;
    CMPIrc want;
    int done;
    const char *message;
  } cases[] = {
      {"0", CMPI_RC_OK, 1, ""},
      {"1", CMPI_RC_ERR_FAILED, 1, "oem answer"},
      {"7", CMPI_RC_ERR_NOT_SUPPORTED, 0, "CreateInstance not supported"},  // falls through
  };
  for (const auto &c : cases) {
    // The OEM library reads the variable on each call, so one running manager can serve all three
    // rows.
    setenv("OEM_TEST_RC", c.rc, 1);
    out_.clear();
    om::Status st = create("CIM_TestElement");
    EXPECT_EQ(st.rc, c.want) << "OEM answer " << c.rc;
    EXPECT_EQ(st.message, c.message) << "OEM answer " << c.rc;
    EXPECT_EQ(out_.done_count(), c.done) << "OEM answer " << c.rc;
    EXPECT_TRUE(out_.paths().empty()) << "no object path for an OEM create";
  }
  setenv("OEM_TEST_RC", "1", 1);
  out_.clear();
  EXPECT_EQ(modify("CIM_TestElement").message, "oem answer");
  EXPECT_EQ(out_.done_count(), 1) << "OEM-first closes the result whatever the status";
}

TEST_F(Entry, OtherPrefixesAndTheClassQueryFallback) {
  start();
  // Dropping four characters from XYZ_TestElement leaves TestElement, the same functions that
  // CIM_TestElement uses.
  ASSERT_TRUE(enumerate("XYZ_TestElement").ok()) << "the name after four characters is used";
  EXPECT_EQ(out_.instances().size(), 3u);
  out_.clear();
  // The prefix VEND_ has five characters, so dropping four leaves _Thingamajig, which matches no
  // function. Only the mapping file leads to TestElement.
  om::Status st = enumerate("VEND_Thingamajig");
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(out_.instances().size(), 3u) << "mapped to TestElement by the class-query library";

  // CIM_NoModule has no line in the mapping file, while VEND_Nothing has one that leads to no
  // function; the two messages tell these failures apart.
  EXPECT_EQ(enumerate("CIM_NoModule").message, "Unable to retrieve instances from provider");
  EXPECT_EQ(enumerate("VEND_Nothing").message,
            "Unable to load function for class with arbitrary CIM Prefix");
  EXPECT_EQ(create("CIM_NoModule").message, "Unable to retrieve instances from provider");
  // The name is shorter than the four-character prefix, so nothing is left to look up, and the
  // answer is not one of the class-query messages.
  EXPECT_EQ(enumerate("ABC").message, "Unable to load the function");
  // Removed while the manager is running and after the library has been used: the next lookup must
  // notice, so the library is opened for the lookup and not kept from before.
  root_.unlink_library("libclassquery.so");
  EXPECT_EQ(enumerate("CIM_NoModule").message, "Unable to open VYR library");
}

TEST_F(Entry, WithoutTheClassLibrary) {
  root_.unlink_library("libClassWorks.so");
  start();
  // The texts show who answered. "Create Instance not supported" with a space comes from the entry
  // library, "CreateInstance not supported" from the class library's stub. The codes differ too:
  // enumerate and invoke fail, the others are not supported.
  struct Case {
    const char *label;
    om::Status st;
    CMPIrc rc;
    const char *message;
  } cases[] = {
      {"enumerate", enumerate("CIM_TestElement"), CMPI_RC_ERR_FAILED,
       "Unable to load the function"},
      {"create", create("CIM_TestElement"), CMPI_RC_ERR_NOT_SUPPORTED,
       "Create Instance not supported"},
      {"modify", modify("CIM_TestElement"), CMPI_RC_ERR_NOT_SUPPORTED,
       "SetInstance & ModifyInstance not supported"},
      {"delete", remove("CIM_TestElement"), CMPI_RC_ERR_NOT_SUPPORTED,
       "Delete Instance not supported"},
      {"invoke", invoke("CIM_TestElement"), CMPI_RC_ERR_FAILED, "No such method found"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.st.rc, c.rc) << c.label;
    EXPECT_EQ(c.st.message, c.message) << c.label;
  }
}

TEST_F(Entry, ExecQueryIsNotSupported) {
  start();
  // The class library is present here, so the refusal does not depend on a missing library.
  om::Status st = manager_->exec_query(nullptr, path("CIM_TestElement"),
                                       "SELECT * FROM CIM_TestElement", "WQL", out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(st.message, "ExecuteQuery not supported");
}

TEST_F(Entry, LongClassNamesDoNotOverrun) {
  start();
  // 304 characters in all, of which 300 remain after the prefix is dropped.
  std::string long_name = "CIM_" + std::string(300, 'X');
  om::Registry extra;
  ASSERT_TRUE(manager_);
  // The object manager only routes registered classes, so call the entry
  // library's instance MI directly with a path naming the long class.
  om::Status st;
  // The short class name only serves to get hold of the MI; the path passed below decides which
  // class the library looks up.
  CMPIInstanceMI *mi = manager_->instance_mi("CIM_TestElement", &st);
  ASSERT_NE(mi, nullptr) << st.message;
  CMPIObjectPath *p = path(long_name.c_str());
  CMPIStatus rc = mi->ft->enumerateInstances(mi, om::new_context(), out_, p, nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_FAILED);
  // This is the answer ABC gets, not the class-query message of CIM_NoModule, although neither
  // name has a module.
  EXPECT_STREQ(CMGetCharPtr(rc.msg), "Unable to load the function");
}

// ---- the OEM entry library ------------------------------------------------

TEST_F(Entry, OemProfileRoutesEverythingToTheOemLibrary) {
  root_.link_library("libcwoemtest.so", "libOEMClassWorks.so");
  start();
  ASSERT_TRUE(enumerate("OEM_TestElement").ok());
  EXPECT_EQ(out_.instances().size(), 1u);
  EXPECT_EQ(out_.done_count(), 1);

  // The operations are stored as functions, not as finished statuses, because out_ must be cleared
  // before each one to count its own closing. Create, delete and query close the result; modify
  // and invoke leave it open.
  struct Case {
    const char *label;
    std::function<om::Status()> run;
    int done;
  } cases[] = {
      {"create", [&] { return create("OEM_TestElement"); }, 1},
      {"modify", [&] { return modify("OEM_TestElement"); }, 0},
      {"delete", [&] { return remove("OEM_TestElement"); }, 1},
      {"invoke", [&] { return invoke("OEM_TestElement"); }, 0},
      {"query",
       [&] { return manager_->exec_query(nullptr, path("OEM_TestElement"), "q", "WQL", out_); }, 1},
  };
  for (auto &c : cases) {
    out_.clear();
    om::Status st = c.run();
    EXPECT_TRUE(st.ok()) << c.label << ": " << st.message;
    EXPECT_EQ(out_.done_count(), c.done) << c.label;
    if (std::string(c.label) == "create") {
      EXPECT_TRUE(out_.paths().empty());
    }
  }
  out_.clear();
  // The OEM library does have a query function for TestElement, but without an underscore the
  // class name does not lead to it.
  om::Status st = manager_->exec_query(nullptr, path("OEMTestElement"), "q", "WQL", out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED) << "a class name without an underscore";
  EXPECT_EQ(st.message, "Execute Query not supported");
}

TEST_F(Entry, OemProfileWithoutTheOemLibrary) {
  start();
  om::Status st = create("OEM_TestElement");
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(st.message, "Create Instance not supported");
  // All four requests run before the loop body starts. Only create answers "not supported" here,
  // whereas without the ordinary class library modify and delete do so as well.
  for (auto other : {enumerate("OEM_TestElement"), modify("OEM_TestElement"),
                     remove("OEM_TestElement"), invoke("OEM_TestElement")}) {
    EXPECT_EQ(other.rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(other.message, "Unable to load the function");
  }
}

}  // namespace
