#pragma once
// The difference file: written through one buffer, CR LF line ends, every failure remembered.
#include <string>
#include <string_view>
#include <memory>

namespace veskaro::diff {

class DiffFileWriter {
 public:
  DiffFileWriter() = default;
  ~DiffFileWriter();
  DiffFileWriter(const DiffFileWriter&) = delete;
  DiffFileWriter& operator=(const DiffFileWriter&) = delete;

  // Creates or truncates the file; false when it cannot be created.
  bool Create(const std::string& path);
  void Append(std::string_view text);
  void EndLine() { Append("\r\n"); }
  // Writes what is buffered and closes; false when any write or the close failed.
  bool Close();
  bool failed() const { return failed_; }

 private:
  void Flush();

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace veskaro::diff
