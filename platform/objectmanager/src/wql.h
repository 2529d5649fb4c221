// WQL, as indication filters use it: which indications a subscription
// receives.
//
//   SELECT * | Prop [, Prop ...] FROM Class [WHERE condition]
//
// A condition combines comparisons with AND, OR, NOT and parentheses;
// a comparison is "Prop op literal" or "literal op Prop" with op one of
// = <> != < > <= >=, or "Prop IS [NOT] NULL".  Literals are numbers
// (decimal, 0x hexadecimal, or with a fraction), quoted texts ('...' or
// "..."), TRUE and FALSE, and bare words such as 01:0e (a text up to the
// next blank, parenthesis, comma or operator).  Keywords ignore case.
//
// Evaluation: a numeric or boolean property compares by value with a
// literal that reads as a number or a boolean; everything else compares as
// text, ignoring case (filters spell hexadecimal elements in either case).
// A comparison with a property that is missing or null is false.
#ifndef OM_SRC_WQL_H
#define OM_SRC_WQL_H

#include <cmpift.h>

#include <memory>
#include <string>
#include <string_view>

namespace om::detail {

struct WqlCondition;

struct WqlQuery {
  std::string from_class;
  std::shared_ptr<const WqlCondition> where;  // null: every instance

  // True when the instance satisfies the WHERE condition.
  bool matches(const CMPIInstance* instance) const;
};

// The query, or nullptr with the reason in *error.
std::unique_ptr<WqlQuery> parse_wql(std::string_view text, std::string* error);

}  // namespace om::detail

#endif  // OM_SRC_WQL_H
