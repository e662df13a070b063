// The upgrade files: module lists, save paths below the download
// directory, and the state file's format, its short and foreign forms.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "upgrade/upgrade_files.h"
#include "upgrade_fixture.h"
#include "zurtest/task_stack.h"
#include "zurtest/temp_dir.h"

namespace {

using upgradetest::ReadFile;
using upgradetest::WriteFile;

TUpgradeModuleInfo Module(const char* name, const char* path, uint32_t pathType = 0, uint32_t size = 10) {
  TUpgradeModuleInfo m{};
  std::snprintf(m.achName, sizeof m.achName, "%s", name);
  std::snprintf(m.achVersion, sizeof m.achVersion, "1.0");
  std::snprintf(m.achPath, sizeof m.achPath, "%s", path);
  m.dwPathType = pathType;
  m.dwSize = size;
  return m;
}

TEST(UpgradeModuleList, ReadsEveryFieldOfEveryModuleInOrder) {
  const char* xml =
      "<anyroot><other/><moudlelist>"
      "<module><name>app</name><type>3</type><version>5.0.2</version><path type=\"1\">/opt/app</path>"
      "<size>1234</size><name>ignored</name></module>"
      "<anything><name>lib.so</name><path>lib/</path></anything>"
      "<empty/>"
      "</moudlelist><moudlelist><m><name>second list</name></m></moudlelist></anyroot>";
  std::vector<TUpgradeModuleInfo> list;
  ASSERT_EQ(ParseModuleList(xml, list), EmModuleListResult::kOk);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0].achName, "app") << "only the first element of a name counts";
  EXPECT_EQ(list[0].dwType, 3u);
  EXPECT_STREQ(list[0].achVersion, "5.0.2");
  EXPECT_STREQ(list[0].achPath, "/opt/app/");
  EXPECT_EQ(list[0].dwPathType, 1u);
  EXPECT_EQ(list[0].dwSize, 1234u);
  EXPECT_STREQ(list[1].achName, "lib.so");
  EXPECT_STREQ(list[1].achPath, "lib/") << "bin and bin/ give the same record";
  EXPECT_EQ(list[1].dwPathType, 0u) << "no type attribute: relative";
  EXPECT_EQ(list[1].dwSize, 0u);
  const TUpgradeModuleInfo zero{};
  EXPECT_EQ(std::memcmp(&list[2], &zero, sizeof zero), 0) << "a module without children is all zero";
}

TEST(UpgradeModuleList, RefusesDocumentsWithoutModules) {
  struct Case {
    const char* xml;
    EmModuleListResult want;
  };
  const Case cases[] = {
      {"", EmModuleListResult::kUnreadable},
      {"<a><b></a>", EmModuleListResult::kUnreadable},
      {"<root/>", EmModuleListResult::kNoModules},
      {"<root><list><m/></list></root>", EmModuleListResult::kNoModules},
      {"<root><moudlelist/></root>", EmModuleListResult::kNoModules},
      {"<root><moudlelist>text only</moudlelist></root>", EmModuleListResult::kNoModules},
      {"<moudlelist><m/></moudlelist>", EmModuleListResult::kNoModules},  // the root itself does not count
  };
  for (const Case& c : cases) {
    std::vector<TUpgradeModuleInfo> list;
    EXPECT_EQ(ParseModuleList(c.xml, list), c.want) << c.xml;
    EXPECT_TRUE(list.empty()) << c.xml;
  }
}

TEST(UpgradeModuleList, CutsLongFieldsAndReadsNumbersAsDecimal) {
  const std::string longName(300, 'n');
  const std::string longPath(300, 'p');
  struct Case {
    std::string size;
    uint32_t want;
  };
  const Case sizes[] = {{"17", 17}, {"abc", 0}, {"-1", 0xFFFFFFFFu}, {"12abc", 12}, {"", 0}};
  for (const Case& c : sizes) {
    const std::string xml = "<r><moudlelist><m><name>" + longName + "</name><version>" + std::string(40, 'v') +
                            "</version><path>" + longPath + "</path><size>" + c.size + "</size></m></moudlelist></r>";
    std::vector<TUpgradeModuleInfo> list;
    ASSERT_EQ(ParseModuleList(xml.c_str(), list), EmModuleListResult::kOk);
    EXPECT_EQ(list[0].dwSize, c.want) << c.size;
    EXPECT_EQ(std::strlen(list[0].achName), 127u);
    EXPECT_EQ(std::strlen(list[0].achVersion), 31u);
    EXPECT_EQ(std::strlen(list[0].achPath), 255u);
    EXPECT_EQ(list[0].achPath[254], '/') << "cut so that the slash and the zero fit";
  }
}

TEST(UpgradeModuleList, EmptyPathTextGivesSlash) {
  std::vector<TUpgradeModuleInfo> list;
  ASSERT_EQ(ParseModuleList("<r><moudlelist><m><name>x</name><path/></m></moudlelist></r>", list),
            EmModuleListResult::kOk);
  EXPECT_STREQ(list[0].achPath, "/");
}

TEST(UpgradeModuleList, LoadsFromAFileAndRefusesAMissingOne) {
  zurtest::TempDir dir;
  const std::string path = dir.path() + "/version.xml";
  WriteFile(path, upgradetest::ModuleListXml({{"a", "1"}, {"b", "2"}}));
  std::vector<TUpgradeModuleInfo> list;
  EXPECT_EQ(LoadModuleListFile(path.c_str(), list), EmModuleListResult::kOk);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(LoadModuleListFile((dir.path() + "/none.xml").c_str(), list), EmModuleListResult::kUnreadable);
  EXPECT_EQ(list.size(), 2u);
}

std::string Repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out.append(piece);
  return out;
}

// The server's version.xml is read on the upgrade task's stack: a list
// nested, attributed or sized beyond the XML pre-scan's bounds is unreadable
// there (and a file of it too), without overflowing the stack or stalling
// the task; an ordinary list, with any line ends, still reads.
TEST(UpgradeModuleList, ListsBeyondTheBoundsAreRefusedOnTheUpgradeTaskStack) {
  std::string attributes = "<r><moudlelist><module";
  for (int i = 0; i < 90000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "><name>a</name></module></moudlelist></r>";
  const std::string module = "<module><name>a</name><version>1</version></module>";
  struct Case {
    const char* label;
    std::string xml;
    EmModuleListResult want;
  };
  const Case cases[] = {
      {"1,000 nested elements", "<r><moudlelist>" + Repeat("<m>", 1000) + Repeat("</m>", 1000) + "</moudlelist></r>",
       EmModuleListResult::kUnreadable},
      {"stray end tags before deep nesting",
       Repeat("</m>", 1000) + "<r><moudlelist>" + Repeat("<m>", 1100) + Repeat("</m>", 1100) + "</moudlelist></r>",
       EmModuleListResult::kUnreadable},
      {"90,000 attributes on one module", attributes, EmModuleListResult::kUnreadable},
      {"larger than the cap", "<r><moudlelist>" + module + std::string(kModuleListMaxBytes, ' ') + "</moudlelist></r>",
       EmModuleListResult::kUnreadable},
      {"an ordinary list with CR LF line ends", "<r>\r\n<moudlelist>\r\n" + module + "\r\n</moudlelist>\r\n</r>\r\n",
       EmModuleListResult::kOk},
  };
  zurtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir.path() + "/version.xml";
    WriteFile(path, c.xml);
    EmModuleListResult fromText = EmModuleListResult::kOk;
    EmModuleListResult fromFile = EmModuleListResult::kOk;
    std::string printed = "-";
    const auto start = std::chrono::steady_clock::now();
    zurtest::RunOnTaskStack(MtAppRow(kMtUpgradeApp).stackSize, [&] {
      std::vector<TUpgradeModuleInfo> list;
      fromText = ParseModuleList(c.xml.c_str(), list);
      list.clear();
      fromFile = LoadModuleListFile(path.c_str(), list);
      printed = PrintModuleListFile(path.c_str());
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(fromText, c.want);
    EXPECT_EQ(fromFile, c.want);
    EXPECT_EQ(printed.empty(), c.want != EmModuleListResult::kOk);
  }
}

TEST(UpgradeSavePath, StaysInsideTheDownloadDirectory) {
  const std::string dir = "/dl/";
  struct Case {
    const char* name;
    const char* path;
    uint32_t pathType;
    const char* want;  // null: refused
  };
  const Case cases[] = {
      {"app", "bin/", 0, "/dl/bin/app"},
      {"app", "/", 0, "/dl/app"},
      {"app", "/etc/", 1, "/dl/etc/app"},      // absolute: placed below the directory
      {"app", "//etc//x/", 5, "/dl/etc/x/app"},
      {"app", "../", 0, nullptr},
      {"app", "bin/../../", 0, nullptr},
      {"app", "/etc/../", 1, nullptr},
      {"app", "./", 0, nullptr},
      {"../x", "/", 0, nullptr},
      {"..", "/", 0, nullptr},
      {".", "/", 0, nullptr},
      {"a/b", "/", 0, nullptr},
      {"", "/", 0, nullptr},
      {"a\nb", "/", 0, nullptr},
      {"x", "bi\tn/", 0, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    const bool ok = MakeModuleSavePath(dir, Module(c.name, c.path, c.pathType), out);
    if (c.want == nullptr) {
      EXPECT_FALSE(ok) << c.name << " " << c.path;
      EXPECT_EQ(out, "untouched");
    } else {
      EXPECT_TRUE(ok) << c.name << " " << c.path;
      EXPECT_EQ(out, c.want);
    }
  }
}

TEST(UpgradeSavePath, RefusesPathsLongerThan255InsteadOfCutting) {
  const std::string dir = "/dl/";
  std::string out;
  const std::string fits(255 - dir.size() - 4 - 1, 'p');  // dir + fits + "/" + "name" = 255
  EXPECT_TRUE(MakeModuleSavePath(dir, Module("name", (fits + "/").c_str()), out));
  EXPECT_EQ(out.size(), 255u);
  EXPECT_FALSE(MakeModuleSavePath(dir, Module("name", (fits + "p/").c_str()), out));
}

TUpgradeState SampleState(uint32_t sn, size_t downloads, size_t actions) {
  TUpgradeState s;
  s.tHead.bInProgress = 1;
  s.tHead.dwSn = sn;
  s.tHead.bDownloadFullVer = 0;
  std::memset(s.tHead.abyReserved, 0xAB, sizeof s.tHead.abyReserved);
  s.tHead.dwTotalSize = 300;
  s.tHead.dwDownloadedSize = 100;
  s.tHead.tCurModule = Module("cur", "bin/");
  for (size_t i = 0; i < downloads; ++i) s.vecDownload.push_back(Module(("d" + std::to_string(i)).c_str(), "bin/"));
  for (size_t i = 0; i < actions; ++i) s.vecAction.push_back({Module(("a" + std::to_string(i)).c_str(), "/"), 2});
  return s;
}

TEST(UpgradeStateFile, RoundTripsWithTheFixedLayout) {
  zurtest::TempDir dir;
  const std::string path = dir.path() + "/upgrade.stat";
  const TUpgradeState s = SampleState(7, 2, 3);
  ASSERT_TRUE(WriteUpgradeStateFile(path, s));
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 460u + 2 * 428u + 3 * 432u);
  uint16_t counts[2];
  std::memcpy(counts, bytes.data() + 456, sizeof counts);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(bytes.substr(12, 8), std::string(8, '\0')) << "the reserved bytes are written as zero";
  EXPECT_EQ(std::string(bytes.data() + 460 + 4), "d0") << "the first record's name at its offset";
  TUpgradeState back;
  ASSERT_EQ(ReadUpgradeStateFile(path, back), EmStateFileResult::kRead);
  EXPECT_EQ(back.tHead.dwSn, 7u);
  EXPECT_EQ(back.tHead.dwDownloadedSize, 100u);
  EXPECT_STREQ(back.tHead.tCurModule.achName, "cur");
  ASSERT_EQ(back.vecDownload.size(), 2u);
  EXPECT_STREQ(back.vecDownload[1].achName, "d1");
  ASSERT_EQ(back.vecAction.size(), 3u);
  EXPECT_STREQ(back.vecAction[2].tModule.achName, "a2");
  EXPECT_EQ(back.vecAction[2].dwAction, 2u);
}

TEST(UpgradeStateFile, AShorterStateLeavesNoOldTail) {
  zurtest::TempDir dir;
  const std::string path = dir.path() + "/upgrade.stat";
  ASSERT_TRUE(WriteUpgradeStateFile(path, SampleState(7, 5, 5)));
  ASSERT_TRUE(WriteUpgradeStateFile(path, SampleState(7, 1, 0)));
  EXPECT_EQ(ReadFile(path).size(), 460u + 428u);
}

TEST(UpgradeStateFile, ShortOrMissingFilesHoldNoState) {
  zurtest::TempDir dir;
  const std::string path = dir.path() + "/upgrade.stat";
  TUpgradeState back = SampleState(9, 1, 1);
  EXPECT_EQ(ReadUpgradeStateFile(path, back), EmStateFileResult::kOpenFailed);
  const std::string full = EncodeUpgradeState(SampleState(7, 2, 2));
  const size_t cuts[] = {0, 10, 459, 460, full.size() - 1};
  for (size_t cut : cuts) {
    WriteFile(path, full.substr(0, cut));
    EXPECT_EQ(ReadUpgradeStateFile(path, back), EmStateFileResult::kNoState) << cut;
    EXPECT_EQ(back.tHead.dwSn, 9u) << "nothing taken from a short file, cut at " << cut;
  }
  // A head that counts no records is complete at 460 bytes.
  WriteFile(path, EncodeUpgradeState(SampleState(7, 0, 0)));
  EXPECT_EQ(ReadUpgradeStateFile(path, back), EmStateFileResult::kRead);
  EXPECT_TRUE(back.vecDownload.empty());
}

TEST(UpgradeStateFile, TextsOfAForeignFileEndInsideTheirFields) {
  std::string bytes(460 + 428, '\xff');
  uint16_t counts[2] = {1, 0};
  std::memcpy(bytes.data() + 456, counts, sizeof counts);
  TUpgradeState back;
  ASSERT_TRUE(DecodeUpgradeState(bytes.data(), bytes.size(), back));
  EXPECT_EQ(std::strlen(back.vecDownload[0].achName), 127u);
  EXPECT_EQ(std::strlen(back.tHead.tCurModule.achPath), 255u);
}

}  // namespace
