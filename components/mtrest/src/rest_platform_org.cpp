// Parsers of the platform's organization answers (rest_platform_org.h).

#include "rest_platform_org.h"

void OnRestGetDepartmentVersionRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetDepartmentAllRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void ptMTWbParse_Quor_Department(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetDepartmentUserRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetSharedDirectoryVerRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnSharedDirectoryRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnCompanyEmployeeCountRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetUserDomainAddressBookForPageRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetUserDomainRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetUserDomainDepartmentsRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetGroupAllDepartmentUserCountRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetGroupRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetPublicGroupVersionRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetPublicGroupRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnRestGetPublicGroupUserRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnParseXMLDeptUsers(const wbXmlElement*, mt::TMTWbParse_Quor_departmentUsers&, uint32_t, const TRestRouteEntry*,
                         uint16_t) {}
void RestClearSharedDirectory() {}
