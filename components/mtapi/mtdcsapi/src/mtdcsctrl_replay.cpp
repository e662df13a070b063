// IMtDcsCtrl: the replay of a board's cached element files.

#include "mtdcsctrl.h"
#include "mtdcsctrl_files.h"

void IMtDcsCtrl::GetCacheElementUrlList(std::string_view, std::string_view) {}

void IMtDcsCtrl::DownloadCacheElementData() {}

void IMtDcsCtrl::SendElementOperationList(std::string_view) {}

void IMtDcsCtrl::OnWbReginEraseOperInfo(const Json::Value&, TDCSOperContent_Api*) {}

int IMtDcsCtrl::OnRetryDownloadCache(CMessage*) { return 1; }
