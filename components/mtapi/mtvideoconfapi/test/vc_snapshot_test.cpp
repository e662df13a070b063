// The snapshot object of a session's video-conference function set, reached
// through the set (no entry functions): what each command posts, the refused
// null records and paths, the event and payload of each of the codec's
// answers and notifications (their first body is the codec's own, never
// read), the clipped file list and texts, and the lines written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structmp.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtmc.h"
#include "mtremotectrl.h"
#include "mtsnapshot.h"
#include "mtvcapi.h"
#include "mtvc_objref.h"
#include "structbase.pb.h"
#include "structmp.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_snapshot_test {

using mtbustest::Body;
using objtest::ObjEvent;

class VcSnapshotTest : public vctest::VcApiTest {
 protected:
  void SetUp() override {
    vctest::VcApiTest::SetUp();
    if (HasFatalFailure()) return;
    ref_ = std::make_unique<MtVcObjRef<IMtSnapShot>>(1, IID_IMtSnapShot);
    ASSERT_TRUE(*ref_);
    snap_ = ref_->get();
  }
  void TearDown() override {
    ref_.reset();
    vctest::VcApiTest::TearDown();
  }
  std::unique_ptr<MtVcObjRef<IMtSnapShot>> ref_;
  IMtSnapShot* snap_ = nullptr;
};

constexpr size_t kFile = sizeof(TSnapshotFileInfo_Api);

TSnapshotFileInfo_Api File(const char* path, const char* name, uint16_t year) {
  TSnapshotFileInfo_Api f;
  std::memset(&f, 0, sizeof f);
  std::strcpy(f.achFilePath, path);
  std::strcpy(f.achFileName, name);
  f.tFileCreateTime = {year, 12, 30, 22, 15, 7, 500};
  return f;
}

std::string FileText(const char* path, const char* name, int year) {
  return std::string("file_path: \"") + path + "\" file_name: \"" + name +
         "\" file_create_time { year: " + std::to_string(year) +
         " month: 12 day: 30 hour: 22 minute: 15 second: 7 microsecond: 500 }";
}

// The codec's own first body of every answer.
const Body kCodec{"mt.TS32", "value: 1"};

// The file record at byte `at` of a payload.
TSnapshotFileInfo_Api FileAt(const std::vector<uint8_t>& bytes, size_t at) {
  TSnapshotFileInfo_Api f;
  std::memset(&f, 0, sizeof f);
  EXPECT_GE(bytes.size(), at + kFile);
  if (bytes.size() >= at + kFile) std::memcpy(&f, bytes.data() + at, kFile);
  return f;
}

void ExpectFile(const TSnapshotFileInfo_Api& f, const char* path, const char* name, uint16_t year) {
  EXPECT_STREQ(f.achFilePath, path);
  EXPECT_STREQ(f.achFileName, name);
  EXPECT_EQ(f.tFileCreateTime.wYear, year);
  EXPECT_EQ(f.tFileCreateTime.byMonth, 12);
  EXPECT_EQ(f.tFileCreateTime.bySecond, 7);
  EXPECT_EQ(f.tFileCreateTime.wMicroSecond, 500);
}

// ---- commands -------------------------------------------------------------------

TEST_F(VcSnapshotTest, EachCommandPostsItsMessageWithItsBodies) {
  IMtSnapShot* s = snap_;
  const TSnapshotFileInfo_Api a = File("/snap", "a.jpg", 2026);
  const TSnapshotFileInfo_Api b = File("/snap", "b.jpg", 2025);
  const objtest::CmdRow rows[] = {
      {"snapshot", [s] { return s->SnapshotReq(2, 1); }, 0, ev::Ev_MT_BLL_CodecSnapshot_Req, {}, 2,
       vctest::Exactly({{"mt.TS32", "value: 2"}, {"mt.TS32", "value: 1"}})},
      {"latest file", [s] { return s->SnapshotQueryLatestFileReq(); }, 0,
       ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Req, {}, 0},
      {"by FTP", [s] { return s->FtpSnapshotCmd(1, 3); }, 0, ev::Ev_MT_BLL_CodecFtpJpeg_Cmd, {}, 2,
       vctest::Exactly({{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 3"}})},
      {"file list", [s] { return s->SnapshotQueryFileListReq(); }, 0, ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Req, {},
       0},
      {"delete one", [&] { return s->SnapshotDelOneFileReq(&a); }, 0, ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Req, {}, 1,
       vctest::Exactly({{"mt.TSnapshotFileInfo", FileText("/snap", "a.jpg", 2026)}})},
      {"delete all", [s] { return s->SnapshotDelAllFileReq(); }, 0, ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Req, {}, 0},
      {"export one", [&] { return s->SnapshotExportOneFileReq(&a, "/media/usb"); }, 0,
       ev::Ev_MT_BLL_CodecSnapshotExportOneFile_Req, {}, 2,
       vctest::Exactly({{"mt.TSnapshotFileInfo", FileText("/snap", "a.jpg", 2026)}, {"mt.TString", R"(value: "/media/usb")"}})},
      {"export all", [s] { return s->SnapshotExportAllFileReq("/media/usb"); }, 0,
       ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Req, {}, 1, vctest::Exactly({{"mt.TString", R"(value: "/media/usb")"}})},
      {"rename", [&] { return s->SnapshotRenameOneFileReq(&a, &b); }, 0, ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Req,
       {}, 2,
       vctest::Exactly({{"mt.TSnapshotFileInfo", FileText("/snap", "a.jpg", 2026)},
                        {"mt.TSnapshotFileInfo", FileText("/snap", "b.jpg", 2025)}})},
      {"stop the export", [s] { return s->StopSnapshotExportCmd(); }, 0, ev::Ev_MT_BLL_CodecStopSnapshotExport_Cmd, {},
       0},
      {"on-screen display", [s] { return s->OsdSnapshotCmd(); }, 0, ev::Ev_MT_BLL_CodecOsdSnapshot_Cmd, {}, 0},
  };
  RunCmdRows(rows);
}

// A null file record or path: 1 (not the package's "no parameter" code) and
// nothing posted.
TEST_F(VcSnapshotTest, ANullFileOrPathAnswers1AndPostsNothing) {
  IMtSnapShot* s = snap_;
  const TSnapshotFileInfo_Api a = File("/snap", "a.jpg", 2026);
  const objtest::CmdRow rows[] = {
      {"delete one, no file", [s] { return s->SnapshotDelOneFileReq(nullptr); }, 1, ""},
      {"export one, no file", [s] { return s->SnapshotExportOneFileReq(nullptr, "/media"); }, 1, ""},
      {"export one, no path", [&] { return s->SnapshotExportOneFileReq(&a, nullptr); }, 1, ""},
      {"export all, no path", [s] { return s->SnapshotExportAllFileReq(nullptr); }, 1, ""},
      {"rename, no old file", [&] { return s->SnapshotRenameOneFileReq(nullptr, &a); }, 1, ""},
      {"rename, no new file", [&] { return s->SnapshotRenameOneFileReq(&a, nullptr); }, 1, ""},
  };
  RunCmdRows(rows);
}

// ---- answers and notifications ---------------------------------------------------

TEST_F(VcSnapshotTest, EachAnswerRaisesItsEventAndAMissingOrOtherBodyNone) {
  const Body fileA{"mt.TSnapshotFileInfo", FileText("/snap", "a.jpg", 2026)};
  const Body fileB{"mt.TSnapshotFileInfo", FileText("/snap", "b.jpg", 2025)};
  const Body yes{"mt.TBOOL32", "value: true"};
  const Body result{"mt.TU32", "value: 7"};
  const auto resultAndFile = [](uint32_t want) {
    return [want](const ObjEvent& e) {
      ASSERT_EQ(e.len1, 4 + kFile);
      EXPECT_EQ(objtest::U32At(e.data1, 0), want);
      ExpectFile(FileAt(e.data1, 4), "/snap", "a.jpg", 2026);
      EXPECT_FALSE(e.has2);
    };
  };
  const auto oneFile = [](const ObjEvent& e) {
    ASSERT_EQ(e.len1, kFile);
    ExpectFile(FileAt(e.data1, 0), "/snap", "a.jpg", 2026);
    EXPECT_FALSE(e.has2);
  };
  const auto value = [](uint32_t want) {
    return [want](const ObjEvent& e) {
      EXPECT_EQ(e.len1, 4u);
      EXPECT_EQ(objtest::U32Of(e.data1), want);
      EXPECT_FALSE(e.has2);
    };
  };
  const objtest::NtfRow rows[] = {
      // by FTP: type, index and success in one part
      {ev::Ev_MT_BLL_CodecFtpJpeg_Ntf, {kCodec, {"mt.TS32", "value: 2"}, {"mt.TS32", "value: 3"}, yes}, 2169,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 12u);
         EXPECT_EQ(objtest::U32At(e.data1, 0), 2u);
         EXPECT_EQ(objtest::U32At(e.data1, 4), 3u);
         EXPECT_EQ(objtest::U32At(e.data1, 8), 1u);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_CodecFtpJpeg_Ntf, {kCodec, {"mt.TS32", "value: 2"}, {"mt.TS32", "value: 3"}}, 0},
      {ev::Ev_MT_BLL_CodecFtpJpeg_Ntf, {kCodec, {"mt.TU32", "value: 2"}, {"mt.TS32", "value: 3"}, yes}, 0},
      // the snapshot and the latest file: the result, then the file
      {ev::Ev_MT_BLL_CodecSnapshot_Rsp, {kCodec, result, fileA}, 2167, resultAndFile(7)},
      {ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp, {kCodec, result, fileA}, 2168, resultAndFile(7)},
      {ev::Ev_MT_BLL_CodecSnapshot_Rsp, {kCodec, {"mt.TS32", "value: -1"}, fileA}, 2167, resultAndFile(0xFFFFFFFFu)},
      {ev::Ev_MT_BLL_CodecSnapshot_Rsp, {kCodec, yes, fileA}, 2167, resultAndFile(1)},
      {ev::Ev_MT_BLL_CodecSnapshot_Rsp, {kCodec, result}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp, {kCodec, {"mt.TString", "value: \"7\""}, fileA}, 0},
      // a new snapshot
      {ev::Ev_MT_BLL_CodecSnapshot_Ntf, {kCodec, fileA}, 2170, oneFile},
      {ev::Ev_MT_BLL_CodecSnapshot_Ntf, {fileA}, 0},
      // delete one: the flag, then the file; its notification: the file
      {ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp, {kCodec, yes, fileA}, 2172, resultAndFile(1)},
      {ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp, {kCodec, result, fileA}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf, {kCodec, fileA}, 2173, oneFile},
      {ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf, {kCodec, result}, 0},
      // delete all: the flag; its notification: no payload, bodies not read
      {ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp, {kCodec, {"mt.TBOOL32", "value: false"}}, 2174, value(0)},
      {ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp, {kCodec}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf, {kCodec, yes, fileA}, 2175,
       [](const ObjEvent& e) {
         EXPECT_FALSE(e.has1);
         EXPECT_FALSE(e.has2);
         EXPECT_EQ(e.len1, 0u);
         EXPECT_EQ(e.len2, 0u);
       }},
      // export one: the result, then the file; export all: the result
      {ev::Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp, {kCodec, result, fileA}, 2176, resultAndFile(7)},
      {ev::Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp, {kCodec, fileA, result}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp, {kCodec, result}, 2177, value(7)},
      {ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp, {kCodec}, 0},
      // the export's progress
      {ev::Ev_MT_BLL_CodecSnapshotExportProgress_Ntf, {kCodec, {"mt.TU32", "value: 40"}}, 2178, value(40)},
      {ev::Ev_MT_BLL_CodecSnapshotExportProgress_Ntf, {kCodec, {"mt.TS32", "value: 40"}}, 0},
      // rename: the flag and both files in one part; its notification: two parts
      {ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Rsp, {kCodec, yes, fileA, fileB}, 2222,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 4 + 2 * kFile);
         EXPECT_EQ(objtest::U32At(e.data1, 0), 1u);
         ExpectFile(FileAt(e.data1, 4), "/snap", "a.jpg", 2026);
         ExpectFile(FileAt(e.data1, 4 + kFile), "/snap", "b.jpg", 2025);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Rsp, {kCodec, yes, fileA, result}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Rsp, {kCodec, yes, result, fileB}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Rsp, {kCodec, result, fileA, fileB}, 0},
      {ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Ntf, {kCodec, fileA, fileB}, 2223,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, kFile);
         ASSERT_EQ(e.len2, kFile);
         ExpectFile(FileAt(e.data1, 0), "/snap", "a.jpg", 2026);
         ExpectFile(FileAt(e.data2, 0), "/snap", "b.jpg", 2025);
       }},
      {ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Ntf, {kCodec, fileA}, 0},
      // the export stopped: no payload, bodies not read
      {ev::Ev_MT_BLL_CodecStopSnapshotExport_Ntf, {kCodec, result}, 2224,
       [](const ObjEvent& e) {
         EXPECT_FALSE(e.has1);
         EXPECT_EQ(e.len1, 0u);
       }},
      // the on-screen display's snapshot
      {ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf, {kCodec, yes}, 2230, value(1)},
      {ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf, {kCodec, result}, 0},
      {ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf, {}, 0},
  };
  RunNtfRows(rows);
}

CMtMsg FileList(int n, size_t pathLen) {
  mt::TSnapshotFileList list;
  for (int i = 0; i < n; ++i) {
    auto* f = list.add_file_list();
    f->set_file_path(std::string(pathLen, char('a' + i % 26)));
    f->set_file_name("f" + std::to_string(i) + ".jpg");
    f->mutable_file_create_time()->set_year(uint32_t(2000 + i));
  }
  mt::TS32 codec;
  codec.set_value(1);
  mt::TU32 result;
  result.set_value(0);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp);
  msg.AddBody(codec);
  msg.AddBody(result);
  msg.AddBody(list);
  return msg;
}

TEST_F(VcSnapshotTest, AFileListOf200ArrivesAsTheFirst128AndTextsCutTo64) {
  DeliverMsg(FileList(200, 80));
  auto events = EventsOf(2171);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].len1, 4u);
  EXPECT_EQ(objtest::U32Of(events[0].data1), 0u);
  auto list = objtest::As<TSnapshotFileList_Api>(events[0].data2);
  EXPECT_EQ(list->byFileListCount, 128);
  EXPECT_EQ(std::string(list->atFileList[0].achFilePath), std::string(64, 'a'));
  EXPECT_EQ(list->atFileList[0].achFilePath[64], '\0');
  EXPECT_STREQ(list->atFileList[127].achFileName, "f127.jpg");
  EXPECT_EQ(list->atFileList[127].tFileCreateTime.wYear, 2127);

  // An empty list: count 0 and every entry zero; a missing result or list:
  // nothing.
  ClearEvents();
  DeliverMsg(FileList(0, 0));
  events = EventsOf(2171);
  ASSERT_EQ(events.size(), 1u);
  list = objtest::As<TSnapshotFileList_Api>(events[0].data2);
  EXPECT_TRUE(objtest::AllZero(*list));
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp, {kCodec, {"mt.TU32", "value: 0"}});
  Deliver(ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp, {kCodec, {"mt.TSnapshotFileList", ""}});
  EXPECT_TRUE(Events().empty());
}

TEST_F(VcSnapshotTest, AFileWithoutTimeArrivesWithZerosAndLongTextsCut) {
  const std::string path(80, 'p');
  Deliver(ev::Ev_MT_BLL_CodecSnapshot_Ntf,
          {kCodec, {"mt.TSnapshotFileInfo", "file_path: \"" + path + "\" file_name: \"" + std::string(70, 'n') + "\""}});
  const auto events = EventsOf(2170);
  ASSERT_EQ(events.size(), 1u);
  const TSnapshotFileInfo_Api f = FileAt(events[0].data1, 0);
  EXPECT_EQ(std::string(f.achFilePath), path.substr(0, 64));
  EXPECT_EQ(std::string(f.achFileName), std::string(64, 'n'));
  EXPECT_TRUE(objtest::AllZero(f.tFileCreateTime));
}

TEST_F(VcSnapshotTest, TheObjectAnswersOnlyItsOwnInterfaceAndTheRoot) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(snap_->QueryInterface(IID_IMtConf, &out, 1), 1u);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(snap_->QueryInterface(IID_IMtSnapShot, &out, 1), 0u);
  EXPECT_EQ(out, static_cast<void*>(static_cast<IMtApiIF*>(snap_)));
  static_cast<IMtApiIF*>(out)->Release();
}

TEST_F(VcSnapshotTest, CommandsAndHandlersWriteTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_snapshot_log.txt",
                                 {{"MDL_MTAPI_VC", "mtapi_vc"}, {"MDL_MTAPI_BS", "mtapi_bs"}},
                                 [this] { bus_.RunUntilIdle(); });
  const TSnapshotFileInfo_Api a = File("/snap", "a.jpg", 2026);
  ASSERT_EQ(snap_->SnapshotReq(2, 1), 0u);
  ASSERT_EQ(snap_->SnapshotExportOneFileReq(&a, "/media"), 0u);
  EXPECT_EQ(snap_->SnapshotExportAllFileReq(nullptr), 1u);
  Deliver(ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp,
          {kCodec, {"mt.TU32", "value: 0"}, {"mt.TSnapshotFileInfo", FileText("/snap", "a.jpg", 2026)}});
  Deliver(ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp, {kCodec, {"mt.TU32", "value: 0"}});
  Deliver(ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf);
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtSnapShot::SnapshotReq] emCodecType =2, emCodecIdx =1",
                           "[CMtSnapShot::SnapshotExportOneFileReq] .......",
                           "[CMtSnapShot::OnSnapshotRsp] Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp",
                           "[CMtSnapShot::OnSnapshotExportAllFileRsp] 1", "[CMtSnapShot::OnSnapshotExportAllFileRsp] 2",
                           "[CMtSnapShot::OnSnapshotExportAllFileRsp] 3", "[CMtSnapShot::OnSnapshotDelAllFileNtf] ......."})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  EXPECT_NE(text.find("MDL_MTAPI_BS (mtsnapshot:"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtSnapShot::SnapshotExportAllFileReq] no path given, nothing sent"), std::string::npos)
      << text;
  EXPECT_EQ(log.Errors(), "");
}

// A record of `module` written from `source` (any source when null) with
// the text `msg`.
bool HasLineFrom(const std::string& text, const std::string& module, const char* source, const std::string& msg) {
  const std::string head = module + " (" + (source != nullptr ? std::string(source) + ":" : std::string());
  const std::string tail = ")" + msg;
  for (const std::string& record : mtlogtest::Records(text)) {
    std::string r = record;
    while (!r.empty() && r.back() == '\n') r.pop_back();
    if (r.rfind(head, 0) == 0 && r.size() >= tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0 &&
        r.find(')') == r.size() - tail.size())
      return true;
  }
  return false;
}

// Every line the object writes, by the operation or answer that writes it,
// with its module and the object's source; the operations and answers that
// write none leave no line of theirs.
TEST_F(VcSnapshotTest, EachOperationAndAnswerWritesItsLineOrNone) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_snapshot_lines.txt",
                                 {{"MDL_MTAPI_VC", "mtapi_vc"}, {"MDL_MTAPI_BS", "mtapi_bs"}},
                                 [this] { bus_.RunUntilIdle(); });
  const TSnapshotFileInfo_Api a = File("/snap", "a.jpg", 2026);
  const TSnapshotFileInfo_Api b = File("/snap", "b.jpg", 2025);
  const Body file{"mt.TSnapshotFileInfo", FileText("/snap", "a.jpg", 2026)};
  const Body yes{"mt.TBOOL32", "value: true"};
  const Body zero{"mt.TU32", "value: 0"};
  struct Line {
    std::function<void()> act;
    const char* module;
    const char* source;
    const char* text;
  };
  IMtSnapShot* s = snap_;
  const Line lines[] = {
      {[s] { (void)s->SnapshotReq(2, 1); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::SnapshotReq] emCodecType =2, emCodecIdx =1"},
      {[s] { (void)s->SnapshotQueryLatestFileReq(); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::SnapshotQueryLatestFileReq] "},
      {[s] { (void)s->FtpSnapshotCmd(3, 0); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::FtpSnapshotCmd] emCodecType =3, emCodecIdx =0"},
      {[s] { (void)s->SnapshotQueryFileListReq(); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::SnapshotQueryFileListReq] ......."},
      {[&] { (void)s->SnapshotDelOneFileReq(&a); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::SnapshotDelOneFileReq] ......."},
      {[s] { (void)s->SnapshotDelAllFileReq(); }, "MDL_MTAPI_VC", "mtsnapshot", "[CMtSnapShot::SnapshotDelAllFileReq] ......."},
      {[&] { (void)s->SnapshotExportOneFileReq(&a, "/media"); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::SnapshotExportOneFileReq] ......."},
      {[s] { (void)s->SnapshotExportAllFileReq("/media"); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::SnapshotExportAllFileReq] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecFtpJpeg_Ntf, {kCodec}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnFtpSnapShotNtf] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshot_Rsp, {kCodec, zero, file}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotRsp] Ev_MT_BLL_CodecSnapshot_Rsp"},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp, {kCodec, zero, file}); }, "MDL_MTAPI_VC",
       "mtsnapshot", "[CMtSnapShot::OnSnapshotRsp] Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp"},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshot_Ntf, {kCodec, file}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotNtf] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp, {kCodec}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotQueryFileListRsp] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp, {kCodec, yes, file}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotDelOneFileRsp] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf, {kCodec, file}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotDelOneFileNtf] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp, {kCodec, yes}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotDelAllFileRsp] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotDelAllFileNtf] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp, {kCodec, zero, file}); }, "MDL_MTAPI_VC",
       "mtsnapshot", "[CMtSnapShot::OnSnapshotExportOneFileRsp] ......."},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp, {kCodec, zero}); }, "MDL_MTAPI_BS", "mtsnapshot",
       "[CMtSnapShot::OnSnapshotExportAllFileRsp] 1"},
      {[] {}, "MDL_MTAPI_BS", "mtsnapshot", "[CMtSnapShot::OnSnapshotExportAllFileRsp] 2"},
      {[] {}, "MDL_MTAPI_BS", "mtsnapshot", "[CMtSnapShot::OnSnapshotExportAllFileRsp] 3"},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecSnapshotExportProgress_Ntf, {kCodec, {"mt.TU32", "value: 5"}}); },
       "MDL_MTAPI_BS", "mtsnapshot", "[CMtSnapShot::OnSnapshotExportProgressNtf] ......"},
      {[&] { Deliver(ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf, {kCodec, yes}); }, "MDL_MTAPI_VC", "mtsnapshot",
       "[CMtSnapShot::OnOsdSnapShotOpenNtf] ......."},
  };
  for (const Line& l : lines) l.act();
  // Without their bodies, the export-all answer writes only its first line.
  bus_.RunUntilIdle();  // every record so far delivered
  const std::string before = log.Text();
  Deliver(ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp, {kCodec});
  // The silent ones.
  (void)s->SnapshotRenameOneFileReq(&a, &b);
  (void)s->StopSnapshotExportCmd();
  (void)s->OsdSnapshotCmd();
  Deliver(ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Rsp, {kCodec, yes, file, file});
  Deliver(ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Ntf, {kCodec, file, file});
  Deliver(ev::Ev_MT_BLL_CodecStopSnapshotExport_Ntf);
  log.Stop();
  const std::string text = log.Text();
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    EXPECT_TRUE(HasLineFrom(text, l.module, l.source, l.text)) << text;
  }
  const std::string after = text.substr(before.size());
  EXPECT_NE(after.find("[CMtSnapShot::OnSnapshotExportAllFileRsp] 1"), std::string::npos) << after;
  EXPECT_EQ(after.find("[CMtSnapShot::OnSnapshotExportAllFileRsp] 2"), std::string::npos) << after;
  for (const char* silent : {"SnapshotRenameOneFileReq", "StopSnapshotExportCmd", "OsdSnapshotCmd",
                             "OnSnapshotRenameOneFile", "OnStopSnapshotExportNtf"})
    EXPECT_EQ(after.find(silent), std::string::npos) << silent << "\n" << after;
  EXPECT_EQ(log.Errors(), "");
}

// The on-screen display's notification also prints its line to the console.
TEST_F(VcSnapshotTest, TheOnScreenDisplayNotificationPrintsItsLine) {
  ::testing::internal::CaptureStdout();
  Deliver(ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf, {kCodec, {"mt.TBOOL32", "value: false"}});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[CMtSnapShot::OnOsdSnapShotOpenNtf] .......\n"), std::string::npos) << out;
  ASSERT_EQ(EventsOf(2230).size(), 1u);
  EXPECT_EQ(objtest::U32Of(EventsOf(2230)[0].data1), 0u);
}

// Every command answers what its post answers: 1 when the session has no
// usable destination, and nothing reaches the bus.
TEST_F(VcSnapshotTest, WithoutADestinationEveryCommandAnswers1AndSendsNothing) {
  const uint32_t src = snap_->GetSrcIID(), node = snap_->GetDstNode(), dst = snap_->GetDstIID();
  const uint32_t tag = snap_->GetSessionTag();
  uint8_t key[65] = {};
  uint16_t keyLen = sizeof key;
  uint32_t keyType = 0;
  (void)snap_->GetSessionKey(key, &keyLen, &keyType);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_snapshot_nodest.log");
  ASSERT_TRUE(errors.started());
  snap_->SetSessionInfo(tag, src, node, 0xFFFB, key, &keyLen, keyType);
  IMtSnapShot* s = snap_;
  const TSnapshotFileInfo_Api a = File("/snap", "a.jpg", 2026);
  const std::function<uint32_t()> calls[] = {
      [s] { return s->SnapshotReq(1, 1); },
      [s] { return s->SnapshotQueryLatestFileReq(); },
      [s] { return s->FtpSnapshotCmd(1, 1); },
      [s] { return s->SnapshotQueryFileListReq(); },
      [&] { return s->SnapshotDelOneFileReq(&a); },
      [s] { return s->SnapshotDelAllFileReq(); },
      [&] { return s->SnapshotExportOneFileReq(&a, "/media"); },
      [s] { return s->SnapshotExportAllFileReq("/media"); },
      [&] { return s->SnapshotRenameOneFileReq(&a, &a); },
      [s] { return s->StopSnapshotExportCmd(); },
      [s] { return s->OsdSnapshotCmd(); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), 1u) << "command " << i;
  snap_->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  size_t refused = 0;
  for (const std::string& record : mtlogtest::Records(errors.Text()))
    if (record.find("PostMsgToDispatch() Check Failed") != std::string::npos) ++refused;
  EXPECT_EQ(refused, std::size(calls)) << errors.Text();
  EXPECT_EQ(snap_->SnapshotDelAllFileReq(), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Req, {}, 0));
}

// The three objects the desktop reaches only through the set: each binds
// exactly its names, answers its own interface and the root (no other),
// and Exit unbinds every name.
TEST(VcSnapMcRcObjects, EachBindsItsNamesAndExitUnbindsThem) {
  struct Case {
    const char* what;
    const TMtApiGuid* clsid;
    const TMtApiGuid* iid;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"snapshot", &CLSID_CMtSnapShot, &IID_IMtSnapShot,
       {ev::Ev_MT_BLL_CodecFtpJpeg_Ntf, ev::Ev_MT_BLL_CodecSnapshot_Rsp, ev::Ev_MT_BLL_CodecSnapshotQueryLatestFile_Rsp,
        ev::Ev_MT_BLL_CodecSnapshot_Ntf, ev::Ev_MT_BLL_CodecSnapshotQueryFileList_Rsp,
        ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Rsp, ev::Ev_MT_BLL_CodecSnapshotDelOneFile_Ntf,
        ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Rsp, ev::Ev_MT_BLL_CodecSnapshotDelAllFile_Ntf,
        ev::Ev_MT_BLL_CodecSnapshotExportOneFile_Rsp, ev::Ev_MT_BLL_CodecSnapshotExportAllFile_Rsp,
        ev::Ev_MT_BLL_CodecSnapshotExportProgress_Ntf, ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Rsp,
        ev::Ev_MT_BLL_CodecSnapshotRenameOneFile_Ntf, ev::Ev_MT_BLL_CodecStopSnapshotExport_Ntf,
        ev::Ev_MT_BLL_CodecOsdSnapShotOpen_Ntf}},
      {"remote control", &CLSID_CMtRemoteCtrl, &IID_IMtRemoteCtrl,
       {ev::Ev_MT_BLL_DeviceKeyCodeNtf, ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf}},
      {"multipoint control", &CLSID_CMtMC, &IID_IMtMc,
       {ev::Ev_MT_BLL_McPollBroadCast_Ntf, ev::Ev_MT_BLL_McAdHoc_Ntf, ev::Ev_MT_BLL_McInviteFailed_Ntf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateVcObject(*c.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    std::vector<std::string> want = c.names;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(obj->GetMsgNames(), want);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(obj->QueryInterface(IID_IMtConf, &p, 0), 1u);
    EXPECT_EQ(p, nullptr);
    for (const TMtApiGuid* iid : {c.iid, &IID_IMtApiIF}) {
      ASSERT_EQ(obj->QueryInterface(*iid, &p, 0), 0u);
      EXPECT_EQ(p, static_cast<void*>(obj));
      EXPECT_EQ(obj->Release(), 1);
    }
    EXPECT_EQ(obj->Exit(), 0u);
    EXPECT_TRUE(obj->GetMsgNames().empty());
    EXPECT_EQ(obj->Release(), 0);
  }
}

}  // namespace vc_snapshot_test
