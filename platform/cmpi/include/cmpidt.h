/*
 * CMPI 2.0 data types: scalar types, type codes, value states, status codes,
 * CMPIValue, CMPIData and CMPIStatus, and the encapsulated object structs.
 *
 * Written for this project from the published binary interface of CMPI 2.0
 * (no 2.1 additions).  Providers built against it load unchanged in any
 * standard CMPI 2.0 object manager, so every value, member and member order
 * here is part of that contract; the layout checks at the end of this file
 * and in cmpift.h guard it.
 */
#ifndef CMPIDT_H
#define CMPIDT_H

#include "cmpios.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- versions ---------------------------------------------------------- */

#define CMPIVersion100 100
#define CMPIVersion200 200
#ifndef CMPI_VERSION
/* A build may define CMPI_VERSION beforehand, for instance as 100. CMPICurrentVersion expands to
   it and follows. */
#define CMPI_VERSION 200
#endif
#define CMPICurrentVersion CMPI_VERSION

/* ---- forward declarations of the encapsulated objects ------------------ */

struct _CMPIBroker;
/* Only the tags are declared here. Pointers to these objects can be stored and passed on, but
   their members stay out of reach until a header that defines the struct is included. */
struct _CMPIInstance;
struct _CMPIObjectPath;
struct _CMPIArgs;
struct _CMPISelectExp;
struct _CMPISelectCond;
struct _CMPISubCond;
struct _CMPIPredicate;
struct _CMPIEnumeration;
struct _CMPIArray;
struct _CMPIString;
struct _CMPIResult;
struct _CMPIContext;
struct _CMPIDateTime;
struct _CMPIError;

typedef struct _CMPIBroker CMPIBroker;
typedef struct _CMPIInstance CMPIInstance;
typedef struct _CMPIObjectPath CMPIObjectPath;
typedef struct _CMPIArgs CMPIArgs;
typedef struct _CMPISelectExp CMPISelectExp;
typedef struct _CMPISelectCond CMPISelectCond;
typedef struct _CMPISubCond CMPISubCond;
typedef struct _CMPIPredicate CMPIPredicate;
typedef struct _CMPIEnumeration CMPIEnumeration;
typedef struct _CMPIArray CMPIArray;
typedef struct _CMPIString CMPIString;
typedef struct _CMPIResult CMPIResult;
typedef struct _CMPIContext CMPIContext;
typedef struct _CMPIDateTime CMPIDateTime;
typedef struct _CMPIError CMPIError;

/* ---- scalar types -------------------------------------------------------- */

typedef unsigned char CMPIBoolean;
/* The same C type as CMPIUint16, and as CMPIType further down. C++ overloads cannot tell them
   apart; only the type code stored beside a value can. */
typedef unsigned short CMPIChar16;
typedef unsigned char CMPIUint8;
typedef unsigned short CMPIUint16;
/* An int and not a long, because long has 8 bytes on 64-bit Linux and 4 on armhf, while int has 4
   on both. */
typedef unsigned int CMPIUint32;
typedef unsigned long long CMPIUint64;
typedef signed char CMPISint8;
typedef short CMPISint16;
typedef signed int CMPISint32;
typedef long long CMPISint64;
typedef float CMPIReal32;
typedef double CMPIReal64;

typedef unsigned int CMPICount;
typedef unsigned short CMPIType;
/* Must be unsigned and 16 bits wide: CMPI_badValue is 0x8000, which a signed short cannot hold. */
typedef unsigned short CMPIValueState;
typedef unsigned int CMPIFlags;
typedef void *CMPIMsgFileHandle;
/* Being void, this can be used only through a pointer, as an opaque handle. */
typedef void CMPIGcStat;

/* The largest member of CMPIValue, so it sets the size of the union: 8 + 4 bytes plus 4 of padding
   on LP64, 4 + 4 on armhf. */
typedef struct _CMPIValuePtr {
  void *ptr;
  CMPICount length;
} CMPIValuePtr;

/* ---- CMPIValue ----------------------------------------------------------- */

typedef union _CMPIValue {
  /* The union does not record which member was set. The type code kept beside it in CMPIData
     decides: a value with CMPI_sint32 is read through sint32, one with CMPI_string through string. */
  CMPIUint64 uint64;
  CMPIUint32 uint32;
  CMPIUint16 uint16;
  CMPIUint8 uint8;
  CMPISint64 sint64;
  CMPISint32 sint32;
  CMPISint16 sint16;
  CMPISint8 sint8;
  CMPIReal64 real64;
  CMPIReal32 real32;
  CMPIBoolean boolean;
  CMPIChar16 char16;
  /* From here to dateTime the members are pointers, so copying a CMPIValue copies the reference
     and not the object behind it. */
  CMPIInstance *inst;
  CMPIObjectPath *ref;
  CMPIArgs *args;
  CMPISelectExp *filter;
  CMPIEnumeration *Enum;
  CMPIArray *array;
  CMPIString *string;
  char *chars;
  CMPIDateTime *dateTime;
  CMPIValuePtr dataPtr;

  /* Second names for the signed and real members above, matching the synonym type codes such as
     CMPI_Byte. */
  CMPISint8 Byte;
  CMPISint16 Short;
  CMPISint32 Int;
  CMPISint64 Long;
  CMPIReal32 Float;
  CMPIReal64 Double;
} CMPIValue;

/* ---- type codes ---------------------------------------------------------- */

#define CMPI_null 0

/* Each family of codes has its own bits, so a mask finds the family: 2 and 3 share bit 1, the
   reals 8 and 12 share bit 3, the integers 0x80 to 0xF0 share bit 7, and the encapsulated types
   from 0x1000 share bit 12. */
#define CMPI_SIMPLE (2)
#define CMPI_boolean (2 + 0)
#define CMPI_char16 (2 + 1)

#define CMPI_REAL ((2) << 2)
#define CMPI_real32 ((2 + 0) << 2)
#define CMPI_real64 ((2 + 1) << 2)

#define CMPI_UINT ((8) << 4)
#define CMPI_uint8 ((8 + 0) << 4)
#define CMPI_uint16 ((8 + 1) << 4)
#define CMPI_uint32 ((8 + 2) << 4)
#define CMPI_uint64 ((8 + 3) << 4)
/* 0xC0 contains the unsigned family's bit 0x80. A signed code is therefore recognised by (type &
   CMPI_SINT) == CMPI_SINT; a nonzero result alone also matches CMPI_uint8. */
#define CMPI_SINT ((8 + 4) << 4)
#define CMPI_sint8 ((8 + 4) << 4)
#define CMPI_sint16 ((8 + 5) << 4)
#define CMPI_sint32 ((8 + 6) << 4)
#define CMPI_sint64 ((8 + 7) << 4)
#define CMPI_INTEGER ((CMPI_UINT | CMPI_SINT))

#define CMPI_ENC ((16) << 8)
#define CMPI_instance ((16 + 0) << 8)
#define CMPI_ref ((16 + 1) << 8)
#define CMPI_args ((16 + 2) << 8)
#define CMPI_class ((16 + 3) << 8)
#define CMPI_filter ((16 + 4) << 8)
#define CMPI_enumeration ((16 + 5) << 8)
/* 0x1600, a CMPIString object read through the string member. CMPI_chars, 0x1700, is a plain C
   string read through chars; mixing the two up would treat one kind of pointer as the other. */
#define CMPI_string ((16 + 6) << 8)
#define CMPI_chars ((16 + 7) << 8)
#define CMPI_dateTime ((16 + 8) << 8)
#define CMPI_ptr ((16 + 9) << 8)
#define CMPI_charsptr ((16 + 10) << 8)

/* Bit 13, 0x2000, lies above all the scalar codes, so it can be added and removed freely:
   CMPI_uint16A is 0x2000 | 0x90 = 0x2090, and clearing CMPI_ARRAY gives the element type back. */
#define CMPI_ARRAY ((1) << 13)
#define CMPI_SIMPLEA (CMPI_ARRAY | CMPI_SIMPLE)
#define CMPI_booleanA (CMPI_ARRAY | CMPI_boolean)
#define CMPI_char16A (CMPI_ARRAY | CMPI_char16)
#define CMPI_REALA (CMPI_ARRAY | CMPI_REAL)
#define CMPI_real32A (CMPI_ARRAY | CMPI_real32)
#define CMPI_real64A (CMPI_ARRAY | CMPI_real64)
#define CMPI_UINTA (CMPI_ARRAY | CMPI_UINT)
#define CMPI_uint8A (CMPI_ARRAY | CMPI_uint8)
#define CMPI_uint16A (CMPI_ARRAY | CMPI_uint16)
#define CMPI_uint32A (CMPI_ARRAY | CMPI_uint32)
#define CMPI_uint64A (CMPI_ARRAY | CMPI_uint64)
#define CMPI_SINTA (CMPI_ARRAY | CMPI_SINT)
#define CMPI_sint8A (CMPI_ARRAY | CMPI_sint8)
#define CMPI_sint16A (CMPI_ARRAY | CMPI_sint16)
#define CMPI_sint32A (CMPI_ARRAY | CMPI_sint32)
#define CMPI_sint64A (CMPI_ARRAY | CMPI_sint64)
#define CMPI_INTEGERA (CMPI_ARRAY | CMPI_INTEGER)
#define CMPI_ENCA (CMPI_ARRAY | CMPI_ENC)
#define CMPI_stringA (CMPI_ARRAY | CMPI_string)
#define CMPI_charsA (CMPI_ARRAY | CMPI_chars)
#define CMPI_dateTimeA (CMPI_ARRAY | CMPI_dateTime)
#define CMPI_instanceA (CMPI_ARRAY | CMPI_instance)
#define CMPI_refA (CMPI_ARRAY | CMPI_ref)
#define CMPI_charsptrA (CMPI_ARRAY | CMPI_charsptr)

/* Key and value-string aliases. */
#define CMPI_keyInteger (CMPI_sint64)
#define CMPI_keyString (CMPI_string)
#define CMPI_keyBoolean (CMPI_boolean)
#define CMPI_keyRef (CMPI_ref)

#define CMPI_charString (CMPI_string)
/* A string with a hint of what its text holds: 0x1600 | 0xF0 = 0x16F0. It is not equal to
   CMPI_string, so code that compares codes exactly has to list these forms as well. */
#define CMPI_integerString (CMPI_string | CMPI_sint64)
#define CMPI_realString (CMPI_string | CMPI_real64)
#define CMPI_numericString (CMPI_string | CMPI_sint64 | CMPI_real64)
#define CMPI_booleanString (CMPI_string | CMPI_boolean)
#define CMPI_dateTimeString (CMPI_string | CMPI_dateTime)
/* 0x1600 | 0x1300 is 0x1700, the same number as CMPI_chars, so the two cannot both be case labels
   in one switch. */
#define CMPI_classNameString (CMPI_string | CMPI_class)
/* 0x1600 | 0x1A00 is 0x1E00, which is also the value of CMPI_dateTimeString. */
#define CMPI_nameString (CMPI_string | ((16 + 10) << 8))

/* Synonyms. */
#define CMPI_Byte CMPI_sint8
#define CMPI_Short CMPI_sint16
#define CMPI_Int CMPI_sint32
#define CMPI_Long CMPI_sint64
#define CMPI_Float CMPI_real32
#define CMPI_Double CMPI_real64
#define CMPI_ByteA CMPI_sint8A
#define CMPI_ShortA CMPI_sint16A
#define CMPI_IntA CMPI_sint32A
#define CMPI_LongA CMPI_sint64A
#define CMPI_FloatA CMPI_real32A
#define CMPI_DoubleA CMPI_real64A

/* ---- value states -------------------------------------------------------- */

#define CMPI_goodValue (0)
/* The states from here on are separate bits and can be combined: a key without a value is 0x200 |
   0x100 = 0x300. */
#define CMPI_nullValue (1 << 8)
#define CMPI_keyValue (2 << 8)
#define CMPI_notFound (4 << 8)
#define CMPI_badValue (0x80 << 8)

/* ---- CMPIData ------------------------------------------------------------ */

typedef struct _CMPIData {
  CMPIType type;
  CMPIValueState state;
  /* Look at state before reading this: with the null, not-found or bad bit set, there is no usable
     value here. */
  CMPIValue value;
} CMPIData;

/* A function type, not a pointer to one, so variables and parameters are declared as CMPIAccessor
   *. */
typedef CMPIData CMPIAccessor(const char *name, void *parm);

/* ---- status codes -------------------------------------------------------- */

typedef enum _CMPIrc {
  CMPI_RC_OK = 0,
  CMPI_RC_ERR_FAILED = 1,
  CMPI_RC_ERR_ACCESS_DENIED = 2,
  CMPI_RC_ERR_INVALID_NAMESPACE = 3,
  CMPI_RC_ERR_INVALID_PARAMETER = 4,
  CMPI_RC_ERR_INVALID_CLASS = 5,
  CMPI_RC_ERR_NOT_FOUND = 6,
  CMPI_RC_ERR_NOT_SUPPORTED = 7,
  CMPI_RC_ERR_CLASS_HAS_CHILDREN = 8,
  CMPI_RC_ERR_CLASS_HAS_INSTANCES = 9,
  CMPI_RC_ERR_INVALID_SUPERCLASS = 10,
  CMPI_RC_ERR_ALREADY_EXISTS = 11,
  CMPI_RC_ERR_NO_SUCH_PROPERTY = 12,
  CMPI_RC_ERR_TYPE_MISMATCH = 13,
  CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED = 14,
  CMPI_RC_ERR_INVALID_QUERY = 15,
  CMPI_RC_ERR_METHOD_NOT_AVAILABLE = 16,
  CMPI_RC_ERR_METHOD_NOT_FOUND = 17,
  /* This and the next code are nonzero but report no failure: a provider uses them to ask not to
     be unloaded. A bare comparison with CMPI_RC_OK would take them for errors. */
  CMPI_RC_DO_NOT_UNLOAD = 50,
  CMPI_RC_NEVER_UNLOAD = 51,
  CMPI_RC_ERR_INVALID_HANDLE = 60,
  CMPI_RC_ERR_INVALID_DATA_TYPE = 61,
  CMPI_RC_ERROR_SYSTEM = 100,
  CMPI_RC_ERROR = 200
} CMPIrc;

typedef struct _CMPIStatus {
  CMPIrc rc;
  CMPIString *msg;
} CMPIStatus;

/* ---- flags, context entry names, capabilities ---------------------------- */

#define CMPI_FLAG_LocalOnly 1
#define CMPI_FLAG_DeepInheritance 2
#define CMPI_FLAG_IncludeQualifiers 4
#define CMPI_FLAG_IncludeClassOrigin 8

#define CMPIInitNameSpace "CMPIInitNameSpace"
#define CMPIInvocationFlags "CMPIInvocationFlags"
#define CMPIPrincipal "CMPIPrincipal"
#define CMPIRole "CMPIRole"
#define CMPIAcceptLanguage "CMPIAcceptLanguage"
#define CMPIContentLanguage "CMPIContentLanguage"

#define CMPI_MB_Class_0 0x00000001
/* Each class includes the bits of the one before: 1, 3, 7. Support is therefore tested with (caps
   & mask) == mask, since a broker of class 0 alone also gives a nonzero result against this mask. */
#define CMPI_MB_Class_1 0x00000003
#define CMPI_MB_Class_2 0x00000007
#define CMPI_MB_Supports_PropertyMI 0x00000100
#define CMPI_MB_Supports_IndicationMI 0x00000200
#define CMPI_MB_Supports_IndicationPolling 0x00000400
#define CMPI_MB_Supports_QueryNormalization 0x00000800
#define CMPI_MB_Supports_Qualifier 0x00001000
/* Includes the qualifier bit 0x1000, so schema support implies qualifier support. */
#define CMPI_MB_Supports_Schema 0x00003000
#define CMPI_MB_Supports_MemEnhancements 0x00004000
#define CMPI_MB_Supports_Extended_Error 0x00008000

/* ---- enumerations of logMessage, trace, queries and errors ------------- */

typedef enum _CMPISeverity {
  /* The numbers do not rise with seriousness (info is 2, warning 3), so severities must not be
     compared by size. */
  CMPI_SEV_ERROR = 1,
  CMPI_SEV_INFO = 2,
  CMPI_SEV_WARNING = 3,
  CMPI_DEV_DEBUG = 4
} CMPISeverity;

typedef enum _CMPILevel { CMPI_LEV_INFO = 1, CMPI_LEV_WARNING = 2, CMPI_LEV_VERBOSE = 3 } CMPILevel;

typedef enum _CMPIPredOp {
  /* Codes 1 to 12 come in pairs of opposites, an odd number and the even one after it, such as 3
     (less than) and 4 (greater than or equal). 13 and 14, And and Or, are not such a pair. */
  CMPI_PredOp_Equals = 1,
  CMPI_PredOp_NotEquals = 2,
  CMPI_PredOp_LessThan = 3,
  CMPI_PredOp_GreaterThanOrEquals = 4,
  CMPI_PredOp_GreaterThan = 5,
  CMPI_PredOp_LessThanOrEquals = 6,
  CMPI_PredOp_Isa = 7,
  CMPI_PredOp_NotIsa = 8,
  CMPI_PredOp_Like = 9,
  CMPI_PredOp_NotLike = 10,
  CMPI_PredOp_Not_Null = 11,
  CMPI_PredOp_Null = 12,
  CMPI_PredOp_And = 13,
  CMPI_PredOp_Or = 14
} CMPIPredOp;

typedef enum _CMPISelectCondType { CMPI_COND_DOC = 0, CMPI_COND_COD = 1 } CMPISelectCondType;

typedef enum _CMPIErrorType {
  UnknownErrorType = 0,
  OtherErrorType = 1,
  CommunicationsError = 2,
  QualityOfServiceError = 3,
  SoftwareError = 4,
  HardwareError = 5,
  EnvironmentalError = 6,
  SecurityError = 7,
  Oversubscription_Error = 8,
  UnavailableResourceError = 9,
  UnsupportedOperationError = 10
} CMPIErrorType;

typedef enum _CMPIErrorSeverity {
  ErrorSevUnknown = 0,
  /* The value 1 is skipped, so this enumeration cannot serve as a gapless index. */
  ErrorSevLow = 2,
  ErrorSevMedium = 3,
  ErrorSevHigh = 4,
  ErrorSevFatal = 5
} CMPIErrorSeverity;

/* Only the first values are named; the rest are plain integers of the
   DMTF ProbableCause value map. */
typedef enum _CMPIErrorProbableCause {
  ErrorProbCauseUnknown = 0,
  ErrorProbCauseOther = 1,
  Adapter_Card_Error = 2,
  Application_Subsystem_Failure = 3,
  Bandwidth_Reduced = 4,
  Connection_Establishment_Error = 5,
  Communications_Protocol_Error = 6,
  Communications_Subsystem_Failure = 7,
  Configuration_Customization_Error = 8,
  Congestion = 9,
  Corrupt_Data = 10,
  CPU_Cycles_Limit_Exceeded = 11,
  Dataset_Modem_Error = 12,
  Degraded_Signal = 13,
  DTE_DCE_Interface_Error = 14,
  Enclosure_Door_Open = 15,
  Equipment_Malfunction = 16,
  Excessive_Vibration = 17,
  File_Format_Error = 18,
  Fire_Detected = 19
} CMPIErrorProbableCause;

typedef enum _CMPIErrorSrcFormat {
  CMPIErrSrcUnknown = 0,
  CMPIErrSrcOther = 1,
  CIMObjectHandle = 2
} CMPIErrorSrcFormat;

/* ---- layout checks ------------------------------------------------------- */

#ifdef __cplusplus
}
/* C++ and C11 spell the compile-time check differently; this name lets the same checks run in both
   languages. */
#define CMPI_STATIC_ASSERT static_assert
#else
#define CMPI_STATIC_ASSERT _Static_assert
#endif

#if defined(__x86_64__) || defined(__aarch64__)
/* The union takes the size of its largest member, dataPtr, and a change here would shift every
   structure that embeds it. */
CMPI_STATIC_ASSERT(sizeof(CMPIValue) == 16, "CMPIValue is 16 bytes on LP64");
/* 2 + 2 bytes of codes, 4 of padding and 16 of value make 24. */
CMPI_STATIC_ASSERT(sizeof(CMPIData) == 24, "CMPIData is 24 bytes on LP64");
CMPI_STATIC_ASSERT(__builtin_offsetof(CMPIData, value) == 8, "CMPIData.value at 8");
CMPI_STATIC_ASSERT(sizeof(CMPIStatus) == 16, "CMPIStatus is 16 bytes on LP64");
#elif defined(__arm__)
CMPI_STATIC_ASSERT(sizeof(CMPIValue) == 8, "CMPIValue is 8 bytes on armhf");
CMPI_STATIC_ASSERT(sizeof(CMPIData) == 16, "CMPIData is 16 bytes on armhf");
/* Still 8 and not 4 on this 32-bit target, because the 64-bit members of the union need 8-byte
   alignment. */
CMPI_STATIC_ASSERT(__builtin_offsetof(CMPIData, value) == 8, "CMPIData.value at 8");
CMPI_STATIC_ASSERT(sizeof(CMPIStatus) == 8, "CMPIStatus is 8 bytes on armhf");
#endif
/* These last checks stand outside the platform branches and so apply to every target. */
CMPI_STATIC_ASSERT(__builtin_offsetof(CMPIData, state) == 2, "CMPIData.state at 2");
CMPI_STATIC_ASSERT(sizeof(CMPIType) == 2 && sizeof(CMPIValueState) == 2, "16-bit codes");
CMPI_STATIC_ASSERT(sizeof(CMPIrc) == 4, "CMPIrc is an int");

#endif /* CMPIDT_H */
