// The configuration service end to end: its load at start, its reports, set
// commands, restore, export and import, on the real bus with a real data
// store and a real database file (looked into with the sqlite3 tool).

#include <google/protobuf/message.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cfg_db.h"
#include "cfg_keytable.h"
#include "cfg_service_util.h"
#include "debug_cfg.h"
#include "default_cfg.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using cfg_test::CfgServiceTest;
using cfg_test::Hex;
using cfg_test::Sqlite;
using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

std::string Encoded(const google::protobuf::Message& record) { return record.SerializeAsString(); }

mt::TAdjustAecParamCfg AecOff() {
  mt::TAdjustAecParamCfg aec;
  aec.set_baudo(false);
  aec.set_val(7);
  aec.set_benable(false);
  aec.set_manualval(3);
  return aec;
}

bool IsDebugKey(const std::string& key) {
  for (const char* k : MtDbgCfgKeys()) {
    if (key == k) return true;
  }
  return false;
}

// ---- start ----------------------------------------------------------------------------

TEST_F(CfgServiceTest, FirstStartStoresEveryDefaultAndLoadsTheDataStore) {
  Start();
  ASSERT_TRUE(std::filesystem::exists(DbPath()));
  EXPECT_EQ(cfg_test::FileMode(DbPath()), 0600u);
  size_t withDefault = 0;
  for (const TCfgKeyMsgRow& row : CfgKeyMsgRows()) {
    const google::protobuf::Message* def = CDefaultCfgMgr::FindDefaultCfg(row.key);
    std::string ds;
    const bool inStore = DsBytes(row.key, ds);
    if (def != nullptr) {
      ++withDefault;
      EXPECT_EQ(DbHex(row.key), Hex(Encoded(*def))) << row.key;
      // The data store keeps no empty value: a reader of such a key keeps
      // its empty record, which is the default all the same.
      if (!IsDebugKey(row.key) && def->ByteSizeLong() > 0) {
        ASSERT_TRUE(inStore) << row.key;
        EXPECT_EQ(Hex(ds), Hex(Encoded(*def))) << row.key;
      }
    } else {
      EXPECT_EQ(DbHex(row.key), "") << row.key;
      if (!IsDebugKey(row.key)) {
        EXPECT_FALSE(inStore) << row.key;  // only the debug configuration writes these
      }
    }
  }
  EXPECT_GT(withDefault, 200u);
  EXPECT_EQ(Sqlite(DbPath(), "SELECT count(*) FROM mtcfg;"), std::to_string(withDefault));
}

// The lines of the service's own log module that are errors, among those
// written after from in the log file.
std::vector<std::string> CfgErrorLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("[MDL_CFG") != std::string::npos && line.find(" ERROR ") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

// A start, with its load of the database and of the debug configuration,
// logs no error of the service.
TEST_F(CfgServiceTest, FirstStartLogsNoError) {
  const uintmax_t mark = cfg_test::LogSize();
  Start();
  bus_->RunUntilIdle();
  // A marker after the start: once it is in the file, so is everything
  // logged before it.
  MT_LOG_WARN("MDL_CFG", "first-start-marker\n");
  ASSERT_TRUE(cfg_test::Logged(mark, "first-start-marker"));
  const std::string text = cfg_test::LogSince(mark);
  ASSERT_NE(text.find("first-start-marker"), std::string::npos);
  EXPECT_NE(text.find("LoadCfg at path"), std::string::npos);  // the start was logged
  EXPECT_EQ(CfgErrorLines(text), std::vector<std::string>{});
}

// A start over the base an earlier start left (its database, its table)
// logs no error of the service either.
TEST_F(CfgServiceTest, SecondStartOverTheSameBaseLogsNoError) {
  Start();
  Stop();
  StopDataStore();
  StartDataStore();
  SetModel(kModel);
  const uintmax_t mark = cfg_test::LogSize();
  Start();
  bus_->RunUntilIdle();
  MT_LOG_WARN("MDL_CFG", "second-start-marker\n");
  ASSERT_TRUE(cfg_test::Logged(mark, "second-start-marker"));
  const std::string text = cfg_test::LogSince(mark);
  EXPECT_NE(text.find("LoadCfg at path"), std::string::npos);
  EXPECT_EQ(text.find("already exists"), std::string::npos) << text;
  EXPECT_EQ(CfgErrorLines(text), std::vector<std::string>{});
}

TEST_F(CfgServiceTest, SecondStartLoadsTheDatabaseWithoutWriting) {
  Start();
  Stop();
  // A value of our own, and one longer than 8192 bytes: both are loaded
  // byte for byte, never replaced by their defaults.
  const std::string aec = Encoded(AecOff());
  mt::TString email;
  email.set_value(std::string(9000, 'm'));
  const std::string longValue = Encoded(email);
  ASSERT_EQ(Sqlite(DbPath(), "REPLACE INTO mtcfg VALUES('emMt_Cfg_Aec', X'" + Hex(aec) + "');" +
                                 "REPLACE INTO mtcfg VALUES('emMt_Cfg_Email', X'" + Hex(longValue) + "');"),
            "");
  const std::string before = cfg_test::ReadFile(DbPath());

  StopDataStore();
  StartDataStore();
  SetModel(kModel);
  Start();
  std::string ds;
  ASSERT_TRUE(DsBytes("emMt_Cfg_Aec", ds));
  EXPECT_EQ(Hex(ds), Hex(aec));
  ASSERT_TRUE(DsBytes("emMt_Cfg_Email", ds));
  EXPECT_EQ(ds.size(), longValue.size());
  EXPECT_EQ(ds, longValue);
  EXPECT_TRUE(cfg_test::ReadFile(DbPath()) == before) << "the database was written";  // nothing written
}

// Takes every pending keep-alive and counts those of the service (the bus
// reports its own as well).
int TakeCfgKeepAlives(mtbustest::FakePeer& peer) {
  int count = 0;
  while (peer.Pending() > 0) {
    auto e = peer.Expect(ev::Ev_MT_SrvKeepAlive_Ntf);
    if (!e.Found()) break;
    const auto* id = e.Msg().GetBody<mt::TU32>(0);
    if (id != nullptr && id->value() == 126) {
      ++count;
      EXPECT_EQ(e.Msg().GetBodyCount(), 1u);
    }
  }
  return count;
}

TEST_F(CfgServiceTest, ReportsItsStartAndAKeepAliveEvery15Seconds) {
  auto sysctrl = bus_->Fake("MtSysCtrl");
  sysctrl.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf});
  bus_->RunUntilIdle();
  Start();
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("ConfigService");
  info.set_mtaid(126);
  info.set_time(15000);
  mt::TString version;
  version.set_value("ConfigServiceVer:");
  sysctrl.Expect(ev::Ev_MT_SrvStartResult_Ntf).With(ok).With(info).With(version).WithBodyCount(3);
  sysctrl.ExpectNothingElse();

  bus_->AdvanceBy(14900ms);
  EXPECT_EQ(TakeCfgKeepAlives(sysctrl), 0);
  for (int i = 0; i < 3; ++i) {
    // Platform timers fire on the first 100 ms step after their time.
    bus_->AdvanceBy(i == 0 ? 200ms : 15100ms);
    EXPECT_EQ(TakeCfgKeepAlives(sysctrl), 1) << i;
  }
}

TEST_F(CfgServiceTest, StopEndsTheKeepAlivesAndARestartKeepsOneTimer) {
  auto sysctrl = bus_->Fake("MtSysCtrl");
  sysctrl.Subscribe({ev::Ev_MT_SrvKeepAlive_Ntf});
  bus_->RunUntilIdle();
  Start();
  bus_->AdvanceBy(5s);
  Stop();
  TakeCfgKeepAlives(sysctrl);
  bus_->AdvanceBy(30s);
  EXPECT_EQ(TakeCfgKeepAlives(sysctrl), 0);
  Start();
  bus_->AdvanceBy(14900ms);  // the first run's timer would have fired by now
  EXPECT_EQ(TakeCfgKeepAlives(sysctrl), 0);
  bus_->AdvanceBy(200ms);
  EXPECT_EQ(TakeCfgKeepAlives(sysctrl), 1);
}

TEST_F(CfgServiceTest, DamagedDatabaseIsMovedAsideAndReplaced) {
  std::filesystem::create_directories(base_ + "/conf");
  const std::string junk(8192, 'x');
  cfg_test::WriteFile(DbPath(), junk);
  Start();
  EXPECT_TRUE(cfg_test::ReadFile(base_ + "/conf/mtcfg.corrupt") == junk);
  const google::protobuf::Message* def = CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_Aec");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(*def)));
  std::string ds;
  ASSERT_TRUE(DsBytes("emMt_Cfg_Aec", ds));
  EXPECT_EQ(ds, Encoded(*def));
}

TEST_F(CfgServiceTest, LockedDatabaseIsLeftInPlace) {
  Start();
  Stop();
  const std::string aec = Encoded(AecOff());
  ASSERT_EQ(Sqlite(DbPath(), "REPLACE INTO mtcfg VALUES('emMt_Cfg_Aec', X'" + Hex(aec) + "');"), "");
  // Another program holds the database under an exclusive lock while the
  // service starts.
  const std::string said = base_ + "/holder.txt";
  const std::string cmd = "sqlite3 -batch '" + DbPath() + "' > '" + said + "' 2>&1";
  FILE* holder = popen(cmd.c_str(), "w");
  ASSERT_NE(holder, nullptr);
  fputs("BEGIN EXCLUSIVE;\nREPLACE INTO mtcfg VALUES('lock', X'00');\nSELECT 'holding';\n", holder);
  fflush(holder);
  // The tool says so once it holds the lock (another process: bounded wait).
  bool holding = false;
  for (const auto until = std::chrono::steady_clock::now() + 10s; !holding && std::chrono::steady_clock::now() < until;) {
    holding = cfg_test::ReadFile(said).find("holding") != std::string::npos;
    if (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!holding) {
    pclose(holder);
    FAIL() << "the sqlite3 tool did not take the lock: " << cfg_test::ReadFile(said);
  }
  StopDataStore();
  StartDataStore();
  SetModel(kModel);
  Start();
  fputs("ROLLBACK;\n.quit\n", holder);
  pclose(holder);

  EXPECT_FALSE(std::filesystem::exists(base_ + "/conf/mtcfg.corrupt"));
  EXPECT_EQ(DbHex("emMt_Cfg_Aec"), Hex(aec));  // the user's value is still there
}

// ---- set commands -------------------------------------------------------------------------

TEST_F(CfgServiceTest, SetCommandStoresTheDataStoreValueAndNotifies) {
  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetAecCfg_Ntf});
  bus_->RunUntilIdle();

  const mt::TAdjustAecParamCfg aec = AecOff();
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", &aec), 0);
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_SetAecCfg_Cmd);
  cmd.SetSeqId(77);
  cmd.SetUserData("ud");
  cmd.SetReqPath({"hop1", "hop2"});
  cmd.AddBody(aec);
  svc.Send(cmd);
  bus_->RunUntilIdle();

  auto ntf = ui.Expect(ev::Ev_MT_SetAecCfg_Ntf).With(aec).WithBodyCount(1).WithPath({"hop1", "hop2"});
  if (ntf.Found()) {
    EXPECT_EQ(ntf.Msg().GetSeqId(), 77u);
    EXPECT_EQ(ntf.Msg().GetUserData(), "ud");
  }
  ui.ExpectNothingElse();
  EXPECT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(aec)));  // seen by the sqlite3 tool

  Restart();
  std::string ds;
  ASSERT_TRUE(DsBytes("emMt_Cfg_Aec", ds));
  EXPECT_EQ(Hex(ds), Hex(Encoded(aec)));
}

TEST_F(CfgServiceTest, StoredIsTheDataStoreValueNotTheBody) {
  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetH323Cfg_Ntf});
  bus_->RunUntilIdle();
  mt::TMtH323Cfg inStore;
  inStore.set_call_priority(9);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_H323", &inStore), 0);
  mt::TMtH323Cfg body;
  body.set_call_priority(5);
  svc.Send(ev::Ev_MT_SetH323Cfg_Cmd, body);
  bus_->RunUntilIdle();
  ui.Expect(ev::Ev_MT_SetH323Cfg_Ntf).With(body);
  EXPECT_EQ(DbHex("emMt_Cfg_H323"), Hex(Encoded(inStore)));
}

TEST_F(CfgServiceTest, UnchangedValueIsNotWrittenButStillNotified) {
  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetAecCfg_Ntf});
  bus_->RunUntilIdle();
  const std::string counter = ChangeCounter();
  mt::TAdjustAecParamCfg current;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_Aec", &current), 0);
  svc.Send(ev::Ev_MT_SetAecCfg_Cmd, current);
  bus_->RunUntilIdle();
  ui.Expect(ev::Ev_MT_SetAecCfg_Ntf).With(current);
  EXPECT_EQ(ChangeCounter(), counter);
}

TEST_F(CfgServiceTest, KeyMissingFromTheDataStoreIsNotStoredButNotified) {
  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetH460Cfg_Ntf});  // no default, so not in the data store
  bus_->RunUntilIdle();
  mt::TBOOL32 on;
  on.set_value(true);
  svc.Send(ev::Ev_MT_SetH460Cfg_Cmd, on);
  bus_->RunUntilIdle();
  ui.Expect(ev::Ev_MT_SetH460Cfg_Ntf).With(on);
  EXPECT_EQ(DbHex("emMt_Cfg_H460"), "");
}

// Keys that start with an empty record in the database (their default has
// no field set) and keys that have no row at all (no default) keep what a
// set command stores, across a restart.
TEST_F(CfgServiceTest, SetCommandStoresKeysThatStartEmptyOrWithoutARow) {
  struct Case {
    const char* key;
    const char* rowAtStart;  // count(*)|length(v) of the key's row after the first start
    std::shared_ptr<google::protobuf::Message> value;
  };
  auto camera = std::make_shared<mt::TMTHDCameraList>();
  camera->add_cameralist()->set_camera_type_name("ptz-1");
  auto tags = std::make_shared<mt::TMTVideoSrcTagList>();
  tags->add_video_tag_list();
  auto vidIn = std::make_shared<mt::TMTHDVidInPort>();
  vidIn->set_emvideotype(mt::em2ndPriomVideo);
  auto codecSrc = std::make_shared<mt::TMTCodecVidSrcInfo>();
  codecSrc->set_vid_port(mt::emVidPortVgaIn);
  auto bright = std::make_shared<mt::TMtVideoPortParamList>();
  bright->add_param_list();
  auto nms = std::make_shared<mt::TMtNMSAddr>();
  nms->set_domain("nms.example.org");
  nms->set_port(8080);
  auto ntp = std::make_shared<mt::TMtNTPAddr>();
  ntp->set_domain("ntp.example.org");
  auto sus = std::make_shared<mt::TMtSUSAddr>();
  sus->set_domain("sus.example.org");
  auto preset = std::make_shared<mt::TMTAllCodecPreSetIndex>();
  preset->add_codec_pre_set_index();
  const Case cases[] = {
      {"emHD_Cfg_CameraList", "1|0", camera},
      {"emHD_Cfg_VideoSrcTag", "1|0", tags},
      {"emHD_Cfg_Pri1stVidInPort", "1|0", vidIn},
      {"emMt_cfg_CodecVideoSrc", "1|0", codecSrc},
      {"emHD_Cfg_VidInPortBright", "1|0", bright},
      {"emMt_Cfg_NmsManu", "0|", nms},
      {"emMt_Cfg_NtpManu", "0|", ntp},
      {"emMt_Cfg_SusManu", "0|", sus},
      {"emHD_Cfg_CurPresetIndex", "0|", preset},
  };
  auto row = [this](const std::string& key) {
    return Sqlite(DbPath(), "SELECT count(*), length(v) FROM mtcfg WHERE k='" + key + "';");
  };

  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  for (const Case& c : cases) {
    const TCfgKeyMsgNames* names = FindCfgKeyMsg(c.key);
    ASSERT_NE(names, nullptr) << c.key;
    ui.Subscribe({names->strNtf});
  }
  bus_->RunUntilIdle();
  for (const Case& c : cases) {
    ASSERT_EQ(row(c.key), c.rowAtStart) << c.key;
    ASSERT_EQ(mtDscSetData(c.key, c.value.get()), 0) << c.key;
    svc.Send(FindCfgKeyMsg(c.key)->strSetCmd, *c.value);
    bus_->RunUntilIdle();
    ui.Expect(FindCfgKeyMsg(c.key)->strNtf).With(*c.value);
    EXPECT_EQ(DbHex(c.key), Hex(Encoded(*c.value))) << c.key;
  }
  ui.ExpectNothingElse();

  Restart();
  for (const Case& c : cases) {
    EXPECT_EQ(DbHex(c.key), Hex(Encoded(*c.value))) << c.key;  // seen by the sqlite3 tool
    std::string ds;
    EXPECT_TRUE(DsBytes(c.key, ds)) << c.key;
    EXPECT_EQ(Hex(ds), Hex(Encoded(*c.value))) << c.key;  // and loaded into the data store
  }
}

TEST_F(CfgServiceTest, NameItDoesNotHandleGetsNoReply) {
  Start();
  auto peer = bus_->Fake("mtservice");
  peer.Subscribe({ev::Ev_MT_SetSipCallPortCfg_Ntf, ev::Ev_MT_SetTSipCallPortCfg_Ntf});
  bus_->RunUntilIdle();
  // Straight to the instance, past the bus: the plain rule's name for the
  // SIP call port is not one of the service's names.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SetSipCallPortCfg_Cmd);
  std::string bytes;
  ASSERT_TRUE(msg.Encode(bytes));
  ASSERT_EQ(peer.PostRaw(0x7E0001, 29302, bytes.data(), static_cast<uint16_t>(bytes.size())), 0);
  bus_->RunUntilIdle();
  peer.ExpectNothingElse();
}

// ---- restore --------------------------------------------------------------------------------

TEST_F(CfgServiceTest, RestoreStoresAndAnnouncesDefaults) {
  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetAecCfg_Ntf, ev::Ev_MT_SetH460Cfg_Ntf, ev::Ev_MT_RestoreDefaultCfg_Ntf});
  bus_->RunUntilIdle();
  const mt::TAdjustAecParamCfg aec = AecOff();
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", &aec), 0);
  svc.Send(ev::Ev_MT_SetAecCfg_Cmd, aec);
  bus_->RunUntilIdle();
  ASSERT_TRUE(ui.Allow(ev::Ev_MT_SetAecCfg_Ntf));
  ASSERT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(aec)));

  mt::TMTRestoreDefaultCfgInfo keys;
  keys.add_key_list("emMt_Cfg_Aec");
  keys.add_key_list("emMt_Cfg_H460");           // no default: skipped
  keys.add_key_list("emHD_Rt_MtRecordStatus");  // a run-time key: never stored
  svc.Send(ev::Ev_MT_RestoreDefaultCfg_Cmd, keys);
  bus_->RunUntilIdle();

  const google::protobuf::Message* def = CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_Aec");
  ASSERT_NE(def, nullptr);
  ui.Expect(ev::Ev_MT_SetAecCfg_Ntf).With(*def).WithBodyCount(1);
  ui.Expect(ev::Ev_MT_RestoreDefaultCfg_Ntf).WithBodyCount(0);
  ui.ExpectNothingElse();
  EXPECT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(*def)));
  EXPECT_EQ(DbHex("emHD_Rt_MtRecordStatus"), "");
  std::string ds;
  ASSERT_TRUE(DsBytes("emMt_Cfg_Aec", ds));
  EXPECT_EQ(ds, Encoded(*def));  // the components read the restored default too
}

TEST_F(CfgServiceTest, RestoreWithoutBodyPostsNothing) {
  Start();
  auto svc = bus_->Fake("mtservice");
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_RestoreDefaultCfg_Ntf});
  bus_->RunUntilIdle();
  svc.Send(ev::Ev_MT_RestoreDefaultCfg_Cmd);
  bus_->RunUntilIdle();
  ui.ExpectNothingElse();
}

// An import of an older build killed between removing the database and
// renaming its complete copy left only conf/mtcfg_bak.db: the start takes
// the copy's settings, with the copy in the database's place.
TEST_F(CfgServiceTest, AStartWithoutTheDatabaseTakesTheImportCopyLeftBeside) {
  std::filesystem::create_directories(std::filesystem::path(DbPath()).parent_path());
  const std::string copy = std::filesystem::path(DbPath()).parent_path().string() + "/mtcfg_bak.db";
  mt::TU32 m;
  m.set_value(kModel);
  ASSERT_EQ(Sqlite(copy, "CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);"
                         "INSERT INTO mtcfg VALUES('emMt_Cfg_MtModel', X'" + Hex(Encoded(m)) + "');"
                         "INSERT INTO mtcfg VALUES('emMt_Cfg_Aec', X'" + Hex(Encoded(AecOff())) + "');"),
            "");
  ASSERT_FALSE(std::filesystem::exists(DbPath()));
  Start();
  std::string ds;
  ASSERT_TRUE(DsBytes("emMt_Cfg_Aec", ds));
  EXPECT_EQ(ds, Encoded(AecOff()));
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(AecOff())));
}

// ---- export and import ------------------------------------------------------------------------

class CfgFileTest : public CfgServiceTest {
 protected:
  void SetUp() override {
    CfgServiceTest::SetUp();
    Start();
    svc_ = bus_->Fake("mtservice");
    svc_.Subscribe({ev::Ev_MT_ExportMtcfg_Rsp, ev::Ev_MT_ExportMtDbgcfg_Rsp, ev::Ev_MT_ImportMtcfg_Rsp,
                    ev::Ev_MT_ImportMtDbgcfg_Rsp, ev::Ev_MT_SetAecCfg_Ntf});
    bus_->RunUntilIdle();
  }
  // A request with a path body (and an echo body) along a route.
  void Request(const std::string& name, const std::string& path, bool echo = false) {
    CMtMsg req;
    req.SetMsgId(name);
    req.SetReqPath({"api*1"});
    mt::TString p;
    p.set_value(path);
    req.AddBody(p);
    if (echo) req.AddBody(Echo());
    svc_.Send(req);
    bus_->RunUntilIdle();
  }
  static mt::TU32 Echo() {
    mt::TU32 e;
    e.set_value(4242);
    return e;
  }
  static mt::TS32 S32(int32_t v) {
    mt::TS32 r;
    r.set_value(v);
    return r;
  }
  // A configuration database made with the sqlite3 tool for a model.
  std::string MakeImportDb(uint32_t model, const std::string& aecHex) {
    const std::string path = base_ + "/import.db";
    mt::TU32 m;
    m.set_value(model);
    EXPECT_EQ(Sqlite(path, "CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);"
                           "INSERT INTO mtcfg VALUES('emMt_Cfg_MtModel', X'" + Hex(Encoded(m)) + "');"
                           "INSERT INTO mtcfg VALUES('emMt_Cfg_Aec', X'" + aecHex + "');"),
              "");
    return path;
  }

  mtbustest::FakePeer svc_;
};

TEST_F(CfgFileTest, ExportCopiesTheDatabaseOwnerOnly) {
  const std::string dest = base_ + "/out.db";
  Request(ev::Ev_MT_ExportMtcfg_Req, dest);
  svc_.Expect(ev::Ev_MT_ExportMtcfg_Rsp).With(S32(0)).WithBodyCount(1).WithPath({"api*1"});
  EXPECT_TRUE(cfg_test::ReadFile(dest) == cfg_test::ReadFile(DbPath())) << "files differ";
  EXPECT_EQ(cfg_test::FileMode(dest), 0600u);
  EXPECT_EQ(Sqlite(dest, "SELECT count(*) FROM mtcfg WHERE k='emMt_Cfg_Aec';"), "1");
}

// An export puts a new owner-only file in the destination's place: an
// existing file does not lend it its mode, and a symbolic link is replaced,
// not written through.
TEST_F(CfgFileTest, ExportReplacesWhatLiesAtTheDestination) {
  namespace fs = std::filesystem;
  cfg_test::WriteFile(DbgPath(), R"({"TRegTimeout": {"wTimeOut": 12}})");
  const std::string out = base_ + "/out";
  fs::create_directory(out);
  const std::string linkTarget = out + "/target.txt";
  cfg_test::WriteFile(linkTarget, "not to be touched");
  ASSERT_EQ(::chmod(linkTarget.c_str(), 0644), 0);

  struct Case {
    const char* name;
    const char* request;
    const char* response;
    std::string source;
    std::string dest;
    bool link;  // the destination is a link to linkTarget, else a 0644 file
  };
  const Case cases[] = {
      {"database onto a file", ev::Ev_MT_ExportMtcfg_Req, ev::Ev_MT_ExportMtcfg_Rsp, DbPath(), out + "/plain.db", false},
      {"database onto a link", ev::Ev_MT_ExportMtcfg_Req, ev::Ev_MT_ExportMtcfg_Rsp, DbPath(), out + "/link.db", true},
      {"debug configuration onto a file", ev::Ev_MT_ExportMtDbgcfg_Req, ev::Ev_MT_ExportMtDbgcfg_Rsp, DbgPath(),
       out + "/dbg.json", false},
  };
  for (const Case& c : cases) {
    if (c.link) {
      fs::create_symlink(linkTarget, c.dest);
    } else {
      cfg_test::WriteFile(c.dest, std::string(100000, 'o'));
      ASSERT_EQ(::chmod(c.dest.c_str(), 0644), 0);
    }
    Request(c.request, c.dest);
    svc_.Expect(c.response).With(S32(0)).WithBodyCount(1);
    EXPECT_FALSE(fs::is_symlink(c.dest)) << c.name;
    EXPECT_TRUE(fs::is_regular_file(c.dest)) << c.name;
    EXPECT_EQ(cfg_test::FileMode(c.dest), 0600u) << c.name;
    EXPECT_TRUE(cfg_test::ReadFile(c.dest) == cfg_test::ReadFile(c.source)) << c.name << ": files differ";
  }
  EXPECT_TRUE(cfg_test::ReadFile(linkTarget) == "not to be touched") << "the link's target was written";
  EXPECT_EQ(cfg_test::FileMode(linkTarget), 0644u);
  // Nothing else is left in the directory (no copy in progress).
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"dbg.json", "link.db", "plain.db", "target.txt"}));
  EXPECT_EQ(Sqlite(out + "/link.db", "SELECT count(*) FROM mtcfg WHERE k='emMt_Cfg_Aec';"), "1");
  svc_.ExpectNothingElse();
}

TEST_F(CfgFileTest, ExportFailuresCarryTheirCodes) {
  Request(ev::Ev_MT_ExportMtcfg_Req, base_ + "/no/such/dir/out.db");
  svc_.Expect(ev::Ev_MT_ExportMtcfg_Rsp).With(S32(3));
  Request(ev::Ev_MT_ExportMtDbgcfg_Req, base_ + "/dbg.json");  // no debug configuration yet
  svc_.Expect(ev::Ev_MT_ExportMtDbgcfg_Rsp).With(S32(2));
  svc_.ExpectNothingElse();
}

TEST_F(CfgFileTest, ImportOfAnotherModelIsRefusedAndChangesNothing) {
  const std::string before = cfg_test::ReadFile(DbPath());
  const std::string src = MakeImportDb(9, Hex(Encoded(AecOff())));
  Request(ev::Ev_MT_ImportMtcfg_Req, src, true);
  svc_.Expect(ev::Ev_MT_ImportMtcfg_Rsp).With(S32(4)).With(Echo()).With(S32(9)).With(S32(kModel)).WithPath({"api*1"});
  EXPECT_TRUE(cfg_test::ReadFile(DbPath()) == before) << "the database changed";
  EXPECT_FALSE(std::filesystem::exists(base_ + "/conf/mtcfg_bak.db"));
}

TEST_F(CfgFileTest, ImportOfAMissingOrForeignFile) {
  Request(ev::Ev_MT_ImportMtcfg_Req, base_ + "/missing.db", true);
  svc_.Expect(ev::Ev_MT_ImportMtcfg_Rsp).With(S32(2)).With(Echo()).With(S32(0)).With(S32(kModel));
  const std::string text = base_ + "/notes.txt";
  cfg_test::WriteFile(text, std::string(5000, 'n'));
  Request(ev::Ev_MT_ImportMtcfg_Req, text, true);
  svc_.Expect(ev::Ev_MT_ImportMtcfg_Rsp).With(S32(4)).With(Echo()).With(S32(0)).With(S32(kModel));
  Request(ev::Ev_MT_ImportMtcfg_Req, text);  // no body 1: not answered
  svc_.ExpectNothingElse();
}

// The model check only reads the file it is given: whatever the file is,
// it keeps its bytes, and nothing appears beside it.
TEST_F(CfgFileTest, CheckingAnImportFileLeavesItAsItWas) {
  struct Case {
    const char* name;
    int32_t fileModel;
    std::string (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"empty file", 0,
       [](const std::string& path) {
         cfg_test::WriteFile(path, "");
         return std::string();
       }},
      {"foreign database", 0,
       [](const std::string& path) {
         return Sqlite(path, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                             "INSERT INTO notes(text) VALUES('keep me');");
       }},
      {"configuration of another model", 9,
       [](const std::string& path) {
         mt::TU32 m;
         m.set_value(9);
         return Sqlite(path, "CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);"
                             "INSERT INTO mtcfg VALUES('emMt_Cfg_MtModel', X'" + Hex(Encoded(m)) + "');");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = base_ + "/in" + std::to_string(n++);
    std::filesystem::create_directory(dir);
    const std::string src = dir + "/import.db";
    ASSERT_EQ(c.make(src), "") << c.name;
    const std::string before = cfg_test::ReadFile(src);
    const unsigned mode = cfg_test::FileMode(src);

    Request(ev::Ev_MT_ImportMtcfg_Req, src, true);
    svc_.Expect(ev::Ev_MT_ImportMtcfg_Rsp).With(S32(4)).With(Echo()).With(S32(c.fileModel)).With(S32(kModel));

    EXPECT_EQ(cfg_test::ReadFile(src).size(), before.size()) << c.name;
    EXPECT_TRUE(cfg_test::ReadFile(src) == before) << c.name << ": the file changed";
    EXPECT_EQ(cfg_test::FileMode(src), mode) << c.name;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u) << c.name << ": something was made beside the file";
  }
  EXPECT_EQ(Sqlite(base_ + "/in1/import.db", ".tables"), "notes");
  svc_.ExpectNothingElse();
}

// A model row that is not a model record (its bytes stop inside a field
// after the current model's number) is no readable model: the file is
// refused, not taken for the current model's.
TEST_F(CfgFileTest, ImportWhoseModelRowIsNoRecordIsRefused) {
  const std::string path = base_ + "/import.db";
  mt::TU32 m;
  m.set_value(kModel);
  ASSERT_EQ(Sqlite(path, "CREATE TABLE mtcfg(k VARCHAR PRIMARY KEY UNIQUE, v BLOB);"
                         "INSERT INTO mtcfg VALUES('emMt_Cfg_MtModel', X'" + Hex(Encoded(m)) + "FF');"),
            "");
  const std::string before = cfg_test::ReadFile(DbPath());
  Request(ev::Ev_MT_ImportMtcfg_Req, path, true);
  svc_.Expect(ev::Ev_MT_ImportMtcfg_Rsp).With(S32(4)).With(Echo()).With(S32(0)).With(S32(kModel));
  EXPECT_TRUE(cfg_test::ReadFile(DbPath()) == before) << "the database was replaced";
}

TEST_F(CfgFileTest, ImportReplacesTheDatabaseAndLaterSetsAreStillStored) {
  mt::TAdjustAecParamCfg imported;
  imported.set_val(55);
  const std::string src = MakeImportDb(kModel, Hex(Encoded(imported)));
  Request(ev::Ev_MT_ImportMtcfg_Req, src, true);
  svc_.Expect(ev::Ev_MT_ImportMtcfg_Rsp).With(S32(0)).With(Echo()).With(S32(kModel)).With(S32(kModel));
  EXPECT_TRUE(cfg_test::ReadFile(DbPath()) == cfg_test::ReadFile(src)) << "files differ";
  EXPECT_FALSE(std::filesystem::exists(base_ + "/conf/mtcfg_bak.db"));

  // A change after the import is stored in the imported database.
  mt::TMtH323Cfg h323;
  h323.set_call_priority(3);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_H323", &h323), 0);
  svc_.Send(ev::Ev_MT_SetH323Cfg_Cmd, h323);
  bus_->RunUntilIdle();
  EXPECT_EQ(DbHex("emMt_Cfg_H323"), Hex(Encoded(h323)));  // no row in the imported file: stored all the same
  const mt::TAdjustAecParamCfg aec = AecOff();
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", &aec), 0);
  svc_.Send(ev::Ev_MT_SetAecCfg_Cmd, aec);
  bus_->RunUntilIdle();
  svc_.Expect(ev::Ev_MT_SetAecCfg_Ntf).With(aec);
  EXPECT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(aec)));

  // The next start loads the imported file (and fills in the defaults it lacks).
  Restart();
  std::string ds;
  ASSERT_TRUE(DsBytes("emMt_Cfg_Aec", ds));
  EXPECT_EQ(ds, Encoded(aec));
  ASSERT_TRUE(DsBytes("emMt_Cfg_H323", ds));
  EXPECT_EQ(ds, Encoded(h323));
  EXPECT_NE(DbHex("emMt_Cfg_MTU"), "");  // a default the imported file lacked
}

// The child of the kill test: the configuration service on `base` imports
// `src` with `request` and is killed at the `killAt`-th step the test hook
// sees.
int g_killAt = 0;
int g_steps = 0;
void KillAtStep(const char* /*step*/) {
  if (++g_steps == g_killAt) ::raise(SIGKILL);
}
void ImportKilledAtStep(const std::string& base, const char* request, const char* response, const std::string& src,
                        uint32_t model, int killAt) {
  mtservicetest::ServiceFixture fx(mtservicetest::ServiceOptions{.base = base, .model = model});
  fx.StartCfgsrv();
  mtbustest::FakePeer api = fx.Bus().Fake("mtservice");
  api.Subscribe({response});
  fx.Bus().RunUntilIdle();
  g_killAt = killAt;
  g_steps = 0;
  CfgSetStepHookForTest(&KillAtStep);
  CMtMsg req;
  req.SetMsgId(request);
  mt::TString path;
  path.set_value(src);
  req.AddBody(path);
  mt::TU32 echo;
  echo.set_value(1);
  req.AddBody(echo);
  api.Send(req);
  fx.Bus().RunUntilIdle();
  CfgSetStepHookForTest(nullptr);
  std::_Exit(0);  // not killed: no such step
}

// The debug settings a start gives from a file's bytes ("" for no file), one
// line a key; an empty record reads as "" (the data store holds no empty
// value).
std::string DebugSettingsOf(const std::string& fileBytes) {
  std::string out;
  const auto records = MtDbgCfgRecords(fileBytes);
  for (size_t i = 0; i < records.size(); ++i) {
    out += std::string(MtDbgCfgKeys()[i]) + ": " + records[i]->ShortDebugString() + "\n";
  }
  return out;
}
// The debug settings the data store holds, in the same form.
std::string DebugSettingsInStore() {
  std::string out;
  const auto records = MtDbgCfgRecords("");
  for (size_t i = 0; i < records.size(); ++i) {
    const std::unique_ptr<google::protobuf::Message> rec(records[i]->New());
    const std::string text = mtDscGetData(MtDbgCfgKeys()[i], rec.get()) == 0 ? rec->ShortDebugString() : "";
    out += std::string(MtDbgCfgKeys()[i]) + ": " + text + "\n";
  }
  return out;
}

// An import killed at each of its steps (the process ends there, as a kill
// or a power cut would end it): the next start reads the old settings or the
// imported ones, whole, never the defaults of a missing file or a part of
// the new one. Both imports, the database and the debug configuration (over
// an old file, and where there was none).
TEST_F(CfgFileTest, AnImportKilledAtAnyStepLeavesTheOldOrTheNewSettingsWhole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The base of the parent's run: the child (this test run again) finds it
  // in the environment it inherits.
  constexpr char kBaseVar[] = "MTCFG_KILL_TEST_BASE";
  if (std::getenv(kBaseVar) == nullptr) ::setenv(kBaseVar, base_.c_str(), 1);
  const std::string base = std::getenv(kBaseVar);

  const mt::TAdjustAecParamCfg old = AecOff();  // the old settings: not the default
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", &old), 0);
  svc_.Send(ev::Ev_MT_SetAecCfg_Cmd, old);
  bus_->RunUntilIdle();
  svc_.Expect(ev::Ev_MT_SetAecCfg_Ntf).With(old);
  ASSERT_EQ(DbHex("emMt_Cfg_Aec"), Hex(Encoded(old)));
  mt::TAdjustAecParamCfg imported;
  imported.set_val(55);
  // The imported files are the parent's: the child imports them from its base.
  MakeImportDb(kModel, Hex(Encoded(imported)));
  const std::string oldDbg = R"({"TRegTimeout": {"wTimeOut": 12}, "TAudioRemoveG719": {"bRemove": true}})";
  const std::string newDbg = R"({"TRegTimeout": {"wTimeOut": 15}, "TAdaptiveVideo": {"bAdapt": true}})";
  cfg_test::WriteFile(base_ + "/import.json", newDbg);
  Stop();
  const std::string oldDb = cfg_test::ReadFile(DbPath());

  struct Case {
    const char* name;
    const char* request;
    const char* response;
    std::string path;                   // the file the import replaces
    std::optional<std::string> before;  // its bytes before each run; none: no file
    std::string src;                    // the imported file
    std::string (*settings)();          // what the next start read
    std::string oldSettings;
    std::string newSettings;
  };
  const Case cases[] = {
      {"database", ev::Ev_MT_ImportMtcfg_Req, ev::Ev_MT_ImportMtcfg_Rsp, DbPath(), oldDb, base + "/import.db",
       [] {
         std::string ds;
         return DsBytes("emMt_Cfg_Aec", ds) ? ds : std::string("<none>");
       },
       Encoded(old), Encoded(imported)},
      {"debug configuration", ev::Ev_MT_ImportMtDbgcfg_Req, ev::Ev_MT_ImportMtDbgcfg_Rsp, DbgPath(), oldDbg,
       base + "/import.json", &DebugSettingsInStore, DebugSettingsOf(oldDbg), DebugSettingsOf(newDbg)},
      {"debug configuration, none before", ev::Ev_MT_ImportMtDbgcfg_Req, ev::Ev_MT_ImportMtDbgcfg_Rsp, DbgPath(),
       std::nullopt, base + "/import.json", &DebugSettingsInStore, DebugSettingsOf(""), DebugSettingsOf(newDbg)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.oldSettings, c.newSettings) << c.name;
    std::set<std::string> seen;
    for (int killAt = 1; killAt <= 2; ++killAt) {
      // Each run from the old file (or none).
      cfg_test::WriteFile(DbPath(), oldDb);
      std::filesystem::remove(c.path);
      if (c.before) cfg_test::WriteFile(c.path, *c.before);
      EXPECT_EXIT(
          {
            // The child's own service goes first: one service to a process.
            bus_ = nullptr;
            fx_.reset();
            ImportKilledAtStep(base, c.request, c.response, c.src, kModel, killAt);
          },
          ::testing::KilledBySignal(SIGKILL), "")
          << c.name << ", step " << killAt;
      // The next start, as a new process: a fresh data store, the service on the base.
      StopDataStore();
      StartDataStore();
      SetModel(kModel);
      Start();
      const std::string got = c.settings();
      EXPECT_TRUE(got == c.oldSettings || got == c.newSettings)
          << c.name << " killed at step " << killAt << ": neither the old settings nor the new, but\n" << got;
      seen.insert(got == c.oldSettings ? "old" : got == c.newSettings ? "new" : "neither");
      EXPECT_EQ(Sqlite(DbPath(), "PRAGMA integrity_check;"), "ok") << c.name << ", step " << killAt;
      Stop();
    }
    EXPECT_EQ(seen, (std::set<std::string>{"old", "new"})) << c.name;  // before and after the rename
  }
  ::unsetenv(kBaseVar);
}

TEST_F(CfgFileTest, ImportOfTheDebugConfiguration) {
  const std::string first = base_ + "/first.json";
  cfg_test::WriteFile(first, R"({"TRegTimeout": {"wTimeOut": 12}})");
  Request(ev::Ev_MT_ImportMtDbgcfg_Req, first, true);  // no file yet: copied straight
  svc_.Expect(ev::Ev_MT_ImportMtDbgcfg_Rsp).With(S32(0)).With(Echo()).WithBodyCount(2).WithPath({"api*1"});
  EXPECT_TRUE(cfg_test::ReadFile(DbgPath()) == cfg_test::ReadFile(first)) << "files differ";

  const std::string second = base_ + "/second.json";
  cfg_test::WriteFile(second, R"({"TRegTimeout": {"wTimeOut": 15}})");
  Request(ev::Ev_MT_ImportMtDbgcfg_Req, second, true);  // replaces the old file, nothing left beside
  svc_.Expect(ev::Ev_MT_ImportMtDbgcfg_Rsp).With(S32(0)).With(Echo());
  EXPECT_TRUE(cfg_test::ReadFile(DbgPath()) == cfg_test::ReadFile(second)) << "files differ";
  EXPECT_FALSE(std::filesystem::exists(base_ + "/conf/mtdbgcfg_bak.json"));

  Request(ev::Ev_MT_ImportMtDbgcfg_Req, base_ + "/missing.json", true);
  svc_.Expect(ev::Ev_MT_ImportMtDbgcfg_Rsp).With(S32(2)).With(Echo());
  EXPECT_TRUE(cfg_test::ReadFile(DbgPath()) == cfg_test::ReadFile(second)) << "files differ";  // the old file stays

  // Read at the next start.
  Restart();
  mt::TU32 timeout;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_TRegTimeout", &timeout), 0);
  EXPECT_EQ(timeout.value(), 15u);

  const std::string dest = base_ + "/dbg-out.json";
  Request(ev::Ev_MT_ExportMtDbgcfg_Req, dest);
  svc_.Expect(ev::Ev_MT_ExportMtDbgcfg_Rsp).With(S32(0));
  EXPECT_TRUE(cfg_test::ReadFile(dest) == cfg_test::ReadFile(second)) << "files differ";
}

TEST_F(CfgServiceTest, DebugConfigurationWinsOverTheDatabase) {
  Start();
  Stop();
  mt::TBOOL32 adapt;
  adapt.set_value(true);
  ASSERT_EQ(Sqlite(DbPath(), "REPLACE INTO mtcfg VALUES('emMt_Cfg_LoadAdaptiveVideo', X'" + Hex(Encoded(adapt)) + "');"),
            "");
  cfg_test::WriteFile(DbgPath(), R"({"TAdaptiveVideo": {"bAdapt": false}})");
  StopDataStore();
  StartDataStore();
  SetModel(kModel);
  Start();
  mt::TBOOL32 got;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_LoadAdaptiveVideo", &got), 0);
  EXPECT_FALSE(got.value());
}

}  // namespace
