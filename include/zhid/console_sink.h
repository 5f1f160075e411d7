/* The receiver of the library's console lines, shared by the class and flat interfaces. */
#ifndef ZHID_CONSOLE_SINK_H
#define ZHID_CONSOLE_SINK_H

#include <zhid/export.h>

#include <stdint.h>

/* Receives one console line instead of standard output: its text without the line end
 * (length bytes; the text may hold zero bytes, and a terminator follows it) and the
 * context given with the sink. Called on the thread that prints the line; valid only
 * during the call. */
typedef void(ZHID_CALL *ZHidConsoleSink)(const char *line, uint32_t length, void *context);

#endif
