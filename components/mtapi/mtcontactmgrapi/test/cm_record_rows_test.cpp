// The call-record object on the real API: every operation through the
// interface and every flat function, with the message and bodies posted to
// the record module; the refusals (an unknown session, a null argument, a
// search type or an enumerated field outside its enumeration: 1 and nothing
// posted); every bound answer delivered with the bodies the record
// component sends, with the one event the observer gets, and the same answer
// without a body it needs (no event); the pages of a key-word search, the
// cut search key and the order of an insertion's two events.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cm_fixture.h"
#include "mtapi/mtapi_cm.h"
#include "mtapi/mtapi_cm_local.h"
#include "mtapi/mtapi_cm_record.h"
#include "mtcm_ids.h"
#include "mtcmcallrecord.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace cm_record_rows {

using mtbustest::Body;
using cmtest::U;
using cmtest::Err;
using cmtest::Text;
using cmtest::One;
using objtest::ExpectNoData;
using objtest::ObjEvent;

class CmRecordRowsTest : public cmtest::CmMemberTest<IMtCallRecord> {
 protected:
  // Session 1's call-record object as a client gets it.
  IMtCallRecord* Rec() { return Member(kIID_IMtCallRecord); }
};

std::string Repeat(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += item;
  return out;
}

// Every field of a call record, as the record component sends it.
std::string RecordText(uint32_t sn, const std::string& e164 = "1001") {
  return "sn: " + std::to_string(sn) +
         " callrecordtype: emCallOut calltype: emAudio confmode: emP2PConf describe: \"desk\" h323id: \"h323-a\" "
         "addrtype: emAddrE164 e164: \"" + e164 +
         "\" ip: \"10.0.0.9\" phonenumber: \"555\" rate: 2048 time: 1700000000 memoname: \"memo\"";
}
Body Record(uint32_t sn, const std::string& e164 = "1001") { return {"mt.TMTCallRecord", RecordText(sn, e164)}; }
std::string Records(int n, uint32_t first) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "record { " + RecordText(first + uint32_t(i)) + " } ";
  return out;
}
Body List(int n, uint32_t first = 100) { return {"mt.TMTCallRecordList", Records(n, first)}; }

TMTCallRecord_Api WantRecord(uint32_t sn, const std::string& e164 = "1001") {
  TMTCallRecord_Api r;
  std::memset(&r, 0, sizeof r);
  r.dwSn = sn;
  r.emCallrecordtype = 1;  // emCallOut
  r.emCalltype = 1;        // emAudio
  objtest::Put(r.achDescribe, "desk");
  r.emConfmode = 1;  // emP2PConf
  objtest::Put(r.achH323id, "h323-a");
  r.emAddrtype = 1;  // emAddrE164
  objtest::Put(r.achE164, e164);
  objtest::Put(r.achIp, "10.0.0.9");
  objtest::Put(r.achPhonenumber, "555");
  objtest::Put(r.achMemoname, "memo");
  r.dwRate = 2048;
  r.dwTime = 1700000000;
  return r;
}

void ExpectRecord(const std::vector<uint8_t>& got, const TMTCallRecord_Api& want) {
  ASSERT_EQ(got.size(), sizeof want);
  EXPECT_EQ(std::memcmp(got.data(), &want, sizeof want), 0) << "record " << want.dwSn;
}
auto ErrIs(uint32_t err) {
  return [err](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), err); };
}
// The count byte and the serial numbers of a TMTCallRecordList_Api at `at`.
void ExpectPage(const std::vector<uint8_t>& bytes, size_t at, unsigned count, uint32_t firstSn) {
  ASSERT_EQ(bytes.size(), at + sizeof(TMTCallRecordList_Api));
  TMTCallRecordList_Api list;
  std::memcpy(&list, bytes.data() + at, sizeof list);
  EXPECT_EQ(list.byRecordNum, count);
  for (unsigned i = 0; i < count; ++i) EXPECT_EQ(list.atRecord[i].dwSn, firstSn + i) << "record " << i;
  if (count > 0) {
    const TMTCallRecord_Api want = WantRecord(firstSn);
    EXPECT_EQ(std::memcmp(&list.atRecord[0], &want, sizeof want), 0);
  }
  EXPECT_TRUE(objtest::AllZero(&list.atRecord[count], sizeof(TMTCallRecord_Api) * (32 - count)));
}

const std::vector<Body> kRecordBody = {Record(7)};

TEST_F(CmRecordRowsTest, TheSessionsSetHandsTheInterfaceOutByItsId) {
  IMtCallRecord* rec = Rec();
  ASSERT_NE(rec, nullptr);
  void* root = nullptr;
  ASSERT_EQ(rec->QueryInterface(IID_IMtApiIF, &root, 0), 0u);
  EXPECT_EQ(root, static_cast<void*>(static_cast<IMtApiIF*>(rec)));
  static_cast<IMtApiIF*>(root)->Release();
  void* other = &root;
  EXPECT_EQ(rec->QueryInterface(kIID_IMtLocalContact, &other, 0), 1u) << "the local contact is another member";
  EXPECT_EQ(other, nullptr);
  void* none = nullptr;
  EXPECT_EQ(CmQuerySessionIF(9, kIID_IMtCallRecord, &none), 1u) << "unknown session";
  EXPECT_EQ(none, nullptr);
}

TEST_F(CmRecordRowsTest, EveryRequestPostsItsMessageWithItsBodies) {
  IMtCallRecord* rec = Rec();
  ASSERT_NE(rec, nullptr);
  static const TMTCallRecord_Api record = WantRecord(7);
  static TMTRecordSearch_Api search;
  std::memset(&search, 0, sizeof search);
  search.emType = 1;  // emCallType
  search.tRecord = record;
  const objtest::CmdRow rows[] = {
      {"insert", [=] { return rec->RecordInsertReq(&record); }, 0, ev::Ev_MT_BLL_RecordInsert_Req, kRecordBody, 1},
      {"modify", [=] { return rec->RecordModifyReq(&record); }, 0, ev::Ev_MT_BLL_RecordModify_Req, kRecordBody, 1},
      {"delete", [=] { return rec->RecordDelBySnReq(7); }, 0, ev::Ev_MT_BLL_RecordDelBySn_Req, {U(7)}, 1},
      {"by index", [=] { return rec->RecordGetInfoByIndexReq(0, 30); }, 0, ev::Ev_MT_BLL_RecordGetInfoByIndex_Req,
       {U(0), U(30)}, 2},
      {"by key word", [=] { return rec->RecordGetInfoByKeyWordReq(&search, 32); }, 0,
       ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req,
       {{"mt.TMTRecordSearch", "type: emCallType record { " + RecordText(7) + " }"}, U(32)}, 2},
      {"search", [=] { return rec->RecordSearchReq("10.0", 16); }, 0, ev::Ev_MT_BLL_RecordSearch_Req,
       {Text("10.0"), U(16)}, 2},
      {"limit", [=] { return rec->RecordSetMaxOneCallNumCmd(50); }, 0, ev::Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd,
       {U(50)}, 1},
      {"path", [=] { return rec->RecordSetCallRecordPathCmd("/conf/"); }, 0,
       ev::Ev_MT_BLL_RecordSetCallRecordPath_Cmd, {Text("/conf/")}, 1},
      {"number by type", [=] { return rec->RecordNumByTypeReq(2); }, 0, ev::Ev_MT_BLL_RecordNumByType_Req, {U(2)}, 1},
      {"clear", [=] { return rec->RecordClearAllCmd(); }, 0, ev::Ev_MT_BLL_RecordClearAll_Cmd, {}, 0},
      // The flat functions of session 1 post the same.
      {"flat insert", [] { return ZrtMt_RecordInsertReq(&record, 1); }, 0, ev::Ev_MT_BLL_RecordInsert_Req,
       kRecordBody, 1},
      {"flat modify", [] { return ZrtMt_RecordModifyReq(&record, 1); }, 0, ev::Ev_MT_BLL_RecordModify_Req,
       kRecordBody, 1},
      {"flat delete", [] { return ZrtMt_RecordDelBySnReq(9, 1); }, 0, ev::Ev_MT_BLL_RecordDelBySn_Req, {U(9)}, 1},
      {"flat by index", [] { return ZrtMt_RecordGetInfoByIndexReq(0, 30, 1); }, 0,
       ev::Ev_MT_BLL_RecordGetInfoByIndex_Req, {U(0), U(30)}, 2},
      {"flat by key word", [] { return ZrtMt_RecordGetInfoByKeyWordReq(&search, 32, 1); }, 0,
       ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req, {{"mt.TMTRecordSearch", "type: emCallType"}, U(32)}, 2},
      {"flat search", [] { return ZrtMt_RecordSearchReq("abc", 32, 1); }, 0, ev::Ev_MT_BLL_RecordSearch_Req,
       {Text("abc"), U(32)}, 2},
      {"flat limit", [] { return ZrtMt_RecordSetMaxOneCallNumCmd(20, 1); }, 0,
       ev::Ev_MT_BLL_RecordSetMaxOneCallNum_Cmd, {U(20)}, 1},
      {"flat number by type", [] { return ZrtMt_RecordNumByTypeReq(3, 1); }, 0, ev::Ev_MT_BLL_RecordNumByType_Req,
       {U(3)}, 1},
      {"flat clear", [] { return ZrtMt_RecordClearAllCmd(1); }, 0, ev::Ev_MT_BLL_RecordClearAll_Cmd, {}, 0},
  };
  RunCmdRows(rows);
}

TEST_F(CmRecordRowsTest, UnknownSessionsNullArgumentsAndValuesOutsideTheirEnumerationsAreRefused) {
  IMtCallRecord* rec = Rec();
  ASSERT_NE(rec, nullptr);
  static const TMTCallRecord_Api good = WantRecord(7);
  static TMTCallRecord_Api bad[5];
  for (auto& b : bad) b = good;
  bad[0].emCallrecordtype = 4;  // emCallIn .. emAll are 0-3
  bad[1].emCalltype = 3;        // emVideo .. emPhone are 0-2
  bad[2].emConfmode = -1;       // emConfNone .. emFXOConf are 0-3
  bad[3].emAddrtype = 7;        // emAddrIP .. emNoSysMailbox are 0-6
  bad[4].emConfmode = 4;
  static TMTRecordSearch_Api search[4];
  for (auto& s : search) {
    std::memset(&s, 0, sizeof s);
    s.tRecord = good;
  }
  search[0].emType = 3;  // emCallRecordType .. emDescribe are 0-2
  search[1].emType = -1;
  search[2].emType = 0x7FFFFFFF;
  search[3].emType = 2;
  search[3].tRecord.emAddrtype = 9;  // a valid type with a key record out of range
  const objtest::CmdRow rows[] = {
      {"unknown session: insert", [] { return ZrtMt_RecordInsertReq(&good, 9); }, 1, ""},
      {"unknown session: modify", [] { return ZrtMt_RecordModifyReq(&good, 9); }, 1, ""},
      {"unknown session: delete", [] { return ZrtMt_RecordDelBySnReq(7, 9); }, 1, ""},
      {"unknown session: by index", [] { return ZrtMt_RecordGetInfoByIndexReq(0, 30, 9); }, 1, ""},
      {"unknown session: by key word", [] { return ZrtMt_RecordGetInfoByKeyWordReq(&search[3], 32, 9); }, 1, ""},
      {"unknown session: search", [] { return ZrtMt_RecordSearchReq("abc", 32, 9); }, 1, ""},
      {"unknown session: limit", [] { return ZrtMt_RecordSetMaxOneCallNumCmd(20, 9); }, 1, ""},
      {"unknown session: number by type", [] { return ZrtMt_RecordNumByTypeReq(1, 9); }, 1, ""},
      {"unknown session: clear", [] { return ZrtMt_RecordClearAllCmd(9); }, 1, ""},
      {"null record: insert", [] { return ZrtMt_RecordInsertReq(nullptr, 1); }, 1, ""},
      {"null record: modify", [=] { return rec->RecordModifyReq(nullptr); }, 1, ""},
      {"null search", [] { return ZrtMt_RecordGetInfoByKeyWordReq(nullptr, 32, 1); }, 1, ""},
      {"null key", [] { return ZrtMt_RecordSearchReq(nullptr, 32, 1); }, 1, ""},
      {"null path", [=] { return rec->RecordSetCallRecordPathCmd(nullptr); }, 1, ""},
      {"record type 4", [] { return ZrtMt_RecordInsertReq(&bad[0], 1); }, 1, ""},
      {"call type 3", [] { return ZrtMt_RecordInsertReq(&bad[1], 1); }, 1, ""},
      {"conference mode -1", [] { return ZrtMt_RecordInsertReq(&bad[2], 1); }, 1, ""},
      {"address type 7", [] { return ZrtMt_RecordModifyReq(&bad[3], 1); }, 1, ""},
      {"conference mode 4", [=] { return rec->RecordModifyReq(&bad[4]); }, 1, ""},
      {"search type 3", [] { return ZrtMt_RecordGetInfoByKeyWordReq(&search[0], 32, 1); }, 1, ""},
      {"search type -1", [] { return ZrtMt_RecordGetInfoByKeyWordReq(&search[1], 32, 1); }, 1, ""},
      {"search type 2^31-1", [=] { return rec->RecordGetInfoByKeyWordReq(&search[2], 32); }, 1, ""},
      {"search key record out of range", [] { return ZrtMt_RecordGetInfoByKeyWordReq(&search[3], 32, 1); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(CmRecordRowsTest, EveryAnswerGivesItsEventAndNoneWithoutItsBodies) {
  const TMTCallRecord_Api r = WantRecord(7);
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RecordInsert_Rsp, {Err("emRecord_Ok"), Record(7)}, 6030,
       [=](const ObjEvent& e) {
         ErrIs(0)(e);
         ExpectRecord(e.data2, r);
       }},
      {ev::Ev_MT_BLL_RecordInsert_Rsp, {Err("emRecord_Err_CallType"), Record(7)}, 6030, ErrIs(5)},
      {ev::Ev_MT_BLL_RecordInsert_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_RecordInsert_Ntf, {Record(7)}, 6031,
       [=](const ObjEvent& e) {
         ExpectRecord(e.data1, r);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_RecordInsert_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RecordModify_Rsp, {Err("emRecord_Ok"), Record(7)}, 6032,
       [=](const ObjEvent& e) {
         ErrIs(0)(e);
         ExpectRecord(e.data2, r);
       }},
      {ev::Ev_MT_BLL_RecordModify_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_RecordModify_Ntf, {Record(7)}, 6033, [=](const ObjEvent& e) { ExpectRecord(e.data1, r); }},
      {ev::Ev_MT_BLL_RecordModify_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RecordGetInfoByIndex_Rsp, {Err("emRecord_Ok"), List(3)}, 6034,
       [](const ObjEvent& e) {
         ErrIs(0)(e);
         EXPECT_EQ(e.len2, 17668u);
         ExpectPage(e.data2, 0, 3, 100);
       }},
      {ev::Ev_MT_BLL_RecordGetInfoByIndex_Rsp, {Err("emRecord_Err_Index"), List(0)}, 6034,
       [](const ObjEvent& e) {
         ErrIs(1)(e);
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_RecordGetInfoByIndex_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_RecordGetInfoByIndex_Fin_Rsp, {}, 6035, ExpectNoData},
      {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp,
       {Err("emRecord_Ok"), {"mt.TMTRecordSearch", "type: emDescribe record { " + RecordText(7) + " }"}, List(2)},
       6036,
       [=](const ObjEvent& e) {
         ErrIs(0)(e);
         ASSERT_EQ(e.len2, 18224u);
         EXPECT_EQ(objtest::U32At(e.data2, 0), 2u) << "emDescribe";
         EXPECT_EQ(std::memcmp(e.data2.data() + 4, &r, sizeof r), 0);
         ExpectPage(e.data2, sizeof(TMTRecordSearch_Api), 2, 100);
       }},
      {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp,
       {Err("emRecord_Err_No_Marching_Records"), {"mt.TMTRecordSearch", "type: emCallType"}, List(0)}, 6036,
       [](const ObjEvent& e) {
         ErrIs(2)(e);
         EXPECT_EQ(objtest::U32At(e.data2, 0), 1u);
         EXPECT_TRUE(objtest::AllZero(&e.data2[4], e.data2.size() - 4)) << "an absent key record is all zero";
       }},
      {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, {Err("emRecord_Ok"), {"mt.TMTRecordSearch", "type: emCallType"}}, 0},
      {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp, {}, 6037, ExpectNoData},
      {ev::Ev_MT_BLL_RecordSearch_Rsp, {Text("10.0"), List(2)}, 6064,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 5u);
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), std::string("10.0", 5));
         ExpectPage(e.data2, 0, 2, 100);
       }},
      {ev::Ev_MT_BLL_RecordSearch_Rsp, {Text("10.0")}, 0},
      {ev::Ev_MT_BLL_RecordSearch_Fin_Rsp, {Text("10.0")}, 6065,
       [](const ObjEvent& e) {
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), std::string("10.0", 5));
         EXPECT_FALSE(e.has2);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_RecordSearch_Fin_Rsp, {}, 0},
      // The error and the serial number come as the record component answers
      // them (an unknown serial number: emRecord_Err_No_Marching_Records).
      {ev::Ev_MT_BLL_RecordDelBySn_Rsp, {Err("emRecord_Ok"), U(7)}, 6066,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 0u);
         EXPECT_EQ(objtest::U32Of(e.data2), 7u);
       }},
      {ev::Ev_MT_BLL_RecordDelBySn_Rsp, {Err("emRecord_Err_No_Marching_Records"), U(424242)}, 6066,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 2u);
         EXPECT_EQ(objtest::U32Of(e.data2), 424242u);
       }},
      {ev::Ev_MT_BLL_RecordDelBySn_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_RecordDelBySn_Ntf, {U(7)}, 6067, One(7)},
      {ev::Ev_MT_BLL_RecordDelBySn_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RecordNumByType_Rsp, {U(12)}, 6068, One(12)},
      {ev::Ev_MT_BLL_RecordNumByType_Rsp, {}, 0},
      {ev::Ev_MT_BLL_RecordClearAll_Ntf, {}, 6069, ExpectNoData},
      // Another record where one is needed posts nothing either.
      {ev::Ev_MT_BLL_RecordInsert_Ntf, {U(7)}, 0},
      {ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, {U(0), {"mt.TMTRecordSearch", ""}, List(1)}, 0},
  };
  RunNtfRows(rows);
}

TEST_F(CmRecordRowsTest, AnInsertionsNotificationComesBeforeItsAnswer) {
  // The record component notifies the new record (with its serial number)
  // and then answers the request.
  Deliver(ev::Ev_MT_BLL_RecordInsert_Ntf, {Record(31)});
  Deliver(ev::Ev_MT_BLL_RecordInsert_Rsp, {Err("emRecord_Ok"), Record(31)});
  const std::vector<ObjEvent> events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, 6031u);
  EXPECT_EQ(objtest::U32At(events[0].data1, 0), 31u);
  EXPECT_EQ(events[1].id, 6030u);
  EXPECT_EQ(objtest::U32At(events[1].data2, 0), 31u);
}

TEST_F(CmRecordRowsTest, SeventyMatchesComeAsPagesOf32And32And6ThenTheEnd) {
  const Body search = {"mt.TMTRecordSearch", "type: emCallType record { calltype: emAudio }"};
  Deliver(ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, {Err("emRecord_Ok"), search, List(32, 0)});
  Deliver(ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, {Err("emRecord_Ok"), search, List(32, 32)});
  Deliver(ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Rsp, {Err("emRecord_Ok"), search, List(6, 64)});
  Deliver(ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp);
  const std::vector<ObjEvent> events = Events();
  ASSERT_EQ(events.size(), 4u);
  const unsigned counts[] = {32, 32, 6};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].id, 6036u);
    ExpectPage(events[i].data2, sizeof(TMTRecordSearch_Api), counts[i], uint32_t(32 * i));
  }
  EXPECT_EQ(events[3].id, 6037u);
  ExpectNoData(events[3]);
}

TEST_F(CmRecordRowsTest, PagesKeepTheirFirst32RecordsAndTextsTheirWidth) {
  const std::string key200 = Repeat("k", 200);
  const std::string long200 = Repeat("t", 200);
  const std::string want128 = key200.substr(0, 128) + std::string(1, '\0');
  const objtest::NtfRow rows[] = {
      // A page above 32 records (page size 40 on the bus) gives the first 32.
      {ev::Ev_MT_BLL_RecordGetInfoByIndex_Rsp, {Err("emRecord_Ok"), List(40)}, 6034,
       [](const ObjEvent& e) { ExpectPage(e.data2, 0, 32, 100); }},
      {ev::Ev_MT_BLL_RecordSearch_Rsp, {Text("k"), List(40)}, 6064,
       [](const ObjEvent& e) { ExpectPage(e.data2, 0, 32, 100); }},
      // A search key of 200 characters comes back with its first 128.
      {ev::Ev_MT_BLL_RecordSearch_Rsp, {Text(key200), List(1)}, 6064,
       [&](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 129u);
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), want128);
       }},
      {ev::Ev_MT_BLL_RecordSearch_Fin_Rsp, {Text(key200)}, 6065,
       [&](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 129u);
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), want128);
       }},
      // Texts are cut to their arrays: describe, h323id, memoname 128; ip 64;
      // e164 and phonenumber 32.
      {ev::Ev_MT_BLL_RecordInsert_Ntf,
       {{"mt.TMTCallRecord", "sn: 1 describe: \"" + long200 + "\" h323id: \"" + long200 + "\" memoname: \"" + long200 +
                                 "\" ip: \"" + long200 + "\" e164: \"" + long200 + "\" phonenumber: \"" + long200 +
                                 "\""}},
       6031,
       [&](const ObjEvent& e) {
         auto got = objtest::As<TMTCallRecord_Api>(e.data1);
         EXPECT_EQ(std::string(got->achDescribe), long200.substr(0, 128));
         EXPECT_EQ(std::string(got->achH323id), long200.substr(0, 128));
         EXPECT_EQ(std::string(got->achMemoname), long200.substr(0, 128));
         EXPECT_EQ(std::string(got->achIp), long200.substr(0, 64));
         EXPECT_EQ(std::string(got->achE164), long200.substr(0, 32));
         EXPECT_EQ(std::string(got->achPhonenumber), long200.substr(0, 32));
       }},
  };
  RunNtfRows(rows);
}

TEST_F(CmRecordRowsTest, TheSearchAndTheModificationLogTheirLinesAndARefusalWarns) {
  IMtCallRecord* rec = Rec();
  ASSERT_NE(rec, nullptr);
  TMTCallRecord_Api bad = WantRecord(7);
  bad.emCalltype = 9;
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "cm_record_log.txt", {{"MDL_MTAPI_CM", "mtapi_cm"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_EQ(ZrtMt_RecordSearchReq("abc", 16, 1), 0u);
  EXPECT_EQ(rec->RecordInsertReq(&bad), 1u);
  Deliver(ev::Ev_MT_BLL_RecordSearch_Rsp, {Text("abc"), List(3)});
  Deliver(ev::Ev_MT_BLL_RecordModify_Rsp, {Err("emRecord_Err_AddrType"), Record(7)});
  Deliver(ev::Ev_MT_BLL_RecordModify_Ntf, {Record(77)});
  log.Stop();
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[ZrtMt_RecordSearchReq]: dwNum = 16 ")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "AAA[CMtCallRecord::RecordSearchReq]: Begin")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtCallRecord::OnRecordSearch_Rsp]: TMTCallRecordList_Api Num = 3 "))
      << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "tErrInfo:7\n")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "OnRecordModify_Ntf....tMTCallRecord.dwSn:77")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(
      text, "[CMtCallRecord::RecordInsertReq] the call record is missing or out of range, not sent"))
      << text;
  EXPECT_EQ(log.Errors(), "") << "a refused record is the caller's fault: a warning, no error";
}

}  // namespace cm_record_rows
