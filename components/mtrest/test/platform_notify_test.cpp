// Parsers of the meeting notification (by id) and meeting information
// answers, fed through ApiCallBack_ as 200 answers.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace platform_notify_test {
namespace {

using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;

// Re-exposes ExpectRouted as public, because the free helpers NotifyContent and
// ExpectParticipantPages call it as PlatformNotifyTest::ExpectRouted from outside the class. The
// two Feed helpers below differ only in the request they pretend to answer; both push a document
// through as a 200 answer and hand back what was posted for it.
class PlatformNotifyTest : public PlatformAnswerTest {
 public:
  using PlatformAnswerTest::ExpectRouted;

 protected:
  // Tests that feed more than one document call Reset() before each further feed, and then check
  // the posted count as that of a single answer. A new test with several feeds should keep to this
  // order.
  std::vector<PostedMsg> FeedNotify(const std::string& xml) {
    // The request's row is of the application API (4).
    Feed(MakeParam(ev::Ev_MT_RestGetNotifyById_Req, 4), 200, xml);
    // A readable notification gives one message with three bodies: the error record, the common
    // part and the content record. An unknown type or an answer too large for the bus gives one
    // message with the error record alone.
    return Posted();
  }
  std::vector<PostedMsg> FeedMeeting(const std::string& xml) {
    // No API family is passed here, unlike in FeedNotify. The documents whose participant pages
    // are compared give the same 4321 as their own "id", so a test that changes one of the two
    // numbers has to look at the other as well.
    auto* param = MakeParam(ev::Ev_MT_RestGetMeetingInfo_Req);
    SetArrayUserData(param, "4321", 17);
    Feed(param, 200, xml);
    return Posted();
  }
};

// More than filler: for type 103 the mere presence of this element decides which field takes the
// meeting id. It is therefore a default argument that a test can replace, or drop by passing an
// empty string.
constexpr char kNtfTestCreateTime[] = "<createTime>2026-12-20 10:00:00</createTime>";

// A notification of the type code with the content given (a whole
// "<content>...</content>" element or nothing) and the creation time
// element given (or none).
std::string NotifyXml(int type, const std::string& content, const std::string& createTime = kNtfTestCreateTime) {
  // The element names are spelled as the parser reads them, "messgaeType" included. A corrected
  // spelling would leave the type unread, and a document without that element is handled as type
  // 0, which is answered with an error. The values 77, rcv-ni and cmp-ni are repeated in the
  // expected common part of EveryTypeCodeCarriesItsContentRecord.
  return "<notify><id>77</id><receiverNiId>rcv-ni</receiverNiId><messgaeType>" + std::to_string(type) +
         "</messgaeType><companyNiId>cmp-ni</companyNiId>" + createTime + content + "</notify>";
}

// With an empty argument this gives an empty "content" element, which is a different input from
// passing "" to NotifyXml, where the element is missing altogether. The 107 and 111 rows of
// OtherContents use the first form, the last part of ContentRoomsInDocumentOrderAndEmpty the
// second.
std::string Content(const std::string& inner) { return "<content>" + inner + "</content>"; }

// The content record of a successful notification answer (checked: one
// answer, along the route, success first, the common part second).
template <class T>
const T* NotifyContent(const std::vector<PostedMsg>& posted) {
  // EXPECT is used throughout because googletest's ASSERT macros can only leave functions that
  // return void. The size is therefore tested again by hand on the next line, so that posted[0] is
  // not read from an empty vector. Callers check the returned pointer with ASSERT_NE before they
  // use it.
  EXPECT_EQ(posted.size(), 1u);
  if (posted.size() != 1) return nullptr;
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetNotifyById_Rsp);
  PlatformNotifyTest::ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].BodyCount(), 3u);
  const mt::TRestErrorInfo* info = posted[0].Error();
  EXPECT_NE(info, nullptr);
  if (info != nullptr) {
    EXPECT_EQ(info->errorid(), 1000u);
  }
  // The content is looked up by its type as well as its place, so a null here can mean either no
  // third body or one of another record type. The failure text tells the two apart by printing the
  // name of the record that was found.
  const T* content = posted[0].Body<T>(2);
  EXPECT_NE(content, nullptr) << (posted[0].msg && posted[0].msg->GetBody(2) != nullptr
                                      ? posted[0].msg->GetBody(2)->GetDescriptor()->name()
                                      : std::string("no third body"));
  return content;
}

// ---- Notification by id -----------------------------------------------------------

TEST_F(PlatformNotifyTest, EveryTypeCodeCarriesItsContentRecord) {
  struct Case {
    int code;
    const char* record;
  };
  // One row for each code from 102 to 120, without a gap. Several codes share a record: 104, 108
  // and 116 give TMTContentOutMeeting, and 115, 117, 118 and 119 give TMTContentStartMeeting. A
  // code added to the parser needs a row here, and the bounds tried in
  // TypeOutsideTheCodesIsAnsweredWithAnError move with it.
  const Case cases[] = {
      {102, "TMTContentCreateMeeting"},   {103, "TMTContentUpdateMeeting"},   {104, "TMTContentOutMeeting"},
      {105, "TMTContentRegularMeeting"},  {106, "TMTContentRegularId"},       {107, "TMTContentRegularId"},
      {108, "TMTContentOutMeeting"},      {109, "TMTContentMeetingId"},       {110, "TMTContentNotStartMeeting"},
      {111, "TMTContentDeadlineChanged"}, {112, "TMTContentFeedback"},        {113, "TMTContentRoomId"},
      {114, "TMTContentRoomId"},          {115, "TMTContentStartMeeting"},    {116, "TMTContentOutMeeting"},
      {117, "TMTContentStartMeeting"},    {118, "TMTContentStartMeeting"},    {119, "TMTContentStartMeeting"},
      {120, "TMTContentLiveURL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Reset();
    // The same small content serves all the codes, even those whose record takes nothing from
    // "meetingId", such as 111. Only the choice of the record is checked in this test; the fields
    // are checked in the tests that follow.
    const std::vector<PostedMsg> posted = FeedNotify(NotifyXml(c.code, Content("<meetingId>5</meetingId>")));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetNotifyById_Rsp);
    ExpectRouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 3u);
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    const auto* common = posted[0].Body<mt::TMTCommonConfInfo>(1);
    ASSERT_NE(common, nullptr);
    // The expected common part is built from the values fixed in NotifyXml plus the code of this
    // row, so code 104 must come back as "messagetype: 104". This part is the same for all the
    // types, whatever content record follows it.
    ExpectSameRecord(RecordFromText<mt::TMTCommonConfInfo>("id: 77 receiverniid: 'rcv-ni' messagetype: " +
                                                     std::to_string(c.code) +
                                                     " companyniid: 'cmp-ni' createtime: '2026-12-20 10:00:00'"),
                     *common);
    ASSERT_NE(posted[0].msg->GetBody(2), nullptr);
    // The record is compared by its descriptor's name because the type varies from row to row,
    // while Body<T> needs the type at compile time.
    EXPECT_EQ(posted[0].msg->GetBody(2)->GetDescriptor()->name(), c.record);
  }
}

// A type code outside 102 to 120 is logged and answered with the
// unreadable-answer error alone: the requester is not left waiting. The
// error names the request's own API family (the application API).
TEST_F(PlatformNotifyTest, TypeOutsideTheCodesIsAnsweredWithAnError) {
  // 101 and 121 are the direct neighbours of the known range, so an off-by-one in either bound
  // shows up. 0 stands for a document without a type element: it is written out by hand below,
  // since NotifyXml always adds one, and the log must still report the type as 0.
  for (const int code : {101, 121, 0}) {
    SCOPED_TRACE(code);
    Reset();
    // The capture has to be running before the answer is fed and is stopped before its text is
    // read. It keeps the general text and the error text apart, which lets the test show that the
    // line was logged and that it was not logged as an error.
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/platform_notify_type.log", {{kRestModule, "rest"}});
    const std::string xml = code == 0 ? "<notify><id>77</id>" + Content("<meetingId>5</meetingId>") + "</notify>"
                                      : NotifyXml(code, Content("<meetingId>5</meetingId>"));
    const std::vector<PostedMsg> posted = FeedNotify(xml);
    log.Stop();
    const std::string infoText = log.Text();
    const std::string errorText = log.Errors();

    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetNotifyById_Rsp);
    ExpectRouted(posted[0]);
    // One body only: the common part is left out too, although the id and, for 101 and 121, the
    // other common elements were readable. A receiver must look at the error record before it
    // reaches for bodies 1 and 2.
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    ASSERT_NE(posted[0].Error(), nullptr);
    ExpectSameRecord(RecordFromText<mt::TRestErrorInfo>("errorid: 10000 apitype: emAppAPI"), *posted[0].Error());
    const std::string line = "Unknown Cometd MsgType = " + std::to_string(code) + "\n";
    EXPECT_NE(infoText.find(line), std::string::npos) << infoText;
    EXPECT_EQ(errorText, "");  // an info line, not an error
  }
}

// Both groups get the same content, so the difference lies in the record alone: the first takes
// the id, the subject and the organizer and drops the two times, the second keeps them.
// Notifications spell the organizer element "organigerNiid", while the meeting information has
// "organigerNiId" with a capital I; the two are not interchangeable in test documents.
TEST_F(PlatformNotifyTest, OutMeetingAndStartMeetingContents) {
  const std::string inner =
      "<meetingId>901</meetingId><subject>Budget</subject><organigerNiid>org-1</organigerNiid>"
      "<startTime>2026-12-21 09:00</startTime><endTime>2026-12-21 10:00</endTime>";
  for (const int code : {104, 108, 116}) {
    SCOPED_TRACE(code);
    Reset();
    const auto* out = NotifyContent<mt::TMTContentOutMeeting>(FeedNotify(NotifyXml(code, Content(inner))));
    ASSERT_NE(out, nullptr);
    ExpectSameRecord(RecordFromText<mt::TMTContentOutMeeting>("id: 901 subject: 'Budget' organizerniid: 'org-1'"), *out);
  }
  for (const int code : {115, 117, 118, 119}) {
    SCOPED_TRACE(code);
    Reset();
    const auto* start = NotifyContent<mt::TMTContentStartMeeting>(FeedNotify(NotifyXml(code, Content(inner))));
    ASSERT_NE(start, nullptr);
    ExpectSameRecord(RecordFromText<mt::TMTContentStartMeeting>("id: 901 subject: 'Budget' organizerniid: 'org-1' "
                                                          "starttime: '2026-12-21 09:00' endtime: '2026-12-21 10:00'"),
                     *start);
  }
}

// Covers three shapes of the room list: filled, missing inside a content element, and missing
// because there is no content element. Each gives a different record.
TEST_F(PlatformNotifyTest, ContentRoomsInDocumentOrderAndEmpty) {
  // "regoin" is the platform's own spelling; "regionName" is not read here.
  const std::string twoRooms =
      "<meetingId>3</meetingId><subject>Cancelled</subject><rooms>"
      "<room><roomId>21</roomId><name>Blue</name><regoin>East</regoin></room>"
      "<room><roomId>20</roomId><name>Green</name><regionName>West</regionName></room></rooms>";
  // The room ids run 21 then 20, so a parser that sorted them or put later rooms first would fail.
  // The second room carries only "regionName", and its region must stay unset rather than become
  // "West".
  const auto* cancel = NotifyContent<mt::TMTContentNotStartMeeting>(FeedNotify(NotifyXml(110, Content(twoRooms))));
  ASSERT_NE(cancel, nullptr);
  ExpectSameRecord(RecordFromText<mt::TMTContentNotStartMeeting>(
                       "id: 3 subject: 'Cancelled' room { roominfo { id: 21 name: 'Blue' regionname: 'East' } "
                       "roominfo { id: 20 name: 'Green' } }"),
                   *cancel);

  Reset();
  // The content has no "rooms" element at all, yet the room field is set and empty. A receiver
  // can't use has_room() to tell whether the platform sent any rooms; it has to look at the number
  // of entries.
  const auto* noRooms =
      NotifyContent<mt::TMTContentNotStartMeeting>(FeedNotify(NotifyXml(110, Content("<meetingId>3</meetingId>"))));
  ASSERT_NE(noRooms, nullptr);
  ExpectSameRecord(RecordFromText<mt::TMTContentNotStartMeeting>("id: 3 room {}"), *noRooms);
  EXPECT_TRUE(noRooms->has_room());

  // No content at all: the content record is there, empty.
  Reset();
  const auto* none = NotifyContent<mt::TMTContentNotStartMeeting>(FeedNotify(NotifyXml(110, "")));
  ASSERT_NE(none, nullptr);
  // Unlike the case above, here not even the empty room field or the id is set. The filling of the
  // record starts only when a content element exists.
  ExpectSameRecord(mt::TMTContentNotStartMeeting(), *none);
}

// The creation time element decides where the meeting id goes. When it is present, 42 is put into
// the number field id; when it is absent, the same value goes as text into bookmeetingid and id
// stays unset. Presence alone counts, so an empty element still selects id.
TEST_F(PlatformNotifyTest, UpdateMeetingIdFollowsTheCreateTime) {
  const std::string inner =
      "<meetingId>42</meetingId><subject>New</subject><beforeSubject>Old</beforeSubject>"
      "<startTime>s</startTime><endTime>e</endTime><organigerNiid>org</organigerNiid><brief>b</brief>"
      "<rooms><room><roomId>8</roomId><name>R8</name><regoin>Z</regoin></room></rooms>";
  // Starts with a space because it is appended directly to "id: 42" or "bookmeetingid: '42'". It
  // holds the fields that come out the same on either side of the choice.
  const std::string rest =
      " subject: 'New' beforesubject: 'Old' starttime: 's' endtime: 'e' organizerniid: 'org' brief: 'b' "
      "room { roominfo { id: 8 name: 'R8' regionname: 'Z' } }";
  struct Case {
    std::string createTime;  // the element, empty: none
    bool createTimeSet;      // the common part's createtime
    std::string inner;
    std::string expected;
  };
  const Case cases[] = {
      {kNtfTestCreateTime, true, inner, "id: 42" + rest},
      // present without text: present all the same, its text not copied
      {"<createTime/>", false, inner, "id: 42" + rest},
      {"<createTime></createTime>", false, inner, "id: 42" + rest},
      {"", false, inner, "bookmeetingid: '42'" + rest},
      {"", false, "<subject>New</subject>", "subject: 'New' room {}"},  // neither id nor bookmeetingid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.createTime + " " + c.expected);
    Reset();
    const std::vector<PostedMsg> posted = FeedNotify(NotifyXml(103, Content(c.inner), c.createTime));
    const auto* update = NotifyContent<mt::TMTContentUpdateMeeting>(posted);
    ASSERT_NE(update, nullptr);
    ExpectSameRecord(RecordFromText<mt::TMTContentUpdateMeeting>(c.expected), *update);
    const auto* common = posted[0].Body<mt::TMTCommonConfInfo>(1);
    ASSERT_NE(common, nullptr);
    // Checked apart from the id, since the two don't move together: for "<createTime/>" the
    // meeting id goes to id as if there were a time, but the common part has no createtime. Code
    // that judged the case by has_createtime() would take that notification for one without the
    // element.
    EXPECT_EQ(common->has_createtime(), c.createTimeSet);
  }
}

TEST_F(PlatformNotifyTest, FeedbackParticipantResponse) {
  struct Case {
    const char* element;
    const char* expected;
  };
  // 1 is a participant and 0 a refusal. A missing element counts as 0, so it also reads as a
  // refusal and not as no feedback. The value 3 stands for a code other than those two and gives
  // no feedback.
  const Case cases[] = {
      {"<isParticipated>1</isParticipated>", "emResponseParticipant"},
      {"<isParticipated>0</isParticipated>", "emResponseReject"},
      {"", "emResponseReject"},
      {"<isParticipated>3</isParticipated>", "emResponseNoFeedback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    Reset();
    const std::string inner = std::string("<meetingId>6</meetingId><niId>ni-6</niId>") + c.element +
                              "<participateType>2</participateType><reasonId>4</reasonId>"
                              "<isVideoMeeting>3</isVideoMeeting>";
    const auto* feedback = NotifyContent<mt::TMTContentFeedback>(FeedNotify(NotifyXml(112, Content(inner))));
    ASSERT_NE(feedback, nullptr);
    // The video flag is sent as 3 and expected as true: it is tested for being non-zero, not for
    // being 1. The participate type and the reason are passed through as the numbers they came as.
    ExpectSameRecord(RecordFromText<mt::TMTContentFeedback>(std::string("id: 6 niid: 'ni-6' isparticipated: ") + c.expected +
                                                      " participatetype: 2 reasonid: 4 isvideomeeting: true"),
                     *feedback);
  }
}

// The children of "meetings" count by position, whatever they are called: "meetingId" 7, "id" 8
// and "x" 9 all become meeting ids, in that order. The week days "1,3,5" stay a single text and
// are not split.
TEST_F(PlatformNotifyTest, RegularMeetingWithMeetingsOfAnyName) {
  const std::string inner =
      "<regularId>55</regularId><organigerNiid>org</organigerNiid><subject>Standup</subject>"
      "<organigerMail>o@x</organigerMail><organiger>Oz</organiger><phoneNo>123</phoneNo><brief>daily</brief>"
      "<status>2</status><mobilePhone>139</mobilePhone><isVideoMeeting>0</isVideoMeeting>"
      "<startTime>09:00</startTime><endTime>09:15</endTime><startDate>2026-12-01</startDate>"
      "<repeatType>1</repeatType><frequency>2</frequency><weekDays>1,3,5</weekDays><endDate>2027-01-01</endDate>"
      "<meetings><meetingId>7</meetingId><id>8</id><x>9</x></meetings>";
  const auto* regular = NotifyContent<mt::TMTContentRegularMeeting>(FeedNotify(NotifyXml(105, Content(inner))));
  ASSERT_NE(regular, nullptr);
  ExpectSameRecord(RecordFromText<mt::TMTContentRegularMeeting>(
                       "regularid: 55 organizerniid: 'org' subject: 'Standup' organizermail: 'o@x' organizer: 'Oz' "
                       "phone: '123' brief: 'daily' status: 2 mobilephone: '139' isvideomeeting: false "
                       "starttime: '09:00' endtime: '09:15' startdate: '2026-12-01' repeattype: 1 frequency: 2 "
                       "weekdays: '1,3,5' enddate: '2027-01-01' meetingid: [7, 8, 9]"),
                   *regular);
}

// The meeting ids of a regular meeting are read in one walk: a peer's
// "meetings" of 100,000 children is read at once (a walk from the first
// child for each id would take minutes on the network thread). The answer
// then exceeds the bus's 65535 bytes and goes out as the frame's 10000
// answer.
TEST_F(PlatformNotifyTest, RegularMeetingWithManyMeetingsIsReadInOnePass) {
  // Large enough for two ends at once. A walk from the first child for each id would take about
  // 100,000 times 50,000 steps, five thousand million, which stands out clearly from a single
  // pass. And at three bytes or more for each id the encoded record is over 300,000 bytes, far
  // past what the bus takes.
  constexpr int kMeetings = 100000;
  std::string meetings;
  // Each child, such as "<m>1000000</m>", is 14 characters long, and the numbers keep seven digits
  // up to 1099999. Sixteen for each child therefore holds the whole text without growing it again.
  meetings.reserve(kMeetings * 16);
  for (int i = 0; i < kMeetings; ++i) meetings += "<m>" + std::to_string(1000000 + i) + "</m>";
  // The time of the same document with the children under an element no
  // rule reads (parsed, not walked) is the measure: the walk adds little.
  auto timedFeed = [this, &meetings](const std::string& list) {
    const std::string xml =
        NotifyXml(105, Content("<regularId>55</regularId><" + list + ">" + meetings + "</" + list + ">"));
    // The document is built and the fixture reset before the clock starts, so the measured time is
    // that of the feed: parsing, reading and posting. Both runs go through this same function and
    // differ only in the name of the list element.
    Reset();
    const auto start = std::chrono::steady_clock::now();
    std::vector<PostedMsg> posted = FeedNotify(xml);
    return std::make_pair(std::chrono::steady_clock::now() - start, std::move(posted));
  };
  // The run without the walk comes first, as the measure for the second. It also shows that a
  // document of this size is itself accepted: the content record arrives, with no meeting ids in
  // it, so the error in the second run comes from the size of the answer and not of the input.
  const auto [unread, unreadPosted] = timedFeed("unread");
  ASSERT_EQ(unreadPosted.size(), 1u);
  ASSERT_NE(unreadPosted[0].Body<mt::TMTContentRegularMeeting>(2), nullptr);
  EXPECT_EQ(unreadPosted[0].Body<mt::TMTContentRegularMeeting>(2)->meetingid_size(), 0);

  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/platform_notify_meetings.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);  // the service's start would register it
  const auto [took, posted] = timedFeed("meetings");
  using std::chrono::milliseconds;
  // The bound is relative, so a slow machine raises both sides. The added second keeps a short
  // base time from making the test fail on noise: with a base of 50 ms the limit is 1200 ms.
  EXPECT_LT(took, 4 * unread + std::chrono::seconds(1))
      << std::chrono::duration_cast<milliseconds>(took).count() << " ms against "
      << std::chrono::duration_cast<milliseconds>(unread).count() << " ms unread";

  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetNotifyById_Rsp);
  ExpectRouted(posted[0]);
  // The error answer replaces the whole message, so the common part and the content are gone as
  // well. The requester still gets its reply under the usual name and along the usual route.
  EXPECT_EQ(posted[0].BodyCount(), 1u);
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  // Compared as a whole and not searched for, so a second error line from the same feed would fail
  // the test too.
  EXPECT_EQ(errors.NewLines(kRestModule),
            "MDL_REST [PostToDispatch] msg encode failed, msg=Ev_MT_RestGetNotifyById_Rsp \n");
}

// Table test for the records not covered field by field above. A missing element has two outcomes,
// shown by the rows with empty content: for 107 the number field is set to 0, while for 111 the
// text field stays unset. The 120 row also shows that a record with a room field gets it set and
// empty when no rooms are sent.
TEST_F(PlatformNotifyTest, OtherContents) {
  struct Case {
    int code;
    std::string inner;
    std::string expected;  // text form of the content record
  };
  const Case cases[] = {
      {102,
       "<meetingId>12</meetingId><subject>Kickoff</subject><startTime>s</startTime><endTime>e</endTime>"
       "<organiger>Ola</organiger><organigerNiid>ola-ni</organigerNiid><phoneNo>010</phoneNo>"
       "<mobilePhone>138</mobilePhone><isVideoMeeting>2</isVideoMeeting>"
       "<rooms><room><roomId>1</roomId><name>A</name><regoin>R</regoin></room></rooms>",
       "id: 12 subject: 'Kickoff' starttime: 's' endtime: 'e' organizer: 'Ola' organizerniid: 'ola-ni' phone: '010' "
       "mobilephone: '138' isvideomeeting: true room { roominfo { id: 1 name: 'A' regionname: 'R' } }"},
      {106, "<regularId>66</regularId>", "regularid: 66"},
      {107, "", "regularid: 0"},
      {109, "<meetingId>13</meetingId>", "id: 13"},
      {111, "<deadline>2026-12-31</deadline>", "deadline: '2026-12-31'"},
      {111, "", ""},
      {113, "<roomId>14</roomId>", "id: 14"},
      {114, "<roomId>15</roomId>", "id: 15"},
      {120,
       "<meetingId>16</meetingId><subject>Live</subject><startTime>s</startTime><endTime>e</endTime>"
       "<organigerNiid>o</organigerNiid><phoneNo>p</phoneNo><mobilePhone>m</mobilePhone>"
       "<isVideoMeeting>1</isVideoMeeting><liveUrl>https://live.example/x</liveUrl>",
       "id: 16 subject: 'Live' starttime: 's' endtime: 'e' organizerniid: 'o' phone: 'p' mobilephone: 'm' "
       "isvideomeeting: true short_url: 'https://live.example/x' room {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Reset();
    const std::vector<PostedMsg> posted = FeedNotify(NotifyXml(c.code, Content(c.inner)));
    ASSERT_EQ(posted.size(), 1u);
    const google::protobuf::Message* content = posted[0].msg->GetBody(2);
    ASSERT_NE(content, nullptr);
    // Makes an empty message of the same type as the one received, so the table needs only the
    // text form. The type itself is thus not checked here; that is left to
    // EveryTypeCodeCarriesItsContentRecord. A text that names a field the received record doesn't
    // have fails to parse and stops the test.
    std::unique_ptr<google::protobuf::Message> expected(content->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.expected, expected.get())) << c.expected;
    ExpectSameRecord(*expected, *content);
  }
}

// ---- Meeting information ----------------------------------------------------------

std::string PersonXml(int n) {
  // The number is worked into the id, mail, name and participant number. ExpectParticipantPages
  // relies on the "ni" form: person 11 must arrive as "ni11", which shows that nobody was lost,
  // doubled or moved between pages.
  const std::string id = std::to_string(n);
  return "<person><niId>ni" + id + "</niId><entMail>p" + id + "@example.com</entMail><name>Person " + id +
         "</name><isParticipated>1</isParticipated><participateType>1</participateType><participateNO>N" + id +
         "</participateNO></person>";
}

// A count of 0 writes an empty "persons" element and a negative count none at all, two inputs that
// must lead to the same pages. The number in the default "vMeeting" is the one ParticipantPages
// expects on each page.
std::string MeetingWithPersons(int count, const std::string& vMeeting = "<vMeeting><e164>0512777</e164></vMeeting>") {
  std::string xml = "<meeting><id>4321</id><subject>Review</subject>" + vMeeting;
  if (count >= 0) {
    xml += "<persons>";
    for (int i = 1; i <= count; ++i) xml += PersonXml(i);
    xml += "</persons>";
  }
  return xml + "</meeting>";
}

// The meeting answer, then the participant pages of the sizes given (each
// with the meeting's number and id, persons numbered on from 1), then the
// closing answer; all along the route.
void ExpectParticipantPages(const std::vector<PostedMsg>& posted, const std::vector<int>& sizes,
                            const std::string& e164) {
  // Two more than the pages: the meeting answer in front and the closing answer behind. Because
  // this holds, posted[i + 1] below is page i.
  ASSERT_EQ(posted.size(), sizes.size() + 2);
  EXPECT_EQ(posted.front().name, ev::Ev_MT_RestGetMeetingInfo_Rsp);
  EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetParticipants_Fin_Rsp);
  EXPECT_EQ(posted.back().BodyCount(), 0u);
  for (const PostedMsg& msg : posted) PlatformNotifyTest::ExpectRouted(msg);
  // Not reset between pages: with sizes 10, 10 and 5 the second page has to begin with "ni11" and
  // the third with "ni21".
  int person = 1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(i);
    const PostedMsg& page = posted[i + 1];
    EXPECT_EQ(page.name, ev::Ev_MT_RestGetParticipants_Rsp);
    ASSERT_EQ(page.BodyCount(), 1u);
    const auto* list = page.Body<mt::TMTConfInfoParticipants>(0);
    ASSERT_NE(list, nullptr);
    // The has_ checks matter for an empty page and for a meeting without a video conference. There
    // the count is 0 and the number is "", and reading an unset field would give the same values,
    // so only has_ shows that the fields were really filled.
    EXPECT_TRUE(list->has_participantcount());
    EXPECT_EQ(list->participantcount(), static_cast<uint32_t>(sizes[i]));
    EXPECT_TRUE(list->has_confe164());
    EXPECT_EQ(list->confe164(), e164);
    EXPECT_TRUE(list->has_id());
    EXPECT_EQ(list->id(), 4321u);
    ASSERT_EQ(list->participantinfo_size(), sizes[i]);
    for (const mt::TMTParticipantInfo& info : list->participantinfo()) {
      EXPECT_EQ(info.niid(), "ni" + std::to_string(person));
      ++person;
    }
  }
}

TEST_F(PlatformNotifyTest, ParticipantPages) {
  struct Case {
    int persons;  // -1: no "persons" element
    std::vector<int> pages;
  };
  // Pages hold up to ten persons, and the run ends with the first page that isn't full. 25 persons
  // give 10, 10 and 5; 20 give 10, 10 and then an empty page, since a full page can't be the last.
  // Without persons one empty page is still sent.
  const Case cases[] = {
      {25, {10, 10, 5}},
      {10, {10, 0}},
      {0, {0}},
      {-1, {0}},
      {1, {1}},
      {20, {10, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.persons);
    Reset();
    ExpectParticipantPages(FeedMeeting(MeetingWithPersons(c.persons)), c.pages, "0512777");
  }
}

// The pages still carry the number field, set to an empty text, while the meeting record has no
// video conference part at all. The room part is absent too, because the document has no "rooms"
// element; MeetingRooms shows that an empty element is enough to set it.
TEST_F(PlatformNotifyTest, MeetingWithoutVideoConference) {
  const std::vector<PostedMsg> posted = FeedMeeting(MeetingWithPersons(3, ""));
  ExpectParticipantPages(posted, {3}, "");
  const auto* meeting = posted[0].Body<mt::TMTConfInfoById>(1);
  ASSERT_NE(meeting, nullptr);
  EXPECT_FALSE(meeting->has_videoconfinfo());
  EXPECT_FALSE(meeting->has_confinforooms());
}

// The answer codes are read as in FeedbackParticipantResponse, a missing element again counting as
// a refusal. Here they go into the participant list, which is the first body of the second
// message; there is no error record in front of it.
TEST_F(PlatformNotifyTest, PersonMap) {
  struct Case {
    const char* isParticipated;
    const char* expected;
  };
  const Case cases[] = {
      {"<isParticipated>1</isParticipated>", "emResponseParticipant"},
      {"<isParticipated>0</isParticipated>", "emResponseReject"},
      {"", "emResponseReject"},
      {"<isParticipated>3</isParticipated>", "emResponseNoFeedback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isParticipated);
    Reset();
    const std::string person = std::string("<person><niId>u1</niId><entMail>u1@example.com</entMail>") +
                               "<name>User One</name>" + c.isParticipated +
                               "<participateType>2</participateType><participateNO>P-1</participateNO></person>";
    const std::vector<PostedMsg> posted =
        FeedMeeting("<meeting><id>4321</id><persons>" + person + "</persons></meeting>");
    ASSERT_EQ(posted.size(), 3u);
    const auto* page = posted[1].Body<mt::TMTConfInfoParticipants>(0);
    ASSERT_NE(page, nullptr);
    ExpectSameRecord(RecordFromText<mt::TMTConfInfoParticipants>(
                         std::string("participantcount: 1 confe164: '' id: 4321 participantinfo { niid: 'u1' "
                                     "email: 'u1@example.com' name: 'User One' participantNo: 'P-1' "
                                     "participantresponse: ") +
                         c.expected + " participanttype: 2 }"),
                     *page);
  }
}

// The video-conference settings read by their own maps.
TEST_F(PlatformNotifyTest, VideoConferenceMaps) {
  struct Case {
    std::string elements;  // children of "vMeeting"
    std::string expected;  // text form of what differs from the defaults
  };
  // The fields every "vMeeting" gets, its elements absent.
  const std::string defaults =
      "shortno: 0 state: 0 isautocall: 0 closedmeeting: emClosedMeeting_Close meetingsafe: emMt_OPEN "
      "meetingtype: emRestMeetingType_Public meetingscale: 0 onereforming: 0 publicmeeting: false calltimes: 0 "
      "callinterval: 0 callchase: false initmute: false videoquality: emRestQualityPrecedence "
      "encryptedtype: emEncryptNone dualmode: emRestDual_Speaker voiceinspireenable: false voiceinspiretime: 0 "
      "cascademode: emRestCascade_Simple cascadeupload: false cascadereturn: false cascadereturnpara: 0 ";
  // Most rows change one setting. Codes without a meaning of their own fall back to the default of
  // their field: encryptedType 1 gives emEncryptNone, cascademode 2 the simple mode, closedMeeting
  // 7 the closed value. A flag is true for any non-zero number, -1 included. The last row shows
  // that an entry without a "frame" gets 0.
  const Case cases[] = {
      {"", ""},
      {"<encryptedType>3</encryptedType>", "encryptedtype: emSM4"},
      {"<encryptedType>1</encryptedType>", "encryptedtype: emEncryptNone"},
      {"<dualmode>5</dualmode>", "dualmode: emRestDual_any"},
      {"<cascademode>2</cascademode>", "cascademode: emRestCascade_Simple"},
      {"<cascademode>1</cascademode>", "cascademode: emRestCascade_Merge"},
      {"<videoQuality>1</videoQuality>", "videoquality: emRestSpeedPrecedence"},
      {"<meetingSafe>1</meetingSafe>", "meetingsafe: emMt_Hide"},
      {"<meetingSafe>2</meetingSafe>", "meetingsafe: emMt_OPEN"},
      {"<closedMeeting>7</closedMeeting>", "closedmeeting: emClosedMeeting_Close"},
      // the flags by rule B: any value but 0
      {"<callChase>2</callChase><initMute>3</initMute><publicMeeting>2</publicMeeting>"
       "<voiceInspireEnable>5</voiceInspireEnable><cascadeUpload>2</cascadeUpload><cascadeReturn>-1</cascadeReturn>",
       "callchase: true initmute: true publicmeeting: true voiceinspireenable: true cascadeupload: true "
           "cascadereturn: true"},
      {"<dualFormatList><dualFormat><video>3</video><resolution>2</resolution></dualFormat></dualFormatList>",
       "dualformatlist { videoformat: emVH263 resolution: emMtCIF frame: 0 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    Reset();
    const std::vector<PostedMsg> posted = FeedMeeting("<meeting><id>1</id><vMeeting>" + c.elements + "</vMeeting></meeting>");
    ASSERT_EQ(posted.size(), 3u);
    const auto* meeting = posted[0].Body<mt::TMTConfInfoById>(1);
    ASSERT_NE(meeting, nullptr);
    ASSERT_TRUE(meeting->has_videoconfinfo());
    // The row is merged over the defaults and not parsed on its own, because parsing would clear
    // the record first. Merging replaces a single field, so "encryptedtype: emSM4" takes the place
    // of emEncryptNone, and it adds to a list.
    mt::TMTVideoConferenceInfo expected = RecordFromText<mt::TMTVideoConferenceInfo>(defaults);
    ASSERT_TRUE(google::protobuf::TextFormat::MergeFromString(c.expected, &expected)) << c.expected;
    ExpectSameRecord(expected, meeting->videoconfinfo());
  }
}

// Mix, satellite and vmp are records of their own and are set only when their element was sent,
// unlike the plain fields, which get a default. Reading an unset one gives an empty record with
// "enable" false, so has_mixinfo() is what tells "not sent" from "switched off".
TEST_F(PlatformNotifyTest, MixInfoOnlyWhenPresent) {
  const std::vector<PostedMsg> without = FeedMeeting("<meeting><id>1</id><vMeeting><e164>1</e164></vMeeting></meeting>");
  ASSERT_FALSE(without.empty());
  const auto* meeting = without[0].Body<mt::TMTConfInfoById>(1);
  ASSERT_NE(meeting, nullptr);
  EXPECT_FALSE(meeting->videoconfinfo().has_mixinfo());
  EXPECT_FALSE(meeting->videoconfinfo().has_satellite());
  EXPECT_FALSE(meeting->videoconfinfo().has_vmp());

  Reset();
  const std::vector<PostedMsg> with =
      FeedMeeting("<meeting><id>1</id><vMeeting><mixInfo><enable>1</enable></mixInfo></vMeeting></meeting>");
  ASSERT_FALSE(with.empty());
  meeting = with[0].Body<mt::TMTConfInfoById>(1);
  ASSERT_NE(meeting, nullptr);
  EXPECT_TRUE(meeting->videoconfinfo().has_mixinfo());
  EXPECT_TRUE(meeting->videoconfinfo().mixinfo().enable());
}

// Rooms of the meeting: their count only when there is a room.
TEST_F(PlatformNotifyTest, MeetingRooms) {
  const std::vector<PostedMsg> empty = FeedMeeting("<meeting><id>1</id><rooms></rooms></meeting>");
  ASSERT_FALSE(empty.empty());
  const auto* meeting = empty[0].Body<mt::TMTConfInfoById>(1);
  ASSERT_NE(meeting, nullptr);
  ExpectSameRecord(RecordFromText<mt::TMTConfInfoRooms>(""), meeting->confinforooms());
  // The comparison above would pass for an unset field as well, since reading it gives an empty
  // record. This line shows that the empty "rooms" element did set the field, without a count of 0
  // inside.
  EXPECT_TRUE(meeting->has_confinforooms());
}

// Every element of the meeting information, read by the meeting, video
// conference, room and person maps.
constexpr char kFullMeetingXml[] =
    "<meeting><id>4321</id><subject>Weekly review</subject><startTime>2026-12-21 09:00</startTime>"
    "<endTime>2026-12-21 10:00</endTime><organigerNiId>org-ni</organigerNiId>"
    "<organigerMail>org@example.com</organigerMail><organiger>Olga</organiger><phoneNO>010-1234</phoneNO>"
    "<brief>quarterly</brief><mobilePhone>13800000000</mobilePhone><isVideoMeeting>1</isVideoMeeting>"
    "<status>2</status>"
    "<vMeeting><e164>0512345</e164><templateId>tpl-9</templateId><templateName>Standard</templateName>"
    "<password>1357</password><shortNO>88</shortNO><state>3</state><isAutoCall>1</isAutoCall>"
    "<closedMeeting>1</closedMeeting><meetingSafe>1</meetingSafe><meetingType>2</meetingType>"
    "<meetingScale>192</meetingScale><oneReforming>3</oneReforming><publicMeeting>2</publicMeeting>"
    "<speaker><name>Sam</name><account>sam01</account><accountType>1</accountType></speaker>"
    "<admin><name>Ada</name><account>0512001</account><accountType>5</accountType></admin>"
    "<mixInfo><enable>2</enable><mixMode>2</mixMode><mixMemberList><member><name>M1</name><account>m1</account>"
    "<accountType>8</accountType></member></mixMemberList></mixInfo>"
    "<callTimes>3</callTimes><callInterval>20</callInterval><callChase>2</callChase><initMute>1</initMute>"
    "<videoQuality>1</videoQuality><encryptedType>2</encryptedType><encryptedKey>k-0001</encryptedKey>"
    "<dualmode>2</dualmode><voiceInspireEnable>1</voiceInspireEnable><voiceInspireTime>5</voiceInspireTime>"
    "<cascademode>1</cascademode><cascadeUpload>1</cascadeUpload><cascadeReturn>3</cascadeReturn>"
    "<cascadeReturnPara>7</cascadeReturnPara>"
    "<satellite><enable>1</enable><multicastAddr>224.1.1.1</multicastAddr><port>6000</port>"
    "<returnNum>2</returnNum></satellite>"
    "<record><enable>1</enable><publish>1</publish><main>0</main><doubleflow>1</doubleflow></record>"
    "<multicast><multicastAddr>225.2.2.2</multicastAddr><enable>1</enable><port>7000</port></multicast>"
    "<videoformatList><videoFormat><video>5</video><resolution>12</resolution><frame>30</frame><rate>2048</rate>"
    "</videoFormat></videoformatList>"
    "<audioFormatList><int>11</int><int>1</int></audioFormatList>"
    "<dualFormatList><dualFormat><video>6</video><resolution>12</resolution><frame>15</frame></dualFormat>"
    "</dualFormatList>"
    "<vmp><enable>1</enable><style>23</style><voiceHint>1</voiceHint><showMTName>1</showMTName>"
    "<vmpBrdst>1</vmpBrdst><memberList><member><name>V1</name><account>v1</account><accountType>1</accountType>"
    "<type>2</type><index>3</index></member></memberList></vmp>"
    "<vipList><member><name>Vip</name><account>vip1</account><accountType>9</accountType></member></vipList>"
    "<poll><enable>1</enable><num>4</num><interval>30</interval><speaker>1</speaker><memberList><member>"
    "<name>P1</name><account>p1</account><accountType>1</accountType></member></memberList></poll>"
    "<callChaseMemberList><member><name>C1</name><account>c1</account><accountType>5</accountType></member>"
    "</callChaseMemberList></vMeeting>"
    "<rooms><room><id>11</id><name>Room A</name><regionName>North</regionName></room>"
    "<room><id>12</id><name>Room B</name><regionName>South</regionName></room></rooms>"
    "<persons><person><niId>u1</niId><entMail>u1@example.com</entMail><name>User One</name>"
    "<isParticipated>1</isParticipated><participateType>2</participateType><participateNO>P-1</participateNO>"
    "</person></persons></meeting>";

// What kFullMeetingXml must turn into; change the two together. The person of the document is
// missing here on purpose of the format: participants travel on their own pages. The video flag of
// the meeting stays a number (isvideo: 1), while flags inside the video conference become
// booleans, so publicMeeting 2 reads true. Audio code 11 gives a format and a channel number, code
// 1 only a format. Rooms are read from "id" and "regionName" here, not from "roomId" and "regoin"
// as in notifications.
constexpr char kFullMeetingRecord[] = R"(
  id: 4321 subject: "Weekly review" starttime: "2026-12-21 09:00" endtime: "2026-12-21 10:00"
  organizerniid: "org-ni" organizermail: "org@example.com" organizer: "Olga" phone: "010-1234"
  brief: "quarterly" mobile: "13800000000" isvideo: 1 status: 2
  confinforooms {
    roomcount: 2
    roominfo { id: 11 name: "Room A" regionname: "North" }
    roominfo { id: 12 name: "Room B" regionname: "South" }
  }
  videoconfinfo {
    e164: "0512345" templateid: "tpl-9" templatename: "Standard" password: "1357"
    shortno: 88 state: 3 isautocall: 1 closedmeeting: emClosedMeeting_Open meetingsafe: emMt_Hide
    meetingtype: emRestMeetingType_Sfu meetingscale: 192 onereforming: 3 publicmeeting: true
    speaker { name: "Sam" account: "sam01" accounttype: emAddrNiid }
    admin { name: "Ada" account: "0512001" accounttype: emAddrE164 }
    mixinfo { enable: true mode: emMcuPartMix mixmemberlist { name: "M1" account: "m1" accounttype: emAddrAlias } }
    calltimes: 3 callinterval: 20 callchase: true initmute: true videoquality: emRestSpeedPrecedence
    encryptedtype: emAES encryptedkey: "k-0001" dualmode: emRestDual_assign voiceinspireenable: true
    voiceinspiretime: 5 cascademode: emRestCascade_Merge cascadeupload: true cascadereturn: true
    cascadereturnpara: 7
    satellite { enable: true multicastaddr: "224.1.1.1" port: 6000 returnnum: 2 }
    record { enable: true publish: true main: false doubleflow: true }
    multicast { multicastAddr: "225.2.2.2" enable: true port: 7000 }
    videoformatlist { videoformat: emVH264 videoprofile: emBaseline resolution: emMtHD720p1280x720 frame: 30 rate: 2048 }
    audioformatlist { audioformat: emAMpegAACLC aaccnnlnum: emCnNum2 }
    audioformatlist { audioformat: emAG722 }
    dualformatlist { videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 15 }
    vmp {
      enable: true style: emMt_VMP_STYLE_3_1L_2R2X1 voicehint: true showmtname: true broadcast: true
      memberlist { name: "V1" account: "v1" accounttype: emAddrNiid followtype: emVMPMmbSpeaker index: 3 }
    }
    viplist { name: "Vip" account: "vip1" accounttype: emAddrIP }
    poll {
      enable: true num: 4 interval: 30 speaker: true
      memberlist { name: "P1" account: "p1" accounttype: emAddrNiid }
    }
    callchasememberlist { name: "C1" account: "c1" accounttype: emAddrE164 }
  }
)";

TEST_F(PlatformNotifyTest, FullMeetingFieldByField) {
  const std::vector<PostedMsg> posted = FeedMeeting(kFullMeetingXml);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingInfo_Rsp);
  ExpectRouted(posted[0]);
  ASSERT_EQ(posted[0].BodyCount(), 2u);
  ExpectSameRecord(RecordFromText<mt::TRestErrorInfo>("errorid: 1000"), *posted[0].Error());
  const auto* meeting = posted[0].Body<mt::TMTConfInfoById>(1);
  ASSERT_NE(meeting, nullptr);
  ExpectSameRecord(RecordFromText<mt::TMTConfInfoById>(kFullMeetingRecord), *meeting);

  EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetParticipants_Rsp);
  ASSERT_EQ(posted[1].BodyCount(), 1u);
  ASSERT_NE(posted[1].Body<mt::TMTConfInfoParticipants>(0), nullptr);
  // The page repeats the conference number from inside "vMeeting" and the meeting id, so a
  // receiver can match a page to its meeting without the first answer at hand.
  ExpectSameRecord(RecordFromText<mt::TMTConfInfoParticipants>(
                       "participantcount: 1 confe164: '0512345' id: 4321 participantinfo { niid: 'u1' "
                       "email: 'u1@example.com' name: 'User One' participantNo: 'P-1' "
                       "participantresponse: emResponseParticipant participanttype: 2 }"),
                   *posted[1].Body<mt::TMTConfInfoParticipants>(0));
  EXPECT_EQ(posted[2].name, ev::Ev_MT_RestGetParticipants_Fin_Rsp);
}

// ---- Size on the bus --------------------------------------------------------------

// A meeting whose every list holds `entries` entries and whose texts are
// `width` characters long.
std::string LargeMeetingXml(int entries, size_t width) {
  const std::string t(width, 'x');
  // The index is appended to the name, so entries differ and grow by a character at 10 and at 100.
  // This is one reason why the size is not exactly linear in the number of entries.
  auto member = [&](int i) {
    return "<member><name>" + t + std::to_string(i) + "</name><account>" + t + "</account><accountType>1</accountType>"
           "</member>";
  };
  auto members = [&](const char* list) {
    std::string xml = std::string("<") + list + ">";
    for (int i = 0; i < entries; ++i) xml += member(i);
    return xml + "</" + list + ">";
  };
  // No "persons" element is written, so each of these documents leads to three messages: the
  // meeting answer, one empty page and the closing answer. The size under test is that of the
  // first alone.
  std::string xml = "<meeting><id>4321</id>";
  for (const char* name : {"subject", "startTime", "endTime", "organigerNiId", "organigerMail", "organiger",
                           "phoneNO", "brief", "mobilePhone"}) {
    xml += std::string("<") + name + ">" + t + "</" + name + ">";
  }
  xml += "<vMeeting>";
  for (const char* name : {"e164", "templateId", "templateName", "password", "encryptedKey"}) {
    xml += std::string("<") + name + ">" + t + "</" + name + ">";
  }
  xml += "<speaker><name>" + t + "</name></speaker><admin><name>" + t + "</name></admin>";
  xml += "<mixInfo><enable>1</enable>" + members("mixMemberList") + "</mixInfo>";
  xml += "<satellite><multicastAddr>" + t + "</multicastAddr></satellite>";
  xml += "<multicast><multicastAddr>" + t + "</multicastAddr></multicast>";
  xml += "<videoformatList>";
  for (int i = 0; i < entries; ++i) xml += "<videoFormat><video>5</video><frame>30</frame></videoFormat>";
  xml += "</videoformatList><audioFormatList>";
  for (int i = 0; i < entries; ++i) xml += "<int>11</int>";
  xml += "</audioFormatList><dualFormatList>";
  for (int i = 0; i < entries; ++i) xml += "<dualFormat><video>6</video></dualFormat>";
  xml += "</dualFormatList><vmp><enable>1</enable><memberList>";
  // Written out and not made with members(), because these entries carry an "index" and leave out
  // the account.
  for (int i = 0; i < entries; ++i) xml += "<member><name>" + t + "</name><index>" + std::to_string(i) + "</index></member>";
  xml += "</memberList></vmp>" + members("vipList") + "<poll><enable>1</enable>" + members("memberList") + "</poll>" +
         members("callChaseMemberList") + "</vMeeting><rooms>";
  for (int i = 0; i < entries; ++i) {
    xml += "<room><id>" + std::to_string(i) + "</id><name>" + t + "</name><regionName>" + t + "</regionName></room>";
  }
  return xml + "</rooms></meeting>";
}

// The meeting answer has lists without bound: up to the bus's 65535 bytes
// it goes out whole; beyond, the frame's error answer stands for it and the
// participant pages still follow. Texts of 64 characters, n entries in each
// of the ten lists: the largest n that fits is found and checked on both
// sides.
TEST_F(PlatformNotifyTest, LargestMeetingAnswerOnTheBus) {
  constexpr size_t kWidth = 64;
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/platform_notify_size.log");
  mtLogRegModule(kRestModule, "rest", 0);  // the service's start would register it
  // The encoded size of the meeting answer of n entries; 0 when it did not
  // fit (the error answer went out instead, with its ERROR line).
  auto encodedSize = [&](int n) -> size_t {
    // Each size is tried from a clean state. The checks in this function are EXPECTs, as it
    // returns a value; a wrong number of messages is reported as a failure and then counts as "did
    // not fit".
    Reset();
    const std::vector<PostedMsg> posted = FeedMeeting(LargeMeetingXml(n, kWidth));
    EXPECT_EQ(posted.size(), 3u);
    if (posted.size() != 3) return 0;
    EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingInfo_Rsp);
    EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetParticipants_Rsp);
    EXPECT_EQ(posted[2].name, ev::Ev_MT_RestGetParticipants_Fin_Rsp);
    // A null record is the sign that the error answer took its place. The participant page and the
    // closing answer have been checked by then, so both outcomes include them.
    const auto* meeting = posted[0].Body<mt::TMTConfInfoById>(1);
    if (meeting == nullptr) {
      EXPECT_EQ(posted[0].BodyCount(), 1u);
      const mt::TRestErrorInfo* error = posted[0].Error();
      EXPECT_NE(error, nullptr);
      if (error != nullptr) {
        EXPECT_EQ(error->errorid(), 10000u);
      }
      // The line is consumed here for each size that fails to fit. That is what allows the test to
      // end by asking for no lines left over.
      EXPECT_EQ(errors.NewLines(kRestModule),
                "MDL_REST [PostToDispatch] msg encode failed, msg=Ev_MT_RestGetMeetingInfo_Rsp \n");
      return 0;
    }
    EXPECT_EQ(meeting->confinforooms().roominfo_size(), n);
    EXPECT_EQ(meeting->videoconfinfo().callchasememberlist_size(), n);
    EXPECT_EQ(meeting->videoconfinfo().dualformatlist_size(), n);
    std::string encoded;
    // The message is encoded again to learn its size, since the posted copy carries no length.
    posted[0].msg->Encode(encoded);
    return encoded.size();
  };
  // The size grows by about the same for each entry: a first guess from two
  // small answers, then the exact edge.
  const size_t at10 = encodedSize(10);
  const size_t at20 = encodedSize(20);
  ASSERT_GT(at10, 0u);
  ASSERT_GT(at20, at10);
  // The difference of two sizes removes the fixed part of the answer. If 10 entries took 15,000
  // bytes and 20 took 25,000, an entry would be 1,000 bytes and the guess below 10 + 50535 / 1000
  // = 60.
  const size_t perEntry = (at20 - at10) / 10;
  ASSERT_GT(perEntry, 0u);
  ASSERT_LT(at10, 65535u);
  // The edge lies near the guess; a search that strays further (an answer
  // that never fits or never stops fitting) ends as a failure.
  const int guess = static_cast<int>(10 + (65535 - at10) / perEntry);
  constexpr int kStray = 64;
  // The first loop steps down until the answer fits, the second up until one more entry no longer
  // does. Only one of them really moves: if the first had to step down, n + 1 is already known not
  // to fit. The bounds stand before encodedSize in both conditions, so no document is built beyond
  // them.
  int n = guess;
  while (n > 10 && n > guess - kStray && encodedSize(n) == 0) --n;
  while (n < guess + kStray && encodedSize(n + 1) != 0) ++n;
  ASSERT_GT(n, guess - kStray);
  ASSERT_LT(n, guess + kStray);
  const size_t largest = encodedSize(n);
  RecordProperty("largest_entries", n);
  RecordProperty("largest_encoded", static_cast<int>(largest));
  EXPECT_LE(largest, 65535u);
  // Being at the edge means that less than one further entry was free. The extra 64 bytes allow
  // for an entry near the edge being somewhat larger than the average taken between 10 and 20
  // entries.
  EXPECT_GT(largest, 65535u - perEntry - 64);
  // The other side of the edge: one entry more gives the error answer. The call also checks and
  // takes its own error line, so the last check sees only lines that nobody expected.
  EXPECT_EQ(encodedSize(n + 1), 0u);
  EXPECT_EQ(errors.NewLines(kRestModule), "");
}

}  // namespace
}  // namespace platform_notify_test
