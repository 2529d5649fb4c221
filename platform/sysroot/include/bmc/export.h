/*
 * Export and linkage helpers shared by every library of the project.
 * Libraries are built with hidden visibility; a name leaves a library only
 * when it is marked BMC_EXPORT and listed in the library's version script.
 */
#ifndef BMC_EXPORT_H
#define BMC_EXPORT_H

#define BMC_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define BMC_EXTERN_C extern "C"
#define BMC_BEGIN_C extern "C" {
#define BMC_END_C }
#else
#define BMC_EXTERN_C
#define BMC_BEGIN_C
#define BMC_END_C
#endif

#define BMC_API BMC_EXTERN_C BMC_EXPORT

#endif /* BMC_EXPORT_H */
