// Conference bodies: streams, subscriptions, transports, SDP and stream
// control. Exact JSON, round trips, list capacities and the rid text.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "body_codec.h"
#include "rtcadapter/rtcbodies.h"

namespace {

// N is deduced from the array, so a plain pointer does not compile here. strncpy writes no
// terminator when the text has N - 1 characters or more, so the last byte is set by hand; longer
// texts are cut to N - 1.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

// All fields but the message id are fixed, so two bodies built from equal records have equal
// headers and can be compared as whole texts.
TMsgHeader Header(const char* msgid) {
  TMsgHeader h;
  h.m_strGuid = "call-1";
  h.m_strMsgId = msgid;
  h.m_strBranch = "b1";
  h.m_nCseq = 4;
  return h;
}

// The text between "data": and the header key that follows it.
std::string DataOf(const std::string& text) {
  // Works on the raw text and relies on "from" following "data" in the written message. The search
  // for "from" runs backwards, so a key of that name inside the data does not end the cut early.
  // The marker "data": is 7 characters long, hence the + 7. A missing marker gives an empty
  // string, which then fails the caller's comparison.
  const size_t at = text.find("\"data\":");
  const size_t end = text.rfind(",\"from\":");
  if (at == std::string::npos || end == std::string::npos || end < at) return {};
  return text.substr(at + 7, end - at - 7);
}

// The result of RtcBuildBody is not looked at; tests judge the text alone. Callers that care about
// the message id pass their own, the others share "m".
template <class R>
std::string Build(const R& rec, const char* msgid = "m") {
  std::string text;
  RtcBuildBody(rec, Header(msgid), text);
  return text;
}

// Builds, parses into a fresh record and builds again: equal texts.
template <class R>
std::string RoundTrip(const R& rec, R* back = nullptr) {
  // Comparing texts proves that what was written is read back, but not that every field travels: a
  // field left off the wire is missing from both texts. Tests that need field values pass back and
  // check it themselves. EXPECT is used because ASSERT needs a function returning void.
  const std::string first = Build(rec);
  R parsed{};
  EXPECT_TRUE(RtcParseBody(first, parsed)) << first;
  EXPECT_EQ(first, Build(parsed));
  if (back != nullptr) *back = parsed;
  return first;
}

// Gives the parser a message with just "msgid" and "data", so hand-written data can be tested. The
// other header keys are absent, and parsing still has to succeed.
std::string Wrap(const std::string& data) { return "{\"msgid\":\"m\",\"data\":" + data + "}"; }

// The five numbers after the name are easy to swap: direction, payload type, resolution code,
// frame rate, bitrate, then profile last. The payload type is a byte, with 255 used below for
// "none".
TRtcRidItem Rid(const char* name, int32_t dir, uint8_t pt, int32_t res, int32_t fps, int32_t br, int32_t profile) {
  TRtcRidItem r{};
  SetText(r.m_achRid, name);
  r.m_emDirection = dir;
  r.m_byPayloadType = pt;
  r.m_emResolution = res;
  r.m_nMaxFps = fps;
  r.m_nMaxBr = br;
  r.m_nProfile = profile;
  return r;
}

}  // namespace

// ---------------------------------------------------------------- streams and subscriptions

TEST(BodyConfStreams, SmallBodiesExactJson) {
  TRtcFingerprint fp{};
  fp.m_emHashAlg = emRtcHashSha256;
  SetText(fp.m_achHash, "AB:CD");
  EXPECT_EQ(DataOf(RoundTrip(fp)), "{\"fingerprint\":{\"alg\":\"sha-256\",\"hash\":\"AB:CD\"}}");

  TRtcTermNumber tn{};
  tn.m_wMcu = 1;
  tn.m_wMt = 2;
  // Above the largest signed 32-bit value, so a writer that treated the SSRC as signed would print
  // a negative number.
  tn.m_dwSsrc = 4000000000u;
  EXPECT_EQ(DataOf(RoundTrip(tn)), "{\"mcu\":1,\"mt\":2,\"ssrc\":4000000000}");

  TRtcListReq lr{};
  lr.m_wListNum = 7;
  EXPECT_EQ(DataOf(RoundTrip(lr)), "{\"list_num\":7}");

  TRtcSubscribeError se{};
  se.m_emReason = emRtcTpErrInvalidSdp;
  SetText(se.m_achTransportId, "tp");
  SetText(se.m_achStreamId, "s1");
  // Keys come out in alphabetical order, not in the order the fields are set or declared. All
  // exact strings in these tests depend on that, so a new key has to be inserted at its sorted
  // place.
  EXPECT_EQ(DataOf(RoundTrip(se)), "{\"reason\":\"invalid_sdp\",\"streamid\":\"s1\",\"transportid\":\"tp\"}");

  TRtcConfPassword pwd{};
  SetText(pwd.m_achConfPwd, "1234");
  EXPECT_EQ(DataOf(RoundTrip(pwd)), "{\"confpwd\":\"1234\"}");

  TRtcMeetingType mt{};
  mt.m_emMeetingType = emRtcMeetingAudience;
  EXPECT_EQ(DataOf(RoundTrip(mt)), "{\"meeting_type\":\"Audience\"}");
  // 5 has no text of its own and falls back to "Speaking", so the key is written with a valid word
  // even for a bad value.
  mt.m_emMeetingType = 5;
  EXPECT_EQ(DataOf(Build(mt)), "{\"meeting_type\":\"Speaking\"}");
}

TEST(BodyConfStreams, LabelOnlyMessageWritesMcuAndMtDirectlyInData) {
  TRtcLabel label{};
  label.m_wMcuNo = 3;
  label.m_wMtNo = 9;
  TRtcLabel back{};
  EXPECT_EQ(DataOf(RoundTrip(label, &back)), "{\"mcu\":3,\"mt\":9}");
  EXPECT_EQ(back.m_wMtNo, 9);
}

TEST(BodyConfStreams, BodilessRequestWritesDataNull) {
  std::string text;
  // The key stays in the message with the value null; it is not dropped.
  RtcBuildEmptyBody(Header("confPassword_req"), text);
  EXPECT_EQ(DataOf(text), "null");
}

TEST(BodyConfStreams, TermInfoKeysAndRoundTrip) {
  TRtcTermInfo info{};
  info.m_tLabel = {1, 2};
  SetText(info.m_achAlias, "room");
  SetText(info.m_achE164, "0512");
  info.m_tAddr.abyAddr[0] = 127;
  info.m_tAddr.abyAddr[3] = 1;
  info.m_tAddr.wPort = 80;
  info.m_dwSSRC = 77;
  info.m_emSubType = -3;
  info.m_bAudioJoinConf = 1;
  TRtcTermInfo back{};
  // Here the label is nested under its own key, unlike the label-only message, which puts "mcu"
  // and "mt" straight into the data. The subtype travels as a raw signed number, not as a word.
  EXPECT_EQ(DataOf(RoundTrip(info, &back)),
            "{\"addr\":{\"ip\":\"127.0.0.1\",\"port\":80},\"alias\":\"room\",\"audio_joinconf\":true,\"e164\":\"0512\","
            "\"label\":{\"mcu\":1,\"mt\":2},\"ssrc\":77,\"subtype\":-3}");
  EXPECT_EQ(back.m_emSubType, -3);
}

TEST(BodyConfStreams, StreamListIsCutTo64AndAlwaysWritten) {
  TRtcStreamDescList list{};
  list.m_bEnd = 1;
  list.m_emStatus = emRtcMemberConnected;
  EXPECT_EQ(DataOf(Build(list)), "{\"bEnd\":true,\"status\":\"connected\",\"streaminfo\":[]}");

  // The count deliberately claims more streams than the array holds. The writer has to stop at
  // kRtcMaxStreamDescNum; trusting the count would read past the end of m_atStream.
  list.m_wStreamNum = 70;
  for (int i = 0; i < kRtcMaxStreamDescNum; ++i) {
    SetText(list.m_atStream[i].m_achStreamId, "s" + std::to_string(i));
    list.m_atStream[i].m_emMediaType = emRtcMediaVideo;
    list.m_atStream[i].m_emScreenPos = emRtcScreenRight;
  }
  // One audio payload is enough for stream 5 to get a real "mediacap" object, although its media
  // type stays video. The capability set is read back independently of the media type.
  list.m_atStream[5].m_tMediaCap.m_tAudio.m_emPayloadType = emRtcPayloadOpus;
  TRtcStreamDescList back{};
  const std::string text = RoundTrip(list, &back);
  EXPECT_EQ(back.m_wStreamNum, kRtcMaxStreamDescNum);
  EXPECT_STREQ(back.m_atStream[63].m_achStreamId, "s63");
  EXPECT_EQ(back.m_atStream[5].m_tMediaCap.m_tAudio.m_emPayloadType, emRtcPayloadOpus);
  // A stream whose set writes nothing carries "mediacap":null.
  EXPECT_NE(text.find("\"mediacap\":null,\"mediatype\":\"video\""), std::string::npos);
}

TEST(BodyConfStreams, SubscribeSubtypeAndLayers) {
  TRtcSubscribe sub{};
  SetText(sub.m_achTransportId, "tp1");
  sub.m_wStreamNum = 1;
  SetText(sub.m_atStream[0].m_achStreamId, "s1");
  sub.m_atStream[0].m_emPriority = emRtcPriorityHigh;
  sub.m_atStream[0].m_emPayloadType = emRtcPayloadH264;
  sub.m_bSupportAudioRtx = 1;
  // A zero subtype and a zero layer count leave out "subtype" and "layeredcap" altogether, so
  // neither key appears in this first text.
  EXPECT_EQ(DataOf(Build(sub)),
            "{\"issupportaudiortx\":true,\"streaminfo\":[{\"priority\":\"high\",\"pttype\":\"H264\",\"streamid\":\"s1\"}],"
            "\"transportid\":\"tp1\"}");

  sub.m_emSubType = emRtcSubPause;
  sub.m_atStream[0].m_byLayerNum = 2;
  // The layer values are resolution code, frame rate, bitrate and profile. Code 15 becomes
  // 1280x720 and code 9 becomes 640x480. A zero frame rate or bitrate is left out, while a zero
  // profile is still written, as "unknown".
  sub.m_atStream[0].m_atLayer[0] = {15, 30, 0, 0};
  sub.m_atStream[0].m_atLayer[1] = {9, 0, 500000, emRtcProfileH264Baseline};
  TRtcSubscribe back{};
  const std::string text = RoundTrip(sub, &back);
  EXPECT_NE(text.find("\"subtype\":\"pause\""), std::string::npos);
  EXPECT_NE(text.find("\"layeredcap\":[{\"max-fps\":30,\"max-height\":720,\"max-width\":1280,\"profile\":\"unknown\"},"
                      "{\"max-br\":500000,\"max-height\":480,\"max-width\":640,\"profile\":\"h264bp\"}]"),
            std::string::npos)
      << text;
  EXPECT_EQ(back.m_atStream[0].m_atLayer[1].m_emResolution, 9);

  // Five received layers keep three; 40 streams keep 32.
  std::string layers = "[";
  // The separator is made a std::string first because two character pointers cannot be added. The
  // list is left open here; the closing bracket is added where the text is used.
  for (int i = 0; i < 5; ++i) layers += std::string(i ? "," : "") + "{\"max-width\":1280,\"max-height\":720}";
  std::string streams = "[";
  for (int i = 0; i < 40; ++i) streams += std::string(i ? "," : "") + "{\"streamid\":\"x\",\"layeredcap\":" + layers + "]}";
  TRtcSubscribe many{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"streaminfo\":" + streams + "]}"), many));
  EXPECT_EQ(many.m_wStreamNum, kRtcMaxSubStreamNum);
  // Index 31 is the last stream kept, so the layer limit is shown to hold up to the end of the
  // array and not just for the first entry.
  EXPECT_EQ(many.m_atStream[31].m_byLayerNum, kRtcMaxLayerNum);
  EXPECT_EQ(many.m_atStream[0].m_atLayer[2].m_emResolution, 15);
  EXPECT_EQ(many.m_atStream[0].m_emPayloadType, emRtcPayloadUnknown);  // no "pttype"
  EXPECT_EQ(many.m_emSubType, emRtcSubNull);
}

// ---------------------------------------------------------------- rid text

TEST(BodyRidText, WrittenForms) {
  struct Case {
    const char* name;
    TRtcRidItem rid;
    const char* text;
  };
  const Case cases[] = {
      {"bitrate only", Rid("h", emRtcDirSendOnly, 255, 0, 0, 800000, 0), "h send ;max-br=800000"},
      {"receive with payload", Rid("r", emRtcDirRecvOnly, 96, 0, 0, 0, 0), "r recv pt=96;"},
      {"payload and rate", Rid("m", 0, 97, 0, 15, 0, 0), "m send pt=97;;max-fps=15"},
      {"payload above 127 is not written", Rid("q", 3, 200, 0, 0, 0, 0), "q send "},
      {"all parts", Rid("f", 1, 100, 15, 30, 1500000, 100),
       "f send pt=100;max-width=1280;max-height=720;max-fps=30;max-br=1500000;profile=100"},
      {"negative profile is not written", Rid("n", 1, 0, 0, 0, 0, -1), "n send "},
  };
  for (const Case& c : cases) EXPECT_EQ(RtcRidToText(c.rid), c.text) << c.name;
}

// A space separates name and direction from the keys. Without one the whole text is read as keys,
// so name and direction keep their old values. In "pt=300;max-fps=25x;profile=66" the payload is
// stored in a byte, 300 & 0xFF = 44, and the rate stops at the "x", giving 25. The size counts
// when width comes first with height after it and the pair is a known resolution: 1280x720 gives
// 15, 1281x720 leaves 0.
TEST(BodyRidText, ReadForms) {
  struct Case {
    const char* name;
    const char* text;
    const char* rid;
    int32_t dir;
    int pt;
    int32_t res;
    int32_t fps;
    int32_t br;
    int32_t profile;
  };
  // Starting from rid "old", direction 3, payload 255, the rest 0.
  const Case cases[] = {
      {"bitrate only", "h send ;max-br=800000", "h", 1, 255, 0, 0, 800000, 0},
      {"size pair", "lo recv max-width=1280;max-height=720", "lo", 2, 255, 15, 0, 0, 0},
      {"size pair unknown", "lo recv max-width=1281;max-height=720", "lo", 2, 255, 0, 0, 0, 0},
      {"height before width is ignored", "a sendonly max-height=720;max-width=1280", "a", 1, 255, 0, 0, 0, 0},
      {"no space: keys only", "pt=300;max-fps=25x;profile=66", "old", 3, 300 & 0xFF, 0, 25, 0, 66},
      {"empty", "", "old", 3, 255, 0, 0, 0, 0},
      {"rid cut to 15", "abcdefghijklmnopqrstuvwxyz recvonly", "abcdefghijklmno", 2, 255, 0, 0, 0, 0},
      {"unknown direction", "z sideways ", "z", 0, 255, 0, 0, 0, 0},
      {"huge number saturates", "k send max-br=99999999999", "k", 1, 255, 0, 0, INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps one result from leaking into the next. Direction 3 and
    // payload 255 differ from 0, so a field the reader left alone can be told from one it cleared:
    // "sideways" sets the direction to 0, the empty text leaves it at 3.
    TRtcRidItem rid = Rid("old", 3, 255, 0, 0, 0, 0);
    RtcRidFromText(c.text, rid);
    EXPECT_STREQ(rid.m_achRid, c.rid) << c.name;
    EXPECT_EQ(rid.m_emDirection, c.dir) << c.name;
    EXPECT_EQ(rid.m_byPayloadType, c.pt) << c.name;
    EXPECT_EQ(rid.m_emResolution, c.res) << c.name;
    EXPECT_EQ(rid.m_nMaxFps, c.fps) << c.name;
    EXPECT_EQ(rid.m_nMaxBr, c.br) << c.name;
    EXPECT_EQ(rid.m_nProfile, c.profile) << c.name;
  }
}

// ---------------------------------------------------------------- transports, SDP, stream control

TEST(BodyConfSdp, TransportRspReasonRulesAndDefaults) {
  TRtcTransportRsp rsp{};
  // An empty initialiser does not mean an unspecified answer: a fresh record already says success
  // and carries the IPv4 family, which is why the test never sets the family before writing the
  // address.
  EXPECT_EQ(rsp.m_emReason, emRtcServerSuccess);
  EXPECT_EQ(rsp.m_tServerAddr.nFamily, kRtcAddrFamilyV4);
  SetText(rsp.m_achTransportId, "tp9");
  rsp.m_tServerAddr.abyAddr[0] = 10;
  rsp.m_tServerAddr.abyAddr[3] = 7;
  rsp.m_tServerAddr.wPort = 10000;
  rsp.m_tFingerprint.m_emHashAlg = emRtcHashSha256;
  SetText(rsp.m_tFingerprint.m_achHash, "AA");
  rsp.m_emReason = emRtcServerTimeout;
  TRtcTransportRsp back{};
  EXPECT_EQ(DataOf(RoundTrip(rsp, &back)),
            "{\"fingerprint\":{\"alg\":\"sha-256\",\"hash\":\"AA\"},\"reason\":\"timeout\","
            "\"serveraddr\":{\"ip\":\"10.0.0.7\",\"port\":10000},\"transportid\":\"tp9\"}");
  EXPECT_EQ(back.m_emReason, emRtcServerTimeout);

  // Both values go out as "success", so a reason left at 0 is not reported to the peer as an
  // error.
  for (int32_t reason : {0, 9}) {
    rsp.m_emReason = reason;
    EXPECT_NE(Build(rsp).find("\"reason\":\"success\""), std::string::npos) << reason;
  }
  TRtcTransportRsp unknown{};
  // Starts from a different reason on purpose. Success afterwards shows that an unknown word
  // overwrites the field and does not leave the earlier value in place.
  unknown.m_emReason = emRtcServerInternal;
  ASSERT_TRUE(RtcParseBody(Wrap("{\"reason\":\"bogus\"}"), unknown));
  EXPECT_EQ(unknown.m_emReason, emRtcServerSuccess);
}

TEST(BodyConfSdp, TransportIdAndIceRestart) {
  TRtcTransportId id{};
  SetText(id.m_achTransportId, "tp1");
  EXPECT_EQ(DataOf(RoundTrip(id)), "{\"transportid\":\"tp1\"}");

  TRtcIceRestartRsp ice{};
  SetText(ice.m_achTransportId, "tp1");
  SetText(ice.m_achIceUfrag, "uf");
  SetText(ice.m_achIcePwd, "pw");
  EXPECT_EQ(DataOf(RoundTrip(ice)), "{\"ice_pwd\":\"pw\",\"ice_ufrag\":\"uf\",\"transportid\":\"tp1\"}");

  TRtcStreamId sid{};
  SetText(sid.m_achStreamId, "s");
  EXPECT_EQ(DataOf(RoundTrip(sid)), "{\"streamid\":\"s\"}");
}

TEST(BodyConfSdp, StreamIdListKeepsSdpOffTheWireAndAppends) {
  TRtcStreamIdList stop{};
  SetText(stop.m_achTransportId, "tp");
  stop.m_bSlides = 1;
  stop.m_vStreamIds.resize(2);
  SetText(stop.m_vStreamIds[0].m_achStreamId, "a");
  SetText(stop.m_vStreamIds[1].m_achStreamId, "b");
  stop.m_strSdp = "v=0\r\n";
  const std::string text = Build(stop);
  EXPECT_EQ(DataOf(text), "{\"bSlides\":true,\"streaminfo\":[{\"streamid\":\"a\"},{\"streamid\":\"b\"}],\"transportid\":\"tp\"}");
  TRtcStreamIdList back{};
  // Parsing appends to the vector: one entry already there plus two received make three, and "b"
  // lands at index 2. A caller that reuses a record and wants just the received ids must clear the
  // list first.
  back.m_vStreamIds.resize(1);
  ASSERT_TRUE(RtcParseBody(text, back));
  ASSERT_EQ(back.m_vStreamIds.size(), 3u);
  EXPECT_STREQ(back.m_vStreamIds[2].m_achStreamId, "b");
  EXPECT_TRUE(back.m_strSdp.empty());
}

TEST(BodyConfSdp, PubOfferCarriesFourKeysOnly) {
  TRtcSdpClientParam offer{};
  SetText(offer.m_achTransportId, "tp");
  offer.m_strSdp = "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n";
  // This flag, m_bSimulcast and the "mid" of the extra are set to show that they stay off the
  // wire; the expected text has no key for them.
  offer.m_bRestartIce = 1;
  offer.m_bSimulcast = 1;
  TRtcStreamRids extra{};
  SetText(extra.m_achMid, "0");
  SetText(extra.m_achStreamId, "cam");
  extra.m_byIndex = 2;
  extra.m_byRidCount = 2;
  // Payload 255 is not written into the rid text. Resolution 15 becomes 1280x720 and 42 becomes
  // 640x360.
  extra.m_atRid[0] = Rid("h", 1, 255, 15, 0, 0, 0);
  extra.m_atRid[1] = Rid("l", 1, 255, 42, 0, 0, 0);
  offer.m_vStreamExtras.push_back(extra);
  // An entry with nothing set is written as {} and not skipped, so the number and order of the
  // entries survive the trip.
  offer.m_vStreamExtras.push_back(TRtcStreamRids{});
  const std::string text = Build(offer, "sdp_puboffer");
  EXPECT_EQ(DataOf(text),
            "{\"bSlides\":false,\"sdp\":\"v=0\\r\\nm=video 9 UDP/TLS/RTP/SAVPF 96\\r\\n\",\"streaminfo\":[{\"index\":2,"
            "\"rids\":[{\"rid\":\"h send max-width=1280;max-height=720\"},{\"rid\":\"l send max-width=640;max-height=360\"}],"
            "\"streamid\":\"cam\"},{}],\"transportid\":\"tp\"}");

  // Received as a server record: the entries start with payload type 255.
  TRtcSdpServerParam server{};
  ASSERT_TRUE(RtcParseBody(text, server));
  EXPECT_EQ(server.m_strSdp, offer.m_strSdp);
  ASSERT_EQ(server.m_tStreamSet.m_vEntries.size(), 2u);
  const TRtcStreamRids& got = server.m_tStreamSet.m_vEntries[0].m_tRids;
  EXPECT_STREQ(got.m_achStreamId, "cam");
  // The sender's "0" never reached the wire, so the received field is empty.
  EXPECT_STREQ(got.m_achMid, "");
  EXPECT_EQ(got.m_byRidCount, 2);
  EXPECT_EQ(got.m_atRid[1].m_emResolution, 42);
  EXPECT_EQ(got.m_atRid[0].m_byPayloadType, 255);
  // Index 2 lies beyond the two received rids. Its 255 shows that the default is put in all slots
  // when the entry is created, not just in the ones that get filled.
  EXPECT_EQ(got.m_atRid[2].m_byPayloadType, 255);
  EXPECT_EQ(server.m_tStreamSet.m_vEntries[1].m_dwReserved1, 0u);
  // The server record writes the same body back.
  EXPECT_EQ(DataOf(Build(server, "sdp_puboffer")), DataOf(text));
}

TEST(BodyConfSdp, PubAnswerAppendsToExistingExtras) {
  TRtcSdpServerParam answer{};
  SetText(answer.m_tStreamSet.m_achTransportId, "tp");
  // The server record keeps the slides flag and transport id inside its stream set, while the
  // client record has them at the top level. Both map to the same keys, which lets one side's text
  // be parsed into the other's record.
  answer.m_tStreamSet.m_bSlides = 1;
  answer.m_strSdp = "v=0\r\n";
  answer.m_tStreamSet.m_vEntries.resize(1);
  SetText(answer.m_tStreamSet.m_vEntries[0].m_tRids.m_achStreamId, "new");
  answer.m_tStreamSet.m_vEntries[0].m_dwReserved1 = 5;  // not sent
  const std::string text = Build(answer, "sdp_pubanswer");

  TRtcSdpClientParam client{};
  // Two extras exist before parsing, so the received one becomes the third and the earlier ones
  // stay untouched. Its rid slots start with payload 255 even though the message carried no rids.
  client.m_vStreamExtras.resize(2);
  SetText(client.m_vStreamExtras[0].m_achStreamId, "first");
  ASSERT_TRUE(RtcParseBody(text, client));
  ASSERT_EQ(client.m_vStreamExtras.size(), 3u);
  EXPECT_STREQ(client.m_vStreamExtras[0].m_achStreamId, "first");
  EXPECT_STREQ(client.m_vStreamExtras[2].m_achStreamId, "new");
  EXPECT_EQ(client.m_vStreamExtras[2].m_atRid[0].m_byPayloadType, 255);
  EXPECT_EQ(client.m_bSlides, 1);
  EXPECT_EQ(client.m_strSdp, "v=0\r\n");
}

TEST(BodyConfSdp, SlidesFlagOnlyFromABoolean) {
  TRtcSdpClientParam p{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"bSlides\":true,\"sdp\":\"v=0\"}"), p));
  EXPECT_EQ(p.m_bSlides, 1);
  // The number 1 is not a boolean, nor 7 a text: the fields keep their
  // cleared values and the rest is read.
  TRtcSdpClientParam q{};
  EXPECT_TRUE(RtcParseBody(Wrap("{\"bSlides\":1,\"sdp\":\"v=0\"}"), q));
  EXPECT_EQ(q.m_bSlides, 0);
  EXPECT_EQ(q.m_strSdp, "v=0");
  // The mirrored case puts the bad value first, so it also shows that reading goes on after a
  // mismatch and that the call still reports success.
  TRtcSdpClientParam r{};
  EXPECT_TRUE(RtcParseBody(Wrap("{\"sdp\":7,\"bSlides\":true}"), r));
  EXPECT_TRUE(r.m_strSdp.empty());
  EXPECT_EQ(r.m_bSlides, 1);
}

TEST(BodyConfSdp, RequiredListCapacityAndDefaults) {
  TRtcStreamRequiredList none{};
  EXPECT_EQ(DataOf(Build(none)), "{\"requiredinfo\":[]}");

  TRtcStreamRequiredList one{};
  one.m_wNum = 1;
  one.m_atRequired[0].m_tLabel = {1, 4};
  one.m_atRequired[0].m_emMediaType = emRtcMediaAudio;
  // 7 is no known priority and is written as "low". The round trip still passes because it
  // compares texts, and the first text already says "low"; the 7 itself is lost.
  one.m_atRequired[0].m_emPriority = 7;
  SetText(one.m_atRequired[0].m_achStreamId, "s");
  EXPECT_EQ(DataOf(RoundTrip(one)),
            "{\"requiredinfo\":[{\"label\":{\"mcu\":1,\"mt\":4},\"mediatype\":\"audio\",\"priority\":\"low\","
            "\"streamid\":\"s\"}]}");

  std::string items = "[";
  // More entries than the record can hold, each with an unknown media type and a known priority.
  // The surplus is dropped without failing the parse, "hologram" becomes video, and "middle" is
  // kept.
  for (int i = 0; i < 40; ++i) items += std::string(i ? "," : "") + "{\"mediatype\":\"hologram\",\"priority\":\"middle\"}";
  TRtcStreamRequiredList many{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"requiredinfo\":" + items + "]}"), many));
  EXPECT_EQ(many.m_wNum, kRtcMaxRequiredNum);
  EXPECT_EQ(many.m_atRequired[31].m_emMediaType, emRtcMediaVideo);
  EXPECT_EQ(many.m_atRequired[31].m_emPriority, emRtcPriorityMiddle);

  // An entry without keys still takes a slot and gets the same defaults, video and low priority,
  // so absent and unknown media types look alike to the reader.
  TRtcStreamRequiredList absent{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"requiredinfo\":[{}]}"), absent));
  EXPECT_EQ(absent.m_atRequired[0].m_emMediaType, emRtcMediaVideo);
  EXPECT_EQ(absent.m_atRequired[0].m_emPriority, emRtcPriorityLow);
}

TEST(BodyConfSdp, FlowControlCapacityAndStreamIdCut) {
  TRtcFlowCtrl flow{};
  flow.m_wNum = 1;
  // The values are bitrate, send flag and stream id. The flag is the number 1 in the record but a
  // JSON boolean on the wire.
  flow.m_atFlow[0] = {2000000, 1, "s"};
  EXPECT_EQ(DataOf(RoundTrip(flow)), "{\"flowinfo\":[{\"bitrate\":2000000,\"bsendflow\":true,\"streamid\":\"s\"}]}");

  const std::string longId(200, 'i');
  std::string items = "[";
  for (int i = 0; i < 9; ++i) items += std::string(i ? "," : "") + "{\"streamid\":\"" + longId + "\"}";
  TRtcFlowCtrl many{};
  ASSERT_TRUE(RtcParseBody(Wrap("{\"flowinfo\":" + items + "]}"), many));
  EXPECT_EQ(many.m_wNum, kRtcMaxFlowNum);
  // The 200-character id is cut to 127 characters and still terminated, or building the
  // std::string from it would run on past the field. Checking a late entry shows that each id is
  // cut by itself and does not spill into its neighbours.
  EXPECT_EQ(std::string(many.m_atFlow[7].m_achStreamId), longId.substr(0, 127));
}
