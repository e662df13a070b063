// The remote-control object of a session's video-conference function set,
// reached through the set as the desktop reaches it (no entry functions):
// the key press it sends, the refused ones, and the two key-code
// notifications.

#include <gtest/gtest.h>

#include <string>

#include "mtapi/apistruct_structkeydriver.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtremotectrl.h"
#include "mtvc_objref.h"
#include "structkeydriver.pb.h"
#include "vc_conf_test_support.h"
#include "vc_fixture.h"

namespace vc_remotectrl_test {

using objtest::ObjEvent;

class VcRemoteCtrlTest : public vctest::VcApiTest {};

TMTKeyPressInfo_Api Key(BOOL32 type, int32_t source, int32_t code, uint32_t count, int32_t state) {
  TMTKeyPressInfo_Api k{};
  k.bKeyType = type;
  k.emKeySource = source;
  k.emKeyCode = code;
  k.dwKeyCount = count;
  k.emKeyState = state;
  return k;
}

TEST_F(VcRemoteCtrlTest, AKeyPressIsSentWithItsFiveFields) {
  MtVcObjRef<IMtRemoteCtrl> rc(1, IID_IMtRemoteCtrl);
  ASSERT_TRUE(rc);
  IMtRemoteCtrl* o = rc.get();
  const TMTKeyPressInfo_Api down = Key(5, 1, 4, 2, 1);  // any non-zero type is true
  const TMTKeyPressInfo_Api up = Key(0, 6, 99, 0, 0);
  const objtest::CmdRow rows[] = {
      {"key down", [&] { return o->KeyCodeCmd(&down); }, 0, ev::Ev_MT_DeviceKeyCodeNtf, {}, 1,
       vctest::Exactly({{"mt.TMTKeyPressInfo",
                         "key_type: true key_source: emRemoteTypeShortBlack key_code: emScanCode4 key_count: 2 "
                         "key_state: emKeyDown"}})},
      {"key up", [&] { return o->KeyCodeCmd(&up); }, 0, ev::Ev_MT_DeviceKeyCodeNtf, {}, 1,
       vctest::Exactly({{"mt.TMTKeyPressInfo",
                         "key_type: false key_source: emRemoteTypeIRLongBlack key_code: emScanCodeInvalid "
                         "key_count: 0 key_state: emKeyUp"}})},
  };
  RunCmdRows(rows);
}

// A null record, or a source, code or state outside its enumeration: 1,
// nothing sent, the refusal logged (not as an error).
TEST_F(VcRemoteCtrlTest, ANullKeyOrAKeyOutsideItsEnumerationsIsRefused) {
  MtVcObjRef<IMtRemoteCtrl> rc(1, IID_IMtRemoteCtrl);
  ASSERT_TRUE(rc);
  IMtRemoteCtrl* o = rc.get();
  const TMTKeyPressInfo_Api source = Key(1, 7, 4, 1, 1);
  const TMTKeyPressInfo_Api code = Key(1, 1, 500, 1, 1);
  const TMTKeyPressInfo_Api negative = Key(1, 1, -1, 1, 1);
  const TMTKeyPressInfo_Api state = Key(1, 1, 4, 1, 3);
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_remotectrl_refused.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  const objtest::CmdRow rows[] = {
      {"no key", [&] { return o->KeyCodeCmd(nullptr); }, 1, ""},
      {"source 7", [&] { return o->KeyCodeCmd(&source); }, 1, ""},
      {"code 500", [&] { return o->KeyCodeCmd(&code); }, 1, ""},
      {"code -1", [&] { return o->KeyCodeCmd(&negative); }, 1, ""},
      {"state 3", [&] { return o->KeyCodeCmd(&state); }, 1, ""},
  };
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtRemoteCtrl::KeyCodeCmd] no key press given, nothing sent"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtRemoteCtrl::KeyCodeCmd] key source 1, code 500 or state 1 outside its enumeration"),
            std::string::npos)
      << text;
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(VcRemoteCtrlTest, TheDeviceKeyRaises2181AndTheEntityKey2269WithTheSameRecord) {
  const std::string key =
      "key_type: true key_source: emRemoteTypeLongBlack key_code: emScanCode3 key_count: 9 key_state: "
      "emKeyLongPressed";
  const auto check = [](const ObjEvent& e) {
    const auto k = objtest::As<TMTKeyPressInfo_Api>(e.data1);
    EXPECT_EQ(k->bKeyType, 1);
    EXPECT_EQ(k->emKeySource, 2);
    EXPECT_EQ(k->emKeyCode, 3);
    EXPECT_EQ(k->dwKeyCount, 9u);
    EXPECT_EQ(k->emKeyState, 2);
    EXPECT_FALSE(e.has2);
    EXPECT_EQ(e.len2, 0u);
  };
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_DeviceKeyCodeNtf, {{"mt.TMTKeyPressInfo", key}}, 2181, check},
      {ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf, {{"mt.TMTKeyPressInfo", key}}, 2269, check},
      // a record without fields: zeros
      {ev::Ev_MT_BLL_DeviceKeyCodeNtf, {{"mt.TMTKeyPressInfo", ""}}, 2181,
       [](const ObjEvent& e) { EXPECT_TRUE(objtest::AllZero(e.data1)); }},
      // no body or another record: nothing
      {ev::Ev_MT_BLL_DeviceKeyCodeNtf, {}, 0},
      {ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf, {}, 0},
      {ev::Ev_MT_BLL_DeviceKeyCodeNtf, {{"mt.TU32", "value: 3"}}, 0},
      {ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf, {{"mt.TBOOL32", "value: true"}}, 0},
  };
  RunNtfRows(rows);
}

// The handler reached under a name it does not serve answers 1 and raises
// nothing; without a message it answers 0.
TEST_F(VcRemoteCtrlTest, TheHandlerUnderAnotherNameRaisesNothing) {
  MtVcObjRef<IMtRemoteCtrl> rc(1, IID_IMtRemoteCtrl);
  ASSERT_TRUE(rc);
  mt::TMTKeyPressInfo key;
  key.set_key_code(mt::emScanCode1);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_DeviceKeyCodeNtf);
  msg.AddBody(key);
  EXPECT_EQ(rc->OnKeyCode_Ntf(&msg, 0, 0), 1u);
  EXPECT_EQ(rc->OnKeyCode_Ntf(nullptr, 0, 0), 0u);
  EXPECT_TRUE(Events().empty());
}

TEST_F(VcRemoteCtrlTest, TheNotificationWritesItsLinesWithTheRecord) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_remotectrl_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_DeviceKeyCodeNtf, {{"mt.TMTKeyPressInfo", "key_code: emScanCode2"}});
  Deliver(ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf, {{"mt.TMTKeyPressInfo", "key_code: emScanCode3"}});
  log.Stop();
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtRemoteCtrl::OnKeyCode_Ntf] .......")) << text;
  EXPECT_NE(text.find("[CMtRemoteCtrl::OnKeyCode_Ntf] Virtual ptKeyPressInfo = key_code: emScanCode2"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[CMtRemoteCtrl::OnKeyCode_Ntf] Entity ptKeyPressInfo = key_code: emScanCode3"),
            std::string::npos)
      << text;
  EXPECT_EQ(log.Errors(), "");
}

// The key press answers what its post answers: 1 when the session has no
// usable destination, nothing sent; a key press sent writes no line.
TEST_F(VcRemoteCtrlTest, AKeyPressAnswersItsPostAndWritesNoLine) {
  MtVcObjRef<IMtRemoteCtrl> rc(1, IID_IMtRemoteCtrl);
  ASSERT_TRUE(rc);
  const TMTKeyPressInfo_Api down = Key(1, 1, 4, 1, 1);
  {
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_remotectrl_sent.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                   [this] { bus_.RunUntilIdle(); });
    EXPECT_EQ(rc->KeyCodeCmd(&down), 0u);
    log.Stop();
    EXPECT_EQ(log.Text().find("KeyCodeCmd"), std::string::npos) << log.Text();
  }
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_DeviceKeyCodeNtf, {}, 1));
  const uint32_t src = rc->GetSrcIID(), node = rc->GetDstNode(), dst = rc->GetDstIID();
  const uint32_t tag = rc->GetSessionTag();
  uint8_t key[65] = {};
  uint16_t keyLen = sizeof key;
  uint32_t keyType = 0;
  (void)rc->GetSessionKey(key, &keyLen, &keyType);
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "/vc_remotectrl_nodest.log");
  ASSERT_TRUE(errors.started());
  rc->SetSessionInfo(tag, src, node, 0xFFFB, key, &keyLen, keyType);
  EXPECT_EQ(rc->KeyCodeCmd(&down), 1u);
  rc->SetSessionInfo(tag, src, node, dst, key, &keyLen, keyType);
  ExpectNothingPosted();
  EXPECT_NE(errors.Text().find("PostMsgToDispatch() Check Failed"), std::string::npos) << errors.Text();
}

}  // namespace vc_remotectrl_test
