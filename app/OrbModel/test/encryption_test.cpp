// Encryption: known answers of the ciphers (made with `openssl enc` from the
// same keys), the SM4 size limits, the two Base64 paddings, the MD5 texts of
// texts, data and files, and the settings the keys come from.

#include "orb/encryption.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orb {
namespace encryption_test {

using Bytes = std::vector<uint8_t>;

// Test keys only: the deployment sets its own.
constexpr const char* kAesKeyText = "orb test key";  // + 20 zero bytes
// 32 hexadecimal digits make 16 bytes, the size of an SM4 key. The tests for malformed settings
// derive their bad values from this one.
constexpr const char* kSm4Key = "0123456789abcdeffedcba9876543210";
// The initial vector has the size of one SM4 block, 16 bytes, and is written the same way as the
// key.
constexpr const char* kSm4Iv = "000102030405060708090a0b0c0d0e0f";

// Turns each pair of digits into one byte, so "4b91" gives 0x4b and 0x91. It expects an even
// number of digits: the loop bound i + 1 leaves out a single one at the end.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Copies the bytes as they are, so UTF-8 text enters the ciphers as its encoded bytes.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The configured keys present (or, with `configured` false, absent).
class EncryptionTest : public ::testing::Test {
 protected:
  // Sets all three values. Tests that need a bad one call this first and then overwrite just that
  // one, so the other two cannot be the reason for a failure.
  void Configure() {
    env_.Set(Encryption::kAesKeySetting, kAesKeyText);
    env_.Set(Encryption::kSm4KeySetting, kSm4Key);
    env_.Set(Encryption::kSm4IvSetting, kSm4Iv);
  }
  // Removes the settings explicitly, since the environment that runs the tests might already hold
  // some.
  void Unconfigure() {
    env_.Unset(Encryption::kAesKeySetting);
    env_.Unset(Encryption::kSm4KeySetting);
    env_.Unset(Encryption::kSm4IvSetting);
  }
  zurtest::ScopedEnv env_;
};

// plain is a C string, so a case cannot contain a NUL byte; cipherHex is decoded with FromHex
// before use.
struct CipherCase {
  const char* name;
  const char* plain;
  const char* cipherHex;
};

// The padding always adds at least one byte. Zero bytes become one block of 16, "hello, 世界" with 7
// + 6 = 13 bytes also becomes 16, and a text of exactly 16 bytes grows to 32.
const CipherCase kAesCases[] = {
    {"Empty", "", "b05dc623722e8c66d5e7175a9dbd39e5"},
    {"ShortUtf8", "hello, 世界", "07870d8ab7ec9979bfbed427294e5ec5"},
    {"OneWholeBlock", "0123456789abcdef", "3724310cf1a566f9161617d3a508db9d1ad8216ad83d8f6d7d8108537d0805ed"},
};

// Each case runs through the calls that take a key text and through those that read the configured
// key. Both pairs must give the same bytes, so data written by one can be read by the other.
TEST_F(EncryptionTest, AesKnownAnswersBothWays) {
  Configure();
  for (const CipherCase& c : kAesCases) {
    SCOPED_TRACE(c.name);
    const Bytes cipher = FromHex(c.cipherHex);
    EXPECT_EQ(Encryption::aes256EncryptData(BytesOf(c.plain), kAesKeyText), cipher);
    EXPECT_EQ(Encryption::aes256DecryptData(cipher, kAesKeyText), BytesOf(c.plain));
    EXPECT_EQ(Encryption::aes256Encrypt(c.plain), cipher);
    EXPECT_EQ(Encryption::aes256Decrypt(cipher), std::string(c.plain));
  }
}

// An empty text is a valid input: its ciphertext is a block of padding, and decrypting yields a
// present, empty string, not an absent value.
TEST_F(EncryptionTest, AesEmptyTextIsOneBlockAndBack) {
  Configure();
  const auto cipher = Encryption::aes256Encrypt("");
  ASSERT_TRUE(cipher);
  EXPECT_EQ(cipher->size(), 16u);
  EXPECT_EQ(Encryption::aes256Decrypt(*cipher), std::string());
}

TEST_F(EncryptionTest, AesKeyTextIsPaddedWithZeroBytesAndAtMost32Bytes) {
  const Bytes plain = BytesOf("secret-ish");
  // 32 bytes is the full length of an AES-256 key, so this one needs no padding.
  const std::string key32(32, 'k');
  // The key text "orb test key" and the same bytes with explicit zero bytes
  // make the same key.
  EXPECT_EQ(Encryption::aes256EncryptData(plain, kAesKeyText),
            Encryption::aes256EncryptData(plain, std::string("orb test key\0\0\0", 15)));
  const auto cipher = Encryption::aes256EncryptData(plain, key32);
  ASSERT_TRUE(cipher);
  // "secret-ish" has 10 bytes, which 6 bytes of padding fill up to one block.
  EXPECT_EQ(cipher->size(), 16u);
  EXPECT_EQ(Encryption::aes256DecryptData(*cipher, key32), plain);
  // A key text of 33 bytes is refused, not cut. Cutting it would silently give the same key as
  // key32.
  EXPECT_FALSE(Encryption::aes256EncryptData(plain, key32 + "k"));
  EXPECT_FALSE(Encryption::aes256DecryptData(*cipher, key32 + "k"));
}

// Covers the ways a ciphertext can be unusable: wrong length, no data, broken padding, and bytes
// that are not text.
TEST_F(EncryptionTest, AesDecryptionFailuresGiveNothing) {
  Configure();
  // The case with 13 bytes of text, whose ciphertext is a single block of 16. Dropping the last
  // byte leaves 15.
  const Bytes cipher = FromHex(kAesCases[1].cipherHex);
  Bytes truncated(cipher.begin(), cipher.end() - 1);  // not a multiple of 16
  Bytes wrongPadding = cipher;
  // Altering a byte of the only block changes the whole block after decryption, the padding
  // included. The input is fixed, so the outcome is the same on each run.
  wrongPadding.back() ^= 0x5a;  // padding broken
  EXPECT_FALSE(Encryption::aes256DecryptData(truncated, kAesKeyText));
  EXPECT_FALSE(Encryption::aes256DecryptData(Bytes(), kAesKeyText));
  EXPECT_FALSE(Encryption::aes256Decrypt(wrongPadding));
  // A block that decrypts with valid padding but is not UTF-8.
  const auto notText = Encryption::aes256EncryptData(Bytes{0xff, 0xfe, 0x80}, kAesKeyText);
  ASSERT_TRUE(notText);
  // The data call makes no demand on the content, so the same ciphertext succeeds here and fails
  // only in the call that promises text.
  EXPECT_TRUE(Encryption::aes256DecryptData(*notText, kAesKeyText));
  EXPECT_FALSE(Encryption::aes256Decrypt(*notText));
  // No text differs from an empty text: the latter gives a block of 16 bytes, the former gives
  // nothing.
  EXPECT_FALSE(Encryption::aes256Encrypt(std::nullopt));
}

TEST_F(EncryptionTest, WithoutConfiguredKeysTheConfiguredOperationsAnswerNothing) {
  Unconfigure();
  EXPECT_FALSE(Encryption::aes256Encrypt("x"));
  // The ciphertext is a good one from the table, so the missing key is the only reason for the
  // refusal.
  EXPECT_FALSE(Encryption::aes256Decrypt(FromHex(kAesCases[0].cipherHex)));
  EXPECT_FALSE(Encryption::sm4Encrypt("x"));
  EXPECT_FALSE(Encryption::sm4Decrypt(FromHex("4b910651754b5553f10cfa0c8a09e9e5")));
  // An empty key text counts as absent.
  env_.Set(Encryption::kAesKeySetting, "");
  EXPECT_FALSE(Encryption::aes256Encrypt("x"));
  // The key-text operations need no setting.
  EXPECT_TRUE(Encryption::aes256EncryptData(BytesOf("x"), "any key"));
}

TEST_F(EncryptionTest, MalformedSm4SettingIsLoggedByNameOnly) {
  orbfiles_test::LogWatch log;
  Configure();
  const std::string badKey = "0123456789abcdeffedcba987654321";  // 31 digits
  // Three ways to be malformed: 31 digits, 33 digits, and the right length of 32 with "zz" in
  // place of the first two digits. The last shows that the characters are checked and not just
  // their number.
  for (const std::string& bad : {badKey, std::string(kSm4Key) + "0", std::string("zz") + (kSm4Key + 2)}) {
    env_.Set(Encryption::kSm4KeySetting, bad);
    EXPECT_FALSE(Encryption::sm4Encrypt("x"));
  }
  EXPECT_TRUE(log.Has("[Encryption] ORB_ENCRYPTION_SM4_KEY is not 32 hexadecimal digits: SM4 is off"));
  // The message may name the setting but must not repeat its value, because a mistyped key still
  // gives most of the real one away.
  EXPECT_FALSE(log.Has(badKey));
  // The good key is put back so that the two-digit initial vector is the only thing wrong in the
  // next call.
  env_.Set(Encryption::kSm4KeySetting, kSm4Key);
  env_.Set(Encryption::kSm4IvSetting, "00");
  EXPECT_FALSE(Encryption::sm4Decrypt(FromHex("4b910651754b5553f10cfa0c8a09e9e5")));
  EXPECT_TRUE(log.Has("[Encryption] ORB_ENCRYPTION_SM4_IV is not 32 hexadecimal digits: SM4 is off"));
}

const CipherCase kSm4Cases[] = {
    {"Empty", "", "4b910651754b5553f10cfa0c8a09e9e5"},
    {"ShortUtf8", "hello, 世界", "fcd2157b50e5846aed06e2af3925ec2f"},
};

// Only the configured form is tested, with the key and the initial vector both taken from the
// settings.
TEST_F(EncryptionTest, Sm4KnownAnswersBothWays) {
  Configure();
  for (const CipherCase& c : kSm4Cases) {
    SCOPED_TRACE(c.name);
    const Bytes cipher = FromHex(c.cipherHex);
    EXPECT_EQ(Encryption::sm4Encrypt(c.plain), cipher);
    EXPECT_EQ(Encryption::sm4Decrypt(cipher), std::string(c.plain));
  }
  // Upper-case digits read the same.
  env_.Set(Encryption::kSm4KeySetting, "0123456789ABCDEFFEDCBA9876543210");
  // The new key text takes effect on the next call, and upper-case digits decode to the same 16
  // bytes, hence the unchanged ciphertext.
  EXPECT_EQ(Encryption::sm4Encrypt(""), FromHex(kSm4Cases[0].cipherHex));
}

// The limit is set by the ciphertext: at most 64 bytes. As padding takes at least one byte, at
// most 63 bytes of text fit; 64 would already need 80.
TEST_F(EncryptionTest, Sm4SizeLimits) {
  Configure();
  const std::string text63(63, 'a');
  const auto cipher63 = Encryption::sm4Encrypt(text63);
  ASSERT_TRUE(cipher63);
  EXPECT_EQ(cipher63->size(), 64u);
  EXPECT_EQ(Encryption::sm4Decrypt(*cipher63), text63);
  EXPECT_FALSE(Encryption::sm4Encrypt(std::string(64, 'a')));
  // 21 three-byte characters are 63 bytes; 22 are 66.
  std::string han;
  // The limit counts encoded bytes, not characters, so 21 of these characters fit and one more
  // does not.
  for (int i = 0; i < 21; ++i) han += "界";
  EXPECT_TRUE(Encryption::sm4Encrypt(han));
  EXPECT_FALSE(Encryption::sm4Encrypt(han + "界"));
  EXPECT_FALSE(Encryption::sm4Encrypt(std::nullopt));
  // Ciphertext above 64 bytes is refused before any work; none and empty
  // data give nothing.
  Bytes longer = *cipher63;
  // 64 + 16 = 80 bytes is still a whole number of blocks, so the refusal is due to the size and
  // not to an uneven length.
  longer.insert(longer.end(), 16, 0);
  EXPECT_FALSE(Encryption::sm4Decrypt(longer));
  EXPECT_FALSE(Encryption::sm4Decrypt(std::nullopt));
  EXPECT_FALSE(Encryption::sm4Decrypt(Bytes()));
  Bytes broken = *cipher63;
  // Flipping one bit in the last block spoils the padding there, and the whole text is withheld,
  // not only its end.
  broken.back() ^= 1;
  EXPECT_FALSE(Encryption::sm4Decrypt(broken));
}

struct Base64Case {
  const char* name;
  const char* text;
  const char* padded;
  const char* unpadded;
};

// The lengths cover each remainder of a division by three: two "=", one "=", or none. The last
// case splits FB FF BF into the six-bit values 62, 63, 62, 63, which gives "+/+/" and pins the
// standard alphabet.
const Base64Case kBase64Cases[] = {
    {"Empty", "", "", ""},
    {"OneByte", "f", "Zg==", "Zg"},
    {"TwoBytes", "fo", "Zm8=", "Zm8"},
    {"ThreeBytes", "foo", "Zm9v", "Zm9v"},
    {"EightBytes", "orbstore", "b3Jic3RvcmU=", "b3Jic3RvcmU"},
    {"Utf8", "张三", "5byg5LiJ", "5byg5LiJ"},
    {"HighBitsAndBothSymbols", "\xfb\xff\xbf", "+/+/", "+/+/"},
};

// The two functions differ in more than their input: the one for text keeps the "=" signs, the one
// for data leaves them out. Swapping one for the other changes the output.
TEST(EncryptionBase64, PaddedTextAndUnpaddedData) {
  for (const Base64Case& c : kBase64Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encryption::newStringInBase64FromString(c.text), c.padded);
    EXPECT_EQ(Encryption::newStringInBase64FromData(BytesOf(c.text)), c.unpadded);
  }
  EXPECT_EQ(Encryption::newStringInBase64FromString(std::nullopt), "");
  // Eight bytes: twelve characters with one "=", and the same eleven without.
  const std::string padded = Encryption::newStringInBase64FromString("orbstore");
  ASSERT_EQ(padded.size(), 12u);
  EXPECT_EQ(padded.back(), '=');
  EXPECT_EQ(padded.substr(0, 11), Encryption::newStringInBase64FromData(BytesOf("orbstore")));
}

TEST(EncryptionMd5, TextsAndData) {
  EXPECT_EQ(Encryption::getmd5WithString(""), "d41d8cd98f00b204e9800998ecf8427e");
  // An absent text is hashed like an empty one, unlike in the ciphers, where it gives nothing.
  EXPECT_EQ(Encryption::getmd5WithString(std::nullopt), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Encryption::getmd5WithString("hello"), "5d41402abc4b2a76b9719d911017c592");
  EXPECT_EQ(Encryption::getmd5WithString("世界"), "c086b3008aca0efa8f2ded065d6afb50");
  EXPECT_EQ(Encryption::getMD5WithData(Bytes()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Encryption::getMD5WithData(BytesOf("hello")), "5d41402abc4b2a76b9719d911017c592");
}

TEST(EncryptionMd5, Files) {
  zurtest::TempDir dir("encryption_md5");
  const std::string empty = dir.path() + "/empty";
  const std::string small = dir.path() + "/small.txt";
  const std::string large = dir.path() + "/large.bin";  // more than two 8192-byte chunks
  std::ofstream(empty).close();
  std::ofstream(small) << "The quick brown fox";
  Bytes content;
  // 20000 bytes are two chunks of 8192 and a rest of 3616. A pattern of 251 values does not line
  // up with the chunks, as the second one starts at value 160, so a chunk lost or read twice
  // changes the digest.
  for (int i = 0; i < 20000; ++i) content.push_back(static_cast<uint8_t>(i % 251));
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before it is hashed.
  std::ofstream(large, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());

  EXPECT_EQ(Encryption::getFileMD5WithPath(empty), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Encryption::getFileMD5WithPath(small), "a2004f37730b9445670a738fa0fc9ee5");
  EXPECT_EQ(Encryption::getFileMD5WithPath(large), "c968d3e881d1ec95343a421fe3e79a1a");
  // Reading in chunks must give the same digest as hashing all the bytes at once.
  EXPECT_EQ(Encryption::getFileMD5WithPath(large), Encryption::getMD5WithData(content));
  // A missing file, a folder (opens, but its read fails) and no path.
  EXPECT_FALSE(Encryption::getFileMD5WithPath(dir.path() + "/missing"));
  EXPECT_FALSE(Encryption::getFileMD5WithPath(dir.path()));
  EXPECT_FALSE(Encryption::getFileMD5WithPath(""));
}

}  // namespace encryption_test
}  // namespace orb
