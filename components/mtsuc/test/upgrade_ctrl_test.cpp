// The upgrade controller's runs on the bus: checks, first and incremental
// downloads, pauses, resumption from the state file, the error mappings
// and the server's unsafe names, with a scripted connection in the place of
// the connection library.

#include <gtest/gtest.h>

#include <cstring>

#include "mtblock/mtblock.h"
#include "mtmsg/msgnames.h"
#include "mtservicetest/service_fixture.h"
#include "upgrade/upgrade_ctrl.h"
#include "upgrade/upgrade_files.h"
#include "upgrade_fixture.h"

namespace {

using upgradetest::Bool;
using upgradetest::ModuleListXml;
using upgradetest::ModuleRow;
using upgradetest::U32;
using upgradetest::UpgradeFixture;

// Drives the upgrade controller through whole runs: commands go in over the bus, the fixture plays
// the connection's answers, and the tests check the controller's state, its notifications, the
// calls made on the connection and the saved state file. ServerStates and DownloadInfos hand over
// the reports since their last call, so a test must take earlier ones before it counts new ones.
// The recorded connection calls, in contrast, add up over a fixture's life. Table tests build a
// new fixture for each row.
uint32_t CtrlState() { return CMtUpgradeCtrl::GetInstance()->GetState(); }

TUpgradeState ReadState(const std::string& path) {
  TUpgradeState s;
  // A failed read is recorded but does not stop the test, which then goes on with a default state.
  EXPECT_EQ(ReadUpgradeStateFile(path, s), EmStateFileResult::kRead) << path;
  return s;
}

// The end of a run: state 5, the connection closed, its reset reported.
void ExpectRunEnded(UpgradeFixture& fx) {
  // Compares all reports not yet taken, so a caller must have taken the 2 and 3 of the connecting
  // phase before.
  EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{5});
  ASSERT_FALSE(fx.Sus().Calls("close").empty());
  // Plays the connection's reset, which the controller gets as an event of its own after the close
  // call; idle is checked only after it.
  fx.Closed();
  fx.Svc().Prepone(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  EXPECT_EQ(CtrlState(), emUpgradeIdle);
}

TEST(UpgradeCheck, ReportsTheRecommendedVersion) {
  struct Case {
    const char* current;
    const char* recommended;
    bool isGetRecommend;
  };
  const Case cases[] = {
      {"5.0.1.2", "5.0.1", false},  // the current text begins with the recommended one
      {"5.0.1.2", "5.0.2", true},
      {"5.0.1.2", "", false},
      {"", "5.0.2", true},
  };
  for (const Case& c : cases) {
    UpgradeFixture fx;
    fx.Check(0, c.current);
    // State 2 is reported while connecting and 3 once connected; only then is the recommended
    // version asked for, and exactly once.
    EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{2});
    EXPECT_EQ(CtrlState(), emUpgradeConnecting);
    fx.Connected();
    EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{3});
    EXPECT_EQ(fx.Sus().Calls("optimal").size(), 1u);
    EXPECT_EQ(CtrlState(), emUpgradeGetRecommend);
    TSusVerInfo ver = UpgradeFixture::Version(7, c.recommended, "full.bin", 4096);
    // Level 2 of the connection's record must arrive as emUpgradeLevelNormal in the notification
    // below.
    ver.m_emVerLevel = 2;
    fx.Recommend(ver);
    // The check itself succeeds with 0 even when no upgrade is offered; the difference lies only
    // in the flag of the version information, which lists the version either way.
    fx.Svc().Expect(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(0));
    mt::TMTUpgradeVersionInfoList want;
    want.set_is_get_recommend(c.isGetRecommend);
    mt::TMTUpgradeVersionInfo* v = want.add_ver_list();
    v->set_ver_id(7);
    v->set_oem_mark("quorvan");
    v->set_dev_type("SKY X500");
    v->set_ver_level(mt::emUpgradeLevelNormal);
    v->set_soft_ver(c.recommended);
    v->set_ver_notes("fixes");
    v->set_size(4096);
    v->set_file_name("full.bin");
    fx.Svc().Expect(ev::Ev_MT_UpgradeVersionInfo_Ntf).With(want);
    fx.Svc().ExpectNothingElse();
    EXPECT_EQ(CtrlState(), emUpgradeRecommendOk) << "waits connected for the download command";
    EXPECT_TRUE(fx.Sus().Calls("close").empty());
  }
}

// The port of the command, else the stored one, is only logged: the
// connection goes to the server's own port (the library's).
TEST(UpgradeCheck, LogsThePortOfTheCommandElseOfTheStore) {
  struct Case {
    uint32_t cmdPort;
    int storedPort;  // -1: emMt_Cfg_SUS not written
    int logged;
  };
  // A command port of 5000 wins over the stored 64000, a command port of 0 falls back to the
  // store, and with neither the logged port is 0.
  const Case cases[] = {{5000, 64000, 5000}, {0, 64000, 64000}, {0, -1, 0}};
  for (const Case& c : cases) {
    UpgradeFixture fx;
    if (c.storedPort >= 0) {
      mt::TMtSUSAddr sus;
      sus.set_port(static_cast<uint32_t>(c.storedPort));
      mtservicetest::WriteRecord("emMt_Cfg_SUS", sus);
    }
    fx.Check(c.cmdPort);
    // The space after the number pins its end: without it, 5000 would also match a logged 50001.
    EXPECT_EQ(fx.LogCount("[CMtUpgradeHandler::OnCheckUpgradeCmd] ptInfo->mutable_server_info()->port() = " +
                          std::to_string(c.logged) + " "),
              1u)
        << c.cmdPort;
    ASSERT_EQ(fx.Sus().Calls("init").size(), 1u);
    EXPECT_EQ(fx.Sus().conn.dwSusIp, 0x0100007fu);
    EXPECT_STREQ(fx.Sus().dev.achOemMark, "quorvan") << "an empty OEM mark";
    EXPECT_STREQ(fx.Sus().dev.achE164, "0512110000001");
    EXPECT_EQ(fx.Sus().dev.dwDevIp, 0x0100000au) << "byte order reversed";
  }
}

// The reports of the first check are taken before the second is sent, so the final
// ExpectNothingElse shows that the refused command notified nothing. The running check keeps its
// state and its single init call.
TEST(UpgradeCheck, ASecondCheckDuringARunChangesNothing) {
  UpgradeFixture fx;
  fx.ExpectError("Upgrade is running!!!");
  fx.Check();
  fx.Connected();
  (void)fx.ServerStates();
  fx.Check();
  EXPECT_EQ(fx.LogCount("Upgrade is running!!!"), 1u);
  EXPECT_EQ(fx.Sus().Calls("init").size(), 1u);
  EXPECT_EQ(CtrlState(), emUpgradeGetRecommend);
  fx.Svc().ExpectNothingElse();
}

// A connection that never came up ends differently from a run that did: only state 2 is reported,
// without a closing 5, and the controller is idle at once. That is why ExpectRunEnded is not used
// here.
TEST(UpgradeCheck, AFailedConnectionReportsError4AndSwitchesAutoUpgradeOff) {
  UpgradeFixture fx;
  fx.ExpectError("connect server failed");
  mtservicetest::WriteRecord("emHD_Rt_AutoUpgrade", Bool(true));
  fx.Check();
  fx.Connected(false);
  EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{2});
  fx.Svc().Expect(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(120000004));
  fx.Svc().ExpectNothingElse();
  // The record was written as true before the check, so false here can only come from the failed
  // run.
  EXPECT_FALSE(mtservicetest::ReadRecord<mt::TBOOL32>("emHD_Rt_AutoUpgrade").value());
  EXPECT_EQ(CtrlState(), emUpgradeIdle);
}

TEST(UpgradeCheck, RefusalsAndBadRecordsEndTheRun) {
  struct Case {
    const char* what;
    uint32_t susErr;  // 0: a version record of the wrong length
    uint32_t want;
  };
  // Known connection errors map to their own result numbers; an unlisted one, like a record of the
  // wrong length, gives the plain 120000000.
  const Case cases[] = {
      {"no version", 22006, 120000016}, {"oem", 23036, 120000017}, {"full", 22000, 120000012},
      {"unknown id", 99999, 120000000}, {"record length", 0, 120000000},
  };
  for (const Case& c : cases) {
    UpgradeFixture fx;
    fx.ExpectError("mismatching message body len");
    fx.Check();
    fx.Connected();
    (void)fx.ServerStates();
    if (c.susErr == 0) {
      const TSusVerInfo ver = UpgradeFixture::Version(7, "5.0.2");
      // One byte short, with otherwise good contents, so the length alone must cause the refusal.
      fx.RecommendRaw(&ver, sizeof ver - 1);
    } else {
      fx.RecommendErr(c.susErr);
    }
    fx.Svc().Expect(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(c.want));
    ExpectRunEnded(fx);
    fx.Svc().ExpectNothingElse();
  }
}

// Cancels after the recommendation has arrived, when the controller would otherwise stay connected
// and wait for the download command.
TEST(UpgradeCheck, CancelEndsARunningCheck) {
  UpgradeFixture fx;
  fx.CheckUntilRecommended();
  fx.Svc().Send(ev::Ev_MT_CancelCheckUpgrade_Cmd);
  fx.Bus().RunUntilIdle();
  ExpectRunEnded(fx);
}

// The download directory holds no version.xml, so there is nothing to compare with and the version
// is fetched as one file. PrepareIncremental sets up the opposite case.
TEST(UpgradeDownload, AFirstDownloadFetchesTheWholeVersionFile) {
  UpgradeFixture fx;
  const std::string dir = fx.DownloadDir();
  fx.CheckUntilRecommended(7, "5.0.2", 1000);
  fx.StartDownload(dir, 3);  // another number: the recommended version is fetched
  const upgradetest::SusCall fetch = fx.LastFetch();
  EXPECT_EQ(fetch.what, "ver");
  EXPECT_EQ(fetch.sn, 7u);
  EXPECT_EQ(fetch.path, dir + "/full.bin");
  EXPECT_EQ(CtrlState(), emUpgradeDownloading);
  // 250 of 1000 is 25 percent, and 500 of 1000 is 50. The repeated 250 leaves the percentage as it
  // was, so three progress calls give two reports.
  fx.Progress(250, 1000);
  fx.Progress(250, 1000);  // no change: no report
  fx.Progress(500, 1000);
  const auto infos = fx.DownloadInfos();
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].errcode(), 0u);
  EXPECT_EQ(infos[0].total_percent(), 25u);
  EXPECT_EQ(infos[0].cur_percent(), 25u);
  EXPECT_EQ(infos[0].cur_file_name(), "full.bin");
  EXPECT_EQ(infos[1].total_percent(), 50u);
  // The state file is marked in progress while the transfer runs. After completion the mark is 0
  // but the version number stays, which later lets a finished download be told from an interrupted
  // one.
  EXPECT_EQ(ReadState(fx.StatePath()).tHead.bInProgress, 1u);
  fx.Fetched("the version");
  fx.Svc().Expect(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  const TUpgradeState done = ReadState(fx.StatePath());
  EXPECT_EQ(done.tHead.bInProgress, 0u);
  EXPECT_EQ(done.tHead.dwSn, 7u);
  ExpectRunEnded(fx);
  EXPECT_EQ(upgradetest::ReadFile(dir + "/full.bin"), "the version");
  fx.Svc().ExpectNothingElse();
}

// A directory that holds the previous version's list.
std::string PrepareIncremental(UpgradeFixture& fx) {
  const std::string dir = fx.DownloadDir();
  // The version.xml in the directory is what selects the incremental path, so it must exist before
  // StartDownload.
  upgradetest::WriteFile(dir + "/version.xml",
                         ModuleListXml({{"same", "1"}, {"changed", "1"}, {"removed", "1"}}));
  return dir;
}

// Against the list of PrepareIncremental, "same" is unchanged, "changed" goes from version 1 to 2,
// "added" is new and "removed" is missing. The two modules to fetch come to 100 + 300 = 400 bytes,
// the total behind the percentages and the space limit in the tests below.
const std::string kNewList =
    ModuleListXml({{"same", "1"}, {"changed", "2", "bin", 100}, {"added", "1", "lib", 300}});

// The new list is fetched first and compared with the previous one; then the differing modules
// follow one after another, each requested only when the one before it has arrived.
TEST(UpgradeDownload, ASecondDownloadFetchesOnlyChangedAndAddedModules) {
  UpgradeFixture fx;
  const std::string dir = PrepareIncremental(fx);
  fx.CheckUntilRecommended();
  fx.StartDownload(dir);
  upgradetest::SusCall fetch = fx.LastFetch();
  EXPECT_EQ(fetch.what, "module");
  EXPECT_EQ(fetch.name, "version.xml");
  EXPECT_EQ(fetch.path, dir + "/version.xml");
  EXPECT_TRUE(upgradetest::Exists(dir + "/version.bak.xml")) << "the previous list kept";
  EXPECT_EQ(CtrlState(), emUpgradeLoadXml);
  fx.Fetched(kNewList);
  fetch = fx.LastFetch();
  EXPECT_EQ(fetch.name, "changed");
  EXPECT_EQ(fetch.path, dir + "/bin/changed");
  // The two calls are the list and "changed"; "added" has to wait.
  EXPECT_EQ(fx.Sus().Calls("module").size(), 2u) << "one module at a time";
  fx.Progress(50, 100);
  fx.Fetched("c2");
  fetch = fx.LastFetch();
  EXPECT_EQ(fetch.name, "added");
  EXPECT_EQ(fetch.path, dir + "/lib/added");
  // The two record lists behave differently: a finished module leaves vecDownload, so only "added"
  // remains, while vecAction keeps all three changes. Its order is that of the previous list
  // first, then the modules new in the new list.
  const TUpgradeState mid = ReadState(fx.StatePath());
  EXPECT_EQ(mid.tHead.bInProgress, 1u);
  ASSERT_EQ(mid.vecDownload.size(), 1u);
  EXPECT_STREQ(mid.vecDownload[0].achName, "added");
  ASSERT_EQ(mid.vecAction.size(), 3u);
  EXPECT_STREQ(mid.vecAction[0].tModule.achName, "changed");
  EXPECT_EQ(mid.vecAction[0].dwAction, emModuleChanged);
  EXPECT_STREQ(mid.vecAction[1].tModule.achName, "removed");
  EXPECT_EQ(mid.vecAction[1].dwAction, emModuleRemoved);
  EXPECT_STREQ(mid.vecAction[2].tModule.achName, "added");
  EXPECT_EQ(mid.vecAction[2].dwAction, emModuleAdded);
  fx.Progress(150, 300);
  const auto infos = fx.DownloadInfos();
  ASSERT_EQ(infos.size(), 2u);
  // Percentages are rounded down: 50 of 400 is 12.5 and gives 12, and 250 of 400 is 62.5 and gives
  // 62. The total counts finished modules, while cur_percent covers the current one alone, 150 of
  // 300.
  EXPECT_EQ(infos[0].total_percent(), 12u);  // 50 of 400
  EXPECT_EQ(infos[0].cur_file_name(), "changed");
  EXPECT_EQ(infos[1].total_percent(), 62u);  // (100 + 150) of 400
  EXPECT_EQ(infos[1].cur_percent(), 50u);
  EXPECT_EQ(infos[1].cur_file_name(), "added");
  fx.Fetched("a1");
  fx.Svc().Expect(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  EXPECT_EQ(ReadState(fx.StatePath()).tHead.bInProgress, 0u);
  ExpectRunEnded(fx);
  // The three calls are the list, "changed" and "added".
  EXPECT_EQ(fx.Sus().Calls("module").size(), 3u) << "the unchanged module is not fetched";
  fx.Svc().ExpectNothingElse();
}

// A removed module is a change but needs no transfer, so both lists lead straight from the fetched
// list to completion, with the state file no longer in progress.
TEST(UpgradeDownload, ARunWithNothingToFetchEndsAsComplete) {
  const std::string lists[] = {
      ModuleListXml({{"same", "1"}, {"changed", "1"}}),                    // only a removed module
      ModuleListXml({{"same", "1"}, {"changed", "1"}, {"removed", "1"}}),  // no change at all
  };
  for (const std::string& list : lists) {
    UpgradeFixture fx;
    const std::string dir = PrepareIncremental(fx);
    fx.CheckUntilRecommended();
    fx.StartDownload(dir);
    fx.Fetched(list);
    fx.Svc().Expect(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
    EXPECT_EQ(ReadState(fx.StatePath()).tHead.bInProgress, 0u);
    ExpectRunEnded(fx);
    EXPECT_EQ(fx.Sus().Calls("module").size(), 1u) << "only the list";
    fx.Svc().ExpectNothingElse();
  }
}

TEST(UpgradeDownload, BadListsAndTooLittleSpaceEndTheRun) {
  struct Case {
    const char* what;
    std::string list;
    uint64_t freeSpace;
    uint32_t want;
  };
  // kNewList needs 400 bytes, so 399 free is refused and exactly 400 is accepted. The first two
  // rows set the free space to the maximum to keep the space check out of their result.
  const Case cases[] = {
      {"unreadable list", "<not xml", UINT64_MAX, 120000000},
      {"empty list", "<v><moudlelist/></v>", UINT64_MAX, 120000000},
      {"too little space", kNewList, 399, 120000011},
      {"exactly enough", kNewList, 400, 0},
  };
  for (const Case& c : cases) {
    UpgradeFixture fx;
    fx.ExpectError("LoadXMLDocument");
    fx.ExpectError("LoadMoudleInfoFromXmlFile");
    const std::string dir = PrepareIncremental(fx);
    fx.CheckUntilRecommended();
    fx.Sus().freeSpace = c.freeSpace;
    fx.StartDownload(dir);
    fx.Fetched(c.list);
    // The accepted row stops here with its download still running, since there is no end of a run
    // to check.
    if (c.want == 0) {
      EXPECT_EQ(fx.LastFetch().name, "changed") << c.what;
      EXPECT_EQ(CtrlState(), emUpgradeDownloading);
      continue;
    }
    // These failures arrive as a download report with an error code, not as a check result, and no
    // module is requested after the list.
    const auto infos = fx.DownloadInfos();
    ASSERT_EQ(infos.size(), 1u) << c.what;
    EXPECT_EQ(infos[0].errcode(), c.want) << c.what;
    ExpectRunEnded(fx);
    EXPECT_EQ(fx.Sus().Calls("module").size(), 1u) << c.what;
  }
}

TEST(UpgradeDownload, FetchErrorsCarryTheUpgradeErrorNumber) {
  struct Case {
    uint32_t susErr;
    uint32_t want;
  };
  // Here the reports carry the short number: 22006 gives 16, while the same error during a check
  // gives 120000016. The unlisted 12345 gives 0.
  const Case cases[] = {{22006, 16}, {21003, 11}, {22001, 13}, {22005, 15}, {12345, 0}};
  for (const Case& c : cases) {
    UpgradeFixture fx;
    fx.CheckUntilRecommended();
    fx.StartDownload(fx.DownloadDir());
    fx.FetchErr(c.susErr);
    // The error state lasts until the connection's reset is reported; only then does
    // ExpectRunEnded find the controller idle.
    EXPECT_EQ(CtrlState(), emUpgradeDownloadErr);
    const auto infos = fx.DownloadInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].errcode(), c.want) << c.susErr;
    ExpectRunEnded(fx);
  }
}

// The run fails before anything is requested from the server, and the connection is still closed
// in the usual way.
TEST(UpgradeDownload, AMissingDirectoryReportsError2) {
  UpgradeFixture fx;
  fx.ExpectError("Invalid file path");
  fx.CheckUntilRecommended();
  fx.StartDownload(fx.Base() + "/missing");
  const auto infos = fx.DownloadInfos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].errcode(), 120000002u);
  ExpectRunEnded(fx);
  EXPECT_TRUE(fx.Sus().Calls("ver").empty());
}

TEST(UpgradeDownload, ServerNamesNeverLeaveTheDownloadDirectory) {
  struct Case {
    ModuleRow row;
    const char* wantPath;  // below the directory; null: refused
  };
  // Directory and name come from the server's list and are joined below the download directory.
  // "/etc" with "x" becomes the directory's own /etc/x; a parent step, a slash inside a name or an
  // empty name is refused.
  const Case cases[] = {
      {{"x", "1", "/etc", 10, "1"}, "/etc/x"},  // absolute: placed below the directory
      {{"x", "1", "../", 10, ""}, nullptr},
      {{"..", "1", "bin", 10, ""}, nullptr},
      {{"a/b", "1", "bin", 10, ""}, nullptr},
      {{"", "1", "bin", 10, ""}, nullptr},
      {{"x", "1", "/" + std::string(240, 'p'), 10, "1"}, nullptr},  // longer than 255: refused, not cut
  };
  for (const Case& c : cases) {
    UpgradeFixture fx;
    fx.ExpectError("refused module name");
    const std::string dir = PrepareIncremental(fx);
    fx.CheckUntilRecommended();
    fx.StartDownload(dir);
    // The three known modules match the previous list, so the row's module is the only one left to
    // fetch and a request can only be for it.
    fx.Fetched(ModuleListXml({{"same", "1"}, {"changed", "1"}, {"removed", "1"}, c.row}));
    if (c.wantPath != nullptr) {
      EXPECT_EQ(fx.LastFetch().path, dir + c.wantPath);
      fx.Fetched("inside");
      EXPECT_EQ(upgradetest::ReadFile(dir + c.wantPath), "inside");
      fx.Svc().Expect(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
      ExpectRunEnded(fx);
      continue;
    }
    // The single call is the list. One refused name ends the whole run with 120000000; the module
    // is not just skipped.
    EXPECT_EQ(fx.Sus().Calls("module").size(), 1u) << "nothing requested for " << c.row.name << c.row.path;
    const auto infos = fx.DownloadInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].errcode(), 120000000u);
    ExpectRunEnded(fx);
  }
}

TEST(UpgradeDownload, AVersionFileNameWithAPathIsRefused) {
  UpgradeFixture fx;
  fx.ExpectError("refused file name");
  const std::string dir = fx.DownloadDir();
  // Played step by step, to put a file name of the test's own choice into the version record.
  fx.Check();
  fx.Connected();
  fx.Recommend(UpgradeFixture::Version(7, "5.0.2", "../evil.bin"));
  fx.StartDownload(dir);
  EXPECT_TRUE(fx.Sus().Calls("ver").empty());
  const auto infos = fx.DownloadInfos();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].errcode(), 120000000u);
}

// Loses the connection while the second module is on its way, then runs a new check and download
// in the same directory. The state file must bring back both what is left to fetch and what is
// already done.
TEST(UpgradeDownload, ALostConnectionResumesFromTheStateFile) {
  UpgradeFixture fx;
  const std::string dir = PrepareIncremental(fx);
  fx.CheckUntilRecommended();
  fx.StartDownload(dir);
  fx.Fetched(kNewList);
  fx.Fetched("c2");  // "changed" done, "added" requested
  fx.Progress(100, 300);
  (void)fx.DownloadInfos();
  fx.Connected(false);  // lost in state 8
  fx.Svc().Expect(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  EXPECT_EQ(CtrlState(), emUpgradeIdle);
  const TUpgradeState saved = ReadState(fx.StatePath());
  // Unlike a completed run, a lost one leaves the in-progress mark set and names the module that
  // was being fetched.
  EXPECT_EQ(saved.tHead.bInProgress, 1u);
  EXPECT_STREQ(saved.tHead.tCurModule.achName, "added");

  // The calls of both runs add up in one record, so the second run is measured against this count.
  const size_t modulesBefore = fx.Sus().Calls("module").size();
  fx.CheckUntilRecommended();
  fx.StartDownload(dir);
  const auto modules = fx.Sus().Calls("module");
  ASSERT_EQ(modules.size(), modulesBefore + 1);
  EXPECT_EQ(modules.back().name, "added") << "continues without fetching version.xml again";
  fx.Progress(300, 300);
  const auto infos = fx.DownloadInfos();
  ASSERT_EQ(infos.size(), 1u);
  // The 100 bytes of "changed" and the 300 of "added" make 400 of 400. If the module finished
  // before the loss were left out of the bytes done, this would be 75.
  EXPECT_EQ(infos[0].total_percent(), 100u) << "the finished module still counts";
  fx.Fetched("a1");
  fx.Svc().Expect(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  ExpectRunEnded(fx);
  fx.Svc().ExpectNothingElse();
}

TEST(UpgradeDownload, StateFilesThatCannotBeResumedStartAfresh) {
  struct Case {
    const char* what;
    uint32_t sn;
    uint32_t inProgress;
    bool records;
  };
  // Resuming needs three things at once: the recommended version number, here 7, the in-progress
  // mark, and at least one module left to fetch. Each row breaks one of them.
  const Case cases[] = {
      {"another version", 8, 1, true},
      {"a completed download", 7, 0, true},
      {"nothing left to fetch", 7, 1, false},
  };
  for (const Case& c : cases) {
    UpgradeFixture fx;
    const std::string dir = fx.DownloadDir();
    TUpgradeState saved;
    saved.tHead.bInProgress = c.inProgress;
    saved.tHead.dwSn = c.sn;
    if (c.records) {
      saved.vecDownload.resize(1);
      std::snprintf(saved.vecDownload[0].achName, sizeof saved.vecDownload[0].achName, "stale");
      saved.vecAction.push_back({saved.vecDownload[0], emModuleAdded});
    }
    (void)mtMakeDirs(fx.StatePath().substr(0, fx.StatePath().rfind('/')).c_str());
    ASSERT_TRUE(WriteUpgradeStateFile(fx.StatePath(), saved));
    fx.CheckUntilRecommended(7);
    fx.StartDownload(dir);
    // A whole-file fetch shows the fresh start, as this directory has no version.xml. A request
    // for a module would mean that the stale record had been used.
    EXPECT_EQ(fx.LastFetch().what, "ver") << c.what << ": a fresh download of version 7";
    EXPECT_TRUE(fx.Sus().Calls("module").empty()) << c.what;
    EXPECT_EQ(CtrlState(), emUpgradeDownloading) << c.what;
  }
}

// A pause is a closed connection with the state file left in progress. When the conference ends,
// the controller connects again by itself and continues once the version is recommended, without a
// new check or download command from the user.
TEST(UpgradeDownload, AConferencePausesAndItsEndContinuesWithoutANewResult) {
  UpgradeFixture fx;
  const std::string dir = PrepareIncremental(fx);
  fx.CheckUntilRecommended();
  fx.StartDownload(dir);
  fx.Fetched(kNewList);
  ASSERT_EQ(fx.LastFetch().name, "changed");
  fx.Svc().Send(ev::Ev_MT_IsPausedDownload_Ntf, Bool(true));
  fx.Bus().RunUntilIdle();
  EXPECT_EQ(fx.ServerStates(), std::vector<uint32_t>{5});
  fx.Closed();
  fx.Svc().Expect(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  EXPECT_EQ(ReadState(fx.StatePath()).tHead.bInProgress, 1u);

  fx.Svc().Send(ev::Ev_MT_IsPausedDownload_Ntf, Bool(false));
  fx.Bus().RunUntilIdle();
  // The second init comes from the end of the pause alone, as no check command was sent in
  // between.
  EXPECT_EQ(fx.Sus().Calls("init").size(), 2u);
  EXPECT_EQ(fx.Sus().conn.dwSusIp, 0x0100007fu) << "the paused run's records";
  fx.Connected();
  EXPECT_EQ(fx.ServerStates(), (std::vector<uint32_t>{2, 3}));
  fx.Recommend(UpgradeFixture::Version(7, "5.0.2"));
  EXPECT_EQ(fx.LastFetch().name, "changed");
  // The three calls are the list, "changed" before the pause and "changed" again after it, because
  // it had not arrived when the connection was closed.
  EXPECT_EQ(fx.Sus().Calls("module").size(), 3u) << "the list is not fetched again";
  fx.Svc().ExpectNothingElse();  // no new result, no new version information
  fx.Fetched("c2");
  fx.Fetched("a1");
  fx.Svc().Expect(ev::Ev_MT_UpgradeFileDownloadOk_Ntf);
  ExpectRunEnded(fx);
}

// The same pause during a whole-file download, ended by the resume command instead of the
// conference's end. With no module list involved, the version file itself is requested a second
// time.
TEST(UpgradeDownload, AResumeRequestEndsAPauseLikeTheConferenceEnd) {
  UpgradeFixture fx;
  fx.CheckUntilRecommended();
  fx.StartDownload(fx.DownloadDir());
  fx.Progress(100, 1000);
  (void)fx.DownloadInfos();
  fx.Svc().Send(ev::Ev_MT_IsPausedDownload_Ntf, Bool(true));
  fx.Bus().RunUntilIdle();
  fx.Closed();
  // Both the disconnect notification and the state reports of the pause are taken here, before the
  // resume adds its own.
  fx.Svc().Prepone(ev::Ev_MT_UpgradeDisconnectServer_Ntf);
  (void)fx.ServerStates();
  mt::TS32 reason;
  reason.set_value(1);
  fx.Svc().Send(ev::Ev_MT_ResumeUpgrade_Cmd, reason);
  fx.Bus().RunUntilIdle();
  ASSERT_EQ(fx.Sus().Calls("init").size(), 2u);
  fx.Connected();
  fx.Recommend(UpgradeFixture::Version(7, "5.0.2"));
  const auto fetches = fx.Sus().Calls("ver");
  ASSERT_EQ(fetches.size(), 2u) << "the whole version file again, from where the state file says";
  fx.Progress(600, 1000);
  const auto infos = fx.DownloadInfos();
  ASSERT_EQ(infos.size(), 1u);
  // 600 of 1000: the percentage is still measured against the whole file after the resume.
  EXPECT_EQ(infos[0].total_percent(), 60u);
  fx.Svc().ExpectNone(ev::Ev_MT_CheckUpgradeResult_Ntf);
}

TEST(UpgradeDownload, CancelEndsTheDownload) {
  UpgradeFixture fx;
  fx.CheckUntilRecommended();
  fx.StartDownload(fx.DownloadDir());
  fx.Svc().Send(ev::Ev_MT_CancelDownloadUpgradeFile_Cmd);
  fx.Bus().RunUntilIdle();
  // Idle already before the connection reports its reset, which ExpectRunEnded plays only
  // afterwards; a failed fetch, in contrast, stays in its error state until then.
  EXPECT_EQ(CtrlState(), emUpgradeIdle);
  ExpectRunEnded(fx);
}

}  // namespace
