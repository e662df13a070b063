/*
 * Connects the adapter's C callbacks to tests that wait for results. Up-calls are decoded into
 * UpEvents and put in one locked queue, log lines go to a second locked store, and waiting tests
 * are woken by a condition variable. The E2eTest helpers fill a record, send it through the zrt
 * functions and then, where a reply is needed, wait for the matching up-call. The adapter must be
 * initialised before a handle is created. Waiting for an event removes it, so later counts cover
 * what no one has waited for yet.
 */
#include "e2e_fixture.h"

#include <cstdio>
#include <cstring>

#include "zur/clock.h"
#include "zur/zur.h"
#include "zurtest/test_ca.h"

namespace e2e {

// ---------------------------------------------------------------- up-calls

namespace {

// Copies a record if the length matches its size exactly. On null or another length it returns
// false and leaves out untouched, so callers must not read it then. Copying bytes avoids relying
// on the alignment of buf.
template <class T>
bool E2eCopyRecord(const uint8_t* buf, uint16_t len, T* out) {
  if (buf == nullptr || len != sizeof(T)) return false;
  std::memcpy(static_cast<void*>(out), buf, sizeof(T));
  return true;
}

// Stops at the first NUL or at the end of the field, so a completely filled field without a
// terminator is still read within its bounds.
std::string E2eFixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// With a null buffer raw stays empty, while ev.len still holds the length the adapter reported.
void E2eKeepRaw(UpEvent& ev, const uint8_t* buf, uint16_t len) {
  if (buf != nullptr) ev.raw.assign(buf, buf + len);
}

// An up-call's event with its class, handles, type and length.
UpEvent E2eNewEvent(int cls, int hApp, int handle, uint16_t type, uint16_t len) {
  UpEvent ev;
  ev.cls = cls;
  ev.hApp = hApp;
  ev.handle = handle;
  ev.type = type;
  ev.len = len;
  return ev;
}

// A record that fits neither branch is still queued, with value and callid left at their defaults,
// so a test can wait for the type alone and inspect raw.
int E2eRegUpCall(int hAppReg, int hReg, uint16_t type, const uint8_t* buf, uint16_t len) {
  UpEvent ev = E2eNewEvent(kReg, hAppReg, hReg, type, len);
  E2eKeepRaw(ev, buf, len);
  TRtcRegRsp rsp;
  TRtcUnRegMsg unreg;
  if (type == emRtcRegisterRsp && E2eCopyRecord(buf, len, &rsp)) {
    ev.value = rsp.m_emResult;
    ev.callid = E2eFixedText(rsp.m_achCallId, sizeof(rsp.m_achCallId));
  } else if (type != emRtcRegisterReq && E2eCopyRecord(buf, len, &unreg)) {
    ev.value = unreg.m_emReason;
    ev.callid = E2eFixedText(unreg.m_achCallId, sizeof(unreg.m_achCallId));
  }
  UpCalls::Get().Push(std::move(ev));
  return 0;
}

// Raw bytes are kept just for incoming calls and connects. The other decoded types are reduced to
// callid and, for a disconnect, the reason in value.
int E2eCallUpCall(int hAppCall, int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  UpEvent ev = E2eNewEvent(kCall, hAppCall, hCall, type, len);
  TRtcCallParam param;
  TRtcDisconnect disc;
  if ((type == emRtcCallCallIncomming || type == emRtcCallConnect) && E2eCopyRecord(buf, len, &param)) {
    ev.callid = E2eFixedText(param.m_achCallId, sizeof(param.m_achCallId));
    E2eKeepRaw(ev, buf, len);
  } else if (type == emRtcCallDisconnect && E2eCopyRecord(buf, len, &disc)) {
    ev.callid = E2eFixedText(disc.m_achCallId, sizeof(disc.m_achCallId));
    ev.value = disc.m_emReason;
  } else if ((type == emRtcCallKeepAlive || type == emRtcCallKeepAliveRsp) && buf != nullptr) {
    // The keepalive payload is the call id as plain text, not a record, so the length bounds it
    // and no terminator is needed.
    ev.callid = E2eFixedText(reinterpret_cast<const char*>(buf), len);
  }
  UpCalls::Get().Push(std::move(ev));
  return 0;
}

int E2eConfUpCall(int hAppCall, int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  UpEvent ev = E2eNewEvent(kConf, hAppCall, hCall, type, len);
  // For records with string and list members these bytes include the members' internal pointers.
  // They cannot be turned back into a record later; tests read the decoded fields instead.
  E2eKeepRaw(ev, buf, len);  // wBufLen bytes, as the RTC service copies them
  if (buf != nullptr) {
    switch (type) {
      case emRtcConfTransportRsp: {
        TRtcTransportRsp rsp;
        if (E2eCopyRecord(buf, len, &rsp)) {
          ev.tpid = E2eFixedText(rsp.m_achTransportId, sizeof(rsp.m_achTransportId));
          ev.value = rsp.m_emReason;
        }
        break;
      }
      case emRtcConfSdpPubAnswer:
      case emRtcConfSdpSubOffer: {
        // Records with strings and lists are handed up by pointer.
        const auto* rec = reinterpret_cast<const TRtcSdpClientParam*>(buf);
        // The members are copied during the up-call, so the queued event does not depend on the
        // adapter's record afterwards.
        ev.tpid = E2eFixedText(rec->m_achTransportId, sizeof(rec->m_achTransportId));
        ev.sdp = rec->m_strSdp;
        ev.restart = rec->m_bRestartIce;
        ev.extras = rec->m_vStreamExtras;
        break;
      }
      case emRtcConfSubscribeStop:
      case emRtcConfPublishStop: {
        const auto* rec = reinterpret_cast<const TRtcStreamIdList*>(buf);
        ev.tpid = E2eFixedText(rec->m_achTransportId, sizeof(rec->m_achTransportId));
        // The value is the number of stream ids, so a stop naming one stream gives 1 and an empty
        // list gives 0.
        ev.value = static_cast<int32_t>(rec->m_vStreamIds.size());
        break;
      }
      case 8:  // streamlist_rsp
      case 9: {  // streamlist_notify
        TRtcStreamDescList list;
        if (E2eCopyRecord(buf, len, &list)) ev.value = list.m_wStreamNum;
        break;
      }
      default:
        break;
    }
  }
  UpCalls::Get().Push(std::move(ev));
  return 0;
}

int E2eWithoutCallUpCall(uint16_t type, const uint8_t* buf, uint16_t len) {
  // There is no application or adapter handle for these up-calls, so both are recorded as -1.
  UpEvent ev = E2eNewEvent(kWithoutCall, -1, -1, type, len);
  E2eKeepRaw(ev, buf, len);
  UpCalls::Get().Push(std::move(ev));
  return 0;
}

}  // namespace

// The callbacks are plain functions without a context argument, so they need one queue for the
// whole process. It outlives each test, which is why SetUp and TearDown empty it.
UpCalls& UpCalls::Get() {
  static UpCalls calls;
  return calls;
}

void UpCalls::Install() {
  // The casts to void* remove the signatures, so the compiler cannot catch a wrong order. Keep
  // registration, call, conference and without-call in these positions.
  void* const table[4] = {reinterpret_cast<void*>(&E2eRegUpCall), reinterpret_cast<void*>(&E2eCallUpCall),
                          reinterpret_cast<void*>(&E2eConfUpCall), reinterpret_cast<void*>(&E2eWithoutCallUpCall)};
  ASSERT_EQ(zrtSetAdapterCallBacks(table), 0);
}

void UpCalls::Push(UpEvent ev) {
  std::lock_guard lock(mu_);
  events_.push_back(std::move(ev));
  cv_.notify_all();
}

// Takes the oldest event of this class and type and leaves the others queued. With connect,
// answer, answer waiting, a wait for answer removes the first answer and keeps the connect and the
// second answer. The order between different kinds is therefore not checked.
bool UpCalls::WaitFor(int cls, uint16_t type, UpEvent* out, std::chrono::milliseconds within) {
  std::unique_lock lock(mu_);
  auto it = events_.end();
  const auto find = [&] {
    for (it = events_.begin(); it != events_.end(); ++it)
      if (it->cls == cls && it->type == type) return true;
    return false;
  };
  if (!cv_.wait_for(lock, within, find)) return false;
  // wait_for returns with the lock held again, so no Push can invalidate the iterator before the
  // erase.
  if (out != nullptr) *out = std::move(*it);
  events_.erase(it);
  return true;
}

// Does not wait. To show that something did not arrive, a test first completes a later round trip,
// such as a keepalive, and then counts.
size_t UpCalls::Count(int cls, uint16_t type) {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const UpEvent& ev : events_)
    if (ev.cls == cls && ev.type == type) ++n;
  return n;
}

size_t UpCalls::Count(int cls) {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const UpEvent& ev : events_)
    if (ev.cls == cls) ++n;
  return n;
}

std::vector<UpEvent> UpCalls::Take() {
  std::lock_guard lock(mu_);
  std::vector<UpEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
  // Moving from the elements leaves them in the container, so they must still be removed.
  events_.clear();
  return out;
}

// ---------------------------------------------------------------- adapter log

namespace {

struct E2eLogStore {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> lines;
};

E2eLogStore& E2eLog() {
  static E2eLogStore store;
  return store;
}

}  // namespace

// The length is ignored and the text is copied up to its NUL.
void AdapterLog::Callback(const char* text, uint32_t /*length*/) {
  if (text == nullptr) return;
  E2eLogStore& store = E2eLog();
  std::lock_guard lock(store.mu);
  store.lines.emplace_back(text);
  store.cv.notify_all();
}

size_t AdapterLog::Count(const std::string& part) {
  E2eLogStore& store = E2eLog();
  std::lock_guard lock(store.mu);
  size_t n = 0;
  for (const std::string& line : store.lines)
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

// Lines are not consumed: one logged before the call satisfies the wait at once. Call Clear first
// to wait for a new occurrence.
bool AdapterLog::WaitFor(const std::string& part, std::chrono::milliseconds within) {
  E2eLogStore& store = E2eLog();
  std::unique_lock lock(store.mu);
  // Keeps the scan position between wake-ups, so lines already found not to match are not searched
  // again.
  size_t seen = 0;
  return store.cv.wait_for(lock, within, [&] {
    for (; seen < store.lines.size(); ++seen)
      if (store.lines[seen].find(part) != std::string::npos) return true;
    return false;
  });
}

void AdapterLog::Clear() {
  E2eLogStore& store = E2eLog();
  std::lock_guard lock(store.mu);
  store.lines.clear();
}

// ---------------------------------------------------------------- helpers

tagPFC_IPADDR Loopback(uint16_t port) {
  // Zero-initialised, so setting bytes 0 and 3 is enough for 127.0.0.1.
  tagPFC_IPADDR addr{};
  addr.nFamily = kRtcAddrFamilyV4;
  addr.abyAddr[0] = 127;
  addr.abyAddr[3] = 1;
  addr.wPort = port;
  return addr;
}

size_t CountMediaSections(const std::string& sdp) {
  size_t n = 0;
  // Counts "m=" at the start of a line only. In "v=0\r\nm=audio" the match is at 5 and the
  // character at 4 is the newline, so it counts; an "m=" inside an attribute does not.
  for (size_t pos = 0; (pos = sdp.find("m=", pos)) != std::string::npos; pos += 2)
    if (pos == 0 || sdp[pos - 1] == '\n') ++n;
  return n;
}


// ---------------------------------------------------------------- fixture

void E2eTest::SetUp() {
  // The library is initialised once per process and TearDown leaves it running, so later tests
  // skip this.
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ASSERT_EQ(ZurInitEx(&param), ZUR_INIT_OK);
  }
  UpCalls::Get().Take();
  AdapterLog::Clear();
}

void E2eTest::TearDown() {
  // The adapter goes first, while its callbacks and the fake are still in place. Up-calls made
  // during the destroy land in the queue, which the last step empties. Returning to the real clock
  // keeps a manual-clock test from freezing the next one.
  DestroyAdapter();
  void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  zrtSetAdapterCallBacks(none);
  ZurClockSetManual(false);
  fake_.Stop();
  UpCalls::Get().Take();
}

void E2eTest::InitAdapter(bool tls, const std::string& ca_file) {
  TRtcAdapterCfg cfg{};
  cfg.IsUseSdpManager = 1;
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.MaxCallNum = 8;
  cfg.MaxRegNum = 8;
  cfg.IsUseTls = tls ? 1 : 0;
  // An empty ca_file selects the test CA; passing a file lets a test choose which CA the adapter
  // is given.
  if (tls) SetText(cfg.CAPath, ca_file.empty() ? zurtest::TestCa::Get().ca_file() : ca_file);
  cfg.LogCallBack = &AdapterLog::Callback;
  // On failure this leaves the function before the callbacks are installed. The calling test
  // itself carries on with a recorded failure.
  ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
  UpCalls::Install();
}

void E2eTest::DestroyAdapter() {
  // Tear-down when the adapter runs: a second destroy finds no lock.
  zrtDestroyRtcAdapter();
}

// Sends the request and returns the handle without waiting, so a test can act before the response
// or expect none.
int E2eTest::StartRegister(uint16_t server_port, const std::string& callid, const std::string& password,
                           int hAppReg, uint16_t regaddr_port) {
  int hReg = -1;
  EXPECT_EQ(zrtCreateNewRegist(hAppReg, &hReg), 0);
  TRtcRegReq req{};
  SetText(req.m_achCallId, callid);
  req.m_wRegNameNum = 1;
  SetText(req.m_achRegName, "1001");
  req.m_wRegAddrNum = 1;
  req.m_tRegAddr = Loopback(regaddr_port);
  req.m_tServerAddr = Loopback(server_port);
  req.m_nExpires = 3600;
  req.m_emScheme = emRtcAuthSchemeDigest;
  SetText(req.m_achUserId, "1001");
  SetText(req.m_achCredential, password);
  EXPECT_EQ(zrtSendRegCtrlMsg(hReg, emRtcRegisterReq, reinterpret_cast<const uint8_t*>(&req), sizeof(req)), 0);
  return hReg;
}

int E2eTest::Register(uint16_t server_port, const std::string& callid, int32_t* result, const std::string& password,
                      int hAppReg) {
  const int hReg = StartRegister(server_port, callid, password, hAppReg);
  UpEvent ev;
  *result = 0;
  if (!UpCalls::Get().WaitFor(kReg, emRtcRegisterRsp, &ev)) {
    // Records the failure without stopping the test; the caller gets the handle and a result of 0.
    ADD_FAILURE() << "no register_rsp up-call for " << callid;
    return hReg;
  }
  EXPECT_EQ(ev.handle, hReg);
  EXPECT_EQ(ev.hApp, hAppReg);
  EXPECT_EQ(ev.callid, callid);
  *result = ev.value;
  return hReg;
}

// Returns false when sending fails, no response comes, or the response has another reason, call id
// or handle. No test failure is recorded, so the caller must check the result.
bool E2eTest::Unregister(int hReg, const std::string& callid) {
  TRtcUnRegMsg unreg{};
  SetText(unreg.m_achCallId, callid);
  unreg.m_emReason = emRtcAuthSuccess;
  if (zrtSendRegCtrlMsg(hReg, emRtcUnRegisterReq, reinterpret_cast<const uint8_t*>(&unreg), sizeof(unreg)) != 0)
    return false;
  UpEvent ev;
  if (!UpCalls::Get().WaitFor(kReg, emRtcUnRegisterRsp, &ev)) return false;
  return ev.value == emRtcAuthSuccess && ev.callid == callid && ev.handle == hReg;
}

// Returns before the call is connected. Tests on the manual clock use this and advance the clock
// themselves, because the connect waits for a timer.
int E2eTest::PlaceCall(uint16_t server_port, const std::string& callid, int hAppCall) {
  int hCall = -1;
  EXPECT_EQ(zrtCreateNewCall(hAppCall, &hCall), 0);
  TRtcCallParam param{};
  SetText(param.m_achCallId, callid);
  param.m_tCalleeAddr = Loopback(server_port);
  SetText(param.m_achCaller, "1001");
  SetText(param.m_achCallee, "2002");
  SetText(param.m_achCallerUser, "1001");
  SetText(param.m_achCalleeUser, "2002");
  SetText(param.m_tVendor.m_achProduct, "e2e");
  SetText(param.m_tVendor.m_achVersion, "1.0");
  param.m_tLocalAddr = Loopback(0);
  EXPECT_EQ(SendCall(hCall, emRtcCallSetup, &param, sizeof(param)), 0);
  return hCall;
}

// Waits for the connect without advancing the clock, so it suits the real clock. Returns -1 if no
// connect arrives.
int E2eTest::ConnectedCall(FakeServer& fake, const std::string& callid, int hAppCall) {
  const int hCall = PlaceCall(fake.port(), callid, hAppCall);
  UpEvent ev;
  if (!UpCalls::Get().WaitFor(kCall, emRtcCallConnect, &ev)) {
    ADD_FAILURE() << "no connect up-call for " << callid;
    return -1;
  }
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.hApp, hAppCall);
  EXPECT_EQ(ev.callid, callid);
  return hCall;
}

int E2eTest::SendCall(int hCall, uint16_t type, const void* rec, size_t len) {
  return zrtSendCallCtrlMsg(hCall, type, static_cast<const uint8_t*>(rec), static_cast<uint16_t>(len));
}

int E2eTest::SendConf(int hCall, uint16_t type, const void* rec, size_t len) {
  // Records with strings or lists are passed as the object with its own sizeof, however long the
  // SDP is. The length is narrowed to 16 bits, so a record must stay below 65536 bytes.
  return zrtSendConfCtrlMsg(hCall, type, static_cast<const uint8_t*>(rec), static_cast<uint16_t>(len));
}

// Needs a connected call. An empty string means the request was not sent or not answered; a
// refusal is recorded as a failure, but the id from the response is still returned.
std::string E2eTest::OpenTransport(int hCall) {
  TRtcFingerprint fp{};
  fp.m_emHashAlg = emRtcHashSha256;
  SetText(fp.m_achHash, "AA:BB:CC:DD");
  if (SendConf(hCall, emRtcConfTransportReq, &fp, sizeof(fp)) != 0) {
    ADD_FAILURE() << "transport_req not sent";
    return "";
  }
  UpEvent ev;
  if (!UpCalls::Get().WaitFor(kConf, emRtcConfTransportRsp, &ev)) {
    ADD_FAILURE() << "no transport_rsp up-call";
    return "";
  }
  EXPECT_EQ(ev.value, emRtcServerSuccess);
  return ev.tpid;
}

// Needs the manual clock. Each step waits up to 300 ms of real time, then moves the clock by one
// second, so an event already queued returns without moving it. A timer 2500 ms ahead fires on the
// third advance and is seen by the fourth wait, so max_steps must be at least 4.
bool E2eTest::AdvanceUntil(int cls, uint16_t type, UpEvent* ev, int max_steps) {
  for (int i = 0; i < max_steps; ++i) {
    if (UpCalls::Get().WaitFor(cls, type, ev, 300ms)) return true;
    ZurClockAdvance(1000);
  }
  return false;
}

}  // namespace e2e
