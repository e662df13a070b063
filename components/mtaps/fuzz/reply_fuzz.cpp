// The address server's answers as the client handles them: platform
// information, normal and digest login (with the server lists and the digest
// challenge of a 401) and keep-alive, each as its response callback gets it
// (status, header block, body), through ApsHandleReply.
//
// The platform and the data store come up once; the login objects are the
// client's own, but every request they start is taken as queued and never
// leaves the process, so no address of an answer is ever contacted. What
// the handling posts to the client itself (the attempt's result, a change
// of address server, the next attempt) is handled after it, in order, as
// the client's task would; posts to the bus go nowhere.
//
// Input: byte 0 picks the kind (bits 0-1) and the request's state: bit 2 a
// context came back, bit 3 it was the digest request with credentials, bit 4
// the address was configured as an IP, bit 5 a stale challenge was answered
// already, bit 6 the supplied list of an earlier answer is kept, bit 7 the
// business platform (digest login). Byte 1: the HTTP status (low 4 bits, from
// the table below), whether what the client posts to itself is handled too
// (bit 4; without it the input runs faster), and a transfer error (bit 7). Bytes 2-3: the header
// block's length (little end first, cut to what follows). Then the header
// block, then the body.

#include <google/protobuf/stubs/logging.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "mtabstractinstance/mtlifecycle.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapshttpadp.h"
#include "mtapskeepalive.h"
#include "mtapslogindigest.h"
#include "mtapsloginbase.h"
#include "mtapsloginnormal.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/app.h"
#include "zur/post.h"
#include "zurtest/quiet_output.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtaps" application
// handles what the callbacks post (the smaller of its task and the network
// thread).
MT_FUZZ_TASK_STACK(MtAppRow(kMtApsApp).stackSize);

namespace {

// What the target needs could not be brought up: no input would mean anything.
[[noreturn]] void SetUpFailed(const char* what) {
  std::fprintf(stderr, "%s: %s\n", "reply_fuzz", what);
  std::abort();
}

constexpr uint32_t kFuzzCodes[16] = {200, 200, 200, 200, 401, 401, 405, 0, 500, 404, 302, 204, 403, 503, 200, 401};

// A login object of the client whose requests never reach the network: each
// counts as queued, and its answer never comes.
template <class Base>
class OfflineLogin : public Base {
 public:
  using Base::Base;
  int SendRequest(const std::string&, const std::string&, int, ApsHttpCallback, const TApsReqContext*,
                  const t_wbDigestAuth*) override {
    return 0;
  }
};

// The client's own mailbox (application 148, instance 1): what the
// handling posts to itself is kept here until the fuzzing thread takes it.
constexpr uint16_t kFuzzMarkEvent = 29990;  // posted behind the client's own posts
constexpr int kFuzzMaxFollowUps = 256;      // the client posting to itself without end is a fault

std::mutex g_selfMu;
std::condition_variable g_selfCv;
std::deque<std::string> g_selfPosted;
bool g_selfMarked = false;

class SelfMailbox : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg == nullptr) return;
    std::lock_guard<std::mutex> lock(g_selfMu);
    if (msg->event == EV_MTMSG) {
      g_selfPosted.emplace_back(reinterpret_cast<const char*>(msg->content), msg->length);
    } else if (msg->event == kFuzzMarkEvent) {
      g_selfMarked = true;
      g_selfCv.notify_all();
    }
  }
};
zTemplate<SelfMailbox, 1> g_selfApp;

// What the client has posted to itself so far, oldest first.
std::deque<std::string> TakeSelfPosted() {
  {
    std::lock_guard<std::mutex> lock(g_selfMu);
    g_selfMarked = false;
  }
  if (ZurPost(kMtApsInsId, kFuzzMarkEvent, nullptr, 0, 0, 0, 0, 1000) != 0) return {};
  std::unique_lock<std::mutex> lock(g_selfMu);
  g_selfCv.wait(lock, [] { return g_selfMarked; });
  std::deque<std::string> posted;
  posted.swap(g_selfPosted);
  return posted;
}

struct FuzzClient {
  OfflineLogin<CMtApsLoginBase>* main = nullptr;
  OfflineLogin<CMtApsLoginDigest>* digest = nullptr;
};
FuzzClient g_client;

void WriteKey(const char* key, const google::protobuf::Message& record) { (void)ApsDscStore(key, record); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // WARN and ERROR lines go to standard output: none per input.
  zurtest::SendStandardOutputAway();
  if (MtEnsurePlatform("MDL_MTAPS", "reply_fuzz") != 1) SetUpFailed("no platform");
  // Registered, so that every line is formatted as in the client.
  mtLogRegModule("MDL_MTAPS", "mtaps", 0);
  // Nor the protobuf library's notes (a text that is not UTF-8) on standard error.
  google::protobuf::SetLogHandler(nullptr);
  if (MtStartApp(&g_selfApp, "mtaps", kMtApsAppId, 80, 1024, 409600, 0) != 1) SetUpFailed("no mailbox");
  uint16_t port = 0;
  if (InitDSS(&port, nullptr) != 1) SetUpFailed("no data store");
  InitMtDsc(port);

  mt::TTerminalInfo terminal;
  terminal.set_model(mt::emOrbWindows);
  WriteKey("emMt_Rt_TerlInfo", terminal);
  // The configured address server (the answers' lists may name another).
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  mt::TMtAPSSvr* entry = list.add_srv_addr_list();
  entry->set_addr_type(mt::emSrvAddrTypeDefault);
  entry->set_aps_login_ip(0x0100007Fu);  // 127.0.0.1
  entry->set_is_ip_svr(true);
  WriteKey("emMt_Cfg_APSList", list);
  mt::TMtApsLoginParam login;
  login.set_username("alice");
  login.set_password("pw");
  WriteKey("emMt_Cfg_ApsLoginParam", login);
  mt::TMtAPSSvrAddr cur;
  cur.set_aps_login_ip(0x0100007Fu);
  cur.set_aps_login_port(1);
  WriteKey("emMt_Rt_CurAPS", cur);

  // The main login object as CMtApsLoginBase::Init makes it, with offline
  // variants.
  g_client.main = new OfflineLogin<CMtApsLoginBase>(nullptr);
  auto* normal = new OfflineLogin<CMtApsLoginNormal>(nullptr);
  normal->BuildMsgMap();
  g_client.digest = new OfflineLogin<CMtApsLoginDigest>(nullptr);
  g_client.digest->BuildMsgMap();
  auto* keepAlive = new CMtApsKeepAlive(nullptr, g_client.main);
  keepAlive->BuildMsgMap();
  g_client.main->m_pcLoginNormal = normal;
  g_client.main->m_pcLoginDigest = g_client.digest;
  g_client.main->m_pcKeepAlive = keepAlive;
  g_client.main->CMtApsLoginBase::BuildMsgMap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || g_client.main == nullptr) return 0;
  const uint8_t flags = data[0];
  const auto kind = static_cast<EApsReplyKind>(flags & 3u);
  const uint32_t code = kFuzzCodes[data[1] & 15u];
  const int error = (data[1] & 0x80u) != 0 ? 1 : 0;
  size_t headerLen = static_cast<size_t>(data[2]) | (static_cast<size_t>(data[3]) << 8);
  const char* rest = reinterpret_cast<const char*>(data + 4);
  const size_t restLen = size - 4;
  if (headerLen > restLen) headerLen = restLen;

  // Every answer meets the same client: a login of the configured address
  // under way, no answer taken yet.
  CMtApsLoginBase::ResetStatics();
  CMtApsLoginBase* main = g_client.main;
  main->m_bStartLogin = 1;
  main->m_bUseHttp = 0;
  main->m_dwRetryCount = 0;
  main->m_bLoginFailReported = 0;
  main->m_dwFastIpLeft = 0;
  CMtApsLoginBase::m_bBussMt = (flags & 0x80u) != 0;
  CMtApsLoginBase::m_emPlatform = (flags & 0x80u) != 0 ? mt::emBUSS_PLATFORM : mt::emCOMM_PLATFORM;
  mt::TMtAPSSvr head;
  head.set_addr_type(mt::emSrvAddrTypeDefault);
  head.set_aps_login_ip(0x0100007Fu);
  head.set_is_ip_svr(true);
  CMtApsLoginBase::m_queApsLogin.push_back(head);
  CMtApsLoginDigest* digest = g_client.digest;
  digest->m_bHasCheckApsServerAuth = (flags & 0x08u) != 0 ? 1 : 0;
  digest->m_dwStaleRetries = (flags & 0x20u) != 0 ? 1 : 0;
  digest->m_dwDigestNc = 0;
  if ((flags & 0x40u) == 0) {
    (void)mtDscSet("emMt_Rt_APS", nullptr, 0);  // no supplied list
  }

  TApsReqContext context;
  context.req_sqn = 1;
  context.is_ip_svr = (flags & 0x10u) != 0 ? 1 : 0;
  context.request_state = (flags & 0x08u) != 0 ? kApsRequestStart : 0;
  (void)TakeSelfPosted();  // nothing left from the input before
  (void)ApsHandleReply(main, kind, error, code, rest + headerLen, static_cast<uint32_t>(restLen - headerLen), rest,
                       static_cast<uint32_t>(headerLen), (flags & 0x04u) != 0 ? &context : nullptr);
  if ((data[1] & 0x10u) == 0) return 0;
  int followUps = 0;
  for (std::deque<std::string> posted = TakeSelfPosted(); !posted.empty(); posted = TakeSelfPosted()) {
    for (const std::string& bytes : posted) {
      if (++followUps > kFuzzMaxFollowUps) __builtin_trap();
      CMtMsg msg;
      (void)msg.Decode(bytes.data(), static_cast<uint16_t>(bytes.size()));
      (void)main->HandleMsg(&msg, kMtApsInsId, 0);
    }
  }
  return 0;
}
