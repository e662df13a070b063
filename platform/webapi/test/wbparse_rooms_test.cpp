// The typed records of the older XML family's room, template, regular-meeting
// and notification-list answers: every field from its element, widths at
// their limit and past it, long lists whole, bodies that are not XML, and
// answers without the expected elements.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "webapi/wbparse_rooms.h"

namespace wbparse_rooms_test {

// A parse and its parser, freed at the end of the scope.
template <class T, class Parser>
struct RoomsParsed {
  Parser* parser = nullptr;
  // Starts as null, so a parse that never writes it reads as no record.
  T* record = nullptr;
  size_t size = 0;
  void (*free)(Parser*) = nullptr;
  // Frees the parser alone; the record gets no release of its own. The holder must not be copied,
  // as two holders would free the same parser twice.
  ~RoomsParsed() { free(parser); }
};

// Works for each pair of parse and free functions with these signatures. The record type comes
// from the T** argument, so the tests never spell it out.
template <class T, class Parser>
std::unique_ptr<RoomsParsed<T, Parser>> RoomsParse(Parser* (*parse)(const char*, size_t, size_t*, T**, long, long),
                                                   void (*free)(Parser*), std::string_view body) {
  auto p = std::make_unique<RoomsParsed<T, Parser>>();
  p->free = free;
  // Not terminated: the parser reads only what it is given.
  std::unique_ptr<char[]> copy(new char[body.size() + 1]);
  // The copy lives only until this function returns, while the tests read the record afterwards.
  // The record must therefore hold its own texts and not point into the body.
  std::memcpy(copy.get(), body.data(), body.size());
  // The byte after the body opens a tag, so reading one byte too far spoils a document that was
  // complete. A zero here could pass for a normal end and hide the overrun. For an empty body this
  // is the only byte in the buffer.
  copy[body.size()] = '<';
  p->parser = parse(copy.get(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}

// The value is put in as it is, without escaping. Callers write entities such as &amp; themselves,
// and could pass markup as the value.
std::string RoomsTag(const char* tag, const std::string& value) {
  return std::string("<") + tag + ">" + value + "</" + tag + ">";
}

TEST(WbParseRooms, BodiesThatAreNotXmlLeaveNoRecord) {
  // Empty, plain text, crossed closing tags and JSON: each has to be refused by all seven parsers.
  for (const char* body : {"", "not xml", "<a><b></a>", "{\"json\":1}"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(RoomsParse(&wbParseNormalRoomList, &wbFreeNormalRoomList, body)->record, nullptr);
    EXPECT_EQ(RoomsParse(&wbParseShortRooms, &wbFreeShortRooms, body)->record, nullptr);
    EXPECT_EQ(RoomsParse(&wbParseRoomInfo, &wbFreeRoomInfo, body)->record, nullptr);
    EXPECT_EQ(RoomsParse(&wbParseTemplateList, &wbFreeTemplateList, body)->record, nullptr);
    EXPECT_EQ(RoomsParse(&wbParseTemplateInfo, &wbFreeTemplateInfo, body)->record, nullptr);
    EXPECT_EQ(RoomsParse(&wbParseRegularInfo, &wbFreeRegularInfo, body)->record, nullptr);
    // Kept in a variable so that record and size come from the same parse.
    auto notifys = RoomsParse(&wbParseNotifys, &wbFreeNotifys, body);
    EXPECT_EQ(notifys->record, nullptr);
    EXPECT_EQ(notifys->size, 0u);
  }
  // A null parser may be freed.
  wbFreeNormalRoomList(nullptr);
  wbFreeShortRooms(nullptr);
  wbFreeRoomInfo(nullptr);
  wbFreeTemplateList(nullptr);
  wbFreeTemplateInfo(nullptr);
  wbFreeRegularInfo(nullptr);
  wbFreeNotifys(nullptr);
}

TEST(WbParseRooms, NormalRoomListEveryRoom) {
  std::string rooms;
  for (int i = 0; i < 300; ++i) {
    // Ids start at 1 and names at 0, so the last room has id 300 and the name "room 299". The
    // regionName is filled in to show that this list ignores it.
    rooms += "<meetingRoom>" + RoomsTag("meetingRoomId", std::to_string(i + 1)) +
             RoomsTag("meetingRoomName", "room " + std::to_string(i)) + RoomsTag("regionName", "never read") +
             "</meetingRoom>";
  }
  auto p = RoomsParse(&wbParseNormalRoomList, &wbFreeNormalRoomList,
                      "<result><start>40</start><count>-3</count><data>" + rooms + "</data></result>");
  ASSERT_NE(p->record, nullptr);
  // The size is that of the record structure itself and does not grow with the 300 rooms, which
  // sit in a vector.
  EXPECT_EQ(p->size, sizeof(t_wbParse_m_normal_room_list));
  EXPECT_EQ(p->record->start, 40);
  // The count element is passed through as the answer gave it, sign included. The number of rooms
  // really read is roomCount, and the two need not agree.
  EXPECT_EQ(p->record->count, -3);
  ASSERT_EQ(p->record->roomCount, 300u);
  ASSERT_EQ(p->record->rooms.size(), 300u);
  EXPECT_EQ(p->record->rooms[299].id, 300);
  EXPECT_STREQ(p->record->rooms[299].name, "room 299");
  // Empty although the body had a regionName for each room.
  EXPECT_STREQ(p->record->rooms[0].regionName, "");
}

TEST(WbParseRooms, ShortRoomNamesCutToTheirWidth) {
  struct Case {
    const char* name;
    std::string text;
    std::string stored;
  };
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  // The limit is 265 bytes, not characters. In the utf8 row 264 + 3 makes 267 bytes; a cut at 265
  // would leave one byte of the three, so the text ends at 264.
  const Case cases[] = {
      {"265 fit", std::string(265, 'n'), std::string(265, 'n')},
      {"266 cut", std::string(266, 'n'), std::string(265, 'n')},
      {"300 cut", std::string(300, 'n'), std::string(265, 'n')},
      // A character cut short is left out whole.
      {"utf8 at the edge", std::string(264, 'n') + euro, std::string(264, 'n')},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = RoomsParse(&wbParseShortRooms, &wbFreeShortRooms,
                        "<r><rooms><room><id>7</id>" + RoomsTag("name", c.text) + "</room></rooms></r>");
    ASSERT_NE(p->record, nullptr);
    ASSERT_EQ(p->record->count, 1u);
    EXPECT_EQ(p->record->rooms[0].id, 7);
    EXPECT_EQ(std::string(p->record->rooms[0].name), c.stored);
  }
}

TEST(WbParseRooms, ShortRoomsFromTheFirstListOnly) {
  // Of the first list's three children the two named "room" count, and the second list is passed
  // over. The long id is 23 times 4294967296, which is 98784247808, plus 1215752191, and that
  // remainder is what the id field keeps.
  auto p = RoomsParse(&wbParseShortRooms, &wbFreeShortRooms,
                      "<r><rooms><room><id>1</id></room><other/><room><id>99999999999</id></room></rooms>"
                      "<rooms><room><id>3</id></room></rooms></r>");
  ASSERT_NE(p->record, nullptr);
  ASSERT_EQ(p->record->count, 2u);
  EXPECT_EQ(p->record->rooms[0].id, 1);
  // 99999999999 kept in its low 32 bits.
  EXPECT_EQ(p->record->rooms[1].id, 1215752191);
  // The second room has no name element and gets an empty text.
  EXPECT_STREQ(p->record->rooms[1].name, "");
}

TEST(WbParseRooms, RoomInfoEveryField) {
  // Three texts go past their fields: phoneNO with 45 characters, e164 with 30 and remark with
  // 120. The device ids mix usable values with ones that must be passed over.
  const std::string body = "<room>" + RoomsTag("id", "12") + RoomsTag("name", "Alpha") + RoomsTag("peopleAdmit", "30") +
                           RoomsTag("area", " 45") + RoomsTag("phoneNO", std::string(45, '1')) + RoomsTag("video", "1") +
                           RoomsTag("e164", std::string(30, '2')) + RoomsTag("deviceAdmin", "Bob") +
                           RoomsTag("adminPhoneNO", "555") + RoomsTag("remark", std::string(120, 'r')) +
                           "<deviceIds><int>1</int><int>3</int><int>7</int><int>0</int><int>x</int></deviceIds></room>";
  auto p = RoomsParse(&wbParseRoomInfo, &wbFreeRoomInfo, body);
  ASSERT_NE(p->record, nullptr);
  const t_wbParse_m_room_info& r = *p->record;
  EXPECT_EQ(r.id, 12);
  EXPECT_STREQ(r.name, "Alpha");
  EXPECT_EQ(r.peopleAdmit, 30);
  // The body has " 45"; the leading space is skipped.
  EXPECT_EQ(r.area, 45);
  // 39 of the 45 digits are kept, and likewise 25 of 30 for e164 and 109 of 120 for remark below.
  EXPECT_EQ(std::string(r.phoneNO), std::string(39, '1'));
  EXPECT_EQ(r.video, 1);
  EXPECT_EQ(std::string(r.e164), std::string(25, '2'));
  EXPECT_STREQ(r.deviceAdmin, "Bob");
  EXPECT_STREQ(r.adminPhoneNO, "555");
  EXPECT_EQ(std::string(r.remark), std::string(109, 'r'));
  EXPECT_EQ(r.deviceMask, 5u);  // 1 and 3; 7, 0 and x set nothing
}

TEST(WbParseRooms, DeviceMaskOfEachValue) {
  struct Case {
    const char* ids;
    uint32_t mask;
  };
  // Device n from 1 to 4 sets the bit worth 1, 2, 4 or 8, and 5 is already out of range. In 4, 2,
  // 4 the repeated device adds nothing: 8 + 2 = 10. The last row gives 1 because 4294967297 is
  // 2^32 + 1 and its low 32 bits are 1.
  const Case cases[] = {{"", 0}, {"<int>1</int>", 1}, {"<int>2</int>", 2}, {"<int>3</int>", 4},
                        {"<int>4</int>", 8}, {"<int>5</int>", 0}, {"<int>4</int><int>2</int><int>4</int>", 10},
                        {"<int>-1</int><int>4294967297</int>", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    // The devices come as one element each here, not as a comma-separated text.
    auto p = RoomsParse(&wbParseRoomInfo, &wbFreeRoomInfo, std::string("<r><deviceIds>") + c.ids + "</deviceIds></r>");
    ASSERT_NE(p->record, nullptr);
    EXPECT_EQ(p->record->deviceMask, c.mask);
  }
}

TEST(WbParseRooms, EmptyAnswersGiveZerosAndEmptyTexts) {
  // A lone root element is well-formed XML, so a record has to exist, with its fields at zero or
  // empty. That is how a caller tells an empty answer from a refused body, which leaves the record
  // null.
  auto info = RoomsParse(&wbParseRoomInfo, &wbFreeRoomInfo, "<room/>");
  ASSERT_NE(info->record, nullptr);
  EXPECT_EQ(info->record->id, 0);
  EXPECT_STREQ(info->record->name, "");
  EXPECT_EQ(info->record->deviceMask, 0u);
  auto regular = RoomsParse(&wbParseRegularInfo, &wbFreeRegularInfo, "<regular/>");
  ASSERT_NE(regular->record, nullptr);
  EXPECT_EQ(regular->record->meetingCount, 0u);
  EXPECT_TRUE(regular->record->meetings.empty());
  EXPECT_STREQ(regular->record->brief, "");
  // Here the list element is present but has no children; the count is zero all the same.
  auto templates = RoomsParse(&wbParseTemplateList, &wbFreeTemplateList, "<t><templates/></t>");
  ASSERT_NE(templates->record, nullptr);
  EXPECT_EQ(templates->record->count, 0u);
  auto notifys = RoomsParse(&wbParseNotifys, &wbFreeNotifys, "<notifys/>");
  ASSERT_NE(notifys->record, nullptr);
  EXPECT_EQ(notifys->record->count, 0u);
}

TEST(WbParseRooms, TemplateListAndInfo) {
  std::string templates;
  // Twenty-five ordinary entries, then one with overlong texts, which makes 26 and puts the long
  // one at index 25.
  for (int i = 0; i < 25; ++i) {
    templates += "<template>" + RoomsTag("id", "t" + std::to_string(i)) + RoomsTag("name", "T " + std::to_string(i)) +
                 "</template>";
  }
  templates += "<template>" + RoomsTag("id", std::string(80, 'i')) + RoomsTag("name", std::string(270, 'm')) +
               "</template>";
  auto list = RoomsParse(&wbParseTemplateList, &wbFreeTemplateList, "<r><templates>" + templates + "</templates></r>");
  ASSERT_NE(list->record, nullptr);
  ASSERT_EQ(list->record->count, 26u);
  EXPECT_STREQ(list->record->templates[24].id, "t24");
  EXPECT_STREQ(list->record->templates[24].name, "T 24");
  // Template ids are texts, cut to 73 of the 80 characters; the name keeps 265 of 270.
  EXPECT_EQ(std::string(list->record->templates[25].id), std::string(73, 'i'));
  EXPECT_EQ(std::string(list->record->templates[25].name), std::string(265, 'm'));

  std::string persons;
  // Each person has an entMail of 70 and a participateNO of 35 characters, both too long. The
  // participateType follows the index, so the last person can be told from the others.
  for (int i = 0; i < 21; ++i) {
    persons += "<person>" + RoomsTag("niId", "n" + std::to_string(i)) + RoomsTag("entMail", std::string(70, 'e')) +
               RoomsTag("name", "P" + std::to_string(i)) + RoomsTag("participateNO", std::string(35, '9')) +
               RoomsTag("isParticipated", "1") + RoomsTag("participateType", std::to_string(i)) + "</person>";
  }
  auto info = RoomsParse(&wbParseTemplateInfo, &wbFreeTemplateInfo,
                         "<template>" + RoomsTag("id", "tpl") + RoomsTag("name", "Weekly") +
                             RoomsTag("resolution", "1080p") + RoomsTag("bandwidth", "2048") + "<persons>" + persons +
                             "</persons></template>");
  ASSERT_NE(info->record, nullptr);
  const t_wbParse_m_template_info& t = *info->record;
  EXPECT_STREQ(t.id, "tpl");
  EXPECT_STREQ(t.name, "Weekly");
  EXPECT_STREQ(t.resolution, "1080p");
  EXPECT_STREQ(t.bandwidth, "2048");
  ASSERT_EQ(t.personCount, 21u);
  // The separate counter and the vector's length have to agree. Both are asserted before index 20
  // is used.
  ASSERT_EQ(t.persons.size(), 21u);
  EXPECT_STREQ(t.persons[20].niId, "n20");
  // 59 of 70 characters are kept, and 29 of 35 for participateNO.
  EXPECT_EQ(std::string(t.persons[20].entMail), std::string(59, 'e'));
  EXPECT_STREQ(t.persons[20].name, "P20");
  EXPECT_EQ(std::string(t.persons[20].participateNO), std::string(29, '9'));
  EXPECT_EQ(t.persons[20].isParticipated, 1);
  EXPECT_EQ(t.persons[20].participateType, 20);
}

TEST(WbParseRooms, RegularInfoEveryField) {
  // Only subject, with 120 characters, and brief, with 1600, are longer than their fields.
  const std::string body =
      "<regular>" + RoomsTag("id", "77") + RoomsTag("subject", std::string(120, 's')) +
      RoomsTag("startTime", "09:00") + RoomsTag("endTime", "10:00") + RoomsTag("status", "2") +
      RoomsTag("organiger", "Ann") + RoomsTag("organigerMail", "ann@example.com") + RoomsTag("phoneNO", "123") +
      RoomsTag("mobilePhone", "456") + RoomsTag("brief", std::string(1600, 'b')) + RoomsTag("isVideoMeeting", "1") +
      RoomsTag("startDate", "2024-01-01") + RoomsTag("endDate", "2024-12-31") + RoomsTag("repeatType", "1") +
      RoomsTag("frequency", "3") + RoomsTag("weekDays", "1,3,5") +
      "<meetings><int>5</int><int>6</int><int>7</int></meetings></regular>";
  auto p = RoomsParse(&wbParseRegularInfo, &wbFreeRegularInfo, body);
  ASSERT_NE(p->record, nullptr);
  const t_wbParse_m_regular_info& r = *p->record;
  EXPECT_EQ(r.id, 77);
  EXPECT_EQ(std::string(r.subject), std::string(109, 's'));
  EXPECT_STREQ(r.startTime, "09:00");
  EXPECT_STREQ(r.endTime, "10:00");
  EXPECT_EQ(r.status, 2);
  EXPECT_STREQ(r.organiger, "Ann");
  EXPECT_STREQ(r.organigerMail, "ann@example.com");
  EXPECT_STREQ(r.phoneNO, "123");
  EXPECT_STREQ(r.mobilePhone, "456");
  // The longest text field checked here: 1509 of 1600 characters are kept.
  EXPECT_EQ(std::string(r.brief), std::string(1509, 'b'));
  EXPECT_EQ(r.isVideoMeeting, 1);
  EXPECT_STREQ(r.startDate, "2024-01-01");
  EXPECT_STREQ(r.endDate, "2024-12-31");
  EXPECT_EQ(r.repeatType, 1);
  EXPECT_EQ(r.frequency, 3);
  // The weekdays stay the text that was sent; no mask is made of them.
  EXPECT_STREQ(r.weekDays, "1,3,5");
  ASSERT_EQ(r.meetingCount, 3u);
  // The numbers are kept whole and in document order. They are plain values, not a mask like the
  // device ids of a room.
  EXPECT_EQ(r.meetings, (std::vector<int32_t>{5, 6, 7}));
}

TEST(WbParseRooms, NotifysReadAsOneNotificationEach) {
  std::string items;
  for (int i = 0; i < 3; ++i) {
    // The text is written with &amp; and has to come back as a bare &, so entities are decoded
    // before the text is stored. The tag messgaeType must keep this spelling to match the element
    // the parser reads.
    items += "<notify>" + RoomsTag("id", std::to_string(100 + i)) + RoomsTag("receiverNiId", "r&amp;" + std::to_string(i)) +
             RoomsTag("messgaeType", std::to_string(102 + i)) + RoomsTag("companyNiId", "c") +
             RoomsTag("createTime", "t") + "<content>" + RoomsTag("meetingId", std::to_string(9 + i)) +
             RoomsTag("subject", "s &lt;" + std::to_string(i) + "&gt;") + "<rooms>";
    // Item 0 gets no room, item 1 gets room 10 and item 2 gets rooms 20 and 21. As no id repeats,
    // a room put under the wrong notification would show.
    for (int k = 0; k < i; ++k) items += "<room>" + RoomsTag("roomId", std::to_string(i * 10 + k)) + "</room>";
    items += "</rooms></content></notify>";
  }
  auto p = RoomsParse(&wbParseNotifys, &wbFreeNotifys, "<notifys>" + items + "<other/></notifys>");
  ASSERT_NE(p->record, nullptr);
  // The trailing "other" element is not counted.
  ASSERT_EQ(p->record->count, 3u);
  ASSERT_EQ(p->record->notifys.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const t_wbParse_m_notify& n = p->record->notifys[static_cast<size_t>(i)];
    EXPECT_EQ(n.id, 100 + i);
    EXPECT_EQ(std::string(n.receiverNiId), "r&" + std::to_string(i));
    EXPECT_EQ(n.messgaeType, 102 + i);
    EXPECT_STREQ(n.companyNiId, "c");
    EXPECT_STREQ(n.createTime, "t");
    // Only meetingId and subject count here. The rooms element holds no text of its own and is
    // read into its own list.
    ASSERT_EQ(n.content.count, 2u);
    // The lookup goes by the tag of a child of content, and numbers come back as text.
    EXPECT_EQ(std::string(wbParseNotifyContentText(n, "meetingId")), std::to_string(9 + i));
    EXPECT_EQ(std::string(wbParseNotifyContentText(n, "subject")), "s <" + std::to_string(i) + ">");
    // Item i carries i rooms.
    ASSERT_EQ(n.content.roomCount, static_cast<uint32_t>(i));
    ASSERT_EQ(n.content.rooms.size(), static_cast<size_t>(i));
    for (int k = 0; k < i; ++k) {
      EXPECT_EQ(std::string(n.content.rooms[static_cast<size_t>(k)].roomId), std::to_string(i * 10 + k));
    }
  }
}

}  // namespace wbparse_rooms_test
