// The call-record store on the bus: insertion and its runs, the limits,
// validation, modify, delete, clear-all, the files under the configuration
// base and their survival across a restart.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "call_record_file.h"
#include "mtxml/utf8_cut.h"
#include "call_record_handler.h"
#include "mtbustest/body_values.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "record_fixture.h"
#include "structcontacts.pb.h"

namespace {

using recordtest::RecordFixture;

mt::TMTCallRecord Call(const std::string& describe, uint32_t time) {
  mt::TMTCallRecord r;
  r.set_callrecordtype(mt::emCallOut);
  r.set_calltype(mt::emVideo);
  r.set_confmode(mt::emP2PConf);
  r.set_describe(describe);
  r.set_addrtype(mt::emAddrE164);
  r.set_e164("0512" + std::to_string(time % 1000));
  r.set_rate(1024);
  r.set_time(time);
  return r;
}

mt::TMTRecordErrInfo ErrInfo(uint32_t error) {
  mt::TMTRecordErrInfo info;
  info.set_error(static_cast<mt::EmMtRecordErr>(error));
  return info;
}

CMtCallRecordHandler& Store() { return RecordFixture::CallRecords(); }

// describe@time of the whole history: the older records, "|", the run.
std::string History() {
  std::string out;
  for (const mt::TMTCallRecord& r : Store().m_vecCallRecord) out += r.describe() + "@" + std::to_string(r.time()) + " ";
  out += "|";
  for (const mt::TMTCallRecord& r : Store().m_lstTempCallRecord) {
    out += " " + r.describe() + "@" + std::to_string(r.time());
  }
  return out;
}

// The describe@time of a file's entries.
std::string FileHistory(const RecordFixture& fx, const std::string& name) {
  std::vector<TCallRecordEntry> entries;
  ParseCallRecordXml(fx.ReadFile(name), entries);
  std::string out;
  for (const TCallRecordEntry& e : entries) {
    out += std::string(out.empty() ? "" : " ") + e.describe + "@" + std::to_string(e.time);
  }
  return out;
}

void Init(RecordFixture& fx, const std::string& dir = "") {
  fx.Svc().Send(ev::Ev_MT_RecordInit_Cmd, mtpbtest::Str(dir));
  fx.Svc().Expect(ev::Ev_MT_RecordInit_Fin_Ntf).WithBodyCount(0);
}

// Inserts and takes the answer; the serial number drawn (the answer's).
uint32_t Insert(RecordFixture& fx, const mt::TMTCallRecord& record) {
  fx.Svc().Send(ev::Ev_MT_RecordInsert_Req, record);
  mtbustest::Expectation rsp = fx.Svc().Prepone(ev::Ev_MT_RecordInsert_Rsp);
  if (!rsp.Found()) return 0;
  const auto* err = rsp.Msg().GetBody<mt::TMTRecordErrInfo>(0);
  const auto* got = rsp.Msg().GetBody<mt::TMTCallRecord>(1);
  EXPECT_TRUE(err != nullptr && err->error() == mt::emRecord_Ok);
  fx.Svc().Prepone(ev::Ev_MT_RecordInsert_Ntf).With(got != nullptr ? *got : record);
  return got != nullptr ? got->sn() : 0;
}

// A file of n generated entries describe "old<i>" (time 1000 + i), serial
// numbers 5000 + i.
std::string GeneratedFile(size_t n, const std::string& describe = "") {
  std::vector<TCallRecordEntry> entries;
  for (size_t i = 0; i < n; ++i) {
    TCallRecordEntry e{};
    e.sn = static_cast<uint32_t>(5000 + i);
    e.callrecordtype = 1;
    XmlUtf8CopyCut((describe.empty() ? "old" + std::to_string(i) : describe).c_str(), e.describe);
    e.time = static_cast<uint32_t>(1000 + i);
    entries.push_back(e);
  }
  return BuildCallRecordXml(entries);
}

TEST(CallRecordStoreTest, ARunMovesToTheOlderRecordsWhenThePeerChanges) {
  RecordFixture fx;
  Init(fx);
  EXPECT_EQ(fx.Mode("CallRecord.xml"), 0600);
  EXPECT_EQ(fx.Mode("TempCallRecord.xml"), 0600);
  const uint32_t a1 = Insert(fx, Call("Room A", 1));
  const uint32_t a2 = Insert(fx, Call("Room A", 2));
  EXPECT_EQ(History(), "| Room A@1 Room A@2");
  EXPECT_EQ(FileHistory(fx, "TempCallRecord.xml"), "Room A@1 Room A@2");
  EXPECT_EQ(FileHistory(fx, "CallRecord.xml"), "");
  const uint32_t b3 = Insert(fx, Call("Room B", 3));
  EXPECT_EQ(History(), "Room A@1 Room A@2 | Room B@3");
  EXPECT_EQ(FileHistory(fx, "CallRecord.xml"), "Room A@1 Room A@2");
  EXPECT_EQ(FileHistory(fx, "TempCallRecord.xml"), "Room B@3");
  EXPECT_NE(a1, a2);
  EXPECT_NE(a2, b3);
  EXPECT_EQ(Store().m_tNewestCall.sn(), b3);
  fx.Svc().ExpectNothingElse();
  EXPECT_EQ(fx.Mode("CallRecord.xml"), 0600);
  EXPECT_EQ(fx.Mode("TempCallRecord.xml"), 0600);
}

TEST(CallRecordStoreTest, TheLimitOfARunDropsItsFirstRecordWithANotice) {
  RecordFixture fx;
  Init(fx);
  fx.Svc().Send(ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, mtpbtest::U32(2));
  const uint32_t first = Insert(fx, Call("Room A", 1));
  (void)Insert(fx, Call("Room A", 2));
  fx.Svc().ExpectNothingElse();
  fx.Svc().Send(ev::Ev_MT_RecordInsert_Req, Call("Room A", 3));
  fx.Svc().Expect(ev::Ev_MT_RecordDelBySn_Ntf).WithBodyCount(1).With(mtpbtest::U32(first));
  fx.Svc().Expect(ev::Ev_MT_RecordInsert_Ntf);
  fx.Svc().Expect(ev::Ev_MT_RecordInsert_Rsp);
  EXPECT_EQ(History(), "| Room A@2 Room A@3");
  EXPECT_EQ(FileHistory(fx, "TempCallRecord.xml"), "Room A@2 Room A@3");
  // Another peer starts its own run; the limit holds for it too.
  (void)Insert(fx, Call("Room B", 4));
  EXPECT_EQ(History(), "Room A@2 Room A@3 | Room B@4");
  fx.Svc().ExpectNothingElse();
  // Init sets the limit back to none.
  Init(fx);
  EXPECT_EQ(Store().m_dwMaxOneCallNum, 0u);
}

// A request without its body, or with a body of another type, is ignored.
TEST(CallRecordStoreTest, RequestsWithoutTheirBodiesAreIgnored) {
  RecordFixture fx;
  Init(fx);
  (void)Insert(fx, Call("Room A", 1));
  fx.Svc().Send(ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, mtpbtest::U32(5));
  const std::string files = fx.ReadFile("CallRecord.xml") + fx.ReadFile("TempCallRecord.xml");
  const struct {
    const char* name;
    bool withBody;  // a body of another type
  } cases[] = {
      {ev::Ev_MT_RecordInit_Cmd, false},
      {ev::Ev_MT_RecordInit_Cmd, true},
      {ev::Ev_MT_RecordInsert_Req, false},
      {ev::Ev_MT_RecordInsert_Req, true},
      {ev::Ev_MT_RecordModify_Req, false},
      {ev::Ev_MT_RecordModify_Req, true},
      {ev::Ev_MT_RecordDelBySn_Req, false},
      {ev::Ev_MT_RecordDelBySn_Req, true},
      {ev::Ev_MT_RecordSetCallRecordPath_Cmd, false},
      {ev::Ev_MT_RecordSetCallRecordPath_Cmd, true},
      {ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, false},
      {ev::Ev_MT_RecordSetMaxOneCallNum_Cmd, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.withBody ? " with another body" : " without a body"));
    // TBOOL32 is none of the requests' bodies.
    if (c.withBody) {
      fx.Svc().Send(c.name, mtpbtest::Bool(true));
    } else {
      fx.Svc().Send(c.name);
    }
    fx.Bus().RunUntilIdle();
    fx.Svc().ExpectNothingElse();
    EXPECT_EQ(History(), "| Room A@1");
    EXPECT_EQ(Store().m_dwMaxOneCallNum, 5u);
    EXPECT_EQ(Store().m_strCallRecordPath, fx.ConfPath("CallRecord.xml"));
    EXPECT_EQ(fx.ReadFile("CallRecord.xml") + fx.ReadFile("TempCallRecord.xml"), files);
  }
}

// 300 records in one file: the next insertion drops the oldest of the whole
// history, without a notice.
TEST(CallRecordStoreTest, TheRecordAfterThreeHundredDropsTheOldest) {
  const struct {
    const char* file;
    const char* describe;  // of the new call: the run's own continues it
    std::string oldest;    // the first record left
  } cases[] = {
      {"CallRecord.xml", "new", "old1@1001 "},
      {"TempCallRecord.xml", "same", "| same@1001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RecordFixture fx;
    fx.WriteFile(c.file, GeneratedFile(300, c.describe == std::string("same") ? "same" : ""));
    Init(fx);
    ASSERT_EQ(Store().m_vecCallRecord.size() + Store().m_lstTempCallRecord.size(), 300u);
    (void)Insert(fx, Call(c.describe, 9999));
    EXPECT_EQ(Store().m_vecCallRecord.size() + Store().m_lstTempCallRecord.size(), 300u);
    EXPECT_EQ(History().substr(0, c.oldest.size()), c.oldest);
    EXPECT_EQ(Store().m_lstTempCallRecord.back().time(), 9999u);
    fx.Svc().ExpectNothingElse();
  }
}

TEST(CallRecordStoreTest, ThreeHundredAndFiftyOlderRecordsLoadThreeHundredAndNoneOfTheRun) {
  RecordFixture fx;
  fx.WriteFile("CallRecord.xml", GeneratedFile(350));
  fx.WriteFile("TempCallRecord.xml", GeneratedFile(2, "run"));
  Init(fx);
  ASSERT_EQ(Store().m_vecCallRecord.size(), 300u);
  EXPECT_EQ(Store().m_vecCallRecord.back().describe(), "old299");
  EXPECT_TRUE(Store().m_lstTempCallRecord.empty());
  EXPECT_EQ(Store().m_tNewestCall.describe(), "");
}

TEST(CallRecordStoreTest, ValidationAnswersTheFirstRuleARecordBreaks) {
  const auto with = [](auto change) {
    mt::TMTCallRecord r = Call("Room A", 1);
    change(r);
    return r;
  };
  const struct {
    const char* name;
    mt::TMTCallRecord record;
    uint32_t error;
  } cases[] = {
      {"addrtype 5 before everything", with([](mt::TMTCallRecord& r) {
         r.set_addrtype(mt::emAddrNiid);
         r.clear_describe();
         r.set_callrecordtype(mt::emAll);
       }),
       mt::emRecord_Err_AddrType},
      {"addrtype 6", with([](mt::TMTCallRecord& r) { r.set_addrtype(mt::emNoSysMailbox); }), mt::emRecord_Err_AddrType},
      {"an empty describe before the call record type", with([](mt::TMTCallRecord& r) {
         r.set_describe("");
         r.set_callrecordtype(mt::emAll);
       }),
       mt::emRecord_Err_Describe},
      {"the query value emAll", with([](mt::TMTCallRecord& r) { r.set_callrecordtype(mt::emAll); }),
       mt::emRecord_Err_CallRecordType},
  };
  RecordFixture fx;
  Init(fx);
  (void)Insert(fx, Call("Room A", 1));
  const std::string before = History();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CMtCallRecordHandler::CheckRecord(c.record), c.error);
    const std::string errid = "Errid = " + std::to_string(c.error) + ". ";
    const size_t inserts = fx.LogCount("[CMtCallRecordHandler::Insert]: Insert Check Err. " + errid + "So don't save. ");
    const size_t modifies =
        fx.LogCount("[CMtCallRecordHandler::Modify]: Modify Check Err. " + errid + "So don't modify. ");
    fx.Svc().Send(ev::Ev_MT_RecordInsert_Req, c.record);
    fx.Svc().Expect(ev::Ev_MT_RecordInsert_Rsp).WithBodyCount(2).With(ErrInfo(c.error)).With(c.record);
    fx.Svc().Send(ev::Ev_MT_RecordModify_Req, c.record);
    fx.Svc().Expect(ev::Ev_MT_RecordModify_Rsp).WithBodyCount(2).With(ErrInfo(c.error)).With(c.record);
    fx.Svc().ExpectNothingElse();
    EXPECT_EQ(History(), before);
    EXPECT_EQ(fx.LogCount("[CMtCallRecordHandler::Insert]: Insert Check Err. " + errid + "So don't save. "), inserts + 1);
    EXPECT_EQ(fx.LogCount("[CMtCallRecordHandler::Modify]: Modify Check Err. " + errid + "So don't modify. "),
              modifies + 1);
  }
}

// A call type of 3 is not in the schema's enumeration: the bus delivers the
// record without the field, the number kept aside; it is refused as sent,
// not stored as a video call.
TEST(CallRecordStoreTest, ACallTypeOutsideTheEnumerationIsRefused) {
  RecordFixture fx;
  Init(fx);
  mt::TMTCallRecord record = Call("Room A", 1);
  record.clear_calltype();
  record.mutable_unknown_fields()->AddVarint(mt::TMTCallRecord::kCalltypeFieldNumber, 3);
  fx.Svc().Send(ev::Ev_MT_RecordInsert_Req, record);
  fx.Svc().Expect(ev::Ev_MT_RecordInsert_Rsp).With(ErrInfo(mt::emRecord_Err_CallType));
  fx.Svc().ExpectNothingElse();
  EXPECT_TRUE(Store().m_lstTempCallRecord.empty());
}

TEST(CallRecordStoreTest, ModifyFindsTheRecordByItsTime) {
  RecordFixture fx;
  Init(fx);
  const uint32_t a1 = Insert(fx, Call("Room A", 1));
  const uint32_t b2 = Insert(fx, Call("Room B", 2));
  const struct {
    const char* name;
    uint32_t time;
    bool withSn;
    const char* file;   // rewritten
    uint32_t keptSn;
  } cases[] = {
      {"an older record, without sn: keeps its sn", 1, false, "CallRecord.xml", a1},
      {"the run's record, without sn", 2, false, "TempCallRecord.xml", b2},
      {"with an sn: takes it", 1, true, "CallRecord.xml", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMTCallRecord changed = Call("Room A", c.time);
    changed.set_describe("Renamed " + std::to_string(c.time));
    changed.set_memoname("from the request");
    if (c.withSn) changed.set_sn(77);
    fx.Svc().Send(ev::Ev_MT_RecordModify_Req, changed);
    mt::TMTCallRecord expected = changed;
    expected.set_sn(c.keptSn);
    expected.set_memoname("");  // the book's name of the peer: none
    fx.Svc().Expect(ev::Ev_MT_RecordModify_Ntf).WithBodyCount(1).With(expected);
    fx.Svc().ExpectNothingElse();
    EXPECT_NE(FileHistory(fx, c.file).find("Renamed " + std::to_string(c.time)), std::string::npos);
  }
  EXPECT_EQ(History(), "Renamed 1@1 | Renamed 2@2");
  EXPECT_EQ(Store().m_tNewestCall.describe(), "Room B") << "Modify leaves the newest call";

  // No record has that time: 2, nothing changes.
  fx.Svc().Send(ev::Ev_MT_RecordModify_Req, Call("Room C", 3));
  fx.Svc()
      .Expect(ev::Ev_MT_RecordModify_Rsp)
      .WithBodyCount(2)
      .With(ErrInfo(mt::emRecord_Err_No_Marching_Records))
      .With(Call("Room C", 3));
  fx.Svc().ExpectNothingElse();
  EXPECT_EQ(History(), "Renamed 1@1 | Renamed 2@2");
}

TEST(CallRecordStoreTest, DeleteRemovesTheFirstRecordWithTheSerialNumber) {
  RecordFixture fx;
  Init(fx);
  const uint32_t a1 = Insert(fx, Call("Room A", 1));
  const uint32_t b2 = Insert(fx, Call("Room B", 2));
  const uint32_t b3 = Insert(fx, Call("Room B", 3));
  const struct {
    const char* name;
    uint32_t sn;
    uint32_t error;
    std::string history;
  } cases[] = {
      {"an older record", a1, mt::emRecord_Ok, "| Room B@2 Room B@3"},
      {"gone now: unknown", a1, mt::emRecord_Err_No_Marching_Records, "| Room B@2 Room B@3"},
      {"a record of the run", b3, mt::emRecord_Ok, "| Room B@2"},
      {"never drawn", b2 + 1 == a1 ? b2 + 2 : b2 + 1, mt::emRecord_Err_No_Marching_Records, "| Room B@2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Svc().Send(ev::Ev_MT_RecordDelBySn_Req, mtpbtest::U32(c.sn));
    fx.Svc().Expect(ev::Ev_MT_RecordDelBySn_Rsp).WithBodyCount(2).With(ErrInfo(c.error)).With(mtpbtest::U32(c.sn));
    if (c.error == mt::emRecord_Ok) fx.Svc().Expect(ev::Ev_MT_RecordDelBySn_Ntf).With(mtpbtest::U32(c.sn));
    fx.Svc().ExpectNothingElse();
    EXPECT_EQ(History(), c.history);
  }
  EXPECT_EQ(FileHistory(fx, "CallRecord.xml"), "");
  EXPECT_EQ(FileHistory(fx, "TempCallRecord.xml"), "Room B@2");
}

TEST(CallRecordStoreTest, ClearAllKeepsTheNewestCallSoItsRunGoesOn) {
  RecordFixture fx;
  Init(fx);
  (void)Insert(fx, Call("Room A", 1));
  (void)Insert(fx, Call("Room B", 2));
  fx.Svc().Send(ev::Ev_MT_RecordClearAll_Cmd);
  fx.Svc().Expect(ev::Ev_MT_RecordClearAll_Ntf).WithBodyCount(0);
  EXPECT_EQ(History(), "|");
  const std::string empty = "<Root>\n    <CallRecord Version=\"1.0\" />\n</Root>\n";
  EXPECT_EQ(fx.ReadFile("CallRecord.xml"), empty);
  EXPECT_EQ(fx.ReadFile("TempCallRecord.xml"), empty);
  EXPECT_EQ(Store().m_tNewestCall.describe(), "Room B");
  // The same peer continues the run: the older records' file is not written.
  ASSERT_EQ(::unlink(fx.ConfPath("CallRecord.xml").c_str()), 0);
  (void)Insert(fx, Call("Room B", 3));
  EXPECT_FALSE(fx.Exists("CallRecord.xml"));
  (void)Insert(fx, Call("Room C", 4));
  EXPECT_EQ(FileHistory(fx, "CallRecord.xml"), "Room B@3");
  fx.Svc().ExpectNothingElse();
}

TEST(CallRecordStoreTest, InsertBeforeAnyInitIsIgnored) {
  RecordFixture fx;
  fx.Svc().Send(ev::Ev_MT_RecordInsert_Req, Call("Room A", 1));
  fx.Svc().ExpectNone(ev::Ev_MT_RecordInsert_Rsp);
  fx.Svc().ExpectNothingElse();
  EXPECT_EQ(History(), "|");
  EXPECT_FALSE(fx.Exists("CallRecord.xml"));
  EXPECT_FALSE(fx.Exists("TempCallRecord.xml"));
}

// Both golden files are loaded and, changed by nothing, written again byte
// for byte.
TEST(CallRecordStoreTest, TheFilesRoundTripByteForByte) {
  RecordFixture fx;
  const std::string older = RecordFixture::Golden("CallRecord.xml");
  const std::string run = RecordFixture::Golden("TempCallRecord.xml");
  fx.WriteFile("CallRecord.xml", older);
  fx.WriteFile("TempCallRecord.xml", run);
  Init(fx);
  ASSERT_EQ(Store().m_vecCallRecord.size(), 2u);
  ASSERT_EQ(Store().m_lstTempCallRecord.size(), 2u);
  EXPECT_EQ(Store().m_tNewestCall.time(), 1700000300u);
  // A modification to the same values rewrites each file.
  for (const mt::TMTCallRecord& same : {Store().m_vecCallRecord.front(), Store().m_lstTempCallRecord.front()}) {
    fx.Svc().Send(ev::Ev_MT_RecordModify_Req, same);
    fx.Svc().Expect(ev::Ev_MT_RecordModify_Ntf).With(same);
  }
  EXPECT_EQ(fx.ReadFile("CallRecord.xml"), older);
  EXPECT_EQ(fx.ReadFile("TempCallRecord.xml"), run);
  // The next call of the run's peer continues it, with a number of its own.
  const uint32_t sn = Insert(fx, Store().m_tNewestCall);
  EXPECT_EQ(Store().m_lstTempCallRecord.size(), 3u);
  EXPECT_NE(sn, 2002u) << "the request's serial number is replaced by a free one";
  EXPECT_EQ(fx.ReadFile("CallRecord.xml"), older);
}

TEST(CallRecordStoreTest, EnumerationValuesOfAFileAreMappedIntoTheirRange) {
  const struct {
    const char* field;
    const char* value;
    uint32_t callrecordtype, calltype, confmode, addrtype;
  } cases[] = {
      {"callrecordtype", "3", 0, 0, 0, 0}, {"callrecordtype", "7", 0, 0, 0, 0}, {"callrecordtype", "2", 2, 0, 0, 0},
      {"calltype", "3", 0, 0, 0, 0},       {"calltype", "2", 0, 2, 0, 0},       {"confmode", "3", 0, 0, 3, 0},
      {"confmode", "4", 0, 0, 0, 0},       {"addrtype", "6", 0, 0, 0, 6},       {"addrtype", "9", 0, 0, 0, 0},
      {"addrtype", "-1", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    RecordFixture fx;
    fx.WriteFile("CallRecord.xml", std::string("<Root><CallRecord><ArrayElement0><") + c.field + " value=\"" + c.value +
                                       "\"/></ArrayElement0></CallRecord></Root>");
    Init(fx);
    ASSERT_EQ(Store().m_vecCallRecord.size(), 1u);
    const mt::TMTCallRecord& r = Store().m_vecCallRecord.front();
    EXPECT_EQ(static_cast<uint32_t>(r.callrecordtype()), c.callrecordtype);
    EXPECT_EQ(static_cast<uint32_t>(r.calltype()), c.calltype);
    EXPECT_EQ(static_cast<uint32_t>(r.confmode()), c.confmode);
    EXPECT_EQ(static_cast<uint32_t>(r.addrtype()), c.addrtype);
    EXPECT_TRUE(r.has_memoname() && r.has_describe() && r.has_sn()) << "every field is set";
  }
}

TEST(CallRecordStoreTest, ALongDescribeIsKeptWholeAndWrittenCutAtACharacter) {
  RecordFixture fx;
  Init(fx);
  std::string describe = "a";
  while (describe.size() < 200) describe += "中";  // 1 + 3n bytes
  (void)Insert(fx, Call(describe, 1));
  EXPECT_EQ(Store().m_lstTempCallRecord.back().describe(), describe);
  const std::string cut = describe.substr(0, 1 + 42 * 3);  // 127 of at most 128 bytes
  EXPECT_EQ(FileHistory(fx, "TempCallRecord.xml"), cut + "@1");
  fx.Restart();
  Init(fx);
  ASSERT_EQ(Store().m_lstTempCallRecord.size(), 1u);
  EXPECT_EQ(Store().m_lstTempCallRecord.back().describe(), cut);
}

TEST(CallRecordStoreTest, LoadCreatesAMissingFileAndReadsTheOther) {
  const struct {
    const char* present;
    const char* missing;
    std::string history;
  } cases[] = {
      {"TempCallRecord.xml", "CallRecord.xml", "| run@1000 run@1001"},
      {"CallRecord.xml", "TempCallRecord.xml", "run@1000 run@1001 |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    RecordFixture fx;
    fx.WriteFile(c.present, GeneratedFile(2, "run"));
    Init(fx);
    EXPECT_EQ(History(), c.history);
    EXPECT_EQ(fx.ReadFile(c.missing), "");
    EXPECT_EQ(fx.Mode(c.missing), 0600);
    EXPECT_EQ(fx.LogCount("[CMtCallRecordHandler::Load()]..."), 1u);
  }
}

TEST(CallRecordStoreTest, BothFilesSurviveARestart) {
  RecordFixture fx;
  Init(fx);
  const uint32_t a1 = Insert(fx, Call("Room A", 1));
  (void)Insert(fx, Call("Room B", 2));
  const uint32_t b3 = Insert(fx, Call("Room B", 3));
  fx.Restart();
  EXPECT_EQ(History(), "|") << "nothing in memory before Init";
  Init(fx);
  EXPECT_EQ(History(), "Room A@1 | Room B@2 Room B@3");
  EXPECT_EQ(Store().m_vecCallRecord.front().sn(), a1);
  EXPECT_EQ(Store().m_tNewestCall.sn(), b3);
  EXPECT_EQ(Store().m_tNewestCall.e164(), "05123");
  EXPECT_EQ(fx.Mode("CallRecord.xml"), 0600);
  EXPECT_EQ(fx.Mode("TempCallRecord.xml"), 0600);
}

TEST(CallRecordStoreTest, ANameOutsideTheBaseChangesNothing) {
  RecordFixture fx;
  ASSERT_EQ(::mkdir(fx.ConfPath("book").c_str(), 0700), 0);
  Init(fx, "book/");
  (void)Insert(fx, Call("Room A", 1));
  const std::string path = Store().m_strCallRecordPath;
  const std::string tempPath = Store().m_strTempCallRecordPath;
  EXPECT_EQ(path, fx.ConfPath("book/CallRecord.xml"));
  EXPECT_EQ(tempPath, fx.ConfPath("book/TempCallRecord.xml"));
  const struct {
    const char* name;
    const char* message;
    std::string text;
  } cases[] = {
      {"a parent directory", ev::Ev_MT_RecordInit_Cmd, "../x/"},
      {"an absolute directory", ev::Ev_MT_RecordInit_Cmd, "/tmp/"},
      {"a path too long", ev::Ev_MT_RecordInit_Cmd, std::string(300, 'd') + "/"},
      {"an older records' file above", ev::Ev_MT_RecordSetCallRecordPath_Cmd, "../CallRecord.xml"},
      {"an absolute older records' file", ev::Ev_MT_RecordSetCallRecordPath_Cmd, "/tmp/CallRecord.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t warns = fx.LogCount("refused");
    fx.Svc().Send(c.message, mtpbtest::Str(c.text));
    if (c.message == std::string(ev::Ev_MT_RecordInit_Cmd)) fx.Svc().Expect(ev::Ev_MT_RecordInit_Fin_Ntf);
    fx.Bus().RunUntilIdle();
    fx.Svc().ExpectNothingElse();
    EXPECT_GT(fx.LogCount("refused"), warns);
    EXPECT_EQ(Store().m_strCallRecordPath, path);
    EXPECT_EQ(Store().m_strTempCallRecordPath, tempPath);
    EXPECT_EQ(History(), "| Room A@1");
  }
  // A name below the base moves the older records' file alone.
  fx.Svc().Send(ev::Ev_MT_RecordSetCallRecordPath_Cmd, mtpbtest::Str("Older.xml"));
  (void)Insert(fx, Call("Room B", 2));
  EXPECT_EQ(FileHistory(fx, "Older.xml"), "Room A@1");
  EXPECT_EQ(Store().m_strTempCallRecordPath, tempPath);
}

TEST(CallRecordStoreTest, AFileThatCanNeitherBeReadNorCreatedIsAnError) {
  RecordFixture fx;
  fx.ExpectError("[CMtCallRecordHandler::Load()]  ERROR!");
  Init(fx, "no-such-dir/");
  EXPECT_EQ(fx.LogCount("[CMtCallRecordHandler::Load()]  ERROR!"), 2u);
  EXPECT_EQ(History(), "|");
  // Saves fail and say so; the store in memory is kept.
  (void)Insert(fx, Call("Room A", 1));
  EXPECT_EQ(History(), "| Room A@1");
  EXPECT_GE(fx.LogCount("writing"), 1u);
}

}  // namespace
