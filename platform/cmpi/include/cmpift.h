/*
 * CMPI 2.0 function tables: the broker's tables, the function table of every
 * encapsulated object, the MI tables a provider fills, and the factory
 * signatures.  Member order is the binary contract with the object manager;
 * do not reorder, and do not add CMPI 2.1 members.
 */
#ifndef CMPIFT_H
#define CMPIFT_H

#include "cmpidt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Broker                                                                   */
/* ======================================================================== */

typedef struct _CMPIBrokerFT CMPIBrokerFT;
// The table names are declared before their contents because the two sides refer to each other:
// CMPIBroker points at the tables, and most functions in them take a CMPIBroker pointer. Pointers
// to incomplete types are enough to break that cycle.
typedef struct _CMPIBrokerEncFT CMPIBrokerEncFT;
typedef struct _CMPIBrokerExtFT CMPIBrokerExtFT;
typedef struct _CMPIBrokerMemFT CMPIBrokerMemFT;

// A broker is one private handle plus four tables grouped by purpose: bft for CIM operations and
// thread attachment, eft for creating and inspecting objects, xft for threads and locking, mft for
// memory. A call goes through the table and passes the broker back in, for example
// mb->bft->getInstance(mb, ctx, op, properties, &rc).
struct _CMPIBroker {
  // Belongs to the object manager; a provider passes it along inside the CMPIBroker and has no
  // type through which to read it.
  void *hdl;
  const CMPIBrokerFT *bft;
  const CMPIBrokerEncFT *eft;
  const CMPIBrokerExtFT *xft;
  const CMPIBrokerMemFT *mft;
};

// Upcalls from a provider into the object manager. Each takes the broker and a context, so a
// thread needs a valid context before it can use this table. Operations that produce an object or
// value return it and report failure through rc; those with nothing to hand back return the
// CMPIStatus directly.
struct _CMPIBrokerFT {
  // Together with brokerVersion this fills 8 bytes, so the pointers after it need no padding on a
  // 64-bit target. Widening either one would move the whole table.
  unsigned int brokerCapabilities;
  unsigned int brokerVersion;
  const char *brokerName;
  // First step for a provider that starts its own thread. It is called on a thread the broker
  // already knows, and the returned context is given to the new thread, which passes it to
  // attachThread before any other broker call and to detachThread before it ends. Sharing the
  // original ctx with the new thread instead would skip that preparation.
  CMPIContext *(*prepareAttachThread)(const CMPIBroker *mb, const CMPIContext *ctx);
  CMPIStatus (*attachThread)(const CMPIBroker *mb, const CMPIContext *ctx);
  CMPIStatus (*detachThread)(const CMPIBroker *mb, const CMPIContext *ctx);
  // The way an indication leaves a provider: no CMPIResult is involved, so it can be called
  // outside a request, from any thread attached to the broker. The namespace is passed separately
  // in ns.
  CMPIStatus (*deliverIndication)(const CMPIBroker *mb, const CMPIContext *ctx, const char *ns,
                                  const CMPIInstance *ind);
  CMPIEnumeration *(*enumerateInstanceNames)(const CMPIBroker *mb, const CMPIContext *ctx,
                                             const CMPIObjectPath *op, CMPIStatus *rc);
  // The properties list has no length parameter, so it must end with a NULL pointer. To ask for
  // two properties, pass an array of three elements: the two names and NULL. The same holds for
  // the other const char ** properties parameters in these tables.
  CMPIInstance *(*getInstance)(const CMPIBroker *mb, const CMPIContext *ctx,
                               const CMPIObjectPath *op, const char **properties, CMPIStatus *rc);
  // Returns the path of the new instance, since the object manager or provider may settle key
  // values that were not in op. modifyInstance and deleteInstance act on an existing path and so
  // return only a status.
  CMPIObjectPath *(*createInstance)(const CMPIBroker *mb, const CMPIContext *ctx,
                                    const CMPIObjectPath *op, const CMPIInstance *inst,
                                    CMPIStatus *rc);
  CMPIStatus (*modifyInstance)(const CMPIBroker *mb, const CMPIContext *ctx,
                               const CMPIObjectPath *op, const CMPIInstance *inst,
                               const char **properties);
  CMPIStatus (*deleteInstance)(const CMPIBroker *mb, const CMPIContext *ctx,
                               const CMPIObjectPath *op);
  CMPIEnumeration *(*execQuery)(const CMPIBroker *mb, const CMPIContext *ctx,
                                const CMPIObjectPath *op, const char *query, const char *lang,
                                CMPIStatus *rc);
  CMPIEnumeration *(*enumerateInstances)(const CMPIBroker *mb, const CMPIContext *ctx,
                                         const CMPIObjectPath *op, const char **properties,
                                         CMPIStatus *rc);
  // The four string filters have the same type, so the compiler cannot notice if two are swapped.
  // Their order is assocClass, resultClass, role, resultRole; references and referenceNames take
  // only resultClass and role.
  CMPIEnumeration *(*associators)(const CMPIBroker *mb, const CMPIContext *ctx,
                                  const CMPIObjectPath *op, const char *assocClass,
                                  const char *resultClass, const char *role, const char *resultRole,
                                  const char **properties, CMPIStatus *rc);
  CMPIEnumeration *(*associatorNames)(const CMPIBroker *mb, const CMPIContext *ctx,
                                      const CMPIObjectPath *op, const char *assocClass,
                                      const char *resultClass, const char *role,
                                      const char *resultRole, CMPIStatus *rc);
  CMPIEnumeration *(*references)(const CMPIBroker *mb, const CMPIContext *ctx,
                                 const CMPIObjectPath *op, const char *resultClass,
                                 const char *role, const char **properties, CMPIStatus *rc);
  CMPIEnumeration *(*referenceNames)(const CMPIBroker *mb, const CMPIContext *ctx,
                                     const CMPIObjectPath *op, const char *resultClass,
                                     const char *role, CMPIStatus *rc);
  // Results come back on two routes: the method's return value as the CMPIData, and its output
  // parameters in out, which the caller creates beforehand, for instance with newArgs. The in
  // arguments are const and are not used for output.
  CMPIData (*invokeMethod)(const CMPIBroker *mb, const CMPIContext *ctx, const CMPIObjectPath *op,
                           const char *method, const CMPIArgs *in, CMPIArgs *out, CMPIStatus *rc);
  // CMPIValue is a union, so type is what says which member of *value is to be read. A type that
  // does not match the member the caller stored makes the receiver misread the bytes. The same
  // pairing applies wherever a value pointer and a CMPIType travel together.
  CMPIStatus (*setProperty)(const CMPIBroker *mb, const CMPIContext *ctx, const CMPIObjectPath *op,
                            const char *name, const CMPIValue *value, CMPIType type);
  CMPIData (*getProperty)(const CMPIBroker *mb, const CMPIContext *ctx, const CMPIObjectPath *op,
                          const char *name, CMPIStatus *rc);
};

// Factories for encapsulated objects, plus type queries, message lookup and logging. Objects made
// here normally live until the current request ends; one that must last longer has to be cloned
// through its own function table and released later.
struct _CMPIBrokerEncFT {
  int ftVersion;
  CMPIInstance *(*newInstance)(const CMPIBroker *mb, const CMPIObjectPath *op, CMPIStatus *rc);
  CMPIObjectPath *(*newObjectPath)(const CMPIBroker *mb, const char *ns, const char *cn,
                                   CMPIStatus *rc);
  CMPIArgs *(*newArgs)(const CMPIBroker *mb, CMPIStatus *rc);
  CMPIString *(*newString)(const CMPIBroker *mb, const char *data, CMPIStatus *rc);
  // The element type and the number of elements are both fixed here. CMPIArrayFT has no function
  // to grow an array, so max must already cover the highest index that will be set: elements 0 to
  // 4 need max 5.
  CMPIArray *(*newArray)(const CMPIBroker *mb, CMPICount max, CMPIType type, CMPIStatus *rc);
  CMPIDateTime *(*newDateTime)(const CMPIBroker *mb, CMPIStatus *rc);
  // The same 64-bit number can be a point in time or a length of time, and interval decides which.
  // In microseconds, 1000000 is one second after the epoch when interval is false and a duration
  // of one second when it is true.
  CMPIDateTime *(*newDateTimeFromBinary)(const CMPIBroker *mb, CMPIUint64 binTime,
                                         CMPIBoolean interval, CMPIStatus *rc);
  CMPIDateTime *(*newDateTimeFromChars)(const CMPIBroker *mb, const char *utcTime, CMPIStatus *rc);
  // projection is an output: the caller passes the address of a CMPIArray pointer, which receives
  // the list of properties the query selects.
  CMPISelectExp *(*newSelectExp)(const CMPIBroker *mb, const char *query, const char *lang,
                                 CMPIArray **projection, CMPIStatus *rc);
  CMPIBoolean (*classPathIsA)(const CMPIBroker *mb, const CMPIObjectPath *op, const char *type,
                              CMPIStatus *rc);
  // object is a const void *, so the compiler accepts any pointer. It has to be one of the
  // encapsulated objects, which share the same start, hdl followed by ft. isOfType and getType
  // below have the same precondition.
  CMPIString *(*toString)(const CMPIBroker *mb, const void *object, CMPIStatus *rc);
  CMPIBoolean (*isOfType)(const CMPIBroker *mb, const void *object, const char *type,
                          CMPIStatus *rc);
  CMPIString *(*getType)(const CMPIBroker *mb, const void *object, CMPIStatus *rc);
  // C does not tell a variadic function how many arguments it received or of what type, so count
  // must agree with the substitution values that follow. Too high a count makes the callee read
  // arguments that were never passed.
  CMPIString *(*getMessage)(const CMPIBroker *mb, const char *msgId, const char *defMsg,
                            CMPIStatus *rc, CMPICount count, ...);
  CMPIStatus (*logMessage)(const CMPIBroker *mb, int severity, const char *id, const char *text,
                           const CMPIString *string);
  CMPIStatus (*trace)(const CMPIBroker *mb, int level, const char *component, const char *text,
                      const CMPIString *string);
  // The values passed here for owner, msgID, msg, sev, pc and cimStatusCode can be set only at
  // creation, because CMPIErrorFT has getters but no setters for them. The rest of the error is
  // filled in afterwards through its table, before it is handed to returnError.
  CMPIError *(*newCMPIError)(const CMPIBroker *mb, const char *owner, const char *msgID,
                             const char *msg, const CMPIErrorSeverity sev,
                             const CMPIErrorProbableCause pc, const CMPIrc cimStatusCode,
                             CMPIStatus *rc);
  // Writes the handle through msgFileHandle. That handle is then passed by value to getMessage2
  // for each lookup and finally to closeMessageFile, after which it must not be used again.
  CMPIStatus (*openMessageFile)(const CMPIBroker *mb, const char *msgFile,
                                CMPIMsgFileHandle *msgFileHandle);
  CMPIStatus (*closeMessageFile)(const CMPIBroker *mb, const CMPIMsgFileHandle msgFileHandle);
  // Like getMessage, but it looks in the message file behind msgFileHandle. The handle sits
  // between msgId and defMsg, so a call cannot be switched from getMessage by changing the name
  // alone.
  CMPIString *(*getMessage2)(const CMPIBroker *mb, const char *msgId,
                             const CMPIMsgFileHandle msgFileHandle, const char *defMsg,
                             CMPIStatus *rc, CMPICount count, ...);
};

// Platform services for threads, thread-local data, mutexes and conditions. Unlike the other
// broker tables, no function here takes the broker, so these can be called without one in hand
// once the table pointer is known.
struct _CMPIBrokerExtFT {
  int ftVersion;
  char *(*resolveFileName)(const char *filename);
  // clang-format reads the macro type as a call and never settles on a layout.
  // clang-format off
  CMPI_THREAD_TYPE (*newThread)(CMPI_THREAD_RETURN(CMPI_THREAD_CDECL *start)(void *), void *parm,
                                int detached);
  // clang-format on
  int (*joinThread)(CMPI_THREAD_TYPE thread, CMPI_THREAD_RETURN *retval);
  // Ends the calling thread with a return code that joinThread can collect through its retval. A
  // thread that attached itself to the broker should call detachThread first, as nothing after
  // this call runs.
  int (*exitThread)(CMPI_THREAD_RETURN return_code);
  int (*cancelThread)(CMPI_THREAD_TYPE thread);
  int (*threadSleep)(CMPIUint32 msec);
  // The once flag belongs to the caller and must be the same variable for all threads that race to
  // run init, so it is usually static. A flag on the stack would give each thread its own and init
  // would run more than once.
  int (*threadOnce)(int *once, void (*init)(void));
  // cleanup is the destructor for values stored under this key and receives the stored pointer
  // when a thread ends. Values set with setThreadSpecific must therefore be of a kind that cleanup
  // can free.
  int (*createThreadKey)(CMPI_THREAD_KEY_TYPE *key, void (*cleanup)(void *));
  int (*destroyThreadKey)(CMPI_THREAD_KEY_TYPE key);
  void *(*getThreadSpecific)(CMPI_THREAD_KEY_TYPE key);
  int (*setThreadSpecific)(CMPI_THREAD_KEY_TYPE key, void *value);
  CMPI_MUTEX_TYPE (*newMutex)(int opt);
  void (*destroyMutex)(CMPI_MUTEX_TYPE mutex);
  void (*lockMutex)(CMPI_MUTEX_TYPE mutex);
  void (*unlockMutex)(CMPI_MUTEX_TYPE mutex);
  CMPI_COND_TYPE (*newCondition)(int opt);
  void (*destroyCondition)(CMPI_COND_TYPE cond);
  // The caller must hold mutex. It is given up while the thread waits and held again on return, so
  // the waiting thread has to test its condition again in a loop: another thread may have changed
  // the state in between.
  int (*condWait)(CMPI_COND_TYPE cond, CMPI_MUTEX_TYPE mutex);
  int (*timedCondWait)(CMPI_COND_TYPE cond, CMPI_MUTEX_TYPE mutex, struct timespec *wait);
  int (*signalCondition)(CMPI_COND_TYPE cond);
};

// Memory owned by the broker. There are two ways to end an object's life early: mark and release
// for everything created in a stretch of code, or the typed free functions for a single object.
struct _CMPIBrokerMemFT {
  // Being const, this member can only be given a value by an initializer, and the struct as a
  // whole cannot be assigned to. The other tables declare a plain int; the layout is the same.
  const int ftVersion;
  // Opens a stretch that release closes using the returned CMPIGcStat. Objects created in between
  // are freed then, so a loop that builds many temporaries can mark at the top and release at the
  // bottom. A pointer kept from inside the loop is dead after release.
  CMPIGcStat *(*mark)(const CMPIBroker *mb, CMPIStatus *rc);
  CMPIStatus (*release)(const CMPIBroker *mb, const CMPIGcStat *gc);
  // Memory from this function and from cmpiCalloc, cmpiRealloc and cmpiStrDup must go back through
  // cmpiFree, not the C library's free, because the broker may keep its own record of it.
  void *(*cmpiMalloc)(const CMPIBroker *mb, size_t size);
  void *(*cmpiCalloc)(const CMPIBroker *mb, size_t nElems, size_t sizeElem);
  void *(*cmpiRealloc)(const CMPIBroker *mb, void *ptr, size_t size);
  char *(*cmpiStrDup)(const CMPIBroker *mb, const char *str);
  void (*cmpiFree)(const CMPIBroker *mb, void *ptr);
  // The typed frees from here on cover the object types made by CMPIBrokerEncFT apart from
  // CMPIError, which is let go through release in its own table. Freeing an object here and then
  // releasing it as well would end it twice.
  void (*freeInstance)(const CMPIBroker *mb, CMPIInstance *inst);
  void (*freeObjectPath)(const CMPIBroker *mb, CMPIObjectPath *obj);
  void (*freeArgs)(const CMPIBroker *mb, CMPIArgs *args);
  void (*freeString)(const CMPIBroker *mb, CMPIString *str);
  void (*freeArray)(const CMPIBroker *mb, CMPIArray *array);
  void (*freeDateTime)(const CMPIBroker *mb, CMPIDateTime *dt);
  void (*freeSelectExp)(const CMPIBroker *mb, CMPISelectExp *se);
};

/* ======================================================================== */
/* Encapsulated objects                                                     */
/* ======================================================================== */

typedef struct _CMPIContextFT CMPIContextFT;
// As with the broker tables, these names come first so that each object struct can point at its
// table before the table is laid out.
typedef struct _CMPIResultFT CMPIResultFT;
typedef struct _CMPIErrorFT CMPIErrorFT;
typedef struct _CMPIInstanceFT CMPIInstanceFT;
typedef struct _CMPIObjectPathFT CMPIObjectPathFT;
typedef struct _CMPIArgsFT CMPIArgsFT;
typedef struct _CMPIStringFT CMPIStringFT;
typedef struct _CMPIArrayFT CMPIArrayFT;
typedef struct _CMPIEnumerationFT CMPIEnumerationFT;
typedef struct _CMPIDateTimeFT CMPIDateTimeFT;
typedef struct _CMPISelectExpFT CMPISelectExpFT;
typedef struct _CMPISelectCondFT CMPISelectCondFT;
typedef struct _CMPISubCondFT CMPISubCondFT;
typedef struct _CMPIPredicateFT CMPIPredicateFT;

// The shape shared by the encapsulated objects: hdl is the implementation's private data and ft is
// the table to call through, with the object itself as first argument, as in
// ctx->ft->getEntry(ctx, name, &rc).
struct _CMPIContext {
  void *hdl;
  const CMPIContextFT *ft;
};
struct _CMPIContextFT {
  int ftVersion;
  // release ends this object; after it the pointer must not be used. It pairs with clone: a clone
  // is independent of the request that produced it, so whoever made it must release it. The other
  // encapsulated tables start with the same pair.
  CMPIStatus (*release)(CMPIContext *ctx);
  CMPIContext *(*clone)(const CMPIContext *ctx, CMPIStatus *rc);
  CMPIData (*getEntry)(const CMPIContext *ctx, const char *name, CMPIStatus *rc);
  // Walks the entries by position, with index from 0 to getEntryCount minus 1; three entries mean
  // indexes 0, 1 and 2. The entry's name comes back through name and its value as the return
  // value.
  CMPIData (*getEntryAt)(const CMPIContext *ctx, CMPICount index, CMPIString **name,
                         CMPIStatus *rc);
  CMPICount (*getEntryCount)(const CMPIContext *ctx, CMPIStatus *rc);
  // ctx is const even though an entry is added. The const covers only the two pointers in
  // CMPIContext, not the data behind hdl. Other writers in these tables, such as setProperty,
  // addArg and setElementAt, follow the same pattern.
  CMPIStatus (*addEntry)(const CMPIContext *ctx, const char *name, const CMPIValue *value,
                         const CMPIType type);
};

struct _CMPIResult {
  void *hdl;
  const CMPIResultFT *ft;
};
// The channel through which a provider answers a request. Results are pushed one at a time and are
// not returned from the MI function, whose CMPIStatus says only whether the operation succeeded.
struct _CMPIResultFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIResult *rslt);
  CMPIResult *(*clone)(const CMPIResult *rslt, CMPIStatus *rc);
  CMPIStatus (*returnData)(const CMPIResult *rslt, const CMPIValue *value, const CMPIType type);
  CMPIStatus (*returnInstance)(const CMPIResult *rslt, const CMPIInstance *inst);
  CMPIStatus (*returnObjectPath)(const CMPIResult *rslt, const CMPIObjectPath *ref);
  // Tells the object manager that no more results follow. For three instances a provider calls
  // returnInstance three times and then returnDone once; nothing may be pushed after that.
  CMPIStatus (*returnDone)(const CMPIResult *rslt);
  CMPIStatus (*returnError)(const CMPIResult *rslt, const CMPIError *er);
};

struct _CMPIError {
  void *hdl;
  const CMPIErrorFT *ft;
};
// The getters cover all attributes of an error, while the setters cover only the optional ones
// that newCMPIError does not take. Adding a getter or setter shifts the members after it, as in
// the other tables.
struct _CMPIErrorFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIError *er);
  CMPIError *(*clone)(const CMPIError *er, CMPIStatus *rc);
  CMPIErrorType (*getErrorType)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getOtherErrorType)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getOwningEntity)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getMessageID)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getMessage)(const CMPIError *er, CMPIStatus *rc);
  CMPIErrorSeverity (*getPerceivedSeverity)(const CMPIError *er, CMPIStatus *rc);
  CMPIErrorProbableCause (*getProbableCause)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getProbableCauseDescription)(const CMPIError *er, CMPIStatus *rc);
  CMPIArray *(*getRecommendedActions)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getErrorSource)(const CMPIError *er, CMPIStatus *rc);
  CMPIErrorSrcFormat (*getErrorSourceFormat)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getOtherErrorSourceFormat)(const CMPIError *er, CMPIStatus *rc);
  CMPIrc (*getCIMStatusCode)(const CMPIError *er, CMPIStatus *rc);
  CMPIString *(*getCIMStatusCodeDescription)(const CMPIError *er, CMPIStatus *rc);
  CMPIArray *(*getMessageArguments)(const CMPIError *er, CMPIStatus *rc);
  CMPIStatus (*setErrorType)(CMPIError *er, const CMPIErrorType et);
  CMPIStatus (*setOtherErrorType)(CMPIError *er, const char *ot);
  CMPIStatus (*setProbableCauseDescription)(CMPIError *er, const char *pcd);
  CMPIStatus (*setRecommendedActions)(CMPIError *er, const CMPIArray *ra);
  CMPIStatus (*setErrorSource)(CMPIError *er, const char *es);
  CMPIStatus (*setErrorSourceFormat)(CMPIError *er, const CMPIErrorSrcFormat esf);
  CMPIStatus (*setOtherErrorSourceFormat)(CMPIError *er, const char *oesf);
  CMPIStatus (*setCIMStatusCodeDescription)(CMPIError *er, const char *cd);
  CMPIStatus (*setMessageArguments)(CMPIError *er, CMPIArray *values);
};

struct _CMPIInstance {
  void *hdl;
  const CMPIInstanceFT *ft;
};
struct _CMPIInstanceFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIInstance *inst);
  CMPIInstance *(*clone)(const CMPIInstance *inst, CMPIStatus *rc);
  // Looks a property up by name and reports through rc when there is none, so rc has to be checked
  // before the value is read. The returned CMPIData also carries a state that marks null values.
  CMPIData (*getProperty)(const CMPIInstance *inst, const char *name, CMPIStatus *rc);
  CMPIData (*getPropertyAt)(const CMPIInstance *inst, CMPICount index, CMPIString **name,
                            CMPIStatus *rc);
  CMPICount (*getPropertyCount)(const CMPIInstance *inst, CMPIStatus *rc);
  CMPIStatus (*setProperty)(const CMPIInstance *inst, const char *name, const CMPIValue *value,
                            CMPIType type);
  CMPIObjectPath *(*getObjectPath)(const CMPIInstance *inst, CMPIStatus *rc);
  // Limits which properties later setProperty calls will store, so it has to be called before the
  // properties are set. Both lists end with NULL. keys names the key properties, which are kept
  // even when propertyList leaves them out.
  CMPIStatus (*setPropertyFilter)(CMPIInstance *inst, const char **propertyList, const char **keys);
  CMPIStatus (*setObjectPath)(CMPIInstance *inst, const CMPIObjectPath *op);
  // Does what setProperty does and also records origin, the name of the class the property comes
  // from.
  CMPIStatus (*setPropertyWithOrigin)(const CMPIInstance *inst, const char *name,
                                      const CMPIValue *value, CMPIType type, const char *origin);
};

struct _CMPIObjectPath {
  void *hdl;
  const CMPIObjectPathFT *ft;
};
struct _CMPIObjectPathFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIObjectPath *op);
  CMPIObjectPath *(*clone)(const CMPIObjectPath *op, CMPIStatus *rc);
  CMPIStatus (*setNameSpace)(CMPIObjectPath *op, const char *ns);
  CMPIString *(*getNameSpace)(const CMPIObjectPath *op, CMPIStatus *rc);
  CMPIStatus (*setHostname)(CMPIObjectPath *op, const char *hn);
  CMPIString *(*getHostname)(const CMPIObjectPath *op, CMPIStatus *rc);
  CMPIStatus (*setClassName)(CMPIObjectPath *op, const char *cn);
  CMPIString *(*getClassName)(const CMPIObjectPath *op, CMPIStatus *rc);
  // Keys identify the instance, so each needs its correct type as well as its value: the number 5
  // and the string "5" are different key values.
  CMPIStatus (*addKey)(CMPIObjectPath *op, const char *name, const CMPIValue *value,
                       const CMPIType type);
  CMPIData (*getKey)(const CMPIObjectPath *op, const char *name, CMPIStatus *rc);
  CMPIData (*getKeyAt)(const CMPIObjectPath *op, CMPICount index, CMPIString **name,
                       CMPIStatus *rc);
  CMPICount (*getKeyCount)(const CMPIObjectPath *op, CMPIStatus *rc);
  // Copies only the namespace from src; the function after it copies the hostname too. Class name
  // and keys of op stay as they are in both cases.
  CMPIStatus (*setNameSpaceFromObjectPath)(CMPIObjectPath *op, const CMPIObjectPath *src);
  CMPIStatus (*setHostAndNameSpaceFromObjectPath)(CMPIObjectPath *op, const CMPIObjectPath *src);
  // The four qualifier getters read the class definition, not the instance: op serves to name the
  // class, and its keys play no part. They differ in how deep they look, which is class, property,
  // method or parameter of a method.
  CMPIData (*getClassQualifier)(const CMPIObjectPath *op, const char *qName, CMPIStatus *rc);
  CMPIData (*getPropertyQualifier)(const CMPIObjectPath *op, const char *pName, const char *qName,
                                   CMPIStatus *rc);
  CMPIData (*getMethodQualifier)(const CMPIObjectPath *op, const char *methodName,
                                 const char *qName, CMPIStatus *rc);
  CMPIData (*getParameterQualifier)(const CMPIObjectPath *op, const char *mName, const char *pName,
                                    const char *qName, CMPIStatus *rc);
  CMPIString *(*toString)(const CMPIObjectPath *op, CMPIStatus *rc);
};

struct _CMPIArgs {
  void *hdl;
  const CMPIArgsFT *ft;
};
// One type serves both directions of a method call. The invoker fills the input set with addArg
// and the provider reads it with getArg; for the output set the roles are reversed.
struct _CMPIArgsFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIArgs *as);
  CMPIArgs *(*clone)(const CMPIArgs *as, CMPIStatus *rc);
  CMPIStatus (*addArg)(const CMPIArgs *as, const char *name, const CMPIValue *value,
                       const CMPIType type);
  CMPIData (*getArg)(const CMPIArgs *as, const char *name, CMPIStatus *rc);
  CMPIData (*getArgAt)(const CMPIArgs *as, CMPICount index, CMPIString **name, CMPIStatus *rc);
  CMPICount (*getArgCount)(const CMPIArgs *as, CMPIStatus *rc);
};

struct _CMPIString {
  void *hdl;
  const CMPIStringFT *ft;
};
struct _CMPIStringFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIString *st);
  CMPIString *(*clone)(const CMPIString *st, CMPIStatus *rc);
  // Returns a pointer into the string object, not a copy. The caller must not free it, and it
  // becomes invalid once the CMPIString is released, so text that has to last must be duplicated
  // first.
  const char *(*getCharPtr)(const CMPIString *st, CMPIStatus *rc);
};

struct _CMPIArray {
  void *hdl;
  const CMPIArrayFT *ft;
};
struct _CMPIArrayFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIArray *ar);
  CMPIArray *(*clone)(const CMPIArray *ar, CMPIStatus *rc);
  CMPICount (*getSize)(const CMPIArray *ar, CMPIStatus *rc);
  // Gives the type of a single element, without the array flag. That is the type setElementAt
  // expects for its value.
  CMPIType (*getSimpleType)(const CMPIArray *ar, CMPIStatus *rc);
  CMPIData (*getElementAt)(const CMPIArray *ar, CMPICount index, CMPIStatus *rc);
  CMPIStatus (*setElementAt)(const CMPIArray *ar, CMPICount index, const CMPIValue *value,
                             CMPIType type);
};

struct _CMPIEnumeration {
  void *hdl;
  const CMPIEnumerationFT *ft;
};
struct _CMPIEnumerationFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIEnumeration *en);
  CMPIEnumeration *(*clone)(const CMPIEnumeration *en, CMPIStatus *rc);
  // Hands out the current element and moves on, so an enumeration is read once from front to back.
  // Call hasNext before each getNext; at the end there is no element to return and only rc tells
  // so.
  CMPIData (*getNext)(const CMPIEnumeration *en, CMPIStatus *rc);
  CMPIBoolean (*hasNext)(const CMPIEnumeration *en, CMPIStatus *rc);
  CMPIArray *(*toArray)(const CMPIEnumeration *en, CMPIStatus *rc);
};

struct _CMPIDateTime {
  void *hdl;
  const CMPIDateTimeFT *ft;
};
struct _CMPIDateTimeFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIDateTime *dt);
  CMPIDateTime *(*clone)(const CMPIDateTime *dt, CMPIStatus *rc);
  // The number alone does not say what it means; ask isInterval whether it is a point in time or a
  // duration. Both together are what newDateTimeFromBinary needs to build an equal value.
  CMPIUint64 (*getBinaryFormat)(const CMPIDateTime *dt, CMPIStatus *rc);
  CMPIString *(*getStringFormat)(const CMPIDateTime *dt, CMPIStatus *rc);
  CMPIBoolean (*isInterval)(const CMPIDateTime *dt, CMPIStatus *rc);
};

struct _CMPISelectExp {
  void *hdl;
  const CMPISelectExpFT *ft;
};
// Offers a parsed query in two ways: evaluate decides directly whether an instance matches, while
// getDOC and getCOD expose the condition as a tree that the caller can walk.
struct _CMPISelectExpFT {
  int ftVersion;
  CMPIStatus (*release)(CMPISelectExp *se);
  CMPISelectExp *(*clone)(const CMPISelectExp *se, CMPIStatus *rc);
  CMPIBoolean (*evaluate)(const CMPISelectExp *se, const CMPIInstance *inst, CMPIStatus *rc);
  CMPIString *(*getString)(const CMPISelectExp *se, CMPIStatus *rc);
  CMPISelectCond *(*getDOC)(const CMPISelectExp *se, CMPIStatus *rc);
  CMPISelectCond *(*getCOD)(const CMPISelectExp *se, CMPIStatus *rc);
  // Tests the condition without building an instance. Property values are fetched by calling
  // accessor with their names, and parm is passed through to it unchanged so that it can find the
  // caller's data.
  CMPIBoolean (*evaluateUsingAccessor)(const CMPISelectExp *se, CMPIAccessor *accessor, void *parm,
                                       CMPIStatus *rc);
};

struct _CMPISelectCond {
  void *hdl;
  const CMPISelectCondFT *ft;
};
struct _CMPISelectCondFT {
  int ftVersion;
  CMPIStatus (*release)(CMPISelectCond *sc);
  CMPISelectCond *(*clone)(const CMPISelectCond *sc, CMPIStatus *rc);
  // Start of the walk through a condition. It returns the number of subconditions and writes the
  // form of the condition to type. Each subcondition from getSubCondAt then gives its predicates
  // through getCount and getPredicateAt, so two nested loops visit them all.
  CMPICount (*getCountAndType)(const CMPISelectCond *sc, int *type, CMPIStatus *rc);
  CMPISubCond *(*getSubCondAt)(const CMPISelectCond *sc, CMPICount index, CMPIStatus *rc);
};

struct _CMPISubCond {
  void *hdl;
  const CMPISubCondFT *ft;
};
struct _CMPISubCondFT {
  int ftVersion;
  CMPIStatus (*release)(CMPISubCond *sc);
  CMPISubCond *(*clone)(const CMPISubCond *sc, CMPIStatus *rc);
  CMPICount (*getCount)(const CMPISubCond *sc, CMPIStatus *rc);
  CMPIPredicate *(*getPredicateAt)(const CMPISubCond *sc, CMPICount index, CMPIStatus *rc);
  CMPIPredicate *(*getPredicate)(const CMPISubCond *sc, const char *name, CMPIStatus *rc);
};

struct _CMPIPredicate {
  void *hdl;
  const CMPIPredicateFT *ft;
};
struct _CMPIPredicateFT {
  int ftVersion;
  CMPIStatus (*release)(CMPIPredicate *pr);
  CMPIPredicate *(*clone)(const CMPIPredicate *pr, CMPIStatus *rc);
  // Returns only a status; the four parts of the comparison, which are operand type, operator,
  // left side and right side, are written through the pointers. The operands arrive as strings,
  // and type says how to interpret them.
  CMPIStatus (*getData)(const CMPIPredicate *pr, CMPIType *type, CMPIPredOp *op, CMPIString **lhs,
                        CMPIString **rhs);
  CMPIBoolean (*evaluateUsingAccessor)(const CMPIPredicate *pr, CMPIAccessor *accessor, void *parm,
                                       CMPIStatus *rc);
};

/* ======================================================================== */
/* Provider (MI) objects                                                    */
/* ======================================================================== */

typedef struct _CMPIInstanceMI CMPIInstanceMI;
// From here on the direction is reversed: the provider defines these tables and the object manager
// calls into them. The names are again declared ahead because objects and tables refer to each
// other.
typedef struct _CMPIInstanceMIFT CMPIInstanceMIFT;
typedef struct _CMPIAssociationMI CMPIAssociationMI;
typedef struct _CMPIAssociationMIFT CMPIAssociationMIFT;
typedef struct _CMPIMethodMI CMPIMethodMI;
typedef struct _CMPIMethodMIFT CMPIMethodMIFT;
typedef struct _CMPIPropertyMI CMPIPropertyMI;
typedef struct _CMPIPropertyMIFT CMPIPropertyMIFT;
typedef struct _CMPIIndicationMI CMPIIndicationMI;
typedef struct _CMPIIndicationMIFT CMPIIndicationMIFT;

// What a provider's factory returns. The object and its table must stay valid until cleanup, which
// is why providers commonly make both static.
struct _CMPIInstanceMI {
  // Free for the provider's own state. It is a const void *, unlike hdl in the encapsulated
  // objects, so a provider that changes its state through this pointer has to cast the const away.
  const void *hdl;
  const CMPIInstanceMIFT *ft;
};
// No member of the MI tables receives the broker. A provider that wants to make upcalls must keep
// the mb pointer it was given by its factory.
struct _CMPIInstanceMIFT {
  int ftVersion;
  int miVersion;
  const char *miName;
  // Called before the provider is unloaded. terminating is true when the object manager itself is
  // shutting down, in which case unloading goes ahead whatever is returned; otherwise the provider
  // can refuse through its status.
  CMPIStatus (*cleanup)(CMPIInstanceMI *mi, const CMPIContext *ctx, CMPIBoolean terminating);
  // Hands each path to rslt with returnObjectPath, whereas enumerateInstances uses returnInstance.
  // Both finish with returnDone, and an empty set is simply returnDone with nothing before it.
  CMPIStatus (*enumerateInstanceNames)(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                       const CMPIResult *rslt, const CMPIObjectPath *op);
  CMPIStatus (*enumerateInstances)(CMPIInstanceMI *mi, const CMPIContext *ctx,
                                   const CMPIResult *rslt, const CMPIObjectPath *op,
                                   const char **properties);
  CMPIStatus (*getInstance)(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                            const CMPIObjectPath *op, const char **properties);
  CMPIStatus (*createInstance)(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                               const CMPIObjectPath *op, const CMPIInstance *inst);
  CMPIStatus (*modifyInstance)(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                               const CMPIObjectPath *op, const CMPIInstance *inst,
                               const char **properties);
  CMPIStatus (*deleteInstance)(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                               const CMPIObjectPath *op);
  CMPIStatus (*execQuery)(CMPIInstanceMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                          const CMPIObjectPath *op, const char *query, const char *lang);
};

struct _CMPIAssociationMI {
  const void *hdl;
  const CMPIAssociationMIFT *ft;
};
// Each function starts from the object op and follows associations. The pairs differ in what they
// push to rslt: associators and references yield instances, associatorNames and referenceNames
// only object paths.
struct _CMPIAssociationMIFT {
  int ftVersion;
  int miVersion;
  const char *miName;
  CMPIStatus (*cleanup)(CMPIAssociationMI *mi, const CMPIContext *ctx, CMPIBoolean terminating);
  CMPIStatus (*associators)(CMPIAssociationMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                            const CMPIObjectPath *op, const char *assocClass,
                            const char *resultClass, const char *role, const char *resultRole,
                            const char **properties);
  CMPIStatus (*associatorNames)(CMPIAssociationMI *mi, const CMPIContext *ctx,
                                const CMPIResult *rslt, const CMPIObjectPath *op,
                                const char *assocClass, const char *resultClass, const char *role,
                                const char *resultRole);
  CMPIStatus (*references)(CMPIAssociationMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                           const CMPIObjectPath *op, const char *resultClass, const char *role,
                           const char **properties);
  CMPIStatus (*referenceNames)(CMPIAssociationMI *mi, const CMPIContext *ctx,
                               const CMPIResult *rslt, const CMPIObjectPath *op,
                               const char *resultClass, const char *role);
};

struct _CMPIMethodMI {
  const void *hdl;
  const CMPIMethodMIFT *ft;
};
struct _CMPIMethodMIFT {
  int ftVersion;
  int miVersion;
  const char *miName;
  CMPIStatus (*cleanup)(CMPIMethodMI *mi, const CMPIContext *ctx, CMPIBoolean terminating);
  // One entry point serves all methods of the provider's classes, so the implementation compares
  // method to choose what to run. The return value goes to rslt through returnData, and output
  // parameters are added to out.
  CMPIStatus (*invokeMethod)(CMPIMethodMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                             const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                             CMPIArgs *out);
};

struct _CMPIPropertyMI {
  const void *hdl;
  const CMPIPropertyMIFT *ft;
};
struct _CMPIPropertyMIFT {
  int ftVersion;
  int miVersion;
  const char *miName;
  CMPIStatus (*cleanup)(CMPIPropertyMI *mi, const CMPIContext *ctx, CMPIBoolean terminating);
  // The new value arrives as one CMPIData passed by value, with its type inside, whereas
  // setProperty in CMPIBrokerFT takes a value pointer and a separate type.
  CMPIStatus (*setProperty)(CMPIPropertyMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                            const CMPIObjectPath *op, const char *name, const CMPIData data);
  CMPIData (*getProperty)(CMPIPropertyMI *mi, const CMPIContext *ctx, const CMPIResult *rslt,
                          const CMPIObjectPath *op, const char *name);
  CMPIStatus (*setPropertyWithOrigin)(CMPIPropertyMI *mi, const CMPIContext *ctx,
                                      const CMPIResult *rslt, const CMPIObjectPath *op,
                                      const char *name, const CMPIData data, const char *origin);
};

struct _CMPIIndicationMI {
  const void *hdl;
  const CMPIIndicationMIFT *ft;
};
// The functions here get no CMPIResult. They answer through their status, and the indications
// themselves go out later through deliverIndication in the broker's table.
struct _CMPIIndicationMIFT {
  int ftVersion;
  int miVersion;
  const char *miName;
  CMPIStatus (*cleanup)(CMPIIndicationMI *mi, const CMPIContext *ctx, CMPIBoolean terminating);
  CMPIStatus (*authorizeFilter)(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                const CMPISelectExp *filter, const char *className,
                                const CMPIObjectPath *op, const char *owner);
  // A success status means the object manager must poll for this filter by enumerating instances;
  // a provider that produces the indications itself returns a different status.
  CMPIStatus (*mustPoll)(CMPIIndicationMI *mi, const CMPIContext *ctx, const CMPISelectExp *filter,
                         const char *className, const CMPIObjectPath *op);
  // firstActivation is true for the first filter on a class, which is the moment to start
  // monitoring. With two filters on one class, it is true for the first call and false for the
  // second.
  CMPIStatus (*activateFilter)(CMPIIndicationMI *mi, const CMPIContext *ctx,
                               const CMPISelectExp *filter, const char *className,
                               const CMPIObjectPath *op, CMPIBoolean firstActivation);
  // Counterpart of activateFilter: lastActivation is true only when the last filter for the class
  // goes away. With two filters active, monitoring must continue after the first call and can stop
  // after the second.
  CMPIStatus (*deActivateFilter)(CMPIIndicationMI *mi, const CMPIContext *ctx,
                                 const CMPISelectExp *filter, const char *className,
                                 const CMPIObjectPath *op, CMPIBoolean lastActivation);
  // Switches delivery on for the provider as a whole, apart from the filters. Between
  // disableIndications and the next enableIndications a provider should not call
  // deliverIndication, even if filters are still active.
  CMPIStatus (*enableIndications)(CMPIIndicationMI *mi, const CMPIContext *ctx);
  CMPIStatus (*disableIndications)(CMPIIndicationMI *mi, const CMPIContext *ctx);
};

/* ======================================================================== */
/* Factory signatures                                                       */
/* ======================================================================== */

/* A provider named <P> exports <P>_Create_InstanceMI, <P>_Create_MethodMI,
   <P>_Create_IndicationMI, <P>_Create_AssociationMI and <P>_Create_PropertyMI
   with these signatures (C linkage, default visibility). */
typedef CMPIInstanceMI *CMPIInstanceMIFactory(const CMPIBroker *mb, const CMPIContext *ctx,
                                              CMPIStatus *rc);
// These typedefs name function types, not pointers to functions. A variable holding a factory is
// declared as CMPIMethodMIFactory *f, and the bare type can be used to declare the function
// itself.
typedef CMPIMethodMI *CMPIMethodMIFactory(const CMPIBroker *mb, const CMPIContext *ctx,
                                          CMPIStatus *rc);
typedef CMPIIndicationMI *CMPIIndicationMIFactory(const CMPIBroker *mb, const CMPIContext *ctx,
                                                  CMPIStatus *rc);
typedef CMPIAssociationMI *CMPIAssociationMIFactory(const CMPIBroker *mb, const CMPIContext *ctx,
                                                    CMPIStatus *rc);
typedef CMPIPropertyMI *CMPIPropertyMIFactory(const CMPIBroker *mb, const CMPIContext *ctx,
                                              CMPIStatus *rc);

#ifdef __cplusplus
}
#endif

/* ---- layout checks ------------------------------------------------------- */

#if defined(__x86_64__) || defined(__aarch64__)
CMPI_STATIC_ASSERT(sizeof(CMPIBroker) == 40, "CMPIBroker is five pointers");
// Two ints take 8 bytes, brokerName 8 and the 18 function pointers 144, which makes 160. A size
// check catches an added or lost member but not two swapped pointers, so order still has to be
// compared by hand.
CMPI_STATIC_ASSERT(sizeof(CMPIBrokerFT) == 160, "CMPIBrokerFT is 160 bytes");
// Two ints and miName take 16 bytes and the 8 functions 64. The two MI checks below add up the
// same way: 16 plus 2 times 8 is 32, and 16 plus 7 times 8 is 72.
CMPI_STATIC_ASSERT(sizeof(CMPIInstanceMIFT) == 80, "CMPIInstanceMIFT is 80 bytes");
CMPI_STATIC_ASSERT(sizeof(CMPIMethodMIFT) == 32, "CMPIMethodMIFT is 32 bytes");
CMPI_STATIC_ASSERT(sizeof(CMPIIndicationMIFT) == 72, "CMPIIndicationMIFT is 72 bytes");
// From here on a slot is 8 bytes. ftVersion is a 4-byte int but takes a whole slot, because the
// pointer after it must be 8-byte aligned; here that makes 1 plus 20 functions.
CMPI_STATIC_ASSERT(sizeof(CMPIBrokerEncFT) == 21 * 8, "CMPIBrokerEncFT has 21 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIBrokerExtFT) == 21 * 8, "CMPIBrokerExtFT has 21 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIBrokerMemFT) == 15 * 8, "CMPIBrokerMemFT has 15 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIInstanceFT) == 11 * 8, "CMPIInstanceFT has 11 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIObjectPathFT) == 20 * 8, "CMPIObjectPathFT has 20 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIArgsFT) == 7 * 8, "CMPIArgsFT has 7 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIStringFT) == 4 * 8, "CMPIStringFT has 4 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIArrayFT) == 7 * 8, "CMPIArrayFT has 7 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIEnumerationFT) == 6 * 8, "CMPIEnumerationFT has 6 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIDateTimeFT) == 6 * 8, "CMPIDateTimeFT has 6 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIResultFT) == 8 * 8, "CMPIResultFT has 8 slots");
CMPI_STATIC_ASSERT(sizeof(CMPIContextFT) == 7 * 8, "CMPIContextFT has 7 slots");
#elif defined(__arm__)
// Pointers are 4 bytes on this target, so five of them give 20.
CMPI_STATIC_ASSERT(sizeof(CMPIBroker) == 20, "CMPIBroker is five pointers");
// The two ints still take 8 bytes, while brokerName takes 4 and the 18 functions 72, giving 84.
// CMPIInstanceMIFT below comes to 8 plus 4 plus 32, or 44.
CMPI_STATIC_ASSERT(sizeof(CMPIBrokerFT) == 84, "CMPIBrokerFT is 84 bytes");
CMPI_STATIC_ASSERT(sizeof(CMPIInstanceMIFT) == 44, "CMPIInstanceMIFT is 44 bytes");
#endif
// Written with sizeof and placed outside the platform branches so that it holds for any target:
// the offset is 16 with 8-byte pointers and 12 with 4-byte ones.
CMPI_STATIC_ASSERT(__builtin_offsetof(CMPIBrokerFT, prepareAttachThread) ==
                       2 * sizeof(unsigned int) + sizeof(void *),
                   "prepareAttachThread follows the three data members");
// The literal 8 stands for the two version ints. The check fails if a member is put in front of
// cleanup or if padding appears between the ints and miName.
CMPI_STATIC_ASSERT(__builtin_offsetof(CMPIInstanceMIFT, cleanup) == 8 + sizeof(void *),
                   "MI tables start with ftVersion, miVersion, miName");

#endif /* CMPIFT_H */
