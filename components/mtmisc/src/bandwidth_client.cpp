// The start function of the bandwidth-test client in force, and the media
// network library's client in the seam's form.

#include "mtmisc/bandwidth_client.h"

#include <atomic>

#include "bwtest/mnet_bwtest.h"

namespace {

// No client: a start reports that the client cannot start.
int MiscNoBandwidthClient(uint32_t /*serverIp*/, uint16_t /*serverPort*/, MtNttResultCallback /*callback*/) {
  return kMtNttCannotStart;
}

std::atomic<MtNttStartFn> g_pfnBandwidthClient{&MiscNoBandwidthClient};
// The seam's callback of the library's running test (one test at a time).
std::atomic<MtNttResultCallback> g_pfnMiscNttResult{nullptr};

// The library's result, on its test task, to the seam's callback.
void MiscNttResult(u32 ip, u32 port, NttTestResult* result, u32 errCode) {
  const MtNttResultCallback callback = g_pfnMiscNttResult.load();
  if (callback == nullptr) return;
  if (errCode != 0 || result == nullptr) {
    callback(ip, static_cast<uint16_t>(port), nullptr, static_cast<int32_t>(errCode));
    return;
  }
  const uint32_t values[4] = {result->upBandwidth, result->upDropRate, result->downBandwidth, result->downDropRate};
  callback(ip, static_cast<uint16_t>(port), values, 0);
}

}  // namespace

void MtMiscSetBandwidthClient(MtNttStartFn fn) {
  g_pfnBandwidthClient.store(fn != nullptr ? fn : &MiscNoBandwidthClient);
}

bool MtMiscHasBandwidthClient() { return g_pfnBandwidthClient.load() != &MiscNoBandwidthClient; }

int MtMiscMedianetBandwidthClient(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback) {
  if (serverIp == 0 || serverPort == 0 || callback == nullptr) return kMtNttBadArgs;
  // A running test keeps the callback it was started with.
  if (NttIsTestRunning() != 0) return kMtNttRunning;
  g_pfnMiscNttResult.store(callback);
  return static_cast<int>(NttStartBandwidthTest(serverIp, serverPort, &MiscNttResult));
}

int MtMiscStartBandwidthTest(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback) {
  return g_pfnBandwidthClient.load()(serverIp, serverPort, callback);
}
