/* Proves the e2e fixture through the platform's own calls (SetupDi, HidD/HidP,
 * CreateFile/ReadFile/WriteFile), independently of the zhid library: the
 * standard devices are listed with the documented identifiers, strings and
 * capabilities, reports round-trip, the unopenable interface is listed but
 * fails to open, and a removed device fails its pending read and new opens.
 * The fixture library is used only to load the set and to add/remove devices. */
#include <windows.h>
#include <hidsdi.h>
#include <hidpi.h>
#include <process.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "zhid_fixture.h"

#define WAIT_MS 20000
/* Bounds the waits for I/O that must complete, so a fault fails the test
 * instead of hanging it; not a speed goal. */
#define IO_BOUND_MS 10000
/* The longest report of the standard set, with its ID byte. */
#define MAX_REPORT 2101

static int checks, failures;

#define CHECK(cond, ...) check_((cond) != 0, __LINE__, __VA_ARGS__)

static int check_(int ok, int line, const char *format, ...)
{
    checks++;
    if (!ok) {
        va_list args;
        failures++;
        printf("FAIL line %d: ", line);
        va_start(args, format);
        vprintf(format, args);
        va_end(args);
        printf("\n");
        fflush(stdout);
    }
    return ok;
}

/* ---- what the standard set documents ---- */

struct expected {
    const char *tag;
    USHORT vid, pid, version;
    const wchar_t *product;
    const wchar_t *serial; /* NULL: none */
    USHORT usage_page, usage;
    USHORT input_length, output_length, feature_length;
    USHORT input_values, output_values, feature_values;
};

static const wchar_t long_name[] =
    L"zhid C \u4E2D\u0100 product name of 64 UTF-16 units, no terminator.......Z";

static const struct expected standard[] = {
    {"numbered", 0x7A01, 0x0001, 0x0100, L"zhid A numbered", L"ZA-0001", 0xFF00, 0x01, 8, 8, 8, 1, 1, 4},
    {"unnumbered", 0x7A01, 0x0002, 0x0200, L"zhid B unnumbered", NULL, 0xFF00, 0x01, 9, 9, 9, 1, 1, 2},
    {"longname", 0x7A01, 0x0003, 0x0300, long_name, NULL, 0xFF00, 0x01, 5, 5, 3, 1, 1, 1},
    {"manyvalues", 0x7A01, 0x0004, 0x0400, L"zhid D many values", NULL, 0xFF00, 0x01, 5, 0, 13, 1, 0, 12},
    {"novalues", 0x7A01, 0x0005, 0x0500, L"zhid E no values", NULL, 0xFF00, 0x01, 5, 5, 5, 1, 1, 0},
    {"twin17", 0x7A01, 0x0006, 0x0600, L"zhid twin", NULL, 0xFF42, 0x0F, 9, 0, 17, 1, 0, 1},
    {"twin33", 0x7A01, 0x0006, 0x0600, L"zhid twin", NULL, 0xFF42, 0x0F, 9, 0, 33, 1, 0, 1},
    {"removal", 0x7A01, 0x0007, 0x0700, L"zhid removal", NULL, 0xFF00, 0x01, 9, 9, 5, 1, 1, 1},
    {"large", 0x7A01, 0x0009, 0x0900, L"zhid large", NULL, 0xFF00, 0x01, 2048, 2048, 2048, 1, 1, 1},
    {"oversize", 0x7A01, 0x000A, 0x0A00, L"zhid oversize", NULL, 0xFF00, 0x01, 2101, 2101, 2101, 1, 1, 1},
};
#define STANDARD_COUNT (sizeof(standard) / sizeof(standard[0]))

/* ---- raw enumeration ---- */

#define MAX_SEEN 64

struct seen {
    char path[512];
    int opened;
    HIDD_ATTRIBUTES attributes;
    HIDP_CAPS caps;
};

static int list_hid_paths(char paths[][512], int max)
{
    zhid_fixture_paths listed;
    int count = 0;

    if (!CHECK(!zhid_fixture_present_paths(&listed), "listing the HID interfaces: %s", zhid_fixture_error()))
        return 0;
    for (; count < max && (size_t)count < listed.count; count++)
        snprintf(paths[count], 512, "%s", listed.items[count]);
    zhid_fixture_free_paths(&listed);
    return count;
}

static int path_listed(const char *path)
{
    static char paths[MAX_SEEN][512];
    int i, n = list_hid_paths(paths, MAX_SEEN);
    for (i = 0; i < n; i++)
        if (!_stricmp(paths[i], path))
            return 1;
    return 0;
}

static HANDLE open_path(const char *path, DWORD access, DWORD flags)
{
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, flags, NULL);
}

static int get_caps(HANDLE h, HIDP_CAPS *caps)
{
    PHIDP_PREPARSED_DATA preparsed;
    int ok;
    if (!HidD_GetPreparsedData(h, &preparsed))
        return 0;
    ok = HidP_GetCaps(preparsed, caps) == HIDP_STATUS_SUCCESS;
    HidD_FreePreparsedData(preparsed);
    return ok;
}

static int survey(struct seen *seen, int max)
{
    static char paths[MAX_SEEN][512];
    int i, n = list_hid_paths(paths, max < MAX_SEEN ? max : MAX_SEEN);

    for (i = 0; i < n; i++) {
        HANDLE h;
        memset(&seen[i], 0, sizeof(seen[i]));
        strcpy(seen[i].path, paths[i]);
        if ((h = open_path(paths[i], 0, 0)) == INVALID_HANDLE_VALUE)
            continue;
        seen[i].attributes.Size = sizeof(seen[i].attributes);
        seen[i].opened = HidD_GetAttributes(h, &seen[i].attributes) && get_caps(h, &seen[i].caps);
        CloseHandle(h);
    }
    return n;
}

/* ---- strings ---- */

#define FILL 0xFFFF

static size_t wlen(const wchar_t *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

/* A string query must deliver exactly the configured units, terminated when
 * the buffer has room after them. */
static void check_string(const char *tag, const char *what, BOOLEAN (__stdcall *get)(HANDLE, PVOID, ULONG),
                         HANDLE h, const wchar_t *want)
{
    wchar_t buffer[130];
    size_t n, i;

    for (i = 0; i < 130; i++)
        buffer[i] = FILL;
    if (!want) {
        CHECK(!get(h, buffer, 127 * sizeof(wchar_t)), "%s: %s string answered, but the device has none", tag, what);
        return;
    }
    n = wlen(want);
    if (!CHECK(get(h, buffer, 127 * sizeof(wchar_t)), "%s: %s string failed, error %lu", tag, what, GetLastError()))
        return;
    CHECK(!memcmp(buffer, want, n * sizeof(wchar_t)) && buffer[n] == 0,
          "%s: %s string differs from the %u configured units", tag, what, (unsigned)n);
}

/* ---- I/O helpers ---- */

/* Reads one input report; returns the byte count, or -1 when the read failed
 * (error in *error). The read is overlapped so that a missing report fails
 * the check instead of hanging it. */
static int read_report(HANDLE h, BYTE *buffer, DWORD size, DWORD *error)
{
    OVERLAPPED ov;
    DWORD got = 0;
    int ret = -1;

    memset(&ov, 0, sizeof(ov));
    ov.hEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    *error = 0;
    if (ReadFile(h, buffer, size, &got, &ov)) {
        ret = (int)got;
    } else if ((*error = GetLastError()) == ERROR_IO_PENDING) {
        if (WaitForSingleObject(ov.hEvent, IO_BOUND_MS) != WAIT_OBJECT_0) {
            CancelIo(h);
            *error = WAIT_TIMEOUT;
        } else if (GetOverlappedResult(h, &ov, &got, FALSE)) {
            ret = (int)got;
            *error = 0;
        } else {
            *error = GetLastError();
        }
    }
    CloseHandle(ov.hEvent);
    return ret;
}

static int write_report(HANDLE h, const BYTE *report, DWORD size, DWORD *written)
{
    OVERLAPPED ov;
    BOOL ok;

    memset(&ov, 0, sizeof(ov));
    ov.hEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    *written = 0;
    ok = WriteFile(h, report, size, written, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING)
        ok = WaitForSingleObject(ov.hEvent, IO_BOUND_MS) == WAIT_OBJECT_0 && GetOverlappedResult(h, &ov, written, FALSE);
    CloseHandle(ov.hEvent);
    return ok;
}

static const char *present_path(const zhid_fixture_set *set, const char *tag, char *path)
{
    const zhid_fixture_device *d = zhid_fixture_find(set, tag);
    if (!CHECK(d != NULL, "%s is not in the device set", tag))
        return NULL;
    if (!CHECK(zhid_fixture_device_path(d, path, 512) == 1, "%s has no present interface: %s", tag,
               zhid_fixture_error()))
        return NULL;
    return path;
}

/* ---- the checks ---- */

static void check_listing(const zhid_fixture_set *set)
{
    static struct seen seen[MAX_SEEN];
    int n = survey(seen, MAX_SEEN), i;
    size_t e;

    for (e = 0; e < STANDARD_COUNT; e++) {
        const struct expected *x = &standard[e];
        const struct seen *match = NULL;
        char fixture_path[512];
        int matches = 0;
        HANDLE h;

        for (i = 0; i < n; i++)
            if (seen[i].opened && seen[i].attributes.VendorID == x->vid && seen[i].attributes.ProductID == x->pid
                && seen[i].caps.FeatureReportByteLength == x->feature_length) {
                match = &seen[i];
                matches++;
            }
        if (!CHECK(matches == 1, "%s: %d interfaces with VID %04X PID %04X feature length %u, want 1", x->tag,
                   matches, x->vid, x->pid, x->feature_length))
            continue;
        if (present_path(set, x->tag, fixture_path))
            CHECK(!_stricmp(fixture_path, match->path), "%s: fixture names %s, SetupDi matched %s", x->tag,
                  fixture_path, match->path);

        CHECK(match->attributes.VersionNumber == x->version, "%s: version %04X, want %04X", x->tag,
              match->attributes.VersionNumber, x->version);
        CHECK(match->caps.UsagePage == x->usage_page && match->caps.Usage == x->usage,
              "%s: usage %04X:%04X, want %04X:%04X", x->tag, match->caps.UsagePage, match->caps.Usage,
              x->usage_page, x->usage);
        CHECK(match->caps.InputReportByteLength == x->input_length
                  && match->caps.OutputReportByteLength == x->output_length,
              "%s: input/output lengths %u/%u, want %u/%u", x->tag, match->caps.InputReportByteLength,
              match->caps.OutputReportByteLength, x->input_length, x->output_length);
        CHECK(match->caps.NumberInputValueCaps == x->input_values
                  && match->caps.NumberOutputValueCaps == x->output_values
                  && match->caps.NumberFeatureValueCaps == x->feature_values,
              "%s: value caps input/output/feature %u/%u/%u, want %u/%u/%u", x->tag,
              match->caps.NumberInputValueCaps, match->caps.NumberOutputValueCaps,
              match->caps.NumberFeatureValueCaps, x->input_values, x->output_values, x->feature_values);

        if (!CHECK((h = open_path(match->path, 0, 0)) != INVALID_HANDLE_VALUE, "%s: reopen failed, error %lu",
                   x->tag, GetLastError()))
            continue;
        check_string(x->tag, "product", HidD_GetProductString, h, x->product);
        check_string(x->tag, "manufacturer", HidD_GetManufacturerString, h, L"zhid tests");
        check_string(x->tag, "serial", HidD_GetSerialNumberString, h, x->serial);
        CloseHandle(h);
    }
}

/* A buffer of exactly the 64 units gets them all and nothing past its end. */
static void check_full_length_name(const zhid_fixture_set *set)
{
    wchar_t buffer[66];
    char path[512];
    HANDLE h;
    int i;

    if (!present_path(set, "longname", path))
        return;
    if (!CHECK((h = open_path(path, 0, 0)) != INVALID_HANDLE_VALUE, "longname: open failed, error %lu",
               GetLastError()))
        return;
    for (i = 0; i < 66; i++)
        buffer[i] = FILL;
    if (CHECK(HidD_GetProductString(h, buffer, 64 * sizeof(wchar_t)), "longname: 128-byte query failed, error %lu",
              GetLastError()))
        CHECK(!memcmp(buffer, long_name, 64 * sizeof(wchar_t)) && buffer[64] == FILL && buffer[65] == FILL,
              "longname: a 128-byte buffer does not hold exactly the 64 units");
    CloseHandle(h);
}

static void check_unopenable(const zhid_fixture_set *set)
{
    char path[512];
    HANDLE h;

    if (!present_path(set, "unopenable", path))
        return;
    CHECK(path_listed(path), "unopenable: %s not listed as present", path);
    h = open_path(path, GENERIC_READ | GENERIC_WRITE, 0);
    CHECK(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND,
          "unopenable: CreateFile gave %s, error %lu; want failure with error 2",
          h == INVALID_HANDLE_VALUE ? "failure" : "a handle", GetLastError());
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = open_path(path, 0, 0);
    CHECK(h == INVALID_HANDLE_VALUE, "unopenable: CreateFile without access succeeded");
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

/* One device's report traffic. `id` is 0 for a device without report IDs;
 * `other_feature_id` names a second feature report whose stored value must
 * not change when `id`'s is set (0: none). */
struct traffic {
    const char *tag;
    BYTE id, other_feature_id;
    DWORD input_length, output_length, feature_length, other_feature_length;
};

static void fill_pattern(BYTE *report, DWORD length, BYTE id, BYTE seed)
{
    DWORD i;
    report[0] = id;
    for (i = 1; i < length; i++)
        report[i] = (BYTE)(seed + i * 7);
}

static void check_traffic(const zhid_fixture_set *set, const struct traffic *t)
{
    static BYTE out[MAX_REPORT], in[MAX_REPORT], other_before[MAX_REPORT], other_after[MAX_REPORT];
    DWORD written, error;
    char path[512];
    HANDLE h;
    int got;

    if (!present_path(set, t->tag, path))
        return;
    h = open_path(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
    if (!CHECK(h != INVALID_HANDLE_VALUE, "%s: open failed, error %lu", t->tag, GetLastError()))
        return;

    /* Feature: what is set is what get returns, for that report ID only. */
    if (t->other_feature_id) {
        memset(other_before, 0xEE, sizeof(other_before));
        other_before[0] = t->other_feature_id;
        CHECK(HidD_GetFeature(h, other_before, t->other_feature_length), "%s: get feature %u failed, error %lu",
              t->tag, t->other_feature_id, GetLastError());
    }
    fill_pattern(out, t->feature_length, t->id, 0x31);
    CHECK(HidD_SetFeature(h, out, t->feature_length), "%s: set feature failed, error %lu", t->tag, GetLastError());
    memset(in, 0xEE, sizeof(in));
    in[0] = t->id;
    if (CHECK(HidD_GetFeature(h, in, t->feature_length), "%s: get feature failed, error %lu", t->tag, GetLastError()))
        CHECK(!memcmp(in, out, t->feature_length), "%s: get feature does not return the report set", t->tag);
    if (t->other_feature_id) {
        memset(other_after, 0xEE, sizeof(other_after));
        other_after[0] = t->other_feature_id;
        if (CHECK(HidD_GetFeature(h, other_after, t->other_feature_length), "%s: get feature %u failed, error %lu",
                  t->tag, t->other_feature_id, GetLastError()))
            CHECK(!memcmp(other_before, other_after, t->other_feature_length),
                  "%s: setting feature %u changed feature %u", t->tag, t->id, t->other_feature_id);
    }

    /* WriteFile: the whole output report counts as written, and comes back as
     * an input report on this (already open) handle. */
    fill_pattern(out, t->output_length, t->id, 0x52);
    if (CHECK(write_report(h, out, t->output_length, &written), "%s: WriteFile failed, error %lu", t->tag,
              GetLastError())) {
        CHECK(written == t->output_length, "%s: WriteFile wrote %lu bytes, want %lu", t->tag, written,
              t->output_length);
        memset(in, 0xEE, sizeof(in));
        got = read_report(h, in, t->input_length, &error);
        if (CHECK(got == (int)t->input_length, "%s: loopback read gave %d bytes (error %lu), want %lu", t->tag, got,
                  error, t->input_length))
            CHECK(!memcmp(in, out, t->input_length), "%s: loopback read differs from the report written", t->tag);
    }

    /* HidD_SetOutputReport: get-input-report of that ID returns it, and it is
     * looped back to reads as well. */
    fill_pattern(out, t->output_length, t->id, 0x73);
    if (CHECK(HidD_SetOutputReport(h, out, t->output_length), "%s: set output report failed, error %lu", t->tag,
              GetLastError())) {
        memset(in, 0xEE, sizeof(in));
        in[0] = t->id;
        if (CHECK(HidD_GetInputReport(h, in, t->input_length), "%s: get input report failed, error %lu", t->tag,
                  GetLastError()))
            CHECK(!memcmp(in, out, t->input_length), "%s: get input report differs from the output report set",
                  t->tag);
        memset(in, 0xEE, sizeof(in));
        got = read_report(h, in, t->input_length, &error);
        if (CHECK(got == (int)t->input_length, "%s: read after set-output gave %d bytes (error %lu), want %lu",
                  t->tag, got, error, t->input_length))
            CHECK(!memcmp(in, out, t->input_length), "%s: read after set-output differs from the report", t->tag);
    }
    CloseHandle(h);
}

struct blocked_read {
    HANDLE handle;
    HANDLE started;
    BOOL ok;
    DWORD error;
};

static unsigned __stdcall blocked_read_thread(void *arg)
{
    struct blocked_read *r = arg;
    BYTE buffer[64];
    DWORD got = 0;

    SetEvent(r->started);
    r->ok = ReadFile(r->handle, buffer, sizeof(buffer), &got, NULL);
    r->error = r->ok ? 0 : GetLastError();
    return 0;
}

static void check_removal(const zhid_fixture_set *set)
{
    const zhid_fixture_device *device = zhid_fixture_find(set, "removal");
    struct blocked_read blocked;
    BYTE feature[5], buffer[64];
    OVERLAPPED ov;
    HANDLE pending_handle, thread, h;
    char path[512];
    DWORD got = 0;
    int pending;

    if (!CHECK(device != NULL, "removal is not in the device set"))
        return;
    /* A fresh device: whatever earlier tests did to it is gone. */
    if (zhid_fixture_device_path(device, path, sizeof(path)) == 1)
        CHECK(!zhid_fixture_remove_tag("removal", WAIT_MS), "removing the old removal device: %s",
              zhid_fixture_error());
    if (!CHECK(!zhid_fixture_install_device(device, NULL) && !zhid_fixture_wait_device(device, WAIT_MS),
               "installing removal: %s", zhid_fixture_error()))
        return;
    if (!present_path(set, "removal", path))
        return;

    pending_handle = open_path(path, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
    blocked.handle = open_path(path, GENERIC_READ | GENERIC_WRITE, 0);
    if (!CHECK(pending_handle != INVALID_HANDLE_VALUE && blocked.handle != INVALID_HANDLE_VALUE,
               "removal: open failed, error %lu", GetLastError())) {
        if (pending_handle != INVALID_HANDLE_VALUE)
            CloseHandle(pending_handle);
        if (blocked.handle != INVALID_HANDLE_VALUE)
            CloseHandle(blocked.handle);
        return;
    }

    /* Before any set, get-feature answers zeros after the report ID. */
    memset(feature, 0xEE, sizeof(feature));
    feature[0] = 3;
    if (CHECK(HidD_GetFeature(pending_handle, feature, sizeof(feature)), "removal: get feature failed, error %lu",
              GetLastError()))
        CHECK(feature[0] == 3 && !feature[1] && !feature[2] && !feature[3] && !feature[4],
              "removal: fresh feature report is %02X %02X %02X %02X %02X, want 03 00 00 00 00", feature[0],
              feature[1], feature[2], feature[3], feature[4]);

    memset(&ov, 0, sizeof(ov));
    ov.hEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    pending = !ReadFile(pending_handle, buffer, 9, &got, &ov) && GetLastError() == ERROR_IO_PENDING;
    CHECK(pending, "removal: the overlapped read did not stay pending (error %lu)", GetLastError());

    blocked.started = CreateEventA(NULL, TRUE, FALSE, NULL);
    thread = (HANDLE)_beginthreadex(NULL, 0, blocked_read_thread, &blocked, 0, NULL);
    WaitForSingleObject(blocked.started, INFINITE);

    CHECK(!zhid_fixture_remove_ids(0x7A01, 0x0007, WAIT_MS), "removing 7A01:0007: %s", zhid_fixture_error());

    if (pending) {
        DWORD wait = WaitForSingleObject(ov.hEvent, IO_BOUND_MS);
        BOOL ok = wait == WAIT_OBJECT_0 && GetOverlappedResult(pending_handle, &ov, &got, FALSE);
        CHECK(wait == WAIT_OBJECT_0 && !ok, "removal: pending read %s after removal",
              wait != WAIT_OBJECT_0 ? "still pending" : "succeeded");
    }
    CHECK(WaitForSingleObject(thread, IO_BOUND_MS) == WAIT_OBJECT_0, "removal: blocked ReadFile did not return");
    CHECK(!blocked.ok, "removal: blocked ReadFile succeeded after removal");

    CHECK(!path_listed(path), "removal: %s still listed after removal", path);
    h = open_path(path, 0, 0);
    CHECK(h == INVALID_HANDLE_VALUE, "removal: a new open succeeded after removal");
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    feature[0] = 3;
    CHECK(!HidD_GetFeature(pending_handle, feature, sizeof(feature)), "removal: get feature on an old handle worked");

    CloseHandle(thread);
    CloseHandle(blocked.started);
    CloseHandle(ov.hEvent);
    CloseHandle(blocked.handle);
    CloseHandle(pending_handle);

    /* Leave the standard set complete for the tests that follow. */
    CHECK(!zhid_fixture_install_device(device, NULL) && !zhid_fixture_wait_device(device, WAIT_MS),
          "reinstalling removal: %s", zhid_fixture_error());
}

int main(void)
{
    static const struct traffic traffic[] = {
        {"numbered", 2, 1, 8, 8, 8, 4},
        {"unnumbered", 0, 0, 9, 9, 9, 0},
        {"large", 0, 0, 2048, 2048, 2048, 0},
        {"oversize", 0, 0, 2101, 2101, 2101, 0},
    };
    zhid_fixture_set *set = zhid_fixture_load_default();
    size_t i;

    if (!set || zhid_fixture_wait(set, WAIT_MS)) {
        printf("FAIL: the standard devices are not ready: %s\n", zhid_fixture_error());
        zhid_fixture_free(set);
        return 1;
    }
    check_listing(set);
    check_full_length_name(set);
    check_unopenable(set);
    for (i = 0; i < sizeof(traffic) / sizeof(traffic[0]); i++)
        check_traffic(set, &traffic[i]);
    check_removal(set);
    zhid_fixture_free(set);

    printf("e2e smoke: %d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
