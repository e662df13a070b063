// UpgradeModel: the upgrade check, the offered version, the package
// download into <C>/Update and the stack's reports about them (1038, 1039,
// 1041, 1042, 1043). Requests and handlers run on the model's serial queue;
// the callbacks are called there.
#include "orb/settings/upgrademodel.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/userinfo.h"
#include "orb/configfile.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/plist.h"
#include "orb/safename.h"
#include "orb/versionutil.h"

namespace orb {

namespace upgrademodel_local {

constexpr uint32_t kSession = 1;
constexpr uint32_t kCheckResultEvent = 1038;
constexpr uint32_t kVersionInfoEvent = 1039;
constexpr uint32_t kDownloadInfoEvent = 1041;
constexpr uint32_t kDownloadOkEvent = 1042;
constexpr uint32_t kDisconnectEvent = 1043;
constexpr int32_t kLevelForced = 0;  // emUpgradeLevelForced
constexpr char kServerKey[] = "SUSServerAddress";

CConfigCtrl* configCtrl() { return MtEntityPtr() ? MtEntityPtr()->GetConfigCtrl() : nullptr; }

// The text of a fixed field: up to its first NUL, never past its end.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The text cut to its valid UTF-8 start.
std::string utf8Text(const char* field, size_t size) {
  std::string text = fieldText(field, size);
  text.resize(ValidUtf8PrefixLength(text));
  return text;
}

// Copies text into a NUL-terminated field of `size` bytes (at most size - 1
// bytes of text, cut at a character boundary).
void copyField(char* field, size_t size, std::string_view text) {
  std::memset(field, 0, size);
  if (size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  n = ValidUtf8PrefixLength(text.substr(0, n));
  std::memcpy(field, text.data(), n);
}

// A file name of the download folder: a plain base name, else nothing.
std::string baseNameOrNothing(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos) {
    return {};
  }
  return name;
}

// One piece of a version text: a run of digits or a run of anything else.
struct Piece {
  std::string_view text;
  bool number = false;
};

// The next piece of `text` from `at` (at moves past it).
Piece nextPiece(std::string_view text, size_t& at) {
  const size_t start = at;
  const bool number = std::isdigit(static_cast<unsigned char>(text[at])) != 0;
  while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) != 0) == number) ++at;
  return Piece{text.substr(start, at - start), number};
}

int compareNumbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

void logLine(const std::string& text) { ConsoleLog(text); }

std::string formatText(const char* format, const char* text, unsigned value) {
  char line[256];
  std::snprintf(line, sizeof line, format, text, value);
  return line;
}

}  // namespace upgrademodel_local

int compareVersionTexts(const std::string& a, const std::string& b) {
  using namespace upgrademodel_local;
  size_t ia = 0, ib = 0;
  while (ia < a.size() && ib < b.size()) {
    const Piece pa = nextPiece(a, ia);
    const Piece pb = nextPiece(b, ib);
    const int c = (pa.number && pb.number) ? compareNumbers(pa.text, pb.text) : compareFolded(pa.text, pb.text);
    if (c != 0) return c;
  }
  if (ia < a.size()) return 1;
  if (ib < b.size()) return -1;
  return 0;
}

std::optional<UpgradeOffer> readUpgradeVersionList(std::span<const uint8_t> payload, const std::string& running) {
  using namespace upgrademodel_local;
  if (payload.size() != sizeof(TMTUpgradeVersionInfoList_Api)) return std::nullopt;
  auto list = std::make_unique<TMTUpgradeVersionInfoList_Api>();
  std::memcpy(static_cast<void*>(list.get()), payload.data(), sizeof *list);
  UpgradeOffer offer;
  if (list->bIsGetRecommend == 0) {
    offer.kind = UpgradeOffer::Kind::kNotRecommended;
    return offer;
  }
  if (list->byVerListCount == 0) {
    offer.kind = UpgradeOffer::Kind::kNoEntries;
    return offer;
  }
  const TMTUpgradeVersionInfo_Api& first = list->atVerList[0];
  offer.kind = UpgradeOffer::Kind::kOffered;
  offer.info.versionNotes = utf8Text(first.achVerNotes, sizeof first.achVerNotes);
  offer.info.isForcedUpgradeLevel = first.emVerLevel == kLevelForced;
  offer.info.versionFileSize = uint64_t(first.dwSize) >> 20;
  offer.info.versionFileName = baseNameOrNothing(utf8Text(first.achFileName, sizeof first.achFileName));
  offer.info.versionId = utf8Text(first.achSoftVer, sizeof first.achSoftVer);
  offer.newer = compareVersionTexts(offer.info.versionId, running) > 0;
  return offer;
}

struct UpgradeModel::State {
  std::mutex lock;
  CodeBlock checkBlock;
  VersionBlock versionBlock;
  CodeBlock downloadBlock;
  Block okBlock;
  Block disconnectBlock;
  std::optional<SystemFacts> facts;
  RecordHook recordHook;
  std::unique_ptr<ModelQueue> queue = std::make_unique<ModelQueue>("com.quorvan.orb.UpgradeModel");

  template <class F>
  F get(F State::*member) {
    std::lock_guard<std::mutex> g(lock);
    return this->*member;
  }
};

UpgradeModel::UpgradeModel() : state_(std::make_unique<State>()) {}

UpgradeModel::~UpgradeModel() {
  using namespace upgrademodel_local;
  for (uint32_t event :
       {kCheckResultEvent, kVersionInfoEvent, kDownloadInfoEvent, kDownloadOkEvent, kDisconnectEvent}) {
    UnregisterEventObserver(event, this);
  }
}

std::shared_ptr<UpgradeModel> UpgradeModel::create() {
  std::shared_ptr<UpgradeModel> model(new UpgradeModel());
  model->init();
  return model;
}

void UpgradeModel::init() {
  using namespace upgrademodel_local;
  using Handler = void (UpgradeModel::*)(const Note&);
  const std::pair<uint32_t, Handler> handlers[] = {
      {kCheckResultEvent, &UpgradeModel::checkUpgradeResult},
      {kVersionInfoEvent, &UpgradeModel::getUpgradeVersionInfo},
      {kDownloadInfoEvent, &UpgradeModel::getUpgradeFileDownLoadInfo},
      {kDownloadOkEvent, &UpgradeModel::upgradeFileDownloadOk},
      {kDisconnectEvent, &UpgradeModel::upgradeDisconnectServer},
  };
  std::weak_ptr<UpgradeModel> weak = weak_from_this();
  for (const auto& [event, handler] : handlers) {
    RegisterEventObserver(event, this, [weak, handler](const Note& note) {
      auto self = weak.lock();
      if (!self) return;
      self->state_->queue->run([weak, handler, note] {
        if (auto model = weak.lock()) ((*model).*handler)(note);
      });
    });
  }
}

bool UpgradeModel::waitIdle() const { return state_->queue->waitIdle(); }

void UpgradeModel::setSystemFactsForTesting(const SystemFacts& facts) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->facts = facts;
}

void UpgradeModel::setCheckRecordHookForTesting(RecordHook hook) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->recordHook = std::move(hook);
}

// ---- requests

void UpgradeModel::checkUpdate() {
  using namespace upgrademodel_local;
  std::weak_ptr<UpgradeModel> weak = weak_from_this();
  state_->queue->run([weak] {
    auto self = weak.lock();
    if (!self) return;
    State& st = *self->state_;
    auto info = std::make_unique<TMTUpgradeClientInfo_Api>();
    std::memset(static_cast<void*>(info.get()), 0, sizeof *info);
    TMTUpgradeNetParam_Api& server = info->tServerInfo;
    TMTUpgradeDeviceInfo_Api& device = info->tDevInfo;
    TMTSUSAddr_Api sus;
    std::memset(static_cast<void*>(&sus), 0, sizeof sus);
    CConfigCtrl* cc = configCtrl();
    if (cc) (void)cc->GetSUSCfg(&sus, kSession);

    uint32_t ip = 0;
    uint32_t port = 0;
    if (OrbModel::getLoginPlatformApiSuccess() && sus.dwIp != 0) {
      ip = sus.dwIp;
      port = sus.dwPort;
      copyField(server.achDomain, sizeof server.achDomain, fieldText(sus.achDomain, sizeof sus.achDomain));
      copyField(server.achIpv6, sizeof server.achIpv6, fieldText(sus.achIpv6, sizeof sus.achIpv6));
      const std::string text = NetUtil::getIpStringFromValue(static_cast<int32_t>(ip));
      ConfigFileController::modifySystemSettingPathValueOnKey(kServerKey,
                                                              PlistValue(formatText("%s::%u", text.c_str(), port)));
      if (const auto contact = OrbModel::getLoginUserContactData(); contact && contact->e164) {
        copyField(device.achE164, sizeof device.achE164, *contact->e164);
      }
    } else {
      const std::optional<PlistValue> saved = ConfigFileController::getSystemSettingPathValueWithKey(kServerKey);
      const std::string text = saved ? saved->stringValue() : std::string();
      const size_t split = text.find("::");
      const std::string address = text.substr(0, split);
      ip = NetUtil::getIpValueFromString(address);
      if (split != std::string::npos) port = uint32_t(std::strtoul(text.c_str() + split + 2, nullptr, 10));
      // Nothing saved, or nothing that reads as an address: no server known.
      if (ip == 0 || ip == 0xFFFFFFFFu) {
        if (CodeBlock block = st.get(&State::checkBlock)) block(kNewestVersion);
        return;
      }
    }
    server.dwServerIp = ip;
    server.dwReserved1 = port;  // the record's port
    server.bIsProxyUsed = 0;
    logLine(formatText("SUSAddr: %s::%u", NetUtil::getIpStringFromValue(static_cast<int32_t>(ip)).c_str(), port));

    std::string devType = "ORB-RTC for MacOS";
    std::string oemMark;
    if (!NDVersionUtil::versionIsOrb()) {
      const int32_t customer = NDVersionUtil::readNovadeskCustomer();
      if (customer == 3) {
        devType = "Clarivo-RTC for MacOS";
        oemMark = "wqlm";
      } else if (customer == 2) {
        devType = "Lumalink-RTC for MacOS";
      }
    }
    copyField(device.achDevType, sizeof device.achDevType, devType);
    copyField(device.achOemMark, sizeof device.achOemMark, oemMark);
    copyField(device.achCurSoftVer, sizeof device.achCurSoftVer, OrbModel::getMtAppVersion());

    const SystemFacts facts = st.get(&State::facts).value_or(SystemFacts{});
    bool isIpv6 = false;
    const std::string local6 = NetUtil::getLocalIPAddressIfIpv6(isIpv6, facts);
    if (isIpv6) copyField(server.achIpv6, sizeof server.achIpv6, local6);
    device.dwDevIp = NetUtil::getLocalIPValue(facts);

    if (RecordHook hook = st.get(&State::recordHook)) hook(*info);
    if (cc) (void)cc->CheckUpgradeCmd(info.get());
    logLine("MTCheckUpgradeCmd");
  });
}

void UpgradeModel::cancelUpdate() {
  state_->queue->run([] {
    if (CConfigCtrl* cc = upgrademodel_local::configCtrl()) (void)cc->CancelCheckUpgradeCmd();
  });
}

std::string UpgradeModel::updateFolder() {
  return ConfigFileController::configFilePathInApplicationSupport() + "/Update";
}

void UpgradeModel::startDownloadNewVersion() {
  state_->queue->run([] {
    const std::string folder = updateFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    ::chmod(folder.c_str(), 0700);
    upgrademodel_local::logLine("startDownloadNewVersion: " + folder);
    if (CConfigCtrl* cc = upgrademodel_local::configCtrl()) (void)cc->StartDownloadUpgradeFileCmd(folder.c_str());
  });
}

void UpgradeModel::cancelDownloadNewVersion() {
  state_->queue->run([] {
    if (CConfigCtrl* cc = upgrademodel_local::configCtrl()) (void)cc->CancelDownloadUpgradeFileCmd();
  });
}

// ---- the stack's reports (on the model's queue)

void UpgradeModel::checkUpgradeResult(const Note& note) {
  uint32_t code = 0;
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("u32") : nullptr;
  if (box == nullptr || !box->get(&code)) {
    upgrademodel_local::logLine("checkUPgradeResult: no code");
    return;
  }
  upgrademodel_local::logLine("checkUPgradeResult: " + std::to_string(static_cast<int32_t>(code)));
  if (CodeBlock block = state_->get(&State::checkBlock)) block(code);
}

void UpgradeModel::getUpgradeVersionInfo(const Note& note) {
  using namespace upgrademodel_local;
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("TMTUpgradeVersionInfoList_Api") : nullptr;
  std::optional<UpgradeOffer> offer;
  if (box != nullptr && box->data() != nullptr) {
    offer = readUpgradeVersionList(std::span<const uint8_t>(box->data(), box->size()), OrbModel::getMtAppVersion());
  }
  if (!offer) {
    logLine("getUpgradeVersionInfo: no version list");
    return;
  }
  switch (offer->kind) {
    case UpgradeOffer::Kind::kNotRecommended:
      if (CConfigCtrl* cc = configCtrl()) (void)cc->CancelCheckUpgradeCmd();
      offer->newer = false;
      offer->info = VersionInfo{};
      break;
    case UpgradeOffer::Kind::kNoEntries:
      logLine("getUpgradeVersionInfo:UpgradeVersionInfoListCount=0");
      return;
    case UpgradeOffer::Kind::kOffered:
      break;
  }
  logLine(std::string("getUpgradeVersionInfo: bNewestVersion==") + (offer->newer ? "YES" : "NO"));
  if (VersionBlock block = state_->get(&State::versionBlock)) block(offer->newer, offer->info);
}

void UpgradeModel::getUpgradeFileDownLoadInfo(const Note& note) {
  upgrademodel_local::logLine("getUpgradeFileDownLoadInfo");
  TMTUpgradeDownloadInfo_Api info;
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("TMTUpgradeDownloadInfo_Api") : nullptr;
  if (box == nullptr || !box->get(&info)) return;
  if (CodeBlock block = state_->get(&State::downloadBlock)) block(info.dwTotalPercent);
}

void UpgradeModel::upgradeFileDownloadOk(const Note&) {
  upgrademodel_local::logLine("upgradeFileDownloadOk");
  if (Block block = state_->get(&State::okBlock)) block();
}

void UpgradeModel::upgradeDisconnectServer(const Note&) {
  upgrademodel_local::logLine("upgradeDisconnectServer");
  if (Block block = state_->get(&State::disconnectBlock)) block();
}

// ---- callbacks

void UpgradeModel::setCheckUpdateResultBlock(CodeBlock block) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->checkBlock = std::move(block);
}
void UpgradeModel::setGetUpgradeVersionInfoBlock(VersionBlock block) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->versionBlock = std::move(block);
}
void UpgradeModel::setUpdateDownloadInfoBlock(CodeBlock block) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->downloadBlock = std::move(block);
}
void UpgradeModel::setUpgradeFileDownloadOkBlock(Block block) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->okBlock = std::move(block);
}
void UpgradeModel::setUpgradeDisconnectServerBlock(Block block) {
  std::lock_guard<std::mutex> g(state_->lock);
  state_->disconnectBlock = std::move(block);
}

}  // namespace orb
