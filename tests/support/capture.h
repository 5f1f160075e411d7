/* Captures what the process writes to its standard output, at the file descriptor (on
 * Windows the C runtime's _dup2 of descriptor 1 also sets the Win32 standard output
 * handle), so the DLL's console lines are caught however they are written, and hands it
 * back as lines. */
#ifndef ZHID_TEST_CAPTURE_H
#define ZHID_TEST_CAPTURE_H

#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <io.h>
#define capture_dup _dup
#define capture_dup2 _dup2
#define capture_close _close
#define capture_fileno _fileno
#else
#include <unistd.h>
#define capture_dup dup
#define capture_dup2 dup2
#define capture_close close
#define capture_fileno fileno
#endif

typedef struct {
  FILE *file;  /* NULL: the capture did not start */
  int saved;
} capture_t;

static void capture_begin(capture_t *c) {
  fflush(stdout);
  c->saved = -1;
  if (!(c->file = tmpfile())) return;
  c->saved = capture_dup(1);
  if (c->saved < 0 || capture_dup2(capture_fileno(c->file), 1) < 0) {
    if (c->saved >= 0) capture_close(c->saved);
    c->saved = -1;
    fclose(c->file);
    c->file = NULL;
  }
}

/* Ends the capture and reads its lines, CR and LF removed, into lines[][256]; returns
 * how many, or -1 when the capture had not started. */
static int capture_end(capture_t *c, char lines[][256], int max) {
  int n = 0;
  if (!c->file) return -1;
  fflush(stdout);
  capture_dup2(c->saved, 1);
  capture_close(c->saved);
  rewind(c->file);
  while (n < max && fgets(lines[n], 256, c->file)) {
    lines[n][strcspn(lines[n], "\r\n")] = '\0';
    ++n;
  }
  fclose(c->file);
  c->file = NULL;
  return n;
}

#endif
