/*
 * CMPI convenience macros: short forms of the calls providers make most,
 * each a direct call through the object's or the broker's function table.
 * Status-setting forms write through a status pointer only when it is given.
 */
#ifndef CMPIMACS_H
#define CMPIMACS_H

#include "cmpift.h"

/* ---- status ------------------------------------------------------------ */

#define CMSetStatus(st, rcp) \
  do {                       \
    if (st) {                \
      (st)->rc = (rcp);      \
      (st)->msg = NULL;      \
    }                        \
  } while (0)

/* Stores the string pointer just as given, so the string has to live as long as the status that
   refers to it. The do/while (0) wrapper makes the macro one statement, which keeps it usable in
   an unbraced if/else; st is evaluated more than once, so pass a plain pointer without side
   effects. */
#define CMSetStatusWithString(st, rcp, string) \
  do {                                         \
    if (st) {                                  \
      (st)->rc = (rcp);                        \
      (st)->msg = (string);                    \
    }                                          \
  } while (0)

/* The broker is touched only when st is non-null, because the string is made inside the test. The
   NULL handed to newString means that a failure to create the message is not reported; rc keeps
   the caller's code either way. */
#define CMSetStatusWithChars(mb, st, rcp, chars)             \
  do {                                                       \
    if (st) {                                                \
      (st)->rc = (rcp);                                      \
      (st)->msg = (mb)->eft->newString((mb), (chars), NULL); \
    }                                                        \
  } while (0)

/* Leaves the enclosing function, which must therefore return CMPIStatus. The argument must not
   mention a variable called stat_, since the local declared here would hide it. */
#define CMReturn(rcp)                 \
  do {                                \
    CMPIStatus stat_ = {(rcp), NULL}; \
    return stat_;                     \
  } while (0)

/* Takes an encapsulated string, not a C string; for plain characters use CMReturnWithChars, which
   needs a broker to build one. */
#define CMReturnWithString(rcp, str)   \
  do {                                 \
    CMPIStatus stat_ = {(rcp), (str)}; \
    return stat_;                      \
  } while (0)

#define CMReturnWithChars(mb, rcp, chars)                                  \
  do {                                                                     \
    CMPIStatus stat_ = {(rcp), (mb)->eft->newString((mb), (chars), NULL)}; \
    return stat_;                                                          \
  } while (0)

/* ---- tests on data ---------------------------------------------------- */

#define CMIsNullObject(o) ((o) == NULL || *((void **)(o)) == NULL)
/* Takes the data item itself, not a pointer to it. The result is the masked bit rather than 1, so
   use it as a truth value and do not compare it with 1. */
#define CMIsNullValue(v) ((v).state & CMPI_nullValue)
#define CMIsKeyValue(v) ((v).state & CMPI_keyValue)
/* The array flag is a bit in the type code, set on top of the element type: the uint16 array code
   0x2090 is 0x2000 for the array plus 0x0090 for the element. */
#define CMIsArray(v) ((v).type & CMPI_ARRAY)

/* ---- broker: object factories ---------------------------------------- */

#define CMNewInstance(b, c, rc) ((b)->eft->newInstance((b), (c), (rc)))
/* The namespace comes before the class name; both are C strings, so the compiler will not notice a
   swap. */
#define CMNewObjectPath(b, n, c, rc) ((b)->eft->newObjectPath((b), (n), (c), (rc)))
#define CMNewString(b, s, rc) ((b)->eft->newString((b), (s), (rc)))
#define CMNewArgs(b, rc) ((b)->eft->newArgs((b), (rc)))
/* Here c is the number of elements and t the type of one element, without the array bit. */
#define CMNewArray(b, c, t, rc) ((b)->eft->newArray((b), (c), (t), (rc)))
#define CMNewDateTime(b, rc) ((b)->eft->newDateTime((b), (rc)))
/* The time d counts microseconds: since the 1970 epoch when i is zero, or the length of an
   interval when i is non-zero. */
#define CMNewDateTimeFromBinary(b, d, i, rc) ((b)->eft->newDateTimeFromBinary((b), (d), (i), (rc)))
#define CMNewDateTimeFromChars(b, d, rc) ((b)->eft->newDateTimeFromChars((b), (d), (rc)))
/* Query text and language go in; p is an output that receives the projection. */
#define CMNewSelectExp(b, q, l, p, rc) ((b)->eft->newSelectExp((b), (q), (l), (p), (rc)))
#define CMNewCMPIError(b, o, m, ms, s, p, c, rc) \
  ((b)->eft->newCMPIError((b), (o), (m), (ms), (s), (p), (c), (rc)))
#define CMClassPathIsA(b, p, pn, rc) ((b)->eft->classPathIsA((b), (p), (pn), (rc)))
/* The cast lets one macro serve each encapsulated type, but it also silences the compiler when o
   is some other pointer. CDIsOfType and CDGetType share this. */
#define CDToString(b, o, rc) ((b)->eft->toString((b), (void *)(o), (rc)))
#define CDIsOfType(b, o, t, rc) ((b)->eft->isOfType((b), (void *)(o), (t), (rc)))
#define CDGetType(b, o, rc) ((b)->eft->getType((b), (void *)(o), (rc)))
#define CMLogMessage(b, severity, id, text, string) \
  ((b)->eft->logMessage((b), (severity), (id), (text), (string)))
#define CMTraceMessage(b, level, component, text, string) \
  ((b)->eft->trace((b), (level), (component), (text), (string)))

/* ---- broker: up-calls ------------------------------------------------- */

#define CBEnumInstanceNames(b, c, p, rc) ((b)->bft->enumerateInstanceNames((b), (c), (p), (rc)))
/* pr is a NULL-terminated array of property names; NULL asks for no restriction. */
#define CBEnumInstances(b, c, p, pr, rc) ((b)->bft->enumerateInstances((b), (c), (p), (pr), (rc)))
#define CBGetInstance(b, c, p, pr, rc) ((b)->bft->getInstance((b), (c), (p), (pr), (rc)))
#define CBCreateInstance(b, c, p, i, rc) ((b)->bft->createInstance((b), (c), (p), (i), (rc)))
/* There is no rc argument here: the CMPIStatus is the value of the expression, so a caller that
   ignores the value loses the error. CBDeleteInstance works the same way. */
#define CBModifyInstance(b, c, p, i, pr) ((b)->bft->modifyInstance((b), (c), (p), (i), (pr)))
#define CBDeleteInstance(b, c, p) ((b)->bft->deleteInstance((b), (c), (p)))
/* The four filters run association class, result class, role, result role; a NULL leaves that
   filter out. */
#define CBAssociatorNames(b, c, p, acl, rcl, r, rr, rc) \
  ((b)->bft->associatorNames((b), (c), (p), (acl), (rcl), (r), (rr), (rc)))
/* ai carries the input arguments, while ao is an existing argument object that the method fills
   with its outputs. */
#define CBInvokeMethod(b, c, p, m, ai, ao, rc) \
  ((b)->bft->invokeMethod((b), (c), (p), (m), (ai), (ao), (rc)))
#define CBDeliverIndication(b, c, n, i) ((b)->bft->deliverIndication((b), (c), (n), (i)))
/* Call this in the parent thread before starting the new one. The context it returns is for the
   new thread, which passes it to CBAttachThread before its first up-call and to CBDetachThread
   when it has finished. */
#define CBPrepareAttachThread(b, c) ((b)->bft->prepareAttachThread((b), (c)))
#define CBAttachThread(b, c) ((b)->bft->attachThread((b), (c)))
#define CBDetachThread(b, c) ((b)->bft->detachThread((b), (c)))

/* ---- every encapsulated object ------------------------------------- */

#define CMRelease(o) ((o)->ft->release((o)))
/* A clone is not tied to the lifetime of the original and has to be given back with CMRelease. */
#define CMClone(o, rc) ((o)->ft->clone((o), (rc)))

/* ---- strings ----------------------------------------------------------- */

#define CMGetCharPtr(s) ((s)->ft->getCharPtr((s), NULL))
/* Same call as CMGetCharPtr, but with the status reported. The characters belong to the string
   object: do not free them or use them after its release. */
#define CMGetCharsPtr(s, rc) ((s)->ft->getCharPtr((s), (rc)))

/* ---- instances --------------------------------------------------------- */

#define CMGetProperty(i, n, rc) ((i)->ft->getProperty((i), (n), (rc)))
/* num counts from 0, and s, when given, receives the property's name. */
#define CMGetPropertyAt(i, num, s, rc) ((i)->ft->getPropertyAt((i), (num), (s), (rc)))
/* The cast accepts any pointer, so t alone decides how v is read. Pass the address of the value,
   such as a CMPIUint16 variable with CMPI_uint16; for CMPI_chars pass the char pointer itself, not
   its address. The other macros that cast to CMPIValue follow the same rule. */
#define CMSetProperty(i, n, v, t) ((i)->ft->setProperty((i), (n), (CMPIValue *)(v), (t)))
#define CMGetPropertyCount(i, rc) ((i)->ft->getPropertyCount((i), (rc)))
#define CMGetObjectPath(i, rc) ((i)->ft->getObjectPath((i), (rc)))
#define CMSetObjectPath(i, op) ((i)->ft->setObjectPath((i), (op)))
/* Works on later property settings, so apply it before filling the instance; k names the key
   properties. */
#define CMSetPropertyFilter(i, pl, k) ((i)->ft->setPropertyFilter((i), (pl), (k)))
#define CMSetPropertyWithOrigin(i, n, v, t, o) \
  ((i)->ft->setPropertyWithOrigin((i), (n), (CMPIValue *)(v), (t), (o)))

/* ---- object paths ------------------------------------------------------ */

#define CMSetHostname(p, n) ((p)->ft->setHostname((p), (n)))
#define CMGetHostname(p, rc) ((p)->ft->getHostname((p), (rc)))
#define CMSetNameSpace(p, n) ((p)->ft->setNameSpace((p), (n)))
#define CMGetNameSpace(p, rc) ((p)->ft->getNameSpace((p), (rc)))
#define CMSetClassName(p, n) ((p)->ft->setClassName((p), (n)))
#define CMGetClassName(p, rc) ((p)->ft->getClassName((p), (rc)))
#define CMAddKey(p, n, v, t) ((p)->ft->addKey((p), (n), (CMPIValue *)(v), (t)))
#define CMGetKey(p, n, rc) ((p)->ft->getKey((p), (n), (rc)))
#define CMGetKeyAt(p, i, n, rc) ((p)->ft->getKeyAt((p), (i), (n), (rc)))
#define CMGetKeyCount(p, rc) ((p)->ft->getKeyCount((p), (rc)))
#define CMSetNameSpaceFromObjectPath(p, s) ((p)->ft->setNameSpaceFromObjectPath((p), (s)))
/* Copies the host name as well as the namespace from s, where CMSetNameSpaceFromObjectPath copies
   the namespace alone. */
#define CMSetHostAndNameSpaceFromObjectPath(p, s) \
  ((p)->ft->setHostAndNameSpaceFromObjectPath((p), (s)))

/* ---- arguments ----------------------------------------------------------- */

#define CMAddArg(a, n, v, t) ((a)->ft->addArg((a), (n), (CMPIValue *)(v), (t)))
#define CMGetArg(a, n, rc) ((a)->ft->getArg((a), (n), (rc)))
#define CMGetArgAt(a, p, n, rc) ((a)->ft->getArgAt((a), (p), (n), (rc)))
#define CMGetArgCount(a, rc) ((a)->ft->getArgCount((a), (rc)))

/* ---- arrays ------------------------------------------------------------ */

#define CMGetArrayCount(a, rc) ((a)->ft->getSize((a), (rc)))
/* Gives the type of the elements, the form CMNewArray takes. */
#define CMGetArrayType(a, rc) ((a)->ft->getSimpleType((a), (rc)))
#define CMGetArrayElementAt(a, n, rc) ((a)->ft->getElementAt((a), (n), (rc)))
#define CMSetArrayElementAt(a, n, v, t) ((a)->ft->setElementAt((a), (n), (CMPIValue *)(v), (t)))

/* ---- enumerations ------------------------------------------------------ */

#define CMGetNext(e, rc) ((e)->ft->getNext((e), (rc)))
/* Test this before each CMGetNext, so that the loop also copes with an empty enumeration. */
#define CMHasNext(e, rc) ((e)->ft->hasNext((e), (rc)))
#define CMToArray(e, rc) ((e)->ft->toArray((e), (rc)))

/* ---- date-times ---------------------------------------------------------- */

#define CMGetBinaryFormat(d, rc) ((d)->ft->getBinaryFormat((d), (rc)))
#define CMGetStringFormat(d, rc) ((d)->ft->getStringFormat((d), (rc)))
/* Tells how to read the number from CMGetBinaryFormat: as an interval's length or as a point in
   time. */
#define CMIsInterval(d, rc) ((d)->ft->isInterval((d), (rc)))

/* ---- results ----------------------------------------------------------- */

#define CMReturnData(r, v, t) ((r)->ft->returnData((r), (CMPIValue *)(v), (t)))
/* Despite the name, this does not leave the calling function, unlike CMReturn: it hands one
   instance to the result and may be repeated for further ones. */
#define CMReturnInstance(r, i) ((r)->ft->returnInstance((r), (i)))
#define CMReturnObjectPath(r, o) ((r)->ft->returnObjectPath((r), (o)))
/* Ends the result, so it follows the last object handed over; the provider function must still
   return its own status. */
#define CMReturnDone(r) ((r)->ft->returnDone((r)))
#define CMReturnError(r, e) ((r)->ft->returnError((r), (e)))

/* ---- contexts ---------------------------------------------------------- */

#define CMGetContextEntry(c, n, rc) ((c)->ft->getEntry((c), (n), (rc)))
#define CMGetContextEntryAt(c, p, n, rc) ((c)->ft->getEntryAt((c), (p), (n), (rc)))
#define CMGetContextEntryCount(c, rc) ((c)->ft->getEntryCount((c), (rc)))
#define CMAddContextEntry(c, n, v, t) ((c)->ft->addEntry((c), (n), (CMPIValue *)(v), (t)))

#endif /* CMPIMACS_H */
