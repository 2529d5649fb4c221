/*
 * libwbemclient: a small CIM-XML client for BMC programs.  It sends DSP0200
 * operation requests over HTTP (with Basic authentication) to one CIM
 * server and namespace, and hands back what the server answered as plain C
 * records: enumerating instances, following associations and creating
 * instances.
 *
 * Records.  Every record and every text in it is a heap copy made with
 * malloc; the Free_ functions free a record with everything it holds and
 * everything chained after it through `next`, and accept NULL.  A record a
 * caller builds itself is freed the same way, so it must be made with
 * malloc and strdup too.
 *
 * Errors.  An operation that fails sets *error (when error is not NULL) to
 * a CIMError that the caller frees: the CIM status code as decimal text and
 * the server's description for a CIM error; code "1" (CIM_ERR_FAILED) and
 * what went wrong for a failure of the exchange itself (no connection,
 * time-out, HTTP status, an answer that is not CIM-XML).  Passwords never
 * appear in an error.
 */
#ifndef WBEMCLIENT_H
#define WBEMCLIENT_H

#include "bmc/export.h"

BMC_BEGIN_C

/* A value: its text (NULL for a null value), and the next element when it
   heads the values of an array. */
typedef struct CIMValue {
  char *value;
  struct CIMValue *next;
} CIMValue;

/* A property: name, CIM type text ("string", "uint16", ...) and value.  An
   array property (isArray non-zero) holds its elements in the value chain,
   none for an empty or null array. */
typedef struct CIMProperty {
  char *name;
  char *type;
  CIMValue *value;
  int isArray;
  struct CIMProperty *next;
} CIMProperty;

struct CIMInstanceName;

/* A key of an instance name: the text of a plain key with its DSP0201 value
   type ("string", "boolean" or "numeric"), or the instance a reference key
   names (then value and valueType are NULL). */
typedef struct CIMKeyBinding {
  char *name;
  char *valueType;
  char *value;
  struct CIMInstanceName *reference;
  struct CIMKeyBinding *next;
} CIMKeyBinding;

/* An object path: the namespace (NULL when the server named none), the
   class and the keys. */
typedef struct CIMInstanceName {
  char *nameSpace;
  char *className;
  CIMKeyBinding *keyBindings;
} CIMInstanceName;

/* A reference property: its name and the instance it names. */
typedef struct CIMPropertyRef {
  char *name;
  CIMInstanceName *instanceName;
  struct CIMPropertyRef *next;
} CIMPropertyRef;

typedef struct CIMInstance {
  char *className;
  CIMProperty *properties;
  CIMPropertyRef *propertyRefs;
} CIMInstance;

/* An instance with its object path, as enumerations and associations
   return them, chained in the server's order. */
typedef struct CIMNamedInstance {
  CIMInstanceName *instanceName;
  CIMInstance *instance;
  struct CIMNamedInstance *next;
} CIMNamedInstance;

typedef struct CIMError {
  char *code;
  char *description;
} CIMError;

/* A connection's settings; opaque. */
typedef struct CIMClient CIMClient;

/* The settings of a connection to the CIM server at host (an IPv4 or IPv6
   address or a host name) and port, for the namespace name_space, logging
   in as user with password (no login when user is NULL or empty); each
   operation may take up to timeout seconds (0: 600).  No connection is
   made yet.  NULL when a setting is not usable (no host, a host that is not
   an address or a name, a port outside 1-65535, no namespace). */
BMC_EXPORT CIMClient *client_Configuration(const char *host, int port, const char *name_space,
                                           int timeout, const char *user, const char *password);
/* Forgets the settings; the password is wiped first. */
BMC_EXPORT void Free_client_Configuration(CIMClient *client);

/* The instances of the class and its subclasses, with every property; NULL
   when there are none or on failure (*error says which). */
BMC_EXPORT CIMNamedInstance *CIM_EnumerateInstances(CIMClient *client, const char *class_name,
                                                    CIMError **error);
/* The instances associated with the named instance through the association
   class (any when NULL) that are of the result class (any when NULL); NULL
   when there are none or on failure. */
BMC_EXPORT CIMNamedInstance *CIM_Associators(CIMClient *client, const CIMInstanceName *name,
                                             const char *association_class,
                                             const char *result_class, CIMError **error);
/* Creates the instance (its class, properties and reference properties);
   the name the server gave it, or NULL on failure. */
BMC_EXPORT CIMInstanceName *CIM_CreateInstance(CIMClient *client, const CIMInstance *instance,
                                               CIMError **error);

/* Deep copies; NULL for NULL or when memory runs out. */
BMC_EXPORT CIMInstance *Clone_Instance(const CIMInstance *instance);
BMC_EXPORT CIMInstanceName *Clone_InstanceName(const CIMInstanceName *name);

BMC_EXPORT void Free_Value(CIMValue *value);
BMC_EXPORT void Free_Property(CIMProperty *property);
BMC_EXPORT void Free_KeyBinding(CIMKeyBinding *binding);
BMC_EXPORT void Free_InstanceName(CIMInstanceName *name);
BMC_EXPORT void Free_PropertyRef(CIMPropertyRef *reference);
BMC_EXPORT void Free_Instance(CIMInstance *instance);
BMC_EXPORT void Free_NamedInstance(CIMNamedInstance *list);
BMC_EXPORT void Free_Error(CIMError *error);

BMC_END_C

#endif /* WBEMCLIENT_H */
