#include "platform/type_name.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <mutex>

namespace veskaro::platform {
namespace {

// GIO is loaded on the first request only: most scans never ask for type names, and the
// library with its dependencies costs about 2 MB of resident memory.
struct Gio {
  decltype(&g_content_type_guess) guess = nullptr;
  decltype(&g_content_type_get_description) describe = nullptr;
  decltype(&g_free) free = nullptr;

  bool loaded() const { return guess && describe && free; }
};

const Gio& LoadedGio() {
  static Gio gio;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;  // no type names without GIO; kept open for the process's life
    gio.guess = reinterpret_cast<decltype(gio.guess)>(dlsym(handle, "g_content_type_guess"));
    gio.describe = reinterpret_cast<decltype(gio.describe)>(dlsym(handle, "g_content_type_get_description"));
    gio.free = reinterpret_cast<decltype(gio.free)>(dlsym(handle, "g_free"));
  });
  return gio;
}

std::string Description(const Gio& gio, const char* contentType) {
  if (!contentType) return {};
  gchar* text = gio.describe(contentType);
  std::string result = text ? text : "";
  gio.free(text);
  return result;
}

}  // namespace

std::string TypeNameForFileName(std::string_view fileName) {
  const Gio& gio = LoadedGio();
  if (!gio.loaded()) return {};
  const std::string name(fileName);
  gboolean uncertain = FALSE;
  gchar* type = gio.guess(name.c_str(), nullptr, 0, &uncertain);
  std::string result = Description(gio, type);
  gio.free(type);
  return result;
}

std::string FolderTypeName() {
  const Gio& gio = LoadedGio();
  return gio.loaded() ? Description(gio, "inode/directory") : std::string();
}

}  // namespace veskaro::platform

#if defined(__SANITIZE_ADDRESS__)
// GIO keeps its MIME database for the life of the process, in blocks the leak checker cannot
// see a pointer to; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgio-2.0.so\nleak:libglib-2.0.so\n"; }
#endif
