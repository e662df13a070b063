#include "orb/settings/upgrademodel.h"

namespace orb {

int compareVersionTexts(const std::string& a, const std::string& b) { return a.compare(b); }

struct UpgradeModel::State {
  CodeBlock checkBlock;
  VersionBlock versionBlock;
  CodeBlock downloadBlock;
  Block okBlock;
  Block disconnectBlock;
};

UpgradeModel::UpgradeModel() : state_(std::make_unique<State>()) {}
UpgradeModel::~UpgradeModel() = default;
std::shared_ptr<UpgradeModel> UpgradeModel::create() { return std::shared_ptr<UpgradeModel>(new UpgradeModel()); }
void UpgradeModel::checkUpdate() {}
void UpgradeModel::cancelUpdate() {}
void UpgradeModel::startDownloadNewVersion() {}
void UpgradeModel::cancelDownloadNewVersion() {}
std::string UpgradeModel::updateFolder() { return {}; }
void UpgradeModel::checkUpgradeResult(const Note&) {}
void UpgradeModel::getUpgradeVersionInfo(const Note&) {}
void UpgradeModel::getUpgradeFileDownLoadInfo(const Note&) {}
void UpgradeModel::upgradeFileDownloadOk(const Note&) {}
void UpgradeModel::upgradeDisconnectServer(const Note&) {}
void UpgradeModel::setCheckUpdateResultBlock(CodeBlock block) { state_->checkBlock = std::move(block); }
void UpgradeModel::setGetUpgradeVersionInfoBlock(VersionBlock block) { state_->versionBlock = std::move(block); }
void UpgradeModel::setUpdateDownloadInfoBlock(CodeBlock block) { state_->downloadBlock = std::move(block); }
void UpgradeModel::setUpgradeFileDownloadOkBlock(Block block) { state_->okBlock = std::move(block); }
void UpgradeModel::setUpgradeDisconnectServerBlock(Block block) { state_->disconnectBlock = std::move(block); }

}  // namespace orb
