// The remote data share's default-configuration response, the stub, the
// function icons, the common-enable map and the DCS server state: what the
// observer gets for each message and what the getters return afterwards.

#include <gtest/gtest.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/mtapi_structs.h"
#include "mtbustest/scenario.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdcs.pb.h"

// The lengths the observer is handed.
static_assert(sizeof(TMtFunctionIcon_Api) == 8);
// 76 is also the length of the zero buffer that DcsServerStateIsCachedAndPosted compares the fresh
// state with, so the two have to change together.
static_assert(sizeof(TDCSSrvState_Api) == 76);
// From here down each size comes back as a len in kRmtDfltItemCases. A struct whose layout changes
// stops the build here, and its table row then needs the same new number.
static_assert(sizeof(TMTAllVideoEncoderParamCfg_Api) == 1364);
static_assert(sizeof(TMTMainVideoPriorCfg_Api) == 164);
static_assert(sizeof(TVidPriorParam_Api) == 8);
static_assert(sizeof(TTcpUdpBasePortCfg_Api) == 8);
static_assert(sizeof(TMTVideoOutPortMode_Api) == 20);
// The list's size fits four banners of 70628 bytes and 4 more: 4 * 70628 + 4 = 282516. A change to
// the banner struct therefore shows up in both asserts and in items 8 and 9.
static_assert(sizeof(TMTBannerInfoList_Api) == 282516);
static_assert(sizeof(TMTBannerInfo_Api) == 70628);
static_assert(sizeof(TMTHDAudOutPortList_Api) == 132);
static_assert(sizeof(TMTHDAudInPortList_Api) == 272);
static_assert(sizeof(TMTHDVidInPort_Api) == 8);
static_assert(sizeof(TMTHDMultiVideo_Api) == 140);
static_assert(sizeof(TMTAllVideoMatrixScheme_Api) == 217096);
static_assert(sizeof(TMTHDSerialList_Api) == 644);
static_assert(sizeof(TMTHDSerialMonitorList_Api) == 68);
static_assert(sizeof(TMTVideoSrcTagList_Api) == 2180);
static_assert(sizeof(TMTVideoOutTagList_Api) == 2180);
static_assert(sizeof(TMTHDCameraList_Api) == 9092);
static_assert(sizeof(TMtVideoPortParamList_Api) == 260);
static_assert(sizeof(TMTAutoCall_Api) == 140);
static_assert(sizeof(TMTCallBitRate_Api) == 68);
static_assert(sizeof(TMTAudioPriorCfg_Api) == 12);
static_assert(sizeof(TMtH323Cfg_Api) == 8);
static_assert(sizeof(TMtSipCfg_Api) == 4);
static_assert(sizeof(TMTLabelInfo_Api) == 17808);
static_assert(sizeof(TMTShortMsgCfg_Api) == 12);
static_assert(sizeof(TMTAutoSleep_Api) == 12);
static_assert(sizeof(TMTCfgSystemTime_Api) == 8);
static_assert(sizeof(TAdjustAecParamCfg_Api) == 16);
static_assert(sizeof(TMTLastDisplay_Api) == 8);
static_assert(sizeof(TVidBitRationCfg_Api) == 76);
static_assert(sizeof(TMTHDImageNoise_Api) == 4);
static_assert(sizeof(TMTVgaImageAdjustCfg_Api) == 24);
static_assert(sizeof(TAsymmetricNetInfo_Api) == 12);
static_assert(sizeof(TMTFecInfo_Api) == 20);
static_assert(sizeof(TPrsParam_Api) == 28);
static_assert(sizeof(TMTSnapShotFtpCfg_Api) == 368);
static_assert(sizeof(TMtCSUAddr_Api) == 540);
static_assert(sizeof(TMtShortCutKeyList_Api) == 36);
static_assert(sizeof(TAiMtFeatureList_Api) == 196);

namespace {

// A record of the type from its text; a test failure and null when it does not parse.
std::unique_ptr<google::protobuf::Message> RmtDfltRecord(const std::string& type, const std::string& text = "") {
  // ParseBody fills this text when it gives back null. ADD_FAILURE does not leave the function, so
  // the null reaches the caller, and callers assert on it before they use the record.
  std::string error;
  std::unique_ptr<google::protobuf::Message> rec = mtbustest::ParseBody({type, text}, &error);
  if (rec == nullptr) ADD_FAILURE() << type << ": " << error;
  return rec;
}

// Reads a posted payload as one 32-bit number in host byte order. A buffer of any length other
// than 4 gives 0, the same as a real zero, which is why CellItemsPostOneValue asserts the length
// before it reads the value.
uint32_t RmtDfltU32Of(const std::vector<uint8_t>& bytes) {
  uint32_t v = 0;
  if (bytes.size() == 4) std::memcpy(&v, bytes.data(), 4);
  return v;
}

// Copies the object as it lies in memory, padding included, so two structs compare equal only if
// their padding bytes match too. Expected structs are cleared as a whole before their fields are
// set.
template <class T>
std::vector<uint8_t> RmtDfltBytes(const T& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(&s);
  return std::vector<uint8_t>(p, p + sizeof s);
}

// Takes the type as a plain int so that step tables can hold it. Type 1 is the one the log prints
// as emFaceCheckIcon.
mt::TMtFunctionIcon RmtDfltIcon(int type, bool enable) {
  mt::TMtFunctionIcon r;
  r.set_icon_type(mt::EmFunctionIcon(type));
  r.set_is_enable(enable);
  return r;
}

// The position in the vector matters: flag i of the list is what GetCommEnableCfg(i) reads back,
// so {true, false, true} switches on keys 0 and 2.
mt::TMultiBOOL32 RmtDfltFlags(const std::vector<bool>& flags) {
  mt::TMultiBOOL32 r;
  for (bool f : flags) r.add_values(f);
  return r;
}

// Adds a debug log capture to the share fixture. Several outcomes look alike through return values
// and getters (not found and switched off both read 0), and the log line is what tells them apart.
class RmtDfltTest : public RmtShareTest {
 protected:
  // The base fixture is set up before the capture starts, and TearDown undoes the two in reverse.
  void SetUp() override {
    RmtShareTest::SetUp();
    log_ = std::make_unique<mtlogtest::DebugLogCapture>(::testing::TempDir() + "/rmtdflt.log",
                                                        std::initializer_list<mtlogtest::LogModule>{
                                                            {"MDL_MTAPI_BS", "mtapi"}});
  }
  // The capture is stopped before its errors are read and before the base fixture goes down, so an
  // error it met fails the test that was running. The null check covers a SetUp that ended before
  // the capture was made.
  void TearDown() override {
    if (log_) {
      log_->Stop();
      EXPECT_EQ(log_->Errors(), "");
    }
    RmtShareTest::TearDown();
  }
  // The log so far (the capture goes on).
  std::string LogText() { return log_->Text(); }
  // Searches everything logged since SetUp, so a line from an earlier step also counts. Where a
  // line must come from one particular call, the tests remember the text before it and search only
  // what was added.
  bool Logged(const std::string& part) { return LogText().find(part) != std::string::npos; }

  // The default-configuration response for item n with the given second body.
  uint32_t FeedDefault(uint32_t n, const google::protobuf::Message* second) {
    // Feed gets the address of this local, which stays alive until the call has returned.
    const mt::TU32 number = mtpbtest::U32(n);
    // A null second body becomes a message with one body, not a message with a null entry.
    // NumberAloneWhenNoDefaultCanBeRelayed uses this for its "only body 0" case.
    if (second == nullptr) return Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp, {&number});
    return Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp, {&number, second});
  }

  std::unique_ptr<mtlogtest::DebugLogCapture> log_;
};

// ---- the default-configuration response -------------------------------------

// Every item number with the record its default arrives as, and the length
// of the second payload (0: none).
struct RmtDfltItemCase {
  // The number sent as body 0 and expected back as the first payload.
  uint32_t n;
  // The full protobuf type name, which RmtDfltRecord turns into an empty record. It need not
  // resemble the name of the struct posted: item 6 arrives as mt.TMTPortCfg and leaves as
  // TTcpUdpBasePortCfg_Api, item 29 arrives as mt.TMultiU32 and leaves as TMTCallBitRate_Api.
  const char* record;
  // Compared both with the length given to the observer and with the number of bytes it received.
  uint32_t len;
};

// Runs from 1 to 76 without a gap. Item 47 is the one row with length 0: its number is known and a
// record arrives for it, yet only the number is passed on.
const RmtDfltItemCase kRmtDfltItemCases[] = {
    {1, "mt.TMTAllVideoEncoderParamCfg", 1364},
    {2, "mt.TMTAllVideoEncoderParamCfg", 1364},
    {3, "mt.TMTMainVideoPriorCfg", 164},
    {4, "mt.TVidPriorParam", 8},
    {5, "mt.TVidPriorParam", 8},
    {6, "mt.TMTPortCfg", 8},
    {7, "mt.TMTVideoOutPortMode", 20},
    {8, "mt.TMTBannerInfoList", 282516},
    {9, "mt.TMTBannerInfo", 70628},
    {10, "mt.TMTHDAudOutPortList", 132},
    {11, "mt.TMTHDAudInPortList", 272},
    {12, "mt.TMTHDVidInPort", 8},
    {13, "mt.TMTHDVidInPort", 8},
    {14, "mt.TMTHDVidInPort", 8},
    {15, "mt.TMTHDVidInPort", 8},
    {16, "mt.TMTHDMultiVideo", 140},
    {17, "mt.TMTAllVideoMatrixScheme", 217096},
    {18, "mt.TMTHDSerialList", 644},
    {19, "mt.TMTHDSerialMonitorList", 68},
    {20, "mt.TMTVideoSrcTagList", 2180},
    {21, "mt.TMTVideoOutTagList", 2180},
    {22, "mt.TMTHDCameraList", 9092},
    {23, "mt.TMtVideoPortParamList", 260},
    {24, "mt.TMtVideoPortParamList", 260},
    {25, "mt.TMtVideoPortParamList", 260},
    {26, "mt.TU32", 4},
    {27, "mt.TMTAutoCall", 140},
    {28, "mt.TBOOL32", 4},
    {29, "mt.TMultiU32", 68},
    {30, "mt.TU32", 4},
    {31, "mt.TU32", 4},
    {32, "mt.TStaticPicCfg", 4},
    {33, "mt.TBOOL32", 4},
    {34, "mt.TBOOL32", 4},
    {35, "mt.TBOOL32", 4},
    {36, "mt.TMTCallerProtocol", 4},
    {37, "mt.TMTAudioPriorCfg", 12},
    {38, "mt.TBOOL32", 4},
    {39, "mt.TMtH323Cfg", 8},
    {40, "mt.TMtSipCfg", 4},
    {41, "mt.TMTLabelInfo", 17808},
    {42, "mt.TU32", 4},
    {43, "mt.TU32", 4},
    {44, "mt.TU32", 4},
    {45, "mt.TBOOL32", 4},
    {46, "mt.TBOOL32", 4},
    {47, "mt.TU32", 0},
    {48, "mt.TMTShortMsgCfg", 12},
    {49, "mt.TMTAutoSleep", 12},
    {50, "mt.TMTCfgSystemTime", 8},
    {51, "mt.TU32", 4},
    {52, "mt.TU32", 4},
    {53, "mt.TU32", 4},
    {54, "mt.TBOOL32", 4},
    {55, "mt.TBOOL32", 4},
    {56, "mt.TAdjustAecParamCfg", 16},
    {57, "mt.TMTLastDisplay", 8},
    {58, "mt.TVidBitRationCfg", 76},
    {59, "mt.TMTHDImageNoise", 4},
    {60, "mt.TU32", 4},
    {61, "mt.TBOOL32", 4},
    {62, "mt.TMTVgaImageAdjustCfg", 24},
    {63, "mt.TMtAsymmetricNetInfo", 12},
    {64, "mt.TMTFecInfo", 20},
    {65, "mt.TBOOL32", 4},
    {66, "mt.TPrsParam", 28},
    {67, "mt.TBOOL32", 4},
    {68, "mt.TMTSnapShotFtpCfg", 368},
    {69, "mt.TU32", 4},
    {70, "mt.TBOOL32", 4},
    {71, "mt.TMtCSUAddr", 540},
    {72, "mt.TBOOL32", 4},
    {73, "mt.TMtShortCutKeyList", 36},
    {74, "mt.TAiMtFeatureList", 196},
    {75, "mt.TBOOL32", 4},
    {76, "mt.TU32", 4},
};

// Feeds each item a record with no field set, so this checks numbers, record types and lengths.
// The contents are left to DefaultsConvertThroughTheirItemsConverters and CellItemsPostOneValue.
TEST_F(RmtDfltTest, EveryItemPostsItsNumberAndItsDefault) {
  for (const RmtDfltItemCase& c : kRmtDfltItemCases) {
    SCOPED_TRACE("item " + std::to_string(c.n) + " " + c.record);
    ClearEvents();
    std::unique_ptr<google::protobuf::Message> second = RmtDfltRecord(c.record);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FeedDefault(c.n, second.get()), 0u);  // the observer's result
    // Fatal, because the next line takes the first event by index.
    ASSERT_EQ(events().size(), 1u);
    const RmtEvent& e = events()[0];
    EXPECT_EQ(e.event, 1632u);
    EXPECT_EQ(e.len1, 4u);
    EXPECT_EQ(RmtDfltU32Of(e.p1), c.n);
    EXPECT_EQ(e.len2, c.len);
    EXPECT_EQ(e.p2.size(), size_t(c.len));
  }
  // Checked once after the loop over the whole log. Item 47 posts no second payload, and this
  // shows that it is still a known item and not one that fell out of the lookup.
  EXPECT_FALSE(Logged("cannot find this emInfoType"));
}

// The second payload is the item's converter run over body 1 into a zeroed struct.
TEST_F(RmtDfltTest, DefaultsConvertThroughTheirItemsConverters) {
  struct Case {
    const char* name;
    uint32_t n;
    mtbustest::Body body;
    // The whole second payload byte for byte, so unused entries and padding are checked as well as
    // the fields that were set.
    std::vector<uint8_t> expect;
  };
  TMTHDAudOutPortList_Api aud;
  // Clears padding and unused entries. The comparison covers every byte of the struct, and
  // leftover stack contents would make it fail at random.
  std::memset(&aud, 0, sizeof aud);
  aud.emAudOutPortList[0] = 1;  // emHDAudOutRCA
  aud.emAudOutPortList[1] = 4;  // emHDAudOutDHDMI1
  // The count tells a reader how many entries are filled; the entries after the second stay zero
  // in the expected bytes.
  aud.byEmAudOutPortListCount = 2;
  TTcpUdpBasePortCfg_Api port;
  std::memset(&port, 0, sizeof port);
  port.bIsUsed = 1;
  // The two ports differ, so a converter that swapped them would fail the comparison.
  port.wTcpBasePort = 60000;
  port.wUdpBasePort = 50000;
  TMTCallBitRate_Api rate;
  std::memset(&rate, 0, sizeof rate);
  // The repeated field becomes a count and a fixed array: three values give dwValuesNum 3 and
  // Values[0] to Values[2], and the rest of the 68 bytes stays zero.
  rate.dwValuesNum = 3;
  rate.Values[0] = 512;
  rate.Values[1] = 1024;
  rate.Values[2] = 2048;
  TMTHDImageNoise_Api noise{};
  noise.emNoiseLevel = 3;  // emImageNoise_High
  const std::vector<Case> cases = {
      {"audio output list", 10, {"mt.TMTHDAudOutPortList", "emAudOutPortList: emHDAudOutRCA emAudOutPortList: emHDAudOutDHDMI1"},
       RmtDfltBytes(aud)},
      {"ports", 6, {"mt.TMTPortCfg", "is_used: true tcp_base_port: 60000 udp_base_port: 50000"}, RmtDfltBytes(port)},
      {"call bit rates", 29, {"mt.TMultiU32", "values: 512 values: 1024 values: 2048"}, RmtDfltBytes(rate)},
      {"image noise", 59, {"mt.TMTHDImageNoise", "emNoiseLevel: emImageNoise_High"}, RmtDfltBytes(noise)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    std::unique_ptr<google::protobuf::Message> second = RmtDfltRecord(c.body.type, c.body.text);
    ASSERT_NE(second, nullptr);
    (void)FeedDefault(c.n, second.get());
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1632u);
    EXPECT_EQ(RmtDfltU32Of(events()[0].p1), c.n);
    EXPECT_EQ(events()[0].p2, c.expect);
  }
}

// The items of one 32-bit cell take body 1's value (a number, a flag or an
// enumeration in its first field).
TEST_F(RmtDfltTest, CellItemsPostOneValue) {
  struct Case {
    const char* name;
    uint32_t n;
    mtbustest::Body body;
    // The single 32-bit value expected as the second payload, whatever kind of record it came
    // from.
    uint32_t cell;
  };
  // Cell items are not tied to one record type. Item 53 is listed with mt.TU32 but also takes an
  // mt.TS32 here and posts 24. The static picture posts 1 from enable_send, its path is dropped,
  // and a record with no value posts 0.
  const Case cases[] = {
      {"keep-alive interval", 30, {"mt.TU32", "value: 3000"}, 3000},
      {"automatic picture in picture", 33, {"mt.TBOOL32", "value: true"}, 1},
      {"flag off", 54, {"mt.TBOOL32", "value: false"}, 0},
      {"static picture", 32, {"mt.TStaticPicCfg", "enable_send: true pic_path: \"idle.jpg\""}, 1},
      {"call protocol", 36, {"mt.TMTCallerProtocol", "protocol: emsip"}, 2},
      {"signed value", 53, {"mt.TS32", "value: 24"}, 24},
      {"no value", 51, {"mt.TU32", ""}, 0},
      {"the item without a name", 76, {"mt.TU32", "value: 7"}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    std::unique_ptr<google::protobuf::Message> second = RmtDfltRecord(c.body.type, c.body.text);
    ASSERT_NE(second, nullptr);
    (void)FeedDefault(c.n, second.get());
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1632u);
    EXPECT_EQ(RmtDfltU32Of(events()[0].p1), c.n);
    // Must come before the value check: RmtDfltU32Of gives 0 for a missing payload, which would
    // pass for the two cases that expect 0.
    ASSERT_EQ(events()[0].len2, 4u);
    EXPECT_EQ(RmtDfltU32Of(events()[0].p2), c.cell);
  }
}

// The number alone: no second body, an item outside the table, the item
// without a payload, a body 1 the item cannot take.
TEST_F(RmtDfltTest, NumberAloneWhenNoDefaultCanBeRelayed) {
  struct Case {
    const char* name;
    uint32_t n;
    // False leaves the record pointer null, so the message carries the number alone.
    bool hasSecond;
    mtbustest::Body body;
    const char* line;  // the line written, or null
  };
  // Item 47 is known and ends quietly, while 80 and 0 are outside the table and are logged as not
  // found. Item 10 insists on its own record type and names both types in its line. Item 26
  // accepts any record with a 32-bit value, so it is the text in mt.TString that stops it.
  const Case cases[] = {
      {"AI information with a body 1", 47, true, {"mt.TU32", "value: 5"}, nullptr},
      {"item 80", 80, true, {"mt.TU32", "value: 5"},
       "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] cannot find this emInfoType: 80, so not handle "},
      {"item 0", 0, true, {"mt.TU32", "value: 5"},
       "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] cannot find this emInfoType: 0, so not handle "},
      {"only body 0", 10, false, {}, "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] the mtmsg second body is null."},
      {"a list item with a number", 10, true, {"mt.TU32", "value: 5"},
       "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] emInfoType: 10, the second body is mt.TU32, not "
       "mt.TMTHDAudOutPortList, so not handle "},
      {"a cell item with a text", 26, true, {"mt.TString", "value: \"auto\""},
       "[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] emInfoType: 26, the second body mt.TString holds no 32-bit "
       "value, so not handle "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    // The log keeps growing through the loop. Remembering the text here lets the checks below look
    // only at what this case wrote, so a line from the case before cannot satisfy them.
    const std::string before = LogText();
    std::unique_ptr<google::protobuf::Message> second;
    if (c.hasSecond) {
      second = RmtDfltRecord(c.body.type, c.body.text);
      ASSERT_NE(second, nullptr);
    }
    // The number is still posted in all of these cases, so the result is the observer's and an
    // observer waiting for the response hears about it.
    EXPECT_EQ(FeedDefault(c.n, second.get()), 0u);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1632u);
    EXPECT_EQ(events()[0].len1, 4u);
    EXPECT_EQ(RmtDfltU32Of(events()[0].p1), c.n);
    EXPECT_EQ(events()[0].len2, 0u);
    EXPECT_TRUE(events()[0].p2.empty());
    const std::string added = LogText().substr(before.size());
    EXPECT_NE(added.find("[CMtRmtDataShare::OnGetMtOsDefaultCfg_Rsp] ..."), std::string::npos) << added;
    if (c.line != nullptr) {
      EXPECT_NE(added.find(c.line), std::string::npos) << added;
    } else {
      // Reached only by the item 47 case, which must not be reported as a failure.
      EXPECT_EQ(added.find("so not handle"), std::string::npos) << added;
    }
  }
}

// Every handler gives the observer's result once it posted.
TEST_F(RmtDfltTest, HandlersGiveTheirResults) {
  // A handler that posts nothing gives 0, and so does the observer by default. With 7 the two can
  // be told apart, so each result below must have come through the observer.
  SetObserverResult(7);
  const mt::TU32 n = mtpbtest::U32(30);
  const mt::TU32 cell = mtpbtest::U32(3000);
  const mt::TMtFunctionIcon icon = RmtDfltIcon(1, true);
  const mt::TU32 key = mtpbtest::U32(0);
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  const mt::TMultiBOOL32 list = RmtDfltFlags({true});
  mt::TDCSSrvState dcs;
  dcs.set_in_conf(true);
  struct Case {
    const char* name;
    uint32_t result;
    uint32_t expect;
  };
  // The messages are sent while this array is being initialised. A braced list is evaluated from
  // left to right, so the events arrive in the order of the rows, and the checks below depend on
  // that.
  const Case cases[] = {
      {"default configuration", Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp, {&n, &cell}), 7},
      {"function icon", Feed(ev::Ev_MT_BLL_GetFunctionIconCfg_Rsp, {&icon}), 7},
      {"common-enable setting", Feed(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&key, &on}), 7},
      {"common-enable list", Feed(ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {&list}), 7},
      {"DCS server state", Feed(ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp, {&dcs}), 7},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expect) << c.name;
  // Runs parallel to cases: entry i is the event number that row i must have posted.
  const uint32_t posted[] = {1632, 1659, 1667, 1668, 1697};
  ASSERT_EQ(events().size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(events()[i].event, posted[i]) << cases[i].name;
}

// Without a usable number in body 0 there is nothing to tell the observer. The result 0 is also
// the observer's default, so the empty event list is the check that decides.
TEST_F(RmtDfltTest, ResponseWithoutANumberPostsNothing) {
  const mt::TBOOL32 flag = mtpbtest::Bool(true);
  const mt::TMTHDAudOutPortList list;
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp, {&flag}), 0u);
  // The second body would be valid for item 10, but a flag in the first place is not taken as a
  // number, so the good list does not rescue the message.
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp, {&flag, &list}), 0u);
  EXPECT_TRUE(events().empty());
}

// A default is only reported, not adopted. The getters are read before and after the response and
// must agree, including the one for the very list that item 10 carries.
TEST_F(RmtDfltTest, ResponseChangesNoCachedItem) {
  const uint32_t mtu = share()->GetMTUCfg();
  const TMtFunctionIcon_Api icon = share()->GetFunctionIconCfg(1);
  const TDCSSrvState_Api dcs = share()->GetDCSServerStateRt();
  // Taken before the response, whose list holds emHDAudOutRCA. Were the default stored, the last
  // comparison would show it.
  const TMTHDAudOutPortList_Api aud = share()->GetHDAudOutPortListCfg();
  std::unique_ptr<google::protobuf::Message> second =
      RmtDfltRecord("mt.TMTHDAudOutPortList", "emAudOutPortList: emHDAudOutRCA");
  ASSERT_NE(second, nullptr);
  (void)FeedDefault(10, second.get());
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(share()->GetMTUCfg(), mtu);
  EXPECT_EQ(RmtDfltBytes(share()->GetFunctionIconCfg(1)), RmtDfltBytes(icon));
  EXPECT_EQ(RmtDfltBytes(share()->GetDCSServerStateRt()), RmtDfltBytes(dcs));
  EXPECT_EQ(RmtDfltBytes(share()->GetHDAudOutPortListCfg()), RmtDfltBytes(aud));
}

// ---- the stub ----------------------------------------------------------------

TEST_F(RmtDfltTest, FeatureInfoResponseIsTakenAndDropped) {
  const mt::TU32 info = mtpbtest::U32(3);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtFeatureInfo_Rsp, {&info}), 1u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtFeatureInfo_Rsp), 1u);
  EXPECT_TRUE(events().empty());
}

// ---- the function icons ------------------------------------------------------

TEST_F(RmtDfltTest, FunctionIconsKeepOneEntryPerType) {
  // A type with no entry reads as a zeroed struct. That is the same as an entry for type 0 that is
  // switched off, so the caller cannot tell the two apart.
  const TMtFunctionIcon_Api none = share()->GetFunctionIconCfg(1);
  EXPECT_EQ(none.emIconType, 0);
  EXPECT_EQ(none.bIsEnable, 0);
  struct Step {
    const char* name;
    const char* msg;
    int type;
    bool enable;
    uint32_t event;
    int32_t get0, get1;  // GetFunctionIconCfg(0) and (1): the enable flag, -1 not found
  };
  // The steps build on one another and have to stay in this order. The entries go from {1: on} to
  // {1: off}, {1: on}, {1: on, 0: on} and last {1: off, 0: on}. A setting and a response write to
  // the same entries and differ in the event posted.
  const Step steps[] = {
      {"face check on", ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf, 1, true, 1658, -1, 1},
      {"face check off, same entry", ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf, 1, false, 1658, -1, 0},
      {"response for the same type", ev::Ev_MT_BLL_GetFunctionIconCfg_Rsp, 1, true, 1659, -1, 1},
      {"a second type", ev::Ev_MT_BLL_GetFunctionIconCfg_Rsp, 0, true, 1659, 1, 1},
      {"the first type again", ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf, 1, false, 1658, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ClearEvents();
    const mt::TMtFunctionIcon rec = RmtDfltIcon(s.type, s.enable);
    EXPECT_EQ(Feed(s.msg, {&rec}), 0u);  // the observer's result
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, s.event);
    EXPECT_EQ(events()[0].len2, 0u);
    const auto posted = Payload<TMtFunctionIcon_Api>();
    EXPECT_EQ(posted.emIconType, s.type);
    EXPECT_EQ(posted.bIsEnable, s.enable ? 1 : 0);
    const TMtFunctionIcon_Api g1 = share()->GetFunctionIconCfg(1);
    // A found entry repeats the type asked for, so type 1 in the answer proves that an entry
    // exists.
    EXPECT_EQ(g1.emIconType, s.get1 < 0 ? 0 : 1);
    EXPECT_EQ(g1.bIsEnable, s.get1 < 0 ? 0 : s.get1);
    const TMtFunctionIcon_Api g0 = share()->GetFunctionIconCfg(0);
    // Type 0 reads the same whether it was found or not, so only the enable flag on the next line
    // shows that the fourth step added it.
    EXPECT_EQ(g0.emIconType, 0);
    EXPECT_EQ(g0.bIsEnable, s.get0 < 0 ? 0 : s.get0);
  }
  EXPECT_TRUE(Logged("[CMtRmtDataShare::OnGetFunctionIconCfg_Rsp] ... \n"));
  EXPECT_TRUE(Logged("[CMtRmtDataShare::OnGetFunctionIconCfg_Rsp] FunctionIcon=icon_type: emFaceCheckIcon is_enable: true"));
  EXPECT_TRUE(Logged("[CMtRmtDataShare::GetFunctionIconCfg]emType=1, isEnable=0\n"));
}

// A missing or foreign body leaves the entries alone and posts nothing. An empty record of the
// right type is a valid message all the same and is posted.
TEST_F(RmtDfltTest, FunctionIconWithoutItsRecordChangesNothing) {
  const mt::TU32 other = mtpbtest::U32(1);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetFunctionIconCfg_Rsp, {&other}), 0u);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetFunctionIconCfg(1).emIconType, 0);
  // A record with no field is icon type 0, disabled.
  const mt::TMtFunctionIcon empty;
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf, {&empty}), 0u);  // the observer's result
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(RmtDfltBytes(Payload<TMtFunctionIcon_Api>()), std::vector<uint8_t>(8, 0));
}

// The lock is given back before the observer runs: a getter inside it reads the new entry.
TEST_F(RmtDfltTest, ObserverReadsTheNewIcon) {
  // Starts zeroed, so the 1 expected below can only have been written by the callback.
  TMtFunctionIcon_Api seen{};
  // The callback runs inside Feed, on the way to the observer, and the getter needs the share's
  // lock again. It captures locals by reference, which is fine because Feed returns before they go
  // out of scope.
  OnEvent([&](const RmtEvent&) { seen = share()->GetFunctionIconCfg(1); });
  const mt::TMtFunctionIcon rec = RmtDfltIcon(1, true);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf, {&rec}), 0u);  // the observer's result
  EXPECT_EQ(seen.emIconType, 1);
  EXPECT_EQ(seen.bIsEnable, 1);
}

// ---- the common-enable map ---------------------------------------------------

TEST_F(RmtDfltTest, CommonEnableListFillsTheMapAndRelaysThirtyTwoFlags) {
  // Before any list arrives the answer is 0, the same as for a flag that is off. The log line on
  // the next line proves that the key was not found.
  EXPECT_EQ(share()->GetCommEnableCfg(0), 0);
  EXPECT_TRUE(Logged("[CMtRmtDataShare::GetCommEnableCfg] Error NotFound emEvt=0\n"));

  const mt::TMultiBOOL32 three = RmtDfltFlags({true, false, true});
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {&three}), 0u);  // the observer's result
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1668u);
  // The flags are relayed as 32 single bytes whatever the length of the list, and the second
  // payload says how many of them count: here 3, with the other 29 bytes zero.
  std::vector<uint8_t> flags(32, 0);
  flags[0] = 1;
  flags[2] = 1;
  EXPECT_EQ(events()[0].len1, 32u);
  EXPECT_EQ(events()[0].p1, flags);
  EXPECT_EQ(events()[0].len2, 4u);
  EXPECT_EQ(RmtDfltU32Of(events()[0].p2), 3u);
  EXPECT_TRUE(Logged("[CMtRmtDataShare::GetCommEnableListCfg_Rsp] ...\n"));

  struct Get {
    int32_t key;
    BOOL32 flag;
    const char* line;
  };
  // Three flags make three entries, so keys 0 to 2 are found. Key 3 equals the entry count and -1
  // lies below the range, and both are logged as not found. Key 1 also gives 0, but as a stored
  // flag.
  const Get gets[] = {
      {0, 1, "[CMtRmtDataShare::GetCommEnableCfg] emEvt=0, bEnable = 1\n"},
      {1, 0, "[CMtRmtDataShare::GetCommEnableCfg] emEvt=1, bEnable = 0\n"},
      {2, 1, "[CMtRmtDataShare::GetCommEnableCfg] emEvt=2, bEnable = 1\n"},
      {3, 0, "[CMtRmtDataShare::GetCommEnableCfg] Error NotFound emEvt=3\n"},
      {-1, 0, "[CMtRmtDataShare::GetCommEnableCfg] Error NotFound emEvt=-1\n"},
  };
  for (const Get& g : gets) {
    SCOPED_TRACE(g.key);
    const std::string before = LogText();
    EXPECT_EQ(share()->GetCommEnableCfg(g.key), g.flag);
    EXPECT_NE(LogText().substr(before.size()).find(g.line), std::string::npos);
  }

  // An empty list relays 32 zero bytes and no count, and keeps the map.
  ClearEvents();
  const mt::TMultiBOOL32 none;
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {&none}), 0u);  // the observer's result
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].p1, std::vector<uint8_t>(32, 0));
  EXPECT_EQ(RmtDfltU32Of(events()[0].p2), 0u);
  // Key 2 was switched on by the list of three, so reading 1 here shows that the empty list did
  // not clear it.
  EXPECT_EQ(share()->GetCommEnableCfg(2), 1);

  // A list of 40: every flag in the map, the first 32 relayed.
  ClearEvents();
  // Every third flag is on: 0, 3, 6 and so on up to 39. The keys read back below pick both kinds
  // beyond the relayed part: 33 and 39 are on, 38 is off.
  std::vector<bool> forty(40, false);
  for (size_t i = 0; i < forty.size(); i += 3) forty[i] = true;
  forty[39] = true;
  const mt::TMultiBOOL32 many = RmtDfltFlags(forty);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {&many}), 0u);  // the observer's result
  ASSERT_EQ(events().size(), 1u);
  std::vector<uint8_t> first32(32);
  for (size_t i = 0; i < 32; ++i) first32[i] = forty[i] ? 1 : 0;
  EXPECT_EQ(events()[0].p1, first32);
  // The count is that of the relayed flags, not of the list: 32 for a list of 40.
  EXPECT_EQ(RmtDfltU32Of(events()[0].p2), 32u);
  // Key 39 lies past the 32 relayed flags, so it can only be read back if the map took the whole
  // list.
  EXPECT_EQ(share()->GetCommEnableCfg(39), 1);
  EXPECT_EQ(share()->GetCommEnableCfg(38), 0);
  EXPECT_EQ(share()->GetCommEnableCfg(33), 1);
  EXPECT_EQ(share()->GetCommEnableCfg(40), 0);
}

TEST_F(RmtDfltTest, CommonEnableSettingSetsOneKey) {
  const mt::TU32 key = mtpbtest::U32(3);
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&key, &on}), 0u);  // the observer's result
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1667u);
  EXPECT_EQ(events()[0].len1, 4u);
  EXPECT_EQ(RmtDfltU32Of(events()[0].p1), 3u);
  EXPECT_EQ(events()[0].len2, 4u);
  EXPECT_EQ(RmtDfltU32Of(events()[0].p2), 1u);
  // One entry: key 3 lies at or beyond the entry count until the lookups
  // below it have added theirs (with the flag 0).
  struct Get {
    int32_t key;
    BOOL32 flag;
  };
  // The order of these lookups is the test. With only key 3 stored the count is 1, so 3 is
  // refused. Looking up 0 makes it 2, and 3 is still refused. Looking up 1 makes it 3 and looking
  // up 2 makes it 4. Now 3 is below the count and its stored flag 1 comes out.
  const Get gets[] = {{3, 0}, {0, 0}, {3, 0}, {1, 0}, {2, 0}, {3, 1}};
  for (const Get& g : gets) EXPECT_EQ(share()->GetCommEnableCfg(g.key), g.flag) << g.key;

  ClearEvents();
  const mt::TBOOL32 off = mtpbtest::Bool(false);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&key, &off}), 0u);  // the observer's result
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(RmtDfltU32Of(events()[0].p2), 0u);
  // The map has four entries by now, so key 3 is within range and this 0 is the stored flag, not a
  // refused lookup.
  EXPECT_EQ(share()->GetCommEnableCfg(3), 0);
}

// Both bodies must be of the right type and in the right order. The key is 0 and the flags are on,
// so a message wrongly accepted would be visible in the lookup of key 0 at the end.
TEST_F(RmtDfltTest, CommonEnableWithoutItsBodiesChangesNothing) {
  const mt::TU32 key = mtpbtest::U32(0);
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  const mt::TU32 notFlag = mtpbtest::U32(1);
  struct Case {
    const char* name;
    const char* msg;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const Case cases[] = {
      {"setting without bodies", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {}},
      {"setting without its flag", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&key}},
      {"setting with a number for its flag", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&key, &notFlag}},
      {"setting with the flag first", ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&on, &key}},
      {"list without a body", ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {}},
      {"list of another record", ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {&on}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t r = 0;
    // Feed takes its bodies as a braced list, whose length is fixed where the call is written.
    // Each number of bodies therefore needs a call of its own.
    switch (c.bodies.size()) {
      case 0: r = Feed(c.msg); break;
      case 1: r = Feed(c.msg, {c.bodies[0]}); break;
      default: r = Feed(c.msg, {c.bodies[0], c.bodies[1]}); break;
    }
    EXPECT_EQ(r, 0u);
  }
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetCommEnableCfg(0), 0);
  // The 0 above could also be a stored flag. This line shows that no entry for key 0 was made.
  EXPECT_TRUE(Logged("Error NotFound emEvt=0"));
}

// ---- the DCS server state ----------------------------------------------------

TEST_F(RmtDfltTest, DcsServerStateIsCachedAndPosted) {
  EXPECT_EQ(RmtDfltBytes(share()->GetDCSServerStateRt()), std::vector<uint8_t>(76, 0));
  struct Case {
    const char* name;
    std::string text;
    // The enumeration as the number the struct holds: emLogin_Succ is 3 and emDisconnected is 5.
    int32_t state;
    BOOL32 inConf;
    std::string e164;
  };
  const std::string longE164(100, '7');
  // Each message replaces the whole state. The last case has no field and follows one with state 5
  // and a 64-digit number, so its zeros show that nothing of the earlier state stays behind.
  const Case cases[] = {
      {"logged in, in a conference", "server_state: emLogin_Succ in_conf: true conf_e164: \"0512110000018\"", 3, 1,
       "0512110000018"},
      {"number cut to 64 characters", "server_state: emDisconnected conf_e164: \"" + longE164 + "\"", 5, 0,
       std::string(64, '7')},
      {"no field", "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEvents();
    std::unique_ptr<google::protobuf::Message> rec = RmtDfltRecord("mt.TDCSSrvState", c.text);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp, {rec.get()}), 0u);  // the observer's result
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, 1697u);
    EXPECT_EQ(events()[0].len2, 0u);
    const auto posted = Payload<TDCSSrvState_Api>();
    EXPECT_EQ(posted.emServerState, c.state);
    EXPECT_EQ(posted.bInConf, c.inConf);
    // Reads the array up to its terminator, so the cut number must still be terminated: 100 digits
    // sent, 64 read back.
    EXPECT_EQ(std::string(posted.achConfE164), c.e164);
    // The getter must return the very bytes the observer was given, padding included.
    EXPECT_EQ(RmtDfltBytes(share()->GetDCSServerStateRt()), RmtDfltBytes(posted));
  }
  EXPECT_TRUE(Logged("[CMtRmtDataShare::OnGetDCSSrvStateRt_Rsp] ...\n"));
}

TEST_F(RmtDfltTest, DcsServerStateWithoutItsRecordChangesNothing) {
  // Puts a state other than zero into the cache first. Otherwise a handler that cleared the state
  // on a bad message would look the same as one that left it alone.
  std::unique_ptr<google::protobuf::Message> rec =
      RmtDfltRecord("mt.TDCSSrvState", "server_state: emLogin_Succ in_conf: true");
  ASSERT_NE(rec, nullptr);
  (void)Feed(ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp, {rec.get()});
  const std::vector<uint8_t> kept = RmtDfltBytes(share()->GetDCSServerStateRt());
  // Drops the event of the message above, so that the empty list checked below speaks only for the
  // two bad messages.
  ClearEvents();
  const mt::TU32 other = mtpbtest::U32(5);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp, {&other}), 0u);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(RmtDfltBytes(share()->GetDCSServerStateRt()), kept);
}

// ---- after Exit --------------------------------------------------------------

TEST_F(RmtDfltTest, AfterExitNothingChanges) {
  // After this call the messages below, which are well formed, must be ignored: no event, no
  // stored value and the result 0.
  share()->Exit();
  const mt::TU32 n = mtpbtest::U32(10);
  const mt::TMTHDAudOutPortList aud;
  const mt::TMtFunctionIcon icon = RmtDfltIcon(1, true);
  const mt::TU32 key = mtpbtest::U32(0);
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  const mt::TMultiBOOL32 list = RmtDfltFlags({true});
  mt::TDCSSrvState dcs;
  dcs.set_in_conf(true);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtOsDefaultCfg_Rsp, {&n, &aud}), 0u);
  // This message gives 1 while the share is running, so the 0 here comes from Exit and not from
  // the handler.
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMtFeatureInfo_Rsp), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetFunctionIconCfg_Ntf, {&icon}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetFunctionIconCfg_Rsp, {&icon}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, {&key, &on}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetCommEnableListCfg_Rsp, {&list}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetDCSSrvStateRt_Rsp, {&dcs}), 0u);
  EXPECT_TRUE(events().empty());
  // The getters still answer after Exit, with the zeros of a share that has stored nothing.
  EXPECT_EQ(share()->GetFunctionIconCfg(1).emIconType, 0);
  EXPECT_EQ(share()->GetDCSServerStateRt().bInConf, 0);
  EXPECT_EQ(share()->GetCommEnableCfg(0), 0);
}

}  // namespace
