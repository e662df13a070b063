// Placeholder: the terminal's requests.

#include "dcsadp.h"

namespace DcsAdp {

uint32_t OnDcsAdpLoginSrvReq(EmDcsAdpType /*type*/, const TDcsAdpLoginInfo& /*info*/) { return 1; }
uint32_t OnDcsAdpKeepAlive(const TDcsAdpLoginInfo& /*info*/) { return 1; }
uint32_t OnDcsAdpLogoutReq() { return 1; }
uint32_t OnDcsAdpCreateConfReq(const TDcsAdpCreateConf& /*conf*/) { return 1; }
uint32_t OnDcsAdpGetConfAddrReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpJoinConfReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpQuitConfReq(const char* /*achE164*/, uint32_t /*forceFlag*/) { return 1; }
uint32_t OnDcsAdpReleaseConfReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpRejectJoinConfCmd(const TDcsAdpRejectJoinConf& /*reject*/) { return 1; }
uint32_t OnDcsAdpSetConfInfoReq(const TDcsAdpConfInfo& /*info*/) { return 1; }
uint32_t OnDcsAdpAddMemberReq(const TDcsAdpConfUserList& /*list*/) { return 1; }
uint32_t OnDcsAdpDelMemberReq(const TDcsAdpConfUserList& /*list*/) { return 1; }
uint32_t OnDcsAdpAddOperatorReq(const TDcsAdpConfUserList& /*list*/) { return 1; }
uint32_t OnDcsAdpDelOperatorReq(const TDcsAdpConfUserList& /*list*/) { return 1; }
uint32_t OnDcsAdpRejectOperatorCmd(const TDcsAdpConfUserList& /*list*/) { return 1; }
uint32_t OnDcsAdpApplyOperReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpCancelOperReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpGetUserListReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpNewWhiteBoardReq(const TDcsAdpNewWhiteBoard& /*board*/) { return 1; }
uint32_t OnDcsAdpDelWhiteBoardReq(const char* /*achE164*/, const char* /*achTabId*/) { return 1; }
uint32_t OnDcsAdpDelAllWhiteBoardReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpGetWhiteBoardReq(const char* /*achE164*/, const char* /*achTabId*/) { return 1; }
uint32_t OnDcsAdpGetCurWhiteBoardReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpGetAllWhiteBoardReq(const char* /*achE164*/) { return 1; }
uint32_t OnDcsAdpSwitchReq(const TDcsAdpSwitchReq& /*req*/) { return 1; }
uint32_t OnDcsAdpDownloadImageReq(const TDcsAdpImageUrl& /*image*/) { return 1; }
uint32_t OnDcsAdpUploadImageReq(const TDcsAdpImageUrl& /*image*/) { return 1; }

}  // namespace DcsAdp
