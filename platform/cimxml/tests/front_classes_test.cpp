// The class operations over the test registration and declarations:
// EnumerateClassNames and EnumerateClasses walk the hierarchy as DSP0200
// asks (ClassName, DeepInheritance, LocalOnly, IncludeQualifiers,
// IncludeClassOrigin and their defaults), in the request's namespace.
//
// The test hierarchy: CimTest_Base (no provider of its own) with the
// subclasses CimTest_Widget and CimTest_AllTypes, and CimTest_Faulty on its
// own; CimTest_Embedded is declared but not registered.

#include <gtest/gtest.h>

#include "support.h"

namespace {

using cimxml_test::class_name;
using cimxml_test::iparam;
using cimxml_test::xpath;
using cimxml_test::xpath1;

using Names = std::vector<std::string>;

class CimxmlClassesTest : public cimxml_test::FrontFixture {
 protected:
  static std::string flag(const char* name, bool value) {
    return iparam(name, value ? "<VALUE>TRUE</VALUE>" : "<VALUE>FALSE</VALUE>");
  }
};

TEST_F(CimxmlClassesTest, ClassNamesFollowTheHierarchy) {
  const std::string base = iparam("ClassName", class_name("cimtest_base"));
  struct Case {
    const char* what;
    std::string params;
    Names names;
  } cases[] = {
      {"top-level classes by default", "", {"CimTest_Base", "CimTest_Faulty"}},
      {"a NULL ClassName is no ClassName",
       "<IPARAMVALUE NAME=\"ClassName\"/>",
       {"CimTest_Base", "CimTest_Faulty"}},
      {"every class, parents first",
       flag("DeepInheritance", true),
       {"CimTest_Base", "CimTest_Widget", "CimTest_AllTypes", "CimTest_Faulty"}},
      {"direct subclasses, the class itself left out",
       base,
       {"CimTest_Widget", "CimTest_AllTypes"}},
      {"DeepInheritance false is the default",
       base + flag("DeepInheritance", false),
       {"CimTest_Widget", "CimTest_AllTypes"}},
      {"a class without subclasses", iparam("ClassName", class_name("CimTest_Widget")), {}},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = call("EnumerateClassNames", c.params);
    EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), "<none>") << c.what << "\n" << a.body;
    EXPECT_EQ(xpath(a.body, "//IRETURNVALUE/CLASSNAME/@NAME"), c.names) << c.what;
    EXPECT_EQ(xpath(a.body, "//IRETURNVALUE").size(), 1u) << c.what;
  }
}

TEST_F(CimxmlClassesTest, ClassesCarryWhatTheFlagsAsk) {
  // The defaults: direct subclasses, only what each class's own declaration
  // names, with qualifiers, without class origins.
  cimxml::Answer a = call("EnumerateClasses", iparam("ClassName", class_name("CimTest_Base")));
  ASSERT_EQ(xpath1(a.body, "//ERROR/@CODE"), "<none>") << a.body;
  EXPECT_EQ(xpath(a.body, "//IRETURNVALUE/CLASS/@NAME"),
            (Names{"CimTest_Widget", "CimTest_AllTypes"}));
  EXPECT_EQ(xpath(a.body, "//CLASS/@SUPERCLASS"), (Names{"CimTest_Base", "CimTest_Base"}));
  EXPECT_EQ(xpath1(a.body, "//CLASS[@NAME='CimTest_Widget']/PROPERTY[@NAME='Caption']"), "<none>")
      << "inherited, not local";
  EXPECT_EQ(xpath1(a.body, "//CLASS[@NAME='CimTest_AllTypes']/PROPERTY[@NAME='Caption']/@TYPE"),
            "string")
      << "overridden, so local";
  EXPECT_EQ(xpath1(a.body,
                   "//CLASS[@NAME='CimTest_Widget']/PROPERTY[@NAME='Name']/"
                   "QUALIFIER[@NAME='Key']/VALUE"),
            "TRUE");
  EXPECT_EQ(xpath1(a.body, "//CLASS[@NAME='CimTest_Widget']/METHOD/@NAME"), "Exchange");
  EXPECT_TRUE(xpath(a.body, "//@CLASSORIGIN").empty());
  EXPECT_TRUE(xpath(a.body, "//@PROPAGATED").empty());

  // Everything, inherited features marked; no qualifiers.
  cimxml::Answer all = call(
      "EnumerateClasses", flag("DeepInheritance", true) + flag("LocalOnly", false) +
                              flag("IncludeQualifiers", false) + flag("IncludeClassOrigin", true));
  ASSERT_EQ(xpath1(all.body, "//ERROR/@CODE"), "<none>") << all.body;
  EXPECT_EQ(xpath(all.body, "//IRETURNVALUE/CLASS/@NAME"),
            (Names{"CimTest_Base", "CimTest_Widget", "CimTest_AllTypes", "CimTest_Faulty"}));
  EXPECT_TRUE(xpath(all.body, "//QUALIFIER").empty());
  struct Origin {
    const char *cls, *origin, *propagated;
  } origins[] = {
      {"CimTest_Base", "CimTest_Base", "<none>"},
      {"CimTest_Widget", "CimTest_Base", "true"},
      {"CimTest_AllTypes", "CimTest_AllTypes", "<none>"},
  };
  for (const Origin& o : origins) {
    const std::string caption =
        std::string("//CLASS[@NAME='") + o.cls + "']/PROPERTY[@NAME='Caption']";
    EXPECT_EQ(xpath1(all.body, caption + "/@CLASSORIGIN"), o.origin) << o.cls;
    EXPECT_EQ(xpath1(all.body, caption + "/@PROPAGATED"), o.propagated) << o.cls;
  }
  EXPECT_EQ(xpath1(all.body,
                   "//CLASS[@NAME='CimTest_Widget']/PROPERTY[@NAME='Name']/"
                   "@CLASSORIGIN"),
            "CimTest_Widget");
}

TEST_F(CimxmlClassesTest, UnknownClassesAndNamespacesAreRefused) {
  struct Case {
    const char* method;
    std::string params, ns, code;
  } cases[] = {
      {"EnumerateClassNames", iparam("ClassName", class_name("CimTest_Nothing")), "root/cimv2",
       "5"},
      {"EnumerateClasses", iparam("ClassName", class_name("CimTest_Nothing")), "root/cimv2", "5"},
      {"EnumerateClassNames", iparam("ClassName", class_name("CimTest_Embedded")), "root/cimv2",
       "5"},  // declared, but served nowhere
      {"EnumerateClassNames", "", "root/other", "3"},
      {"EnumerateClasses", "", "root/other", "3"},
      {"EnumerateClassNames", iparam("ClassName", "<VALUE>CimTest_Base</VALUE>"), "root/cimv2",
       "4"},
      {"EnumerateClasses", iparam("PropertyList", "<VALUE.ARRAY/>"), "root/cimv2", "4"},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = call(c.method, c.params, "tester", c.ns);
    EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), c.code) << c.method << " " << c.params << "\n"
                                                       << a.body;
  }
}

}  // namespace
