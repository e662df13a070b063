// The platform API's template answers: the sub-record readers on parsed
// elements, and the ten parsers fed through ApiCallBack_ as 200 answers.

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <string>
#include <utility>
#include <vector>

#include "enum.pb.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_platform_template.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"

namespace platform_template_test {

using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;
using platformtest::XmlDoc;

// The using-declaration makes ExpectRouted public here because TplTestExpectPages and
// TplTestDetail are free templates, not members, and call it as PlatformTemplateTest::ExpectRouted
// without an object.
class PlatformTemplateTest : public PlatformAnswerTest {
 public:
  using PlatformAnswerTest::ExpectRouted;

 protected:
  // Runs one 200 answer through the frame and returns what has been posted so far. Posts add up
  // within a test, so a test that feeds more than once calls Reset first; without it the exact
  // counts checked below would include the earlier answers.
  std::vector<PostedMsg> FeedXml(const char* event, const std::string& xml) {
    Feed(MakeParam(event), 200, xml);
    return Posted();
  }
};

// A reader applied to the root of xml.
template <class Record>
Record TplTestRead(void (*read)(const wbXmlElement*, Record&), const std::string& xml) {
  // The document lives until the function returns, so the root pointer stays valid while read
  // runs. The record outlives the document.
  XmlDoc doc(xml);
  // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a function
  // that returns a Record. The null check two lines down does the guarding instead.
  EXPECT_NE(doc.root, nullptr) << xml;
  // On XML that does not parse, this untouched record is returned. For a case that expects an
  // empty record the comparison would then still match, so it is the EXPECT above that fails the
  // test.
  Record record;
  if (doc.root != nullptr) read(doc.root, record);
  return record;
}

// A success page: errorid 1000 alone, then the list.
void TplTestExpectSuccessFirst(const PostedMsg& msg) {
  const mt::TRestErrorInfo* info = msg.Error();
  // ASSERT leaves this helper and not the calling test, so the caller's remaining checks still run
  // after a failure here.
  ASSERT_NE(info, nullptr) << msg.name;
  PlatformAnswerTest::ExpectSameRecord(PlatformAnswerTest::RecordFromText<mt::TRestErrorInfo>("errorid: 1000"), *info);
}

// ---- Sub-records --------------------------------------------------------------

TEST_F(PlatformTemplateTest, MemberAccountTypes) {
  // In these tables, xml is the element handed to the reader and want is the expected record in
  // protobuf text format, so a field missing from want is one the reader is expected to leave
  // unset.
  struct Case {
    const char* xml;
    const char* want;
  };
  // The account type is set whatever comes in: 1, 5 and 8 have their own address kinds, while 9, 0
  // and a missing element all give emAddrIP. Name and account are set just for non-empty text, so
  // an empty name or account leaves the field unset. The confE164 element adds nothing to the
  // record.
  const Case cases[] = {
      {"<member><name>Ann</name><account>ann@x</account><accountType>1</accountType></member>",
       "name: 'Ann' account: 'ann@x' accounttype: emAddrNiid"},
      {"<member><accountType>5</accountType></member>", "accounttype: emAddrE164"},
      {"<member><accountType>8</accountType></member>", "accounttype: emAddrAlias"},
      {"<member><accountType>9</accountType></member>", "accounttype: emAddrIP"},
      {"<member><accountType>0</accountType></member>", "accounttype: emAddrIP"},
      {"<member><name></name><account/><confE164>1</confE164></member>", "accounttype: emAddrIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    ExpectSameRecord(RecordFromText<mt::TMTTemplateMember>(c.want), TplTestRead(RestReadTemplateMember, c.xml));
  }
}

// The three format readers share the resolution codes, and two of them the video codes, but they
// differ in what they set for unknown input: video and dual write end values and zeros, audio
// leaves its record empty.
TEST_F(PlatformTemplateTest, VideoAudioAndDualFormats) {
  struct VideoCase {
    const char* xml;
    const char* want;
  };
  // Video code 5 is the one row with a real profile; 4 gives the same emVH264 but with emInvalid,
  // and 6 gives emVH265 with emInvalid. Code 8 maps to emVEnd. Resolutions 9 and 17 both end at
  // emMtVResEnd, while 5 is emMtResAuto. Frame and rate are written as 0 when their elements are
  // missing, so the fields are present in the record and not just zero by default.
  const VideoCase videos[] = {
      {"<videoFormat><video>5</video><resolution>12</resolution><frame>30</frame><rate>2048</rate></videoFormat>",
       "videoformat: emVH264 videoprofile: emBaseline resolution: emMtHD720p1280x720 frame: 30 rate: 2048"},
      {"<videoFormat><video>4</video><resolution>9</resolution></videoFormat>",
       "videoformat: emVH264 videoprofile: emInvalid resolution: emMtVResEnd frame: 0 rate: 0"},
      {"<videoFormat><video>8</video><resolution>17</resolution></videoFormat>",
       "videoformat: emVEnd videoprofile: emInvalid resolution: emMtVResEnd frame: 0 rate: 0"},
      {"<videoFormat><video>6</video><resolution>5</resolution></videoFormat>",
       "videoformat: emVH265 videoprofile: emInvalid resolution: emMtResAuto frame: 0 rate: 0"},
  };
  for (const VideoCase& c : videos) {
    SCOPED_TRACE(c.xml);
    ExpectSameRecord(RecordFromText<mt::TMTVideoFormatList>(c.want), TplTestRead(RestReadTemplateVideoFormat, c.xml));
  }

  // The audio reader takes the code from the text of the element itself, not from a child. Code 11
  // fills two fields at once, the format and the channel number.
  ExpectSameRecord(RecordFromText<mt::TMTAudioFormatList>("audioformat: emAMpegAACLC aaccnnlnum: emCnNum2"),
                     TplTestRead(RestReadTemplateAudioFormat, "<int>11</int>"));
  // Code 14 sets neither field. In a detail such an element still adds an entry, an empty one, as
  // kTplTestPersonalFullWant shows with "audioformatlist { }".
  ExpectSameRecord(RecordFromText<mt::TMTAudioFormatList>(""), TplTestRead(RestReadTemplateAudioFormat, "<int>14</int>"));
  // An element without text ends like an unknown code: nothing is set.
  ExpectSameRecord(RecordFromText<mt::TMTAudioFormatList>(""), TplTestRead(RestReadTemplateAudioFormat, "<int/>"));

  // The dual record takes three values; unlike the video record it has neither a profile nor a
  // rate.
  ExpectSameRecord(
      RecordFromText<mt::TMTDualFormatList>("videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 25"),
      TplTestRead(RestReadTemplateDualFormat,
                  "<dualFormat><video>6</video><resolution>12</resolution><frame>25</frame></dualFormat>"));
  // With no children the codes fall to the end values and the frame is written as 0, so the record
  // is filled and not empty.
  ExpectSameRecord(RecordFromText<mt::TMTDualFormatList>("videoformat: emVEnd resolution: emMtVResEnd frame: 0"),
                     TplTestRead(RestReadTemplateDualFormat, "<dualFormat/>"));
}

// Numbers and flags are written even when their element is missing, texts are not. That is why the
// empty forms below expect "port: 0" and "enable: false" but no multicastaddr.
TEST_F(PlatformTemplateTest, SatelliteRecordMulticastMix) {
  // B1 is true for 1 only; B (the mix's enable) for anything but 0.
  ExpectSameRecord(
      RecordFromText<mt::TMTTemplateSatellite>("enable: true multicastaddr: '239.0.0.9' port: 5004 returnnum: 3"),
      TplTestRead(RestReadTemplateSatellite,
                  "<satellite><enable>1</enable><multicastAddr>239.0.0.9</multicastAddr><port>5004</port>"
                  "<returnNum>3</returnNum></satellite>"));
  // The 2 tells the two flag rules apart: this enable reads false, while the same 2 in the mixInfo
  // below reads true.
  ExpectSameRecord(RecordFromText<mt::TMTTemplateSatellite>("enable: false port: 0 returnnum: 0"),
                     TplTestRead(RestReadTemplateSatellite, "<satellite><enable>2</enable></satellite>"));
  // Flags are compared as numbers, not as text: " 1" with a leading blank is true for main, while
  // 2 and the non-number x are false.
  ExpectSameRecord(
      RecordFromText<mt::TMTTemplateRecord>("enable: true publish: false main: true doubleflow: false"),
      TplTestRead(RestReadTemplateRecord,
                  "<record><enable>1</enable><publish>2</publish><main> 1</main><doubleflow>x</doubleflow></record>"));
  // Field names in text format are case-sensitive. This message spells multicastAddr with a
  // capital A, the satellite message above has multicastaddr; swapping the two makes the expected
  // text unparsable.
  ExpectSameRecord(
      RecordFromText<mt::TMTTemplateMultiCast>("multicastAddr: '224.1.2.3' enable: true port: 7000"),
      TplTestRead(RestReadTemplateMulticast,
                  "<multicast><multicastAddr>224.1.2.3</multicastAddr><enable>1</enable><port>7000</port></multicast>"));
  ExpectSameRecord(RecordFromText<mt::TMTTemplateMultiCast>("enable: false port: 0"),
                     TplTestRead(RestReadTemplateMulticast, "<multicast/>"));
  // Members come just from inside mixMemberList. The "other" element between the two is skipped
  // without ending the list, and the member placed after the list, named "outside", does not
  // appear. The two that count keep their order, and their missing account or name stays unset.
  ExpectSameRecord(
      RecordFromText<mt::TMTGetMixInfo>("enable: true mode: emMcuPartMix"
                                       " mixmemberlist { name: 'A' accounttype: emAddrE164 }"
                                       " mixmemberlist { account: 'b' accounttype: emAddrNiid }"),
      TplTestRead(RestReadTemplateMix,
                  "<mixInfo><enable>2</enable><mixMode>2</mixMode><mixMemberList>"
                  "<member><name>A</name><accountType>5</accountType></member><other/>"
                  "<member><account>b</account><accountType>1</accountType></member>"
                  "</mixMemberList><member><name>outside</name></member></mixInfo>"));
  // A mode the enumeration does not define reads as 0.
  ExpectSameRecord(RecordFromText<mt::TMTGetMixInfo>("enable: false mode: emMcuNoMix"),
                     TplTestRead(RestReadTemplateMix, "<mixInfo><enable>0</enable><mixMode>9</mixMode></mixInfo>"));
}

// The style goes through a layout map, so the test tells apart a code with a row, a code without
// one, and no code.
TEST_F(PlatformTemplateTest, CompositionStyles) {
  struct Case {
    const char* style;
    const char* want;
  };
  // 23 has a row. 9 and 64 have none and give emInvalid_Style, which differs from the result of a
  // missing element.
  const Case cases[] = {
      {"<style>23</style>", "emMt_VMP_STYLE_3_1L_2R2X1"},
      {"<style>9</style>", "emInvalid_Style"},
      {"<style>64</style>", "emInvalid_Style"},
      // no "style": read as 0, which the layout map has a row for
      {"", "emMt_VMP_STYLE_DYNAMIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const auto vmp = TplTestRead(RestReadTemplateVmp, std::string("<vmp>") + c.style + "</vmp>");
    // The fragment holds nothing but the style, yet the four flags are expected as present and
    // false: the reader writes them in any case.
    ExpectSameRecord(RecordFromText<mt::TMTTemplateVmp>(std::string("enable: false voicehint: false showmtname: false"
                                                                     " broadcast: false style: ") +
                                                         c.want),
                       vmp);
  }
}

// Members of a composition carry two values more than plain members, a follow type and an index.
// Members of a poll are plain ones.
TEST_F(PlatformTemplateTest, CompositionAndPollMembers) {
  // In the first member, type 2 gives emVMPMmbSpeaker, and the nested poll leaves no trace in the
  // record. In the second, type 12 has no meaning to the map and gives emVmpMmbType_NULL; the
  // missing accountType and index read as emAddrIP and 0.
  ExpectSameRecord(
      RecordFromText<mt::TMTTemplateVmp>(
          "enable: true style: emMt_VMP_STYLE_3_1L_2R2X1 voicehint: true showmtname: true broadcast: true"
          " memberlist { name: 'V1' account: 'v1@x' accounttype: emAddrAlias followtype: emVMPMmbSpeaker index: 2 }"
          " memberlist { accounttype: emAddrIP followtype: emVmpMmbType_NULL index: 0 }"),
      TplTestRead(RestReadTemplateVmp,
                  "<vmp><enable>1</enable><style>23</style><voiceHint>1</voiceHint><showMTName>1</showMTName>"
                  "<vmpBrdst>1</vmpBrdst><memberList>"
                  "<member><name>V1</name><account>v1@x</account><accountType>8</accountType><type>2</type>"
                  "<index>2</index><poll><num>1</num></poll></member>"
                  "<member><type>12</type></member></memberList></vmp>"));
  // The speaker flag follows the rule that 1 alone is true, so the 2 here reads false although
  // enable is true.
  ExpectSameRecord(
      RecordFromText<mt::TMTTemplatePoll>("enable: true num: 3 interval: 15 speaker: false"
                                         " memberlist { name: 'P1' accounttype: emAddrE164 }"
                                         " memberlist { name: 'P2' accounttype: emAddrIP }"),
      TplTestRead(RestReadTemplatePoll,
                  "<poll><enable>1</enable><num>3</num><interval>15</interval><speaker>2</speaker><memberList>"
                  "<member><name>P1</name><accountType>5</accountType></member>"
                  "<member><name>P2</name><accountType>9</accountType></member></memberList></poll>"));
  // A member directly below poll is not picked up; it has to stand inside memberList. The counters
  // are still written as 0.
  ExpectSameRecord(RecordFromText<mt::TMTTemplatePoll>("enable: false num: 0 interval: 0 speaker: false"),
                     TplTestRead(RestReadTemplatePoll, "<poll><member><name>not in a list</name></member></poll>"));
}

// ---- Lists --------------------------------------------------------------------

std::string TplTestPersonalEntries(int count) {
  // Entry i has id i, name "per i" and one member "m i" without the blank, so a test can tell from
  // the content whether entries were lost, doubled or reordered across pages. A count of 0 still
  // yields a result with an empty list element.
  std::string xml;
  for (int i = 1; i <= count; ++i) {
    xml += "<personalTemplate><templateId>" + std::to_string(i) + "</templateId><name>per " + std::to_string(i) +
           "</name><duration>60</duration><bitrate>1024</bitrate><resolution>12</resolution>"
           "<members><member><name>m" + std::to_string(i) + "</name><accountType>5</accountType></member></members>"
           "</personalTemplate>";
  }
  return "<result><list>" + xml + "</list></result>";
}

// Like the personal entries, but identified by a text key ("key1", "key2" and so on) and without
// members.
std::string TplTestPublicEntries(int count) {
  std::string xml;
  for (int i = 1; i <= count; ++i) {
    xml += "<publicTemplate><templateKey>key" + std::to_string(i) + "</templateKey><name>pub " + std::to_string(i) +
           "</name><duration>30</duration><bitrate>512</bitrate><resolution>5</resolution></publicTemplate>";
  }
  return "<result><list>" + xml + "</list></result>";
}

// Pages of the given sizes, each along the route with the success record
// first, then the closing answer without body; returns the entries in order.
template <class List>
std::vector<List> TplTestExpectPages(const std::vector<PostedMsg>& posted, const char* page, const char* fin,
                                     const std::vector<int>& sizes, int (List::*size)() const) {
  // One template serves both kinds of list: the size argument is a pointer to the generated size
  // accessor, and List is deduced from it.
  std::vector<List> lists;
  // One post per page plus the closing one: sizes {4, 1} means three posts, and {} means the
  // closing answer alone.
  EXPECT_EQ(posted.size(), sizes.size() + 1);
  // The helper returns a value and so cannot use ASSERT. Leaving here keeps posted[i] in range,
  // and posted.back() below valid, since from here on there is at least one post.
  if (posted.size() != sizes.size() + 1) return lists;
  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(posted[i].name, page);
    PlatformTemplateTest::ExpectRouted(posted[i]);
    EXPECT_EQ(posted[i].BodyCount(), 2u);
    TplTestExpectSuccessFirst(posted[i]);
    // The list is the second body; the other of the two counted above is the success record.
    const List* list = posted[i].template Body<List>(1);
    EXPECT_NE(list, nullptr);
    // A missing list is skipped, so the returned vector can be shorter than sizes. Callers that
    // index it check its size first.
    if (list == nullptr) continue;
    EXPECT_EQ((list->*size)(), sizes[i]);
    lists.push_back(*list);
  }
  // The closing answer has a name of its own and no success record, which is why it is checked
  // apart from the pages.
  EXPECT_EQ(posted.back().name, fin);
  PlatformTemplateTest::ExpectRouted(posted.back());
  EXPECT_EQ(posted.back().BodyCount(), 0u);
  return lists;
}

TEST_F(PlatformTemplateTest, PersonalListPagesOfFour) {
  struct Case {
    int entries;
    std::vector<int> pages;
  };
  // A full last page is not followed by an empty one: 4 entries make one page, not two. 5 entries
  // make 4 + 1 and 9 make 4 + 4 + 1. Without entries no page is sent, just the closing answer.
  const Case cases[] = {{0, {}}, {4, {4}}, {5, {4, 1}}, {9, {4, 4, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // Each round checks absolute post counts, so the posts of the round before have to go.
    Reset();
    const auto posted = FeedXml(ev::Ev_MT_RestGetPersonalTemplateList_Req, TplTestPersonalEntries(c.entries));
    const auto lists =
        TplTestExpectPages(posted, ev::Ev_MT_RestGetPersonalTemplateList_Rsp,
                           ev::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp, c.pages, &mt::TMTPerTemplateList::templatedetail_size);
    // The counter runs on from page to page, so the second page of the 5-entry case must start
    // with entry 5. The total needs no check of its own, because the page sizes already fix it.
    uint32_t next = 1;
    for (const mt::TMTPerTemplateList& list : lists) {
      for (const mt::TMTPerTemplateDetail& detail : list.templatedetail()) {
        const std::string n = std::to_string(next);
        // A personal entry is nested: the basic values go into personaltemplate, and the members
        // stand beside it in the same detail.
        ExpectSameRecord(RecordFromText<mt::TMTPerTemplateDetail>(
                               "personaltemplate { templateid: " + n + " name: 'per " + n +
                               "' duration: 60 bitrate: 1024 resolution: emMtHD720p1280x720 }"
                               " members { name: 'm" + n + "' accounttype: emAddrE164 }"),
                           detail);
        ++next;
      }
    }
  }
}

// The same check for public templates, whose pages hold ten entries instead of four.
TEST_F(PlatformTemplateTest, PublicListPagesOfTen) {
  struct Case {
    int entries;
    std::vector<int> pages;
  };
  // The edge is at ten: 10 entries fill one page, the eleventh opens a second one.
  const Case cases[] = {{0, {}}, {10, {10}}, {11, {10, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Reset();
    const auto posted = FeedXml(ev::Ev_MT_RestGetPublicTemplateList_Req, TplTestPublicEntries(c.entries));
    const auto lists =
        TplTestExpectPages(posted, ev::Ev_MT_RestGetPublicTemplateList_Rsp, ev::Ev_MT_RestGetPublicTemplateList_Fin_Rsp,
                           c.pages, &mt::TMTPubTemplateList::pubtemplatesimpleinfo_size);
    uint32_t next = 1;
    for (const mt::TMTPubTemplateList& list : lists) {
      for (const mt::TMTPubTemplateSimpleInfo& info : list.pubtemplatesimpleinfo()) {
        const std::string n = std::to_string(next);
        // A public entry is flat, without a nested record or members, and is identified by
        // templatekey. Resolution code 5 reads as emMtResAuto.
        ExpectSameRecord(RecordFromText<mt::TMTPubTemplateSimpleInfo>("templatekey: 'key" + n + "' name: 'pub " + n +
                                                                       "' duration: 30 bitrate: 512 resolution: emMtResAuto"),
                           info);
        ++next;
      }
    }
  }
}

// Entries without any element still count; entries outside "list" do not.
TEST_F(PlatformTemplateTest, ListEntriesWithoutElements) {
  // Two entries count here. The template with id 8 stands outside the list and the "other" element
  // is no template, so both are passed over.
  auto posted = FeedXml(ev::Ev_MT_RestGetPersonalTemplateList_Req,
                        "<result><personalTemplate><templateId>8</templateId></personalTemplate>"
                        "<list><personalTemplate/><other/><personalTemplate><resolution>17</resolution>"
                        "<members/></personalTemplate></list></result>");
  auto per = TplTestExpectPages(posted, ev::Ev_MT_RestGetPersonalTemplateList_Rsp,
                                ev::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp, {2},
                                &mt::TMTPerTemplateList::templatedetail_size);
  // The helper reports a mismatch without stopping the test, so this keeps per[0] from being read
  // out of range.
  ASSERT_EQ(per.size(), 1u);
  // Both entries have to equal this one record: resolution 17 is unknown and ends at emMtVResEnd
  // just as a missing element does, and an empty members element adds no member. No name is
  // expected, since texts without content stay unset.
  const auto empty = RecordFromText<mt::TMTPerTemplateDetail>(
      "personaltemplate { templateid: 0 duration: 0 bitrate: 0 resolution: emMtVResEnd }");
  ExpectSameRecord(empty, per[0].templatedetail(0));
  ExpectSameRecord(empty, per[0].templatedetail(1));

  Reset();
  posted = FeedXml(ev::Ev_MT_RestGetPublicTemplateList_Req, "<result><list><publicTemplate/></list></result>");
  auto pub = TplTestExpectPages(posted, ev::Ev_MT_RestGetPublicTemplateList_Rsp,
                                ev::Ev_MT_RestGetPublicTemplateList_Fin_Rsp, {1},
                                &mt::TMTPubTemplateList::pubtemplatesimpleinfo_size);
  ASSERT_EQ(pub.size(), 1u);
  // A public entry without elements has no templatekey at all, whereas the personal one above
  // carries templateid 0.
  ExpectSameRecord(
      RecordFromText<mt::TMTPubTemplateSimpleInfo>("duration: 0 bitrate: 0 resolution: emMtVResEnd"),
      pub[0].pubtemplatesimpleinfo(0));

  // An answer without "list" is an empty list.
  Reset();
  posted = FeedXml(ev::Ev_MT_RestGetPublicTemplateList_Req, "<result/>");
  // The returned pages are of no interest here; the expectations inside the helper do the work,
  // namely exactly one post, the routed closing answer.
  TplTestExpectPages(posted, ev::Ev_MT_RestGetPublicTemplateList_Rsp, ev::Ev_MT_RestGetPublicTemplateList_Fin_Rsp, {},
                     &mt::TMTPubTemplateList::pubtemplatesimpleinfo_size);
}

// ---- Details ------------------------------------------------------------------

constexpr char kTplTestPersonalFull[] =
    "<personalTemplate>"
    "<templateId>77</templateId><name>Weekly board</name><duration>120</duration><bitrate>2048</bitrate>"
    "<closedMeeting>1</closedMeeting><meetingSafe>1</meetingSafe><password>pw-77</password>"
    "<encryptedType>2</encryptedType><encryptedKey>k-77</encryptedKey><meetingType>3</meetingType>"
    "<meetingScale>192</meetingScale><oneReforming>2</oneReforming><preSetedNumber>0512</preSetedNumber>"
    "<satellite><enable>1</enable><multicastAddr>239.1.1.1</multicastAddr><port>5000</port>"
    "<returnNum>3</returnNum></satellite>"
    "<publicMeeting>1</publicMeeting>"
    "<mixInfo><enable>1</enable><mixMode>2</mixMode><mixMemberList>"
    "<member><name>Mix1</name><account>mix1@x</account><accountType>5</accountType></member>"
    "<member><name>Mix2</name><accountType>8</accountType></member></mixMemberList></mixInfo>"
    "<speaker><name>Spk</name><account>spk@x</account><accountType>1</accountType></speaker>"
    "<admin><name>Adm</name><account>adm@x</account><accountType>9</accountType></admin>"
    "<callTimes>3</callTimes><callInterval>20</callInterval><callChase>1</callChase><initMute>1</initMute>"
    "<videoQuality>1</videoQuality><dualmode>2</dualmode><voiceInspireEnable>1</voiceInspireEnable>"
    "<voiceInspireTime>5</voiceInspireTime><cascademode>1</cascademode><cascadeUpload>1</cascadeUpload>"
    "<cascadeReturn>1</cascadeReturn><cascadeReturnPara>4</cascadeReturnPara>"
    "<record><enable>1</enable><publish>1</publish><main>0</main><doubleflow>1</doubleflow></record>"
    "<multicast><multicastAddr>239.2.2.2</multicastAddr><enable>1</enable><port>6000</port></multicast>"
    "<dualFormatList><dualFormat><video>6</video><resolution>12</resolution><frame>30</frame></dualFormat>"
    "</dualFormatList>"
    "<vmp><enable>1</enable><style>23</style><voiceHint>1</voiceHint><showMTName>1</showMTName>"
    "<vmpBrdst>1</vmpBrdst><memberList><member><name>V1</name><account>v1@x</account>"
    "<accountType>5</accountType><type>2</type><index>1</index></member></memberList></vmp>"
    "<vipList><member><name>Vip</name><account>vip@x</account><accountType>1</accountType></member></vipList>"
    "<poll><enable>1</enable><num>2</num><interval>30</interval><speaker>1</speaker><memberList>"
    "<member><name>P1</name><account>p1@x</account><accountType>5</accountType></member></memberList></poll>"
    "<callChaseMemberList><member><name>C1</name><account>c1@x</account><accountType>8</accountType></member>"
    "</callChaseMemberList>"
    "<videoformatList><videoFormat><video>5</video><resolution>12</resolution><frame>30</frame><rate>2048</rate>"
    "</videoFormat><videoFormat><video>4</video><resolution>5</resolution><frame>25</frame><rate>1024</rate>"
    "</videoFormat></videoformatList>"
    "<audioFormatList><int>11</int><int>14</int></audioFormatList>"
    "<members><member><name>A</name><account>a@x</account><accountType>1</accountType></member>"
    "<member><name>B</name><account>b@x</account><accountType>5</accountType></member></members>"
    "</personalTemplate>";

// The parsed form of the document above. Some values show a rule: presetednumber is a text, so
// '0512' keeps its leading zero; oneReforming stays the number 2; audio code 14 still adds an
// empty entry; video code 4 comes without a valid profile. The name vioceinspiretime has to be
// written this way, since text format finds fields by their exact names, and the public record
// spells it differently.
constexpr char kTplTestPersonalFullWant[] =
    "templateid: 77 name: 'Weekly board' duration: 120 bitrate: 2048"
    " closedmeeting: emClosedMeeting_Open meetingsafe: emMt_Hide password: 'pw-77'"
    " encryptedtype: emAES encryptedkey: 'k-77' meetingtype: emRestMeetingType_Mix"
    " meetingscale: 192 onereforming: 2 presetednumber: '0512'"
    " satellite { enable: true multicastaddr: '239.1.1.1' port: 5000 returnnum: 3 }"
    " publicmeeting: true"
    " mixinfo { enable: true mode: emMcuPartMix"
    "   mixmemberlist { name: 'Mix1' account: 'mix1@x' accounttype: emAddrE164 }"
    "   mixmemberlist { name: 'Mix2' accounttype: emAddrAlias } }"
    " speaker { name: 'Spk' account: 'spk@x' accounttype: emAddrNiid }"
    " admin { name: 'Adm' account: 'adm@x' accounttype: emAddrIP }"
    " calltimes: 3 callinterval: 20 callchase: true initmute: true"
    " videoquality: emRestSpeedPrecedence dualmode: emRestDual_assign voiceinspireenable: true"
    " vioceinspiretime: 5 cascademode: emRestCascade_Merge cascadeupload: true cascadereturn: true"
    " cascadereturnpara: 4"
    " record { enable: true publish: true main: false doubleflow: true }"
    " multicast { multicastAddr: '239.2.2.2' enable: true port: 6000 }"
    " dualformatlist { videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 30 }"
    " vmp { enable: true style: emMt_VMP_STYLE_3_1L_2R2X1 voicehint: true showmtname: true broadcast: true"
    "   memberlist { name: 'V1' account: 'v1@x' accounttype: emAddrE164 followtype: emVMPMmbSpeaker index: 1 } }"
    " viplist { name: 'Vip' account: 'vip@x' accounttype: emAddrNiid }"
    " poll { enable: true num: 2 interval: 30 speaker: true"
    "   memberlist { name: 'P1' account: 'p1@x' accounttype: emAddrE164 } }"
    " callchasememberlist { name: 'C1' account: 'c1@x' accounttype: emAddrAlias }"
    " videoformatlist { videoformat: emVH264 videoprofile: emBaseline resolution: emMtHD720p1280x720"
    "   frame: 30 rate: 2048 }"
    " videoformatlist { videoformat: emVH264 videoprofile: emInvalid resolution: emMtResAuto frame: 25 rate: 1024 }"
    " audioformatlist { audioformat: emAMpegAACLC aaccnnlnum: emCnNum2 }"
    " audioformatlist { }"
    " members { name: 'A' account: 'a@x' accounttype: emAddrNiid }"
    " members { name: 'B' account: 'b@x' accounttype: emAddrE164 }";

// What a personal detail without any element carries: every always-set
// field at its default, the mix settings empty.
constexpr char kTplTestPersonalEmptyWant[] =
    "templateid: 0 duration: 0 bitrate: 0 closedmeeting: emClosedMeeting_Close meetingsafe: emMt_OPEN"
    " encryptedtype: emEncryptNone meetingtype: emRestMeetingType_Public meetingscale: 0 onereforming: 0"
    " publicmeeting: false mixinfo { } calltimes: 0 callinterval: 0 callchase: false initmute: false"
    " videoquality: emRestQualityPrecedence dualmode: emRestDual_Speaker voiceinspireenable: false"
    " vioceinspiretime: 0 cascademode: emRestCascade_Simple cascadeupload: false cascadereturn: false"
    " cascadereturnpara: 0";

// Differs from the personal form in more than the key: mixMode stands directly below the root
// instead of inside mixInfo, and the samples for voiceInspireEnable and oneReforming are 2 and 3,
// which this detail reads as true.
constexpr char kTplTestPublicFull[] =
    "<publicTemplate>"
    "<templateKey>pub-key-3</templateKey><name>All hands</name><duration>90</duration><bitrate>4096</bitrate>"
    "<closedMeeting>1</closedMeeting><meetingSafe>1</meetingSafe><password>pw-3</password>"
    "<encryptedType>4</encryptedType><encryptedKey>k-3</encryptedKey><meetingType>2</meetingType>"
    "<satellite><enable>1</enable><multicastAddr>239.3.3.3</multicastAddr><port>5002</port>"
    "<returnNum>2</returnNum></satellite>"
    "<publicMeeting>1</publicMeeting><mixMode>2</mixMode><callTimes>5</callTimes><callInterval>10</callInterval>"
    "<initMute>1</initMute><videoQuality>1</videoQuality><dualmode>1</dualmode>"
    "<voiceInspireEnable>2</voiceInspireEnable><voiceInspireTime>7</voiceInspireTime>"
    "<meetingScale>64</meetingScale><oneReforming>3</oneReforming><cascademode>1</cascademode>"
    "<cascadeUpload>1</cascadeUpload><cascadeReturn>1</cascadeReturn><cascadeReturnPara>6</cascadeReturnPara>"
    "<record><enable>1</enable><publish>0</publish><main>1</main><doubleflow>0</doubleflow></record>"
    "<multicast><multicastAddr>239.4.4.4</multicastAddr><enable>1</enable><port>6002</port></multicast>"
    "<dualFormatList><dualFormat><video>6</video><resolution>12</resolution><frame>15</frame></dualFormat>"
    "</dualFormatList>"
    "<videoformatList><videoFormat><video>5</video><resolution>5</resolution><frame>60</frame><rate>4096</rate>"
    "</videoFormat></videoformatList>"
    "<audioFormatList><int>11</int></audioFormatList>"
    // Not read in a public detail.
    "<vmp><enable>1</enable></vmp><poll><enable>1</enable></poll><speaker><name>S</name></speaker>"
    "<members><member><name>A</name></member></members><mixInfo><enable>1</enable></mixInfo>"
    "</publicTemplate>";

// Has no vmp, poll, speaker, members or mix members: if the public parser began to read one of
// those elements, the comparison would fail. The field here is voiceinspiretime, and onereforming
// is a bool, unlike in the personal record.
constexpr char kTplTestPublicFullWant[] =
    "templatekey: 'pub-key-3' name: 'All hands' duration: 90 bitrate: 4096"
    " closedmeeting: emClosedMeeting_Open meetingsafe: emMt_Hide password: 'pw-3'"
    " encryptedtype: emSM4 encryptedkey: 'k-3' meetingtype: emRestMeetingType_Sfu"
    " satellite { enable: true multicastaddr: '239.3.3.3' port: 5002 returnnum: 2 }"
    " publicmeeting: true mixmode: emMcuPartMix calltimes: 5 callinterval: 10 initmute: true"
    " videoquality: emRestSpeedPrecedence dualmode: emRestDual_any voiceinspireenable: true"
    " voiceinspiretime: 7 meetingscale: 64 onereforming: true cascademode: emRestCascade_Merge"
    " cascadeupload: true cascadereturn: true cascadereturnpara: 6"
    " record { enable: true publish: false main: true doubleflow: false }"
    " multicast { multicastAddr: '239.4.4.4' enable: true port: 6002 }"
    " dualformatlist { videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 15 }"
    " videoformatlist { videoformat: emVH264 videoprofile: emBaseline resolution: emMtResAuto frame: 60 rate: 4096 }"
    " audioformatlist { audioformat: emAMpegAACLC aaccnnlnum: emCnNum2 }";

// A missing mixMode gives emMcuWholeMix, while an empty mixMode element gives emMcuNoMix (see
// DetailRules), so absent and empty are different inputs here. There is no templatekey, because a
// missing text stays unset.
constexpr char kTplTestPublicEmptyWant[] =
    "duration: 0 bitrate: 0 closedmeeting: emClosedMeeting_Close meetingsafe: emMt_OPEN"
    " encryptedtype: emEncryptNone meetingtype: emRestMeetingType_Public publicmeeting: false"
    " mixmode: emMcuWholeMix calltimes: 0 callinterval: 0 initmute: false videoquality: emRestQualityPrecedence"
    " dualmode: emRestDual_Speaker voiceinspireenable: false voiceinspiretime: 0 meetingscale: 0"
    " onereforming: false cascademode: emRestCascade_Simple cascadeupload: false cascadereturn: false"
    " cascadereturnpara: 0";

// The one detail answer: along the route, success first, then the record.
template <class Info>
Info TplTestDetail(const std::vector<PostedMsg>& posted, const char* answer) {
  // A second post fails the test but does not stop the helper; it goes on with the first one. With
  // no post at all there is nothing to index, so the next line returns an empty record, which then
  // also fails the caller's comparison.
  EXPECT_EQ(posted.size(), 1u);
  if (posted.empty()) return {};
  EXPECT_EQ(posted[0].name, answer);
  PlatformTemplateTest::ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].BodyCount(), 2u);
  TplTestExpectSuccessFirst(posted[0]);
  const Info* info = posted[0].Body<Info>(1);
  EXPECT_NE(info, nullptr);
  // The null case was reported on the line above; returning an empty record avoids the dereference
  // and lets the caller go on.
  return info != nullptr ? *info : Info{};
}

// Compares the complete record at once, so a field that is missing, wrong or unexpectedly set
// shows up as a difference.
TEST_F(PlatformTemplateTest, PersonalDetailEveryField) {
  const auto posted = FeedXml(ev::Ev_MT_RestGetPersonalTemplateByID_Req, kTplTestPersonalFull);
  ExpectSameRecord(RecordFromText<mt::TMTPerTemplateInfo>(kTplTestPersonalFullWant),
                     TplTestDetail<mt::TMTPerTemplateInfo>(posted, ev::Ev_MT_RestGetPersonalTemplateByID_Rsp));
}

TEST_F(PlatformTemplateTest, PublicDetailEveryField) {
  // The capture has to run before the answer is fed, because the log lines checked below are
  // written while the parser works.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/platform_template_public.log", {{kRestModule, "rest"}});
  const auto posted = FeedXml(ev::Ev_MT_RestGetPublicTemplateByID_Req, kTplTestPublicFull);
  ExpectSameRecord(RecordFromText<mt::TMTPubTemplateInfo>(kTplTestPublicFullWant),
                     TplTestDetail<mt::TMTPubTemplateInfo>(posted, ev::Ev_MT_RestGetPublicTemplateByID_Rsp));
  log.Stop();
  // Found or not found is checked for both lines, here and in the next test: with the element the
  // value is logged, without it the notice about the missing key, and not the two together.
  EXPECT_NE(log.Text().find("mixMode = 2"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("No mixMode Key in public!!!"), std::string::npos);
  // The elements that a public detail does not read are no error either.
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(PlatformTemplateTest, PublicDetailWithoutMixMode) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/platform_template_nomix.log", {{kRestModule, "rest"}});
  const auto posted = FeedXml(ev::Ev_MT_RestGetPublicTemplateByID_Req, "<publicTemplate/>");
  // The expected record holds emMcuWholeMix as the mix mode; this is the value that goes with the
  // "No mixMode Key" notice.
  ExpectSameRecord(RecordFromText<mt::TMTPubTemplateInfo>(kTplTestPublicEmptyWant),
                     TplTestDetail<mt::TMTPubTemplateInfo>(posted, ev::Ev_MT_RestGetPublicTemplateByID_Rsp));
  log.Stop();
  EXPECT_NE(log.Text().find("No mixMode Key in public!!!"), std::string::npos) << log.Text();
  // The notice itself does not contain "mixMode = ", so this search cannot match it by accident.
  EXPECT_EQ(log.Text().find("mixMode = "), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// One element at a time: each detail reads it by its own rule, and nothing
// else of the record changes.
TEST_F(PlatformTemplateTest, DetailRules) {
  // An empty personal or pub text means that this detail stays as it is without the element,
  // either because it does not read the element or because the value changes nothing.
  struct Case {
    const char* xml;
    const char* personal;  // merged into the empty personal detail
    const char* pub;       // merged into the empty public detail
  };
  // The first row checks the two base records themselves. The same input can differ by detail:
  // voiceInspireEnable 2 is false for personal and true for public; oneReforming 2 is kept as 2 in
  // one and becomes true in the other. A duration of " -3x" reads as -3 up to the x, and in 32
  // unsigned bits that is 4294967296 - 3 = 4294967293. An empty vipList adds nothing, but a
  // members list with one empty member adds an entry with emAddrIP.
  const Case cases[] = {
      {"", "", ""},
      {"<closedMeeting>7</closedMeeting>", "closedmeeting: emClosedMeeting_Close",
       "closedmeeting: emClosedMeeting_Close"},
      {"<closedMeeting>1</closedMeeting>", "closedmeeting: emClosedMeeting_Open", "closedmeeting: emClosedMeeting_Open"},
      {"<meetingSafe>1</meetingSafe>", "meetingsafe: emMt_Hide", "meetingsafe: emMt_Hide"},
      {"<meetingSafe>0</meetingSafe>", "meetingsafe: emMt_OPEN", "meetingsafe: emMt_OPEN"},
      {"<meetingSafe>2</meetingSafe>", "meetingsafe: emMt_OPEN", "meetingsafe: emMt_OPEN"},
      {"<voiceInspireEnable>2</voiceInspireEnable>", "voiceinspireenable: false", "voiceinspireenable: true"},
      {"<voiceInspireEnable>1</voiceInspireEnable>", "voiceinspireenable: true", "voiceinspireenable: true"},
      {"<voiceInspireTime>9</voiceInspireTime>", "vioceinspiretime: 9", "voiceinspiretime: 9"},
      {"<oneReforming>2</oneReforming>", "onereforming: 2", "onereforming: true"},
      {"<oneReforming>0</oneReforming>", "onereforming: 0", "onereforming: false"},
      {"<videoQuality>1</videoQuality>", "videoquality: emRestSpeedPrecedence", "videoquality: emRestSpeedPrecedence"},
      {"<videoQuality>2</videoQuality>", "videoquality: emRestQualityPrecedence",
       "videoquality: emRestQualityPrecedence"},
      {"<encryptedType>10</encryptedType>", "encryptedtype: emAuto", "encryptedtype: emAuto"},
      {"<encryptedType>9</encryptedType>", "encryptedtype: emEncryptNone", "encryptedtype: emEncryptNone"},
      {"<meetingType>5</meetingType>", "meetingtype: emRestMeetingType_Public", "meetingtype: emRestMeetingType_Public"},
      {"<dualmode>3</dualmode>", "dualmode: emRestDual_Speaker", "dualmode: emRestDual_Speaker"},
      {"<cascademode>2</cascademode>", "cascademode: emRestCascade_Simple", "cascademode: emRestCascade_Simple"},
      {"<callChase>2</callChase><initMute>2</initMute><publicMeeting>2</publicMeeting>", "initmute: false",
       "initmute: false"},
      {"<duration> -3x</duration>", "duration: 4294967293", "duration: 4294967293"},
      {"<bitrate>abc</bitrate><name></name><password/>", "", ""},
      {"<satellite/>", "satellite { enable: false port: 0 returnnum: 0 }",
       "satellite { enable: false port: 0 returnnum: 0 }"},
      {"<record/>", "record { enable: false publish: false main: false doubleflow: false }",
       "record { enable: false publish: false main: false doubleflow: false }"},
      {"<multicast/>", "multicast { enable: false port: 0 }", "multicast { enable: false port: 0 }"},
      {"<mixInfo/>", "mixinfo { enable: false mode: emMcuNoMix }", ""},
      {"<mixMode/>", "", "mixmode: emMcuNoMix"},
      {"<mixMode>5</mixMode>", "", "mixmode: emMcuSmartMix"},
      {"<mixMode>6</mixMode>", "", "mixmode: emMcuNoMix"},
      {"<vmp><style>9</style></vmp><poll/>",
       "vmp { enable: false style: emInvalid_Style voicehint: false showmtname: false broadcast: false }"
       " poll { enable: false num: 0 interval: 0 speaker: false }",
       ""},
      {"<speaker/><admin><accountType>8</accountType></admin>",
       "speaker { accounttype: emAddrIP } admin { accounttype: emAddrAlias }", ""},
      {"<vipList/><members><member/></members>", "members { accounttype: emAddrIP }", ""},
      {"<dualFormatList><dualFormat><video>6</video><resolution>12</resolution></dualFormat></dualFormatList>",
       "dualformatlist { videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 0 }",
       "dualformatlist { videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 0 }"},
      {"<audioFormatList><int>14</int><int>11</int></audioFormatList>",
       "audioformatlist { } audioformatlist { audioformat: emAMpegAACLC aaccnnlnum: emCnNum2 }",
       "audioformatlist { } audioformatlist { audioformat: emAMpegAACLC aaccnnlnum: emCnNum2 }"},
      {"<templateId>12</templateId><templateKey>tk</templateKey>", "templateid: 12", "templatekey: 'tk'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // The same fragment goes into both kinds of document, so a row shows side by side how the two
    // details treat it.
    const std::string personalXml = std::string("<personalTemplate>") + c.xml + "</personalTemplate>";
    const std::string publicXml = std::string("<publicTemplate>") + c.xml + "</publicTemplate>";
    auto personal = RecordFromText<mt::TMTPerTemplateInfo>(kTplTestPersonalEmptyWant);
    // Merging overwrites single fields that the base has already set, fills nested records such as
    // mixinfo, and appends to lists. The EXPECT matters: a misspelt field in a row fails here and
    // is not taken for a parser difference.
    EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(c.personal, &personal));
    auto pub = RecordFromText<mt::TMTPubTemplateInfo>(kTplTestPublicEmptyWant);
    EXPECT_TRUE(google::protobuf::TextFormat::MergeFromString(c.pub, &pub));

    Reset();
    ExpectSameRecord(personal, TplTestDetail<mt::TMTPerTemplateInfo>(
                                     FeedXml(ev::Ev_MT_RestGetPersonalTemplateByID_Req, personalXml),
                                     ev::Ev_MT_RestGetPersonalTemplateByID_Rsp));
    // TplTestDetail wants exactly one post, so the personal answer has to be cleared before the
    // public one is fed.
    Reset();
    ExpectSameRecord(pub, TplTestDetail<mt::TMTPubTemplateInfo>(
                                FeedXml(ev::Ev_MT_RestGetPublicTemplateByID_Req, publicXml),
                                ev::Ev_MT_RestGetPublicTemplateByID_Rsp));
  }
}

// An answer too large for the bus becomes the 10000 answer on the same
// route; a list still ends with its closing answer.
TEST_F(PlatformTemplateTest, OversizeAnswers) {
  // 400 names of 250 letters plus a number of one to three digits come to more than 100000 bytes,
  // well above the 65535 that an encoded message may have.
  std::string members;
  for (int i = 0; i < 400; ++i) {
    members += "<member><name>" + std::string(250, 'n') + std::to_string(i) + "</name><accountType>1</accountType>"
               "</member>";
  }
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/platform_template_oversize.log");
  // The error lines are compared exactly below, which needs a running capture, so the test stops
  // here without one.
  ASSERT_TRUE(errors.started());
  (void)mtLogRegModule(kRestModule, "rest", 0);  // a test run alone has no service that registered it
  auto posted = FeedXml(ev::Ev_MT_RestGetPersonalTemplateByID_Req,
                        "<personalTemplate><templateId>5</templateId><members>" + members + "</members>"
                        "</personalTemplate>");
  // There is one post and not two: the 10000 answer takes the place of the detail that could not
  // be encoded.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetPersonalTemplateByID_Rsp);
  ExpectRouted(posted[0]);
  // ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  // Just the error record is left; neither the id 5 nor any other part of the detail is sent with
  // it.
  EXPECT_EQ(posted[0].BodyCount(), 1u);
  // NewLines gives what was added since the call before: the second check below expects the list's
  // line alone, although this line was logged first. The blank before the line break belongs to
  // the logged text.
  EXPECT_EQ(errors.NewLines(kRestModule),
            "MDL_REST [PostToDispatch] msg encode failed, msg=Ev_MT_RestGetPersonalTemplateByID_Rsp \n");

  Reset();
  // Both entries fit into one page of four, so the small template with id 2 is lost together with
  // the large one. What remains is one 10000 answer for the page and the closing answer.
  posted = FeedXml(ev::Ev_MT_RestGetPersonalTemplateList_Req,
                   "<result><list><personalTemplate><members>" + members + "</members></personalTemplate>"
                   "<personalTemplate><templateId>2</templateId></personalTemplate></list></result>");
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetPersonalTemplateList_Rsp);
  ExpectRouted(posted[0]);
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  // The closing answer has to come after a failed page too, since it is what tells the requester
  // that the list has ended.
  EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetPersonalTemplateList_Fin_Rsp);
  ExpectRouted(posted[1]);
  EXPECT_EQ(errors.NewLines(kRestModule),
            "MDL_REST [PostToDispatch] msg encode failed, msg=Ev_MT_RestGetPersonalTemplateList_Rsp \n");
}

// ---- Changes ------------------------------------------------------------------

struct TplTestChangeRow {
  // The request whose answer is fed; the other two names are what has to be posted for it.
  const char* request;
  // Posted first and without a route, and just when the change succeeded.
  const char* ntf;
  // Posted last, along the route, on success and on failure alike.
  const char* rsp;
  // Selects the id element and its body type: templateId as a TU32 when true, templateKey as a
  // TString when false.
  bool personal;
};

// Both change tests run over this table, so a new row is covered by the success, failure and
// missing-id checks at once. The row's flag has to fit its request, because it also decides which
// id element is put into the fed answer.
constexpr TplTestChangeRow kTplTestChangeRows[] = {
    {ev::Ev_MT_RestAddPersonalTemplate_Req, ev::Ev_MT_RestAddPersonalTemplate_Ntf,
     ev::Ev_MT_RestAddPersonalTemplate_Rsp, true},
    {ev::Ev_MT_RestUpdatePersonalTemplate_Req, ev::Ev_MT_RestUpdatePersonalTemplate_Ntf,
     ev::Ev_MT_RestUpdatePersonalTemplate_Rsp, true},
    {ev::Ev_MT_RestDelPersonalTemplate_Req, ev::Ev_MT_RestDelPersonalTemplate_Ntf,
     ev::Ev_MT_RestDelPersonalTemplate_Rsp, true},
    {ev::Ev_MT_RestAddPublicTemplate_Req, ev::Ev_MT_RestAddPublicTemplate_Ntf, ev::Ev_MT_RestAddPublicTemplate_Rsp,
     false},
    {ev::Ev_MT_RestUpdatePublicTemplate_Req, ev::Ev_MT_RestUpdatePublicTemplate_Ntf,
     ev::Ev_MT_RestUpdatePublicTemplate_Rsp, false},
    {ev::Ev_MT_RestDelPublicTemplate_Req, ev::Ev_MT_RestDelPublicTemplate_Ntf, ev::Ev_MT_RestDelPublicTemplate_Rsp,
     false},
};

// The id body of a change answer: TU32 for personal templates, TString for
// public ones, compared with its text form.
void TplTestExpectId(const PostedMsg& msg, uint32_t index, bool personal, const std::string& want) {
  // The two body types have nothing in common that could be read the same way, hence the two
  // branches. The index differs by message: 0 in a notification, 1 in a response, where the error
  // record comes first.
  if (personal) {
    const mt::TU32* id = msg.Body<mt::TU32>(index);
    ASSERT_NE(id, nullptr) << msg.name;
    PlatformAnswerTest::ExpectSameRecord(PlatformAnswerTest::RecordFromText<mt::TU32>(want), *id);
  } else {
    const mt::TString* key = msg.Body<mt::TString>(index);
    ASSERT_NE(key, nullptr) << msg.name;
    PlatformAnswerTest::ExpectSameRecord(PlatformAnswerTest::RecordFromText<mt::TString>(want), *key);
  }
}

// Runs the success texts below against each row of the table and checks the number of posts, their
// order, their routing and their bodies.
TEST_F(PlatformTemplateTest, ChangeAnswers) {
  struct Case {
    const char* success;  // the element, empty: none
    bool done;
  };
  // Success is the exact text "true": "True" and "TRUE" count as failure, and so does a missing
  // element. When the element appears twice the first one decides, so false followed by true is a
  // failure.
  const Case cases[] = {
      {"<success>true</success>", true},
      {"<success>True</success>", false},
      {"<success>false</success>", false},
      {"<success>yes</success>", false},
      {"<success>TRUE</success>", false},
      {"<success>false</success><success>true</success>", false},
      {"", false},
  };
  for (const TplTestChangeRow& row : kTplTestChangeRows) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row.request) + " " + c.success);
      // The id is in the answer in the failure cases as well, because the response is expected to
      // carry it back either way.
      const std::string body = std::string("<result>") + c.success +
                               (row.personal ? "<templateId>42</templateId>" : "<templateKey>key-9</templateKey>") +
                               "</result>";
      const std::string want = row.personal ? "value: 42" : "value: 'key-9'";
      Reset();
      const auto posted = FeedXml(row.request, body);
      // A wrong row is reported and the other rows still run.
      EXPECT_EQ(posted.size(), c.done ? 2u : 1u);
      if (posted.size() != (c.done ? 2u : 1u)) continue;
      // On success the notification comes before the response. It has the id as its sole body,
      // without an error record.
      if (c.done) {
        EXPECT_EQ(posted[0].name, row.ntf);
        ExpectUnrouted(posted[0]);
        EXPECT_EQ(posted[0].BodyCount(), 1u);
        TplTestExpectId(posted[0], 0, row.personal, want);
      }
      // With one post or two, the response is the last one, so the checks from here on serve both
      // outcomes.
      const PostedMsg& rsp = posted.back();
      EXPECT_EQ(rsp.name, row.rsp);
      ExpectRouted(rsp);
      EXPECT_EQ(rsp.BodyCount(), 2u);
      EXPECT_NE(rsp.Error(), nullptr);
      // Skips to the next case, as the comparison below dereferences the record.
      if (rsp.Error() == nullptr) continue;
      // A failed change is reported as 10000 without a more specific code, since the fed answer
      // holds none.
      ExpectSameRecord(RecordFromText<mt::TRestErrorInfo>(c.done ? "errorid: 1000" : "errorid: 10000"), *rsp.Error());
      TplTestExpectId(rsp, 1, row.personal, want);
    }
  }
}

// Without the id: a personal answer still carries its TU32 (0), a public one
// an empty TString.
TEST_F(PlatformTemplateTest, ChangeAnswersWithoutId) {
  for (const TplTestChangeRow& row : kTplTestChangeRows) {
    SCOPED_TRACE(row.request);
    Reset();
    // One body serves both kinds of row: it has no templateId for the personal ones and an empty
    // templateKey for the public ones. The change itself succeeded, so a missing id does not
    // suppress the notification.
    const auto posted = FeedXml(row.request, "<result><success>true</success><templateKey/></result>");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, row.ntf);
    ExpectUnrouted(posted[0]);
    // The expected texts differ in presence: "value: 0" is a field that was set to 0, while the
    // empty text is a TString whose value was not set at all.
    TplTestExpectId(posted[0], 0, row.personal, row.personal ? "value: 0" : "");
    EXPECT_EQ(posted[1].name, row.rsp);
    ExpectRouted(posted[1]);
    TplTestExpectId(posted[1], 1, row.personal, row.personal ? "value: 0" : "");
  }
}

}  // namespace platform_template_test
