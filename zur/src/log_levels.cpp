// Log levels and trace flags: application 0 stands for the global values.

#include <atomic>

#include "log_internal.h"
#include "zur/app.h"
#include "zur/log.h"

namespace {

constexpr uint16_t kMaxAppId = 4096;

// Plain on/off switches holding 0 or 1. They are separate from the trace flags, so SetAllTrc
// leaves them as they are.
std::atomic<uint32_t> g_send_trc{0};
std::atomic<uint32_t> g_rcv_trc{0};

}  // namespace

void ZurSetFileLogLevel(uint16_t app, uint8_t level) {
  if (app == 0) {
    zurlog::SetGlobFileLevel(level);
    return;
  }
  if (app > kMaxAppId) return;
  CAppRef ref(app);
  // SetLogLevel takes the file and the screen level together, so the current screen level is read
  // and passed back unchanged. An id without an application is ignored.
  if (ref) ref->SetLogLevel(level, ref->GetScrnLogLevel());
}

void ZurSetScrnLogLevel(uint16_t app, uint8_t level) {
  if (app == 0) {
    zurlog::SetGlobScrnLevel(level);
    return;
  }
  if (app > kMaxAppId) return;
  CAppRef ref(app);
  // Mirror of the file setter: the new value goes second and the file level is passed back.
  if (ref) ref->SetLogLevel(ref->GetFileLogLevel(), level);
}

// Each half checks the id itself, so application 0 changes both global levels and an id above 4096
// changes nothing.
void ZurSetLogLevel(uint16_t app, uint8_t fileLevel, uint8_t screenLevel) {
  ZurSetFileLogLevel(app, fileLevel);
  ZurSetScrnLogLevel(app, screenLevel);
}

void ZurSetFileTrcFlag(uint16_t app, uint16_t flags) {
  if (app == 0) {
    // The global flags are also set as a pair, file first, so the screen half is read back to
    // survive the call.
    AppPool::SetGlobalTrcFlag(flags, AppPool::GetGlobalScrnTrcFlag());
    return;
  }
  if (app > kMaxAppId) return;
  CAppRef ref(app);
  if (ref) ref->SetTrcFlag(flags, ref->GetScrnTrcFlag());
}

void ZurSetScrnTrcFlag(uint16_t app, uint16_t flags) {
  if (app == 0) {
    AppPool::SetGlobalTrcFlag(AppPool::GetGlobalFileTrcFlag(), flags);
    return;
  }
  if (app > kMaxAppId) return;
  CAppRef ref(app);
  if (ref) ref->SetTrcFlag(ref->GetFileTrcFlag(), flags);
}

void ZurSetTrcFlag(uint16_t app, uint16_t fileTrc, uint16_t screenTrc) {
  ZurSetFileTrcFlag(app, fileTrc);
  ZurSetScrnTrcFlag(app, screenTrc);
}

// Sets the global pair first, then visits ids 1 to 4096 and skips those without an application.
// File and screen receive the same flags, replacing whatever was set individually before.
static void SetAllTrc(uint16_t flags) {
  AppPool::SetGlobalTrcFlag(flags, flags);
  for (uint32_t app = 1; app <= kMaxAppId; ++app) {
    CAppRef ref(static_cast<uint16_t>(app));
    if (ref) ref->SetTrcFlag(flags, flags);
  }
}

void ZurTrcAllOn() { SetAllTrc(7); }
void ZurTrcAllOff() { SetAllTrc(0); }

void ZurSendTrcOn() { g_send_trc.store(1); }
void ZurSendTrcOff() { g_send_trc.store(0); }
void ZurRcvTrcOn() { g_rcv_trc.store(1); }
void ZurRcvTrcOff() { g_rcv_trc.store(0); }
uint32_t ZurGetSendTrc() { return g_send_trc.load(); }
uint32_t ZurGetRcvTrc() { return g_rcv_trc.load(); }
