#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../src/util_log.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mterrcode.h"
#include "openssl_cli_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

Bytes FromHex(const std::string& hex) {
  Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

std::vector<std::string>* g_lines = nullptr;
void Capture(const char* text) {
  if (g_lines != nullptr) g_lines->push_back(text);
}

// Console lines of the library go to lines_ during each test.
template <typename Base>
class WithConsole : public Base {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    mtutils_internal::SetConsoleHookForTest(&Capture);
    Base::SetUp();
  }
  void TearDown() override {
    Base::TearDown();
    mtutils_internal::SetConsoleHookForTest(nullptr);
    g_lines = nullptr;
  }
  std::string Joined() const {
    std::string all;
    for (const auto& l : lines_) all += l;
    return all;
  }
  std::vector<std::string> lines_;
};

using MtDigestTest = WithConsole<TempDirTest>;
using MtCipherTest = WithConsole<::testing::Test>;
class MtOpensslInteropTest : public WithConsole<OpensslCliTest> {
 protected:
  void PublicKeyBothWays(bool sm2);
};

// ---- MD5 and SM3 ----

TEST_F(MtDigestTest, Md5KnownVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) {
    char out[33];
    ASSERT_EQ(mtMd5HexStr(U8(text), static_cast<uint32_t>(std::strlen(text)), out), 0u);
    EXPECT_STREQ(out, digest) << text;
  }
  char out[33];
  EXPECT_EQ(mtMd5HexStr(nullptr, 0, out), 0u);
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(mtMd5HexStr(nullptr, 3, out), MTUTILS_ERR_INPUT);
}

TEST_F(MtDigestTest, Md5OfFileAndOfMissingFile) {
  std::string content;
  for (int i = 0; i < 1000; ++i) content += static_cast<char>(i * 31);
  const std::string path = WriteFile("data.bin", content);
  char from_file[33], from_buffer[33];
  ASSERT_EQ(mtMd5FileHexStr(path.c_str(), from_file), 0u);
  ASSERT_EQ(mtMd5HexStr(U8(content.data()), static_cast<uint32_t>(content.size()), from_buffer), 0u);
  EXPECT_STREQ(from_file, from_buffer);
  ASSERT_EQ(mtMd5FileHexStr(WriteFile("empty", "").c_str(), from_file), 0u);
  EXPECT_STREQ(from_file, "d41d8cd98f00b204e9800998ecf8427e");

  // A file that cannot be opened is a failure, not the digest of nothing.
  char missing[33] = "untouched";
  EXPECT_EQ(mtMd5FileHexStr(Path("missing.bin").c_str(), missing), MTUTILS_ERR_FILE);
  EXPECT_STREQ(missing, "");
  EXPECT_EQ(mtMd5FileHexStr(dir_.c_str(), missing), MTUTILS_ERR_FILE);  // a directory cannot be read
  EXPECT_EQ(mtMd5FileHexStr(nullptr, missing), MTUTILS_ERR_INPUT);
}

TEST_F(MtDigestTest, Sm3KnownVectors) {
  const std::pair<std::string, const char*> cases[] = {
      {"abc", "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
      {"abcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcdabcd",
       "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732"},
  };
  for (const auto& [text, digest] : cases) {
    uint8_t out[32];
    uint32_t length = 0;
    ASSERT_EQ(encrypt::mtGenSM3Code(U8(text.data()), static_cast<uint32_t>(text.size()), out, &length), 1);
    ASSERT_EQ(length, 32u);
    EXPECT_EQ(ToHexText(out, 32), digest);
  }
  EXPECT_EQ(lines_.back(), "[encrypt::mtGenSM3Code]SM3 code success ..!\n");
  uint32_t length = 0;
  EXPECT_EQ(encrypt::mtGenSM3Code(U8("abc"), 3, nullptr, &length), 0);
  EXPECT_EQ(lines_.back(), "[encrypt::mtGenSM3Code]Error code ..!\n");
}

TEST_F(MtDigestTest, DigestPassword) {
  uint8_t out[64];
  uint32_t length = 0;
  ASSERT_EQ(MTUTILS::CalcDigPwd(1, "a", 1, "b", 1, "c", 1, out, &length), 1);
  ASSERT_EQ(length, 32u);
  char expected[33];
  ASSERT_EQ(mtMd5HexStr(U8("a:b:c"), 5, expected), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 32), expected);

  ASSERT_EQ(MTUTILS::CalcDigPwd(0, "a", 1, "b", 1, "c", 1, out, &length), 1);
  ASSERT_EQ(length, 32u);
  uint8_t sm3[32];
  uint32_t sm3_length = 0;
  ASSERT_EQ(encrypt::mtGenSM3Code(U8("a:b:c"), 5, sm3, &sm3_length), 1);
  EXPECT_EQ(std::memcmp(out, sm3, 32), 0);

  // The digest never reaches the console; only the length does.
  const std::string printed = Joined();
  EXPECT_NE(printed.find("MTUTILS::CalcDigPwd"), std::string::npos);
  EXPECT_EQ(printed.find(expected), std::string::npos);
  EXPECT_EQ(printed.find(ToHexText(sm3, 32)), std::string::npos);

  // 2048 bytes in all are accepted; one more is refused.
  const std::string a(2046 - 2, 'x');
  ASSERT_EQ(MTUTILS::CalcDigPwd(1, a.data(), static_cast<uint32_t>(a.size()), "b", 1, "c", 1, out, &length), 1);
  const std::string too_long(2046 - 1, 'x');
  EXPECT_EQ(MTUTILS::CalcDigPwd(1, too_long.data(), static_cast<uint32_t>(too_long.size()), "b", 1, "c", 1, out,
                                &length),
            0);
  EXPECT_EQ(length, 0u);
}

// ---- Symmetric ciphers ----

const Bytes kSm4Key = FromHex("0123456789abcdeffedcba9876543210");

TEST_F(MtCipherTest, Sm4StandardVectorAndPadding) {
  uint8_t out[64];
  uint32_t length = sizeof(out);
  ASSERT_EQ(encrypt::mtGenSM4CodeNoPad(kSm4Key.data(), kSm4Key.data(), 16, out, &length, 1), 1);
  ASSERT_EQ(length, 16u);
  EXPECT_EQ(ToHexText(out, 16), "681edf34d206965e86b3e94f536e4246");

  length = sizeof(out);
  ASSERT_EQ(encrypt::mtGenSM4Code(kSm4Key.data(), kSm4Key.data(), 16, out, &length, 1), 1);
  ASSERT_EQ(length, 32u);  // one block of padding
  EXPECT_EQ(ToHexText(out, 16), "681edf34d206965e86b3e94f536e4246");
  uint8_t back[64];
  uint32_t back_length = sizeof(back);
  ASSERT_EQ(encrypt::mtGenSM4Code(kSm4Key.data(), out, 32, back, &back_length, 0), 1);
  ASSERT_EQ(back_length, 16u);
  EXPECT_EQ(Bytes(back, back + 16), kSm4Key);
}

TEST_F(MtCipherTest, Sm4Failures) {
  uint8_t out[64];
  std::memset(out, 0xEE, sizeof(out));
  uint32_t length = 32;
  EXPECT_EQ(encrypt::mtGenSM4CodeNoPad(kSm4Key.data(), kSm4Key.data(), 15, out, &length, 1), 0);
  EXPECT_EQ(lines_.back(), "[encrypt::mtGenSM4CodeNoPad]Error code .. 1!\n");
  EXPECT_EQ(out[0], 0);  // zeroed for the given length first
  EXPECT_EQ(out[31], 0);
  EXPECT_EQ(out[32], 0xEE);

  // Output room too small: refused without writing past it.
  uint8_t small[20];
  std::memset(small, 0xEE, sizeof(small));
  length = 16;
  EXPECT_EQ(encrypt::mtGenSM4Code(kSm4Key.data(), kSm4Key.data(), 16, small, &length, 1), 0);
  EXPECT_EQ(small[16], 0xEE);
  EXPECT_EQ(lines_.back(), "[encrypt::mtGenSM4Code]Error code .. 1!\n");

  // Deciphering with a wrong key fails on the padding (almost always).
  length = sizeof(out);
  ASSERT_EQ(encrypt::mtGenSM4Code(kSm4Key.data(), U8("secret"), 6, out, &length, 1), 1);
  Bytes wrong = kSm4Key;
  wrong[0] ^= 0x01;
  uint8_t back[64];
  uint32_t back_length = sizeof(back);
  const int rc = encrypt::mtGenSM4Code(wrong.data(), out, length, back, &back_length, 0);
  if (rc == 1) {
    EXPECT_NE(std::string(reinterpret_cast<char*>(back), back_length), "secret");
  }
}

TEST_F(MtCipherTest, AesCbcRoundTrip) {
  const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const std::string plain = "the quick brown fox jumps over the lazy dog";
  uint8_t out[128];
  uint32_t length = sizeof(out);
  ASSERT_EQ(mtAesCbcCode(key.data(), U8(plain.data()), static_cast<uint32_t>(plain.size()), out, &length, 1), 1);
  EXPECT_EQ(length, 48u);
  uint8_t back[128];
  uint32_t back_length = sizeof(back);
  ASSERT_EQ(mtAesCbcCode(key.data(), out, length, back, &back_length, 0), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), back_length), plain);
  back_length = 10;
  EXPECT_EQ(mtAesCbcCode(key.data(), out, length, back, &back_length, 0), 0);
  EXPECT_TRUE(lines_.empty());  // no messages
}

// ---- Public keys ----

TEST_F(MtCipherTest, PublicKeyFailuresLeaveLengthZero) {
  uint8_t out[512];
  const uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  const struct {
    int (*op)(const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t*);
    const char* text;
  } ops[] = {
      {&EncRsaCode, "EVP_PKEY   EncRsaCode  failed \n"},
      {&DecRsaCode, "EVP_PKEY DecRsaCode  failed \n"},
      {&EncSm2Code, "EVP_PKEY (sm2) EncSm2Code  failed \n"},
      {&DecSm2Code, "EVP_PKEY DecSm2Code  failed \n"},
  };
  for (const auto& o : ops) {
    uint32_t length = sizeof(out);
    EXPECT_EQ(o.op(junk, sizeof(junk), U8("hello"), 5, out, &length), 1);
    EXPECT_EQ(length, 0u) << o.text;
    EXPECT_EQ(lines_.back(), o.text);
  }
}

TEST_F(MtCipherTest, RsaAndSm2RoundTripWithGeneratedKeys) {
  uint8_t pub[4096], priv[4096];
  uint32_t pub_length = 0, priv_length = 0;
  ASSERT_EQ(GenRsaKeyPair(pub, &pub_length, priv, &priv_length), 1);
  ASSERT_GT(pub_length, 0u);
  ASSERT_GT(priv_length, 0u);
  uint8_t cipher[512], plain[512];
  uint32_t cipher_length = sizeof(cipher), plain_length = sizeof(plain);
  EncRsaCode(pub, pub_length, U8("session key"), 11, cipher, &cipher_length);
  ASSERT_EQ(cipher_length, 256u);
  DecRsaCode(priv, priv_length, cipher, cipher_length, plain, &plain_length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), plain_length), "session key");

  // A damaged cipher text must not look like a result: the length stays 0.
  cipher[10] ^= 0x55;
  plain_length = sizeof(plain);
  DecRsaCode(priv, priv_length, cipher, cipher_length, plain, &plain_length);
  EXPECT_EQ(plain_length, 0u);
  // Too little room for the cipher text: refused, length 0.
  cipher_length = 100;
  EncRsaCode(pub, pub_length, U8("session key"), 11, cipher, &cipher_length);
  EXPECT_EQ(cipher_length, 0u);

  ASSERT_EQ(GenSm2KeyPair(pub, &pub_length, priv, &priv_length), 1);
  ASSERT_GT(pub_length, 0u);
  cipher_length = sizeof(cipher);
  EncSm2Code(pub, pub_length, U8("session key"), 11, cipher, &cipher_length);
  ASSERT_GT(cipher_length, 11u);
  plain_length = sizeof(plain);
  DecSm2Code(priv, priv_length, cipher, cipher_length, plain, &plain_length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), plain_length), "session key");
  // An RSA key is not an SM2 key.
  uint8_t rsa_pub[4096], rsa_priv[4096];
  uint32_t rsa_pub_length = 0, rsa_priv_length = 0;
  GenRsaKeyPair(rsa_pub, &rsa_pub_length, rsa_priv, &rsa_priv_length);
  cipher_length = sizeof(cipher);
  EncSm2Code(rsa_pub, rsa_pub_length, U8("x"), 1, cipher, &cipher_length);
  EXPECT_EQ(cipher_length, 0u);
}

TEST_F(MtCipherTest, RandomBytes) {
  uint8_t a[32] = {}, b[32] = {};
  EXPECT_EQ(mtGenRandBytes(a, sizeof(a)), 1);
  EXPECT_EQ(mtGenRandBytes(b, sizeof(b)), 1);
  EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
}

// ---- The openssl tool as the other side ----

TEST_F(MtOpensslInteropTest, Sm3MatchesOpenssl) {
  const std::string data = "video conference digest";
  const std::string in = WriteFile("in.txt", data);
  ASSERT_TRUE(Openssl({"dgst", "-sm3", "-binary", "-out", Path("d.bin"), in}));
  uint8_t out[32];
  uint32_t length = 0;
  ASSERT_EQ(encrypt::mtGenSM3Code(U8(data.data()), static_cast<uint32_t>(data.size()), out, &length), 1);
  EXPECT_EQ(Bytes(out, out + length), ReadBytes("d.bin"));
}

TEST_F(MtOpensslInteropTest, Sm4BothWays) {
  const std::string key_hex = ToHexText(kSm4Key.data(), kSm4Key.size());
  const std::string plain = "SM4 enciphered here, deciphered there";
  uint8_t out[128];
  uint32_t length = sizeof(out);
  ASSERT_EQ(encrypt::mtGenSM4Code(kSm4Key.data(), U8(plain.data()), static_cast<uint32_t>(plain.size()), out,
                                  &length, 1),
            1);
  WriteBytes("ours.bin", Bytes(out, out + length));
  ASSERT_TRUE(Openssl({"enc", "-d", "-sm4-ecb", "-K", key_hex, "-in", Path("ours.bin"), "-out", Path("p.txt")}));
  EXPECT_EQ(ReadFile("p.txt"), plain);

  const std::string theirs_plain = "and back again: openssl enciphers";
  WriteFile("t.txt", theirs_plain);
  ASSERT_TRUE(Openssl({"enc", "-sm4-ecb", "-K", key_hex, "-in", Path("t.txt"), "-out", Path("theirs.bin")}));
  const Bytes theirs = ReadBytes("theirs.bin");
  length = sizeof(out);
  ASSERT_EQ(encrypt::mtGenSM4Code(kSm4Key.data(), theirs.data(), static_cast<uint32_t>(theirs.size()), out, &length,
                                  0),
            1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), theirs_plain);

  // Without padding: whole blocks only.
  const std::string blocks(32, 'B');
  WriteFile("blocks.txt", blocks);
  ASSERT_TRUE(Openssl(
      {"enc", "-sm4-ecb", "-nopad", "-K", key_hex, "-in", Path("blocks.txt"), "-out", Path("blocks.bin")}));
  length = sizeof(out);
  ASSERT_EQ(encrypt::mtGenSM4CodeNoPad(kSm4Key.data(), U8(blocks.data()), 32, out, &length, 1), 1);
  EXPECT_EQ(Bytes(out, out + length), ReadBytes("blocks.bin"));
}

TEST_F(MtOpensslInteropTest, AesCbcBothWays) {
  const Bytes key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::string key_hex = ToHexText(key.data(), key.size());
  const std::string iv_hex(32, '0');
  const std::string plain = "AES-256-CBC with an all-zero IV";
  uint8_t out[128];
  uint32_t length = sizeof(out);
  ASSERT_EQ(mtAesCbcCode(key.data(), U8(plain.data()), static_cast<uint32_t>(plain.size()), out, &length, 1), 1);
  WriteBytes("ours.bin", Bytes(out, out + length));
  ASSERT_TRUE(Openssl({"enc", "-d", "-aes-256-cbc", "-K", key_hex, "-iv", iv_hex, "-in", Path("ours.bin"), "-out",
                       Path("p.txt")}));
  EXPECT_EQ(ReadFile("p.txt"), plain);
  WriteFile("t.txt", plain + " (theirs)");
  ASSERT_TRUE(Openssl(
      {"enc", "-aes-256-cbc", "-K", key_hex, "-iv", iv_hex, "-in", Path("t.txt"), "-out", Path("theirs.bin")}));
  const Bytes theirs = ReadBytes("theirs.bin");
  length = sizeof(out);
  ASSERT_EQ(mtAesCbcCode(key.data(), theirs.data(), static_cast<uint32_t>(theirs.size()), out, &length, 0), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), plain + " (theirs)");
}

// Our key pair and cipher text go to openssl; openssl's key pair and cipher
// text come to us.
void MtOpensslInteropTest::PublicKeyBothWays(bool sm2) {
  auto enc = sm2 ? &EncSm2Code : &EncRsaCode;
  auto dec = sm2 ? &DecSm2Code : &DecRsaCode;
  uint8_t pub[4096], priv[4096];
  uint32_t pub_length = 0, priv_length = 0;
  ASSERT_EQ((sm2 ? GenSm2KeyPair : GenRsaKeyPair)(pub, &pub_length, priv, &priv_length), 1);
  ASSERT_GT(priv_length, 0u);
  const std::string pub_der = WriteBytes("our_pub.der", Bytes(pub, pub + pub_length));
  const std::string priv_der = WriteBytes("our_priv.der", Bytes(priv, priv + priv_length));

  const std::string plain = sm2 ? "sm2 session key" : "rsa session key";
  uint8_t cipher[1024];
  uint32_t cipher_length = sizeof(cipher);
  enc(pub, pub_length, U8(plain.data()), static_cast<uint32_t>(plain.size()), cipher, &cipher_length);
  ASSERT_GT(cipher_length, 0u);
  WriteBytes("ours.bin", Bytes(cipher, cipher + cipher_length));
  ASSERT_TRUE(Openssl({"pkeyutl", "-decrypt", "-keyform", "DER", "-inkey", priv_der, "-in",
                                Path("ours.bin"), "-out", Path("p.txt")}));
  EXPECT_EQ(ReadFile("p.txt"), plain);
  // openssl enciphers to our public key; we decipher.
  WriteFile("t.txt", plain + "!");
  ASSERT_TRUE(Openssl({"pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey", pub_der, "-in",
                                Path("t.txt"), "-out", Path("theirs.bin")}));
  Bytes theirs = ReadBytes("theirs.bin");
  uint8_t back[1024];
  uint32_t back_length = sizeof(back);
  dec(priv, priv_length, theirs.data(), static_cast<uint32_t>(theirs.size()), back, &back_length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), back_length), plain + "!");

  // openssl's own key pair: its public key enciphers here, its private key
  // (PKCS#8 for RSA, SEC 1 for SM2) deciphers here.
  const std::string pem = Path("theirs.pem");
  if (sm2) {
    ASSERT_TRUE(Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:SM2", "-out", pem}));
    ASSERT_TRUE(Openssl(
        {"pkey", "-in", pem, "-outform", "DER", "-traditional", "-out", Path("their_priv.der")}));
  } else {
    ASSERT_TRUE(
        Openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", pem}));
    ASSERT_TRUE(Openssl({"pkey", "-in", pem, "-outform", "DER", "-out", Path("their_priv.der")}));
  }
  ASSERT_TRUE(Openssl(
      {"pkey", "-in", pem, "-pubout", "-outform", "DER", "-out", Path("their_pub.der")}));
  const Bytes their_pub = ReadBytes("their_pub.der");
  const Bytes their_priv = ReadBytes("their_priv.der");
  cipher_length = sizeof(cipher);
  enc(their_pub.data(), static_cast<uint32_t>(their_pub.size()), U8(plain.data()),
      static_cast<uint32_t>(plain.size()), cipher, &cipher_length);
  ASSERT_GT(cipher_length, 0u);
  WriteBytes("ours2.bin", Bytes(cipher, cipher + cipher_length));
  ASSERT_TRUE(Openssl({"pkeyutl", "-decrypt", "-inkey", pem, "-in", Path("ours2.bin"), "-out",
                                Path("p2.txt")}));
  EXPECT_EQ(ReadFile("p2.txt"), plain);
  ASSERT_TRUE(Openssl({"pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey",
                                Path("their_pub.der"), "-in", Path("t.txt"), "-out",
                                Path("theirs2.bin")}));
  theirs = ReadBytes("theirs2.bin");
  back_length = sizeof(back);
  dec(their_priv.data(), static_cast<uint32_t>(their_priv.size()), theirs.data(),
      static_cast<uint32_t>(theirs.size()), back, &back_length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), back_length), plain + "!");
}

TEST_F(MtOpensslInteropTest, RsaBothWays) { PublicKeyBothWays(false); }
TEST_F(MtOpensslInteropTest, Sm2BothWays) { PublicKeyBothWays(true); }

TEST_F(MtOpensslInteropTest, KeysNeverReachTheConsole) {
  uint8_t pub[4096], priv[4096];
  uint32_t pub_length = 0, priv_length = 0;
  GenSm2KeyPair(pub, &pub_length, priv, &priv_length);
  uint8_t out[256];
  uint32_t length = sizeof(out);
  DecSm2Code(priv, priv_length, U8("not a cipher text"), 17, out, &length);
  EXPECT_EQ(length, 0u);
  const std::string printed = Joined();
  EXPECT_EQ(printed, "EVP_PKEY DecSm2Code  failed \n");
  EXPECT_EQ(printed.find(ToHexText(priv, priv_length)), std::string::npos);
}

}  // namespace
