// The call records' queries on the bus: by position, by key word, the text
// search with pinyin and the count by type, against a history filled in the
// handler's two stores.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "call_record_handler.h"
#include "enum.pb.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "record_app.h"
#include "record_fixture.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structcontacts.pb.h"

namespace {

using recordtest::RecordFixture;
namespace pb = google::protobuf;

// ---- the history

struct Rec {
  // Tests name just the fields that matter to them; the rest keep these defaults, an incoming
  // video call from "peer". Designated initialisers must follow the declaration order, and
  // KeyWordHistory fills the first three by position, so reordering members breaks the tables.
  mt::EmMtCallRecordType kind = mt::emCallIn;
  mt::EmMtCallType call = mt::emVideo;
  std::string describe = "peer";
  std::string h323id{};
  std::string e164{};
  std::string ip{};
  std::string phone{};
  std::string memo{};
};

// The time follows from the serial number (sn 3 gets 1003), so records later in the history are
// also later in time.
mt::TMTCallRecord Make(uint32_t sn, const Rec& r) {
  mt::TMTCallRecord out;
  out.set_sn(sn);
  out.set_callrecordtype(r.kind);
  out.set_calltype(r.call);
  out.set_describe(r.describe);
  out.set_h323id(r.h323id);
  out.set_e164(r.e164);
  out.set_ip(r.ip);
  out.set_phonenumber(r.phone);
  out.set_memoname(r.memo);
  out.set_time(1000 + sn);
  return out;
}

// The history of `records` (serial numbers 1, 2, ... in history order): the
// first `older` in the older store, the rest in the temporary list.
void FillHistory(RecordFixture& fx, const std::vector<Rec>& records, size_t older) {
  // Lets messages still queued on the bus be handled first, so that none of them reaches the
  // handler after the stores are filled.
  fx.Bus().RunUntilIdle();
  CMtCallRecordHandler& h = RecordFixture::CallRecords();
  // Cases of one test share the handler, so both stores are emptied before each fill.
  h.m_vecCallRecord.clear();
  h.m_lstTempCallRecord.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    // The record at position i has serial number i + 1. A query that begins at position 35
    // therefore returns serial number 36 first.
    const mt::TMTCallRecord record = Make(static_cast<uint32_t>(i + 1), records[i]);
    // With ten records and older = 4, numbers 1 to 4 go to the older store and 5 to 10 to the
    // temporary list. If older is not below the number of records, the temporary list stays empty.
    if (i < older)
      h.m_vecCallRecord.push_back(record);
    else
      h.m_lstTempCallRecord.push_back(record);
  }
}

// For queries where only the position counts: all records are alike except for serial number and
// time.
void FillPlain(RecordFixture& fx, size_t older, size_t temp) {
  FillHistory(fx, std::vector<Rec>(older + temp), older);
}

// The bodies travel in argument order. The bus runs until idle before this returns, so all answers
// are waiting at the terminal service's fake when the caller looks.
template <class... Body>
void Ask(RecordFixture& fx, std::string_view name, const Body&... bodies) {
  fx.Svc().Send(MtMakeMsg(name, {&bodies...}));
  fx.Bus().RunUntilIdle();
}

// ---- what came back, in order

struct Answer {
  // Not explicit, so the case tables can write {name}, {name, error} or {name, error, numbers}. A
  // bare {kIdxFin} thus stands for a message without error info and without records.
  Answer(std::string n, int e = -1, std::vector<uint32_t> s = {}) : name(std::move(n)), error(e), sns(std::move(s)) {}
  std::string name;
  int error = -1;             // -1: no TMTRecordErrInfo
  std::vector<uint32_t> sns;  // the page's serial numbers
  bool operator==(const Answer&) const = default;
};

// Lets gtest print a readable difference when a list of answers does not match.
std::ostream& operator<<(std::ostream& os, const Answer& a) {
  os << "{" << a.name << " error " << a.error << " [";
  for (uint32_t sn : a.sns) os << " " << sn;
  return os << " ]}";
}

// Takes the waiting messages in the order of their names, and requires each to come from the
// record application. Since they are taken, the next case starts with an empty queue.
std::vector<Answer> Answers(RecordFixture& fx) {
  std::vector<Answer> out;
  for (const std::string& name : fx.Svc().PendingNames()) {
    const mtbustest::Expectation got = fx.Svc().Expect(name).From(kRecordIid);
    Answer a{name};
    // Looks at every body by type instead of at fixed positions, because the kinds of answer are
    // laid out differently: by-index answers have two bodies, key-word answers three, and search
    // answers start with the key.
    for (uint32_t i = 0; i < got.Msg().GetBodyCount(); ++i) {
      if (const auto* err = got.Msg().GetBody<mt::TMTRecordErrInfo>(i)) a.error = err->error();
      if (const auto* page = got.Msg().GetBody<mt::TMTCallRecordList>(i))
        for (const mt::TMTCallRecord& r : page->record()) a.sns.push_back(r.sn());
    }
    out.push_back(a);
  }
  return out;
}

// Both ends are included: Range(31, 60) is a full page of thirty. It is empty when first is
// greater than last.
std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> out;
  for (uint32_t sn = first; sn <= last; ++sn) out.push_back(sn);
  return out;
}

class CallRecordQueryTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, but the cases inside one test share it and so
  // fill the history anew each time.
  RecordFixture fx;
};

// ---- by position

constexpr const char* kIdx = ev::Ev_MT_RecordGetInfoByIndex_Rsp;
// Closes the answer to a by-index request and has no body of its own.
constexpr const char* kIdxFin = ev::Ev_MT_RecordGetInfoByIndex_Fin_Rsp;

// Begin counts from 0 and number limits how many records come back. 65 records give pages of 30,
// 30 and 5. A begin at or past the end gives one page with the index error, then the final, while
// number 0 gives the final alone, without an error. With 40 older records, begin 35 and number 10
// take 36 to 40 from the older store and 41 to 45 from the temporary list.
TEST_F(CallRecordQueryTest, ByIndexPagesThirtyAtATimeThroughBothStores) {
  struct Case {
    const char* name;
    size_t older, temp;
    uint32_t begin, number;
    std::vector<Answer> want;
  };
  const Case cases[] = {
      {"65 records, all of them", 65, 0, 0, 100,
       {{kIdx, 0, Range(1, 30)}, {kIdx, 0, Range(31, 60)}, {kIdx, 0, Range(61, 65)}, {kIdxFin}}},
      {"exactly one page", 30, 0, 0, 30, {{kIdx, 0, Range(1, 30)}, {kIdxFin}}},
      {"the number ends the walk", 65, 0, 0, 31, {{kIdx, 0, Range(1, 30)}, {kIdx, 0, {31}}, {kIdxFin}}},
      {"older records run on into the temporary list", 40, 25, 35, 10, {{kIdx, 0, Range(36, 45)}, {kIdxFin}}},
      {"only the temporary list", 0, 3, 1, 5, {{kIdx, 0, {2, 3}}, {kIdxFin}}},
      {"number 0: only the final", 65, 0, 10, 0, {{kIdxFin}}},
      {"begin past the end", 290, 10, 400, 5, {{kIdx, mt::emRecord_Err_Index, {}}, {kIdxFin}}},
      {"begin at the end", 2, 1, 3, 5, {{kIdx, mt::emRecord_Err_Index, {}}, {kIdxFin}}},
      {"empty history", 0, 0, 0, 5, {{kIdx, mt::emRecord_Err_Index, {}}, {kIdxFin}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPlain(fx, c.older, c.temp);
    Ask(fx, ev::Ev_MT_RecordGetInfoByIndex_Req, mtpbtest::U32(c.begin), mtpbtest::U32(c.number));
    EXPECT_EQ(Answers(fx), c.want);
  }
}

TEST_F(CallRecordQueryTest, AnswersGoBackAlongTheRequestPath) {
  FillPlain(fx, 1, 1);
  const mt::TU32 begin = mtpbtest::U32(0);
  const mt::TU32 number = mtpbtest::U32(5);
  // Built by hand because Ask has no way to set a request path.
  CMtMsg req = MtMakeMsg(ev::Ev_MT_RecordGetInfoByIndex_Req, {&begin, &number});
  req.SetReqPath({"7340033*0"});
  fx.Svc().Send(req);
  fx.Bus().RunUntilIdle();
  // The expected page holds one record of each store, so it also shows that both stores share a
  // page and that whole records are sent.
  mt::TMTCallRecordList page;
  *page.add_record() = RecordFixture::CallRecords().m_vecCallRecord[0];
  *page.add_record() = RecordFixture::CallRecords().m_lstTempCallRecord.front();
  mt::TMTRecordErrInfo ok;
  ok.set_error(mt::emRecord_Ok);
  fx.Svc().Expect(kIdx).From(kRecordIid).WithPath({"7340033*0"}).WithBodyCount(2).With(ok).With(page);
  // The final has to carry the path too, though it has no body.
  fx.Svc().Expect(kIdxFin).From(kRecordIid).WithPath({"7340033*0"}).WithBodyCount(0);
  fx.Svc().ExpectNothingElse();
}

// ---- by key word

constexpr const char* kKw = ev::Ev_MT_RecordGetInfoByKeyWord_Rsp;
constexpr const char* kKwFin = ev::Ev_MT_RecordGetInfoByKeyWord_Fin_Rsp;
// Comes with an empty page when nothing matched. The final follows it for a known search type, but
// not for an unknown one.
constexpr int kNoMatch = mt::emRecord_Err_No_Marching_Records;

// Oldest first: 1-3 audio in, 4 video missed with an empty describe, 5-8
// audio missed, 9 phone out, 10 video in.
std::vector<Rec> KeyWordHistory() {
  // The key-word and the count tests both rest on these rows: seven audio calls, five missed, four
  // incoming, one outgoing. Changing a row changes expected numbers in both.
  return {
      {mt::emCallIn, mt::emAudio, "Zhang Wei"},  {mt::emCallIn, mt::emAudio, "Wang Fang"},
      {mt::emCallIn, mt::emAudio, "Li Na"},      {mt::emMissed, mt::emVideo, ""},
      {mt::emMissed, mt::emAudio, "Wang Lei"},   {mt::emMissed, mt::emAudio, "Zhao Min"},
      {mt::emMissed, mt::emAudio, "Chen Jing"},  {mt::emMissed, mt::emAudio, "Yang Yang"},
      {mt::emCallOut, mt::emPhone, "Liu Yang"},  {mt::emCallIn, mt::emVideo, "Huang Li"},
  };
}

// A search of `type` as it travels: a type the schema does not name is
// carried as a bare number.
mt::TMTRecordSearch Search(int type, const mt::TMTCallRecord* key) {
  mt::TMTRecordSearch s;
  // The generated setter is meant for values the enum names. Any other number is put in as an
  // unknown field under the same field number, which is how it looks after a parse. For -1 the
  // cast extends the sign to 64 bits, as protobuf encodes negative enum values.
  if (type >= 0 && type <= 2)
    s.set_type(static_cast<mt::EmMtRecordSearchType>(type));
  else
    s.mutable_unknown_fields()->AddVarint(mt::TMTRecordSearch::kTypeFieldNumber, static_cast<uint64_t>(type));
  // Without a key the record field stays unset, which differs on the wire from an empty record.
  if (key != nullptr) *s.mutable_record() = *key;
  return s;
}

// Shows three ways in which a request ends: matches or a no-match answer followed by the final,
// one no-match answer without a final for an unknown type, and no message at all for page size 0.
TEST_F(CallRecordQueryTest, ByKeyWordPagesTheMatchesOfTheSearchType) {
  // Keys get serial number 0, which no record of the history has.
  const auto key = [](Rec r) { return Make(0, r); };
  struct Case {
    const char* name;
    int type;
    // Without a value the search is sent with no record in it, which then counts as a key with
    // default fields.
    std::optional<mt::TMTCallRecord> key;
    uint32_t pageSize;
    std::vector<Answer> want;
  };
  // Audio calls are 1 to 3 and 5 to 8, so pages of 3 leave 8 alone on the last. "ang" occurs in 1,
  // 2, 5, 8, 9 and 10: six matches fill two pages exactly, and no empty third page may follow.
  const Case cases[] = {
      {"call type, 7 matches by 3", mt::emCallType, key({.call = mt::emAudio}), 3,
       {{kKw, 0, {1, 2, 3}}, {kKw, 0, {5, 6, 7}}, {kKw, 0, {8}}, {kKwFin}}},
      {"record type, missed calls", mt::emCallRecordType, key({.kind = mt::emMissed}), 10,
       {{kKw, 0, {4, 5, 6, 7, 8}}, {kKwFin}}},
      {"no record in the search: an empty key, incoming calls", mt::emCallRecordType, std::nullopt, 2,
       {{kKw, 0, {1, 2}}, {kKw, 0, {3, 10}}, {kKwFin}}},
      {"describe anywhere in the text, exactly 6 by 3", mt::emDescribe, key({.describe = "ang"}), 3,
       {{kKw, 0, {1, 2, 5}}, {kKw, 0, {8, 9, 10}}, {kKwFin}}},
      {"describe at the end", mt::emDescribe, key({.describe = "Yang"}), 3, {{kKw, 0, {8, 9}}, {kKwFin}}},
      {"an empty describe finds the others, never the empty one", mt::emDescribe, key({.describe = ""}), 20,
       {{kKw, 0, {1, 2, 3, 5, 6, 7, 8, 9, 10}}, {kKwFin}}},
      {"describe is matched byte for byte", mt::emDescribe, key({.describe = "wang"}), 5,
       {{kKw, kNoMatch, {}}, {kKwFin}}},
      {"phone calls", mt::emCallType, key({.call = mt::emPhone}), 5, {{kKw, 0, {9}}, {kKwFin}}},
      {"record type 3 (all) matches no record", mt::emCallRecordType, key({.kind = mt::emAll}), 5,
       {{kKw, kNoMatch, {}}, {kKwFin}}},
      {"unknown type 5: one answer, no final", 5, key({}), 3, {{kKw, kNoMatch, {}}}},
      {"unknown type 3", 3, key({}), 3, {{kKw, kNoMatch, {}}}},
      {"a negative type", -1, key({}), 3, {{kKw, kNoMatch, {}}}},
      {"page size 0: nothing", mt::emCallType, key({.call = mt::emAudio}), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Records 7 to 10 are in the temporary list, so a page such as {5, 6, 7} has to be filled from
    // both stores.
    FillHistory(fx, KeyWordHistory(), 6);
    const mt::TMTRecordSearch search = Search(c.type, c.key ? &*c.key : nullptr);
    Ask(fx, ev::Ev_MT_RecordGetInfoByKeyWord_Req, search, mtpbtest::U32(c.pageSize));
    EXPECT_EQ(Answers(fx), c.want);
  }
}

TEST_F(CallRecordQueryTest, ByKeyWordAnswersCarryTheSearchAsReceived) {
  FillHistory(fx, KeyWordHistory(), 6);
  // The serial number and the describe play no part in a search by call type. They are set to show
  // that the whole search comes back, not just the field that was compared.
  const mt::TMTCallRecord key = Make(77, {.call = mt::emPhone, .describe = "kept"});
  // One known type, which finds record 9, and one unknown, which finds nothing: both answers must
  // return the search.
  for (const int type : {static_cast<int>(mt::emCallType), 5}) {
    SCOPED_TRACE(type);
    const mt::TMTRecordSearch search = Search(type, &key);
    Ask(fx, ev::Ev_MT_RecordGetInfoByKeyWord_Req, search, mtpbtest::U32(3));
    // The search is the second of three bodies.
    const mtbustest::Expectation got = fx.Svc().Expect(kKw).WithBodyCount(3);
    ASSERT_TRUE(got.Found());
    ASSERT_NE(got.Msg().GetBody<mt::TMTRecordSearch>(1), nullptr);
    // The unknown type comes back as it went, not as the default 0.
    EXPECT_EQ(got.Msg().GetBody<mt::TMTRecordSearch>(1)->SerializeAsString(), search.SerializeAsString());
    // Drops the final of the first pass, which would otherwise still be waiting in the second.
    fx.Svc().Clear();
  }
}

TEST_F(CallRecordQueryTest, SearchTypeTableNamesTheThreeMatchers) {
  const auto& table = RecordFixture::CallRecords().m_mapSearchType;
  // Compared as a whole map, so an additional entry fails the test just as a missing or swapped
  // one does. A new search type needs its line here.
  const std::map<uint32_t, CMtCallRecordHandler::Matcher> want = {
      {mt::emCallRecordType, &CMtCallRecordHandler::GetInfoByCallRecordType},
      {mt::emCallType, &CMtCallRecordHandler::GetInfoByCallType},
      {mt::emDescribe, &CMtCallRecordHandler::GetInfoByDescribe},
  };
  EXPECT_TRUE(table == want);
}

// ---- the text search

constexpr const char* kSr = ev::Ev_MT_RecordSearch_Rsp;
// Unlike the by-index final, this one carries a body: the key of the request.
constexpr const char* kSrFin = ev::Ev_MT_RecordSearch_Fin_Rsp;

// 1 a Chinese describe, 2 "unknown" describe and memoname, 3 "unknown"
// h323id, 4 "unknown" phone number, 5 a Chinese memoname.
std::vector<Rec> SearchHistory() {
  // All ips but that of record 4 begin with "10.1.1", which gives the paging case its four
  // matches. Record 2 has "unknown" in both describe and memoname, so a search for that word must
  // pass it over.
  return {
      {.describe = "张三", .ip = "10.1.1.1"},
      {.describe = "unknown", .ip = "10.1.1.2", .memo = "unknown"},
      {.describe = "Bob", .h323id = "unknown", .ip = "10.1.1.3"},
      {.describe = "Carol", .e164 = "05120001", .ip = "172.16.0.5", .phone = "unknown"},
      {.describe = "Dave", .ip = "10.1.1.5", .phone = "13800001111", .memo = "李四"},
  };
}

// Search answers have no error info, hence -1 throughout. No match gives the final alone, where
// the key-word query would send a no-match answer first. A key that is not valid UTF-8 acts like
// an empty one and finds everything.
TEST_F(CallRecordQueryTest, SearchFindsByPinyinAndByNumbers) {
  struct Case {
    const char* name;
    std::string key;
    uint32_t pageSize;
    std::vector<Answer> want;
  };
  // "zs" and "zhang" reach 张三 through its pinyin "zhang san", "ls" and "lisi" reach 李四 through "li
  // si". "10.1.1" by 3 gives 1, 2, 3 and then 5, with 4 skipped and not counted towards a page.
  const Case cases[] = {
      {"initials of a Chinese describe", "zs", 5, {{kSr, -1, {1}}, {kSrFin}}},
      {"the first syllable", "zhang", 5, {{kSr, -1, {1}}, {kSrFin}}},
      {"the syllable in capitals", "ZHANG", 5, {{kSr, -1, {1}}, {kSrFin}}},
      {"a describe in letters, any case", "BO", 5, {{kSr, -1, {3}}, {kSrFin}}},
      {"initials of a Chinese memoname", "ls", 5, {{kSr, -1, {5}}, {kSrFin}}},
      {"syllables of a Chinese memoname", "lisi", 5, {{kSr, -1, {5}}, {kSrFin}}},
      {"unknown: only through h323id", "unknown", 5, {{kSr, -1, {3}}, {kSrFin}}},
      {"a part of an ip", "16.0", 5, {{kSr, -1, {4}}, {kSrFin}}},
      {"ip parts, paged", "10.1.1", 3, {{kSr, -1, {1, 2, 3}}, {kSr, -1, {5}}, {kSrFin}}},
      {"a part of the e164", "0512", 5, {{kSr, -1, {4}}, {kSrFin}}},
      {"a part of the phone number", "1380", 5, {{kSr, -1, {5}}, {kSrFin}}},
      {"empty key: everything, paged", "", 2, {{kSr, -1, {1, 2}}, {kSr, -1, {3, 4}}, {kSr, -1, {5}}, {kSrFin}}},
      {"a key that is not UTF-8: everything", "\xff\xfe", 5, {{kSr, -1, {1, 2, 3, 4, 5}}, {kSrFin}}},
      {"no match: only the final", "xyz", 5, {{kSrFin}}},
      {"page size 0: nothing", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillHistory(fx, SearchHistory(), 3);
    Ask(fx, ev::Ev_MT_RecordSearch_Req, mtpbtest::Str(c.key), mtpbtest::U32(c.pageSize));
    EXPECT_EQ(Answers(fx), c.want);
  }
}

TEST_F(CallRecordQueryTest, SearchAnswersCarryTheKeyAsReceived) {
  FillHistory(fx, SearchHistory(), 3);
  // Sent in capitals because matching ignores case: if the handler returned a lowered copy of the
  // key, the expectations below would fail.
  Ask(fx, ev::Ev_MT_RecordSearch_Req, mtpbtest::Str("ZHANG"), mtpbtest::U32(5));
  mt::TMTCallRecordList page;
  *page.add_record() = RecordFixture::CallRecords().m_vecCallRecord[0];
  fx.Svc().Expect(kSr).WithBodyCount(2).With(mtpbtest::Str("ZHANG")).With(page);
  fx.Svc().Expect(kSrFin).WithBodyCount(1).With(mtpbtest::Str("ZHANG"));
  fx.Svc().ExpectNothingElse();
}

// ---- the count by type

TEST_F(CallRecordQueryTest, NumByTypeCountsBothStores) {
  // With four older records each large count spans both stores: the missed calls are record 4 plus
  // 5 to 8, the incoming ones 1 to 3 plus 10.
  FillHistory(fx, KeyWordHistory(), 4);
  const struct {
    uint32_t type;
    uint32_t count;
  } cases[] = {{mt::emAll, 10}, {mt::emMissed, 5}, {mt::emCallIn, 4}, {mt::emCallOut, 1}, {7, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Ask(fx, ev::Ev_MT_RecordNumByType_Req, mtpbtest::U32(c.type));
    fx.Svc().Expect(ev::Ev_MT_RecordNumByType_Rsp).From(kRecordIid).WithBodyCount(1).With(mtpbtest::U32(c.count));
    fx.Svc().ExpectNothingElse();
  }
}

// ---- requests without their bodies

TEST_F(CallRecordQueryTest, RequestsWithoutTheirBodiesAreIgnored) {
  FillHistory(fx, KeyWordHistory(), 4);
  const mt::TMTRecordSearch search = Search(mt::emCallType, nullptr);
  const mt::TU32 three = mtpbtest::U32(3);
  const mt::TString text = mtpbtest::Str("3");
  const struct {
    const char* name;
    // Pointers to the messages above, which live until the end of the test. The number and types
    // of bodies differ from case to case, so Ask, which fixes them at compile time, doesn't fit.
    std::vector<const pb::Message*> bodies;
  } cases[] = {
      {ev::Ev_MT_RecordGetInfoByIndex_Req, {&three}},
      {ev::Ev_MT_RecordGetInfoByIndex_Req, {&text, &three}},
      {ev::Ev_MT_RecordGetInfoByKeyWord_Req, {&search}},
      {ev::Ev_MT_RecordGetInfoByKeyWord_Req, {&three, &three}},
      {ev::Ev_MT_RecordSearch_Req, {&text}},
      {ev::Ev_MT_RecordSearch_Req, {&three, &three}},
      {ev::Ev_MT_RecordNumByType_Req, {}},
      {ev::Ev_MT_RecordNumByType_Req, {&text}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg req = MtMakeMsg(c.name);
    for (const pb::Message* body : c.bodies) req.AddBody(*body);
    fx.Svc().Send(req);
    fx.Bus().RunUntilIdle();
    // gtest evaluates the streamed part only when the check fails. front() is therefore reached
    // only when there is a pending name to show.
    EXPECT_EQ(fx.Svc().Pending(), 0u) << fx.Svc().PendingNames().front();
    // Keeps an unexpected answer of one case from failing the following ones too.
    fx.Svc().Clear();
  }
}

// ---- the log

TEST_F(CallRecordQueryTest, QueriesLogTheirLines) {
  FillHistory(fx, SearchHistory(), 3);
  const mt::TMTRecordSearch byDescribe = Search(mt::emDescribe, nullptr);
  // All five requests run before any line is counted, so the counts are totals. A request added
  // here can change the numbers below.
  Ask(fx, ev::Ev_MT_RecordGetInfoByIndex_Req, mtpbtest::U32(10), mtpbtest::U32(0));
  Ask(fx, ev::Ev_MT_RecordGetInfoByIndex_Req, mtpbtest::U32(3), mtpbtest::U32(1));
  // Page size 0 leaves before the describe matcher runs, so just the next request adds matcher
  // lines: two for the two temporary records, not four.
  Ask(fx, ev::Ev_MT_RecordGetInfoByKeyWord_Req, byDescribe, mtpbtest::U32(0));
  Ask(fx, ev::Ev_MT_RecordGetInfoByKeyWord_Req, byDescribe, mtpbtest::U32(3));
  Ask(fx, ev::Ev_MT_RecordSearch_Req, mtpbtest::Str("Bob"), mtpbtest::U32(4));
  // The answers themselves are covered by the tests above; only the log matters here.
  fx.Svc().Clear();
  const struct {
    const char* line;
    size_t count;
  } lines[] = {
      {"[CMtCallRecordHandler::GetInfoByIndex] Begin = 10, Num = 0", 1},
      {"[CMtCallRecordHandler::GetInfoByIndex] Num is 0!!!", 1},
      {"[CMtCallRecordHandler::GetInfoByIndex] Begin = 3, Num = 1", 1},
      {"[CMtCallRecordHandler::GetInfoByIndex] dwNum: 0", 1},
      {"[CMtCallRecordHandler::GetInfoByKeyWord]: dwNum = 0, So Exit. ", 1},
      {"[CMtCallRecordHandler::GetInfoByDescribe]: tRecord.mutable_record()->describe() =  ", 1},
      // The temporary list holds records 4 and 5.
      {"[CMtCallRecordHandler::GetInfoByDescribe]: itTempCur->describe() = ", 2},
      {"[CMtCallRecordHandler::Search]: Begin: str = Bob, num = 4", 1},
  };
  for (const auto& l : lines) EXPECT_EQ(fx.LogCount(l.line), l.count) << l.line;
}

}  // namespace
