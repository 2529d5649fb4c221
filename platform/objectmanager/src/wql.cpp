// WQL parsing and evaluation (see wql.h): a tokenizer, a recursive-descent
// parser into a small tree, and its evaluation against an instance through
// the instance's own function table.

#include "wql.h"

#include <cmpimacs.h>
#include <strings.h>

#include <charconv>
#include <optional>
#include <vector>

namespace om::detail {

// Turns WQL text into a tree and tests instances against it. parse_wql splits the text into
// tokens, which Parser reads once from front to back, with one method for each level of
// precedence: disjunction, conjunction, factor, comparison. The result holds the class name and
// the condition, if there is one; matches evaluates that condition but leaves the class to its
// caller. Errors travel as a null result plus a text, and the first text set is the one kept.
enum class Op { kEq, kNe, kLt, kGt, kLe, kGe };

// A node of the condition tree, not changed once it is built. kCompare uses property, op, literal
// and quoted, kIsNull uses property and negated, and the other kinds use just their children.
struct WqlCondition {
  enum class Kind { kAnd, kOr, kNot, kCompare, kIsNull } kind;
  std::shared_ptr<const WqlCondition> left, right;  // kAnd, kOr; kNot uses left
  std::string property;
  Op op = Op::kEq;
  std::string literal;
  bool quoted = false;   // a quoted text never reads as a number
  bool negated = false;  // IS NOT NULL
};

namespace {

// For kText the text comes without its quotes.
struct Token {
  enum class Type { kWord, kText, kOperator, kOpen, kClose, kComma, kStar, kEnd } type;
  std::string text;
};

bool is_operator_char(char c) { return c == '=' || c == '<' || c == '>' || c == '!'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits without judging the grammar. The list always ends in a kEnd token, which Parser relies on
// to stop.
std::optional<std::vector<Token>> tokenize(std::string_view s, std::string* error) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (is_blank(c)) {
      ++i;
    } else if (c == '(' || c == ')' || c == ',' || c == '*') {
      out.push_back({c == '('   ? Token::Type::kOpen
                     : c == ')' ? Token::Type::kClose
                     : c == ',' ? Token::Type::kComma
                                : Token::Type::kStar,
                     std::string(1, c)});
      ++i;
    } else if (c == '\'' || c == '"') {
      // The text ends at the next quote of the same sort and there are no escapes, so the other
      // sort may stand inside: "it's" reads as it's.
      std::size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos) {
        *error = "a quoted text is not closed";
        return std::nullopt;
      }
      out.push_back({Token::Type::kText, std::string(s.substr(i + 1, end - i - 1))});
      i = end + 1;
    } else if (is_operator_char(c)) {
      // Two operator characters in a row make one token, right or wrong: "=<" becomes a token that
      // op_of then refuses. In "a=-5" the minus is no operator character, so the word -5 follows
      // the "=".
      std::size_t n = i + 1 < s.size() && is_operator_char(s[i + 1]) ? 2 : 1;
      out.push_back({Token::Type::kOperator, std::string(s.substr(i, n))});
      i += n;
    } else {
      std::size_t end = i;
      // A star does not end a word, although it is a token of its own at the start of one.
      while (end < s.size() && !is_blank(s[end]) && !is_operator_char(s[end]) && s[end] != '(' &&
             s[end] != ')' && s[end] != ',' && s[end] != '\'' && s[end] != '"')
        ++end;
      out.push_back({Token::Type::kWord, std::string(s.substr(i, end - i))});
      i = end;
    }
  }
  out.push_back({Token::Type::kEnd, ""});
  return out;
}

// Keywords are plain words compared without case. A quoted 'AND' is kText and so never a keyword.
bool keyword(const Token& t, const char* word) {
  return t.type == Token::Type::kWord && strcasecmp(t.text.c_str(), word) == 0;
}

std::optional<Op> op_of(const std::string& text) {
  if (text == "=") return Op::kEq;
  if (text == "<>" || text == "!=") return Op::kNe;
  if (text == "<") return Op::kLt;
  if (text == ">") return Op::kGt;
  if (text == "<=") return Op::kLe;
  if (text == ">=") return Op::kGe;
  return std::nullopt;
}

// The operator that reads the same with its sides swapped.
Op mirrored(Op op) {
  switch (op) {
    case Op::kLt:
      return Op::kGt;
    case Op::kGt:
      return Op::kLt;
    case Op::kLe:
      return Op::kGe;
    case Op::kGe:
      return Op::kLe;
    default:
      return op;
  }
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, std::string* error) : t_(std::move(tokens)), error_(error) {}

  std::unique_ptr<WqlQuery> query() {
    if (!keyword(next(), "SELECT")) return fail("the query does not start with SELECT");
    if (peek().type == Token::Type::kStar) {
      next();
    } else {
      do {
        // "SELECT FROM X" passes this test with FROM taken as a property, and then fails below
        // because X is not FROM. The names are checked for form only and not kept.
        if (next().type != Token::Type::kWord) return fail("SELECT names no property");
      } while (peek().type == Token::Type::kComma && (next(), true));
    }
    if (!keyword(next(), "FROM")) return fail("FROM is missing");
    const Token& cls = next();
    if (cls.type != Token::Type::kWord) return fail("FROM names no class");
    auto q = std::make_unique<WqlQuery>();
    q->from_class = cls.text;
    if (keyword(peek(), "WHERE")) {
      next();
      q->where = disjunction();
      if (!q->where) return nullptr;
    }
    // Whatever is left over is an error, so a valid start followed by stray words is not accepted.
    if (peek().type != Token::Type::kEnd) return fail("unexpected '" + peek().text + "'");
    return q;
  }

 private:
  using Node = std::shared_ptr<const WqlCondition>;

  const Token& peek() const { return t_[at_]; }
  // Stays on the last token, kEnd, instead of running past it, so the parser can ask for more at
  // the end of the text and get a plain error.
  const Token& next() { return t_[at_ < t_.size() - 1 ? at_++ : at_]; }
  std::nullptr_t fail(std::string why) {
    // Only the first reason is kept, the one nearest to the actual mistake.
    if (error_->empty()) *error_ = std::move(why);
    return nullptr;
  }

  Node join(WqlCondition::Kind kind, Node left, Node right) {
    auto n = std::make_shared<WqlCondition>();
    n->kind = kind;
    n->left = std::move(left);
    n->right = std::move(right);
    return n;
  }

  // OR is the loosest level: "a = 1 OR b = 2 AND c = 3" becomes OR(a = 1, AND(b = 2, c = 3)).
  // Equal operators group from the left.
  Node disjunction() {
    Node left = conjunction();
    while (left && keyword(peek(), "OR")) {
      next();
      Node right = conjunction();
      if (!right) return nullptr;
      left = join(WqlCondition::Kind::kOr, left, right);
    }
    return left;
  }

  Node conjunction() {
    Node left = factor();
    while (left && keyword(peek(), "AND")) {
      next();
      Node right = factor();
      if (!right) return nullptr;
      left = join(WqlCondition::Kind::kAnd, left, right);
    }
    return left;
  }

  Node factor() {
    if (keyword(peek(), "NOT")) {
      next();
      // NOT takes just the next factor: "NOT a = 1 AND b = 2" negates only the first comparison.
      // Calling factor again allows a repeated NOT.
      Node inner = factor();
      return inner ? join(WqlCondition::Kind::kNot, inner, nullptr) : nullptr;
    }
    if (peek().type == Token::Type::kOpen) {
      next();
      // Parentheses start again at the loosest level; they leave no node of their own in the tree.
      Node inner = disjunction();
      if (!inner) return nullptr;
      if (next().type != Token::Type::kClose) return fail("a parenthesis is not closed");
      return inner;
    }
    return comparison();
  }

  Node comparison() {
    const Token first = next();
    if (first.type != Token::Type::kWord && first.type != Token::Type::kText)
      return fail("a condition must start with a property or a literal");
    auto n = std::make_shared<WqlCondition>();
    // Only an unquoted word can be tested with IS. A quoted text goes on and fails for lack of an
    // operator.
    if (first.type == Token::Type::kWord && keyword(peek(), "IS")) {
      next();
      n->kind = WqlCondition::Kind::kIsNull;
      n->property = first.text;
      if (keyword(peek(), "NOT")) {
        next();
        n->negated = true;
      }
      if (!keyword(next(), "NULL")) return fail("IS must be followed by [NOT] NULL");
      return n;
    }
    const Token op = next();
    auto parsed = op.type == Token::Type::kOperator ? op_of(op.text) : std::nullopt;
    if (!parsed) return fail("a comparison operator is missing after '" + first.text + "'");
    const Token second = next();
    if (second.type != Token::Type::kWord && second.type != Token::Type::kText)
      return fail("a comparison needs a value after '" + op.text + "'");
    n->kind = WqlCondition::Kind::kCompare;
    // The property is the unquoted side that is not a literal; on the
    // right it is read as "literal op property".
    const bool property_left = first.type == Token::Type::kWord && !is_literal(first.text);
    // Example: in "5 < Speed" the first word is a literal, so Speed is the property and the
    // operator is mirrored, giving Speed > 5. In "A = B" the left word is the property and B is
    // taken as unquoted text, not as a second property.
    const Token& property = property_left ? first : second;
    const Token& literal = property_left ? second : first;
    // Refuses two literals, such as "1 = 2" or "'a' = 'b'".
    if (property.type != Token::Type::kWord || is_literal(property.text))
      return fail("a comparison names no property");
    n->property = property.text;
    n->op = property_left ? *parsed : mirrored(*parsed);
    n->literal = literal.text;
    n->quoted = literal.type == Token::Type::kText;
    return n;
  }

  // Words that are values rather than property names.
  static bool is_literal(const std::string& word) {
    if (word.empty()) return true;
    const char c = word[0];
    // A sign, a digit or a point at the start is enough; whether the word is really a number is
    // decided by number_of at evaluation.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' ||
           strcasecmp(word.c_str(), "TRUE") == 0 || strcasecmp(word.c_str(), "FALSE") == 0;
  }

  std::vector<Token> t_;
  std::size_t at_ = 0;
  std::string* error_;
};

// ---- evaluation --------------------------------------------------------------

std::optional<double> number_of(const std::string& text) {
  std::string_view s = text;
  bool negative = false;
  // The sign is taken off by hand, as from_chars accepts no plus and its hexadecimal form has no
  // prefix. "-0x10" thus becomes 10 read in base 16, negated to -16.
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
    // The whole text has to be used up: "12abc" is no number, and neither is a value too large for
    // the type.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -static_cast<double>(v) : static_cast<double>(v);
  }
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

template <class T>
bool compare(const T& a, const T& b, Op op) {
  // Everything is built from == and <, so > is tested as b < a and <= as not b < a.
  switch (op) {
    case Op::kEq:
      return a == b;
    case Op::kNe:
      return !(a == b);
    case Op::kLt:
      return a < b;
    case Op::kGt:
      return b < a;
    case Op::kLe:
      return !(b < a);
    case Op::kGe:
      return !(a < b);
  }
  return false;
}

// Puts booleans, integers and reals on one scale so that a single comparison serves them all. An
// empty result means the property is not numeric and is compared as text.
std::optional<double> numeric_value(const CMPIData& d) {
  switch (d.type) {
    case CMPI_boolean:
      return d.value.boolean ? 1.0 : 0.0;
    case CMPI_uint8:
      return d.value.uint8;
    case CMPI_sint8:
      return d.value.sint8;
    case CMPI_uint16:
      return d.value.uint16;
    case CMPI_sint16:
      return d.value.sint16;
    case CMPI_uint32:
      return d.value.uint32;
    case CMPI_sint32:
      return d.value.sint32;
    case CMPI_uint64:
      return static_cast<double>(d.value.uint64);
    case CMPI_sint64:
      return static_cast<double>(d.value.sint64);
    case CMPI_real32:
      return d.value.real32;
    case CMPI_real64:
      return d.value.real64;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> text_value(const CMPIData& d) {
  if (d.type == CMPI_string && d.value.string) {
    const char* p = CMGetCharPtr(d.value.string);
    if (p) return std::string(p);
  }
  if (d.type == CMPI_char16) return std::string(1, static_cast<char>(d.value.char16));
  return std::nullopt;
}

// Says whether there is a value to compare; a stored null and a missing name both answer false.
bool holds(const CMPIData& d) {
  return !(d.state & (CMPI_nullValue | CMPI_notFound)) && d.type != CMPI_null;
}

bool compare_property(const WqlCondition& c, const CMPIInstance* inst) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = CMGetProperty(inst, c.property.c_str(), &rc);
  // A missing, null or array property makes the comparison false whatever the operator. "a <> 1"
  // is therefore false for a null a, while "NOT a = 1" is true.
  if (rc.rc != CMPI_RC_OK || !holds(d) || (d.type & CMPI_ARRAY)) return false;
  if (auto value = numeric_value(d)) {
    // A quoted literal never matches a numeric property: Speed = '5' is false even when Speed is
    // 5.
    std::optional<double> literal = c.quoted ? std::nullopt : number_of(c.literal);
    // TRUE and FALSE become 1 and 0 for boolean properties only. A boolean can also be compared
    // with the plain numbers 1 and 0.
    if (!literal && d.type == CMPI_boolean && !c.quoted) {
      if (strcasecmp(c.literal.c_str(), "TRUE") == 0) literal = 1.0;
      if (strcasecmp(c.literal.c_str(), "FALSE") == 0) literal = 0.0;
    }
    return literal && compare(*value, *literal, c.op);
  }
  auto text = text_value(d);
  if (!text) return false;
  const int order = strcasecmp(text->c_str(), c.literal.c_str());
  // strcasecmp gives a sign, so comparing it with 0 applies the operator: for "abc" < "ABD" the
  // order is negative and kLt holds. Case never counts.
  return compare(order, 0, c.op);
}

bool evaluate(const WqlCondition& c, const CMPIInstance* inst) {
  switch (c.kind) {
    case WqlCondition::Kind::kAnd:
      return evaluate(*c.left, inst) && evaluate(*c.right, inst);
    case WqlCondition::Kind::kOr:
      return evaluate(*c.left, inst) || evaluate(*c.right, inst);
    case WqlCondition::Kind::kNot:
      return !evaluate(*c.left, inst);
    case WqlCondition::Kind::kIsNull: {
      CMPIStatus rc{CMPI_RC_OK, nullptr};
      CMPIData d = CMGetProperty(inst, c.property.c_str(), &rc);
      // A property the instance cannot give counts as null, the same as one that is there without
      // a value.
      const bool null = rc.rc != CMPI_RC_OK || !holds(d);
      return c.negated ? !null : null;
    }
    case WqlCondition::Kind::kCompare:
      return compare_property(c, inst);
  }
  return false;
}

}  // namespace

bool WqlQuery::matches(const CMPIInstance* instance) const {
  // No instance never matches, not even a query without a WHERE clause, which otherwise matches
  // everything.
  if (!instance) return false;
  return !where || evaluate(*where, instance);
}

std::unique_ptr<WqlQuery> parse_wql(std::string_view text, std::string* error) {
  std::string ignored;
  std::string* why = error ? error : &ignored;
  // Parser::fail writes only into an empty text, so a message left from an earlier call has to be
  // cleared first.
  why->clear();
  auto tokens = tokenize(text, why);
  if (!tokens) return nullptr;
  return Parser(std::move(*tokens), why).query();
}

}  // namespace om::detail
