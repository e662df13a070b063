#pragma once
// The demo platform's profile as wbpeer reads it: the address server, the
// run's test CA, the platform's client credential, the meeting, and the
// account the peer signs in with. tools/demo/orb_demo.py writes demo.json
// (mode 0600); its "account" is alice, and each further account, bob among
// them, has a profile file of the same form named by services.accounts.
//
// The file is read strictly: a regular file of the user's own, not readable
// by others, at most 64 KiB, the address server on loopback. No error text
// holds a value of the file.

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace wbpeer {

inline constexpr size_t kMaxProfileBytes = 64 * 1024;

struct PeerProfile {
  std::string apsAddress;
  uint16_t apsHttpPort = 0;
  uint16_t apsHttpsPort = 0;
  std::string caFile;
  std::string clientName;
  std::string clientSecret;
  std::string user;
  std::string password;
  std::string meeting;
};

inline bool ProfileFail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

inline bool ProfileText(const QJsonObject& object, const char* key, size_t limit, std::string* out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isString()) return false;
  const QByteArray bytes = value.toString().toUtf8();
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) > limit || bytes.contains('\0')) return false;
  out->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

inline bool ProfilePort(const QJsonObject& object, const char* key, uint16_t* out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  if (number < 1 || number > 65535 || number != static_cast<double>(static_cast<int>(number))) return false;
  *out = static_cast<uint16_t>(number);
  return true;
}

// The profile of demo.json's own account (its top level).
inline bool ParsePeerProfile(const std::string& text, PeerProfile* out, std::string* error) {
  if (text.size() > kMaxProfileBytes) return ProfileFail(error, "demo.json: larger than 64 KiB");
  QJsonParseError parseError{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    return ProfileFail(error, "demo.json: no JSON object");
  }
  const QJsonObject root = doc.object();
  const QJsonObject aps = root.value(QLatin1String("aps")).toObject();
  const QJsonObject client = root.value(QLatin1String("client")).toObject();
  const QJsonObject account = root.value(QLatin1String("account")).toObject();
  PeerProfile p;
  if (!ProfileText(aps, "address", 64, &p.apsAddress) || !ProfilePort(aps, "http_port", &p.apsHttpPort) ||
      !ProfilePort(aps, "https_port", &p.apsHttpsPort)) {
    return ProfileFail(error, "demo.json: no usable \"aps\"");
  }
  if (!ProfileText(root, "ca_file", 4096, &p.caFile) || p.caFile.front() != '/') {
    return ProfileFail(error, "demo.json: no usable \"ca_file\"");
  }
  if (!ProfileText(client, "name", 128, &p.clientName) || !ProfileText(client, "secret", 128, &p.clientSecret)) {
    return ProfileFail(error, "demo.json: no usable \"client\"");
  }
  if (!ProfileText(root, "meeting", 32, &p.meeting) || p.meeting.find_first_not_of("0123456789") != std::string::npos) {
    return ProfileFail(error, "demo.json: no usable \"meeting\"");
  }
  if (!ProfileText(account, "user", 40, &p.user) || !ProfileText(account, "password", 32, &p.password)) {
    return ProfileFail(error, "demo.json: the account has no usable user and password");
  }
  in_addr v4{};
  if (::inet_pton(AF_INET, p.apsAddress.c_str(), &v4) != 1 || (ntohl(v4.s_addr) >> 24) != 127) {
    return ProfileFail(error, "demo.json: the address server is not on loopback");
  }
  *out = std::move(p);
  return true;
}

// The text of a private file (a regular file of the user's own, mode 0600,
// at most 64 KiB; a link is not followed).
inline bool ReadPrivateFile(const std::string& path, std::string* text, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ProfileFail(error, "cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
      static_cast<uint64_t>(st.st_size) > kMaxProfileBytes) {
    ::close(fd);
    return ProfileFail(error, path + " must be a file of yours with mode 0600, at most 64 KiB");
  }
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > kMaxProfileBytes) ok = false;
  }
  ::close(fd);
  std::memset(buffer, 0, sizeof buffer);
  if (!ok) return ProfileFail(error, "cannot read " + path);
  return true;
}

// The profile of `account` in the demo of `path`: demo.json's own account
// for "alice" (or an empty name), else the profile file its
// services.accounts entry names.
inline bool ReadPeerProfile(const std::string& path, const std::string& account, PeerProfile* out, std::string* error) {
  if (path.empty()) return ProfileFail(error, "--demo needs the path of demo.json");
  std::string text;
  if (!ReadPrivateFile(path, &text, error)) return false;
  bool parsed = false;
  if (account.empty() || account == "alice") {
    parsed = ParsePeerProfile(text, out, error);
  } else {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    const QJsonObject entry = doc.object()
                                  .value(QLatin1String("services"))
                                  .toObject()
                                  .value(QLatin1String("accounts"))
                                  .toObject()
                                  .value(QString::fromStdString(account))
                                  .toObject();
    const std::string other = entry.value(QLatin1String("profile")).toString().toStdString();
    std::string otherText;
    if (other.empty() || other.front() != '/') {
      ProfileFail(error, "demo.json: no profile of that account");
    } else if (ReadPrivateFile(other, &otherText, error)) {
      parsed = ParsePeerProfile(otherText, out, error);
    }
    std::fill(otherText.begin(), otherText.end(), '\0');
  }
  std::fill(text.begin(), text.end(), '\0');
  return parsed;
}

inline bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

// The peer's environment: HOME and the XDG homes under `home` (made, 0700),
// the stack's client variables of the demo (the run's CA, the client
// credential), nothing that loosens the transports.
inline bool ApplyPeerEnvironment(const PeerProfile& profile, const std::string& home, std::string* error) {
  if (home.empty() || home.front() != '/') return ProfileFail(error, "--home needs an absolute folder");
  for (const std::string& dir :
       {home, home + "/.config", home + "/.local", home + "/.local/share", home + "/.local/state", home + "/.cache"}) {
    if (!MakePrivateFolder(dir)) return ProfileFail(error, "cannot make the private folder " + dir);
  }
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  // No session bus: the peer never reaches a keyring.
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  for (const char* name :
       {"MTSTACK_APS_CA_FILE", "MTSTACK_REST_CA_FILE", "MTSTACK_DCS_CA_FILE", "MTSTACK_IM_CA_FILE"}) {
    ::setenv(name, profile.caFile.c_str(), 1);
  }
  ::setenv("MTSTACK_REST_CLIENT_NAME", profile.clientName.c_str(), 1);
  ::setenv("MTSTACK_REST_CLIENT_SECRET", profile.clientSecret.c_str(), 1);
  for (const char* name : {"MTSTACK_APS_ALLOW_HTTP", "MTSTACK_APS_SECRETS_IN_URL", "MTSTACK_REST_ALLOW_HTTP",
                           "MTSTACK_REST_SECRETS_IN_URL", "MTSTACK_DCS_ALLOW_WS", "MTSTACK_IM_ALLOW_PLAINTEXT"}) {
    ::unsetenv(name);
  }
  return true;
}

}  // namespace wbpeer
