// The application "access": its instance, start and stop, the posts to the
// bus and to sessions, the listening node for remote sessions and the shell
// commands.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "access_handler.h"
#include "access_log.h"
#include "access_sdk.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtaccess/mtaccess.h"
#include "mtblock/mtblock.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/keyahead.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

// The gateway's application; it reports nothing to the service manager.
constexpr TMtComponentRow kAccessRow = {kMtAccessApp, kMdlAccess, {}};

// The gateway's task, bound by the instance's init; 0 while none runs.
std::atomic<ZurTaskId> g_gatewayTask{0};

bool OnGatewayTask() {
  const ZurTaskId task = g_gatewayTask.load(std::memory_order_acquire);
  return task != 0 && task == ZurTaskSelf();
}

class CMtAccessIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override {
    g_gatewayTask.store(ZurTaskSelf(), std::memory_order_release);
    m_pcHandler = CMtAccessMsgHandler::Create(this);
    m_pcHandler->Init();
    return 1;
  }
  void InstanceEntry(CMessage* msg) override {
    // Another process reaches the gateway only with session messages: the
    // instance's start and end, disconnections and timers are this process's.
    if (msg && msg->srcnode != 0 && msg->event != EV_MTMSG && msg->event != EV_MTMSG_SECURE) {
      MT_LOG_INFO(kMdlAccess, "[CMtAccessIns::InstanceEntry]event %d from node %d refused", static_cast<int>(msg->event),
                  static_cast<int>(msg->srcnode));
      return;
    }
    // A session's plain message must be a whole envelope; the bus's are.
    if (msg && msg->event == EV_MTMSG && !(msg->srcnode == 0 && ZurGetAppID(msg->srcid) == MT_DISPATCH_APPID) &&
        !AccessEnvelopeIsWhole(msg->content, msg->length)) {
      AccessRefuseUndecodable(msg->srcid, msg->srcnode, msg->length);
      return;
    }
    CAbstractIns::InstanceEntry(msg);
  }
  void InsExit() override {
    CMtAccessMsgHandler::Destroy();
    m_pcHandler = nullptr;
    g_gatewayTask.store(0, std::memory_order_release);
  }
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    if (!m_pcHandler) return 0;
    MT_LOG_DEBUG(kMdlAccess, "[CMtAccessIns::MessageProc]recv MsgStr =%s", msg->GetMsgId().c_str());
    return m_pcHandler->HandleMsg(msg, srcId, srcNode);
  }
  uint32_t MessageProc(CMessage* msg) override {
    if (!msg || !m_pcHandler) return 0;
    MT_LOG_DEBUG(kMdlAccess, "[CMtAccessIns::MessageProc]recv CMessage =%d", static_cast<int>(msg->event));
    return m_pcHandler->HandleMsg(msg) != 0 ? 1 : 0;
  }

 private:
  CMtAccessMsgHandler* m_pcHandler = nullptr;
};

using CMtAccessApp = zTemplate<CMtAccessIns, 1, CAppNoData, (unsigned char)0>;

CMtAccessApp* AccessApp() {
  static CMtAccessApp* app = new CMtAccessApp();
  return app;
}

std::atomic<bool> g_bStarted{false};
std::atomic<int> g_nBusiSecOverride{-1};

std::mutex g_listenLock;
int g_nListenSock = -1;
sockaddr_in g_listenAddr{};  // where g_nListenSock is bound

// The encoded envelope, or false (logged) when it exceeds room bytes (at most
// the 65,535 bytes of a platform message).
bool EncodeForPost(const CMtMsg& msg, const char* caller, std::string& encoded, size_t room = kMtMsgMaxLen) {
  (void)msg.Encode(encoded);
  if (encoded.size() <= room) return true;
  MT_LOG_ERROR(kMdlAccess, "[%s]msg=%s too long (%d bytes), not sent", caller, msg.GetMsgId().c_str(),
               static_cast<int>(encoded.size()));
  return false;
}

// Content of a hand-over to the gateway's task: the session's key (u32
// srcId, u32 srcNode, native order), then the encoded envelope.
constexpr size_t kHandOverHead = 2 * sizeof(uint32_t);

// MtAccessPostToSdk and MtAccessPostDown read the session and subscription
// tables, which only the gateway's task touches: from any other task the
// message goes there and is sent from there.
void HandOver(uint16_t event, const char* caller, const CMtMsg& msg, uint32_t srcId, uint32_t srcNode) {
  std::string envelope;
  if (!EncodeForPost(msg, caller, envelope, kMtMsgMaxLen - kHandOverHead)) return;
  std::string content(kHandOverHead, '\0');
  std::memcpy(content.data(), &srcId, sizeof(srcId));
  std::memcpy(content.data() + sizeof(srcId), &srcNode, sizeof(srcNode));
  content += envelope;
  if (ZurPost(MT_ACCESS_IID, event, content.data(), static_cast<uint16_t>(content.size()), 0, 0, 0,
              MT_POST_TIMEOUT_MS) != 0) {
    MT_LOG_ERROR(kMdlAccess, "[%s]msg=%s: the gateway's task is not reached, not sent", caller,
                 msg.GetMsgId().c_str());
  }
}

int ShellAddUser(intptr_t name, intptr_t password, intptr_t actor) {
  if (!ZurCmdArgIsText(name) || !ZurCmdArgIsText(password)) return 0;
  return adduser(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(password),
                 static_cast<uint8_t>(actor));
}

void RegCommands() {
  ZurRegCommand("mtaccesshelp", ZUR_CMD_FN(mtaccesshelp), "");
  ZurRegCommand("mtaccessver", ZUR_CMD_FN(mtaccessver), "");
  ZurRegCommand("mtshowsdk", ZUR_CMD_FN(mtshowsdk), "");
  ZurRegCommand("mtshowsub", ZUR_CMD_FN(mtshowsub), "");
  ZurRegCommand("mtshowloginfo", ZUR_CMD_FN(mtshowloginfo), "");
  ZurRegCommand("mtshowalluser", ZUR_CMD_FN(mtshowalluser), "");
  ZurRegCommand("adduser", ZUR_CMD_FN(ShellAddUser), "");
  ZurRegCommand("deluser", ZUR_CMD_FN(deluser), "");
  ZurRegCommand("mtshowsm4key", ZUR_CMD_FN(mtshowsm4key), "");
}

}  // namespace

std::string AccessRecordText(const google::protobuf::Message& record) {
  return DescribeRecord(record, {.single_line = true});
}

int MtAccessStart(void* startParam) {
  if (g_bStarted.load()) return 1;
  mtLogRegModule(kMdlAccess, nullptr, 0);
  if (MtEnsurePlatform(kMdlAccess, "MtAccessStart", /*telnetOn=*/true) != 1) return 0;
  // Only run mode 1 connects; the node id of a success is not kept.
  if (MtRunMode(startParam) == 1 &&
      MtConnectKernelNode(kMdlAccess, "[MtAccessStart]Connect to kernel failed!", /*keepNode=*/false) != 1) {
    return 0;
  }
  // The first handshake's key is under way before any session can ask.
  MtAccessPrepareKeys();
  RegCommands();
  mtUtilsInit(mtPrintf);
  ZurNodeOpenApp(MT_ACCESS_APPID);  // the one way in for sessions of other processes
  // Intended: the start reports 1 even when the application could not be made
  // (the refusal is logged); its callers only learn of a failed connection to
  // the kernel.
  (void)MtComponentStartApp(kAccessRow, AccessApp(), "MtAccessStart");
  MT_LOG_INFO(kMdlAccess, "[MtAccessStart]...\n");
  g_bStarted.store(true);
  return 1;
}

void MtAccessPrepareKeys() {
  if (!MtAccessIsBusiSec()) AccessHandshakeKeys().Start();
}

void MtAccessReleaseKeys() { AccessHandshakeKeys().Stop(); }

int MtAccessStop() {
  if (g_bStarted.exchange(false)) {
    // Intended: the stop reports 1 whether or not the application ended in time.
    (void)MtComponentStopApp(kAccessRow, AccessApp(), "MtAccessStop");
    AccessHandshakeKeys().Stop();  // a generation under way is abandoned
    MT_LOG_INFO(kMdlAccess, "[MtAccessStop]...\n");
  }
  return 1;
}

uint16_t MtAccessOpenListener(const char* ip, uint16_t port) {
  TZurNetAddr local{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&local);
  v4->sin_family = AF_INET;
  v4->sin_port = htons(port);
  if (!ip || !*ip) {
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_pton(AF_INET, ip, &v4->sin_addr) != 1) {
    MT_LOG_ERROR(kMdlAccess, "[MtAccessOpenListener]bad address %s", ip);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_listenLock);
  if (g_nListenSock >= 0) {
    MT_LOG_ERROR(kMdlAccess, "[MtAccessOpenListener]already listening");
    return 0;
  }
  const int sock = ZurNetCreateTcpNode(true, nullptr, local);
  if (sock < 0) {
    MT_LOG_ERROR(kMdlAccess, "[MtAccessOpenListener]listen on port %d failed", static_cast<int>(port));
    return 0;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof(bound);
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
    ZurCloseTcpNode(sock);
    return 0;
  }
  g_nListenSock = sock;
  g_listenAddr = *reinterpret_cast<sockaddr_in*>(&bound);
  const uint16_t boundPort = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  MT_LOG_INFO(kMdlAccess, "[MtAccessOpenListener]listening on port %d", static_cast<int>(boundPort));
  return boundPort;
}

int MtAccessCloseListener() {
  std::lock_guard<std::mutex> lock(g_listenLock);
  if (g_nListenSock < 0) return 0;
  ZurCloseTcpNode(g_nListenSock);
  g_nListenSock = -1;
  g_listenAddr = sockaddr_in{};
  return 1;
}

// A node the listener accepted ends, on this side, at the listener's own
// address and port; the nodes this process connected end at ports of their
// own.
bool MtAccessNodeFromListener(uint32_t node) {
  if (node == 0) return false;
  TZurNetAddr local{};
  if (ZurGetNodeLocalAddr(node, &local) != 0 || local.ss_family != AF_INET) return false;
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&local);
  std::lock_guard<std::mutex> lock(g_listenLock);
  return g_nListenSock >= 0 && v4->sin_port == g_listenAddr.sin_port &&
         v4->sin_addr.s_addr == g_listenAddr.sin_addr.s_addr;
}

// Any task may post: every call encodes into its own buffers.
void MtAccessPostToDispatch(CMtMsg& msg) {
  std::string encoded;
  if (!EncodeForPost(msg, "MtAccessPostToDispatch", encoded)) return;
  (void)ZurPost(MT_DISPATCH_IID, EV_MTMSG, encoded.data(), static_cast<uint16_t>(encoded.size()), 0, MT_ACCESS_IID,
                0, MT_POST_TIMEOUT_MS);
}

void MtAccessPostToSdk(CMtMsg& msg, uint32_t srcId, uint32_t srcNode) {
  if (!OnGatewayTask()) {
    HandOver(CMtAccessMsgHandler::kHandOverToSdkEvent, "MtAccessPostToSdk", msg, srcId, srcNode);
    return;
  }
  const TSdkInfo* slot = CConnectSdkMng::GetInstance()->GetSdk(srcId, srcNode);
  if (!slot) return;
  std::string encoded;
  if (!EncodeForPost(msg, "MtAccessPostToSdk", encoded)) return;
  const auto len = static_cast<uint32_t>(encoded.size());
  if (CConnectSdkMng::HasSessionKey(slot)) {
    // Room for the padding of a block cipher, within one platform message.
    std::vector<uint8_t> cipher(std::min<size_t>(len + 32, kMtMsgMaxLen));
    uint32_t cipherLen = static_cast<uint32_t>(cipher.size());
    if (!CConnectSdkMng::EncryptMsg(slot, reinterpret_cast<const uint8_t*>(encoded.data()), len, cipher.data(),
                                    cipherLen)) {
      // Never sent in the clear instead.
      MT_LOG_ERROR(kMdlAccess, "[MtAccessPostToSdk]msg=%s cannot be enciphered (%d bytes), not sent",
                   msg.GetMsgId().c_str(), static_cast<int>(len));
      return;
    }
    (void)ZurPost(srcId, EV_MTMSG_SECURE, cipher.data(), static_cast<uint16_t>(cipherLen), srcNode, MT_ACCESS_IID, 0,
                  MT_POST_TIMEOUT_MS);
    return;
  }
  (void)ZurPost(srcId, EV_MTMSG, encoded.data(), static_cast<uint16_t>(len), srcNode, MT_ACCESS_IID, 0,
                MT_POST_TIMEOUT_MS);
}

void MtAccessPostDown(CMtMsg& msg) {
  if (!OnGatewayTask()) {
    HandOver(CMtAccessMsgHandler::kHandOverDownEvent, "MtAccessPostDown", msg, 0, 0);
    return;
  }
  if (CMtAccessMsgHandler* h = CMtAccessMsgHandler::GetInstance(); h && h->SubMng()) {
    h->SubMng()->HandlerMsgFromDown(&msg);
  }
}

int AccessTakeHandOver(const CMessage* msg, uint32_t& srcId, uint32_t& srcNode, CMtMsg& decoded) {
  if (!msg || !msg->content || msg->length <= kHandOverHead) return 0;
  std::memcpy(&srcId, msg->content, sizeof(srcId));
  std::memcpy(&srcNode, msg->content + sizeof(srcId), sizeof(srcNode));
  const uint8_t* envelope = msg->content + kHandOverHead;
  const auto len = static_cast<uint16_t>(msg->length - kHandOverHead);
  return AccessEnvelopeIsWhole(envelope, len) && decoded.Decode(envelope, len) ? 1 : 0;
}

void MtAccessSetBusiSecOverride(int mode) { g_nBusiSecOverride.store(mode < 0 ? -1 : (mode ? 1 : 0)); }

bool MtAccessIsBusiSec() {
  const int mode = g_nBusiSecOverride.load();
  return mode < 0 ? MtIsBusiSecMt() : mode == 1;
}

// ---------------------------------------------------------------- shell

int mtaccesshelp() {
  mtPrintf("mtaccessver():print mtaccess version\n");
  mtPrintf("mtshowsdk(): print all connected sdk info\n");
  mtPrintf("mtshowsub():print access sub msg tab\n");
  mtPrintf("mtshowloginfo():print user login info\n");
  mtPrintf("mtshowalluser():print all user info\n");
  mtPrintf("adduser( char* pcUserName, char *pcPassword, u8 byActor )add user\n");
  mtPrintf("deluser( u32 dwGuid )delete user\n");
  mtPrintf("mtshowsm4key():printf sm4 key\n");
  return 0;
}

int mtaccessver() {
  mtPrintf("version:  compile time: %s:%s\n", __DATE__, __TIME__);
  return 0;
}

// The tables belong to the gateway's task, which prints the dumps (the
// shell's task only asks for them).
int mtshowsdk() { return MtShellDump("mtshowsdk", MT_ACCESS_IID, CMtAccessMsgHandler::kDumpSdk); }

int mtshowsub() { return MtShellDump("mtshowsub", MT_ACCESS_IID, CMtAccessMsgHandler::kDumpSub); }

int mtshowloginfo() { return MtShellDump("mtshowloginfo", MT_ACCESS_IID, CMtAccessMsgHandler::kDumpLogInfo); }

int mtshowsm4key() { return MtShellDump("mtshowsm4key", MT_ACCESS_IID, CMtAccessMsgHandler::kDumpSm4Key); }

int mtshowalluser() { return 0; }

// Both requests are addressed to the gateway's own instance, which is never a
// session: they reach no one (and so never touch the gateway's buffers from
// the shell's task).
int adduser(const char* pcUserName, const char* pcPassword, uint8_t byActor) {
  if (!pcUserName || !pcPassword) return 0;
  mt::TMultiUserFullInfo users;
  auto* user = users.add_multi_user_info();
  user->set_user_name(pcUserName);
  char digest[33] = {};
  mtMd5HexStr(reinterpret_cast<const uint8_t*>(pcPassword), static_cast<uint32_t>(std::strlen(pcPassword)), digest);
  user->set_password(digest);
  user->set_actor(1);
  (void)byActor;
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_MTCAddUser_Req);
  req.AddBody(users);
  MT_LOG_INFO(kMdlAccess, "[adduser]user %s: no session at the gateway's own instance, not sent", pcUserName);
  return 0;
}

int deluser(uint32_t dwGuid) {
  mt::TMultiU32 guids;
  guids.add_values(dwGuid);
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_BLL_MTCDUser_Req);
  req.AddBody(guids);
  MT_LOG_INFO(kMdlAccess, "[deluser]guid %u: no session at the gateway's own instance, not sent", dwGuid);
  return 0;
}
