// Malformed received bodies: a body that cannot be decoded, or holds a member
// of the wrong JSON type, is refused (parse false, record untouched) and never
// crashes; a null member counts as absent.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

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

}  // namespace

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

TEST(BodyFault, NestedObjectsAndListsOfTheWrongKindRefuseTheWholeBody) {
  const MalformedCase cases[] = {
      Refused<TRtcCallParam>("vendor as text", Wrap("{\"caller\":\"x\",\"vendor\":\"v\"}")),
      Refused<TRtcCallParam>("custom as object", Wrap("{\"custom\":{\"type\":\"t\"}}")),
      Refused<TRtcCallParam>("custom element as number", Wrap("{\"custom\":[1]}")),
      Refused<TRtcCallParam>("mediacap as number", Wrap("{\"mediacap\":1}")),
      Refused<TRtcCallParam>("video as object", Wrap("{\"mediacap\":{\"video\":{}}}")),
      Refused<TRtcCallParam>("video cap as text", Wrap("{\"mediacap\":{\"video\":[{\"cap\":\"c\"}]}}")),
      Refused<TRtcCallParam>("audio as array", Wrap("{\"mediacap\":{\"audio\":[]}}")),
      Refused<TRtcCallParam>("term_set as array", Wrap("{\"term_set\":[]}")),
      Refused<TRtcRegReqExt>("regname as object", Wrap("{\"regname\":{\"name\":\"n\"}}")),
      Refused<TRtcRegReqExt>("regaddr element as text", Wrap("{\"regaddr\":[\"1.2.3.4\"]}")),
      Refused<TRtcRegReqExt>("auth as text", Wrap("{\"auth\":\"digest\"}")),
      Refused<TRtcRegRsp>("challenge as array", Wrap("{\"reason\":\"Need Auth\",\"auth\":[]}")),
      Refused<TRtcRedirect>("redirect_addr as text", Wrap("{\"redirect_addr\":\"1.2.3.4\"}")),
      Refused<TRtcRedirectInd>("custom as text", Wrap("{\"custom\":\"c\"}")),
      Refused<TRtcFingerprint>("fingerprint as text", Wrap("{\"fingerprint\":\"f\"}")),
      Refused<TRtcStreamDescList>("streaminfo as object", Wrap("{\"streaminfo\":{}}")),
      Refused<TRtcStreamDescList>("label as number", Wrap("{\"streaminfo\":[{\"label\":5}]}")),
      Refused<TRtcSubscribe>("layeredcap as text", Wrap("{\"streaminfo\":[{\"layeredcap\":\"l\"}]}")),
      Refused<TRtcTermInfo>("addr as number", Wrap("{\"addr\":1}")),
      Refused<TRtcLabel>("label body as array", Wrap("[]")),
      Refused<TRtcTransportRsp>("serveraddr as array", Wrap("{\"serveraddr\":[]}")),
      Refused<TRtcStreamIdList>("streaminfo as text", Wrap("{\"streaminfo\":\"s\"}")),
      Refused<TRtcSdpClientParam>("streaminfo element as text", Wrap("{\"streaminfo\":[\"s\"]}")),
      Refused<TRtcSdpClientParam>("rids as object", Wrap("{\"streaminfo\":[{\"rids\":{}}]}")),
      Refused<TRtcSdpServerParam>("streaminfo as number", Wrap("{\"streaminfo\":3}")),
      Refused<TRtcStreamRequiredList>("requiredinfo as number", Wrap("{\"requiredinfo\":3}")),
      Refused<TRtcStreamRequiredList>("required label as text", Wrap("{\"requiredinfo\":[{\"label\":\"l\"}]}")),
      Refused<TRtcFlowCtrl>("flowinfo as object", Wrap("{\"flowinfo\":{}}")),
  };
  for (const MalformedCase& c : cases) EXPECT_FALSE(c.parse()) << c.name;
}

TEST(BodyFault, RefusedParseLeavesAGrowableListAsItWas) {
  TRtcSdpClientParam p{};
  p.m_vStreamExtras.resize(2);
  p.m_strSdp = "old";
  // The first element is fine, the second is not: nothing may be appended.
  EXPECT_FALSE(RtcParseBody(Wrap("{\"sdp\":\"new\",\"streaminfo\":[{\"streamid\":\"a\"},7]}"), p));
  EXPECT_EQ(p.m_vStreamExtras.size(), 2u);
  EXPECT_EQ(p.m_strSdp, "old");
}

TEST(BodyFault, ScalarMembersOfTheWrongTypeRefuseTheWholeBody) {
  const MalformedCase cases[] = {
      Refused<TRtcCallParam>("text as number", Wrap("{\"caller\":5}")),
      Refused<TRtcCallParam>("number as text", Wrap("{\"forward_count\":\"7\"}")),
      Refused<TRtcCallParam>("number as boolean", Wrap("{\"call_priority\":true}")),
      Refused<TRtcCallParam>("boolean as number", Wrap("{\"mix\":1}")),
      Refused<TRtcCallParam>("enumeration as number", Wrap("{\"meeting_type\":3}")),
      Refused<TRtcCallParam>("text as object", Wrap("{\"caller\":{\"a\":1}}")),
      Refused<TRtcUnRegMsg>("reason as list", Wrap("{\"reason\":[1]}")),
      Refused<TRtcRedirect>("port as text", Wrap("{\"redirect_addr\":{\"ip\":\"1.2.3.4\",\"port\":\"80\"}}")),
  };
  for (const MalformedCase& c : cases) EXPECT_FALSE(c.parse()) << c.name;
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
