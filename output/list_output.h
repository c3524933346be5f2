#pragma once
// The list file on disk: created with truncation and held exclusively (flock) while it is
// written; whole lines gathered in a large buffer and written in big blocks. A failed write
// leaves the file ending with the last complete line.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace veskaro::output {

// The write call, replaceable so a test can make a write fail as on a full disk.
using WriteCall = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

class ListOutput {
 public:
  static constexpr std::size_t kDefaultCapacity = 256u << 10;

  explicit ListOutput(WriteCall write = {}, std::size_t capacity = kDefaultCapacity);
  ~ListOutput();
  ListOutput(const ListOutput&) = delete;
  ListOutput& operator=(const ListOutput&) = delete;

  // Creates or truncates path and locks it. False when it cannot be created or is held by
  // another writer.
  bool Create(const std::string& path);
  // Adds one line (without its end) followed by CR LF. False once a write has failed.
  bool WriteLine(std::string_view line);
  // Writes what is gathered and closes the file. False when any write failed.
  bool Close();

  bool failed() const { return failed_; }

 private:
  bool Flush();

  WriteCall write_;
  std::string buffer_;
  std::size_t capacity_;
  int fd_ = -1;
  off_t fileEnd_ = 0;  // bytes in the file, always at the end of a line
  bool failed_ = false;
};

}  // namespace veskaro::output
