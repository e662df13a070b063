#include "wb/boardimages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mtlog/mtlog.h"

namespace wb {

namespace boardimages_local {

constexpr const char* kLogModule = "WB_IMAGES";
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The sizes of the BMP info headers (core, info, v2, v3, OS/2 2.x, v4, v5).
constexpr uint32_t kBmpInfoHeaderSizes[] = {12, 40, 52, 56, 64, 108, 124};
constexpr size_t kSniffBytes = 32;

uint32_t littleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Closes the descriptor at the end of its scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

// Reads up to n bytes at the descriptor's position; the count read, or -1.
ssize_t readFully(int fd, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

BoardImages::FileCheck refuse(const std::string& path, BoardImages::FileCheck check, std::string why) {
  check.ok = false;
  check.refusal = std::move(why);
  MT_LOG_WARN(kLogModule, "picture not shown: %s (%s)", path.c_str(), check.refusal.c_str());
  return check;
}

// Opens and checks the file; on success fd is the open descriptor
// positioned at the start and check.ok is true.
BoardImages::FileCheck openChecked(const std::string& path, int& fd) {
  BoardImages::FileCheck check;
  fd = -1;
  if (path.empty() || path.find('\0') != std::string::npos) return refuse(path, check, "no file name");
  // O_NONBLOCK: a FIFO in the file's place does not hang the open.
  const int opened = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (opened < 0) {
    const int err = errno;
    return refuse(path, check, err == ELOOP ? "a symbolic link" : std::string("cannot open: ") + std::strerror(err));
  }
  struct stat st {};
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return refuse(path, check, "not a regular file");
  }
  check.size = static_cast<uint64_t>(st.st_size);
  if (check.size > BoardImages::kMaxFileBytes) {
    ::close(opened);
    return refuse(path, check, "larger than 32 MiB");
  }
  uint8_t head[kSniffBytes];
  const ssize_t got = readFully(opened, head, sizeof head);
  if (got < 0) {
    ::close(opened);
    return refuse(path, check, "cannot read");
  }
  check.format = BoardImages::sniff(std::span<const uint8_t>(head, static_cast<size_t>(got)));
  if (check.format == BoardImages::Format::Unknown) {
    ::close(opened);
    return refuse(path, check, "not PNG, JPEG or BMP");
  }
  if (::lseek(opened, 0, SEEK_SET) != 0) {
    ::close(opened);
    return refuse(path, check, "cannot read");
  }
  check.ok = true;
  fd = opened;
  return check;
}

}  // namespace boardimages_local

BoardImages::Format BoardImages::sniff(std::span<const uint8_t> head) {
  using namespace boardimages_local;
  if (head.size() >= sizeof kPngSignature && std::memcmp(head.data(), kPngSignature, sizeof kPngSignature) == 0)
    return Format::Png;
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  // "BM", the file header (14 bytes), then the info header's own size.
  if (head.size() >= 18 && head[0] == 'B' && head[1] == 'M') {
    const uint32_t infoSize = littleEndian32(head.data() + 14);
    for (uint32_t known : kBmpInfoHeaderSizes)
      if (infoSize == known) return Format::Bmp;
  }
  return Format::Unknown;
}

const char* BoardImages::formatName(Format format) {
  switch (format) {
    case Format::Png:
      return "PNG";
    case Format::Jpeg:
      return "JPEG";
    case Format::Bmp:
      return "BMP";
    case Format::Unknown:
      break;
  }
  return "unknown";
}

BoardImages::FileCheck BoardImages::CheckPictureFile(const std::string& path) {
  int fd = -1;
  FileCheck check = boardimages_local::openChecked(path, fd);
  boardimages_local::FdCloser closer(fd);
  return check;
}

BoardImages::FileCheck BoardImages::ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes) {
  using namespace boardimages_local;
  bytes.clear();
  int fd = -1;
  FileCheck check = openChecked(path, fd);
  FdCloser closer(fd);
  if (!check.ok) return check;
  // The file may grow after the check: read one byte past the cap at most.
  bytes.resize(static_cast<size_t>(check.size) + 1);
  const ssize_t got = readFully(fd, bytes.data(), bytes.size());
  if (got < 0) {
    bytes.clear();
    return refuse(path, check, "cannot read");
  }
  bytes.resize(static_cast<size_t>(got));
  if (bytes.size() > check.size) {
    // Grown since it was checked: read what it is now, within the cap.
    while (bytes.size() <= kMaxFileBytes) {
      uint8_t chunk[65536];
      const ssize_t more = readFully(fd, chunk, sizeof chunk);
      if (more <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + more);
    }
    if (bytes.size() > kMaxFileBytes) {
      bytes.clear();
      bytes.shrink_to_fit();
      return refuse(path, check, "larger than 32 MiB");
    }
  }
  check.size = bytes.size();
  check.format = sniff(bytes);
  if (check.format == Format::Unknown) {
    bytes.clear();
    return refuse(path, check, "not PNG, JPEG or BMP");
  }
  return check;
}

bool BoardImages::DecodedSizeAllowed(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 <= kMaxDecodedBytes;
}

}  // namespace wb
