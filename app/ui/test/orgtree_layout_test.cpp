// The contacts column's layout: the document's height from the fixed part,
// the my-groups section and the tree rows, its 593-point floor, the kept
// scroll offset, the room list embedded in my groups, the wheel routing and
// the connection banner.

#include <QListView>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "geometry_faults.h"
#include "base/ndcontrols.h"
#include "orgtree_fixture.h"

namespace orgtreelayout_test {

using orbui::OrganizationViewController;

class OrgTreeLayoutTest : public orgtreeui::OrgTreeGuiTest {};

TEST_F(OrgTreeLayoutTest, TenRowsWithoutRoomsGive401AndTheDocumentStaysAt593ScrolledToTheTop) {
  CacheDomains(10);
  OpenTab();
  ASSERT_EQ(Rows(), 10);
  EXPECT_EQ(RowText(0), QStringLiteral("Domain 0"));
  EXPECT_FALSE(page->chatroomButton->isChecked());
  EXPECT_EQ(page->columnContentHeight(), 401);
  EXPECT_EQ(page->organizationDocumentView->height(), 593);
  EXPECT_EQ(page->organizationDocumentView->width(), 304);
  EXPECT_EQ(ScrollValue(), 0);
  EXPECT_EQ(page->chatroomViewHeightConstraint, 32);
  EXPECT_EQ(page->chatroomListViewHeightConstraint, 0);
  // The tree lies under the 49-point part and the my-groups header.
  EXPECT_EQ(page->organizationTableScrollView->geometry(), QRect(0, 81, 304, 320));
}

// The contacts tab's column with a tree of rows and the user's groups, at
// its height in the main window with and without the server banner:
// nothing cut by an edge, nothing over a sibling.
TEST_F(OrgTreeLayoutTest, TheColumnWithItsRowsFitsWithNothingOverlapping) {
  CacheDomains(10);
  OpenTab();
  ASSERT_EQ(Rows(), 10);
  for (const int height : {640, 608}) {
    SCOPED_TRACE(height);
    page->resize(orbui::OrganizationViewController::kColumnWidth, height);
    drain();
    EXPECT_EQ(geometryfaults::Lines(geometryfaults::Faults(page)), "");
  }
}

TEST_F(OrgTreeLayoutTest, GrowingTheTreeKeepsTheDistanceFromTheTop) {
  CacheDomains(30);
  StoreDepartments({MakeDepartment("d29", 1, 0, "Last A", 0), MakeDepartment("d29", 2, 0, "Last B", 1)});
  OpenTab();
  ASSERT_EQ(Rows(), 30);
  EXPECT_EQ(page->columnContentHeight(), 30 * 32 + 81);
  EXPECT_EQ(page->organizationDocumentView->height(), 30 * 32 + 81);
  page->organizationScrollView->verticalScrollBar()->setValue(120);
  ASSERT_EQ(ScrollValue(), 120);
  // The last domain opens below the visible rows.
  page->tableViewShouldSelectRow(page->organizationTableView, 29);
  drain();
  ASSERT_EQ(Rows(), 32);
  EXPECT_EQ(page->organizationDocumentView->height(), 32 * 32 + 81);
  EXPECT_EQ(ScrollValue(), 120);
}

TEST_F(OrgTreeLayoutTest, MyGroupsWithThreeRoomsGiveAList128ASection160AndAHeader209) {
  PostRoom("r1@conference.orb.test", "Alpha");
  PostRoom("r2@conference.orb.test", "Beta");
  PostRoom("r3@conference.orb.test", "Gamma");
  ASSERT_EQ(rooms->chatroomsSnapshot().size(), 3u);
  CacheDomains(2);
  OpenTab();
  ASSERT_EQ(Rows(), 2);

  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
  ASSERT_TRUE(page->chatroomButton->isChecked());
  EXPECT_EQ(page->chatroomListViewHeightConstraint, 128);
  EXPECT_EQ(page->chatroomViewHeightConstraint, 160);
  EXPECT_EQ(page->organizationTableScrollView->y(), 209);
  EXPECT_EQ(page->columnContentHeight(), 209 + 2 * 32);
  EXPECT_EQ(rooms->parentWidget(), page->chatroomListView);
  EXPECT_EQ(rooms->geometry(), QRect(0, 0, 304, 128));
  EXPECT_FALSE(rooms->isHidden());
  EXPECT_FALSE(page->refreshChatroomButton->isHidden());
  EXPECT_EQ(rooms->chatroomTableScrollView->delegate(), static_cast<orbui::NDBaseScrollViewDelegate*>(page));

  // A fourth room: the list reloads and lays the column out again.
  PostRoom("r4@conference.orb.test", "Delta");
  EXPECT_EQ(page->chatroomListViewHeightConstraint, 160);
  EXPECT_EQ(page->organizationTableScrollView->y(), 241);

  // Collapsed again: the header only.
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
  EXPECT_FALSE(page->chatroomButton->isChecked());
  EXPECT_EQ(page->chatroomListViewHeightConstraint, 0);
  EXPECT_EQ(page->chatroomViewHeightConstraint, 32);
  EXPECT_EQ(page->columnContentHeight(), 81 + 2 * 32);
  EXPECT_EQ(rooms->parentWidget(), nullptr);
  EXPECT_TRUE(page->refreshChatroomButton->isHidden());
}

TEST_F(OrgTreeLayoutTest, MyGroupsWithoutRoomsHideTheRefreshButton) {
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
  EXPECT_EQ(page->chatroomListViewHeightConstraint, 32);
  EXPECT_EQ(page->chatroomViewHeightConstraint, 64);
  EXPECT_TRUE(page->refreshChatroomButton->isHidden());
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
}

TEST_F(OrgTreeLayoutTest, TheWheelOverTheTreeScrollsTheWholeColumn) {
  CacheDomains(40);
  OpenTab();
  ASSERT_EQ(Rows(), 40);
  // The outer column scrolls itself; the inner views do not.
  QWheelEvent probe(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  EXPECT_TRUE(page->baseScrollViewWheel(page->organizationScrollView, &probe));
  ASSERT_EQ(ScrollValue(), 0);
  QWidget* tree = page->organizationTableView->viewport();
  QWheelEvent wheel(QPointF(10, 10), tree->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree, &wheel);
  drain();

  EXPECT_GT(ScrollValue(), 0);
  EXPECT_EQ(page->organizationTableScrollView->verticalScrollBar()->value(), 0);
  EXPECT_EQ(page->organizationTableView->verticalScrollBar()->value(), 0);
  const int after = ScrollValue();
  EXPECT_FALSE(page->baseScrollViewWheel(page->organizationTableScrollView, &probe));
  EXPECT_GT(ScrollValue(), after);

  // The wheel over the embedded room list moves the column too.
  PostRoom("r1@conference.orb.test", "Alpha");
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
  const int before = ScrollValue();
  QWidget* list = rooms->chatroomsTableView->viewport();
  QWheelEvent roomsWheel(QPointF(10, 10), list->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &roomsWheel);
  drain();
  EXPECT_GT(ScrollValue(), before);
  EXPECT_FALSE(page->baseScrollViewWheel(rooms->chatroomTableScrollView, &probe));
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
}

TEST_F(OrgTreeLayoutTest, TheConnectionBannerStrips) {
  struct Step {
    const char* what;
    int call;  // 0 disconnected, 1 login failed, 2 connecting, 3 connected
    int banner, top;
    bool connecting, failed;
  };
  const Step steps[] = {
      {"disconnected", 0, 32, 0, false, false},
      {"login failed", 1, 32, 0, false, true},
      {"connecting", 2, 32, 0, true, false},
      {"connected", 3, 0, 12, true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.call == 0) page->showDisconnectServerView(true, false);
    if (s.call == 1) page->showDisconnectServerView(true, true);
    if (s.call == 2) page->showConnectingView();
    if (s.call == 3) page->showDisconnectServerView(false, false);
    drain();
    EXPECT_EQ(page->disconnectServerViewHeightConstraint, s.banner);
    EXPECT_EQ(page->disconnectServerView->height(), s.banner);
    EXPECT_EQ(page->organizationScrollViewTopConstraint, s.top);
    EXPECT_EQ(!page->connectingView->isHidden(), s.connecting);
    EXPECT_EQ(!page->connectFailView->isHidden(), s.failed);
  }
}

}  // namespace orgtreelayout_test

namespace orgtreelayout_test {

TEST_F(OrgTreeLayoutTest, AColumnThatGoesAwayLeavesTheRoomListAndTakesNoMoreBlocks) {
  PostRoom("r1@conference.orb.test", "Alpha");
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
  ASSERT_EQ(rooms->parentWidget(), page->chatroomListView);
  QPointer<orbui::ChatroomsViewController> list(rooms);
  std::shared_ptr<orb::OrganizationModel> model = page->organizationModel();
  // A block posted before the column goes finds nothing when it runs.
  model->organizationUpdateBlock()();
  page = orbui::OrbViewController::newInstance<OrganizationViewController>();
  drain();
  ASSERT_FALSE(list.isNull());
  EXPECT_EQ(list->parentWidget(), nullptr);
  EXPECT_EQ(list->chatroomTableScrollView->delegate(), nullptr);
  EXPECT_FALSE(model->organizationUpdateBlock());
  EXPECT_FALSE(model->downloadResultBlock());
  // The new column embeds it again.
  page->resize(OrganizationViewController::kColumnWidth, 700);
  page->show();
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
  EXPECT_EQ(list->parentWidget(), page->chatroomListView);
  EXPECT_EQ(page->chatroomListViewHeightConstraint, 64);
  ASSERT_TRUE(click(QStringLiteral("chatroomButton")));
}

}  // namespace orgtreelayout_test
