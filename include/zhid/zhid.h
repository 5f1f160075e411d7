/* The flat interface of zhid: plain exported functions for hosts that do not use the
 * class interface. Compiles as C99 and as C++. Every function uses the C calling
 * convention (ZHID_CALL) and an undecorated export name.
 *
 * Device pointers come from initDevice, initDevice2 or initDevice3 and stay valid until
 * destroyDevice; the host owns them. A null device pointer makes any function return
 * false (or null) and touch nothing but the thread's error code (getLastErrorCode). Raw
 * handles come from initDevice4; no function here closes one: the host closes it with
 * CloseHandle. Progress and errors are printed as lines on the library's standard output
 * stream.
 *
 * No C++ exception ever leaves a function of this interface: a failure inside (memory
 * running out included) is the function's failure result, null or false, with the console
 * line that the function prints for that failure, if any.
 *
 * Threads, per device: the reads (readData, readDataByReportId, readDataByPackage,
 * readDataTimeout) are the receive side; every other transfer is the send side, with a
 * handle of its own. One thread may read while any number of threads send; two threads
 * must not read at once (a read beside startReading's reading is refused); initDevice*,
 * openDevice and destroyDevice of a device only while no other call on it is in progress.
 * Error codes are per thread. */
#ifndef ZHID_FLAT_H
#define ZHID_FLAT_H

#include <zhid/console_sink.h>
#include <zhid/errors.h>
#include <zhid/export.h>
#include <zhid/layout.h>
#include <zhid/reports.h>
#include <zhid/version.h>
#include <zhid/watch_types.h>

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A device object, opaque to the host. */
typedef struct ZHidDevice ZHidDevice;

/* The platform's file handle (a HANDLE on Windows). */
typedef void *ZHidRawHandle;

#pragma pack(push, 1)
/* One listed interface, 262 bytes, little-endian, no gaps. devicePath holds at most 124
 * bytes and a terminator: a longer path is truncated to its first 124 bytes (the record's
 * identifiers stay usable with initDevice/initDevice2). deviceName is the product string
 * with each UTF-16 unit reduced to its low byte, at most 64 bytes, then a terminator. */
typedef struct ZHidInfo {
  uint16_t vendorID;
  uint16_t productID;
  uint16_t versionNumber;
  char devicePath[125];
  char deviceName[125];
  uint16_t usage;
  uint16_t usagePage;
  uint16_t featureReportByteLength;
} ZHidInfo;
#pragma pack(pop)

/* Compile-time checks of the record's layout that also work in C99. */
typedef char zhid_info_size_check[sizeof(ZHidInfo) == 262 ? 1 : -1];
typedef char zhid_info_path_check[offsetof(ZHidInfo, devicePath) == 6 ? 1 : -1];
typedef char zhid_info_name_check[offsetof(ZHidInfo, deviceName) == 131 ? 1 : -1];
typedef char zhid_info_usage_check[offsetof(ZHidInfo, usage) == 256 ? 1 : -1];
typedef char zhid_info_page_check[offsetof(ZHidInfo, usagePage) == 258 ? 1 : -1];
typedef char zhid_info_feature_check[offsetof(ZHidInfo, featureReportByteLength) == 260 ? 1 : -1];

/* Device objects. The initDevice functions print "+USBDevice", find and open the first
 * matching interface and return the device, or print "~USBDevice" and return null. */
ZHID_API ZHidDevice *ZHID_CALL initDevice(uint16_t vendorID, uint16_t productID, uint16_t usage,
                                          uint16_t usagePage);
/* As initDevice; a nonzero featureReportLength must equal the interface's. */
ZHID_API ZHidDevice *ZHID_CALL initDevice2(uint16_t vendorID, uint16_t productID, uint16_t usage,
                                           uint16_t usagePage, uint16_t featureReportLength);
/* By interface path, compared without regard to ASCII case. */
ZHID_API ZHidDevice *ZHID_CALL initDevice3(const char *path);
/* Closes the device's handles and releases it. Always true; null does nothing. */
ZHID_API bool ZHID_CALL destroyDevice(ZHidDevice *device);

/* Feature reports framed with the device's report ID: length payload bytes, fewer than
 * the feature report length. readFeature delivers that length - 1 bytes and stores their
 * number in *length (0 on failure). */
ZHID_API bool ZHID_CALL sendFeature(ZHidDevice *device, const uint8_t *data, uint32_t length);
ZHID_API bool ZHID_CALL readFeature(ZHidDevice *device, uint8_t *destination, uint32_t *length);

/* Whole reports by plain write and read; the count, the platform's own, is stored only on
 * success. */
ZHID_API bool ZHID_CALL writeData(ZHidDevice *device, const uint8_t *data, uint32_t length,
                                  uint32_t *written);
ZHID_API bool ZHID_CALL readData(ZHidDevice *device, uint8_t *buffer, uint32_t length,
                                 uint32_t *read);

/* readData with a timeout in milliseconds (0: take only a report already there;
 * 0xFFFFFFFF: no limit). Returns ZHID_READ_DATA with the count in *read, ZHID_READ_TIMEOUT
 * when no report came in time (nothing consumed, *read = 0, the device still usable), or
 * ZHID_READ_FAILED (*read untouched; getLastErrorCode tells why). A report that arrives
 * as the timeout fires is delivered by this call or by the next read, never lost. */
#define ZHID_READ_DATA 1
#define ZHID_READ_TIMEOUT 0
#define ZHID_READ_FAILED (-1)
ZHID_API int ZHID_CALL readDataTimeout(ZHidDevice *device, uint8_t *buffer, uint32_t length,
                                       uint32_t *read, uint32_t timeoutMs);

/* writeData, and writeDataByReportId with reportID in byte 0, with a timeout in
 * milliseconds (0xFFFFFFFF: no limit; 0 gives up unless the device takes the report at
 * once). Returns ZHID_READ_DATA with the platform's count in *written, ZHID_READ_TIMEOUT
 * when the device did not take the report in time (it was withdrawn: nothing written,
 * *written = 0, ZHID_ERROR_TIMEOUT, the device still usable), or ZHID_READ_FAILED
 * (*written untouched). */
ZHID_API int ZHID_CALL writeDataTimeout(ZHidDevice *device, const uint8_t *data, uint32_t length,
                                        uint32_t *written, uint32_t timeoutMs);
ZHID_API int ZHID_CALL writeDataByReportIdTimeout(ZHidDevice *device, uint8_t reportID,
                                                  const uint8_t *data, uint32_t length,
                                                  uint32_t *written, uint32_t timeoutMs);

/* Output and input reports with an explicit report ID. sendOutputReport cuts a longer
 * payload to the output report (up to 2047 bytes are accepted). readInputReport delivers
 * the whole input report, report ID first, and needs length to hold it. */
ZHID_API bool ZHID_CALL sendOutputReport(ZHidDevice *device, uint8_t reportID, const uint8_t *data,
                                         uint32_t length);
ZHID_API bool ZHID_CALL readInputReport(ZHidDevice *device, uint8_t reportID, uint8_t *destination,
                                        uint32_t length);

/* Raw handles. initDevice4 opens path for writing, overlapped, or prints
 * "[Error] CreateFile code:<last error>" and returns null. The feature calls pass the
 * host's report (byte 0 its report ID) unchanged and print their error code on failure. */
ZHID_API ZHidRawHandle ZHID_CALL initDevice4(const char *path);
ZHID_API bool ZHID_CALL sendFeature1(ZHidRawHandle handle, uint8_t *report, uint32_t length);
ZHID_API bool ZHID_CALL readFeature1(ZHidRawHandle handle, uint8_t *report, uint32_t length);

/* Lists the present interfaces: *count receives how many were found, and the first
 * min(capacity, found) records are copied to *list. With capacity 0 neither list nor *list
 * is read. False when memory ran out during the walk, and at once, with nothing walked or
 * printed, when count is null, or list or *list is null with capacity above 0
 * (ZHID_ERROR_NULL_POINTER). */
ZHID_API bool ZHID_CALL getSystemHid(ZHidInfo **list, uint16_t capacity, uint16_t *count);

/* Opens the interface at path directly, without a walk: one query of that interface,
 * then the same lines, detail and handles as initDevice3 ("+USBDevice", "Init Device:",
 * the detail block; "~USBDevice" and null on failure). */
ZHID_API ZHidDevice *ZHID_CALL openDevice(const char *path);

/* The report-ID-framed and packaged transfers with an explicit report ID in byte 0:
 * writeDataByReportId sends length payload bytes behind it as one report, and
 * readDataByReportId reads one report of up to length + 1 bytes and delivers length bytes
 * after its byte 0 (zeros where the read was short); the counts, which include the ID
 * byte, are stored only on success. The package functions cut total bytes into frames
 * of packetSize + 1 bytes (the last filled up with zeros), or read count such frames and
 * deliver their payloads back to back. A package write refuses a frame longer than the
 * output report before writing anything (ZHID_ERROR_BAD_LENGTH) and fails at a frame the
 * platform took in part (ZHID_ERROR_PARTIAL_WRITE). Reads drop byte 0 of each report whatever it
 * holds. */
ZHID_API bool ZHID_CALL writeDataByReportId(ZHidDevice *device, uint8_t reportID, const uint8_t *data,
                                            uint32_t length, uint32_t *written);
ZHID_API bool ZHID_CALL readDataByReportId(ZHidDevice *device, uint8_t reportID, uint8_t *destination,
                                           uint32_t length, uint32_t *read);
ZHID_API bool ZHID_CALL writeDataByPackage(ZHidDevice *device, uint8_t reportID, const uint8_t *data,
                                           uint32_t total, uint32_t packetSize);
ZHID_API bool ZHID_CALL readDataByPackage(ZHidDevice *device, uint8_t reportID, uint8_t *destination,
                                          uint32_t packetSize, uint32_t count);

/* Device strings, in full UTF-8 with a terminator: which is one of ZHID_STRING_*. A string
 * the device lacks is empty and still true. False when the device or path cannot be
 * queried (the platform's code), which is not a known string (ZHID_ERROR_BAD_ARGUMENT), or
 * the text and its terminator do not fit in capacity bytes (ZHID_ERROR_BAD_LENGTH); then
 * buffer holds an empty string if capacity is not 0.
 * ZHID_STRING_CAPACITY bytes hold any string. Print nothing. */
#define ZHID_STRING_MANUFACTURER 1
#define ZHID_STRING_PRODUCT 2
#define ZHID_STRING_SERIAL 3
#define ZHID_STRING_CAPACITY 768
ZHID_API bool ZHID_CALL getDeviceString(ZHidDevice *device, int which, char *buffer, uint32_t capacity);
ZHID_API bool ZHID_CALL getPathString(const char *path, int which, char *buffer, uint32_t capacity);

/* The report layout of a device object's interface or of a listed path (see layout.h:
 * set layout->size first). False when the size is refused (ZHID_ERROR_BAD_LENGTH) or the
 * interface cannot be opened (the platform's code) or parsed (ZHID_ERROR_NOT_FOUND). Print
 * nothing. */
ZHID_API bool ZHID_CALL getDeviceLayout(ZHidDevice *device, ZHidLayout *layout);
ZHID_API bool ZHID_CALL getPathLayout(const char *path, ZHidLayout *layout);
/* The report descriptor, rebuilt from what the HID parser tells (see reports.h for what
 * it keeps), of a device object's interface or of a listed path. *length receives its
 * size; false when capacity is smaller (ZHID_ERROR_BAD_LENGTH, nothing written), the
 * interface cannot be opened (the platform's code) or parsed (ZHID_ERROR_NOT_FOUND).
 * buffer may be null with capacity 0 to learn the size. Print nothing. */
ZHID_API bool ZHID_CALL getReportDescriptor(ZHidDevice *device, uint8_t *buffer, uint32_t capacity,
                                            uint32_t *length);
ZHID_API bool ZHID_CALL getPathReportDescriptor(const char *path, uint8_t *buffer, uint32_t capacity,
                                                uint32_t *length);

/* The reports (one per type and ID: input, then output, then feature, IDs ascending) and
 * the fields (in report order, each report's by bit offset) of a device object's
 * interface or of a listed path. Set the size of the first record first (reports.h).
 * *count receives how many there are and the first min(capacity, count) are written;
 * false with ZHID_ERROR_BAD_LENGTH when capacity is smaller; with capacity 0 the array
 * is not read. Otherwise as getReportDescriptor. Print nothing. */
ZHID_API bool ZHID_CALL getReports(ZHidDevice *device, ZHidReport *reports, uint32_t capacity,
                                   uint32_t *count);
ZHID_API bool ZHID_CALL getPathReports(const char *path, ZHidReport *reports, uint32_t capacity,
                                       uint32_t *count);
ZHID_API bool ZHID_CALL getReportFields(ZHidDevice *device, ZHidReportField *fields, uint32_t capacity,
                                        uint32_t *count);
ZHID_API bool ZHID_CALL getPathReportFields(const char *path, ZHidReportField *fields,
                                            uint32_t capacity, uint32_t *count);

/* The length of report reportID of reportType (ZHID_REPORT_*) of a running device
 * object, ID byte counted, from the layout read when it started: the size of a buffer
 * for the by-ID calls below. False with ZHID_ERROR_NO_SUCH_REPORT where it has none. */
ZHID_API bool ZHID_CALL getReportLength(ZHidDevice *device, uint8_t reportType, uint8_t reportID,
                                        uint32_t *length);

/* Transfers of a report of any ID with explicit lengths; a running device object. The
 * lengths are those of getReports: each counts the ID byte. An ID the device has no
 * report of that type for: ZHID_ERROR_NO_SUCH_REPORT, nothing sent. No transfer here
 * allocates memory.
 * setFeatureReport sends feature report reportID with length payload bytes (those after
 * the ID byte), zeros after them; more than that report holds is refused
 * (ZHID_ERROR_BAD_LENGTH). getFeatureReport gets feature report reportID into buffer,
 * ID byte first, and stores that report's length in *length: capacity smaller than it
 * is refused before the transfer (ZHID_ERROR_BAD_LENGTH, *length the length needed);
 * nothing is written past buffer[*length - 1]. */
ZHID_API bool ZHID_CALL setFeatureReport(ZHidDevice *device, uint8_t reportID, const uint8_t *data,
                                         uint32_t length);
ZHID_API bool ZHID_CALL getFeatureReport(ZHidDevice *device, uint8_t reportID, uint8_t *buffer,
                                         uint32_t capacity, uint32_t *length);
/* Writes output report reportID by a plain write: the ID byte, length payload bytes,
 * zeros up to the device's output report length; more than that report holds is refused
 * (ZHID_ERROR_BAD_LENGTH). */
ZHID_API bool ZHID_CALL writeOutputReport(ZHidDevice *device, uint8_t reportID, const uint8_t *data,
                                          uint32_t length);
/* Reads one input report, waiting up to timeoutMs as readDataTimeout, and delivers it ID
 * byte first, cut to that report's length: *reportID its ID, *length its length. On
 * ZHID_READ_DATA both are set; capacity smaller than the report is a failure
 * (ZHID_ERROR_BAD_LENGTH) with the first capacity bytes delivered, *reportID and *length
 * set, and the report consumed. A report of an ID the device does not list is delivered
 * with the length the read gave. */
ZHID_API int ZHID_CALL readReportTimeout(ZHidDevice *device, uint8_t *buffer, uint32_t capacity,
                                         uint8_t *reportID, uint32_t *length, uint32_t timeoutMs);

/* Reports in the host's buffer, through the HID parser's report calls, of a running
 * device object. report holds a whole report of reportType, ID byte first; length is at
 * least that report's length (the parser's calls see the kind's longest length: where
 * length is shorter the library works on a zero-padded copy, which may allocate, and
 * writes back only length bytes). linkCollection is a field's collection (ZHidReportField.linkCollection)
 * or ZHID_ANY_COLLECTION. No usage of that page in the report's ID:
 * ZHID_ERROR_NO_SUCH_REPORT. Print nothing.
 * initializeReport writes report reportID of reportType as the parser makes it (ID byte,
 * null values, zeros) into buffer and stores its length in *length; capacity smaller:
 * ZHID_ERROR_BAD_LENGTH, *length the length needed. */
ZHID_API bool ZHID_CALL initializeReport(ZHidDevice *device, uint8_t reportType, uint8_t reportID,
                                         uint8_t *buffer, uint32_t capacity, uint32_t *length);
/* A value field's logical value: sign-extended where its logical minimum is negative,
 * else as unsigned. setUsageValue stores the low bitSize bits of value. */
ZHID_API bool ZHID_CALL getUsageValue(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                      uint16_t linkCollection, uint16_t usage, const uint8_t *report,
                                      uint32_t length, int64_t *value);
ZHID_API bool ZHID_CALL setUsageValue(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                      uint16_t linkCollection, uint16_t usage, int64_t value,
                                      uint8_t *report, uint32_t length);
/* A value field scaled to its physical range, as the parser scales it (false,
 * with the parser's status, where the field has no physical range or is out of range). */
ZHID_API bool ZHID_CALL getScaledUsageValue(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                            uint16_t linkCollection, uint16_t usage,
                                            const uint8_t *report, uint32_t length, int32_t *value);
ZHID_API bool ZHID_CALL setScaledUsageValue(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                            uint16_t linkCollection, uint16_t usage, int32_t value,
                                            uint8_t *report, uint32_t length);
/* The buttons of usagePage that are on (pressed) in the report: *count receives how many
 * and the first min(capacity, count) usages are written; false with ZHID_ERROR_BAD_LENGTH
 * when capacity is smaller. setUsages turns the count usages on, unsetUsages off; false
 * (ZHID_ERROR_NO_SUCH_REPORT) where one is not in the report, the others done. Usage 0
 * is refused (ZHID_ERROR_BAD_ARGUMENT). */
ZHID_API bool ZHID_CALL getUsages(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                  uint16_t linkCollection, const uint8_t *report, uint32_t length,
                                  uint16_t *usages, uint32_t capacity, uint32_t *count);
ZHID_API bool ZHID_CALL setUsages(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                  uint16_t linkCollection, const uint16_t *usages, uint32_t count,
                                  uint8_t *report, uint32_t length);
ZHID_API bool ZHID_CALL unsetUsages(ZHidDevice *device, uint8_t reportType, uint16_t usagePage,
                                    uint16_t linkCollection, const uint16_t *usages, uint32_t count,
                                    uint8_t *report, uint32_t length);
/* The version of the loaded DLL: its ZHID_VERSION (major * 10000 + minor * 100 + patch)
 * and its ZHID_VERSION_STRING, to compare with those of the header (zhid/version.h). */
ZHID_API uint32_t ZHID_CALL getLibraryVersion(void);
ZHID_API const char *ZHID_CALL getLibraryVersionString(void);
/* Hotplug. A watch, opaque to the host, from watchDevices until unwatchDevices. */
typedef struct ZHidWatch ZHidWatch;

/* Called on a thread of the library's, one call at a time: event ZHID_WATCH_ARRIVAL with
 * the interface's record as getSystemHid builds it, or ZHID_WATCH_REMOVAL with the record
 * its arrival had; path is the whole interface path (info->devicePath may be cut short).
 * Both are valid during the call only. watch is the watch itself, so that a callback may
 * end it. The callback must not throw: no exception can unwind through the DLL (one that
 * the library catches all the same ends the watch, see unwatchDevices). */
typedef void(ZHID_CALL *ZHidWatchCallback)(ZHidWatch *watch, uint32_t event, const ZHidInfo *info,
                                           const char *path, void *context);

/* Starts reporting the interfaces that pass filter (null: all) as they arrive and leave;
 * flags: ZHID_WATCH_PRESENT_FIRST. Every arrival after it returns is reported; a removal
 * is reported only for an interface whose arrival was. Prints nothing of its own (the
 * walk's lines for an arriving interface that cannot be queried appear as in a walk).
 * Null for a null callback (error code ZHID_ERROR_NULL_POINTER) or an unknown flag, or
 * when the platform gives no notifications or no thread. */
ZHID_API ZHidWatch *ZHID_CALL watchDevices(const ZHidWatchFilter *filter, uint32_t flags,
                                           ZHidWatchCallback callback, void *context);
/* Ends and releases the watch. From another thread it waits for a callback in progress:
 * no call comes after it returns. From inside the callback it returns at once and that
 * call is the last. False for null (ZHID_ERROR_NULL_POINTER), and for a watch that ended
 * because an exception left its callback (released all the same). */
ZHID_API bool ZHID_CALL unwatchDevices(ZHidWatch *watch);

/* Whether the device object is running and its interface has not been found removed
 * since it opened. The first query asks the setup service once and starts the library's
 * notification thread (until the last device object stops); later ones read the
 * notifications. No device I/O; false for null (ZHID_ERROR_NULL_POINTER). */
ZHID_API bool ZHID_CALL isDevicePresent(ZHidDevice *device);

/* The number of input reports the HID stack keeps for the device's receive handle: its
 * input ring, 32 when opened. Reports wait there until a read takes them; when the host
 * reads more slowly than they come and the ring is full, the stack drops the oldest
 * report for each new one, silently: reads then see only the newest count reports. The
 * stack takes counts of 2 to 512 (Windows; outside, the platform's error 87). False for
 * null (ZHID_ERROR_NULL_POINTER), a device not running (ZHID_ERROR_NOT_RUNNING) or the
 * platform's refusal; *count is stored only on success. Print nothing. */
ZHID_API bool ZHID_CALL getInputBufferCount(ZHidDevice *device, uint32_t *count);
ZHID_API bool ZHID_CALL setInputBufferCount(ZHidDevice *device, uint32_t count);

/* Background reading. Called on a thread of the library's once per input report, in
 * arrival order, with the whole report as read, report ID first, valid during the call
 * only. When the reading ends by itself (the device removed, a read failed), one last
 * call with report null and length 0 tells it; getLastErrorCode() on that thread then
 * gives the reason (ZHID_ERROR_DEVICE_REMOVED for a removal). device is the reading's own,
 * so that a callback may stop it. The callback must not throw. */
typedef void(ZHID_CALL *ZHidInputCallback)(ZHidDevice *device, const uint8_t *report, uint32_t length,
                                           void *context);
/* Starts reading input reports on the device's receive handle and calling callback with
 * each. The reading is the device's reader: a read of any form meanwhile (the callback's
 * own included) fails with ZHID_ERROR_READING; sends, writes and the other transfers may.
 * Prints nothing. False for a null device or callback (ZHID_ERROR_NULL_POINTER), a device
 * not running (ZHID_ERROR_NOT_RUNNING) or without input reports (ZHID_ERROR_BAD_LENGTH),
 * a reading already running (ZHID_ERROR_READING), or no thread or memory
 * (ZHID_ERROR_NO_MEMORY). */
ZHID_API bool ZHID_CALL startReading(ZHidDevice *device, ZHidInputCallback callback, void *context);
/* Ends the reading. From another thread it waits for a callback in progress and for the
 * library's thread to end: no call comes after it returns. From inside the callback it
 * returns at once and that call is the last. destroyDevice stops the reading first. A
 * report that completed a read as the stop came is still delivered, before this returns;
 * every other report stays for the next read. True; false for null
 * (ZHID_ERROR_NULL_POINTER). */
ZHID_API bool ZHID_CALL stopReading(ZHidDevice *device);

/* Sends every later console line of the library (both interfaces) to sink instead of
 * standard output, with context; null restores standard output. Numbers keep the
 * library's stream base. See ZHidConsoleSink in <zhid/console_sink.h>. */
ZHID_API void ZHID_CALL setConsoleSink(ZHidConsoleSink sink, void *context);
/* The calling thread's last error after a failed call of the library: the platform's code
 * of the failed step, or a ZHID_ERROR_* code of errors.h for the library's own refusals
 * (a null device pointer gives ZHID_ERROR_NULL_POINTER). */
ZHID_API uint32_t ZHID_CALL getLastErrorCode(void);
/* Its text in UTF-8 (the platform's message, English where the system has it, or the
 * library's fixed English text), cut to capacity - 1 bytes on a character boundary and
 * terminated. Returns the full text's length in bytes without the terminator; with
 * capacity 0 or a null buffer it writes nothing. */
ZHID_API uint32_t ZHID_CALL getLastErrorText(char *buffer, uint32_t capacity);
/* Beside getLastErrorCode, the platform's own code of the failed step: the same code
 * after a platform failure, the platform's code under ZHID_ERROR_DEVICE_REMOVED (what the
 * failed transfer got from the system), 0 after the library's other refusals. */
ZHID_API uint32_t ZHID_CALL getLastPlatformErrorCode(void);

#ifdef __cplusplus
}
#endif

#endif
