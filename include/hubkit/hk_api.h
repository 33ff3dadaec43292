/* Export and calling-convention markers of the base library (Hubkit). */
#ifndef HUBKIT_HK_API_H
#define HUBKIT_HK_API_H

#if defined(_WIN32)
#  if defined(HUBKIT_BUILD)
#    define HK_API __declspec(dllexport)
#  else
#    define HK_API __declspec(dllimport)
#  endif
#  define HK_EXPORT __declspec(dllexport)
#else
#  define HK_API __attribute__((visibility("default")))
#  define HK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#  define HK_EXTERN_C extern "C"
#  define HK_BEGIN_DECLS extern "C" {
#  define HK_END_DECLS }
#else
#  define HK_EXTERN_C
#  define HK_BEGIN_DECLS
#  define HK_END_DECLS
#endif

#endif
