// The MOF subset of class declarations (see cimxml/declarations.h): a small
// tokenizer and a recursive-descent reader.  A file is read as a whole
// before any of it is added.

#include "cimxml/declarations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bmc/text.h"
#include "value_text.h"

namespace cimxml {

namespace {

// Turns declaration text into ClassDecl records and answers lookups on them. Text goes from
// Declarations::load_file or add to a Reader, which pulls one Token at a time from its Lexer; a
// syntax error in either is thrown as a Failure and becomes a failed Status in add. Qualifiers are
// typed while they are read and a feature's flags are then derived from them, so that order
// matters. The records are kept in classes_, and lineage joins them with the registry's parents so
// that property, method and property_spelling can find the nearest declaration.
struct Token {
  enum Kind { kEnd, kName, kLiteral, kPunct } kind = kEnd;
  std::string text;
  int line = 0;
  bool quoted = false;  // a string literal, not a number
};

// Thrown by Lexer and Reader to leave the nested reading functions at once; Declarations::add
// catches it and puts the origin in front of the line number.
struct Failure {
  int line;
  std::string message;
};

class Lexer {
 public:
  // Keeps only a view, so the text must outlive the Lexer. Tokens copy their text and do not
  // depend on it.
  explicit Lexer(std::string_view text) : s_(text) {}

  Token next() {
    skip_blanks_and_comments();
    Token t;
    t.line = line_;
    // At the end of the text each further call returns kEnd again, so the reader may test for it
    // any number of times.
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
        ++pos_;
      t.kind = Token::kName;
      t.text = s_.substr(start, pos_ - start);
    } else if (c == '"') {
      t.kind = Token::kLiteral;
      t.quoted = true;
      ++pos_;
      while (pos_ < s_.size() && s_[pos_] != '"') {
        // A backslash is dropped and the character after it is taken as it stands, so \" puts a
        // quote into the text instead of ending the literal.
        if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
        if (s_[pos_] == '\n') ++line_;
        t.text += s_[pos_++];
      }
      // Reports the line of the opening quote, since line_ may by now have moved to the end of the
      // text.
      if (pos_ >= s_.size()) throw Failure{t.line, "unterminated string literal"};
      ++pos_;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
      std::size_t start = pos_++;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.'))
        ++pos_;
      t.kind = Token::kLiteral;
      t.text = s_.substr(start, pos_ - start);
    } else if (std::strchr("{}()[];:,=", c)) {
      t.kind = Token::kPunct;
      t.text = std::string(1, c);
      ++pos_;
    } else {
      throw Failure{line_, std::string("unexpected character '") + c + "'"};
    }
    return t;
  }

 private:
  void skip_blanks_and_comments() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (s_.compare(pos_, 2, "//") == 0) {
        while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
      } else if (s_.compare(pos_, 2, "/*") == 0) {
        std::size_t end = s_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) throw Failure{line_, "unterminated comment"};
        // Newlines inside the comment are counted only once its end is found; the failure above
        // therefore names the line where the comment starts.
        for (std::size_t i = pos_; i < end; ++i)
          if (s_[i] == '\n') ++line_;
        pos_ = end + 2;
      } else {
        break;
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// The qualifiers of DSP0004 that declarations use, with their type and
// flavor; any other qualifier takes its type from its value and the
// default flavor (EnableOverride, ToSubclass).
struct StandardQualifier {
  const char* name;
  CMPIType type;
  bool array, overridable, to_subclass, translatable;
};

// The flags in each row are array, overridable, to_subclass and translatable, in that order.
// Abstract, for example, may be overridden but does not pass to subclasses. The names also serve
// as the spelling that type_qualifier stores.
constexpr StandardQualifier kStandardQualifiers[] = {
    {"Abstract", CMPI_boolean, false, true, false, false},
    {"Aggregate", CMPI_boolean, false, false, true, false},
    {"Aggregation", CMPI_boolean, false, false, true, false},
    {"Association", CMPI_boolean, false, false, true, false},
    {"Deprecated", CMPI_string, true, true, false, false},
    {"Description", CMPI_string, false, true, true, true},
    {"DisplayName", CMPI_string, false, true, true, true},
    {"EmbeddedInstance", CMPI_string, false, true, true, false},
    {"EmbeddedObject", CMPI_boolean, false, false, true, false},
    {"Experimental", CMPI_boolean, false, true, false, false},
    {"In", CMPI_boolean, false, false, true, false},
    {"Indication", CMPI_boolean, false, false, true, false},
    {"Key", CMPI_boolean, false, false, true, false},
    {"MaxLen", CMPI_uint32, false, true, true, false},
    {"ModelCorrespondence", CMPI_string, true, true, true, false},
    {"OctetString", CMPI_boolean, false, false, true, false},
    {"Out", CMPI_boolean, false, false, true, false},
    {"Override", CMPI_string, false, true, false, false},
    {"Required", CMPI_boolean, false, false, true, false},
    {"Static", CMPI_boolean, false, false, true, false},
    {"Units", CMPI_string, false, true, true, true},
    {"ValueMap", CMPI_string, true, true, true, false},
    {"Values", CMPI_string, true, true, true, true},
    {"Version", CMPI_string, false, true, false, true},
    {"Write", CMPI_boolean, false, true, true, false},
};

const StandardQualifier* standard_qualifier(std::string_view name) {
  for (const StandardQualifier& q : kStandardQualifiers)
    if (bmc::equal_ignoring_case(q.name, name)) return &q;
  return nullptr;
}

// False for a qualifier that is absent, null or given as false. The exact comparison with TRUE
// works because value() stores booleans in upper case however they were written.
bool is_true(const QualifierDecl* q) {
  return q && !q->null && q->type == CMPI_boolean && !q->array && q->values.size() == 1 &&
         q->values[0] == "TRUE";
}

class Reader {
 public:
  // Reads the first token, so token_ is the next unconsumed one whenever a reading function
  // starts. This may already throw a Failure, so construction belongs inside the caller's try
  // block. Both views must outlive the Reader.
  Reader(std::string_view text, std::string_view origin) : lexer_(text), origin_(origin) {
    advance();
  }

  std::vector<ClassDecl> read_all() {
    std::vector<ClassDecl> out;
    while (token_.kind != Token::kEnd) out.push_back(read_class());
    return out;
  }

 private:
  void advance() { token_ = lexer_.next(); }

  [[noreturn]] void fail(const std::string& message) { throw Failure{token_.line, message}; }

  // The kind is checked as well as the text, so a string literal that contains just a brace is not
  // taken for punctuation.
  bool at(const char* punct) const { return token_.kind == Token::kPunct && token_.text == punct; }

  void expect(const char* punct) {
    if (!at(punct)) fail(std::string("expected '") + punct + "', found '" + token_.text + "'");
    advance();
  }

  std::string name(const char* what) {
    if (token_.kind != Token::kName) fail(std::string("expected ") + what);
    std::string n = token_.text;
    advance();
    return n;
  }

  // [Name, Name(value), Name {value, ...}, ...]
  Qualifiers qualifiers() {
    Qualifiers out;
    if (!at("[")) return out;
    advance();
    for (;;) {
      QualifierDecl q = qualifier();
      // Compares names without regard to case, after qualifier() has put standard names into their
      // table spelling.
      if (find_qualifier(out, q.name)) fail("qualifier " + q.name + " is given twice");
      out.push_back(std::move(q));
      if (at("]")) break;
      expect(",");
    }
    advance();
    return out;
  }

  // The kind of a value as written.
  enum class Written { kBoolean, kString, kNumber, kNull };

  QualifierDecl qualifier() {
    QualifierDecl q;
    q.name = name("a qualifier name");
    std::vector<Written> kinds;
    if (at("(")) {
      advance();
      kinds.push_back(value(q));
      expect(")");
    } else if (at("{")) {
      advance();
      q.array = true;
      while (!at("}")) {
        kinds.push_back(value(q));
        if (!at("}")) expect(",");
      }
      advance();
    } else {
      // This also applies to qualifiers that are not boolean, and type_qualifier then rejects
      // them: a bare Override fails because it takes a string.
      q.values.push_back("TRUE");  // present means true
      kinds.push_back(Written::kBoolean);
    }
    type_qualifier(q, kinds);
    return q;
  }

  // One value of a qualifier (adjacent string literals make one), added to
  // its values; null marks the qualifier null.
  Written value(QualifierDecl& q) {
    if (token_.kind == Token::kName) {
      const std::string word = token_.text;
      advance();
      if (bmc::equal_ignoring_case(word, "null")) {
        q.null = true;
        return Written::kNull;
      }
      if (bmc::equal_ignoring_case(word, "true") || bmc::equal_ignoring_case(word, "false")) {
        q.values.push_back(bmc::equal_ignoring_case(word, "true") ? "TRUE" : "FALSE");
        return Written::kBoolean;
      }
      fail("expected a value, found '" + word + "'");
    }
    if (token_.kind != Token::kLiteral) fail("expected a value");
    const bool quoted = token_.quoted;
    std::string text = token_.text;
    advance();
    // Only quoted literals are joined: "ab" "cd" becomes the single value abcd, while a number
    // stays a value of its own.
    while (quoted && token_.kind == Token::kLiteral && token_.quoted) {
      text += token_.text;
      advance();
    }
    q.values.push_back(std::move(text));
    return quoted ? Written::kString : Written::kNumber;
  }

  // The type and flavor of a standard qualifier, whose values must fit its
  // type; any other takes its type from how its values are written.
  void type_qualifier(QualifierDecl& q, const std::vector<Written>& kinds) {
    // kNull stands for no kind found yet. Nulls are skipped here and checked after the loop, so
    // {null, null} is a null qualifier while {null, "a"} fails.
    Written kind = Written::kNull;
    for (Written k : kinds) {
      if (k == Written::kNull) continue;
      if (kind != Written::kNull && k != kind) fail("qualifier " + q.name + " mixes its values");
      kind = k;
    }
    if (q.null && !q.values.empty()) fail("qualifier " + q.name + " mixes its values");
    const StandardQualifier* standard = standard_qualifier(q.name);
    if (!standard) {
      // One real value makes the whole list real: {1, 2.5} becomes CMPI_real64, and {1, 2} becomes
      // CMPI_sint64. With no kind at all, as for null or an empty list, the type is string.
      const bool real = kind == Written::kNumber &&
                        std::any_of(q.values.begin(), q.values.end(), [](const std::string& v) {
                          return v.find_first_of(".eE") != std::string::npos;
                        });
      q.type = kind == Written::kBoolean  ? CMPI_boolean
               : kind == Written::kNumber ? (real ? CMPI_real64 : CMPI_sint64)
                                          : CMPI_string;
      return;
    }
    // Only a list given to a single-valued qualifier is refused. The reverse is accepted:
    // ValueMap("1") gets array set below and becomes an array of one value.
    if (q.array && !standard->array) fail("qualifier " + q.name + " takes one value");
    const Written wanted = standard->type == CMPI_boolean  ? Written::kBoolean
                           : standard->type == CMPI_string ? Written::kString
                                                           : Written::kNumber;
    if (kind != Written::kNull && kind != wanted)
      fail("qualifier " + q.name + " takes " +
           (wanted == Written::kBoolean  ? "true or false"
            : wanted == Written::kString ? "a string"
                                         : "a number"));
    // Replaces the spelling in the text with that of the table, so KEY is stored as Key.
    q.name = standard->name;
    q.type = standard->type;
    q.array = standard->array;
    q.overridable = standard->overridable;
    q.to_subclass = standard->to_subclass;
    q.translatable = standard->translatable;
  }

  // A default value: a literal (adjacent string literals make one), a name
  // (true, false, null) or a brace list of them; read and dropped.
  void default_value() {
    if (at("{")) {
      advance();
      while (!at("}")) {
        if (token_.kind != Token::kLiteral && token_.kind != Token::kName)
          fail("expected a literal in a value list");
        advance();
        if (at(",")) advance();
      }
      advance();
      return;
    }
    if (token_.kind != Token::kLiteral && token_.kind != Token::kName) fail("expected a value");
    // Remembers whether the first token was a literal, because only literals may continue with
    // adjacent ones; after true, false or null the next token must be left for the caller.
    const bool literal = token_.kind == Token::kLiteral;
    advance();
    while (literal && token_.kind == Token::kLiteral) advance();
  }

  // The fields the object manager reads, from the qualifiers.
  static void mark(FeatureDecl& f) {
    f.key = is_true(find_qualifier(f.qualifiers, "Key"));
    // Assigned only when In is given, so that a feature without it keeps the initial value from
    // FeatureDecl. Out has no such exception and is false when absent.
    if (const QualifierDecl* in = find_qualifier(f.qualifiers, "In")) f.in = is_true(in);
    f.out = is_true(find_qualifier(f.qualifiers, "Out"));
    const QualifierDecl* instance = find_qualifier(f.qualifiers, "EmbeddedInstance");
    // EmbeddedInstance holds a string, so being present and not null is enough; EmbeddedObject is
    // a boolean and must be true.
    f.embedded =
        (instance && !instance->null) || is_true(find_qualifier(f.qualifiers, "EmbeddedObject"));
  }

  // A type: a CIM type name, or a class name followed by REF.
  void type(FeatureDecl& f) {
    // Whether the word is a class or a CIM type is known only from the next token: in "Foo REF
    // Bar" it is a class name, in "uint32 Count" a type.
    std::string word = name("a type");
    if (token_.kind == Token::kName && bmc::equal_ignoring_case(token_.text, "REF")) {
      advance();
      f.type = CMPI_ref;
      f.reference_class = word;
      return;
    }
    auto t = type_from_name(word);
    // A type name that maps to CMPI_ref is refused here, because a reference needs the class name
    // that the branch above records.
    if (!t || *t == CMPI_ref) fail("unknown type '" + word + "'");
    f.type = *t;
  }

  // Accepts just an empty pair of brackets after the name; a size between them is an error.
  bool array_brackets() {
    if (!at("[")) return false;
    advance();
    expect("]");
    return true;
  }

  FeatureDecl parameter() {
    FeatureDecl p;
    p.qualifiers = qualifiers();
    type(p);
    p.name = name("a parameter name");
    p.array = array_brackets();
    mark(p);
    return p;
  }

  ClassDecl read_class() {
    ClassDecl c;
    c.qualifiers = qualifiers();
    // Taken after the qualifiers, so the line is that of the class keyword. Declarations::add uses
    // this text to name both places when a class is declared twice.
    c.origin = std::string(origin_) + ":" + std::to_string(token_.line);
    if (token_.kind != Token::kName || !bmc::equal_ignoring_case(token_.text, "class"))
      fail("expected 'class', found '" + token_.text + "'");
    advance();
    c.name = name("a class name");
    if (at(":")) {
      advance();
      c.superclass = name("a superclass name");
    }
    expect("{");
    while (!at("}")) {
      // Without this check an unclosed class would fail in type() with a message about a missing
      // type.
      if (token_.kind == Token::kEnd) fail("class " + c.name + " is not closed");
      // Each member is first read as a FeatureDecl, since qualifiers, type and name look the same
      // for both sorts; the parenthesis after the name is what makes it a method.
      FeatureDecl f;
      f.qualifiers = qualifiers();
      type(f);
      f.name = name("a property or method name");
      if (at("(")) {
        if (f.type == CMPI_ref) fail("method " + f.name + " returns a reference");
        advance();
        // The qualifiers are moved out of f, which is not used again in this branch. The return
        // type has already been read into f.type.
        MethodDecl m{f.name, f.type, {}, std::move(f.qualifiers)};
        while (!at(")")) {
          m.parameters.push_back(parameter());
          if (!at(")")) expect(",");
        }
        advance();
        // Methods are told apart by name alone, ignoring case, so there is no overloading. Only
        // this class is searched: a redeclaration of an inherited method is allowed, and a
        // property may have the same name.
        if (c.method(m.name)) fail("method " + m.name + " is declared twice");
        c.methods.push_back(std::move(m));
      } else {
        f.array = array_brackets();
        mark(f);
        if (at("=")) {  // a default value: nothing we keep
          advance();
          default_value();
        }
        if (c.property(f.name)) fail("property " + f.name + " is declared twice");
        c.properties.push_back(std::move(f));
      }
      expect(";");
    }
    advance();
    expect(";");
    return c;
  }

  Lexer lexer_;
  std::string_view origin_;
  Token token_;
};

}  // namespace

// The result points into the given list and is valid only as long as that list is not changed;
// null when there is no match.
const QualifierDecl* find_qualifier(const Qualifiers& qualifiers, std::string_view name) {
  for (const QualifierDecl& q : qualifiers)
    if (bmc::equal_ignoring_case(q.name, name)) return &q;
  return nullptr;
}

const FeatureDecl* ClassDecl::property(std::string_view n) const {
  for (const FeatureDecl& p : properties)
    if (bmc::equal_ignoring_case(p.name, n)) return &p;
  return nullptr;
}

const MethodDecl* ClassDecl::method(std::string_view n) const {
  for (const MethodDecl& m : methods)
    if (bmc::equal_ignoring_case(m.name, n)) return &m;
  return nullptr;
}

// The path becomes the origin, so it stands in front of the line number in error messages. An
// empty file adds no classes and is not an error.
om::Status Declarations::load_file(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    return {CMPI_RC_ERR_FAILED,
            "cannot read declaration file " + path + ": " + std::strerror(errno)};
  std::stringstream text;
  text << in.rdbuf();
  return add(text.str(), path);
}

// Adds all classes of the text or none. A superclass that is not declared is no error here, so
// files may be loaded in any order. Success replaces classes_, so pointers obtained earlier from
// find, property or method are no longer valid.
om::Status Declarations::add(std::string_view text, std::string_view origin) {
  std::vector<ClassDecl> read;
  try {
    read = Reader(text, origin).read_all();
  } catch (const Failure& f) {
    return {CMPI_RC_ERR_FAILED,
            std::string(origin) + ":" + std::to_string(f.line) + ": " + f.message};
  }
  // Works on a copy to which each accepted class is added at once, so a class given twice within
  // the same text is caught like one from an earlier file, and a failure leaves classes_ as it
  // was.
  std::vector<ClassDecl> all = classes_;
  for (ClassDecl& c : read) {
    for (const ClassDecl& known : all)
      if (bmc::equal_ignoring_case(known.name, c.name))
        return {CMPI_RC_ERR_FAILED,
                c.origin + ": class " + c.name + " is already declared at " + known.origin};
    all.push_back(std::move(c));
  }
  classes_ = std::move(all);
  return {};
}

const ClassDecl* Declarations::find(std::string_view cls) const {
  for (const ClassDecl& c : classes_)
    if (bmc::equal_ignoring_case(c.name, cls)) return &c;
  return nullptr;
}

// Lists the class itself first and its root ancestor last. A name known neither to the registry
// nor to the declarations is still listed, as given, and ends the chain.
std::vector<std::string> Declarations::lineage(std::string_view cls,
                                               const om::Registry& registry) const {
  std::vector<std::string> out;
  std::string name(cls);
  while (!name.empty()) {
    // With A declared under B and B under A, the lineage of A is A, B; without this check the loop
    // would not end.
    for (const std::string& seen : out)
      if (bmc::equal_ignoring_case(seen, name)) return out;  // a cycle
    const om::ClassEntry* entry = registry.find(name);
    const ClassDecl* decl = find(name);
    // The registry's spelling is preferred, then the declaration's, then the name as it was asked
    // for or written as a superclass.
    out.push_back(entry ? entry->name : decl ? decl->name : name);
    // A declared superclass takes precedence over the registered parent; a declaration that names
    // none falls back to the parent, and an empty name ends the loop.
    name = decl && !decl->superclass.empty() ? decl->superclass : entry ? entry->parent : "";
  }
  return out;
}

// Walks from the class towards the root and returns the first match, so a redeclaration hides the
// ancestor's. Classes that are only registered have no declaration and are passed over.
const FeatureDecl* Declarations::property(std::string_view cls, std::string_view name,
                                          const om::Registry& registry) const {
  for (const std::string& c : lineage(cls, registry))
    if (const ClassDecl* decl = find(c))
      if (const FeatureDecl* p = decl->property(name)) return p;
  return nullptr;
}

const MethodDecl* Declarations::method(std::string_view cls, std::string_view name,
                                       const om::Registry& registry) const {
  for (const std::string& c : lineage(cls, registry))
    if (const ClassDecl* decl = find(c))
      if (const MethodDecl* m = decl->method(name)) return m;
  return nullptr;
}

// The returned function keeps references to both arguments, which must outlive it. It looks them
// up on each call, so classes added later are seen. It gives the name as the nearest declaration
// spells it, or an empty string when no class in the lineage declares the property.
om::PropertySpelling property_spelling(const Declarations& declarations,
                                       const om::Registry& registry) {
  return [&declarations, &registry](std::string_view cls, std::string_view name) {
    const FeatureDecl* p = declarations.property(cls, name, registry);
    return p ? p->name : std::string();
  };
}

}  // namespace cimxml
