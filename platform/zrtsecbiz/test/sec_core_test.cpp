// The library core: start and stop, error texts, engine loading, modes,
// zones, application types and the cipher entry.

#include <openssl/crypto.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sec_token_fixture.h"

namespace zrtsec_test {
namespace {

using namespace zrtsec_internal;

using SecCoreTest = SecLibTest;

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// An engine that cannot start.
class DeadEngine final : public SecEngine {
 public:
  const char* Id() const override { return "qvseckey"; }
  bool Init() override { return false; }
  void Finish() override {}
  int Command(const char*, long, const char*, void*) override { return 0; }
  int KeyMethodId(const char*) const override { return 0; }
  EVP_PKEY* GenerateKey(int) override { return nullptr; }
  EVP_PKEY* CurrentPrivateKey() override { return nullptr; }
  const char* LastError() const override { return "token unplugged"; }
};

TEST_F(SecCoreTest, StartLogsVersionAndSeedAndFinishLogsEnd) {
  Restart();
  EXPECT_STREQ(ZrtSecBizGetVersion(), "version: libzrtsecbiz v2.1.0-alpha+r4874+20210527101021");
  ASSERT_EQ(start_logs_.size(), 2u);
  EXPECT_EQ(start_logs_[0].level, kSecLogDebug);
  EXPECT_EQ(start_logs_[0].text, "ZrtSecBizLib RAND_seed OK");
  EXPECT_EQ(start_logs_[1].level, kSecLogInfo);
  EXPECT_EQ(start_logs_[1].text, "ZrtSecBizLib start OK, version: libzrtsecbiz v2.1.0-alpha+r4874+20210527101021");
  ClearLogs();
  EXPECT_EQ(ZrtSecBizFinish(), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>{"ZrtSecBizLib finish"});
}

TEST_F(SecCoreTest, TerminalInitLogsNothingAtAll) {
  SecResetStateForTests();
  UseSettings(Settings());
  ASSERT_EQ(ZrtSecBizTerminalInit(), 0);
  EXPECT_FALSE(SecLogHasSink());
  EXPECT_EQ(ZrtSecSwitchKeyZone(5), static_cast<int32_t>(ZRTSEC_ERR_KEY_ZONE));
  EXPECT_EQ(ZrtSecOpenSecureKeyEx("ccore", nullptr), static_cast<int32_t>(ZRTSEC_ERR_NO_SECKEY));
  EXPECT_EQ(ZrtSecSetCurrentAppEx(7, 1), static_cast<int32_t>(ZRTSEC_ERR_APP_TYPE));
  EXPECT_TRUE(logs_.empty()) << AllLines();
}

// The edge cases of the core as rows: what a call returns, the line it
// logs and the state it leaves.
struct CoreCase {
  const char* name;
  std::function<int32_t()> call;
  int32_t code;
  const char* line;  // a line of the log, "" for none expected
  std::function<bool(const TSecState&)> state;
};

TEST_F(SecCoreTest, EdgeCases) {
  const CoreCase cases[] = {
      {"unknown driver loads nothing", [] { return ZrtSecOpenSecureKeyEx("pkcs11", nullptr); }, ZRTSEC_ERR_PARAM,
       "[801006b]ZrtSecOpenSecureKeyEx: invalid param, only support ccore or quorvan-net",
       [](const TSecState& s) { return s.key_engine == nullptr && !s.seckey_mode && !s.key_open; }},
      {"null driver", [] { return ZrtSecOpenSecureKeyEx(nullptr, nullptr); }, ZRTSEC_ERR_PARAM, "",
       [](const TSecState& s) { return s.key_engine == nullptr; }},
      {"file mode zone 2", [] { return ZrtSecSwitchKeyZone(2); }, ZRTSEC_OK, "Switch key zone to 2 OK",
       [](const TSecState& s) { return s.key_zone == 2; }},
      {"file mode zone 0", [] { return ZrtSecSwitchKeyZone(0); }, ZRTSEC_OK, "Switch key zone to 0 OK",
       [](const TSecState& s) { return s.key_zone == 0; }},
      {"file mode zone 5", [] { return ZrtSecSwitchKeyZone(5); }, ZRTSEC_ERR_KEY_ZONE,
       "[8010044]ZrtSecSwitchKeyZone: key zone 5 not supported", [](const TSecState& s) { return s.key_zone == 1; }},
      {"app type 3", [] { return ZrtSecSetCurrentAppEx(3, 1); }, ZRTSEC_ERR_APP_TYPE,
       "[8010068]ZrtSecSetCurrentApp: app type 3 not supported",
       [](const TSecState& s) { return s.app_type == 1 && SecText(s.key_settings.app_name) == "ZRTSECBIZ"; }},
      {"file mode app type 2", [] { return ZrtSecSetCurrentAppEx(2, 1); }, ZRTSEC_OK,
       "ZrtSecSetCurrentApp(Not Use Sec Key) type (2) OK",
       [](const TSecState& s) {
         return s.app_type == 2 && SecText(s.key_settings.app_name) == "ZRTSECWEB" &&
                &const_cast<TSecState&>(s).Current() == &s.configs[1];
       }},
      {"serial without engine", [] { char b[40]; return ZrtSecGetKeySerialNumber(b, sizeof b); },
       ZRTSEC_ERR_SECKEY_ENGINE, "[8010018]ZrtSecGetKeySerialNumber fail: Seckey engine not loaded.", nullptr},
      {"certificate import without engine", [] { const uint8_t d[4] = {}; return ImportCertificate(d, 4, 1); },
       ZRTSEC_ERR_SECKEY_ENGINE, "[8010018]ImportCertificate:SecKeyEngine not loaded", nullptr},
      {"key import without engine", [] { const uint8_t d[4] = {}; return ImportPrivateKey(d, 4, 6, 1); },
       ZRTSEC_ERR_SECKEY_ENGINE, "[8010018]ImportPrivateKey:SecKeyEngine not loaded", nullptr},
      {"certificate export without engine",
       [] { uint8_t d[4]; int32_t n = 4; return ZrtSecExportDeviceCertificateDER(d, &n, 1); },
       ZRTSEC_ERR_SECKEY_ENGINE, "[8010018]ZrtSecExportDeviceCertificateDER:SecKeyEngine not loaded", nullptr},
      // Neither known to the TLS library nor a shared object the dynamic engine finds.
      {"unknown engine", [] { SecEngine* e = nullptr; return SecLoadEngine("qvsechsm", &e); }, ZRTSEC_ERR_ENGINE_LOAD,
       "[801000d]ENGINE_ctrl_cmd_string:LOAD, reason: ", [](const TSecState& s) { return !s.seckey_mode; }},
      {"unsupported cipher", [] {
         uint8_t k[16] = {}, in[16] = {}, out[32];
         int32_t n = sizeof out;
         return ZrtSecCipher(k, 16, 0x123, 1, nullptr, 1, 0, in, 16, out, &n);
       },
       ZRTSEC_ERR_ALG_NOT_NOW, "Cipher alog [0000123] is not supported now", nullptr},
      {"close of a closed key", [] { return ZrtSecCloseSecureKey(); }, ZRTSEC_OK, "", nullptr},
      {"close of a closed device", [] { return ZrtSecCloseSecureDevice(); }, ZRTSEC_OK, "", nullptr},
      {"secbiz server", [] { return ZrtSecConnectSecBizServer(0x0A010203, 5060); }, ZRTSEC_OK,
       "Connect to SecBizServer: 10.1.2.3:5060 OK", nullptr},
      {"dynamic password start", [] { return ZrtSecStartDynPwdAuth("u", "p"); }, SEC_AUTHN_UNSUPPORTED, "", nullptr},
      {"dynamic password cancel", [] { return ZrtSecCancelDynPwdAuth("u"); }, SEC_AUTHN_UNSUPPORTED, "", nullptr},
      {"dynamic password result", [] { return ZrtSecGetDynPwdAuthResult("u"); }, SEC_AUTHN_UNSUPPORTED, "", nullptr},
  };
  for (const CoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    EXPECT_EQ(c.call(), c.code);
    if (c.line[0] != '\0') {
      EXPECT_TRUE(Logged(c.line)) << AllLines();
    }
    if (c.state) {
      EXPECT_TRUE(c.state(SecState()));
    }
  }
  EXPECT_EQ(ZrtSecCreateAuthSession(), nullptr);
}

TEST_F(SecCoreTest, ErrorTexts) {
  const std::string undefined = "错误码未定义.";
  struct Row {
    int32_t code;
    std::string text;
  };
  const Row rows[] = {
      {0, undefined},
      {0x8010073, undefined},
      {0x7FFFFFF, undefined},
      {0x801002b, undefined},  // a number the list leaves out
      {0x80101ff, undefined},
      {0x8010263, undefined},
      {-1, undefined},
      {ZRTSEC_ERR_MEMORY, "内存分配失败"},
      {ZRTSEC_ERR_KEY_APP_ENUM, "枚举密钥应用失败"},
  };
  for (const Row& row : rows) EXPECT_EQ(ZrtSecBizGetErrorText(row.code), row.text) << std::hex << row.code;
  // The authentication range has its own texts.
  EXPECT_EQ(ZrtSecBizGetErrorText(SEC_AUTHN_UNSUPPORTED), std::string(SecAuthnGetErrorText(SEC_AUTHN_UNSUPPORTED)));
}

TEST_F(SecCoreTest, EngineThatCannotStartLeavesSecureKeyModeOn) {
  SecRegisterEngine("qvseckey", std::make_unique<DeadEngine>());
  EXPECT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str()), static_cast<int32_t>(ZRTSEC_ERR_ENGINE_INIT));
  EXPECT_TRUE(Logged("We will use Sec Key for Certificate and Key"));
  EXPECT_TRUE(Logged("[8010010]ENGINE_init, reason: token unplugged")) << AllLines();
  EXPECT_TRUE(SecState().seckey_mode);
  // No fallback to the files: the key is simply not open.
  EXPECT_EQ(ZrtSecSwitchKeyZone(1), static_cast<int32_t>(ZRTSEC_ERR_SECKEY_OPEN));
  EXPECT_TRUE(Logged("[801001a]ZrtSecSwitchKeyZone:Seckey not open. "));
  EXPECT_EQ(ZrtSecSetCurrentAppEx(2, 1), static_cast<int32_t>(ZRTSEC_ERR_SECKEY_ENGINE));
  EXPECT_TRUE(Logged("[8010018]ZrtSecSetCurrentApp:SecKeyEngine not loaded"));
}

TEST_F(SecCoreTest, LoadingWarnsOfTheDefaultRandomMethod) {
  SecEngine* engine = nullptr;
  ASSERT_EQ(SecLoadEngine("qvsecdev", &engine), 0);
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(SecState().seckey_mode);
  size_t warnings = 0;
  for (const LogLine& line : logs_) {
    if (line.text == "RAND_strong_set_engine failed, we will use default random method") {
      EXPECT_EQ(line.level, kSecLogWarn);
      ++warnings;
    }
  }
  EXPECT_EQ(warnings, 1u);
  EXPECT_TRUE(Logged("Engine loaded OK: qvsecdev"));
  ClearLogs();
  EXPECT_EQ(SecUnloadEngine(&engine), 0);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Engine unloaded: qvsecdev"});
}

TEST_F(SecCoreTest, UserPinNotSetKeepsTheKeyClosedAndNamesNoSecret) {
  TSecDeploymentSettings settings = Settings();
  settings.user_pin[0] = '\0';
  UseSettings(settings);
  EXPECT_EQ(ZrtSecOpenSecureKeyEx("zrtsecsoftskf", TokenDir().c_str()), static_cast<int32_t>(ZRTSEC_ERR_PIN_VERIFY));
  EXPECT_FALSE(SecState().key_open);
  EXPECT_TRUE(SecState().seckey_mode);
  EXPECT_TRUE(Logged("[8010020]ZrtSecOpenSecureKeyEx: user PIN not set")) << AllLines();
  EXPECT_EQ(ZrtSecInitSecureKey(kAuthKey, 1, 0), static_cast<int32_t>(ZRTSEC_ERR_PIN_VERIFY));
  EXPECT_FALSE(SecState().key_open);
  for (const std::string& line : Lines()) EXPECT_EQ(line.find(kAdminPin), std::string::npos) << line;
}

// ---- cipher ----

TEST_F(SecCoreTest, Sm4EcbKnownAnswer) {
  const std::vector<uint8_t> key = FromHex("0123456789ABCDEFFEDCBA9876543210");
  uint8_t out[16];
  int32_t n = sizeof out;
  ASSERT_EQ(ZrtSecCipher(key.data(), 16, kZrtSecAlgSm4, 1, nullptr, 1, 0, key.data(), 16, out, &n), 0);
  ASSERT_EQ(n, 16);
  EXPECT_EQ(SecHex(out, 16), "681EDF34D206965E86B3E94F536E4246");
  uint8_t back[16];
  n = sizeof back;
  ASSERT_EQ(ZrtSecCipher(key.data(), 16, kZrtSecAlgSm4, 1, nullptr, 0, 0, out, 16, back, &n), 0);
  EXPECT_EQ(SecHex(back, 16), "0123456789ABCDEFFEDCBA9876543210");
}

TEST_F(SecCoreTest, Aes128EcbKnownAnswer) {
  const std::vector<uint8_t> key = FromHex("000102030405060708090A0B0C0D0E0F");
  const std::vector<uint8_t> plain = FromHex("00112233445566778899AABBCCDDEEFF");
  uint8_t out[16];
  int32_t n = sizeof out;
  ASSERT_EQ(AesCipher(key.data(), 16, 1, nullptr, 1, 0, plain.data(), 16, out, &n), 0);
  EXPECT_EQ(SecHex(out, 16), "69C4E0D86A7B0430D8CDB78070B4C55A");
}

TEST_F(SecCoreTest, Sm4CbcPaddingSizes) {
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const uint8_t iv[16] = {};
  uint8_t plain[20];
  for (int i = 0; i < 20; ++i) plain[i] = static_cast<uint8_t>(i * 7);
  int32_t n = 0;
  ASSERT_EQ(ZrtSecCipher(key, 16, kZrtSecAlgSm4, 2, iv, 1, 1, plain, 20, nullptr, &n), 0);
  EXPECT_EQ(n, 32);
  uint8_t out[32];
  n = 31;
  EXPECT_EQ(ZrtSecCipher(key, 16, kZrtSecAlgSm4, 2, iv, 1, 1, plain, 20, out, &n),
            static_cast<int32_t>(ZRTSEC_ERR_SM4_PARAM));
  n = 32;
  ASSERT_EQ(ZrtSecCipher(key, 16, kZrtSecAlgSm4, 2, iv, 1, 1, plain, 20, out, &n), 0);
  EXPECT_EQ(n, 32);
  uint8_t back[32];
  n = sizeof back;
  ASSERT_EQ(ZrtSecCipher(key, 16, kZrtSecAlgSm4, 2, iv, 0, 1, out, 32, back, &n), 0);
  ASSERT_EQ(n, 20);
  EXPECT_EQ(std::memcmp(back, plain, 20), 0);
}

TEST_F(SecCoreTest, CipherArgumentsRefused) {
  const uint8_t key[32] = {};
  const uint8_t iv[16] = {};
  uint8_t in[32] = {};
  uint8_t out[64];
  struct Row {
    const char* name;
    uint32_t algorithm;
    int32_t key_length;
    int32_t mode;
    const uint8_t* iv;
    int32_t padding;
    int32_t length;
    bool out_length;
    int32_t code;
  };
  const Row rows[] = {
      {"SM4 key of 32", kZrtSecAlgSm4, 32, 1, nullptr, 0, 16, true, ZRTSEC_ERR_SM4_PARAM},
      {"SM4 mode 3", kZrtSecAlgSm4, 16, 3, iv, 0, 16, true, ZRTSEC_ERR_SM4_PARAM},
      {"SM4 20 bytes unpadded", kZrtSecAlgSm4, 16, 2, iv, 0, 20, true, ZRTSEC_ERR_SM4_PARAM},
      {"SM4 no output length", kZrtSecAlgSm4, 16, 1, nullptr, 0, 16, false, ZRTSEC_ERR_SM4_PARAM},
      {"SM4 CBC without IV", kZrtSecAlgSm4, 16, 2, nullptr, 0, 16, true, ZRTSEC_ERR_SM4_PARAM},
      {"AES key of 20", kZrtSecAlgAes, 20, 1, nullptr, 0, 16, true, ZRTSEC_ERR_AES_PARAM},
      {"AES mode 4", kZrtSecAlgAes, 16, 4, iv, 0, 16, true, ZRTSEC_ERR_AES_PARAM},
      {"AES 20 bytes unpadded CBC", kZrtSecAlgAes, 16, 2, iv, 0, 20, true, ZRTSEC_ERR_AES_PARAM},
      {"AES 20 bytes CFB1", kZrtSecAlgAes, 16, 3, iv, 0, 20, true, ZRTSEC_OK},
      {"AES negative length", kZrtSecAlgAes, 16, 1, nullptr, 0, -16, true, ZRTSEC_ERR_AES_PARAM},
  };
  for (const Row& row : rows) {
    int32_t n = sizeof out;
    EXPECT_EQ(ZrtSecCipher(key, row.key_length, row.algorithm, row.mode, row.iv, 1, row.padding, in, row.length, out,
                           row.out_length ? &n : nullptr),
              row.code)
        << row.name;
  }
  // A wrong padding found on decryption is a failed operation.
  int32_t n = sizeof out;
  EXPECT_EQ(ZrtSecCipher(key, 16, kZrtSecAlgSm4, 1, nullptr, 0, 1, in, 16, out, &n),
            static_cast<int32_t>(ZRTSEC_ERR_SM4_OP));
}

TEST_F(SecCoreTest, AesKeySizesAndModesRoundTrip) {
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x30 + i);
  const uint8_t iv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  const std::string plain = "forty-eight bytes of text for the AES modes...!!";
  ASSERT_EQ(plain.size(), 48u);
  const auto* in = reinterpret_cast<const uint8_t*>(plain.data());
  for (const int32_t keyLength : {16, 24, 32}) {
    for (const int32_t mode : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(keyLength) + "/" + std::to_string(mode));
      uint8_t out[64];
      int32_t n = sizeof out;
      ASSERT_EQ(AesCipher(key, keyLength, mode, iv, 1, 0, in, 48, out, &n), 0);
      ASSERT_EQ(n, 48);
      EXPECT_NE(std::memcmp(out, in, 48), 0);
      uint8_t back[64];
      int32_t m = sizeof back;
      ASSERT_EQ(ZrtSecCipher(key, keyLength, kZrtSecAlgAes, mode, iv, 0, 0, out, 48, back, &m), 0);
      ASSERT_EQ(m, 48);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 48), plain);
    }
  }
}

}  // namespace
}  // namespace zrtsec_test
