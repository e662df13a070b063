#pragma once
// The fixture of the picker pane's view tests: the view helpers of GuiTestOn
// over the organization sandbox (orgtreetest::OrgTreeTest: the real adapters
// and client API over the bus harness, the account's store on a temporary
// file, the logged-in "alice", the manual clock, the account's settings);
// a fresh SelectContactViewController (its own SelectContactModel) shown at
// the picker's size, released after the test.
//
//   class PickerPaneTreeTest : public pickerpanetest::PickerPaneTest {};
//   TEST_F(PickerPaneTreeTest, ...) {
//     OpenMode(0);
//     ShowRows({DomainRow(Domain("d1", "Head Office", "", 0, 1))});
//     EXPECT_EQ(Cell(0)->userDomainLabel->text(), QStringLiteral("Head Office"));
//   }

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QListView>
#include <QPoint>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/chatui.h"
#include "contacts/selectcontactviewcontroller.h"
#include "contacts/selectorganizationtablecellview.h"
#include "gui_fixture.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/selectcontactmodel.h"
#include "org_tree_fixture.h"

namespace pickerpanetest {

class PickerPaneModelBase : public orgtreetest::OrgTreeTest {
 protected:
  size_t Drain() { return DrainAll(); }
};

class PickerPaneTest : public orbuitest::GuiTestOn<PickerPaneModelBase> {
 protected:
  void SetUp() override {
    orbuitest::GuiTestOn<PickerPaneModelBase>::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    page = orbui::OrbViewController::newInstance<orbui::SelectContactViewController>();
    page->resize(orbui::SelectContactViewController::kPickerWidth, orbui::SelectContactViewController::kPickerHeight);
    page->show();
    drain();
  }
  void TearDown() override {
    if (page != nullptr) {
      page->clearSelectContactData();
      page->hide();
      drain();
    }
    page = nullptr;
    orbui::OrbViewController::releaseInstance<orbui::SelectContactViewController>();
    drain();
    orbuitest::GuiTestOn<PickerPaneModelBase>::TearDown();
  }

  std::shared_ptr<orb::SelectContactModel> Model() const { return page->selectContactModel(); }

  // The picker prepared in a chat-room mode (0 creates a room).
  void OpenMode(int32_t mode) {
    page->initSelectContactViewWithType(mode, QStringLiteral("room"), {}, false);
    drain();
  }
  // Changes the model's state on its queue (then publishes).
  void EditModel(std::function<void(orb::SelectContactModel::PickerState&)> fn) {
    Model()->editStateForTest(std::move(fn));
    drain();
  }
  // Shows the rows as the model's loaded top level, as its contactsUpdateBlock does.
  void ShowRows(const std::vector<orb::OrganizationDataPtr>& rows) {
    EditModel([rows](orb::SelectContactModel::PickerState& s) {
      s.currentDataArray = rows;
      s.organizationDictionary["Default"] = rows;
    });
    page->updateOrganizationTableView();
    page->organizationGetFailViewIsShow(false, false);
    drain();
  }

  orbui::SelectOrganizationTableCellView* Cell(int row) { return page->organizationCellAtRow(row); }
  orbui::SearchOrganizationTableCellView* SearchCell(int row) { return page->searchCellAtRow(row); }

  bool ClickButton(QAbstractButton* button) {
    if (button == nullptr) {
      ADD_FAILURE() << "ClickButton: no button";
      return false;
    }
    const bool ok = orbuitest::clickWidget(button);
    drain();
    return ok;
  }
  // A click on the row away from its controls, as the user makes it.
  bool ClickRow(int row) {
    QListView* table = page->selectOrganizationTableView;
    const QModelIndex index = table->model()->index(row, 0);
    QWidget* cell = table->indexWidget(index);
    if (cell == nullptr) {
      ADD_FAILURE() << "ClickRow: no cell at row " << row;
      return false;
    }
    QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(cell->width() - 10, cell->height() / 2));
    drain();
    return true;
  }

  // The names of the selected entries after the first (the user's own in
  // mode 0).
  std::vector<std::string> ChosenNames() const {
    std::vector<std::string> out;
    const auto entries = Model()->selectedContactArray();
    for (size_t i = 1; i < entries.size(); ++i) {
      const auto& e = entries[i];
      out.push_back(e && e->contactData ? e->contactData->name.value_or("") : "?");
    }
    return out;
  }
  size_t SelectedCount() const { return Model()->selectedContactArray().size(); }

  // A directory user with the usual fields: jid "<key>@orb.test", niid
  // "niid-<key>", E.164 "0512<key>", under the department of the domain.
  static orb::OrganizationUserData DirUser(const std::string& key, const std::string& name, uint64_t state,
                                           const std::string& domain, uint64_t department) {
    orb::OrganizationUserData u = User(key + "@orb.test", name, 0, {}, domain, department);
    u.niid = "niid-" + key;
    u.e164 = "0512" + key;
    u.account = key;
    u.state = state;
    u.email = key + "@mail.test";
    u.sort = name;
    return u;
  }
  static orb::Bytes PortraitBytes(QColor colour = QColor(200, 40, 40)) {
    QImage image(QSize(20, 20), QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return orb::Bytes(bytes.begin(), bytes.end());
  }

  // ---- a directory in the store
  // The user domain "d1" "Head Office" with the top departments 1 "R&D"
  // (users u0 .. u11, "User 0" .. "User 11") and 7 "Sales" ("Lin Tao", "Sam");
  // the account's "OrganizationCache" set and "UserDomainArray" [d1].
  void SeedDirectory() {
    StoreDomain(Domain("d1", "Head Office", "", 0, 14));
    orb::DepartmentData rd = Department("d1", 1, 0, "R&D", 0, 12);
    rd.niid = "d1-dep-1";
    orb::DepartmentData sales = Department("d1", 7, 0, "Sales", 1, 2);
    sales.niid = "d1-dep-7";
    StoreDepartments({rd, sales});
    std::vector<orb::OrganizationUserData> users;
    for (int i = 0; i < 12; ++i) {
      orb::OrganizationUserData u = DirUser("u" + std::to_string(i), "User " + std::to_string(i), 2, "d1", 1);
      u.downloadOrderIndex = static_cast<uint64_t>(i);
      users.push_back(u);
    }
    orb::OrganizationUserData lin = DirUser("lin", "Lin Tao", 2, "d1", 7);
    lin.downloadOrderIndex = 12;
    lin.defaultField = "Sales Dept";
    orb::OrganizationUserData sam = DirUser("sam", "Sam", 6, "d1", 7);
    sam.downloadOrderIndex = 13;
    users.push_back(lin);
    users.push_back(sam);
    StoreUsers(users);
    SeedCacheSettings(true, {"d1"});
  }
  void SeedCacheSettings(bool cached, const std::vector<std::string>& domains) {
    SetPersonalSetting("OrganizationCache", orb::PlistValue(cached));
    orb::PlistArray d;
    for (const auto& n : domains) d.emplace_back(n);
    SetOrgSetting("PublicGroupArray", orb::PlistValue(orb::PlistArray{}));
    SetOrgSetting("UserDomainArray", orb::PlistValue(std::move(d)));
  }
  // The texts of the rows the table shows.
  std::vector<std::string> ShownRows() const {
    std::vector<std::string> out;
    QAbstractItemModel* model = page->selectOrganizationTableView->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      out.push_back(model->index(row, 0).data(Qt::AccessibleTextRole).toString().toStdString());
    }
    return out;
  }

  orbui::SelectContactViewController* page = nullptr;
};

}  // namespace pickerpanetest
