#pragma once
// The service for the media, transport and device setting changes: module 0
// with fake peers for everyone its changes address (the configuration
// service, the desktop side, the media side, the protocol side, the IM side),
// records in text form, and the log split into every line and the ERROR
// lines alone.
//
//   CfgMediaFixture f;
//   f.Peer("media").Subscribe({ev::Ev_MT_CodecAgc_Cmd});
//   f.Ui().Send(ev::Ev_MT_BLL_SetAgcCfg_Cmd, mtpbtest::Bool(true));
//   f.Peer("media").Expect(ev::Ev_MT_CodecAgc_Cmd).With(mtpbtest::Bool(true)).WithBodyCount(1);
//   CfgMediaLog log(f.Base() + "/x.log");  // log.All(), log.Errors()

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <log4cplus/logger.h>

#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "mtservice/start.h"
#include "mtserviceins.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structcommon.pb.h"

namespace cfgmediatest {

using mtbustest::Body;

// A record from its full type name and text form (null and a test failure
// when either is wrong).
inline std::unique_ptr<google::protobuf::Message> Rec(const Body& body) {
  std::unique_ptr<google::protobuf::Message> m = MtMsgCreateByTypeName(body.type);
  EXPECT_NE(m, nullptr) << body.type;
  if (m && !google::protobuf::TextFormat::ParseFromString(body.text, m.get())) {
    ADD_FAILURE() << body.type << " does not parse: " << body.text;
    return nullptr;
  }
  return m;
}

// A message with the bodies given in text form.
inline CMtMsg MsgOf(const std::string& name, const std::vector<Body>& bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const Body& b : bodies) {
    if (auto r = Rec(b)) msg.AddBody(*r);
  }
  return msg;
}

// Bodies in text form.
inline Body U32Body(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
inline Body BoolBody(bool v) { return {"mt.TBOOL32", v ? "value: true" : "value: false"}; }
inline Body ListBody(const std::string& values) { return {"mt.TMultiBOOL32", values}; }
inline Body StrBody(const std::string& v) { return {"mt.TString", "value: \"" + v + "\""}; }

// Every name the changes post, by the peer that takes it.
inline std::map<std::string, std::vector<std::string>> PostedNames() {
  return {
      {"cfgsrv",
       {ev::Ev_MT_SetAudVolInCfg_Cmd, ev::Ev_MT_SetAudVolOutCfg_Cmd, ev::Ev_MT_SetAudVolOutSoftCfg_Cmd,
        ev::Ev_MT_SetAgcCfg_Cmd, ev::Ev_MT_SetAnsCfg_Cmd, ev::Ev_MT_SetAecCfg_Cmd, ev::Ev_MT_SetStaticPicCfg_Cmd,
        ev::Ev_MT_SetIPQoSCfg_Cmd, ev::Ev_MT_SetPriVidEncParamCfg_Cmd, ev::Ev_MT_SetAudioPriorCfg_Cmd,
        ev::Ev_HD_SetAutoPIPCfg_Cmd, ev::Ev_HD_SetSysTimeCfg_Cmd, ev::Ev_HD_SetMicGainCfg_Cmd,
        ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, ev::Ev_HD_SetCameraEnableDigZoomCfg_Cmd,
        ev::Ev_MT_SetCommEnableListCfg_Cmd}},
      {"media",
       {ev::Ev_MT_CodecSetAudInVol_Cmd, ev::Ev_MT_CodecSetAudOutVol_Cmd, ev::Ev_MT_CodecAgc_Cmd,
        ev::Ev_MT_CodecANS_Cmd, ev::Ev_MT_CodecAec_Cmd, ev::Ev_MT_BLL_CodecSetAECParam_Cmd,
        ev::Ev_MT_CodecSndStaticPic_Cmd, ev::Ev_MT_CodecSetQos_Cmd, ev::Ev_MT_SetAutoPip_Cmd,
        ev::Ev_MT_MtmpVideoInPortCap_Cmd, ev::Ev_MT_ServiceDeviceGetCameraList_Cmd,
        ev::Ev_MT_SDIOutputStateUpdate_Cmd, ev::Ev_MT_SetCameraEnableDigZoom_Cmd}},
      {"pa", {ev::Ev_Mtpa_SetQos_Cmd}},
      {"im", {ev::Ev_MT_ImModifyTimeZone_Cmd}},
      {"ui", {ev::Ev_MT_BLL_SetCommEnableCfg_Ntf}},
  };
}

// The data store's bytes of a key ("<none>" when it holds none).
inline std::string Ds(const std::string& key) {
  std::string bytes;
  return mtservicetest::ServiceFixture::DsBytes(key, &bytes) ? bytes : "<none>";
}

// The ERROR records, and how many came.
class CfgMediaErrorCapture : public mtlogtest::LogCapture {
 public:
  CfgMediaErrorCapture() : mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL) {}
  size_t Count() const { return count_.load(); }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& e) override {
    if (e.getLogLevel() >= log4cplus::ERROR_LOG_LEVEL) ++count_;
    mtlogtest::LogCapture::append(e);
  }

 private:
  std::atomic<size_t> count_{0};
};

// Every log line, and apart the ERROR records, while the object lives.
class CfgMediaLog {
 public:
  explicit CfgMediaLog(const std::string& file)
      : all_(file), errors_(new CfgMediaErrorCapture()), errorsRef_(errors_) {
    log4cplus::Logger::getRoot().addAppender(errorsRef_);
  }
  ~CfgMediaLog() { Stop(); }
  CfgMediaLog(const CfgMediaLog&) = delete;
  CfgMediaLog& operator=(const CfgMediaLog&) = delete;

  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    log4cplus::Logger::getRoot().removeAppender(errorsRef_);
    all_.Stop();
  }
  std::string All() { return all_.Text(); }
  std::string Errors() { return errors_->Text(); }
  size_t ErrorCount() const { return errors_->Count(); }

 private:
  svctest::ServiceLogCapture all_;
  CfgMediaErrorCapture* errors_;  // owned through errorsRef_
  log4cplus::SharedAppenderPtr errorsRef_;
  bool stopped_ = false;
};

// The service alone (no configuration service: "cfgsrv" is a fake that
// takes the announcements) and the peers by name.
class CfgMediaFixture {
 public:
  CfgMediaFixture()
      : fx_(mtservicetest::ServiceOptions{.components = {{"mtservice", &MtServiceStart, &MtServiceStop}}}) {
    for (const char* name : {"cfgsrv", "ui", "media", "pa", "im"}) peers_.emplace(name, fx_.Bus().Fake(name));
  }

  mtservicetest::ServiceFixture& Fx() { return fx_; }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  const std::string& Base() const { return fx_.Base(); }
  mtbustest::FakePeer& Peer(const std::string& name) { return peers_.at(name); }
  mtbustest::FakePeer& Ui() { return Peer("ui"); }
  std::vector<std::string> PeerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, peer] : peers_) names.push_back(name);
    return names;
  }

  // How many messages the service has taken (answered 1) so far.
  static size_t Taken() { return CMtServiceIns::Running()->GetHistory().size(); }

  // Subscribes a peer to any number of names (one Ev_MT_Subscribe_Cmd).
  void SubscribeAll(const std::string& peer, const std::vector<std::string>& names) {
    mt::TSubsMsgID ids;
    for (const std::string& n : names) ids.add_msgid(n);
    Peer(peer).Send(ev::Ev_MT_Subscribe_Cmd, ids);
    Bus().RunUntilIdle();
  }

  // Every peer subscribed to what the changes post to it.
  void SubscribePosts() {
    for (const auto& [peer, names] : PostedNames()) SubscribeAll(peer, names);
  }

  void ExpectNothingElse() {
    Bus().RunUntilIdle();
    for (auto& [name, peer] : peers_) {
      SCOPED_TRACE(name);
      peer.ExpectNothingElse();
    }
  }

 private:
  mtservicetest::ServiceFixture fx_;
  std::map<std::string, mtbustest::FakePeer> peers_;
};

}  // namespace cfgmediatest
