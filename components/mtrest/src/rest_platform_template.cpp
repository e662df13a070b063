// Parsers of the platform API's template answers (rest_platform_template.h).

#include "rest_platform_template.h"

void OnGetPersonalTemplateListRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnGetPersonalTemplateByIDRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnAddPersonalTemplateRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnUpdatePersonalTemplateRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnDelPersonalTemplateRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnGetPublicTemplateListRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnGetPublicTemplateByIDRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnAddPublicTemplateRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnUpdatePublicTemplateRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnDelPublicTemplateRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void RestReadTemplateMember(const wbXmlElement*, mt::TMTTemplateMember&) {}
void RestReadTemplateSatellite(const wbXmlElement*, mt::TMTTemplateSatellite&) {}
void RestReadTemplateRecord(const wbXmlElement*, mt::TMTTemplateRecord&) {}
void RestReadTemplateMulticast(const wbXmlElement*, mt::TMTTemplateMultiCast&) {}
void RestReadTemplateMix(const wbXmlElement*, mt::TMTGetMixInfo&) {}
void RestReadTemplateVideoFormat(const wbXmlElement*, mt::TMTVideoFormatList&) {}
void RestReadTemplateAudioFormat(const wbXmlElement*, mt::TMTAudioFormatList&) {}
void RestReadTemplateDualFormat(const wbXmlElement*, mt::TMTDualFormatList&) {}
void RestReadTemplateVmp(const wbXmlElement*, mt::TMTTemplateVmp&) {}
void RestReadTemplatePoll(const wbXmlElement*, mt::TMTTemplatePoll&) {}
