// The authorization policy: reading the file, and deciding a request (see
// cimxml/authorization.h).  A file is checked whole before any of it is
// taken, so a policy never stands half read.

#include "cimxml/authorization.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bmc/text.h"

namespace cimxml {

namespace {

using Rule = Policy::Rule;

struct Level {
  const char* word;  // in the file
  int level;
  const char* name;  // in messages, as IPMI names it
};

// Read in both directions: parse_rule() finds a level by its word, privilege_name() a name by its
// level. A level added here is accepted in files at once, but the list of words in parse_rule()'s
// error message is written out by hand.
constexpr Level kLevels[] = {
    {"callback", kCallback, "Callback"},         {"user", kUser, "User"},
    {"operator", kOperator, "Operator"},         {"administrator", kAdministrator, "Administrator"},
    {"oem", kOemProprietary, "OEM Proprietary"},
};

// The intrinsic operations of DSP0200, so that a misspelt one is refused
// rather than never matched.
constexpr const char* kIntrinsics[] = {"GetClass",
                                       "EnumerateClasses",
                                       "EnumerateClassNames",
                                       "GetInstance",
                                       "EnumerateInstances",
                                       "EnumerateInstanceNames",
                                       "ExecQuery",
                                       "Associators",
                                       "AssociatorNames",
                                       "References",
                                       "ReferenceNames",
                                       "GetProperty",
                                       "SetProperty",
                                       "CreateClass",
                                       "ModifyClass",
                                       "DeleteClass",
                                       "CreateInstance",
                                       "ModifyInstance",
                                       "DeleteInstance",
                                       "GetQualifier",
                                       "SetQualifier",
                                       "DeleteQualifier",
                                       "EnumerateQualifiers",
                                       "OpenEnumerateInstances",
                                       "OpenEnumerateInstancePaths",
                                       "OpenAssociatorInstances",
                                       "OpenAssociatorInstancePaths",
                                       "OpenReferenceInstances",
                                       "OpenReferenceInstancePaths",
                                       "OpenQueryInstances",
                                       "PullInstancesWithPath",
                                       "PullInstancePaths",
                                       "PullInstances",
                                       "CloseEnumeration",
                                       "EnumerationCount"};

using Condition = Policy::Condition;

om::Status error(std::string message) { return {CMPI_RC_ERR_FAILED, std::move(message)}; }

// The words of a line: separated by blanks, but for blanks within double
// quotes, which are dropped.  False for a quote left open.
bool words(std::string_view line, std::vector<std::string>& out) {
  std::string word;
  // in_word is kept apart from word being non-empty so that "" yields an empty field instead of
  // vanishing. Quotes may open in the middle of a word: key:Name="a b" becomes the single field
  // key:Name=a b.
  bool quoted = false, in_word = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (in_word) out.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) out.push_back(std::move(word));
  return !quoted;
}

// A CIM name: a letter or '_', then letters, digits and '_'.
bool is_name(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Applied to the value written in the rule, not to the request's: it decides whether holds()
// compares an argument in any case or exactly.
bool is_boolean_word(std::string_view s) {
  return bmc::equal_ignoring_case(s, "true") || bmc::equal_ignoring_case(s, "false");
}

// Returns an empty string on success and the error text otherwise, as parse_condition() and
// parse_rule() do. For "*" the rule is left as it was constructed.
std::string parse_operation(const std::string& field, Rule& rule) {
  if (field == "*") return {};
  if (field == "*()") {
    rule.operation = Rule::Operation::kAnyMethod;
    return {};
  }
  // The size test keeps a bare "()" from passing as a method without a name.
  // "RequestStateChange()" has 20 characters, of which the first 18 are stored as the name.
  if (field.size() > 2 && field.compare(field.size() - 2, 2, "()") == 0 &&
      is_name(std::string_view(field).substr(0, field.size() - 2))) {
    rule.operation = Rule::Operation::kMethod;
    rule.name = field.substr(0, field.size() - 2);
    return {};
  }
  for (const char* intrinsic : kIntrinsics) {
    if (bmc::equal_ignoring_case(field, intrinsic)) {
      rule.operation = Rule::Operation::kIntrinsic;
      // The table's spelling is stored, not the file's, so "getinstance" becomes "GetInstance".
      rule.name = intrinsic;
      return {};
    }
  }
  return "unknown operation '" + field +
         "' (an intrinsic operation such as GetInstance, a method call such as "
         "RequestStateChange(), *() or *)";
}

bool is_method_rule(const Rule& rule) {
  return rule.operation == Rule::Operation::kMethod ||
         rule.operation == Rule::Operation::kAnyMethod;
}

// NAME=VALUE: the name and the value, neither empty; false otherwise.
bool name_and_value(std::string_view text, Condition& c) {
  // The first '=' divides the field, so a value may hold further ones: "Name=a=b" gives the name
  // "Name" and the value "a=b". "Name=" is refused because nothing follows the sign.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || !is_name(text.substr(0, equals)) ||
      equals + 1 == text.size())
    return false;
  c.name = text.substr(0, equals);
  c.value = text.substr(equals + 1);
  return true;
}

// The text after `prefix` when the field starts with it, in any case.
std::optional<std::string_view> after(std::string_view field, std::string_view prefix) {
  if (field.size() < prefix.size() ||
      !bmc::equal_ignoring_case(field.substr(0, prefix.size()), prefix))
    return std::nullopt;
  return field.substr(prefix.size());
}

// Needs the rule's operation to be parsed already, since changes: and plain NAME=VALUE conditions
// are judged against it. The prefixed forms are tried first; a misspelt prefix falls through to
// the last branch and is refused there, because ':' cannot stand in a name. The rule gains the
// condition only when the whole field is good.
std::string parse_condition(const std::string& field, Rule& rule) {
  Condition c;
  if (auto key = after(field, "key:")) {
    c.kind = Condition::Kind::kKey;
    if (!name_and_value(*key, c)) return "unknown condition '" + field + "' (key:NAME=VALUE)";
  } else if (auto own = after(field, "own:")) {
    c.kind = Condition::Kind::kOwn;
    if (!is_name(*own)) return "unknown condition '" + field + "' (own:NAME)";
    c.name = *own;
  } else if (auto changes = after(field, "changes:")) {
    c.kind = Condition::Kind::kChanges;
    if (rule.operation != Rule::Operation::kIntrinsic ||
        !bmc::equal_ignoring_case(rule.name, "ModifyInstance"))
      return "the condition '" + field + "' applies to ModifyInstance only";
    std::string_view list = *changes;
    // The test is <= so that an empty name at the end is seen and refused. For "A," (size 2) the
    // first turn takes "A" and sets start to 2; the second finds an empty name. For "A,B" (size 3)
    // the second turn takes "B" and sets start to 4, which ends the loop. An empty list fails on
    // the first turn.
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t comma = std::min(list.find(',', start), list.size());
      if (!is_name(list.substr(start, comma - start)))
        return "unknown condition '" + field + "' (changes:NAME[,NAME...])";
      c.properties.emplace_back(list.substr(start, comma - start));
      start = comma + 1;
    }
  } else {
    if (!name_and_value(field, c))
      return "unknown condition '" + field +
             "' (NAME=VALUE, key:NAME=VALUE, own:NAME or changes:NAME[,NAME...])";
    if (!is_method_rule(rule)) return "the condition '" + field + "' applies to method calls only";
  }
  rule.conditions.push_back(std::move(c));
  return {};
}

// One line that is not blank; an error message otherwise.
std::string parse_rule(const std::vector<std::string>& f, Rule& rule) {
  if (f.size() < 3)
    return "expected PRIVILEGE OPERATION CLASS [CONDITION...], found " + std::to_string(f.size()) +
           (f.size() == 1 ? " field" : " fields");
  auto level = std::find_if(std::begin(kLevels), std::end(kLevels),
                            [&](const Level& l) { return bmc::equal_ignoring_case(l.word, f[0]); });
  if (level == std::end(kLevels))
    return "unknown privilege '" + f[0] + "' (callback, user, operator, administrator or oem)";
  rule.privilege = level->level;
  // The operation comes before the conditions because parse_condition() reads it to tell which
  // conditions the rule may carry.
  if (std::string problem = parse_operation(f[1], rule); !problem.empty()) return problem;
  if (f[2] != "*") {
    if (!is_name(f[2])) return "'" + f[2] + "' is not a class name (or *)";
    rule.cls = f[2];
  }
  for (std::size_t i = 3; i < f.size(); ++i)
    if (std::string problem = parse_condition(f[i], rule); !problem.empty()) return problem;
  // The condition that may read the instance is looked at last.
  std::stable_partition(rule.conditions.begin(), rule.conditions.end(),
                        [](const Condition& c) { return c.kind != Condition::Kind::kChanges; });
  return {};
}

// The method_call test keeps the two kinds of name apart: a rule for the method GetInstance() does
// not match the intrinsic GetInstance, nor the other way round.
bool operation_matches(const Rule& r, const Operation& op) {
  switch (r.operation) {
    case Rule::Operation::kAny:
      return true;
    case Rule::Operation::kAnyMethod:
      return op.method_call;
    case Rule::Operation::kMethod:
      return op.method_call && bmc::equal_ignoring_case(r.name, op.name);
    case Rule::Operation::kIntrinsic:
      return !op.method_call && bmc::equal_ignoring_case(r.name, op.name);
  }
  return false;
}

bool same_name(std::string_view a, std::string_view b) { return bmc::equal_ignoring_case(a, b); }

// The value of the key `name` of the instance the request addresses.
std::optional<std::string> key_value(const Operation& op, std::string_view name) {
  // The request may come without a way to read its keys; a key: or own: condition then finds no
  // value and does not hold.
  if (!op.keys) return std::nullopt;
  for (const auto& k : op.keys())
    if (same_name(k.name, name)) return k.text;
  return std::nullopt;
}

bool holds(const Condition& c, const Caller& caller, const Operation& op) {
  switch (c.kind) {
    case Condition::Kind::kArgument:
      // A boolean is read in any case, as the providers read one; every
      // other value exactly.
      return std::any_of(op.arguments.begin(), op.arguments.end(), [&](const auto& a) {
        // One matching argument is enough. A rule with Flag=true accepts "TRUE" as well, while
        // Mode=2 accepts "2" but not "02".
        return same_name(a.name, c.name) &&
               (is_boolean_word(c.value) ? same_name(a.text, c.value) : a.text == c.value);
      });
    case Condition::Kind::kKey:
      // An absent key gives nullopt, which equals no string. The key's name is matched in any
      // case, its value exactly.
      return key_value(op, c.name) == c.value;
    case Condition::Kind::kOwn:
      // Without the test for an empty account, a caller that has none would own an instance whose
      // key value is empty.
      return !caller.account.empty() && key_value(op, c.name) == caller.account;
    case Condition::Kind::kChanges: {
      // When the changed properties cannot be asked for, the condition fails, so the rule grants
      // nothing on a guess.
      if (!op.changed_properties) return false;
      const std::vector<std::string> changed = op.changed_properties();
      // Every changed property must be listed: with changes:A,B a request changing A holds, one
      // changing A and C does not. An empty list of changes holds, as all_of is true for an empty
      // range.
      return std::all_of(changed.begin(), changed.end(), [&](const std::string& p) {
        return std::any_of(c.properties.begin(), c.properties.end(),
                           [&](const std::string& allowed) { return same_name(p, allowed); });
      });
    }
  }
  return false;
}

// The tests run from cheap to costly, and all_of stops at the first condition that fails. As
// parse_rule() put the changes: conditions last, the instance is not read for a rule that an
// earlier condition rules out. A rule without a class fits any request; one with a class needs it
// among the request's classes, so it does not match a request that names none.
bool matches(const Rule& r, const Caller& caller, const Operation& op) {
  if (!operation_matches(r, op)) return false;
  if (!r.cls.empty() && std::none_of(op.classes.begin(), op.classes.end(), [&](const auto& c) {
        return bmc::equal_ignoring_case(c, r.cls);
      }))
    return false;
  return std::all_of(r.conditions.begin(), r.conditions.end(),
                     [&](const Condition& c) { return holds(c, caller, op); });
}

}  // namespace

// Names the first of the request's classes, though matches() looks at all of them. The text goes
// into the refusal messages, for example "method RequestStateChange of CIM_Fan".
std::string Operation::describe() const {
  const std::string of = classes.empty() ? "" : " of " + classes.front();
  return method_call ? "method " + name + of : name + of;
}

std::string privilege_name(int level) {
  for (const Level& l : kLevels)
    if (l.level == level) return l.name;
  // Reached for any level that is not in kLevels, so refusal() can name whatever privilege a login
  // has.
  return "no privilege";
}

om::Status Policy::load_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return error("cannot read authorization policy " + path + ": " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return error("cannot read authorization policy " + path);
  // An empty file arrives here as an empty text and is refused by load() as holding no rule.
  return load(text.str(), path);
}

// Rules gather in a local vector and replace rules_ in the last step, so any error leaves the
// policy loaded before in force. Parsing stops at the first bad line.
om::Status Policy::load(std::string_view text, std::string_view origin) {
  std::vector<Rule> rules;
  int line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank and comment lines are counted too, so the origin of a rule ("policy:3") is its real
    // place in the text.
    ++line_number;
    // The comment is cut off before the line is split into words, so a '#' within double quotes
    // ends the line as well.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Rule rule;
    rule.origin = std::string(origin) + ":" + std::to_string(line_number);
    std::vector<std::string> fields;
    if (!words(line, fields)) return error(rule.origin + ": a double quote is not closed");
    if (fields.empty()) continue;
    if (std::string problem = parse_rule(fields, rule); !problem.empty())
      return error(rule.origin + ": " + problem);
    rules.push_back(std::move(rule));
  }
  if (rules.empty())
    return error(std::string(origin) + ": holds no rule, so it would refuse every request");
  rules_ = std::move(rules);
  return {};
}

// Returns nullopt when the request is allowed, the message otherwise. The privilege needed is the
// lowest one among the matching rules, whatever their order: with "operator * *" and "user
// GetInstance *", GetInstance needs User and other operations need Operator. A rule can thus widen
// access but not take away what another grants.
std::optional<std::string> Policy::refusal(const Caller& caller, const Operation& op) const {
  int needed = kNoPrivilege;
  auto lowers = [&](const Rule& r) { return needed == kNoPrivilege || r.privilege < needed; };
  // The rules without a condition first: they decide most requests without
  // what a condition may have to read; a conditional rule is looked at only
  // when it could lower the privilege needed.
  for (const Rule& r : rules_)
    if (r.conditions.empty() && lowers(r) && matches(r, caller, op)) needed = r.privilege;
  // The comparison with kNoPrivilege comes first because needed still holds that value when no
  // rule matched; comparing the caller's level with it alone could let a request through that no
  // rule allows.
  if (needed != kNoPrivilege && caller.privilege >= needed) return std::nullopt;
  // needed carries over from the first pass, so a conditional rule that asks for as much as an
  // unconditional match, or more, is skipped without evaluating its conditions.
  for (const Rule& r : rules_)
    if (!r.conditions.empty() && lowers(r) && matches(r, caller, op)) needed = r.privilege;
  if (needed != kNoPrivilege && caller.privilege >= needed) return std::nullopt;
  if (needed == kNoPrivilege) return "access denied: no IPMI privilege allows " + op.describe();
  return "access denied: " + op.describe() + " needs the IPMI privilege " + privilege_name(needed) +
         "; this login has " + privilege_name(caller.privilege);
}

// Reports rules that name things the registration or the declarations do not know; it changes
// nothing in the policy. Rules for any class are passed over, as there is no class to check them
// against.
std::vector<std::string> Policy::problems(const om::Registry& registry,
                                          const Declarations* declarations) const {
  std::vector<std::string> out;
  for (const Rule& r : rules_) {
    if (r.cls.empty()) continue;
    if (!registry.find(r.cls)) {
      out.push_back(r.origin + ": class " + r.cls + " is not registered");
      // Without a registered class there are no keys or methods to compare with, so one message
      // stands for the rule.
      continue;
    }
    const auto& keys = registry.key_names(r.cls);
    for (const Condition& c : r.conditions) {
      // The names in argument and changes: conditions are not checked here, only those that have
      // to be keys.
      if (c.kind != Condition::Kind::kKey && c.kind != Condition::Kind::kOwn) continue;
      if (std::none_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return same_name(k, c.name); }))
        out.push_back(r.origin + ": " + c.name + " is not a key of class " + r.cls);
    }
    // Applies to rules naming one method; `declarations` may be null, which leaves this check out.
    if (declarations && r.operation == Rule::Operation::kMethod &&
        !declarations->method(r.cls, r.name, registry))
      out.push_back(r.origin + ": class " + r.cls + " declares no method " + r.name);
  }
  return out;
}

}  // namespace cimxml
