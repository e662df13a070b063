#pragma once
// Parsers of the platform's organization answers (XML under
// /api5/department/ and /api5/ams/): departments with their users, the
// shared directory, user domains and public groups, in pages along the
// saved route. ApiCallBack_ calls them on the web-API client's network
// thread after a 200 answer whose root is not "errorCode".

#include <cstdint>

#include "rest_common.h"

namespace mt {
class TMTWbParse_Quor_departmentUsers;
class TMTWbParse_Quor_User;
}
struct wbXmlElement;

void OnRestGetDepartmentVersionRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetDepartmentAllRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void ptMTWbParse_Quor_Department(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetDepartmentUserRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetSharedDirectoryVerRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnSharedDirectoryRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnCompanyEmployeeCountRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetUserDomainAddressBookForPageRsp(const wbXmlElement* root, const TRestRouteEntry* route,
                                              uint16_t routeNum);
void OnRestGetUserDomainRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetUserDomainDepartmentsRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetGroupAllDepartmentUserCountRsp(const wbXmlElement* root, const TRestRouteEntry* route,
                                             uint16_t routeNum);
void OnRestGetGroupRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetPublicGroupVersionRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetPublicGroupRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestGetPublicGroupUserRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);

// The users of one department (the "users" child of element) as
// department-user pages and their closing answer.
void OnParseXMLDeptUsers(const wbXmlElement* element, mt::TMTWbParse_Quor_departmentUsers& page,
                         uint32_t departmentId, const TRestRouteEntry* route, uint16_t routeNum);

// The text fields of a user element (niid, jid, ... portrait128) into user;
// an element absent or without text sets its field to "" when setEmpty,
// else leaves it unset. The department id is the caller's.
void RestOrgReadUserTexts(const wbXmlElement* element, mt::TMTWbParse_Quor_User& user, bool setEmpty);

// Empties the shared-directory copy kept for the data store; the request
// side calls it just before it sends ev::Ev_MT_RestGetSharedDirectory_Req.
void RestClearSharedDirectory();
