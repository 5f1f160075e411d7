/* The report descriptor decoder of items.hpp for C programs (vhid.exe's check). */
#ifndef ZHID_DESCRIBE_H
#define ZHID_DESCRIBE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the descriptor's items to `out`, one a line (see itemLines in items.hpp), each
 * line after `indent`. Returns 0, or -1 when memory ran out (nothing written then). */
int zhid_describe_items(const uint8_t *bytes, size_t length, const char *indent, FILE *out);

#ifdef __cplusplus
}
#endif

#endif
