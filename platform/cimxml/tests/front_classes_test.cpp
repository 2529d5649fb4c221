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
  // Returns a complete boolean parameter, so flags are combined by joining the strings with +. A
  // flag that is not joined in is absent from the request, which is how the tests exercise its
  // default.
  static std::string flag(const char* name, bool value) {
    return iparam(name, value ? "<VALUE>TRUE</VALUE>" : "<VALUE>FALSE</VALUE>");
  }
};

TEST_F(CimxmlClassesTest, ClassNamesFollowTheHierarchy) {
  // In lower case on purpose: the cases using it expect the subclasses of CimTest_Base, so the
  // lookup of ClassName has to ignore case.
  const std::string base = iparam("ClassName", class_name("cimtest_base"));
  struct Case {
    const char* what;
    std::string params;
    // The expected names compare as ordered lists. CimTest_Widget has to come before
    // CimTest_AllTypes, and with DeepInheritance a parent comes before its subclasses.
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
    // The return value has to be there even when it holds no names. For CimTest_Widget the list
    // above is empty, and only this check tells an empty success from an answer without any
    // result.
    EXPECT_EQ(xpath(a.body, "//IRETURNVALUE").size(), 1u) << c.what;
  }
}

// Sends two requests with opposite settings: the first names only the class and relies on the
// defaults, the second sets all four flags against them.
TEST_F(CimxmlClassesTest, ClassesCarryWhatTheFlagsAsk) {
  // The defaults: direct subclasses, only what each class's own declaration
  // names, with qualifiers, without class origins.
  cimxml::Answer a = call("EnumerateClasses", iparam("ClassName", class_name("CimTest_Base")));
  // Stops here on an error, because the checks below would then fail only for lack of any CLASS
  // element, or pass for the same reason where they expect nothing.
  ASSERT_EQ(xpath1(a.body, "//ERROR/@CODE"), "<none>") << a.body;
  EXPECT_EQ(xpath(a.body, "//IRETURNVALUE/CLASS/@NAME"),
            (Names{"CimTest_Widget", "CimTest_AllTypes"}));
  EXPECT_EQ(xpath(a.body, "//CLASS/@SUPERCLASS"), (Names{"CimTest_Base", "CimTest_Base"}));
  // Caption is declared by the base. That CimTest_Widget declares it again without Override does
  // not make it local; CimTest_AllTypes below does override it, so there it stays in the answer.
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
  // One union query gathers the marks of properties, methods and class qualifiers. Qualifiers of
  // properties are left out on purpose: an overriding property can still hold one from the base,
  // as Caption of CimTest_AllTypes does with MaxLen.
  EXPECT_TRUE(
      xpath(a.body, "//PROPERTY/@PROPAGATED | //METHOD/@PROPAGATED | //CLASS/QUALIFIER/@PROPAGATED")
          .empty())
      << "only what each class defines, and only its own class qualifiers";

  // Everything, inherited features marked; no qualifiers.
  cimxml::Answer all = call(
      "EnumerateClasses", flag("DeepInheritance", true) + flag("LocalOnly", false) +
                              flag("IncludeQualifiers", false) + flag("IncludeClassOrigin", true));
  ASSERT_EQ(xpath1(all.body, "//ERROR/@CODE"), "<none>") << all.body;
  // Without a ClassName the walk starts at the top-level classes, so this list holds the base and
  // CimTest_Faulty too, unlike the first request.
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
  // The counterpart to Caption in the same class: a property the widget introduces itself has the
  // widget as its origin.
  EXPECT_EQ(xpath1(all.body,
                   "//CLASS[@NAME='CimTest_Widget']/PROPERTY[@NAME='Name']/"
                   "@CLASSORIGIN"),
            "CimTest_Widget");
}

// GetClass with everything: which features and qualifiers are the class's
// own and which it inherits (PROPAGATED, CLASSORIGIN), each qualifier with
// its type, value and flavor.
TEST_F(CimxmlClassesTest, QualifiersAndOriginsFollowTheInheritance) {
  // LocalOnly has to be turned off to see inherited features at all. IncludeQualifiers is not set,
  // so the qualifiers checked below also prove its default for GetClass.
  const std::string everything = flag("LocalOnly", false) + flag("IncludeClassOrigin", true);
  cimxml::Answer widget =
      call("GetClass", iparam("ClassName", class_name("CimTest_Widget")) + everything);
  ASSERT_EQ(xpath1(widget.body, "//ERROR/@CODE"), "<none>") << widget.body;
  const std::string w = "//CLASS[@NAME='CimTest_Widget']";
  EXPECT_EQ(xpath(widget.body, w + "/QUALIFIER/@NAME"), (Names{"Description"}))
      << "its own description; Abstract stays with the base";
  // The base has a Description as well, "The base", which CimTest_AllTypes shows below. The
  // widget's own text replaces it, and therefore carries no PROPAGATED mark.
  EXPECT_EQ(xpath1(widget.body, w + "/QUALIFIER/VALUE"), "A widget");
  EXPECT_EQ(xpath1(widget.body, w + "/QUALIFIER/@PROPAGATED"), "<none>");
  EXPECT_EQ(xpath1(widget.body, w + "/QUALIFIER/@TRANSLATABLE"), "true");
  const std::string caption = w + "/PROPERTY[@NAME='Caption']";
  EXPECT_EQ(xpath1(widget.body, caption + "/@CLASSORIGIN"), "CimTest_Base")
      << "declared again without Override";
  EXPECT_EQ(xpath1(widget.body, caption + "/@PROPAGATED"), "true");
  // The qualifiers of an inherited property come along with it and are marked like the property
  // itself.
  EXPECT_EQ(xpath1(widget.body, caption + "/QUALIFIER[@NAME='MaxLen']/@TYPE"), "uint32");
  EXPECT_EQ(xpath1(widget.body, caption + "/QUALIFIER[@NAME='MaxLen']/VALUE"), "64");
  EXPECT_EQ(xpath1(widget.body, caption + "/QUALIFIER[@NAME='MaxLen']/@PROPAGATED"), "true");
  const std::string key = w + "/PROPERTY[@NAME='Name']/QUALIFIER[@NAME='Key']";
  EXPECT_EQ(xpath1(widget.body, key + "/@TYPE"), "boolean");
  EXPECT_EQ(xpath1(widget.body, key + "/VALUE"), "TRUE");
  EXPECT_EQ(xpath1(widget.body, key + "/@OVERRIDABLE"), "false");
  EXPECT_EQ(xpath1(widget.body, key + "/@TOSUBCLASS"), "true");
  EXPECT_EQ(xpath1(widget.body, key + "/@TRANSLATABLE"), "false");
  EXPECT_EQ(xpath1(widget.body, key + "/@PROPAGATED"), "<none>");
  const std::string exchange = w + "/METHOD[@NAME='Exchange']";
  EXPECT_EQ(xpath(widget.body, exchange + "/PARAMETER[@NAME='Echo']/QUALIFIER/@NAME"),
            (Names{"In", "Out"}));
  // The values stand in the order of the names checked above, so the two lists together read
  // In=FALSE and Out=TRUE: Echo is an output only.
  EXPECT_EQ(xpath(widget.body, exchange + "/PARAMETER[@NAME='Echo']/QUALIFIER/VALUE"),
            (Names{"FALSE", "TRUE"}));
  EXPECT_EQ(xpath(widget.body, exchange + "/PARAMETER.REFERENCE[@NAME='Target']/QUALIFIER/@NAME"),
            (Names{"In"}));

  // The opposite mix to the widget: this class inherits its Description but overrides Caption.
  cimxml::Answer all =
      call("GetClass", iparam("ClassName", class_name("CimTest_AllTypes")) + everything);
  ASSERT_EQ(xpath1(all.body, "//ERROR/@CODE"), "<none>") << all.body;
  const std::string a = "//CLASS[@NAME='CimTest_AllTypes']";
  EXPECT_EQ(xpath(all.body, a + "/QUALIFIER/@NAME"), (Names{"Description"}));
  EXPECT_EQ(xpath1(all.body, a + "/QUALIFIER/VALUE"), "The base");
  EXPECT_EQ(xpath1(all.body, a + "/QUALIFIER/@PROPAGATED"), "true");
  const std::string overridden = a + "/PROPERTY[@NAME='Caption']";
  EXPECT_EQ(xpath1(all.body, overridden + "/@CLASSORIGIN"), "CimTest_AllTypes");
  EXPECT_EQ(xpath(all.body, overridden + "/QUALIFIER/@NAME"), (Names{"MaxLen", "Override"}));
  // The query returns attributes, not qualifiers, so one "true" for two qualifiers means that
  // exactly one of them is marked.
  EXPECT_EQ(xpath(all.body, overridden + "/QUALIFIER/@PROPAGATED"), (Names{"true"}))
      << "MaxLen comes from the base, Override is its own";
  const std::string embedded = a + "/PROPERTY[@NAME='Embedded']/QUALIFIER";
  EXPECT_EQ(xpath1(all.body, embedded + "[@NAME='EmbeddedInstance']/@TYPE"), "string");
  EXPECT_EQ(xpath1(all.body, embedded + "[@NAME='EmbeddedInstance']/VALUE"), "CimTest_Embedded");

  // LocalOnly (the default) leaves out the inherited Caption of the widget,
  // and the class qualifiers a class inherits; the base keeps its own.
  struct Local {
    const char* cls;
    Names class_qualifiers, properties;
  } locals[] = {
      {"CimTest_Widget",
       {"Description"},
       {"Name", "Value", "Note", "SeenPrincipal", "SeenFlags", "SeenProperties"}},
      {"CimTest_Base", {"Abstract", "Description"}, {"Caption"}},
  };
  // No flags are sent here. Compared with the full answer above, the widget's property list lacks
  // only Caption.
  for (const Local& l : locals) {
    cimxml::Answer got = call("GetClass", iparam("ClassName", class_name(l.cls)));
    ASSERT_EQ(xpath1(got.body, "//ERROR/@CODE"), "<none>") << got.body;
    EXPECT_EQ(xpath(got.body, "//CLASS/QUALIFIER/@NAME"), l.class_qualifiers) << l.cls;
    EXPECT_EQ(xpath(got.body, "//CLASS/PROPERTY/@NAME"), l.properties) << l.cls;
  }
  cimxml::Answer local_all = call("GetClass", iparam("ClassName", class_name("CimTest_AllTypes")));
  EXPECT_TRUE(xpath(local_all.body, "//CLASS/QUALIFIER").empty()) << "its description is inherited";
  EXPECT_EQ(xpath1(local_all.body, "//PROPERTY[@NAME='Caption']/@NAME"), "Caption");

  cimxml::Answer bare = call("GetClass", iparam("ClassName", class_name("CimTest_AllTypes")) +
                                             flag("IncludeQualifiers", false));
  // The path matches at any depth, so qualifiers of properties, methods and parameters have to be
  // gone along with those of the class.
  EXPECT_TRUE(xpath(bare.body, "//QUALIFIER").empty()) << bare.body;
}

// In these cases "5" answers a class that cannot be enumerated, "3" a namespace that is not
// served, and "4" a parameter of the wrong shape or one the method does not take: PropertyList
// belongs to EnumerateInstances, not to EnumerateClasses.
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
    // The user is spelled out only to reach the namespace argument after it.
    cimxml::Answer a = call(c.method, c.params, "tester", c.ns);
    EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), c.code) << c.method << " " << c.params << "\n"
                                                       << a.body;
  }
}

}  // namespace
