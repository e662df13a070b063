// The typed records of the platform's answers: widths, numbers, device
// masks, "true" flags, long lists and bodies that are not XML.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transfer_fixture.h"
#include "webapi/loweibo.h"
#include "webapi/wbparse.h"

namespace wbparse_test {

// Runs bodies through five parse functions and checks the records that come back. Each Parse
// helper makes a holder on the heap, stores the matching free function and then calls the parser
// with the addresses of the holder's size and record. Tests read the record through the holder,
// whose destructor releases the parser. The helpers pass the body on without copying it, so it has
// to live until the call returns but need not live longer.
template <class T, class Parser, class Free>
struct Parsed {
  Parser* parser = nullptr;
  // Points to the very object that the parser's Record() returns, so it must not be used after the
  // parser is freed.
  T* record = nullptr;
  size_t size = 0;
  // Set by each helper before it parses, because the destructor calls it unchecked.
  Free free;
  ~Parsed() { free(parser); }
};

// Often called with a temporary string, which is gone by the next statement. The tests still read
// names after that, so the record must own its texts.
auto ParseRooms(std::string_view body) {
  auto p = std::make_unique<Parsed<t_wbParse_m_room_list, CParseRoomList, decltype(&wbFreeRoomList)>>();
  p->free = &wbFreeRoomList;
  p->parser = wbParseRoomList(body.data(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}
auto ParseRegions(std::string_view body) {
  auto p = std::make_unique<Parsed<t_wbParse_m_regions, CParseRegions, decltype(&wbFreeRegions)>>();
  p->free = &wbFreeRegions;
  p->parser = wbParseRegions(body.data(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}
auto ParseLocks(std::string_view body) {
  auto p = std::make_unique<Parsed<t_wbParse_m_room_lock_result_items, CParseRoomLockResultItems,
                                   decltype(&wbFreeRoomLockResultItems)>>();
  p->free = &wbFreeRoomLockResultItems;
  p->parser = wbParseRoomLockResultItems(body.data(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}
auto ParseNotifys(std::string_view body) {
  auto p = std::make_unique<Parsed<t_wbParse_app_notifys, CParseAppNotifys, decltype(&wbFreeAppNotifys)>>();
  p->free = &wbFreeAppNotifys;
  p->parser = wbParseAppNotifys(body.data(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}
// Reads a single notification whose root is the notify element itself, where ParseNotifys expects
// a list around its entries.
auto ParseNotify(std::string_view body) {
  auto p = std::make_unique<Parsed<t_wbParse_m_notify, CParseNotify, decltype(&wbFreeNotify)>>();
  p->free = &wbFreeNotify;
  p->parser = wbParseNotify(body.data(), body.size(), &p->size, &p->record, 0, 0);
  return p;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Wraps room elements in the least markup the room list needs; without a total element in it.
std::string RoomsXml(const std::string& rooms) { return "<result><rooms>" + rooms + "</rooms></result>"; }

TEST(WbParse, RoomListFieldsAndWidths) {
  const std::string name266 = Repeat('n', 266);
  // Three texts are one or more characters too long, startTime just fits, and device 40 is out of
  // range. The last room has no elements at all.
  const std::string body = "<result><total>7</total><rooms>"
                           "<room><id>12</id><name>" + name266 + "</name><regionName>" + Repeat('r', 70) +
                           "</regionName><startTime>" + Repeat('s', 29) + "</startTime><endTime>" + Repeat('e', 30) +
                           "</endTime><peopleAdmit>30</peopleAdmit><deviceIds>1,3,40</deviceIds>"
                           "<regionId>-4</regionId></room>"
                           "<other/><room></room></rooms></result>";
  auto p = ParseRooms(body);
  ASSERT_NE(p->parser, nullptr);
  ASSERT_NE(p->record, nullptr);
  // The out argument and Record() must give the same object, not a copy.
  EXPECT_EQ(p->record, p->parser->Record());
  EXPECT_EQ(p->size, sizeof(t_wbParse_m_room_list));
  const t_wbParse_m_room_list& list = *p->record;
  EXPECT_EQ(list.total, 7);
  // The list has three children: "other" is skipped, but the room without content still counts.
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list.rooms[0].id, 12);
  EXPECT_EQ(std::string(list.rooms[0].name), Repeat('n', 265));
  EXPECT_EQ(std::string(list.rooms[0].regionName), Repeat('r', 59));
  EXPECT_EQ(std::string(list.rooms[0].startTime), Repeat('s', 29));  // exactly the width less one: whole
  EXPECT_EQ(std::string(list.rooms[0].endTime), Repeat('e', 29));
  EXPECT_EQ(list.rooms[0].peopleAdmit, 30);
  // Devices 1 and 3 set the bits worth 1 and 4.
  EXPECT_EQ(list.rooms[0].deviceMask, 5u);
  EXPECT_EQ(list.rooms[0].regionId, -4);
  // An entry without elements: zeros and empty texts.
  EXPECT_EQ(list.rooms[1].id, 0);
  EXPECT_STREQ(list.rooms[1].name, "");
  EXPECT_EQ(list.rooms[1].deviceMask, 0u);
}

TEST(WbParse, TextCutKeepsWholeCharacters) {
  // 264 ASCII bytes and a 2-byte character: 266 bytes, the character does
  // not fit in 265 and is left out whole.
  const std::string name = Repeat('a', 264) + "\xC3\xA9";
  auto p = ParseRooms(RoomsXml("<room><name>" + name + "</name></room>"));
  ASSERT_NE(p->record, nullptr);
  // Cutting at byte 265 would leave the first byte of the character alone, which is not valid
  // UTF-8.
  EXPECT_EQ(std::string(p->record->rooms[0].name), Repeat('a', 264));
  // 263 and the character: 265 bytes, kept whole.
  auto q = ParseRooms(RoomsXml("<room><name>" + Repeat('a', 263) + "\xC3\xA9</name></room>"));
  EXPECT_EQ(std::string(q->record->rooms[0].name), Repeat('a', 263) + "\xC3\xA9");
}

TEST(WbParse, IntegersAre64BitDecimalKeptIn32Bits) {
  struct Case {
    const char* text;
    int32_t id;
  };
  // Leading spaces and a sign are accepted, and reading stops at the first character that is not a
  // digit: "-17x" gives -17, "12.9" gives 12, and a text without leading digits gives 0. Larger
  // values keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while 2147483648 is 2^31
  // and becomes the smallest negative number.
  const Case cases[] = {
      {"42", 42},       {"  -17x", -17}, {"+8", 8},           {"abc", 0},          {"", 0},
      {"4294967297", 1}, {"2147483648", INT32_MIN}, {"-1", -1}, {"12.9", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto p = ParseRooms(RoomsXml(std::string("<room><id>") + c.text + "</id></room>"));
    ASSERT_NE(p->record, nullptr);
    EXPECT_EQ(p->record->rooms[0].id, c.id);
  }
}

TEST(WbParse, DeviceMasks) {
  struct Case {
    const char* ids;
    uint32_t mask;
  };
  // Device n from 1 to 32 sets bit n - 1, so 32 sets the topmost bit, and anything outside that
  // range is dropped without wrapping round. In " 2, 4 ,x,,5" the spaces are ignored and x and the
  // empty entry add nothing: 2 + 8 + 16 = 26, which is 0x1A.
  const Case cases[] = {
      {"1,3,40", 5u},
      {"0", 0u},
      {"-1,-3", 0u},
      {"33", 0u},
      {"257", 0u},  // device 257 is not device 1
      {"32", 0x80000000u},
      {"1", 1u},
      {" 2, 4 ,x,,5", 0x1Au},
      {"", 0u},
      {"4294967297", 0u},  // 2^32 + 1 is not device 1 either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids);
    // Each text is tried on the function directly and then inside a room, so both ways have to
    // give the same mask.
    EXPECT_EQ(wbParseDeviceMask(c.ids), c.mask);
    auto p = ParseRooms(RoomsXml(std::string("<room><deviceIds>") + c.ids + "</deviceIds></room>"));
    ASSERT_NE(p->record, nullptr);
    EXPECT_EQ(p->record->rooms[0].deviceMask, c.mask);
  }
  // Null counts as a list without devices.
  EXPECT_EQ(wbParseDeviceMask(nullptr), 0u);
}

TEST(WbParse, LockFlagsTrueInAnyLetterCase) {
  struct Case {
    const char* text;
    int32_t flag;
  };
  // Only the whole word counts: "1" and "truex" give 0, as does an empty text.
  const Case cases[] = {{"true", 1}, {"TRUE", 1}, {"True", 1}, {"tRuE", 1}, {"false", 0},
                        {"1", 0},    {"truex", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The same text goes into the root's success and the row's lock, so one case covers both
    // flags.
    auto p = ParseLocks(std::string("<result><success>") + c.text + "</success><lockdetail><roomLockResultRow><lock>" +
                        c.text + "</lock></roomLockResultRow></lockdetail></result>");
    ASSERT_NE(p->record, nullptr);
    // The cast is needed because success is unsigned while lock is signed.
    EXPECT_EQ(p->record->success, static_cast<uint32_t>(c.flag));
    ASSERT_EQ(p->record->count, 1u);
    EXPECT_EQ(p->record->items[0].lock, c.flag);
  }
}

TEST(WbParse, LockResultRootValuesAndRows) {
  // Two values are too long: the form key with 80 characters and the second room name with 300.
  auto p = ParseLocks(
      "<result><success>true</success><meetingFormKey>" + Repeat('k', 80) +
      "</meetingFormKey><startTime>2026-12-20 10:00</startTime><endTime>2026-12-20 11:00</endTime>"
      "<lockdetail><roomLockResultRow><roomId>5</roomId><roomName>Blue</roomName><lock>false</lock></roomLockResultRow>"
      "<roomLockResultRow><roomId>6</roomId><roomName>" + Repeat('g', 300) + "</roomName><lock>true</lock>"
      "</roomLockResultRow></lockdetail></result>");
  ASSERT_NE(p->record, nullptr);
  const auto& r = *p->record;
  EXPECT_EQ(r.success, 1u);
  // 73 of 80 characters are kept.
  EXPECT_EQ(std::string(r.meetingFormKey), Repeat('k', 73));
  EXPECT_STREQ(r.startTime, "2026-12-20 10:00");
  EXPECT_STREQ(r.endTime, "2026-12-20 11:00");
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(r.items[0].roomId, 5);
  EXPECT_STREQ(r.items[0].roomName, "Blue");
  // The two rows differ in their flag, and the root's success is true while this lock is 0, so the
  // three values are read separately.
  EXPECT_EQ(r.items[0].lock, 0);
  EXPECT_EQ(r.items[1].roomId, 6);
  EXPECT_EQ(std::string(r.items[1].roomName), Repeat('g', 265));
  EXPECT_EQ(r.items[1].lock, 1);
}

TEST(WbParse, RegionsAndCompany) {
  auto p = ParseRegions("<result><companyNiid>" + Repeat('c', 100) +
                        "</companyNiid><regions><region><id>3</id><name>North</name></region>"
                        "<region><id>4</id></region></regions></result>");
  ASSERT_NE(p->record, nullptr);
  // Cut from 100 characters to 73.
  EXPECT_EQ(std::string(p->record->companyNiid), Repeat('c', 73));
  ASSERT_EQ(p->record->count, 2u);
  EXPECT_EQ(p->record->regions[0].id, 3);
  EXPECT_STREQ(p->record->regions[0].name, "North");
  EXPECT_EQ(p->record->regions[1].id, 4);
  // A missing name gives an empty text; the region is still counted.
  EXPECT_STREQ(p->record->regions[1].name, "");
  // Without "regions" and company: no entries, empty company.
  auto q = ParseRegions("<result/>");
  // A root without children is still XML, so the record exists.
  ASSERT_NE(q->record, nullptr);
  EXPECT_EQ(q->record->count, 0u);
  EXPECT_STREQ(q->record->companyNiid, "");
}

TEST(WbParse, AppNotifys) {
  // The x element between the two entries must not count or take up an index.
  auto p = ParseNotifys(
      "<notifys><notify><amount>3</amount><messageType>NEW_FAN</messageType></notify>"
      "<x/><notify><messageType>" + Repeat('m', 90) + "</messageType></notify></notifys>");
  ASSERT_NE(p->record, nullptr);
  ASSERT_EQ(p->record->count, 2u);
  EXPECT_EQ(p->record->notifys[0].amount, 3);
  EXPECT_STREQ(p->record->notifys[0].messageType, "NEW_FAN");
  // The second entry has no amount, which reads as 0 and does not carry over the 3 of the first.
  EXPECT_EQ(p->record->notifys[1].amount, 0);
  EXPECT_EQ(std::string(p->record->notifys[1].messageType), Repeat('m', 73));
}

TEST(WbParse, NotifyCommonPartAndContent) {
  // The receiver has 80 characters and the creation time 40, both more than their fields hold.
  // Content gets four children, of which two have text directly inside them.
  auto p = ParseNotify("<notify><id>77</id><receiverNiId>" + Repeat('r', 80) +
                       "</receiverNiId><messgaeType>105</messgaeType><companyNiId>co1</companyNiId>"
                       "<createTime>" + Repeat('t', 40) + "</createTime>"
                       "<content><meetingId>9</meetingId><subject>Plan</subject><empty/><nested><a>1</a></nested>"
                       "</content></notify>");
  ASSERT_NE(p->record, nullptr);
  const t_wbParse_m_notify& n = *p->record;
  EXPECT_EQ(n.id, 77);
  EXPECT_EQ(std::string(n.receiverNiId), Repeat('r', 73));
  EXPECT_EQ(n.messgaeType, 105);
  EXPECT_STREQ(n.companyNiId, "co1");
  // 29 of 40 characters are kept.
  EXPECT_EQ(std::string(n.createTime), Repeat('t', 29));
  ASSERT_EQ(n.content.count, 2u);  // the children that hold text
  EXPECT_STREQ(wbParseNotifyContentText(n, "meetingId"), "9");
  EXPECT_STREQ(wbParseNotifyContentText(n, "subject"), "Plan");
  // Both an empty element and one holding only other elements are left out of the items, so the
  // lookup returns null, not an empty text. Callers have to check for that.
  EXPECT_EQ(wbParseNotifyContentText(n, "empty"), nullptr);
  EXPECT_EQ(wbParseNotifyContentText(n, "nested"), nullptr);
  // Without content.
  auto q = ParseNotify("<notify><id>1</id></notify>");
  ASSERT_NE(q->record, nullptr);
  EXPECT_EQ(q->record->content.count, 0u);
  EXPECT_STREQ(q->record->receiverNiId, "");
}

// The rooms of a notification's content: one item per child element of
// "rooms" whatever its tag, in order, with the four texts cut to their
// fields; the flat items stay as they were.
TEST(WbParse, NotifyContentRooms) {
  // The four texts expected for one room; an empty string stands for an element that the row
  // leaves out.
  struct Room {
    std::string roomId, id, name, regionName;
  };
  struct Case {
    const char* row;
    std::string content;
    std::vector<Room> rooms;
    // How many children of content hold text of their own. The rooms element is never among them,
    // so content made of rooms alone gives 0.
    uint32_t flatCount;
  };
  // A room may carry roomId, id or both, and each goes to its own field with neither filling in
  // for the other. Both ids keep 31 of 40 characters. In the nested row only direct children of
  // the outer list are rooms, and the inner id 2 must not replace the outer 1.
  const std::vector<Case> cases = {
      {"no rooms element", "<meetingId>9</meetingId>", {}, 1},
      {"empty rooms", "<meetingId>9</meetingId><rooms/>", {}, 1},
      {"one room by roomId",
       "<rooms><room><roomId>12</roomId><name>East</name><regionName>Hall</regionName></room></rooms>",
       {{"12", "", "East", "Hall"}},
       0},
      {"three rooms, any tag, in order",
       "<subject>S</subject><rooms><room><id>1</id><name>A</name></room>"
       "<x><id>2</id><regionName>R2</regionName></x><room/></rooms><meetingId>4</meetingId>",
       {{"", "1", "A", ""}, {"", "2", "", "R2"}, {"", "", "", ""}},
       2},
      {"both id elements kept", "<rooms><room><roomId>5</roomId><id>6</id></room></rooms>", {{"5", "6", "", ""}}, 0},
      {"texts cut to their fields",
       "<rooms><room><roomId>" + Repeat('1', 40) + "</roomId><id>" + Repeat('2', 40) + "</id><name>" +
           Repeat('n', 300) + "</name><regionName>" + Repeat('g', 70) + "</regionName></room></rooms>",
       {{Repeat('1', 31), Repeat('2', 31), Repeat('n', 265), Repeat('g', 59)}},
       0},
      {"nested rooms of a room are not rooms",
       "<rooms><room><id>1</id><rooms><room><id>2</id></room></rooms></room></rooms>",
       {{"", "1", "", ""}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto p = ParseNotify("<notify><messgaeType>102</messgaeType><content>" + c.content + "</content></notify>");
    ASSERT_NE(p->record, nullptr);
    const t_wbParse_m_notify_content& content = p->record->content;
    EXPECT_EQ(content.count, c.flatCount);
    EXPECT_EQ(content.items.size(), c.flatCount);
    // The sizes are asserted first, so the loop below cannot index past either list.
    ASSERT_EQ(content.roomCount, c.rooms.size());
    ASSERT_EQ(content.rooms.size(), c.rooms.size());
    for (size_t i = 0; i < c.rooms.size(); ++i) {
      EXPECT_EQ(std::string(content.rooms[i].roomId), c.rooms[i].roomId) << i;
      EXPECT_EQ(std::string(content.rooms[i].id), c.rooms[i].id) << i;
      EXPECT_EQ(std::string(content.rooms[i].name), c.rooms[i].name) << i;
      EXPECT_EQ(std::string(content.rooms[i].regionName), c.rooms[i].regionName) << i;
    }
  }
  // Every room of a long list.
  std::string rooms;
  for (int i = 0; i < 500; ++i) rooms += "<room><roomId>" + std::to_string(i) + "</roomId></room>";
  // No messgaeType is given here, yet the rooms are read: they do not depend on the type of the
  // notification.
  auto p = ParseNotify("<notify><content><rooms>" + rooms + "</rooms></content></notify>");
  ASSERT_NE(p->record, nullptr);
  ASSERT_EQ(p->record->content.roomCount, 500u);
  EXPECT_STREQ(p->record->content.rooms[499].roomId, "499");
  // A rooms element outside content is not read.
  auto q = ParseNotify("<notify><rooms><room><id>1</id></room></rooms><content/></notify>");
  ASSERT_NE(q->record, nullptr);
  EXPECT_EQ(q->record->content.roomCount, 0u);
}

// Long lists are read whole: every item in document order, the count the
// number of items, the fields after the list intact, nothing logged about a cut.
TEST(WbParse, LongListsAreReadWhole) {
  // Starts before the first parse and lives through all the blocks, so the check at the end covers
  // each of the five parsers.
  transfertest::LogCapture log;
  {
    std::string rooms;
    for (int i = 0; i < 5000; ++i) rooms += "<room><id>" + std::to_string(i) + "</id></room>";
    // The total comes after the list, so 9 is found only if the reading carries on past the last
    // room.
    auto p = ParseRooms("<result><rooms>" + rooms + "</rooms><total>9</total></result>");
    ASSERT_NE(p->record, nullptr);
    ASSERT_EQ(p->record->count, 5000u);
    ASSERT_EQ(p->record->rooms.size(), 5000u);
    // Ids equal their index, so a lost, doubled or swapped room shows at once. ASSERT stops at the
    // first mismatch and avoids thousands of messages.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(p->record->rooms[static_cast<size_t>(i)].id, i);
    EXPECT_EQ(p->record->total, 9);
  }
  {
    std::string regions;
    for (int i = 0; i < 600; ++i) regions += "<region><id>" + std::to_string(i) + "</id></region>";
    auto p = ParseRegions("<result><regions>" + regions + "</regions><companyNiid>c</companyNiid></result>");
    ASSERT_NE(p->record, nullptr);
    ASSERT_EQ(p->record->count, 600u);
    ASSERT_EQ(p->record->regions.size(), 600u);
    EXPECT_EQ(p->record->regions[599].id, 599);
    EXPECT_STREQ(p->record->companyNiid, "c");
  }
  {
    std::string rows;
    for (int i = 0; i < 1500; ++i) {
      rows += "<roomLockResultRow><roomId>" + std::to_string(i) + "</roomId><lock>true</lock></roomLockResultRow>";
    }
    // The success element follows the rows for the same reason as the total above.
    auto p = ParseLocks("<result><lockdetail>" + rows + "</lockdetail><success>TRUE</success></result>");
    ASSERT_NE(p->record, nullptr);
    ASSERT_EQ(p->record->count, 1500u);
    ASSERT_EQ(p->record->items.size(), 1500u);
    EXPECT_EQ(p->record->items[1499].roomId, 1499);
    EXPECT_EQ(p->record->items[1499].lock, 1);
    EXPECT_EQ(p->record->success, 1u);
  }
  {
    std::string notifys;
    for (int i = 0; i < 100; ++i) notifys += "<notify><amount>" + std::to_string(i) + "</amount></notify>";
    auto p = ParseNotifys("<r>" + notifys + "</r>");
    ASSERT_NE(p->record, nullptr);
    ASSERT_EQ(p->record->count, 100u);
    ASSERT_EQ(p->record->notifys.size(), 100u);
    EXPECT_EQ(p->record->notifys[99].amount, 99);
  }
  {
    std::string items;
    for (int i = 0; i < 40; ++i) {
      // Each child has a tag of its own, k0 to k39, so the lookup of k39 below can only find the
      // last item.
      items += "<k" + std::to_string(i) + ">v" + std::to_string(i) + "</k" + std::to_string(i) + ">";
    }
    auto p = ParseNotify("<notify><content>" + items + "</content></notify>");
    ASSERT_NE(p->record, nullptr);
    ASSERT_EQ(p->record->content.count, 40u);
    ASSERT_EQ(p->record->content.items.size(), 40u);
    EXPECT_STREQ(wbParseNotifyContentText(*p->record, "k39"), "v39");
  }
  // A single line with this tag, from whichever block, fails the check; the whole log is then
  // printed.
  EXPECT_EQ(log.Text().find("[wbParse]"), std::string::npos) << log.Text();
}

TEST(WbParse, BodiesThatAreNotXmlLeaveNoRecord) {
  // An empty body, JSON, plain text, elements left open and a closing tag that does not match.
  const std::string_view bodies[] = {"", "{\"rooms\":[]}", "plain text", "<result><rooms>", "<a></b>"};
  for (std::string_view body : bodies) {
    SCOPED_TRACE(std::string(body));
    auto rooms = ParseRooms(body);
    // A refused body still yields a parser, which has to be freed like one that succeeded; only
    // its record is null.
    ASSERT_NE(rooms->parser, nullptr);
    EXPECT_EQ(rooms->record, nullptr);
    EXPECT_EQ(rooms->parser->Record(), nullptr);
    EXPECT_EQ(rooms->size, 0u);
    EXPECT_EQ(ParseRegions(body)->record, nullptr);
    EXPECT_EQ(ParseLocks(body)->record, nullptr);
    EXPECT_EQ(ParseNotifys(body)->record, nullptr);
    EXPECT_EQ(ParseNotify(body)->record, nullptr);
  }
  // A null body, and out arguments left out.
  CParseRoomList* parser = wbParseRoomList(nullptr, 10, nullptr, nullptr, 0, 0);
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(parser->Record(), nullptr);
  // Freed by hand, as no holder owns this parser.
  wbFreeRoomList(parser);
  // The free functions accept null.
  wbFreeRoomList(nullptr);
  wbFreeRegions(nullptr);
  wbFreeRoomLockResultItems(nullptr);
  wbFreeAppNotifys(nullptr);
  wbFreeNotify(nullptr);
}

// The body is read to its length, not to a terminator.
TEST(WbParse, BodyIsReadToItsLength) {
  const std::string text = "<result><total>5</total></result>trailing garbage";
  // The view stops after the 33 characters of the XML. With the text behind it included, the body
  // would no longer be a well-formed document, so a record proves that the length was obeyed.
  auto p = ParseRooms(std::string_view(text.data(), std::strlen("<result><total>5</total></result>")));
  ASSERT_NE(p->record, nullptr);
  EXPECT_EQ(p->record->total, 5);
}

}  // namespace wbparse_test
