// The top bar: the board tabs and the four board buttons (new, save,
// collaborators, delete all), and the board actions behind them.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "base/ndalertviewcontroller.h"
#include "base/uitimer.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "whiteboard/window/whiteboardalerts.h"
#include "whiteboard/window/whiteboardcollectionviewitem.h"
#include "whiteboard/window/whiteboardimages.h"

namespace orbui {

namespace dmvc_boards_local {

// Builds the row above the board and turns clicks in it into calls on dataMeetingModel. The
// model's board list is the one source of truth: reloadTabList reads it afresh and fits the tab
// widgets to it, so the actions change the model and leave the tabs alone. loadTopBar has to run
// before layoutTopBar and reloadTabList have anything to work on; until then both return early.
// Work that finishes later, in a prompt or a timer, holds QPointers and looks its board up again
// by tab id where the index may have moved.
constexpr int kBoardButtonSide = 28;
constexpr int kBoardButtonGap = 8;
constexpr int kNewBoardPauseMs = 500;
constexpr int kMemberPanelDelayMs = 200;
constexpr int kMemberPanelWidth = 400;
constexpr int kMemberPanelHeight = 610;

// The parent owns the button and layoutTopBar places it. NoFocus keeps a click from taking the
// keyboard focus away from the board. The image name and tip go through fromUtf8 because callers
// pass Chinese text, which fromLatin1 would garble.
WbImageButton* makeBoardButton(QWidget* parent, const char* outlet, const char* image, const char* tip) {
  auto* button = new WbImageButton(parent);
  button->setObjectName(QString::fromLatin1(outlet));
  button->setCheckable(false);
  button->setFocusPolicy(Qt::NoFocus);
  button->setImageName(QString::fromUtf8(image));
  button->setToolTipAndName(QString::fromUtf8(tip));
  button->resize(kBoardButtonSide, kBoardButtonSide);
  return button;
}

}  // namespace dmvc_boards_local

// ---- the top bar

void DataMeetingViewController::loadTopBar() {
  namespace local = dmvc_boards_local;
  topBarView = named(new QWidget(this), "topBarView");
  whiteBoardScrollView = named(new QScrollArea(topBarView), "whiteBoardScrollView");
  whiteBoardScrollView->setFrameShape(QFrame::NoFrame);
  whiteBoardScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  whiteBoardScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content widget keeps the size reloadTabList gives it; with true, the scroll area would
  // stretch it to the viewport.
  whiteBoardScrollView->setWidgetResizable(false);
  whiteBoardCollectionView = named(new QWidget(), "whiteBoardCollectionView");
  // The collection view is made without a parent because setWidget hands it to the scroll area,
  // which then deletes it.
  whiteBoardScrollView->setWidget(whiteBoardCollectionView);
  QPalette black = whiteBoardScrollView->palette();
  black.setColor(QPalette::Window, Qt::black);
  whiteBoardScrollView->setPalette(black);
  whiteBoardScrollView->viewport()->setPalette(black);
  // The viewport covers the scroll area and paints its own background, so it needs the palette and
  // the auto fill too for the part without tabs to be black.
  whiteBoardScrollView->viewport()->setAutoFillBackground(true);

  // The buttons' tool tips are set again by displayButtonsToolTip.
  createWhiteBoardButton = local::makeBoardButton(topBarView, "createWhiteBoardButton", "新建白板", "新建白板");
  saveBoardButton = local::makeBoardButton(topBarView, "saveBoardButton", "保存白板", "将当前页保存为图片");
  operationerButton = local::makeBoardButton(topBarView, "operationerButton", "协作人员列表", "协作人员列表");
  deleteAllBoardButton = local::makeBoardButton(topBarView, "deleteAllBoardButton", "删除所有白板", "一键删除所有白板");
  connect(createWhiteBoardButton, &QPushButton::clicked, this, [this] { createWhiteBoardButtonClicked(); });
  connect(saveBoardButton, &QPushButton::clicked, this, [this] { saveBoardButtonClicked(); });
  connect(operationerButton, &QPushButton::clicked, this, [this] { operationerButtonClicked(); });
  connect(deleteAllBoardButton, &QPushButton::clicked, this, [this] { deleteAllBoardButtonClicked(); });
}

// layoutBoardArea calls this on loading and on every resize. The one null check stands for all the
// bar's widgets, since loadTopBar makes them together.
void DataMeetingViewController::layoutTopBar() {
  namespace local = dmvc_boards_local;
  if (topBarView == nullptr) return;
  const int w = width();
  topBarView->setGeometry(0, 0, w, kTopBarHeight);
  // The tabs share the width less the buttons' part; the buttons right of them.
  const int tabsWidth = std::max(0, w - kTabReservedWidth);
  const int tabY = (kTopBarHeight - WhiteBoardCollectionViewItem::kHeight) / 2;
  whiteBoardScrollView->setGeometry(0, tabY, tabsWidth, WhiteBoardCollectionViewItem::kHeight);
  const int buttonY = (kTopBarHeight - local::kBoardButtonSide) / 2;
  // Centres the button row in the reserved strip. Four buttons of 28 and three gaps of 8 take 136
  // pixels, and half of what the strip has left over goes on either side. In a page narrower than
  // the strip, tabsWidth is 0 and the row keeps the same offset from the left edge.
  int x = tabsWidth + (kTabReservedWidth - (4 * local::kBoardButtonSide + 3 * local::kBoardButtonGap)) / 2;
  for (QPushButton* button : {createWhiteBoardButton, saveBoardButton, operationerButton, deleteAllBoardButton}) {
    button->setGeometry(x, buttonY, local::kBoardButtonSide, local::kBoardButtonSide);
    x += local::kBoardButtonSide + local::kBoardButtonGap;
  }
}

// ---- the tab list

int DataMeetingViewController::numberOfItems() const {
  return dataMeetingModel ? static_cast<int>(dataMeetingModel->boardsArray().size()) : 0;
}

// Takes the full page width, as the buttons' part is subtracted here. Rounding down keeps the tabs
// together within their space: 500 pixels for 7 boards give 71 each, 497 in all, provided
// kTabMaxWidth allows it. The early return avoids dividing by zero, and the clamp turns the
// negative share of a very narrow page into 0.
int DataMeetingViewController::tabWidth(double viewWidth, size_t boards) {
  if (boards == 0) return kTabMaxWidth;
  const double share = std::floor((viewWidth - kTabReservedWidth) / static_cast<double>(boards));
  return static_cast<int>(std::clamp(share, 0.0, static_cast<double>(kTabMaxWidth)));
}

QSize DataMeetingViewController::tabItemSize() const {
  return QSize(tabWidth(width(), static_cast<size_t>(numberOfItems())), WhiteBoardCollectionViewItem::kHeight);
}

// Reuses the existing tab widgets and only adds or drops at the end, then writes every tab's state
// again. Without a model the list counts as empty and all tabs go.
void DataMeetingViewController::reloadTabList() {
  if (whiteBoardCollectionView == nullptr) return;
  ++tabListReloads;
  const orb::BoardList boards = dataMeetingModel ? dataMeetingModel->boardsArray() : orb::BoardList{};
  const std::string current = currentTabId();
  // Items by index: the ones beyond the list go, missing ones are made.
  while (collectionItems.size() > boards.size()) {
    delete collectionItems.back();
    collectionItems.pop_back();
  }
  while (collectionItems.size() < boards.size()) {
    auto* item = new WhiteBoardCollectionViewItem(whiteBoardCollectionView);
    // Capturing the index by value is sound because items are added and removed only at the back,
    // so an item keeps its position for life.
    const size_t index = collectionItems.size();
    QPointer<DataMeetingViewController> self(this);
    item->selected = [self, index] {
      if (self != nullptr) self->didSelectItemAtIndex(static_cast<int64_t>(index));
    };
    // The close button reports the item's tag: one action serves every reload.
    item->deleteBoardButtonWithTarget([self](int64_t tag) {
      if (self != nullptr) self->deleteWhiteBoardByIndex(tag);
    });
    collectionItems.push_back(item);
  }
  const QSize size(tabWidth(width(), boards.size()), WhiteBoardCollectionViewItem::kHeight);
  for (size_t i = 0; i < boards.size(); ++i) {
    WhiteBoardCollectionViewItem* item = collectionItems[i];
    const orb::BoardPtr& board = boards[i];
    // The check for an empty id matters when no board is current: a board whose own tab id is
    // empty would otherwise show as selected.
    item->setCellStyleBySelected(board && !current.empty() && board->tabId == current);
    item->boardNameLabel->setText(WhiteBoardCollectionViewItem::boardNameText(board ? board->anonyId : 0));
    item->tag = static_cast<int64_t>(i);
    item->deleteBoardButton->setProperty("tag", static_cast<qlonglong>(i));
    item->setGeometry(static_cast<int>(i) * size.width(), 0, size.width(), size.height());
    // A child made after its parent is already visible stays hidden until it is shown.
    item->show();
  }
  // The content is as wide as all tabs together, and at least 1 pixel when there are none.
  whiteBoardCollectionView->resize(std::max<int>(1, static_cast<int>(boards.size()) * size.width()), size.height());
}

// The index comes from a tab widget and the list may have shrunk since the last reload, so it is
// checked against the list as it is now. The negative test comes first because the cast would turn
// -1 into a huge number.
void DataMeetingViewController::didSelectItemAtIndex(int64_t index) {
  const orb::BoardList boards = dataMeetingModel->boardsArray();
  if (index < 0 || static_cast<uint64_t>(index) >= boards.size() || !boards[index]) return;
  // Clicking the current tab does nothing.
  if (boards[index]->tabId == currentTabId()) return;
  dataMeetingModel->switchBoardByIndex(static_cast<uint64_t>(index));
}

// ---- the board buttons

void DataMeetingViewController::createWhiteBoardButtonClicked() {
  namespace local = dmvc_boards_local;
  logAction(QStringLiteral("createWhiteBoardButtonClicked"));
  // No second click within half a second.
  QPointer<QPushButton> button = createWhiteBoardButton;
  if (button != nullptr) {
    button->setEnabled(false);
    // The timer starts before the limit is checked, so the button also comes back after a refused
    // click. The QPointer covers a button destroyed within the 500 ms.
    createButtonTimer_.startOnce(local::kNewBoardPauseMs, this, [button] {
      if (button != nullptr) button->setEnabled(true);
    });
  }
  if (dataMeetingModel->boardsArray().size() >= static_cast<size_t>(kBoardLimit)) {
    showHintViewWithHintString(QStringLiteral("白板数量已达到上限"));
    return;
  }
  dataMeetingModel->newBoard();
}

// Finds where the board awaiting deletion stands now. If it was at index 2 when the prompt opened
// and board 0 has gone since, this returns 1; the old index would delete its neighbour. No pending
// id, no model or no match gives nullopt.
std::optional<uint64_t> DataMeetingViewController::deleteIndexNow() const {
  if (deleteTabId.empty() || !dataMeetingModel) return std::nullopt;
  const orb::BoardList boards = dataMeetingModel->boardsArray();
  for (size_t i = 0; i < boards.size(); ++i) {
    if (boards[i] && boards[i]->tabId == deleteTabId) return static_cast<uint64_t>(i);
  }
  return std::nullopt;
}

// A saved board is deleted at once; an unsaved one only after the user has answered the prompt.
// The tag is the position the last reload wrote to the tab.
void DataMeetingViewController::deleteWhiteBoardByIndex(int64_t tag) {
  logAction(QStringLiteral("deleteWhiteBoardByIndex:%1").arg(tag));
  const orb::BoardList boards = dataMeetingModel->boardsArray();
  if (tag < 0 || static_cast<uint64_t>(tag) >= boards.size() || !boards[tag]) return;
  const orb::BoardPtr board = boards[tag];
  // The board is kept by its tab id: the list may change while the prompt
  // or the save panel is open.
  deleteTabId = board->tabId;
  if (board->isSaved) {
    // The tag can be used directly here, because the list was read just above and no prompt has
    // come between.
    dataMeetingModel->deleteBoardByIndex(static_cast<uint64_t>(tag));
    return;
  }
  auto* alert = SaveDataMeetingAlertViewController::shareInstance();
  alert->showInView(this);
  const uint32_t anonyId = board->anonyId;
  if (alert->titleLabel != nullptr) alert->titleLabel->setText(QStringLiteral("是否保存白板%1?").arg(anonyId));
  QPointer<DataMeetingViewController> self(this);
  // The number is captured by value, so the file name fits the board asked about even if another
  // becomes current. The time stamp is taken at the click, not when the prompt opens.
  alert->initSaveButtonTitle(QStringLiteral("保存"), [self, anonyId] {
    if (self == nullptr) return;
    self->saveWhiteBoardImageWithName(whiteboardFileName(anonyId, currentTimeStamp()), false, false);
  });
  alert->initDonotSaveButtonTitle(QStringLiteral("不保存"), [self] {
    if (self == nullptr) return;
    // Gone meanwhile: nothing is deleted.
    if (const std::optional<uint64_t> index = self->deleteIndexNow())
      self->dataMeetingModel->deleteBoardByIndex(*index);
  });
}

void DataMeetingViewController::deleteAllBoardButtonClicked() {
  logAction(QStringLiteral("deleteAllBoardButtonClicked"));
  auto* alert = OrbViewController::shareInstance<NDAlertViewController>();
  alert->showInView(this);
  QPointer<DataMeetingViewController> self(this);
  // Nothing is deleted until the user confirms; the handler checks that the page still exists by
  // then.
  alert->initWithAlertTitleString(QStringLiteral("确定要删除所有白板吗？"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [self] {
                                    if (self != nullptr) self->dataMeetingModel->deleteAllBoard();
                                  });
}

void DataMeetingViewController::saveBoardButtonClicked() {
  logAction(QStringLiteral("saveBoardButtonClicked"));
  const orb::BoardPtr current = dataMeetingModel->currentBoardData();
  // With no current board the file name is built with number 0.
  const uint32_t anonyId = current ? current->anonyId : 0;
  saveWhiteBoardImageWithName(whiteboardFileName(anonyId, currentTimeStamp()), true, false);
}

void DataMeetingViewController::operationerButtonClicked() {
  namespace local = dmvc_boards_local;
  logAction(QStringLiteral("operationerButtonClicked"));
  QPointer<MeetingViewController> meeting = MeetingViewController::shareInstance();
  // The panel has no parent, so Qt would not delete it along with the page; the connection to
  // destroyed does that.
  QPointer<MeetingExtendWindowController> panel = new MeetingExtendWindowController();
  panel->setObjectName(QStringLiteral("MeetingExtendWindowController"));
  panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The panel goes with the page.
  connect(this, &QObject::destroyed, panel.data(), &QObject::deleteLater);
  QPointer<MeetingMemberViewController> members = MeetingMemberViewController::shareInstance();
  // The list shown in the meeting window leaves it first.
  if (members != nullptr && meeting != nullptr && members->parentWidget() != nullptr &&
      members->window() == meeting->window()) {
    // The member list is a shared widget and can sit in only one parent, so it has to be out of
    // the meeting window before addToView puts it into the panel.
    meeting->meetingMemberButtonClicked();
  }
  QPointer<DataMeetingViewController> self(this);
  uitimer::after(local::kMemberPanelDelayMs, this, [self, panel, members, meeting] {
    // Page, panel and list may each be destroyed during the 200 ms, and without any one of them
    // nothing is shown. The meeting is optional: without it the panel still opens, but the list is
    // not filled here.
    if (self == nullptr || panel == nullptr || members == nullptr) return;
    members->addToView(panel);
    members->setGeometry(0, 0, local::kMemberPanelWidth, local::kMemberPanelHeight);
    panel->makeKeyAndOrderFront();
    if (meeting != nullptr && meeting->meetingModel()) {
      const std::shared_ptr<orb::MeetingModel> model = meeting->meetingModel();
      members->initMemberViewWithMemberArray(model->meetingMemberArray(), model->meetingDetailData());
    }
    QWidget* over = self->dataMeetingWindow();
    // dataMeetingWindow returns null when the page is itself the top-level widget, and then its
    // own geometry serves.
    const QRect frame = over != nullptr ? over->geometry() : self->geometry();
    // Centres the panel over that frame: at x 100 and 1000 wide, the left edge is 100 + (1000 -
    // 400) / 2 = 400. For a frame smaller than the panel the offset is negative and the panel
    // overlaps it on both sides.
    panel->setGeometry(frame.x() + (frame.width() - local::kMemberPanelWidth) / 2,
                       frame.y() + (frame.height() - local::kMemberPanelHeight) / 2, local::kMemberPanelWidth,
                       local::kMemberPanelHeight);
    members->setIsShowCloseButton(true);
    members->refreshTrackingArea();
  });
}

}  // namespace orbui
