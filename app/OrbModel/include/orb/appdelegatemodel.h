#pragma once
// AppDelegateModel: the model behind the application delegate, one per
// process. It prepares the process (settings file, crash handler, console
// redirect, debug-shell commands, pinyin table, system facts), starts the
// terminal stack in one call and stops it, hands the account's object store
// to the store bases, turns a crash into a report (a file, a mail offered to
// the shell, a record for the device-management agent) and answers the
// agent's log-pack and device-performance requests.
//
//   auto app = std::make_shared<orb::AppDelegateModel>();
//   app->initAppDelegateModel();
//   app->crashMailBlock = [](const std::string& mailto) { ... open it ... };
//   ... on a global queue:  app->startService(3, "8.0.0.3.4");
//   ... at the end:         app->stopService(); app->clearAppDelegateModel();
//
// The start goes through the adapter owner (MtEntityPtr()); what it does to
// the running system besides the adapters' requests (the stack, the client
// API with its session, the media bridge's child process, the stack's stop)
// is a ServiceHost: by default the real ones (OwnerServiceHost), in tests one
// that records the calls.
//
// Threads: startService and stopService run on the caller's thread (the
// shell calls startService from a global queue). The agent handlers and the
// data-store re-initialisation run on the model's serial queue, and the
// callbacks are called there.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orb/crash.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"

struct TTerminalInfo_Api;
namespace mtc::platform {
struct Notification;
}

namespace orb {

// One row of the terminal-type table (indexed by startService's type).
struct TerminalType {
  std::string name;          // "ORB-RTC for MacOS"; empty outside the table
  int32_t model = 0;         // EmMtModel of the terminal record
  bool rtc = false;          // mtrtcservice is asked for and the media bridge starts
  int32_t serviceType = 0;   // 1 for the RTC types
};
// The row of type 0-7; any other type: empty name, model 0, no RTC, 0.
TerminalType terminalTypeOf(int32_t type);

// The parts of the start and stop that reach beyond the adapters' requests.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  // The stack start with the terminal record (CMtEntityCtrl::MtStart).
  virtual void mtStart(const TTerminalInfo_Api& record) = 0;
  // The client API, its packages and session 1 (CreateApiInstances(0)).
  virtual void createApiInstances() = 0;
  // The RTC media application: the bridge's child process. logDir: where it
  // writes its log. True when it runs.
  virtual bool startMediaBridge(const std::string& baseDir, const std::string& logDir) = 0;
  // Ends the bridge; harmless when none was started.
  virtual void stopMediaBridge() = 0;
  // The stack stop (CMtEntityCtrl::MtStop).
  virtual void mtStop() = 0;
};

// The real host: a fresh inner password for session 1 (given to the access
// gateway and the owner) and the owner's MtStart; the owner's
// CreateApiInstances(0), returning once session 1's login result came (at
// most 10 s); the bridge program (mtrtcmphost::BridgeProcess) as mtstack
// starts it; the owner's MtStop.
class OwnerServiceHost : public ServiceHost {
 public:
  // program: the bridge program; empty: mtrtcmp beside this executable, or
  // in ../bin of its folder (the build's bin/mtrtcmp for a test program).
  explicit OwnerServiceHost(std::string bridgeProgram = {});
  ~OwnerServiceHost() override;
  void mtStart(const TTerminalInfo_Api& record) override;
  void createApiInstances() override;
  bool startMediaBridge(const std::string& baseDir, const std::string& logDir) override;
  void stopMediaBridge() override;
  void mtStop() override;

  // The bridge program's path that startMediaBridge runs.
  const std::string& bridgeProgram() const { return program_; }
  // The bridge's process id while it runs (0 otherwise).
  int bridgePid() const;
  static std::string defaultBridgeProgram();

 private:
  struct Bridge;
  std::string program_;
  std::mutex lock_;
  std::unique_ptr<Bridge> bridge_;
};

class AppDelegateModel : public OrbModel {
 public:
  // The support address of the crash mail: the system setting of this key,
  // else kDefaultSupportMail.
  static constexpr const char* kSupportMailKey = "CrashMailAddress";
  static constexpr const char* kDefaultSupportMail = "orb-support@quorvan.com";

  // host: the start's host (null: OwnerServiceHost). The compile time and
  // date are stored (TimeUtil).
  explicit AppDelegateModel(std::shared_ptr<ServiceHost> host = nullptr);
  ~AppDelegateModel() override;

  // ---- callbacks (set by the shell; called on the model's queue)
  // After the data store was re-initialised (event 1454).
  std::function<void()> reInitServiceBlock;
  // A crash mail to offer: the whole percent-escaped mailto link.
  std::function<void(const std::string& mailto)> crashMailBlock;

  // ---- the process
  // The preparation: settings file, crash handler, console redirect,
  // "ndcompiletime" and "ndimage", pinyin table, system facts.
  void initAppDelegateModel();
  // The stack's start for the terminal type (0-7) and version text; then
  // the report of a crash the last run left, if any. A configuration folder
  // the stack refuses (over 127 characters) is the report's failed step
  // "SetMtBasePath", and the start ends there with std::runtime_error
  // ("SetMtBasePath failed (code 1): ...").
  void startService(int32_t type, const std::string& version);
  // The bridge first, always; then the stack, when it was started.
  void stopService();
  // Logs "MtStarted :NO" when the stack is not started.
  void reInitService();
  // Removes the crash handler (the model's end does too, when its
  // preparation installed it).
  void clearAppDelegateModel();

  // ---- the object store
  // Filled by the shell with the object store's opening: takes the
  // account's main context and coordinator (the store's own types; null
  // when the store keeps its own) and the store name (the account's JID).
  using StoreHook = std::function<void(std::shared_ptr<void> context, std::shared_ptr<void> coordinator,
                                       std::optional<std::string_view> name)>;
  static void setStoreHook(StoreHook hook);
  // Whether a store hook is installed.
  static bool hasStoreHook();
  // The store hook with context, coordinator and name, then
  // OrbModel::readContextId with the name.
  void setManagedObjectContext(std::shared_ptr<void> context, std::shared_ptr<void> coordinator,
                               std::optional<std::string_view> name);

  // ---- crashes
  // The crash report (first report of the process only; see the counter).
  // A signal's report first logs the crashing process's loaded images:
  // `images` when given (a record of an earlier run), else this process's.
  void sendCrashMail(const std::vector<std::string>& callStack, const std::string& name, const std::string& reason,
                     bool isSendEmail, bool isSaveCrash, bool isKilled, bool isSignal,
                     const std::vector<LoadedImage>* images = nullptr);
  uint64_t receiveCrashCount() const { return receiveCrashCount_.load(); }
  void setReceiveCrashCount(uint64_t n) { receiveCrashCount_.store(n); }
  // The mailto link of a report to the address (percent-escaped UTF-8).
  static std::string crashMailLink(const std::string& address, const std::string& report);
  // The support address (the setting, else the default).
  static std::string supportMailAddress();

  // ---- agent handlers (the notifications of the configuration adapter)
  void agentPackLogNotify(const mtc::platform::Notification& note);
  void agentSetPackLogInfoNotify(const mtc::platform::Notification& note);
  void agentStartUploadLog(const mtc::platform::Notification& note);
  void agentPackFileStateResponse(const mtc::platform::Notification& note);
  void agentDevicePerformanceNotify(const mtc::platform::Notification& note);
  void agentDevicePerformanceResponse(const mtc::platform::Notification& note);
  // Event 1454: logs, marks the data store usable, calls reInitServiceBlock.
  void reInitDssNotify(const mtc::platform::Notification& note);

  // ---- the loaded images
  // Writes the process's images with their load addresses to the logs.
  static void imageSlide();
  // The same over a given list (stops after the first path ending in
  // "WebRTC"); the lines logged.
  static std::vector<std::string> imageSlide(const std::vector<LoadedImage>& images);
  // The dynamic loader's list, in load order (the executable first).
  static std::vector<LoadedImage> loadedImages();

  // ---- log packages
  // Writes a zip at zipPath (mode 0600, through a temporary file) holding
  // the regular files under dir (names relative to it; links are not
  // followed). False when nothing could be written.
  static bool zipFolder(const std::string& dir, const std::string& zipPath);
  // A zip holding the given files under their base names (missing ones are
  // left out); false when nothing could be written or no file was there.
  static bool zipFiles(const std::vector<std::string>& files, const std::string& zipPath);

  // The model's queue (tests wait on it).
  ModelQueue& queue() { return queue_; }

 private:
  void logText(const std::string& text) const;
  void observe(uint32_t event, void (AppDelegateModel::*handler)(const mtc::platform::Notification&));
  void reportPendingCrash();

  std::shared_ptr<ServiceHost> host_;
  ModelQueue queue_;
  std::atomic<uint64_t> receiveCrashCount_{0};
  std::atomic<bool> crashHandlerInstalled_{false};
  std::vector<uint32_t> observed_;
  std::mutex observedLock_;
};

}  // namespace orb
