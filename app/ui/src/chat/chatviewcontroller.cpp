/*
 * Builds the chat page and keeps it in step with the one conversation that is open. loadView makes
 * the widgets (a header, the messages above the input, a column on the right) and viewDidLoad
 * connects them to their actions and to the small pop-up windows. initP2pChat or initMultiChat
 * then opens a conversation: the old model content is cleared, the page's record is set, the model
 * is loaded, and the header is redrawn before the first messages are selected. openChatType_
 * steers the rest: 0 for nothing open, 1 for a contact in openContact_, 2 for a room in openRoom_.
 * Showing and hiding the page switches its event monitors on and off.
 */
#include "chat/chatviewcontroller.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "chat/chathistoryviewcontroller.h"
#include "chat/chatimages.h"
#include "chat/chatportsqt.h"
#include "chat/chatroommembersviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatthumbnails.h"
#include "chat/chatui.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"
#include "orb/configfile.h"
#include "orb/datafolders.h"
#include "orb/orbmodel.h"
#include "orb/sound.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"

namespace orbui {

namespace chatviewcontroller_local {

// A one-point line of the given colour.
QWidget* makeChatLine(QWidget* parent, const char* name, Qt::Orientation orientation) {
  auto* line = OrbViewController::named(new QWidget(parent), name);
  // A plain QWidget paints its palette's Window colour only with this flag set; without it the
  // line would take up its point but stay invisible.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, chatcolors::separatorGrey());
  line->setPalette(palette);
  // Only the thickness is fixed. The length stays free, so the layout stretches the line across
  // the whole pane.
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  return line;
}

// An empty imageName gives a button without an icon, whose text the caller sets. An image that
// fails to load also leaves the icon out, but the button is still made and keeps its accessible
// name.
QPushButton* makeChatButton(QWidget* parent, const char* name, const QString& imageName, const QString& accessible) {
  auto* button = OrbViewController::named(new QPushButton(parent), name);
  button->setFlat(true);
  // Tab reaches it (a click leaves the keyboard where it is).
  button->setFocusPolicy(Qt::TabFocus);
  button->setAccessibleName(accessible);
  if (!imageName.isEmpty()) {
    QPixmap image = chatImage(imageName);
    if (!image.isNull()) {
      button->setIcon(QIcon(image));
      // Without this the style's default icon size applies, and a larger image would be scaled
      // down to it.
      button->setIconSize(image.size());
    }
  }
  return button;
}

// Sets both palette roles because it serves plain widgets, which fill with Window, and push
// buttons, which use Button. The colour is the caller's: loadView also passes the separator grey.
void setWhiteBackground(QWidget* view, const QColor& colour) {
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Button, colour);
  view->setPalette(palette);
}

}  // namespace chatviewcontroller_local

// Creates only the model; no widget exists until loadView has run. Code that can be called in
// between has to check its widget pointers, as the two width setters do.
ChatViewController::ChatViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatViewController"));
  orb::ChatModel::Deps deps;
  deps.textMeasure = qtChatTextMeasure();
  deps.pictureCodec = qtChatPictureCodec();
  // The reminder through the shell's player (PulseAudio; silent without a
  // server).
  deps.playReminder = [] { orb::NDSoundAndVibrateUtil::playSoundAndVibrateReminder(); };
  chatModel_ = orb::ChatModel::create(std::move(deps));
}

ChatViewController::~ChatViewController() {
  // The monitors are the application's filters: they go with the page.
  delete cmdEventMonitor.data();
  delete modifyChatroomNameMonitorToken.data();
  // Deleting a null pointer does nothing, so a monitor that isn't installed at this moment needs
  // no check.
  delete mouseEventMonitor.data();
}

std::shared_ptr<orb::ChatModel> ChatViewController::chatModel() const { return chatModel_; }

// ---- the view

void ChatViewController::loadView() {
  using namespace chatviewcontroller_local;
  // The conversation list's and the room list's models. Taken here rather
  // than in the constructor: this page is registered by now, so a list whose
  // load asks for the chat view gets this one.
  chatModel_->initWithHistoryModel(shareInstance<HistoryViewController>()->historyModel(),
                                   shareInstance<ChatroomsViewController>()->chatroomsModel());
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);

  chatBackgroundView = named(new QWidget(this), "chatBackgroundView");
  pageLayout->addWidget(chatBackgroundView);
  auto* backgroundLayout = new QHBoxLayout(chatBackgroundView);
  backgroundLayout->setContentsMargins(0, 0, 0, 0);
  backgroundLayout->setSpacing(0);

  chatView = named(new QWidget(chatBackgroundView), "chatView");
  rightSplitLine = makeChatLine(chatBackgroundView, "rightSplitLine", Qt::Vertical);
  rightView = named(new QWidget(chatBackgroundView), "rightView");
  // The column starts closed. initMultiChat opens it to 150 for the member panel, and initP2pChat
  // closes it again.
  rightView->setFixedWidth(0);
  // rightView has no layout: placeRightPanel sets its panel's geometry by hand. The filter lets
  // this page see the events of rightView, its size changes among them.
  rightView->installEventFilter(this);
  // The stretch of 1 gives chatView all the width that the line and the right column leave over.
  backgroundLayout->addWidget(chatView, 1);
  backgroundLayout->addWidget(rightSplitLine);
  backgroundLayout->addWidget(rightView);

  auto* chatLayout = new QVBoxLayout(chatView);
  chatLayout->setContentsMargins(0, 0, 0, 0);
  chatLayout->setSpacing(0);

  // header
  auto* header = named(new QWidget(chatView), "chatHeaderView");
  header->setFixedHeight(56);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(20, 0, 20, 0);
  headerLayout->setSpacing(8);
  chatTitleLabel = named(makeTextLabel(header), "chatTitleLabel");
  QFont titleFont = chatTitleLabel->font();
  // The 20 pixel font and the height of 23 below are repeated in chatTitleWidthForText, which
  // measures the title for this label. Change them together, or the fixed width no longer fits the
  // text.
  titleFont.setPixelSize(20);
  chatTitleLabel->setFont(titleFont);
  chatTitleLabel->setFixedHeight(23);
  modifyChatroomNameTextField = named(new NDCustomTextField(header), "modifyChatroomNameTextField");
  modifyChatroomNameTextField->setFixedWidth(200);
  // A hidden widget takes no room in the layout, so the state label sits right beside the title
  // until the field is shown.
  modifyChatroomNameTextField->hide();
  stateLabel = named(makeTextLabel(header), "stateLabel");
  modifyChatroomNameButton = makeChatButton(header, "modifyChatroomNameButton", QStringLiteral("聊天群组-改名-normal"),
                                            QStringLiteral("改名"));
  createChatroomButton = makeChatButton(header, "createChatroomButton", QStringLiteral("聊天-创建群组-normal"),
                                        QStringLiteral("创建群组"));
  headerLayout->addWidget(chatTitleLabel);
  headerLayout->addWidget(modifyChatroomNameTextField);
  headerLayout->addWidget(stateLabel);
  headerLayout->addWidget(modifyChatroomNameButton);
  headerLayout->addStretch(1);
  headerLayout->addWidget(createChatroomButton);
  chatLayout->addWidget(header);
  chatTitleBottomLine = makeChatLine(chatView, "chatTitleBottomLine", Qt::Horizontal);
  chatLayout->addWidget(chatTitleBottomLine);

  // the messages above, the input below
  chatSplitView = named(new QSplitter(Qt::Vertical, chatView), "chatSplitView");
  // Keeps either pane from being dragged down to nothing, which would hide the messages or the
  // input altogether.
  chatSplitView->setChildrenCollapsible(false);
  chatLayout->addWidget(chatSplitView, 1);
  chatScrollView = named(new QWidget(chatSplitView), "chatScrollView");
  auto* scrollLayout = new QVBoxLayout(chatScrollView);
  scrollLayout->setContentsMargins(0, 0, 0, 0);
  chatTableView = named(new ChatTableView(chatScrollView), "chatTableView");
  chatTableView->setFrameShape(QFrame::NoFrame);
  chatTableView->setSelectionMode(QAbstractItemView::NoSelection);
  scrollLayout->addWidget(chatTableView);
  chatSplitView->addWidget(chatScrollView);

  auto* inputPane = named(new QWidget(chatSplitView), "chatInputView");
  auto* inputLayout = new QVBoxLayout(inputPane);
  inputLayout->setContentsMargins(0, 0, 0, 8);
  inputLayout->setSpacing(0);
  chatViewTopLine = makeChatLine(inputPane, "chatViewTopLine", Qt::Horizontal);
  inputLayout->addWidget(chatViewTopLine);
  auto* toolRow = named(new QWidget(inputPane), "chatToolRowView");
  auto* toolLayout = new QHBoxLayout(toolRow);
  toolLayout->setContentsMargins(12, 4, 12, 4);
  toolLayout->setSpacing(6);
  screenCaptureButton =
      makeChatButton(toolRow, "screenCaptureButton", QStringLiteral("聊天-截图-normal"), QStringLiteral("屏幕截图"));
  screenCaptureDropdownButton = makeChatButton(toolRow, "screenCaptureDropdownButton",
                                               QStringLiteral("聊天-截图-下拉-normal"), QStringLiteral("截图选项"));
  screenCaptureDropdownButton->setCheckable(true);
  photoButton = makeChatButton(toolRow, "photoButton", QStringLiteral("聊天-图片-normal"), QStringLiteral("插入图片"));
  videoButton = makeChatButton(toolRow, "videoButton", QStringLiteral("聊天-视频-normal"), QStringLiteral("视频呼叫"));
  historyButton =
      makeChatButton(toolRow, "historyButton", QStringLiteral("聊天-历史消息-normal"), QStringLiteral("历史记录"));
  // The checked state belongs to the conversation on show: updateChatView resets it whenever it
  // redraws the page.
  historyButton->setCheckable(true);
  toolLayout->addWidget(screenCaptureButton);
  toolLayout->addWidget(screenCaptureDropdownButton);
  toolLayout->addWidget(photoButton);
  toolLayout->addWidget(videoButton);
  toolLayout->addStretch(1);
  toolLayout->addWidget(historyButton);
  inputLayout->addWidget(toolRow);
  chatTextView = named(new NDNoDragTextView(inputPane), "chatTextView");
  chatTextView->setFrameShape(QFrame::NoFrame);
  // Pasted text loses its formatting here, so the input holds plain text in the font and colour
  // set below.
  chatTextView->setAcceptRichText(false);
  // Tab leaves the input for the send button (a message holds no tabs).
  chatTextView->setTabChangesFocus(true);
  inputLayout->addWidget(chatTextView, 1);
  auto* sendRow = new QHBoxLayout();
  sendRow->setContentsMargins(12, 0, 12, 0);
  sendRow->setSpacing(0);
  sendButton = makeChatButton(inputPane, "sendButton", QStringLiteral("聊天发消息-normal"), QStringLiteral("发送"));
  sendButton->setText(QStringLiteral("发送"));
  sendChooseButton = makeChatButton(inputPane, "sendChooseButton", QString(), QStringLiteral("选择发送键"));
  sendChooseButton->setText(QStringLiteral("▾"));
  sendChooseButton->setCheckable(true);
  sendRow->addStretch(1);
  sendRow->addWidget(sendButton);
  sendRow->addWidget(sendChooseButton);
  inputLayout->addLayout(sendRow);
  chatSplitView->addWidget(inputPane);
  // When the window grows, the extra height goes to the messages; the input pane keeps the height
  // it has.
  chatSplitView->setStretchFactor(0, 1);
  chatSplitView->setStretchFactor(1, 0);

  // the @-member list floats over the chat view
  atMemberView = named(new QWidget(chatView), "atMemberView");
  auto* atLayout = new QVBoxLayout(atMemberView);
  atLayout->setContentsMargins(0, 0, 0, 0);
  atMemberTableView = named(new QListView(atMemberView), "atMemberTableView");
  atMemberTableView->setFrameShape(QFrame::NoFrame);
  atLayout->addWidget(atMemberTableView);
  atMemberView->hide();

  // the contents of the small windows (each moves into its window)
  sendChooseView = named(new QWidget(this), "sendChooseView");
  auto* chooseLayout = new QVBoxLayout(sendChooseView);
  chooseLayout->setContentsMargins(0, 0, 0, 0);
  chooseLayout->setSpacing(0);
  // Both names are empty at this point. viewDidLoad sets the texts, and with no accessible name of
  // its own a button is announced by its text.
  enterSendButton = makeChatButton(sendChooseView, "enterSendButton", QString(), QString());
  cmdEnterSendButton = makeChatButton(sendChooseView, "cmdEnterSendButton", QString(), QString());
  for (QPushButton* choice : {enterSendButton, cmdEnterSendButton}) {
    choice->setFixedHeight(40);
    choice->setStyleSheet(QStringLiteral("text-align: left;"));
    chooseLayout->addWidget(choice);
  }
  // Until it is moved into its window this is a child of the page outside any layout; left
  // visible, it would be drawn over the page's top left corner. The same holds for the two views
  // below.
  sendChooseView->hide();

  setShotExcludeWindowView = named(new QWidget(this), "setShotExcludeWindowView");
  auto* shotLayout = new QHBoxLayout(setShotExcludeWindowView);
  shotLayout->setContentsMargins(8, 0, 8, 0);
  setShotExcludeWindowButton = makeChatButton(setShotExcludeWindowView, "setShotExcludeWindowButton",
                                              QStringLiteral("未勾选框"), QStringLiteral("截图时隐藏当前窗口"));
  setShotExcludeWindowButton->setText(QStringLiteral("截图时隐藏当前窗口"));
  shotLayout->addWidget(setShotExcludeWindowButton);
  setShotExcludeWindowView->hide();

  buttonTipView = named(new QWidget(this), "buttonTipView");
  auto* tipLayout = new QHBoxLayout(buttonTipView);
  tipLayout->setContentsMargins(12, 0, 12, 0);
  buttonTipLabel = named(makeTextLabel(buttonTipView), "buttonTipLabel");
  buttonTipLabel->setAlignment(Qt::AlignCenter);
  tipLayout->addWidget(buttonTipLabel);
  buttonTipView->hide();

  // styling
  for (QWidget* white : {chatBackgroundView, setShotExcludeWindowView, sendChooseView, buttonTipView,
                         static_cast<QWidget*>(cmdEnterSendButton)}) {
    setWhiteBackground(white, Qt::white);
  }
  // enterSendButton starts out grey and cmdEnterSendButton white, so the two choices can be told
  // apart from the start.
  setWhiteBackground(enterSendButton, chatcolors::separatorGrey());
  for (QWidget* floating : {setShotExcludeWindowView, atMemberView}) {
    // One effect for each widget: Qt lets an effect serve a single widget, which takes ownership
    // of it. A shared one would stay only on the last. With the offset at zero the shadow shows
    // evenly on all sides.
    auto* shadow = new QGraphicsDropShadowEffect(floating);
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 0);
    floating->setGraphicsEffect(shadow);
  }
  // The name selector limits the style to this widget. Without it the list inside would inherit
  // the radius and the background as well.
  atMemberView->setStyleSheet(QStringLiteral("#atMemberView { border-radius: 2px; background: white; }"));
  modifyChatroomNameTextField->setStyleSheet(QStringLiteral("border: 1px solid rgb(30, 148, 218);"));
  QPalette inputPalette = chatTextView->palette();
  inputPalette.setColor(QPalette::Text, chatcolors::bodyText());
  chatTextView->setPalette(inputPalette);
  QFont inputFont = chatTextView->font();
  inputFont.setPixelSize(14);
  chatTextView->setFont(inputFont);
  // The document has a default font of its own, used to lay out text that carries no character
  // format, so it is given the same 14 pixels.
  chatTextView->document()->setDefaultFont(inputFont);
}

void ChatViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The page stays blank until a conversation is opened: initChatView shows this view again.
  chatBackgroundView->hide();
  selectAtMemberRow = kNoRow;
  initMouseHoverButtonEvent();
  setupChatTableView();
  chatEnterSendWindowController = OrbMacWindowController::shareInstance<ChatEnterSendWindowController>();
  chatButtonTipWindowController = OrbMacWindowController::shareInstance<ChatButtonTipWindowController>();
  chatSetShotExcludeWindowController = OrbMacWindowController::shareInstance<ChatSetShotExcludeWindowController>();
  // The handlers below go through this guarded pointer, which turns null once the page is
  // destroyed, rather than through a bare this.
  QPointer<ChatViewController> self(this);
  connect(chatEnterSendWindowController, &ChatSmallWindowController::windowClosed, this, [self] {
    if (self) self->sendChooseWindowClosed();
  });
  connect(chatSetShotExcludeWindowController, &ChatSmallWindowController::windowClosed, this, [self] {
    if (self) self->setShotExcludeWindowClosed();
  });
  // The leading spaces keep the text off the button's edge, since loadView aligns it to the left.
  enterSendButton->setText(QStringLiteral("    按Enter发送"));
  cmdEnterSendButton->setText(QStringLiteral("    按Ctrl+Enter发送"));

  // the header's and the tool row's actions (the table's double click and
  // the input's buttons are connected by setupChatTableView and
  // setupChatInput)
  const std::pair<QPushButton*, void (ChatViewController::*)()> actions[] = {
      {modifyChatroomNameButton, &ChatViewController::modifyChatroomNameButtonClicked},
      {createChatroomButton, &ChatViewController::createChatroomButtonClicked},
      {videoButton, &ChatViewController::videoButtonClicked},
      {historyButton, &ChatViewController::historyButtonClicked},
  };
  // One connection for each row: the lambda keeps the row's member function and calls it on the
  // page. A further button needs only a row in the table, given a handler of the same signature.
  for (const auto& [button, action] : actions) {
    connect(button, &QPushButton::clicked, this, [self, action] {
      if (self) (self.data()->*action)();
    });
  }
  setupChatInput();
  // Comes last so that the page starts with an empty input and both send buttons disabled,
  // whatever the connections made just before have set.
  initChatTextView();
}

void ChatViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimised window is
  // restored. They are passed over here and in hideEvent, so the monitors follow only the
  // program's own showing and hiding and are not switched twice.
  if (!event->spontaneous()) viewDidAppear();
}

void ChatViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  if (!event->spontaneous()) viewWillDisappear();
}

void ChatViewController::keyPressEvent(QKeyEvent* event) {
  // True means the key was used up on a button, so the base class must not see it as well.
  if (keyboardaccess::returnPressesButtonIn(this, event)) return;
  OrbMacViewController::keyPressEvent(event);
}

// The width is remembered in any case; the widget is touched only if loadView has made it. The
// same goes for the title width below.
void ChatViewController::setRightViewWidthConstraint(int width) {
  rightViewWidthConstraint_ = width;
  if (rightView != nullptr) rightView->setFixedWidth(width);
}

void ChatViewController::setChatTitleLabelWidthConstraint(int width) {
  chatTitleLabelWidthConstraint_ = width;
  if (chatTitleLabel != nullptr) chatTitleLabel->setFixedWidth(width);
}

// ---- opening a conversation

void ChatViewController::initChatView() {
  // Drops what belongs to the conversation before: an open member list, its selected row and a
  // half-typed search. Otherwise these would carry over into the new chat.
  atMemberView->hide();
  selectAtMemberRow = kNoRow;
  chatBackgroundView->show();
  atSearchString.clear();
  isAtSearch = false;
  isCommandVPicture = false;
}

void ChatViewController::initChatTextView() {
  chatTextViewBecomeFirstResponder();
  // Clears first and disables afterwards: clearing can emit textChanged, and whatever a handler
  // does with the buttons, they end up disabled beside the empty input.
  chatTextView->clear();
  sendButton->setEnabled(false);
  sendChooseButton->setEnabled(false);
}

void ChatViewController::chatTextViewBecomeFirstResponder() {
  QPointer<ChatViewController> self(this);
  // Visibility is tested when the timer fires, not when it is set. If the user leaves the page
  // within the 100 milliseconds, the input doesn't take the keyboard from the page shown instead.
  uitimer::after(100, this, [self] {
    if (self && self->chatTextView->isVisible()) self->chatTextView->setFocus(Qt::OtherFocusReason);
  });
}

void ChatViewController::initP2pChat(std::shared_ptr<const orb::ContactData> contact, bool isFriend) {
  chatLog(QStringLiteral("%1 initP2pChat:%2")
              .arg(className(), QString::fromStdString(contact && contact->jid ? *contact->jid : std::string())));
  // Without a contact nothing has been touched yet, so the conversation that was open stays as it
  // is.
  if (!contact) return;
  // Either the page or the model may know of an open chat, so both are asked. The page's own
  // fields need no clearing: the next lines overwrite them.
  if (openChatType_ != 0 || chatModel_->chatType() != 0) chatModel_->clearModel();
  openChatType_ = 1;
  // Must be set before updateChatView, which dereferences openContact_ unchecked when the type is
  // 1. Exactly one of the two records is kept, the other is reset.
  openContact_ = contact;
  openRoom_.reset();
  initChatView();
  chatModel_->setViewControllerIsFirstResponse(true);
  setRightViewWidthConstraint(0);
  // The friend flag of the call is not handed on: the model learns the
  // peer's standing from the roster.
  (void)isFriend;
  chatModel_->initP2pChatModel(contact, nullptr, true);
  // The record the chat opens with may hold an old presence (a history
  // row's): the peer's presence is asked now, its answer redraws the header;
  // of a peer outside the roster, whose presence nothing brings, through a
  // temporary subscription (its answer and changes redraw it too).
  chatModel_->getP2pContactTerminalType();
  if (!contact->isFriend && contact->jid && !contact->jid->empty()) {
    chatModel_->subscribeStrangerStateByJid(*contact->jid);
  }
  updateChatView();
  chatModel_->selectFirstPageChat();
  // Any draft in the input is lost here, even when the same conversation is opened again.
  initChatTextView();
}

void ChatViewController::initMultiChat(std::shared_ptr<const orb::ChatroomData> room, orb::ChatMembers members,
                                       bool isExist) {
  (void)isExist;
  chatLog(QStringLiteral("%1 initMultiChat:%2")
              .arg(className(), QString::fromStdString(room && room->roomId ? *room->roomId : std::string())));
  if (!room) return;
  // Same order as in initP2pChat: the old content goes first, then type and record are set,
  // because updateChatView dereferences openRoom_ unchecked for type 2.
  if (openChatType_ != 0 || chatModel_->chatType() != 0) chatModel_->clearModel();
  openChatType_ = 2;
  openRoom_ = room;
  openContact_.reset();
  initChatView();
  chatModel_->initMultiChatModel(room, members);
  chatModel_->setViewControllerIsFirstResponse(true);
  // The same 150 that updateChatView passes to placeRightPanel; the two belong together.
  setRightViewWidthConstraint(150);
  // members is moved away here, so this has to stay its last use; the model was given the list
  // further up.
  shareInstance<ChatroomMembersViewController>()->initWithChatroom(room, std::move(members));
  updateChatView();
  chatModel_->selectFirstPageChat();
  initChatTextView();
}

void ChatViewController::placeRightPanel(QWidget* panel, int width) {
  // Changing the parent hides a widget, which is why show() follows below. A panel already in
  // place skips the change.
  if (panel->parentWidget() != rightView) panel->setParent(rightView);
  // The height is copied once. With no layout in rightView, the panel doesn't follow a later
  // change of height by itself.
  panel->setGeometry(1, 0, width, rightView->height());
  panel->show();
}

void ChatViewController::updateChatView() {
  auto* browser = registeredInstance<ChatHistoryViewController>();
  // Detached, not deleted: the browser lives on and can be placed again. setParent also hides it,
  // so it doesn't appear as a window of its own. The member panel is treated the same way for a
  // contact.
  if (browser != nullptr && browser->parentWidget() != nullptr) browser->setParent(nullptr);
  historyButton->setChecked(false);
  QString title;
  if (openChatType_ == 1) {
    auto* members = registeredInstance<ChatroomMembersViewController>();
    if (members != nullptr && members->parentWidget() != nullptr) members->setParent(nullptr);
    stateLabel->show();
    modifyChatroomNameButton->hide();
    // Enabled before showP2pPresence runs, which may switch it off again. For a state it doesn't
    // know that method returns early, and this value stands.
    videoButton->setEnabled(true);
    createChatroomButton->show();
    title = QString::fromStdString(openContact_->name.value_or(std::string()));
    showP2pPresence(*openContact_);
  } else if (openChatType_ == 2) {
    stateLabel->hide();
    const std::string roomId = openRoom_->roomId.value_or(std::string());
    // Renaming is offered only to the room's creator, and not at all in the meeting chatroom. A
    // missing id is compared as an empty string.
    modifyChatroomNameButton->setVisible(openRoom_->isCreator && roomId != orb::OrbModel::getMeetingChatroomId());
    placeRightPanel(shareInstance<ChatroomMembersViewController>(), 150);
    title = QString::fromStdString(openRoom_->chatName.value_or(std::string()));
    createChatroomButton->setVisible(openRoom_->chatroomType != 2);
  }
  // With nothing open neither branch runs, so the title is emptied.
  setTitleText(title);
}

int ChatViewController::chatTitleWidthForText(const QString& title) {
  QFont font;
  font.setPixelSize(20);
  // The box is 9999 wide so that the title is measured on one line, without wrapping or clipping.
  const QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, 9999, 23), Qt::AlignLeft | Qt::AlignTop, title);
  // Two points of slack, then a cap: a title measured at 100 gets 102, one measured at 500 would
  // get 502 and is held to 420, so a long name can't push the header's buttons away.
  return std::min(box.width() + 2, 420);
}

// The label has a fixed width, so width and text have to change together: a text set directly
// would be shown in the width of the previous title.
void ChatViewController::setTitleText(const QString& title) {
  setChatTitleLabelWidthConstraint(chatTitleWidthForText(title));
  chatTitleLabel->setText(title);
}

void ChatViewController::updateChatViewWhenChatroomNameChanged() {
  if (openChatType_ != 2) return;
  // The room list hands the changed name through the model's record.
  std::shared_ptr<const orb::ChatroomData> room = chatModel_->chatroomData();
  const std::string roomId = openRoom_->roomId.value_or(std::string());
  auto rooms = shareInstance<ChatroomsViewController>()->chatroomsModel();
  if (rooms) {
    // The room list's record is preferred; the chat model's is only the fallback when the list has
    // no room with this id.
    if (auto current = rooms->selectChatroomByRoomId(roomId)) room = current;
  }
  // Guards against a record of another room. If the model holds room B while the page shows A, and
  // the list doesn't know A, openRoom_ stays as it was.
  if (room && room->roomId.value_or(std::string()) == roomId) openRoom_ = room;
  setTitleText(QString::fromStdString(openRoom_->chatName.value_or(std::string())));
}

void ChatViewController::updateP2pChatViewState() {
  // The model's record of the peer (it follows the peer's presence); until
  // the model holds the chat just opened, the record it was opened with.
  std::shared_ptr<const orb::ContactData> peer = chatModel_->p2pContactData();
  // While a room is open openContact_ is empty, so peer becomes null here and the room's header is
  // left alone.
  if (!peer || !openContact_ || peer->jid != openContact_->jid) peer = openContact_;
  if (peer) showP2pPresence(*peer);
}

void ChatViewController::showP2pPresence(const orb::ContactData& peer) {
  // A missing state counts as 0, which matches none of the cases below, so the method returns
  // without changing anything.
  const int64_t state = peer.state.value_or(0);
  QColor colour;
  QString text;
  // Only the meeting states 3 and 4 turn this off. An offline peer, state 6, leaves the video
  // button enabled.
  bool video = true;
  if (state == 2 || state == 5) {
    text = QStringLiteral("在线");
    colour = chatcolors::onlineGreen();
  } else if (state == 3 || state == 4) {
    text = QStringLiteral("会议中");
    colour = chatcolors::accentBlue();
    video = false;
  } else if (state == 6) {
    text = QStringLiteral("离线");
    colour = chatcolors::offlineGrey();
  } else {
    return;
  }
  stateLabel->setText(text);
  QPalette palette = stateLabel->palette();
  palette.setColor(QPalette::WindowText, colour);
  stateLabel->setPalette(palette);
  videoButton->setEnabled(video);
}

// ---- called by the other screens

void ChatViewController::showChatMessage(const QString& text) {
  shareInstance<MasterViewController>()->showMessageWithString(text);
}

// Judges by the newest selected message and has a side effect: on refusal it shows the reason
// itself, so a caller needs only the result. Contact chats and rooms without messages pass.
bool ChatViewController::multiChatIsCanSendMessage() {
  if (openChatType_ != 2) return true;
  // Held in a local, because last refers into it and must stay valid to the end of the method.
  const std::vector<orb::ChatData> chats = chatModel_->selectedChatArray();
  if (chats.empty()) return true;
  const orb::ChatData& last = chats.back();
  const std::string type = last.strType.value_or(std::string());
  const bool fromMe = last.strSourceJid.value_or(std::string()) == orb::OrbModel::getLoginUserJid();
  QString refusal;
  if (type == "MultiDestory") {
    // A dissolved room refuses everyone, whoever sent the message. Quitting and removal count only
    // if the message carries the user's own jid: "MultiQuit" from another member leaves refusal
    // empty, and sending goes on.
    refusal = QStringLiteral("该群组已被解散，仅可查看消息记录");
  } else if (type == "MultiQuit" && fromMe) {
    refusal = QStringLiteral("您已退出群聊，仅可查看消息记录");
  } else if (type == "MultiRemove" && fromMe) {
    refusal = QStringLiteral("您被移除群组，仅可查看消息记录");
  } else if (type == "MultiMeetingDestory") {
    refusal = QStringLiteral("该群组已被解散，仅可查看消息记录");
  }
  if (refusal.isEmpty()) return true;
  showChatMessage(refusal);
  return false;
}

void ChatViewController::setIsSearchChatRecord(const QString& text) {
  searchString = text;
  // An empty text ends the search. Otherwise this is the number of selected messages at the time
  // of the call; it isn't recounted here when more arrive.
  searchCount = text.isEmpty() ? 0 : chatModel_->selectedChatCount();
  chatTableReloadData();
  chatTableView->viewport()->update();
}

void ChatViewController::jumpShowChatRecord(std::shared_ptr<const orb::ChatData> chat) {
  if (!chat || chatTableView->model() == nullptr) return;
  const int64_t row = chatModel_->getIndexOfSelectedChatArray(*chat);
  // Checked against the table's own row count, since the row comes from the chat model. A message
  // outside the table is passed over without scrolling.
  if (row < 0 || row >= chatTableView->model()->rowCount()) return;
  // EnsureVisible scrolls no further than needed: a row already in view stays where it is.
  chatTableView->scrollTo(chatTableView->model()->index(static_cast<int>(row), 0), QAbstractItemView::EnsureVisible);
}

void ChatViewController::createChatroomPromptMessage(const QString& text, const QString& strType, const QString& roomId,
                                                     const QString& memberJid, bool isNewChatroom) {
  chatModel_->createChatroomPromptMessage(text.toStdString(), strType.toStdString(), roomId.toStdString(),
                                          memberJid.toStdString(), isNewChatroom);
}

void ChatViewController::updateChatroomMembersInformationArray(bool add,
                                                               std::shared_ptr<const orb::ContactData> member) {
  chatModel_->updateChatroomMembersInformationArray(add, std::move(member));
}

void ChatViewController::updateChatMessageStateWhenTerminate() { chatModel_->updateChatMessageStateWhenTerminate(); }

void ChatViewController::clearModel() {
  chatLog(QStringLiteral("%1 clearModel").arg(className()));
  // Clears the model and then the page's own record. With the type back at 0, updateChatView no
  // longer reaches for openContact_ or openRoom_, both empty from here on.
  chatModel_->clearModel();
  openChatType_ = 0;
  openContact_.reset();
  openRoom_.reset();
}

void ChatViewController::clearViewController() {}

void ChatViewController::freshUIByLanguage() {}

void ChatViewController::tableViewScrollToBottom() {
  if (chatTableView->model() == nullptr || chatTableView->model()->rowCount() == 0) return;
  chatTableView->scrollToBottom();
}

QString ChatViewController::getFilePathWithChatData(const orb::ChatData& chat) const {
  // The conversation kind's folder, the month, one safe file name (else no file).
  const bool room = openChatType_ == 2 || (chatModel_ && chatModel_->chatType() == 2);
  return chatPictureFilePath(room ? 2 : 1, chat);
}

QString ChatViewController::getSavePictureName() const {
  // The customer value is read only if versionIsOrb() is false; otherwise the general name below
  // is used straight away.
  if (!orb::NDVersionUtil::versionIsOrb() && orb::NDVersionUtil::readNovadeskCustomer() == 2) {
    return QStringLiteral("Nimbara专业版图片");
  }
  return QStringLiteral("QuorvanOrb通用版图片");
}

// ---- shown and hidden

void ChatViewController::viewDidAppear() {
  // The settings are stored by account and read at each showing, so a change of login or of a
  // setting takes effect the next time the page appears.
  const std::string account = orb::OrbModel::getLoginUserNiid();
  const auto commandEnter = orb::ConfigFileController::getPersonalSettingValueWithKey("CommandEnter", account);
  const auto excludeWindow = orb::ConfigFileController::getPersonalSettingValueWithKey("ExcludeWindowShot", account);
  // A setting that was never stored counts as off.
  isCommandEnter = commandEnter && commandEnter->boolValue();
  isExcludeWindowShot = excludeWindow && excludeWindow->boolValue();
  // Installed only after the settings above are loaded, so that no key is handled with the values
  // of an earlier showing.
  commandKeyDownEventMonitor(true);
  chatModel_->setViewControllerIsFirstResponse(true);
  modifyChatroomNameMonitor(true);
  mouseDownEventMonitor(true);
}

void ChatViewController::viewWillDisappear() {
  // Undoes viewDidAppear step by step. The monitors filter the whole application's events, so left
  // on they would go on seeing keys and clicks meant for other pages.
  commandKeyDownEventMonitor(false);
  chatModel_->setViewControllerIsFirstResponse(false);
  modifyChatroomNameMonitor(false);
  mouseDownEventMonitor(false);
}

}  // namespace orbui

#include "moc_chatviewcontroller.cpp"
