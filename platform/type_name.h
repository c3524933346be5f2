#pragma once
// Shell type names ("Plain text document", "Folder") from GIO's shared MIME database, by
// name only: no file is opened.
#include <string>
#include <string_view>

namespace veskaro::platform {

// The description of the content type that GIO guesses for a file named fileName, in the
// user's locale; "" when GIO knows none. Thread-safe; the first call loads the database.
std::string TypeNameForFileName(std::string_view fileName);
// The description of a folder ("inode/directory").
std::string FolderTypeName();

}  // namespace veskaro::platform
