// Record conversions: stream entries, play items, media lists, terminal
// entries, and the call and register records (the latter read the terminal
// record of a real data store).

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "enum1.pb.h"
#include "mtdsc/mtdsc.h"
#include "mtrtcconvert.h"
#include "mtservicetest/service_fixture.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// ---- stream entries

TRtcVideoMediaCap ConvertLayer(int32_t payload, int32_t resCode, uint8_t fps, uint32_t bitrate) {
  TRtcVideoMediaCap layer;
  layer.m_emPayloadType = payload;
  layer.m_tCap.m_emResolution = resCode;
  layer.m_tCap.m_byMaxFps = fps;
  layer.m_tCap.m_dwMaxBitrate = bitrate;
  return layer;
}

// A stream entry with three video layers (one of them without a resolution)
// and two dual-video layers.
TRtcStreamDesc ConvertStreamEntry(int32_t mediaType) {
  TRtcStreamDesc d;
  d.m_tLabel = TRtcLabel{192, 7};
  std::strcpy(d.m_achStreamId, "stream-7");
  d.m_emMediaType = mediaType;
  d.m_tMediaCap.m_byVideoNum = 3;
  d.m_tMediaCap.m_atVideo[0] = ConvertLayer(51, 15, 30, 2048);  // 1280x720
  d.m_tMediaCap.m_atVideo[1] = ConvertLayer(52, 13, 30, 1024);  // no resolution: skipped
  d.m_tMediaCap.m_atVideo[2] = ConvertLayer(52, 3, 15, 256);
  d.m_tMediaCap.m_byDualVideoNum = 2;
  d.m_tMediaCap.m_atDualVideo[0] = ConvertLayer(51, 18, 5, 4096);
  d.m_tMediaCap.m_atDualVideo[1] = ConvertLayer(0, 12, 25, 512);
  return d;
}

struct ConvertFlagRow {
  int32_t mediaType;
  bool isAudio, isAss, isMix, isMt, isConfVmp;
  std::vector<uint32_t> layerRes;  // EmMtResolution of each simcast entry
};

TEST(ConvertRecords, StreamEntryFlagsAndLayersPerMediaType) {
  const std::vector<uint32_t> video = {mt::emMtHD720p1280x720, mt::emMtCIF};
  const std::vector<uint32_t> dual = {mt::emMtHD1080p1920x1080, mt::emMtResAuto};
  const ConvertFlagRow rows[] = {
      {1, true, false, false, true, false, {}},
      {2, false, false, false, true, false, video},
      {3, true, false, true, true, false, {}},
      {4, false, true, false, true, false, dual},
      {5, true, false, false, false, false, {}},
      {6, false, false, false, false, false, video},
      {7, false, false, false, false, true, video},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("media type " + std::to_string(row.mediaType));
    mt::TRtcStream s;
    RtcStreamDescToStream(ConvertStreamEntry(row.mediaType), s);
    EXPECT_EQ(s.streamid(), "stream-7");
    EXPECT_EQ(s.mtid().mcu_id(), 192u);
    EXPECT_EQ(s.mtid().ter_id(), 7u);
    EXPECT_TRUE(s.has_is_audio());
    EXPECT_EQ(s.is_audio(), row.isAudio);
    EXPECT_EQ(s.is_ass(), row.isAss);
    EXPECT_EQ(s.is_mix(), row.isMix);
    EXPECT_EQ(s.is_mt(), row.isMt);
    EXPECT_EQ(s.is_confvmp(), row.isConfVmp);
    ASSERT_EQ(static_cast<size_t>(s.simcast_size()), row.layerRes.size());
    for (size_t i = 0; i < row.layerRes.size(); ++i)
      EXPECT_EQ(static_cast<uint32_t>(s.simcast(static_cast<int>(i)).res()), row.layerRes[i]) << i;
  }
}

TEST(ConvertRecords, StreamLayerFields) {
  mt::TRtcStream video;
  RtcStreamDescToStream(ConvertStreamEntry(2), video);
  ASSERT_EQ(video.simcast_size(), 2);  // the layer of code 13 is gone
  EXPECT_EQ(video.simcast(0).mpi(), 30u);
  EXPECT_EQ(video.simcast(0).max_bitrate(), 2048u);
  EXPECT_EQ(video.simcast(0).vid_format(), mt::emVH264);
  EXPECT_EQ(video.simcast(1).mpi(), 15u);
  EXPECT_EQ(video.simcast(1).max_bitrate(), 256u);
  EXPECT_EQ(video.simcast(1).vid_format(), mt::emVH265);

  mt::TRtcStream dual;
  RtcStreamDescToStream(ConvertStreamEntry(4), dual);
  ASSERT_EQ(dual.simcast_size(), 2);
  EXPECT_EQ(dual.simcast(0).mpi(), 5u);
  EXPECT_EQ(dual.simcast(1).vid_format(), mt::emVH264);  // payload 0
}

TEST(ConvertRecords, StreamEntryOutsideMediaTypesAndBadCounts) {
  for (int32_t type : {0, 8, -1}) {
    mt::TRtcStream s;
    RtcStreamDescToStream(ConvertStreamEntry(type), s);
    EXPECT_EQ(s.streamid(), "stream-7") << type;
    EXPECT_FALSE(s.has_is_audio()) << type;
    EXPECT_FALSE(s.has_is_mt()) << type;
    EXPECT_EQ(s.simcast_size(), 0) << type;
  }
  // A layer count above 3 reads only the three layers the record has.
  TRtcStreamDesc d = ConvertStreamEntry(2);
  d.m_tMediaCap.m_byVideoNum = 200;
  mt::TRtcStream s;
  RtcStreamDescToStream(d, s);
  EXPECT_EQ(s.simcast_size(), 2);
  // A stream id without its terminating zero stays within the field.
  std::memset(d.m_achStreamId, 'x', sizeof d.m_achStreamId);
  RtcStreamDescToStream(d, s);
  EXPECT_EQ(s.streamid(), std::string(sizeof d.m_achStreamId, 'x'));
}

// ---- play items and media lists

TEST(ConvertRecords, PlayItemToSubscribeEntry) {
  struct Row {
    bool isAss, isBig;
    int32_t priority;
  };
  const Row rows[] = {{true, true, 2}, {true, false, 2}, {false, true, 1}, {false, false, 0}};
  for (const auto& r : rows) {
    mt::TRtcPlayItem item;
    item.set_streamid("s-1");
    item.set_res(mt::emMtHD1080p1920x1080);
    item.set_mpi(25);
    item.set_is_ass(r.isAss);
    item.set_is_sub_big_stream(r.isBig);
    item.set_vid_format(mt::emVH265);
    TRtcSubStream e;
    RtcPlayItemToSubStream(item, e);
    EXPECT_STREQ(e.m_achStreamId, "s-1");
    EXPECT_EQ(e.m_byLayerNum, 1);
    EXPECT_EQ(e.m_atLayer[0].m_emResolution, 18);
    EXPECT_EQ(e.m_atLayer[0].m_byMaxFps, 25);
    EXPECT_EQ(e.m_emPriority, r.priority) << r.isAss << r.isBig;
    EXPECT_EQ(e.m_emPayloadType, 52);
  }
  // A long stream id is cut to 127 characters; H.264 and the rest give 51.
  mt::TRtcPlayItem item;
  item.set_streamid(std::string(300, 'a'));
  item.set_res(mt::emMt2SIF);
  TRtcSubStream e;
  RtcPlayItemToSubStream(item, e);
  EXPECT_EQ(std::string(e.m_achStreamId), std::string(127, 'a'));
  EXPECT_EQ(e.m_atLayer[0].m_emResolution, 45);
  EXPECT_EQ(e.m_emPayloadType, 51);
}

mt::TRtcMedia* ConvertAddMedia(mt::TRtcMedialist& list, const std::string& mid, const std::string& streamId,
                               std::initializer_list<std::pair<mt::EmMtResolution, uint32_t>> rids) {
  mt::TRtcMedia* m = list.add_media();
  m->set_mid(mid);
  m->set_streamid(streamId);
  int n = 0;
  for (const auto& [res, bitrate] : rids) {
    mt::TRtcRid* rid = m->add_ridlist();
    rid->set_rid("r" + std::to_string(n++));
    rid->set_emres(res);
    rid->set_bitrate(bitrate);
  }
  return m;
}

TEST(ConvertRecords, PublishMediaRecords) {
  mt::TRtcMedialist list;
  ConvertAddMedia(list, "0", "", {});
  ConvertAddMedia(list, "1", "ignored", {{mt::emMtHD720p1280x720, 1999999}});
  ConvertAddMedia(list, "2", "",
                  {{mt::emMtHD1080p1920x1080, 2000000},
                   {mt::emMtHD720p1280x720, 1000000},
                   {mt::emMt640x360, 300000},
                   {mt::emMtCIF, 100000}});
  std::vector<TRtcStreamRids> out(5);  // replaced
  RtcPubMediaToRids(list, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_STREQ(out[0].m_achMid, "0");
  EXPECT_EQ(out[0].m_byRidCount, 0);
  EXPECT_EQ(out[0].m_atRid[0].m_byPayloadType, 255);

  EXPECT_STREQ(out[1].m_achStreamId, "");
  EXPECT_EQ(out[1].m_byRidCount, 1);
  EXPECT_EQ(out[1].m_atRid[0].m_emResolution, 15);
  EXPECT_EQ(out[1].m_atRid[0].m_nMaxFps, 10);  // a single layer
  EXPECT_EQ(out[1].m_atRid[0].m_nMaxBr, 1999);
  EXPECT_EQ(out[1].m_atRid[0].m_nProfile, 66);
  EXPECT_STREQ(out[1].m_atRid[0].m_achRid, "");
  EXPECT_EQ(out[1].m_atRid[0].m_byPayloadType, 255);

  EXPECT_EQ(out[2].m_byRidCount, 3);  // at most three layers
  const int32_t res[] = {18, 15, 42};
  const int32_t br[] = {2000, 1000, 300};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[2].m_atRid[i].m_emResolution, res[i]) << i;
    EXPECT_EQ(out[2].m_atRid[i].m_nMaxFps, 30) << i;
    EXPECT_EQ(out[2].m_atRid[i].m_nMaxBr, br[i]) << i;
  }
}

TEST(ConvertRecords, AnswerMediaRecordsAndBack) {
  mt::TRtcMedialist list;
  ConvertAddMedia(list, "0", "audio-1", {{mt::emMtCIF, 1000}});
  ConvertAddMedia(list, "mid-longer-than-seven", std::string(200, 's'), {});
  std::vector<TRtcStreamRids> rids;
  RtcAnswerMediaToRids(list, rids);
  ASSERT_EQ(rids.size(), 2u);
  EXPECT_STREQ(rids[0].m_achMid, "0");
  EXPECT_STREQ(rids[0].m_achStreamId, "audio-1");
  EXPECT_EQ(rids[0].m_byRidCount, 0);
  for (const auto& layer : rids[0].m_atRid) {
    EXPECT_EQ(layer.m_byPayloadType, 255);
    EXPECT_EQ(layer.m_emResolution, 0);
  }
  EXPECT_STREQ(rids[1].m_achMid, "mid-lon");
  EXPECT_EQ(std::string(rids[1].m_achStreamId), std::string(127, 's'));

  mt::TRtcMedialist back;
  ConvertAddMedia(back, "stale", "stale", {});
  RtcRidsToMediaList(rids, back);
  ASSERT_EQ(back.media_size(), 2);
  EXPECT_EQ(back.media(0).mid(), "0");
  EXPECT_EQ(back.media(0).streamid(), "audio-1");
  EXPECT_EQ(back.media(0).ridlist_size(), 0);
  EXPECT_EQ(back.media(1).mid(), "mid-lon");
}

// ---- terminal entries

TEST(ConvertRecords, TerminalEntryToMtInfo) {
  TRtcTermInfo e;
  e.m_tLabel = TRtcLabel{1, 12};
  std::strcpy(e.m_achAlias, "room-a");
  std::strcpy(e.m_achE164, "5550001");
  e.m_dwSSRC = 0xDEADBEEF;
  e.m_emSubType = 6;
  e.m_bAudioJoinConf = 1;
  e.m_tAddr.nFamily = kRtcAddrFamilyV4;
  ASSERT_EQ(inet_pton(AF_INET, "192.168.1.9", e.m_tAddr.abyAddr), 1);
  mt::TMtInfo info;
  RtcTermInfoToMtInfo(e, info);
  EXPECT_EQ(info.label().mcu_id(), 1u);
  EXPECT_EQ(info.label().ter_id(), 12u);
  EXPECT_EQ(info.alias(), "room-a");
  EXPECT_EQ(info.e164(), "5550001");
  EXPECT_EQ(info.audssrc(), 0xDEADBEEFu);
  EXPECT_EQ(info.type(), mt::EmMt_Type_PHONE);
  EXPECT_TRUE(info.is_only_aud());
  uint32_t ip = 0;
  ASSERT_EQ(inet_pton(AF_INET, "192.168.1.9", &ip), 1);
  EXPECT_EQ(info.ip(), ip);
  EXPECT_TRUE(info.ip_v6().empty());

  e.m_tAddr = tagPFC_IPADDR{};
  e.m_tAddr.nFamily = kRtcAddrFamilyV6;
  ASSERT_EQ(inet_pton(AF_INET6, "fe80::1", e.m_tAddr.abyAddr), 1);
  e.m_emSubType = 99;
  RtcTermInfoToMtInfo(e, info);
  EXPECT_EQ(info.ip(), 0u);
  EXPECT_EQ(info.ip_v6(), "fe80::1");
  EXPECT_EQ(info.type(), mt::EmMt_Type_Other);
}

// ---- call and register records (the terminal record of a data store)

constexpr char kConvertSoftwareVer[] = "5.2.0.1.20240101";

class ConvertRecordStore : public ::testing::Test {
 protected:
  ConvertRecordStore() : fx_(mtservicetest::ServiceOptions{.model = mt::emOrbRtcWindows}) {
    mt::TTerminalInfo info;
    EXPECT_EQ(mtDscGetData("emMt_Rt_TerlInfo", &info), 0);
    info.set_software_ver(kConvertSoftwareVer);
    EXPECT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
  }

  static mt::TNetAddr V4(const char* text, uint32_t port) {
    mt::TNetAddr a;
    uint32_t ip = 0;
    EXPECT_EQ(inet_pton(AF_INET, text, &ip), 1);
    a.set_ip(ip);
    a.set_port(port);
    return a;
  }
  static void AddAlias(mt::TRpMtAlias* list, mt::EmMtAliasType type, const std::string& text) {
    mt::TMtAlias* a = list->add_alias();
    a->set_type(type);
    a->set_alias(text);
  }
  static mt::TMtCallParam Param(uint32_t rate) {
    mt::TMtCallParam p;
    p.set_call_rate(rate);
    *p.mutable_calling_addr() = V4("10.0.0.5", 5000);
    *p.mutable_called_addr() = V4("10.0.0.1", 7961);
    AddAlias(p.mutable_calling_alias(), mt::emE164, "1234567");
    AddAlias(p.mutable_calling_alias(), mt::emAlias, "me");
    AddAlias(p.mutable_called_alias(), mt::emAlias, "conf");
    AddAlias(p.mutable_called_alias(), mt::emE164, "7654321");
    return p;
  }

  mtservicetest::ServiceFixture fx_;
};

bool ConvertIsLowerHex(const char* text, size_t len) {
  if (std::strlen(text) != len) return false;
  for (size_t i = 0; i < len; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i])) || std::isupper(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

TEST_F(ConvertRecordStore, CallRecordFromParameters) {
  mt::TMtCallParam p = Param(2048);
  p.set_callid("call-1");
  TRtcCallParam rec;
  std::strcpy(rec.m_atCustom[0].m_achType, "stale");
  RtcCallParamToRecord(p, rec);
  EXPECT_STREQ(rec.m_achCallId, "call-1");
  EXPECT_STREQ(rec.m_atCustom[0].m_achType, "");
  EXPECT_STREQ(rec.m_achCaller, "me");
  EXPECT_STREQ(rec.m_achCallee, "conf");
  EXPECT_STREQ(rec.m_achCallerUser, "1234567");
  EXPECT_STREQ(rec.m_achCalleeUser, "7654321");
  EXPECT_EQ(RtcAddrToText(rec.m_tCallerAddr), "10.0.0.5:5000");
  EXPECT_EQ(RtcAddrToText(rec.m_tCalleeAddr), "10.0.0.1:7961");
  EXPECT_EQ(RtcAddrToText(rec.m_tLocalAddr), "10.0.0.5:5000");
  EXPECT_EQ(rec.m_tVendor.m_emVendorId, 2);
  EXPECT_STREQ(rec.m_tVendor.m_achProduct, "orb_for_rtc_windows_pc");
  EXPECT_STREQ(rec.m_tVendor.m_achVersion, kConvertSoftwareVer);

  const TRtcConfDesc& conf = rec.m_tConfDesc;
  EXPECT_NE(conf.m_bMediaCapPresent, 0);
  EXPECT_EQ(conf.m_tMediaCap.m_tAudio.m_emPayloadType, 2);
  ASSERT_EQ(conf.m_tMediaCap.m_byDualVideoNum, 1);
  const TRtcVideoMediaCap& dual = conf.m_tMediaCap.m_atDualVideo[0];
  EXPECT_EQ(dual.m_emPayloadType, 51);
  EXPECT_EQ(dual.m_tCap.m_emResolution, 18);
  EXPECT_EQ(dual.m_tCap.m_byMaxFps, 30);
  EXPECT_EQ(dual.m_tCap.m_dwMaxBitrate, 8192u);
  EXPECT_EQ(dual.m_tCap.m_emProfile, 66);
  EXPECT_EQ(rec.m_tTermSet.m_wScreenNum, 1);
  EXPECT_EQ(RtcCallRecordCallingE164(rec), "1234567");
  EXPECT_EQ(RtcCallRecordCalledE164(rec), "7654321");
}

TEST_F(ConvertRecordStore, CallRateDecidesMainVideo) {
  struct Row {
    uint32_t rate;
    uint8_t videoNum;
    int32_t audioOnly;
  };
  const Row rows[] = {{499, 0, 1}, {500, 1, 0}, {64, 0, 1}, {8192, 1, 0}};
  for (const auto& r : rows) {
    TRtcCallParam rec;
    RtcCallParamToRecord(Param(r.rate), rec);
    EXPECT_EQ(rec.m_tConfDesc.m_tMediaCap.m_byVideoNum, r.videoNum) << r.rate;
    EXPECT_EQ(rec.m_tConfDesc.m_tMediaCap.m_byDualVideoNum, 1) << r.rate;
    EXPECT_EQ(rec.m_tTermSet.m_bAudioJoinConf, r.audioOnly) << r.rate;
    if (r.videoNum == 1) {
      const TRtcVideoMediaCap& main = rec.m_tConfDesc.m_tMediaCap.m_atVideo[0];
      EXPECT_EQ(main.m_emPayloadType, 51);
      EXPECT_EQ(RtcCallRecordResCode(rec), 15u);
      EXPECT_EQ(RtcCodeToRes(RtcCallRecordResCode(rec)), static_cast<uint32_t>(mt::emMtHD720p1280x720));
    }
  }
}

TEST_F(ConvertRecordStore, EmptyCallIdGetsAFreshOne) {
  TRtcCallParam a, b;
  RtcCallParamToRecord(Param(1024), a);
  RtcCallParamToRecord(Param(1024), b);
  EXPECT_TRUE(ConvertIsLowerHex(a.m_achCallId, 32)) << a.m_achCallId;
  EXPECT_TRUE(ConvertIsLowerHex(b.m_achCallId, 32)) << b.m_achCallId;
  EXPECT_STRNE(a.m_achCallId, b.m_achCallId);
}

TEST_F(ConvertRecordStore, LongAliasesAreClipped) {
  mt::TMtCallParam p = Param(1024);
  p.mutable_calling_alias()->mutable_alias(1)->set_alias(std::string(400, 'n'));
  p.set_callid(std::string(100, 'c'));
  TRtcCallParam rec;
  RtcCallParamToRecord(p, rec);
  EXPECT_EQ(std::string(rec.m_achCaller), std::string(128, 'n'));
  EXPECT_EQ(std::string(rec.m_achCallId), std::string(63, 'c'));
}

TEST(ConvertRecords, CallParametersFromRecord) {
  TRtcCallParam rec;
  RtcDefaultCallRecord(rec);
  std::strcpy(rec.m_achCallId, "cid-9");
  std::strcpy(rec.m_achCaller, "peer");
  std::strcpy(rec.m_achCallerUser, "7654321");
  std::strcpy(rec.m_achCalleeUser, "1234567");
  rec.m_tCallerAddr.nFamily = kRtcAddrFamilyV6;
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1", rec.m_tCallerAddr.abyAddr), 1);
  rec.m_tCallerAddr.wPort = 7961;
  rec.m_tVendor.m_emVendorId = emRtcVendorUnknown;
  std::strcpy(rec.m_tVendor.m_achProduct, "server");
  std::strcpy(rec.m_tVendor.m_achVersion, "1.0");
  rec.m_tConfDesc.m_tMediaCap.m_byVideoNum = 1;
  rec.m_tConfDesc.m_tMediaCap.m_atVideo[0] = ConvertLayer(51, 18, 30, 4096);
  std::strcpy(rec.m_tConfDesc.m_achMainConfId, "0001");
  rec.m_tConfDesc.m_bMix = 1;
  rec.m_tConfDesc.m_emMeetingType = emRtcMeetingAudience;

  mt::TMtCallParam p;
  p.set_bcreate_conf(true);  // replaced whole
  RtcRecordToCallParam(rec, p);
  EXPECT_FALSE(p.has_bcreate_conf());
  EXPECT_EQ(p.conf_protocol(), mt::emrtc);
  EXPECT_EQ(p.endpoint_type(), mt::emEndpointTypeMCU);
  EXPECT_EQ(p.call_rate(), 4096u);
  EXPECT_EQ(p.callid(), "cid-9");
  EXPECT_EQ(p.calling_addr().ip_type(), mt::emIpV6);
  EXPECT_EQ(p.calling_addr().ip_v6(), "2001:db8::1");
  EXPECT_EQ(p.calling_addr().port(), 7961u);
  EXPECT_EQ(p.called_addr().ip_type(), mt::emIpV4);
  EXPECT_EQ(p.peer_vender_id(), 21u);
  EXPECT_EQ(p.peer_product_id(), "server");
  EXPECT_EQ(p.peer_version_id(), "1.0");
  EXPECT_EQ(p.conf_base_info().conf_id(), "0001");
  ASSERT_EQ(p.calling_alias().alias_size(), 2);
  EXPECT_EQ(p.calling_alias().alias(0).type(), mt::emAlias);
  EXPECT_EQ(p.calling_alias().alias(0).alias(), "peer");
  EXPECT_EQ(p.calling_alias().alias(1).type(), mt::emE164);
  EXPECT_EQ(p.calling_alias().alias(1).alias(), "7654321");
  ASSERT_EQ(p.called_alias().alias_size(), 1);  // no called name
  EXPECT_EQ(p.called_alias().alias(0).type(), mt::emE164);
  EXPECT_TRUE(p.is_peer_support_confsub());

  EXPECT_TRUE(RtcCallRecordMix(rec));
  EXPECT_EQ(RtcCallRecordMeetingType(rec), static_cast<uint32_t>(mt::emAudienceMeeting));
  EXPECT_EQ(RtcCallRecordMainConfE164(rec), "0001");
  EXPECT_EQ(RtcCallRecordResCode(rec), 18u);
  RtcSetCallRecordResCode(rec, 15);
  EXPECT_EQ(RtcCallRecordResCode(rec), 15u);
}

TEST(ConvertRecords, CallRecordEdgeValues) {
  // Bitrate 0 gives call rate 64; no main conference takes the calling E.164.
  TRtcCallParam rec;
  RtcDefaultCallRecord(rec);
  std::strcpy(rec.m_achCallerUser, "7654321");
  mt::TMtCallParam p;
  RtcRecordToCallParam(rec, p);
  EXPECT_EQ(p.call_rate(), 64u);
  EXPECT_EQ(p.conf_base_info().conf_id(), "7654321");
  EXPECT_FALSE(RtcCallRecordMix(rec));
  EXPECT_EQ(RtcCallRecordMeetingType(rec), static_cast<uint32_t>(mt::emSpeakingMeeting));
  EXPECT_EQ(RtcCodeToRes(RtcCallRecordResCode(rec)), 100u);  // no video: no resolution

  // Texts without their terminating zero stay within their fields.
  std::memset(rec.m_achCallId, 'i', sizeof rec.m_achCallId);
  std::memset(rec.m_tConfDesc.m_achMainConfId, '9', sizeof rec.m_tConfDesc.m_achMainConfId);
  RtcRecordToCallParam(rec, p);
  EXPECT_EQ(p.callid(), std::string(64, 'i'));
  EXPECT_EQ(p.conf_base_info().conf_id(), std::string(129, '9'));
}

TEST_F(ConvertRecordStore, RegisterRecordWithAndWithoutPassword) {
  mt::TMtRegistReq req;
  AddAlias(req.mutable_alias(), mt::emAlias, "name");
  AddAlias(req.mutable_alias(), mt::emE164, "1234567");
  AddAlias(req.mutable_alias(), mt::emE164, "second");
  *req.mutable_local_addr() = V4("10.0.0.5", 0);
  *req.mutable_rtc_addr() = V4("10.0.0.1", 7961);
  req.set_time_live(30);
  req.mutable_username()->set_alias("user");

  TRtcRegReq noPwd;
  RtcRegReqFromParam(req, noPwd);
  EXPECT_TRUE(ConvertIsLowerHex(noPwd.m_achCallId, 32)) << noPwd.m_achCallId;
  EXPECT_EQ(noPwd.m_wRegNameNum, 1);
  EXPECT_STREQ(noPwd.m_achRegName, "1234567");
  EXPECT_EQ(noPwd.m_wRegAddrNum, 1);
  EXPECT_EQ(RtcAddrToText(noPwd.m_tRegAddr), "10.0.0.5:0");
  EXPECT_EQ(RtcAddrToText(noPwd.m_tServerAddr), "10.0.0.1:7961");
  EXPECT_EQ(noPwd.m_nExpires, 30);
  EXPECT_EQ(noPwd.m_tVendor.m_emVendorId, 2);
  EXPECT_STREQ(noPwd.m_tVendor.m_achProduct, "orb_for_rtc_windows_pc");
  EXPECT_STREQ(noPwd.m_tVendor.m_achVersion, kConvertSoftwareVer);
  EXPECT_EQ(noPwd.m_emScheme, 0);
  EXPECT_STREQ(noPwd.m_achUserId, "");
  EXPECT_STREQ(noPwd.m_achCredential, "");

  req.set_password("s3cret");
  TRtcRegReq withPwd;
  RtcRegReqFromParam(req, withPwd);
  EXPECT_STRNE(withPwd.m_achCallId, noPwd.m_achCallId);
  EXPECT_EQ(withPwd.m_emScheme, emRtcAuthSchemeDigest);
  EXPECT_STREQ(withPwd.m_achUserId, "user");
  EXPECT_STREQ(withPwd.m_achCredential, "s3cret");

  req.set_password(std::string(300, 'p'));
  TRtcRegReq longPwd;
  RtcRegReqFromParam(req, longPwd);
  EXPECT_EQ(std::string(longPwd.m_achCredential), std::string(128, 'p'));
}

TEST(ConvertRecords, DefaultRegisterRecord) {
  TRtcRegReq rec;
  rec.m_nExpires = 99;
  RtcDefaultRegReq(rec);
  EXPECT_EQ(rec.m_nExpires, 0);
  EXPECT_EQ(rec.m_tRegAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(rec.m_tServerAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(rec.m_tServerAddr.wPort, 7961);
}

}  // namespace
