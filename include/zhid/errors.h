/* Error codes of zhid. After a call of the library that failed, getLastErrorCode (flat)
 * or ZHIDTools::lastErrorCode (class) gives the code of the step that failed, for the
 * calling thread only: the platform's own last-error code where a platform call failed,
 * or one of the codes below where the library refused the call itself. It is meaningful
 * right after a failed call; a successful call may leave any value (a walk that skips an
 * interface it cannot open records that open's code, for example).
 *
 * The library's own codes have the customer bit (0x20000000) set, so they never collide
 * with the platform's codes. */
#ifndef ZHID_ERRORS_H
#define ZHID_ERRORS_H

/* The device object is not running (never started, stopped, or its start failed). */
#define ZHID_ERROR_NOT_RUNNING 0x20000001u
/* The device object is running: stop it before finding, starting or replacing its detail. */
#define ZHID_ERROR_RUNNING 0x20000002u
/* A length or size does not fit the report, the frame or the 2048-byte staging area, or
 * is 0 where the call needs at least one byte or packet byte. */
#define ZHID_ERROR_BAD_LENGTH 0x20000003u
/* A device pointer, path or other required pointer was null. */
#define ZHID_ERROR_NULL_POINTER 0x20000004u
/* Memory ran out. */
#define ZHID_ERROR_NO_MEMORY 0x20000005u
/* No present interface matched the identifiers or the path. */
#define ZHID_ERROR_NOT_FOUND 0x20000006u
/* A timed read got no report within its timeout (also the code a timed package read
 * fails with when a later packet does not come in time), or a timed write's report was
 * not taken within its timeout. */
#define ZHID_ERROR_TIMEOUT 0x20000007u
/* An argument outside the values its function documents (an unknown ZHID_STRING_*). */
#define ZHID_ERROR_BAD_ARGUMENT 0x20000008u
/* The platform took fewer bytes of a frame than the frame holds (a package write stops
 * there: the device did not receive all the data). */
#define ZHID_ERROR_PARTIAL_WRITE 0x20000009u
/* The device has no report of that type and ID, or no field with that usage. */
#define ZHID_ERROR_NO_SUCH_REPORT 0x2000000Au
/* A transfer or read failed because the device is gone: its interface was found removed
 * (by the removal notifications the library follows, or by one query of the setup
 * service after the failure). The platform's own code of the failed step stays
 * available beside it: getLastPlatformErrorCode (flat), ZHIDTools::lastPlatformErrorCode
 * (class). */
#define ZHID_ERROR_DEVICE_REMOVED 0x2000000Bu
/* The device object already reads in the background: stop that reading first (a second
 * start or a read of the host's). */
#define ZHID_ERROR_READING 0x2000000Cu

#endif
