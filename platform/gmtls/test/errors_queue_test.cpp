// The error queue and its texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gmtls/errors.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace gmtls_errors_queue_test {

// Checks the error queue from both ends: codes pushed by GMTLS_ERR come back packed, in order and
// per thread, and each code maps to its library, function and reason texts. The tests share the
// queue of the thread they run in, so those that push errors clear it first. The last test takes
// its expected texts from the installed openssl tool instead of a table written here.
struct TextCase {
  int func;
  const char* func_text;
  int reason;
  const char* reason_text;
};

class ErrorTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorTextTest, CodePacksWithLibrary20AndHasItsTexts) {
  const TextCase& c = GetParam();
  gmtls::ErrClearError();
  GMTLS_ERR(c.func, c.reason);
  const uint32_t e = gmtls::ErrGetError();
  // Library in the top 8 bits, function in the next 12, reason in the low 12. For 639 and 293 that
  // is 0x14000000 | 0x27F000 | 0x125 = 0x1427F125.
  EXPECT_EQ(e, (20u << 24) | (static_cast<uint32_t>(c.func) << 12) | static_cast<uint32_t>(c.reason));
  EXPECT_STREQ(gmtls::ErrLibString(e), "SSL routines");
  EXPECT_STREQ(gmtls::ErrFuncString(e), c.func_text);
  EXPECT_STREQ(gmtls::ErrReasonString(e), c.reason_text);
  // Getting an error removes it, and 0 means the queue is empty.
  EXPECT_EQ(gmtls::ErrGetError(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTextTest,
    ::testing::Values(TextCase{639, "gmssl_construct_cke_enc", 293, "bad encrypt"},
                      TextCase{640, "gmssl_construct_client_key_exchange", 6, "EVP lib"},
                      TextCase{641, "gmssl_get_enc_cert", 68, "internal error"},
                      TextCase{642, "gmssl_get_sign_cert", 68, "internal error"},
                      TextCase{643, "gmssl_get_sign_pkey", 68, "internal error"},
                      TextCase{644, "gmssl_construct_server_key_exchange", 250, "unknown key exchange type"},
                      TextCase{645, "gmssl_process_key_exchange", 378, "wrong curve"},
                      TextCase{646, "gmssl_process_cke_ecdh", 311, "missing tmp ecdh key"},
                      TextCase{647, "gmssl_process_cke_enc", 294, "missing sm2 certificate"},
                      TextCase{648, "gmssl_process_client_key_exchange", 249, "unknown cipher type"},
                      TextCase{649, "SSL_CTX_use_qt_identity", 146, "data length too long"},
                      TextCase{650, "tls_construct_cke_qkn", 295, "qt no client cb"},
                      TextCase{651, "tls_process_cke_qkn", 267, "wrong version number"},
                      TextCase{652, "tls_process_ske_qkn", 160, "length too short"},
                      // Stock reasons the handshake raises.
                      TextCase{648, "gmssl_process_client_key_exchange", 193, "no shared cipher"},
                      TextCase{645, "gmssl_process_key_exchange", 134, "certificate verify failed"},
                      TextCase{644, "gmssl_construct_server_key_exchange", 383, "wrong certificate type"}));

TEST(ErrorQueueTest, OldestFirstPeekKeepsClearEmpties) {
  gmtls::ErrClearError();
  EXPECT_EQ(gmtls::ErrPeekError(), 0u);
  GMTLS_ERR(650, 295);
  GMTLS_ERR(651, 159);
  EXPECT_EQ(gmtls::ErrPeekError(), gmtls::ErrPack(20, 650, 295));
  EXPECT_EQ(gmtls::ErrPeekLastError(), gmtls::ErrPack(20, 651, 159));
  const char* file = nullptr;
  int line = 0;
  // Neither peek removed anything, so the oldest error, 650, is still first. 651 stays behind for
  // the clear below to drop.
  EXPECT_EQ(gmtls::ErrGetErrorLine(&file, &line), gmtls::ErrPack(20, 650, 295));
  EXPECT_NE(std::string(file).find("errors_queue_test"), std::string::npos);
  EXPECT_GT(line, 0);
  gmtls::ErrClearError();
  EXPECT_EQ(gmtls::ErrGetError(), 0u);
}

TEST(ErrorQueueTest, FullQueueDropsTheOldest) {
  gmtls::ErrClearError();
  // The queue holds 16 errors, so 20 pushes lose the first four (600 to 603) and reading starts at
  // 604.
  for (int i = 0; i < 20; ++i) GMTLS_ERR(600 + i, 1);
  for (int i = 4; i < 20; ++i) EXPECT_EQ(gmtls::ErrGetFunc(gmtls::ErrGetError()), 600 + i);
  EXPECT_EQ(gmtls::ErrGetError(), 0u);
}

TEST(ErrorQueueTest, EachThreadHasItsOwn) {
  gmtls::ErrClearError();
  GMTLS_ERR(652, 160);
  // Starts at 1 so that the 0 expected below can only come from the thread's own peek.
  uint32_t other = 1;
  std::thread t([&] { other = gmtls::ErrPeekError(); });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(gmtls::ErrGetError(), gmtls::ErrPack(20, 652, 160));
}

TEST(ErrorQueueTest, ErrorStringNamesEveryPart) {
  EXPECT_EQ(gmtls::ErrErrorString(gmtls::ErrPack(20, 651, 267)),
            "error:1428B10B:SSL routines:tls_process_cke_qkn:wrong version number");
  // Numbers without a text fall back to func(N) and reason(N), while the hex code still carries
  // both: 999 is 0x3E7, hence 143E73E7.
  EXPECT_EQ(gmtls::ErrErrorString(gmtls::ErrPack(20, 999, 999)), "error:143E73E7:SSL routines:func(999):reason(999)");
}

// The stock reasons a failed handshake reads beside the layer's own: the
// time-out (312) and a peer's fatal alert (1000 + its description), with the
// texts of the TLS library's own table, as the openssl tool prints them
// ("reason(N)" where that table has none).
TEST(ErrorStockTextTest, TimeOutAndPeerAlertsReadAsTheTlsLibraryTellsThem) {
  std::vector<int> reasons = {312};
  for (int n = 0; n < 256; ++n) reasons.push_back(1000 + n);
  std::vector<std::string> argv = {"openssl", "errstr"};
  for (int r : reasons) {
    char code[16];
    // This packing has no function field, and the reason takes the low 23 bits. 312 (0x138)
    // becomes A000138, unlike the layout ErrPack uses.
    std::snprintf(code, sizeof code, "%X", (20 << 23) | r);  // OpenSSL 3's packing of library 20
    argv.push_back(code);
  }
  zurtest::TempDir dir("gmtls_errstr");
  const std::string log = dir.path() + "/errstr.txt";
  ASSERT_TRUE(zurtest::RunProgram(argv, log, false).ok());
  std::ifstream in(log);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    // With no function in the code, the tool prints an empty field between library and reason, so
    // the reason text follows "::".
    const size_t at = line.find("::");
    ASSERT_NE(at, std::string::npos) << line;
    texts.push_back(line.substr(at + 2));
  }
  // Texts and reasons are paired by index below, so one line too few or too many would compare the
  // wrong ones.
  ASSERT_EQ(texts.size(), reasons.size());
  int named = 0;
  for (size_t i = 0; i < reasons.size(); ++i) {
    // ErrReasonString is asked about the reason under this library's own packing. 148 only fills
    // the function field and reads as ssl3_read_bytes in the strings below.
    const uint32_t e = gmtls::ErrPack(20, 148, reasons[i]);
    const char* ours = gmtls::ErrReasonString(e);
    if (texts[i] == "reason(" + std::to_string(reasons[i]) + ")") {
      // Where the tool knows no text, ours must be null too, not an invented one.
      EXPECT_EQ(ours, nullptr) << reasons[i] << " " << ours;
    } else {
      ++named;
      EXPECT_STREQ(ours, texts[i].c_str()) << reasons[i];
    }
  }
  // Guards against a tool that names almost nothing: the loop would then mostly compare nulls and
  // prove little.
  EXPECT_GT(named, 30);
  EXPECT_EQ(gmtls::ErrErrorString(gmtls::ErrPack(20, 148, 312)),
            "error:14094138:SSL routines:ssl3_read_bytes:read timeout expired");
  EXPECT_EQ(gmtls::ErrErrorString(gmtls::ErrPack(20, 148, 1040)),
            "error:14094410:SSL routines:ssl3_read_bytes:sslv3 alert handshake failure");
}

}  // namespace gmtls_errors_queue_test
