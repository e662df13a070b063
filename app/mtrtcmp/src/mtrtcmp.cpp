// Start, stop and posts of the media bridge "MtRtcMp", and its module state:
// the three configuration bytes and, in remote-node mode, the peer node.

#include "mtrtcmp/mtrtcmp.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcmpmsghandler.h"
#include "rtclog.h"
#include "webrtchelper.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/shell.h"

namespace mtrtcmp {

namespace {

// The configuration bytes: written by MtRtcMpConfig before the start, read
// by the engine and the posts.
MtRtcMpSettings g_mtRtcMpSettings;
std::atomic<uint32_t> g_mtRtcMpPeerNode{0};
std::atomic<uint32_t> g_mtRtcMpStackNode{0};

using CMtRtcMpApp = zTemplate<CMtRtcMp, 1, CAppNoData, 0>;

// Built on first use; lives until the process ends (the application may be
// started again on the same object after it quit).
CMtRtcMpApp& MtRtcMpApp() {
  static CMtRtcMpApp app;
  return app;
}

// The application table's row "MtRtcMp" (144); it reports nothing to the
// service manager.
constexpr TMtComponentRow kMtRtcMpRow = {kMtRtcMpAppId, kMdlMtRtcMp, {}};

// Encodes msg into a fresh buffer and posts it whole as a bus message.
uint32_t MtRtcMpPost(const CMtMsg& msg, uint32_t dstId) {
  uint32_t dstNode = g_mtRtcMpStackNode.load(std::memory_order_acquire);
  if (g_mtRtcMpSettings.bRemoteNode) {
    // Every post goes to the peer bridge's instance; with no peer known yet
    // there is nowhere to go (the local instance would take our own offer).
    dstId = kMtRtcMpInsId;
    dstNode = g_mtRtcMpPeerNode.load(std::memory_order_acquire);
    if (dstNode == 0) return 1;
  }
  auto buf = std::make_unique<char[]>(kMtMsgMaxLen);
  uint16_t len = static_cast<uint16_t>(kMtMsgMaxLen);
  // A message that does not fit is not posted, and is reported as not
  // posted (non-zero), never as posted.
  if (!msg.Encode(buf.get(), len)) return 1;
  return static_cast<uint32_t>(ZurPost(dstId, EV_MTMSG, buf.get(), len, dstNode, kMtRtcMpInsId, 0,
                                       MT_POST_TIMEOUT_MS));
}

}  // namespace

const MtRtcMpSettings& MtRtcMpGetSettings() { return g_mtRtcMpSettings; }

uint32_t MtRtcMpPeerNode() { return g_mtRtcMpPeerNode.load(std::memory_order_acquire); }

void MtRtcMpSetPeerNode(uint32_t node) { g_mtRtcMpPeerNode.store(node, std::memory_order_release); }

uint32_t MtRtcMpStackNode() {
  return g_mtRtcMpSettings.bRemoteNode ? 0 : g_mtRtcMpStackNode.load(std::memory_order_acquire);
}

}  // namespace mtrtcmp

int MtRtcMpConfig(uint8_t bRemoteNode, uint8_t bDefaultCodecsTrimOffer, uint8_t bDefaultCodecs) {
  mtrtcmp::g_mtRtcMpSettings.bRemoteNode = bRemoteNode != 0;
  mtrtcmp::g_mtRtcMpSettings.bDefaultCodecsTrimOffer = bDefaultCodecsTrimOffer != 0;
  mtrtcmp::g_mtRtcMpSettings.bDefaultCodecs = bDefaultCodecs != 0;
  return 1;
}

void MtRtcMpSetStackNode(uint32_t node) { mtrtcmp::g_mtRtcMpStackNode.store(node, std::memory_order_release); }

void MtRtcMpSetBaseDir(const char* dir) { mtrtcmp::WebRTCHelper::setDiagnosticBaseDir(dir != nullptr ? dir : ""); }

int MtRtcMpStart() {
  using namespace mtrtcmp;
  mtLogRegModule(kMdlMtRtcMp, "MtRtcMp", 0);
  if (g_mtRtcMpSettings.bRemoteNode) {
    // Two bridges talk over a node of their own: this process runs its own
    // platform and listens for the peer (on loopback unless the platform
    // was told to listen on every address).
    if (MtEnsurePlatform(kMdlMtRtcMp, "MtRtcMpStart") != 1) return 0;
    if (ZurTelSvrStart() != 0) MT_LOG_WARN(kMdlMtRtcMp, "[MtRtcMpStart] telnet server not started");
    if (ZurCreateTcpNode(0, kMtRtcMpRemoteNodePort, false, nullptr) < 0)
      MT_LOG_ERROR(kMdlMtRtcMp, "[MtRtcMpStart] listen on port %u failed", kMtRtcMpRemoteNodePort);
  }
  // A bridge that could not be created is a failed start.
  if (MtComponentStartApp(kMtRtcMpRow, &MtRtcMpApp(), "MtRtcMpStart") != 1) return 0;
  MT_LOG_INFO(kMdlMtRtcMp, "[MtRtcMpStart] MtRtcMp started");
  return 1;
}

int MtRtcMpStop() {
  // The instance's exit tears the engine down on the application's task.
  return MtComponentStopApp(mtrtcmp::kMtRtcMpRow, &mtrtcmp::MtRtcMpApp(), "MtRtcMpStop");
}

uint32_t MtRtcMpPostMsg(const CMtMsg& msg) { return mtrtcmp::MtRtcMpPost(msg, MT_DISPATCH_IID); }

uint32_t MtRtcMpPostToGuard(const CMtMsg& msg) { return mtrtcmp::MtRtcMpPost(msg, mtrtcmp::kMtRtcMpGuardInsId); }

bool MtRtcMpRecvTotals(uint32_t emConnection, TMtRtcMpRecvTotals* out, uint32_t timeoutMs) {
  if (out == nullptr) return false;
  auto engine = mtrtcmp::CMtRtcMpMsgHandler::Engine();
  if (!engine) return false;
  const auto stats = mtrtcmp::WaitPeerStatistics(engine->selectPeerConnection(emConnection),
                                                 std::chrono::milliseconds(timeoutMs));
  if (!stats) return false;
  TMtRtcMpRecvTotals totals;
  for (const auto& s : *stats) {
    if (!s.inbound) continue;
    if (s.kind == "video") totals.videoFramesDecoded += s.frames;
    if (s.kind == "audio") totals.audioPacketsReceived += s.packets;
  }
  *out = totals;
  return true;
}
