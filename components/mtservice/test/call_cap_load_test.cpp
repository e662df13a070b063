// Choosing the capability document: the file mtcap.xml of the
// configuration directory, else the model's built-in document; the channel
// counts that follow.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "mtservicetest/service_fixture.h"

namespace callcaploadtest {

using callcoretest::CallObject;
using callcoretest::WriteFile;

// A file the built-in documents cannot be mistaken for: one set of vendor
// "sony" (9) at 512 kbit/s.
const char kFileDoc[] =
    "<caproot><model max_bit=\"512\"/><vid_item><i id=\"0\" name=\"h264\"><r res=\"emMtCIF\" mpi=\"30\"/></i>"
    "</vid_item><h323cap><b vendor=\"sony\"><enc_cap><vid_cap><i>0</i></vid_cap></enc_cap></b></h323cap></caproot>";

enum class File { kNone, kValid, kOversize, kMalformed, kDirectory, kInWorkDirOnly };

struct LoadRow {
  const char* name;
  uint32_t model;
  File file;
  bool result;
  uint32_t usedFile;   // m_bUsedTmpMtCapxml
  int h323Sets;        // sets in m_tH323CapList
  uint32_t vendor;     // of the first set (when there is one)
  uint32_t maxBitrate; // of the first main video send entry of the first set (when there is one)
};

// The channel counts after a load: eight kinds with one channel, T.120 with
// none, no assistant audio.
void ExpectChanCounts(const CMtCall& call) {
  const std::map<uint32_t, uint32_t> want = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {6, 1},
                                             {7, 1}, {8, 1}, {9, 1}, {10, 0}, {11, 0}};
  EXPECT_EQ(call.m_mapChanNum, want);
}

TEST(CallCapLoad, DocumentByFileAndModel) {
  mtservicetest::ServiceFixture fx;
  const std::string conf = fx.Base() + "/conf/mtcap.xml";
  const LoadRow rows[] = {
      {"Windows model, no file: orbwindows document", 1, File::kNone, true, 0, 1, 2, 8192},
      {"Windows model 51, no file: orbwindows document", 51, File::kNone, true, 0, 1, 2, 8192},
      {"phone model 55, no file: phone document", 55, File::kNone, true, 0, 1, 2, 768},
      {"phone model 8, no file: phone document", 8, File::kNone, true, 0, 1, 2, 768},
      {"Lumalink model, no file: Lumalink document", 16, File::kNone, true, 0, 1, 2, 8192},
      {"model 56: no document, still the channel counts", 56, File::kNone, true, 0, 0, 0, 0},
      {"model 9: no document", 9, File::kNone, true, 0, 0, 0, 0},
      {"a valid file wins over the built-in document", 3, File::kValid, true, 1, 1, 9, 512},
      {"a valid file wins for the Lumalink model too", 16, File::kValid, true, 1, 1, 9, 512},
      {"a valid file is read for a model without a document", 60, File::kValid, true, 1, 1, 9, 512},
      {"an oversize file: the built-in document", 1, File::kOversize, true, 0, 1, 2, 8192},
      {"a malformed file: the built-in document", 55, File::kMalformed, true, 0, 1, 2, 768},
      {"an unreadable file (a directory): the built-in document", 1, File::kDirectory, true, 0, 1, 2, 8192},
      {"mtcap.xml of the working directory is not read", 55, File::kInWorkDirOnly, true, 0, 1, 2, 768},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    mtservicetest::ServiceFixture::SetModel(r.model);
    std::filesystem::remove_all(conf);
    const std::filesystem::path oldDir = std::filesystem::current_path();
    const std::string workDir = fx.Base() + "/work";
    switch (r.file) {
      case File::kNone:
        break;
      case File::kValid:
        WriteFile(conf, kFileDoc);
        break;
      case File::kOversize: {
        std::string big = kFileDoc;
        big.insert(big.find("</caproot>"), std::string(CMtCall::kMaxCapFileBytes, ' '));
        WriteFile(conf, big);
        break;
      }
      case File::kMalformed:
        WriteFile(conf, "<caproot><model max_bit=\"512\"><h323cap></caproot>");
        break;
      case File::kDirectory:
        ASSERT_TRUE(std::filesystem::create_directory(conf));
        break;
      case File::kInWorkDirOnly:
        std::filesystem::create_directories(workDir);
        WriteFile(workDir + "/mtcap.xml", kFileDoc);
        std::filesystem::current_path(workDir);
        break;
    }
    CallObject call;
    EXPECT_EQ(call->LoadCallCapFromXmlFile(), r.result);
    std::filesystem::current_path(oldDir);
    EXPECT_EQ(call->m_bUsedTmpMtCapxml, r.usedFile);
    ASSERT_EQ(call->m_tH323CapList.mt_cap_size(), r.h323Sets);
    if (r.h323Sets > 0) {
      const mt::TMtCap& first = call->m_tH323CapList.mt_cap(0);
      EXPECT_EQ(first.vendor(), r.vendor);
      ASSERT_GT(first.send_cap().main_vid_send_cap_size(), 0);
      EXPECT_EQ(first.send_cap().main_vid_send_cap(0).vid_list(0).item(0).max_bitrate(), r.maxBitrate);
      EXPECT_EQ(first.send_cap().main_vid_send_cap(0).app_chan(), 2u);  // handles numbered after the load
    }
    ExpectChanCounts(*call);
  }
  std::filesystem::remove_all(conf);
}

// Without a terminal model nothing is read and no channel is counted.
TEST(CallCapLoad, NoModelReadsNothing) {
  mtservicetest::ServiceFixture fx({.model = 0});
  WriteFile(fx.Base() + "/conf/mtcap.xml", kFileDoc);
  CallObject call;
  EXPECT_FALSE(call->LoadCallCapFromXmlFile());
  EXPECT_EQ(call->m_bUsedTmpMtCapxml, 0u);
  EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 0);
  EXPECT_TRUE(call->m_mapChanNum.empty());
}

// A file of exactly the cap is read; one byte more is not.
TEST(CallCapLoad, FileSizeCap) {
  const std::string dir = ::testing::TempDir() + "/callcap_size";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/mtcap.xml";
  std::string text;
  WriteFile(path, std::string(1024, 'x'));
  EXPECT_TRUE(MtReadCapFile(path, 1024, text));
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_FALSE(MtReadCapFile(path, 1023, text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(MtReadCapFile(dir + "/missing.xml", 1024, text));
  EXPECT_FALSE(MtReadCapFile(dir, 1024, text));  // a directory
  std::filesystem::remove_all(dir);
}

}  // namespace callcaploadtest
