// MD5, SM3, SM4, AES-256-CBC, RSA and SM2 over OpenSSL's EVP interface, and
// the digest password. Each operation makes and frees its own contexts, so
// all of them are reentrant. Keys and digests never reach a console line.
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "mtutils/mtcrypto.h"
#include "mtutils/mterrcode.h"
#include "util_log.h"

namespace {

// The key-pair calls receive no capacity, so each of the caller's buffers must hold this many
// bytes; a larger DER form is refused before anything is written.
constexpr uint32_t kKeyPairRoom = 4096;
// The limit counts the two separators too, so the three parts together may hold at most 2046
// bytes.
constexpr uint32_t kDigPwdMax = 2048;

// These deleters let the unique_ptr aliases below release OpenSSL objects on early failure returns
// as well as on success.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Writes 2 * length characters and no terminator, which is left to the caller. The high half of a
// byte goes first: 0x3A becomes "3a".
void ToHex(const uint8_t* bytes, uint32_t length, char* text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (uint32_t i = 0; i < length; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
}

// Runs one cipher over the input into a scratch buffer and copies the result
// when it fits the caller's room. Returns false on any failure.
enum class CipherStep { kOk, kInitFailed, kStepFailed, kNoRoom, kNoContext };

// On entry *out_length is the room in out, on success the bytes written; any failure leaves both
// untouched. The key must be as long as the cipher expects, since no key length is passed to
// check.
CipherStep RunCipher(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv, int direction, bool padding,
                     const uint8_t* in, uint32_t in_length, uint8_t* out, uint32_t* out_length) {
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return CipherStep::kNoContext;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, direction ? 1 : 0) != 1) return CipherStep::kInitFailed;
  // Without padding the input must be a whole number of blocks, or the final step fails: with
  // 16-byte blocks, 20 bytes are refused, while with padding they encrypt to 32.
  EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
  // The update step can hold back or add a partial block and the final step can write one more, so
  // two spare blocks cover both.
  std::vector<uint8_t> scratch(static_cast<size_t>(in_length) + 2 * EVP_MAX_BLOCK_LENGTH);
  int first = 0;
  int last = 0;
  // When decrypting with padding, the final step is where bad padding shows up. Working in scratch
  // keeps such half-checked plaintext out of the caller's buffer.
  if (EVP_CipherUpdate(ctx.get(), scratch.data(), &first, in, static_cast<int>(in_length)) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), scratch.data() + first, &last) != 1) {
    return CipherStep::kStepFailed;
  }
  const uint32_t total = static_cast<uint32_t>(first + last);
  // The room is compared with the real size, not the worst case, so a buffer of exactly the right
  // size is enough. *out_length still holds the room afterwards, not the size needed.
  if (total > *out_length) return CipherStep::kNoRoom;
  std::memcpy(out, scratch.data(), total);
  *out_length = total;
  return CipherStep::kOk;
}

// Shared body of the two SM4 entry points; name only labels the console lines. A non-zero
// direction encrypts and 0 decrypts, and the key must be 16 bytes.
int Sm4(const char* name, bool padding, const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out,
        uint32_t* out_length, int direction) {
  if (key == nullptr || in == nullptr || out == nullptr || out_length == nullptr) {
    mtutils_internal::ConsolePrintf("[encrypt::%s]Error code .. %d!\n", name, direction);
    return 0;
  }
  // Clearing the whole room means a failed call leaves zeros rather than old data. It happens
  // before the input is read, so in and out must not overlap.
  std::memset(out, 0, *out_length);
  // ECB chains nothing between blocks, which is why RunCipher gets a null IV below.
  const EVP_CIPHER* cipher = EVP_sm4_ecb();
  if (cipher == nullptr) {
    mtutils_internal::ConsolePrintf("[encrypt::%s]EVP_sm4_ecb error ..!\n", name);
    return 0;
  }
  switch (RunCipher(cipher, key, nullptr, direction, padding, in, in_length, out, out_length)) {
    case CipherStep::kOk:
      return 1;
    case CipherStep::kNoContext:
      mtutils_internal::ConsolePrintf("[encrypt::%s]EVP_CIPHER_CTX_new error ..!\n", name);
      return 0;
    // A refused key setup, a failed step and too little room all end here; the printed number is
    // the direction, not an OpenSSL error.
    default:
      mtutils_internal::ConsolePrintf("[encrypt::%s]Error code .. %d!\n", name, direction);
      return 0;
  }
}

// One public-key encryption or decryption step; out_length is 0 after any
// failure (the length alone tells the caller whether it worked).
bool PkeyCrypt(EVP_PKEY* key, bool encrypt, bool rsa_padding, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length) {
  // *out_length carries the room in and the result out, so the room has to be saved before the
  // zero overwrites it.
  const uint32_t room = *out_length;
  *out_length = 0;
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (!ctx) return false;
  if ((encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) != 1) return false;
  // This setting belongs to RSA keys only, so the SM2 callers pass false. PKCS #1 padding takes at
  // least 11 bytes: a 2048-bit key encrypts at most 256 - 11 = 245 bytes per call.
  if (rsa_padding && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) return false;
  size_t needed = 0;
  // With a null output OpenSSL only reports an upper bound for the size. Decrypting a 16-byte text
  // under a 2048-bit RSA key can ask for 256 bytes here and then produce 16.
  const int sized = encrypt ? EVP_PKEY_encrypt(ctx.get(), nullptr, &needed, in, in_length)
                            : EVP_PKEY_decrypt(ctx.get(), nullptr, &needed, in, in_length);
  if (sized != 1 || needed == 0) return false;
  std::vector<uint8_t> scratch(needed);
  // On entry to the second call this is the scratch capacity, on return the true size, so it must
  // start as needed.
  size_t produced = needed;
  const int done = encrypt ? EVP_PKEY_encrypt(ctx.get(), scratch.data(), &produced, in, in_length)
                           : EVP_PKEY_decrypt(ctx.get(), scratch.data(), &produced, in, in_length);
  // Testing produced rather than needed lets a caller with a buffer just large enough for the text
  // succeed.
  if (done != 1 || produced > room) return false;
  std::memcpy(out, scratch.data(), produced);
  *out_length = static_cast<uint32_t>(produced);
  return true;
}

// Empty input is refused here, unlike in the digest functions. The key length is not looked at; a
// wrong one makes the DER decoding fail instead.
bool ArgsPresent(const uint8_t* key, const uint8_t* in, uint32_t in_length, const uint8_t* out,
                 const uint32_t* out_length) {
  return key != nullptr && in != nullptr && in_length > 0 && out != nullptr && out_length != nullptr;
}

// The decoder advances the pointer it is given, so it gets a copy. The result owns the key and is
// null when the bytes do not decode.
PkeyPtr ReadPublicKey(const uint8_t* der, uint32_t length) {
  const unsigned char* p = der;
  return PkeyPtr(d2i_PUBKEY(nullptr, &p, static_cast<long>(length)));
}

// The key type is detected from the DER content, so a successful result may be any type; callers
// that need a certain one must test for it.
PkeyPtr ReadPrivateKey(const uint8_t* der, uint32_t length) {
  const unsigned char* p = der;
  return PkeyPtr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(length)));
}

// SEC 1 keys on the SM2 curve come out of the decoder as SM2 keys; a plain
// EC key is refused by the SM2 operations.
PkeyPtr ReadSm2PrivateKey(const uint8_t* der, uint32_t length) {
  // The decoding with a fixed EC type is tried first. If it gives nothing, ReadPrivateKey begins
  // again from der, because p may have moved.
  const unsigned char* p = der;
  PkeyPtr key(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p, static_cast<long>(length)));
  if (!key) key = ReadPrivateKey(der, length);
  return key;
}

// Both sizes are measured before either buffer is touched, and the lengths are set only after both
// forms are written. A false result therefore leaves the lengths for the caller to zero.
bool WriteKeyPair(EVP_PKEY* key, uint8_t* public_der, uint32_t* public_length, uint8_t* private_der,
                  uint32_t* private_length) {
  const int public_size = i2d_PUBKEY(key, nullptr);
  const int private_size = i2d_PrivateKey(key, nullptr);
  if (public_size <= 0 || private_size <= 0 || static_cast<uint32_t>(public_size) > kKeyPairRoom ||
      static_cast<uint32_t>(private_size) > kKeyPairRoom) {
    return false;
  }
  unsigned char* p = public_der;
  unsigned char* q = private_der;
  // i2d moves p and q past what it wrote, hence the copies of the buffer addresses.
  if (i2d_PUBKEY(key, &p) != public_size || i2d_PrivateKey(key, &q) != private_size) return false;
  *public_length = static_cast<uint32_t>(public_size);
  *private_length = static_cast<uint32_t>(private_size);
  return true;
}

// Fills 32 characters of text without a terminator; mtMd5HexStr adds it.
bool Md5Hex(const uint8_t* bytes, uint32_t length, char* text) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  static const uint8_t kEmpty = 0;
  // A null pointer is allowed with length 0, so the digest of no bytes is taken from a valid
  // address that is never read.
  if (EVP_Digest(length > 0 ? bytes : &kEmpty, length, digest, &digest_length, EVP_md5(), nullptr) != 1) return false;
  ToHex(digest, digest_length, text);
  return true;
}

}  // namespace

// Returns 0 on success, the reverse of the cipher functions, which return 1. text needs 33 bytes:
// 16 digest bytes as 32 digits, plus the terminator.
uint32_t mtMd5HexStr(const uint8_t* bytes, uint32_t length, char* text) {
  if (text == nullptr || (bytes == nullptr && length > 0)) return MTUTILS_ERR_INPUT;
  if (!Md5Hex(bytes, length, text)) {
    text[0] = '\0';
    return MTUTILS_ERR_INPUT;
  }
  text[32] = '\0';
  return 0;
}

// text needs 33 bytes and becomes an empty string before the file is opened, so a later failure
// cannot leave an old digest in it.
uint32_t mtMd5FileHexStr(const char* file_name, char* text) {
  if (file_name == nullptr || text == nullptr) return MTUTILS_ERR_INPUT;
  text[0] = '\0';
  // A file that cannot be read is a failure, never the digest of nothing.
  FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) return MTUTILS_ERR_FILE;
  MdCtxPtr ctx(EVP_MD_CTX_new());
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
  uint8_t block[64];
  size_t got;
  // The file is hashed in 64-byte pieces, so its size does not affect memory use. fread returns 0
  // both at the end and on an error.
  while (ok && (got = std::fread(block, 1, sizeof(block), file)) > 0) {
    ok = EVP_DigestUpdate(ctx.get(), block, got) == 1;
  }
  // This tells a read error from the end of the file; without it a partly read file would yield a
  // plausible digest.
  ok = ok && std::ferror(file) == 0;
  // The handle is a plain pointer, so there must be no return between the opening and this line.
  std::fclose(file);
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &digest_length) != 1) return MTUTILS_ERR_FILE;
  ToHex(digest, digest_length, text);
  text[32] = '\0';
  return 0;
}

namespace encrypt {

// Gives the 32 raw digest bytes, not hex. *digest_length is not read as a capacity, so digest must
// have room for them, and it is left unchanged on failure.
int mtGenSM3Code(const uint8_t* data, uint32_t length, uint8_t* digest, uint32_t* digest_length) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx) {
    mtutils_internal::ConsolePrintf("[encrypt::mtGenSM3Code]EVP_MD_CTX_new error ..!\n");
    return 0;
  }
  unsigned int produced = 0;
  static const uint8_t kEmpty = 0;
  const EVP_MD* sm3 = EVP_sm3();
  // The null tests must stay ahead of the OpenSSL calls, since the chain stops at the first
  // failure and the later calls use these pointers.
  if (digest == nullptr || digest_length == nullptr || (data == nullptr && length > 0) || sm3 == nullptr ||
      EVP_DigestInit_ex(ctx.get(), sm3, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data != nullptr ? data : &kEmpty, length) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &produced) != 1) {
    mtutils_internal::ConsolePrintf("[encrypt::mtGenSM3Code]Error code ..!\n");
    return 0;
  }
  *digest_length = produced;
  mtutils_internal::ConsolePrintf("[encrypt::mtGenSM3Code]SM3 code success ..!\n");
  return 1;
}

// Padding always adds 1 to 16 bytes when encrypting, so 16 bytes of input need room for 32.
int mtGenSM4Code(const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out, uint32_t* out_length,
                 int direction) {
  return Sm4("mtGenSM4Code", true, key, in, in_length, out, out_length, direction);
}

// in_length must be a multiple of 16; the output then has the same length as the input.
int mtGenSM4CodeNoPad(const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out,
                      uint32_t* out_length, int direction) {
  return Sm4("mtGenSM4CodeNoPad", false, key, in, in_length, out, out_length, direction);
}

}  // namespace encrypt

// The caller picks the cipher, which runs with padding and no IV. Unlike the SM4 functions, this
// one neither clears out beforehand nor prints on failure.
int mtEvpCipherCode(const evp_cipher_st* cipher, const uint8_t* key, int direction, const uint8_t* in,
                    uint32_t in_length, uint8_t* out, uint32_t* out_length) {
  if (cipher == nullptr || key == nullptr || in == nullptr || out == nullptr || out_length == nullptr) return 0;
  return RunCipher(cipher, key, nullptr, direction, true, in, in_length, out, out_length) == CipherStep::kOk ? 1 : 0;
}

// The key must be 32 bytes. Output is padded, so encrypting 16 bytes needs room for 32.
int mtAesCbcCode(const uint8_t* key, const uint8_t* in, uint32_t in_length, uint8_t* out, uint32_t* out_length,
                 int direction) {
  if (key == nullptr || in == nullptr || out == nullptr || out_length == nullptr) return 0;
  // Both directions start from this IV and it is not stored with the output. Changing it would
  // garble the first block of data encrypted earlier.
  static const uint8_t kZeroIv[EVP_MAX_IV_LENGTH] = {};
  return RunCipher(EVP_aes_256_cbc(), key, kZeroIv, direction, true, in, in_length, out, out_length) ==
                 CipherStep::kOk
             ? 1
             : 0;
}

// The public-key operations return 1 whatever happens; callers judge the
// result by the output length, which is 0 after any failure.
int EncRsaCode(const uint8_t* public_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length) {
  bool ok = false;
  if (ArgsPresent(public_der, in, in_length, out, out_length)) {
    PkeyPtr key = ReadPublicKey(public_der, key_length);
    ok = key && PkeyCrypt(key.get(), true, true, in, in_length, out, out_length);
  }
  // PkeyCrypt may not have been reached, in which case *out_length still holds the caller's room
  // and would read as a success; hence the zero here.
  if (!ok) {
    if (out_length != nullptr) *out_length = 0;
    mtutils_internal::ConsolePrintf("EVP_PKEY   EncRsaCode  failed \n");
  }
  return 1;
}

int DecRsaCode(const uint8_t* private_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length) {
  bool ok = false;
  if (ArgsPresent(private_der, in, in_length, out, out_length)) {
    PkeyPtr key = ReadPrivateKey(private_der, key_length);
    // The private key decoder accepts other key types, so the type is tested before the RSA
    // padding is requested.
    ok = key && EVP_PKEY_is_a(key.get(), "RSA") && PkeyCrypt(key.get(), false, true, in, in_length, out, out_length);
  }
  if (!ok) {
    if (out_length != nullptr) *out_length = 0;
    mtutils_internal::ConsolePrintf("EVP_PKEY DecRsaCode  failed \n");
  }
  return 1;
}

// The ciphertext also carries a curve point and a digest, so out must be larger than the input.
int EncSm2Code(const uint8_t* public_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length) {
  bool ok = false;
  if (ArgsPresent(public_der, in, in_length, out, out_length)) {
    PkeyPtr key = ReadPublicKey(public_der, key_length);
    // An RSA public key decodes from the same DER wrapper, so only this name test keeps one out of
    // the SM2 path.
    ok = key && EVP_PKEY_is_a(key.get(), "SM2") && PkeyCrypt(key.get(), true, false, in, in_length, out, out_length);
  }
  if (!ok) {
    if (out_length != nullptr) *out_length = 0;
    mtutils_internal::ConsolePrintf("EVP_PKEY (sm2) EncSm2Code  failed \n");
  }
  return 1;
}

// Differs from DecRsaCode in its key reader, which tries the EC form first, and in setting no RSA
// padding.
int DecSm2Code(const uint8_t* private_der, uint32_t key_length, const uint8_t* in, uint32_t in_length, uint8_t* out,
               uint32_t* out_length) {
  bool ok = false;
  if (ArgsPresent(private_der, in, in_length, out, out_length)) {
    PkeyPtr key = ReadSm2PrivateKey(private_der, key_length);
    ok = key && EVP_PKEY_is_a(key.get(), "SM2") && PkeyCrypt(key.get(), false, false, in, in_length, out, out_length);
  }
  if (!ok) {
    if (out_length != nullptr) *out_length = 0;
    mtutils_internal::ConsolePrintf("EVP_PKEY DecSm2Code  failed \n");
  }
  return 1;
}

// The lengths are outputs only, and both are 0 when generation or writing fails; the return value
// is 1 either way.
int GenRsaKeyPair(uint8_t* public_der, uint32_t* public_length, uint8_t* private_der, uint32_t* private_length) {
  if (public_length != nullptr) *public_length = 0;
  if (private_length != nullptr) *private_length = 0;
  // The zeroing above comes first so that a length pointer that is present reads 0 even when
  // another argument is null.
  if (public_der == nullptr || public_length == nullptr || private_der == nullptr || private_length == nullptr) return 1;
  PkeyPtr key(EVP_RSA_gen(2048));  // public exponent 65537
  if (!key || !WriteKeyPair(key.get(), public_der, public_length, private_der, private_length)) {
    *public_length = 0;
    *private_length = 0;
  }
  return 1;
}

// Follows the same contract as GenRsaKeyPair, with the curve implied by the key type.
int GenSm2KeyPair(uint8_t* public_der, uint32_t* public_length, uint8_t* private_der, uint32_t* private_length) {
  if (public_length != nullptr) *public_length = 0;
  if (private_length != nullptr) *private_length = 0;
  if (public_der == nullptr || public_length == nullptr || private_der == nullptr || private_length == nullptr) return 1;
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  if (!key || !WriteKeyPair(key.get(), public_der, public_length, private_der, private_length)) {
    *public_length = 0;
    *private_length = 0;
  }
  return 1;
}

// A null buffer or zero length returns 1 with nothing written; 0 means the generator failed and
// the buffer holds zeros.
int mtGenRandBytes(uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return 1;
  if (RAND_bytes(buffer, static_cast<int>(length)) != 1) {
    // Never hand out predictable bytes as random ones.
    std::memset(buffer, 0, length);
    mtutils_internal::ConsolePrintf("[mtGenRandBytes]RAND_bytes failed!\n");
    return 0;
  }
  return 1;
}

namespace MTUTILS {

// Digests the text "a:b:c". Type 0 gives 32 raw SM3 bytes and any other type 32 lower-case MD5 hex
// characters, so the length alone does not tell the two apart. out needs 32 bytes and gets no
// terminator.
int CalcDigPwd(int type, const char* part_a, uint32_t a_length, const char* part_b, uint32_t b_length,
               const char* part_c, uint32_t c_length, uint8_t* out, uint32_t* out_length) {
  if (out == nullptr || out_length == nullptr) return 0;
  *out_length = 0;
  if ((part_a == nullptr && a_length > 0) || (part_b == nullptr && b_length > 0) ||
      (part_c == nullptr && c_length > 0)) {
    mtutils_internal::ConsolePrintf("[MTUTILS::CalcDigPwd]invalid input!\n");
    return 0;
  }
  // The sum is made in 64 bits because three 32-bit lengths could wrap round to a small total and
  // pass the limit.
  const uint64_t joined_length = static_cast<uint64_t>(a_length) + b_length + c_length + 2;
  if (joined_length > kDigPwdMax) {
    // Refused rather than cut: a cut text would digest to a wrong password.
    mtutils_internal::ConsolePrintf("[MTUTILS::CalcDigPwd]input too long (%llu > %u)!\n",
                                    static_cast<unsigned long long>(joined_length), kDigPwdMax);
    return 0;
  }
  uint8_t joined[kDigPwdMax];
  size_t n = 0;
  // A part may be null when its length is 0, so its copy is skipped, but the separators stay: "a",
  // "" and "c" give "a::c".
  if (a_length > 0) std::memcpy(joined + n, part_a, a_length);
  n += a_length;
  joined[n++] = ':';
  if (b_length > 0) std::memcpy(joined + n, part_b, b_length);
  n += b_length;
  joined[n++] = ':';
  if (c_length > 0) std::memcpy(joined + n, part_c, c_length);
  n += c_length;

  int result = 1;
  if (type != 0) {
    // The extra byte takes the terminator that mtMd5HexStr writes, which out has no room promised
    // for.
    char hex[33];
    if (mtMd5HexStr(joined, static_cast<uint32_t>(n), hex) == 0) {
      std::memcpy(out, hex, 32);
      *out_length = 32;
    } else {
      result = 0;
    }
  } else {
    result = encrypt::mtGenSM3Code(joined, static_cast<uint32_t>(n), out, out_length);
  }
  // The buffer holds the password parts. A plain memset just before the return could be optimised
  // away; OPENSSL_cleanse is not.
  OPENSSL_cleanse(joined, sizeof(joined));
  mtutils_internal::ConsolePrintf("[MTUTILS::CalcDigPwd]type:%d, out len:%u\n", type, *out_length);
  return result;
}

}  // namespace MTUTILS
