#pragma once
// The watch over the stack's start: a ServiceHost that passes every step to
// the real one and notes the first that failed, so that the shell can name it
// and end instead of showing a login page that never answers.
//
//   auto host = std::make_shared<WatchedServiceHost>(std::make_shared<orb::OwnerServiceHost>(), true);
//   orb::AppDelegateModel model(host);
//   ... model.startService(3, "8.0.0.3.4");   (on a worker)
//   if (auto step = host->failure()) ... "<step>" failed ...
//
// A step fails when it throws (the exception goes on to the caller after it
// was noted), when the bridge does not start, or, with the owner's report
// read, when a step of the report failed or session 1 has no login result.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orb/appdelegatemodel.h"

namespace mtc::ctrl {
struct StartStep;
}

namespace orbui {

// The first failure in the adapter owner's start report: a failed step
// ("ZrtMt_VCInit failed (code 5)"), a refused session login ("session 1 login
// failed (code 2)"), or no session login at all ("session 1 login: no
// result"). nullopt when the report is clean.
std::optional<std::string> startReportFailure(const std::vector<mtc::ctrl::StartStep>& report);

class WatchedServiceHost : public orb::ServiceHost {
 public:
  // readOwnerReport: read the adapter owner's report after the steps (the
  // real host); a fake host leaves it off.
  WatchedServiceHost(std::shared_ptr<orb::ServiceHost> inner, bool readOwnerReport);

  void mtStart(const TTerminalInfo_Api& record) override;
  void createApiInstances() override;
  bool startMediaBridge(const std::string& baseDir, const std::string& logDir) override;
  void stopMediaBridge() override;
  void mtStop() override;

  // Notes a failure found outside the steps (the start threw elsewhere).
  void noteFailure(const std::string& text);
  // The first failure: "<step> ..." text; nullopt when the start went well.
  std::optional<std::string> failure() const;

  orb::ServiceHost& inner() { return *inner_; }

 private:
  template <class F>
  auto step(const char* name, F&& f) -> decltype(f());

  std::shared_ptr<orb::ServiceHost> inner_;
  bool readOwnerReport_;
  mutable std::mutex lock_;
  std::optional<std::string> failure_;
};

}  // namespace orbui
