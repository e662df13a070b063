// Parsers of the platform's organization answers (rest_platform_org.h).

#include "rest_platform_org.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "enum.pb.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "rest_platform_error.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"
#include "zur/log.h"

// The pager fills the records above.
#include "rest_xml_read.h"

namespace {

// Reads the organization answers (departments, their users, the shared directory, user domains and
// public groups) from XML into protobuf records and posts them. Most lists run through
// OrgPageList, where a pager supplies an entry, a reader fills it and the closing answer ends the
// list; single values go out as one page. The all-departments answer nests one paged list inside
// another, so its steps must keep their order. The only state that outlives an answer is the copy
// of the shared directory, which is guarded by a mutex because two threads touch it.
constexpr int kOrgDepartmentPage = 20;
constexpr int kOrgDeptUserPage = 10;
constexpr int kOrgDomainPage = 16;
constexpr int kOrgSharedDirectoryPage = 20;
// The data store keeps the first 21 addresses of a shared-directory answer.
constexpr int kOrgSharedDirectoryKept = 21;
// A limit in bytes, applied to the version text before it is posted; see
// OnRestGetSharedDirectoryVerRsp.
constexpr size_t kOrgSharedDirectoryVerKept = 64;
constexpr char kOrgShareContactKey[] = "emMt_Rt_ShareContactInfo";

// The addresses of one shared-directory answer, for the data store: cleared
// by the request side on the REST task, filled and stored by the answer on
// the network thread.
std::mutex g_orgSharedDirectoryLock;
// Hold g_orgSharedDirectoryLock for every access. The answer replaces the whole record and
// RestClearSharedDirectory empties it, so neither leaves a mix of two answers behind.
mt::TMTAddressBooks g_tSharedDirectory;

// Text rule: the field is set only when the element has text.
template <class Record>
void OrgText(const wbXmlElement* element, const char* name, Record& record, std::string* (Record::*field)()) {
  std::string text;
  // Calling a mutable_ accessor already marks a field as set in protobuf, so it must stay behind
  // the check. An absent element leaves the field as it was.
  if (RestXmlText(element, name, text)) *(record.*field)() = std::move(text);
}

// Keeps the 32 bits of the signed number, so -1 becomes 4294967295. Use it only for values whose
// fields are unsigned.
uint32_t OrgNum(const wbXmlElement* element, const char* name) {
  return static_cast<uint32_t>(RestXmlNum(element, name));
}

// Map A without "leftNode": what the all-departments answer reads of a
// department around its users.
void OrgReadDepartmentHead(const wbXmlElement* e, mt::TMTWbParse_Quor_Department& d) {
  OrgText(e, "niid", d, &mt::TMTWbParse_Quor_Department::mutable_niid);
  // The all-departments answer passes this id on to the department's users, so the head must be
  // read before them.
  d.set_departmentid(OrgNum(e, "departmentId"));
}

// Split from the head so that the all-departments answer can put the users between the two; the
// departments-only answer calls both in a row.
void OrgReadDepartmentTail(const wbXmlElement* e, mt::TMTWbParse_Quor_Department& d) {
  OrgText(e, "departmentName", d, &mt::TMTWbParse_Quor_Department::mutable_departmentname);
  d.set_parentid(OrgNum(e, "parentId"));
  // Stays a text in this record, whereas the departments of a user domain store "leaf" as a flag.
  OrgText(e, "leaf", d, &mt::TMTWbParse_Quor_Department::mutable_leaf);
}

// The text fields of a user by their elements.
struct TOrgUserText {
  // Pairs an element name with the accessor of the field it fills, so that one loop can handle all
  // text fields.
  const char* element;
  std::string* (mt::TMTWbParse_Quor_User::*field)();
};
// Every row applies to both modes of RestOrgReadUserTexts. The department id is missing because it
// is a number and, for department users, comes from the caller.
constexpr TOrgUserText kOrgUserTexts[] = {
    {"niid", &mt::TMTWbParse_Quor_User::mutable_niid},
    {"jid", &mt::TMTWbParse_Quor_User::mutable_jid},
    {"account", &mt::TMTWbParse_Quor_User::mutable_account},
    {"email", &mt::TMTWbParse_Quor_User::mutable_email},
    {"e164", &mt::TMTWbParse_Quor_User::mutable_e164},
    {"mobile", &mt::TMTWbParse_Quor_User::mutable_mobile},
    {"deviceType", &mt::TMTWbParse_Quor_User::mutable_devicetype},
    {"name", &mt::TMTWbParse_Quor_User::mutable_name},
    {"extNum", &mt::TMTWbParse_Quor_User::mutable_extnum},
    {"seat", &mt::TMTWbParse_Quor_User::mutable_seat},
    {"brief", &mt::TMTWbParse_Quor_User::mutable_brief},
    {"portrait40", &mt::TMTWbParse_Quor_User::mutable_portrait40},
    {"portrait64", &mt::TMTWbParse_Quor_User::mutable_portrait64},
    {"portrait128", &mt::TMTWbParse_Quor_User::mutable_portrait128},
};

// Map B: one department user.
void OrgReadDeptUser(const wbXmlElement* e, uint32_t departmentId, mt::TMTWbParse_Quor_User& u) {
  // With false, an element without text leaves its field unset, the same rule as OrgText.
  RestOrgReadUserTexts(e, u, false);
  // Taken from the enclosing department, not from the user's own element, so all users of one list
  // carry the same id.
  u.set_departmentid(departmentId);
}

// Map C: one address of the shared directory or of an address-book page.
void OrgReadAddress(const wbXmlElement* e, mt::TMTAddressBook& a) {
  using A = mt::TMTAddressBook;
  // Fields without text stay unset here, unlike in the domain and group readers below, which
  // assign an empty text instead.
  OrgText(e, "niid", a, &A::mutable_niid);
  OrgText(e, "jid", a, &A::mutable_jid);
  OrgText(e, "account", a, &A::mutable_account);
  OrgText(e, "name", a, &A::mutable_name);
  OrgText(e, "email", a, &A::mutable_email);
  OrgText(e, "e164", a, &A::mutable_e164);
  OrgText(e, "mobile", a, &A::mutable_mobilenum);
  OrgText(e, "extNum", a, &A::mutable_extnum);
}

// Map D: one user domain.
void OrgReadUserDomain(const wbXmlElement* e, mt::TMTUserDomainInfo& d) {
  // RestXmlTextOrEmpty gives a text in any case, so these fields are assigned for every domain, if
  // only with an empty one.
  d.set_niid(RestXmlTextOrEmpty(e, "niid"));
  d.set_name(RestXmlTextOrEmpty(e, "name"));
  d.set_group_name(RestXmlTextOrEmpty(e, "groupName"));
  d.set_parent_id(RestXmlTextOrEmpty(e, "parentId"));
  d.set_version(OrgNum(e, "version"));
}

// Map E: one department of a user domain.
void OrgReadUserDomainDepartment(const wbXmlElement* e, mt::TMTUserDomainDepartmentInfo& d) {
  d.set_niid(RestXmlTextOrEmpty(e, "niid"));
  d.set_department_name(RestXmlTextOrEmpty(e, "departmentName"));
  d.set_department_id(OrgNum(e, "departmentId"));
  d.set_parent_id(OrgNum(e, "parentId"));
  // A flag in this record, and parent_id above it is a number, while a user domain's parent_id is
  // a text. The readers are therefore not interchangeable despite similar element names.
  d.set_leaf(RestXmlB(e, "leaf"));
}

// Map F: one public group.
void OrgReadPublicGroup(const wbXmlElement* e, mt::TMTPublicGroupInfo& g) {
  // A group is tied to its parent by the parent's niid, so the hierarchy can be rebuilt from a
  // flat list.
  g.set_niid(RestXmlTextOrEmpty(e, "niid"));
  g.set_name(RestXmlTextOrEmpty(e, "name"));
  g.set_parent_niid(RestXmlTextOrEmpty(e, "parentNiid"));
}

// Map G: one user of a public group.
void OrgReadPublicGroupUser(const wbXmlElement* e, mt::TMTPublicGroupUserInfo& u) {
  // Fills the same kind of user data as kOrgUserTexts but into another record type, so a new user
  // element has to be added in both places. group_niid takes the place of the department id.
  u.set_niid(RestXmlTextOrEmpty(e, "niid"));
  u.set_jid(RestXmlTextOrEmpty(e, "jid"));
  u.set_account(RestXmlTextOrEmpty(e, "account"));
  u.set_email(RestXmlTextOrEmpty(e, "email"));
  u.set_e164(RestXmlTextOrEmpty(e, "e164"));
  u.set_mobile(RestXmlTextOrEmpty(e, "mobile"));
  u.set_group_niid(RestXmlTextOrEmpty(e, "groupNiid"));
  u.set_name(RestXmlTextOrEmpty(e, "name"));
  u.set_extnum(RestXmlTextOrEmpty(e, "extNum"));
  u.set_seat(RestXmlTextOrEmpty(e, "seat"));
  u.set_brief(RestXmlTextOrEmpty(e, "brief"));
  u.set_portrait40(RestXmlTextOrEmpty(e, "portrait40"));
  u.set_portrait64(RestXmlTextOrEmpty(e, "portrait64"));
  u.set_portrait128(RestXmlTextOrEmpty(e, "portrait128"));
}

// The n-th children named item of parent, each read by read into a new
// entry of the pager, then the closing answer.
template <class Pager, class Read>
void OrgPageList(const wbXmlElement* parent, const char* item, Pager& pager, std::string_view fin, Read read) {
  // A missing list is treated like an empty one: no entry is read, yet the closing answer below
  // still goes out and the requester is not left waiting.
  if (parent != nullptr) {
    RestXmlEachChild(parent, item, [&](const wbXmlElement* element) {
      read(element, *pager.Add());
      // Must follow read. The pager is told of the entry only once it is complete, so a page that
      // becomes full with this entry can go out without a half-filled last one.
      pager.Appended();
    });
  }
  pager.Finish(fin);
}

// The answer of a request that did not get the one value it asked for.
void OrgPostUnreadable(std::string_view answer, const TRestRouteEntry* route, uint16_t routeNum) {
  // Names the platform API as the source of the error; notifications by id name the application
  // API instead. The answer keeps the event of the request, so the requester gets the error where
  // it expected the value.
  RestPostErrorAnswer(answer, kRestErrUnreadable, mt::emPlatformAPI, route, routeNum);
}

}  // namespace

void RestOrgReadUserTexts(const wbXmlElement* element, mt::TMTWbParse_Quor_User& user, bool setEmpty) {
  // With setEmpty each field is assigned, an absent element giving an empty text that also
  // overwrites an older value. Without it, such a field is left alone.
  for (const TOrgUserText& row : kOrgUserTexts) {
    if (setEmpty) {
      *(user.*row.field)() = RestXmlTextOrEmpty(element, row.element);
    } else {
      OrgText(element, row.element, user, row.field);
    }
  }
}

// Used on its own for one department and once per department by the all-departments answer. The
// caller owns the page and supplies the department id, which sits in a different place in the two
// answers.
void OnParseXMLDeptUsers(const wbXmlElement* element, mt::TMTWbParse_Quor_departmentUsers& page,
                         uint32_t departmentId, const TRestRouteEntry* route, uint16_t routeNum) {
  // The pager works on the caller's page and its user list. The setter passed last lets it write
  // the number of users into each page.
  CRestPager<mt::TMTWbParse_Quor_departmentUsers, mt::TMTWbParse_Quor_User> pager(
      page, page.mutable_user(), ev::Ev_MT_RestGetDepartmentUser_Rsp, kOrgDeptUserPage, route, routeNum,
      &mt::TMTWbParse_Quor_departmentUsers::set_usernum);
  // Without a "users" element there is nothing to read and only the closing answer is posted.
  OrgPageList(wbXmlChild("users", element), "user", pager, ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp,
              [departmentId](const wbXmlElement* e, mt::TMTWbParse_Quor_User& u) {
                OrgReadDeptUser(e, departmentId, u);
              });
  MT_LOG_INFO(kRestModule, "[OnParseXMLDeptUsers] .....end  ");
}

void OnRestGetDepartmentVersionRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TU64 version;
  // A 64-bit field: the number is kept whole.
  version.set_value(static_cast<uint64_t>(wbXmlChildLong("version", root)));
  RestPostPage(ev::Ev_MT_RestGetDepartmentVersion_Rsp, version, route, routeNum);
}

// Pages departments and, inside that loop, the users of each one. Since every inner list is posted
// at once, the user pages of a department come before the page that names it.
void OnRestGetDepartmentAllRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTWbParse_Quor_Departments departments;
  mt::TMTWbParse_Quor_departmentUsers users;
  CRestPager<mt::TMTWbParse_Quor_Departments, mt::TMTWbParse_Quor_Department> pager(
      departments, departments.mutable_department(), ev::Ev_MT_RestGetDepartmentCompany_Rsp, kOrgDepartmentPage,
      route, routeNum, &mt::TMTWbParse_Quor_Departments::set_departmentnum);
  RestXmlEachChild(root, "department", [&](const wbXmlElement* element) {
    // The reference stays in use across the nested user list. That list has its own pager on a
    // separate record, so it adds nothing to the departments while this entry is open.
    mt::TMTWbParse_Quor_Department& department = *pager.Add();
    OrgReadDepartmentHead(element, department);
    // The department's users reach the bus before the page that lists it.
    OnParseXMLDeptUsers(element, users, department.departmentid(), route, routeNum);
    // The entry is still unreported to the pager, so its remaining fields can be filled after the
    // users have been posted.
    OrgReadDepartmentTail(element, department);
    pager.Appended();
  });
  // Flushed by hand because three closing answers follow instead of one. With no departments the
  // check avoids an empty page, and only the closing answers go out.
  if (!departments.department().empty()) pager.Flush();
  // Each department's user list has already ended with this same event, so with 3 departments it
  // is posted 4 times. A receiver should wait for the last event below to know that everything has
  // arrived.
  RestPostAnswer(ev::Ev_MT_RestGetDepartmentUser_Fin_Rsp, route, routeNum, {});
  RestPostAnswer(ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp, route, routeNum, {});
  RestPostAnswer(ev::Ev_MT_RestGetDepartmentAll_Fin_Rsp, route, routeNum, {});
}

// Posts the departments without their users, and is the only reader here that takes "leftNode"
// into seqnumber.
void ptMTWbParse_Quor_Department(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTWbParse_Quor_Departments departments;
  CRestPager<mt::TMTWbParse_Quor_Departments, mt::TMTWbParse_Quor_Department> pager(
      departments, departments.mutable_department(), ev::Ev_MT_RestGetDepartmentCompany_Rsp, kOrgDepartmentPage,
      route, routeNum, &mt::TMTWbParse_Quor_Departments::set_departmentnum);
  // The departments are direct children of the root, so there is no list element that could be
  // missing.
  OrgPageList(root, "department", pager, ev::Ev_MT_RestGetDepartmentCompany_Fin_Rsp,
              [](const wbXmlElement* e, mt::TMTWbParse_Quor_Department& d) {
                OrgReadDepartmentHead(e, d);
                OrgReadDepartmentTail(e, d);
                // The server's left node is the department's place in its list.
                const uint32_t leftNode = OrgNum(e, "leftNode");
                d.set_seqnumber(leftNode);
                MT_LOG_DEBUG(kRestModule, "[ptMTWbParse_Quor_Department] dwValue = %d", static_cast<int>(leftNode));
              });
}

void OnRestGetDepartmentUserRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTWbParse_Quor_departmentUsers users;
  // The id stands beside the "users" element in this answer, so it is read once from the root and
  // applied to every user.
  OnParseXMLDeptUsers(root, users, OrgNum(root, "departmentId"), route, routeNum);
}

void OnRestGetSharedDirectoryVerRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  std::string version;
  // A version without text is answered with an error rather than an empty value, so the requester
  // cannot take it for a real version.
  if (!RestXmlText(root, "version", version)) {
    OrgPostUnreadable(ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, route, routeNum);
    return;
  }
  // A version of 70 bytes is posted as its first 64; one of 64 or fewer is unchanged.
  if (version.size() > kOrgSharedDirectoryVerKept) version.resize(kOrgSharedDirectoryVerKept);
  mt::TString value;
  value.set_value(version);
  RestPostPage(ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, value, route, routeNum);
}

void OnSharedDirectoryRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTAddressBooks page;
  // The first addresses of this answer, stored once it has been read.
  mt::TMTAddressBooks kept;
  CRestPager<mt::TMTAddressBooks, mt::TMTAddressBook> pager(page, page.mutable_address(),
                                                            ev::Ev_MT_RestGetSharedDirectory_Rsp,
                                                            kOrgSharedDirectoryPage, route, routeNum,
                                                            &mt::TMTAddressBooks::set_addressnum);
  // All addresses are posted in pages, while only the first ones are copied for the store. With 45
  // addresses, all 45 are posted and 21 are kept.
  OrgPageList(root, "address", pager, ev::Ev_MT_RestGetSharedDirectory_Fin_Rsp,
              [&kept](const wbXmlElement* e, mt::TMTAddressBook& address) {
                OrgReadAddress(e, address);
                // Copied while the entry is still in the page, before the pager is told of it. A
                // later copy could find the page already sent and emptied.
                if (kept.address_size() < kOrgSharedDirectoryKept) *kept.add_address() = address;
                ZurPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: \n");
                ZurPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: jid = %s, \n", address.jid().c_str());
                ZurPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: name = %s, \n", address.name().c_str());
                ZurPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: email = %s, \n", address.email().c_str());
                ZurPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: e164 = %s, \n", address.e164().c_str());
              });
  // The number of addresses kept, not of those posted, so it matches the list stored with it.
  kept.set_addressnum(static_cast<uint32_t>(kept.address_size()));
  {
    // One answer's addresses, whole; a clear of the request side after
    // this empties the copy again.
    std::lock_guard<std::mutex> lock(g_orgSharedDirectoryLock);
    // The lock covers just this assignment. The answer was gathered in a local record, so the
    // other thread never waits for parsing or posting.
    g_tSharedDirectory = kept;
  }
  // Written from the local record after the lock is released, and after the pages and the closing
  // answer have been posted. A failure is only logged; the requester is not told.
  if (mtDscSetData(kOrgShareContactKey, &kept) != 0) {
    MT_LOG_WARN(kRestModule, "[OnSharedDirectoryRsp] storing %s failed", kOrgShareContactKey);
  }
  MT_LOG_INFO(kRestModule, "Ev_MT_GetSharedDirectory_Ntf  num = %d", static_cast<int>(kept.addressnum()));
}

void OnCompanyEmployeeCountRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  std::string text;
  // Only a missing text leads to the error. A text that is no number is still answered, with the
  // value it converts to.
  if (!RestXmlText(root, "userCount", text)) {
    MT_LOG_INFO(kRestModule, "[OnCompanyEmployeeCountRsp] count: %d ", 0);
    OrgPostUnreadable(ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, route, routeNum);
    return;
  }
  // Read as "%u" reads it: blanks, a sign, digits up to the first other
  // character; no digit gives 0.
  const uint32_t count = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  mt::TU32 value;
  value.set_value(count);
  MT_LOG_INFO(kRestModule, "[OnCompanyEmployeeCountRsp] count: %d ", static_cast<int>(count));
  RestPostPage(ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, value, route, routeNum);
}

void OnRestGetUserDomainAddressBookForPageRsp(const wbXmlElement* root, const TRestRouteEntry* route,
                                              uint16_t routeNum) {
  // One message holds the whole answer, with neither pager nor closing answer, because the request
  // itself asked for a single page.
  mt::TMTAddressBooks book;
  std::string total;
  // The total of the whole book, not of this page.
  if (RestXmlText(root, "totalCount", total)) book.set_addressnum(OrgNum(root, "totalCount"));
  const wbXmlElement* addresses = wbXmlChild("addressBook", root);
  // Without the list element the answer still goes out, carrying no addresses and possibly just
  // the total.
  if (addresses != nullptr) {
    RestXmlEachChild(addresses, "address",
                     [&book](const wbXmlElement* element) { OrgReadAddress(element, *book.add_address()); });
  }
  RestPostPage(ev::Ev_MT_RestGetUserDomainAddressBookForPage_Rsp, book, route, routeNum);
}

void OnRestGetUserDomainRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTUserDomains domains;
  CRestPager<mt::TMTUserDomains, mt::TMTUserDomainInfo> pager(domains, domains.mutable_user_domain_info(),
                                                             ev::Ev_MT_RestGetUserDomain_Rsp, kOrgDomainPage, route,
                                                             routeNum, &mt::TMTUserDomains::set_count);
  // The readers of domains, domain departments and groups need nothing beyond the element, so they
  // are passed as plain functions instead of lambdas.
  OrgPageList(root, "userDomain", pager, ev::Ev_MT_RestGetUserDomain_Fin_Rsp, &OrgReadUserDomain);
}

void OnRestGetUserDomainDepartmentsRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTUserDomainDepartments departments;
  CRestPager<mt::TMTUserDomainDepartments, mt::TMTUserDomainDepartmentInfo> pager(
      departments, departments.mutable_user_domain_dept_info(), ev::Ev_MT_RestGetUserDomainDepartments_Rsp,
      kOrgDomainPage, route, routeNum, &mt::TMTUserDomainDepartments::set_count);
  // The list sits one level down, in "departments"; if that is absent, OrgPageList goes straight
  // to the closing answer.
  OrgPageList(wbXmlChild("departments", root), "department", pager, ev::Ev_MT_RestGetUserDomainDepartments_Fin_Rsp,
              &OrgReadUserDomainDepartment);
}

void OnRestGetGroupAllDepartmentUserCountRsp(const wbXmlElement* root, const TRestRouteEntry* route,
                                             uint16_t routeNum) {
  mt::TU32 value;
  // Unlike the company's employee count, this one has no check for a missing element and no error
  // answer; whatever OrgNum returns is posted.
  value.set_value(OrgNum(root, "userCount"));
  MT_LOG_INFO(kRestModule, "[OnRestGetGroupAllDepartmentUserCountRsp] count: %d ", static_cast<int>(value.value()));
  RestPostPage(ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp, value, route, routeNum);
}

void OnRestGetGroupRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TString value;
  // A group without a name is answered with an empty text, not with an error.
  value.set_value(RestXmlTextOrEmpty(root, "name"));
  RestPostPage(ev::Ev_MT_RestGetGroup_Rsp, value, route, routeNum);
}

void OnRestGetPublicGroupVersionRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TU32 value;
  value.set_value(OrgNum(root, "version"));
  RestPostPage(ev::Ev_MT_RestGetPublicGroupVersion_Rsp, value, route, routeNum);
}

void OnRestGetPublicGroupRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTPublicGroups groups;
  // No count setter is passed for groups or their users, so receivers have to take the number of
  // entries from the list itself.
  CRestPager<mt::TMTPublicGroups, mt::TMTPublicGroupInfo> pager(groups, groups.mutable_group_info(),
                                                               ev::Ev_MT_RestGetPublicGroup_Rsp, kOrgDomainPage,
                                                               route, routeNum);
  OrgPageList(root, "publicGroup", pager, ev::Ev_MT_RestGetPublicGroup_Fin_Rsp, &OrgReadPublicGroup);
}

void OnRestGetPublicGroupUserRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTPublicGroupUsers users;
  CRestPager<mt::TMTPublicGroupUsers, mt::TMTPublicGroupUserInfo> pager(users, users.mutable_user_info(),
                                                                       ev::Ev_MT_RestGetPublicGroupUser_Rsp,
                                                                       kOrgDomainPage, route, routeNum);
  OrgPageList(root, "user", pager, ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp, &OrgReadPublicGroupUser);
  MT_LOG_INFO(kRestModule, "[OnRestGetPublicGroupUserRsp] .....end  ");
}

void RestClearSharedDirectory() {
  std::lock_guard<std::mutex> lock(g_orgSharedDirectoryLock);
  // Empties only the copy in memory. What mtDscSetData stored under the shared-directory key is
  // not touched here.
  g_tSharedDirectory.Clear();
}
