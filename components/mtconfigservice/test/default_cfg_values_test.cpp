// The default record of every configuration key, and the registry's copies,
// lookups and one-time build, on a terminal whose data store holds nothing:
// the defaults are built once for this whole program, against a real data
// store on an ephemeral loopback port.

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cfg_keytable.h"
#include "cfg_test_util.h"
#include "default_cfg.h"
#include "default_cfg_cases.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/describe_record.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "zurtest/file_environment.h"

namespace {

using google::protobuf::Message;

// Log, data store (empty) and the defaults, once for the program.
class EmptyTerminalEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.path().c_str()), 1);
    InitMtDsc(port);
    unsetenv(kTelnetFtpPasswordEnv);
    CDefaultCfgMgr::LoadAll();
  }
  void TearDown() override {
    mtDscQuit();
    QuitDSS();
  }

 private:
  cfg_test::TempDir dir_;
};
const auto* const kEnvironment = zurtest::AddFileEnvironment(__FILE__, new EmptyTerminalEnvironment());

std::string Text(const Message& record) { return DescribeRecord(record, {.single_line = true, .cut_over = 0}); }

TEST(DefaultValues, EveryKeyHasItsRecord) {
  for (const default_cases::Case& c : default_cases::kCases) {
    SCOPED_TRACE(c.key);
    const Message* stored = CDefaultCfgMgr::FindDefaultCfg(c.key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetTypeName(), std::string("mt.") + c.type);
    std::unique_ptr<Message> expected = MtMsgCreateByTypeName(std::string("mt.") + c.type);
    ASSERT_NE(expected, nullptr);
    const std::string text = c.text != nullptr ? c.text : default_cases::ExpectedText(c.key);
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, expected.get())) << text;
    // Equals also compares which fields are present, so a field set to its
    // zero value and an absent field differ.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*stored, *expected))
        << "stored:   " << Text(*stored) << "\nexpected: " << Text(*expected);
  }
}

// Every persistent key has a default except these 37; the one key with a
// default that is not persistent is the recording state.
TEST(DefaultValues, CoverThePersistentKeys) {
  const std::set<std::string> withoutDefault = {
      "emHD_Cfg_CameraAiList", "emHD_Cfg_CameraSharpnessV2", "emHD_Cfg_CurPresetIndex", "emMt_Cfg_AiCameraInfo",
      "emMt_Cfg_AiInfo", "emMt_Cfg_AudDecDynamicPayload", "emMt_Cfg_AutoRas", "emMt_Cfg_H460",
      "emMt_Cfg_ImageSequenceNumberType", "emMt_Cfg_NmsClientHWInfo", "emMt_Cfg_NmsManu", "emMt_Cfg_NtpManu",
      "emMt_Cfg_NtsManu", "emMt_Cfg_QuorAacSampFreq32K", "emMt_Cfg_ShowConfName", "emMt_Cfg_SipCallPort",
      "emMt_Cfg_SusManu", "emMt_Cfg_T323AdditionalConfig", "emMt_Cfg_TAudioRemoveG719", "emMt_Cfg_TAudioRemoveLCLD",
      "emMt_Cfg_TAudioRemoveOPUS", "emMt_Cfg_TEnableAudioEncParam", "emMt_Cfg_TEnableBfcpTwice",
      "emMt_Cfg_TEnableDsp6678Detect", "emMt_Cfg_TEnableVidBitRateCtrl", "emMt_Cfg_TForceRtpExStrip",
      "emMt_Cfg_TG711AudioDuration", "emMt_Cfg_TIgnoreBitrateZero", "emMt_Cfg_TIgnoreMultiCap",
      "emMt_Cfg_TRegTimeout", "emMt_Cfg_TRemoveMultAudFormats", "emMt_Cfg_TSetQtLoginUser",
      "emMt_Cfg_TSetQtPeerUser", "emMt_Cfg_TSetRoundTripType", "emMt_Cfg_TVideoSliceCount",
      "emMt_Cfg_VidDecDynamicPayload", "emMt_Cfg_VidDecTypeMode"};
  ASSERT_EQ(withoutDefault.size(), 37u);
  std::set<std::string> persistent;
  for (const TCfgKeyMsgRow& row : CfgKeyMsgRows()) persistent.insert(row.key);
  ASSERT_EQ(persistent.size(), 264u);
  for (const std::string& key : persistent) {
    EXPECT_EQ(CDefaultCfgMgr::FindDefaultCfg(key) != nullptr, withoutDefault.count(key) == 0) << key;
  }
  for (const std::string& key : CDefaultCfgMgr::GetInstance()->Keys()) {
    EXPECT_TRUE(persistent.count(key) != 0 || key == "emHD_Rt_MtRecordStatus") << key;
  }
}

TEST(DefaultValues, TableHoldsExactlyTheListedKeys) {
  std::vector<std::string> expected;
  for (const default_cases::Case& c : default_cases::kCases) expected.emplace_back(c.key);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), 228u);
  EXPECT_EQ(CDefaultCfgMgr::GetInstance()->Keys(), expected);
  EXPECT_EQ(CDefaultCfgMgr::GetInstance()->Size(), 228u);
  EXPECT_TRUE(CDefaultCfgMgr::IsLoaded());
}

// Fields whose absence matters: present-but-zero and left out.
TEST(DefaultValues, PresenceOfSelectedFields) {
  const auto* gamma = dynamic_cast<const mt::TCameraIspParam*>(CDefaultCfgMgr::FindDefaultCfg("emHD_Cfg_CameraImgGamma"));
  ASSERT_NE(gamma, nullptr);
  EXPECT_FALSE(gamma->has_type());
  const auto* model = dynamic_cast<const mt::TU32*>(CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_MtModel"));
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->has_value());  // unknown terminal: 0, present
  EXPECT_EQ(model->value(), 0u);
  const auto* enc =
      dynamic_cast<const mt::TMTAllVideoEncoderParamCfg*>(CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_PriVidEncParam"));
  ASSERT_NE(enc, nullptr);
  ASSERT_EQ(enc->param_array_size(), 2);
  EXPECT_TRUE(enc->param_array(0).has_framerate_other());
  EXPECT_FALSE(enc->param_array(1).has_framerate_other());
  const auto* dev = dynamic_cast<const mt::TDevInfo*>(CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_CurVidCapDev"));
  ASSERT_NE(dev, nullptr);
  EXPECT_FALSE(dev->has_dev_guid());
  const auto* serial = CDefaultCfgMgr::FindDefaultCfg("emHD_Cfg_SerialList");
  ASSERT_NE(serial, nullptr);
  EXPECT_EQ(serial->ByteSizeLong(), 0u);  // the empty record is a default too
}

TEST(DefaultRegistry, NewDefaultCfgGivesIndependentCopies) {
  Message* first = nullptr;
  ASSERT_TRUE(CDefaultCfgMgr::NewDefaultCfg("emMt_Cfg_MTU", first));
  std::unique_ptr<Message> owned(first);
  auto* mtu = dynamic_cast<mt::TU32*>(first);
  ASSERT_NE(mtu, nullptr);
  EXPECT_EQ(mtu->value(), 1468u);
  EXPECT_NE(first, CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_MTU"));
  mtu->set_value(1500);
  std::unique_ptr<Message> second = CDefaultCfgMgr::NewDefaultCfg("emMt_Cfg_MTU");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dynamic_cast<mt::TU32&>(*second).value(), 1468u);
}

TEST(DefaultRegistry, UnknownKeysFindNothing) {
  for (const char* key : {"emMt_Rt_TerlInfo", "emMt_Cfg_SipCallPort", "", "emMt_Cfg_mtu"}) {
    SCOPED_TRACE(key);
    mt::TU32 sentinel;
    Message* out = &sentinel;
    EXPECT_FALSE(CDefaultCfgMgr::NewDefaultCfg(key, out));
    EXPECT_EQ(out, &sentinel);  // untouched
    EXPECT_EQ(CDefaultCfgMgr::NewDefaultCfg(std::string(key)), nullptr);
    sentinel.set_value(7);
    EXPECT_FALSE(CDefaultCfgMgr::GetDefaultCfg(key, &sentinel));
    EXPECT_EQ(sentinel.value(), 7u);
    EXPECT_EQ(CDefaultCfgMgr::FindDefaultCfg(key), nullptr);
  }
}

TEST(DefaultRegistry, GetDefaultCfgReplacesTheRecord) {
  mt::TMTFecInfo fec;
  fec.set_is_enable(false);
  fec.set_pack_len(900);  // not part of the default: gone after the copy
  ASSERT_TRUE(CDefaultCfgMgr::GetDefaultCfg("emMt_Cfg_FEC", &fec));
  EXPECT_TRUE(fec.is_enable());
  EXPECT_FALSE(fec.has_pack_len());

  EXPECT_FALSE(CDefaultCfgMgr::GetDefaultCfg("emMt_Cfg_FEC", nullptr));

  // A record of another type is refused, not overwritten.
  mt::TU32 wrong;
  wrong.set_value(3);
  EXPECT_FALSE(CDefaultCfgMgr::GetDefaultCfg("emMt_Cfg_FEC", &wrong));
  EXPECT_EQ(wrong.value(), 3u);
}

// Counts its runs; stores nothing, so the table keeps its 228 keys.
class CountingDefault final : public CDefaultCfgFunc {
 public:
  void MakeDefaultCfg() override { ++runs; }
  int runs = 0;
};

TEST(DefaultRegistry, LoadAllRunsOnceAndTheFirstRecordStays) {
  const Message* mtuBefore = CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_MTU");
  ASSERT_NE(mtuBefore, nullptr);
  static CountingDefault counting;  // lives for the process, like the real objects
  ASSERT_EQ(CDefaultCfgMgr::RegisterFunc(&counting), &counting);

  CDefaultCfgMgr::LoadAll();  // already loaded: runs nothing
  EXPECT_EQ(counting.runs, 0);

  CDefaultCfgMgr::MakeAll();  // runs every object again, whatever the flag
  CDefaultCfgMgr::MakeAll();
  EXPECT_EQ(counting.runs, 2);
  EXPECT_EQ(CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_MTU"), mtuBefore);  // the first record stored stays

  mt::TU32 other;
  other.set_value(1);
  CDefaultCfgMgr::SetDefaultCfg("emMt_Cfg_MTU", other);
  EXPECT_EQ(dynamic_cast<const mt::TU32&>(*CDefaultCfgMgr::FindDefaultCfg("emMt_Cfg_MTU")).value(), 1468u);
  EXPECT_EQ(CDefaultCfgMgr::GetInstance()->Size(), 228u);
}

}  // namespace
