/* Symbol visibility and calling convention of the zhid library. */
#ifndef ZHID_EXPORT_H
#define ZHID_EXPORT_H

#if defined(_WIN32) && !defined(ZHID_STATIC)
#  if defined(ZHID_BUILDING)
#    define ZHID_API __declspec(dllexport)
#  else
#    define ZHID_API __declspec(dllimport)
#  endif
#else
#  define ZHID_API
#endif

/* The flat interface uses the C calling convention on every architecture. */
#if defined(_WIN32) && !defined(_WIN64)
#  define ZHID_CALL __cdecl
#else
#  define ZHID_CALL
#endif

#endif
