/* Captures what the process writes to its standard output (the DLL's console lines
 * included: both go through the C runtime's stdout) and hands it back as lines. */
#ifndef ZHID_TEST_CAPTURE_H
#define ZHID_TEST_CAPTURE_H

#include <io.h>
#include <stdio.h>
#include <string.h>

typedef struct {
  FILE *file;
  int saved;
} capture_t;

static void capture_begin(capture_t *c) {
  fflush(stdout);
  c->file = tmpfile();
  c->saved = _dup(1);
  _dup2(_fileno(c->file), 1);
}

/* Ends the capture and reads its lines, CR and LF removed, into lines[][256]. */
static int capture_end(capture_t *c, char lines[][256], int max) {
  int n = 0;
  fflush(stdout);
  _dup2(c->saved, 1);
  _close(c->saved);
  rewind(c->file);
  while (n < max && fgets(lines[n], 256, c->file)) {
    lines[n][strcspn(lines[n], "\r\n")] = '\0';
    ++n;
  }
  fclose(c->file);
  return n;
}

#endif
