// The platform API's template answers: the sub-record readers on parsed
// elements, and the ten parsers fed through ApiCallBack_ as 200 answers.

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <string>
#include <vector>

#include "enum.pb.h"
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

class PlatformTemplateTest : public PlatformAnswerTest {
 protected:
  std::vector<PostedMsg> FeedXml(const char* event, const std::string& xml) {
    Feed(MakeParam(event), 200, xml);
    return Posted();
  }
};

// A record from its text form (the expected values of a case).
template <class Record>
Record TplTestRecord(const std::string& text) {
  Record record;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &record)) << text;
  return record;
}

template <class Record>
void TplTestExpectEqual(const Record& want, const Record& got) {
  std::string diff;
  google::protobuf::util::MessageDifferencer differ;
  differ.ReportDifferencesToString(&diff);
  EXPECT_TRUE(differ.Compare(want, got)) << diff << "got: " << got.ShortDebugString();
}

// A reader applied to the root of xml.
template <class Record>
Record TplTestRead(void (*read)(const wbXmlElement*, Record&), const std::string& xml) {
  XmlDoc doc(xml);
  EXPECT_NE(doc.root, nullptr) << xml;
  Record record;
  if (doc.root != nullptr) read(doc.root, record);
  return record;
}

// A success page: errorid 1000 alone, then the list.
void TplTestExpectSuccessFirst(const PostedMsg& msg) {
  const mt::TRestErrorInfo* info = msg.Error();
  ASSERT_NE(info, nullptr) << msg.name;
  TplTestExpectEqual(TplTestRecord<mt::TRestErrorInfo>("errorid: 1000"), *info);
}

// ---- Sub-records --------------------------------------------------------------

TEST_F(PlatformTemplateTest, MemberAccountTypes) {
  struct Case {
    const char* xml;
    const char* want;
  };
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
    TplTestExpectEqual(TplTestRecord<mt::TMTTemplateMember>(c.want), TplTestRead(RestReadTemplateMember, c.xml));
  }
}

TEST_F(PlatformTemplateTest, VideoAudioAndDualFormats) {
  struct VideoCase {
    const char* xml;
    const char* want;
  };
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
    TplTestExpectEqual(TplTestRecord<mt::TMTVideoFormatList>(c.want), TplTestRead(RestReadTemplateVideoFormat, c.xml));
  }

  TplTestExpectEqual(TplTestRecord<mt::TMTAudioFormatList>("audioformat: emAMpegAACLC aaccnnlnum: emCnNum2"),
                     TplTestRead(RestReadTemplateAudioFormat, "<int>11</int>"));
  TplTestExpectEqual(TplTestRecord<mt::TMTAudioFormatList>(""), TplTestRead(RestReadTemplateAudioFormat, "<int>14</int>"));
  TplTestExpectEqual(TplTestRecord<mt::TMTAudioFormatList>(""), TplTestRead(RestReadTemplateAudioFormat, "<int/>"));

  TplTestExpectEqual(
      TplTestRecord<mt::TMTDualFormatList>("videoformat: emVH265 resolution: emMtHD720p1280x720 frame: 25"),
      TplTestRead(RestReadTemplateDualFormat,
                  "<dualFormat><video>6</video><resolution>12</resolution><frame>25</frame></dualFormat>"));
  TplTestExpectEqual(TplTestRecord<mt::TMTDualFormatList>("videoformat: emVEnd resolution: emMtVResEnd frame: 0"),
                     TplTestRead(RestReadTemplateDualFormat, "<dualFormat/>"));
}

TEST_F(PlatformTemplateTest, SatelliteRecordMulticastMix) {
  // B1 is true for 1 only; B (the mix's enable) for anything but 0.
  TplTestExpectEqual(
      TplTestRecord<mt::TMTTemplateSatellite>("enable: true multicastaddr: '239.0.0.9' port: 5004 returnnum: 3"),
      TplTestRead(RestReadTemplateSatellite,
                  "<satellite><enable>1</enable><multicastAddr>239.0.0.9</multicastAddr><port>5004</port>"
                  "<returnNum>3</returnNum></satellite>"));
  TplTestExpectEqual(TplTestRecord<mt::TMTTemplateSatellite>("enable: false port: 0 returnnum: 0"),
                     TplTestRead(RestReadTemplateSatellite, "<satellite><enable>2</enable></satellite>"));
  TplTestExpectEqual(
      TplTestRecord<mt::TMTTemplateRecord>("enable: true publish: false main: true doubleflow: false"),
      TplTestRead(RestReadTemplateRecord,
                  "<record><enable>1</enable><publish>2</publish><main> 1</main><doubleflow>x</doubleflow></record>"));
  TplTestExpectEqual(
      TplTestRecord<mt::TMTTemplateMultiCast>("multicastAddr: '224.1.2.3' enable: true port: 7000"),
      TplTestRead(RestReadTemplateMulticast,
                  "<multicast><multicastAddr>224.1.2.3</multicastAddr><enable>1</enable><port>7000</port></multicast>"));
  TplTestExpectEqual(TplTestRecord<mt::TMTTemplateMultiCast>("enable: false port: 0"),
                     TplTestRead(RestReadTemplateMulticast, "<multicast/>"));
  TplTestExpectEqual(
      TplTestRecord<mt::TMTGetMixInfo>("enable: true mode: emMcuPartMix"
                                       " mixmemberlist { name: 'A' accounttype: emAddrE164 }"
                                       " mixmemberlist { account: 'b' accounttype: emAddrNiid }"),
      TplTestRead(RestReadTemplateMix,
                  "<mixInfo><enable>2</enable><mixMode>2</mixMode><mixMemberList>"
                  "<member><name>A</name><accountType>5</accountType></member><other/>"
                  "<member><account>b</account><accountType>1</accountType></member>"
                  "</mixMemberList><member><name>outside</name></member></mixInfo>"));
  // A mode the enumeration does not define reads as 0.
  TplTestExpectEqual(TplTestRecord<mt::TMTGetMixInfo>("enable: false mode: emMcuNoMix"),
                     TplTestRead(RestReadTemplateMix, "<mixInfo><enable>0</enable><mixMode>9</mixMode></mixInfo>"));
}

TEST_F(PlatformTemplateTest, CompositionStyles) {
  struct Case {
    const char* style;
    const char* want;
  };
  const Case cases[] = {
      {"<style>23</style>", "emMt_VMP_STYLE_3_1L_2R2X1"},
      {"<style>9</style>", "emInvalid_Style"},
      {"<style>64</style>", "emInvalid_Style"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const auto vmp = TplTestRead(RestReadTemplateVmp, std::string("<vmp>") + c.style + "</vmp>");
    TplTestExpectEqual(TplTestRecord<mt::TMTTemplateVmp>(std::string("enable: false voicehint: false showmtname: false"
                                                                     " broadcast: false style: ") +
                                                         c.want),
                       vmp);
  }
}

TEST_F(PlatformTemplateTest, CompositionAndPollMembers) {
  TplTestExpectEqual(
      TplTestRecord<mt::TMTTemplateVmp>(
          "enable: true style: emMt_VMP_STYLE_3_1L_2R2X1 voicehint: true showmtname: true broadcast: true"
          " memberlist { name: 'V1' account: 'v1@x' accounttype: emAddrAlias followtype: emVMPMmbSpeaker index: 2 }"
          " memberlist { accounttype: emAddrIP followtype: emVmpMmbType_NULL index: 0 }"),
      TplTestRead(RestReadTemplateVmp,
                  "<vmp><enable>1</enable><style>23</style><voiceHint>1</voiceHint><showMTName>1</showMTName>"
                  "<vmpBrdst>1</vmpBrdst><memberList>"
                  "<member><name>V1</name><account>v1@x</account><accountType>8</accountType><type>2</type>"
                  "<index>2</index><poll><num>1</num></poll></member>"
                  "<member><type>12</type></member></memberList></vmp>"));
  TplTestExpectEqual(
      TplTestRecord<mt::TMTTemplatePoll>("enable: true num: 3 interval: 15 speaker: false"
                                         " memberlist { name: 'P1' accounttype: emAddrE164 }"
                                         " memberlist { name: 'P2' accounttype: emAddrIP }"),
      TplTestRead(RestReadTemplatePoll,
                  "<poll><enable>1</enable><num>3</num><interval>15</interval><speaker>2</speaker><memberList>"
                  "<member><name>P1</name><accountType>5</accountType></member>"
                  "<member><name>P2</name><accountType>9</accountType></member></memberList></poll>"));
  TplTestExpectEqual(TplTestRecord<mt::TMTTemplatePoll>("enable: false num: 0 interval: 0 speaker: false"),
                     TplTestRead(RestReadTemplatePoll, "<poll><member><name>not in a list</name></member></poll>"));
}

}  // namespace platform_template_test
