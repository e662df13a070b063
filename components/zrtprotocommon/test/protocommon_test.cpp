/*
 * Checks the common helpers in three groups: vendor lookup from product text, text and byte-order
 * conversion, and file and directory calls. The file tests share a fixture that gives each test
 * its own temporary directory and removes it afterwards. Where printed output matters, a
 * PrintCapture is hooked in before the call under test, and its collected lines are then compared
 * by position, so the number and order of prints are part of what is checked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../src/zrt_log.h"
#include "zrtprotocommon/zrtprotocommon.h"
#include "zurtest/print_capture.h"
#include "zurtest/temp_dir.h"

namespace {

TEST(ZrtPeerVendorTest, TypeFromProductText) {
  const struct {
    const char* text;
    int vendor;
  } cases[] = {
      {"Polycom HDX 8000", 4},
      {"POLYCOM RMX", 4},
      {"pOlYcOm", 4},
      {"", 21},
      {"some SmartPhone client", 20},
      {"AVCON terminal", 8},  // "vcon" is tested before "avcon"
      {"ZTE MCU 8900", 12},
      {"zte miniterminal", 11},
      {"Tandberg Polycom", 6},  // the first word of the order decides
      {"quorum", 2},
      {"NetMeeting 3.01", 1},
      {"unknown box", 21},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPeerVendorType(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.vendor) << c.text;
  }
  // A null text yields the no-match type 21 even when the length claims 10 characters.
  EXPECT_EQ(GetPeerVendorType(nullptr, 10), 21);
  // Only the given length (at most 128 characters) is examined.
  EXPECT_EQ(GetPeerVendorType("Polycom", 3), 21);
  // The word starts at offset 130, past the 128 characters examined, so the full length of 137
  // passed here still finds nothing.
  const std::string padded = std::string(130, 'x') + "polycom";
  EXPECT_EQ(GetPeerVendorType(padded.c_str(), static_cast<uint32_t>(padded.size())), 21);
}

// Types 0 and 21 share one name, so a name cannot be turned back into a type. The name is not the
// matched text either: "quorum" gives type 2, whose name is "QUORVAN".
TEST(ZrtPeerVendorTest, Names) {
  EXPECT_STREQ(GetPeerVendorName(0), "UNKNOWN");
  EXPECT_STREQ(GetPeerVendorName(21), "UNKNOWN");
  EXPECT_STREQ(GetPeerVendorName(1), "NetMeeting");
  EXPECT_STREQ(GetPeerVendorName(2), "QUORVAN");
  EXPECT_STREQ(GetPeerVendorName(13), "CODIAN MCU");
  EXPECT_STREQ(GetPeerVendorName(20), "SmartPhone");
}

TEST(ZrtProtoCommonTest, TextAndByteOrder) {
  char text[] = "AbC-xyZ";
  StrToLower(text);
  EXPECT_STREQ(text, "abc-xyz");
  StrToUpper(text);
  EXPECT_STREQ(text, "ABC-XYZ");
  // Nothing to compare: the call passes by returning.
  StrToLower(nullptr);
  char ip[16];
  const uint8_t bytes[4] = {192, 168, 1, 20};
  uint32_t address;
  // Copying the bytes keeps 192 at the lowest address, which is network order on any host.
  std::memcpy(&address, bytes, 4);
  EXPECT_STREQ(NetIpToStr(address, ip), "192.168.1.20");
  // The swapped constant holds on a little-endian host only.
  EXPECT_EQ(Htonll(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(Ntohll(Htonll(0x1122334455667788ull)), 0x1122334455667788ull);
}

class ZrtFileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = zurtest::MakeTempDir("zrt_test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ZrtFileHelpersTest, CreateDirectoryMakesEveryLevel) {
  const std::string path = dir_ + "/a/b/c";
  EXPECT_TRUE(pcm::sys::CreateDirectory(path.c_str()));
  EXPECT_TRUE(IsDirectory((dir_ + "/a").c_str()));
  EXPECT_TRUE(IsDirectory((dir_ + "/a/b").c_str()));
  EXPECT_TRUE(IsDirectory(path.c_str()));
  EXPECT_TRUE(pcm::sys::CreateDirectory((path + "/").c_str()));  // already there
  EXPECT_FALSE(pcm::sys::CreateDirectory(std::string(1023, 'x').c_str()));
}

TEST_F(ZrtFileHelpersTest, CreateDirectoryReportsMkdirFailure) {
  // A regular file as the parent makes mkdir fail whatever the user's rights, even for root.
  const std::string file = dir_ + "/plain";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  zurtest::PrintCapture print(&zrt_internal::SetPrintHookForTest);
  EXPECT_FALSE(pcm::sys::CreateDirectory((file + "/sub").c_str()));
  const std::vector<std::string>& lines = print.lines;
  ASSERT_EQ(lines.size(), 1u);
  // A search limited to position 0 is a prefix test, so text after the first newline is left open.
  EXPECT_EQ(lines[0].rfind("pcm::sys::CreateDirectory -> mkdir error\n", 0), 0u);
}

TEST_F(ZrtFileHelpersTest, FileAndDirectoryQueries) {
  const std::string file = dir_ + "/f.bin";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite("12345", 1, 5, f);
  std::fclose(f);
  EXPECT_EQ(GetFileSize(file.c_str()), 5u);
  // A missing file and an empty one both report size 0.
  EXPECT_EQ(GetFileSize((dir_ + "/none").c_str()), 0u);
  EXPECT_TRUE(IsFileExist(file.c_str()));
  EXPECT_FALSE(IsDirectory(file.c_str()));
  EXPECT_FALSE(IsDirEmpty(dir_.c_str()));
  const std::string stamp = GetFileTime(file.c_str());
  EXPECT_EQ(stamp.back(), '\n');
  EXPECT_EQ(GetFileTime((dir_ + "/none").c_str()), "0");

  DeleteFile(file.c_str());
  EXPECT_FALSE(IsFileExist(file.c_str()));
  EXPECT_TRUE(IsDirEmpty(dir_.c_str()));  // "." and ".." do not count
  // A missing directory also counts as empty, so existence needs its own query.
  EXPECT_TRUE(IsDirEmpty((dir_ + "/none").c_str()));
  EXPECT_TRUE(IsDirExist(dir_.c_str()));
  const std::string sub = dir_ + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  EXPECT_TRUE(RemoveDirectory(sub.c_str()));
  EXPECT_FALSE(IsDirExist(sub.c_str()));
}

TEST(ZrtProtoCommonTest, VersionAndHelpPrints) {
  zurtest::PrintCapture print(&zrt_internal::SetPrintHookForTest);
  zrtprotocommonver();
  zrtprotocommonhelp();
  const std::vector<std::string>& lines = print.lines;
  ASSERT_EQ(lines.size(), 6u);
  // The version text stands here and in the third line, so a version change must update both.
  EXPECT_EQ(lines[0].rfind("show zrtprotocommon version zrtprotocommon_v1.0.1.r18216", 0), 0u);
  EXPECT_EQ(lines[1], "module: zrtprotocommon\n");
  EXPECT_EQ(lines[2], "version: zrtprotocommon_v1.0.1.r18216\n");
  EXPECT_EQ(lines[3], "supported API functions:\n");
  EXPECT_EQ(lines[4], "\tzrtprotocommonver: output module version info\n");
  EXPECT_EQ(lines[5], "\tzrtcapset(u8 byLevel): set module debug level\n");
}

}  // namespace
