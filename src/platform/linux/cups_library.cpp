#include "platform/linux/cups_library.h"

#include <dlfcn.h>

namespace picpress {
namespace {

struct LoadedCups {
  CupsLibrary library{};
  std::string why;  // empty when loaded
};

template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& why) {
  void* found = ::dlsym(handle, name);
  if (found == nullptr) {
    why = std::string(kCupsLibraryName) + " has no " + name;
    return false;
  }
  function = reinterpret_cast<Function>(found);
  return true;
}

LoadedCups Load() {
  LoadedCups loaded;
  // Kept open for the rest of the run: jobs and the scheduler's settings live in it.
  void* h = ::dlopen(kCupsLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* reason = ::dlerror();
    loaded.why = "CUPS's library cannot be loaded (" +
                 std::string(reason != nullptr ? reason : kCupsLibraryName) + "; Debian's libcups2 has it)";
    return loaded;
  }
  CupsLibrary& c = loaded.library;
  std::string& why = loaded.why;
  const bool all =
      Find(h, "cupsCancelJob2", c.cupsCancelJob2, why) && Find(h, "cupsDoRequest", c.cupsDoRequest, why) &&
      Find(h, "cupsEncryption", c.cupsEncryption, why) &&
      Find(h, "cupsFinishDocument", c.cupsFinishDocument, why) &&
      Find(h, "cupsFreeDests", c.cupsFreeDests, why) &&
      Find(h, "cupsGetNamedDest", c.cupsGetNamedDest, why) &&
      Find(h, "cupsLastError", c.cupsLastError, why) &&
      Find(h, "cupsLastErrorString", c.cupsLastErrorString, why) &&
      Find(h, "cupsServer", c.cupsServer, why) && Find(h, "cupsSetPasswordCB2", c.cupsSetPasswordCB2, why) &&
      Find(h, "cupsStartDocument", c.cupsStartDocument, why) && Find(h, "cupsUser", c.cupsUser, why) &&
      Find(h, "cupsWriteRequestData", c.cupsWriteRequestData, why) &&
      Find(h, "httpAssembleURIf", c.httpAssembleURIf, why) && Find(h, "httpClose", c.httpClose, why) &&
      Find(h, "httpConnect2", c.httpConnect2, why) && Find(h, "httpError", c.httpError, why) &&
      Find(h, "httpFlushWrite", c.httpFlushWrite, why) && Find(h, "httpGetFd", c.httpGetFd, why) &&
      Find(h, "httpIsEncrypted", c.httpIsEncrypted, why) &&
      Find(h, "httpReconnect2", c.httpReconnect2, why) && Find(h, "httpSetTimeout", c.httpSetTimeout, why) &&
      Find(h, "ippAddString", c.ippAddString, why) && Find(h, "ippAddStrings", c.ippAddStrings, why) &&
      Find(h, "ippAddInteger", c.ippAddInteger, why) && Find(h, "ippDelete", c.ippDelete, why) &&
      Find(h, "ippFirstAttribute", c.ippFirstAttribute, why) && Find(h, "ippGetName", c.ippGetName, why) &&
      Find(h, "ippFindAttribute", c.ippFindAttribute, why) &&
      Find(h, "ippGetBoolean", c.ippGetBoolean, why) && Find(h, "ippGetInteger", c.ippGetInteger, why) &&
      Find(h, "ippGetString", c.ippGetString, why) && Find(h, "ippNewRequest", c.ippNewRequest, why) &&
      Find(h, "ippNextAttribute", c.ippNextAttribute, why) && Find(h, "ippPort", c.ippPort, why);
  if (!all) ::dlclose(h);
  return loaded;
}

}  // namespace

const CupsLibrary* LoadCupsLibrary(std::string& why) {
  // Loaded at the first use and never changed afterwards.
  static const LoadedCups loaded = Load();
  if (!loaded.why.empty()) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace picpress
