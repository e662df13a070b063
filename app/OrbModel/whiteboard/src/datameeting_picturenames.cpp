/*
 * Turns a picture entity's id into the name and path of its file, and checks that file without
 * following a symbolic link at its end. picturePath joins the folder to pictureFileName, which
 * keeps a plain id and hashes any other one, so an id gives the same name each time. Both file
 * checks go through openRegular, which hands over an open descriptor that they must close. Nothing
 * is kept between calls.
 */
#include "datameeting_picturenames.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace orb::picturenames {

namespace picturenames_local {

// Dots and slashes are outside the set, so an id such as "../a" is hashed and cannot lead out of
// the folder.
bool isPlainId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0x3F becomes "3f".
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

// The descriptor of the regular file at the path, or -1.
int openRegular(const std::string& path, struct stat* st) {
  if (path.empty()) return -1;
  // O_NONBLOCK keeps the open from waiting on a pipe with no writer; fstat then judges the very
  // file opened, not whatever the path names by then.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace picturenames_local

std::string pictureFileName(std::string_view entityId) {
  if (picturenames_local::isPlainId(entityId)) return std::string(entityId) + ".png";
  // The digest of a fixed function over bounded bytes does not fail; if the
  // library ever did, a constant name keeps the file inside the folder.
  const std::string hex = picturenames_local::sha256Hex(entityId);
  return (hex.empty() ? std::string(64, '0') : hex) + ".png";
}

std::string picturePath(const std::string& folder, std::string_view entityId) {
  if (folder.empty()) return {};
  std::string path = folder;
  if (path.back() != '/') path.push_back('/');
  return path + pictureFileName(entityId);
}

bool regularFileExists(const std::string& path) {
  struct stat st {};
  const int fd = picturenames_local::openRegular(path, &st);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

uint64_t regularFileSize(const std::string& path) {
  struct stat st {};
  const int fd = picturenames_local::openRegular(path, &st);
  if (fd < 0) return 0;
  ::close(fd);
  return st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
}

}  // namespace orb::picturenames
