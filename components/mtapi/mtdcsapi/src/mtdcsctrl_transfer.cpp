// IMtDcsCtrl: uploads and downloads of the whiteboard's files over the
// second HTTP stack.

#include "mtdcsctrl.h"
#include "mtdcsctrl_files.h"

uint32_t IMtDcsCtrl::DCSUploadFileCmd(const char*, const TDCSFileInfo_Api*) { return 1; }

uint32_t IMtDcsCtrl::DCSDownloadFileReq(const char*, const TDCSFileInfo_Api*) { return 1; }
