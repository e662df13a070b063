// File helpers of the log, crash and error-text utilities.
#include "crashutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace orb::crashutil {

std::string documentFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/orb/Config";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/orb/Config";
  return {};
}

bool makePrivateFolders(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  size_t pos = 1;
  while (true) {
    size_t next = path.find('/', pos);
    std::string part = path.substr(0, next);
    if (!part.empty() && part != "/") {
      if (::mkdir(part.c_str(), 0700) == 0) {
        ::chmod(part.c_str(), 0700);
      } else if (errno != EEXIST) {
        return false;
      }
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writePrivateFile(const std::string& path, const std::string& text) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  std::string tmp = path.substr(0, slash + 1) + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

std::optional<std::string> readFile(const std::string& path, size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > maxBytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

std::string localTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&now, &tm);
  char buf[32];
  size_t n = std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return std::string(buf, n);
}

bool isPlainComponent(const std::string& name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<std::map<std::string, std::string>> readStringDictionaryPlist(const std::string& path) {
  std::optional<std::string> text = readFile(path, 1u << 20);
  if (!text) return std::nullopt;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
  const tinyxml2::XMLElement* plist = doc.FirstChildElement("plist");
  if (plist == nullptr) return std::nullopt;
  const tinyxml2::XMLElement* dict = plist->FirstChildElement();
  if (dict == nullptr || std::string(dict->Name()) != "dict") return std::nullopt;
  std::map<std::string, std::string> out;
  for (const tinyxml2::XMLElement* key = dict->FirstChildElement(); key != nullptr;) {
    if (std::string(key->Name()) != "key") return std::nullopt;
    const tinyxml2::XMLElement* value = key->NextSiblingElement();
    if (value == nullptr) return std::nullopt;  // a key without its value
    if (std::string(value->Name()) == "string") {
      out[key->GetText() ? key->GetText() : ""] = value->GetText() ? value->GetText() : "";
    }
    key = value->NextSiblingElement();
  }
  return out;
}

}  // namespace orb::crashutil
