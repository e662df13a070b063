// The older XML family's meeting operations, rooms and templates,
// notifications, locks and regular meetings: every body fed as the web-API
// client calls it (HTTP code, body, length, the request), with the posts
// captured in place of the bus; and the fills of their request rows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "rest_post_capture.h"
#include "rest_xmlapi.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"
#include "webapi/wbapi.h"

namespace {

using resttest::TRestPosted;

// Each test drives an answer body function directly with a code, a text and a length, and then
// reads back the posts that call produced. Feed runs one answer at a time and returns its posts in
// order, Names reduces them to their message names, and the free helpers below check the error and
// success records inside them. The tests share the module's session state and one capture, so both
// are set up before and undone after each test.
class XmlMtgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lock is initialised before anything else touches the module's state. The session is then
    // forgotten, so that a session left by an earlier test cannot influence the posts.
    RestInitLock();
    RestForgetSession();
    capture_.Install();
  }
  void TearDown() override {
    // The capture comes off again so that the next fixture starts from an uninstalled one, and the
    // session is cleared a second time for tests that run after this one.
    capture_.Remove();
    RestForgetSession();
  }
  // Feeds one answer; the posts it made. The body is handed over with one
  // more byte behind it that is not part of it.
  std::vector<TRestPosted> Feed(TRestApiBodyFn body, uint32_t code, const std::string& text,
                                void* userData = nullptr) {
    // Clearing first makes the returned list hold this answer's posts alone, so a test can call
    // Feed repeatedly and index from 0 each time.
    capture_.Clear();
    // The extra "<" would turn a well-formed document into a malformed one, so a body function
    // that read up to the terminator instead of the given length would answer a parse error and
    // fail the success tests.
    const std::string padded = text + "<";
    // The posts are collected as soon as the call returns, so the body function has to finish its
    // work synchronously; the padded text also lives only until the end of this method.
    body(code, padded.data(), static_cast<uint32_t>(text.size()), userData);
    return capture_.Posted();
  }
  // Keeps the order of the posts, so comparing the result with a list of names checks the sequence
  // and the number of messages in one step.
  static std::vector<std::string> Names(const std::vector<TRestPosted>& posted) {
    std::vector<std::string> names;
    for (const TRestPosted& p : posted) names.push_back(p.name);
    return names;
  }
  resttest::CRestPostCapture capture_;
};

// The value goes in as it is, without XML escaping. Callers can therefore only pass text free of
// markup characters, or else change the structure of the document.
std::string XmlMtgTag(const char* tag, const std::string& value) {
  return std::string("<") + tag + ">" + value + "</" + tag + ">";
}

// Every member: its body, its error answer name.
struct XmlMtgMemberRow {
  int id;
  TRestApiBodyFn body;
  const char* answer;
};
// Drives the two tests that hold for the whole family. The ids run from 78 to 99 without 87, and a
// new member added here is at once held to the common error rules.
const XmlMtgMemberRow kXmlMtgMembers[] = {
    {78, &RestApiBody78, ev::Ev_MT_RestGetBookingInfo_Rsp},
    {79, &RestApiBody79, ev::Ev_MT_RestGetMeetingListOfPerson_Rsp},
    {80, &RestApiBody80, ev::Ev_MT_DeleteMeeting_Rsp},
    {81, &RestApiBody81, ev::Ev_MT_RestStartMeeting_Rsp},
    {82, &RestApiBody82, ev::Ev_MT_RestEndMeeting_Rsp},
    {83, &RestApiBody83, ev::Ev_MT_RestMeetingFeed_Rsp},
    {84, &RestApiBody84, ev::Ev_MT_RestGetRecommendedVirtualRoom_Rsp},
    {85, &RestApiBody85, ev::Ev_MT_RestGetNormalRooms_Rsp},
    {86, &RestApiBody86, ev::Ev_MT_RestGetRoomInfo_Rsp},
    {88, &RestApiBody88, ev::Ev_MT_RestGetRoomListByName_Rsp},
    {89, &RestApiBody89, ev::Ev_MT_RestQueryRooms_Rsp},
    {90, &RestApiBody90, ev::Ev_MT_RestGetTemplateList_Rsp},
    {91, &RestApiBody91, ev::Ev_MT_RestGetTemplateInfo_Rsp},
    {92, &RestApiBody92, ev::Ev_MT_RestCreateMeetingNotify_Rsp},
    {93, &RestApiBody93, ev::Ev_MT_RestGetMeetingDeadLine_Rsp},
    {94, &RestApiBody94, ev::Ev_MT_RestLockRoom_Rsp},
    {95, &RestApiBody95, ev::Ev_MT_RestListNotifysByMax_Rsp},
    {96, &RestApiBody96, ev::Ev_MT_RestGetNotifyById_Rsp},
    {97, &RestApiBody97, ev::Ev_MT_DeleteBookedRoom_Rsp},
    {98, &RestApiBody98, ev::Ev_MT_IfExistLockByFormkey_Rsp},
    {99, &RestApiBody99, ev::Ev_MT_RestGetRegular_Rsp},
};

// Checks the one-record error form: a single TRestErrorInfo, no session, the platform API type. It
// returns void because ASSERT macros need that, and a failed ASSERT leaves only this helper, not
// the calling test.
void XmlMtgExpectError(const TRestPosted& p, const char* name, uint32_t code, const char* text) {
  EXPECT_EQ(p.name, name);
  EXPECT_TRUE(p.session.empty()) << p.name;  // no route
  ASSERT_EQ(p.BodyCount(), 1u) << p.name;
  const mt::TRestErrorInfo* info = p.Error();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->errorid(), code) << p.name;
  EXPECT_EQ(info->apitype(), mt::emPlatformAPI) << p.name;
  EXPECT_EQ(info->errorinfo(), text) << p.name;
}

// The success answer's records: TRestErrorInfo 1000, then T.
template <class T>
const T* XmlMtgSuccess(const TRestPosted& p, const char* name) {
  // EXPECT is used throughout because a function that returns a value cannot contain ASSERT.
  // Callers test the returned pointer themselves and stop there if the second record is not a T.
  EXPECT_EQ(p.name, name);
  EXPECT_TRUE(p.session.empty()) << p.name;
  EXPECT_EQ(p.BodyCount(), 2u) << p.name;
  const mt::TRestErrorInfo* info = p.Error();
  EXPECT_NE(info, nullptr) << p.name;
  // The failed expectation above does not end the function, so the pointer is tested again before
  // it is read.
  if (info != nullptr) {
    EXPECT_EQ(info->errorid(), 1000u) << p.name;
    // A success leaves the API type unset, whereas an error sets it to the platform API; this
    // tells the two forms apart beyond the number 1000.
    EXPECT_FALSE(info->has_apitype()) << p.name;
  }
  return p.Body<T>(1);
}

// Runs each table row through the ways an answer can fail before its content matters. Every
// failure must yield exactly one post under the member's own answer name, so that a requester is
// not left without a reply.
TEST_F(XmlMtgTest, FailuresOfEveryMember) {
  struct Case {
    const char* name;
    uint32_t code;
    std::string body;
    uint32_t errorid;
  };
  // With no usable body the error id is the HTTP code itself, even for 200 and for 0. Only a body
  // that arrived with 200 and cannot be parsed gets 10000. The first case has a well-formed body
  // with a meeting id to show that it is not evaluated once the code is 500.
  const Case cases[] = {
      {"http 500", 500, "<r><meetingId>1</meetingId></r>", 500},
      {"no answer", 0, "", 0},
      {"200 without body", 200, "", 200},
      {"not xml", 200, "not xml at all", 10000},
  };
  for (const XmlMtgMemberRow& m : kXmlMtgMembers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(m.id) + " " + c.name);
      const std::vector<TRestPosted> posted = Feed(m.body, c.code, c.body);
      ASSERT_EQ(posted.size(), 1u);
      XmlMtgExpectError(posted[0], m.answer, c.errorid, kRestApiErrorText);
      // Only the feed carries a parameter: the meeting id of its request (none here).
      EXPECT_EQ(posted[0].Error()->params_size(), m.id == 83 ? 1 : 0);
    }
    SCOPED_TRACE(m.id);
    // A null body with a length.
    capture_.Clear();
    // The length alone must not make a body count as present: with a null pointer and length 5 the
    // answer is the same as for 200 without body, and the pointer is not read.
    m.body(200, nullptr, 5, nullptr);
    ASSERT_EQ(capture_.Posted().size(), 1u);
    XmlMtgExpectError(capture_.Posted()[0], m.answer, 200, kRestApiErrorText);
  }
}

// A body whose root is errorCode is a refusal by the server although HTTP says 200. It must be
// recognised before the member looks for its own elements, which is why the same document works
// for each member.
TEST_F(XmlMtgTest, ErrorCodeRootOfEveryMember) {
  struct Case {
    const char* name;
    std::string code;
    const char* answer;  // null: the member's
    uint32_t errorid;
  };
  // Codes other than the three expiry codes keep the member's answer name. The expiry codes go out
  // under a notification name of their own, in place of the member's answer and not in addition to
  // it. A code that is not a number, such as "abc", is read as 0 and still reported as an error.
  const Case cases[] = {
      {"server code", "1234", nullptr, 1234},
      {"not a number", "abc", nullptr, 0},
      {"session expired", "10102", ev::Ev_MT_RestUserSessionExpired_Ntf, 10102},
      {"token expired", "10002", ev::Ev_MT_RestUserTokenExpired_Ntf, 10002},
      {"sso cookie expired", "29999", ev::Ev_MT_RestUserSSOCookieExpired_Ntf, 29999},
  };
  for (const XmlMtgMemberRow& m : kXmlMtgMembers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(m.id) + " " + c.name);
      const std::vector<TRestPosted> posted =
          Feed(m.body, 200,
               "<errorCode>" + XmlMtgTag("code", c.code) + XmlMtgTag("error", "ignored") +
                   XmlMtgTag("request", "/meetingapi/x") + XmlMtgTag("meetingId", "5") + "</errorCode>");
      ASSERT_EQ(posted.size(), 1u);
      // The expected text depends on the name: an expiry notification carries the general error
      // text, while an ordinary server code carries an empty one. The "error" element's content
      // appears in neither.
      XmlMtgExpectError(posted[0], c.answer != nullptr ? c.answer : m.answer, c.errorid,
                        c.answer != nullptr ? kRestApiErrorText : "");
      const mt::TRestErrorInfo* info = posted[0].Error();
      // An error root gives four parameters for each member, unlike the transfer failures, which
      // give none, or one for the feed. For members other than 83 the first of them stays 0
      // although the document contains meetingId 5.
      ASSERT_EQ(info->params_size(), 4);
      // The feed answers the meeting id of the error root; the others none.
      EXPECT_EQ(info->params(0), m.id == 83 ? 5u : 0u);
    }
  }
}

// The meeting id in a feed error has two sources. When no error root could be read, it comes from
// the request that was sent; when there is one, it comes from the answer.
TEST_F(XmlMtgTest, FeedErrorsCarryTheMeetingId) {
  // The request's own block: its first parameter is the meeting id asked about.
  loWeibo_request* request = loWeibo_request_new();
  ASSERT_NE(request, nullptr);
  // The block is declared in the test's own scope and so outlives the request that refers to it,
  // which is destroyed further down.
  TRestApiParam83 block{};
  block.tParam.meetingId = 4711;
  // Attaches the block under API id 83 without starting a transfer. The body function receives the
  // request as its user data and gets 4711 back through it.
  ASSERT_EQ(loWeibo_request_setopt(request, kWbOptApi, 83, &block), 0);
  std::vector<TRestPosted> posted = Feed(&RestApiBody83, 500, "<r/>", request);
  ASSERT_EQ(posted.size(), 1u);
  XmlMtgExpectError(posted[0], ev::Ev_MT_RestMeetingFeed_Rsp, 500, kRestApiErrorText);
  EXPECT_EQ(std::vector<uint32_t>(posted[0].Error()->params().begin(), posted[0].Error()->params().end()),
            std::vector<uint32_t>{4711});
  // The parse failure takes a different path from the HTTP failure above, and has to look up the
  // requested id just the same.
  posted = Feed(&RestApiBody83, 200, "<<<", request);
  ASSERT_EQ(posted.size(), 1u);
  XmlMtgExpectError(posted[0], ev::Ev_MT_RestMeetingFeed_Rsp, 10000, kRestApiErrorText);
  EXPECT_EQ(posted[0].Error()->params(0), 4711u);
  // Destroyed only after the last answer that uses it; the cases below pass no request, so their
  // ids can come from the answer alone.
  loWeibo_request_destroy(request);

  // An error root's meeting id: 64 bits over two parameters; 0 without it.
  struct Case {
    const char* id;
    uint32_t low;
    uint32_t high;
  };
  // The id is split into its low and high 32 bits. For example 4294967301 is 4294967296 + 5, which
  // gives low 5 and high 1. A leading space is skipped, and text without digits counts as 0, like
  // an absent element.
  const Case cases[] = {{nullptr, 0, 0}, {" 17", 17, 0}, {"abc", 0, 0}, {"4294967301", 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id == nullptr ? "absent" : c.id);
    const std::string id = c.id == nullptr ? "" : XmlMtgTag("meetingId", c.id);
    posted = Feed(&RestApiBody83, 200, "<errorCode><code>20001</code>" + id + "</errorCode>");
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0].Error()->params_size(), 4);
    EXPECT_EQ(posted[0].Error()->params(0), c.low);
    EXPECT_EQ(posted[0].Error()->params(1), c.high);
    EXPECT_EQ(posted[0].Error()->errorid(), 20001u);
  }
}

// Covers documents that parse but lack the one element the member cannot do without. They get
// error 65535, which keeps them distinct from the 10000 of a body that is no XML at all.
TEST_F(XmlMtgTest, MissingRequiredElement) {
  struct Case {
    TRestApiBodyFn body;
    const char* answer;
    const char* element;
  };
  const Case cases[] = {
      {&RestApiBody80, ev::Ev_MT_DeleteMeeting_Rsp, "meetingId"},
      {&RestApiBody81, ev::Ev_MT_RestStartMeeting_Rsp, "meetingId"},
      {&RestApiBody82, ev::Ev_MT_RestEndMeeting_Rsp, "meetingId"},
      {&RestApiBody83, ev::Ev_MT_RestMeetingFeed_Rsp, "meetingId"},
      {&RestApiBody84, ev::Ev_MT_RestGetRecommendedVirtualRoom_Rsp, "id"},
      {&RestApiBody92, ev::Ev_MT_RestCreateMeetingNotify_Rsp, "meetingId"},
      {&RestApiBody93, ev::Ev_MT_RestGetMeetingDeadLine_Rsp, "deadLine"},
      {&RestApiBody94, ev::Ev_MT_RestLockRoom_Rsp, "meetingFormKey"},
      {&RestApiBody97, ev::Ev_MT_DeleteBookedRoom_Rsp, "meetingId"},
      {&RestApiBody98, ev::Ev_MT_IfExistLockByFormkey_Rsp, "boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Three shapes count as missing: no element, an element with empty text, and an element one
    // level too deep. The nested one holds "7", so a search through all descendants would find a
    // value and wrongly answer a success.
    for (const std::string& body :
         {std::string("<result/>"), "<result>" + XmlMtgTag(c.element, "") + "</result>",
          // Only a direct child of the root counts.
          "<result><inner>" + XmlMtgTag(c.element, "7") + "</inner></result>"}) {
      const std::vector<TRestPosted> posted = Feed(c.body, 200, body);
      ASSERT_EQ(posted.size(), 1u) << body;
      XmlMtgExpectError(posted[0], c.answer, 65535, kRestApiErrorText);
    }
  }
}

// Pins how the text of an id becomes a 32-bit number. Unreadable text is no error here: the
// success answer goes out with the value 0.
TEST_F(XmlMtgTest, IdAnswers) {
  struct Case {
    TRestApiBodyFn body;
    const char* answer;
    const char* element;
    const char* text;
    uint32_t value;
  };
  // Most rows show a signed reading cut to 32 bits: " 17abc" stops at the first letter and gives
  // 17, "-1" becomes 4294967295, and 99999999999 minus 23 times 4294967296 leaves 1215752191.
  // Member 97 differs: its "-5" gives 0 instead of wrapping, so the two ways of reading cannot be
  // exchanged.
  const Case cases[] = {
      {&RestApiBody80, ev::Ev_MT_DeleteMeeting_Rsp, "meetingId", "42", 42},
      {&RestApiBody81, ev::Ev_MT_RestStartMeeting_Rsp, "meetingId", " 17abc", 17},
      {&RestApiBody82, ev::Ev_MT_RestEndMeeting_Rsp, "meetingId", "abc", 0},
      {&RestApiBody82, ev::Ev_MT_RestEndMeeting_Rsp, "meetingId", "-1", 4294967295u},
      {&RestApiBody84, ev::Ev_MT_RestGetRecommendedVirtualRoom_Rsp, "id", "9", 9},
      {&RestApiBody92, ev::Ev_MT_RestCreateMeetingNotify_Rsp, "meetingId", "99999999999", 1215752191u},
      // Deleting a booked room reads an unsigned number: a sign is no number.
      {&RestApiBody97, ev::Ev_MT_DeleteBookedRoom_Rsp, "meetingId", " 31", 31},
      {&RestApiBody97, ev::Ev_MT_DeleteBookedRoom_Rsp, "meetingId", "abc", 0},
      {&RestApiBody97, ev::Ev_MT_DeleteBookedRoom_Rsp, "meetingId", "-5", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " " + c.text);
    // Whatever the root's tag.
    const std::vector<TRestPosted> posted = Feed(c.body, 200, "<anyRoot>" + XmlMtgTag(c.element, c.text) + "</anyRoot>");
    ASSERT_EQ(posted.size(), 1u);
    const auto* id = XmlMtgSuccess<mt::TU32>(posted[0], c.answer);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->value(), c.value);
  }
}

// The feed copies optional elements only when they are present, so a receiver can tell "not said"
// from 0. Presence therefore has to be checked with the has_ accessors and not through the values.
TEST_F(XmlMtgTest, FeedAnswer) {
  std::vector<TRestPosted> posted = Feed(&RestApiBody83, 200, "<r><meetingId>8</meetingId></r>");
  ASSERT_EQ(posted.size(), 1u);
  const auto* feed = XmlMtgSuccess<mt::TMTMeetingFeed>(posted[0], ev::Ev_MT_RestMeetingFeed_Rsp);
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(feed->meetingid(), 8u);
  EXPECT_FALSE(feed->has_accept());
  EXPECT_FALSE(feed->has_jointype());
  EXPECT_FALSE(feed->has_participateno());
  EXPECT_FALSE(feed->has_reasonid());
  // An accept of 0 must arrive as a field that is set, since a plain test of the value for
  // non-zero would lose it. The reasonId element is in the document, yet the field stays unset in
  // the answer.
  posted = Feed(&RestApiBody83, 200,
                "<r><meetingId>8</meetingId><accept>0</accept><joinType>2</joinType><reasonId>3</reasonId></r>");
  ASSERT_EQ(posted.size(), 1u);
  feed = XmlMtgSuccess<mt::TMTMeetingFeed>(posted[0], ev::Ev_MT_RestMeetingFeed_Rsp);
  ASSERT_NE(feed, nullptr);
  EXPECT_TRUE(feed->has_accept());
  EXPECT_EQ(feed->accept(), 0u);
  EXPECT_EQ(feed->jointype(), 2u);
  EXPECT_FALSE(feed->has_reasonid());
}

// Checks the length limits of the answers that carry one text: the deadline is cut at 256 bytes
// and the form key at its first 4 characters. Shorter text passes unchanged.
TEST_F(XmlMtgTest, TextAnswers) {
  struct Case {
    const char* name;
    TRestApiBodyFn body;
    const char* answer;
    std::string xml;
    std::string value;
  };
  // One character of three bytes in UTF-8. Behind 255 letters the text has 258 bytes, and a cut at
  // 256 would keep just the first byte of it. The whole character is dropped instead, which leaves
  // 255 bytes of valid UTF-8.
  const std::string euro = "\xE2\x82\xAC";
  const Case cases[] = {
      {"deadline", &RestApiBody93, ev::Ev_MT_RestGetMeetingDeadLine_Rsp, "<r><deadLine>2024-05-01</deadLine></r>",
       "2024-05-01"},
      {"deadline 300", &RestApiBody93, ev::Ev_MT_RestGetMeetingDeadLine_Rsp,
       "<r>" + XmlMtgTag("deadLine", std::string(300, 'd')) + "</r>", std::string(256, 'd')},
      {"deadline 256", &RestApiBody93, ev::Ev_MT_RestGetMeetingDeadLine_Rsp,
       "<r>" + XmlMtgTag("deadLine", std::string(256, 'd')) + "</r>", std::string(256, 'd')},
      {"deadline utf8 cut", &RestApiBody93, ev::Ev_MT_RestGetMeetingDeadLine_Rsp,
       "<r>" + XmlMtgTag("deadLine", std::string(255, 'd') + euro) + "</r>", std::string(255, 'd')},
      {"form key 8", &RestApiBody94, ev::Ev_MT_RestLockRoom_Rsp, "<r><meetingFormKey>ABCDEFGH</meetingFormKey></r>",
       "ABCD"},
      {"form key 4", &RestApiBody94, ev::Ev_MT_RestLockRoom_Rsp, "<r><meetingFormKey>WXYZ</meetingFormKey></r>",
       "WXYZ"},
      {"form key 3", &RestApiBody94, ev::Ev_MT_RestLockRoom_Rsp, "<r><meetingFormKey>K12</meetingFormKey></r>", "K12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TRestPosted> posted = Feed(c.body, 200, c.xml);
    ASSERT_EQ(posted.size(), 1u);
    const auto* text = XmlMtgSuccess<mt::TString>(posted[0], c.answer);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value(), c.value);
  }
}

// Only the exact lower-case text "true" means that a lock exists. Other spellings, including "1"
// and "TRUE", are answered as false, not as an error.
TEST_F(XmlMtgTest, LockByFormKey) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {{"true", true}, {"True", false}, {"1", false}, {"yes", false}, {"tru e", false}, {"TRUE", false},
                        {"false", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<TRestPosted> posted = Feed(&RestApiBody98, 200, "<r>" + XmlMtgTag("boolean", c.text) + "</r>");
    ASSERT_EQ(posted.size(), 1u);
    const auto* flag = XmlMtgSuccess<mt::TBOOL32>(posted[0], ev::Ev_MT_IfExistLockByFormkey_Rsp);
    ASSERT_NE(flag, nullptr);
    // False is also the value an unset field reads as, so presence is checked separately: the
    // answer must state it explicitly.
    EXPECT_TRUE(flag->has_value());
    EXPECT_EQ(flag->value(), c.value);
  }
}

// Ids count from 1 and names from 0, so the third room has id 3 and the name "room 2". A mix-up of
// the two fields, or an offset between pages, then shows. The tag names are parameters because
// members use different ones for the same structure.
std::string XmlMtgRooms(const char* list, const char* item, const char* id, const char* name, int count) {
  std::string xml = std::string("<") + list + ">";
  for (int i = 0; i < count; ++i) {
    xml += std::string("<") + item + ">" + XmlMtgTag(id, std::to_string(i + 1)) +
           XmlMtgTag(name, "room " + std::to_string(i)) + "</" + item + ">";
  }
  return xml + "</" + list + ">";
}

// Long room lists are split into messages of at most 20 rooms, followed by one closing message.
// The receiver has to gather pages until the closing message arrives, so its place at the end is
// part of the contract.
TEST_F(XmlMtgTest, RoomPages) {
  struct Member {
    TRestApiBodyFn body;
    const char* page;
    const char* fin;
    const char* list;
    const char* item;
    const char* id;
    const char* name;
    bool index;
  };
  // The three members share the paging and differ in tags and message names. Only 85 also
  // announces the start and count before its first page, which the index flag records.
  const Member members[] = {
      {&RestApiBody85, ev::Ev_MT_RestGetNormalRooms_Rsp, ev::Ev_MT_RestGetNormalRooms_Fin_Ntf, "data", "meetingRoom",
       "meetingRoomId", "meetingRoomName", true},
      {&RestApiBody88, ev::Ev_MT_RestGetRoomListByName_Rsp, ev::Ev_MT_RestGetRoomListByName_Fin_Ntf, "rooms", "room",
       "id", "name", false},
      {&RestApiBody89, ev::Ev_MT_RestQueryRooms_Rsp, ev::Ev_MT_RestQueryRooms_Fin_Ntf, "rooms", "room", "id", "name",
       false},
  };
  struct Case {
    int rooms;
    std::vector<int> pages;
  };
  // The counts sit around the page size: 20 rooms fill one page with no empty page after it, 21
  // give 20 and 1, and 45 give 20, 20 and 5. With 0 rooms no page is sent at all, only the closing
  // message.
  const Case cases[] = {{0, {}}, {1, {1}}, {19, {19}}, {20, {20}}, {21, {20, 1}}, {45, {20, 20, 5}}};
  for (const Member& m : members) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.page) + " " + std::to_string(c.rooms));
      // The start value 40 is far from any room id near the start of the list and from the page
      // size, so the index message can only get it from the start element.
      const std::string xml = "<result><start>40</start><count>" + std::to_string(c.rooms) + "</count>" +
                              XmlMtgRooms(m.list, m.item, m.id, m.name, c.rooms) + "</result>";
      const std::vector<TRestPosted> posted = Feed(m.body, 200, xml);
      std::vector<std::string> expected;
      if (m.index) expected.push_back(ev::Ev_MT_RestGetNormalRoomsIndex_Ntf);
      expected.insert(expected.end(), c.pages.size(), m.page);
      expected.push_back(m.fin);
      ASSERT_EQ(Names(posted), expected);
      // Position of the next page among the posts; it begins at 1 when the index message takes
      // place 0.
      size_t at = 0;
      if (m.index) {
        ASSERT_EQ(posted[0].BodyCount(), 2u);
        EXPECT_EQ(posted[0].Body<mt::TU32>(0)->value(), 40u);
        EXPECT_EQ(posted[0].Body<mt::TU32>(1)->value(), static_cast<uint32_t>(c.rooms));
        at = 1;
      }
      // Runs on across the pages instead of restarting on each one. This proves that no room is
      // lost, repeated or moved at a page boundary.
      int next = 0;
      for (int size : c.pages) {
        const auto* page = XmlMtgSuccess<mt::TMTShortRooms>(posted[at++], m.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->count(), static_cast<uint32_t>(size));
        ASSERT_EQ(page->items_size(), size);
        for (const mt::TMTShortRoom& room : page->items()) {
          EXPECT_EQ(room.id(), static_cast<uint32_t>(next + 1));
          EXPECT_EQ(room.name(), "room " + std::to_string(next));
          // The document has no region names, but the field must still be set, to an empty text.
          EXPECT_TRUE(room.has_regionname());
          EXPECT_EQ(room.regionname(), "");
          ++next;
        }
      }
      EXPECT_EQ(next, c.rooms);
      // Here the closing message is a bare signal without a record, unlike the closing messages of
      // the template tests, which carry a total.
      EXPECT_EQ(posted.back().BodyCount(), 0u);
    }
  }
}

// Even a result without any list, start or count produces the full frame for member 85: an index
// with 0 and 0, then the closing message. An empty root is thus a valid empty list and not a
// missing-element error.
TEST_F(XmlMtgTest, NormalRoomsWithoutElements) {
  const std::vector<TRestPosted> posted = Feed(&RestApiBody85, 200, "<result/>");
  ASSERT_EQ(Names(posted), (std::vector<std::string>{ev::Ev_MT_RestGetNormalRoomsIndex_Ntf,
                                                     ev::Ev_MT_RestGetNormalRooms_Fin_Ntf}));
  EXPECT_EQ(posted[0].Body<mt::TU32>(0)->value(), 0u);
  EXPECT_EQ(posted[0].Body<mt::TU32>(1)->value(), 0u);
}

TEST_F(XmlMtgTest, RoomNameCut) {
  const std::vector<TRestPosted> posted =
      Feed(&RestApiBody88, 200, "<r><rooms><room><id>1</id>" + XmlMtgTag("name", std::string(300, 'n')) +
                                    "</room></rooms></r>");
  // One page with the single room and the closing message.
  ASSERT_EQ(posted.size(), 2u);
  const auto* page = XmlMtgSuccess<mt::TMTShortRooms>(posted[0], ev::Ev_MT_RestGetRoomListByName_Rsp);
  ASSERT_NE(page, nullptr);
  // Room names have a limit of 265 bytes, not the 256 of the deadline text, so the two cannot
  // share one constant.
  EXPECT_EQ(page->items(0).name(), std::string(265, 'n'));
}

// Follows each element of a room into its field, several of which have another name than the
// element, such as phoneNO into phone and video into hasvideo.
TEST_F(XmlMtgTest, RoomInfo) {
  std::vector<TRestPosted> posted = Feed(
      &RestApiBody86, 200,
      "<room><id>12</id><name>Alpha</name><peopleAdmit>30</peopleAdmit><area>45</area><phoneNO>123</phoneNO>"
      "<video>1</video><e164>0512</e164><deviceAdmin>Bob</deviceAdmin><adminPhoneNO>555</adminPhoneNO>"
      "<remark>quiet</remark><deviceIds><int>1</int><int>3</int><int>7</int></deviceIds></room>");
  ASSERT_EQ(posted.size(), 1u);
  const auto* info = XmlMtgSuccess<mt::TMTRoomInfoById>(posted[0], ev::Ev_MT_RestGetRoomInfo_Rsp);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->id(), 12u);
  EXPECT_EQ(info->name(), "Alpha");
  EXPECT_EQ(info->peopleadmit(), 30u);
  EXPECT_EQ(info->area(), 45u);
  EXPECT_EQ(info->phone(), "123");
  EXPECT_EQ(info->hasvideo(), 1u);
  // The leading zero shows that the E.164 number is kept as text; a detour through an integer
  // would lose it.
  EXPECT_EQ(info->e164(), "0512");
  EXPECT_EQ(info->deviceadmin(), "Bob");
  EXPECT_EQ(info->adminphone(), "555");
  EXPECT_EQ(info->remark(), "quiet");
  // Device id n sets bit n - 1: id 1 gives 1 and id 3 gives 4, together 5. Id 7 would add 64 by
  // the same rule, but it does not enter the mask.
  EXPECT_EQ(info->devicemask(), 5u);
  // Without elements every field is still set.
  posted = Feed(&RestApiBody86, 200, "<room/>");
  ASSERT_EQ(posted.size(), 1u);
  info = XmlMtgSuccess<mt::TMTRoomInfoById>(posted[0], ev::Ev_MT_RestGetRoomInfo_Rsp);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->has_id() && info->has_name() && info->has_peopleadmit() && info->has_area() &&
              info->has_phone() && info->has_hasvideo() && info->has_e164() && info->has_deviceadmin() &&
              info->has_adminphone() && info->has_remark() && info->has_devicemask());
  EXPECT_EQ(info->devicemask(), 0u);
}

// Templates are paged by 20 like rooms, but their ids are texts such as "t0", and the closing
// message carries the total.
TEST_F(XmlMtgTest, TemplateListPages) {
  struct Case {
    int templates;
    std::vector<int> pages;
  };
  const Case cases[] = {{0, {}}, {20, {20}}, {21, {20, 1}}, {25, {20, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templates);
    std::string xml = "<r><templates>";
    for (int i = 0; i < c.templates; ++i) {
      xml += "<template>" + XmlMtgTag("id", "t" + std::to_string(i)) + XmlMtgTag("name", "T" + std::to_string(i)) +
             "</template>";
    }
    const std::vector<TRestPosted> posted = Feed(&RestApiBody90, 200, xml + "</templates></r>");
    std::vector<std::string> expected(c.pages.size(), ev::Ev_MT_RestGetTemplateList_Rsp);
    expected.push_back(ev::Ev_MT_RestGetTemplateList_Fin_Ntf);
    ASSERT_EQ(Names(posted), expected);
    int next = 0;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto* page = XmlMtgSuccess<mt::TMTTemplateList>(posted[i], ev::Ev_MT_RestGetTemplateList_Rsp);
      ASSERT_NE(page, nullptr);
      // The count field is the number of entries on this page, not the number in the whole list.
      EXPECT_EQ(page->templates().count(), static_cast<uint32_t>(c.pages[i]));
      ASSERT_EQ(page->templates().items_size(), c.pages[i]);
      for (const mt::TMTTemplate& t : page->templates().items()) {
        EXPECT_EQ(t.id(), "t" + std::to_string(next));
        EXPECT_EQ(t.name(), "T" + std::to_string(next));
        ++next;
      }
    }
    ASSERT_EQ(posted.back().BodyCount(), 1u);
    // The total lets the receiver check that it has gathered all pages; for 25 templates it is 25
    // after pages of 20 and 5.
    EXPECT_EQ(posted.back().Body<mt::TU32>(0)->value(), static_cast<uint32_t>(c.templates));
  }
}

// Here the persons of one template are paged, not the templates. With no persons there is no page,
// so only the closing message with the total 0 is posted.
TEST_F(XmlMtgTest, TemplateInfoPagesOfPersons) {
  struct Case {
    int persons;
    std::vector<int> pages;
  };
  const Case cases[] = {{0, {}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {41, {20, 20, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.persons);
    std::string xml = "<template><id>tpl</id><name>Weekly</name><resolution>1080p</resolution>"
                      "<bandwidth>2048</bandwidth><persons>";
    for (int i = 0; i < c.persons; ++i) {
      xml += "<person>" + XmlMtgTag("niId", "n" + std::to_string(i)) + XmlMtgTag("entMail", "m@x") +
             XmlMtgTag("name", "P") + XmlMtgTag("participateNO", "9") + XmlMtgTag("isParticipated", "1") +
             XmlMtgTag("participateType", "2") + "</person>";
    }
    const std::vector<TRestPosted> posted = Feed(&RestApiBody91, 200, xml + "</persons></template>");
    std::vector<std::string> expected(c.pages.size(), ev::Ev_MT_RestGetTemplateInfo_Rsp);
    expected.push_back(ev::Ev_MT_RestGetTemplateInfo_Fin_Ntf);
    ASSERT_EQ(Names(posted), expected);
    int next = 0;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto* page = XmlMtgSuccess<mt::TMTTemplateInfo>(posted[i], ev::Ev_MT_RestGetTemplateInfo_Rsp);
      ASSERT_NE(page, nullptr);
      // The template's own fields are repeated on each page, so that a page can be understood
      // without the ones before it.
      EXPECT_EQ(page->id(), "tpl");
      EXPECT_EQ(page->name(), "Weekly");
      EXPECT_EQ(page->resolution(), "1080p");
      EXPECT_EQ(page->bandwith(), "2048");
      EXPECT_EQ(page->persons().count(), static_cast<uint32_t>(c.pages[i]));
      ASSERT_EQ(page->persons().items_size(), c.pages[i]);
      for (const mt::TMTPerson& p : page->persons().items()) {
        // The counter moves on here and continues over the pages; the remaining fields are equal
        // for all persons and only show which element feeds which field.
        EXPECT_EQ(p.niid(), "n" + std::to_string(next++));
        EXPECT_EQ(p.email(), "m@x");
        EXPECT_EQ(p.participantno(), "9");
        EXPECT_EQ(p.isparticipant(), 1u);
        EXPECT_EQ(p.participanttype(), 2u);
      }
    }
    ASSERT_EQ(posted.back().BodyCount(), 1u);
    EXPECT_EQ(posted.back().Body<mt::TU32>(0)->value(), static_cast<uint32_t>(c.persons));
  }
}

// Both members split the same document into separate messages for related rooms, room ids and
// meetings, and then close. They differ in the message names alone.
TEST_F(XmlMtgTest, MeetingListsOfBookingAndPerson) {
  struct Member {
    TRestApiBodyFn body;
    const char* rooms;
    const char* roomIds;
    const char* meetings;
    const char* fin;
  };
  const Member members[] = {
      {&RestApiBody78, ev::Ev_MT_RestGetBookingShortRoom_Ntf, ev::Ev_MT_RestGetBookingRoomId_Ntf,
       ev::Ev_MT_RestGetBookingShortMeeting_Ntf, ev::Ev_MT_RestGetBookingInfo_Fin_Ntf},
      {&RestApiBody79, ev::Ev_MT_RestGetPersonShortRoom_Ntf, ev::Ev_MT_RestGetPersonRoomId_Ntf,
       ev::Ev_MT_RestGetPersonShortMeeting_Ntf, ev::Ev_MT_RestGetMeetingListOfPerson_Fin_Ntf},
  };
  std::string xml = "<result><relatedData><relatedRooms><room><id>3</id><name>R3</name><regionName>G</regionName>"
                    "</room></relatedRooms></relatedData><meetings>";
  // 21 meetings are one more than a page holds, which forces a second meeting message with a
  // single entry.
  for (int i = 0; i < 21; ++i) {
    xml += "<meeting>" + XmlMtgTag("id", std::to_string(i + 1)) + XmlMtgTag("subject", "S") +
           "<rooms><int>3</int><int>4</int></rooms></meeting>";
  }
  xml += "</meetings></result>";
  for (const Member& m : members) {
    SCOPED_TRACE(m.fin);
    const std::vector<TRestPosted> posted = Feed(m.body, 200, xml);
    // The order is fixed: the rooms and their ids go out before the meetings that refer to them,
    // and the closing message comes last.
    ASSERT_EQ(Names(posted), (std::vector<std::string>{m.rooms, m.roomIds, m.meetings, m.meetings, m.fin}));
    // These notifications have no leading TRestErrorInfo, so the payload is record 0 and
    // XmlMtgSuccess, which expects it at 1, does not apply.
    const auto* rooms = posted[0].Body<mt::TMTShortRooms>(0);
    ASSERT_NE(rooms, nullptr);
    ASSERT_EQ(rooms->items_size(), 1);
    EXPECT_EQ(rooms->items(0).regionname(), "G");
    const auto* ids = posted[1].Body<mt::TMTRoomids>(0);
    ASSERT_NE(ids, nullptr);
    // The 21 meetings name rooms 3 and 4 each, 42 mentions in all, and the one id message still
    // counts 2.
    EXPECT_EQ(ids->count(), 2u);
    EXPECT_EQ(posted[2].Body<mt::TMTShortMeetings>(0)->items_size(), 20);
    EXPECT_EQ(posted[3].Body<mt::TMTShortMeetings>(0)->items_size(), 1);
    // The answer name itself is never posted.
    for (const TRestPosted& p : posted) EXPECT_EQ(p.name.find("_Rsp"), std::string::npos) << p.name;
  }
}

// The meeting id inside the content is ten times the notification's id, so notify 7 speaks of
// meeting 70. The two ids cannot be confused in the checks, although both are plain numbers.
std::string XmlMtgNotify(int id, int type) {
  return "<notify>" + XmlMtgTag("id", std::to_string(id)) + XmlMtgTag("receiverNiId", "rcv") +
         XmlMtgTag("messgaeType", std::to_string(type)) + XmlMtgTag("companyNiId", "cmp") +
         XmlMtgTag("createTime", "2024-01-01 10:00") + "<content>" + XmlMtgTag("meetingId", std::to_string(id * 10)) +
         XmlMtgTag("subject", "S") + XmlMtgTag("organigerNiid", "org") + "</content></notify>";
}

// Each notification becomes an answer of its own, in the order of the document. The receiver
// therefore cannot learn from the number of posts that the list is complete.
TEST_F(XmlMtgTest, NotifyListOneAnswerPerNotify) {
  std::vector<TRestPosted> posted =
      Feed(&RestApiBody95, 200, "<notifys>" + XmlMtgNotify(1, 104) + XmlMtgNotify(2, 120) + XmlMtgNotify(3, 108) +
                                    XmlMtgNotify(4, 116) + "</notifys>");
  // Type 120 is outside 102..119: nothing for it; no closing message.
  ASSERT_EQ(Names(posted), (std::vector<std::string>(3, ev::Ev_MT_RestListNotifysByMax_Rsp)));
  // The second notification is skipped without disturbing its neighbours: number 3 follows number
  // 1.
  const uint32_t ids[] = {1, 3, 4};
  for (size_t i = 0; i < posted.size(); ++i) {
    SCOPED_TRACE(i);
    // Three records: the result, the part common to all notifications, and a content record whose
    // type depends on the message type. Types 104, 108 and 116 all use TMTContentOutMeeting.
    ASSERT_EQ(posted[i].BodyCount(), 3u);
    EXPECT_EQ(posted[i].Error()->errorid(), 1000u);
    const auto* common = posted[i].Body<mt::TMTCommonConfInfo>(1);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->id(), ids[i]);
    const auto* out = posted[i].Body<mt::TMTContentOutMeeting>(2);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->id(), ids[i] * 10);
    EXPECT_EQ(out->organizerniid(), "org");
  }
  // An empty list is answered by silence: neither a success nor an error is posted.
  posted = Feed(&RestApiBody95, 200, "<notifys/>");
  EXPECT_TRUE(posted.empty());
}

// The single notification is itself the root of the document. Type 109 selects a content record of
// another type than the list test sees, one that holds the meeting id.
TEST_F(XmlMtgTest, NotifyById) {
  std::vector<TRestPosted> posted = Feed(&RestApiBody96, 200, XmlMtgNotify(7, 109));
  ASSERT_EQ(Names(posted), std::vector<std::string>{ev::Ev_MT_RestGetNotifyById_Rsp});
  const auto* content = posted[0].Body<mt::TMTContentMeetingId>(2);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->id(), 70u);
  // Type 99 lies below the accepted range and, as in the list, produces no post at all.
  posted = Feed(&RestApiBody96, 200, XmlMtgNotify(7, 99));
  EXPECT_TRUE(posted.empty());
}

// Follows a complete regular meeting into its record, including the list of the ids of its single
// meetings. Dates, times and weekdays stay texts exactly as received.
TEST_F(XmlMtgTest, RegularMeeting) {
  std::vector<TRestPosted> posted =
      Feed(&RestApiBody99, 200,
           "<regular><id>77</id><subject>Sync</subject><startTime>09:00</startTime><endTime>10:00</endTime>"
           "<status>2</status><organiger>Ann</organiger><organigerMail>a@x</organigerMail><phoneNO>1</phoneNO>"
           "<mobilePhone>2</mobilePhone><brief>b</brief><isVideoMeeting>1</isVideoMeeting>"
           "<startDate>2024-01-01</startDate><endDate>2024-02-01</endDate><repeatType>1</repeatType>"
           "<frequency>3</frequency><weekDays>1,3</weekDays><meetings><int>5</int><int>6</int><int>7</int>"
           "</meetings></regular>");
  ASSERT_EQ(posted.size(), 1u);
  const auto* r = XmlMtgSuccess<mt::TMTRegularInfo>(posted[0], ev::Ev_MT_RestGetRegular_Rsp);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id(), 77u);
  EXPECT_EQ(r->subject(), "Sync");
  EXPECT_EQ(r->starttime(), "09:00");
  EXPECT_EQ(r->endtime(), "10:00");
  EXPECT_EQ(r->status(), 2u);
  EXPECT_EQ(r->organizer(), "Ann");
  EXPECT_EQ(r->organizermail(), "a@x");
  EXPECT_EQ(r->phone(), "1");
  EXPECT_EQ(r->mobile(), "2");
  EXPECT_EQ(r->brief(), "b");
  EXPECT_EQ(r->isvideo(), 1u);
  EXPECT_EQ(r->startdate(), "2024-01-01");
  EXPECT_EQ(r->enddate(), "2024-02-01");
  EXPECT_EQ(r->repeattype(), 1u);
  EXPECT_EQ(r->frequency(), 3u);
  EXPECT_EQ(r->weekdays(), "1,3");
  // The count is stored next to the items and has to agree with their number.
  EXPECT_EQ(r->meeting_ids().count(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(r->meeting_ids().items().begin(), r->meeting_ids().items().end()),
            (std::vector<uint32_t>{5, 6, 7}));

  // An empty root is still a success. The fields are set to their empty values and the id list is
  // present with no entries, so a receiver need not test for presence.
  posted = Feed(&RestApiBody99, 200, "<regular/>");
  ASSERT_EQ(posted.size(), 1u);
  r = XmlMtgSuccess<mt::TMTRegularInfo>(posted[0], ev::Ev_MT_RestGetRegular_Rsp);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->has_id() && r->has_subject() && r->has_brief() && r->has_weekdays() && r->has_frequency());
  EXPECT_TRUE(r->has_meeting_ids());
  EXPECT_EQ(r->meeting_ids().count(), 0u);
  EXPECT_EQ(r->meeting_ids().items_size(), 0);
}

// Pins the log lines of a failing parse, which run in the order begin, arguments, failure, end.
// The end line must appear even though the parsing has failed.
TEST_F(XmlMtgTest, LogTextsOfEveryMember) {
  struct Case {
    TRestApiBodyFn body;
    const char* begin;
    const char* lenLine;
    const char* parseFailed;
    const char* end;
  };
  // The texts are compared exactly, with their differing brackets, spaces and the full-width
  // exclamation mark. They are not uniform between members, so they cannot be built from a common
  // pattern.
  const Case cases[] = {
      {&RestApiBody78, "[QUOR_MEETING_BOOKING_INFO] -- BEGIN", " body = %p    len = %d    httpCode = %d",
       "[QUOR_MEETING_BOOKING_INFO]  Parse_data_XML failed！", "[QUOR_MEETING_BOOKING_INFO] -- END"},
      {&RestApiBody79, "QUOR_MEETING_MEETING_LIST_OF_PERSON -- BEGIN", " body = %p    len = %d    httpCode = %d",
       "QUOR_MEETING_MEETING_LIST_OF_PERSON  Parse_data_XML failed！", "[QUOR_MEETING_MEETING_LIST_OF_PERSON] -- END"},
      {&RestApiBody80, "QUOR_MEETING_DELETE_MEETING -- BEGIN", " body = %p   len = %lu    httpCode = %lu",
       "[QUOR_MEETING_DELETE_MEETING]  Parse_data_XML Failed.", "[QUOR_MEETING_DELETE_MEETING] -- END"},
      {&RestApiBody82, "QUOR_MEETING_END_MEETING -- BEGIN", " body = %p   len = %lu    httpCode = %lu",
       "[QUOR_MEETING_END_MEETING]  Parse_data_XML Failed.", "[QUOR_MEETING_END_MEETING]-- END"},
      {&RestApiBody83, "QUOR_MEETING_FEED -- BEGIN", " body = %p   len = %lu    httpCode = %lu",
       "[QUOR_MEETING_FEED]  Parse_data_XML Failed.", "[QUOR_MEETING_FEED]-- END"},
      {&RestApiBody85, "QUOR_MEETING_NORMAL_ROOMS -- BEGIN", " body = %p    len = %d    httpCode = %d",
       "QUOR_MEETING_NORMAL_ROOMS  Parse_data_XML failed！", "[QUOR_MEETING_NORMAL_ROOMS] -- END"},
      {&RestApiBody92, "QUOR_MEETING_NOTIFY -- BEGIN", " body = %p    len = %d    httpCode = %d",
       "QUOR_MEETING_NOTIFY  Parse_data_XML failed！", "[QUOR_MEETING_NOTIFY] -- END"},
      {&RestApiBody93, "QUOR_MEETING_DEADLINE -- QUOR_MEETING_DEADLINE", " body = 0x%x    len = %d    httpCode = %d",
       "QUOR_MEETING_DEADLINE  Parse_data_XML failed！", "[QUOR_MEETING_DEADLINE] -- QUOR_MEETING_DEADLINE"},
      {&RestApiBody95, "QUOR_MEETING_LIST_NOTIFY_BY_MAX -- GET_LIST_NOTIFY_BY_MAX",
       " body = %p    len = %d    httpCode = %d", "QUOR_MEETING_LIST_NOTIFY_BY_MAX  Parse_data_XML failed！",
       "[QUOR_MEETING_LIST_NOTIFY_BY_MAX] -- GET_LIST_NOTIFY_BY_MAX"},
      {&RestApiBody99, "QUOR_MEETING_GET_REGULAR -- QUOR_MEETING_GET_REGULAR", " body = %p    len = %d    httpCode = %d",
       "QUOR_MEETING_GET_REGULAR  Parse_data_XML failed！", "[QUOR_MEETING_GET_REGULAR] -- QUOR_MEETING_GET_REGULAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin);
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "xmlapi_meeting_log.log", {{kRestModule, "rest"}});
    const std::string body = "not xml";
    // Called directly and not through Feed, because the log prints the address of the body and the
    // test has to know that address to build the expected line.
    c.body(200, body.data(), static_cast<uint32_t>(body.size()), nullptr);
    // The capture is stopped before its text is read, so that the text is complete.
    log.Stop();
    const std::string text = log.Text();
    char line[160];
    // The arguments have to match the conversions of the chosen format, as a mismatch is undefined
    // behaviour in a variadic call. The "0x%x" form takes an unsigned int, so the address is
    // reduced to its low 32 bits first. The 7 is the length of "not xml".
    if (std::strstr(c.lenLine, "0x%x") != nullptr) {
      std::snprintf(line, sizeof(line), c.lenLine, static_cast<unsigned>(reinterpret_cast<uintptr_t>(body.data())), 7,
                    200);
    } else if (std::strstr(c.lenLine, "%lu") != nullptr) {
      std::snprintf(line, sizeof(line), c.lenLine, static_cast<const void*>(body.data()), 7ul, 200ul);
    } else {
      std::snprintf(line, sizeof(line), c.lenLine, static_cast<const void*>(body.data()), 7, 200);
    }
    // The line break in each search text ties the match to the end of a line. The begin and end
    // texts of the deadline member differ only by the square brackets, and the "]" before the
    // dashes keeps the begin text from matching inside the end line.
    const size_t begin = text.find(std::string(c.begin) + "\n");
    const size_t len = text.find(std::string(line) + "\n");
    const size_t failed = text.find(std::string(c.parseFailed) + "\n");
    const size_t end = text.find(std::string(c.end) + "\n");
    ASSERT_NE(begin, std::string::npos) << text;
    ASSERT_NE(len, std::string::npos) << line << "\n" << text;
    ASSERT_NE(failed, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    // Finding the four lines is not enough; their positions must rise as well.
    EXPECT_LT(begin, len);
    EXPECT_LT(len, failed);
    EXPECT_LT(failed, end);
    EXPECT_EQ(log.Errors(), "");
  }
}

// ---- Request rows -----------------------------------------------------------------------------

TEST(XmlMtgRows, EveryRowOnce) {
  // The rows are compared by position, so the table's order counts too. Id 96 has an answer body
  // above but no request row in this table.
  const int ids[] = {78, 79, 80, 81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 92, 93, 94, 95, 97, 98, 99};
  const std::span<const TRestApiRequestRow> rows = RestApiMeetingRequestRows();
  // Fatal, because the loop indexes the ids with the position of the row and would run past them
  // if there were more rows.
  ASSERT_EQ(rows.size(), std::size(ids));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].event);
    EXPECT_EQ(rows[i].apiId, static_cast<uint32_t>(ids[i]));
    EXPECT_EQ(rows[i].owner, ERestRequestOwner::kMeeting);
    EXPECT_EQ(rows[i].family, 3);
    // Each row brings a function that fills its parameter block and leaves the start function
    // null.
    EXPECT_NE(rows[i].fill, nullptr);
    EXPECT_EQ(rows[i].start, nullptr);
    EXPECT_EQ(RestAnswerName(rows[i].event).empty(), false);
  }
}

// A linear search by the text of the event name, not by its address. The result is null for an
// unknown event, and the callers below use it at once, so they may only pass events that have a
// row.
const TRestApiRequestRow* XmlMtgRow(const char* event) {
  for (const TRestApiRequestRow& row : RestApiMeetingRequestRows()) {
    if (std::strcmp(row.event, event) == 0) return &row;
  }
  return nullptr;
}

// Puts a request record into a message, lets the row's fill function write the block, and reads
// the block's fields. The numbers within a record differ from one another, so two exchanged fields
// would show.
TEST(XmlMtgRows, FillsFromTheRequestRecords) {
  {
    CMtMsg m;
    mt::TMTBookingInfo b;
    b.set_meetingroomid(5);
    b.set_startday("2024-01-01");
    b.set_endday("2024-01-02");
    b.set_start(1);
    b.set_count(20);
    b.set_order(2);
    m.AddBody(b);
    // The block starts zeroed, so a field that the fill function skips would read as 0 or as an
    // empty text and fail its check.
    TRestApiParam78 block{};
    std::string error;
    ASSERT_TRUE(XmlMtgRow(ev::Ev_MT_RestGetBookingInfo_Req)->fill(m, &block, error)) << error;
    EXPECT_STREQ(block.tParam.startTime, "2024-01-01");
    EXPECT_STREQ(block.tParam.endTime, "2024-01-02");
    EXPECT_EQ(block.tParam.meetingRoomId, 5u);
    EXPECT_EQ(block.tParam.count, 20u);
    EXPECT_EQ(block.tParam.start, 1u);
    EXPECT_EQ(block.tParam.order, 2u);
  }
  {
    CMtMsg m;
    mt::TMTQueryRooms q;
    q.set_start(2);
    q.set_count(10);
    q.set_peopleadmit(8);
    // The mask 0x5 has bits 0 and 2 set, which stand for the device ids 1 and 3 and become the
    // text "1,3". This is the reverse of the room information, where the ids 1 and 3 become the
    // mask 5.
    q.set_deviceidmask(0x5);
    m.AddBody(q);
    TRestApiParam89 block{};
    std::string error;
    ASSERT_TRUE(XmlMtgRow(ev::Ev_MT_RestQueryRooms_Req)->fill(m, &block, error)) << error;
    EXPECT_STREQ(block.tParam.deviceIds, "1,3");
    EXPECT_EQ(block.tParam.peopleAdmit, 8u);
  }
  {
    CMtMsg m;
    mt::TMTMeetingFeed f;
    f.set_meetingid(9);
    f.set_accept(1);
    f.set_jointype(2);
    // The participant number is a text in the record and in the block, while the other fields of
    // the feed are numbers.
    f.set_participateno("123");
    f.set_reasonid(4);
    m.AddBody(f);
    TRestApiParam83 block{};
    std::string error;
    ASSERT_TRUE(XmlMtgRow(ev::Ev_MT_RestMeetingFeed_Req)->fill(m, &block, error)) << error;
    EXPECT_EQ(block.tParam.meetingId, 9u);
    EXPECT_EQ(block.tParam.accept, 1u);
    EXPECT_EQ(block.tParam.joinType, 2u);
    EXPECT_STREQ(block.tParam.participateNO, "123");
    EXPECT_EQ(block.tParam.reasonId, 4u);
  }
  {
    CMtMsg m;
    mt::TListNotifyByMax n;
    n.set_id(300);
    n.set_messagetype(105);
    m.AddBody(n);
    TRestApiParam95 block{};
    std::string error;
    ASSERT_TRUE(XmlMtgRow(ev::Ev_MT_RestListNotifysByMax_Req)->fill(m, &block, error)) << error;
    EXPECT_EQ(block.tParam.notifyId, 300u);
    // The message type is a number in the record but a text in the block, so the fill function
    // formats it; the id beside it stays a number.
    EXPECT_STREQ(block.tParam.messageType, "105");
  }
}

TEST(XmlMtgRows, RefusedRequests) {
  // No body, or a text that does not fit its parameter: nothing written past the block.
  for (const TRestApiRequestRow& row : RestApiMeetingRequestRows()) {
    if (row.apiId == 93) continue;  // takes no parameter
    SCOPED_TRACE(row.event);
    CMtMsg m;
    // One large zeroed block stands in for the parameter type of whichever row is being tried, so
    // the loop can call each fill function without knowing its type.
    TRestApiBlock<char[2048]> block{};
    std::string error;
    // The message has no record at all, so the fill function must notice this before it reads one,
    // and must name the reason in the error text.
    EXPECT_FALSE(row.fill(m, &block, error));
    EXPECT_EQ(error, "no body");
  }
  CMtMsg m;
  mt::TIfExistLockByFormkey key;
  // One character more than fits. The limit is 73 characters plus the terminating zero, and the
  // two keys of 74 and 73 characters mark both sides of it.
  key.set_formkey(std::string(74, 'k'));
  m.AddBody(key);
  // The guard bytes lie behind the block in the same object, so a write past the block's end lands
  // in them and can be seen.
  struct Guarded {
    TRestApiParam98 block;
    char guard[64];
  } g{};
  // A value other than zero, so that a stray terminating zero is noticed as well.
  std::memset(g.guard, 0x5A, sizeof(g.guard));
  std::string error;
  EXPECT_FALSE(XmlMtgRow(ev::Ev_MT_IfExistLockByFormkey_Req)->fill(m, &g.block, error));
  // The text names the parameter that was refused, which differs from the "no body" of the loop
  // above.
  EXPECT_EQ(error, "meetingFormKey too long");
  for (char c : g.guard) EXPECT_EQ(c, 0x5A);
  key.set_formkey(std::string(73, 'k'));
  // A new message, because the first one already holds the record with the long key.
  CMtMsg fits;
  fits.AddBody(key);
  EXPECT_TRUE(XmlMtgRow(ev::Ev_MT_IfExistLockByFormkey_Req)->fill(fits, &g.block, error));
  // The whole key arrives and is terminated within the block; it is refused when too long but not
  // shortened.
  EXPECT_EQ(std::strlen(g.block.tParam.meetingFormKey), 73u);
}

}  // namespace
