// The version of the loaded DLL, for hosts to compare with the header they were built
// against.
#include <zhid/version.h>
#include <zhid/zhid.h>

extern "C" {

uint32_t ZHID_CALL getLibraryVersion(void) { return ZHID_VERSION; }

const char* ZHID_CALL getLibraryVersionString(void) { return ZHID_VERSION_STRING; }

}  // extern "C"
