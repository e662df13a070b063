// CMtImMsgFileShareHandler: file sends to the devices of a contact, offline
// files, room pictures, the answers to an offer, and the client's
// file-share steps turned into the bus notifications. Runs on the im task
// only: the send groups and the held offline completion need no lock.

#include "im_fileshare_handler.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>
#include <string_view>

#include "im_common.h"
#include "im_login_handler.h"
#include "im_scalars.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace {

constexpr uint32_t kFsResourceMax = 128;  // entries of the resource table
constexpr size_t kFsPathMost = 1024;      // characters of a request path taken
constexpr size_t kFsFolderBuf = 1025;
constexpr size_t kFsRoomTextBuf = 257;    // room JID text and picture id, with the terminator
constexpr uint64_t kFsImageSide = 32767;  // width and height an image is described with

// File types of a request.
constexpr uint32_t kFsTypeFolder = 0;
constexpr uint32_t kFsTypeFile = 1;
constexpr uint32_t kFsTypePicture = 2;

// File-share steps (body 0 of Ev_MT_ImHandleFileShare_Ntf).
enum : uint32_t { kFsOffer = 0, kFsStart = 1, kFsComplete = 2, kFsCancel = 3, kFsFailure = 4, kFsProgress = 5 };

constexpr const char* kFsStepNames[] = {
    ev::Ev_MT_ImFileShareOffer_Ntf,  ev::Ev_MT_ImFileShareStart_Ntf,   ev::Ev_MT_ImFileShareComplete_Ntf,
    ev::Ev_MT_ImFileShareCancel_Ntf, ev::Ev_MT_ImFileShareFailure_Ntf, ev::Ev_MT_ImFileShareProgress_Ntf,
};

// The devices that take files and folders (terminal types 1, 2, 3, 5, 6).
constexpr std::string_view kFsFileTags[] = {"lk", "np", "nk", "npi", "nka"};

bool FsIsFileCapable(const char* resource, size_t width) {
  const std::string_view name(resource, strnlen(resource, width));
  return std::find(std::begin(kFsFileTags), std::end(kFsFileTags), name) != std::end(kFsFileTags);
}

// The share description's single entry; false (nothing changed) when it
// holds its entry already.
bool FsAddEntry(TFileShareManifest* m, uint32_t kind, const std::string& name, uint64_t size, uint64_t width,
                uint64_t height) {
  if (m->dwCount != 0) return false;
  m->entry.dwKind = kind;
  std::memset(m->entry.szName, 0, sizeof m->entry.szName);
  std::memcpy(m->entry.szName, name.data(), std::min<size_t>(name.size(), 255));  // 256 bytes of name
  m->entry.dwSize = size;
  m->entry.dwWidth = width;
  m->entry.dwHeight = height;
  m->dwCount = 1;
  return true;
}
bool FsAddFile(TFileShareManifest* m, const std::string& name, uint64_t size) {
  return FsAddEntry(m, 0, name, size, 0, 0);
}
bool FsAddImage(TFileShareManifest* m, const std::string& name, uint64_t size, uint64_t width, uint64_t height) {
  return FsAddEntry(m, 1, name, size, width, height);
}
bool FsAddFolder(TFileShareManifest* m, const std::string& name, uint64_t size) {
  return FsAddEntry(m, 2, name, size, 0, 0);
}

void FsCopyText(char* field, size_t size, std::string_view text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

void* FsPtr(uint64_t handle) { return reinterpret_cast<void*>(static_cast<uintptr_t>(handle)); }
uint64_t FsU64(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

int FsSlotOf(const TFileManager& group, uint64_t session) {
  for (uint32_t i = 0; i < kImFileManagerSlots; ++i) {
    if (group.ahSession[i] == session) return static_cast<int>(i);
  }
  return -1;
}

bool FsGroupEmpty(const TFileManager& group) {
  return std::all_of(std::begin(group.ahSession), std::end(group.ahSession), [](uint64_t s) { return s == 0; });
}

// The session out of the group, later slots moving down one place.
void FsRemoveSession(TFileManager* group, int slot) {
  if (slot < 0) return;
  for (uint32_t i = static_cast<uint32_t>(slot); i + 1 < kImFileManagerSlots; ++i) {
    group->ahSession[i] = group->ahSession[i + 1];
  }
  group->ahSession[kImFileManagerSlots - 1] = 0;
}

void FsDropped(const char* where) {
  MT_LOG_WARN(kImModule, "[CMtImMsgFileShareHandler::%s] bodies missing or of another type, dropped", where);
}

uint32_t FsCreateSession(void* client, void** session, const TJidRecord* peer, const TFileShareManifest* manifest,
                         const char* folder) {
  return LibJingleEx::CreateSession(client, session, peer, manifest, folder);
}
uint32_t FsCancelSession(void* session, uint32_t hasReceived) { return LibJingleEx::CancelSession(session, hasReceived); }

CMtImMsgFileShareHandler::TSessionCalls g_tFsCalls = {&FsCreateSession, &FsCancelSession};

bool FsNotFromSelf(const char* where, uint32_t srcId, uint32_t srcNode) {
  if (ImFromSelf(srcId, srcNode)) return false;
  MT_LOG_WARN(kImModule, "[CMtImMsgFileShareHandler::%s] not from im (0x%x), dropped", where, srcId);
  return true;
}

}  // namespace

const TMtMsgRoute<CMtImMsgFileShareHandler> CMtImMsgFileShareHandler::kRoutes[] = {
    {ev::Ev_MT_ImSendFile_Req, &CMtImMsgFileShareHandler::OnQueryFileShare},
    {ev::Ev_MT_ImAcceptFile_Req, &CMtImMsgFileShareHandler::OnQueryAcceptFile},
    {ev::Ev_MT_ImCancelFile_Req, &CMtImMsgFileShareHandler::OnQueryCancelFile},
    {ev::Ev_MT_ImSetFileSavePath_Req, &CMtImMsgFileShareHandler::OnQuerySetFileSavePath},
    {ev::Ev_MT_ImSendGroupChatFile_Req, &CMtImMsgFileShareHandler::OnQueryGroupChatFileShare},
    {ev::Ev_MT_ImSetFileTransferBitRate_Req, &CMtImMsgFileShareHandler::OnQuerySetFileTransferBitRate},
    {ev::Ev_MT_ImHandleFileShare_Ntf, &CMtImMsgFileShareHandler::OnHandleFileShareNtf},
    {ev::Ev_MT_ImHandleOfflineFileShare_Ntf, &CMtImMsgFileShareHandler::OnHandleOfflineFileShareNtf},
    {ev::Ev_MT_Inner_ImNotifyOfflineFileMsgOverflow_Ntf, &CMtImMsgFileShareHandler::OnImNotifyOfflineFileMsgOverflowNtf},
};

const TMtTimerRoute<CMtImMsgFileShareHandler> CMtImMsgFileShareHandler::kTimers[] = {
    {kImTimerOfflineFileComplete, &CMtImMsgFileShareHandler::OnTimerOfflineFileComplete},
};

CMtImMsgFileShareHandler::CMtImMsgFileShareHandler(CInstance* owner) : CMtImAbstractHandler(owner) {
  (void)RegRoutes(kRoutes, kTimers);
}

CMtImMsgFileShareHandler::~CMtImMsgFileShareHandler() {
  m_vecFileManager.clear();
  m_strOfflineFileMsg.clear();
}

void CMtImMsgFileShareHandler::SubscribeMsg() {
  // The three file-share notices come from im itself (the relay posts them
  // to im's instance) and are not subscribed on the bus.
  static constexpr std::string_view kNames[] = {
      ev::Ev_MT_ImSendFile_Req,          ev::Ev_MT_ImAcceptFile_Req,
      ev::Ev_MT_ImCancelFile_Req,        ev::Ev_MT_ImSetFileSavePath_Req,
      ev::Ev_MT_ImSendGroupChatFile_Req, ev::Ev_MT_ImSetFileTransferBitRate_Req,
  };
  SubscribeNames("CMtImMsgFileShareHandler", kNames, std::size(kNames));
}

void CMtImMsgFileShareHandler::SetSessionCallsForTest(const TSessionCalls* calls) {
  g_tFsCalls = calls != nullptr ? *calls : TSessionCalls{&FsCreateSession, &FsCancelSession};
}

const TFileManager* CMtImMsgFileShareHandler::FindGroup(uint64_t handle) const {
  for (const auto& group : m_vecFileManager) {
    if (HandleOf(group.get()) == handle) return group.get();
  }
  return nullptr;
}

void CMtImMsgFileShareHandler::FreeGroup(TFileManager* group) {
  auto it = std::find_if(m_vecFileManager.begin(), m_vecFileManager.end(),
                         [group](const std::unique_ptr<TFileManager>& g) { return g.get() == group; });
  if (it != m_vecFileManager.end()) m_vecFileManager.erase(it);
}

// ---------------------------------------------------------------- send

uint32_t CMtImMsgFileShareHandler::OnQueryFileShare(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* handleBody = msg->GetBody<mt::TU32>(0);
  const auto* req = msg->GetBody<mt::TImFileShareReq>(1);
  if (handleBody == nullptr || req == nullptr) {
    FsDropped("OnQueryFileShare");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImSendFile_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // A path that names nothing would be offered under an empty name.
  const std::string& path = req->filepath();
  if (path.empty() || path.back() == '/') {
    ReplyResult(ev::Ev_MT_ImSendFile_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  void* client = CMtImMsgLoginHandler::ClientOf(handle);
  TJidRecord jid = {};
  (void)ImJidFromText(req->destno(), &jid);
  auto resources = std::make_unique<TFriendResource[]>(kFsResourceMax);
  std::memset(resources.get(), 0, sizeof(TFriendResource) * kFsResourceMax);
  uint32_t count = kFsResourceMax;
  TFriendResource* found = nullptr;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetFriendAllInfo()");
    found = LibJingleEx::GetFriendAllInfo(client, &jid, resources.get(), &count);
  }
  if (found == nullptr) {
    MT_LOG_ERROR(kImModule, "[CMtImMsgFileShareHandler::OnQueryFileShare] emErrSubModIm_err_peer_not_online");
    ReplyResult(ev::Ev_MT_ImSendFile_Rsp, kImErrPeerNotOnline, *msg);
    return 1;
  }
  count = std::min(count, kFsResourceMax);
  if (count != 0) {
    SendToDevices(*msg, handle, client, &jid, resources.get(), count);
    return 1;
  }
  // No device online: an offline file; its handle is the client's.
  void* offline = nullptr;
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendOfflineFile()");
    res = LibJingleEx::SendOfflineFile(req->destno().c_str(), path.c_str(), req->filesize(), &offline);
  }
  if (res != 0) {
    MT_LOG_ERROR(kImModule, "[CMtImMsgFileShareHandler::OnQueryFileShare] SendOfflineFile eRet[%d]",
                 static_cast<int>(res));
    ReplyResult(ev::Ev_MT_ImSendFile_Rsp, res, *msg);
    return 1;
  }
  PostSendFileAnswer(*msg, handle, FsU64(offline));
  return 1;
}

void CMtImMsgFileShareHandler::SendToDevices(CMtMsg& msg, uint32_t handle, void* client, const void* jidIn,
                                             const void* resourcesIn, uint32_t count) {
  const auto& req = *msg.GetBody<mt::TImFileShareReq>(1);
  const auto* resources = static_cast<const TFriendResource*>(resourcesIn);
  TJidRecord jid = *static_cast<const TJidRecord*>(jidIn);
  const uint32_t type = req.filetype();
  const bool picture = type == kFsTypePicture;

  const std::string path = req.filepath().substr(0, kFsPathMost);
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char folder[kFsFolderBuf] = {};
  if (slash != std::string::npos) FsCopyText(folder, sizeof folder, std::string_view(path).substr(0, slash));

  TFileShareManifest manifest;
  std::memset(&manifest, 0, sizeof manifest);
  if (type == kFsTypeFolder) {
    (void)FsAddFolder(&manifest, name, req.filesize());
  } else if (type == kFsTypeFile) {
    (void)FsAddFile(&manifest, name, req.filesize());
  } else {
    (void)FsAddImage(&manifest, name, req.filesize(), kFsImageSide, kFsImageSide);
  }
  manifest.dwLocal = req.overwrite() ? 1 : 0;

  auto group = std::make_unique<TFileManager>();
  std::memset(group.get(), 0, sizeof(TFileManager));
  uint32_t made = 0;
  for (uint32_t i = count; i-- > 0 && made < kImFileManagerSlots;) {
    const TFriendResource& r = resources[i];
    if (r.bFileShare == 0) continue;
    if (!picture && !FsIsFileCapable(r.szResource, sizeof r.szResource)) continue;
    const std::string resource(r.szResource, strnlen(r.szResource, sizeof r.szResource));
    if (picture) {
      MT_LOG_INFO(kImModule,
                  "[CMtImMsgFileShareHandler::OnQueryFileShare] picture, bFileShareAbility[%d] ePres[%d] sResource[%s]",
                  static_cast<int>(r.bFileShare), static_cast<int>(r.dwPresence), resource.c_str());
    } else {
      MT_LOG_INFO(kImModule,
                  "[CMtImMsgFileShareHandler::OnQueryFileShare] file, bFileShareAbility[%d] ePres[%d] sResource[%s]",
                  static_cast<int>(r.bFileShare), static_cast<int>(r.dwPresence), resource.c_str());
    }
    FsCopyText(jid.resource, sizeof jid.resource, resource);
    void* session = nullptr;
    uint32_t res = 0;
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CreateSession()");
      res = g_tFsCalls.create(client, &session, &jid, &manifest, folder);
    }
    if (res != 0) {
      // The send stops here: the sessions already offered are withdrawn and
      // the request gets the client's result, once.
      for (uint32_t k = 0; k < made; ++k) {
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CancelSession()");
        (void)g_tFsCalls.cancel(FsPtr(group->ahSession[k]), 0);
      }
      MT_LOG_WARN(kImModule, "[CMtImMsgFileShareHandler::OnQueryFileShare] CreateSession eRet[%d], %u session(s) withdrawn",
                  static_cast<int>(res), made);
      ReplyResult(ev::Ev_MT_ImSendFile_Rsp, res, msg);
      return;
    }
    group->ahSession[made++] = FsU64(session);
    group->bPicture = picture ? 1 : 0;
    if (picture) {
      MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnQueryFileShare] picture, hSession: %lu ",
                  static_cast<unsigned long>(FsU64(session)));
    } else {
      MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnQueryFileShare] file, hSession: %lu ",
                  static_cast<unsigned long>(FsU64(session)));
    }
  }
  if (made == 0) {
    ReplyResult(ev::Ev_MT_ImSendFile_Rsp, kImErrNoDevice, msg);
    return;
  }
  const uint64_t fileManager = HandleOf(group.get());
  PostSendFileAnswer(msg, handle, fileManager);
  m_vecFileManager.push_back(std::move(group));
}

void CMtImMsgFileShareHandler::PostSendFileAnswer(const CMtMsg& req, uint32_t handle, uint64_t fileManager) {
  MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnQueryFileShare] u64FileManager: %lu ",
              static_cast<unsigned long>(fileManager));
  const mt::TU32 code = ImU32(0);
  const mt::TU32 h = ImU32(handle);
  const mt::TU64 fm = ImU64(fileManager);
  CMtMsg rsp = MtMakeMsg(ev::Ev_MT_ImSendFile_Rsp, {&code, &h, &fm, req.GetBody(1)});
  rsp.SetSessionId(req.GetSessionId());
  rsp.SetReqPath(req.GetReqPath());
  (void)ImPostToDispatch(rsp);
}

// ---------------------------------------------------------------- accept, cancel, folder

uint32_t CMtImMsgFileShareHandler::OnQueryAcceptFile(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* handleBody = msg->GetBody<mt::TU32>(0);
  const auto* session = msg->GetBody<mt::TU64>(1);
  const auto* accept = msg->GetBody<mt::TBOOL32>(2);
  const auto* usePath = msg->GetBody<mt::TBOOL32>(3);
  const auto* path = msg->GetBody<mt::TString>(4);
  if (handleBody == nullptr || session == nullptr || accept == nullptr || usePath == nullptr || path == nullptr) {
    FsDropped("OnQueryAcceptFile");
    return 1;
  }
  if (!IsValidHandle(handleBody->value())) {
    ReplyResult(ev::Ev_MT_ImAcceptFile_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t res = 0;
  if (!accept->value()) {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DeclineSession()");
    res = LibJingleEx::DeclineSession(FsPtr(session->value()));
  } else {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::AcceptSession()");
    res = LibJingleEx::AcceptSession(FsPtr(session->value()), usePath->value() ? path->value().c_str() : nullptr);
  }
  ReplyResult(ev::Ev_MT_ImAcceptFile_Rsp, res, *msg);
  return 1;
}

uint32_t CMtImMsgFileShareHandler::OnQueryCancelFile(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* handleBody = msg->GetBody<mt::TU32>(0);
  const auto* target = msg->GetBody<mt::TU64>(1);
  if (handleBody == nullptr || target == nullptr) {
    FsDropped("OnQueryCancelFile");
    return 1;
  }
  if (!IsValidHandle(handleBody->value())) {
    ReplyResult(ev::Ev_MT_ImCancelFile_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const uint64_t given = target->value();
  // The group stays: it goes with the notifications of its sessions.
  for (const auto& group : m_vecFileManager) {
    if (HandleOf(group.get()) != given) continue;
    for (uint32_t i = 0; i < kImFileManagerSlots; ++i) {
      uint32_t res = 0;
      {
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CancelSession()");
        res = g_tFsCalls.cancel(FsPtr(group->ahSession[i]), 0);
      }
      if (res == JINGLE_ERR_NOT_LOGIN) {
        ReplyResult(ev::Ev_MT_ImCancelFile_Rsp, res, *msg);
        return 1;
      }
    }
  }
  // A session of an incoming file (a group handle is no session: 39).
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CancelSession()");
    res = g_tFsCalls.cancel(FsPtr(given), 0);
  }
  ReplyResult(ev::Ev_MT_ImCancelFile_Rsp, res == JINGLE_ERR_NOT_LOGIN ? res : 0, *msg);
  return 1;
}

uint32_t CMtImMsgFileShareHandler::OnQuerySetFileSavePath(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* handleBody = msg->GetBody<mt::TU32>(0);
  const auto* folder = msg->GetBody<mt::TString>(1);
  if (handleBody == nullptr || folder == nullptr) {
    FsDropped("OnQuerySetFileSavePath");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImSetFileSavePath_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetFileSavePath()");
    res = LibJingleEx::SetFileSavePath(CMtImMsgLoginHandler::ClientOf(handle), folder->value().c_str());
  }
  ReplyResult(ev::Ev_MT_ImSetFileSavePath_Rsp, res, *msg);
  return 1;
}

// ---------------------------------------------------------------- room picture, bit rate

uint32_t CMtImMsgFileShareHandler::OnQueryGroupChatFileShare(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kImModule, "==[ CMtImMsgFileShareHandler::OnQueryGroupChatFileShare() begin! ] \n");
  struct Finished {
    ~Finished() { MT_LOG_INFO(kImModule, "==[ CMtImMsgFileShareHandler::OnQueryGroupChatFileShare() finished! ] \n"); }
  } finished;
  const auto* handleBody = msg->GetBody<mt::TU32>(0);
  auto* req = msg->GetMutableBody<mt::TImGroupChatFileShareReq>(1);
  if (handleBody == nullptr || req == nullptr) {
    FsDropped("OnQueryGroupChatFileShare");
    return 1;
  }
  const uint32_t handle = handleBody->value();
  if (!IsValidHandle(handle)) {
    ReplyResult(ev::Ev_MT_ImSendGroupChatFile_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  if (req->filetype() != kFsTypePicture) {
    ReplyResult(ev::Ev_MT_ImSendGroupChatFile_Rsp, kImErrOnlyPictures, *msg);
    return 1;
  }
  void* client = CMtImMsgLoginHandler::ClientOf(handle);
  void* room = nullptr;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetRoomHandle()");
    room = ImGetRoomHandle(client, FsPtr(req->sessionid()), req->roomid().roomid(), nullptr);
  }
  req->set_sessionid(static_cast<uint32_t>(FsU64(room)));
  char roomText[kFsRoomTextBuf] = {};
  char picId[kFsRoomTextBuf] = {};
  FsCopyText(roomText, sizeof roomText, req->roomid().roomid());
  FsCopyText(picId, sizeof picId, req->picsessionid());
  uint32_t res = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendRoomPicture()");
    res = LibJingleEx::SendRoomPicture(roomText, req->filepath().c_str(), req->filesize(), picId, sizeof picId,
                                       req->overwrite() ? 1 : 0);
  }
  if (res == 0) req->set_picsessionid(std::string(picId, strnlen(picId, sizeof picId)));
  ReplyResult(ev::Ev_MT_ImSendGroupChatFile_Rsp, res, *msg);
  return 1;
}

uint32_t CMtImMsgFileShareHandler::OnQuerySetFileTransferBitRate(CMtMsg* msg, uint32_t /*srcId*/,
                                                                 uint32_t /*srcNode*/) {
  const auto* rate = msg->GetBody<mt::TU32>(0);
  if (rate == nullptr) {
    FsDropped("OnQuerySetFileTransferBitRate");
    return 1;
  }
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetFileShareStreamBitRate()");
    LibJingleEx::SetFileShareStreamBitRate(rate->value());
  }
  ReplyOk(ev::Ev_MT_ImSetFileTransferBitRate_Rsp, *msg);
  return 1;
}

// ---------------------------------------------------------------- file-share steps

uint32_t CMtImMsgFileShareHandler::OnHandleFileShareNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (FsNotFromSelf("OnHandleFileShareNtf", srcId, srcNode)) return 1;
  const auto* stepBody = msg->GetBody<mt::TU32>(0);
  const auto* handleBody = msg->GetBody<mt::TU32>(1);
  const auto* sessionBody = msg->GetBody<mt::TU64>(2);
  if (stepBody == nullptr || handleBody == nullptr || sessionBody == nullptr) {
    FsDropped("OnHandleFileShareNtf");
    return 1;
  }
  const uint32_t step = stepBody->value();
  const uint64_t session = sessionBody->value();
  MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleFileShareNtf] file_step:%d, hSession=%lu \n",
              static_cast<int>(step), static_cast<unsigned long>(session));
  if (step >= std::size(kFsStepNames)) return 1;

  TFileManager* group = nullptr;
  for (const auto& g : m_vecFileManager) {
    if (FsSlotOf(*g, session) >= 0) {
      group = g.get();
      break;
    }
  }
  uint64_t second = session;
  if (group != nullptr) {
    MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleFileShareNtf] sendFile, ptNtfType=%u, dwSession=%lu \n",
                step, static_cast<unsigned long>(session));
    second = HandleOf(group);
    if (!GroupStep(step, session, group)) return 1;
  } else {
    MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleFileShareNtf] acceptFile, ptNtfType=%u, tSession=%lu \n",
                step, static_cast<unsigned long>(session));
  }
  CMtMsg out;
  out.SetMsgId(kFsStepNames[step]);
  out.AddBody(*handleBody);
  out.AddBody(ImU64(second));
  for (uint32_t i = 3; i < msg->GetBodyCount(); ++i) out.AddBody(*msg->GetBody(i));
  (void)ImPostToDispatch(out);
  return 1;
}

bool CMtImMsgFileShareHandler::GroupStep(uint32_t step, uint64_t session, TFileManager* group) {
  const int slot = FsSlotOf(*group, session);
  bool post = false;
  switch (step) {
    case kFsOffer:
    case kFsProgress:
      post = slot == 0;
      break;
    case kFsStart:
      if (group->bPicture != 0) {
        post = slot == 0;
        break;
      }
      // The first device to start takes the file: the others are told that
      // it has been received.
      for (uint32_t i = 0; i < kImFileManagerSlots; ++i) {
        const uint64_t other = group->ahSession[i];
        if (other == 0 || other == session) continue;
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::CancelSession()");
        (void)g_tFsCalls.cancel(FsPtr(other), 1);
      }
      std::memset(group->ahSession, 0, sizeof group->ahSession);
      group->ahSession[0] = session;
      post = true;
      break;
    case kFsComplete:
      if (slot == 0) {
        MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleFileShareNtf] file_complete hSession=%lu \n",
                    static_cast<unsigned long>(session));
        FreeGroup(group);
        post = true;
      }
      break;
    case kFsCancel:
    case kFsFailure:
      FsRemoveSession(group, slot);
      if (FsGroupEmpty(*group)) {
        FreeGroup(group);
        post = true;
      } else if (step == kFsCancel) {
        MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleFileShareNtf] has session not release! \n");
      }
      break;
    default:
      break;
  }
  if (!post && slot != 0) {
    MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleFileShareNtf] hSession=%lu \n",
                static_cast<unsigned long>(session));
  }
  return post;
}

// ---------------------------------------------------------------- offline completions

uint32_t CMtImMsgFileShareHandler::OnHandleOfflineFileShareNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (FsNotFromSelf("OnHandleOfflineFileShareNtf", srcId, srcNode)) return 1;
  MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleOfflineFileShareNtf] ... ");
  const auto* step = msg->GetBody<mt::TU32>(0);
  const auto* handle = msg->GetBody<mt::TU32>(1);
  const auto* session = msg->GetBody<mt::TU64>(2);
  const auto* path = msg->GetBody<mt::TString>(3);
  // A malformed notice changes nothing (the held completion keeps its time).
  if (step == nullptr || handle == nullptr || session == nullptr || path == nullptr) {
    FsDropped("OnHandleOfflineFileShareNtf");
    return 1;
  }
  KillTimer(kImTimerOfflineFileComplete);
  SetTimer(kImTimerOfflineFileComplete, kImOfflineFileHoldMs);
  if (!m_strOfflineFileMsg.empty()) {
    CMtMsg held;
    if (held.Decode(m_strOfflineFileMsg.data(), static_cast<uint16_t>(m_strOfflineFileMsg.size())) &&
        !held.GetMsgId().empty()) {
      MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnHandleOfflineFileShareNtf] cMsg is not empty ");
      (void)ImPostToSelf(held);
    }
    m_strOfflineFileMsg.clear();
  }
  CMtMsg completion = MtMakeMsg(ev::Ev_MT_ImHandleFileShare_Ntf, {step, handle, session, path});
  std::string encoded;
  if (completion.Encode(encoded) && encoded.size() <= 0xFFFF) m_strOfflineFileMsg = std::move(encoded);
  return 1;
}

bool CMtImMsgFileShareHandler::RunHeldCompletion() {
  CMtMsg held;
  const bool ok = !m_strOfflineFileMsg.empty() &&
                  held.Decode(m_strOfflineFileMsg.data(), static_cast<uint16_t>(m_strOfflineFileMsg.size()));
  m_strOfflineFileMsg.clear();
  if (!ok) return false;
  (void)OnHandleFileShareNtf(&held, kImInsId, 0);
  return true;
}

int CMtImMsgFileShareHandler::OnTimerOfflineFileComplete(CMessage* /*msg*/) {
  KillTimer(kImTimerOfflineFileComplete);
  MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnTimerOfflineFileComplete] ... ");
  if (!RunHeldCompletion()) {
    MT_LOG_INFO(kImModule, "[CMtImMsgFileShareHandler::OnTimerOfflineFileComplete] cMsg decode is error ");
  }
  return 1;
}

uint32_t CMtImMsgFileShareHandler::OnImNotifyOfflineFileMsgOverflowNtf(CMtMsg* msg, uint32_t srcId,
                                                                       uint32_t srcNode) {
  if (FsNotFromSelf("OnImNotifyOfflineFileMsgOverflowNtf", srcId, srcNode)) return 1;
  KillTimer(kImTimerOfflineFileComplete);
  MT_LOG_INFO(kImModule, "CMtImMsgFileShareHandler::OnImNotifyOfflineFileMsgOverflowNtf");
  // The timer no longer runs: a completion held now goes out at once, so
  // that it is not kept back until some later offline file.
  (void)RunHeldCompletion();
  msg->SetMsgId(ev::Ev_MT_ImNotifyOfflineFileMsgOverflow_Ntf);
  msg->SetSessionId("");
  msg->SetReqPath({});
  (void)ImPostToDispatch(*msg);
  return 1;
}
