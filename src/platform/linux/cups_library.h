#pragma once
// libcups, loaded the first time a CUPS queue is used rather than at every start: with the
// libraries it brings along (TLS, Kerberos, zeroconf, ...) it would be most of the program's
// start-up time and memory, and most runs never print to a queue.
#include <cups/cups.h>

#include <string>

namespace picpress {

// The calls picpress makes into libcups, by their own names: the one list that both declares
// them and looks them up.
#define PICPRESS_CUPS_CALLS(CALL) \
  CALL(cupsCancelJob2)            \
  CALL(cupsDoRequest)             \
  CALL(cupsEncryption)            \
  CALL(cupsFinishDocument)        \
  CALL(cupsFreeDests)             \
  CALL(cupsGetNamedDest)          \
  CALL(cupsLastError)             \
  CALL(cupsLastErrorString)       \
  CALL(cupsServer)                \
  CALL(cupsSetPasswordCB2)        \
  CALL(cupsStartDocument)         \
  CALL(cupsUser)                  \
  CALL(cupsWriteRequestData)      \
  CALL(httpAssembleURIf)          \
  CALL(httpClose)                 \
  CALL(httpConnect2)              \
  CALL(httpError)                 \
  CALL(httpFlushWrite)            \
  CALL(httpGetFd)                 \
  CALL(httpIsEncrypted)           \
  CALL(httpReconnect2)            \
  CALL(httpSetTimeout)            \
  CALL(ippAddString)              \
  CALL(ippAddStrings)             \
  CALL(ippAddInteger)             \
  CALL(ippDelete)                 \
  CALL(ippFindAttribute)          \
  CALL(ippFirstAttribute)         \
  CALL(ippGetBoolean)             \
  CALL(ippGetInteger)             \
  CALL(ippGetName)                \
  CALL(ippGetString)              \
  CALL(ippNewRequest)             \
  CALL(ippNextAttribute)          \
  CALL(ippPort)

struct CupsLibrary {
#define PICPRESS_CUPS_MEMBER(name) decltype(&::name) name;
  PICPRESS_CUPS_CALLS(PICPRESS_CUPS_MEMBER)
#undef PICPRESS_CUPS_MEMBER
};

// The soname loaded: the one Debian's libcups2 installs.
constexpr const char* kCupsLibraryName = "libcups.so.2";

// The library, loaded once and kept for the rest of the run; null with `why` filled when it is
// not installed or lacks one of the calls.
const CupsLibrary* LoadCupsLibrary(std::string& why);

}  // namespace picpress
