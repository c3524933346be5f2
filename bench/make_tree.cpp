// Generates a test tree: make_tree DIR FILES FOLDERS [--deep N]
//
// FOLDERS folders below DIR, ten subfolders per folder (breadth first), FILES files spread
// evenly over them (over DIR itself when FOLDERS is 0), and with --deep a chain of N nested
// folders below DIR/deep. Names are deterministic and about 20 bytes; sizes vary (sparse
// files, so the tree is quick to make). The same arguments always give the same tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kExtensions[] = {".txt", ".dat", ".jpg", ".c", ".html", "", ".pdf", ".log"};

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// "dir_0000123_k3f9" style names: a counter and a few letters derived from it.
std::string NameOf(const char* prefix, std::uint64_t n, const char* extension) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t h = Mix(n + 1);
  char tail[6];
  for (char& c : tail) {
    c = kLetters[h % 36];
    h /= 36;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s_%07llu_%.5s%s", prefix, static_cast<unsigned long long>(n), tail,
                extension);
  return buffer;
}

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "make_tree: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool MakeFile(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || (size > 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    std::fprintf(stderr, "make_tree: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

std::uint64_t SizeOf(std::uint64_t n) {
  const std::uint64_t h = Mix(n * 7 + 3);
  switch (h % 8) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 4096;
    case 3: return 8192;
    default: return h % 200000;
  }
}

int Usage() {
  std::fprintf(stderr, "usage: make_tree DIR FILES FOLDERS [--deep N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) return Usage();
  std::string root = argv[1];
  if (root.empty()) return Usage();
  if (root.back() != '/') root += '/';
  const std::uint64_t files = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t folders = std::strtoull(argv[3], nullptr, 10);
  std::uint64_t deep = 0;
  if (argc == 6) {
    if (std::strcmp(argv[4], "--deep") != 0) return Usage();
    deep = std::strtoull(argv[5], nullptr, 10);
  }
  if (!MakeFolder(root)) return 1;

  // Folder k (1-based) lies in folder (k - 1) / 10; folder 0 is DIR.
  std::vector<std::string> paths{root};
  paths.reserve(folders + 1);
  for (std::uint64_t k = 1; k <= folders; ++k) {
    paths.push_back(paths[(k - 1) / 10] + NameOf("dir", k, "") + "/");
    if (!MakeFolder(paths.back())) return 1;
  }
  for (std::uint64_t n = 0; n < files; ++n) {
    const std::uint64_t folder = folders == 0 ? 0 : 1 + n % folders;
    const char* extension = kExtensions[Mix(n) % (sizeof kExtensions / sizeof *kExtensions)];
    if (!MakeFile(paths[folder] + NameOf("file", n, extension), SizeOf(n))) return 1;
  }
  if (deep > 0) {
    // Relative steps, so that a chain longer than the kernel's path limit can be made.
    if (!MakeFolder(root + "deep") || ::chdir((root + "deep").c_str()) != 0) return 1;
    for (std::uint64_t d = 0; d < deep; ++d) {
      const std::string name = NameOf("lvl", d, "");
      if (!MakeFolder(name) || ::chdir(name.c_str()) != 0) return 1;
      if (!MakeFile(NameOf("leaf", d, ".txt"), SizeOf(d))) return 1;
    }
  }
  return 0;
}
