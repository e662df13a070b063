#pragma once
// The contacts column's view tests: the view helpers of GuiTestOn over the
// organization model's start-up sandbox (orgloadtest::OrgLoadTest: the real
// adapters and client API over the bus harness, the account's store and
// settings, the network reachable, the platform login record), a fresh room
// list and a fresh OrganizationViewController (with its own
// OrganizationModel) shown at the column's size; helpers that write a cached
// directory (the settings and the store records) for the page to load, and
// that post chat rooms as the IM service reports them.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <cstring>
#include <string>
#include <vector>

#include "chat/chatroomsviewcontroller.h"
#include "contacts/organizationtablecellview.h"
#include "contacts/organizationviewcontroller.h"
#include "gui_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "orb/configfile.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/plist.h"
#include "orb/store/orgstore.h"
// The platform's headers under the start-up fixture name a parameter
// "signals", which Qt's keyword macro would replace.
#pragma push_macro("signals")
#undef signals
#include "org_load_fixture.h"
#pragma pop_macro("signals")

namespace orgtreeui {

class OrgTreeUiBase : public orgloadtest::OrgLoadTest {
 protected:
  size_t Drain() { return DrainAll(); }
};

class OrgTreeGuiTest : public orbuitest::GuiTestOn<OrgTreeUiBase> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbuitest::GuiTestOn<OrgTreeUiBase>::SetUp());
    rooms = orbui::OrbViewController::newInstance<orbui::ChatroomsViewController>();
    page = orbui::OrbViewController::newInstance<orbui::OrganizationViewController>();
    page->resize(orbui::OrganizationViewController::kColumnWidth, 700);
    page->show();
    drain();
    ClearPosted();
  }
  void TearDown() override {
    page->hide();
    drain();
    orbuitest::GuiTestOn<OrgTreeUiBase>::TearDown();
  }

  // ---- a cached directory: the flag, the settings' top lists, the store
  void CacheTop(const std::vector<orb::PublicGroupData>& groups, const std::vector<orb::UserDomainData>& domains,
                const std::string& organizationName = "") {
    using orb::ConfigFileController;
    using orb::PlistValue;
    ConfigFileController::modifyPersonalSettingValueOnKey("OrganizationCache", PlistValue(true), kNiid);
    if (!organizationName.empty()) {
      ConfigFileController::saveOrganizationValueOnKey("OrganizationName", PlistValue(organizationName), kNiid);
    }
    orb::PlistArray groupIds;
    for (const orb::PublicGroupData& g : groups) {
      orb::PublicGroupEntityController::insertPublicGroup(g);
      groupIds.emplace_back(g.niid.value_or(""));
    }
    orb::PlistArray domainIds;
    for (const orb::UserDomainData& d : domains) {
      orb::UserDomainEntityController::insertUserDomain(d);
      domainIds.emplace_back(d.niid.value_or(""));
    }
    ConfigFileController::saveOrganizationValueOnKey("PublicGroupArray", PlistValue(groupIds), kNiid);
    ConfigFileController::saveOrganizationValueOnKey("UserDomainArray", PlistValue(domainIds), kNiid);
  }
  // n user domains "Domain 0" ... at the top.
  void CacheDomains(int n) {
    std::vector<orb::UserDomainData> domains;
    for (int i = 0; i < n; ++i) domains.push_back(MakeDomain("d" + std::to_string(i), "Domain " + std::to_string(i)));
    CacheTop({}, domains);
  }
  // The main window's opening of the tab.
  void OpenTab() {
    page->getOrganizationCacheByLoginAccount();
    page->queryOrganizationInfo();
    drain();
  }

  static orb::UserDomainData MakeDomain(std::string niid, std::string name, std::string parent = "",
                                        uint64_t order = 0) {
    orb::UserDomainData d =
        orbcontactstest::MakeDomainRecord(std::move(niid), std::move(name), std::move(parent), order);
    d.version = 1;
    return d;
  }
  static orb::PublicGroupData MakeGroup(std::string niid, std::string name, std::string parent = "",
                                        uint64_t order = 0) {
    return orbcontactstest::MakeGroupRecord(std::move(niid), std::move(name), std::move(parent), order);
  }
  static orb::DepartmentData MakeDepartment(std::string domain, uint64_t id, uint64_t parent, std::string name,
                                            uint64_t order = 0) {
    return orbcontactstest::MakeDepartmentRecord(std::move(domain), id, parent, std::move(name), order);
  }
  // A user of a public group (domain empty) or of a department, with a
  // number and a position.
  static orb::OrganizationUserData MakeUser(std::string jid, std::string name, uint64_t order, std::string group = {},
                                            std::string domain = {}, uint64_t department = 0) {
    orb::OrganizationUserData u =
        orbcontactstest::MakeUserRecord(jid, name, order, std::move(group), std::move(domain), department);
    u.e164 = "0512" + std::to_string(1000 + order);
    u.defaultField = "Dept";
    return u;
  }
  void StoreDepartments(std::vector<orb::DepartmentData> list) {
    orb::DepartmentEntityController::insertDepartmentArray(list);
  }
  void StoreUsers(std::vector<orb::OrganizationUserData> list) {
    orb::OrganizationUserEntityController::insertUserArray(list);
  }

  // ---- the rows
  int Rows() const { return page->numberOfRowsInTableView(); }
  QString RowText(int row) const {
    return page->organizationTableView->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
  }
  int RowOf(const QString& text) const {
    for (int r = 0; r < Rows(); ++r) {
      if (RowText(r) == text) return r;
    }
    return -1;
  }
  // A press on the tree row as the user does it (its middle).
  void PressRow(int row, bool doubleClick = false) {
    QWidget* viewport = page->organizationTableView->viewport();
    const QRect rect = page->organizationTableView->visualRect(page->organizationTableView->model()->index(row, 0));
    const QPoint at = row < Rows() ? rect.center() : QPoint(10, Rows() * 32 + 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    if (doubleClick) {
      QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QApplication::sendEvent(viewport, &twice);
    }
    drain();
  }
  int ScrollValue() const { return page->organizationScrollView->verticalScrollBar()->value(); }

  // ---- chat rooms as the IM service reports them (5064)
  template <size_t N>
  static void PutRoomText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::strncpy(field, text.c_str(), N - 1);
  }
  void PostRoom(const std::string& roomId, const std::string& name) {
    TImComm_Api comm;
    std::memset(&comm, 0, sizeof comm);
    TImMultiChatCreateInfo_Api info;
    std::memset(&info, 0, sizeof info);
    PutRoomText(info.achRoomid, roomId);
    PutRoomText(info.achChatname, name);
    info.dwSessionid = 7;
    info.dwClientid = 3;
    info.bOwner = 1;
    info.emMultichattype = 1;
    PostEvent(5064, comm, info);
    drain();
  }

  orbui::ChatroomsViewController* rooms = nullptr;
  orbui::OrganizationViewController* page = nullptr;
};

}  // namespace orgtreeui
