#pragma once
// A fake signalling adapter for the RTC service's tests: the same zrt*
// functions as a table (mtrtcservice/adapter_api.h) that records every call
// with its record, returns scripted results and hands out handles, and that
// calls the service's up-calls (installed through zrtSetAdapterCallBacks)
// from the test thread or from threads of its own.
//
//   rtcsvctest::FakeAdapter adp;           // installs itself; one at a time
//   MtRtcServiceStart(nullptr) ...
//   adp.FailNext("zrtSendRegCtrlMsg");     // the next such call returns -1
//   auto sent = adp.Sends(rtcsvctest::kConf, emRtcConfTransportReq);
//   TRtcFingerprint fp = sent.back().As<TRtcFingerprint>();
//   adp.UpReg(0, 0, 1, rsp);               // register_rsp, as the adapter would

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mtrtcservice/adapter_api.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"

namespace rtcsvctest {

// Send classes.
enum SendClass : uint32_t { kReg = 0, kCall = 1, kConf = 2, kWithoutCall = 3 };

// One recorded adapter call.
struct AdpCall {
  std::string fn;          // "zrtSendConfCtrlMsg", ...
  int handle = -1;         // hReg / hCall / hAppReg / hAppCall as the function takes it
  uint16_t type = 0;       // message type of the send functions
  std::string bytes;       // the record's bytes (wBufLen of them); empty for none
  std::string text;        // zrtCloseReg's call id
  // Copies of the records that hold strings or vectors (passed in memory):
  // sdp_puboffer / sdp_subanswer, and subscribe_stop / publish_stop.
  std::shared_ptr<TRtcSdpClientParam> sdp;
  std::shared_ptr<TRtcStreamIdList> ids;
  int result = 0;          // what the fake returned

  // The record as T (zero-filled over a record of defaults when shorter).
  template <class T>
  T As() const {
    T rec{};
    std::memcpy(static_cast<void*>(&rec), bytes.data(), bytes.size() < sizeof(T) ? bytes.size() : sizeof(T));
    return rec;
  }
};

class FakeAdapter {
 public:
  // Installs the table (MtRtcServiceSetAdapterApi); the destructor restores
  // the real adapter. At most one object at a time.
  FakeAdapter();
  ~FakeAdapter();
  FakeAdapter(const FakeAdapter&) = delete;
  FakeAdapter& operator=(const FakeAdapter&) = delete;

  static const TRtcAdapterApi& Api();

  // ---- scripting (any function name of the table)
  // The next call of fn returns result (queued; default answer 0).
  void FailNext(std::string_view fn, int result = -1);
  // Every call of fn returns result until changed.
  void SetResult(std::string_view fn, int result);
  // The next handles zrtCreateNewRegist / zrtCreateNewCall hand out (then
  // counting up).
  void SetNextRegHandle(int h);
  void SetNextCallHandle(int h);

  // ---- what the service did
  std::vector<AdpCall> Calls() const;
  std::vector<AdpCall> Calls(std::string_view fn) const;
  // Sends of a class, optionally of one type.
  std::vector<AdpCall> Sends(SendClass cls) const;
  std::vector<AdpCall> Sends(SendClass cls, uint16_t type) const;
  void ClearCalls();
  bool Initialised() const;
  TRtcAdapterCfg Cfg() const;  // the record given to zrtInitRtcAdapter
  bool HasCallBacks() const;

  // ---- up-calls into the service (what the service installed); on the
  // calling thread. false when no up-call is installed.
  bool UpReg(int hAppReg, int hReg, uint16_t type, const void* data, uint16_t len);
  bool UpCall(int hAppCall, int hCall, uint16_t type, const void* data, uint16_t len);
  bool UpConf(int hAppCall, int hCall, uint16_t type, const void* data, uint16_t len);
  bool UpWithoutCall(uint16_t type, const void* data, uint16_t len);
  template <class T>
  bool UpReg(int hAppReg, int hReg, uint16_t type, const T& rec) {
    return UpReg(hAppReg, hReg, type, &rec, static_cast<uint16_t>(sizeof(T)));
  }
  template <class T>
  bool UpCall(int hAppCall, int hCall, uint16_t type, const T& rec) {
    return UpCall(hAppCall, hCall, type, &rec, static_cast<uint16_t>(sizeof(T)));
  }
  template <class T>
  bool UpConf(int hAppCall, int hCall, uint16_t type, const T& rec) {
    return UpConf(hAppCall, hCall, type, &rec, static_cast<uint16_t>(sizeof(T)));
  }
  // Runs each function on a thread of its own, all at once, and joins them.
  static void OnThreads(const std::vector<std::function<void()>>& perThread);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace rtcsvctest
