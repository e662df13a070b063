#pragma once
// Encryption: the desktop layer's small cipher and encoding toolbox. Class
// operations only, no state; every failure gives a neutral answer (nothing,
// or the empty text) and never an error. Safe on any thread.
//
// - AES-256-CBC with a zero initialisation vector and PKCS#7 padding. The
//   32-byte key is the key text's UTF-8 bytes (at most 32; a longer key text
//   is refused) followed by zero bytes. aes256Encrypt/aes256Decrypt use the
//   configured key text: the environment variable ORB_ENCRYPTION_AES_KEY,
//   read at each call. Unset or empty: those two answer nothing.
// - SM4-CBC with PKCS#7 padding, for short texts: at most 63 UTF-8 bytes in,
//   at most 64 bytes of ciphertext. The key and the initialisation vector
//   are ORB_ENCRYPTION_SM4_KEY and ORB_ENCRYPTION_SM4_IV, 16 bytes each
//   written as 32 hexadecimal digits, read at each call. Either unset or
//   malformed: the SM4 operations answer nothing (a malformed value is
//   logged by its name, never its value).
// - Base64 in the standard alphabet (RFC 4648): of a text with "=" padding,
//   of data without padding.
// - MD5 as 32 lower-case hexadecimal digits, of a text's UTF-8 bytes, of
//   data, and of a whole file read in 8192-byte chunks.
//
// Saved login passwords do not go through here: the keyring holds them.
// Texts are UTF-8; std::nullopt is "no text".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

class Encryption {
 public:
  Encryption() = delete;

  using Text = std::optional<std::string_view>;
  using Data = std::span<const uint8_t>;
  using OptData = std::optional<std::vector<uint8_t>>;

  // The names of the settings above.
  static constexpr const char* kAesKeySetting = "ORB_ENCRYPTION_AES_KEY";
  static constexpr const char* kSm4KeySetting = "ORB_ENCRYPTION_SM4_KEY";
  static constexpr const char* kSm4IvSetting = "ORB_ENCRYPTION_SM4_IV";

  // AES-256 of the data with the key text: the ciphertext (at most the
  // data's length + 16 bytes), or nothing when the cipher fails or the key
  // text is longer than 32 bytes.
  static OptData aes256EncryptData(Data data, std::string_view key);
  // The plaintext, or nothing when the cipher fails (wrong padding, a length
  // that is not a multiple of 16, a key text longer than 32 bytes).
  static OptData aes256DecryptData(Data data, std::string_view key);
  // The text's UTF-8 bytes encrypted with the configured key text; nothing
  // for no text or without a configured key.
  static OptData aes256Encrypt(Text text);
  // The text decrypted with the configured key text; nothing when the
  // decryption fails, the result is not UTF-8 or no key is configured.
  static std::optional<std::string> aes256Decrypt(Data data);

  // Base64 with "=" padding of the text's UTF-8 bytes; no text and the
  // empty text give "".
  static std::string newStringInBase64FromString(Text text);
  // Base64 of the bytes without padding (a last group of one byte gives two
  // characters, of two bytes three).
  static std::string newStringInBase64FromData(Data data);

  // MD5 of the text's UTF-8 bytes (no text: of zero bytes).
  static std::string getmd5WithString(Text text);
  // MD5 of the bytes.
  static std::string getMD5WithData(Data data);
  // MD5 of the whole file; nothing when it cannot be opened or a read fails
  // (a folder, a missing file).
  static std::optional<std::string> getFileMD5WithPath(const std::string& path);

  // SM4 of the text's UTF-8 bytes; nothing for no text, a text longer than
  // 63 bytes, or without the configured key and initialisation vector.
  static OptData sm4Encrypt(Text text);
  // The SM4 plaintext as text; nothing for no data, data longer than 64
  // bytes, a failed decryption, a result that is not UTF-8, or without the
  // configured key and initialisation vector.
  static std::optional<std::string> sm4Decrypt(std::optional<Data> data);
};

}  // namespace orb
