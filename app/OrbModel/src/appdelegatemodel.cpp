// The application model: the process preparation, the stack's start and
// stop through the adapter owner, the crash report, the log packages and the
// agent's requests.

#include "orb/appdelegatemodel.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <utility>

#include "modeltext.h"
#include "mtapi/apistruct_structagent.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structnet.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "mtaccess/mtaccess.h"
#include "mtutils/mtutils.h"
#include "orb/configfile.h"
#include "orb/crash.h"
#include "orb/logutil.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/pinyin.h"
#include "orb/privatefile.h"
#include "orb/timeutil.h"
#include "orb/zipwriter.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace orb {

namespace {

// The agent's requests and results, and the data store's re-initialisation.
constexpr uint32_t kEvAgentPackLog = 1597;
constexpr uint32_t kEvAgentSetPackLogInfo = 1595;
constexpr uint32_t kEvAgentStartUploadLog = 1596;
constexpr uint32_t kEvAgentPackFileState = 1602;
constexpr uint32_t kEvAgentDevicePerformance = 1598;
constexpr uint32_t kEvAgentDevicePerformanceRsp = 1599;
constexpr uint32_t kEvReInitDss = 1454;

constexpr uint32_t kAppSession = 1;
constexpr uint32_t kLogDirKind = 3;          // the stack's log directory (log flag 1)
constexpr int32_t kPackFileStateFailed = 2;  // "Log.zip" could not be made
constexpr uint64_t kOpenFileLimit = 320;
// How long the real start waits for session 1's login result.
constexpr auto kSessionLoginWait = std::chrono::seconds(10);

// The texts of the terminal-type table.
const TerminalType kTerminalTypes[] = {
    {"Nimbara Meetings for iOS", 3, false, 0},  {"Nimbara Meetings for MacOS", 3, false, 0},
    {"ORB-RTC for iOS", 87, true, 1},           {"ORB-RTC for MacOS", 88, true, 1},
    {"Lumalink-RTC for iOS", 91, true, 1},      {"Lumalink-RTC for MacOS", 92, true, 1},
    {"Clarivo-RTC for iOS", 91, true, 1},       {"Clarivo-RTC for MacOS", 92, true, 1},
};


// The u32 of an agent result ("u32", 0 = success); nothing when the
// notification carries none or one of another size.
std::optional<uint32_t> AppU32Of(const mtc::platform::Notification& note) {
  uint32_t value = 0;
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("u32") : nullptr;
  if (box == nullptr || !box->get(&value)) return std::nullopt;
  return value;
}

// The size test comes first because the subtraction is unsigned: a text shorter than the tail
// would wrap to a huge offset and make compare throw.
bool AppEndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}


// ---- zip writing -------------------------------------------------------------

// The regular file at `file` (no link followed) under `name`, as the app's
// log packages hold it: owner-only, read to its end; a file that is not
// there (or is a link, or not a regular file) is left out (false).
bool AppZipAdd(ZipFileWriter& zip, const std::string& file, const std::string& name) {
  const int in = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  return zip.addFile(in, name, 0600, ZipFileWriter::ShortRead::kFailEntry);
}

// The regular files under dir (relative names, sorted), links not followed.
void AppListFiles(const std::string& dir, const std::string& prefix, std::vector<std::string>* out, int depth = 0) {
  // Bounds the recursion. The first folder has depth 0, so files up to sixteen folders below it
  // are listed and anything deeper is left out without an error.
  if (depth > 16) return;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  // Closed before the loop below recurses, so a deep tree holds one directory handle open at a
  // time and not one for each level.
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string full = dir + "/" + name;
    struct stat st {};
    // lstat describes a link itself, so a link is neither a folder nor a regular file here and
    // drops out. That also keeps a link to a parent folder from sending the walk round in a
    // circle.
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      AppListFiles(full, prefix + name + "/", out, depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      out->push_back(prefix + name);
    }
  }
}

// ---- debug-shell commands ------------------------------------------------------

int NdCompileTimeCommand() {
  const std::string text =
      FormatText("compile time:%s %s", TimeUtil::currentCompileDate().c_str(), TimeUtil::currentCompileTime().c_str());
  ConsoleLog(text);
  ZurPrintf(1, 0, "%s\n", text.c_str());
  return 0;
}

int NdImageCommand() {
  AppDelegateModel::imageSlide();
  return 0;
}

// The store hook of the object store.
std::mutex g_storeHookLock;
// Shared by the whole process and guarded by g_storeHookLock. Callers copy it under the lock and
// run the copy after releasing it.
AppDelegateModel::StoreHook g_storeHook;

// Percent-escapes everything but the unreserved characters (RFC 3986).
std::string EscapeComponent(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // The byte must be unsigned before the shifts below: where char is signed, a UTF-8 byte above
    // 127 would give a negative index into kHex. The three bytes of "崩" come out as "%E5%B4%A9",
    // and a space as "%20".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

// The type is a plain index into kTerminalTypes, so the order of the rows is part of the
// interface. Type 3 gives the "ORB-RTC for MacOS" row; -1 or 8 lies outside the eight rows and
// gives a value-initialised entry.
TerminalType terminalTypeOf(int32_t type) {
  if (type < 0 || type >= static_cast<int32_t>(std::size(kTerminalTypes))) return {};
  return kTerminalTypes[type];
}

// ---- the real host ---------------------------------------------------------------

struct OwnerServiceHost::Bridge {
  // Defined here, so that the host's users see only the name. Code that destroys a Bridge through
  // its unique_ptr needs this full definition, which is why the host's destructor also stands in
  // this file.
  explicit Bridge(mtrtcmphost::BridgeProcessOptions options) : process(std::move(options)) {}
  mtrtcmphost::BridgeProcess process;
};

OwnerServiceHost::OwnerServiceHost(std::string bridgeProgram)
    : program_(bridgeProgram.empty() ? defaultBridgeProgram() : std::move(bridgeProgram)) {}

// Stops a bridge that is still running. After an earlier stopMediaBridge the pointer is null and
// this does nothing.
OwnerServiceHost::~OwnerServiceHost() { stopMediaBridge(); }

// Looks for the bridge program beside the running executable first. For /opt/orb/bin/orb the
// folder is "/opt/orb/bin/", so /opt/orb/bin/mtrtcmp is tried, then /opt/orb/bin/../bin/mtrtcmp is
// returned without a check. If the link cannot be read, the bare name is left.
std::string OwnerServiceHost::defaultBridgeProgram() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "mtrtcmp";
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string path(self, static_cast<size_t>(n));
  const std::string dir = path.substr(0, path.rfind('/') + 1);
  const std::string beside = dir + "mtrtcmp";
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return dir + "../bin/mtrtcmp";
}

void OwnerServiceHost::mtStart(const TTerminalInfo_Api& record) {
  CMtEntityCtrl* owner = MtEntityPtr();
  if (owner == nullptr) return;
  // Session 1 logs in at the access gateway with a password of this run,
  // which nothing else knows; the owner keeps it until the session is made.
  char pwd[mtc::ctrl::kInnerPwdLen + 1] = {};
  // Both sides must hold the same password, and the owner must have it before MtStart. If it
  // cannot be made or the gateway does not take it, the stack still starts and only the log tells
  // of it.
  if (mtc::ctrl::MakeInnerPwd(pwd) && MtAccessSetInnerPwd(pwd)) {
    (void)owner->SetInnerPwd(pwd);
  } else {
    ConsoleLog("no inner password for the API session");
  }
  // Cleared on both paths, so that the password does not linger in this stack frame once it has
  // been handed over.
  mtWipeBytes(pwd, sizeof pwd);
  owner->MtStart(&record);
}

// Makes the API sessions and blocks the caller until event 1025 arrives or kSessionLoginWait has
// passed. A timeout is only logged, so a return from here does not prove that the login succeeded.
void OwnerServiceHost::createApiInstances() {
  CMtEntityCtrl* owner = MtEntityPtr();
  if (owner == nullptr) return;
  struct Wait {
    std::mutex lock;
    std::condition_variable arrived;
    bool done = false;
  };
  // Shared with the observer block, because a notification being delivered around the timeout may
  // still touch the lock and the flag after this function has returned. Its address also serves as
  // the observer's key, which keeps concurrent calls apart.
  auto wait = std::make_shared<Wait>();
  RegisterEventObserver(1025, wait.get(), [wait](const mtc::platform::Notification&) {
    {
      std::lock_guard<std::mutex> g(wait->lock);
      wait->done = true;
    }
    wait->arrived.notify_all();
  });
  // Called after the observer is registered; the other way round, a quick result could pass unseen
  // and cost the full wait.
  owner->CreateApiInstances(0);
  {
    std::unique_lock<std::mutex> g(wait->lock);
    // The predicate reads done first, so a result that came before this line ends the wait at
    // once, and a spurious wakeup does not.
    if (!wait->arrived.wait_for(g, kSessionLoginWait, [&] { return wait->done; })) {
      ConsoleLog("session 1 has no login result");
    }
  }
  UnregisterEventObserver(1025, wait.get());
}

bool OwnerServiceHost::startMediaBridge(const std::string& baseDir, const std::string& logDir) {
  std::lock_guard<std::mutex> g(lock_);
  // A second call starts nothing. It only tells whether the bridge made earlier still has a
  // process, and a bridge whose process is gone stays in place until stopMediaBridge removes it.
  if (bridge_ != nullptr) return bridge_->process.Pid() != 0;
  mtrtcmphost::BridgeProcessOptions options;
  options.program = program_;
  options.logDir = logDir;
  if (!baseDir.empty()) options.args = {"--base-dir", baseDir};
  bridge_ = std::make_unique<Bridge>(std::move(options));
  if (!bridge_->process.Start()) {
    // Dropped again, so that a later call makes a fresh attempt and does not take the early return
    // above.
    bridge_.reset();
    return false;
  }
  // The models' RTC facade talks to this bridge (and to the ones that follow it).
  mtrtcmphost::RtcHelper::sharedInstance().bind(bridge_->process);
  return true;
}

void OwnerServiceHost::stopMediaBridge() {
  std::unique_ptr<Bridge> bridge;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Taken out under the lock but stopped outside it, so bridgePid and startMediaBridge do not
    // wait for the process to end. Of two concurrent stops, only one gets the pointer.
    bridge = std::move(bridge_);
  }
  if (bridge != nullptr) {
    // The facade lets go before the process is stopped and destroyed; otherwise it would still
    // refer to a bridge that no longer exists.
    mtrtcmphost::RtcHelper::sharedInstance().unbind();
    (void)bridge->process.Stop();
  }
}

int OwnerServiceHost::bridgePid() const {
  // The method is const but has to take lock_; the cast serves only that and nothing is changed
  // through it.
  auto* self = const_cast<OwnerServiceHost*>(this);
  std::lock_guard<std::mutex> g(self->lock_);
  return bridge_ != nullptr ? static_cast<int>(bridge_->process.Pid()) : 0;
}

void OwnerServiceHost::mtStop() {
  if (CMtEntityCtrl* owner = MtEntityPtr()) owner->MtStop();
}

// ---- the model -------------------------------------------------------------------

AppDelegateModel::AppDelegateModel(std::shared_ptr<ServiceHost> host)
    : host_(host != nullptr ? std::move(host) : std::make_shared<OwnerServiceHost>()),
      queue_("com.quorvan.orb.AppDelegateModel") {
  (void)TimeUtil::setCompileTime();
  (void)TimeUtil::setCompileDate();
}

// The order matters: the crash callback goes first, then the observers, and last the queue is
// waited for. Waiting before the observers are gone would let a new notification queue a block
// that names a destroyed model.
AppDelegateModel::~AppDelegateModel() {
  // The crash callback names this model: it goes with it.
  if (crashHandlerInstalled_.exchange(false)) NDUncaughtExceptionHandler::stopWork();
  std::vector<uint32_t> observed;
  {
    std::lock_guard<std::mutex> g(observedLock_);
    // The list is taken in one step, and the observers are removed without observedLock_ held, so
    // the removal cannot block on a thread that is inside observe.
    observed.swap(observed_);
  }
  for (const uint32_t event : observed) UnregisterEventObserver(event, this);
  (void)queue_.waitIdle();
}

void AppDelegateModel::logText(const std::string& text) const { ConsoleLog(text); }

void AppDelegateModel::observe(uint32_t event, void (AppDelegateModel::*handler)(const mtc::platform::Notification&)) {
  // The handlers run on the model's queue. The destructor removes the
  // observers and waits for the queue, so no block outlives the model.
  AppDelegateModel* self = this;
  RegisterEventObserver(event, this, [self, handler](const mtc::platform::Notification& note) {
    // The note is captured by value, because the handler runs later on the queue, when the
    // reference passed to the observer may no longer be valid.
    self->queue_.run([self, handler, note] { (self->*handler)(note); });
  });
  std::lock_guard<std::mutex> g(observedLock_);
  // Each event is noted once, even when startService runs again on the same model, so the
  // destructor removes it once.
  if (std::find(observed_.begin(), observed_.end(), event) == observed_.end()) observed_.push_back(event);
}

// ---- preparation ---------------------------------------------------------------

void AppDelegateModel::initAppDelegateModel() {
  ConfigFileController::createSystemSettingConfigFile();
  AppDelegateModel* self = this;
  NDUncaughtExceptionHandler::startWork([self](const std::string& name, const std::string& reason, bool isSignal,
                                               const std::vector<std::string>& callStack, bool isSendEmail,
                                               bool isSaveCrash, bool isKilled) {
    // The callback's order differs from sendCrashMail's: here isSignal goes last and the call
    // stack first. The four flags are all bool, so the compiler would accept them in a wrong
    // order.
    self->sendCrashMail(callStack, name, reason, isSendEmail, isSaveCrash, isKilled, isSignal);
    // Reported here: the next start does not report it again.
    (void)NDUncaughtExceptionHandler::clearPending();
  });
  // Tells the destructor that a handler naming this model is installed. clearAppDelegateModel
  // resets it, and the destructor then does not stop the handler a second time.
  crashHandlerInstalled_.store(true);
  NDLogUtil::startWork();
  ZurRegCommand("ndcompiletime", ZUR_CMD_FN(&NdCompileTimeCommand), "ndcompiletime");
  ZurRegCommand("ndimage", ZUR_CMD_FN(&NdImageCommand), "ndimage");
  // The name tables load beside the start (a key asked for meanwhile waits
  // for them): the first window does not wait for them.
  mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.pinyinTables")->async(
      [] { (void)PinyinMatchUtil::initPinyinTable(); });
  const std::string model = MacSystemUtil::getModelIdentifier();
  const std::string version = MacSystemUtil::systemVersion();
  logText(FormatText("system model:%s,version:%s", model.c_str(), version.c_str()));
  OrbModel::setSystemVersion(version);
  if (NovadeskFunction::compareFunction(version, std::string_view("10.15")) < 0) OrbModel::setUseOpenglRender(true);
  OrbModel::setNeedKeepCameraCaptureWhenMiniaturize(true);
}

// ---- start and stop ---------------------------------------------------------------

void AppDelegateModel::startService(int32_t type, const std::string& version) {
  // Brings the stack up in a fixed order: base folders, stack, API sessions, service modules,
  // network data, media bridge, then the agent's observers and the crash of the last run. It
  // blocks while createApiInstances waits and throws std::runtime_error when the base folder is
  // refused.
  logText("startService start");
  CMtEntityCtrl::CreateInstance();
  CMtEntityCtrl* owner = MtEntityPtr();
  const TerminalType row = terminalTypeOf(type);

  TTerminalInfo_Api record;
  std::memset(&record, 0, sizeof record);
  record.emModel = row.model;
  // One text for three uses: the terminal record, the model's version and, through the model, the
  // crash reports. For the argument "5.2" it is "V5.2." followed by the compile date.
  const std::string appVersion = "V" + version + "." + TimeUtil::currentCompileDate();
  CopyField(record.achModelName, row.name);
  CopyField(record.achSoftwareVer, appVersion);
  OrbModel::setMtTerminalTypeName(row.name);
  OrbModel::setMtAppVersion(appVersion);

  const std::string base = ConfigFileController::configFilePathInApplicationSupport();
  // The stack takes a base folder of at most 127 characters. A longer one
  // is refused (its cut would name another folder): that is the start's
  // first step, failed, and the stack is not started on no base at all.
  const uint32_t confBase = owner->GetConfigCtrl()->SetMtBasePath(base.c_str(), 0);
  // Kind 0 sets the configuration base and kind 1 the log base. When the first is refused the
  // second is not tried and takes over its code, so the checks below see a failure in both.
  const uint32_t logBase = confBase == 0 ? owner->GetConfigCtrl()->SetMtBasePath(base.c_str(), 1) : confBase;
  owner->NoteStartStep("SetMtBasePath", confBase == 0 && logBase == 0, confBase != 0 ? confBase : logBase);
  if (confBase != 0 || logBase != 0) {
    logText(FormatText("startService: the configuration folder is refused (%zu characters): %s", base.size(),
                       base.c_str()));
    // Thrown before mtStart and before setMtStarted(true), so after this failure stopService does
    // not call the host's mtStop.
    throw std::runtime_error(FormatText("SetMtBasePath failed (code %u): the configuration folder's path has more "
                                        "than 127 characters",
                                        static_cast<unsigned>(confBase != 0 ? confBase : logBase)));
  }
  if (!base.empty()) (void)MakePrivateFolders(base, base);

  logText("MtEntityPtr()->MtStart start");
  host_->mtStart(record);
  // Comes after mtStart, because session 1 logs in with the inner password that mtStart has handed
  // to the owner.
  host_->createApiInstances();
  owner->EnableServiceModules(row.rtc ? 1 : 0, 0);
  (void)owner->GetConfigCtrl()->SetUseTelnetCfgCmd(0, kAppSession);

  logText("getLocalIPValue strart");
  bool isIpv6 = false;
  const std::string ipv6 = NetUtil::getLocalIPAddressIfIpv6(isIpv6);
  const uint32_t ip = NetUtil::getLocalIPValue();
  logText("getLocalIPValue end");
  TNetUsedInfo_Api net;
  std::memset(&net, 0, sizeof net);
  net.emUsedType = NetworkStatesUtil::isEnableWifi() ? 1 : 0;
  net.dwIp = ip;
  net.dwGatewayIp = NetUtil::getGatewayIp();
  net.dwDns = NetUtil::getDNSIp();
  // Only an address reported as IPv6 is copied, cut to 64 characters. Otherwise the field keeps
  // the zeros of the memset.
  if (isIpv6) CopyField(net.achIpv6, std::string_view(ipv6).substr(0, 64));
  (void)owner->GetCommonCtrl()->SendUsedNetInfoNtf(&net, kAppSession);

  // From here on stopService really stops the stack and sendCrashMail passes its record to the
  // agent. It must therefore be set before reportPendingCrash runs further down.
  OrbModel::setMtStarted(true);
  OrbModel::setReInitDssSuccess(true);
  OrbModel::setMtServiceType(row.serviceType);

  const std::string mac = MacSystemUtil::getDeviceMacAddress(false);
  (void)owner->GetConfigCtrl()->SetDeviceMacCmd(mac.c_str());

  if (!raiseOpenFileLimit(kOpenFileLimit)) logText("ZurSetRlimit false");

  if (row.rtc) {
    // An empty base has to stay empty here; joined blindly it would become "/RtcLog" in the root
    // folder. The bridge is then started with an empty log folder.
    const std::string rtcLog = base.empty() ? std::string() : base + "/RtcLog";
    if (!rtcLog.empty()) (void)MakePrivateFolders(rtcLog, rtcLog);
    // A bridge that does not start is logged, and the rest of the start goes on without it.
    if (!host_->startMediaBridge(base, rtcLog)) logText("MtRtcMpStart false");
  }
  logText("StartMtService");

  observe(kEvAgentPackLog, &AppDelegateModel::agentPackLogNotify);
  observe(kEvAgentSetPackLogInfo, &AppDelegateModel::agentSetPackLogInfoNotify);
  observe(kEvAgentStartUploadLog, &AppDelegateModel::agentStartUploadLog);
  observe(kEvAgentPackFileState, &AppDelegateModel::agentPackFileStateResponse);
  observe(kEvAgentDevicePerformance, &AppDelegateModel::agentDevicePerformanceNotify);
  observe(kEvAgentDevicePerformanceRsp, &AppDelegateModel::agentDevicePerformanceResponse);
  // The data store's re-initialisation marks it usable again.
  observe(kEvReInitDss, &AppDelegateModel::reInitDssNotify);

  // A crash of the last run, now that the stack can take its record.
  reportPendingCrash();
  // The last step: this process's loaded images, to the logs.
  imageSlide();
  // The name keys' Han to Latin transform, made once beside the wait for a
  // login: the login's account information makes the user's key on the
  // login model's queue, which would otherwise make it there, ahead of the
  // registration's result.
  mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.pinyinTransform")->async(
      [] { PinyinMatchUtil::prepareTransform(); });
}

void AppDelegateModel::stopService() {
  // The bridge is stopped first and whatever the started flag says, since it is a process of its
  // own. The stack is stopped only if a start got as far as setting the flag, so a second call
  // just logs.
  host_->stopMediaBridge();
  if (OrbModel::getMtStarted()) {
    host_->mtStop();
    OrbModel::setMtStarted(false);
  } else {
    logText("MtStarted :NO");
  }
}

void AppDelegateModel::reInitService() {
  if (!OrbModel::getMtStarted()) logText("MtStarted :NO");
}

void AppDelegateModel::clearAppDelegateModel() {
  crashHandlerInstalled_.store(false);
  NDUncaughtExceptionHandler::stopWork();
}

// ---- the object store -----------------------------------------------------------

void AppDelegateModel::setStoreHook(StoreHook hook) {
  std::lock_guard<std::mutex> g(g_storeHookLock);
  // Replaces the hook for the whole process; an empty function removes it.
  g_storeHook = std::move(hook);
}

bool AppDelegateModel::hasStoreHook() {
  std::lock_guard<std::mutex> g(g_storeHookLock);
  return static_cast<bool>(g_storeHook);
}

void AppDelegateModel::setManagedObjectContext(std::shared_ptr<void> context, std::shared_ptr<void> coordinator,
                                               std::optional<std::string_view> name) {
  StoreHook hook;
  {
    std::lock_guard<std::mutex> g(g_storeHookLock);
    // Copied so that the hook runs without the lock: it may call setStoreHook or hasStoreHook
    // itself without a deadlock. The context's name is read below whether or not there is a hook.
    hook = g_storeHook;
  }
  if (hook) hook(std::move(context), std::move(coordinator), name);
  OrbModel::readContextId(name);
}

// ---- crashes -----------------------------------------------------------------------

std::string AppDelegateModel::supportMailAddress() {
  // A missing key, a value that is not text and an empty text all lead to the default address.
  const std::optional<PlistValue> value = ConfigFileController::getSystemSettingPathValueWithKey(kSupportMailKey);
  if (value.has_value()) {
    if (const std::string* text = value->string(); text != nullptr && !text->empty()) return *text;
  }
  return kDefaultSupportMail;
}

std::string AppDelegateModel::crashMailLink(const std::string& address, const std::string& report) {
  // Each part escaped on its own, so that the report's text stays the body.
  return "mailto:" + EscapeComponent(address) + "?cc=" + "&bcc=" + "&subject=" + EscapeComponent("崩溃日志") +
         "&body=" + EscapeComponent(report);
}

void AppDelegateModel::sendCrashMail(const std::vector<std::string>& callStack, const std::string& name,
                                     const std::string& reason, bool isSendEmail, bool isSaveCrash, bool isKilled,
                                     bool isSignal, const std::vector<LoadedImage>* images) {
  // The count decides how much is done: at 0 the full report, at 1 a single log line and the step
  // to 2, from 2 on nothing. A crash left by the last run and one of this run share it.
  const uint64_t count = receiveCrashCount_.load();
  if (count >= 2) return;
  if (count == 1) {
    logText(FormatText("crash mail count:%lu", 1UL));
    receiveCrashCount_.store(2);
    return;
  }
  logText(FormatText("crash mail count:%lu", 0UL));
  // A signal's stack is addresses: the crashing process's images and their
  // load addresses resolve them.
  if (isSignal) (void)imageSlide(images != nullptr ? *images : loadedImages());
  std::string stack;
  for (size_t i = 0; i < callStack.size(); ++i) {
    if (i != 0) stack += "\n";
    stack += callStack[i];
  }
  const std::string current = OrbModel::getMtAppVersion() + " " + TimeUtil::currentCompileDate() + " " +
                              TimeUtil::currentCompileTime();
  const std::string report = "\n\n\n=============异常崩溃报告=============\n当前版本:\n" + current +
                             "\n崩溃发生的时间:\n " + TimeUtil::getCurrentPreciseSystemTime() + "\n系统版本:\n" +
                             MacSystemUtil::systemVersion() + "\n\n崩溃类型:\n" + name + "\n崩溃原因:\n" + reason +
                             "\n\n\n\n堆栈信息:\n" + stack;
  logText(report);
  // rfind with position 0 tests for a prefix only; the same words further inside the reason do not
  // count.
  if (reason.rfind("Could not load NIB", 0) == 0) {
    logText("Could not load NIB ,ndfd()");
    (void)NDLogUtil::ndFdLog();
  }
  std::string path;
  // Stays empty when the crash is not to be saved. The agent's record then carries an empty path
  // and the size 0.
  if (isSaveCrash) path = ConfigFileController::saveCrashContent(report);
  if (isSendEmail && crashMailBlock) crashMailBlock(crashMailLink(supportMailAddress(), report));
  // The agent gets the record only if the process is not being killed and the stack is up. The
  // mail and the saved file above do not depend on the stack.
  if (!isKilled && OrbModel::getMtStarted()) {
    TExceptionFileReportData_Api record;
    std::memset(&record, 0, sizeof record);
    // The path in the first 5120 bytes, the file's size (low 16 bits) after it.
    const size_t n = std::min<size_t>(path.size(), 5119);
    // At most 5119 bytes are copied, so byte 5119 keeps the zero of the memset and ends the path.
    // The size follows at byte 5120; a file of 70000 bytes is recorded as 4464.
    std::memcpy(record.achExceptionLog, path.data(), n);
    const uint16_t size = path.empty() ? 0 : static_cast<uint16_t>(ConfigFileController::fileSizeAtPath(path));
    std::memcpy(record.achExceptionLog + 5120, &size, sizeof size);
    CopyField(record.achExceptionVer, OrbModel::getMtAppVersion().substr(0, 64));
    CopyField(record.achExceptionTime, TimeUtil::getCurrentLocalTime().substr(0, 64));
    if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfigCtrl()->AgentReportExceptionLogCmd(&record, kAppSession);
  }
  receiveCrashCount_.store(1);
}

void AppDelegateModel::reportPendingCrash() {
  // The stored crash is cleared only after sendCrashMail has returned, so if this process dies
  // while reporting, the next start finds it again.
  const std::optional<PendingCrash> crash = NDUncaughtExceptionHandler::readPending();
  if (!crash.has_value()) return;
  // The images are the crashed run's, as its handler read them.
  sendCrashMail(crash->callStack, crash->name, crash->reason, crash->isSendEmail, crash->isSaveCrash,
                crash->isKilled, crash->isSignal, &crash->images);
  (void)NDUncaughtExceptionHandler::clearPending();
}

// ---- the agent ------------------------------------------------------------------------

void AppDelegateModel::agentPackLogNotify(const mtc::platform::Notification&) {
  // First step of the log upload: pack the logs, then tell the agent where Log.zip is. The agent's
  // result reaches agentSetPackLogInfoNotify, which asks for the upload, and agentStartUploadLog
  // logs how that request went.
  logText("agentPackLogNotify");
  CMtEntityCtrl* owner = MtEntityPtr();
  if (owner == nullptr) return;
  char logDir[129] = {};
  (void)owner->GetConfigCtrl()->GetMtSysDirPath(kLogDirKind, logDir, sizeof logDir, 1);
  const std::string base = ConfigFileController::configFilePathInApplicationSupport();
  const std::string mtLog = base + "/MtLog.zip";
  const std::string rtcLog = base + "/RtcLog.zip";
  const std::string all = base + "/Log.zip";
  // Last time's packages go first: a folder that is missing now gives none.
  for (const std::string* p : {&mtLog, &rtcLog, &all}) (void)unlink(p->c_str());
  // zipFolder refuses a link by its lstat, but a path ending in a slash would make lstat follow
  // that link. The slashes are therefore cut: "/a/log//" becomes "/a/log", while "/" alone stays.
  std::string dir = logDir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!dir.empty()) (void)zipFolder(dir, mtLog);
  (void)zipFolder(base + "/RtcLog", rtcLog);
  // The results of the two zipFolder calls are not needed, since zipFiles leaves out a package
  // that is not there. One of the two is enough for Log.zip; with neither, the agent is told that
  // packing failed.
  if (!base.empty() && zipFiles({mtLog, rtcLog}, all)) {
    TAgentPackLogInfo_Api info;
    std::memset(&info, 0, sizeof info);
    CopyField(info.achFileName, "Log.zip");
    // The folder goes with its closing slash and without the file name, which has its own field.
    CopyField(info.achFilePath, std::string_view(base + "/").substr(0, 128));
    (void)owner->GetConfigCtrl()->AgentSetPackLogInfoCmd(&info);
  } else {
    TMTAgentPackFileState_Api state;
    std::memset(&state, 0, sizeof state);
    state.emPackState = kPackFileStateFailed;
    (void)owner->GetConfigCtrl()->AgentPackFileErrorReq(&state);
  }
}

void AppDelegateModel::agentSetPackLogInfoNotify(const mtc::platform::Notification& note) {
  logText("agentSetPackLogInfoNotify");
  // A missing result and a non-zero one both end the chain here, and no upload is asked for.
  const std::optional<uint32_t> result = AppU32Of(note);
  if (!result.has_value()) {
    logText("agentSetPackLogInfoNotify without its u32 result");
    return;
  }
  if (*result != 0) {
    logText("agentSetPackLogInfoNotify fail");
    return;
  }
  logText("agentSetPackLogInfoNotify success");
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfigCtrl()->AgentStartUploadLogReq();
}

void AppDelegateModel::agentStartUploadLog(const mtc::platform::Notification& note) {
  logText("agentStartUploadLog");
  const std::optional<uint32_t> result = AppU32Of(note);
  if (!result.has_value()) {
    logText("agentStartUploadLog without its u32 result");
    return;
  }
  logText(*result == 0 ? "agentStartUploadLog success" : "agentStartUploadLog fail");
}

void AppDelegateModel::agentPackFileStateResponse(const mtc::platform::Notification&) {
  logText("agentPackFileStateRsponse");
}

void AppDelegateModel::agentDevicePerformanceNotify(const mtc::platform::Notification&) {
  logText("agentDevicePerformanceNotify");
  TMTAgentDevicePFMInfo_Api info;
  std::memset(&info, 0, sizeof info);
  const double cpu = 100.0 * MacSystemUtil::getAppCPUUsage();
  // The usage is a fraction, so 0.257 becomes 25: the decimals are cut, not rounded. The test
  // gives 0 for a negative value or NaN, whose conversion to an unsigned integer would be
  // undefined.
  info.dwCpuUseRate = cpu > 0 ? static_cast<uint32_t>(cpu) : 0;
  const auto total = static_cast<float>(MacSystemUtil::getTotalMemoryForDevice());
  const auto used = static_cast<float>(MacSystemUtil::getOrbConsumeMemory());
  // A total of 0 would mean a division by zero, so the rate is then 0. 400 used of 16000 gives
  // 2.5, reported as 2.
  const float mem = total > 0 ? 100.0f * used / total : 0.0f;
  info.dwMemUseRate = mem > 0 ? static_cast<uint32_t>(mem) : 0;
  if (CMtEntityCtrl* owner = MtEntityPtr()) (void)owner->GetConfigCtrl()->AgentReportDevicePerformanceReq(&info);
}

void AppDelegateModel::agentDevicePerformanceResponse(const mtc::platform::Notification& note) {
  logText("agentDevicePerformanceResponse");
  const std::optional<uint32_t> result = AppU32Of(note);
  if (!result.has_value()) {
    logText("agentDevicePerformanceResponse without its u32 result");
    return;
  }
  logText(*result == 0 ? "agentDevicePerformance success" : "agentDevicePerformance fail");
}

void AppDelegateModel::reInitDssNotify(const mtc::platform::Notification&) {
  logText("reInitDssNotify success");
  OrbModel::setReInitDssSuccess(true);
  // Runs on the model's queue, after the flag is set, so the block already finds the data store
  // marked as usable.
  if (reInitServiceBlock) reInitServiceBlock();
}

// ---- loaded images ----------------------------------------------------------------------

std::vector<LoadedImage> AppDelegateModel::loadedImages() {
  std::vector<LoadedImage> images;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* out = static_cast<std::vector<LoadedImage>*>(data);
        std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        // The main program comes first in the walk and has an empty name, hence the test for an
        // empty list. A later entry without a name is skipped.
        if (path.empty() && out->empty()) {
          // The executable itself has no name in the list.
          char self[4096];
          const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
          if (n > 0) path.assign(self, static_cast<size_t>(n));
        }
        if (path.empty()) return 0;  // the vDSO
        // dlpi_addr is the offset between the addresses in the file and those in memory.
        // Subtracting it from a stack address gives the one to look up in the file: 0x7f0000001234
        // with the offset 0x7f0000000000 is 0x1234.
        out->push_back({path, static_cast<int64_t>(info->dlpi_addr)});
        return 0;
      },
      &images);
  return images;
}

// Logs each image with its load address in decimal and returns the same lines. The walk ends at
// the first path ending in "WebRTC": for a, /x/WebRTC and b the result is the lines of the first
// two and "webrtc find", and b is not listed.
std::vector<std::string> AppDelegateModel::imageSlide(const std::vector<LoadedImage>& images) {
  std::vector<std::string> lines;
  for (const LoadedImage& image : images) {
    const std::string line = FormatText("image:%s addr:%lld", image.path.c_str(), static_cast<long long>(image.address));
    ConsoleLog(line);
    ZurPrintf(1, 0, "image:%s addr:%lld \n", image.path.c_str(), static_cast<long long>(image.address));
    lines.push_back(line);
    if (AppEndsWith(image.path, "WebRTC")) {
      ConsoleLog("webrtc find");
      lines.emplace_back("webrtc find");
      break;
    }
  }
  return lines;
}

void AppDelegateModel::imageSlide() { (void)imageSlide(loadedImages()); }

// ---- log packages -------------------------------------------------------------------------

bool AppDelegateModel::zipFolder(const std::string& dir, const std::string& zipPath) {
  struct stat st {};
  // lstat also refuses a link that points to a folder, in keeping with the walk, which follows no
  // links.
  if (dir.empty() || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::vector<std::string> files;
  // The names are collected before the archive is opened, so an archive written into the same
  // folder does not list its own new file.
  AppListFiles(dir, "", &files);
  ZipFileWriter zip(zipPath);
  if (!zip.open()) return false;
  // A file that has vanished since the listing or cannot be read is left out and the rest is still
  // packed. A folder without files goes on to commit, unlike an empty result in zipFiles.
  for (const std::string& name : files) (void)AppZipAdd(zip, dir + "/" + name, name);
  return zip.commit();
}

bool AppDelegateModel::zipFiles(const std::vector<std::string>& files, const std::string& zipPath) {
  ZipFileWriter zip(zipPath);
  if (!zip.open()) return false;
  // The entry is named after the last part of the path, so "/a/b/MtLog.zip" is stored as
  // "MtLog.zip". Without a slash rfind gives npos, npos + 1 wraps to 0 and the whole text is the
  // name.
  for (const std::string& file : files) (void)AppZipAdd(zip, file, file.substr(file.rfind('/') + 1));
  // If no file could be added there is no package to commit, and agentPackLogNotify turns this
  // false into the failure report.
  if (zip.count() == 0) return false;
  return zip.commit();
}

}  // namespace orb
