// The picture checks over any bytes a peer's picture file may hold: the
// format by the first bytes, and the whole file check and read (the bytes
// written to a file of this process first). The first four bytes also give
// a decoded size to check against the caps.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "wb/boardimages.h"
#include "zurtest/task_stack.h"

// The checks run on the thread that decodes a picture (the main thread or
// the peer's own thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace imagesniff_fuzz_local {

constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const std::string& scratchPath() {
  static const std::string path = [] {
    std::string pattern = "/tmp/wbsniff_XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) __builtin_trap();
    ::close(fd);
    std::atexit([] { ::unlink(scratchPath().c_str()); });
    return pattern;
  }();
  return path;
}

}  // namespace imagesniff_fuzz_local

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace imagesniff_fuzz_local;
  using wb::BoardImages;
  const std::span<const uint8_t> bytes(data, size);
  const BoardImages::Format format = BoardImages::sniff(bytes);
  // Every answer agrees with the first bytes.
  switch (format) {
    case BoardImages::Format::Png:
      if (size < 8 || std::memcmp(data, kPng, 8) != 0) __builtin_trap();
      break;
    case BoardImages::Format::Jpeg:
      if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) __builtin_trap();
      break;
    case BoardImages::Format::Bmp:
      if (size < 18 || data[0] != 'B' || data[1] != 'M') __builtin_trap();
      break;
    case BoardImages::Format::Unknown:
      break;
  }
  // Only the head decides.
  if (size > 32 && BoardImages::sniff(bytes.first(32)) != format) __builtin_trap();
  (void)BoardImages::formatName(format);

  // The file check and read give back exactly these bytes, or nothing.
  const std::string& path = scratchPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) __builtin_trap();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) __builtin_trap();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  std::vector<uint8_t> read;
  const BoardImages::FileCheck check = BoardImages::ReadPictureFile(path, read);
  if (check.ok != (format != BoardImages::Format::Unknown)) __builtin_trap();
  if (check.ok ? (read.size() != size || std::memcmp(read.data(), data, size) != 0) : !read.empty()) __builtin_trap();

  if (size >= 4) {
    const int64_t w = static_cast<int16_t>(data[0] | data[1] << 8);
    const int64_t h = static_cast<int16_t>(data[2] | data[3] << 8);
    const bool allowed = BoardImages::DecodedSizeAllowed(w, h);
    if (allowed && (w < 1 || h < 1 || w > BoardImages::kMaxSide || h > BoardImages::kMaxSide)) __builtin_trap();
  }
  return 0;
}
