// The converters of a running call's RTC and conference records: the peer's
// video aliases, the encoder parameters, the RTC streams with their
// simulcast layers (never more than the four slots, the count the number
// taken), the speaker, the outside conference's parameters and user, the
// stream-playing, publishing, excluded-window and terminal-status requests,
// the media encryption (raw keys) and the reserved-room query and list.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conv_test_support.h"
#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace conv_rtc_test {

using convtest::Chars;
using convtest::New;

// True when every byte of the object still holds fill.
template <typename T>
bool Untouched(const T& v, unsigned char fill) {
  // Reads the object byte by byte through unsigned char, which may alias any type. Padding is
  // compared too, so the answer is true only if the storage was filled with this same value
  // beforehand, as New does in the tests, and the converter then wrote no byte of it.
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (p[i] != fill) return false;
  }
  return true;
}

// ---- every converter is there

TEST(ConvRtcLink, EveryConverterLinks) {
  // Taking each address forces the linker to find a definition, and the static_cast names the
  // exact parameter types, so a changed signature stops the compile instead of quietly choosing
  // another overload. A converter added to this group needs a row here and one in the null-pointer
  // table below.
  const void* const converters[] = {
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TRpMtVideoAlias*, TRpMtVideoAlias_Api*)>(&Pb2Api_PeerVideoAlias)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TAudEncDecParam*, TAudEncDecParam_Api*)>(&Pb2Api_TAudEncDecParam)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TDynamicPayload*, TMTDynamicPayload_Api*)>(&Pb2Api_AudEncChanParam_3)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TRtcStream*, TRtcStreamInfo_Api*)>(&Pb2Api_TRtcStream)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TRtcSpeakerInfo*, TRtcSpeakerInfo_Api*)>(&Pb2Api_TRtcSpeakerInfo)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TJoinAliConfParam*, TJoinAliConfParam_Api*)>(&Pb2Api_TJoinAliConfParam)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TAliUserDetail*, TAliUserDetail_Api*)>(&Pb2Api_TAliUserDetail)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const TRtcPlayParam_Api*, mt::TRtcPlayParam*)>(&Api2Pb_TRtcPlayParam)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const TRtcPublishConfig_Api*, mt::TRtcPublishConfig*)>(&Api2Pb_TRtcPublishConfig)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const TExcludedWindowList_Api*, mt::TExcludedWindowList*)>(&Api2Pb_TExcludedWindowList)),
      reinterpret_cast<const void*>(static_cast<int (*)(const TRtcGetMtStatusParam_Api*, mt::TRtcGetMtStatusParam*)>(
          &Api2Pb_TRtcGetMtStatusParam)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TSrtpCrypto*, TMtSrtpCrypto_Api*)>(&Pb2Api_TSrtpCrypto)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TVrsGetReserveRoomListReq*, TVrsGetReserveRoomListReq_Api*)>(
              &Pb2Api_TVrsGetReserveRoomListReq)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const TVrsGetReserveRoomListReq_Api*, mt::TVrsGetReserveRoomListReq*)>(
              &Api2Pb_TVrsGetReserveRoomListReq)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TVrsRoomCfg*, TVrsResRoom_Api*)>(&Pb2Api_TVrsRoomCfg_2)),
      reinterpret_cast<const void*>(
          static_cast<int (*)(const mt::TVrsRoomsCfg*, TVrsResRoomList_Api*)>(&Pb2Api_TVrsRoomsCfg_2)),
  };
  // By the time this loop runs the real check is over, since a missing definition already fails
  // the link. The loop keeps the addresses in use.
  for (const void* c : converters) EXPECT_NE(nullptr, c);
}

// A null pointer on either side: result 0 before anything is read or
// written.
TEST(ConvRtcLink, NullPointersGiveZero) {
  // The erased forms share one function type, so a single loop can call converters whose real
  // parameters differ. The price is that the compiler no longer checks which record or struct a
  // pointer leads to.
  const apierased::ConvFn converters[] = {
      &apierased::Pb2Api_PeerVideoAlias,
      &apierased::Pb2Api_TAudEncDecParam,
      &apierased::Pb2Api_AudEncChanParam_3,
      &apierased::Pb2Api_TRtcStream,
      &apierased::Pb2Api_TRtcSpeakerInfo,
      &apierased::Pb2Api_TJoinAliConfParam,
      &apierased::Pb2Api_TAliUserDetail,
      &apierased::Api2Pb_TRtcPlayParam,
      &apierased::Api2Pb_TRtcPublishConfig,
      &apierased::Api2Pb_TExcludedWindowList,
      &apierased::Api2Pb_TRtcGetMtStatusParam,
      &apierased::Pb2Api_TSrtpCrypto,
      &apierased::Pb2Api_TVrsGetReserveRoomListReq,
      &apierased::Api2Pb_TVrsGetReserveRoomListReq,
      &apierased::Pb2Api_TVrsRoomCfg_2,
      &apierased::Pb2Api_TVrsRoomsCfg_2,
  };
  // The buffer stands in for a record or a struct although it holds neither. That works only
  // because each converter tests both pointers before it uses one; reading these bytes as a
  // protobuf record would be undefined.
  std::vector<unsigned char> buf(64 * 1024, 0x5A);
  for (apierased::ConvFn c : converters) {
    // The source comes first and the destination second in both directions, so this line leaves
    // out the source and the next one the destination.
    EXPECT_EQ(0, c(nullptr, buf.data()));
    EXPECT_EQ(0, c(buf.data(), nullptr));
  }
  // ASSERT ends the test at the first changed byte; EXPECT could report up to 65536 failures for
  // one stray write.
  for (unsigned char b : buf) ASSERT_EQ(0x5A, b);
}

// ---- video aliases and encoder parameters

TEST(ConvRtcAlias, AliasesClipToThreeSlotsInTheirByteCount) {
  struct Case {
    int aliases;
    int expected;
  };
  // Five and 300 lie above the three slots, three fills them exactly and two leaves one free. With
  // 300 aliases a count taken from the list size would be stored as 300 - 256 = 44, so the count
  // has to come from the clipped number.
  const Case cases[] = {{5, 3}, {3, 3}, {2, 2}, {0, 0}, {300, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aliases);
    mt::TRpMtVideoAlias rec;
    for (int i = 0; i < c.aliases; ++i) {
      auto* a = rec.add_video_alias_list();
      a->set_video_type(mt::emVidAssEncoder);
      // The remainder keeps the cast value within 0 to 7 however long the list is, because the
      // generated setter accepts only values of the enumeration. Among the three slots kept, the
      // id equals the index.
      a->set_video_id(static_cast<mt::EmCodecComponentIndex>(i % 8));
      // Only the second alias gets video sources, so one record covers both a present and an
      // absent source list. The ports 260 and 261 are chosen to be too large for the one-byte
      // member that receives them.
      if (i == 1) {
        for (int k = 0; k < 2; ++k) {
          auto* src = a->mutable_video_source_list()->add_vid_source_info();
          src->set_vid_port(260 + k);
          src->set_port_name("port" + std::to_string(k));
        }
      }
    }
    // The fill value is neither zero nor a plausible count, so a member the converter skipped is
    // told apart from one it set to zero.
    auto api = New<TRpMtVideoAlias_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_PeerVideoAlias(&rec, api.get()));
    EXPECT_EQ(c.expected, api->byVideoAliasCount);
    for (int i = 0; i < c.expected; ++i) {
      const TMtVideoAlias_Api& slot = api->atVideoAliasList[i];
      // The struct holds the enumeration as a plain number, and 6 is the value of emVidAssEncoder.
      // Renumbering the enumeration would break this line, which is why the number is written out.
      EXPECT_EQ(6, slot.emVideoType);
      EXPECT_EQ(i, slot.emVideoId);
      if (i == 1) {
        ASSERT_EQ(2, slot.tVideoSourceList.byVidSourceInfoNum);
        // The port is narrowed to its low byte: 260 - 256 = 4, and 261 gives 5 in the next slot.
        EXPECT_EQ(4, slot.tVideoSourceList.atVidSourceInfo[0].byVidPort);
        EXPECT_EQ(5, slot.tVideoSourceList.atVidSourceInfo[1].byVidPort);
        EXPECT_STREQ("port1", slot.tVideoSourceList.atVidSourceInfo[1].achPortName);
      } else {
        // No source list: the default instance's empty list.
        EXPECT_EQ(0, slot.tVideoSourceList.byVidSourceInfoNum);
      }
    }
    // Slots behind the count keep whatever they held before the call. Code that reads the struct
    // must stop at byVideoAliasCount, since the rest is not cleared.
    for (int i = c.expected; i < 3; ++i) EXPECT_TRUE(Untouched(api->atVideoAliasList[i], 0xAB));
  }
}

// Checks that numbers pass through unchanged. The digits in an enumeration name are not its value:
// emCnNum3 arrives as 4 and emASF44100 also as 4, so the expectations give the numbers themselves.
TEST(ConvRtcAlias, AudioEncoderParametersAndDynamicPayload) {
  mt::TAudEncDecParam rec;
  rec.set_aud_format(mt::emAG7231);
  rec.set_aac_channel_num(mt::emCnNum3);
  rec.set_aac_sample_rate(mt::emASF44100);
  rec.set_aac_rate(96000);
  rec.set_g7221_rate(24);
  rec.set_conf_para(Chars(40, 'c'));
  auto api = New<TAudEncDecParam_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TAudEncDecParam(&rec, api.get()));
  EXPECT_EQ(3, api->emAudFormat);
  EXPECT_EQ(4, api->emAacChannelNum);
  EXPECT_EQ(4, api->emAacSampleRate);
  EXPECT_EQ(96000u, api->dwAacRate);
  EXPECT_EQ(24u, api->dwG7221Rate);

  // Absent fields give their defaults.
  mt::TAudEncDecParam empty;
  // The same struct is used again without a new fill. It still holds format 3 and rate 96000 from
  // the first conversion, so the zeros below prove that absent fields are written and not skipped.
  ASSERT_EQ(1, Pb2Api_TAudEncDecParam(&empty, api.get()));
  EXPECT_EQ(0, api->emAudFormat);
  EXPECT_EQ(0u, api->dwAacRate);

  mt::TDynamicPayload pt;
  pt.set_mtkeyrmtactivept(106);
  // Four billion is above 2147483647, the largest signed 32-bit value, so a signed step anywhere
  // on the way would show as a different number.
  pt.set_mtkeyrealpt(4000000000u);
  auto payload = New<TMTDynamicPayload_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_AudEncChanParam_3(&pt, payload.get()));
  EXPECT_EQ(106u, payload->dwMtKeyRmtActivePT);
  EXPECT_EQ(4000000000u, payload->dwMtKeyRealPT);
}

// ---- RTC streams and the speaker

mt::TRtcStream StreamWithLayers(int layers) {
  // Builds a stream whose layers all differ in rate, so a shifted or swapped layer is noticed.
  // Layer 3, for example, gets resolution 4, mpi 33, bitrate 4000 and format 3.
  mt::TRtcStream rec;
  rec.set_streamid("stream-1");
  for (int i = 0; i < layers; ++i) {
    auto* l = rec.add_simcast();
    // The remainder keeps the resolution within 1 to 7 and, below, the format within 0 to 6, so
    // that even 300 layers give the setters valid enumeration values.
    l->set_res(static_cast<mt::EmMtResolution>(1 + i % 7));
    l->set_mpi(30 + i);
    l->set_max_bitrate(1000 * (i + 1));
    l->set_vid_format(static_cast<mt::EmVidFormat>(i % 7));
  }
  return rec;
}

// The layers fill their four slots at most; the count byte is the number
// taken, so 300 layers give 4, not the 44 of the size's low byte.
TEST(ConvRtcStream, SimulcastLayersKeepFourWithTheirCount) {
  struct Case {
    int layers;
    int expected;
  };
  // The row with 256 layers matters because the low byte of 256 is 0: a converter that narrowed
  // the size before clipping would report no layers at all, where four are expected.
  const Case cases[] = {{5, 4}, {300, 4}, {256, 4}, {4, 4}, {3, 3}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layers);
    const mt::TRtcStream rec = StreamWithLayers(c.layers);
    auto api = New<TRtcStreamInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TRtcStream(&rec, api.get()));
    EXPECT_EQ(c.expected, api->bySimcastNum);
    for (int i = 0; i < c.expected; ++i) {
      // The resolution is stored twice, once in the plain Simcast array and once inside the
      // layer's own slot. Both must agree: layer 2 gives 3 in each.
      EXPECT_EQ(1 + i % 7, api->Simcast[i]);
      EXPECT_EQ(1 + i % 7, api->atSimcast[i].emRes);
      EXPECT_EQ(static_cast<uint32_t>(30 + i), api->atSimcast[i].dwMpi);
      EXPECT_EQ(static_cast<uint32_t>(1000 * (i + 1)), api->atSimcast[i].dwMaxBitrate);
      EXPECT_EQ(i % 7, api->atSimcast[i].dwVidFormat);
    }
    // Both arrays stay untouched behind the count, so bySimcastNum limits the reading of Simcast
    // as well as of atSimcast.
    for (int i = c.expected; i < 4; ++i) {
      EXPECT_TRUE(Untouched(api->Simcast[i], 0xAB));
      EXPECT_TRUE(Untouched(api->atSimcast[i], 0xAB));
    }
    EXPECT_STREQ("stream-1", api->achStreamid);
  }
}

TEST(ConvRtcStream, FlagsMediaIndexAndAbsentTerminal) {
  struct Case {
    bool audio, ass, mix, mt, vmp;
  };
  // The first five rows set one flag each, so two flags swapped in the converter fail at once; a
  // single row with all flags set could not show that. The last row checks that they do not
  // exclude one another.
  const Case cases[] = {{true, false, false, false, false}, {false, true, false, false, false},
                        {false, false, true, false, false}, {false, false, false, true, false},
                        {false, false, false, false, true}, {true, true, true, true, true}};
  for (const Case& c : cases) {
    mt::TRtcStream rec;
    rec.set_is_audio(c.audio);
    rec.set_is_ass(c.ass);
    rec.set_is_mix(c.mix);
    rec.set_is_mt(c.mt);
    rec.set_is_confvmp(c.vmp);
    // The index is kept in one byte, so 300 must arrive as 300 - 256 = 44.
    rec.set_media_idx(300);
    auto api = New<TRtcStreamInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TRtcStream(&rec, api.get()));
    EXPECT_EQ(c.audio ? 1 : 0, api->bIsAudio);
    EXPECT_EQ(c.ass ? 1 : 0, api->bIsAss);
    EXPECT_EQ(c.mix ? 1 : 0, api->bIsMix);
    EXPECT_EQ(c.mt ? 1 : 0, api->bIsMt);
    EXPECT_EQ(c.vmp ? 1 : 0, api->bIsConfVmp);
    EXPECT_EQ(44, api->byMediaIdx);
    // No terminal: the default instance's zeros, not the old bytes.
    EXPECT_EQ(0u, api->tMtid.dwMcuId);
    EXPECT_EQ(0u, api->tMtid.dwTerId);
    // No stream id: an empty text.
    EXPECT_EQ('\0', api->achStreamid[0]);
    // The count byte held 0xAB before the call, so this shows that a stream without layers still
    // gets its count written.
    EXPECT_EQ(0, api->bySimcastNum);
  }
}

TEST(ConvRtcStream, StreamIdCutAt128AndTerminal) {
  struct Case {
    size_t length;
    size_t kept;
  };
  // The limit is 128 characters plus a terminator. A text of 128 fits whole, 129 loses its last
  // character, and 500 shows that the cut does not depend on how far the text runs over.
  const Case cases[] = {{128, 128}, {129, 128}, {500, 128}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    mt::TRtcStream rec;
    rec.set_streamid(Chars(c.length, 's'));
    rec.mutable_mtid()->set_mcu_id(7);
    rec.mutable_mtid()->set_ter_id(12);
    auto api = New<TRtcStreamInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TRtcStream(&rec, api.get()));
    EXPECT_EQ(Chars(c.kept, 's'), api->achStreamid);
    // Index 128 is the place of the terminator for a full text. In the row of 5 characters it must
    // be zero as well, although it was filled with 0xAB, so the converter writes the end of the
    // member even for a short text.
    EXPECT_EQ('\0', api->achStreamid[128]);
    EXPECT_EQ(7u, api->tMtid.dwMcuId);
    EXPECT_EQ(12u, api->tMtid.dwTerId);
  }
}

TEST(ConvRtcStream, SpeakerVoiceInOneByte) {
  struct Case {
    uint32_t voice;
    int expected;
  };
  // The voice level keeps its low byte: 255 is the largest value that survives, and 260 becomes 4.
  // It wraps and does not stop at 255.
  const Case cases[] = {{260, 4}, {255, 255}, {0, 0}, {17, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice);
    mt::TRtcSpeakerInfo rec;
    rec.set_streamid(Chars(200, 'v'));
    rec.set_voice(c.voice);
    auto api = New<TRtcSpeakerInfo_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TRtcSpeakerInfo(&rec, api.get()));
    EXPECT_EQ(c.expected, api->byVoice);
    EXPECT_EQ(Chars(128, 'v'), api->achStreamid);
    // The record has no terminal here, yet both ids must be zero and not the filled bytes.
    EXPECT_EQ(0u, api->tMtid.dwMcuId);
    EXPECT_EQ(0u, api->tMtid.dwTerId);
  }
  // The reverse of the loop above: a terminal is present and the stream id is missing, which shows
  // that neither field depends on the other.
  mt::TRtcSpeakerInfo rec;
  rec.mutable_mtid()->set_mcu_id(1);
  rec.mutable_mtid()->set_ter_id(3);
  auto api = New<TRtcSpeakerInfo_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TRtcSpeakerInfo(&rec, api.get()));
  EXPECT_EQ(1u, api->tMtid.dwMcuId);
  EXPECT_EQ(3u, api->tMtid.dwTerId);
  EXPECT_EQ('\0', api->achStreamid[0]);
}

// ---- the outside conference

TEST(ConvRtcOutside, JoinParametersCutEachTextAt64) {
  // Each field has its own letter, so a text copied into the wrong member is recognised. The
  // lengths lie around the limit: 63 and 64 stay whole, while 65, 70, 100 and 300 are cut to 64.
  mt::TJoinAliConfParam rec;
  rec.set_conf_domain(Chars(100, 'a'));
  rec.set_conf_code(Chars(64, 'b'));
  rec.set_member_uuid(Chars(65, 'c'));
  rec.set_conf_uuid(Chars(3, 'd'));
  rec.set_client_appid(Chars(70, 'e'));
  rec.set_conf_appid(Chars(1, 'f'));
  rec.set_conf_token(Chars(300, 'g'));
  rec.set_user_id(Chars(63, 'h'));
  // conf_name absent.
  auto api = New<TJoinAliConfParam_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TJoinAliConfParam(&rec, api.get()));
  // A row points into the converted struct and copies nothing, so api must outlive the table. The
  // comparison reads up to the first zero byte and therefore relies on the terminator.
  struct Row {
    const char* member;
    std::string expected;
  };
  const Row rows[] = {
      {api->achConfDomain, Chars(64, 'a')}, {api->achConfCode, Chars(64, 'b')},    {api->achMemberUuid, Chars(64, 'c')},
      {api->achConfUuid, Chars(3, 'd')},    {api->achClientAppid, Chars(64, 'e')}, {api->achConfAppid, Chars(1, 'f')},
      {api->achConfToken, Chars(64, 'g')},  {api->achUserId, Chars(63, 'h')},      {api->achConfName, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.expected, r.member);
    // Checked for the short texts too: the one-character conf_appid must still have a zero at
    // index 64, where the fill value stood before.
    EXPECT_EQ('\0', r.member[64]);
  }
}

TEST(ConvRtcOutside, UserDetailTexts) {
  mt::TAliUserDetail rec;
  rec.set_user_id(Chars(65, 'i'));
  // Two characters of three UTF-8 bytes each; all six bytes must arrive unchanged. The number
  // below begins with a zero, which is kept because it travels as text.
  rec.set_user_name("\xe5\xbc\xa0\xe4\xb8\x89");
  rec.set_user_e164("0512001");
  auto api = New<TAliUserDetail_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TAliUserDetail(&rec, api.get()));
  EXPECT_EQ(Chars(64, 'i'), api->achUserId);
  EXPECT_STREQ("\xe5\xbc\xa0\xe4\xb8\x89", api->achUserName);
  EXPECT_STREQ("0512001", api->achUserE164);
  EXPECT_EQ('\0', api->achUserE164[64]);
}

// ---- stream playing

void FillPlayItem(TRtcPlayItem_Api& item, int i) {
  // Clears the whole item first, padding included, so that the members below are the only ones
  // with a value. The index i goes into the play index, the stream id, the name and the left edge,
  // which makes each item recognisable.
  std::memset(static_cast<void*>(&item), 0, sizeof(item));
  // The base is 2 to the power of 32, so an index cut to 32 bits would arrive as plain i and fail
  // the comparison.
  item.PlayIdx = 0x100000000ull + i;
  item.bIsLocal = 1;
  item.emLocalChan = mt::emVidMainDecoder;
  item.emLocalChanIdx = mt::em3rd;
  // A value of 2 checks that a nonzero flag counts as true, and not just the value 1.
  item.bIsView = 2;
  std::snprintf(item.achStreamid, sizeof(item.achStreamid), "play%d", i);
  // Zero on purpose: the play test expects this flag to be present and false, which differs from
  // unset.
  item.bIsAss = 0;
  item.emRes = mt::emMtCIF;
  item.dwMpi = 25;
  item.bIsSubBigStream = 1;
  std::snprintf(item.achMtName, sizeof(item.achMtName), "terminal %d", i);
  item.emVidFormat = mt::emVH264;
  item.bIsStaticpic = 1;
  item.emStaticpicType = mt::emDefaultStaticPic;
  item.dwStartX = 10 + i;
  item.dwStartY = 20;
  item.dwWidth = 1920;
  item.dwHeight = 1080;
  std::memset(item.abyReserved, 0xEE, sizeof(item.abyReserved));
}

TEST(ConvRtcPlay, EmptyListsStillSendStyleAndIndex) {
  auto api = New<TRtcPlayParam_Api>(0);
  api->emVmpStyle = mt::emMt_VMP_STYLE_3_1L_2R2X1;
  // Zero equals the getter's default, so the value alone cannot prove that the index was sent.
  // That is why has_index is asserted before the value is compared.
  api->dwIndex = 0;
  mt::TRtcPlayParam rec;
  ASSERT_EQ(1, Api2Pb_TRtcPlayParam(api.get(), &rec));
  ASSERT_TRUE(rec.has_vmp_style());
  EXPECT_EQ(7, rec.vmp_style());
  ASSERT_TRUE(rec.has_index());
  EXPECT_EQ(0u, rec.index());
  EXPECT_EQ(0, rec.playlist_size());
  EXPECT_EQ(0, rec.idlist_size());
}

TEST(ConvRtcPlay, PlayItemCarriesEveryMemberAndItsWindow) {
  auto api = New<TRtcPlayParam_Api>(0);
  api->emVmpStyle = mt::emMt_VMP_STYLE_DYNAMIC;
  api->dwIndex = 9;
  for (int i = 0; i < 2; ++i) FillPlayItem(api->atPlaylist[i], i);
  api->byPlaylistNum = 2;
  // A 48-bit value, so an index narrowed to 32 bits on its way into the id list would be noticed.
  api->atIdlist[0].PlayIdx = 0xFFFFFFFFFFFFull;
  api->atIdlist[0].tMtid.dwMcuId = 192;
  api->atIdlist[0].tMtid.dwTerId = 5;
  api->byIdlistNum = 1;
  mt::TRtcPlayParam rec;
  ASSERT_EQ(1, Api2Pb_TRtcPlayParam(api.get(), &rec));
  // emMt_VMP_STYLE_DYNAMIC has the value 1, and the style crosses as that number.
  EXPECT_EQ(1, rec.vmp_style());
  EXPECT_EQ(9u, rec.index());
  ASSERT_EQ(2, rec.playlist_size());
  for (int i = 0; i < 2; ++i) {
    const mt::TRtcPlayItem& p = rec.playlist(i);
    EXPECT_EQ(0x100000000ull + i, p.play_idx());
    EXPECT_TRUE(p.is_local());
    EXPECT_EQ(mt::emVidMainDecoder, p.local_chan());
    EXPECT_EQ(mt::em3rd, p.local_chan_idx());
    EXPECT_TRUE(p.is_view());
    EXPECT_EQ("play" + std::to_string(i), p.streamid());
    ASSERT_TRUE(p.has_is_ass());
    EXPECT_FALSE(p.is_ass());
    EXPECT_EQ(mt::emMtCIF, p.res());
    EXPECT_EQ(25u, p.mpi());
    EXPECT_TRUE(p.is_sub_big_stream());
    EXPECT_EQ("terminal " + std::to_string(i), p.mt_name());
    EXPECT_EQ(mt::emVH264, p.vid_format());
    EXPECT_TRUE(p.is_staticpic());
    // An unset enumeration field returns a default from its getter, so presence is checked first;
    // otherwise the comparison after it could pass on a field that was not sent.
    ASSERT_TRUE(p.has_staticpic_type());
    EXPECT_EQ(mt::emDefaultStaticPic, p.staticpic_type());
    // The struct keeps the window as four flat members, while the record nests them two levels
    // deep. The has_ checks prove that both levels were made, because the getters would return
    // default instances without complaint.
    ASSERT_TRUE(p.has_vid_wininfo());
    ASSERT_TRUE(p.vid_wininfo().has_twin());
    EXPECT_EQ(static_cast<uint32_t>(10 + i), p.vid_wininfo().twin().startx());
    EXPECT_EQ(20u, p.vid_wininfo().twin().starty());
    EXPECT_EQ(1920u, p.vid_wininfo().twin().width());
    EXPECT_EQ(1080u, p.vid_wininfo().twin().height());
    // The picture position and the decoder index are never sent.
    EXPECT_FALSE(p.vid_wininfo().has_tpicpos());
    EXPECT_FALSE(p.has_dec_idx());
  }
  ASSERT_EQ(1, rec.idlist_size());
  EXPECT_EQ(0xFFFFFFFFFFFFull, rec.idlist(0).play_idx());
  ASSERT_TRUE(rec.idlist(0).has_mtid());
  EXPECT_EQ(192u, rec.idlist(0).mtid().mcu_id());
  EXPECT_EQ(5u, rec.idlist(0).mtid().ter_id());
}

// Counts above the 25 slots send the 25 slots, never past the arrays.
TEST(ConvRtcPlay, CountsAboveTheArraysSendTheArrays) {
  struct Case {
    uint8_t plays, ids;
    int sentPlays, sentIds;
  };
  // The two lists are clipped independently: 26 plays with 3 ids send 25 and 3. The value 255 is
  // the largest a count byte can hold.
  const Case cases[] = {{26, 3, 25, 3}, {255, 255, 25, 25}, {25, 25, 25, 25}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    // The cast makes the trace print a number, since uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.plays));
    auto api = New<TRtcPlayParam_Api>(0);
    api->emVmpStyle = mt::emMt_VMP_STYLE_1;
    // All 25 slots of both arrays get distinct indexes, even when the count is 1, so sending a
    // slot behind the count or in the wrong order is visible.
    for (int i = 0; i < 25; ++i) {
      FillPlayItem(api->atPlaylist[i], i);
      api->atIdlist[i].PlayIdx = i;
    }
    api->byPlaylistNum = c.plays;
    api->byIdlistNum = c.ids;
    mt::TRtcPlayParam rec;
    ASSERT_EQ(1, Api2Pb_TRtcPlayParam(api.get(), &rec));
    ASSERT_EQ(c.sentPlays, rec.playlist_size());
    ASSERT_EQ(c.sentIds, rec.idlist_size());
    for (int i = 0; i < c.sentPlays; ++i) EXPECT_EQ(0x100000000ull + i, rec.playlist(i).play_idx());
    for (int i = 0; i < c.sentIds; ++i) EXPECT_EQ(static_cast<uint64_t>(i), rec.idlist(i).play_idx());
  }
}

// An enumeration value outside its enumeration is never set (the record's
// setter takes valid values only): the field stays unset, the rest is sent.
TEST(ConvRtcPlay, InvalidEnumerationsStayUnset) {
  auto api = New<TRtcPlayParam_Api>(0);
  api->emVmpStyle = 100000;
  api->dwIndex = 4;
  FillPlayItem(api->atPlaylist[0], 0);
  api->atPlaylist[0].emRes = -3;
  api->atPlaylist[0].emStaticpicType = 9;
  api->byPlaylistNum = 1;
  mt::TRtcPlayParam rec;
  // Result 0 does not mean that nothing happened. Unlike the null-pointer case, the record has
  // been filled except for the rejected fields, so a caller that gets 0 holds a partly converted
  // record.
  EXPECT_EQ(0, Api2Pb_TRtcPlayParam(api.get(), &rec));
  EXPECT_FALSE(rec.has_vmp_style());
  EXPECT_EQ(4u, rec.index());
  ASSERT_EQ(1, rec.playlist_size());
  EXPECT_FALSE(rec.playlist(0).has_res());
  EXPECT_FALSE(rec.playlist(0).has_staticpic_type());
  // The fields beside the rejected ones, and the nested window, must still be there: one bad value
  // does not end the conversion of its item.
  EXPECT_TRUE(rec.playlist(0).has_vid_format());
  EXPECT_EQ(1920u, rec.playlist(0).vid_wininfo().twin().width());
}

// ---- publishing, excluded windows, terminal status

TEST(ConvRtcPublish, EnableMembersOfTwoAreTrueAndEverySubRecordIsMade) {
  auto api = New<TRtcPublishConfig_Api>(0);
  api->emMaxResolution = mt::em1080P;
  // The four enable members are 2 to show that a nonzero value counts as true. The four frame
  // rates 60, 30, 15 and 5 all differ, so a stream's settings landing in another sub-record would
  // be caught.
  api->bBigIsEnableActive = 2;
  api->dwBigStreamMaxFramerate = 60;
  api->bMidIsEnableActive = 2;
  api->dwMidStreamMaxFramerate = 30;
  api->bSmallIsEnableActive = 2;
  api->dwSmallStreamMaxFramerate = 15;
  api->bAssIsEnableActive = 2;
  api->dwAssStreamMaxFramerate = 5;
  mt::TRtcPublishConfig rec;
  ASSERT_EQ(1, Api2Pb_TRtcPublishConfig(api.get(), &rec));
  ASSERT_TRUE(rec.has_main_video_stream());
  const mt::TMainVideoStream& m = rec.main_video_stream();
  EXPECT_EQ(mt::em1080P, m.max_resolution());
  // The reference leads into rec, which must outlive the rows. Binding it is valid even for an
  // absent sub-record, because the getter then returns the default instance; presence is therefore
  // kept as a separate member.
  struct Row {
    const mt::TStreamConfig& cfg;
    bool present;
    uint32_t framerate;
  };
  const Row rows[] = {{m.big_stream_config(), m.has_big_stream_config(), 60},
                      {m.mid_stream_config(), m.has_mid_stream_config(), 30},
                      {m.small_stream_config(), m.has_small_stream_config(), 15},
                      {rec.ass_video_stream(), rec.has_ass_video_stream(), 5}};
  for (const Row& r : rows) {
    EXPECT_TRUE(r.present);
    EXPECT_TRUE(r.cfg.has_is_enable_active());
    EXPECT_TRUE(r.cfg.is_enable_active());
    EXPECT_EQ(r.framerate, r.cfg.stream_max_framerate());
  }
}

TEST(ConvRtcPublish, ZerosArePresentAndABadResolutionStaysUnset) {
  auto api = New<TRtcPublishConfig_Api>(0);
  // Everything but the resolution stays zero. The enable flags and frame rates must still be
  // present in the record, so that a receiver can tell switched off from not given.
  api->emMaxResolution = mt::em720P;
  mt::TRtcPublishConfig rec;
  ASSERT_EQ(1, Api2Pb_TRtcPublishConfig(api.get(), &rec));
  EXPECT_TRUE(rec.main_video_stream().has_max_resolution());
  EXPECT_EQ(mt::em720P, rec.main_video_stream().max_resolution());
  EXPECT_TRUE(rec.main_video_stream().small_stream_config().has_is_enable_active());
  EXPECT_FALSE(rec.main_video_stream().small_stream_config().is_enable_active());
  EXPECT_TRUE(rec.ass_video_stream().has_stream_max_framerate());
  EXPECT_EQ(0u, rec.ass_video_stream().stream_max_framerate());

  api->emMaxResolution = 2;
  api->dwMidStreamMaxFramerate = 24;
  // A new record is needed here: the first one already holds em720P, and a rejected value would
  // leave that older resolution in place and hide the result.
  mt::TRtcPublishConfig bad;
  EXPECT_EQ(0, Api2Pb_TRtcPublishConfig(api.get(), &bad));
  ASSERT_TRUE(bad.has_main_video_stream());
  EXPECT_FALSE(bad.main_video_stream().has_max_resolution());
  EXPECT_EQ(24u, bad.main_video_stream().mid_stream_config().stream_max_framerate());
}

TEST(ConvRtcWindows, TwoConversionsGiveEachIdTwice) {
  auto api = New<TExcludedWindowList_Api>(0);
  api->IdxList[0] = 0x123456789ABCDEFull;
  // A zero id in the middle of the list is an ordinary entry. The count decides how many ids are
  // sent, and a zero does not end the list.
  api->IdxList[1] = 0;
  api->IdxList[2] = 7;
  api->byIdxCount = 3;
  mt::TExcludedWindowList rec;
  ASSERT_EQ(1, Api2Pb_TExcludedWindowList(api.get(), &rec));
  // The converter adds to the record's list without clearing it. A caller that uses a record again
  // must clear it first, or the earlier ids are sent once more.
  ASSERT_EQ(1, Api2Pb_TExcludedWindowList(api.get(), &rec));
  const uint64_t expected[] = {0x123456789ABCDEFull, 0, 7, 0x123456789ABCDEFull, 0, 7};
  ASSERT_EQ(6, rec.idx_list_size());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], rec.idx_list(i));
}

TEST(ConvRtcWindows, CountsAboveEightSendEight) {
  struct Case {
    uint8_t count;
    int sent;
  };
  // Nine is the first count above the array and 255 the largest a byte can hold; both must send
  // the eight slots that exist.
  const Case cases[] = {{9, 8}, {255, 8}, {8, 8}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.count));
    auto api = New<TExcludedWindowList_Api>(0);
    for (int i = 0; i < 8; ++i) api->IdxList[i] = 1000 + i;
    api->byIdxCount = c.count;
    mt::TExcludedWindowList rec;
    ASSERT_EQ(1, Api2Pb_TExcludedWindowList(api.get(), &rec));
    ASSERT_EQ(c.sent, rec.idx_list_size());
    for (int i = 0; i < c.sent; ++i) EXPECT_EQ(static_cast<uint64_t>(1000 + i), rec.idx_list(i));
  }
}

TEST(ConvRtcStatus, QuerySendsItsIdsUpTo192) {
  struct Case {
    uint32_t count;
    int sent;
  };
  // Four billion read as a signed number would be -294967296 and slip under a signed comparison
  // with 192, so the clip has to be made on the unsigned count.
  const Case cases[] = {{3, 3}, {192, 192}, {193, 192}, {4000000000u, 192}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto api = New<TRtcGetMtStatusParam_Api>(0);
    for (int i = 0; i < 192; ++i) api->Dwassignmtid[i] = 50 + i;
    api->dwDwassignmtidNum = c.count;
    // A status of zero is a value to be sent, so has_dwstatus is asserted below before the
    // comparison.
    api->dwDwstatus = 0;
    api->dwDwstart = 1;
    api->dwDwend = 64;
    mt::TRtcGetMtStatusParam rec;
    ASSERT_EQ(1, Api2Pb_TRtcGetMtStatusParam(api.get(), &rec));
    ASSERT_EQ(c.sent, rec.dwassignmtid_size());
    for (int i = 0; i < c.sent; ++i) EXPECT_EQ(static_cast<uint32_t>(50 + i), rec.dwassignmtid(i));
    ASSERT_TRUE(rec.has_dwstatus());
    EXPECT_EQ(0u, rec.dwstatus());
    EXPECT_EQ(1u, rec.dwstart());
    EXPECT_EQ(64u, rec.dwend());
  }
}

// ---- media encryption

// The keys are raw bytes: up to 65 copied as they are, no zero added; the
// bytes behind a shorter key are cleared.
TEST(ConvRtcCrypto, KeysAreRawBytesUpTo65) {
  struct Case {
    size_t length;
    size_t kept;
  };
  const Case cases[] = {{65, 65}, {70, 65}, {64, 64}, {16, 16}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string key(c.length, '\0');
    // For the lengths used here this is never zero: i = 36 gives 253 and i = 37 wraps to 4. The
    // zero placed at index 3 is thus the key's only one, and a copy that stopped at a zero would
    // lose the rest.
    for (size_t i = 0; i < c.length; ++i) key[i] = static_cast<char>(i * 7 + 1);
    if (c.length > 3) key[3] = '\0';  // a byte string: zeros inside are key bytes
    // The second key differs from the first in each byte, so mixing up the two members cannot go
    // unnoticed.
    std::string back = key;
    for (char& b : back) b = static_cast<char>(b ^ 0x5A);
    mt::TSrtpCrypto rec;
    rec.set_crypto_key(key);
    rec.set_bkrtcp_crypto_key(back);
    auto api = New<TMtSrtpCrypto_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TSrtpCrypto(&rec, api.get()));
    // memcmp with the kept length compares past the zero inside the key, where a text comparison
    // would stop. With length 0 it compares nothing, and the loop below does the checking.
    EXPECT_EQ(0, std::memcmp(api->achCryptoKey, key.data(), c.kept));
    EXPECT_EQ(0, std::memcmp(api->achBkrtcpCryptoKey, back.data(), c.kept));
    for (size_t i = c.kept; i < 65; ++i) {
      EXPECT_EQ('\0', api->achCryptoKey[i]);
      EXPECT_EQ('\0', api->achBkrtcpCryptoKey[i]);
    }
    // The key id behind the full key is its own text.
    EXPECT_EQ('\0', api->achCryptoKeyid[0]);
  }
}

TEST(ConvRtcCrypto, TypesTagAndKeyIdText) {
  mt::TSrtpCrypto rec;
  rec.set_srtp_crypto_type(mt::emSrtpCryptoAES_GCM_256);
  rec.set_srtp_auth_type(mt::emSrtpAuthTag_80);
  rec.set_srtp_tag(31);
  rec.set_crypto_key(Chars(65, 'k'));
  // The key id has the same 65 bytes as the key but is treated as text, so it loses its last
  // character to the terminator. The key just above keeps all 65.
  rec.set_crypto_keyid(Chars(65, 'i'));
  rec.set_crypto_keyid_len(65);
  rec.set_bkrtcp_crypto_keyid(Chars(10, 'z'));
  rec.set_bkrtcp_crypto_keyid_len(10);
  auto api = New<TMtSrtpCrypto_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TSrtpCrypto(&rec, api.get()));
  EXPECT_EQ(6, api->emSrtpCryptoType);
  EXPECT_EQ(4, api->emSrtpAuthType);
  EXPECT_EQ(31u, api->dwSrtpTag);
  // A 65-byte key fills the member to its last byte.
  EXPECT_EQ(Chars(65, 'k'), std::string(api->achCryptoKey, sizeof(api->achCryptoKey)));
  EXPECT_EQ(Chars(64, 'i'), api->achCryptoKeyid);
  // The length is carried as the record gives it and is not measured again: 65 here, although only
  // 64 characters were kept. It must not be used as the length of the stored text.
  EXPECT_EQ(65u, api->dwCryptoKeyidLen);
  // The backup key was not set in the record, yet all its 65 bytes must be zero and not the fill
  // value, although only its id and length were given.
  EXPECT_EQ(std::string(65, '\0'), std::string(api->achBkrtcpCryptoKey, sizeof(api->achBkrtcpCryptoKey)));
}

// ---- reserved rooms

TEST(ConvRtcVrs, QueryBothWays) {
  mt::TVrsGetReserveRoomListReq rec;
  rec.set_nums1page(20);
  rec.set_pageid(3);
  // One character more than the 128 the member can hold beside its terminator.
  rec.set_includename(Chars(129, 'n'));
  auto api = New<TVrsGetReserveRoomListReq_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TVrsGetReserveRoomListReq(&rec, api.get()));
  EXPECT_EQ(20u, api->dwNums1page);
  EXPECT_EQ(3u, api->dwPageid);
  EXPECT_EQ(Chars(128, 'n'), api->achIncludename);
  EXPECT_EQ('\0', api->achIncludename[128]);

  auto req = New<TVrsGetReserveRoomListReq_Api>(0);
  // A page size of zero must still be marked present in the record, since the struct has no way to
  // say that a value is missing.
  req->dwNums1page = 0;
  req->dwPageid = 1;
  std::snprintf(req->achIncludename, sizeof(req->achIncludename), "weekly");
  mt::TVrsGetReserveRoomListReq out;
  ASSERT_EQ(1, Api2Pb_TVrsGetReserveRoomListReq(req.get(), &out));
  ASSERT_TRUE(out.has_nums1page());
  EXPECT_EQ(0u, out.nums1page());
  EXPECT_EQ(1u, out.pageid());
  EXPECT_EQ("weekly", out.includename());

  // An empty text is sent as a present, empty field. A reader of the record cannot take
  // has_includename as a sign that a name filter was given.
  req->achIncludename[0] = '\0';
  mt::TVrsGetReserveRoomListReq empty;
  ASSERT_EQ(1, Api2Pb_TVrsGetReserveRoomListReq(req.get(), &empty));
  EXPECT_TRUE(empty.has_includename());
  EXPECT_EQ("", empty.includename());
}

TEST(ConvRtcVrs, RoomListClipsTo50NamesAndStartTimes) {
  struct Case {
    int rooms;
    uint32_t expected;
  };
  const Case cases[] = {{60, 50}, {50, 50}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    mt::TVrsRoomsCfg rec;
    for (int i = 0; i < c.rooms; ++i) {
      auto* r = rec.add_roomcfg();
      r->set_confname("room" + std::to_string(i));
      // All start times are too long, from 129 characters upwards, so each kept room checks the
      // cut to 128 as well as its place in the list.
      r->set_starttime(Chars(129 + i, 't'));
      r->set_path(Chars(10, 'p'));
      r->set_roomid(i);
    }
    auto api = New<TVrsResRoomList_Api>(0xAB);
    ASSERT_EQ(1, Pb2Api_TVrsRoomsCfg_2(&rec, api.get()));
    EXPECT_EQ(c.expected, api->dwRoomcfgNum);
    for (uint32_t i = 0; i < c.expected; ++i) {
      EXPECT_EQ("room" + std::to_string(i), api->atRoomcfg[i].achConfname);
      EXPECT_EQ(Chars(128, 't'), api->atRoomcfg[i].achStarttime);
    }
    // Slots behind the count keep their old bytes, so a reader must stop at dwRoomcfgNum.
    for (uint32_t i = c.expected; i < 50; ++i) EXPECT_TRUE(Untouched(api->atRoomcfg[i], 0xAB));
  }

  // The converter for a single room is called directly here, with the name missing: the name must
  // become an empty text while the start time arrives whole.
  mt::TVrsRoomCfg room;
  room.set_starttime("2026-12-29 16:00");
  auto one = New<TVrsResRoom_Api>(0xAB);
  ASSERT_EQ(1, Pb2Api_TVrsRoomCfg_2(&room, one.get()));
  EXPECT_EQ('\0', one->achConfname[0]);
  EXPECT_STREQ("2026-12-29 16:00", one->achStarttime);
}

}  // namespace conv_rtc_test
