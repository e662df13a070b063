// The start function of the bandwidth-test client in force.

#include "mtmisc/bandwidth_client.h"

#include <atomic>

namespace {

// The media network library does not provide its client yet: until it does,
// a start reports that the client cannot start.
int MiscNoBandwidthClient(uint32_t /*serverIp*/, uint16_t /*serverPort*/, MtNttResultCallback /*callback*/) {
  return kMtNttCannotStart;
}

std::atomic<MtNttStartFn> g_pfnBandwidthClient{&MiscNoBandwidthClient};

}  // namespace

void MtMiscSetBandwidthClient(MtNttStartFn fn) {
  g_pfnBandwidthClient.store(fn != nullptr ? fn : &MiscNoBandwidthClient);
}

int NttStartBandwidthTest(uint32_t serverIp, uint16_t serverPort, MtNttResultCallback callback) {
  return g_pfnBandwidthClient.load()(serverIp, serverPort, callback);
}
