// Debug-shell dumps: the shell command posts EV_MTINS_DUMP to the owning
// instance; the handler's dump table runs the dump on the application's task.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/post.h"

namespace {

std::atomic<MtDumpHook> g_dumpHook{nullptr};

void CopyText(char* dst, size_t size, const char* src) {
  if (src == nullptr) return;
  std::snprintf(dst, size, "%s", src);
}

}  // namespace

void MtSetDumpHook(MtDumpHook hook) { g_dumpHook.store(hook, std::memory_order_release); }

int MtShellDump(const char* command, uint32_t dstId, uint32_t dumpId, uint32_t arg1, uint32_t arg2,
                const char* text) {
  TMtDumpReq req;
  req.dumpId = dumpId;
  req.arg1 = arg1;
  req.arg2 = arg2;
  CopyText(req.text, sizeof req.text, text);
  CopyText(req.command, sizeof req.command, command);
  const uint16_t appId = ZurGetAppID(dstId);
  bool posted = false;
  if (CAppRef(appId)) {
    posted = ZurPost(dstId, EV_MTINS_DUMP, &req, sizeof req, 0, 0, 0, MT_POST_TIMEOUT_MS) == 0;
  }
  if (!posted) ZurPrintf(1, 0, "[%s]application %d is not running\n", req.command, static_cast<int>(appId));
  return 0;
}

namespace {

struct TMtDetachedPost {
  uint32_t dstId;
  uint16_t event;
  std::vector<uint8_t> content;
};

void MtDetachedPostTask(void* param) {
  std::unique_ptr<TMtDetachedPost> post(static_cast<TMtDetachedPost*>(param));
  const uint16_t len = static_cast<uint16_t>(post->content.size());
  (void)ZurPost(post->dstId, post->event, len != 0 ? post->content.data() : nullptr, len, 0, 0, 0,
                MT_POST_TIMEOUT_MS);
}

}  // namespace

int MtPostDetached(uint32_t dstId, uint16_t event, const void* content, uint16_t len) {
  auto post = std::make_unique<TMtDetachedPost>();
  post->dstId = dstId;
  post->event = event;
  if (content != nullptr && len != 0) {
    const auto* bytes = static_cast<const uint8_t*>(content);
    post->content.assign(bytes, bytes + len);
  }
  if (ZurTaskCreate(&MtDetachedPostTask, "tMtDetachPost", 80, 0, post.get(), 0, nullptr) == 0) return 0;
  (void)post.release();  // the task owns it now
  return 1;
}

int CAbstractMsgHandler::HandleDump(const CMessage* msg) {
  // Only this process's shell asks for dumps.
  if (msg == nullptr || msg->srcnode != 0 || msg->content == nullptr || msg->length != sizeof(TMtDumpReq)) return 0;
  TMtDumpReq req;
  std::memcpy(&req, msg->content, sizeof req);
  req.text[sizeof req.text - 1] = '\0';
  req.command[sizeof req.command - 1] = '\0';
  const auto it = m_mapDumpHandlers.find(req.dumpId);
  if (it == m_mapDumpHandlers.end()) return 0;
  (this->*(it->second))(req);
  if (MtDumpHook hook = g_dumpHook.load(std::memory_order_acquire)) hook(msg->dstid, req.dumpId);
  return 1;
}

void CAbstractIns::NoteDumpNotRunning(const CMessage* msg) const {
  if (msg->srcnode != 0 || msg->content == nullptr || msg->length != sizeof(TMtDumpReq)) return;
  TMtDumpReq req;
  std::memcpy(&req, msg->content, sizeof req);
  req.command[sizeof req.command - 1] = '\0';
  ZurPrintf(1, 0, "[%s]application %d is not running\n", req.command, static_cast<int>(GetAppID()));
}
