// The local-contact object on the real API: every operation through the
// interface the session's set hands out, with the message and bodies it
// posts to the record module; every bound answer delivered with the bodies
// the record component sends, with the one event the observer gets (both
// data, both lengths), and the same answer without a body it needs (no
// event).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cm_fixture.h"
#include "mtapi/mtapi_cm.h"
#include "mtapi/mtapi_cm_local.h"
#include "mtcm_ids.h"
#include "mtcmlocalcontact.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace cm_local_rows {

using mtbustest::Body;
using cmtest::U;
using cmtest::Err;
using cmtest::Text;
using cmtest::One;
using objtest::ExpectNoData;
using objtest::ObjEvent;

class CmLocalRowsTest : public cmtest::CmMemberTest<IMtLocalContact> {
 protected:
  // Session 1's local-contact object as a client gets it (the test's
  // reference is released at its end).
  IMtLocalContact* Book() { return Member(kIID_IMtLocalContact); }
};

Body B(bool v) { return {"mt.TBOOL32", v ? "value: true" : "value: false"}; }

std::string GroupText(uint32_t sn, const std::string& name, uint32_t parent, uint32_t level) {
  return "groupsn: " + std::to_string(sn) + " groupname: \"" + name + "\" parentgroupsn: " + std::to_string(parent) +
         " grouplevel: " + std::to_string(level);
}
Body Group(uint32_t sn, const std::string& name, uint32_t parent = 0, uint32_t level = 1) {
  return {"mt.TAddrBookGroupInfo", GroupText(sn, name, parent, level)};
}
// Every field of a contact, as the record component sends it.
std::string RosterText(uint32_t sn, const std::string& name) {
  return "parentgroupsn: 7 sn: " + std::to_string(sn) + " name: \"" + name +
         "\" h323id: \"h323-a\" e164: \"1001\" ip: \"10.0.0.9\" rate: 2048 describe: \"desk\" tele: \"555\" "
         "ipv6: \"fe80::1\"";
}
Body Roster(uint32_t sn, const std::string& name = "Ann") { return {"mt.TAddrBookRosterInfo", RosterText(sn, name)}; }
std::string Repeat(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += item;
  return out;
}

TMtAddrBookGroup_Api WantGroup(uint32_t sn, const std::string& name, uint32_t parent = 0, uint32_t level = 1) {
  TMtAddrBookGroup_Api g;
  std::memset(&g, 0, sizeof g);
  g.dwGroupsn = sn;
  objtest::Put(g.achGroupname, name);
  g.dwParentgroupsn = parent;
  g.dwGrouplevel = level;
  return g;
}
TMtAddrBookRoster_Api WantRoster(uint32_t sn, const std::string& name = "Ann") {
  TMtAddrBookRoster_Api r;
  std::memset(&r, 0, sizeof r);
  r.dwParentgroupsn = 7;
  r.dwSn = sn;
  objtest::Put(r.achName, name);
  objtest::Put(r.achH323id, "h323-a");
  objtest::Put(r.achE164, "1001");
  objtest::Put(r.achIp, "10.0.0.9");
  r.dwRate = 2048;
  objtest::Put(r.achDescribe, "desk");
  objtest::Put(r.achTele, "555");
  objtest::Put(r.achIpv6, "fe80::1");
  return r;
}

template <class T>
void ExpectBytes(const std::vector<uint8_t>& got, const T& want, const char* what) {
  ASSERT_EQ(got.size(), sizeof(T)) << what;
  EXPECT_EQ(std::memcmp(got.data(), &want, sizeof(T)), 0) << what;
}

auto ErrIs(uint32_t err) {
  return [err](const ObjEvent& e) { EXPECT_EQ(objtest::U32Of(e.data1), err); };
}
auto GroupIs(const TMtAddrBookGroup_Api& want, int part) {
  return [want, part](const ObjEvent& e) { ExpectBytes(part == 1 ? e.data1 : e.data2, want, "group"); };
}
auto RosterIs(const TMtAddrBookRoster_Api& want, int part) {
  return [want, part](const ObjEvent& e) { ExpectBytes(part == 1 ? e.data1 : e.data2, want, "contact"); };
}
// The first datum the error code, the second the two 32-bit values or absent.
auto Pair(uint32_t a, uint32_t b) {
  return [a, b](const ObjEvent& e) {
    EXPECT_EQ(objtest::U32Of(e.data1), a);
    EXPECT_EQ(objtest::U32Of(e.data2), b);
  };
}
auto Lens(uint32_t l1, uint32_t l2) {
  return [l1, l2](const ObjEvent& e) {
    EXPECT_EQ(e.len1, l1);
    EXPECT_EQ(e.len2, l2);
  };
}

TEST_F(CmLocalRowsTest, TheSessionsSetHandsTheInterfaceOutByItsId) {
  void* p = nullptr;
  ASSERT_EQ(CmQuerySessionIF(1, kIID_IMtLocalContact, &p), 0u);
  ASSERT_NE(p, nullptr);
  auto* book = static_cast<IMtLocalContact*>(p);
  EXPECT_EQ(book->AddrBookGetTotalNumReq(), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_AddrBookGetTotalNum_Req, {}, 0));
  void* root = nullptr;
  ASSERT_EQ(book->QueryInterface(IID_IMtApiIF, &root, 0), 0u);
  EXPECT_EQ(root, p);
  static_cast<IMtApiIF*>(root)->Release();
  void* other = &root;
  EXPECT_EQ(book->QueryInterface(IID_IMtFSet, &other, 0), 1u);
  EXPECT_EQ(other, nullptr);
  book->Release();

  void* none = nullptr;
  EXPECT_EQ(CmQuerySessionIF(9, kIID_IMtLocalContact, &none), 1u) << "unknown session";
  EXPECT_EQ(none, nullptr);
}

TEST_F(CmLocalRowsTest, EveryRequestPostsItsMessageWithItsBodies) {
  IMtLocalContact* book = Book();
  ASSERT_NE(book, nullptr);
  static TMtAddrBookGroup_Api group = WantGroup(11, "Sales", 0, 1);
  static TMtAddrBookRoster_Api roster = WantRoster(21, "Bob");
  const objtest::CmdRow rows[] = {
      {"add group", [=] { return book->AddrBookAddGroupReq(&group); }, 0, ev::Ev_MT_BLL_AddrBookAddGroup_Req,
       {Group(11, "Sales", 0, 1)}, 1},
      {"delete group, keep", [=] { return book->AddrBookDelGroupReq(11, 1); }, 0,
       ev::Ev_MT_BLL_AddrBookDelGroup_Req, {U(11), B(true)}, 2},
      {"delete group, flag 2 is true", [=] { return book->AddrBookDelGroupReq(11, 2); }, 0,
       ev::Ev_MT_BLL_AddrBookDelGroup_Req, {U(11), B(true)}, 2},
      {"delete group with members", [=] { return book->AddrBookDelGroupReq(11, 0); }, 0,
       ev::Ev_MT_BLL_AddrBookDelGroup_Req, {U(11), B(false)}, 2},
      {"modify group", [=] { return book->AddrBookModifyGroupReq(&group); }, 0,
       ev::Ev_MT_BLL_AddrBookModifyGroup_Req, {Group(11, "Sales", 0, 1)}, 1},
      {"add contact", [=] { return book->AddrBookAddRosterReq(&roster); }, 0, ev::Ev_MT_BLL_AddrBookAddRoster_Req,
       {Roster(21, "Bob")}, 1},
      {"delete contact", [=] { return book->AddrBookDelRosterReq(21); }, 0, ev::Ev_MT_BLL_AddrBookDelRoster_Req,
       {U(21)}, 1},
      {"modify contact", [=] { return book->AddrBookModifyRosterReq(&roster); }, 0,
       ev::Ev_MT_BLL_AddrBookModifyRoster_Req, {Roster(21, "Bob")}, 1},
      {"contacts by index", [=] { return book->AddrBookGetRosterInfoByIndexReq(3, 30); }, 0,
       ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Req, {U(3), U(30)}, 2},
      {"groups by index", [=] { return book->AddrBookGetGroupInfoByIndexReq(0, 5); }, 0,
       ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Req, {U(0), U(5)}, 2},
      {"contacts of a group", [=] { return book->AddrBookGetRosterInfoByGroupSnReq(11, 32); }, 0,
       ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Req, {U(11), U(32)}, 2},
      {"groups of a group", [=] { return book->AddrBookGetGroupInfoByGroupSnReq(0, 8); }, 0,
       ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Req, {U(0), U(8)}, 2},
      {"set the path", [=] { return book->AddrBookSetLocalRosterPathCmd("/conf/Other.xml"); }, 0,
       ev::Ev_MT_BLL_AddrBookSetLocalRosterPath_Cmd, {Text("/conf/Other.xml")}, 1},
      {"import", [=] { return book->AddrBookLoadLocalRosterInfoReq("/tmp/in.xml"); }, 0,
       ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Req, {Text("/tmp/in.xml")}, 1},
      {"search", [=] { return book->AddrBookSearchReq("zs", 32); }, 0, ev::Ev_MT_BLL_AddrBookSearch_Req,
       {Text("zs"), U(32)}, 2},
      {"search, empty keyword", [=] { return book->AddrBookSearchReq("", 10); }, 0, ev::Ev_MT_BLL_AddrBookSearch_Req,
       {Text(""), U(10)}, 2},
      {"totals", [=] { return book->AddrBookGetTotalNumReq(); }, 0, ev::Ev_MT_BLL_AddrBookGetTotalNum_Req, {}, 0},
      {"numbers of a group", [=] { return book->AddrBookGetNumByGroupSnReq(11); }, 0,
       ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Req, {U(11)}, 1},
      {"init", [=] { return book->AddrBookInitCmd("/conf/LocalRoster.xml"); }, 0, ev::Ev_MT_BLL_AddrBookInit_Cmd,
       {Text("/conf/LocalRoster.xml")}, 1},
      {"clear", [=] { return book->AddrBookClearCmd(); }, 0, ev::Ev_MT_BLL_AddrBookClear_Cmd, {}, 0},
      // A missing struct or text is the caller's fault: nothing is sent.
      {"add group, null", [=] { return book->AddrBookAddGroupReq(nullptr); }, 1, ""},
      {"modify group, null", [=] { return book->AddrBookModifyGroupReq(nullptr); }, 1, ""},
      {"add contact, null", [=] { return book->AddrBookAddRosterReq(nullptr); }, 1, ""},
      {"modify contact, null", [=] { return book->AddrBookModifyRosterReq(nullptr); }, 1, ""},
      {"set the path, null", [=] { return book->AddrBookSetLocalRosterPathCmd(nullptr); }, 1, ""},
      {"import, null", [=] { return book->AddrBookLoadLocalRosterInfoReq(nullptr); }, 1, ""},
      {"search, null", [=] { return book->AddrBookSearchReq(nullptr, 3); }, 1, ""},
      {"init, null", [=] { return book->AddrBookInitCmd(nullptr); }, 1, ""},
  };
  RunCmdRows(rows);
}

TEST_F(CmLocalRowsTest, TextsTravelWholeTowardsTheRecordComponent) {
  IMtLocalContact* book = Book();
  ASSERT_NE(book, nullptr);
  TMtAddrBookRoster_Api full;
  std::memset(&full, 'x', sizeof full);
  full.achName[128] = 0;
  full.achH323id[128] = 0;
  full.achE164[32] = 0;
  full.achIp[32] = 0;
  full.achDescribe[128] = 0;
  full.achTele[32] = 0;
  full.achIpv6[64] = 0;
  full.dwSn = 5;
  full.dwParentgroupsn = 6;
  full.dwRate = 7;
  const objtest::CmdRow rows[] = {
      {"every text at its width", [&] { return book->AddrBookAddRosterReq(&full); }, 0,
       ev::Ev_MT_BLL_AddrBookAddRoster_Req,
       {{"mt.TAddrBookRosterInfo",
         "parentgroupsn: 6 sn: 5 rate: 7 name: \"" + Repeat("x", 128) + "\" h323id: \"" + Repeat("x", 128) +
             "\" e164: \"" + Repeat("x", 32) + "\" ip: \"" + Repeat("x", 32) + "\" describe: \"" + Repeat("x", 128) +
             "\" tele: \"" + Repeat("x", 32) + "\" ipv6: \"" + Repeat("x", 64) + "\""}},
       1},
  };
  RunCmdRows(rows);
}

TEST_F(CmLocalRowsTest, EveryAnswerGivesItsEventAndNoneWithoutItsBodies) {
  const TMtAddrBookGroup_Api g = WantGroup(11, "Sales");
  const TMtAddrBookRoster_Api r = WantRoster(21);
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_AddrBookAddGroup_Rsp, {Err("emRecord_Ok"), Group(11, "Sales")}, 6038,
       [=](const ObjEvent& e) { ErrIs(0)(e); GroupIs(g, 2)(e); }},
      {ev::Ev_MT_BLL_AddrBookAddGroup_Rsp, {Err("emRoster_Err_ParentGroupSn"), Group(11, "Sales")}, 6038, ErrIs(102)},
      {ev::Ev_MT_BLL_AddrBookAddGroup_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookAddGroup_Ntf, {Group(11, "Sales")}, 6039,
       [=](const ObjEvent& e) { GroupIs(g, 1)(e); Lens(80, 0)(e); }},
      {ev::Ev_MT_BLL_AddrBookAddGroup_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AddrBookDelGroup_Rsp, {Err("emRoster_Err_GroupSn"), U(11)}, 6040, Pair(101, 11)},
      {ev::Ev_MT_BLL_AddrBookDelGroup_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookDelGroup_Ntf, {U(11), B(true)}, 6041, Pair(11, 1)},
      {ev::Ev_MT_BLL_AddrBookDelGroup_Ntf, {U(11), B(false)}, 6041, Pair(11, 0)},
      {ev::Ev_MT_BLL_AddrBookDelGroup_Ntf, {U(11)}, 0},
      {ev::Ev_MT_BLL_AddrBookModifyGroup_Rsp, {Err("emRecord_Ok"), Group(11, "Sales")}, 6042,
       [=](const ObjEvent& e) { ErrIs(0)(e); GroupIs(g, 2)(e); }},
      {ev::Ev_MT_BLL_AddrBookModifyGroup_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookModifyGroup_Ntf, {Group(11, "Sales")}, 6043, GroupIs(g, 1)},
      {ev::Ev_MT_BLL_AddrBookModifyGroup_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AddrBookAddRoster_Rsp, {Err("emRecord_Ok"), Roster(21)}, 6044,
       [=](const ObjEvent& e) { ErrIs(0)(e); RosterIs(r, 2)(e); Lens(4, 564)(e); }},
      {ev::Ev_MT_BLL_AddrBookAddRoster_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookAddRoster_Ntf, {Roster(21)}, 6045,
       [=](const ObjEvent& e) { RosterIs(r, 1)(e); Lens(564, 0)(e); }},
      {ev::Ev_MT_BLL_AddrBookAddRoster_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AddrBookDelRoster_Rsp, {Err("emRoster_Err_ParentGroupSn"), U(21)}, 6046, Pair(102, 21)},
      {ev::Ev_MT_BLL_AddrBookDelRoster_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookDelRoster_Ntf, {U(21)}, 6047, One(21)},
      {ev::Ev_MT_BLL_AddrBookDelRoster_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AddrBookModifyRoster_Rsp, {Err("emRoster_Err_RosterSn"), Roster(21)}, 6048,
       [=](const ObjEvent& e) { ErrIs(103)(e); RosterIs(r, 2)(e); }},
      {ev::Ev_MT_BLL_AddrBookModifyRoster_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookModifyRoster_Ntf, {Roster(21)}, 6049, RosterIs(r, 1)},
      {ev::Ev_MT_BLL_AddrBookModifyRoster_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp,
       {Err("emRecord_Ok"), {"mt.TAddrBookRosterList", "array { " + RosterText(21, "Ann") + " }"}}, 6050,
       [=](const ObjEvent& e) {
         ErrIs(0)(e);
         auto list = objtest::As<TMtAddrBookRosterList_Api>(e.data2);
         EXPECT_EQ(list->byCnt, 1u);
         EXPECT_EQ(std::memcmp(&list->atRoster[0], &r, sizeof r), 0);
         EXPECT_TRUE(objtest::AllZero(&list->atRoster[1], sizeof list->atRoster[1] * 31));
       }},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp, {Err("emRecord_Err_Index"), {"mt.TAddrBookRosterList", ""}},
       6050, [](const ObjEvent& e) {
         ErrIs(1)(e);
         EXPECT_EQ(e.len2, 18052u);
         EXPECT_TRUE(objtest::AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Fin_Rsp, {}, 6051, ExpectNoData},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Rsp,
       {Err("emRecord_Ok"), {"mt.TAddrBookGroupList", "array { " + GroupText(11, "Sales", 0, 1) + " }"}}, 6052,
       [=](const ObjEvent& e) {
         ErrIs(0)(e);
         auto list = objtest::As<TMtAddrBookGroupList_Api>(e.data2);
         EXPECT_EQ(list->byCnt, 1u);
         EXPECT_EQ(std::memcmp(&list->atGroup[0], &g, sizeof g), 0);
       }},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByIndex_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Rsp,
       {Err("emRecord_Ok"), {"mt.TAddrBookRosterList", "array { " + RosterText(21, "Ann") + " }"}}, 6053,
       [](const ObjEvent& e) {
         ErrIs(0)(e);
         EXPECT_EQ(e.len2, 18052u);
         EXPECT_EQ(e.data2.at(0), 1u);
       }},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Fin_Rsp, {U(11)}, 6054, One(11)},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByGroupSn_Fin_Rsp, {}, 0},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Rsp,
       {Err("emRecord_Ok"), {"mt.TAddrBookGroupList", "array { " + GroupText(12, "Desk", 11, 2) + " }"}}, 6055,
       [](const ObjEvent& e) {
         ErrIs(0)(e);
         auto list = objtest::As<TMtAddrBookGroupList_Api>(e.data2);
         EXPECT_EQ(list->byCnt, 1u);
         EXPECT_EQ(list->atGroup[0].dwGroupsn, 12u);
         EXPECT_EQ(list->atGroup[0].dwParentgroupsn, 11u);
         EXPECT_EQ(list->atGroup[0].dwGrouplevel, 2u);
       }},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Rsp, {Err("emRecord_Ok")}, 0},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Fin_Rsp, {U(11)}, 6056, One(11)},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Fin_Rsp, {}, 0},
      {ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Rsp, {Err("emRecord_Ok")}, 6057, One(0)},
      {ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Rsp, {}, 0},
      {ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Ntf, {Err("emRecord_Ok")}, 6058, One(0)},
      {ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Ntf, {}, 0},
      {ev::Ev_MT_BLL_AddrBookSearch_Rsp,
       {Text("ann"), {"mt.TAddrBookGroupList", "array { " + GroupText(11, "Annex", 0, 1) + " }"},
        {"mt.TAddrBookRosterList", "array { " + RosterText(21, "Ann") + " }"}},
       6059,
       [=](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 4u);
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), std::string("ann", 4));
         auto page = objtest::As<TMtAddrBookGroupAndRosterList_Api>(e.data2);
         EXPECT_EQ(page->tGroupList.byCnt, 1u);
         EXPECT_EQ(page->tGroupList.atGroup[0].dwGroupsn, 11u);
         EXPECT_EQ(page->tRosterList.byCnt, 1u);
         EXPECT_EQ(std::memcmp(&page->tRosterList.atRoster[0], &r, sizeof r), 0);
       }},
      {ev::Ev_MT_BLL_AddrBookSearch_Rsp, {Text("ann"), {"mt.TAddrBookGroupList", ""}}, 0},
      {ev::Ev_MT_BLL_AddrBookSearch_Rsp, {Text("ann")}, 0},
      {ev::Ev_MT_BLL_AddrBookSearch_Fin_Rsp, {Text("ann")}, 6060,
       [](const ObjEvent& e) {
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), std::string("ann", 4));
         Lens(4, 0)(e);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_AddrBookSearch_Fin_Rsp, {Text("")}, 6060, Lens(1, 0)},
      {ev::Ev_MT_BLL_AddrBookSearch_Fin_Rsp, {}, 0},
      {ev::Ev_MT_BLL_AddrBookGetTotalNum_Rsp, {U(3), U(40)}, 6061, Pair(3, 40)},
      {ev::Ev_MT_BLL_AddrBookGetTotalNum_Rsp, {U(3)}, 0},
      {ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Rsp, {U(2), U(9)}, 6062, Pair(2, 9)},
      {ev::Ev_MT_BLL_AddrBookGetNumByGroupSn_Rsp, {U(2)}, 0},
      {ev::Ev_MT_BLL_RecordInit_Fin_Ntf, {}, 6063, ExpectNoData},
      // Another record where one is needed posts nothing either.
      {ev::Ev_MT_BLL_AddrBookAddGroup_Ntf, {Roster(21)}, 0},
      {ev::Ev_MT_BLL_AddrBookDelRoster_Rsp, {U(0), U(21)}, 0},
  };
  RunNtfRows(rows);
}

TEST_F(CmLocalRowsTest, ListsKeepTheirFirst32AndTextsTheirWidth) {
  const std::string name100 = Repeat("n", 100);
  const std::string ip40 = Repeat("1", 40);
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "array { " + RosterText(1000 + uint32_t(i), "c" + std::to_string(i)) + " } ";
  std::string groups40;
  for (int i = 0; i < 40; ++i) groups40 += "array { " + GroupText(500 + uint32_t(i), "g", 0, 1) + " } ";
  const std::string kw100 = Repeat("k", 100);
  const objtest::NtfRow rows[] = {
      // A group name of 100 bytes arrives with its first 64.
      {ev::Ev_MT_BLL_AddrBookAddGroup_Ntf, {Group(11, name100)}, 6039,
       [&](const ObjEvent& e) { GroupIs(WantGroup(11, name100.substr(0, 64)), 1)(e); }},
      {ev::Ev_MT_BLL_AddrBookModifyGroup_Rsp, {Err("emRecord_Ok"), Group(11, name100)}, 6042,
       [&](const ObjEvent& e) { EXPECT_EQ(objtest::TextAt(e.data2, 4, 65), name100.substr(0, 64)); }},
      // A contact's ip (64 bytes in the file) arrives with its first 32.
      {ev::Ev_MT_BLL_AddrBookAddRoster_Ntf,
       {{"mt.TAddrBookRosterInfo", "sn: 3 name: \"" + name100 + "\" ip: \"" + ip40 + "\""}}, 6045,
       [&](const ObjEvent& e) {
         auto got = objtest::As<TMtAddrBookRoster_Api>(e.data1);
         EXPECT_EQ(std::string(got->achIp), ip40.substr(0, 32));
         EXPECT_EQ(std::string(got->achName), name100);
       }},
      // 40 contacts in one page (page size 40 on the bus) give the first 32.
      {ev::Ev_MT_BLL_AddrBookSearch_Rsp, {Text("c"), {"mt.TAddrBookGroupList", ""}, {"mt.TAddrBookRosterList", forty}},
       6059,
       [](const ObjEvent& e) {
         auto page = objtest::As<TMtAddrBookGroupAndRosterList_Api>(e.data2);
         EXPECT_EQ(page->tGroupList.byCnt, 0u);
         EXPECT_EQ(page->tRosterList.byCnt, 32u);
         EXPECT_EQ(page->tRosterList.atRoster[0].dwSn, 1000u);
         EXPECT_EQ(page->tRosterList.atRoster[31].dwSn, 1031u);
         EXPECT_EQ(std::string(page->tRosterList.atRoster[31].achName), "c31");
       }},
      {ev::Ev_MT_BLL_AddrBookGetRosterInfoByIndex_Rsp, {Err("emRecord_Ok"), {"mt.TAddrBookRosterList", forty}}, 6050,
       [](const ObjEvent& e) {
         auto list = objtest::As<TMtAddrBookRosterList_Api>(e.data2);
         EXPECT_EQ(list->byCnt, 32u);
         EXPECT_EQ(list->atRoster[31].dwSn, 1031u);
       }},
      {ev::Ev_MT_BLL_AddrBookGetGroupInfoByGroupSn_Rsp, {Err("emRecord_Ok"), {"mt.TAddrBookGroupList", groups40}},
       6055,
       [](const ObjEvent& e) {
         auto list = objtest::As<TMtAddrBookGroupList_Api>(e.data2);
         EXPECT_EQ(list->byCnt, 32u);
         EXPECT_EQ(list->atGroup[31].dwGroupsn, 531u);
       }},
      // The search keyword is cut to 64 bytes in both events.
      {ev::Ev_MT_BLL_AddrBookSearch_Rsp,
       {Text(kw100), {"mt.TAddrBookGroupList", ""}, {"mt.TAddrBookRosterList", ""}}, 6059,
       [&](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 65u);
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), kw100.substr(0, 64) + std::string(1, '\0'));
         EXPECT_EQ(e.len2, 20616u);
       }},
      {ev::Ev_MT_BLL_AddrBookSearch_Fin_Rsp, {Text(kw100)}, 6060,
       [&](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 65u);
         EXPECT_EQ(std::string(e.data1.begin(), e.data1.end()), kw100.substr(0, 64) + std::string(1, '\0'));
       }},
  };
  RunNtfRows(rows);
}

TEST_F(CmLocalRowsTest, TheSearchLogsItsBeginningItsCountsAndItsKeyword) {
  IMtLocalContact* book = Book();
  ASSERT_NE(book, nullptr);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "cm_local_log.txt", {{"MDL_MTAPI_CM", "mtapi_cm"}},
                                 [this] { bus_.RunUntilIdle(); });
  EXPECT_EQ(book->AddrBookSearchReq("zs", 32), 0u);
  EXPECT_EQ(book->AddrBookGetTotalNumReq(), 0u);
  Deliver(ev::Ev_MT_BLL_AddrBookSearch_Rsp,
          {Text("zs"), {"mt.TAddrBookGroupList", "array { " + GroupText(11, "Zs", 0, 1) + " }"},
           {"mt.TAddrBookRosterList", "array { " + RosterText(21, "Z1") + " } array { " + RosterText(22, "Z2") + " }"}});
  Deliver(ev::Ev_MT_BLL_AddrBookSearch_Fin_Rsp, {Text("zs")});
  log.Stop();
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtLocalContact::AddrBookSearchReq]: Begin")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtLocalContact::OnAddrBookSearch_Rsp]: Begin")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text,
                                    "[CMtLocalContact::OnAddrBookSearch_Rsp]: tGroupAndRosterList.tGroupList.byCnt = 1, "
                                    "tGroupAndRosterList.tRosterList.byCnt = 2"))
      << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtLocalContact::OnAddrBookSearchFin_Rsp]: Begin")) << text;
  size_t keywordLines = 0;
  for (size_t p = text.find("[CMtLocalContact::OnAddrBookSearch_Rsp]: achStr = zs\n"); p != std::string::npos;
       p = text.find("[CMtLocalContact::OnAddrBookSearch_Rsp]: achStr = zs\n", p + 1))
    ++keywordLines;
  EXPECT_EQ(keywordLines, 2u) << "the answer and the end log the keyword";
  EXPECT_EQ(text.find("GetTotalNum"), std::string::npos) << "the other requests do not log";
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace cm_local_rows
