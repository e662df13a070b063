// The security service's deployment settings (see mtsec_settings.h).

#include "mtsec_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtsecmanger.h"
#include "mtutils/mtutils.h"
#include "zrtsecbiz/zrtsecbiz.h"
#include "zur/os.h"

namespace {

// Gathers the security service's secrets and driver name, checks them and hands them to the
// security library. MtSecConfDir gives the directory, and MtSecReadSettings walks kSettingRows,
// passing each value through Store: the file's first, then the environment's, so the later one
// replaces the earlier. MtSecApplySettings copies the result into the library's record. The caller
// owns the settings record in between and clears it with MtSecWipeSettings. The line buffer, the
// parsed file values, the decoded key and the library record are wiped here after use.
constexpr uint32_t kSecDirType = 5;  // emMtPathSec: "/conf/sec/"
constexpr size_t kCredLineMax = 512;

// The settings a file or the environment may give, as data.
enum class SettingKind { kText, kAuthKey, kHexKey };
struct SettingRow {
  const char* name;
  std::string TMtSecSettings::*text;  // null for the hex key
  SettingKind kind;
  size_t maxLen;  // longest value the library's record takes
};

// This table also defines which names are known: a setting without a row is never read from the
// environment and is reported as unknown when the file has it.
constexpr SettingRow kSettingRows[] = {
    {"MTSTACK_SEC_USER_PIN", &TMtSecSettings::userPin, SettingKind::kText, 63},
    {"MTSTACK_SEC_ADMIN_PIN", &TMtSecSettings::adminPin, SettingKind::kText, 63},
    {"MTSTACK_SEC_DEVICE_AUTH_KEY", &TMtSecSettings::deviceAuthKey, SettingKind::kAuthKey, kMtSecDeviceAuthKeyLen},
    {"MTSTACK_SEC_KEY_PASSWORD", &TMtSecSettings::keyPassword, SettingKind::kText, 127},
    {"MTSTACK_SEC_PWD_FILE_KEY", nullptr, SettingKind::kHexKey, 64},
    {"MTSTACK_SEC_KEY_DRIVER", &TMtSecSettings::keyDriver, SettingKind::kText, 63},
};

void Wipe(std::string* text) { mtWipeString(text); }

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Stores one value; a malformed one is dropped with a warning that names
// the setting, never the value.
void Store(const SettingRow& row, std::string_view value, const char* from, TMtSecSettings* out) {
  if (value.empty()) return;
  switch (row.kind) {
    case SettingKind::kText:
    case SettingKind::kAuthKey:
      if (value.size() > row.maxLen ||
          (row.kind == SettingKind::kAuthKey && value.size() != kMtSecDeviceAuthKeyLen)) {
        MT_LOG_WARN(kMdlMtSec, "[MtSecReadSettings] %s from %s has a wrong length; ignored", row.name, from);
        return;
      }
      // The old secret is wiped first, because assigning a shorter value or reallocating could
      // leave its characters in memory.
      Wipe(&(out->*row.text));
      (out->*row.text).assign(value);
      return;
    case SettingKind::kHexKey: {
      uint8_t key[32] = {};
      // The length is checked before the loop, which keeps the index 2 * i + 1 at 63 or below.
      bool ok = value.size() == 64;
      for (size_t i = 0; ok && i < 32; ++i) {
        const int hi = HexNibble(value[2 * i]);
        const int lo = HexNibble(value[2 * i + 1]);
        ok = hi >= 0 && lo >= 0;
        // The digits "3f" give hi 3 and lo 15, so 3 << 4 | 15 is 63. After a bad digit the byte is
        // meaningless, but ok is then false and the key is not copied.
        key[i] = static_cast<uint8_t>(hi << 4 | lo);
      }
      if (!ok) {
        MT_LOG_WARN(kMdlMtSec, "[MtSecReadSettings] %s from %s is not 64 hexadecimal digits; ignored", row.name,
                    from);
      } else {
        // Decoding into a local array first means that a bad digit near the end cannot leave a
        // half-replaced key in the settings.
        std::memcpy(out->pwdFileKey, key, sizeof key);
        out->pwdFileKeySet = true;
      }
      mtWipeBytes(key, sizeof key);
      return;
    }
  }
}

// The NAME=value lines of our credentials file; false (nothing read) when
// it is missing, not ours, not a regular file or readable by others.
bool ReadCredFile(const std::string& path, std::map<std::string, std::string>* lines) {
  const int fd = ZurOpenPrivateFile(path.c_str());
  if (fd < 0) {
    // A missing file gets no warning, since the environment alone may supply the settings.
    if (errno == EPERM) {
      MT_LOG_WARN(kMdlMtSec, "[MtSecReadSettings] %s must be a file of ours with mode 0600; ignored", path.c_str());
    } else if (errno != ENOENT) {
      MT_LOG_WARN(kMdlMtSec, "[MtSecReadSettings] cannot open %s: %s", path.c_str(), strerror(errno));
    }
    return false;
  }
  FILE* f = fdopen(fd, "r");
  if (f == nullptr) {
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both; on failure it
    // must be closed here.
    close(fd);
    return false;
  }
  char line[kCredLineMax];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // Only a '#' in the first column starts a comment; spaces are not trimmed from names or
    // values.
    if (text.empty() || text.front() == '#') continue;
    const size_t eq = text.find('=');
    // The first '=' splits the line, so "A=b=c" gives the name A and the value "b=c".
    if (eq == std::string_view::npos || eq == 0) {
      MT_LOG_WARN(kMdlMtSec, "[MtSecReadSettings] %s: a line without NAME=; ignored", path.c_str());
      continue;
    }
    // A repeated name reuses its slot, so the last line wins and the earlier value is wiped.
    std::string& slot = (*lines)[std::string(text.substr(0, eq))];
    Wipe(&slot);
    slot.assign(text.substr(eq + 1));
  }
  mtWipeBytes(line, sizeof line);
  std::fclose(f);
  return true;
}

}  // namespace

std::string MtSecConfDir() {
  char dir[256] = {};
  // The empty result makes MtSecReadSettings skip the credentials file.
  if (MtGetSysDirPath(kSecDirType, dir, sizeof dir, 0) != 1) return {};
  std::string out(dir);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

TMtSecSettings MtSecReadSettings(const std::string& secDir) {
  TMtSecSettings out;
  out.softkeyDir = secDir + "/softkey";
  std::map<std::string, std::string> file;
  const std::string path = secDir + "/" + kMtSecCredFileName;
  // Without the first test, an empty secDir would look for the file in the root directory.
  out.credFileRead = !secDir.empty() && ReadCredFile(path, &file);
  for (const SettingRow& row : kSettingRows) {
    const auto it = file.find(row.name);
    if (it != file.end()) Store(row, it->second, kMtSecCredFileName, &out);
    const char* env = std::getenv(row.name);
    // An empty variable counts as unset and cannot clear the file's value.
    if (env != nullptr && *env != '\0') Store(row, env, "the environment", &out);
  }
  // This pass reports the names not in the table and wipes each value, known or not, before the
  // map is freed.
  for (auto& [name, value] : file) {
    bool known = false;
    for (const SettingRow& row : kSettingRows) known = known || name == row.name;
    if (!known) MT_LOG_WARN(kMdlMtSec, "[MtSecReadSettings] %s: unknown setting %s; ignored", path.c_str(), name.c_str());
    Wipe(&value);
  }
  return out;
}

void MtSecApplySettings(const TMtSecSettings& settings) {
  TSecDeploymentSettings lib{};
  // Cuts the text to fit and always terminates it: a 64-byte field takes 63 characters and the
  // final zero.
  const auto copy = [](char* dst, size_t size, const std::string& src) {
    const size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
  };
  copy(lib.admin_pin, sizeof lib.admin_pin, settings.adminPin);
  copy(lib.user_pin, sizeof lib.user_pin, settings.userPin);
  copy(lib.default_key_password, sizeof lib.default_key_password, settings.keyPassword);
  // Without a key, the zero-initialised record keeps pwd_file_key_set at 0, which tells an unset
  // key from one that was given.
  if (settings.pwdFileKeySet) {
    std::memcpy(lib.pwd_file_key, settings.pwdFileKey, sizeof lib.pwd_file_key);
    lib.pwd_file_key_set = 1;
  }
  copy(lib.softkey_dir, sizeof lib.softkey_dir, settings.softkeyDir);
  ZrtSecSetDeploymentSettings(&lib);
  ZrtSecSetDefaultKeyDriver(settings.keyDriver.empty() ? kMtSecDefaultKeyDriver : settings.keyDriver.c_str());
  mtWipeBytes(&lib, sizeof lib);  // the library keeps its own copy
}

void MtSecWipeSettings(TMtSecSettings* settings) {
  Wipe(&settings->userPin);
  Wipe(&settings->adminPin);
  Wipe(&settings->deviceAuthKey);
  Wipe(&settings->keyPassword);
  mtWipeBytes(settings->pwdFileKey, sizeof settings->pwdFileKey);
  // Cleared with the key, so that applying the record again does not hand over the zeros as a real
  // key. keyDriver and softkeyDir are not secrets and stay.
  settings->pwdFileKeySet = false;
}
