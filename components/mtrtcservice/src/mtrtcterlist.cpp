// Terminal and stream lists of the conference: the terminal-list pages,
// the announcements of terminals joining and leaving, the main conference's
// pages, and the server's custom-message answers turned into bus messages.

#include "mtrtcconfctrl.h"

#include "mtmsg/mtmsg.h"

void CMtRtcConfCtrl::HandleTerminallist(bool, bool, uint32_t, bool, const TRtcTerminalList&) {}
void CMtRtcConfCtrl::NotifyTerminalChange(uint32_t, uint32_t, const std::map<RtcLabelKey, TRtcTermInfo>&) {}
void CMtRtcConfCtrl::HandlMianConfTerminallist(bool, const TRtcTerminalList&) {}
void CMtRtcConfCtrl::HandlMianConfOfflineTerminallist(bool, const TRtcTerminalList&) {}
void CMtRtcConfCtrl::JudgeHaveStreamInfo(uint32_t, uint32_t, const std::string&) {}
void CMtRtcConfCtrl::HandleTransparentChannelMsg(const char*, uint32_t) {}
void CMtRtcConfCtrl::HandleConfInfoSubscribeMsg(const char*, uint32_t) {}
void CMtRtcConfCtrl::SendModifyConfRspToService(uint32_t, uint32_t) {}

uint32_t CMtRtcConfCtrl::OnTerminallist_Rsp(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtRtcConfCtrl::OnTerminallist_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }
