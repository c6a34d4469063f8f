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
  bool all = true;
#define PICPRESS_FIND_CUPS_CALL(name) all = all && Find(h, #name, c.name, why);
  PICPRESS_CUPS_CALLS(PICPRESS_FIND_CUPS_CALL)
#undef PICPRESS_FIND_CUPS_CALL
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
