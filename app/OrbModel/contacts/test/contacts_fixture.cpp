#include "contacts_fixture.h"

#include <cstring>

#include "mtapi/mtapi_imtobject.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"

namespace orbcontactstest {

void ContactsTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(orbchattest::ChatModelTest::SetUp());
  // The platform login up as the login model leaves it: the account's
  // personal settings file made.
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  orb::ConfigFileController::createPersonalSettingFile(kLoginNiid);
  ASSERT_EQ(orb::OrbModel::getLoginUserNiid(), kLoginNiid);
}

void ContactsTest::TearDown() { orbchattest::ChatModelTest::TearDown(); }

std::optional<orb::PlistValue> ContactsTest::PersonalSetting(const std::string& key) const {
  return orb::ConfigFileController::getPersonalSettingValueWithKey(key, kLoginNiid);
}

void ContactsTest::SetPersonalSetting(const std::string& key, const orb::PlistValue& value) {
  orb::ConfigFileController::modifyPersonalSettingValueOnKey(key, value, kLoginNiid);
}

std::optional<orb::PlistValue> ContactsTest::OrgSetting(const std::string& key) const {
  return orb::ConfigFileController::getOrganizationValueWithKey(key, kLoginNiid);
}

void ContactsTest::SetOrgSetting(const std::string& key, const orb::PlistValue& value) {
  orb::ConfigFileController::saveOrganizationValueOnKey(key, value, kLoginNiid);
}

TRestErrorInfo_Api ContactsTest::Rest(uint32_t errorId, uint32_t nackEventId) {
  TRestErrorInfo_Api r{};
  Put(r.achErrorinfo, errorId == kRestSuccess ? "success" : "failed " + std::to_string(errorId));
  r.emApitype = 1;
  r.dwErrorid = errorId;
  r.dwNackeventid = nackEventId;
  r.dwParamsNum = 0;
  return r;
}

TMTUserDomainInfo_Api ContactsTest::Domain(const std::string& niid, const std::string& name,
                                           const std::string& parentNiid, uint32_t version,
                                           const std::string& groupName) {
  TMTUserDomainInfo_Api d{};
  Put(d.achNiid, niid);
  Put(d.achName, name);
  Put(d.achGroupName, groupName);
  Put(d.achParentId, parentNiid);
  d.dwVersion = version;
  return d;
}

TMTUserDomains_Api ContactsTest::Domains(const std::vector<TMTUserDomainInfo_Api>& domains) {
  TMTUserDomains_Api page{};
  for (const auto& d : domains) {
    if (page.dwCount >= std::size(page.atUserDomainInfo)) break;
    page.atUserDomainInfo[page.dwCount++] = d;
  }
  return page;
}

TMTUserDomainDepartmentInfo_Api ContactsTest::DomainDepartment(const std::string& domainNiid, uint32_t id,
                                                               const std::string& name, uint32_t parentId,
                                                               bool leaf) {
  TMTUserDomainDepartmentInfo_Api d{};
  Put(d.achNiid, domainNiid);
  d.dwDepartmentId = id;
  Put(d.achDepartmentName, name);
  d.dwParentId = parentId;
  d.bLeaf = leaf ? 1 : 0;
  return d;
}

TMTUserDomainDepartments_Api ContactsTest::DomainDepartments(
    const std::vector<TMTUserDomainDepartmentInfo_Api>& list) {
  TMTUserDomainDepartments_Api page{};
  for (const auto& d : list) {
    if (page.dwCount >= std::size(page.atUserDomainDeptInfo)) break;
    page.atUserDomainDeptInfo[page.dwCount++] = d;
  }
  return page;
}

TMTPublicGroupInfo_Api ContactsTest::PublicGroup(const std::string& niid, const std::string& name,
                                                 const std::string& parentNiid) {
  TMTPublicGroupInfo_Api g{};
  Put(g.achNiid, niid);
  Put(g.achName, name);
  Put(g.achParentNiid, parentNiid);
  return g;
}

TMTPublicGroups_Api ContactsTest::PublicGroups(const std::vector<TMTPublicGroupInfo_Api>& groups) {
  TMTPublicGroups_Api page{};
  for (const auto& g : groups) {
    if (page.dwGroupInfoNum >= std::size(page.atGroupInfo)) break;
    page.atGroupInfo[page.dwGroupInfoNum++] = g;
  }
  return page;
}

MTPublicGroupUserInfo_Api ContactsTest::PublicGroupUser(uint32_t n, const std::string& groupNiid,
                                                        const std::string& name) {
  const std::string k = std::to_string(n);
  MTPublicGroupUserInfo_Api u{};
  Put(u.achNiid, "pg-user-" + k);
  Put(u.achJid, "pg" + k + "@orb.test");
  Put(u.achAccount, "pgaccount" + k);
  Put(u.achEmail, "pg" + k + "@mail.test");
  Put(u.achE164, "0513" + k);
  Put(u.achMobile, "1390000" + k);
  Put(u.achName, name.empty() ? "PG User " + k : name);
  Put(u.achGroupNiid, groupNiid);
  Put(u.achExtnum, "8" + k);
  Put(u.achSeat, "6" + k);
  Put(u.achBrief, "brief of pg user " + k);
  Put(u.achPortrait40, "");
  Put(u.achPortrait64, "");
  Put(u.achPortrait128, "");
  return u;
}

TMTPublicGroupUsers_Api ContactsTest::PublicGroupUsers(const std::vector<MTPublicGroupUserInfo_Api>& users) {
  TMTPublicGroupUsers_Api page{};
  for (const auto& u : users) {
    if (page.dwUserInfoNum >= std::size(page.atUserInfo)) break;
    page.atUserInfo[page.dwUserInfoNum++] = u;
  }
  return page;
}

TMTWbParse_Quor_Department_Api ContactsTest::Department(uint32_t id, const std::string& name, uint32_t parentId,
                                                        bool leaf) {
  TMTWbParse_Quor_Department_Api d{};
  d.dwDepartmentid = id;
  Put(d.achDepartmentname, name);
  d.dwParentid = parentId;
  Put(d.achFullpath, "/" + name);
  Put(d.achLeaf, leaf ? "1" : "0");
  d.dwLeftnode = leaf ? 1 : 0;
  d.dwSeqnumber = id;
  return d;
}

TMTWbParse_Quor_User_Api ContactsTest::User(uint32_t n, uint32_t departmentId, const std::string& name,
                                            const std::string& portraitBase) {
  const std::string k = std::to_string(n);
  TMTWbParse_Quor_User_Api u{};
  Put(u.achNiid, "user-" + k);
  Put(u.achJid, "user" + k + "@orb.test");
  Put(u.achAccount, "account" + k);
  Put(u.achEmail, "user" + k + "@mail.test");
  Put(u.achE164, "0512" + k);
  Put(u.achMobile, "1380000" + k);
  Put(u.achDevicetype, "PC");
  Put(u.achName, name.empty() ? "User " + k : name);
  Put(u.achExtnum, "7" + k);
  Put(u.achSeat, "5" + k);
  Put(u.achBrief, "brief of user " + k);
  if (!portraitBase.empty()) {
    Put(u.achPortrait40, portraitBase + "/40/" + k);
    Put(u.achPortrait64, portraitBase + "/64/" + k);
    Put(u.achPortrait128, portraitBase + "/128/" + k);
  }
  u.dwCallprotocol = 1;
  u.dwDepartmentid = departmentId;
  return u;
}

std::unique_ptr<TMTWbParse_Quor_departmentUsers_Api> ContactsTest::DepartmentUsers(
    const std::vector<TMTWbParse_Quor_User_Api>& users) {
  auto page = std::make_unique<TMTWbParse_Quor_departmentUsers_Api>();
  std::memset(page.get(), 0, sizeof *page);
  for (const auto& u : users) {
    if (page->dwUserNum >= std::size(page->atUser)) break;
    page->atUser[page->dwUserNum++] = u;
  }
  return page;
}

void ContactsTest::PostDepartmentAllUsers(const TRestErrorInfo_Api& rest,
                                          const TMTWbParse_Quor_Department_Api& department,
                                          const TMTWbParse_Quor_departmentUsers_Api& users) {
  auto buf = std::make_unique<TMtApiMsgBuf>();
  std::memset(buf.get(), 0, sizeof *buf);
  std::memcpy(buf->abyData, &rest, sizeof rest);
  std::memcpy(buf->abyData + sizeof rest, &department, sizeof department);
  buf->wLen = static_cast<uint16_t>(sizeof rest + sizeof department);
  buf->wPos = 0;
  (void)CMtEntityCtrl::ApiMsgCallBack(6080, buf.get(), &users, buf->wLen,
                                      static_cast<uint32_t>(sizeof users), 1);
}

}  // namespace orbcontactstest
