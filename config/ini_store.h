#pragma once
// The settings file store: INI text with CR LF line ends in the program's code page, with the
// observable behaviour of the Windows private-profile functions. Section and key names compare
// without regard to case. Every write replaces the file atomically (temporary file in the same
// folder, then rename), so a crash or a full disk never leaves a damaged file; a file without
// write permission for its owner is read-only and is not replaced. One store is used by one
// thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace veskaro::config {

class IniStore {
 public:
  // Texts passed in and returned are UTF-8; the file holds them in `page`.
  IniStore(std::string path, platform::CodePage page);

  const std::string& path() const { return path_; }
  platform::CodePage codePage() const { return page_; }
  void setCodePage(platform::CodePage page) { page_ = page; }

  // GetPrivateProfileInt: the leading decimal number (optional minus) of the value; 0 when the
  // value does not begin with one; `fallback` when the key is missing.
  std::int32_t ReadInt(std::string_view section, std::string_view key, std::int32_t fallback) const;
  // GetPrivateProfileString: the value without surrounding blanks and one pair of enclosing
  // single or double quotes, at most 4095 bytes (of the file's form); `fallback` when missing.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // WritePrivateProfileString: replaces the key in place, or appends it at the end of its
  // section, or appends the section at the end of the file. False when the file cannot be written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, std::int64_t value);
  // Removes the section heading and all its keys.
  bool DeleteSection(std::string_view section);

 private:
  // The file parsed once and kept until the file changes (checked by its identity on each
  // read, and replaced by every write of this store). Copies of a store share it read-only.
  struct View;
  std::shared_ptr<const View> CurrentView() const;
  bool Store(std::string bytes);

  std::string path_;
  platform::CodePage page_;
  mutable std::shared_ptr<const View> view_;
};

}  // namespace veskaro::config
