// Authorization at the object manager's door: what a login may ask, by the
// IPMI privilege its user holds, kept as a policy file a site can change
// (cimomd reads /etc/cimom/authorization under the system root).
//
// One rule a line, '#' starts a comment:
//
//   # privilege    operation                  class                     condition
//   user           GetInstance                *
//   user           ShowRoles()                CIM_RoleBasedAuthorizationService
//   user           ManageTime()               CIM_TimeService           GetRequest=true
//   callback       ModifyInstance             CIM_Account               own-password
//   operator       RequestPowerStateChange()  CIM_PowerManagementService
//   administrator  *                          *
//
//   privilege  callback, user, operator, administrator or oem: the lowest
//              IPMI privilege the rule gives the operation to; the levels
//              are ordered as IPMI numbers them (callback 1 ... oem 5), and
//              a higher one has what the lower ones have;
//   operation  an intrinsic operation of DSP0200 (GetInstance,
//              ModifyInstance, ...), a method call written with
//              parentheses (RequestStateChange()), "*()" for any method
//              call, or "*" for any operation;
//   class      the class the request addresses, or one of its ancestors in
//              the registration; "*" for any class, or none;
//   condition  optional: NAME=VALUE, a method call's input argument NAME
//              holds VALUE (true or false for a boolean, in any case;
//              other values exactly); own-password, a ModifyInstance of the
//              caller's own account that changes no property but
//              UserPassword: its property list names no other, or, sent
//              without one (as clients that send the whole instance do),
//              its instance's other properties but the keys hold the
//              values the account has, which is read first to see.
//
// Names compare without regard to case, as CIM names do.  A request is
// allowed when a rule matches it whose privilege the login's reaches;
// otherwise it is refused, and the refusal names the lowest privilege of a
// matching rule.  An operation no rule matches is refused to everyone.  A
// file that cannot be read, holds no rule, or has a line that is not a rule
// is refused as a whole, with the line named.
#ifndef CIMXML_AUTHORIZATION_H
#define CIMXML_AUTHORIZATION_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cimxml/declarations.h"
#include "om/registry.h"
#include "om/status.h"

namespace cimxml {

// The IPMI privilege levels.
enum Privilege : int {
  kNoPrivilege = 0,
  kCallback = 1,
  kUser = 2,
  kOperator = 3,
  kAdministrator = 4,
  kOemProprietary = 5,
};

// Who sent a request, as the login found them.
struct Caller {
  std::string user = {};         // the principal the providers are given
  int privilege = kNoPrivilege;  // the user's IPMI privilege
  std::string account = {};      // the Name key of the user's own CIM_Account; empty: unknown
};

// What a request asks, as far as a policy looks at it.
struct Operation {
  struct Argument {
    std::string name;
    std::string text;  // a scalar value in its DSP0201 text form
  };

  std::string name;          // the intrinsic operation, or the method called
  bool method_call = false;  // an extrinsic method call
  // The class the request addresses, then its ancestors; empty when it
  // addresses none.
  std::vector<std::string> classes;
  // A method call's input arguments that hold a scalar value.
  std::vector<Argument> arguments;
  // ModifyInstance: the Name key of the instance to change, and what gives
  // the properties the request would change beside the keys: those its
  // property list names, else those of its instance whose value is not the
  // current one (which it reads, so it is asked only when a rule needs it).
  std::string target_name;
  std::function<std::vector<std::string>()> changed_properties;

  // "ModifyInstance of CIM_Account", "method ShowRoles of CIM_...".
  std::string describe() const;
};

// The IPMI name of a privilege level ("Administrator"); "no privilege" for
// a level that has none.
std::string privilege_name(int level);

class Policy {
 public:
  // Reads a policy file; on error the policy is left as it was, and the
  // message names the file and, for a bad line, the line.
  om::Status load_file(const std::string& path);
  om::Status load(std::string_view text, std::string_view origin);

  std::size_t rules() const { return rules_.size(); }

  // Empty when the caller may; otherwise the refusal's message, which names
  // the privilege the operation needs.
  std::optional<std::string> refusal(const Caller& caller, const Operation& op) const;

  // Rules that can never match on this object manager: a class that is not
  // registered, or a method that neither the class nor its ancestors
  // declare (checked only when `declarations` is given).  One message each,
  // naming the line.
  std::vector<std::string> problems(const om::Registry& registry,
                                    const Declarations* declarations) const;

  // One line of the file.
  struct Rule {
    enum class Operation { kAny, kAnyMethod, kMethod, kIntrinsic };
    enum class Condition { kNone, kArgument, kOwnPassword };
    int privilege = kNoPrivilege;
    Operation operation = Operation::kAny;
    std::string name;  // of the method or intrinsic operation
    std::string cls;   // empty: any
    Condition condition = Condition::kNone;
    std::string argument, value;  // kArgument
    std::string origin;           // "file:line"
  };

 private:
  std::vector<Rule> rules_;
};

}  // namespace cimxml

#endif  // CIMXML_AUTHORIZATION_H
