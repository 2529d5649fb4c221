// Authorization at the object manager's door: what a login may ask, by the
// IPMI privilege its user holds, kept as a policy file a site can change
// (cimomd reads /etc/cimom/authorization under the system root).
//
// One rule a line, '#' starts a comment:
//
//   # privilege    operation                  class                     conditions
//   user           GetInstance                *
//   user           ShowRoles()                CIM_RoleBasedAuthorizationService
//   user           ManageTime()               CIM_TimeService           GetRequest=true
//   callback       ModifyInstance             CIM_Account               own:Name
//   changes:UserPassword operator       ChangeBootOrder()          CIM_BootConfigSetting
//   key:InstanceID=HostBootConfigSetting administrator  *                          *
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
//   conditions none or more, all of which must hold:
//              NAME=VALUE, a method call's input argument NAME holds VALUE
//              (true or false for a boolean, in any case; other values
//              exactly);
//              key:NAME=VALUE, the instance the request addresses (a method
//              call's target, the instance name of GetInstance,
//              DeleteInstance, ModifyInstance, Associators, ...) has the key
//              NAME, whose value is exactly VALUE, so that a rule can cover
//              some instances of a class and not others;
//              own:NAME, that instance's key NAME holds the caller's own
//              account (Caller::account);
//              changes:NAME[,NAME...], a ModifyInstance that changes no
//              property but those named: its property list names no other,
//              or, sent without one (as clients that send the whole
//              instance do), its instance's other properties but the keys
//              hold the values the instance has, which is read first to see.
//              A VALUE holding blanks is written in double quotes
//              (key:Name="Host Power Management Service").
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
  // The key value that names the user's own account, as the policy's own:
  // condition compares it; empty: unknown.
  std::string account = {};
};

// What a request asks, as far as a policy looks at it.
struct Operation {
  // A named scalar value in its DSP0201 text form: a method call's argument,
  // or a key of the instance addressed.
  struct Argument {
    std::string name;
    std::string text;
  };

  std::string name;          // the intrinsic operation, or the method called
  bool method_call = false;  // an extrinsic method call
  // The class the request addresses, then its ancestors; empty when it
  // addresses none.
  std::vector<std::string> classes;
  // A method call's input arguments that hold a scalar value.
  std::vector<Argument> arguments;
  // What gives the keys of the instance the request addresses, with a text
  // value (none when it addresses a class, or none); asked only when a rule
  // needs them.
  std::function<std::vector<Argument>()> keys;
  // ModifyInstance: what gives the properties the request would change
  // beside the keys: those its property list names, else those of its
  // instance whose value is not the current one (which it reads, so it is
  // asked only when a rule needs it).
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
  // registered, a key condition on a property that is not one of the
  // class's keys, or a method that neither the class nor its ancestors
  // declare (checked only when `declarations` is given).  One message each,
  // naming the line.
  std::vector<std::string> problems(const om::Registry& registry,
                                    const Declarations* declarations) const;

  // One condition of a rule.
  struct Condition {
    enum class Kind { kArgument, kKey, kOwn, kChanges };
    Kind kind = Kind::kArgument;
    std::string name;                     // the argument or key; empty for kChanges
    std::string value;                    // kArgument, kKey
    std::vector<std::string> properties;  // kChanges
  };

  // One line of the file.
  struct Rule {
    enum class Operation { kAny, kAnyMethod, kMethod, kIntrinsic };
    int privilege = kNoPrivilege;
    Operation operation = Operation::kAny;
    std::string name;  // of the method or intrinsic operation
    std::string cls;   // empty: any
    // All must hold; a changes: condition last, as it may read the
    // instance.
    std::vector<Condition> conditions;
    std::string origin;  // "file:line"
  };

 private:
  std::vector<Rule> rules_;
};

}  // namespace cimxml

#endif  // CIMXML_AUTHORIZATION_H
