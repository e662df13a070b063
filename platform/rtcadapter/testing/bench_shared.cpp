// The benches' up-call recorders and record teardown (bench_shared.h).

#include "bench_shared.h"

#include "adapter_state.h"
#include "call.h"
#include "register.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "transport.h"

namespace rtcadaptertest::bench {
namespace {

// Records the adapter's up-calls for the benches and resets the adapter's records between runs.
// BenchInstallUpCalls registers four callbacks, which pass their type and buffer to BenchKeep; the
// conference callback also copies the records that a byte copy can't preserve. The results stay in
// unlocked globals that the accessors return by reference, so a later up-call or clear changes
// what a caller sees.
std::vector<std::string> g_bsUpCalls;
std::vector<uint8_t> g_bsUpBytes;
// The records of the last conference up-calls that hold strings or lists.
TRtcSdpClientParam g_bsUpClient;
TRtcSdpServerParam g_bsUpServer;
TRtcStreamIdList g_bsUpStop;

// What the RTC service does with an up-call's buffer: it copies wBufLen
// bytes, and the records that hold strings or lists as records.
void BenchKeep(const char* kind, uint16_t type, const uint8_t* buf, uint16_t len) {
  g_bsUpCalls.push_back(std::string(kind) + ":" + std::to_string(type));
  // An up-call without a buffer is still listed, but the bytes of the previous one stay.
  if (buf == nullptr) return;
  g_bsUpBytes.assign(buf, buf + len);
}

int BenchRegUp(int, int, uint16_t type, const uint8_t* buf, uint16_t len) {
  BenchKeep("reg", type, buf, len);
  return 0;
}
int BenchCallUp(int, int, uint16_t type, const uint8_t* buf, uint16_t len) {
  BenchKeep("call", type, buf, len);
  return 0;
}
int BenchConfUp(int, int, uint16_t type, const uint8_t* buf, uint16_t len) {
  BenchKeep("conf", type, buf, len);
  if (buf == nullptr) return 0;
  switch (type) {
    case emRtcConfSdpPubAnswer:
    case emRtcConfSdpSubOffer:
      // Copying as a record duplicates its strings and lists, whereas the raw bytes would only
      // hold pointers into the caller's memory. The type must therefore match the record behind
      // buf.
      g_bsUpClient = *reinterpret_cast<const TRtcSdpClientParam*>(buf);
      break;
    case emRtcConfSdpPubOffer:
    case emRtcConfSdpSubAnswer:
      g_bsUpServer = *reinterpret_cast<const TRtcSdpServerParam*>(buf);
      break;
    case emRtcConfSubscribeStop:
    case emRtcConfPublishStop:
      g_bsUpStop = *reinterpret_cast<const TRtcStreamIdList*>(buf);
      break;
    default:
      break;
  }
  return 0;
}
int BenchWithoutUp(uint16_t type, const uint8_t* buf, uint16_t len) {
  BenchKeep("without", type, buf, len);
  return 0;
}

}  // namespace

bool BenchInstallUpCalls() {
  // The casts to void* remove the signatures, so the compiler can't notice a wrong order here.
  void* const callbacks[4] = {reinterpret_cast<void*>(&BenchRegUp), reinterpret_cast<void*>(&BenchCallUp),
                              reinterpret_cast<void*>(&BenchConfUp), reinterpret_cast<void*>(&BenchWithoutUp)};
  if (zrtSetAdapterCallBacks(callbacks) != 0) return false;
  // 0x10000 is 65536, one more than the largest uint16_t length, so recording a buffer never
  // reallocates.
  g_bsUpBytes.reserve(0x10000);
  return true;
}

void BenchClearUpCalls() {
  g_bsUpCalls.clear();
  g_bsUpClient = TRtcSdpClientParam{};
  g_bsUpServer = TRtcSdpServerParam{};
  g_bsUpStop = TRtcStreamIdList{};
}

const std::vector<std::string>& BenchUpCalls() { return g_bsUpCalls; }

const std::vector<uint8_t>& BenchLastUpBytes() { return g_bsUpBytes; }

void BenchClearRecords() {
  TRtcAdapterState& st = g_tRtcAdapter;
  // Visits handles up to the configured maximum and skips the empty or unused ones.
  for (int h = 0; h < RtcCallMaxNum(); ++h)
    if (CRtcCall* call = RtcCallAt(h); call != nullptr && call->m_bUsed) call->Clear();
  for (int h = 0; h < st.tCfg.MaxRegNum; ++h)
    if (CRtcRegister* reg = RtcRegAt(h); reg != nullptr && reg->IsUsed()) reg->Clear();
  for (int h = 0; h < st.tCfg.MaxRegNum; ++h)
    if (CRtcTransport* tp = RtcTransportAt(h); tp != nullptr && tp->m_bUsed) DeleteTransport(h);
  // The map and the counters are reset last, after the transports have been deleted.
  st.m_mapTpAddr.clear();
  st.m_nTpIndexId = 0;
  st.m_nRegIndexId = 0;
}

}  // namespace rtcadaptertest::bench
