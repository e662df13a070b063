// The call capability document read into call control's records: the
// built-in phone document, and one case per reading rule.

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"

namespace callcapdoctest {

using callcoretest::CallObject;
using callcoretest::ParseDoc;
using callcoretest::SameRecord;

std::string Doc(const std::string& body) { return "<caproot>" + body + "</caproot>"; }

// The smallest built-in document gives one H.323 set of the own make.
TEST(CallCapDoc, PhoneDocumentGivesOneSetOfTheOwnMake) {
  CallObject call;
  ASSERT_TRUE(ParseDoc(*call, g_szMtCapPhoneXml));
  const std::string aud =
      "aud_list { format: emAOpus pack_time: 30 opus_min_rate: 8 opus_max_rate: 16 } "
      "aud_list { format: emAG7221 pack_time: 30 g7221_rate: 7 } "
      "aud_list { format: emAG711a pack_time: 30 } aud_list { format: emAG711u pack_time: 30 }";
  const std::string cif =
      "item { res: emMt4CIF mpi: 30 max_bitrate: 768 } item { res: emMtCIF mpi: 30 max_bitrate: 768 }";
  const std::string xga = "item { res: emMtVGA1024x768 mpi: 5 max_bitrate: 768 }";
  const std::string all = "vid_list { format: emVH264 profile: emHigh " + cif + " } vid_list { format: emVH264 profile: emBaseline " + cif +
                          " } vid_list { format: emVH264 profile: emHigh " + xga +
                          " } vid_list { format: emVH264 profile: emBaseline " + xga + " }";
  EXPECT_TRUE(SameRecord(
      call->m_tH323CapList,
      "mt_cap { vendor: 2 send_cap { main_aud_send_cap { " + aud +
          " } main_vid_send_cap { vid_list { format: emVH264 profile: emBaseline " + cif +
          " } } } recv_cap { main_aud_recv_cap { " + aud + " } main_vid_recv_cap { " + all +
          " } ass_vid_recv_cap { " + all +
          " } h323_dec_cap { dec_simu_cap { aud_list: [0, 1, 2, 3] main_vid_list: [0, 1] ass_vid_list: [2, 3] } } } }"));
  EXPECT_TRUE(SameRecord(call->m_tMainCap, mt::TMtCap()));
  EXPECT_TRUE(SameRecord(call->m_tSubCap, mt::TMtCap()));
}

// Documents that must read the same as the phone document.
TEST(CallCapDoc, SectionOrderForeignSectionsAndRepeatsDoNotMatter) {
  const std::string phone = g_szMtCapPhoneXml;
  const auto cut = [&phone](const char* from, const char* to) {
    const size_t a = phone.find(from);
    const size_t b = phone.find(to, a) + std::string(to).size();
    return phone.substr(a, b - a);
  };
  const std::string model = cut("<model", "/>");
  const std::string aud = cut("<aud_item>", "</aud_item>");
  const std::string vid = cut("<vid_item>", "</vid_item>");
  const std::string h323 = cut("<h323cap>", "</h323cap>");
  const struct {
    const char* name;
    std::string doc;
  } cases[] = {
      {"sections in reverse order", "<other>" + h323 + vid + aud + model + "</other>"},
      {"foreign sections between", Doc("<foo a=\"1\"/>" + aud + "<bar><x>1</x></bar>" + vid + model + h323)},
      {"a second vid_item is ignored",
       Doc(model + aud + vid + "<vid_item><item id=\"1\" name=\"h261\"><r res=\"emMtCIF\" mpi=\"1\"/></item></vid_item>" +
           h323)},
      {"a second model is ignored", Doc(model + "<model max_bit=\"64\"/>" + aud + vid + h323)},
      {"list entries named item in place of item1, item2, ...",
       Doc(model + aud + vid + std::regex_replace(h323, std::regex("<(/?)item[0-9]+>"), "<$1item>"))},
  };
  CallObject want;
  ASSERT_TRUE(ParseDoc(*want, phone));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMtCall& call = *want;
    const mt::TRpMtCap expected = call.m_tH323CapList;
    call.m_tH323CapList.Clear();
    ASSERT_TRUE(ParseDoc(call, c.doc));
    EXPECT_TRUE(SameRecord(call.m_tH323CapList, expected));
    call.m_tH323CapList = expected;
  }
}

// One reading rule per row: the document and the H.323 list it gives.
TEST(CallCapDoc, ReadingRules) {
  const std::string quorSend = "<h323cap><b vendor=\"quor\"><enc_cap><vid_cap><i>0</i></vid_cap></enc_cap></b></h323cap>";
  const struct {
    const char* name;
    std::string doc;
    std::string h323;
  } rows[] = {
      {"model without max_bit: 8192",
       Doc("<model name=\"x\"/><vid_item><i id=\"0\" name=\"h264\"><r res=\"emMtCIF\" mpi=\"30\"/></i></vid_item>" +
           quorSend),
       "mt_cap { vendor: 2 send_cap { main_vid_send_cap { vid_list { format: emVH264 item { res: emMtCIF mpi: 30 "
       "max_bitrate: 8192 } } } } recv_cap { } }"},
      {"max_bit that is no number: 8192",
       Doc("<model max_bit=\"fast\"/><vid_item><i id=\"0\" name=\"h264\"><r res=\"emMtCIF\" mpi=\"30\"/></i></vid_item>" +
           quorSend),
       "mt_cap { vendor: 2 send_cap { main_vid_send_cap { vid_list { format: emVH264 item { res: emMtCIF mpi: 30 "
       "max_bitrate: 8192 } } } } recv_cap { } }"},
      {"mpi divides 30 except for H.264 and H.265; mpi 0 of H.261 is left out; h263 is not h263plus",
       Doc("<model max_bit=\"1024\"/><vid_item>"
           "<i id=\"0\" name=\"h261\"><r res=\"emMtCIF\" mpi=\"25\"/><r res=\"emMtQCIF\" mpi=\"10\"/></i>"
           "<i id=\"1\" name=\"h264\"><r res=\"emMtCIF\" mpi=\"25\"/></i>"
           "<i id=\"2\" name=\"h263\"/>"
           "<i id=\"3\" name=\"H261\"><r res=\"emMtCIF\" mpi=\"0\"/><r res=\"emMtQCIF\" mpi=\"15\"/></i>"
           "<i id=\"4\" name=\"h265\"><r res=\"emMtCIF\" mpi=\"0\"/></i>"
           "</vid_item><h323cap><b vendor=\"quor\"><enc_cap><vid_cap><i>0</i><i>1</i><i>2</i><i>3</i><i>4</i>"
           "</vid_cap></enc_cap></b></h323cap>"),
       "mt_cap { vendor: 2 send_cap { main_vid_send_cap { "
       "vid_list { format: emVH261 item { res: emMtCIF mpi: 1 max_bitrate: 1024 } item { res: emMtQCIF mpi: 3 "
       "max_bitrate: 1024 } } "
       "vid_list { format: emVH264 item { res: emMtCIF mpi: 25 max_bitrate: 1024 } } "
       "vid_list { format: emVH263 } "
       "vid_list { format: emVH261 item { res: emMtQCIF mpi: 2 max_bitrate: 1024 } } "
       "vid_list { format: emVH265 item { res: emMtCIF mpi: 0 max_bitrate: 1024 } } } } recv_cap { } }"},
      {"a res of just CIF is SQCIF; an unknown res and name stay unset; profile and RCD only for H.264",
       Doc("<vid_item><i id=\"0\" name=\"h264\" profile=\"hp\" additionalmodes=\"RCD0\"><r res=\"CIF\" mpi=\"30\"/>"
           "<r res=\"huge\" mpi=\"30\"/></i><i id=\"1\" name=\"h263\" profile=\"bp\" additionalmodes=\"RCD\"/>"
           "<i id=\"2\" name=\"vp8\" profile=\"bp\"/><i id=\"3\" name=\"h264\" profile=\"xx\"/></vid_item>"
           "<h323cap><b vendor=\"quor\"><enc_cap><vid_cap><i>0</i><i>1</i><i>2</i><i>3</i></vid_cap></enc_cap></b>"
           "</h323cap>"),
       "mt_cap { vendor: 2 send_cap { main_vid_send_cap { "
       "vid_list { format: emVH264 profile: emHigh h264_modes: emModeRCD0 item { res: emMtSQCIF mpi: 30 max_bitrate: "
       "8192 } item { mpi: 30 max_bitrate: 8192 } } "
       "vid_list { format: emVH263 } vid_list { } vid_list { format: emVH264 } } } recv_cap { } }"},
      {"audio attributes; an invalid sampling rate or channel layout stays unset",
       Doc("<aud_item><i id=\"0\" name=\"mpegaaclc\" samp_freq=\"5\" chnl_num=\"2\" pack_time=\"20\"/>"
           "<i id=\"1\" name=\"aacld\" samp_freq=\"12\" chnl_num=\"3\"/><i id=\"2\" name=\"G722\"/>"
           "<i id=\"3\" name=\"g7221\" opus_min_bit=\"8\"/><i id=\"4\" name=\"silk\" pack_time=\"x\"/></aud_item>"
           "<h323cap><b vendor=\"quor\"><enc_cap><aud_cap><i>0</i><i>1</i><i>2</i><i>3</i><i>4</i></aud_cap>"
           "</enc_cap></b></h323cap>"),
       "mt_cap { vendor: 2 send_cap { main_aud_send_cap { "
       "aud_list { format: emAMpegAACLC aac_rate: 96 samp_freq: emASF32000 chnl_num: emCnNum2 pack_time: 20 } "
       "aud_list { format: emAMpegAACLD aac_rate: 96 } aud_list { format: emAG722 } "
       "aud_list { format: emAG7221 g7221_rate: 7 opus_min_rate: 8 } aud_list { pack_time: 0 } } } recv_cap { } }"},
      {"an unknown id gives an empty entry, also in this and later blocks' receive lists",
       Doc("<aud_item><i id=\"0\" name=\"g711a\"/></aud_item><h323cap>"
           "<b vendor=\"quor\"><enc_cap><aud_cap><i>0</i><i>7</i></aud_cap></enc_cap><dec_cap/></b>"
           "<b vendor=\"quor\"><dec_cap/></b></h323cap>"),
       "mt_cap { vendor: 2 send_cap { main_aud_send_cap { aud_list { format: emAG711a } aud_list { } } } "
       "recv_cap { main_aud_recv_cap { aud_list { format: emAG711a } aud_list { } } main_vid_recv_cap { } "
       "ass_vid_recv_cap { } } } "
       "mt_cap { vendor: 2 send_cap { } recv_cap { main_aud_recv_cap { aud_list { format: emAG711a } aud_list { } } "
       "main_vid_recv_cap { } ass_vid_recv_cap { } } }"},
      {"id -1 is the largest id; a later item with the same id wins; a child without text is skipped",
       Doc("<vid_item><i id=\"-1\" name=\"h264\"/><i id=\"5\" name=\"h261\"/><i id=\"5\" name=\"h263\"/><i name=\"h265\"/>"
           "</vid_item><h323cap><b><enc_cap><vid_cap><i>4294967295</i><i/><i>5</i></vid_cap></enc_cap>"
           "<dec_cap/></b></h323cap>"),
       "mt_cap { vendor: 0 send_cap { main_vid_send_cap { vid_list { format: emVH264 } vid_list { format: emVH263 } } } "
       "recv_cap { main_vid_recv_cap { vid_list { format: emVH265 } vid_list { format: emVH263 } vid_list { format: "
       "emVH264 } } ass_vid_recv_cap { vid_list { format: emVH265 } vid_list { format: emVH263 } vid_list { format: "
       "emVH264 } } main_aud_recv_cap { } } }"},
      {"vendors by name match, in block order",
       Doc("<h323cap><b/><b vendor=\"POLYCOM\"/><b vendor=\"polycom_mcu\"/><b vendor=\"acme\"/><b vendor=\"zte\"/>"
           "</h323cap>"),
       "mt_cap { vendor: 0 send_cap { } recv_cap { } } mt_cap { vendor: 4 send_cap { } recv_cap { } } "
       "mt_cap { vendor: 5 send_cap { } recv_cap { } } mt_cap { vendor: 0 send_cap { } recv_cap { } } "
       "mt_cap { vendor: 11 send_cap { } recv_cap { } }"},
      {"assistant send lists are labelled; an empty list element adds no list",
       Doc("<vid_item><i id=\"0\" name=\"h264\"/></vid_item><h323cap><b vendor=\"quor\"><enc_cap><aud_cap/>"
           "<vid_cap></vid_cap><ass_vid_cap><video_ass><i>0</i></video_ass><pc_ass><i>0</i></pc_ass></ass_vid_cap>"
           "</enc_cap></b></h323cap>"),
       "mt_cap { vendor: 2 send_cap { ass_vid_send_cap { vid_list { format: emVH264 } vid_lab: emPcStreamVidLab } "
       "ass_vid_send_cap { vid_list { format: emVH264 } vid_lab: emVideoStreamVidLab } } recv_cap { } }"},
      {"decoding groups: the first child of a group, when it has children",
       Doc("<h323cap><b vendor=\"quor\"><dec_cap><g><s><aud_cap><i>1</i></aud_cap><vid_cap><i>2</i><i>0</i></vid_cap>"
           "</s><s2><aud_cap><i>9</i></aud_cap></s2></g><g><s/></g><g/><g><s><ass_vid_cap><i>3</i></ass_vid_cap></s>"
           "</g></dec_cap></b></h323cap>"),
       "mt_cap { vendor: 2 send_cap { } recv_cap { main_aud_recv_cap { } main_vid_recv_cap { } ass_vid_recv_cap { } "
       "h323_dec_cap { dec_simu_cap { aud_list: 1 main_vid_list: [2, 0] } dec_simu_cap { ass_vid_list: 3 } } } }"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CallObject call;
    ASSERT_TRUE(ParseDoc(*call, r.doc)) << r.doc;
    EXPECT_TRUE(SameRecord(call->m_tH323CapList, r.h323));
  }
}

// The SIP records: one list per kind without "multi", groups of lists with it.
TEST(CallCapDoc, SipRecords) {
  CallObject call;
  ASSERT_TRUE(ParseDoc(*call, Doc("<aud_item><i id=\"0\" name=\"opus\"/></aud_item>"
                                  "<vid_item><i id=\"0\" name=\"h264\"/><i id=\"1\" name=\"h263\"/></vid_item>"
                                  "<sipcap><no_multi_cap>"
                                  "<enc_cap><aud_cap><i>0</i></aud_cap><vid_cap><i>0</i></vid_cap>"
                                  "<ass_vid_cap><pc_ass><i>1</i></pc_ass></ass_vid_cap></enc_cap>"
                                  "<dec_cap><aud_cap><i>0</i></aud_cap><vid_cap><i>1</i></vid_cap>"
                                  "<ass_vid_cap><i>0</i></ass_vid_cap></dec_cap>"
                                  "</no_multi_cap><multi_cap>"
                                  "<enc_cap><aud_list><g><i>0</i></g></aud_list>"
                                  "<vid_list><g><i>0</i></g><g><i>1</i><i>0</i></g><g/></vid_list>"
                                  "<ass_aud_list><g><i>0</i></g></ass_aud_list>"
                                  "<ass_vid_list><video_ass><i>1</i></video_ass></ass_vid_list></enc_cap>"
                                  "<dec_cap><vid_list><g><i>1</i></g></vid_list>"
                                  "<ass_vid_list><g><i>0</i></g><g><i>1</i></g></ass_vid_list></dec_cap>"
                                  "</multi_cap></sipcap>")));
  EXPECT_TRUE(SameRecord(
      call->m_tSubCap,
      "send_cap { main_aud_send_cap { aud_list { format: emAOpus } } main_vid_send_cap { vid_list { format: emVH264 } } "
      "ass_vid_send_cap { vid_list { format: emVH263 } vid_lab: emPcStreamVidLab } } "
      "recv_cap { main_aud_recv_cap { aud_list { format: emAOpus } } main_vid_recv_cap { vid_list { format: emVH263 } } "
      "ass_vid_recv_cap { vid_list { format: emVH264 } } }"));
  EXPECT_TRUE(SameRecord(
      call->m_tMainCap,
      "send_cap { main_aud_send_cap { aud_list { format: emAOpus } } "
      "main_vid_send_cap { vid_list { format: emVH264 } } "
      "main_vid_send_cap { vid_list { format: emVH263 } vid_list { format: emVH264 } } "
      "ass_aud_send_cap { aud_list { format: emAOpus } } "
      "ass_vid_send_cap { vid_list { format: emVH263 } vid_lab: emVideoStreamVidLab } } "
      "recv_cap { main_vid_recv_cap { vid_list { format: emVH263 } } "
      "ass_vid_recv_cap { vid_list { format: emVH264 } } ass_vid_recv_cap { vid_list { format: emVH263 } } }"));
  EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 0);

  // A document without "sipcap" empties both records; the H.323 sets are appended.
  ASSERT_TRUE(ParseDoc(*call, Doc("<h323cap><b vendor=\"sony\"/></h323cap>")));
  EXPECT_TRUE(SameRecord(call->m_tMainCap, mt::TMtCap()));
  EXPECT_TRUE(SameRecord(call->m_tSubCap, mt::TMtCap()));
  EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 1);
}

TEST(CallCapDoc, DocumentWithoutRootIsRefused) {
  CallObject call;
  CXmlDoc doc;
  EXPECT_FALSE(ParseCallCap(*call, doc));
  EXPECT_EQ(MtCapVendorCode("NetMeeting"), 1u);
  EXPECT_EQ(MtCapVendorCode("aethra"), 14u);
}

// The built-in documents of the three kinds, by model: "phone" for the
// mobile clients, "orbwindows" for 1 and 51, "Lumalink" for 16, none for
// the others.
TEST(CallCapDoc, BuiltInDocumentByModel) {
  const struct {
    uint32_t model;
    const char* doc;
  } rows[] = {
      {1, g_szMtCapDesktopXml}, {51, g_szMtCapDesktopXml}, {16, g_szMtCapRoomXml}, {2, g_szMtCapPhoneXml},
      {3, g_szMtCapPhoneXml},   {7, g_szMtCapPhoneXml},    {8, g_szMtCapPhoneXml}, {17, g_szMtCapPhoneXml},
      {18, g_szMtCapPhoneXml},  {19, g_szMtCapPhoneXml},   {20, g_szMtCapPhoneXml}, {52, g_szMtCapPhoneXml},
      {53, g_szMtCapPhoneXml},  {54, g_szMtCapPhoneXml},   {55, g_szMtCapPhoneXml}, {9, nullptr},
      {15, nullptr},            {21, nullptr},             {50, nullptr},           {56, nullptr},
      {88, nullptr},            {0, nullptr},
  };
  for (const auto& r : rows) EXPECT_EQ(MtBuiltInCapXml(r.model), r.doc) << "model " << r.model;
  // Each document holds one H.323 set of the own make and no SIP section.
  for (const char* doc : {g_szMtCapDesktopXml, g_szMtCapRoomXml, g_szMtCapPhoneXml}) {
    CallObject call;
    ASSERT_TRUE(ParseDoc(*call, doc));
    ASSERT_EQ(call->m_tH323CapList.mt_cap_size(), 1);
    EXPECT_EQ(call->m_tH323CapList.mt_cap(0).vendor(), 2u);
    EXPECT_TRUE(SameRecord(call->m_tMainCap, mt::TMtCap()));
    EXPECT_TRUE(SameRecord(call->m_tSubCap, mt::TMtCap()));
  }
}

}  // namespace callcapdoctest
