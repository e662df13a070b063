// The meeting API's instant conferences, a personal template's parts, the
// system login and the API version.

#include "rest_meeting_parsers.h"

void OnGetInstantConfInfoByIDRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetSimplePerTemplateByIDRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetInviteMembersOfPerTemplateRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetMixInfoOfPerTemplateRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetVMPInfoOfPerTemplateRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetPollInfoOfPerTemplateRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetVIPInfoOfPerTemplateRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnPlatformAPILoginSysRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetAPIVersionInfoRsp(const Json::Value&, const TRestRouteEntry*, uint16_t, const char*) {}
