/* The version of the loaded zhid.dll: its version resource, read back through the
 * platform's version service, and its version functions agree with the header and with
 * the build's project version (argv[1]). */
#include <zhid/zhid.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char *what, const char *got) {
  if (!ok) {
    printf("FAIL: %s (got \"%s\")\n", what, got ? got : "(none)");
    ++failures;
  }
}

static const char *text(void *info, const char *name) {
  char key[128];
  char *value = NULL;
  UINT length = 0;
  snprintf(key, sizeof key, "\\StringFileInfo\\040904B0\\%s", name);
  return VerQueryValueA(info, key, (void **)&value, &length) && length ? value : NULL;
}

int main(int argc, char **argv) {
  const char *expected = argc > 1 ? argv[1] : "";
  char number[32], path[MAX_PATH];
  const char *arch = sizeof(void *) == 4 ? "32-bit" : "64-bit";
  DWORD handle = 0, size;
  void *info;
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT fixedLength = 0;
  const char *value;

  check(strcmp(ZHID_VERSION_STRING, expected) == 0, "header string is the project version",
        ZHID_VERSION_STRING);
  snprintf(number, sizeof number, "%u", (unsigned)getLibraryVersion());
  check(getLibraryVersion() == ZHID_VERSION, "getLibraryVersion is the header's", number);
  check(ZHID_VERSION == ZHID_VERSION_MAJOR * 10000 + ZHID_VERSION_MINOR * 100 + ZHID_VERSION_PATCH,
        "ZHID_VERSION composition", number);
  check(strcmp(getLibraryVersionString(), ZHID_VERSION_STRING) == 0,
        "getLibraryVersionString is the header's", getLibraryVersionString());

  GetModuleFileNameA(GetModuleHandleA("zhid.dll"), path, sizeof path);
  size = GetFileVersionInfoSizeA(path, &handle);
  info = size ? malloc(size) : NULL;
  if (info == NULL || !GetFileVersionInfoA(path, 0, size, info)) {
    check(0, "the DLL has a version resource", path);
    return 1;
  }
  check(VerQueryValueA(info, "\\", (void **)&fixed, &fixedLength) && fixed != NULL,
        "fixed version record", NULL);
  if (fixed) {
    snprintf(number, sizeof number, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
             fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
             fixed->dwFileVersionLS & 0xFFFF);
    check(fixed->dwFileVersionMS == ((DWORD)ZHID_VERSION_MAJOR << 16 | ZHID_VERSION_MINOR) &&
              fixed->dwFileVersionLS == (DWORD)ZHID_VERSION_PATCH << 16,
          "file version", number);
    check(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
              fixed->dwProductVersionLS == fixed->dwFileVersionLS,
          "product version", number);
    check(fixed->dwFileType == VFT_DLL, "file type", NULL);
  }
  value = text(info, "FileVersion");
  check(value && strcmp(value, ZHID_VERSION_STRING) == 0, "FileVersion", value);
  value = text(info, "ProductVersion");
  check(value && strcmp(value, ZHID_VERSION_STRING) == 0, "ProductVersion", value);
  value = text(info, "OriginalFilename");
  check(value && strcmp(value, "zhid.dll") == 0, "OriginalFilename", value);
  value = text(info, "FileDescription");
  check(value && strstr(value, arch) != NULL, "FileDescription names the architecture", value);
  value = text(info, "LegalCopyright");
  check(value && strstr(value, "MIT License") != NULL, "LegalCopyright names the licence", value);
  free(info);

  if (failures == 0) printf("zhid.dll %s (%s): version resource and functions agree\n",
                            ZHID_VERSION_STRING, arch);
  return failures != 0;
}
