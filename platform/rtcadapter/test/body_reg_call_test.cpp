// Bodies of the registration, call and without-call messages: exact JSON,
// round trips, and the rules for absent and over-long members.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "body_codec.h"
#include "rtcadapter/rtcbodies.h"

namespace {

// Cuts text longer than N - 1 characters without reporting it. strncpy writes no terminator when
// the source fills its limit, so the last byte is set by hand. N is deduced from the array, so a
// plain pointer does not compile here.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

// The value-initialised record leaves the address bytes after the first four at zero. The port is
// stored as the plain number: 5060 here is expected as "port":5060 in the text.
tagPFC_IPADDR V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
  tagPFC_IPADDR addr{};
  addr.nFamily = kRtcAddrFamilyV4;
  addr.abyAddr[0] = a;
  addr.abyAddr[1] = b;
  addr.abyAddr[2] = c;
  addr.abyAddr[3] = d;
  addr.wPort = port;
  return addr;
}

// Addresses, sequence number and transaction version keep their defaults. A text built with such a
// header has "from" and "to" as empty strings and no "cseq" or "tsxver" key, so tests that expect
// those set the fields themselves.
TMsgHeader Header(const char* msgid, const char* callid = "id1") {
  TMsgHeader h;
  h.m_strGuid = callid;
  h.m_strMsgId = msgid;
  return h;
}

// The "data" member of a built text, as the writer put it.
std::string DataOf(const std::string& text) {
  const size_t at = text.find("\"data\":");
  if (at == std::string::npos) return {};
  // The seven characters of "data": with its quotes and colon are skipped, so i stands on the
  // first character of the value.
  size_t i = at + 7;
  if (text.compare(i, 4, "null") == 0) return "null";
  int depth = 0;
  bool in_string = false;
  for (size_t j = i; j < text.size(); ++j) {
    const char c = text[j];
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      // Brackets inside strings are not counted either: {"a":"}"} is returned whole, not cut at
      // the inner brace.
      if (c == '\\') ++j;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '{' || c == '[') ++depth;
    else if ((c == '}' || c == ']') && --depth == 0) return text.substr(i, j - i + 1);
  }
  return {};
}

// Builds rec, parses the text into a fresh record, builds that again: both
// texts must be equal (whatever is on the wire survives the trip).
template <class R>
std::string RoundTrip(const R& rec, const char* msgid, R* back = nullptr) {
  std::string first;
  RtcBuildBody(rec, Header(msgid), first);
  R parsed{};
  EXPECT_TRUE(RtcParseBody(first, parsed)) << first;
  std::string second;
  RtcBuildBody(parsed, Header(msgid), second);
  EXPECT_EQ(first, second);
  if (back != nullptr) *back = parsed;
  return first;
}

// Leaves m_nAuthFlag at its default, which gives the first, unanswered request. Tests for an
// answered challenge set the flag and fill m_tDigest or m_tToken on top of this record.
TRtcRegReqExt DigestRequest() {
  TRtcRegReqExt ext;
  TRtcRegReq& req = ext.m_tReq;
  SetText(req.m_achCallId, "reg-1");
  req.m_wRegNameNum = 1;
  SetText(req.m_achRegName, "alice");
  req.m_wRegAddrNum = 1;
  req.m_tRegAddr = V4(10, 0, 0, 2, 5060);
  req.m_tServerAddr = V4(10, 0, 0, 1, 7961);
  req.m_nExpires = 60;
  SetText(req.m_tVendor.m_achProduct, "P");
  SetText(req.m_tVendor.m_achVersion, "1.0");
  req.m_emScheme = emRtcAuthSchemeDigest;
  SetText(req.m_achUserId, "alice");
  SetText(req.m_achCredential, "s3cret-pw");
  return ext;
}

}  // namespace

// ---------------------------------------------------------------- register_req

TEST(BodyRegisterReq, FirstDigestRequestCarriesSchemeAndUserIdButNoAuth) {
  // "callid", "cseq", "from", "msgid" and "to" of the expected text come from this header; the
  // record supplies what is inside "data". The whole text is compared, including the sorted keys
  // and the closing newline.
  TMsgHeader h = Header("register_req", "reg-1");
  h.m_strFrom = "alice@10.0.0.2:5060";
  h.m_nCseq = 1;
  std::string text;
  RtcBuildBody(DigestRequest(), h, text);
  EXPECT_EQ(text,
            "{\"callid\":\"reg-1\",\"cseq\":1,\"data\":{\"expires\":60,\"regaddr\":[{\"ip\":\"10.0.0.2\",\"port\":5060}],"
            "\"regname\":[{\"name\":\"alice\"}],\"regscheme\":\"digest\",\"userid\":\"alice\","
            "\"vendor\":{\"product\":\"P\",\"version\":\"1.0\"}},\"from\":\"alice@10.0.0.2:5060\","
            "\"msgid\":\"register_req\",\"to\":\"\"}\n");
}

TEST(BodyRegisterReq, AnsweredChallengeCarriesDigestBlockAndNeverThePassword) {
  TRtcRegReqExt ext = DigestRequest();
  // Flag 1 turns the request into an answer: "auth" is written, while "regscheme" and the outer
  // "userid" of the first request disappear.
  ext.m_nAuthFlag = 1;
  TRtcDigestAuth& d = ext.m_tDigest;
  d.m_strUserName = "alice";
  // The same password is also in m_achCredential from DigestRequest. The search at the end covers
  // the whole text, so it fails whichever of the two fields reaches the wire.
  d.m_achPassword = "s3cret-pw";
  d.m_strRealm = "rtc";
  d.m_strNonce = "n1";
  d.m_strUri = "10.0.0.1";
  d.m_strResponse = "abcd";
  d.m_strAlgorithm = "MD5";
  d.m_strCnonce = "c1";
  d.m_strOpaque = "o1";
  d.m_strQop = "auth";
  d.m_strNc = "00000001";
  std::string text;
  RtcBuildBody(ext, Header("register_req"), text);
  EXPECT_EQ(DataOf(text),
            "{\"auth\":{\"algorithm\":\"MD5\",\"cnonce\":\"c1\",\"nc\":\"00000001\",\"nonce\":\"n1\",\"opaque\":\"o1\","
            "\"qop\":\"auth\",\"realm\":\"rtc\",\"response\":\"abcd\",\"scheme\":\"digest\",\"uri\":\"10.0.0.1\","
            "\"username\":\"alice\"},\"expires\":60,\"regaddr\":[{\"ip\":\"10.0.0.2\",\"port\":5060}],"
            "\"regname\":[{\"name\":\"alice\"}],\"vendor\":{\"product\":\"P\",\"version\":\"1.0\"}}");
  EXPECT_EQ(text.find("s3cret-pw"), std::string::npos);
}

// Flag 0 announces the scheme and flag 1 answers with an "auth" block. An answer with a scheme the
// writer does not know, or flag 2, yields neither, and the request is still built without them.
TEST(BodyRegisterReq, AuthBlockFollowsSchemeAndFlag) {
  struct Case {
    const char* name;
    // A plain integer rather than the enum, so a row can hold a value such as 7 that matches no
    // scheme.
    int32_t scheme;
    int32_t flag;
    const char* auth;  // expected "auth" text, or nullptr for none
    bool regscheme;
  };
  const Case cases[] = {
      {"token answer", emRtcAuthSchemeToken, 1, "{\"scheme\":\"token\",\"token\":\"tk\",\"userid\":\"u\"}", false},
      {"unknown scheme answer", 7, 1, nullptr, false},
      {"flag 2 writes neither", emRtcAuthSchemeDigest, 2, nullptr, false},
      {"token first request", emRtcAuthSchemeToken, 0, nullptr, true},
  };
  for (const Case& c : cases) {
    TRtcRegReqExt ext = DigestRequest();
    ext.m_tReq.m_emScheme = c.scheme;
    ext.m_nAuthFlag = c.flag;
    ext.m_tToken.m_strUserId = "u";
    ext.m_tToken.m_strToken = "tk";
    std::string text;
    RtcBuildBody(ext, Header("register_req"), text);
    const size_t at = text.find("\"auth\":");
    if (c.auth == nullptr) {
      EXPECT_EQ(at, std::string::npos) << c.name;
    } else {
      // Skips the seven characters of "auth": and compares as many characters as the row expects.
      // The expected text ends with the closing brace, so an additional member in the block would
      // also fail.
      EXPECT_EQ(text.substr(at + 7, std::strlen(c.auth)), c.auth) << c.name;
    }
    EXPECT_EQ(text.find("\"regscheme\"") != std::string::npos, c.regscheme) << c.name;
    // The value is part of the search because the token block has a "userid" of its own, "u".
    // Looking for the key alone would find that one in the first row, where the outer member must
    // be absent.
    EXPECT_EQ(text.find("\"userid\":\"alice\"") != std::string::npos, c.regscheme) << c.name;
  }
}

TEST(BodyRegisterReq, EmptyCountsWriteEmptyArrays) {
  TRtcRegReqExt ext = DigestRequest();
  // The name and address stay filled in, so this shows that the counts decide what is written.
  // Both keys remain, with empty arrays, instead of being dropped.
  ext.m_tReq.m_wRegNameNum = 0;
  ext.m_tReq.m_wRegAddrNum = 0;
  std::string text;
  RtcBuildBody(ext, Header("register_req"), text);
  EXPECT_NE(text.find("\"regaddr\":[],\"regname\":[]"), std::string::npos) << text;
}

// The block names the digest scheme but carries token members too, and both records are filled:
// reading is not selected by "scheme". The request's own scheme comes from "regscheme", so it
// reads as token even though "auth" says digest.
TEST(BodyRegisterReq, RegistrarSideReadsBothAuthBlocksAndMissingSchemeAsToken) {
  const std::string text =
      "{\"callid\":\"r\",\"data\":{\"expires\":30,\"regaddr\":[{\"ip\":\"fe80::1\",\"port\":7}],"
      "\"regname\":[{\"name\":\"bob\"},{\"name\":\"ignored\"}],\"vendor\":{\"product\":\"X\",\"version\":\"2\"},"
      "\"auth\":{\"scheme\":\"digest\",\"username\":\"bob\",\"realm\":\"r\",\"nonce\":\"n\",\"uri\":\"u\","
      "\"response\":\"resp\",\"algorithm\":\"SM3\",\"cnonce\":\"cn\",\"opaque\":\"op\",\"qop\":\"auth\",\"nc\":\"1\","
      "\"userid\":\"tu\",\"token\":\"tt\"}},\"msgid\":\"register_req\"}";
  TRtcRegReqExt ext;
  ASSERT_TRUE(RtcParseBody(text, ext));
  // Two names were sent and the record has room for one, so the first is kept and the count
  // becomes 1, not 2.
  EXPECT_EQ(ext.m_tReq.m_wRegNameNum, 1);
  EXPECT_STREQ(ext.m_tReq.m_achRegName, "bob");
  EXPECT_EQ(ext.m_tReq.m_wRegAddrNum, 1);
  // The family is derived from the form of the address text, as the message has no family member:
  // fe80::1 gives V6.
  EXPECT_EQ(ext.m_tReq.m_tRegAddr.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(ext.m_tReq.m_tRegAddr.wPort, 7);
  EXPECT_EQ(ext.m_tReq.m_nExpires, 30);
  EXPECT_EQ(ext.m_tReq.m_emScheme, emRtcAuthSchemeToken);  // no "regscheme"
  EXPECT_EQ(ext.m_tDigest.m_strUserName, "bob");
  EXPECT_EQ(ext.m_tDigest.m_strResponse, "resp");
  EXPECT_EQ(ext.m_tDigest.m_strAlgorithm, "SM3");
  EXPECT_EQ(ext.m_tDigest.m_strNc, "1");
  EXPECT_EQ(ext.m_tToken.m_strUserId, "tu");
  EXPECT_EQ(ext.m_tToken.m_strToken, "tt");
}

// ---------------------------------------------------------------- register_rsp

TEST(BodyRegisterRsp, SuccessWritesNoChallenge) {
  // The challenge is tied to the result: with emRtcAuthSuccess the "auth" key is left out
  // altogether, while the two arrays are written even when empty.
  TRtcRegRsp rsp{};
  rsp.m_emResult = emRtcAuthSuccess;
  rsp.m_nExpires = 60;
  std::string text;
  RtcBuildBody(rsp, Header("register_rsp"), text);
  EXPECT_EQ(DataOf(text), "{\"expires\":60,\"reason\":\"Success\",\"regaddr\":[],\"regname\":[]}");
}

TEST(BodyRegisterRsp, NeedAuthWritesTheChallengeWithANumericSchemeAndReadsItBack) {
  TRtcRegRsp rsp{};
  rsp.m_emResult = emRtcAuthNeedAuth;
  TRtcAuthChallenge& c = rsp.m_tChallenge;
  SetText(c.m_achRealm, "quor");
  c.m_emAlgorithm = emRtcHashSm3;
  SetText(c.m_achNonce, "nonce-1");
  SetText(c.m_achOpaque, "opq");
  // An integer flag in the record, but a JSON true on the wire; the read turns it back into 1.
  c.m_bStale = 1;
  SetText(c.m_achQop, "auth");
  // The response sends the scheme as this number, unlike the request, whose "scheme" is a text
  // such as "digest". The two directions therefore need different handling.
  c.m_byScheme = 1;
  TRtcRegRsp back{};
  const std::string text = RoundTrip(rsp, "register_rsp", &back);
  EXPECT_NE(text.find("\"auth\":{\"algorithm\":\"sm3\",\"nonce\":\"nonce-1\",\"opaque\":\"opq\",\"qop\":\"auth\","
                      "\"realm\":\"quor\",\"scheme\":1,\"stale\":true}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"reason\":\"Need Auth\""), std::string::npos);
  EXPECT_EQ(back.m_emResult, emRtcAuthNeedAuth);
  EXPECT_EQ(back.m_tChallenge.m_emAlgorithm, emRtcHashSm3);
  EXPECT_EQ(back.m_tChallenge.m_bStale, 1);
  EXPECT_EQ(back.m_tChallenge.m_byScheme, 1);
  EXPECT_STREQ(back.m_tChallenge.m_achNonce, "nonce-1");
}

// Members that are absent leave the record's fields alone, so a caller can set defaults before
// parsing. A "reason" that is present but unknown is different: it reads as 0. The text also shows
// that a body parses without "callid" or "msgid".
TEST(BodyRegisterRsp, AbsentAuthKeepsPresetChallengeAndUnknownReasonReadsZero) {
  TRtcRegRsp rsp{};
  rsp.m_tChallenge.m_emAlgorithm = emRtcHashMd5;  // the registration layer's presets
  SetText(rsp.m_tChallenge.m_achQop, "auth");
  ASSERT_TRUE(RtcParseBody("{\"data\":{\"reason\":\"Whatever\"}}", rsp));
  EXPECT_EQ(rsp.m_emResult, 0);
  EXPECT_EQ(rsp.m_tChallenge.m_emAlgorithm, emRtcHashMd5);
  EXPECT_STREQ(rsp.m_tChallenge.m_achQop, "auth");
}

TEST(BodyUnRegMsg, ReasonTextsBothWays) {
  struct Case {
    int32_t reason;
    const char* text;
  };
  // 999 stands for a code without a text of its own. It is written as the fallback text, which
  // reads back as 0, so such a code does not survive the trip.
  const Case cases[] = {{emRtcAuthSuccess, "Success"}, {emRtcAuthFailed, "Auth Failed"}, {999, "Unkonwn"}};
  for (const Case& c : cases) {
    TRtcUnRegMsg msg{};
    msg.m_emReason = c.reason;
    std::string text;
    RtcBuildBody(msg, Header("unregister_req"), text);
    EXPECT_EQ(DataOf(text), std::string("{\"reason\":\"") + c.text + "\"}");
    TRtcUnRegMsg back{};
    ASSERT_TRUE(RtcParseBody(text, back));
    EXPECT_EQ(back.m_emReason, c.reason == 999 ? 0 : c.reason);
  }
}

// ---------------------------------------------------------------- setup / connect

namespace {

// Fills enough members for each optional key of a setup to appear. Some parts are left at their
// defaults on purpose for the expected text: the second custom item has no value, and the dual
// video entry has only a codec.
TRtcCallParam FullSetup() {
  TRtcCallParam p{};
  SetText(p.m_achCallId, "call-1");
  SetText(p.m_achCaller, "1001");
  SetText(p.m_achCallee, "2002");
  SetText(p.m_achCallerUser, "not-in-data");
  SetText(p.m_tVendor.m_achProduct, "Term");
  SetText(p.m_tVendor.m_achVersion, "5.1");
  p.m_byCallPriority = 3;
  p.m_wCustomNum = 2;
  SetText(p.m_atCustom[0].m_achType, "k1");
  SetText(p.m_atCustom[0].m_achValue, "v1");
  SetText(p.m_atCustom[1].m_achType, "k2");
  TRtcConfDesc& conf = p.m_tConfDesc;
  conf.m_bMediaCapPresent = 1;
  conf.m_tMediaCap.m_tAudio.m_emPayloadType = emRtcPayloadOpus;
  conf.m_tMediaCap.m_tAudio.m_wPayload = 111;
  conf.m_tMediaCap.m_byVideoNum = 1;
  conf.m_tMediaCap.m_atVideo[0].m_emPayloadType = emRtcPayloadH264;
  conf.m_tMediaCap.m_atVideo[0].m_wPayload = 96;
  // The resolution code 15 is not sent as such. It becomes "max-width":1280 and "max-height":720,
  // followed by 30 frames, a bit rate of 2048000 and the profile text "h264hp".
  conf.m_tMediaCap.m_atVideo[0].m_tCap = {15, 30, 2048000, emRtcProfileH264High};
  conf.m_tMediaCap.m_byDualVideoNum = 1;
  conf.m_tMediaCap.m_atDualVideo[0].m_emPayloadType = emRtcPayloadH265;
  conf.m_dwConfBitrate = 4096;
  SetText(conf.m_achMainConfId, "conf-9");
  conf.m_bMix = 1;
  conf.m_emMeetingType = emRtcMeetingAudience;
  conf.m_wConfScale = 192;
  conf.m_wMaxVmpNum = 25;
  p.m_tTermSet.m_bAudioJoinConf = 1;
  // A negative value shows that the sign survives both writing and reading.
  p.m_tTermSet.m_nRpType = -2;
  p.m_tTermSet.m_wScreenNum = 3;
  p.m_nForwardCount = 2;
  return p;
}

}  // namespace

// The nesting of the record is not that of the message. Conference fields such as "mix" and
// "conf_bitrate" lie directly in "data", and so does "audio_joinconf", although it comes from
// m_tTermSet like "rp_type" and "screen_num", which sit under "term_set".
TEST(BodyCallParam, SetupWritesEveryKeyOnceAndReadsItBack) {
  TMsgHeader h = Header("setup", "call-1");
  h.m_nTsxVer = 1;
  std::string text;
  RtcBuildBody(FullSetup(), h, text);
  EXPECT_EQ(DataOf(text),
            "{\"audio_joinconf\":true,\"call_priority\":3,\"callee\":\"2002\",\"caller\":\"1001\",\"conf_bitrate\":4096,"
            "\"conf_scale\":192,\"custom\":[{\"type\":\"k1\",\"value\":\"v1\"},{\"type\":\"k2\",\"value\":\"\"}],"
            "\"forward_count\":2,\"main_conf_id\":\"conf-9\",\"max_vmp_num\":25,"
            "\"mediacap\":{\"audio\":{\"payload\":111,\"pttype\":\"opus\",\"samplerate\":48000},"
            "\"dualvideo\":[{\"cap\":{\"profile\":\"unknown\"},\"payload\":0,\"pttype\":\"H265\"}],"
            "\"video\":[{\"cap\":{\"max-br\":2048000,\"max-fps\":30,\"max-height\":720,\"max-width\":1280,"
            "\"profile\":\"h264hp\"},\"payload\":96,\"pttype\":\"H264\"}]},"
            "\"meeting_type\":\"Audience\",\"mix\":true,\"term_set\":{\"rp_type\":-2,\"screen_num\":3},"
            "\"vendor\":{\"product\":\"Term\",\"version\":\"5.1\"}}");
  // Searched in the whole text because the version belongs to the message header; the exact
  // comparison above already shows that "data" does not hold it.
  EXPECT_NE(text.find("\"tsxver\":1"), std::string::npos);

  TRtcCallParam back{};
  RoundTrip(FullSetup(), "setup", &back);
  EXPECT_EQ(back.m_tConfDesc.m_bMediaCapPresent, 1);
  // Worked out from the received 1280 by 720, since the code itself is not on the wire.
  EXPECT_EQ(back.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_tCap.m_emResolution, 15);
  EXPECT_EQ(back.m_tConfDesc.m_tMediaCap.m_atVideo[0].m_nSampleRate, 48000);  // not sent: default kept
  EXPECT_EQ(back.m_tTermSet.m_nRpType, -2);
  EXPECT_EQ(back.m_wCustomNum, 2);
  EXPECT_STREQ(back.m_achCallerUser, "");  // users come from the header, not "data"
}

TEST(BodyCallParam, CustomItemsAreCutToEightAndEmptyConfIdIsNotWritten) {
  TRtcCallParam p = FullSetup();
  // Larger than the limit, with only two items filled. RoundTrip needs both texts to be equal and
  // the second is built from 8 items, so the writer already cuts the list. The six blank items are
  // kept, not filtered out.
  p.m_wCustomNum = 10;
  p.m_tConfDesc.m_achMainConfId[0] = '\0';
  TRtcCallParam back{};
  const std::string text = RoundTrip(p, "setup", &back);
  EXPECT_EQ(back.m_wCustomNum, kRtcMaxCustomNum);
  EXPECT_EQ(text.find("main_conf_id"), std::string::npos);
}

TEST(BodyCallParam, MediaCapPresenceRules) {
  TRtcCallParam p = FullSetup();
  // The media set stays filled in; the flag alone suppresses the key.
  p.m_tConfDesc.m_bMediaCapPresent = 0;
  std::string text;
  RtcBuildBody(p, Header("setup"), text);
  EXPECT_EQ(text.find("mediacap"), std::string::npos);

  p.m_tConfDesc.m_bMediaCapPresent = 1;
  // With the flag at 1, a set equal to the default is written as null. The key is still there,
  // which differs from the flag 0 case above.
  p.m_tConfDesc.m_tMediaCap = TRtcMediaCapSet();
  RtcBuildBody(p, Header("setup"), text);
  EXPECT_NE(text.find("\"mediacap\":null"), std::string::npos);

  // A received set equal to the default leaves the flag at 0; another sets it.
  TRtcCallParam other{};
  ASSERT_TRUE(RtcParseBody("{\"data\":{\"mediacap\":{\"audio\":{\"pttype\":\"x\",\"payload\":0,\"samplerate\":48000}}}}",
                           other));
  EXPECT_EQ(other.m_tConfDesc.m_tMediaCap.m_tAudio.m_emPayloadType, emRtcPayloadUnknown);
  EXPECT_EQ(other.m_tConfDesc.m_bMediaCapPresent, 1);
  TRtcCallParam dflt{};
  // The key is present here, yet the flag stays 0: it reflects whether the resulting set differs
  // from the default, not whether "mediacap" was received.
  ASSERT_TRUE(RtcParseBody("{\"data\":{\"mediacap\":{\"video\":[]}}}", dflt));
  EXPECT_EQ(dflt.m_tConfDesc.m_bMediaCapPresent, 0);
}

// Sends four equal video entries to a list that holds three. 1680 by 1050 matches no known
// resolution and a negative width matches none either, so both give 0 while the entries themselves
// are kept. The lower-case "h264" is accepted although the writer sends "H264".
TEST(BodyCallParam, VideoListsAreCutToThreeAndUnknownSizesReadAsZero) {
  TRtcCallParam p{};
  const std::string video = "{\"pttype\":\"h264\",\"cap\":{\"max-width\":1680,\"max-height\":1050}}";
  const std::string text = "{\"data\":{\"mediacap\":{\"video\":[" + video + "," + video + "," + video + "," + video +
                           "],\"dualvideo\":[{\"cap\":{\"max-width\":-5,\"max-height\":720,\"max-fps\":300}}]}}}";
  ASSERT_TRUE(RtcParseBody(text, p));
  const TRtcMediaCapSet& set = p.m_tConfDesc.m_tMediaCap;
  EXPECT_EQ(set.m_byVideoNum, 3);
  EXPECT_EQ(set.m_atVideo[0].m_emPayloadType, emRtcPayloadH264);
  EXPECT_EQ(set.m_atVideo[2].m_tCap.m_emResolution, 0);
  EXPECT_EQ(set.m_byDualVideoNum, 1);
  EXPECT_EQ(set.m_atDualVideo[0].m_tCap.m_emResolution, 0);
  // 300 does not fit in eight bits and wraps to 44 (300 - 256); it is neither clamped to 255 nor
  // refused.
  EXPECT_EQ(set.m_atDualVideo[0].m_tCap.m_byMaxFps, 300 & 0xFF);  // unsigned 8-bit rule: truncated
  EXPECT_EQ(set.m_atDualVideo[0].m_emPayloadType, emRtcPayloadUnknown);  // no "pttype"
}

// An over-long name does not make the parse fail: 200 characters become the first 128. Building a
// std::string from the field relies on the terminator being written after the cut.
TEST(BodyCallParam, OverLongNamesAreCutTo128) {
  const std::string name(200, 'n');
  TRtcCallParam p{};
  ASSERT_TRUE(RtcParseBody("{\"data\":{\"caller\":\"" + name + "\",\"main_conf_id\":\"" + name + "\"}}", p));
  EXPECT_EQ(std::string(p.m_achCaller), name.substr(0, 128));
  EXPECT_EQ(std::string(p.m_tConfDesc.m_achMainConfId), name.substr(0, 128));
}

// ---------------------------------------------------------------- bye / redirect

TEST(BodyDisconnect, ExtensionOnlyWithReason26) {
  struct Case {
    int32_t reason;
    uint8_t extension;
    const char* data;
  };
  const Case cases[] = {
      {emRtcReasonCallProtocolNotMatch, 3, "{\"extension\":3,\"reason\":\"CallProtocolNotMatch\"}"},
      {emRtcReasonNormal, 3, "{\"reason\":\"Normal\"}"},
      {0, 0, "{\"reason\":\"Unknown\"}"},
      {emRtcReasonAlreadyInThisConf, 0, "{\"reason\":\"AlreadyInThisConf\"}"},
  };
  for (const Case& c : cases) {
    TRtcDisconnect bye{};
    bye.m_emReason = c.reason;
    bye.m_byExtension = c.extension;
    std::string text;
    RtcBuildBody(bye, Header("bye"), text);
    EXPECT_EQ(DataOf(text), c.data);
  }
}

// The text "Unknown" reads as 6, while the test above writes reason 0 with that same text, so 0
// does not come back as 0. An extension next to any reason but 26 is ignored, and "data" may be
// null without failing the parse.
TEST(BodyDisconnect, ReceivedByeReadsReasonAndIgnoresStrayExtension) {
  struct Case {
    const char* data;
    int32_t reason;
    uint8_t extension;
  };
  const Case cases[] = {
      {"{}", emRtcReasonUnknown, 0},
      {"null", 6, 0},
      {"{\"reason\":\"Unknown\"}", 6, 0},
      {"{\"reason\":\"Busy\",\"extension\":9}", emRtcReasonBusy, 0},
      {"{\"reason\":\"CallProtocolNotMatch\",\"extension\":9}", 26, 9},
      {"{\"reason\":\"NoSuchReason\"}", 6, 0},
  };
  for (const Case& c : cases) {
    TRtcDisconnect bye{};
    bye.m_emReason = emRtcReasonUnknown;  // the receive path's preset
    // The bye carries no call id in "data", so parsing must leave the one already in the record.
    SetText(bye.m_achCallId, "call-1");
    ASSERT_TRUE(RtcParseBody(std::string("{\"data\":") + c.data + "}", bye)) << c.data;
    EXPECT_EQ(bye.m_emReason, c.reason) << c.data;
    EXPECT_EQ(bye.m_byExtension, c.extension) << c.data;
    EXPECT_STREQ(bye.m_achCallId, "call-1");
  }
}

TEST(BodyRedirect, RoundTripAndCallIdCutTo63) {
  TRtcRedirect r{};
  SetText(r.m_achCallId, "new-call");
  // This record has a "callid" inside "data" that is separate from the header's: the outer one is
  // "id1" here and the inner one "new-call".
  r.m_tRedirectAddr = V4(192, 168, 1, 9, 7961);
  TRtcRedirect back{};
  const std::string text = RoundTrip(r, "redirect", &back);
  EXPECT_EQ(DataOf(text), "{\"callid\":\"new-call\",\"redirect_addr\":{\"ip\":\"192.168.1.9\",\"port\":7961}}");
  EXPECT_EQ(back.m_tRedirectAddr.nFamily, kRtcAddrFamilyV4);
  // A V4 address occupies the first four bytes, so the comparison stops there.
  EXPECT_EQ(std::memcmp(back.m_tRedirectAddr.abyAddr, r.m_tRedirectAddr.abyAddr, 4), 0);
  EXPECT_EQ(back.m_tRedirectAddr.wPort, 7961);

  TRtcRedirect longId{};
  // 100 characters are cut to 63 without an error, a shorter limit than the 128 of the caller and
  // conference names.
  ASSERT_TRUE(RtcParseBody("{\"data\":{\"callid\":\"" + std::string(100, 'c') + "\"}}", longId));
  EXPECT_EQ(std::string(longId.m_achCallId), std::string(63, 'c'));
}

// A message without a body still has the "data" key, with null instead of an empty object.
TEST(BodyEmpty, KeepaliveWritesDataNull) {
  std::string text;
  RtcBuildEmptyBody(Header("keepalive", "call-1"), text);
  EXPECT_EQ(text, "{\"callid\":\"call-1\",\"data\":null,\"from\":\"\",\"msgid\":\"keepalive\",\"to\":\"\"}\n");
}

// ---------------------------------------------------------------- without call

TEST(BodyWithoutCall, RedirectIndKeepsAddressesOffTheWire) {
  // The local and peer addresses get distinct values so that a leak would show in the exact text.
  // The receiver's copy keeps port 0, because nothing on the wire fills it. "custom" is written as
  // an empty array even with no items.
  TRtcRedirectInd ind{};
  ind.m_tLocalAddr = V4(1, 1, 1, 1, 1);
  ind.m_tPeerAddr = V4(2, 2, 2, 2, 2);
  SetText(ind.m_achCallId, "c7");
  ind.m_tRedirectAddr = V4(3, 3, 3, 3, 3);
  TRtcRedirectInd back{};
  const std::string text = RoundTrip(ind, "redirect_ind", &back);
  EXPECT_EQ(DataOf(text), "{\"callid\":\"c7\",\"custom\":[],\"redirect_addr\":{\"ip\":\"3.3.3.3\",\"port\":3}}");
  EXPECT_EQ(back.m_tLocalAddr.wPort, 0);
  EXPECT_EQ(back.m_wCustomNum, 0);
}

TEST(BodyWithoutCall, RedirectResultReasonTexts) {
  TRtcRedirectResult rsp{};
  SetText(rsp.m_achIdentifier, "ident");
  rsp.m_emReason = emRtcRedirectFacilityForSetup;
  // The message id is also given as the call id, so both keys of the expected text hold
  // "redirect_rsp".
  TMsgHeader h = Header("redirect_rsp", "redirect_rsp");
  std::string text;
  RtcBuildBody(rsp, h, text);
  EXPECT_EQ(text,
            "{\"callid\":\"redirect_rsp\",\"data\":{\"identifier\":\"ident\",\"reason\":\"Facility_ForSetup\"},"
            "\"from\":\"\",\"msgid\":\"redirect_rsp\",\"to\":\"\"}\n");
  TRtcRedirectResult back{};
  ASSERT_TRUE(RtcParseBody(text, back));
  EXPECT_EQ(back.m_emReason, emRtcRedirectFacilityForSetup);
  // back still holds the reason from the parse before. Getting emRtcRedirectNone shows that an
  // unknown text overwrites the old value instead of leaving it in place.
  ASSERT_TRUE(RtcParseBody("{\"data\":{\"reason\":\"Other\"}}", back));
  EXPECT_EQ(back.m_emReason, emRtcRedirectNone);
}
