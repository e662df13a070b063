// The security module's QT hooks: the device-id request of a QT call (its
// call id made or reused) and its 20-second time-out on the platform clock,
// the QT setting handed over (it changes nothing), and the setting read at
// start.

#include <chrono>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "modules/mtservicesechandler.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtlogtest/error_log_capture.h"
#include "mtservicetest/service_fixture.h"
#include "sec_test_util.h"
#include "service_test_util.h"
#include "structconf.pb.h"
#include "zurtest/telnet_capture.h"

namespace sec_qt_test {
namespace {

using namespace std::chrono_literals;
using callouttest::CallOutFixture;
using sectest::QtCallMsg;
using sectest::QtCallRequested;
using sectest::SecQtClear;
using sectest::SecQtModeOn;
using svctest::FromText;
using svctest::kServiceIid;

// The 20 s the tests below spell out are the module's guard.
static_assert(CMtServiceSecHandler::kQtPreCallMs == 20000);

const char kSecQtSipByNumber[] =
    "conf_protocol: emsip call_addr_type: emAddrE164 called_alias { alias { type: emE164 alias: \"5678\" } }";

TEST(SecQt, DeviceIdRequestTakesItsCallIdAndTimesOutWithTheSameOne) {
  struct Case {
    const char* name;
    const char* stored;  // the call id before the call ("" none)
  } const cases[] = {
      {"no call id yet: a new one", ""},
      {"an id kept from a strong authentication is reused", "auth-call-7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    f.Pa().Subscribe({ev::Ev_Mtpa_SendTerQtMsg_Cmd});
    f.Bus().RunUntilIdle();
    SecQtModeOn qtOn;
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
    ASSERT_NE(sec->GetOwner(), nullptr);  // built by the service: its timers run
    sectest::SetQtCallGuid(c.stored);
    svctest::ServiceLogCapture log(f.Fixture().Base() + "/sec_qt_timeout.log", log4cplus::INFO_LOG_LEVEL);

    // The request carries no device id: the plain request of the call.
    const std::string callId = QtCallRequested(f.Ui(), f.Pa(), kSecQtSipByNumber);
    if (*c.stored != '\0') {
      EXPECT_EQ(callId, c.stored);
    } else {
      EXPECT_TRUE(std::regex_match(callId, std::regex("[0-9a-f]{32}"))) << callId;
    }
    EXPECT_EQ(sec->m_achQtCallGuid, callId);
    EXPECT_EQ(sec->m_bQtPreCallWaiting, 1u);
    f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);

    // Nothing before the 20 seconds are up.
    f.Bus().AdvanceBy(19900ms);
    f.Pa().ExpectNothingElse();
    EXPECT_EQ(sec->m_bQtPreCallWaiting, 1u);
    f.Bus().AdvanceBy(100ms + kTimerSlack);
    f.Pa().Expect(ev::Ev_Mtpa_SendTerQtMsg_Cmd).From(kServiceIid).With(QtCallMsg(callId, mt::emDevIdCancel));
    f.Pa().ExpectNothingElse();
    EXPECT_EQ(sec->m_bQtPreCallWaiting, 0u);
    EXPECT_EQ(std::string(sec->m_achQtCallGuid), "");
    for (char ch : sec->m_achQtCallGuid) EXPECT_EQ(ch, '\0');
    // Call control is not told.
    f.Ui().ExpectNothingElse();
    log.Stop();
    EXPECT_TRUE(std::regex_search(
        log.Text(),
        std::regex(R"(MDL_MTSERVICE \(mtservicesechandler\.cpp:\d+\)\[CMtServiceSecHandler::OnQtPreCallTimeout\]\.\.\. \n)")))
        << log.Text();
  }
}

TEST(SecQt, TheNextRequestAfterATimeOutMakesAFreshCallId) {
  CallOutFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_SendTerQtMsg_Cmd});
  f.Bus().RunUntilIdle();
  SecQtModeOn qtOn;
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  std::string ids[2];
  for (std::string& id : ids) {
    id = QtCallRequested(f.Ui(), f.Pa(), kSecQtSipByNumber);
    ASSERT_FALSE(id.empty());
    f.Bus().AdvanceBy(20000ms + kTimerSlack);
    f.Pa().Expect(ev::Ev_Mtpa_SendTerQtMsg_Cmd).With(QtCallMsg(id, mt::emDevIdCancel));
    EXPECT_EQ(sec->m_achQtCallGuid[0], '\0');
  }
  EXPECT_NE(ids[0], ids[1]);
}

// What call control reads and writes, as one record.
struct SecQtState {
  uint32_t qtMode, waiting, authState;
  std::string callId, authCallId;
  bool operator==(const SecQtState&) const = default;
};

SecQtState SecQtStateOf(const CMtServiceSecHandler& sec) {
  return {sec.m_bIsQtMode, sec.m_bQtPreCallWaiting, sec.m_emSecAutState, sec.m_achQtCallGuid,
          sec.m_tTerAuthMsg.callid()};
}

TEST(SecQt, HandingOverTheSettingOnlyLogsIt) {
  mtservicetest::ServiceFixture fx;
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  SecQtClear clear;
  // The setting's line goes under a log module the service registers itself.
  svctest::ServiceLogCapture log(fx.Base() + "/sec_qt_setting.log", log4cplus::INFO_LOG_LEVEL);
  const char* const settings[] = {"is_enable: true devid: \"dev-1\"", "is_enable: false", ""};
  for (const char* text : settings) {
    SCOPED_TRACE(text);
    const SecQtState before = SecQtStateOf(*sec);
    sec->HandlerQtSetting(FromText<mt::TMtQtAddr>(text));
    EXPECT_EQ(SecQtStateOf(*sec), before);
    EXPECT_EQ(sec->m_bIsQtMode, 0u);
  }
  log.Stop();
  EXPECT_TRUE(std::regex_search(
      log.Text(), std::regex(R"(MDL_MISC \(mtservicesechandler\.cpp:\d+\)\[CMtServiceSecHandler::HandlerQtSetting\] \.\.\.\n)")))
      << log.Text();
}

// The desktop side's QT setting reaches the configuration module's regular
// change, which stores and announces it and does not hand it to this module
// (its first binding, which does, is replaced): no MDL_MISC line, no change
// of state. A store that fails is its ERROR line and no announcement;
// another record stores nothing.
TEST(SecQt, TheConfigurationModuleStoresTheSettingWithoutHandingItOver) {
  struct Case {
    const char* name;
    bool storeFails;
    bool qtRecord;  // false: a TU32 instead of the TMtQtAddr
    bool announced;
  } const cases[] = {
      {"stored", false, true, true},
      {"the store fails", true, true, false},
      {"another record", false, false, false},
  };
  mtservicetest::ServiceFixture fx;
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  auto ui = fx.Bus().Fake("qt-setting-ui");
  auto cfgsrv = fx.Bus().Fake("qt-setting-cfgsrv");
  cfgsrv.Subscribe({ev::Ev_MT_SetQtSettingCfg_Cmd});
  fx.Bus().RunUntilIdle();
  SecQtClear clear;
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();
  const auto setting = FromText<mt::TMtQtAddr>("is_enable: true devid: \"dev-2\"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    svctest::ServiceLogCapture log(fx.Base() + "/sec_qt_cfg.log", log4cplus::INFO_LOG_LEVEL);
    mtlogtest::ErrorLogCapture errors;
    const SecQtState before = SecQtStateOf(*sec);
    if (c.storeFails) mtDscSetReInit(1);  // every write fails meanwhile
    if (c.qtRecord) {
      ui.Send(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd, setting);
    } else {
      ui.Send(ev::Ev_MT_BLL_SetQtSettingCfg_Cmd, mtpbtest::U32(1));
    }
    fx.Bus().RunUntilIdle();
    if (c.storeFails) mtDscSetReInit(0);
    if (c.announced) cfgsrv.Expect(ev::Ev_MT_SetQtSettingCfg_Cmd).With(setting);
    cfgsrv.ExpectNothingElse();
    const std::string errorText = errors.Text();
    errors.Stop();
    log.Stop();
    EXPECT_EQ(SecQtStateOf(*sec), before);
    EXPECT_EQ(sec->m_bIsQtMode, 0u);
    const std::string text = log.Text();
    EXPECT_EQ(text.find("[CMtServiceSecHandler::HandlerQtSetting]"), std::string::npos) << text;
    if (c.storeFails) {
      EXPECT_EQ(errorText.rfind("MDL_MTSERVICE ", 0), 0u) << errorText;
      EXPECT_NE(errorText.find("[CMtServiceCfgHandler::OnQtSettingCfg_Cmd] mtDscSetData emMt_Cfg_QtSetting error\n"),
                std::string::npos)
          << errorText;
      EXPECT_EQ(errorText.find("MDL_", 1), std::string::npos) << "one ERROR line only: " << errorText;
    } else {
      EXPECT_EQ(errorText, "");
    }
  }
}

// The QT exchange with call control from end to end: the make-call asks the
// peer for its device id; the peer's id stops the 20-second guard (no
// cancel) and asks for the local key; the key places the call under the
// exchange's call id.
TEST(SecQt, DeviceIdAndKeyPlaceTheCallUnderTheExchangesId) {
  CallOutFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_SendTerQtMsg_Cmd});
  auto qtSide = f.Bus().Fake("qt-side");
  qtSide.Subscribe({ev::Ev_MT_GetLocalKey_Cmd});
  svctest::WriteKey("emMt_Rt_IsSipRigisted", mtpbtest::Bool(true));  // a SIP call by number can go out
  f.Bus().RunUntilIdle();
  SecQtModeOn qtOn;
  CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance();

  // A request of type emDevIdReq.
  const std::string callId = QtCallRequested(f.Ui(), f.Pa(), kSecQtSipByNumber);
  ASSERT_FALSE(callId.empty());
  f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);

  // The peer's device id: the local key is asked for, the guard stopped.
  f.Pa().Send(ev::Ev_Mtpa_TerGetPeerDevId_Rsp, mtpbtest::Str("peer-dev-4"));
  f.Bus().RunUntilIdle();
  qtSide.Expect(ev::Ev_MT_GetLocalKey_Cmd).WithBodyCount(1).With(mtpbtest::Str("peer-dev-4"));
  f.Bus().AdvanceBy(20000ms + kTimerSlack);
  f.Pa().ExpectNothingElse();  // no emDevIdCancel
  qtSide.ExpectNothingElse();
  f.Ui().ExpectNothingElse();
  EXPECT_EQ(sec->m_bQtPreCallWaiting, 1u);
  EXPECT_EQ(std::string(sec->m_achQtCallGuid), callId);

  // The key: the call goes out with the exchange's call id.
  mt::TMtKeyIdAndKey keys;
  mt::TMtOneChanKey* chan = keys.add_chankey();
  chan->set_chantype(0);
  chan->set_keyid("kid-0");
  chan->set_key("qt-key-0");
  qtSide.Send(ev::Ev_MT_GetQtKey_Ntf, keys);
  f.Bus().RunUntilIdle();
  auto placed = f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  const auto* param = placed.Found() ? placed.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->callid(), callId);
  EXPECT_TRUE(param->is_qt_call());
  EXPECT_EQ(sec->m_bQtPreCallWaiting, 0u);
  f.Pa().ExpectNone(ev::Ev_Mtpa_SendTerQtMsg_Cmd);
}

class SecQtStartTest : public zurtest::TelnetFixture {};

TEST_F(SecQtStartTest, StartPrintsOnlyAnEnabledOrUnreadableSetting) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: no setting stored
    bool success;        // the two success prints and the hand-over
    bool error;          // the read error print
  } const cases[] = {
      {"enabled", "is_enable: true", true, false},
      {"disabled: nothing", "is_enable: false", false, false},
      {"unreadable", nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mtservicetest::ServiceFixture fx;
    if (c.stored != nullptr) svctest::WriteKey("emMt_Cfg_QtSetting", FromText<mt::TMtQtAddr>(c.stored));
    // The setting's line goes under a log module the service registers itself.
    svctest::ServiceLogCapture log(fx.Base() + "/sec_qt_start.log", log4cplus::INFO_LOG_LEVEL);
    TakeTelnet();
    fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    const std::string printed = TakeTelnet();
    log.Stop();
    EXPECT_EQ(printed.find("init get emMt_Cfg_QtSetting success.....") != std::string::npos, c.success) << printed;
    EXPECT_EQ(printed.find(" init get emMt_Cfg_QtSetting success  ..... \n ") != std::string::npos, c.success)
        << printed;
    EXPECT_EQ(printed.find("init get emMt_Cfg_QtSetting cfg error") != std::string::npos, c.error) << printed;
    if (!c.success && !c.error) {
      EXPECT_EQ(printed.find("emMt_Cfg_QtSetting"), std::string::npos) << printed;
    }
    EXPECT_EQ(log.Text().find("[CMtServiceSecHandler::HandlerQtSetting]") != std::string::npos, c.success)
        << log.Text();
    EXPECT_EQ(CMtServiceSecHandler::GetInstance()->m_bIsQtMode, 0u);
  }
}

}  // namespace
}  // namespace sec_qt_test
