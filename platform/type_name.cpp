#include "platform/type_name.h"

#include <gio/gio.h>

namespace veskaro::platform {
namespace {

std::string Description(const char* contentType) {
  if (!contentType) return {};
  gchar* text = g_content_type_get_description(contentType);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

}  // namespace

std::string TypeNameForFileName(std::string_view fileName) {
  const std::string name(fileName);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
  std::string result = Description(type);
  g_free(type);
  return result;
}

std::string FolderTypeName() { return Description("inode/directory"); }

}  // namespace veskaro::platform

#if defined(__SANITIZE_ADDRESS__)
// GIO keeps its MIME database for the life of the process, in blocks the leak checker cannot
// see a pointer to; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgio-2.0.so\n"; }
#endif
