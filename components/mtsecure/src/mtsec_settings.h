#pragma once
// The security service's deployment settings: the secrets the security
// library needs (the secure key's PINs, the device authentication key of the
// manufacturing initialisation, the default private-key password, the key of
// the ".pwd" password files) and the secure key's driver. Nothing is built
// in: each value comes from the environment or from our credentials file
// <configuration base>/conf/sec/mtsec.cred (lines NAME=value; the file must
// be a regular file of ours with mode 0600, else it is ignored with a
// warning). The environment wins over the file, name by name.
//
//   MTSTACK_SEC_USER_PIN         user PIN of the secure key's applications
//   MTSTACK_SEC_ADMIN_PIN        administrator PIN
//   MTSTACK_SEC_DEVICE_AUTH_KEY  16 characters: manufacturing initialisation
//   MTSTACK_SEC_KEY_PASSWORD     default of tls_private_key_passwd ("" unset)
//   MTSTACK_SEC_PWD_FILE_KEY     64 hexadecimal digits: the 32-byte file key
//   MTSTACK_SEC_KEY_DRIVER       the secure key's driver ("ccore" unless set)
//
// No value is ever logged; malformed ones are dropped with a warning that
// names the setting only.

#include <cstdint>
#include <string>

inline constexpr char kMtSecDefaultKeyDriver[] = "ccore";
inline constexpr char kMtSecCredFileName[] = "mtsec.cred";
inline constexpr size_t kMtSecDeviceAuthKeyLen = 16;

struct TMtSecSettings {
  std::string userPin;
  std::string adminPin;
  std::string deviceAuthKey;  // exactly 16 characters, or empty
  std::string keyPassword;
  uint8_t pwdFileKey[32] = {};
  bool pwdFileKeySet = false;
  std::string keyDriver = kMtSecDefaultKeyDriver;
  std::string softkeyDir;  // <base>/conf/sec/softkey
  bool credFileRead = false;  // the file existed, was ours and 0600
};

// The directory of our files: <configuration base>/conf/sec (no "/" at the end).
std::string MtSecConfDir();

// Reads every setting (environment, then the file in secDir). Never fails:
// what is missing stays empty.
TMtSecSettings MtSecReadSettings(const std::string& secDir);

// Hands the settings to the security library (ZrtSecSetDeploymentSettings,
// ZrtSecSetDefaultKeyDriver); the library keeps its own copy.
void MtSecApplySettings(const TMtSecSettings& settings);

// Overwrites every secret of the record with zeros.
void MtSecWipeSettings(TMtSecSettings* settings);
