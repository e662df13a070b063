// The contacts column's tree rows over the real organization model: the
// three cell layouts and their indents, names and portraits, selection and
// expansion, the double click to a chat, the loading overlay, the failure
// view and its retry, the title and the refresh button.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>

#include "base/ndshowmessagewindowcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "chat/chatimages.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "orb/chat/chatmodel.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orgtree_fixture.h"

namespace orgtreerows_test {

using orbui::OrganizationTableCellView;
using orbui::OrganizationViewController;

QByteArray OrgRowsPicture(QColor colour) {
  QImage image(QSize(64, 64), QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  return bytes;
}

orb::Bytes OrgRowsBytes(const QByteArray& bytes) { return orb::Bytes(bytes.begin(), bytes.end()); }

QColor OrgRowsMiddle(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

class OrgTreeRowsTest : public orgtreeui::OrgTreeGuiTest {
 protected:
  // The group g1 ("Board") with its user and the sub-group g2 ("Panel");
  // the domain d1 ("Head office") with department 1 ("Sales"), its user
  // and its sub-department 2 ("Inside sales") with two users.
  void CacheSample() {
    CacheTop({MakeGroup("g1", "Board", "", 0)}, {MakeDomain("d1", "Head office", "", 1)});
    orb::PublicGroupEntityController::insertPublicGroup(MakeGroup("g2", "Panel", "g1", 2));
    StoreUsers({MakeUser("gina@orb.test", "Gina", 0, "g1")});
    StoreDepartments({MakeDepartment("d1", 1, 0, "Sales", 0), MakeDepartment("d1", 2, 1, "Inside sales", 1)});
    orb::OrganizationUserData bob = MakeUser("bob@orb.test", "Bob", 3, "", "d1", 2);
    bob.state = 2;  // online
    StoreUsers({MakeUser("sam@orb.test", "Sam", 1, "", "d1", 1), MakeUser("ivy@orb.test", "", 2, "", "d1", 2), bob});
  }
  OrganizationTableCellView* Cell(const QString& text) { return page->cellAtRow(RowOf(text)); }
  void Open(const QString& text) {
    const int row = RowOf(text);
    ASSERT_GE(row, 0) << text.toStdString();
    PressRow(row);
  }
};

TEST_F(OrgTreeRowsTest, LayoutsAndIndentsOfTheThreeKindsOfRows) {
  CacheSample();
  OpenTab();
  ASSERT_EQ(Rows(), 2);
  Open(QStringLiteral("Board"));
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  Open(QStringLiteral("Inside sales"));
  struct Case {
    const char* text;
    int layout;  // 0 user domain, 1 department, 2 user
    int indent;
  };
  const Case cases[] = {
      {"Board", 0, 0},          // a top-level public group: the user-domain layout
      {"Gina", 2, 10},          // its user
      {"Panel", 1, 0},          // a public sub-group at depth 1: indent 0
      {"Head office", 0, 0},    // a user domain
      {"Sales", 1, 0},          // a top department of a top-level domain
      {"Sam", 2, 10},           // its user
      {"Inside sales", 1, 10},  // a department at depth 1
      {"Bob", 2, 20},           // a user at depth 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OrganizationTableCellView* cell = Cell(QString::fromUtf8(c.text));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(!cell->userDomainView->isHidden(), c.layout == 0);
    EXPECT_EQ(!cell->departmentView->isHidden(), c.layout == 1);
    EXPECT_EQ(!cell->userInfoView->isHidden(), c.layout == 2);
    const int indent = c.layout == 0   ? cell->userDomainViewLeadingConstraint
                       : c.layout == 1 ? cell->departmentViewLeadingConstraint
                                       : cell->userInfoViewLeadingConstraint;
    EXPECT_EQ(indent, c.indent);
  }
  EXPECT_EQ(page->tableViewHeightOfRow(0), 32);
  // Open nodes show the open disclosure image, closed ones the other.
  EXPECT_EQ(Cell(QStringLiteral("Board"))->userDomainImageView->pixmap().toImage(),
            orbui::chatImage(QStringLiteral("下拉三角-down")).toImage());
  EXPECT_EQ(Cell(QStringLiteral("Panel"))->departmentImageView->pixmap().toImage(),
            orbui::chatImage(QStringLiteral("下拉三角-normal")).toImage());
}

// Where a triangle's ink lies: a right-pointing one is heavier on its left
// half (its base), a down-pointing one on its top half.
struct InkHalves {
  int left = 0, right = 0, top = 0, bottom = 0;
};
InkHalves InkOf(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  InkHalves ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(image.pixel(x, y));
      (2 * x < image.width() ? ink.left : ink.right) += a;
      (2 * y < image.height() ? ink.top : ink.bottom) += a;
    }
  }
  return ink;
}

TEST_F(OrgTreeRowsTest, TheDisclosureMarkPointsRightWhenClosedAndDownWhenOpen) {
  CacheSample();
  OpenTab();
  Open(QStringLiteral("Board"));
  ASSERT_GE(RowOf(QStringLiteral("Panel")), 0);
  const InkHalves open = InkOf(Cell(QStringLiteral("Board"))->userDomainImageView->pixmap());
  const InkHalves closed = InkOf(Cell(QStringLiteral("Panel"))->departmentImageView->pixmap());
  EXPECT_GT(open.top, open.bottom * 3 / 2) << "the open node's mark points down";
  EXPECT_NEAR(open.left, open.right, open.left / 10 + 1);
  EXPECT_GT(closed.left, closed.right * 3 / 2) << "the closed node's mark points right";
  EXPECT_NEAR(closed.top, closed.bottom, closed.top / 10 + 1);
}

// The signed-in user's directory record carries no picture: the row shows
// the account's portrait, the one of the side bar and the account's panel.
TEST_F(OrgTreeRowsTest, TheSignedInUsersRowShowsTheAccountsPortrait) {
  auto account = std::make_shared<orb::ContactData>();
  account->jid = "sam@orb.test";
  account->e164 = "05121001";
  account->name = "Sam";
  account->portrait64 = OrgRowsBytes(OrgRowsPicture(QColor(200, 40, 160)));
  const std::shared_ptr<const orb::ContactData> before = orb::OrbModel::getLoginUserContactData();
  orb::OrbModel::setLoginUserContactData(account);
  CacheSample();
  OpenTab();
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  const QPixmap sam = Cell(QStringLiteral("Sam"))->userImageView->pixmap();
  orb::OrbModel::setLoginUserContactData(before);
  ASSERT_FALSE(sam.isNull());
  EXPECT_EQ(OrgRowsMiddle(sam), QColor(200, 40, 160));
}

TEST_F(OrgTreeRowsTest, AnEmptyNameShowsTheNumberAndOfflinePortraitsAreGrey) {
  CacheSample();
  OpenTab();
  // Bob is online; Ivy has no portrait and is offline.
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  Open(QStringLiteral("Inside sales"));
  ASSERT_GE(RowOf(QStringLiteral("Bob")), 0);
  // The E.164 number of the nameless user stands for her.
  const int ivy = RowOf(QStringLiteral("05121002"));
  ASSERT_GE(ivy, 0);
  OrganizationTableCellView* ivyCell = page->cellAtRow(ivy);
  EXPECT_EQ(ivyCell->userNameLabel->text(), QStringLiteral("05121002"));
  EXPECT_EQ(ivyCell->userPortrait().toImage(), orbui::chatImage(QStringLiteral("默认头像20-离线")).toImage());

  // Portraits drawn from the records: red online, grey offline.
  auto rows = page->organizationRows();
  for (const auto& row : rows) {
    if (auto user = row->user()) user->portrait64 = OrgRowsBytes(OrgRowsPicture(QColor(200, 30, 30)));
  }
  auto bobRow = rows[static_cast<size_t>(RowOf(QStringLiteral("Bob")))];
  auto samRow = rows[static_cast<size_t>(RowOf(QStringLiteral("Sam")))];
  ASSERT_EQ(bobRow->user()->state, 2u);
  ASSERT_EQ(samRow->user()->state, 6u);
  std::unique_ptr<OrganizationTableCellView> bob(page->tableViewViewForRow(RowOf(QStringLiteral("Bob"))));
  std::unique_ptr<OrganizationTableCellView> sam(page->tableViewViewForRow(RowOf(QStringLiteral("Sam"))));
  const QColor online = OrgRowsMiddle(bob->userPortrait());
  EXPECT_EQ(online, QColor(200, 30, 30));
  const QColor offline = OrgRowsMiddle(sam->userPortrait());
  EXPECT_EQ(offline.red(), offline.green());
  EXPECT_EQ(offline.green(), offline.blue());
  // The round portrait is 20 points.
  EXPECT_EQ(bob->userImageView->pixmap().size(), QSize(20, 20));
  // An online user without a portrait.
  bobRow->user()->portrait64.reset();
  std::unique_ptr<OrganizationTableCellView> bare(page->tableViewViewForRow(RowOf(QStringLiteral("Bob"))));
  EXPECT_EQ(bare->userPortrait().toImage(), orbui::chatImage(QStringLiteral("默认头像20-在线")).toImage());
}

TEST_F(OrgTreeRowsTest, SelectingADepartmentExpandsItThenCollapsesAndRestoresTheSameSubtree) {
  CacheSample();
  OpenTab();
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  Open(QStringLiteral("Inside sales"));
  std::vector<QString> expanded;
  for (int r = 0; r < Rows(); ++r) expanded.push_back(RowText(r));
  const int sales = RowOf(QStringLiteral("Sales"));
  EXPECT_EQ(page->selectRow, RowOf(QStringLiteral("Inside sales")));

  Open(QStringLiteral("Sales"));  // collapses, the sub-tree kept
  EXPECT_EQ(Rows(), sales + 1 + (static_cast<int>(expanded.size()) - sales - 1 - 4));
  EXPECT_EQ(RowOf(QStringLiteral("Bob")), -1);
  EXPECT_EQ(page->selectRow, sales);
  EXPECT_EQ(page->cellAtRow(sales)->backgroundColor(), QColor(215, 217, 218));

  Open(QStringLiteral("Sales"));  // restores it, the open sub-department too
  std::vector<QString> restored;
  for (int r = 0; r < Rows(); ++r) restored.push_back(RowText(r));
  EXPECT_EQ(restored, expanded);
}

TEST_F(OrgTreeRowsTest, SelectingAUserMarksOnlyItsRowAndFillsTheDetails) {
  CacheSample();
  OpenTab();
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  const int sam = RowOf(QStringLiteral("Sam"));
  ASSERT_GE(sam, 0);
  const int before = Rows();
  PressRow(sam);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(page->selectRow, sam);
  for (int r = 0; r < Rows(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(page->cellAtRow(r)->backgroundColor(), r == sam ? QColor(215, 217, 218) : QColor(242, 244, 245));
  }
  // A press below the rows changes nothing.
  PressRow(Rows());
  EXPECT_EQ(page->selectRow, sam);
  EXPECT_EQ(Rows(), before);
}

TEST_F(OrgTreeRowsTest, DoubleClickingAUserOpensTheChatAndPutsItFirst) {
  CacheSample();
  OpenTab();
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  auto* chat = orbui::OrbViewController::shareInstance<orbui::ChatViewController>();
  auto* history = orbui::OrbViewController::shareInstance<orbui::HistoryViewController>();
  drain();
  // A node or the area below the rows opens nothing.
  PressRow(RowOf(QStringLiteral("Head office")), true);
  PressRow(Rows(), true);
  EXPECT_TRUE(!chat->openP2pContact() || chat->openP2pContact()->jid != std::optional<std::string>("sam@orb.test"));
  Open(QStringLiteral("Head office"));  // back open

  PressRow(RowOf(QStringLiteral("Sam")), true);
  ASSERT_NE(chat->openP2pContact(), nullptr);
  const auto contact = chat->openP2pContact();
  EXPECT_EQ(contact->jid, std::optional<std::string>("sam@orb.test"));
  EXPECT_EQ(contact->name, std::optional<std::string>("Sam"));
  EXPECT_EQ(contact->e164, std::optional<std::string>("05121001"));
  EXPECT_EQ(contact->niid, std::optional<std::string>("niid-sam@orb.test"));
  EXPECT_EQ(contact->department, std::optional<std::string>("Dept"));
  EXPECT_EQ(contact->state, std::optional<int64_t>(6));
  ASSERT_FALSE(history->rows().empty());
  ASSERT_TRUE(history->rows()[0].historyData);
  EXPECT_EQ(history->rows()[0].historyData->strPeerString, std::optional<std::string>("sam@orb.test"));
  EXPECT_EQ(history->rows()[0].historyData->strType, std::optional<std::string>("P2PChat"));
  EXPECT_EQ(history->rows()[0].historyData->strName, std::optional<std::string>("Sam"));
}

TEST_F(OrgTreeRowsTest, DoubleClickingTheSignedInUserOpensAConversationWithThatUser) {
  CacheTop({}, {MakeDomain("d1", "Head office")});
  StoreDepartments({MakeDepartment("d1", 1, 0, "Sales", 0)});
  StoreUsers({MakeUser(kLoginJid, "Alice", 0, "", "d1", 1)});
  OpenTab();
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Sales"));
  PressRow(RowOf(QStringLiteral("Alice")), true);
  auto* chat = orbui::OrbViewController::shareInstance<orbui::ChatViewController>();
  ASSERT_NE(chat->openP2pContact(), nullptr);
  EXPECT_EQ(chat->openP2pContact()->jid, std::optional<std::string>(kLoginJid));
}

TEST_F(OrgTreeRowsTest, LoadingShowsTheOverlayAndTheProgressUntilTheRowsCome) {
  CacheDomains(3);
  page->getOrganizationCacheByLoginAccount();
  page->queryOrganizationInfo();
  // Before the model answers: the overlay at 5 %.
  EXPECT_FALSE(page->refreshView->isHidden());
  EXPECT_TRUE(page->loadFailedView->isHidden());
  EXPECT_EQ(page->loadProgressLabel->text(), QStringLiteral("5%"));
  EXPECT_EQ(page->selectRow, orbui::kNoRow);
  drain();
  EXPECT_TRUE(page->refreshView->isHidden());
  EXPECT_EQ(Rows(), 3);
  // A report after the overlay went away changes nothing.
  page->organizationModel()->downloadOrganizationProgressBlock()(42);
  drain();
  EXPECT_EQ(page->loadProgressLabel->text(), QStringLiteral("5%"));
  EXPECT_TRUE(page->refreshView->isHidden());
  // Loaded already: nothing starts again.
  page->queryOrganizationInfo();
  EXPECT_TRUE(page->refreshView->isHidden());
}

TEST_F(OrgTreeRowsTest, AProgressReportWhileLoadingShowsThePercentage) {
  SetReachable(true);
  page->getOrganizationCacheByLoginAccount();
  page->queryOrganizationInfo();  // no cache: the download starts
  drain();
  ASSERT_FALSE(page->refreshView->isHidden());
  page->organizationModel()->downloadOrganizationProgressBlock()(37);
  drain();
  EXPECT_EQ(page->loadProgressLabel->text(), QStringLiteral("37%"));
  // The tab opened again while the download runs: the overlay goes on.
  ASSERT_EQ(page->organizationModel()->downloadState(), 1);
  ClearPosted();
  OpenTab();
  EXPECT_FALSE(page->refreshView->isHidden());
  EXPECT_TRUE(page->loadFailedView->isHidden());
  EXPECT_EQ(page->loadProgressLabel->text(), QStringLiteral("37%"));
  ExpectNothingPosted();
}

TEST_F(OrgTreeRowsTest, AFailedLoadShowsTheFailureViewAndTheRetryLoadsTheCache) {
  SetReachable(false);
  page->getOrganizationCacheByLoginAccount();
  page->queryOrganizationInfo();
  drain();
  EXPECT_TRUE(page->refreshView->isHidden());
  EXPECT_FALSE(page->loadFailedView->isHidden());

  // Retry without a network: the notice, no other change.
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  ASSERT_TRUE(click(QStringLiteral("reDownloadButton")));
  EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("网络异常，请检查网络设置。"));
  EXPECT_FALSE(page->loadFailedView->isHidden());
  EXPECT_TRUE(page->refreshView->isHidden());

  // With the network and a saved directory the retry loads it.
  SetReachable(true);
  CacheDomains(4);
  page->getOrganizationCacheByLoginAccount();
  ASSERT_TRUE(click(QStringLiteral("reDownloadButton")));
  EXPECT_TRUE(page->loadFailedView->isHidden());
  EXPECT_TRUE(page->refreshView->isHidden());
  EXPECT_EQ(Rows(), 4);
}

TEST_F(OrgTreeRowsTest, RetryAndRefreshAreIgnoredWhileTheSearchIdleViewShows) {
  SetReachable(false);
  OpenTab();
  ASSERT_FALSE(page->loadFailedView->isHidden());
  SetReachable(true);
  CacheDomains(2);
  page->getOrganizationCacheByLoginAccount();
  page->searchIdleView->show();
  page->reDownloadButtonClicked();
  page->refreshOrganizationData();
  drain();
  EXPECT_FALSE(page->loadFailedView->isHidden());
  EXPECT_EQ(Rows(), 0);
  page->searchIdleView->hide();
}

TEST_F(OrgTreeRowsTest, TheTitleIsTheOrganizationsNameOrTheDefault) {
  EXPECT_EQ(page->organizationTitleLabel->text(), QStringLiteral("组织架构"));
  CacheTop({}, {MakeDomain("d1", "Head office")}, "Quorvan");
  OpenTab();
  EXPECT_EQ(page->organizationTitleLabel->text(), QStringLiteral("Quorvan"));
  // No newer organization reported: no refresh button.
  EXPECT_TRUE(page->refreshOrganizationButton->isHidden());
}

TEST_F(OrgTreeRowsTest, TheRefreshButtonsHoverImageOnlyWhileItShows) {
  QPushButton* button = page->refreshOrganizationButton;
  ASSERT_TRUE(button->isHidden());
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(button, &enter);
  EXPECT_FALSE(button->property("hoverImage").toBool());
  button->show();
  QApplication::sendEvent(button, &enter);
  EXPECT_TRUE(button->property("hoverImage").toBool());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->property("hoverImage").toBool());
  button->hide();
}

TEST_F(OrgTreeRowsTest, RefreshWithoutNetworkOnlyTellsAndWithNetworkStartsTheDownload) {
  CacheDomains(2);
  OpenTab();
  ASSERT_EQ(Rows(), 2);
  page->refreshOrganizationButton->show();
  SetReachable(false);
  ASSERT_TRUE(click(QStringLiteral("refreshOrganizationButton")));
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  EXPECT_EQ(toast->messageLabel()->text(), QStringLiteral("网络异常，请检查网络设置。"));
  EXPECT_TRUE(page->refreshView->isHidden());
  EXPECT_FALSE(page->refreshOrganizationButton->isHidden());

  SetReachable(true);
  ClearPosted();
  ASSERT_TRUE(click(QStringLiteral("refreshOrganizationButton")));
  EXPECT_TRUE(page->refreshOrganizationButton->isHidden());
  EXPECT_FALSE(page->refreshView->isHidden());
  EXPECT_EQ(page->loadProgressLabel->text(), QStringLiteral("5%"));
  EXPECT_EQ(page->selectRow, orbui::kNoRow);
  // The download asks the platform anew.
  EXPECT_TRUE(ExpectOpeningRequests());
}

TEST_F(OrgTreeRowsTest, TheLoadingImageIsTheAnimation) {
  ASSERT_NE(page->refreshingMovie, nullptr);
  EXPECT_EQ(page->refreshingMovie->fileName(), QStringLiteral(":/chatimages/登录中.gif"));
  if (page->refreshingMovie->isValid()) {
    EXPECT_EQ(page->refreshImageView->movie(), page->refreshingMovie);
  }
}

}  // namespace orgtreerows_test

namespace orgtreerows_test {

TEST_F(OrgTreeRowsTest, ALargeDepartmentGetsCellsForTheRowsInViewAsTheColumnScrolls) {
  CacheTop({}, {MakeDomain("d1", "Head office")});
  StoreDepartments({MakeDepartment("d1", 1, 0, "Everyone", 0)});
  std::vector<orb::OrganizationUserData> users;
  for (int i = 0; i < 300; ++i)
    users.push_back(MakeUser("u" + std::to_string(i) + "@orb.test", "User " + std::to_string(i), i, "", "d1", 1));
  StoreUsers(users);
  OpenTab();
  Open(QStringLiteral("Head office"));
  Open(QStringLiteral("Everyone"));
  ASSERT_EQ(Rows(), 302);
  // Every row tells its text; the cells exist near the visible part only.
  EXPECT_EQ(RowText(301), QStringLiteral("User 299"));
  EXPECT_NE(page->cellAtRow(0), nullptr);
  EXPECT_NE(page->cellAtRow(5), nullptr);
  EXPECT_EQ(page->cellAtRow(301), nullptr);
  EXPECT_EQ(page->columnContentHeight(), 302 * 32 + 81);
  // Scrolled to the end, the last rows get theirs.
  QScrollBar* bar = page->organizationScrollView->verticalScrollBar();
  bar->setValue(bar->maximum());
  drain();
  ASSERT_NE(page->cellAtRow(301), nullptr);
  EXPECT_EQ(page->cellAtRow(301)->userNameLabel->text(), QStringLiteral("User 299"));
  // A row pressed there is selected with its cell.
  PressRow(300);
  EXPECT_EQ(page->selectRow, 300);
  EXPECT_EQ(page->cellAtRow(300)->backgroundColor(), QColor(215, 217, 218));
}

}  // namespace orgtreerows_test

namespace orgtreerows_test {

TEST_F(OrgTreeRowsTest, ASeparatorRowIsRefusedAndDrawsNoLayout) {
  CacheDomains(1);
  OpenTab();
  ASSERT_EQ(Rows(), 1);
  // The model's rows with a separator ahead of the domain (the model reports
  // the change through its update block).
  auto model = page->organizationModel();
  orb::OrganizationRows rows = model->currentDataArray();
  rows.insert(rows.begin(), orb::OrganizationData::marker());
  model->setCurrentDataArray(rows);
  model->deselectOrganizationData(rows.front(), 0);
  drain();
  ASSERT_EQ(Rows(), 2);
  OrganizationTableCellView* cell = page->cellAtRow(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->userDomainView->isHidden());
  EXPECT_TRUE(cell->departmentView->isHidden());
  EXPECT_TRUE(cell->userInfoView->isHidden());
  EXPECT_FALSE(page->tableViewShouldSelectRow(page->organizationTableView, 0));
  EXPECT_EQ(page->selectRow, orbui::kNoRow);
  EXPECT_TRUE(page->tableViewShouldSelectRow(page->organizationTableView, 5));
  EXPECT_EQ(page->selectRow, orbui::kNoRow);
}

}  // namespace orgtreerows_test

namespace orgtreerows_test {

TEST_F(OrgTreeRowsTest, APressBeforeTheModelsAnswerIsShownActsOnTheNodesRowInTheModel) {
  CacheTop({}, {MakeDomain("d1", "North"), MakeDomain("d2", "South")});
  StoreDepartments({MakeDepartment("d1", 1, 0, "N-Sales", 0), MakeDepartment("d2", 2, 0, "S-Sales", 1)});
  OpenTab();
  Open(QStringLiteral("North"));
  Open(QStringLiteral("North"));  // closed again, its department kept
  ASSERT_EQ(Rows(), 2);
  // North opens in the model; the shown rows do not know it yet.
  auto model = page->organizationModel();
  page->tableViewShouldSelectRow(page->organizationTableView, 0);
  ASSERT_TRUE(model->queue().waitIdle());
  ASSERT_EQ(model->currentDataArray().size(), 3u);
  ASSERT_EQ(Rows(), 2);
  // South, pressed at its shown row 1, is row 2 of the model.
  page->tableViewShouldSelectRow(page->organizationTableView, 1);
  drain();
  std::vector<QString> shown;
  for (int r = 0; r < Rows(); ++r) shown.push_back(RowText(r));
  EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("North"), QStringLiteral("N-Sales"), QStringLiteral("South"),
                                         QStringLiteral("S-Sales")}));
}

}  // namespace orgtreerows_test
