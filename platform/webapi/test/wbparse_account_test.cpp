// Typed records of the older XML family's departments, batch users and
// meeting information: every item, widths, missing parts, bodies not XML.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "webapi/wbparse_account.h"

namespace {

// Feeds XML strings to three parse functions and compares the typed records they hand back.
// WbAcctTParse calls the parse function with the addresses of the holder's size and record, and
// the holder frees the parser when it goes out of scope. A record is therefore read only while its
// holder lives. A null record after the call means that the body was refused, while a body that is
// merely sparse still gives a record with zero counts.
template <class T, class Parser>
struct WbAcctTParsed {
  Parser* parser = nullptr;
  T* record = nullptr;
  size_t size = 0;
  void (*free)(Parser*) = nullptr;
  // Calls free unchecked, so it must be set before a holder is destroyed.
  ~WbAcctTParsed() { free(parser); }
};

// T and Parser are deduced from the function pointers, so a parse function paired with the free
// function of another parser does not compile.
template <class T, class Parser>
std::unique_ptr<WbAcctTParsed<T, Parser>> WbAcctTParse(Parser* (*parse)(const char*, size_t, size_t*, T**, long, long),
                                                       void (*free)(Parser*), std::string_view body) {
  auto p = std::make_unique<WbAcctTParsed<T, Parser>>();
  p->free = free;
  // The holder is on the heap, so the two out addresses stay good when the pointer to it is
  // returned.
  p->parser = parse(body.data(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}

TEST(WbParseAccount, DepartmentsAreEveryChildOfTheRoot) {
  std::string xml = "<list>";
  for (int i = 0; i < 300; ++i) {
    // The tags cycle through d0, d1 and d2: a child counts as a department whatever its name.
    xml += "<d" + std::to_string(i % 3) + "><departmentId>" + std::to_string(i) +
           "</departmentId><leaf>false</leaf></d" + std::to_string(i % 3) + ">";
  }
  // Three texts here are longer than their fields, and departmentId is left out.
  xml += "<x><departmentName>" + std::string(250, 'n') + "</departmentName><fullPath>" + std::string(1200, 'p') +
         "</fullPath><parentId>-1</parentId><leaf>truest</leaf></x></list>";
  auto p = WbAcctTParse(&wbParseQuorDepartments, &wbFreeQuorDepartments, xml);
  ASSERT_NE(p->record, nullptr);
  EXPECT_EQ(p->size, sizeof(t_wbParse_Quor_Departments));
  // 300 generated entries and the one added after them.
  ASSERT_EQ(p->record->departmentNum, 301u);
  ASSERT_EQ(p->record->departments.size(), 301u);
  EXPECT_EQ(p->record->departments[299].departmentId, 299);
  EXPECT_STREQ(p->record->departments[0].leaf, "false");
  const t_wbParse_Quor_Department& last = p->record->departments[300];
  EXPECT_EQ(std::string(last.departmentName), std::string(199, 'n'));
  EXPECT_EQ(std::string(last.fullPath), std::string(999, 'p'));
  EXPECT_EQ(last.parentId, -1);
  // The leaf value stays text and is not turned into a flag. Five characters are kept, enough for
  // "false", so "truest" loses its last letter.
  EXPECT_STREQ(last.leaf, "trues");
}

TEST(WbParseAccount, EntUsersCountTheirUsers) {
  // Unlike the departments, children are picked by tag: "other" is passed over, and the user named
  // B lands at index 1.
  auto p = WbAcctTParse(&wbParseQuorEntUsers, &wbFreeQuorEntUsers,
                        "<users><user><niid>a</niid><e164>" + std::string(40, '1') +
                            "</e164></user><other/><user><name>B</name></user></users>");
  ASSERT_NE(p->record, nullptr);
  EXPECT_EQ(p->record->entUserNum, 2u);
  EXPECT_STREQ(p->record->entUsers[0].niid, "a");
  EXPECT_EQ(std::string(p->record->entUsers[0].e164), std::string(32, '1'));
  EXPECT_STREQ(p->record->entUsers[1].name, "B");
}

TEST(WbParseAccount, MeetingInfoFieldsRoomsAndPersons) {
  const std::string xml =
      "<meeting><id>12</id><subject>" + std::string(200, 's') +
      "</subject><organiger>O</organiger><organigerMail>m@x</organigerMail><organigerNiId>n</organigerNiId>"
      "<phoneNO>1</phoneNO><mobilePhone>2</mobilePhone><brief>b</brief><isVideoMeeting>1</isVideoMeeting>"
      "<status>3</status><vMeeting><e164>" + std::string(40, '9') +
      "</e164><templateId>t</templateId><templateName>T</templateName><password>pw</password><shortNO>4</shortNO>"
      "<state>5</state><isAutoCall>1</isAutoCall><meetingScale>8</meetingScale><oneReforming>1</oneReforming>"
      "</vMeeting><rooms><room><id>7</id><name>R</name><regionName>G</regionName></room><room><id>8</id></room>"
      "</rooms><persons><person><niId>p</niId><isParticipated>1</isParticipated><participateType>2</participateType>"
      "</person></persons></meeting>";
  auto p = WbAcctTParse(&wbParseMeetingInfo, &wbFreeMeetingInfo, xml);
  ASSERT_NE(p->record, nullptr);
  const t_wbParse_m_meeting_info& m = *p->record;
  EXPECT_EQ(m.id, 12);
  EXPECT_EQ(std::string(m.subject), std::string(109, 's'));
  EXPECT_STREQ(m.organiger, "O");
  EXPECT_STREQ(m.organigerNiId, "n");
  EXPECT_EQ(m.isVideoMeeting, 1);
  EXPECT_EQ(m.status, 3);
  // The e164 of a meeting keeps 25 characters, that of a batch user 32.
  EXPECT_EQ(std::string(m.vMeeting.e164), std::string(25, '9'));
  EXPECT_STREQ(m.vMeeting.password, "pw");
  EXPECT_EQ(m.vMeeting.shortNO, 4);
  EXPECT_EQ(m.vMeeting.meetingScale, 8);
  ASSERT_EQ(m.roomCount, 2u);
  EXPECT_STREQ(m.rooms[0].regionName, "G");
  EXPECT_EQ(m.rooms[1].id, 8);
  ASSERT_EQ(m.personCount, 1u);
  EXPECT_EQ(m.persons[0].isParticipated, 1);
  EXPECT_EQ(m.persons[0].participateType, 2);
}

TEST(WbParseAccount, MissingPartsAndBodiesNotXml) {
  // The root may have any name: "m" works here as "meeting" does above.
  auto empty = WbAcctTParse(&wbParseMeetingInfo, &wbFreeMeetingInfo, "<m/>");
  ASSERT_NE(empty->record, nullptr);
  EXPECT_EQ(empty->record->roomCount, 0u);
  EXPECT_EQ(empty->record->personCount, 0u);
  EXPECT_STREQ(empty->record->vMeeting.e164, "");
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {{"json", "{\"a\":1}"}, {"cut", "<m><id>1</id>"}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary holder lives to the end of the full expression, so the comparison is done
    // before the parser is freed.
    EXPECT_EQ(WbAcctTParse(&wbParseMeetingInfo, &wbFreeMeetingInfo, c.body)->record, nullptr);
    EXPECT_EQ(WbAcctTParse(&wbParseQuorDepartments, &wbFreeQuorDepartments, c.body)->record, nullptr);
    EXPECT_EQ(WbAcctTParse(&wbParseQuorEntUsers, &wbFreeQuorEntUsers, c.body)->record, nullptr);
  }
  // Only the given length is read: a body ending early is not XML.
  const std::string whole = "<m><id>1</id></m>";
  // The ten characters are "<m><id>1</". The rest of the document still follows in memory, so a
  // parser running past the length would find good XML and return a record.
  auto cut = WbAcctTParse(&wbParseMeetingInfo, &wbFreeMeetingInfo, std::string_view(whole).substr(0, 10));
  EXPECT_EQ(cut->record, nullptr);
  wbFreeMeetingInfo(nullptr);
  wbFreeQuorDepartments(nullptr);
  wbFreeQuorEntUsers(nullptr);
}

}  // namespace
