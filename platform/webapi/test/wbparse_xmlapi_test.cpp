// The older XML family's typed records: the error record and the meeting
// list (fields, widths, numbers, lists, bodies that are not XML).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "webapi/wbparse_xmlapi.h"

namespace wbparse_xmlapi_test {

// Feeds XML bodies to two record parsers and checks what lands in the fixed-width text fields, the
// numbers and the lists. ErrorParsed and ListParsed each hold one parse: the constructor passes
// the body's pointer and length, the call returns the parser and fills size and record, and the
// destructor frees the parser. Only the parser is freed, so the record is read while its helper is
// alive. A body that does not parse still yields a parser but no record, which is why the tests
// assert on record before reading through it.
struct ErrorParsed {
  explicit ErrorParsed(std::string_view body) : parser(wbParseErrorXml(body.data(), body.size(), &size, &record)) {}
  ~ErrorParsed() { wbFreeErrorXml(parser); }
  size_t size = 0;
  TWbXmlError* record = nullptr;
  // Declared after size and record on purpose: members are initialised in declaration order, so
  // their defaults are in place before the parse call writes to them. Declared first, its results
  // would be overwritten by 0 and nullptr.
  CParseErrorXml* parser;
};

struct ListParsed {
  explicit ListParsed(std::string_view body)
      : parser(wbParseMeetingList(body.data(), body.size(), &size, &record)) {}
  ~ListParsed() { wbFreeMeetingList(parser); }
  size_t size = 0;
  t_wbParse_m_meeting_list* record = nullptr;
  // Must stay the last member, for the same initialisation order as in ErrorParsed.
  CParseMeetingList* parser;
};

TEST(WbParseXmlApi, ErrorRecordFields) {
  struct Case {
    const char* name;
    std::string body;
    std::string request, error, code;
    uint32_t dwCode;
  };
  // Texts longer than their field are cut, not refused: 300 bytes of request keep 264, 50 of error
  // keep 41, 30 of code keep 25. The last case puts a three-byte character after 40 letters; one
  // of its bytes would still fit in 41, but the expected text stops at 40, so no partial character
  // is kept. For "-1x" the number stops at the x and -1 wraps to 0xFFFFFFFF in the unsigned field.
  const Case cases[] = {
      {"all", "<result><request>/api/x</request><error>gone</error><code>10102</code></result>", "/api/x", "gone",
       "10102", 10102},
      {"code not a number", "<errorCode><code>abc</code></errorCode>", "", "", "abc", 0},
      {"sign", "<e><code>-1x</code></e>", "", "", "-1x", 0xFFFFFFFFu},
      {"nothing", "<e/>", "", "", "", 0},
      {"widths", "<e><request>" + std::string(300, 'r') + "</request><error>" + std::string(50, 'e') +
                     "</error><code>" + std::string(30, '7') + "</code></e>",
       std::string(264, 'r'), std::string(41, 'e'), std::string(25, '7'), 0},
      {"cut inside a character", "<e><error>" + std::string(40, 'a') + "错</error></e>", "", std::string(40, 'a'), "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorParsed p(c.body);
    ASSERT_NE(p.record, nullptr);
    EXPECT_EQ(p.size, sizeof(TWbXmlError));
    EXPECT_EQ(p.record, p.parser->Record());
    EXPECT_EQ(std::string(p.record->achRequest), c.request);
    EXPECT_EQ(std::string(p.record->achError), c.error);
    EXPECT_EQ(std::string(p.record->achCode), c.code);
    // The "widths" code is a run of sevens too long for even a 64-bit integer, so its dwCode is
    // left unchecked and the 0 in its row is not an expectation.
    if (std::string_view(c.name) != "widths") {
      EXPECT_EQ(p.record->dwCode, c.dwCode);
    }
    for (uint32_t v : p.record->adwParam) EXPECT_EQ(v, 0u);
  }
}

TEST(WbParseXmlApi, NotXmlLeavesNoRecord) {
  // JSON, an empty body and an unclosed element all end the same way: a parser that must still be
  // freed, and a null record.
  for (std::string_view body : {std::string_view("{\"a\":1}"), std::string_view(""), std::string_view("<a>")}) {
    SCOPED_TRACE(std::string(body));
    ErrorParsed e(body);
    ASSERT_NE(e.parser, nullptr);
    EXPECT_EQ(e.record, nullptr);
    EXPECT_EQ(e.size, 0u);
    ListParsed l(body);
    ASSERT_NE(l.parser, nullptr);
    EXPECT_EQ(l.record, nullptr);
  }
  // A body that is not terminated is read within its length.
  const std::string body = "<e><code>12</code></e>trailing";
  // The 22 bytes end exactly after "</e>", so "trailing" lies outside the length given; reading on
  // would put stray text behind the root element.
  ErrorParsed p(std::string_view(body.data(), 22));
  ASSERT_NE(p.record, nullptr);
  EXPECT_EQ(p.record->dwCode, 12u);
}

TEST(WbParseXmlApi, MeetingListFields) {
  // Most texts here are longer than their fields, and the lists hold foreign elements (other, x)
  // between the real items, so one body covers both cutting and filtering by name.
  const std::string body =
      "<result><relatedData><relatedRooms>"
      "<room><id>3</id><name>" + std::string(270, 'n') + "</name><regionName>" + std::string(61, 'g') +
      "</regionName></room><other/><room/>"
      "</relatedRooms></relatedData><meetings>"
      "<meeting><id>71</id><subject>" + std::string(120, 's') + "</subject><startTime>2024-05-06 09:00</startTime>"
      "<endTime>" + std::string(31, 'e') + "</endTime><status>2</status><isVideoMeeting>1</isVideoMeeting>"
      "<feedbackStatus>-3</feedbackStatus><organigerNiid>" + std::string(80, 'o') + "</organigerNiid>"
      "<regularId>9</regularId><rooms><int>3</int><x>8</x><int>4294967297</int></rooms></meeting>"
      "<meeting/></meetings></result>";
  ListParsed p(body);
  ASSERT_NE(p.record, nullptr);
  EXPECT_EQ(p.size, sizeof(t_wbParse_m_meeting_list));
  const t_wbParse_m_meeting_list& list = *p.record;
  // Of room, other and room only the two room elements count; the empty one still takes a place,
  // with id 0 and an empty name.
  ASSERT_EQ(list.roomCount, 2u);
  ASSERT_EQ(list.rooms.size(), 2u);
  EXPECT_EQ(list.rooms[0].id, 3);
  EXPECT_EQ(std::string(list.rooms[0].name), std::string(265, 'n'));
  EXPECT_EQ(std::string(list.rooms[0].regionName), std::string(59, 'g'));
  EXPECT_EQ(list.rooms[1].id, 0);
  EXPECT_EQ(std::string(list.rooms[1].name), "");
  // Asserted rather than expected, so that a wrong count ends the test before the entries are
  // indexed.
  ASSERT_EQ(list.meetingCount, 2u);
  const t_wbParse_m_meeting& m = list.meetings[0];
  EXPECT_EQ(m.id, 71);
  EXPECT_EQ(std::string(m.subject), std::string(109, 's'));
  EXPECT_EQ(std::string(m.startTime), "2024-05-06 09:00");
  EXPECT_EQ(std::string(m.endTime), std::string(29, 'e'));
  EXPECT_EQ(m.status, 2);
  EXPECT_EQ(m.isVideoMeeting, 1);
  EXPECT_EQ(m.feedbackStatus, -3);
  EXPECT_EQ(std::string(m.organigerNiid), std::string(73, 'o'));
  EXPECT_EQ(m.regularId, 9);
  ASSERT_EQ(m.roomCount, 2u);
  EXPECT_EQ(m.rooms, (std::vector<int32_t>{3, 1}));  // 2^32 + 1 kept in 32 bits
  EXPECT_EQ(list.meetings[1].roomCount, 0u);
  EXPECT_EQ(list.meetings[1].id, 0);
}

TEST(WbParseXmlApi, MeetingListWithoutListsAndLongLists) {
  {
    // Well-formed XML without items gives a record with zero counts, unlike a body that is not
    // XML, which gives no record.
    ListParsed p("<result><meetings/></result>");
    ASSERT_NE(p.record, nullptr);
    EXPECT_EQ(p.record->roomCount, 0u);
    EXPECT_EQ(p.record->meetingCount, 0u);
  }
  // Rooms outside "relatedData" are not related rooms; every listed item is kept.
  std::string body = "<result><relatedRooms><room><id>1</id></room></relatedRooms><meetings>";
  // Ids equal their positions, so finding 299 at index 299 shows that nothing was dropped or
  // reordered before it. 300 is also more than an 8-bit count could hold; that would read 44.
  for (int i = 0; i < 300; ++i) body += "<meeting><id>" + std::to_string(i) + "</id></meeting>";
  body += "</meetings></result>";
  ListParsed p(body);
  ASSERT_NE(p.record, nullptr);
  EXPECT_EQ(p.record->roomCount, 0u);
  ASSERT_EQ(p.record->meetingCount, 300u);
  EXPECT_EQ(p.record->meetings[299].id, 299);
}

}  // namespace wbparse_xmlapi_test
