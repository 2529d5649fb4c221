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

constexpr const char* kOwnPassword = "own-password";
constexpr const char* kPasswordProperty = "UserPassword";

om::Status error(std::string message) { return {CMPI_RC_ERR_FAILED, std::move(message)}; }

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// A CIM name: a letter or '_', then letters, digits and '_'.
bool is_name(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool is_boolean_word(std::string_view s) { return bmc::equal_ignoring_case(s, "true") || bmc::equal_ignoring_case(s, "false"); }

std::string parse_operation(const std::string& field, Rule& rule) {
  if (field == "*") return {};
  if (field == "*()") {
    rule.operation = Rule::Operation::kAnyMethod;
    return {};
  }
  if (field.size() > 2 && field.compare(field.size() - 2, 2, "()") == 0 &&
      is_name(std::string_view(field).substr(0, field.size() - 2))) {
    rule.operation = Rule::Operation::kMethod;
    rule.name = field.substr(0, field.size() - 2);
    return {};
  }
  for (const char* intrinsic : kIntrinsics) {
    if (bmc::equal_ignoring_case(field, intrinsic)) {
      rule.operation = Rule::Operation::kIntrinsic;
      rule.name = intrinsic;
      return {};
    }
  }
  return "unknown operation '" + field +
         "' (an intrinsic operation such as GetInstance, a method call such as "
         "RequestStateChange(), *() or *)";
}

std::string parse_condition(const std::string& field, Rule& rule) {
  if (bmc::equal_ignoring_case(field, kOwnPassword)) {
    if (rule.operation != Rule::Operation::kIntrinsic || !bmc::equal_ignoring_case(rule.name, "ModifyInstance"))
      return std::string(kOwnPassword) + " applies to ModifyInstance only";
    rule.condition = Rule::Condition::kOwnPassword;
    return {};
  }
  const std::size_t equals = field.find('=');
  if (equals == std::string::npos || !is_name(std::string_view(field).substr(0, equals)) ||
      equals + 1 == field.size())
    return "unknown condition '" + field + "' (NAME=VALUE or " + kOwnPassword + ")";
  if (rule.operation != Rule::Operation::kMethod && rule.operation != Rule::Operation::kAnyMethod)
    return "the condition '" + field + "' applies to method calls only";
  rule.condition = Rule::Condition::kArgument;
  rule.argument = field.substr(0, equals);
  rule.value = field.substr(equals + 1);
  return {};
}

// One line that is not blank; an error message otherwise.
std::string parse_rule(const std::vector<std::string>& f, Rule& rule) {
  if (f.size() != 3 && f.size() != 4)
    return "expected PRIVILEGE OPERATION CLASS [CONDITION], found " + std::to_string(f.size()) +
           (f.size() == 1 ? " field" : " fields");
  auto level = std::find_if(std::begin(kLevels), std::end(kLevels),
                            [&](const Level& l) { return bmc::equal_ignoring_case(l.word, f[0]); });
  if (level == std::end(kLevels))
    return "unknown privilege '" + f[0] + "' (callback, user, operator, administrator or oem)";
  rule.privilege = level->level;
  if (std::string problem = parse_operation(f[1], rule); !problem.empty()) return problem;
  if (f[2] != "*") {
    if (!is_name(f[2])) return "'" + f[2] + "' is not a class name (or *)";
    rule.cls = f[2];
  }
  return f.size() == 4 ? parse_condition(f[3], rule) : std::string();
}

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

bool condition_holds(const Rule& r, const Caller& caller, const Operation& op) {
  switch (r.condition) {
    case Rule::Condition::kNone:
      return true;
    case Rule::Condition::kArgument:
      // A boolean is read in any case, as the providers read one; every
      // other value exactly.
      return std::any_of(op.arguments.begin(), op.arguments.end(), [&](const auto& a) {
        return bmc::equal_ignoring_case(a.name, r.argument) &&
               (is_boolean_word(r.value) ? bmc::equal_ignoring_case(a.text, r.value) : a.text == r.value);
      });
    case Rule::Condition::kOwnPassword: {
      if (caller.account.empty() || op.target_name != caller.account || !op.changed_properties)
        return false;
      const std::vector<std::string> changed = op.changed_properties();
      return std::all_of(changed.begin(), changed.end(),
                         [](const std::string& p) { return bmc::equal_ignoring_case(p, kPasswordProperty); });
    }
  }
  return false;
}

bool matches(const Rule& r, const Caller& caller, const Operation& op) {
  if (!operation_matches(r, op)) return false;
  if (!r.cls.empty() && std::none_of(op.classes.begin(), op.classes.end(),
                                     [&](const auto& c) { return bmc::equal_ignoring_case(c, r.cls); }))
    return false;
  return condition_holds(r, caller, op);
}

}  // namespace

std::string Operation::describe() const {
  const std::string of = classes.empty() ? "" : " of " + classes.front();
  return method_call ? "method " + name + of : name + of;
}

std::string privilege_name(int level) {
  for (const Level& l : kLevels)
    if (l.level == level) return l.name;
  return "no privilege";
}

om::Status Policy::load_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return error("cannot read authorization policy " + path + ": " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return error("cannot read authorization policy " + path);
  return load(text.str(), path);
}

om::Status Policy::load(std::string_view text, std::string_view origin) {
  std::vector<Rule> rules;
  int line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string> fields = words(line);
    if (fields.empty()) continue;
    Rule rule;
    rule.origin = std::string(origin) + ":" + std::to_string(line_number);
    if (std::string problem = parse_rule(fields, rule); !problem.empty())
      return error(rule.origin + ": " + problem);
    rules.push_back(std::move(rule));
  }
  if (rules.empty())
    return error(std::string(origin) + ": holds no rule, so it would refuse every request");
  rules_ = std::move(rules);
  return {};
}

std::optional<std::string> Policy::refusal(const Caller& caller, const Operation& op) const {
  int needed = kNoPrivilege;
  auto lowers = [&](const Rule& r) { return needed == kNoPrivilege || r.privilege < needed; };
  // The rules without a condition first: they decide most requests without
  // what a condition may have to read; a conditional rule is looked at only
  // when it could lower the privilege needed.
  for (const Rule& r : rules_)
    if (r.condition == Rule::Condition::kNone && lowers(r) && matches(r, caller, op))
      needed = r.privilege;
  if (needed != kNoPrivilege && caller.privilege >= needed) return std::nullopt;
  for (const Rule& r : rules_)
    if (r.condition != Rule::Condition::kNone && lowers(r) && matches(r, caller, op))
      needed = r.privilege;
  if (needed != kNoPrivilege && caller.privilege >= needed) return std::nullopt;
  if (needed == kNoPrivilege) return "access denied: no IPMI privilege allows " + op.describe();
  return "access denied: " + op.describe() + " needs the IPMI privilege " + privilege_name(needed) +
         "; this login has " + privilege_name(caller.privilege);
}

std::vector<std::string> Policy::problems(const om::Registry& registry,
                                          const Declarations* declarations) const {
  std::vector<std::string> out;
  for (const Rule& r : rules_) {
    if (r.cls.empty()) continue;
    if (!registry.find(r.cls))
      out.push_back(r.origin + ": class " + r.cls + " is not registered");
    else if (declarations && r.operation == Rule::Operation::kMethod &&
             !declarations->method(r.cls, r.name, registry))
      out.push_back(r.origin + ": class " + r.cls + " declares no method " + r.name);
  }
  return out;
}

}  // namespace cimxml
