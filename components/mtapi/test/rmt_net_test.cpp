// The remote data share's server addresses and network settings: each
// handler's names update its one item and post their own events with the
// item's bytes; the Manu pairs share an item (the SIP server's does not);
// NMS is a partial copy; the AI camera list is posted and never cached.

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare_rows.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

// The lengths the observer gets.
static_assert(sizeof(TMTIPQoS_Api) == 40);
static_assert(sizeof(TMTNat_Api) == 8);
static_assert(sizeof(TMtXMPPInfo_Api) == 320);
static_assert(sizeof(TMtNSADDRInfo_Api) == 208);
static_assert(sizeof(TMtKISAddr_Api) == 208);
static_assert(sizeof(TMtCSUAddr_Api) == 540);
static_assert(sizeof(TMtRtcSvrAddr_Api) == 540);
static_assert(sizeof(TMtNTSAddr_Api) == 140);
static_assert(sizeof(TMtXAPSvrList_Api) == 2772);
static_assert(sizeof(TMtAPSSvrAddr_Api) == 204);
static_assert(sizeof(TMTSUSAddr_Api) == 408);
static_assert(sizeof(TMtNMAAddr_Api) == 204);
static_assert(sizeof(TMtNTPAddr_Api) == 140);
static_assert(sizeof(TMtVODSvrCfg_Api) == 256);
static_assert(sizeof(TMtVRSSvrCfg_Api) == 412);
static_assert(sizeof(TMtDCSSvrAddr_Api) == 344);
static_assert(sizeof(TMTStreamMedia_Api) == 88);
static_assert(sizeof(TMtSipSvrAddr_Api) == 684);
static_assert(sizeof(TSocks5ProxyCfg_Api) == 340);
static_assert(sizeof(TMtPlatformApiAddr_Api) == 200);
static_assert(sizeof(TMtMicroBlogAddr_Api) == 136);
static_assert(sizeof(TMTHDCameraAiList_Api) == 400);
// One camera entry takes 12 bytes, so the list's 400 bytes are a 4-byte count and 33 entries (4 +
// 33 * 12). The cap of 33 in the camera tests below follows from that.
static_assert(sizeof(TMTHDCameraAiCfg_Api) == 12);

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using RmtNetTest = RmtShareTest;
using RmtBytes = std::vector<uint8_t>;

// The value's bytes as they lie in memory, padding included, so that an item, a getter's result
// and an event's payload can be compared for exact equality. It suits flat structs and plain
// numbers; a type that holds pointers would be compared by address.
template <class T>
RmtBytes RmtNetBytes(const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  return RmtBytes(p, p + sizeof v);
}

// Every field of the record set from seed (texts long enough to be cut,
// lists of two, nested records two deep).
void RmtNetFill(Message& m, uint32_t seed, int depth = 0) {
  // Working through descriptor and reflection keeps the fill free of field names: a field added to
  // a schema is set here without a change to the test.
  const auto* d = m.GetDescriptor();
  const auto* r = m.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    // The value tells seeds and fields apart: seed 2 and field number 3 give 203. A nested record
    // gets that value as its own seed, so its field 1 holds 20301. Both entries of a repeated
    // field are equal, since k is not part of the value.
    const uint32_t v = seed * 100 + uint32_t(f->number());
    const int n = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < n; ++k) {
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE:
          // The record itself is depth 0, so records at depths 1 and 2 are filled and message
          // fields found at depth 2 stay unset. This limit also ends the recursion for a record
          // type that contains itself. Reflection wants Add for repeated fields and Mutable or Set
          // for single ones, hence the choice here and in the cases below.
          if (depth < 2) RmtNetFill(f->is_repeated() ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), v, depth + 1);
          break;
        case FieldDescriptor::CPPTYPE_STRING: {
          // With seed 2 and field 3 the text begins "s203-" and is padded to 300 characters. The
          // padding depends on length and seed; its first letter here is 'h', as (5 + 2) % 26 is
          // 7.
          std::string text = "s" + std::to_string(v) + "-";
          while (text.size() < 300) text += char('a' + (text.size() + seed) % 26);
          f->is_repeated() ? r->AddString(&m, f, text) : r->SetString(&m, f, text);
          break;
        }
        case FieldDescriptor::CPPTYPE_BOOL:
          f->is_repeated() ? r->AddBool(&m, f, true) : r->SetBool(&m, f, true);
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          // The index counts in order of declaration, not by number, so this is the last declared
          // value and belongs to the enum whatever its numbering.
          const auto* e = f->enum_type()->value(f->enum_type()->value_count() - 1);
          f->is_repeated() ? r->AddEnum(&m, f, e) : r->SetEnum(&m, f, e);
          break;
        }
        case FieldDescriptor::CPPTYPE_INT32:
          f->is_repeated() ? r->AddInt32(&m, f, int32_t(v)) : r->SetInt32(&m, f, int32_t(v));
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          f->is_repeated() ? r->AddUInt32(&m, f, v) : r->SetUInt32(&m, f, v);
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          f->is_repeated() ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v);
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          f->is_repeated() ? r->AddUInt64(&m, f, v) : r->SetUInt64(&m, f, v);
          break;
        // Float and double fields end up here and keep their defaults.
        default:
          break;
      }
    }
  }
}

// One handler of the section: its names with the events the text gives,
// its record, how the item follows from a record, and its getters.
struct RmtNetCase {
  const char* handler;
  // The names are fed in the order given. The event numbers are written out as literals, so the
  // expectation does not move along with a constant of the code under test.
  std::vector<std::pair<const char*, uint32_t>> names;
  std::function<std::unique_ptr<Message>()> make;
  // Applies a record to the expected item (over its earlier contents).
  std::function<void(const Message&, uint8_t* item)> apply;
  // The item's size in bytes: the expected buffer is made this long and the event has to report it
  // as its first length.
  uint32_t len;
  // Two entries where a Manu pair shares the item; after an update under either name both have to
  // give the same bytes.
  std::vector<std::function<RmtBytes(CMtRmtDataShare&)>> getters;
};

// A fresh record on each call, so a field set for one name cannot leak into the record of the
// next.
template <class R>
std::function<std::unique_ptr<Message>()> RmtNetMake() {
  return [] { return std::make_unique<R>(); };
}

// The converter takes an untyped pointer, so the compiler cannot check that it fits: maker and
// converter of one row have to agree on the record type. Passing the address of the Message works
// because a generated record begins with that base. The converter's result is dropped; the tests
// judge the bytes.
std::function<void(const Message&, uint8_t*)> RmtNetConv(apierased::ConvFn fn) {
  return [fn](const Message& m, uint8_t* item) { (void)fn(static_cast<const void*>(&m), item); };
}

// Takes the getter by its bare name, whatever struct it returns, so that getters of different
// types fit one vector. The bytes are copied out while the returned temporary still lives.
#define RMT_NET_GET(fn) [](CMtRmtDataShare& s) { return RmtNetBytes(s.fn()); }

std::vector<RmtNetCase> RmtNetCases() {
  using namespace ev;
  // A new handler needs just a row here, and three tests pick it up: the update, the start value
  // and the foreign-record test. The start value test expects zeros, so an item that starts
  // otherwise has to be left out there, as MTU is.
  return {
      {"IPQoS", {{Ev_MT_BLL_GetIPQoSCfg_Rsp, 1060}, {Ev_MT_BLL_SetIPQoSCfg_Ntf, 1059}}, RmtNetMake<mt::TMTIPQoS>(),
       RmtNetConv(&apierased::Pb2Api_TMTIPQoS), 40, {RMT_NET_GET(GetIPQoSCfg)}},
      {"MTU", {{Ev_MT_BLL_GetMTUCfg_Rsp, 1062}, {Ev_MT_BLL_SetMTUCfg_Ntf, 1061}}, RmtNetMake<mt::TU32>(),
       [](const Message& m, uint8_t* item) {
         // The record wraps one 32-bit number, so no converter is involved and these four bytes
         // are the whole item.
         const uint32_t v = static_cast<const mt::TU32&>(m).value();
         std::memcpy(item, &v, 4);
       },
       4, {RMT_NET_GET(GetMTUCfg)}},
      {"NAT", {{Ev_MT_BLL_GetNATCfg_Rsp, 1064}, {Ev_MT_BLL_SetNATCfg_Ntf, 1063}}, RmtNetMake<mt::TMTNat>(),
       RmtNetConv(&apierased::Pb2Api_TMTNat), 8, {RMT_NET_GET(GetNATCfg)}},
      {"APS list", {{Ev_MT_BLL_GetAPSListCfg_Rsp, 1066}, {Ev_MT_BLL_SetAPSListCfg_Ntf, 1065}},
       RmtNetMake<mt::TMtAPSSvrList>(), RmtNetConv(&apierased::Pb2Api_APSListCfg), 2772, {RMT_NET_GET(GetAPSListCfg)}},
      {"current APS", {{Ev_MT_BLL_GetCurAPSRt_Rsp, 1068}, {Ev_MT_BLL_SetCurAPSRt_Ntf, 1067}},
       RmtNetMake<mt::TMtAPSSvrAddr>(), RmtNetConv(&apierased::Pb2Api_TMtAPSSvrAddr), 204, {RMT_NET_GET(GetCurAPSRt)}},
      {"XNU", {{Ev_MT_BLL_GetXNURt_Rsp, 1069}}, RmtNetMake<mt::TMtXMPPInfo>(),
       RmtNetConv(&apierased::Pb2Api_TMtXMPPInfo), 320, {RMT_NET_GET(GetXMPPCfg)}},
      {"NS", {{Ev_MT_BLL_GetNSRt_Rsp, 1070}}, RmtNetMake<mt::TMtNSAddr>(), RmtNetConv(&apierased::Pb2Api_TMtNSAddr),
       208, {RMT_NET_GET(GetNSRt)}},
      {"KIS", {{Ev_MT_BLL_GetKISRt_Rsp, 1071}}, RmtNetMake<mt::TMtKISAddr>(), RmtNetConv(&apierased::Pb2Api_TMtKISAddr),
       208, {RMT_NET_GET(GetKISRt)}},
      {"RTC server", {{Ev_MT_BLL_GetRtcSvrCfg_Rsp, 1074}, {Ev_MT_BLL_SetRtcSvrCfg_Ntf, 1073}},
       RmtNetMake<mt::TMtRtcSvrAddr>(), RmtNetConv(&apierased::Pb2Api_TMtRtcSvrAddr), 540, {RMT_NET_GET(GetRtcSvrCfg)}},
      {"CSU", {{Ev_MT_BLL_GetCSUCfg_Rsp, 1075}, {Ev_MT_BLL_SetCSUCfg_Ntf, 1072}}, RmtNetMake<mt::TMtCSUAddr>(),
       RmtNetConv(&apierased::Pb2Api_TMtCSUAddr), 540, {RMT_NET_GET(GetCSUCfg)}},
      {"GK", {{Ev_MT_BLL_GetGKCfg_Rsp, 1444}, {Ev_MT_BLL_SetGKCfg_Ntf, 1443}}, RmtNetMake<mt::TMtCSUAddr>(),
       RmtNetConv(&apierased::Pb2Api_TMtCSUAddr), 540, {RMT_NET_GET(GetGKCfg)}},
      {"SUS",
       {{Ev_MT_BLL_GetSUSCfg_Rsp, 1077},
        {Ev_MT_BLL_GetSusManuCfg_Rsp, 1079},
        {Ev_MT_BLL_SetSUSCfg_Ntf, 1076},
        {Ev_MT_BLL_SetSusManuCfg_Ntf, 1078}},
       RmtNetMake<mt::TMtSUSAddr>(), RmtNetConv(&apierased::Pb2Api_TMtSUSAddr), 408,
       {RMT_NET_GET(GetSUSCfg), RMT_NET_GET(GetSusManuCfg)}},
      {"NMS",
       {{Ev_MT_BLL_GetNMSCfg_Rsp, 1081},
        {Ev_MT_BLL_GetNmsManuCfg_Rsp, 1083},
        {Ev_MT_BLL_SetNMSCfg_Ntf, 1080},
        {Ev_MT_BLL_SetNmsManuCfg_Ntf, 1082}},
       RmtNetMake<mt::TMtNMSAddr>(),
       [](const Message& m, uint8_t* item) {
         const auto& r = static_cast<const mt::TMtNMSAddr&>(m);
         auto* a = reinterpret_cast<TMtNMAAddr_Api*>(item);
         a->dwIp = r.ip();
         // Clearing the whole array first removes the tail of a longer earlier domain. The copy
         // then takes at most 128 bytes: the 300-character text of RmtNetFill is cut there and the
         // zero behind it ends the string. Port and IPv6 address are not written, so they keep the
         // zeros the expected item began with.
         std::memset(a->achDomain, 0, sizeof a->achDomain);
         std::memcpy(a->achDomain, r.domain().data(), std::min<size_t>(r.domain().size(), 128));
       },
       204, {RMT_NET_GET(GetNMSCfg), RMT_NET_GET(GetNmsManuCfg)}},
      {"NTS",
       {{Ev_MT_BLL_GetNTSCfg_Rsp, 1085},
        {Ev_MT_BLL_GetNtsManuCfg_Rsp, 1087},
        {Ev_MT_BLL_SetNTSCfg_Ntf, 1084},
        {Ev_MT_BLL_SetNtsManuCfg_Ntf, 1086}},
       RmtNetMake<mt::TMtNTSAddr>(), RmtNetConv(&apierased::Pb2Api_TMtNTSAddr), 140,
       {RMT_NET_GET(GetNTSCfg), RMT_NET_GET(GetNtsManuCfg)}},
      {"NTP",
       {{Ev_MT_BLL_GetNTPCfg_Rsp, 1089},
        {Ev_MT_BLL_GetNtpManuCfg_Rsp, 1091},
        {Ev_MT_BLL_SetNTPCfg_Ntf, 1088},
        {Ev_MT_BLL_SetNtpManuCfg_Ntf, 1090}},
       RmtNetMake<mt::TMtNTPAddr>(), RmtNetConv(&apierased::Pb2Api_TMtNTPAddr), 140,
       {RMT_NET_GET(GetNTPCfg), RMT_NET_GET(GetNtpManuCfg)}},
      {"VOD", {{Ev_MT_BLL_GetVODCfg_Rsp, 1093}, {Ev_MT_BLL_SetVODCfg_Ntf, 1092}}, RmtNetMake<mt::TMtVODSvrCfg>(),
       RmtNetConv(&apierased::Pb2Api_VODCfg), 256, {RMT_NET_GET(GetVODCfg)}},
      {"VRS", {{Ev_MT_BLL_GetVRSCfg_Rsp, 1095}, {Ev_MT_BLL_SetVRSCfg_Ntf, 1094}}, RmtNetMake<mt::TMtVRSSvrCfg>(),
       RmtNetConv(&apierased::Pb2Api_TMtVRSSvrCfg), 412, {RMT_NET_GET(GetVRSCfg)}},
      {"DCS", {{Ev_MT_BLL_GetDCSCfg_Rsp, 1321}, {Ev_MT_BLL_SetDCSCfg_Ntf, 1320}}, RmtNetMake<mt::TMtDCSSvrAddr>(),
       RmtNetConv(&apierased::Pb2Api_TMtDCSSvrAddr), 344, {RMT_NET_GET(GetDCSCfg)}},
      {"streaming media", {{Ev_MT_BLL_GetStreamMediaCfg_Rsp, 1097}, {Ev_MT_BLL_SetStreamMediaCfg_Ntf, 1096}},
       RmtNetMake<mt::TMTStreamMedia>(), RmtNetConv(&apierased::Pb2Api_TMTStreamMedia), 88,
       {RMT_NET_GET(GetStreamMediaCfg)}},
      {"SIP server", {{Ev_MT_BLL_GetSipSvrCfg_Rsp, 1099}, {Ev_MT_BLL_SetSipSvrCfg_Ntf, 1098}},
       RmtNetMake<mt::TMtSipSvrAddr>(), RmtNetConv(&apierased::Pb2Api_TMtSipSvrAddr), 684, {RMT_NET_GET(GetSipSvrCfg)}},
      {"SIP server Manu", {{Ev_MT_BLL_GetSipSvrManuCfg_Rsp, 1448}, {Ev_MT_BLL_SetSipSvrManuCfg_Ntf, 1447}},
       RmtNetMake<mt::TMtSipSvrAddr>(), RmtNetConv(&apierased::Pb2Api_TMtSipSvrAddr), 684,
       {RMT_NET_GET(GetSipSvrManuCfg)}},
      {"platform API", {{Ev_MT_BLL_GetPlatformApiRt_Rsp, 1100}, {Ev_MT_BLL_SetPlatformApiRt_Ntf, 1194}},
       RmtNetMake<mt::TMtPlatformApiAddr>(), RmtNetConv(&apierased::Pb2Api_TMtPlatformApiAddr), 200,
       {RMT_NET_GET(GetPlatformApiRt)}},
      {"micro-blog", {{Ev_MT_BLL_GetMicroBlogRt_Rsp, 1196}, {Ev_MT_BLL_SetMicroBlogRt_Ntf, 1195}},
       RmtNetMake<mt::TMtPlatformWeiboAddr>(), RmtNetConv(&apierased::Pb2Api_TMtPlatformWeiboAddr), 136,
       {RMT_NET_GET(GetMicroBlogRt)}},
      {"SOCKS5 proxy", {{Ev_MT_BLL_GetSocks5PxyCfg_Rsp, 1102}, {Ev_MT_BLL_SetSocks5PxyCfg_Ntf, 1101}},
       RmtNetMake<mt::TSocks5Cfg>(), RmtNetConv(&apierased::Pb2Api_TSocks5Cfg), 340, {RMT_NET_GET(GetSocks5PxyCfg)}},
  };
}

// A null body sends a message that has a name and nothing else. The result is passed through from
// HandleMsg, so callers can check it.
uint32_t RmtNetFeed(CMtRmtDataShare& share, const char* name, const Message* body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (body != nullptr) msg.AddBody(*body);
  return share.HandleMsg(&msg, 0, 0);
}

}  // namespace

TEST_F(RmtNetTest, EveryNameUpdatesItsItemAndPostsItsEvent) {
  uint32_t seed = 1;
  for (const RmtNetCase& c : RmtNetCases()) {
    // Declared outside the loop over the names because a record is applied over what the item
    // already holds; the expected bytes have to age together with the cached ones.
    RmtBytes expected(c.len, 0);
    for (const auto& [name, event] : c.names) {
      SCOPED_TRACE(std::string(c.handler) + " " + name);
      ClearEvents();
      std::unique_ptr<Message> rec = c.make();
      // The seed rises with each name, starting at 2, so consecutive records of one handler
      // differ. A name that failed to update its item would leave the former bytes and be caught
      // by the comparisons below.
      RmtNetFill(*rec, ++seed);
      c.apply(*rec, expected.data());
      EXPECT_EQ(RmtNetFeed(*share(), name, rec.get()), 0u);
      // An assertion, not an expectation: the next checks index the first event and must not run
      // on an empty list.
      ASSERT_EQ(events().size(), 1u);
      EXPECT_EQ(events()[0].event, event);
      EXPECT_EQ(events()[0].len1, c.len);
      EXPECT_EQ(events()[0].len2, 0u);
      EXPECT_EQ(events()[0].p1, expected);
      // Getters read the cache while the payload came with the event, so both paths have to agree
      // with the independently built bytes.
      for (const auto& get : c.getters) EXPECT_EQ(get(*share()), expected);
    }
  }
}

TEST_F(RmtNetTest, BeforeAnyMessageTheItemsHoldTheirStartValues) {
  EXPECT_EQ(share()->GetMTUCfg(), 1024u);
  for (const RmtNetCase& c : RmtNetCases()) {
    // MTU is the one item of the table with a start value other than zero; it was checked above.
    if (std::string(c.handler) == "MTU") continue;
    // Comparing with a vector of the row's length also checks the size of the struct the getter
    // returns.
    for (const auto& get : c.getters) EXPECT_EQ(get(*share()), RmtBytes(c.len, 0)) << c.handler;
  }
  // The items no message fills, the one the share keeps none of, and the
  // class's own two.
  EXPECT_EQ(RmtNetBytes(share()->GetCurVidCapDevCfg()), RmtBytes(sizeof(TDevInfo_Api), 0));
  EXPECT_EQ(RmtNetBytes(share()->GetCsvRt()), RmtBytes(sizeof(TNetAddr_Api), 0));
  EXPECT_EQ(share()->GetQtStartServerResRt(), 0);
  EXPECT_EQ(RmtNetBytes(share()->GetSecKeyAdapterCreateResRt()), RmtBytes(140, 0));
  EXPECT_EQ(RmtNetBytes(share()->GetVidEncParamCfg()), RmtBytes(sizeof(TMTVideoEncoderParamCfg_Api), 0));
  EXPECT_EQ(RmtNetBytes(share()->GetVidDecParamCfg()), RmtBytes(sizeof(TMTVideoDecoderParamCfg_Api), 0));
}

TEST_F(RmtNetTest, NoBodyOrAnotherRecordLeavesEveryItemAlone) {
  mt::TU32 foreign;
  foreign.set_value(77);
  mt::TMtSUSAddr sus;
  sus.set_ip(5);
  for (const RmtNetCase& c : RmtNetCases()) {
    for (const auto& [name, event] : c.names) {
      // The foreign record has to differ from the one the handler expects. MTU itself takes a
      // TU32, so that row gets a SUS record instead.
      const Message* other = std::string(c.handler) == "MTU" ? static_cast<const Message*>(&sus) : &foreign;
      EXPECT_EQ(RmtNetFeed(*share(), name, nullptr), 0u) << name;
      EXPECT_EQ(RmtNetFeed(*share(), name, other), 0u) << name;
    }
  }
  // The events are not cleared inside the loop, so this one check covers all the names fed above.
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetMTUCfg(), 1024u);
  EXPECT_EQ(RmtNetBytes(share()->GetSUSCfg()), RmtBytes(408, 0));
  // The AI camera response has no row in the table, as it has no item to read back, and is
  // therefore tried by hand.
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_GetAicameraCfg_Rsp, nullptr), 0u);
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_GetAicameraCfg_Rsp, &foreign), 0u);
  EXPECT_TRUE(events().empty());
}

TEST_F(RmtNetTest, TheLastOfAManuPairDecidesTheSharedItem) {
  mt::TMtSUSAddr manu;
  manu.set_domain("manu.example");
  manu.set_ip(0x01020304);
  manu.set_custom_ip(9);
  mt::TMtSUSAddr plain;
  plain.set_domain("plain.example");
  plain.set_port(8080);
  // The Manu record goes first and sets fields that the plain one lacks, so leftovers of it in the
  // shared item would show up below.
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_SetSusManuCfg_Ntf, &manu), 0u);
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_GetSUSCfg_Rsp, &plain), 0u);
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].event, 1078u);
  EXPECT_EQ(events()[1].event, 1077u);
  // The two getters are read into copies and held to the same expectations, which shows that they
  // look at one item.
  for (const TMTSUSAddr_Api& got : {share()->GetSUSCfg(), share()->GetSusManuCfg()}) {
    EXPECT_STREQ(got.achDomain, "plain.example");
    EXPECT_EQ(got.dwPort, 8080u);
    // What the second record does not carry takes the schema default.
    EXPECT_EQ(got.dwIp, 0u);
    EXPECT_EQ(got.dwCustomIp, 0u);
  }
  // The SIP server's Manu pair has an item of its own.
  mt::TMtSipSvrAddr sip;
  sip.set_domain("sip.example");
  mt::TMtSipSvrAddr sipManu;
  sipManu.set_domain("manu.sip.example");
  // Both servers are set before either is read: with a shared item the second update would have
  // overwritten the first domain.
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_SetSipSvrCfg_Ntf, &sip), 0u);
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_SetSipSvrManuCfg_Ntf, &sipManu), 0u);
  EXPECT_STREQ(share()->GetSipSvrCfg().achDomain, "sip.example");
  EXPECT_STREQ(share()->GetSipSvrManuCfg().achDomain, "manu.sip.example");
}

TEST_F(RmtNetTest, NmsCopiesTheAddressAndTheDomainOnly) {
  struct Case {
    const char* name;
    std::string domain;
    // Null means that the expected text is derived from the domain, as its first 128 characters.
    const char* cached;
  };
  const std::string longDomain(200, 'd');
  // The order counts: the empty domain comes right after the longest one, so it also shows that
  // the earlier text is wiped and not just left in place.
  const std::vector<Case> cases = {
      {"short", "nms.example", "nms.example"},
      {"128", std::string(128, 'x'), nullptr},
      {"200 cut to 128", longDomain, nullptr},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    ClearEvents();
    mt::TMtNMSAddr r;
    r.set_ip(0x0A000001);
    r.set_domain(c.domain);
    // Port and IPv6 address are set on purpose; without values in the record, their absence from
    // the item would prove nothing.
    r.set_port(161);
    r.set_ipv6("fe80::1");
    EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_SetNMSCfg_Ntf, &r), 0u) << c.name;
    ASSERT_EQ(events().size(), 1u) << c.name;
    EXPECT_EQ(events()[0].event, 1080u) << c.name;
    const TMtNMAAddr_Api got = share()->GetNMSCfg();
    EXPECT_EQ(Payload<TMtNMAAddr_Api>().dwIp, 0x0A000001u) << c.name;
    EXPECT_EQ(got.dwIp, 0x0A000001u) << c.name;
    const std::string want = c.cached ? std::string(c.cached) : c.domain.substr(0, 128);
    // Reading the array as a string relies on a zero after at most 128 characters, which the next
    // check looks at directly.
    EXPECT_EQ(std::string(got.achDomain), want) << c.name;
    EXPECT_EQ(got.achDomain[128], '\0') << c.name;
    // The port and the IPv6 address stay as Init left them.
    EXPECT_EQ(got.dwPort, 0u) << c.name;
    EXPECT_EQ(RmtBytes(got.achIpv6, got.achIpv6 + sizeof got.achIpv6), RmtBytes(64, 0)) << c.name;
    EXPECT_EQ(RmtNetBytes(share()->GetNmsManuCfg()), RmtNetBytes(got)) << c.name;
  }
}

TEST_F(RmtNetTest, TheAiCameraListIsPostedOnTheFirstHdBaseTPort) {
  struct Case {
    const char* name;
    int records;
    uint32_t count;
  };
  // 33 is the last count that fits whole; with 40 records the entries 33 to 39 are dropped and the
  // count is posted as 33.
  const std::vector<Case> cases = {{"none", 0, 0}, {"two", 2, 2}, {"33", 33, 33}, {"40", 40, 33}};
  // A copy of the entire cache, so that a stray write to any item would be noticed, not just one
  // to a camera item.
  const RmtBytes before = RmtNetBytes(*share()->m_ptCache);
  for (const Case& c : cases) {
    ClearEvents();
    mt::TMTHDCameraAiList list;
    for (int i = 0; i < c.records; ++i) {
      auto* cam = list.add_camera_ai_list();
      // The records say port 7 while the posted entries are expected to say 25, so the index is
      // replaced and not passed on. Type name and people counting are set too, but a posted entry
      // holds just index, address and port.
      cam->set_video_index(mt::EmMtVideoPort(7));
      cam->set_ip(0xC0A80000u + uint32_t(i));
      cam->set_port(5000u + uint32_t(i));
      cam->set_camera_type_name("ai");
      cam->set_en_people_cnt(true);
    }
    EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_GetAicameraCfg_Rsp, &list), 0u) << c.name;
    ASSERT_EQ(events().size(), 1u) << c.name;
    EXPECT_EQ(events()[0].event, 1626u) << c.name;
    TMTHDCameraAiList_Api want;
    // Zeroing first fixes the unused entries: for two records the comparison also demands that the
    // remaining 31 are posted as zeros.
    std::memset(&want, 0, sizeof want);
    want.dwCameraAiNum = c.count;
    for (uint32_t i = 0; i < c.count; ++i) {
      want.atCameraAi[i] = {25, 0xC0A80000u + i, 5000u + i};
    }
    EXPECT_EQ(events()[0].p1, RmtNetBytes(want)) << c.name;
    EXPECT_EQ(events()[0].len1, 400u) << c.name;
  }
  // Nothing is kept: the cache is as before, byte for byte.
  EXPECT_EQ(RmtNetBytes(*share()->m_ptCache), before);
}

TEST_F(RmtNetTest, TheAiCameraHandlerLogsTheSizesItPosts) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_net_ai.log", {{"MDL_MTAPI_BS", "mtapi"}});
  mt::TMTHDCameraAiList list;
  for (int i = 0; i < 40; ++i) list.add_camera_ai_list()->set_video_index(mt::EmMtVideoPort(7));
  EXPECT_EQ(RmtNetFeed(*share(), ev::Ev_MT_BLL_GetAicameraCfg_Rsp, &list), 0u);
  // The capture is stopped before its text is read. The start line reports the 40 records
  // received, the end lines the replaced port and the 33 entries posted.
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtRmtDataShare::OnAicameraCfg_Ntf] start size = 40...."), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtRmtDataShare::OnAicameraCfg_Ntf] end  dwVideoIndex = 25...."), std::string::npos);
  EXPECT_NE(text.find("[CMtRmtDataShare::OnAicameraCfg_Ntf] end  size = 33...."), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(RmtNetTest, TheRunTimeAddressesPostTheirOneEventWhateverTheName) {
  struct Case {
    ERmtCacheRow row;
    uint32_t event;
  };
  const std::vector<Case> cases = {{kRmtRow_OnXNURt, 1069}, {kRmtRow_OnNSRt, 1070}, {kRmtRow_OnKISRt, 1071}};
  mt::TMtXMPPInfo xnu;
  xnu.set_domain("xnu.example");
  mt::TMtNSAddr ns;
  ns.set_domain("ns.example");
  mt::TMtKISAddr kis;
  kis.set_domain("kis.example");
  // Parallel to the cases above: body i has to be the record type that row i takes.
  const std::vector<const Message*> bodies = {&xnu, &ns, &kis};
  for (size_t i = 0; i < cases.size(); ++i) {
    ClearEvents();
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_ExportMtcfg_Rsp);  // a name of no row: the row alone decides
    msg.AddBody(*bodies[i]);
    // Calls the update with a chosen row and so bypasses the lookup by name that HandleMsg goes
    // through.
    EXPECT_EQ(RmtCacheUpdate(*share(), kRmtCacheRows[cases[i].row], &msg), 0u) << cases[i].event;
    ASSERT_EQ(events().size(), 1u) << cases[i].event;
    EXPECT_EQ(events()[0].event, cases[i].event);
  }
  EXPECT_STREQ(share()->GetXMPPCfg().achDomain, "xnu.example");
  EXPECT_STREQ(share()->GetNSRt().achDomain, "ns.example");
  EXPECT_STREQ(share()->GetKISRt().achDomain, "kis.example");
}

TEST_F(RmtNetTest, TheSectionsResponsesAreBoundAndTheItemsNoMessageFillsStayZero) {
  // Every name of every section's rows reaches the share; none of them
  // touches the three items no message fills.
  for (uint32_t i = 0; i < kRmtCacheRowCount; ++i) {
    const TRmtCacheRow& row = kRmtCacheRows[i];
    for (uint8_t n = 0; n < row.nNames; ++n) {
      CMtMsg msg;
      msg.SetMsgId(row.names[n].name);
      // Rows that take a TU32 store this value and the others get a foreign record; either way the
      // three items read below must not change. The posted events pile up and are not looked at.
      mt::TU32 v;
      v.set_value(0xFFFFFFFFu);
      msg.AddBody(v);
      (void)share()->HandleMsg(&msg, 0, 0);
    }
  }
  EXPECT_EQ(RmtNetBytes(share()->GetCurVidCapDevCfg()), RmtBytes(sizeof(TDevInfo_Api), 0));
  EXPECT_EQ(RmtNetBytes(share()->GetCsvRt()), RmtBytes(sizeof(TNetAddr_Api), 0));
  EXPECT_EQ(share()->GetQtStartServerResRt(), 0);
}
