// Pieces the account and role classes share: property kinds the
// framework's do not cover (texts published even when empty, properties
// published without a value, lists of owned texts, properties that follow
// the password-encryption build feature), and small readers of object
// paths and method arguments.

#ifndef ACCOUNTS_ACCOUNTSCOMMON_H
#define ACCOUNTS_ACCOUNTSCOMMON_H

#include <strings.h>

#include <string>

#include "ClassModule.h"
#include "bmc/text.h"

namespace accounts {

// A fixed-width text published with CMPI_chars whenever it is named, even
// when empty.
template <auto M>
constexpr cw::Property<cw::record_of<M>> text_even_empty(const char *name) {
  using R = cw::record_of<M>;
  return {name, [](const CMPIBroker *, const CMPIInstance *inst, const char *n, const void *r) {
            CMPIValue v;
            v.chars = const_cast<char *>(static_cast<const R *>(r)->*M);
            return cw::set_value(inst, n, v, CMPI_chars);
          }};
}

// Publishes the property with no value, typed as declared.
bool set_null(const CMPIInstance *inst, const char *name, CMPIType type);

// A NULL-ended array of owned texts, published as a string array; an empty
// one leaves the property out.
template <std::size_t N, class R, char *(R::*M)[N]>
bool publish_texts(const CMPIBroker *b, const CMPIInstance *inst, const char *name, const R &r) {
  if (!(r.*M)[0]) return true;
  CMPIArray *array = PH_Dup_variable_string_Array(b, r.*M);
  if (!array) return false;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_stringA);
}

// Whether the password-encryption build feature is on: the account
// classes then publish the password algorithm properties.
bool password_encryption();

// Frees a NULL-ended array of owned texts (count slots) and clears it.
void free_texts(char **texts, std::size_t count);

// Copies text into the first free slot of a NULL-ended array of count
// slots (the last one stays NULL); false when it is full or memory runs
// out.
bool add_text(char **texts, std::size_t count, const char *text);

// Splits a stored comma list of texts into a NULL-ended array of count
// slots (texts beyond count - 1 are dropped); false when memory runs out.
bool set_texts(char **texts, std::size_t count, const char *list);

// The class of the path equals cls, ignoring case.
bool class_is(const CMPIObjectPath *path, const char *cls);

// The text of a string key or argument; "" when absent or not a text.
std::string key_text(const CMPIObjectPath *path, const char *key);

// Answers a method's ReturnValue (uint32) through returnData.
void return_value(const CMPIResult *result, CMPIUint32 value);

// The BMC's system name that scopes the account classes; "" when unread.
std::string bmc_system_name();

}  // namespace accounts

#endif  // ACCOUNTS_ACCOUNTSCOMMON_H
