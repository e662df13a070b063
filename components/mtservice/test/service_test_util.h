#pragma once
// Test support shared by the service's test fixtures: the data store by key,
// records from their text form, messages from their bodies, the automatic
// call setting and the link-state notification the desktop side got next.
//
//   svctest::WriteKey("emMt_Rt_IsRtcRigisted", mtpbtest::Bool(true));
//   auto param = svctest::FromText<mt::TMtCallParam>("conf_protocol: emsip");
//   peer.Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(1), U32(2)));

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace svctest {

// Stores `record` under `key` (a fatal test failure when the store refuses).
inline void WriteKey(const std::string& key, const google::protobuf::MessageLite& record) {
  ASSERT_EQ(mtDscSetData(key, &record), 0) << key;
}

// Reads the record stored under `key` into *record; false when there is
// none or it does not parse as the record.
[[nodiscard]] inline bool ReadKey(const std::string& key, google::protobuf::MessageLite* record) {
  return mtDscGetData(key, record) == 0;
}

// The record stored under `key` (a test failure when it cannot be read).
template <class T>
T ReadKey(const std::string& key) {
  T record;
  EXPECT_TRUE(ReadKey(key, &record)) << key;
  return record;
}

// A record from its text form (a test failure when the text does not parse).
template <class T>
T FromText(const std::string& text) {
  T record;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &record)) << text;
  return record;
}

// A message with any number of bodies (user data empty, as the protocol side
// and the desktop side send it to the service).
template <class... Bodies>
CMtMsg Msg(std::string_view name, const Bodies&... bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (msg.AddBody(bodies), ...);
  return msg;
}

// The automatic call setting (emMt_Cfg_AutoCall; the rate only when not 0)
// and, when given, the preferred protocol (emMt_Cfg_CallProtocol).
inline void SetAutoCall(bool enable, const std::string& name, uint32_t rate,
                        std::optional<uint32_t> protocol = std::nullopt) {
  mt::TMTAutoCall autoCall;
  autoCall.set_enable(enable);
  autoCall.set_called_ter_name(name);
  if (rate != 0) autoCall.set_callrate(rate);
  WriteKey("emMt_Cfg_AutoCall", autoCall);
  if (!protocol) return;
  mt::TMTCallerProtocol callerProtocol;
  callerProtocol.set_protocol(static_cast<mt::EmConfProtocol>(*protocol));
  WriteKey("emMt_Cfg_CallProtocol", callerProtocol);
}

// The oldest link-state notification not yet taken at `ui` (an empty record
// when none came).
inline mt::TMtCallLinkSate NextLinkRecord(mtbustest::FakePeer& ui) {
  auto got = ui.Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  const auto* ls = got.Found() ? got.Msg().GetBody<mt::TMtCallLinkSate>(0) : nullptr;
  return ls != nullptr ? *ls : mt::TMtCallLinkSate();
}

}  // namespace svctest
