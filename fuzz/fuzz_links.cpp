// Feeds arbitrary bytes to the shortcut readers as a .LNK and as a .URL file: every input must
// give one of the link texts without crashing or reading out of bounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scan/link_target.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/veskaro-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made) + "/";
  }();
  return folder;
}

void Store(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

bool IsLinkText(const std::string& text) {
  return text.empty() || text == "LINK ERROR : (no data)" || text[0] == ',';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string lnk = Folder() + "input.lnk";
  const std::string url = Folder() + "input.url";
  Store(lnk, data, size);
  Store(url, data, size);
  if (!IsLinkText(veskaro::scan::ResolveShellLink(lnk))) std::abort();
  veskaro::scan::ResolveInternetShortcut(url, veskaro::platform::CodePage::kShiftJis);
  veskaro::scan::ResolveInternetShortcut(url, veskaro::platform::CodePage::kUtf8);
  return 0;
}
