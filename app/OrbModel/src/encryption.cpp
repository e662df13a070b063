// Encryption: AES-256-CBC and SM4-CBC through OpenSSL's EVP interface,
// Base64 by hand (the two paddings differ from what OpenSSL offers), MD5
// through EVP digests.

#include "orb/encryption.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "orb/orbmodel.h"

namespace orb {

namespace encryption_detail {

// Sends both ciphers through RunCipher, which holds the padding, buffer sizing and wiping in one
// place. The AES methods ending in Data take the key text from the caller, while the other cipher
// methods read their keys from the environment on each call. Decryption to text passes through
// TextOf, which turns away bytes that are not UTF-8. The MD5 methods share one template, fed from
// memory or from a file. Failure is nullopt where the return type is optional and an empty string
// elsewhere.
constexpr size_t kAesKeySize = 32;
constexpr size_t kSm4Size = 16;          // key, initialisation vector and block
constexpr size_t kSm4ResultRoom = 64;    // the result buffer of the SM4 operations
// PKCS#7 adds at least one byte: 63 bytes are filled up to 64, while 64 bytes would grow to 80.
constexpr size_t kSm4MaxPlainText = 63;  // encrypts into at most 64 bytes
constexpr size_t kFileChunk = 8192;

// Key material on the stack, wiped when it goes out of scope.
template <size_t N>
struct KeyBytes {
  // The zero initialisation matters: MakeAesKey copies a short key text over the front and relies
  // on the rest being zero.
  std::array<unsigned char, N> bytes{};
  // A plain memset on an object about to die may be optimised away; OPENSSL_cleanse is not.
  ~KeyBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// As a unique_ptr deleter it frees the context on every early return of RunCipher.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct DigestCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One whole CBC run with PKCS#7 padding: the bytes of the update and the
// finish together, or nothing when any step fails.
Encryption::OptData RunCipher(const EVP_CIPHER* cipher, const unsigned char* key, const unsigned char* iv,
                              Encryption::Data in, bool encrypt) {
  // EVP takes lengths as int. The margin of 32 keeps the input plus one extra block within that
  // range.
  if (cipher == nullptr || in.size() > static_cast<size_t>(INT_MAX) - 32) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) return std::nullopt;
  // Room for the input and one more block, as the cipher may write.
  std::vector<uint8_t> out(in.size() + static_cast<size_t>(EVP_CIPHER_get_block_size(cipher)));
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1) {
    // When decrypting, the buffer may already hold plain text, so it is wiped before the vector
    // releases it.
    OPENSSL_cleanse(out.data(), out.size());
    return std::nullopt;
  }
  int last = 0;
  // Decryption checks the padding here, so a wrong key or a length that is not a multiple of the
  // block usually fails at this step.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    return std::nullopt;
  }
  // Encrypting 16 bytes gives 16 from the update and 16 of padding from the finish, 32 in all.
  // Decrypting those 32 gives 16 and 0, because the update holds back the last block.
  out.resize(static_cast<size_t>(written) + static_cast<size_t>(last));
  return out;
}

// The 32-byte AES key of a key text: its bytes, then zero bytes. False for a
// key text longer than the key.
bool MakeAesKey(std::string_view keyText, KeyBytes<kAesKeySize>& key) {
  // Also bounds the memcpy below. A text of 5 bytes leaves 27 zero bytes behind it.
  if (keyText.size() > kAesKeySize) return false;
  std::memcpy(key.bytes.data(), keyText.data(), keyText.size());
  return true;
}

// The configured AES key text; nothing when unset or empty.
std::optional<std::string_view> ConfiguredAesKeyText() {
  const char* v = std::getenv(Encryption::kAesKeySetting);
  if (v == nullptr || v[0] == '\0') return std::nullopt;
  // The view points into the environment and copies nothing, so it must be used before that
  // variable is changed.
  return std::string_view(v);
}

// Returns 0 to 15, or -1 for other characters, which callers detect with a test for negative
// values.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A 16-byte setting written as 32 hexadecimal digits. Unset: false, quietly;
// set but malformed: false with one line naming the setting.
bool ReadHexSetting(const char* name, KeyBytes<kSm4Size>& out) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  const std::string_view text(v);
  // A wrong length skips the loop altogether, so both indexes inside it stay in range.
  bool ok = text.size() == 2 * kSm4Size;
  for (size_t i = 0; ok && i < kSm4Size; ++i) {
    const int hi = HexDigit(text[2 * i]);
    const int lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      ok = false;
    } else {
      // The first digit is the high half: "3A" gives 3 << 4 | 10, which is 58.
      out.bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
  }
  if (!ok) {
    // Digits before the bad one were already decoded, so that part of the key is wiped too.
    OPENSSL_cleanse(out.bytes.data(), out.bytes.size());
    // The line names the setting but leaves out its value, which may be most of a key.
    OrbModel::saveLog(std::string("[Encryption] ") + name + " is not 32 hexadecimal digits: SM4 is off");
  }
  return ok;
}

bool ConfiguredSm4(KeyBytes<kSm4Size>& key, KeyBytes<kSm4Size>& iv) {
  // The short circuit skips the second setting when the first fails, so one call logs at most one
  // line.
  return ReadHexSetting(Encryption::kSm4KeySetting, key) && ReadHexSetting(Encryption::kSm4IvSetting, iv);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      // The value min is the smallest code point that needs this length. The bytes C0 AF decode to
      // 0x2F, below 0x80, and are refused as overlong.
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is refused before its missing bytes are read.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// A failed decryption and a result that is not UTF-8 both come out as nullopt, so callers cannot
// tell them apart.
std::optional<std::string> TextOf(const Encryption::OptData& bytes) {
  if (!bytes || !IsUtf8(bytes->data(), bytes->size())) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Only a view: the text must outlive the returned span.
Encryption::Data BytesOf(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(Encryption::Data in, bool pad) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    // Three bytes become four groups of six bits: 77, 97, 110 give 19, 22, 5, 46, which is "TWFu".
    const uint8_t b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
    out += kBase64Alphabet[b0 >> 2];
    out += kBase64Alphabet[(b0 & 3) << 4 | b1 >> 4];
    out += kBase64Alphabet[(b1 & 15) << 2 | b2 >> 6];
    out += kBase64Alphabet[b2 & 63];
  }
  const size_t rest = in.size() - i;
  // One byte left over gives two characters and two give three; the missing low bits are zero.
  // With padding, the single byte 77 becomes "TQ==".
  if (rest == 1) {
    const uint8_t b0 = in[i];
    out += kBase64Alphabet[b0 >> 2];
    out += kBase64Alphabet[(b0 & 3) << 4];
    if (pad) out += "==";
  } else if (rest == 2) {
    const uint8_t b0 = in[i], b1 = in[i + 1];
    out += kBase64Alphabet[b0 >> 2];
    out += kBase64Alphabet[(b0 & 3) << 4 | b1 >> 4];
    out += kBase64Alphabet[(b1 & 15) << 2];
    if (pad) out += '=';
  }
  return out;
}

// Each byte takes two digits, so 10 becomes "0a" and a 16-byte digest has 32 characters.
std::string Hex(const unsigned char* p, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// An MD5 run fed by `feed` (which calls the update it is given and answers
// false on a failed read); nothing when the digest or a read fails.
template <class Feed>
std::optional<std::string> Md5(Feed&& feed) {
  std::unique_ptr<EVP_MD_CTX, DigestCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
  bool updated = true;
  auto update = [&](const void* p, size_t n) {
    // After one failed update the later ones do nothing, so the feed need not watch for digest
    // errors.
    if (updated && EVP_DigestUpdate(ctx.get(), p, n) != 1) updated = false;
  };
  // The feed must run before updated is read, since the feed is what changes it.
  if (!feed(update) || !updated) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return std::nullopt;
  return Hex(digest, len);
}

// Memory cannot fail to be read, so the feed answers true; a digest failure becomes an empty
// string.
std::string Md5OfBytes(Encryption::Data in) {
  auto md5 = Md5([&](auto& update) {
    update(in.data(), in.size());
    return true;
  });
  return md5.value_or(std::string());
}

}  // namespace encryption_detail

namespace ed = encryption_detail;

Encryption::OptData Encryption::aes256EncryptData(Data data, std::string_view key) {
  ed::KeyBytes<ed::kAesKeySize> k;
  if (!ed::MakeAesKey(key, k)) return std::nullopt;
  const unsigned char iv[16] = {};
  return ed::RunCipher(EVP_aes_256_cbc(), k.bytes.data(), iv, data, true);
}

// Builds the key exactly as aes256EncryptData does; the two must stay in step or existing data can
// no longer be decrypted.
Encryption::OptData Encryption::aes256DecryptData(Data data, std::string_view key) {
  ed::KeyBytes<ed::kAesKeySize> k;
  if (!ed::MakeAesKey(key, k)) return std::nullopt;
  const unsigned char iv[16] = {};
  return ed::RunCipher(EVP_aes_256_cbc(), k.bytes.data(), iv, data, false);
}

// A missing text is refused, but an empty one is encrypted and gives a single 16-byte block of
// padding.
Encryption::OptData Encryption::aes256Encrypt(Text text) {
  if (!text) return std::nullopt;
  const auto key = ed::ConfiguredAesKeyText();
  if (!key) return std::nullopt;
  return aes256EncryptData(ed::BytesOf(*text), *key);
}

std::optional<std::string> Encryption::aes256Decrypt(Data data) {
  const auto key = ed::ConfiguredAesKeyText();
  if (!key) return std::nullopt;
  OptData plain = aes256DecryptData(data, *key);
  auto text = ed::TextOf(plain);
  // Wiped only after TextOf has made its copy; the returned string is left to the caller.
  if (plain) OPENSSL_cleanse(plain->data(), plain->size());
  return text;
}

// Pads with "=", unlike newStringInBase64FromData: the byte 77 gives "TQ==" here and "TQ" there.
std::string Encryption::newStringInBase64FromString(Text text) {
  if (!text) return {};
  return ed::Base64(ed::BytesOf(*text), true);
}

std::string Encryption::newStringInBase64FromData(Data data) { return ed::Base64(data, false); }

// A missing text is hashed as empty input, so it gives the same digest as an empty string.
std::string Encryption::getmd5WithString(Text text) { return ed::Md5OfBytes(text ? ed::BytesOf(*text) : Data()); }

std::string Encryption::getMD5WithData(Data data) { return ed::Md5OfBytes(data); }

std::optional<std::string> Encryption::getFileMD5WithPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Reads in chunks, so memory use does not grow with the file. The result is kept in a variable
  // so that the descriptor is closed on success and failure alike.
  auto md5 = ed::Md5([fd](auto& update) {
    std::vector<unsigned char> chunk(ed::kFileChunk);
    for (;;) {
      const ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        // Makes Md5 answer nullopt, so a partly read file yields no digest.
        return false;
      }
      if (n == 0) return true;
      update(chunk.data(), static_cast<size_t>(n));
    }
  });
  ::close(fd);
  return md5;
}

Encryption::OptData Encryption::sm4Encrypt(Text text) {
  // The length is tested before the settings are read, so a text that is too long does not cause a
  // log line.
  if (!text || text->size() > ed::kSm4MaxPlainText) return std::nullopt;
  ed::KeyBytes<ed::kSm4Size> key, iv;
  if (!ed::ConfiguredSm4(key, iv)) return std::nullopt;
  auto out = ed::RunCipher(EVP_sm4_cbc(), key.bytes.data(), iv.bytes.data(), ed::BytesOf(*text), true);
  if (out && out->size() > ed::kSm4ResultRoom) return std::nullopt;
  return out;
}

std::optional<std::string> Encryption::sm4Decrypt(std::optional<Data> data) {
  // sm4Encrypt returns at most 64 bytes, so longer input cannot be its output and is refused at
  // once.
  if (!data || data->size() > ed::kSm4ResultRoom) return std::nullopt;
  ed::KeyBytes<ed::kSm4Size> key, iv;
  if (!ed::ConfiguredSm4(key, iv)) return std::nullopt;
  OptData plain = ed::RunCipher(EVP_sm4_cbc(), key.bytes.data(), iv.bytes.data(), *data, false);
  auto text = ed::TextOf(plain);
  if (plain) OPENSSL_cleanse(plain->data(), plain->size());
  return text;
}

}  // namespace orb
