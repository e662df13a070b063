// Malformed received bodies: a body that cannot be read (not JSON, nested too
// deep, a root or "data" that is not an object) is refused (parse false,
// record untouched) and never crashes; a member of another JSON type counts
// as absent, as a null member does, and is named in a warning line.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "body_codec.h"
#include "rtcadapter/rtcbodies.h"

namespace {

std::string Wrap(const std::string& data) { return "{\"callid\":\"c\",\"msgid\":\"m\",\"data\":" + data + "}"; }

struct MalformedCase {
  const char* name;
  std::function<bool()> parse;  // true when the body was accepted
};

// Parses text into a fresh record; a refused parse must leave the record as
// it was (its built text unchanged).
template <class R>
MalformedCase Refused(const char* name, const std::string& text) {
  return {name, [text] {
            R rec{};
            std::string before;
            RtcBuildBody(rec, TMsgHeader{}, before);
            const bool ok = RtcParseBody(text, rec);
            std::string after;
            RtcBuildBody(rec, TMsgHeader{}, after);
            if (!ok) {
              EXPECT_EQ(before, after) << "record changed by a refused parse: " << text;
            }
            return ok;
          }};
}


struct MistypedCase {
  const char* key;       // the member the warning line names
  std::string mistyped;  // "data" with that member of another type
  std::string without;   // the same "data" without it
  std::function<std::string(const std::string&)> read;  // built text of the record read; "refused"
};

template <class R>
MistypedCase Mistyped(const char* key, const std::string& mistyped, const std::string& without) {
  return {key, mistyped, without, [](const std::string& text) {
            R rec{};
            if (!RtcParseBody(text, rec)) return std::string("refused");
            std::string built;
            RtcBuildBody(rec, TMsgHeader{}, built);
            return built;
          }};
}

}  // namespace

// The adapter's log lines, saved while a test runs (no adapter is started).
// A named namespace: the fixture is the base of the tests' classes, and a
// file-local base is flagged once the file is compiled inside a unity batch
// (-Wsubobject-linkage).
namespace bodyfaulttest {

class BodyFaultLog : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_tRtcAdapter.tCfg.LogCallBack;
    g_tRtcAdapter.tCfg.LogCallBack = &adaptertest::SavedLog::Callback;
  }
  void TearDown() override { g_tRtcAdapter.tCfg.LogCallBack = saved_; }

 private:
  PFRtcAdapterLogCallBack saved_ = nullptr;
};

}  // namespace bodyfaulttest

using bodyfaulttest::BodyFaultLog;

TEST(BodyFault, TextsThatAreNotAMessageBodyAreRefused) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string oversized = Wrap("{\"caller\":\"" + std::string(1024 * 1024, 'x') + "\"}");
  const char* texts[] = {
      "",
      "not json",
      "{\"data\":{\"caller\":\"a\"",  // cut short
      "[1,2,3]",                      // root of another type
      "\"text\"",
      "42",
      "null",
  };
  for (const char* t : texts) {
    TRtcCallParam p{};
    std::strcpy(p.m_achCaller, "keep");
    EXPECT_FALSE(RtcParseBody(t, p)) << t;
    EXPECT_STREQ(p.m_achCaller, "keep") << t;
  }
  for (const std::string& t : {Wrap("\"str\""), Wrap("[1]"), Wrap("5"), Wrap("true"), Wrap(deep), oversized}) {
    TRtcCallParam p{};
    std::strcpy(p.m_achCaller, "keep");
    EXPECT_FALSE(RtcParseBody(t, p)) << t.substr(0, 80);
    EXPECT_STREQ(p.m_achCaller, "keep");
  }
}

// Members of another JSON type, at any depth (scalars, nested objects,
// lists and their elements): the field keeps its value, one warning line
// names the member, and the rest of the body is read. Each case reads as the
// same body without that member (an element as an empty object).
TEST_F(BodyFaultLog, MembersOfAnotherTypeKeepTheirFieldAndTheBodyIsRead) {
  const MistypedCase cases[] = {
      // registration and call bodies
      Mistyped<TRtcCallParam>("vendor", R"({"caller":"x","vendor":"v"})", R"({"caller":"x"})"),
      Mistyped<TRtcCallParam>("custom", R"({"caller":"x","custom":{"type":"t"}})", R"({"caller":"x"})"),
      Mistyped<TRtcCallParam>("custom[]", R"({"custom":[1,{"type":"t"}]})", R"({"custom":[{},{"type":"t"}]})"),
      Mistyped<TRtcCallParam>("mediacap", R"({"caller":"x","mediacap":1})", R"({"caller":"x"})"),
      Mistyped<TRtcCallParam>("video", R"({"mediacap":{"video":{},"audio":[{"payload":"PCMA"}]}})",
                              R"({"mediacap":{"audio":[{"payload":"PCMA"}]}})"),
      Mistyped<TRtcCallParam>("cap", R"({"mediacap":{"video":[{"cap":"c"}]}})", R"({"mediacap":{"video":[{}]}})"),
      Mistyped<TRtcCallParam>("audio", R"({"mediacap":{"audio":[]}})", R"({"mediacap":{}})"),
      Mistyped<TRtcCallParam>("term_set", R"({"term_set":[],"caller":"x"})", R"({"caller":"x"})"),
      Mistyped<TRtcCallParam>("caller", R"({"caller":5,"forward_count":3})", R"({"forward_count":3})"),
      Mistyped<TRtcCallParam>("forward_count", R"({"forward_count":"7","caller":"a"})", R"({"caller":"a"})"),
      Mistyped<TRtcCallParam>("call_priority", R"({"call_priority":true,"caller":"a"})", R"({"caller":"a"})"),
      Mistyped<TRtcCallParam>("mix", R"({"mix":1,"caller":"a"})", R"({"caller":"a"})"),
      Mistyped<TRtcCallParam>("meeting_type", R"({"meeting_type":3,"caller":"a"})", R"({"caller":"a"})"),
      Mistyped<TRtcCallParam>("caller", R"({"caller":{"a":1},"callee":"b"})", R"({"callee":"b"})"),
      Mistyped<TRtcRegReqExt>("regname", R"({"regname":{"name":"n"},"expires":60})", R"({"expires":60})"),
      Mistyped<TRtcRegReqExt>("regaddr[]", R"({"regaddr":["1.2.3.4"]})", R"({"regaddr":[{}]})"),
      Mistyped<TRtcRegReqExt>("auth", R"({"auth":"digest","userid":"u"})", R"({"userid":"u"})"),
      Mistyped<TRtcRegRsp>("auth", R"({"reason":"Need Auth","auth":[]})", R"({"reason":"Need Auth"})"),
      Mistyped<TRtcUnRegMsg>("reason", R"({"reason":[1],"callid":"c"})", R"({"callid":"c"})"),
      Mistyped<TRtcRedirect>("redirect_addr", R"({"redirect_addr":"1.2.3.4"})", "{}"),
      Mistyped<TRtcRedirect>("port", R"({"redirect_addr":{"ip":"1.2.3.4","port":"80"}})",
                             R"({"redirect_addr":{"ip":"1.2.3.4"}})"),
      Mistyped<TRtcRedirectInd>("custom", R"({"custom":"c","callid":"c1"})", R"({"callid":"c1"})"),
      // conference bodies: streams and transports
      Mistyped<TRtcFingerprint>("fingerprint", R"({"fingerprint":"f"})", "{}"),
      Mistyped<TRtcStreamDescList>("streaminfo", R"({"streaminfo":{},"bEnd":true})", R"({"bEnd":true})"),
      Mistyped<TRtcStreamDescList>("label", R"({"streaminfo":[{"label":5,"streamid":"s"}]})",
                                   R"({"streaminfo":[{"streamid":"s"}]})"),
      Mistyped<TRtcSubscribe>("layeredcap", R"({"streaminfo":[{"layeredcap":"l","streamid":"s"}]})",
                              R"({"streaminfo":[{"streamid":"s"}]})"),
      Mistyped<TRtcTermInfo>("addr", R"({"addr":1,"e164":"5550001"})", R"({"e164":"5550001"})"),
      // conference bodies: transports, SDP and stream control
      Mistyped<TRtcTransportRsp>("serveraddr", R"({"serveraddr":[],"transportid":"tp-1"})",
                                 R"({"transportid":"tp-1"})"),
      Mistyped<TRtcTransportRsp>("reason", R"({"reason":0,"transportid":"tp-1"})", R"({"transportid":"tp-1"})"),
      Mistyped<TRtcStreamIdList>("streaminfo", R"({"streaminfo":"s","transportid":"tp-1"})",
                                 R"({"transportid":"tp-1"})"),
      Mistyped<TRtcSdpClientParam>("bSlides", R"({"bSlides":1,"sdp":"v=0"})", R"({"sdp":"v=0"})"),
      Mistyped<TRtcSdpClientParam>("sdp", R"({"sdp":7,"bSlides":true})", R"({"bSlides":true})"),
      Mistyped<TRtcSdpClientParam>("streaminfo[]", R"({"streaminfo":["s",{"streamid":"a"}]})",
                                   R"({"streaminfo":[{},{"streamid":"a"}]})"),
      Mistyped<TRtcSdpClientParam>("rids", R"({"streaminfo":[{"rids":{},"streamid":"a"}]})",
                                   R"({"streaminfo":[{"streamid":"a"}]})"),
      Mistyped<TRtcSdpServerParam>("streaminfo", R"({"streaminfo":3,"sdp":"v=0"})", R"({"sdp":"v=0"})"),
      Mistyped<TRtcStreamRequiredList>("requiredinfo", R"({"requiredinfo":3})", "{}"),
      Mistyped<TRtcStreamRequiredList>("label", R"({"requiredinfo":[{"label":"l","priority":"high"}]})",
                                       R"({"requiredinfo":[{"priority":"high"}]})"),
      Mistyped<TRtcStreamRequiredList>("mediatype", R"({"requiredinfo":[{"mediatype":1}]})",
                                       R"({"requiredinfo":[{}]})"),
      Mistyped<TRtcFlowCtrl>("flowinfo", R"({"flowinfo":{}})", "{}"),
  };
  for (const MistypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " in " + c.mistyped);
    adaptertest::SavedLog::Take();
    const std::string got = c.read(Wrap(c.mistyped));
    const std::vector<std::string> lines = adaptertest::SavedLog::Take();
    EXPECT_NE(got, "refused");
    EXPECT_EQ(got, c.read(Wrap(c.without)));
    EXPECT_TRUE(adaptertest::SavedLog::Contains(lines, std::string("[INFO]  [RtcParseBody] WARN member \"") + c.key +
                                                             "\" is not "))
        << (lines.empty() ? std::string("no line") : lines.front());
    EXPECT_FALSE(adaptertest::SavedLog::Contains(lines, "[ERROR]")) << lines.front();
  }
}

TEST(BodyFault, ABodyThatIsNotAnObjectIsRefused) {
  const MalformedCase cases[] = {
      Refused<TRtcLabel>("label body as array", Wrap("[]")),
      Refused<TRtcCallParam>("call body as text", Wrap("\"caller\"")),
      Refused<TRtcSdpClientParam>("SDP body as number", Wrap("5")),
  };
  for (const MalformedCase& c : cases) EXPECT_FALSE(c.parse()) << c.name;
}

TEST(BodyFault, ElementsOfAnotherTypeAppendFreshEntriesToAGrowableList) {
  TRtcSdpClientParam p{};
  p.m_vStreamExtras.resize(2);
  p.m_strSdp = "old";
  ASSERT_TRUE(RtcParseBody(Wrap("{\"sdp\":\"new\",\"streaminfo\":[{\"streamid\":\"a\"},7]}"), p));
  ASSERT_EQ(p.m_vStreamExtras.size(), 4u);
  EXPECT_STREQ(p.m_vStreamExtras[2].m_achStreamId, "a");
  EXPECT_STREQ(p.m_vStreamExtras[3].m_achStreamId, "");
  EXPECT_EQ(p.m_vStreamExtras[3].m_atRid[0].m_byPayloadType, 255);  // a fresh extra
  EXPECT_EQ(p.m_strSdp, "new");
  // A body that does not parse appends nothing.
  EXPECT_FALSE(RtcParseBody(Wrap("{\"sdp\":\"newer\",\"streaminfo\":[{\"streamid\":\"b\"}"), p));
  EXPECT_EQ(p.m_vStreamExtras.size(), 4u);
  EXPECT_EQ(p.m_strSdp, "new");
}

TEST(BodyFault, NullMembersCountAsAbsent) {
  TRtcCallParam p{};
  std::strcpy(p.m_achCaller, "keep");
  p.m_nForwardCount = 4;
  p.m_tConfDesc.m_dwConfBitrate = 9;
  ASSERT_TRUE(RtcParseBody(Wrap("{\"caller\":null,\"forward_count\":null,\"conf_bitrate\":1.5,\"mix\":null,"
                                "\"custom\":null,\"mediacap\":null,\"vendor\":null,\"meeting_type\":null}"),
                           p));
  EXPECT_STREQ(p.m_achCaller, "keep");
  EXPECT_EQ(p.m_nForwardCount, 4);
  EXPECT_EQ(p.m_tConfDesc.m_dwConfBitrate, 9u);  // a number with a fraction is no integer: unchanged
  EXPECT_EQ(p.m_tConfDesc.m_bMix, 0);
  EXPECT_EQ(p.m_tConfDesc.m_emMeetingType, emRtcMeetingSpeaking);  // an enumeration reads its default
  EXPECT_EQ(p.m_wCustomNum, 0);
}

TEST(BodyFault, NumberRangesFollowTheFieldWidth) {
  struct Case {
    const char* port;
    uint16_t expected;
  };
  const Case cases[] = {{"65535", 65535}, {"70000", 4464}, {"-1", 11}, {"5.0", 5}, {"5.5", 11}, {"4294967296", 11}};
  for (const Case& c : cases) {
    TRtcRedirect r{};
    r.m_tRedirectAddr.wPort = 11;
    ASSERT_TRUE(RtcParseBody(Wrap(std::string("{\"redirect_addr\":{\"ip\":\"1.2.3.4\",\"port\":") + c.port + "}}"), r));
    EXPECT_EQ(r.m_tRedirectAddr.wPort, c.expected) << c.port;
  }
  TRtcTermNumber tn{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"ssrc\":4294967295,\"mcu\":-3,\"mt\":65536}"), tn));
  EXPECT_EQ(tn.m_dwSsrc, 4294967295u);
  EXPECT_EQ(tn.m_wMcu, 0);
  EXPECT_EQ(tn.m_wMt, 0);  // truncated to 16 bits
}

TEST(BodyFault, HeaderNamesInsideDataAreJustUnknownBodyKeys) {
  TRtcDisconnect bye{};
  bye.m_emReason = emRtcReasonUnknown;
  std::strcpy(bye.m_achCallId, "call-1");
  ASSERT_TRUE(RtcParseBody("{\"callid\":\"call-1\",\"data\":{\"callid\":\"other\",\"msgid\":\"setup\",\"reason\":\"Busy\"},"
                           "\"msgid\":\"bye\"}",
                           bye));
  EXPECT_STREQ(bye.m_achCallId, "call-1");
  EXPECT_EQ(bye.m_emReason, emRtcReasonBusy);
}

TEST(BodyFault, OverLongTextsAreCutAndTerminated) {
  const std::string big(600, 'z');
  TRtcRedirectInd ind{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"callid\":\"" + big + "\",\"custom\":[{\"type\":\"" + big + "\",\"value\":\"" + big +
                                "\"}]}"),
                           ind));
  EXPECT_EQ(std::strlen(ind.m_achCallId), 63u);
  EXPECT_EQ(std::strlen(ind.m_atCustom[0].m_achType), 63u);
  EXPECT_EQ(std::strlen(ind.m_atCustom[0].m_achValue), 511u);

  TRtcFingerprint fp{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"fingerprint\":{\"hash\":\"" + big + "\"}}"), fp));
  EXPECT_EQ(std::strlen(fp.m_achHash), 255u);

  TRtcStreamDescList list{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"streaminfo\":[{\"e164\":\"" + big + "\",\"streamid\":\"" + big + "\"}]}"), list));
  EXPECT_EQ(std::strlen(list.m_atStream[0].m_achE164), 128u);
  EXPECT_EQ(std::strlen(list.m_atStream[0].m_achStreamId), 127u);

  // A fixed text field sent without its NUL (full array) is written up to its size.
  TRtcTransportId id{};
  std::memset(id.m_achTransportId, 'q', sizeof id.m_achTransportId);
  std::string text;
  RtcBuildBody(id, TMsgHeader{}, text);
  EXPECT_NE(text.find("\"transportid\":\"" + std::string(64, 'q') + "\""), std::string::npos);
}
