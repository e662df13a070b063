#pragma once
// The RTC service's test environment: the service fixture (data store, bus
// on the virtual clock unless told otherwise), the fake signalling adapter
// (installed before the service starts), the service itself
// ("mtrtcservice", started by its own start function and stopped at the end
// so every test starts afresh), a fake terminal service ("mtservice") and a
// fake media bridge ("MtRtcMp") that subscribe every name the service sends
// them.
//
//   rtcsvctest::RtcEnv env;
//   env.Svc().Send(ev::Ev_Mtpa_RegistReq_Cmd, ...);          // as the terminal service does
//   env.Run();                                              // the bus until idle
//   auto sent = env.Adp().Sends(rtcsvctest::kReg, 0);      // register_req
//   env.UpReg(1, rsp);                                      // the adapter's answer, then Run()
//   env.Svc().Expect(ev::Ev_Mtpa_RegResult_Ntf).WithBody(1, mtpbtest::Bool(true));
//   env.Advance(20000);                                     // the platform clock, then Run()
//
//   env.Connect();                  // a made call, connected (handle 0)
//   env.Assign(192, 3);             // termnumber_assign: the conference starts

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/mtmsg.h"
#include "mtservicetest/service_fixture.h"
#include "rtcsvc_bridge.h"
#include "rtcsvctest/fake_adapter.h"

class CMtRtcServiceIns;
class CMtRtcReg;
class CMtRtcCall;
class CMtRtcConfCtrl;

namespace rtcsvctest {

struct RtcEnvOptions {
  bool manualClock = true;   // the platform's virtual clock
  bool startService = true;  // start the service (MtRtcServiceStart), stop it at the end
  uint32_t model = 1;        // terminal model in the data store
  // The fake media bridge; false starts the real bridge "MtRtcMp" in this
  // process instead (before the service; the harness stops it after).
  bool fakeBridge = true;
};

class RtcEnv {
 public:
  explicit RtcEnv(const RtcEnvOptions& options = {});
  ~RtcEnv();
  RtcEnv(const RtcEnv&) = delete;
  RtcEnv& operator=(const RtcEnv&) = delete;

  mtservicetest::ServiceFixture& Fx() { return *fx_; }
  mtbustest::BusHarness& Bus() { return fx_->Bus(); }
  FakeAdapter& Adp() { return *adp_; }
  // The fake terminal service; subscribes SvcNames().
  mtbustest::FakePeer& Svc() { return svc_; }
  // The fake media bridge; subscribes MpNames() (only with fakeBridge).
  mtbustest::FakePeer& Mp() { return mp_; }

  void StartService();
  void StopService();

  // The bus until idle; the platform clock forward by ms, then until idle.
  void Run();
  void Advance(uint32_t ms);

  // Posts msg straight to the service's instance (the road of its own
  // steps and of the adapter binding's events), then runs until idle.
  void PostToService(const CMtMsg& msg);
  // The server's SDP message (sdp_pubanswer, sdp_suboffer) handed up for a
  // transport: one media record per stream id, mids "0", "1", ...
  void UpServerSdp(uint16_t type, std::string_view transId, std::initializer_list<std::string_view> streamIds,
                   std::string sdp = "v=0\r\na=ice-pwd:server\r\n", int32_t restartIce = 0);
  // Every inbox of the fake peers and the fake adapter's record of calls
  // emptied.
  void Drain();
  // A server message as the adapter binding posts it (the call's handles,
  // then the record's bytes), straight to the service; hCall -2: the
  // service's call.
  void PostServerRecord(std::string_view name, const void* rec, size_t len, int hCall = -2);
  template <class T>
  void PostServerRecordOf(std::string_view name, const T& rec, int hCall = -2) {
    PostServerRecord(name, &rec, sizeof(T), hCall);
  }

  // The adapter's up-calls, on the test thread, then Run().
  void UpReg(uint16_t type, const void* data, uint16_t len, int hReg = -2);  // -2: the service's handle
  template <class T>
  void UpReg(uint16_t type, const T& rec, int hReg = -2) {
    UpReg(type, &rec, static_cast<uint16_t>(sizeof(T)), hReg);
  }
  void UpCall(uint16_t type, const void* data, uint16_t len, int hCall = -2);
  template <class T>
  void UpCall(uint16_t type, const T& rec, int hCall = -2) {
    UpCall(type, &rec, static_cast<uint16_t>(sizeof(T)), hCall);
  }
  void UpConf(uint16_t type, const void* data, uint16_t len, int hCall = -2);
  template <class T>
  void UpConf(uint16_t type, const T& rec, int hCall = -2) {
    UpConf(type, &rec, static_cast<uint16_t>(sizeof(T)), hCall);
  }

  // ---- getting somewhere
  // Ev_Mtpa_RegistReq_Cmd (RTC, server 127.0.0.1:7961, E.164 "1234567"),
  // then register_rsp success with the time to live.
  void Register(uint32_t ttl = 30);
  // Ev_Mtpa_MakeCall_Cmd at call rate 2048 (made by this terminal), then
  // connect: the call is connected on the fake's call handle.
  void Connect(uint32_t callRate = 2048);
  // termnumber_assign with the label.
  void Assign(uint16_t mcu, uint16_t ter, uint32_t ssrc = 0);
  // The call handle the service holds (-1 without a call).
  int CallHandle() const;

  // ---- the service's state, read between runs (service task idle)
  CMtRtcServiceIns* Ins() const;
  CMtRtcReg* Reg() const;
  CMtRtcCall* Call() const;
  CMtRtcConfCtrl* Conf() const;

  // Every name the service sends to the terminal service (and the
  // terminal-service side of the bus), and to the media bridge.
  static const std::vector<std::string>& SvcNames();
  static const std::vector<std::string>& MpNames();

 private:
  std::unique_ptr<FakeAdapter> adp_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  std::optional<mtrtcmptest::ScopedCameraModule> camera_;  // with the real bridge
  mtbustest::FakePeer svc_;
  mtbustest::FakePeer mp_;
  bool fakeBridge_ = true;
  bool started_ = false;
};

// Starts the service on the harness by its own start function; the harness
// stops it at its teardown unless bus.Stop("mtrtcservice") ran first.
void StartRtcService(mtbustest::BusHarness& bus);

// Data store access from the test thread (a failure fails the test).
inline void Write(const std::string& key, const google::protobuf::Message& record) {
  mtservicetest::WriteRecord(key, record);
}
template <class T>
T Read(const std::string& key) {
  return mtservicetest::ReadRecord<T>(key);
}

// A message with the bodies in order.
inline CMtMsg Msg(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {}) {
  return MtMakeMsg(name, bodies);
}

// An IPv4 text in the records' form (network order; 0 when it is not one).
uint32_t NetIp(const char* text);

// Fixed-size text fields.
template <size_t N>
void SetText(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace rtcsvctest
