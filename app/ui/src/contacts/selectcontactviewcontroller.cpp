// The contact picker: its view, the modes and their layouts, confirm,
// cancel and close, clearing, the model's blocks, the message box and the
// meeting-name field. The selected list is in selectcontact_selected.cpp,
// the window in selectcontactwindowcontroller.cpp, the directory pane in
// selectcontact_directory.cpp.

#include "contacts/selectcontactviewcontroller.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "base/keyboardaccess.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "chat/chatimages.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "contacts/selectedcontacttablecellview.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/logindata.h"
#include "orb/orbmodel.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace selectcontact_local {

constexpr int kTitleHeight = 36;
constexpr int kContentHeight = 490;
constexpr int kPaneMargin = 16;
constexpr int kLeftPaneWidth = 300;
// The left pane ends at 16 + 300 = 316, so starting here leaves a 20 pixel gap between the panes.
// Change kPaneMargin or kLeftPaneWidth and this value has to follow by hand.
constexpr int kRightPaneLeft = 336;
constexpr int kCounterHeight = 20;
constexpr int kMeetingNameTop = 8;
constexpr int kMeetingNameHeight = 28;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 32;
constexpr int kButtonGap = 12;
constexpr int kButtonBottom = 16;
constexpr int kMessageHeight = 36;
constexpr int kMeetingNameMax = 32;
// Compared with >=, so a user with 126 rooms may create one more and a user with 127 is refused.
constexpr int kMaxChatrooms = 127;

// A missing text and an empty one both come out as an empty QString, so callers need a single
// isEmpty() test.
QString pickerText(const orb::OptText& text) { return QString::fromStdString(text.value_or(std::string())); }

// "%@的会议" with the user's own name, or the login account's.
QString defaultMeetingName() {
  // With neither a contact record nor login data the name stays empty and the result is just
  // "的会议"; callers get a non-empty title either way.
  QString name;
  if (const auto self = orb::OrbModel::getLoginUserContactData()) name = pickerText(self->name);
  if (name.isEmpty()) {
    if (const auto login = orb::OrbModel::getLoginData()) name = QString::fromStdString(login->userName());
  }
  return QStringLiteral("%1的会议").arg(name);
}

// The meeting-name filter: the text when the rule accepts it whole, else
// the characters it accepts one by one.
QString meetingNameFilter(const QString& text) {
  // The whole text is tried first, so an accepted name comes back unchanged and keeps its exact
  // form. The slower pass below runs just for rejected text.
  const std::string whole = text.toStdString();
  if (orb::NDVerifyUtil::isMeetingNameString(std::string_view(whole))) return text;
  QString kept;
  // Walking UCS-4 code points rather than QChars keeps a surrogate pair together, so a character
  // outside the basic plane is judged and kept or dropped as one. If each character passes alone,
  // the text comes back as it was even though the whole was rejected.
  for (const char32_t code : text.toUcs4()) {
    const QString one = QString::fromUcs4(&code, 1);
    const std::string bytes = one.toStdString();
    if (orb::NDVerifyUtil::isMeetingNameString(std::string_view(bytes))) kept += one;
  }
  return kept;
}

MasterViewController* masterPage() { return OrbViewController::shareInstance<MasterViewController>(); }

}  // namespace selectcontact_local

using selectcontact_local::pickerText;

// The model is created in the initializer list because setModelCallback() dereferences it. No
// widget exists yet at this point: the methods that open the picker call loadViewIfNeeded() before
// they touch one.
SelectContactViewController::SelectContactViewController(QWidget* parent)
    : OrbMacViewController(parent), model_(orb::SelectContactModel::create()) {
  setObjectName(QStringLiteral("SelectContactViewController"));
  setModelCallback();
}

SelectContactViewController::~SelectContactViewController() {
  setPointerTracking(false);
  // The blocks hold the picker weakly; none reaches it from here on.
  if (model_) model_->setViewIsShown(false);
}

// Centres the picker on the full geometry of the primary screen, not on the area left free by
// docks or menu bars. With no screen at all the rectangle is centred on the origin, so it still
// has the right size.
QRect SelectContactViewController::modalFrameOnMainScreen() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect frame = screen->geometry();
    return QRect((frame.width() - kPickerWidth) / 2, (frame.height() - kPickerHeight) / 2, kPickerWidth,
                 kPickerHeight);
  }
  return QRect(-kPickerWidth / 2, -kPickerHeight / 2, kPickerWidth, kPickerHeight);
}

// ---- the view

void SelectContactViewController::loadView() {
  // Sizing comes before contentView is created. layoutPicker() returns while that pointer is null,
  // so a resize event this early does not reach widgets that are still to be built.
  resize(kPickerWidth, kPickerHeight);
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, Qt::white);
  setPalette(page);

  titleView = named(new QWidget(this), "titleView");
  titleView->setAttribute(Qt::WA_StyledBackground, true);
  titleLabel = named(makeTextLabel(titleView), "titleLabel");
  titleLabel->setAlignment(Qt::AlignCenter);
  QFont titleFont = titleLabel->font();
  titleFont.setPixelSize(14);
  titleLabel->setFont(titleFont);
  closeViewButton = named(new QPushButton(titleView), "closeViewButton");
  closeViewButton->setFlat(true);
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  setCloseButtonImage(QStringLiteral("弹框面板-关闭"));
  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeWindowButtonClicked(); });

  contentView = named(new QWidget(this), "contentView");
  organizationView = named(new QWidget(contentView), "organizationView");

  meetingNameView = named(new QWidget(contentView), "meetingNameView");
  meetingNameTextField = named(new NDCustomTextField(meetingNameView), "meetingNameTextField");
  meetingNameView->hide();
  // textChanged also fires for setText(), unlike textEdited, so names written by the code go
  // through the same check as typed ones.
  connect(meetingNameTextField, &QLineEdit::textChanged, this, [this] { meetingNameTextDidChange(); });

  selectedNumberLabel = named(makeTextLabel(contentView), "selectedNumberLabel");
  QFont counterFont = selectedNumberLabel->font();
  counterFont.setPixelSize(12);
  selectedNumberLabel->setFont(counterFont);
  noSelectedImageView = named(makeTextLabel(contentView), "noSelectedImageView");
  noSelectedImageView->setAlignment(Qt::AlignCenter);
  selectedScrollView = named(new QWidget(contentView), "selectedScrollView");
  selectedContactTableView = named(new QListView(selectedScrollView), "selectedContactTableView");
  selectedContactTableView->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row and reuse the result; it holds as long as the rows all have the
  // same height.
  selectedContactTableView->setUniformItemSizes(true);
  selectedContactTableView->setSelectionMode(QAbstractItemView::NoSelection);
  selectedContactTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  selectedContactTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab reaches it; Delete (or Backspace) takes the row's contact out, as
  // its delete button does under the pointer; Return stays the window's.
  keyboardaccess::rowsByKeys(selectedContactTableView,
                             {{}, {}, [this](int row, QKeyEvent* key) {
                                // Any modifier makes the key fall through, so Shift+Delete removes
                                // nothing. Returning false reports the key as not handled here.
                                const bool remove = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
                                if (!remove || key->modifiers() != Qt::NoModifier) return false;
                                deleteSelectedContactButtonClicked(row);
                                return true;
                              }});
  selectedTableModel_ = new SelectedContactTableModel(this);
  selectedContactTableView->setModel(selectedTableModel_);

  leftConfirmButton = named(new QPushButton(contentView), "leftConfirmButton");
  // Tab reaches the button, but a mouse click does not move the focus to it. The same goes for 取消
  // below.
  leftConfirmButton->setFocusPolicy(Qt::TabFocus);
  connect(leftConfirmButton, &QPushButton::clicked, this, [this] { leftConfirmButtonClicked(); });
  rightCancelButton = named(new QPushButton(QStringLiteral("取消"), contentView), "rightCancelButton");
  rightCancelButton->setFocusPolicy(Qt::TabFocus);
  connect(rightCancelButton, &QPushButton::clicked, this, [this] { rightCancelButtonClicked(); });

  messageView = named(new QWidget(this), "messageView");
  messageView->setAttribute(Qt::WA_StyledBackground, true);
  // The box is raised above the panes and the buttons, so it must let clicks through; otherwise it
  // would block whatever it covers while it is visible.
  messageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  messageLabel = named(makeTextLabel(messageView), "messageLabel");
  messageLabel->setAlignment(Qt::AlignCenter);
  messageView->hide();

  // The pane's own widgets (search field, tree, failure view).
  loadDirectoryPane();
  // Reading order: the directory's search and tree, the right pane's name
  // and chosen list, 确定 and 取消, the title's close button last.
  keyboardaccess::chainTabOrder({searchTextField, clearSearchButton, selectOrganizationTableView,
                                 refreshOrganizationButton, meetingNameTextField, selectedContactTableView,
                                 leftConfirmButton, rightCancelButton, closeViewButton});
  // First layout, done once every widget used by layoutPicker() exists. That method tests
  // contentView alone, so a call placed earlier in this function, after contentView is created,
  // would run into unset pointers.
  layoutPicker();
}

void SelectContactViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The picker's styles.
  titleView->setStyleSheet(QStringLiteral("#titleView { background-color: rgba(230, 230, 230, 127); }"));
  // The # selectors match object names, so they have to stay equal to the names given in
  // loadView(); a renamed widget silently loses its style.
  messageView->setStyleSheet(
      QStringLiteral("#messageView { background-color: rgba(0, 0, 0, 178); border-radius: 5px; }"
                     "#messageLabel { color: white; background: transparent; }"));
  rightCancelButton->setStyleSheet(QStringLiteral(
      "#rightCancelButton { border: 1px solid rgb(193, 193, 193); border-radius: 4px; background: white; }"));
  directoryPaneDidLoad();
  selectedOrganitionTableCellRow = kNoPickerRowMark;
  selectedContactTableCellRow = kNoPickerRowMark;
  selectedSearchTableCellRow = kNoPickerRowMark;
  // The snapshot is taken before the selected list is updated, the same order as in the selection
  // block, so shown_ is already set by then.
  refreshSnapshot();
  updateSelectedContactView(false, false);
}

// 确定 is left out because its text depends on the mode and is set by initSelectContactView(). The
// null test covers a call made before the view is loaded.
void SelectContactViewController::freshUIByLanguage() {
  if (rightCancelButton != nullptr) rightCancelButton->setText(QStringLiteral("取消"));
}

void SelectContactViewController::clearViewController() { clearSelectContactData(); }

void SelectContactViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  setPointerTracking(true);
  // viewDidAppear: each showing sets the view up again (not when only the
  // window's modality changes).
  if (changingModality_) return;
  // Uses the current selectContactType, so the mode has to be set before the window is shown. It
  // also empties the search and, in mode 3, writes the default meeting name again.
  initSelectContactView();
  // In its own window the keyboard starts in the search field, where typed
  // text and Return search (not on the close button, which Return presses).
  // Embedded in the invitation panel the panel keeps its keyboard.
  if (selectContactType != 2 && searchTextField != nullptr) searchTextField->setFocus(Qt::OtherFocusReason);
}

void SelectContactViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  // A modality change in Qt takes effect through hiding and showing the window. That hide is not a
  // real departure, so tracking stays on.
  if (!changingModality_) setPointerTracking(false);
}

void SelectContactViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  // Mode 2 has no title bar and fills whatever height its host gives it, so the content height
  // follows each resize. The other modes keep the fixed value set in initSelectContactView(). This
  // must precede layoutPicker(), which reads it.
  if (selectContactType == 2) contentViewHeightConstraint = height();
  layoutPicker();
}

// Places every widget by hand from the ...Constraint members. Code that changes one of them must
// call this afterwards, or the change stays invisible until the next resize. It can be called
// repeatedly, since it keeps no state of its own.
void SelectContactViewController::layoutPicker() {
  using namespace selectcontact_local;
  if (contentView == nullptr) return;
  const int w = width();
  titleView->setGeometry(0, 0, w, kTitleHeight);
  // Inset by 36 on both sides, although the close button is on the right only, so the title stays
  // centred on the window and still clears the button, which starts 30 from the edge.
  titleLabel->setGeometry(kTitleHeight, 0, std::max(0, w - 2 * kTitleHeight), kTitleHeight);
  closeViewButton->setGeometry(w - 30, (kTitleHeight - 24) / 2, 24, 24);
  const int contentHeight = contentViewHeightConstraint;
  contentView->setGeometry(0, contentViewTopConstraint, w, contentHeight);
  // Clamped because an embedded picker can be shorter than its margins. In a titled mode this
  // gives 490 - 24 - 16 = 450.
  const int paneHeight = std::max(0, contentHeight - organizationViewTopConstraint - kPaneMargin);
  organizationView->setGeometry(kPaneMargin, organizationViewTopConstraint, kLeftPaneWidth, paneHeight);
  const int rightWidth = std::max(0, w - kRightPaneLeft - kPaneMargin);
  meetingNameView->setGeometry(kRightPaneLeft, kMeetingNameTop, rightWidth, kMeetingNameHeight);
  meetingNameTextField->setGeometry(0, 0, rightWidth, kMeetingNameHeight);
  selectedNumberLabel->setGeometry(kRightPaneLeft, selectedNumberLabelTopConstraint, rightWidth, kCounterHeight);
  // Mode 0 traced: the counter is at 8, so the list starts at 8 + 20 + 8 = 36, the buttons at 490
  // - 16 - 32 = 442, and the list is 442 - 12 - 36 = 394 high. In mode 3 the counter is at 40, the
  // list starts at 68 and is 362 high.
  const int listTop = selectedNumberLabelTopConstraint + kCounterHeight + 8;
  // When the view is too short the buttons stop at the top of the list instead of sliding over the
  // counter. With a content height of 60 in mode 2, 60 - 48 = 12 is below 36, so the buttons sit
  // at 36 and the list height becomes 0.
  const int buttonTop = std::max(listTop, contentHeight - kButtonBottom - kButtonHeight);
  const int listHeight = std::max(0, buttonTop - kButtonGap - listTop);
  selectedScrollView->setGeometry(kRightPaneLeft, listTop, rightWidth, listHeight);
  selectedContactTableView->setGeometry(0, 0, rightWidth, listHeight);
  // Shares the list's rectangle, so the empty picture and the list can replace each other without
  // a new layout.
  noSelectedImageView->setGeometry(kRightPaneLeft, listTop, rightWidth, listHeight);
  rightCancelButton->setGeometry(w - kPaneMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  // Counted from the right edge: 确定 starts at w - 188 and ends at w - 108, 取消 starts at w - 96,
  // which leaves the 12 pixel gap.
  leftConfirmButton->setGeometry(w - kPaneMargin - 2 * kButtonWidth - kButtonGap, buttonTop, kButtonWidth,
                                 kButtonHeight);
  // Limits the box to the picker's width, so a long message cannot stick out on either side; the
  // centring below then never gets a negative x.
  const int messageWidth = std::min(std::max(messageViewWidthConstraint, 0), w);
  messageView->setGeometry((w - messageWidth) / 2, (height() - kMessageHeight) / 2, messageWidth, kMessageHeight);
  messageLabel->setGeometry(0, 0, messageWidth, kMessageHeight);
  messageView->raise();
}

QPixmap SelectContactViewController::getImageByImageNamed(const QString& name) { return chatImage(name); }

void SelectContactViewController::setCloseButtonImage(const QString& name) {
  // The name of the current picture is kept in a dynamic property, so asking for the same one
  // again does not load and set the icon a second time.
  if (closeViewButton == nullptr || closeViewButton->property("imageName").toString() == name) return;
  closeViewButton->setProperty("imageName", name);
  closeViewButton->setIcon(QIcon(getImageByImageNamed(name)));
}

// Expects the model's mode number. 1, 2, 3 and 7 get the meeting wording; everything else,
// including 0 and 4, gets the group wording.
QString SelectContactViewController::limitReachedMessage(int32_t modelType) {
  const bool meeting = modelType == 1 || modelType == 2 || modelType == 3 || modelType == 7;
  return meeting ? QStringLiteral("与会方成员已达上限") : QStringLiteral("群组成员已达上限");
}

// ---- opening in a mode

void SelectContactViewController::initSelectContactDataWithType(int32_t type) {
  // Opens modes 1, 2, 3 and 7, each bound to the model of the page it serves; modes 0 and 4 go
  // through initSelectContactViewWithType(). For another number the model gets no init call, and
  // initSelectContactView() leaves the titles and the layout values alone.
  loadViewIfNeeded();
  chatLog(QStringLiteral("%1 initSelectContactDataWithType:%2").arg(className()).arg(type));
  selectContactType = type;
  // Reset first, since mode 1 alone fills it: with 5 members already on the meeting page it
  // becomes 5, and in the other modes it stays 0.
  orgSelectedCount = 0;
  switch (type) {
    case 1: {
      const auto port = shareInstance<CreateMeetingViewController>()->createMeetingModel();
      if (port) orgSelectedCount = port->createMeetingSelectedMemberArray().size();
      model_->initForCreateMeetingWithType(1, port);
      break;
    }
    case 2:
      model_->initForMeetingWithType(2, shareInstance<MeetingViewController>()->meetingModel());
      break;
    case 3: {
      const auto port = shareInstance<CreateMeetingViewController>()->createMeetingModel();
      if (port) port->addMeetingMembers({});
      model_->initForCreateMeetingWithType(3, port);
      break;
    }
    case 7:
      model_->initForMeetingAgendaWithType(7, shareInstance<CreateAgendaViewController>()->createAgendaModel());
      break;
    default:
      break;
  }
  // The view is set up for the new mode before the model is told that it is shown.
  // clearSelectContactData() takes the showing back.
  initSelectContactView();
  model_->setViewIsShown(true);
}

void SelectContactViewController::initSelectContactViewWithType(
    int32_t type, const QString& newChatroomName, std::vector<std::shared_ptr<orb::ContactData>> selectedContacts,
    bool isCreateAtChatroomView) {
  loadViewIfNeeded();
  chatLog(QStringLiteral("%1 initSelectContactViewWithType:%2 withNewChatroomName:%3")
              .arg(className())
              .arg(type)
              .arg(newChatroomName));
  selectContactType = type;
  orgSelectedCount = 0;
  // The flag and the room name are handed over before the init call, so the model already holds
  // them when the mode starts.
  model_->setIsCreateAtChatroomView(isCreateAtChatroomView);
  model_->setAddChatroomName(newChatroomName.toStdString());
  // Mode 4 takes its room from the members page and ignores selectedContacts; the list is moved
  // into the model for mode 0 only.
  if (type == 4) {
    model_->initForAddChatroomMemberWithType(4, shareInstance<ChatroomMembersViewController>()->chatroomInfoModel());
  } else if (type == 0) {
    model_->initForCreateChatroomWithType(0, std::move(selectedContacts));
  }
  initSelectContactView();
  model_->setViewIsShown(true);
}

void SelectContactViewController::initSelectContactView() {
  using namespace selectcontact_local;
  // Runs both when a mode is opened and again on each real showing, so everything here must bear
  // repetition. It derives title, button text and positions from selectContactType alone.
  loadViewIfNeeded();
  bool known = true;
  QString title;
  QString confirm = QStringLiteral("确定");
  bool showTitle = true;
  bool showMeetingName = false;
  switch (selectContactType) {
    case 0:
      title = QStringLiteral("创建群组");
      break;
    case 1:
    case 7:
      title = QStringLiteral("添加与会成员");
      break;
    case 4:
      title = QStringLiteral("添加群组成员");
      break;
    case 2:
      showTitle = false;
      confirm = QStringLiteral("呼叫");
      break;
    case 3:
      title = QStringLiteral("群组会议");
      confirm = QStringLiteral("呼叫");
      showMeetingName = true;
      break;
    default:
      known = false;
      break;
  }
  // An unknown mode keeps the previous titles and positions, but the search reset and the layout
  // below still run.
  if (known) {
    titleView->setVisible(showTitle);
    if (showTitle) titleLabel->setText(title);
    contentViewTopConstraint = showTitle ? kTitleHeight : 0;
    // Without a title the content takes the picker's present height; resizeEvent() keeps it in
    // step afterwards.
    contentViewHeightConstraint = showTitle ? kContentHeight : height();
    organizationViewTopConstraint = showTitle ? 24 : 0;
    meetingNameView->setVisible(showMeetingName);
    if (showMeetingName) meetingNameTextField->setText(defaultMeetingName());
    // Mode 3 moves the counter below the name field, which ends at 8 + 28 = 36, with 4 pixels
    // between them.
    selectedNumberLabelTopConstraint = showMeetingName ? 40 : 8;
    setConfirmButtonStateWithString(confirm);
  }
  // The search state is reset before the field is cleared, so a handler run by the field's text
  // change already finds the search ended.
  isSearch = false;
  searchString = QString();
  if (searchTextField != nullptr) searchTextField->clear();
  if (clearSearchButton != nullptr) clearSearchButton->hide();
  // Redraws the failure view from the stored flags. A failure that is still recorded stays visible
  // on reopening, while one reset by clearSelectContactData() disappears here.
  organizationGetFailViewIsShow(isShowGetDataFailView, isRefreshing);
  layoutPicker();
  // The queued call may run after the picker has been destroyed. The QPointer turns null then, and
  // the lambda does nothing.
  QPointer<SelectContactViewController> self(this);
  mtc::platform::MainQueue::async([self] {
    if (self) self->setCloseButtonImage(QStringLiteral("弹框面板-关闭"));
  });
}

void SelectContactViewController::setConfirmButtonStateWithString(const QString& title) {
  if (leftConfirmButton != nullptr) leftConfirmButton->setText(title);
}

// ---- the window

void SelectContactViewController::openModalWindowWithFrame(const QRect& frame) {
  loadViewIfNeeded();
  chatLog(QStringLiteral("%1 openModalWindowWithFrame:%2,%3").arg(className()).arg(frame.x()).arg(frame.y()));
  auto* window = OrbMacWindowController::shareInstance<SelectContactWindowController>();
  // Both flags are set before the window opens, so code that runs during the opening already sees
  // the picker as showing and not suspended.
  windowShowing_ = true;
  modalSuspended_ = false;
  window->openModalWithFrame(frame);
}

// Reports the flag, not the window's real visibility. It is cleared by windowDidClose() and
// already by clearSelectContactData(), which the closing paths call before the window itself
// closes.
bool SelectContactViewController::isWindowShowing() const { return windowShowing_; }

void SelectContactViewController::windowDidClose() {
  windowShowing_ = false;
  modalSuspended_ = false;
}

void SelectContactViewController::closePickerWindow() {
  // Only the picker's own window: embedded in a host, the host decides.
  auto* pickerWindow = OrbMacWindowController::registeredInstance<SelectContactWindowController>();
  // Looks at the window itself rather than windowShowing_, because clearSelectContactData() has
  // usually cleared that flag by the time this is called.
  if (pickerWindow != nullptr && pickerWindow->isAncestorOf(this) && pickerWindow->isVisible()) {
    pickerWindow->close();
  }
}

void SelectContactViewController::suspendModalForIncomingCall() {
  // Does nothing when the picker is closed or already suspended, so repeated calls for one call
  // are harmless.
  if (!windowShowing_ || modalSuspended_) return;
  auto* pickerWindow = OrbMacWindowController::registeredInstance<SelectContactWindowController>();
  if (pickerWindow == nullptr) return;
  chatLog(QStringLiteral("%1 suspendModalForIncomingCall").arg(className()));
  // While this is set, showEvent() skips the new setup and hideEvent() leaves the tracking on.
  // Without it the switch would wipe the search text and the meeting name the user has typed.
  changingModality_ = true;
  pickerWindow->setModalBlocking(false);
  changingModality_ = false;
  modalSuspended_ = true;
}

void SelectContactViewController::resumeModalAfterIncomingCall() {
  // Undoes an earlier suspension and nothing else. If the picker was closed during the call,
  // windowDidClose() has cleared both flags and the window is left alone.
  if (!windowShowing_ || !modalSuspended_) return;
  auto* pickerWindow = OrbMacWindowController::registeredInstance<SelectContactWindowController>();
  if (pickerWindow == nullptr) return;
  chatLog(QStringLiteral("%1 resumeModalAfterIncomingCall").arg(className()));
  changingModality_ = true;
  pickerWindow->setModalBlocking(true);
  changingModality_ = false;
  modalSuspended_ = false;
}

// ---- confirm, cancel, close

void SelectContactViewController::leftConfirmButtonClicked() {
  using namespace selectcontact_local;
  chatLog(QStringLiteral("%1 leftConfirmButtonClicked").arg(className()));
  // The checks and the count below work on this one copy, so later changes to the model do not
  // alter it. modelType is the model's own mode, while the switch further down goes by the
  // picker's selectContactType.
  const orb::SelectContactSnapshot snap = model_->snapshot();
  const int32_t modelType = snap.selectContactType;
  // 1. What the rooms allow.
  if (modelType == 0 || modelType == 4) {
    const auto rooms = shareInstance<ChatroomsViewController>()->chatroomsModel();
    if (modelType == 0) {
      // The picker stays open with its selection after this refusal. If the rooms model is absent,
      // the limit is not checked.
      if (rooms && rooms->chatroomsArray().size() >= static_cast<size_t>(kMaxChatrooms)) {
        masterPage()->showMessageWithString(QStringLiteral("讨论组数量已达上限"));
        return;
      }
    } else {
      const std::string roomId =
          snap.chatroomData ? snap.chatroomData->roomId.value_or(std::string()) : std::string();
      // Here an absent rooms model counts as "not in the list". An empty room id fails both tests,
      // so a snapshot without a room is refused too.
      const bool inList = !roomId.empty() && rooms && rooms->selectChatroomByRoomId(roomId) != nullptr;
      const bool meetingRoom = !roomId.empty() && roomId == orb::OrbModel::getMeetingChatroomId();
      // Members can be added to a listed room or to the chat room of the meeting. For any other
      // room the selection has no use, so it is cleared and the window closed, unlike at the room
      // limit.
      if (!inList && !meetingRoom) {
        masterPage()->showMessageWithString(QStringLiteral("该群组无法添加成员"));
        clearSelectContactData();
        closePickerWindow();
        return;
      }
    }
  }
  // 2. By the picker's mode; 3. the count to the scheduling pages.
  bool reportCount = false;
  int64_t count = static_cast<int64_t>(snap.selectedContactArray.size());
  switch (selectContactType) {
    case 3:
      // Refused while a meeting or call is on; the return leaves the picker open and the selection
      // untouched.
      if (orb::OrbModel::getIsInMeeting()) {
        masterPage()->showMessageWithString(orb::OrbModel::getIsMeetingInComing() ? QStringLiteral("当前已有一路通话")
                                                                                 : QStringLiteral("当前正在会议中"));
        return;
      }
      // Must come before finishAction(), so the page has the name when the action starts, and
      // before clearSelectContactData(), which puts the default name back in the field.
      shareInstance<CreateMeetingViewController>()->setMeetingName(meetingNameTextField->text());
      break;
    case 1:
      // The user's own entry leaves the list: the page counts the others.
      if (!snap.selectedContactArray.empty() && snap.selectedContactArray.front() &&
          isOwnEntry(*snap.selectedContactArray.front())) {
        // This removes the entry from the model but not from snap, so the count is lowered by
        // hand: four selected with the user first gives 3. Only the first entry is examined.
        model_->deleteSelectedContactByIndex(0, isSearch);
        --count;
      }
      reportCount = true;
      break;
    case 7:
      reportCount = true;
      break;
    default:
      break;
  }
  // The page learns the count before the action runs and before the picker is cleared or closed.
  if (reportCount && delegate_ != nullptr) delegate_->closeAddMeetingViewWithConfirm(true, count);
  // 4. The mode's action.
  model_->finishAction();
  // 5. Closing.
  if (selectContactType == 2) {
    // Closing is left to the host in mode 2; the picker neither clears itself nor closes a window
    // here.
    if (delegate_ != nullptr) delegate_->closeSelectContactView();
    return;
  }
  if (selectContactType == 0 || selectContactType == 4) {
    // The model keeps the selection until the room exists (selectContactFinishBlock).
    closePickerWindow();
    return;
  }
  // Follows finishAction() on purpose: clearing empties the model, and the action would find no
  // selection left.
  clearSelectContactData();
  closePickerWindow();
}

void SelectContactViewController::rightCancelButtonClicked() {
  chatLog(QStringLiteral("%1 rightCancelButtonClicked").arg(className()));
  if (selectContactType == 2) {
    if (delegate_ != nullptr) delegate_->closeSelectContactView();
    return;
  }
  // Read before clearing and closing, so the report at the end does not depend on what those steps
  // change.
  const int32_t type = selectContactType;
  clearSelectContactData();
  closePickerWindow();
  // Sent after the window has been asked to close, with a count of 0; a confirm reports earlier,
  // before its action.
  if (type == 1 && delegate_ != nullptr) delegate_->closeAddMeetingViewWithConfirm(false, 0);
}

void SelectContactViewController::keyPressEvent(QKeyEvent* event) {
  // Embedded in the invitation panel the keys are the panel's.
  if (selectContactType != 2 && event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
    closeWindowButtonClicked();
    return;
  }
  // Return presses the focused button (取消 too); elsewhere it is 确定.
  if (selectContactType != 2 && keyboardaccess::isReturnKey(event) && window()->windowHandle() != nullptr &&
      keyboardaccess::pressFocusedButton(window()->windowHandle())) {
    return;
  }
  // With the focus in a text field, Return belongs to that field and does not confirm. Visibility
  // and enabled state are tested because click() would work on a hidden button, and a disabled one
  // would swallow the key without effect.
  if (selectContactType != 2 && keyboardaccess::isReturnKey(event) && !keyboardaccess::typesText(focusWidget()) &&
      leftConfirmButton->isVisible() && leftConfirmButton->isEnabled()) {
    leftConfirmButton->click();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

void SelectContactViewController::closeWindowButtonClicked() {
  chatLog(QStringLiteral("%1 closeWindowButtonClicked").arg(className()));
  closeViewController();
}

void SelectContactViewController::closeViewController() {
  chatLog(QStringLiteral("%1 closeViewController").arg(className()));
  if (selectContactType == 2) {
    // Embedded in the invite panel: the panel closes itself (and clears the
    // picker); the meeting window stays.
    if (delegate_ == nullptr || !delegate_->closeSelectContactView()) clearSelectContactData();
    return;
  }
  const int32_t type = selectContactType;
  clearSelectContactData();
  closePickerWindow();
  if (type == 1 && delegate_ != nullptr) delegate_->closeAddMeetingViewWithConfirm(false, 0);
}

void SelectContactViewController::cancelSearchView() { clearSearchButtonClicked(); }

// Ends a session: search, failure flags, hover rows, meeting name and the model's contents go back
// to their start. It does not close the window or change selectContactType, so callers can still
// close and report afterwards.
void SelectContactViewController::clearSelectContactData() {
  loadViewIfNeeded();
  chatLog(QStringLiteral("%1 clearSelectContactData").arg(className()));
  isSearch = false;
  searchString = QString();
  if (searchTextField != nullptr) searchTextField->clear();
  if (clearSearchButton != nullptr) clearSearchButton->hide();
  // Only the flags change here; the failure view itself is brought in line by the next
  // initSelectContactView().
  isShowGetDataFailView = false;
  isRefreshing = false;
  windowShowing_ = false;
  if (meetingNameTextField != nullptr) meetingNameTextField->setText(selectcontact_local::defaultMeetingName());
  selectedOrganitionTableCellRow = kNoPickerRowMark;
  selectedContactTableCellRow = kNoPickerRowMark;
  selectedSearchTableCellRow = kNoPickerRowMark;
  // The model is told that the view is gone before it is emptied.
  model_->setViewIsShown(false);
  model_->clearModel();
}

// ---- the model's blocks

void SelectContactViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  QPointer<SelectContactViewController> self(this);
  // Wraps a handler so that it runs later on the main thread, and only if the picker still exists.
  // The model's blocks may therefore be called from another thread, but a handler sees the model
  // as it is when it runs, not as it was when the block was called.
  auto onMain = [self](std::function<void(SelectContactViewController&)> fn) {
    mtc::platform::MainQueue::async([self, fn = std::move(fn)] {
      if (self) fn(*self);
    });
  };
  orb::SelectContactModel& m = *model_;
  m.setContactsUpdateBlock([onMain](bool empty) {
    onMain([empty](SelectContactViewController& c) {
      c.refreshSnapshot();
      // An empty result is logged and the tree keeps what it shows.
      if (empty) {
        chatLog(QStringLiteral("selectContactModel.currentDataArray.count=%1")
                    .arg(c.shown_ ? c.shown_->currentDataArray.size() : 0));
        return;
      }
      c.updateOrganizationTableView();
      c.organizationGetFailViewIsShow(false, false);
    });
  });
  m.setGetOrganizationDataFailBlock([onMain](bool cacheEmpty) {
    onMain([cacheEmpty](SelectContactViewController& c) {
      chatLog(QStringLiteral("getOrganizationDataFailBlock"));
      c.isShowGetDataFailView = true;
      // With cached data, cacheEmpty is false and the view shows as failed and refreshing; with an
      // empty cache it shows as failed only.
      c.isRefreshing = !cacheEmpty;
      c.organizationGetFailViewIsShow(true, c.isRefreshing);
    });
  });
  m.setSelectedContactUpdateBlock([onMain](bool rowsChanged, bool limitReached) {
    onMain([rowsChanged, limitReached](SelectContactViewController& c) {
      c.refreshSnapshot();
      c.updateSelectedContactView(rowsChanged, limitReached);
    });
  });
  m.setSelecteContactShowMessageBlock([onMain, self](std::string text) {
    const QString message = QString::fromStdString(text);
    // The model calls it on the main thread: shown at once.
    if (QThread::currentThread() == qApp->thread()) {
      // Skips the queue, so the message does not wait for the next turn of the event loop. From
      // another thread the text is queued like the other updates.
      if (self) self->showMessageViewWithString(message);
      return;
    }
    onMain([message](SelectContactViewController& c) { c.showMessageViewWithString(message); });
  });
  m.setSearchUsersBlock([onMain](bool, bool) {
    onMain([](SelectContactViewController& c) {
      c.refreshSnapshot();
      c.updateOrganizationTableView();
      // New results replace the rows, and an old scroll position would hide the first of them.
      if (c.selectOrganizationTableView != nullptr) c.selectOrganizationTableView->scrollToTop();
    });
  });
  m.setSelectContactFinishBlock([onMain] {
    onMain([](SelectContactViewController& c) {
      // Completes what leftConfirmButtonClicked() put off for modes 0 and 4. The mode is read when
      // the handler runs, so if the model has moved to another mode by then, its new selection is
      // spared.
      const int32_t modelType = c.model_->selectContactType();
      if (modelType == 0 || modelType == 4) c.clearSelectContactData();
    });
  });
}

void SelectContactViewController::refreshSnapshot() {
  // Replaces the shared copy instead of changing it, so code still holding the earlier snapshot
  // keeps a consistent one.
  shown_ = std::make_shared<const orb::SelectContactSnapshot>(model_->snapshot());
}

// ---- the message box

void SelectContactViewController::showMessageViewWithString(const QString& text) {
  loadViewIfNeeded();
  chatLog(QStringLiteral("%1 showMessageViewWithString:%2").arg(className(), text));
  messageLabel->setText(text);
  const QFontMetrics metrics(messageLabel->font());
  // Measures the text on one line, as no wrap flag is given. The 40 added next leaves 20 on each
  // side: a text 140 wide gets a box of 180, before layoutPicker() limits it to the picker's
  // width.
  const QRect bounds = metrics.boundingRect(QRect(0, 0, 999, 20), Qt::AlignLeft | Qt::AlignTop, text);
  messageViewWidthConstraint = bounds.width() + 40;
  layoutPicker();
  messageView->show();
  messageView->raise();
  QPointer<SelectContactViewController> self(this);
  // Each text has its own 2 seconds; an earlier timer may hide a later text.
  uitimer::after(kMessageShowMs, this, [self] {
    if (self && self->messageView != nullptr) self->messageView->hide();
  });
}

// ---- the meeting name (mode 3)

void SelectContactViewController::meetingNameTextDidChange() {
  // Also runs when initSelectContactView() or clearSelectContactData() writes the default name, so
  // a long user name meets the same limit of 32 and the same filter as typed text.
  if (meetingNameTextField == nullptr) return;
  NDCustomTextField::verifyTextWithMaxLength(meetingNameTextField, selectcontact_local::kMeetingNameMax,
                                             selectcontact_local::meetingNameFilter);
}

}  // namespace orbui
