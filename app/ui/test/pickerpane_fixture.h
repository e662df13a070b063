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

#include "contacts/selectcontactviewcontroller.h"
#include "contacts/selectorganizationtablecellview.h"
#include "chat/chatui.h"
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

  orbui::SelectContactViewController* page = nullptr;
};

}  // namespace pickerpanetest
