/*
 * Implements the file helpers of the tests. TempDir creates a unique folder under the system
 * temporary directory and, on destruction, deletes it with everything inside. WriteFile, ReadFile,
 * FolderEntries and MakeFolder are thin wrappers over file streams, dirent and std::filesystem.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace veskaro::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veskaro-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the string's own buffer, which pattern.data() makes
  // writable.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // The trailing "/" lets operator/ append relative names directly.
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  // Every filesystem call takes ec, so the destructor never throws even when removal fails.
  std::error_code ec;
  // Give back permissions a test may have taken away, so the folder can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Symbolic links are skipped so folders they point to outside the temporary folder keep their
    // permissions; owner_all on each folder lets its contents be listed and deleted.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The iterator does not visit the top folder itself, so its permissions are restored separately.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // ASSERT_TRUE returns only from WriteFile, so the calling test records the failure but keeps
  // running.
  ASSERT_TRUE(out) << "cannot create " << path;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // readdir gives names in no set order, and they are returned unsorted.
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

}  // namespace veskaro::test
