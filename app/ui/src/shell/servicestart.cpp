// The watch over the stack's start (see servicestart.h).

#include "shell/servicestart.h"

#include <exception>

#include "mtc/ctrl/mtentityctrl.h"

namespace orbui {

// Wraps a ServiceHost so that the first failure of the start is kept as text for failure(). Start
// calls run through step(), which notes an exception and throws it on. With readOwnerReport_ set,
// the adapter owner's own records are checked as well, since a step can fail there without
// throwing. The stop calls are passed on unwatched.
std::optional<std::string> startReportFailure(const std::vector<mtc::ctrl::StartStep>& report) {
  bool sessionLogin = false;
  for (const mtc::ctrl::StartStep& s : report) {
    const bool isLogin = s.name == "session 1 login";
    // Set before the ok check, so a refused login is reported with its code and not as "no
    // result".
    if (isLogin) sessionLogin = true;
    // A session's loss is its end, not a failed step.
    if (s.name.size() > 5 && s.name.compare(s.name.size() - 5, 5, " loss") == 0) continue;
    if (!s.ok) return s.name + " failed (code " + std::to_string(s.code) + ")";
  }
  if (!sessionLogin) return std::string("session 1 login: no result");
  return std::nullopt;
}

WatchedServiceHost::WatchedServiceHost(std::shared_ptr<orb::ServiceHost> inner, bool readOwnerReport)
    : inner_(std::move(inner)), readOwnerReport_(readOwnerReport) {}

// The return type follows the callable, so one wrapper serves both the void steps and the bool of
// startMediaBridge().
template <class F>
auto WatchedServiceHost::step(const char* name, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    noteFailure(std::string(name) + " failed: " + e.what());
    throw;
  } catch (...) {
    noteFailure(std::string(name) + " failed");
    throw;
  }
}

void WatchedServiceHost::mtStart(const TTerminalInfo_Api& record) {
  step("MtStart", [&] { inner_->mtStart(record); });
  if (!readOwnerReport_) return;
  // A null owner is passed over here; createApiInstances() is where it counts as a failure.
  if (CMtEntityCtrl* owner = MtEntityPtr()) {
    if (std::unique_ptr<mtc::ctrl::StartStep> failed = owner->FailedStep()) {
      noteFailure(failed->name + " failed (code " + std::to_string(failed->code) + ")");
    }
  }
}

void WatchedServiceHost::createApiInstances() {
  step("CreateApiInstances", [&] { inner_->createApiInstances(); });
  if (!readOwnerReport_) return;
  CMtEntityCtrl* owner = MtEntityPtr();
  if (owner == nullptr) {
    noteFailure("CreateApiInstances failed: no adapter owner");
    return;
  }
  if (std::optional<std::string> failed = startReportFailure(owner->StartReport())) noteFailure(*failed);
}

bool WatchedServiceHost::startMediaBridge(const std::string& baseDir, const std::string& logDir) {
  const bool ok = step("MtRtcMpStart", [&] { return inner_->startMediaBridge(baseDir, logDir); });
  // Reached only when the inner call returned false; a throw was already noted by step().
  if (!ok) noteFailure("MtRtcMpStart failed: the media bridge did not start");
  return ok;
}

void WatchedServiceHost::stopMediaBridge() { inner_->stopMediaBridge(); }

void WatchedServiceHost::mtStop() { inner_->mtStop(); }

void WatchedServiceHost::noteFailure(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  // The first text wins, so later failures that follow from it do not hide the cause.
  if (!failure_) failure_ = text;
}

// Returns a copy made under the lock, so it can be polled while another thread runs the start.
std::optional<std::string> WatchedServiceHost::failure() const {
  std::lock_guard<std::mutex> g(lock_);
  return failure_;
}

}  // namespace orbui
