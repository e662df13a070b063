// The server's answers to the recommendation and download requests: the
// version record as the user gets it, and the refusals with their ids.

#include <cstring>
#include <fstream>
#include <string>

#include "connectsus/sus_protocol.h"
#include "sus_fixture.h"

namespace {

using sustest::SusFixture;

class ConnectSusQuery : public SusFixture {};

TSusVerInfo AsVer(const sustest::SusMsg& m) {
  TSusVerInfo v{};
  EXPECT_EQ(m.data.size(), sizeof v);
  if (m.data.size() == sizeof v) std::memcpy(&v, m.data.data(), sizeof v);
  return v;
}

TEST_F(ConnectSusQuery, RecommendedVersionCarriesEveryFieldOfTheServer) {
  std::ofstream(Dir() + "/version.bin") << std::string(12345, 'v');
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(GetOptimalVer());
  std::optional<sustest::SusMsg> m = WaitMsg(emSusRecommendVer);
  ASSERT_TRUE(m);
  const TSusVerInfo v = AsVer(*m);
  EXPECT_EQ(+v.m_dwSn, 20260101u);
  EXPECT_EQ(+v.m_emVerLevel, 1u);
  EXPECT_EQ(+v.m_emReleaseAttribute, 3u);
  EXPECT_EQ(+v.m_dwFileSize, 12345u);
  EXPECT_STREQ(v.m_szOemMark, "acme");
  EXPECT_STREQ(v.m_szDevType, "Model X1");
  EXPECT_STREQ(v.m_szSoftVer, "5.2.1.0");
  EXPECT_STREQ(v.m_szReleaseNotes, "Fixes and improvements");
  EXPECT_STREQ(v.m_szFileName, "version.bin");
  EXPECT_STREQ(v.m_szNiidList, "1001,1002");
  EXPECT_STREQ(v.m_szE164List, "860001,860002");
  EXPECT_TRUE(WaitLog("[DaemonProcGetRecommendAck] 获取推荐版本信息成功! Sn:20260101, OemMark:acme, DevType:Model X1, "
                      "SoftVer:5.2.1.0"));
}

TEST_F(ConnectSusQuery, MissingOemMarkBecomesTheDefaultAndLongTextsAreCutToTheirWidths) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(Sus().Command("ver bare"));
  ASSERT_TRUE(GetOptimalVer());
  std::optional<sustest::SusMsg> bare = WaitMsg(emSusRecommendVer);
  ASSERT_TRUE(bare);
  EXPECT_STREQ(AsVer(*bare).m_szOemMark, "quorvan");
  EXPECT_STREQ(AsVer(*bare).m_szDevType, "Model X1");

  ASSERT_TRUE(Sus().Command("ver long"));
  ASSERT_TRUE(GetOptimalVer());
  std::optional<sustest::SusMsg> cut = WaitMsg(emSusRecommendVer);
  ASSERT_TRUE(cut);
  const TSusVerInfo v = AsVer(*cut);
  EXPECT_EQ(+v.m_dwSn, 77u);
  EXPECT_EQ(+v.m_emVerLevel, 2u);
  EXPECT_EQ(+v.m_dwFileSize, 4096u);
  EXPECT_EQ(+v.m_emReleaseAttribute, 1u);  // 65537 read as a 16-bit number
  EXPECT_EQ(std::string(v.m_szOemMark), std::string(16, 'O'));
  EXPECT_EQ(std::string(v.m_szDevType), std::string(64, 'D'));
  EXPECT_EQ(std::string(v.m_szSoftVer), std::string(64, 'S'));
  EXPECT_EQ(std::string(v.m_szReleaseNotes), std::string(2048, 'N'));
  EXPECT_EQ(std::string(v.m_szFileName), std::string(256, 'F'));
  EXPECT_EQ(std::string(v.m_szNiidList), std::string(1200, 'I'));
  EXPECT_EQ(std::string(v.m_szE164List), std::string(4800, 'E'));
}

TEST_F(ConnectSusQuery, RefusalsReachTheUserWithTheServersId) {
  const std::string path = Dir() + "/kernel.bin";
  struct Case {
    const char* command;
    bool (*ask)(const std::string& path);
    uint32_t type;
    uint32_t id;
    const char* request;
    const char* log;
  } const cases[] = {
      {"ver nack 22006", [](const std::string&) { return GetOptimalVer(); }, emSusRecommendVerErr, 22006,
       "recommend", "[DaemonProcGetRecommendNack] 获取推荐版本信息失败! ErrID.22006:服务器中无此设备的版本，请稍后再试!"},
      {"download nack 22006", [](const std::string& p) { return LoadAssignedVer(20260101, p.c_str()); },
       emSusLoadFileErr, 22006, "download",
       "[DaemonProcStartLoadVerNack] 开始下载指定版本失败! ErrID.22006:服务器中无此设备的版本，请稍后再试!"},
      {"module nack 23036", [](const std::string& p) { return LoadAssignedModule(20260101, "kernel.bin", p.c_str()); },
       emSusLoadFileErr, 23036, "module", "[DaemonProcStartLoadModuleNack] 开始下载模块失败! ErrID.23036:OEM标识不匹配!"},
  };
  ASSERT_TRUE(Connect());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(Sus().Command(c.command));
    ASSERT_TRUE(c.ask(path));
    std::optional<sustest::SusLine> req = Sus().WaitLine("REQ", c.request);
    ASSERT_TRUE(req);
    std::optional<sustest::SusMsg> m = WaitMsg(c.type);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->data.size(), 4u);
    EXPECT_EQ(m->U32(), c.id);
    EXPECT_TRUE(WaitLog(c.log)) << Log();
  }
  // What the server was asked: the serial number, and the module by name.
  for (const sustest::SusLine& l : Sus().Lines()) {
    if (l.words.size() > 1 && l.words[1] == "download") {
      EXPECT_EQ(l.Field("sn"), "20260101");
    }
    if (l.words.size() > 1 && l.words[1] == "module") {
      EXPECT_EQ(l.Field("sn"), "20260101");
      EXPECT_EQ(l.Field("name"), "kernel.bin");
    }
  }
}

TEST_F(ConnectSusQuery, ServerErrorTexts) {
  const struct {
    uint32_t id;
    const char* text;
  } cases[] = {
      {21003, "终端磁盘异常!"},
      {22001, "操作超时!"},
      {22006, "服务器中无此设备的版本，请稍后再试!"},
      {23036, "OEM标识不匹配!"},
      {24006, "版本文件不合法（不存在或大型不匹配）"},
      {24007, "移动版本文件失败!"},
      {0, "未知错误"},
      {22008, "未知错误"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetSusErrorDesc(c.id), c.text) << c.id;
}

}  // namespace
