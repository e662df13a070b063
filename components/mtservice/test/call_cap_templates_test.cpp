// The built-in capability documents as call control loads them: for each
// kind of terminal its audio and video items, the sets it sends and
// receives and its bitrate ceiling; the models without a document; an
// H.323 call that offers the loaded sets to the protocol side.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "call_out_fixture.h"
#include "conf/mtcapfile.h"
#include "mtservicetest/service_fixture.h"
#include "mtxml/xml_doc.h"
#include "structconf.pb.h"

namespace callcaptemplatestest {

using callcoretest::CallObject;
using callcoretest::SameRecord;

// ---- what each document holds

struct CapRes {
  mt::EmMtResolution res;
  uint32_t mpi;  // frames as the document writes it
};
using CapResList = std::vector<CapRes>;

struct CapAudRow {
  uint32_t id;
  mt::EmAudFormat format;
  std::optional<uint32_t> opusMin;
  std::optional<uint32_t> opusMax;
  std::optional<mt::EmAacSampFreq> sampFreq;
  std::optional<mt::EmAacChnlNum> chnlNum;
};

struct CapVidRow {
  uint32_t id;
  mt::EmVidFormat format;
  std::optional<mt::EmH264Profile> profile;
  CapResList res;
};

struct CapTemplate {
  const char* name;  // the document's model name
  uint32_t maxBit;
  uint32_t packTime;  // of every audio item
  std::vector<CapAudRow> aud;
  std::vector<CapVidRow> vid;
  std::vector<uint32_t> sendAud;
  std::vector<uint32_t> sendVid;
  std::vector<uint32_t> sendPcAss;  // empty: no second stream is sent
  std::vector<uint32_t> recvAud;
  std::vector<uint32_t> recvVid;
  std::vector<uint32_t> recvAss;
};

constexpr auto kCapHp = mt::emHigh;
constexpr auto kCapBp = mt::emBaseline;

const CapTemplate& CapPhone() {
  static const CapResList cif = {{mt::emMt4CIF, 30}, {mt::emMtCIF, 30}};
  static const CapResList xga = {{mt::emMtVGA1024x768, 5}};
  static const CapTemplate t{
      "phone",
      768,
      30,
      {{0, mt::emAOpus, 8, 16, {}, {}},
       {1, mt::emAG7221, {}, {}, {}, {}},
       {2, mt::emAG711a, {}, {}, {}, {}},
       {3, mt::emAG711u, {}, {}, {}, {}}},
      {{0, mt::emVH264, kCapHp, cif}, {1, mt::emVH264, kCapBp, cif}, {2, mt::emVH264, kCapHp, xga},
       {3, mt::emVH264, kCapBp, xga}},
      {0, 1, 2, 3},
      {1},
      {},
      {0, 1, 2, 3},
      {0, 1},
      {2, 3},
  };
  return t;
}

const CapTemplate& CapOrbWindows() {
  static const CapResList h264Main = {{mt::emMt4CIF, 25}, {mt::emMt4CIF, 15}, {mt::emMtCIF, 25}, {mt::emMtCIF, 15}};
  static const CapResList h264Pc = {
      {mt::emMtVGA1280x1024, 10}, {mt::emMtVGA1024x768, 10}, {mt::emMtVGA800x600, 10}, {mt::emMtVGA640x480, 10}};
  static const CapResList h264RecvAss = {{mt::emMtVGA1280x1024, 20}, {mt::emMt4CIF, 25}, {mt::emMtCIF, 25}};
  static const CapResList h261 = {{mt::emMtCIF, 25}, {mt::emMtQCIF, 25}};
  static const CapResList h263 = {{mt::emMtCIF, 25}};
  static const CapResList mpeg4 = {{mt::emMt4CIF, 25}, {mt::emMt2CIF, 25}, {mt::emMtCIF, 25}};
  static const CapResList vw4cif = {{mt::emMtVW4CIF, 25}};
  static const CapTemplate t{
      "orbwindows",
      8192,
      30,
      {{0, mt::emAOpus, 8, 52, {}, {}},
       {1, mt::emAG7221, {}, {}, {}, {}},
       {2, mt::emAG719, {}, {}, {}, {}},
       {3, mt::emAG722, {}, {}, {}, {}},
       {4, mt::emAG711a, {}, {}, {}, {}},
       {5, mt::emAG711u, {}, {}, {}, {}},
       {6, mt::emAG728, {}, {}, {}, {}},
       {7, mt::emAG729, {}, {}, {}, {}},
       {8, mt::emAMpegAACLC, {}, {}, mt::emASF32000, mt::emCnNum1},
       {9, mt::emAMpegAACLC, {}, {}, mt::emASF32000, mt::emCnNum2},
       {10, mt::emAMpegAACLD, {}, {}, mt::emASF32000, mt::emCnNum1},
       {11, mt::emAMpegAACLD, {}, {}, mt::emASF32000, mt::emCnNum2},
       {12, mt::emAMP3, {}, {}, {}, {}}},
      {{0, mt::emVH261, {}, h261},
       {1, mt::emVH263, {}, h263},
       {2, mt::emVMPEG4, {}, mpeg4},
       {3, mt::emVH264, kCapHp, h264Main},
       {4, mt::emVH264, kCapBp, h264Main},
       {5, mt::emVH264, kCapHp, h264Pc},
       {6, mt::emVH264, kCapBp, h264Pc},
       {7, mt::emVH263plus, {}, {{mt::emMtVGA1024x768, 10}, {mt::emMtVGA800x600, 10}, {mt::emMtVGA640x480, 10}}},
       {8, mt::emVH264, kCapHp, vw4cif},
       {9, mt::emVH264, kCapBp, vw4cif},
       {10, mt::emVH263, {}, h263},
       {11, mt::emVMPEG4, {}, mpeg4},
       {12, mt::emVH261, {}, h261},
       {13, mt::emVH264, kCapHp, h264RecvAss},
       {14, mt::emVH264, kCapBp, h264RecvAss},
       {15, mt::emVH263plus, {},
        {{mt::emMtVGA1280x1024, 20}, {mt::emMtVGA800x600, 30}, {mt::emMtVGA640x480, 30}, {mt::emMt4CIF, 25},
         {mt::emMtCIF, 25}}},
       {16, mt::emVMPEG4, {}, {{mt::emMt4CIF, 25}, {mt::emMtCIF, 25}}}},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {4, 3, 2, 1, 0},
      {5, 6, 7},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
      {8, 9, 10, 11, 12},
      {13, 14, 15, 16},
  };
  return t;
}

const CapTemplate& CapLumalink() {
  static const CapResList main = {{mt::emMt4CIF, 25}, {mt::emMt4CIF, 15}, {mt::emMtCIF, 25}, {mt::emMtCIF, 15}};
  static const CapResList pc = {
      {mt::emMtVGA1280x1024, 10}, {mt::emMtVGA1024x768, 10}, {mt::emMtVGA800x600, 10}, {mt::emMtVGA640x480, 10}};
  static const CapResList vw4cif = {{mt::emMtVW4CIF, 25}};
  static const CapResList recvAss = {{mt::emMtVGA1280x1024, 20}, {mt::emMt4CIF, 25}, {mt::emMtCIF, 25}};
  static const CapTemplate t{
      "Lumalink",
      8192,
      30,
      {{0, mt::emAOpus, 8, 52, {}, {}}, {1, mt::emAG7221, {}, {}, {}, {}}},
      {{0, mt::emVH264, kCapHp, main},
       {1, mt::emVH264, kCapBp, main},
       {2, mt::emVH264, kCapHp, pc},
       {3, mt::emVH264, kCapBp, pc},
       {4, mt::emVH264, kCapHp, vw4cif},
       {5, mt::emVH264, kCapBp, vw4cif},
       {6, mt::emVH264, kCapHp, recvAss},
       {7, mt::emVH264, kCapBp, recvAss}},
      {0, 1},
      {0, 1},
      {2, 3},
      {0, 1},
      {4, 5},
      {6, 7},
  };
  return t;
}

// ---- the records call control should hold for them

mt::TAudDes CapAudRecord(const CapTemplate& t, const CapAudRow& row) {
  mt::TAudDes des;
  des.set_format(row.format);
  des.set_pack_time(t.packTime);
  if (row.opusMin) des.set_opus_min_rate(*row.opusMin);
  if (row.opusMax) des.set_opus_max_rate(*row.opusMax);
  if (row.sampFreq) des.set_samp_freq(*row.sampFreq);
  if (row.chnlNum) des.set_chnl_num(*row.chnlNum);
  // The reader's fixed rates of G.722.1 and AAC.
  if (row.format == mt::emAG7221) des.set_g7221_rate(7);
  if (row.format == mt::emAMpegAACLC || row.format == mt::emAMpegAACLD) des.set_aac_rate(96);
  return des;
}

// `maxBit`: the ceiling every resolution carries.
mt::TVidFormatCap CapVidRecord(const CapVidRow& row, uint32_t maxBit) {
  mt::TVidFormatCap cap;
  cap.set_format(row.format);
  if (row.profile) cap.set_profile(*row.profile);
  // H.264 keeps the document's frame figure; the other formats hold 30 / mpi.
  const bool asIs = row.format == mt::emVH264 || row.format == mt::emVH265;
  for (const CapRes& r : row.res) {
    mt::TVidDes* des = cap.add_item();
    des->set_res(r.res);
    des->set_mpi(asIs ? r.mpi : 30 / r.mpi);
    des->set_max_bitrate(maxBit);
  }
  return cap;
}

mt::TAudCapList CapAudList(const CapTemplate& t, const std::vector<uint32_t>& ids) {
  mt::TAudCapList list;
  for (uint32_t id : ids) *list.add_aud_list() = CapAudRecord(t, t.aud.at(id));
  return list;
}
mt::TVidCapList CapVidList(const CapTemplate& t, const std::vector<uint32_t>& ids, uint32_t maxBit) {
  mt::TVidCapList list;
  for (uint32_t id : ids) *list.add_vid_list() = CapVidRecord(t.vid.at(id), maxBit);
  return list;
}
// Only the entries of a loaded list (its handle and share left out).
mt::TAudCapList CapEntries(const mt::TAudCapList& have) {
  mt::TAudCapList list;
  *list.mutable_aud_list() = have.aud_list();
  return list;
}
mt::TVidCapList CapEntries(const mt::TVidCapList& have) {
  mt::TVidCapList list;
  *list.mutable_vid_list() = have.vid_list();
  return list;
}
std::vector<uint32_t> CapIds(const google::protobuf::RepeatedField<uint32_t>& ids) {
  return {ids.begin(), ids.end()};
}
std::vector<uint32_t> CapAllIds(size_t n) {
  std::vector<uint32_t> ids(n);
  for (size_t i = 0; i < n; ++i) ids[i] = static_cast<uint32_t>(i);
  return ids;
}

// The one H.323 set of the own make that `t` describes. The send lists
// carry `sendBit` and the first receive lists `recvBit` as their ceiling
// (a call lowers them to its rates).
void ExpectTemplateSets(const mt::TRpMtCap& caps, const CapTemplate& t, uint32_t sendBit, uint32_t recvBit) {
  ASSERT_EQ(caps.mt_cap_size(), 1);
  const mt::TMtCap& cap = caps.mt_cap(0);
  EXPECT_EQ(cap.vendor(), 2u);  // "quor", the own make
  const mt::TMtSendCap& send = cap.send_cap();
  const mt::TMtRecvCap& recv = cap.recv_cap();

  ASSERT_EQ(send.main_aud_send_cap_size(), 1);
  EXPECT_TRUE(SameRecord(CapEntries(send.main_aud_send_cap(0)), CapAudList(t, t.sendAud))) << "audio sent";
  ASSERT_EQ(send.main_vid_send_cap_size(), 1);
  EXPECT_TRUE(SameRecord(CapEntries(send.main_vid_send_cap(0)), CapVidList(t, t.sendVid, sendBit))) << "video sent";
  EXPECT_EQ(send.ass_aud_send_cap_size(), 0);
  if (t.sendPcAss.empty()) {
    EXPECT_EQ(send.ass_vid_send_cap_size(), 0) << "no second stream sent";
  } else {
    ASSERT_EQ(send.ass_vid_send_cap_size(), 1) << "the content list only; the video one is empty";
    EXPECT_EQ(send.ass_vid_send_cap(0).vid_lab(), mt::emPcStreamVidLab);
    EXPECT_TRUE(SameRecord(CapEntries(send.ass_vid_send_cap(0)), CapVidList(t, t.sendPcAss, sendBit)))
        << "content sent";
  }

  // Every item, in id order, may be received; the decoding set names them.
  const std::vector<uint32_t> allAud = CapAllIds(t.aud.size());
  const std::vector<uint32_t> allVid = CapAllIds(t.vid.size());
  ASSERT_EQ(recv.main_aud_recv_cap_size(), 1);
  EXPECT_TRUE(SameRecord(CapEntries(recv.main_aud_recv_cap(0)), CapAudList(t, allAud))) << "audio items";
  ASSERT_EQ(recv.main_vid_recv_cap_size(), 1);
  EXPECT_TRUE(SameRecord(CapEntries(recv.main_vid_recv_cap(0)), CapVidList(t, allVid, recvBit))) << "video items";
  ASSERT_EQ(recv.ass_vid_recv_cap_size(), 1);
  EXPECT_TRUE(SameRecord(CapEntries(recv.ass_vid_recv_cap(0)), CapVidList(t, allVid, recvBit)))
      << "video items (second stream)";
  ASSERT_EQ(recv.h323_dec_cap().dec_simu_cap_size(), 1);
  const mt::TDecSimuCap& simu = recv.h323_dec_cap().dec_simu_cap(0);
  EXPECT_EQ(CapIds(simu.aud_list()), t.recvAud);
  EXPECT_EQ(CapIds(simu.main_vid_list()), t.recvVid);
  EXPECT_EQ(CapIds(simu.ass_vid_list()), t.recvAss);
}

// The model name the document itself writes.
std::string CapModelName(const char* text) {
  CXmlDoc doc;
  if (text == nullptr || !doc.Parse(text) || doc.Return2Root() != 1 || doc.FirstChild("model") != 1) return {};
  const char* name = doc.GetAttribute("name");
  return name != nullptr ? name : "";
}

// ---- the tests

// Without mtcap.xml each listed model loads its document: the items, the
// sets and the ceiling, and nothing for SIP.
TEST(CallCapTemplates, ModelLoadsItsDocument) {
  mtservicetest::ServiceFixture fx;
  const struct {
    uint32_t model;
    const CapTemplate& doc;
  } rows[] = {
      {1, CapOrbWindows()}, {51, CapOrbWindows()}, {16, CapLumalink()}, {8, CapPhone()}, {53, CapPhone()},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("model " + std::to_string(r.model) + ": " + r.doc.name);
    mtservicetest::ServiceFixture::SetModel(r.model);
    EXPECT_EQ(CapModelName(MtBuiltInCapXml(r.model)), r.doc.name);
    CallObject call;
    ASSERT_TRUE(call->LoadCallCapFromXmlFile());
    EXPECT_EQ(call->m_bUsedTmpMtCapxml, 0u);
    ExpectTemplateSets(call->m_tH323CapList, r.doc, r.doc.maxBit, r.doc.maxBit);
    EXPECT_TRUE(SameRecord(call->m_tMainCap, "send_cap { } recv_cap { }"));
    EXPECT_TRUE(SameRecord(call->m_tSubCap, "send_cap { } recv_cap { }"));
  }
}

// Models outside the table, those above 55 among them, load no document.
TEST(CallCapTemplates, UnlistedModelsLoadNoDocument) {
  mtservicetest::ServiceFixture fx;
  for (uint32_t model : {9u, 21u, 56u, 88u}) {
    SCOPED_TRACE("model " + std::to_string(model));
    mtservicetest::ServiceFixture::SetModel(model);
    EXPECT_EQ(MtBuiltInCapXml(model), nullptr);
    CallObject call;
    EXPECT_TRUE(call->LoadCallCapFromXmlFile());
    EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 0);
    EXPECT_TRUE(SameRecord(call->m_tMainCap, "send_cap { } recv_cap { }"));
    EXPECT_TRUE(SameRecord(call->m_tSubCap, "send_cap { } recv_cap { }"));
  }
}

// An H.323 call of the Windows client offers the protocol side the
// document's set, its video ceilings lowered to the call's 1024 kbit/s.
TEST(CallCapTemplates, H323CallOffersTheDocumentsSet) {
  callouttest::CallOutFixture f;  // model 1
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
              svctest::FromText<mt::TMtCallParam>(callouttest::ByAddress("em323", "10.0.0.9", 1024)));
  const auto got = f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd).WithBodyCount(2).WithUserData(callouttest::kPaUserData);
  ASSERT_TRUE(got.Found());
  const auto* param = got.Msg().GetBody<mt::TMtCallParam>(0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->conf_protocol(), mt::em323);
  const auto* caps = got.Msg().GetBody<mt::TRpMtCap>(1);
  ASSERT_NE(caps, nullptr);
  ExpectTemplateSets(*caps, CapOrbWindows(), 1024, 1024);
  // Handles numbered per kind: audio, video and content sent on channels 0,
  // 2 and 6 of their first lists.
  ASSERT_EQ(caps->mt_cap_size(), 1);
  const mt::TMtSendCap& send = caps->mt_cap(0).send_cap();
  ASSERT_EQ(send.ass_vid_send_cap_size(), 1);
  EXPECT_EQ(send.main_aud_send_cap(0).app_chan(), 0u);
  EXPECT_EQ(send.main_vid_send_cap(0).app_chan(), 2u);
  EXPECT_EQ(send.ass_vid_send_cap(0).app_chan(), 6u);
}

}  // namespace callcaptemplatestest
