/*
 * Builds and drives the meeting's participant panel: title, search field, the chair's two tabs,
 * the row list, the command buttons, the chair's menu and the alerts. The constructor makes the
 * widgets through buildView, and layoutPanel places them by hand from the panel's size and a few
 * stored heights and widths, so it has to run again after one of those or a command button's
 * visibility changes. Members arrive through initMemberViewWithMemberArray and
 * refreshMeetingMemberListWithMemberArray, which store the lists and reload the table. The table
 * then calls back for the row count, heights and cell contents, and these answers depend on
 * isSearch, the tab that is on, and the user's role read through detail(). While isSearch is set a
 * refresh leaves the lists alone, and ending a search feeds the stored list back through the same
 * refresh.
 */
#include "meetingpanels/meetingmemberviewcontroller.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

#include "base/keyboardaccess.h"
#include "base/ndaccessibleclick.h"
#include "base/textlabel.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpresenters/memberpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace meetingmember_local {

namespace mp = meetingpresenters;

// Vertical positions in pixels that fit together: the search field ends at 48 + 28 = 76, the tabs
// start 8 below it at 84, and with the tabs shown the list starts at 84 + 22 + 4 = 110.
constexpr int kTitleHeight = 40;
constexpr int kSearchTop = 48;
constexpr int kColumnWidth = 300;
constexpr int kSearchHeight = 28;
constexpr int kSegmentTop = 84;
constexpr int kSegmentHeight = 22;
constexpr int kCommandHeight = 32;
constexpr int kOtherAudienceHeight = 40;
constexpr int kMenuWidth = 120;
constexpr int kMenuItemHeight = 30;
constexpr int kAlertWidth = 280;
constexpr int kRecordAlertHeight = 150;

// A missing string becomes a null QString, which a label shows as empty text.
QString text(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

// Both palette roles are set because buttons paint with Button and plain widgets with Window. The
// colour is also kept as the dynamic property "backgroundColor", so it can be read back without
// going through the palette.
void setBackground(QWidget* w, const QColor& colour) {
  if (w == nullptr) return;
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  pal.setColor(QPalette::Button, colour);
  w->setPalette(pal);
  w->setProperty("backgroundColor", colour);
}

// The object name is what the widget is found by. The background property repeats the stylesheet's
// rgb(70, 70, 70), so the two have to be changed together.
QPushButton* commandButton(QWidget* parent, const char* name, const QString& title) {
  auto* b = new NDAccessibleClickButton(title, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFocusPolicy(Qt::TabFocus);
  b->setStyleSheet(QStringLiteral(
      "QPushButton { color: rgb(230, 230, 230); background: rgb(70, 70, 70); border: none; font-size: 12px; }"
      " QPushButton:disabled { color: rgb(120, 120, 120); }"));
  b->setProperty("backgroundColor", QColor(70, 70, 70));
  return b;
}

// The item is transparent, so the colour seen is that of its background widget. layoutPanel
// stretches the button over that widget.
QPushButton* menuItem(QWidget* background, const char* name, const QString& title) {
  auto* b = new QPushButton(title, background);
  b->setObjectName(QString::fromLatin1(name));
  b->setFocusPolicy(Qt::TabFocus);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral(
      "QPushButton { color: rgb(230, 230, 230); background: transparent; border: none; font-size: 13px; }"));
  return b;
}

}  // namespace meetingmember_local

namespace mml = meetingmember_local;

// The search field's caret: (175, 175, 175) while it has the focus.
class SearchMemberTextField : public QLineEdit {
 public:
  // The parent is the owner; the panel keeps the field through a QLineEdit pointer.
  explicit SearchMemberTextField(QWidget* parent) : QLineEdit(parent) {}

 protected:
  // The base class runs first so that Qt's own focus handling is complete before the palette is
  // touched.
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QColor(230, 230, 230));
    setPalette(pal);
    setProperty("insertionPointColor", QColor(175, 175, 175));
  }
};

// The joined members' search keys, in list order.
struct MeetingMemberViewController::SearchKeys {
  // Runs parallel to meetingMemberArray: entry i holds the keys of member i. The search returns
  // indexes into this vector that are then used on the member list, so both must have the same
  // length and order.
  std::vector<meetingpresenters::SearchMember> members;
};

// ---- construction

MeetingMemberViewController::MeetingMemberViewController()
    : MeetingPanel(), searchKeys_(std::make_unique<SearchKeys>()) {
  // The size is set before buildView because buildView ends with layoutPanel, which reads width
  // and height. Qt holds back the resize event of a widget not yet shown, so resizeEvent does not
  // reach layoutPanel while the child pointers are still unset.
  setObjectName(QStringLiteral("MeetingMemberViewController"));
  resize(mml::kColumnWidth, 620);
  buildView();
}

// The tip window is created without a parent, so Qt's child ownership does not cover it and it is
// deleted here together with the views inside it. The check on qApp covers a panel that outlives
// the application object.
MeetingMemberViewController::~MeetingMemberViewController() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  delete tipWindowController;
}

// Runs once, from the constructor. Siblings stack in the order they are created, so the menu made
// after meetingMemberView lies above it, and the alerts made after the menu lie above both; moving
// a block changes what covers what.
void MeetingMemberViewController::buildView() {
  const QColor dark(46, 46, 46);
  mml::setBackground(this, dark);
  setMouseTracking(true);

  meetingMemberView = new QWidget(this);
  meetingMemberView->setObjectName(QStringLiteral("meetingMemberView"));
  mml::setBackground(meetingMemberView, dark);

  meetingMemberTitleView = new QWidget(meetingMemberView);
  meetingMemberTitleView->setObjectName(QStringLiteral("meetingMemberTitleView"));
  mml::setBackground(meetingMemberTitleView, dark);
  meetingMemberTitleLabel = makeTextLabel(meetingMemberTitleView);
  meetingMemberTitleLabel->setObjectName(QStringLiteral("meetingMemberTitleLabel"));
  meetingMemberTitleLabel->setStyleSheet(QStringLiteral("color: rgb(230, 230, 230); font-size: 14px;"));
  closeViewButton = new QPushButton(meetingMemberTitleView);
  closeViewButton->setObjectName(QStringLiteral("closeViewButton"));
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setFlat(true);
  closeViewButton->setFocusPolicy(Qt::TabFocus);
  closeViewButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  MeetingMemberCell::setImageOf(closeViewButton, QStringLiteral("弹框面板-关闭"));
  closeViewButton->hide();
  // Passing this as the context object ends the connection when the panel is destroyed, so the
  // captured pointer is not used afterwards. The other connections here follow the same pattern.
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeButtonClicked(); });

  // ---- search
  auto* field = new SearchMemberTextField(meetingMemberView);
  meetingMemberTextField = field;
  meetingMemberTextField->setObjectName(QStringLiteral("meetingMemberTextField"));
  meetingMemberTextField->setPlaceholderText(QStringLiteral("输入关键字"));
  meetingMemberTextField->setStyleSheet(QStringLiteral(
      "QLineEdit { color: rgb(230, 230, 230); background: rgb(36, 36, 36); border: 1px solid rgb(70, 70, 70);"
      " border-radius: 2px; padding-left: 6px; padding-right: 24px; font-size: 12px; }"));
  {
    QPalette pal = meetingMemberTextField->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    meetingMemberTextField->setPalette(pal);
  }
  // textEdited is sent for the user's typing but not for setText or clear. That lets
  // textFieldTextDidChange write the filtered text back, and clearSearchMemberArray empty the
  // field, without starting the handler again.
  connect(meetingMemberTextField, &QLineEdit::textEdited, this, [this] { textFieldTextDidChange(); });
  clearTextButton = new QPushButton(QStringLiteral("×"), meetingMemberView);
  clearTextButton->setObjectName(QStringLiteral("clearTextButton"));
  clearTextButton->setAccessibleName(QStringLiteral("清除"));
  clearTextButton->setFlat(true);
  clearTextButton->setFocusPolicy(Qt::TabFocus);
  clearTextButton->setStyleSheet(QStringLiteral("color: rgb(160, 160, 160); border: none; background: transparent;"));
  // Stays hidden until textFieldTextDidChange finds text in the field.
  clearTextButton->hide();
  connect(clearTextButton, &QPushButton::clicked, this, [this] { clearTextButtonClicked(); });

  // ---- tabs
  segmentBarView = new QWidget(meetingMemberView);
  segmentBarView->setObjectName(QStringLiteral("segmentBarView"));
  mml::setBackground(segmentBarView, dark);
  meetingMemberButton = new QPushButton(QStringLiteral("已入会(0)"), segmentBarView);
  meetingMemberButton->setObjectName(QStringLiteral("meetingMemberButton"));
  notMeetingMemberButton = new QPushButton(QStringLiteral("未入会(0)"), segmentBarView);
  notMeetingMemberButton->setObjectName(QStringLiteral("notMeetingMemberButton"));
  // The tabs are checkable but belong to no exclusive group, so a click on the tab already on
  // would uncheck it. The click handlers call applyTabLook, which sets both check states again.
  for (QPushButton* tab : {meetingMemberButton, notMeetingMemberButton}) {
    tab->setCheckable(true);
    tab->setFlat(true);
    tab->setFocusPolicy(Qt::TabFocus);
  }
  meetingMemberUnderLine = new QWidget(segmentBarView);
  meetingMemberUnderLine->setObjectName(QStringLiteral("meetingMemberUnderLine"));
  notMeetingMemberUnderLine = new QWidget(segmentBarView);
  notMeetingMemberUnderLine->setObjectName(QStringLiteral("notMeetingMemberUnderLine"));
  connect(meetingMemberButton, &QPushButton::clicked, this, [this] { meetingMemberButtonClicked(); });
  connect(notMeetingMemberButton, &QPushButton::clicked, this, [this] { notMeetingMemberButtonClicked(); });

  // ---- list
  meetingMemberScrollView = new QWidget(meetingMemberView);
  meetingMemberScrollView->setObjectName(QStringLiteral("meetingMemberScrollView"));
  mml::setBackground(meetingMemberScrollView, dark);
  meetingMemberTableview = new MeetingMemberTableView(meetingMemberScrollView);
  // The table holds no members of its own; it asks these three callbacks. They read the panel's
  // current fields, so a change to the lists, the tab or the search state shows up after
  // reloadTable.
  meetingMemberTableview->setDataSource({
      [this] { return static_cast<int>(numberOfRowsInTableView()); },
      [this](int row) { return heightOfRow(row); },
      [this](MeetingMemberCell* cell, int row) { viewForRow(cell, row); },
  });
  // Tab reaches the list (a click on a row does not take the keyboard).
  meetingMemberTableview->setFocusPolicy(Qt::TabFocus);
  meetingMemberTableview->setAccessibleName(QStringLiteral("与会方列表"));
  connect(meetingMemberTableview, &MeetingMemberTableView::rowClicked, this,
          [this](int row) { (void)tableViewShouldSelectRow(row); });
  connect(meetingMemberTableview, &MeetingMemberTableView::boundsDidChange, this,
          [this] { boundsDidChangeNotification(); });
  // Created after the table in the same parent, so it lies on top of the table's empty area when a
  // search finds nothing.
  noResultLabel = makeTextLabel(QStringLiteral("无搜索结果"), meetingMemberScrollView);
  noResultLabel->setObjectName(QStringLiteral("noResultLabel"));
  noResultLabel->setAlignment(Qt::AlignCenter);
  noResultLabel->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); font-size: 12px;"));
  noResultLabel->hide();
  // Belongs to meetingMemberView and not to the scroll view, since it has to cover the whole list
  // area with its own background when the not-joined tab is empty.
  noNotMeetingMemberView = new QWidget(meetingMemberView);
  noNotMeetingMemberView->setObjectName(QStringLiteral("noNotMeetingMemberView"));
  mml::setBackground(noNotMeetingMemberView, dark);
  auto* none = makeTextLabel(QStringLiteral("暂无未入会人员"), noNotMeetingMemberView);
  none->setObjectName(QStringLiteral("noNotMeetingMemberLabel"));
  none->setAlignment(Qt::AlignCenter);
  none->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); font-size: 12px;"));
  noNotMeetingMemberView->hide();

  // ---- the line of other viewers
  otherAudienceView = new QWidget(meetingMemberView);
  otherAudienceView->setObjectName(QStringLiteral("otherAudienceView"));
  mml::setBackground(otherAudienceView, dark);
  otherAudienceLabel = makeTextLabel(otherAudienceView);
  otherAudienceLabel->setObjectName(QStringLiteral("otherAudienceLabel"));
  otherAudienceLabel->setAlignment(Qt::AlignCenter);
  otherAudienceLabel->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153); font-size: 12px;"));
  firstOtherAudienceLine = new QWidget(otherAudienceView);
  firstOtherAudienceLine->setObjectName(QStringLiteral("firstOtherAudienceLine"));
  secondOtherAudienceLine = new QWidget(otherAudienceView);
  secondOtherAudienceLine->setObjectName(QStringLiteral("secondOtherAudienceLine"));
  mml::setBackground(firstOtherAudienceLine, QColor(128, 128, 128));
  mml::setBackground(secondOtherAudienceLine, QColor(128, 128, 128));
  // Shown for meetings with an audience while the joined tab is on; the refresh and the tab
  // handlers decide that.
  otherAudienceView->hide();

  // ---- commands below the list
  setAllMuteButton = mml::commandButton(meetingMemberView, "setAllMuteButton", QStringLiteral("全场静音"));
  setAllMuteButton->setCheckable(true);
  NDAccessibleClick::attach(setAllMuteButton);
  // Starts in the checked state. setChecked does not emit clicked, so this does not run
  // setAllMuteButtonClicked.
  setAllMuteButton->setChecked(true);
  waterMarkButton = mml::commandButton(meetingMemberView, "waterMarkButton", QStringLiteral("开启视频水印"));
  inviteButton = mml::commandButton(meetingMemberView, "inviteButton", QStringLiteral("邀请"));
  applyManagerButton = mml::commandButton(meetingMemberView, "applyManagerButton", QStringLiteral("申请管理权"));
  callAllMemberButton = mml::commandButton(meetingMemberView, "callAllMemberButton", QStringLiteral("全部呼叫"));
  connect(setAllMuteButton, &QPushButton::clicked, this, [this] { setAllMuteButtonClicked(); });
  connect(waterMarkButton, &QPushButton::clicked, this, [this] { waterMarkButtonClicked(); });
  connect(inviteButton, &QPushButton::clicked, this, [this] { inviteButtonClicked(); });
  connect(applyManagerButton, &QPushButton::clicked, this, [this] { applyManagerButtonClicked(); });
  connect(callAllMemberButton, &QPushButton::clicked, this, [this] { callAllMemberButtonClicked(); });
  // A plain cover for the bottom 72 pixels. The command buttons start at h - 52, so raising this
  // view during a search hides them without touching their own visibility, which comes back as it
  // was once the cover is hidden.
  searchBottomView = new QWidget(meetingMemberView);
  searchBottomView->setObjectName(QStringLiteral("searchBottomView"));
  mml::setBackground(searchBottomView, dark);
  searchBottomView->hide();

  // ---- the chair's menu
  moreView = new QWidget(this);
  moreView->setObjectName(QStringLiteral("moreView"));
  moreViewBackgroundImageView = makeTextLabel(moreView);
  moreViewBackgroundImageView->setObjectName(QStringLiteral("moreViewBackgroundImageView"));
  MeetingMemberCell::setImageOf(moreViewBackgroundImageView, QStringLiteral("下拉框-更多-与会方列表"));
  // Takes the two pointers by reference because it fills in the panel's own fields; the pointers
  // passed in hold nothing usable before the call.
  const auto item = [this](QWidget*& background, QPushButton*& button, const char* bgName, const char* name,
                           const QString& title) {
    background = new QWidget(moreView);
    background->setObjectName(QString::fromLatin1(bgName));
    mml::setBackground(background, QColor(66, 66, 66));
    button = mml::menuItem(background, name, title);
  };
  item(setManagerBackgroundView, setManagerButton, "setManagerBackgroundView", "setManagerButton",
       QStringLiteral("指定管理方"));
  item(deleteTerminalBackgroundView, deleteTerminalButton, "deleteTerminalBackgroundView", "deleteTerminalButton",
       QStringLiteral("请出会议"));
  item(selectViewBackgroundView, selectViewButton, "selectViewBackgroundView", "selectViewButton",
       QStringLiteral("选看画面"));
  item(dcsOperationBackgroundView, dcsOperationButton, "dcsOperationBackgroundView", "dcsOperationButton",
       QStringLiteral("开启协作"));
  connect(setManagerButton, &QPushButton::clicked, this, [this] { setManagerButtonClick(); });
  connect(deleteTerminalButton, &QPushButton::clicked, this, [this] { deleteTerminalButtonClicked(); });
  connect(selectViewButton, &QPushButton::clicked, this, [this] { selectViewButtonClicked(); });
  connect(dcsOperationButton, &QPushButton::clicked, this, [this] { dcsOperationButtonClicked(); });
  moreView->hide();
  // The menu has the keyboard while it is up, then gives it back to the row's 更多.
  keyboardaccess::focusWhileShown(moreView, setManagerButton);
  keyboardaccess::chainTabOrder({setManagerButton, deleteTerminalButton, selectViewButton, dcsOperationButton});
  // The keyboard's row goes when the keyboard leaves the list and its row
  // (looked at once the change is done: a refill of the list gives the
  // focus back to the row's control it passed by).
  connect(qApp, &QApplication::focusChanged, this, [this] {
    // Focus changes are reported for the whole application, so the common case of no keyboard row
    // leaves at once without posting a timer.
    if (keyboardRow_ == kNoRow) return;
    QTimer::singleShot(0, this, [this] {
      QWidget* now = QApplication::focusWidget();
      // The table itself counts as being in the list, as isAncestorOf does not report a widget as
      // its own ancestor. The menu counts too, since it is opened for a row and that row should
      // stay marked meanwhile.
      const bool inList =
          now != nullptr && (now == meetingMemberTableview || meetingMemberTableview->isAncestorOf(now));
      const bool inMenu = now != nullptr && moreView->isAncestorOf(now);
      if (!inList && !inMenu) clearKeyboardRow();
    });
  });

  // ---- the confirmation and the recording alerts
  const auto alertBox = [this](const char* name) {
    auto* box = new QWidget(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setStyleSheet(
        QStringLiteral("QWidget#%1 { background: white; border-radius: 4px; }").arg(QLatin1String(name)));
    // Makes Qt paint the stylesheet's background for a bare widget.
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->hide();
    return box;
  };
  const QString plainButton = QStringLiteral(
      "QPushButton { color: rgb(51, 51, 51); background: white; border: 1px solid rgb(193, 193, 193);"
      " border-radius: 1px; font-size: 13px; }");
  const QString accentButton = QStringLiteral(
      "QPushButton { color: white; background: rgb(30, 148, 218); border: none; border-radius: 1px;"
      " font-size: 13px; }");
  // The height of this alert can vary with mangerMemberAlertViewHeightContraint, so its label and
  // buttons are placed in layoutPanel. The recording alert has a fixed size and gets the geometry
  // of its parts here, once.
  mangerMemberAlertView = alertBox("mangerMemberAlertView");
  confirmDeleteMemberLabel = makeTextLabel(mangerMemberAlertView);
  confirmDeleteMemberLabel->setObjectName(QStringLiteral("confirmDeleteMemberLabel"));
  confirmDeleteMemberLabel->setWordWrap(true);
  confirmDeleteMemberLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  confirmDeleteMemberLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); font-size: 14px;"));
  confirmButton = new QPushButton(QStringLiteral("确定"), mangerMemberAlertView);
  confirmButton->setObjectName(QStringLiteral("confirmButton"));
  confirmButton->setStyleSheet(accentButton);
  cancelButton = new QPushButton(QStringLiteral("取消"), mangerMemberAlertView);
  cancelButton->setObjectName(QStringLiteral("cancelButton"));
  cancelButton->setStyleSheet(plainButton);
  connect(confirmButton, &QPushButton::clicked, this, [this] { confirmDeleteMemberButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelDeleteMemberButtonClicked(); });

  stopRecordAlertView = alertBox("stopRecordAlertView");
  auto* recordText =
      makeTextLabel(QStringLiteral("会议正在录像，移交管理方后您将无法结束录像，是否结束录像？"), stopRecordAlertView);
  recordText->setObjectName(QStringLiteral("stopRecordAlertLabel"));
  recordText->setWordWrap(true);
  recordText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  recordText->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); font-size: 14px;"));
  recordText->setGeometry(14, 24, mml::kAlertWidth - 28, 60);
  stopRecordButton = new QPushButton(QStringLiteral("结束录像"), stopRecordAlertView);
  stopRecordButton->setObjectName(QStringLiteral("stopRecordButton"));
  stopRecordButton->setStyleSheet(accentButton);
  dontStopRecordButton = new QPushButton(QStringLiteral("继续录像"), stopRecordAlertView);
  dontStopRecordButton->setObjectName(QStringLiteral("dontStopRecordButton"));
  dontStopRecordButton->setStyleSheet(plainButton);
  // The two buttons sit evenly about the middle of the 280 wide box: this one spans 148 to 258 and
  // the other 22 to 132, which leaves 22 at each side and 16 between them.
  stopRecordButton->setGeometry(mml::kAlertWidth / 2 + 8, mml::kRecordAlertHeight - 50, 110, 30);
  dontStopRecordButton->setGeometry(mml::kAlertWidth / 2 - 118, mml::kRecordAlertHeight - 50, 110, 30);
  stopRecordAlertView->resize(mml::kAlertWidth, mml::kRecordAlertHeight);
  connect(stopRecordButton, &QPushButton::clicked, this, [this] { stopRecordButtonClicked(); });
  connect(dontStopRecordButton, &QPushButton::clicked, this, [this] { dontStopRecordButtonClicked(); });

  // ---- the name tip
  tipWindowController = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  tipWindowController->setObjectName(QStringLiteral("tipWindowController"));
  tipWindowController->setAttribute(Qt::WA_ShowWithoutActivating, true);
  nameTipView = new QWidget(tipWindowController);
  nameTipView->setObjectName(QStringLiteral("nameTipView"));
  mml::setBackground(nameTipView, Qt::white);
  nameTipLabel = makeTextLabel(nameTipView);
  nameTipLabel->setObjectName(QStringLiteral("nameTipLabel"));
  nameTipLabel->setAlignment(Qt::AlignCenter);
  nameTipLabel->setStyleSheet(QStringLiteral("color: rgb(51, 51, 51); font-size: 14px;"));

  // Every part of the panel reports the pointer's moves.
  for (QWidget* child : findChildren<QWidget*>()) child->setMouseTracking(true);
  // A filter on the application object sees events sent to other widgets as well, so eventFilter
  // has to pick out the ones that concern the panel. The destructor takes the filter off again.
  if (qApp != nullptr) qApp->installEventFilter(this);
  hasTrackingArea = true;

  // Both calls use nearly every widget made above, so they come last. The joined tab is the
  // starting state.
  applyTabLook(true);
  layoutPanel();
}

// showAlert and closeButtonClicked talk to this view and do nothing when it is null; model() falls
// back to the registered view instead.
void MeetingMemberViewController::setDelegate(MeetingViewController* delegate) {
  logCall("setDelegate");
  meetingViewController = delegate;
}

// ---- the model's parts

std::shared_ptr<orb::MeetingModel> MeetingMemberViewController::model() const {
  MeetingViewController* view = meetingViewController;
  if (view == nullptr) view = OrbViewController::registeredInstance<MeetingViewController>();
  return view != nullptr ? view->meetingModel() : nullptr;
}

// The model's data is preferred because it follows the running meeting. The data stored by
// initMemberViewWithMemberArray is used when there is no model at all; a model without details
// gives null and not the stored data.
std::shared_ptr<orb::MeetingDetailData> MeetingMemberViewController::detail() const {
  if (std::shared_ptr<orb::MeetingModel> m = model()) return m->meetingDetailData();
  return meetingData_;
}

// An empty login number matches nobody. Without that check a member whose number is an empty
// string would be taken for the local user when no number is known.
bool MeetingMemberViewController::isLocalUser(const orb::MeetingMemberData& member) const {
  const std::string mine = orb::OrbModel::getLoginUserE164();
  const std::optional<std::string> number = member.e164();
  return number.has_value() && !mine.empty() && *number == mine;
}

// Asked anew on each call, so plugging in a microphone shows at the next fill of the row.
bool MeetingMemberViewController::localUserHasNoMicrophone() const { return rtcDevices().audioDevicesNumber(0) == 0; }

// Read from the meeting data on each call and not stored, so a change of chair takes effect at the
// next refresh. Without meeting data the user counts as not being the chair.
bool MeetingMemberViewController::isManagerNow() const {
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  return d != nullptr && d->isManager();
}

// Needs both an audience meeting and the local user being in the audience. It switches the row
// count, the row heights and the row contents together, so these three have to ask the same
// question.
bool MeetingMemberViewController::isViewerLayout() const {
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  return d != nullptr && d->isbEnableAudience() && d->isAudience();
}

// Without a delegate the message is dropped; there is no fallback to the registered view here.
void MeetingMemberViewController::showAlert(const QString& message) const {
  if (MeetingViewController* view = meetingViewController) view->showAlertView(message);
}

QPixmap MeetingMemberViewController::getImageByImageNamed(const QString& name) {
  return MeetingMemberCell::getImageByName(name);
}

// ---- layout

void MeetingMemberViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutPanel();
}

// The height is kept and only the width goes back to 300. The width test avoids a needless resize
// and the layout that would follow it.
bool MeetingMemberViewController::event(QEvent* event) {
  // Taken out of a window (the floating panel is 400 wide): the panel goes
  // back to the column's width, which its next holder sizes from.
  if (event->type() == QEvent::ParentChange && parentWidget() == nullptr && width() != mml::kColumnWidth) {
    resize(mml::kColumnWidth, height());
  }
  return MeetingPanel::event(event);
}

// The role may have changed while the panel was hidden, so the tabs are set from the current one.
// The layout runs once more after the branches because hiding callAllMemberButton changes how the
// bottom row is shared.
void MeetingMemberViewController::showEvent(QShowEvent* event) {
  MeetingPanel::showEvent(event);
  // The segment bar is the chair's.
  if (isManagerNow()) {
    setSegmentBarShown(true);
  } else {
    setSegmentBarShown(false);
    callAllMemberButton->hide();
  }
  layoutPanel();
}

// The height is stored before layoutPanel runs, since that is where the list's top is derived from
// it: 84 + 22 + 4 = 110 with the tabs, 84 without them.
void MeetingMemberViewController::setSegmentBarShown(bool shown) {
  segmentBarView->setVisible(shown);
  segmentBarViewHeightConstraint = shown ? mml::kSegmentHeight : 0;
  layoutPanel();
}

// Computes every position afresh from the size, the constraint fields and the hidden state of the
// command buttons, so it can be called any number of times. It does not show, hide or reload
// anything; callers do that before or after.
void MeetingMemberViewController::layoutPanel() {
  const int w = width();
  const int h = height();
  meetingMemberView->setGeometry(0, 0, w, h);
  meetingMemberTitleView->setGeometry(0, 0, w, mml::kTitleHeight);
  // The title ends before the close button however far it is moved in.
  const int titleLeft = 16 + titleViewLeadingConstraint;
  // At a width of 300 and no lead, the title starts at 16 and gets min(220, 244) = 220. With the
  // close button the lead is 48, so it starts at 64 and gets min(220, 196) = 196, ending at 260,
  // just before the button at 264.
  meetingMemberTitleLabel->setGeometry(titleLeft, 0, std::max(0, std::min(w - 80, w - 40 - titleLeft)),
                                       mml::kTitleHeight);
  closeViewButton->setGeometry(w - 36, 8, 24, 24);
  meetingMemberTextField->setGeometry(10, mml::kSearchTop, std::max(0, w - 20), mml::kSearchHeight);
  clearTextButton->setGeometry(w - 10 - 24, mml::kSearchTop + 2, 24, 24);
  // The height is 0 while the tabs are hidden. The tab buttons' height would then be -2, so it is
  // held at 0.
  const int segH = segmentBarViewHeightConstraint;
  segmentBarView->setGeometry(0, mml::kSegmentTop, w, segH);
  const int half = w / 2;
  meetingMemberButton->setGeometry(0, 0, half, std::max(0, segH - 2));
  notMeetingMemberButton->setGeometry(half, 0, w - half, std::max(0, segH - 2));
  // Centres the line under its tab: at a width of 300 a tab is 150 wide, so a line of 126 starts
  // at 12. The second tab takes w - half, which gives it the odd pixel of an uneven width.
  meetingMemberUnderLine->setGeometry((half - meetingMemberUnderLineWidthConstraint) / 2, segH - 2,
                                      meetingMemberUnderLineWidthConstraint, 2);
  notMeetingMemberUnderLine->setGeometry(half + (w - half - notMeetingMemberUnderLineWidthConstraint) / 2, segH - 2,
                                         notMeetingMemberUnderLineWidthConstraint, 2);
  const int tableTop = mml::kSegmentTop + segH + (segH > 0 ? 4 : 0);
  // Holds the bottom at or below the top, so a very low panel gives the list a height of 0 and not
  // a negative one.
  const int tableBottom = std::max(tableTop, h - tableViewBottomConstraint);
  meetingMemberScrollView->setGeometry(0, tableTop, w, tableBottom - tableTop);
  // The table lies inside the scroll view, so it starts at 0, 0 and not at tableTop.
  meetingMemberTableview->setGeometry(0, 0, w, tableBottom - tableTop);
  noResultLabel->setGeometry(0, 20, w, 20);
  // Ends 72 above the panel's bottom, where the command area begins, so this cover leaves the
  // command buttons reachable.
  noNotMeetingMemberView->setGeometry(0, tableTop, w, std::max(0, h - 72 - tableTop));
  if (auto* none = noNotMeetingMemberView->findChild<QLabel*>(QStringLiteral("noNotMeetingMemberLabel"))) {
    none->setGeometry(0, 40, w, 20);
  }
  // Begins right where the list ends. tableViewBottomConstraint therefore has to leave room for
  // these 40 pixels when the line is shown.
  otherAudienceView->setGeometry(0, tableBottom, w, mml::kOtherAudienceHeight);
  otherAudienceLabel->setGeometry(70, 0, std::max(0, w - 140), mml::kOtherAudienceHeight);
  firstOtherAudienceLine->setGeometry(16, mml::kOtherAudienceHeight / 2, 50, 1);
  secondOtherAudienceLine->setGeometry(w - 66, mml::kOtherAudienceHeight / 2, 50, 1);

  // The commands that show share the bottom row.
  std::vector<QPushButton*> shown;
  // isHidden tells whether the button itself was hidden. isVisible would be false for all of them
  // while the panel is not on screen, and a layout made then would leave the row empty.
  for (QPushButton* b : {setAllMuteButton, waterMarkButton, inviteButton, applyManagerButton, callAllMemberButton}) {
    if (!b->isHidden()) shown.push_back(b);
  }
  const int gap = 8;
  const int count = static_cast<int>(shown.size());
  // Three buttons in a width of 300 get (300 - 20 - 16) / 3 = 88 each and start at 10, 106 and
  // 202, the last ending at 290. With no button shown the width stays 0, which avoids a division
  // by zero.
  const int bw = count > 0 ? (w - 20 - gap * (count - 1)) / count : 0;
  for (int i = 0; i < count; ++i) {
    shown[static_cast<size_t>(i)]->setGeometry(10 + i * (bw + gap), h - 20 - mml::kCommandHeight, bw,
                                               mml::kCommandHeight);
  }
  searchBottomView->setGeometry(0, h - 72, w, 72);

  // The menu: its right edge near the more button, its lower edge where
  // the geometry puts it.
  moreView->setGeometry(w - mml::kMenuWidth - 12, h - moreViewBottomConstraint - moreViewHeightConstraint,
                        mml::kMenuWidth, moreViewHeightConstraint);
  moreViewBackgroundImageView->setGeometry(0, 0, mml::kMenuWidth, moreViewHeightConstraint);
  // Rows are 30 high with 5 between them, so they start at 14, 49 and 84, and the fourth at 119.
  // The fourth has its own height field so that it can be collapsed without moving the others.
  int y = 14;
  for (QWidget* bg : {setManagerBackgroundView, deleteTerminalBackgroundView, selectViewBackgroundView}) {
    bg->setGeometry(0, y, mml::kMenuWidth, mml::kMenuItemHeight);
    y += mml::kMenuItemHeight + 5;
  }
  dcsOperationBackgroundView->setGeometry(0, y, mml::kMenuWidth, dcsOperationBackgroundViewHeightConstraint);
  // Each button fills its background widget, so a collapsed background leaves a button of height 0
  // as well.
  for (QPushButton* b : {setManagerButton, deleteTerminalButton, selectViewButton, dcsOperationButton}) {
    b->setGeometry(0, 0, mml::kMenuWidth, b->parentWidget()->height());
  }

  // The alert is at least 150 high whatever the field holds. The label gets the height less 120,
  // which is 30 at the minimum, and the buttons start 54 above the lower edge.
  const int alertH = std::max(mangerMemberAlertViewHeightContraint, 150);
  mangerMemberAlertView->setGeometry((w - mml::kAlertWidth) / 2, (h - alertH) / 2, mml::kAlertWidth, alertH);
  confirmDeleteMemberLabel->setGeometry(14, 30, 252, std::max(0, alertH - 120));
  cancelButton->setGeometry(mml::kAlertWidth / 2 - 118, alertH - 54, 110, 30);
  confirmButton->setGeometry(mml::kAlertWidth / 2 + 8, alertH - 54, 110, 30);
  stopRecordAlertView->move((w - mml::kAlertWidth) / 2, (h - mml::kRecordAlertHeight) / 2);
}

// Sets the tab flag along with the check marks and colours. The row callbacks read
// meetingMemberTabOn, so a caller has to reload the table afterwards, and it also has to set the
// command buttons for the tab.
void MeetingMemberViewController::applyTabLook(bool joinedOn) {
  meetingMemberTabOn = joinedOn;
  meetingMemberButton->setChecked(joinedOn);
  notMeetingMemberButton->setChecked(!joinedOn);
  const QColor on(230, 230, 230);
  const QColor off(179, 179, 179);
  meetingMemberButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                         .arg((joinedOn ? on : off).name()));
  notMeetingMemberButton->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
          .arg((joinedOn ? off : on).name()));
  mml::setBackground(meetingMemberUnderLine, joinedOn ? QColor(30, 148, 218) : QColor(77, 77, 77));
  mml::setBackground(notMeetingMemberUnderLine, joinedOn ? QColor(77, 77, 77) : QColor(30, 148, 218));
}

void MeetingMemberViewController::reloadTable() { meetingMemberTableview->reloadData(); }

// The count goes through memberTitleCount first, whereas refreshMeetingMemberListWithMemberArray
// writes the meeting's total as it stands.
void MeetingMemberViewController::setMemberTitle(int32_t count) {
  const int32_t n = meetingpresenters::memberTitleCount(count);
  meetingMemberTitleLabel->setText(isManagerNow() ? QStringLiteral("与会方管理(%1)").arg(n)
                                                  : QStringLiteral("与会方(%1)").arg(n));
}

// ---- showing

void MeetingMemberViewController::initMemberViewWithMemberArray(
    const MemberArray& members, const std::shared_ptr<orb::MeetingDetailData>& meetingData) {
  logCall("initMemberViewWithMemberArray", QString::number(members.size()));
  MeetingMemberCell::setImageOf(closeViewButton, QStringLiteral("弹框面板-关闭"));
  setMeetingMemberViewWindow();
  // Stored before the calls below that go through detail(), which needs it when no model can be
  // reached.
  meetingData_ = meetingData;
  takeMemberArray(members);
  // Without a model the list of invitees keeps its former contents.
  if (std::shared_ptr<orb::MeetingModel> m = model()) notMeetingMemberArray = m->notMeetingMemberArray();
  // The data passed in wins over the model's for this first display, the reverse of the order in
  // detail().
  const std::shared_ptr<orb::MeetingDetailData> d = meetingData ? meetingData : detail();
  const bool audienceMeeting = d != nullptr && d->isbEnableAudience();
  // In an audience meeting the number comes from the meeting data and not from the length of the
  // list passed in.
  const int32_t n = audienceMeeting ? d->totalMemberNum() : static_cast<int32_t>(members.size());
  setMemberTitle(n);
  const bool viewer = d != nullptr && d->isAudience();
  const bool chair = d != nullptr && d->isManager();
  // A viewer gets none of these three commands, the chair gets mute and watermark, and any other
  // member gets the request for the chair's role.
  setAllMuteButton->setVisible(!viewer && chair);
  waterMarkButton->setVisible(!viewer && chair);
  applyManagerButton->setVisible(!viewer && !chair);
  callAllMemberButton->hide();
  searchBottomView->hide();
  noNotMeetingMemberView->hide();
  applyTabLook(true);
  // The buttons' visibility is settled above because the layout divides the row among those not
  // hidden. The table is reloaded last, once it has its final size.
  layoutPanel();
  reloadTable();
}

void MeetingMemberViewController::refreshMeetingMemberListWithMemberArray(const MemberArray& members,
                                                                          int32_t audienceNum) {
  logCall("refreshMeetingMemberListWithMemberArray",
          QStringLiteral("%1 %2").arg(QString::number(members.size()), QString::number(audienceNum)));
  // Comes before the search check, so a change in the count closes the menu during a search too.
  if (audienceNum != meetingMemberCount) hideMoreView();
  // A search keeps its results: neither the list nor the count is taken.
  if (isSearch) return;
  // Remembers the count the list was taken with. The code that ends a search passes this value
  // back in, so the comparison above then finds no change.
  meetingMemberCount = audienceNum;
  takeMemberArray(members);
  // A search by the chair also looks through this list, so it is taken at the same time as the
  // members.
  if (std::shared_ptr<orb::MeetingModel> m = model()) notMeetingMemberArray = m->notMeetingMemberArray();
  reloadTable();
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  const int32_t total = d != nullptr ? d->totalMemberNum() : 0;
  if (isManagerNow()) {
    meetingMemberTitleLabel->setText(QStringLiteral("与会方管理(%1)").arg(total));
    // For an audience meeting refreshMemberSegmentBarViewWithIsManager, reached at the end of this
    // method, replaces this label with the one for interactive participants.
    meetingMemberButton->setText(QStringLiteral("已入会(%1)").arg(meetingMemberArray.size()));
    notMeetingMemberButton->setText(QStringLiteral("未入会(%1)").arg(notMeetingMemberArray.size()));
    // The cover for an empty list belongs to the not-joined tab; on the joined tab it is left as
    // it is.
    if (!meetingMemberTabOn) noNotMeetingMemberView->setVisible(notMeetingMemberArray.empty());
  } else {
    meetingMemberTitleLabel->setText(QStringLiteral("与会方(%1)").arg(total));
    noNotMeetingMemberView->hide();
  }
  // An ordinary meeting ends here: there is no line of other viewers and the list keeps its fixed
  // distance from the bottom.
  if (d == nullptr || !d->isbEnableAudience()) {
    otherAudienceView->hide();
    tableViewBottomConstraint = static_cast<int>(meetingpresenters::kMemberTableBottom);
    layoutPanel();
    return;
  }
  otherAudienceView->setVisible(meetingMemberTabOn);
  // Whether such an entry is in the list is passed on because it changes how many other viewers
  // are counted.
  const bool hasVmp = getVmpMeetingMemberIndex() >= 0;
  const int64_t others = meetingpresenters::otherAudienceCount(d->isAudience(), total,
                                                               static_cast<int64_t>(meetingMemberArray.size()), hasVmp);
  otherAudienceLabel->setText(QStringLiteral("其他观看方%1").arg(others));
  if (!meetingMemberTabOn) {
    tableViewBottomConstraint = static_cast<int>(meetingpresenters::kMemberTableBottom);
  } else {
    tableViewBottomConstraint = static_cast<int>(meetingpresenters::audienceTableBottom(
        height(), static_cast<int64_t>(meetingMemberArray.size()), d->isPureSfuType()));
  }
  layoutPanel();
  // Comes last because for the chair it replays the current tab's click handler, which sets the
  // commands, the bottom distance and the table again.
  refreshMemberListWithIsManager(d->isManager());
}

// Puts the commands and tabs in line with the role. When the user is not the chair, everything
// that acts on a selected row is closed as well: the alerts, the watermark window, the menu and
// the selection.
void MeetingMemberViewController::refreshMemberListWithIsManager(bool manager) {
  logCall("refreshMemberListWithIsManager", QString::number(manager));
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (manager) {
    setAllMuteButton->show();
    waterMarkButton->show();
    applyManagerButton->hide();
  } else {
    mangerMemberAlertView->hide();
    stopRecordAlertView->hide();
    setAllMuteButton->hide();
    waterMarkButton->hide();
    applyManagerButton->setVisible(!(d != nullptr && d->isAudience()));
    if (isShowWaterMarkButton) {
      // The flag is cleared before the call, so code reached from it already sees the watermark
      // window as closed.
      isShowWaterMarkButton = false;
      closeWaterMarkExtendWindow();
    }
    hideMoreView();
    // viewForRow shows the microphone and more buttons on the row equal to selectRow, so the
    // selection has to be dropped before the reload; otherwise those buttons would still be drawn.
    selectRow = kNoRow;
    mouseMovedRow = kNoRow;
    reloadTable();
  }
  refreshMemberSegmentBarViewWithIsManager(manager);
  layoutPanel();
}

void MeetingMemberViewController::refreshMemberSegmentBarViewWithIsManager(bool manager) {
  if (manager) {
    setSegmentBarShown(true);
    const std::shared_ptr<orb::MeetingDetailData> d = detail();
    const bool audienceMeeting = d != nullptr && d->isbEnableAudience();
    // The labels are updated even during a search, so they hold the current numbers when the bar
    // comes back.
    meetingMemberButton->setText(audienceMeeting ? QStringLiteral("互动方(%1)").arg(meetingMemberArray.size())
                                                 : QStringLiteral("已入会(%1)").arg(meetingMemberArray.size()));
    notMeetingMemberButton->setText(QStringLiteral("未入会(%1)").arg(notMeetingMemberArray.size()));
    // The search's own layout stays while it runs.
    if (isSearch) {
      // Undoes the showing at the top of this branch, and leaves before the tab handlers, which
      // would bring back views that the search has hidden.
      setSegmentBarShown(false);
      return;
    }
    // Runs the handler of the tab already on instead of repeating its work, so a refresh and a
    // click leave the panel in the same state.
    if (meetingMemberTabOn) {
      meetingMemberButtonClicked();
    } else {
      notMeetingMemberButtonClicked();
    }
  } else {
    setSegmentBarShown(false);
    callAllMemberButton->hide();
  }
}

// The button sits at the right, yet the title moves in by 48 when it shows. The longer underline
// suits the wide floating panel: at a width of 400 a tab is 200 wide and a line of 184 starts at
// 8.
void MeetingMemberViewController::setIsShowCloseButton(bool show) {
  isShowCloseButton_ = show;
  logCall("setIsShowCloseButton", QString::number(show));
  closeViewButton->setVisible(show);
  titleViewLeadingConstraint = show ? 48 : 0;
  meetingMemberUnderLineWidthConstraint = show ? 184 : 126;
  notMeetingMemberUnderLineWidthConstraint = show ? 184 : 126;
  layoutPanel();
}

void MeetingMemberViewController::setMeetingMemberViewWindow() {
  QWidget* host = window();
  // A panel without a parent is its own window and is left alone, and so is the main meeting
  // window below. What remains is a separate window that hosts the panel.
  if (host == nullptr || host == this) return;
  auto* meetingWindow = OrbMacWindowController::registeredInstance<MeetingWindowController>();
  if (host == meetingWindow) return;
  // A window of its own: no title bar, no frame, no buttons (its host sizes
  // it).
  const Qt::WindowFlags wanted = Qt::FramelessWindowHint;
  // Skipped when the flag is already there, because setWindowFlags hides the window even when
  // nothing changes. For the same reason a window that was visible is shown again afterwards.
  if ((host->windowFlags() & wanted) != wanted) {
    const bool shown = host->isVisible();
    host->setWindowFlags(host->windowFlags() | wanted);
    if (shown) host->show();
  }
}

// ---- tabs

void MeetingMemberViewController::meetingMemberButtonClicked() {
  applyTabLook(true);
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (d != nullptr && d->isbEnableAudience()) {
    otherAudienceView->show();
    tableViewBottomConstraint = static_cast<int>(
        meetingpresenters::audienceTableBottom(height(), static_cast<int64_t>(meetingMemberArray.size()), false));
  }
  noNotMeetingMemberView->hide();
  callAllMemberButton->hide();
  setAllMuteButton->show();
  waterMarkButton->show();
  layoutPanel();
  reloadTable();
}

// The counterpart for invitees: calling everyone takes the place of mute and watermark in the
// bottom row, and layoutPanel then gives the visible buttons new widths.
void MeetingMemberViewController::notMeetingMemberButtonClicked() {
  applyTabLook(false);
  const std::shared_ptr<orb::MeetingDetailData> d = detail();
  if (d != nullptr && d->isbEnableAudience()) {
    otherAudienceView->hide();
    tableViewBottomConstraint = static_cast<int>(meetingpresenters::kMemberTableBottom);
  }
  noNotMeetingMemberView->setVisible(notMeetingMemberArray.empty());
  // Raised above its siblings so that its background hides the list; it ends above the command
  // row, so the buttons are not covered.
  noNotMeetingMemberView->raise();
  callAllMemberButton->show();
  setAllMuteButton->hide();
  waterMarkButton->hide();
  layoutPanel();
  reloadTable();
}

// ---- rows

int64_t MeetingMemberViewController::getVmpMeetingMemberIndex() const {
  logCall("getVmpMeetingMemberIndex");
  for (size_t i = 0; i < meetingMemberArray.size(); ++i) {
    if (meetingMemberArray[i] && meetingMemberArray[i]->isVmpMeetingMember()) return static_cast<int64_t>(i);
  }
  return -1;
}

// Search results wrap their member, so the wrapper and the member inside it are both checked for
// null. An index from here belongs to searchMemberArray and must not be used on
// meetingMemberArray.
int64_t MeetingMemberViewController::getVmpMemberInSearchMemberArrayIndex() const {
  for (size_t i = 0; i < searchMemberArray.size(); ++i) {
    const std::shared_ptr<orb::MeetingMemberData> m =
        searchMemberArray[i] ? searchMemberArray[i]->meetingMemberData() : nullptr;
    if (m && m->isVmpMeetingMember()) return static_cast<int64_t>(i);
  }
  return -1;
}

// Gathers the state and leaves the choice of list to memberRowCount. That choice has to agree with
// the one in viewForRow, or rows would come up empty or entries would be left out.
int64_t MeetingMemberViewController::numberOfRowsInTableView() const {
  meetingpresenters::MemberListState s;
  s.isSearch = isSearch;
  s.searchCount = static_cast<int64_t>(searchMemberArray.size());
  s.isManager = isManagerNow();
  s.notJoinedTabOn = !meetingMemberTabOn;
  s.notJoinedCount = static_cast<int64_t>(notMeetingMemberArray.size());
  s.memberCount = static_cast<int64_t>(meetingMemberArray.size());
  s.isViewerLayout = isViewerLayout();
  return meetingpresenters::memberRowCount(s);
}

double MeetingMemberViewController::heightOfRow(int64_t row) const {
  meetingpresenters::MemberListState s;
  s.isSearch = isSearch;
  s.memberCount = static_cast<int64_t>(meetingMemberArray.size());
  s.isViewerLayout = isViewerLayout();
  // The index matters to the viewer's layout, so the list is searched for that layout alone.
  if (s.isViewerLayout) {
    // The index looks are not calls of the window: no record for them.
    s.vmpIndex = -1;
    if (isSearch) {
      // During a search the row numbers refer to the results, so the index has to be taken from
      // that list as well.
      s.vmpIndex = getVmpMemberInSearchMemberArrayIndex();
    } else {
      for (size_t i = 0; i < meetingMemberArray.size(); ++i) {
        if (meetingMemberArray[i] && meetingMemberArray[i]->isVmpMeetingMember()) {
          s.vmpIndex = static_cast<int64_t>(i);
          break;
        }
      }
    }
  }
  return meetingpresenters::memberRowHeight(s, row);
}

// Decides what a row shows, in this order: the viewer's layout, search results, invitees on the
// chair's not-joined tab, then joined members. A row with no entry behind it returns early and
// keeps the bare state of a reset cell.
void MeetingMemberViewController::viewForRow(MeetingMemberCell* cell, int64_t row) {
  if (cell == nullptr) return;
  cell->setDelegate(this);
  // These parts belong to some kinds of row only, so they start hidden and the matching branch
  // below shows them.
  cell->interactBackgroundView->hide();
  cell->callMemberButton->hide();
  cell->callMemberStatusLabel->hide();
  const bool chair = isManagerNow();

  // The viewer's layout: self, the header, then the members.
  if (isViewerLayout() && !isSearch) {
    cell->microphoneButton->hide();
    cell->moreButton->hide();
    cell->isMicrophoneButtonHover = false;
    const int64_t count = static_cast<int64_t>(meetingMemberArray.size());
    switch (meetingpresenters::viewerRowKind(row, count)) {
      case meetingpresenters::ViewerRow::kSelf: {
        const std::shared_ptr<const orb::ContactData> me = orb::OrbModel::getLoginUserContactData();
        cell->setMembersName(me && me->name ? QString::fromStdString(*me->name) : QString(), QStringLiteral("观看方"));
        cell->microphoneImageView->show();
        // The viewer's own row is drawn as muted without asking for a state.
        cell->showMemberStateIsMute(true);
        break;
      }
      case meetingpresenters::ViewerRow::kHeader: {
        cell->interactBackgroundView->show();
        cell->interactBackgroundView->raise();
        // The special entry is left out of the number shown: with 5 members of which one is that
        // entry, the header says 4.
        const int64_t v = getVmpMeetingMemberIndex() >= 0 ? 1 : 0;
        cell->interactLabel->setText(QStringLiteral("互动方(%1)").arg(count - v));
        break;
      }
      case meetingpresenters::ViewerRow::kMember: {
        // The viewer's own row and the header come first, so row 2 shows member 0. The subtraction
        // relies on viewerRowKind giving this kind for rows from 2 up to the end of the list.
        const std::shared_ptr<orb::MeetingMemberData>& m = meetingMemberArray[static_cast<size_t>(row - 2)];
        if (!m) break;
        cell->setMembersName(mml::text(m->name()), std::nullopt);
        cell->microphoneImageView->show();
        cell->showMemberStateIsMute(m->isMute());
        break;
      }
      case meetingpresenters::ViewerRow::kBeyond:
        break;
    }
    return;
  }

  // The entry the row shows: an invitee, or a member.
  std::shared_ptr<orb::MemberDetailData> invitee;
  // At most one of the two is set. When both stay null, because the entry in the list is null, the
  // method ends at the check further down.
  std::shared_ptr<orb::MeetingMemberData> member;
  if (isSearch) {
    // The bounds are checked again for each list, so a row number left from a longer list cannot
    // read past the end.
    if (row < 0 || row >= static_cast<int64_t>(searchMemberArray.size())) return;
    const std::shared_ptr<orb::MemberDetailData>& r = searchMemberArray[static_cast<size_t>(row)];
    if (!r) return;
    if (r->isNotMeetingMember()) {
      invitee = r;
    } else {
      member = r->meetingMemberData();
    }
  } else if (chair && !meetingMemberTabOn) {
    if (row < 0 || row >= static_cast<int64_t>(notMeetingMemberArray.size())) return;
    invitee = notMeetingMemberArray[static_cast<size_t>(row)];
  } else {
    if (row < 0 || row >= static_cast<int64_t>(meetingMemberArray.size())) return;
    member = meetingMemberArray[static_cast<size_t>(row)];
  }

  if (invitee) {
    cell->microphoneButton->hide();
    cell->moreButton->hide();
    cell->microphoneImageView->hide();
    cell->isMicrophoneButtonHover = false;
    cell->callMemberButton->show();
    // The call button carries the bare row, while the microphone button of a member's row carries
    // the row plus 100: for row 3 the tags are 3 and 103. Code reading a tag has to know which
    // button it came from.
    cell->callMemberButton->setProperty("tag", static_cast<qlonglong>(row));
    QPushButton* call = cell->callMemberButton;
    connect(call, &QPushButton::clicked, this, [this, call] { callMemberButtonClickedOnCell(call); });
    const std::shared_ptr<orb::ContactData> contact = invitee->contactData();
    QString name = contact && contact->name ? QString::fromStdString(*contact->name) : QString();
    // An invitee without a name is shown by number, so that the row can still be told apart.
    if (name.isEmpty() && contact && contact->e164) name = QString::fromStdString(*contact->e164);
    cell->setMembersName(name, std::nullopt);
    // A call in progress or a refusal takes the place of the button; calling is tested first, so
    // it wins if both are set.
    if (invitee->isCalling()) {
      cell->callMemberButton->hide();
      cell->callMemberStatusLabel->setText(QStringLiteral("呼叫中"));
      cell->callMemberStatusLabel->show();
    } else if (invitee->isRejectCall()) {
      cell->callMemberButton->hide();
      cell->callMemberStatusLabel->setText(QStringLiteral("已拒绝"));
      cell->callMemberStatusLabel->show();
    } else {
      cell->callMemberStatusLabel->hide();
    }
    cell->setBackgroundColor(QColor(46, 46, 46));
    return;
  }
  if (!member) return;
  // Without a status the second argument below is empty, which hides the status line and moves the
  // name down to the middle of the row.
  const std::optional<std::string> status =
      meetingpresenters::memberStatusLine(member->isManager(), member->isSpeaker(), member->isAssistantStreamSender());
  cell->setMembersName(mml::text(member->name()),
                       status ? std::optional<QString>(QString::fromStdString(*status)) : std::nullopt);
  cell->microphoneImageView->show();
  cell->microphoneButton->setProperty("tag", static_cast<qlonglong>(row + 100));
  const bool local = isLocalUser(*member);
  if (row == selectRow) {
    cell->setBackgroundColor(QColor(55, 55, 55));
    cell->microphoneButton->show();
    // The local user gets no more button on their own row, as its menu holds actions meant for
    // another participant.
    cell->moreButton->setVisible(!local);
  } else {
    cell->setBackgroundColor(QColor(46, 46, 46));
    cell->microphoneButton->hide();
    cell->moreButton->hide();
    cell->isMicrophoneButtonHover = false;
    // The row reached by keyboard gets the same lighter background as the selected one, but its
    // buttons stay hidden here.
    if (row == keyboardRow_) cell->setBackgroundColor(QColor(55, 55, 55));
  }
  // With no microphone present the local user is shown as muted even when the member's record says
  // otherwise. For everyone else the record decides.
  cell->showMemberStateIsMute(local && localUserHasNoMicrophone() ? true : member->isMute());
}

// ---- search

void MeetingMemberViewController::textFieldTextBeginEditChange() {
  isSearch = true;
  selectRow = kNoRow;
  mouseMovedRow = kNoRow;
}

void MeetingMemberViewController::textFieldTextDidChange() {
  if (!isSearch) textFieldTextBeginEditChange();
  QString value = meetingMemberTextField->text();
  const std::string utf8 = value.toStdString();
  if (orb::NDVerifyUtil::stringContainsEmoji(std::string_view(utf8))) {
    // Read before setText, which moves the caret to the end. For "ab", a two-unit emoji and "c"
    // with the caret after the emoji, the caret is 4 and the length falls from 5 to 3, so it goes
    // to 4 - 2 = 2, between b and c. The clamp covers an emoji behind a caret at the start.
    const int caret = meetingMemberTextField->cursorPosition();
    const QString filtered = QString::fromStdString(orb::NDVerifyUtil::filterEmoji(std::string_view(utf8)));
    const int moved =
        std::clamp(caret + static_cast<int>(filtered.size() - value.size()), 0, static_cast<int>(filtered.size()));
    meetingMemberTextField->setText(filtered);
    meetingMemberTextField->setCursorPosition(moved);
    meetingMemberTextField->deselect();
    value = filtered;
  }
  const bool chair = isManagerNow();
  // Tests the filtered text, so input made up of nothing but emoji counts as empty and ends the
  // search.
  if (!value.isEmpty()) {
    isSearch = true;
    tableViewBottomConstraint = static_cast<int>(meetingpresenters::kMemberTableBottom);
    otherAudienceView->hide();
    clearTextButton->show();
    clearTextButton->raise();
    // Fills searchMemberArray, which the next line reads to decide on the label for no results.
    searchMeetingMemberByString(value);
    noResultLabel->setVisible(searchMemberArray.empty());
    // The results cover members and invitees together, so the tabs have no use here, and the list
    // moves up into their place.
    setSegmentBarShown(false);
    searchBottomView->show();
    searchBottomView->raise();
    noNotMeetingMemberView->hide();
    layoutPanel();
    reloadTable();
    return;
  }
  // Has to be cleared before the refresh at the end of this method, which would otherwise return
  // early and leave the title, the tabs and the bottom distance as the search set them.
  isSearch = false;
  clearTextButton->hide();
  noResultLabel->hide();
  searchBottomView->hide();
  searchMemberArray.clear();
  reloadTable();
  if (chair) {
    setSegmentBarShown(true);
    noNotMeetingMemberView->setVisible(!meetingMemberTabOn && notMeetingMemberArray.empty());
  } else {
    setSegmentBarShown(false);
    noNotMeetingMemberView->hide();
  }
  // Passes the stored list and count back in, so the panel returns to the members it had before
  // the search; members that arrived meanwhile appear with the next refresh.
  refreshMeetingMemberListWithMemberArray(meetingMemberArray, meetingMemberCount);
}

void MeetingMemberViewController::takeMemberArray(const MemberArray& members) {
  // members may be a reference to meetingMemberArray itself, as when a search ends. Assigning a
  // vector to itself leaves it unchanged, so the loop below still reads valid entries.
  meetingMemberArray = members;
  std::vector<meetingpresenters::SearchMember>& keys = searchKeys_->members;
  keys.clear();
  keys.reserve(members.size());
  for (const std::shared_ptr<orb::MeetingMemberData>& m : members) {
    // A null member still gets an entry with empty keys. Skipping it would shift the later
    // indexes, and the search would return the wrong people.
    keys.push_back(
        m ? meetingpresenters::prepareSearchMember(m->nameText(), m->namePinyinText(), m->namePinyinHeadText())
          : meetingpresenters::prepareSearchMember({}, {}, {}));
  }
}

// Prepares the inputs, lets searchMembers do the matching, and turns the indexes it returns back
// into list entries in searchMemberArray. Joined members use keys prepared beforehand, so their
// names are not converted again at every keystroke.
void MeetingMemberViewController::searchMeetingMemberByString(const QString& value) {
  const std::string typed = value.toStdString();
  // The keys go with the list (a test or a caller may have set it directly).
  if (searchKeys_->members.size() != meetingMemberArray.size()) takeMemberArray(MemberArray(meetingMemberArray));
  const std::vector<meetingpresenters::SearchMember>& members = searchKeys_->members;
  const bool chair = isManagerNow();
  std::vector<meetingpresenters::SearchInvitee> invitees;
  // Invitees are searched for the chair alone, the one who also has the tab that lists them.
  if (chair) {
    invitees.reserve(notMeetingMemberArray.size());
    for (const std::shared_ptr<orb::MemberDetailData>& e : notMeetingMemberArray) {
      meetingpresenters::SearchInvitee row;
      if (e) {
        if (const std::shared_ptr<orb::MeetingMemberData> mm = e->meetingMemberData()) {
          row.memberName = mm->name().value_or(std::string());
          row.memberPinyin = mm->namePinyin().value_or(std::string());
        }
        if (const std::shared_ptr<orb::ContactData> c = e->contactData()) {
          row.contactName = c->name.value_or(std::string());
          row.contactSortPinyin = c->sortNamePinyin.value_or(std::string());
        }
      }
      // Added even for a null entry, with empty strings, so that the position here equals the
      // position in notMeetingMemberArray.
      invitees.push_back(std::move(row));
    }
  }
  // Built once, at the first search, and shared by later ones. The lambdas capture nothing, so
  // they do not depend on which panel came first.
  static const meetingpresenters::SearchMatchers matchers = [] {
    meetingpresenters::SearchMatchers m;
    m.lowerCase = [](std::string_view t) { return orb::PinyinMatchUtil::lowerCaseAscii(t); };
    m.keyWordToRegExp = [](std::string_view t) { return orb::PinyinMatchUtil::keyWordToRegExp(t); };
    m.isMatchKeyStrReg = [](std::string_view key, const std::string& expression) {
      return orb::PinyinMatchUtil::isMatchKeyStrReg(key, expression);
    };
    return m;
  }();
  const meetingpresenters::SearchResult found =
      meetingpresenters::searchMembers(typed, members, invitees, chair, matchers);
  DetailArray results;
  results.reserve(found.members.size() + found.invitees.size());
  for (size_t i : found.members) {
    // A joined member is wrapped so that both kinds fit into one list; viewForRow tells them apart
    // with isNotMeetingMember. Joined members come before invitees.
    auto wrap = std::make_shared<orb::MemberDetailData>();
    wrap->setMeetingMemberData(meetingMemberArray[i]);
    results.push_back(std::move(wrap));
  }
  for (size_t i : found.invitees) results.push_back(notMeetingMemberArray[i]);
  searchMemberArray = std::move(results);
}

// Leaves the search and restores the normal view. It serves the clear button, clearSearchResult
// and closing the panel.
void MeetingMemberViewController::clearSearchMemberArray() {
  isSearch = false;
  selectRow = kNoRow;
  mouseMovedRow = kNoRow;
  clearTextButton->hide();
  noResultLabel->hide();
  // clear does not emit textEdited, so textFieldTextDidChange does not run and the steps for an
  // empty field are repeated here.
  meetingMemberTextField->clear();
  searchMemberArray.clear();
  searchBottomView->hide();
  if (isManagerNow()) {
    setSegmentBarShown(true);
    noNotMeetingMemberView->setVisible(!meetingMemberTabOn && notMeetingMemberArray.empty());
  } else {
    noNotMeetingMemberView->hide();
    setSegmentBarShown(false);
  }
  // Works because isSearch is already false by now; the refresh then sets the title, the tabs and
  // the list's lower edge again.
  refreshMeetingMemberListWithMemberArray(meetingMemberArray, meetingMemberCount);
}

void MeetingMemberViewController::clearTextButtonClicked() {
  clearSearchMemberArray();
  reloadTable();
}

void MeetingMemberViewController::clearSearchResult() {
  logCall("clearSearchResult");
  clearSearchMemberArray();
  reloadTable();
}

// ---- closing

void MeetingMemberViewController::closeButtonClicked() {
  hideMoreView();
  selectRow = kNoRow;
  mouseMovedRow = kNoRow;
  if (MeetingViewController* view = meetingViewController) view->closeMeetingMemberView();
  if (isSearch) {
    clearSearchMemberArray();
    reloadTable();
  }
  if (mangerMemberAlertView->isVisible()) {
    mangerMemberAlertView->hide();
    selectedMemberData.reset();
  }
}

}  // namespace orbui
