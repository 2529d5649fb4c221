// Freeing and copying the client records (see wbemclient.h).  Chains are
// walked in loops, so a long list never deepens the stack; only a
// reference inside an instance name nests, as deep as the document did.

#include <cstdlib>

#include "records.h"

namespace {

using wbem::dup_or_null;

// Releases and deep-copies the client records. Each Free_ function frees the texts and nested
// records its record owns, and the list types pass their whole chain through free_chain. Copies
// are built by clone_chain, which hands a half-built list to the matching Free_ function when an
// allocation throws. That works because records start zeroed, so a field not yet filled is null
// and can be freed like the others. The exported Clone_ functions turn the exception into a null
// return.
template <class T, class FreeOne>
void free_chain(T *record, FreeOne free_one) {
  while (record) {
    // Read before the record is freed, because its next field is gone afterwards.
    T *next = record->next;
    free_one(record);
    std::free(record);
    record = next;
  }
}

// A copy of a chain, each record zeroed and then filled from its original;
// nothing is left behind when a fill throws.
template <class T, auto Free, class Fill>
T *clone_chain(const T *from, Fill fill) {
  // Declared outside the try block so that the handler can still reach the part built so far. It
  // stays null for an empty source, which makes the copy of an empty list null.
  T *head = nullptr;
  try {
    wbem::Chain<T> chain(&head);
    for (; from; from = from->next) {
      T *copy = wbem::zeroed<T>();
      // Linked before it is filled: if fill throws on the third record, Free(head) releases two
      // complete copies and the partly filled third.
      chain.append(copy);
      fill(copy, from);
    }
  } catch (...) {
    Free(head);
    throw;
  }
  return head;
}

CIMValue *clone_values(const CIMValue *values) {
  return clone_chain<CIMValue, Free_Value>(
      values, [](CIMValue *copy, const CIMValue *v) { copy->value = dup_or_null(v->value); });
}

CIMProperty *clone_properties(const CIMProperty *properties) {
  return clone_chain<CIMProperty, Free_Property>(properties,
                                                 [](CIMProperty *copy, const CIMProperty *p) {
                                                   copy->name = dup_or_null(p->name);
                                                   copy->type = dup_or_null(p->type);
                                                   copy->isArray = p->isArray;
                                                   copy->value = clone_values(p->value);
                                                 });
}

CIMInstanceName *clone_name(const CIMInstanceName *n);

CIMKeyBinding *clone_keys(const CIMKeyBinding *keys) {
  return clone_chain<CIMKeyBinding, Free_KeyBinding>(
      keys, [](CIMKeyBinding *copy, const CIMKeyBinding *k) {
        copy->name = dup_or_null(k->name);
        copy->valueType = dup_or_null(k->valueType);
        copy->value = dup_or_null(k->value);
        // Recurses through clone_name back into clone_keys when a key's value is itself an
        // instance name; the null check in clone_name ends it.
        copy->reference = clone_name(k->reference);
      });
}

CIMInstanceName *clone_name(const CIMInstanceName *n) {
  if (!n) return nullptr;
  // Owned while it is being filled, so a throw from clone_keys still frees the texts already
  // copied. clone_keys has cleaned up its own partial chain by then.
  wbem::InstanceNamePtr copy(wbem::zeroed<CIMInstanceName>());
  copy->nameSpace = dup_or_null(n->nameSpace);
  copy->className = dup_or_null(n->className);
  copy->keyBindings = clone_keys(n->keyBindings);
  return copy.release();
}

CIMPropertyRef *clone_refs(const CIMPropertyRef *references) {
  return clone_chain<CIMPropertyRef, Free_PropertyRef>(
      references, [](CIMPropertyRef *copy, const CIMPropertyRef *r) {
        copy->name = dup_or_null(r->name);
        copy->instanceName = clone_name(r->instanceName);
      });
}

}  // namespace

// Frees from this record to the end of the chain; to drop a single value, unlink it and clear its
// next first.
void Free_Value(CIMValue *value) {
  free_chain(value, [](CIMValue *v) { std::free(v->value); });
}

void Free_Property(CIMProperty *property) {
  free_chain(property, [](CIMProperty *p) {
    std::free(p->name);
    std::free(p->type);
    Free_Value(p->value);
  });
}

void Free_KeyBinding(CIMKeyBinding *binding) {
  free_chain(binding, [](CIMKeyBinding *k) {
    std::free(k->name);
    std::free(k->valueType);
    std::free(k->value);
    Free_InstanceName(k->reference);
  });
}

void Free_InstanceName(CIMInstanceName *name) {
  // Needed because the fields are read directly here, without free_chain's loop, and a key binding
  // without a reference passes null.
  if (!name) return;
  std::free(name->nameSpace);
  std::free(name->className);
  Free_KeyBinding(name->keyBindings);
  std::free(name);
}

void Free_PropertyRef(CIMPropertyRef *reference) {
  free_chain(reference, [](CIMPropertyRef *r) {
    std::free(r->name);
    Free_InstanceName(r->instanceName);
  });
}

void Free_Instance(CIMInstance *instance) {
  if (!instance) return;
  std::free(instance->className);
  Free_Property(instance->properties);
  Free_PropertyRef(instance->propertyRefs);
  std::free(instance);
}

void Free_NamedInstance(CIMNamedInstance *list) {
  free_chain(list, [](CIMNamedInstance *n) {
    Free_InstanceName(n->instanceName);
    Free_Instance(n->instance);
  });
}

void Free_Error(CIMError *error) {
  if (!error) return;
  std::free(error->code);
  std::free(error->description);
  std::free(error);
}

// Null answers both a null argument and a failed allocation, so a caller that must tell them apart
// checks its argument first.
CIMInstance *Clone_Instance(const CIMInstance *instance) {
  if (!instance) return nullptr;
  try {
    wbem::InstancePtr copy(wbem::zeroed<CIMInstance>());
    copy->className = dup_or_null(instance->className);
    copy->properties = clone_properties(instance->properties);
    copy->propertyRefs = clone_refs(instance->propertyRefs);
    return copy.release();
  } catch (...) {
    return nullptr;
  }
}

CIMInstanceName *Clone_InstanceName(const CIMInstanceName *name) {
  try {
    return clone_name(name);
  } catch (...) {
    return nullptr;
  }
}
