#pragma once
// UpgradeModel: the desktop side of the self-upgrade: asks the stack's
// upgrade client to check the upgrade server, turns the offered version into
// a VersionInfo, starts and cancels the package download into <C>/Update and
// passes progress, the download's end and a lost server on (events 1038,
// 1039, 1041, 1042, 1043). The upgrade window installs the package
// (upgradeinstaller.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "mtc/platform/notification.h"
#include "orb/orbmodel.h"

struct TMTUpgradeClientInfo_Api;

namespace orb {

struct SystemFacts;
class ModelQueue;

// One offered version.
struct VersionInfo {
  std::string versionId;
  std::string versionNotes;
  bool isForcedUpgradeLevel = false;
  // Megabytes: the byte size shifted right by 20.
  uint64_t versionFileSize = 0;
  // A base name (anything else is refused as no file).
  std::string versionFileName;
};

// Compares two version texts: the dotted numbers as numbers, other parts
// case-insensitively ("V6.1.0.10" above "V6.1.0.9"; "v8.0" equals "V8.0").
// Negative, 0 or positive.
int compareVersionTexts(const std::string& a, const std::string& b);

// What a version list (the bytes of TMTUpgradeVersionInfoList_Api) says.
struct UpgradeOffer {
  enum class Kind {
    kNotRecommended,  // no recommendation: the check is cancelled, (NO, empty record) reported
    kNoEntries,       // recommended, but no entry: nothing reported
    kOffered,         // the first entry, newer or not
  };
  Kind kind = Kind::kNotRecommended;
  bool newer = false;
  VersionInfo info;
};
// Reads a version list; nullopt when the bytes are not one whole list.
// `running` is the running version's text.
std::optional<UpgradeOffer> readUpgradeVersionList(std::span<const uint8_t> payload, const std::string& running);

class UpgradeModel : public OrbModel, public std::enable_shared_from_this<UpgradeModel> {
 public:
  using Note = mtc::platform::Notification;
  using CodeBlock = std::function<void(uint32_t code)>;
  using VersionBlock = std::function<void(bool newer, const VersionInfo& info)>;
  using Block = std::function<void()>;

  // Result codes as the upgrade window reads them.
  static constexpr uint32_t kChecking = 0;
  static constexpr uint32_t kServerUnreachable = 4;
  static constexpr uint32_t kNewestVersion = 16;
  static constexpr uint32_t kDownloadFailed = 32;
  static constexpr uint32_t kInstallFailed = 64;

  // `init`: observes 1038, 1039, 1041, 1042 and 1043.
  static std::shared_ptr<UpgradeModel> create();
  ~UpgradeModel() override;

  void checkUpdate();
  void cancelUpdate();
  void startDownloadNewVersion();
  void cancelDownloadNewVersion();
  // <C>/Update.
  static std::string updateFolder();

  void checkUpgradeResult(const Note& note);
  void getUpgradeVersionInfo(const Note& note);
  void getUpgradeFileDownLoadInfo(const Note& note);
  void upgradeFileDownloadOk(const Note& note);
  void upgradeDisconnectServer(const Note& note);

  void setCheckUpdateResultBlock(CodeBlock block);
  void setGetUpgradeVersionInfoBlock(VersionBlock block);
  void setUpdateDownloadInfoBlock(CodeBlock block);
  void setUpgradeFileDownloadOkBlock(Block block);
  void setUpgradeDisconnectServerBlock(Block block);

  // ---- tests
  // The machine the check reads its own addresses from (none: the real one).
  void setSystemFactsForTesting(const SystemFacts& facts);
  // Sees each check record just before it is sent (on the model's queue).
  using RecordHook = std::function<void(const TMTUpgradeClientInfo_Api& record)>;
  void setCheckRecordHookForTesting(RecordHook hook);
  // Waits until the model's queue has nothing left.
  bool waitIdle() const;

 private:
  void init();
  UpgradeModel();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orb
