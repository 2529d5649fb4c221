// The MOF subset of class declarations (see cimxml/declarations.h): a small
// tokenizer and a recursive-descent reader.  A file is read as a whole
// before any of it is added.

#include "cimxml/declarations.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bmc/text.h"
#include "value_text.h"

namespace cimxml {

namespace {

struct Token {
  enum Kind { kEnd, kName, kLiteral, kPunct } kind = kEnd;
  std::string text;
  int line = 0;
};

struct Failure {
  int line;
  std::string message;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {}

  Token next() {
    skip_blanks_and_comments();
    Token t;
    t.line = line_;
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
      ++pos_;
      while (pos_ < s_.size() && s_[pos_] != '"') {
        if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
        if (s_[pos_] == '\n') ++line_;
        t.text += s_[pos_++];
      }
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

struct Qualifiers {
  bool key = false;
  bool embedded = false;
  bool in = true;
  bool out = false;
};

class Reader {
 public:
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

  // [Name, Name(literal), Name {literal, ...}, ...]
  Qualifiers qualifiers() {
    Qualifiers q;
    if (!at("[")) return q;
    advance();
    for (;;) {
      std::string qualifier = name("a qualifier name");
      bool value = true;
      if (at("(")) {
        advance();
        value = literal_is_true();
        expect(")");
      } else if (at("{")) {
        literal_is_true();  // an array value: nothing we keep
      }
      if (bmc::equal_ignoring_case(qualifier, "Key")) q.key = value;
      if (bmc::equal_ignoring_case(qualifier, "In")) q.in = value;
      if (bmc::equal_ignoring_case(qualifier, "Out")) q.out = value;
      // Their value names the embedded class: present means embedded.
      if (bmc::equal_ignoring_case(qualifier, "EmbeddedInstance") ||
          bmc::equal_ignoring_case(qualifier, "EmbeddedObject"))
        q.embedded = true;
      if (at("]")) break;
      expect(",");
    }
    advance();
    return q;
  }

  // A qualifier value or a default value: a literal (adjacent string
  // literals make one), a name (true, false, null) or a brace list of
  // literals; true when it is the word true.
  bool literal_is_true() {
    if (at("{")) {
      advance();
      while (!at("}")) {
        if (token_.kind != Token::kLiteral && token_.kind != Token::kName)
          fail("expected a literal in a qualifier's value list");
        advance();
        if (at(",")) advance();
      }
      advance();
      return false;
    }
    if (token_.kind != Token::kLiteral && token_.kind != Token::kName)
      fail("expected a value");
    bool is_true = token_.kind == Token::kName && bmc::equal_ignoring_case(token_.text, "true");
    const bool literal = token_.kind == Token::kLiteral;
    advance();
    while (literal && token_.kind == Token::kLiteral) advance();
    return is_true;
  }

  // A type: a CIM type name, or a class name followed by REF.
  void type(FeatureDecl& f) {
    std::string word = name("a type");
    if (token_.kind == Token::kName && bmc::equal_ignoring_case(token_.text, "REF")) {
      advance();
      f.type = CMPI_ref;
      f.reference_class = word;
      return;
    }
    auto t = type_from_name(word);
    if (!t || *t == CMPI_ref) fail("unknown type '" + word + "'");
    f.type = *t;
  }

  bool array_brackets() {
    if (!at("[")) return false;
    advance();
    expect("]");
    return true;
  }

  FeatureDecl parameter() {
    Qualifiers q = qualifiers();
    FeatureDecl p;
    type(p);
    p.name = name("a parameter name");
    p.array = array_brackets();
    p.in = q.in;
    p.out = q.out;
    p.embedded = q.embedded;
    return p;
  }

  ClassDecl read_class() {
    qualifiers();  // class qualifiers (Abstract, Description, ...) carry nothing we keep
    ClassDecl c;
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
      if (token_.kind == Token::kEnd) fail("class " + c.name + " is not closed");
      Qualifiers q = qualifiers();
      FeatureDecl f;
      type(f);
      f.name = name("a property or method name");
      if (at("(")) {
        if (f.type == CMPI_ref) fail("method " + f.name + " returns a reference");
        advance();
        MethodDecl m{f.name, f.type, {}};
        while (!at(")")) {
          m.parameters.push_back(parameter());
          if (!at(")")) expect(",");
        }
        advance();
        if (c.method(m.name)) fail("method " + m.name + " is declared twice");
        c.methods.push_back(std::move(m));
      } else {
        f.array = array_brackets();
        f.key = q.key;
        f.embedded = q.embedded;
        if (at("=")) {  // a default value: nothing we keep
          advance();
          literal_is_true();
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

om::Status Declarations::load_file(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    return {CMPI_RC_ERR_FAILED,
            "cannot read declaration file " + path + ": " + std::strerror(errno)};
  std::stringstream text;
  text << in.rdbuf();
  return add(text.str(), path);
}

om::Status Declarations::add(std::string_view text, std::string_view origin) {
  std::vector<ClassDecl> read;
  try {
    read = Reader(text, origin).read_all();
  } catch (const Failure& f) {
    return {CMPI_RC_ERR_FAILED,
            std::string(origin) + ":" + std::to_string(f.line) + ": " + f.message};
  }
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

std::vector<std::string> Declarations::lineage(std::string_view cls,
                                               const om::Registry& registry) const {
  std::vector<std::string> out;
  std::string name(cls);
  while (!name.empty()) {
    for (const std::string& seen : out)
      if (bmc::equal_ignoring_case(seen, name)) return out;  // a cycle
    const om::ClassEntry* entry = registry.find(name);
    const ClassDecl* decl = find(name);
    out.push_back(entry ? entry->name : decl ? decl->name : name);
    name = decl && !decl->superclass.empty() ? decl->superclass : entry ? entry->parent : "";
  }
  return out;
}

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

}  // namespace cimxml
