// The components' XML files: names, a capped read and an atomic write.

#include "mtxml/xml_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

bool XmlNameStaysInside(std::string_view name) {
  if (name.starts_with('/')) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

EXmlFileRead XmlReadFile(const std::string& path, size_t maxBytes, std::string& text, bool createMissing,
                         EXmlFileLinks links) {
  text.clear();
  if (path.empty()) return EXmlFileRead::kFailed;
  // Not blocking on a FIFO: what the path names is looked at first. A link
  // put where a component's file lies would have it read (and, through the
  // save, name) a file of another's choosing: not followed.
  const int nofollow = links == EXmlFileLinks::kRefuse ? O_NOFOLLOW : 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | nofollow);
  if (fd < 0) {
    if (errno == ELOOP && nofollow != 0) return EXmlFileRead::kNotAFile;
    if (errno != ENOENT) return EXmlFileRead::kFailed;
    if (!createMissing) return EXmlFileRead::kMissing;
    const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (created < 0) return errno == EEXIST ? EXmlFileRead::kCreated : EXmlFileRead::kFailed;
    ::close(created);
    return EXmlFileRead::kCreated;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EXmlFileRead::kNotAFile;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return EXmlFileRead::kTooLarge;
  }
  // One byte more than the cap tells a file that grew while it was read.
  text.resize(maxBytes + 1);
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > maxBytes) {
    text.clear();
    return EXmlFileRead::kTooLarge;
  }
  text.resize(got);
  return EXmlFileRead::kRead;
}

std::string XmlFileLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines.push_back(text[i]);
    } else {
      lines.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return lines;
}

bool XmlWriteFileAtomic(const std::string& path, std::string_view text) {
  if (path.empty()) return false;
  std::string temp = path + ".XXXXXX";
  // mkostemp creates the file 0600.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  size_t put = 0;
  bool ok = true;
  while (ok && put < text.size()) {
    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) put += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
