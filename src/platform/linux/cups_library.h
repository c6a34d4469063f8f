#pragma once
// libcups, loaded the first time a CUPS queue is used rather than at every start: with the
// libraries it brings along (TLS, Kerberos, zeroconf, ...) it would be most of the program's
// start-up time and memory, and most runs never print to a queue.
#include <cups/cups.h>

#include <string>

namespace picpress {

// The calls picpress makes into libcups, by their own names.
struct CupsLibrary {
  decltype(&::cupsCancelJob2) cupsCancelJob2;
  decltype(&::cupsDoRequest) cupsDoRequest;
  decltype(&::cupsEncryption) cupsEncryption;
  decltype(&::cupsFinishDocument) cupsFinishDocument;
  decltype(&::cupsFreeDests) cupsFreeDests;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest;
  decltype(&::cupsLastError) cupsLastError;
  decltype(&::cupsLastErrorString) cupsLastErrorString;
  decltype(&::cupsServer) cupsServer;
  decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2;
  decltype(&::cupsStartDocument) cupsStartDocument;
  decltype(&::cupsUser) cupsUser;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData;
  decltype(&::httpAssembleURIf) httpAssembleURIf;
  decltype(&::httpClose) httpClose;
  decltype(&::httpConnect2) httpConnect2;
  decltype(&::httpError) httpError;
  decltype(&::httpFlushWrite) httpFlushWrite;
  decltype(&::httpGetFd) httpGetFd;
  decltype(&::httpIsEncrypted) httpIsEncrypted;
  decltype(&::httpReconnect2) httpReconnect2;
  decltype(&::httpSetTimeout) httpSetTimeout;
  decltype(&::ippAddString) ippAddString;
  decltype(&::ippAddStrings) ippAddStrings;
  decltype(&::ippAddInteger) ippAddInteger;
  decltype(&::ippDelete) ippDelete;
  decltype(&::ippFindAttribute) ippFindAttribute;
  decltype(&::ippFirstAttribute) ippFirstAttribute;
  decltype(&::ippGetBoolean) ippGetBoolean;
  decltype(&::ippGetInteger) ippGetInteger;
  decltype(&::ippGetName) ippGetName;
  decltype(&::ippGetString) ippGetString;
  decltype(&::ippNewRequest) ippNewRequest;
  decltype(&::ippNextAttribute) ippNextAttribute;
  decltype(&::ippPort) ippPort;
};

// The soname loaded: the one Debian's libcups2 installs.
constexpr const char* kCupsLibraryName = "libcups.so.2";

// The library, loaded once and kept for the rest of the run; null with `why` filled when it is
// not installed or lacks one of the calls.
const CupsLibrary* LoadCupsLibrary(std::string& why);

}  // namespace picpress
