#include "chat/chatviewcontroller.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "chat/chatimages.h"
#include "chat/chatportsqt.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatui.h"
#include "orb/chat/chatmodel.h"

namespace orbui {

namespace chatviewcontroller_local {

// A one-point line of the given colour.
QWidget* makeChatLine(QWidget* parent, const char* name, Qt::Orientation orientation) {
  auto* line = OrbViewController::named(new QWidget(parent), name);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, chatcolors::separatorGrey());
  line->setPalette(palette);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  return line;
}

QPushButton* makeChatButton(QWidget* parent, const char* name, const QString& imageName, const QString& accessible) {
  auto* button = OrbViewController::named(new QPushButton(parent), name);
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAccessibleName(accessible);
  if (!imageName.isEmpty()) {
    QPixmap image = chatImage(imageName);
    if (!image.isNull()) {
      button->setIcon(QIcon(image));
      button->setIconSize(image.size());
    }
  }
  return button;
}

void setWhiteBackground(QWidget* view, const QColor& colour) {
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Button, colour);
  view->setPalette(palette);
}

}  // namespace chatviewcontroller_local

ChatViewController::ChatViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("ChatViewController"));
  orb::ChatModel::Deps deps;
  deps.textMeasure = qtChatTextMeasure();
  deps.pictureCodec = qtChatPictureCodec();
  chatModel_ = orb::ChatModel::create(std::move(deps));
}

ChatViewController::~ChatViewController() = default;

std::shared_ptr<orb::ChatModel> ChatViewController::chatModel() const { return chatModel_; }

// ---- the view

void ChatViewController::loadView() {
  using namespace chatviewcontroller_local;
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
  rightView->setFixedWidth(0);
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
  chatTitleLabel = named(new QLabel(header), "chatTitleLabel");
  QFont titleFont = chatTitleLabel->font();
  titleFont.setPixelSize(20);
  chatTitleLabel->setFont(titleFont);
  chatTitleLabel->setFixedHeight(23);
  modifyChatroomNameTextField = named(new NDCustomTextField(header), "modifyChatroomNameTextField");
  modifyChatroomNameTextField->setFixedWidth(200);
  modifyChatroomNameTextField->hide();
  stateLabel = named(new QLabel(header), "stateLabel");
  modifyChatroomNameButton =
      makeChatButton(header, "modifyChatroomNameButton", QStringLiteral("聊天群组-改名-normal"), QStringLiteral("改名"));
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
  chatSplitView->setChildrenCollapsible(false);
  chatLayout->addWidget(chatSplitView, 1);
  chatScrollView = named(new QWidget(chatSplitView), "chatScrollView");
  auto* scrollLayout = new QVBoxLayout(chatScrollView);
  scrollLayout->setContentsMargins(0, 0, 0, 0);
  chatTableView = named(new QListView(chatScrollView), "chatTableView");
  chatTableView->setFrameShape(QFrame::NoFrame);
  chatTableView->setSelectionMode(QAbstractItemView::NoSelection);
  chatTableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  chatTableView->setUniformItemSizes(false);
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
  chatTextView->setAcceptRichText(false);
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
  enterSendButton = makeChatButton(sendChooseView, "enterSendButton", QString(), QString());
  cmdEnterSendButton = makeChatButton(sendChooseView, "cmdEnterSendButton", QString(), QString());
  for (QPushButton* choice : {enterSendButton, cmdEnterSendButton}) {
    choice->setFixedHeight(40);
    choice->setStyleSheet(QStringLiteral("text-align: left;"));
    chooseLayout->addWidget(choice);
  }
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
  buttonTipLabel = named(new QLabel(buttonTipView), "buttonTipLabel");
  buttonTipLabel->setAlignment(Qt::AlignCenter);
  tipLayout->addWidget(buttonTipLabel);
  buttonTipView->hide();

  // styling
  for (QWidget* white : {chatBackgroundView, setShotExcludeWindowView, sendChooseView, buttonTipView,
                         static_cast<QWidget*>(cmdEnterSendButton)}) {
    setWhiteBackground(white, Qt::white);
  }
  setWhiteBackground(enterSendButton, chatcolors::separatorGrey());
  modifyChatroomNameTextField->setStyleSheet(QStringLiteral("border: 1px solid rgb(30, 148, 218);"));
  QPalette inputPalette = chatTextView->palette();
  inputPalette.setColor(QPalette::Text, chatcolors::bodyText());
  chatTextView->setPalette(inputPalette);
  QFont inputFont = chatTextView->font();
  inputFont.setPixelSize(14);
  chatTextView->setFont(inputFont);
  chatTextView->document()->setDefaultFont(inputFont);
}

void ChatViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  chatBackgroundView->hide();
  selectAtMemberRow = kNoRow;
  initMouseHoverButtonEvent();
  setupChatTableView();
  chatEnterSendWindowController = OrbMacWindowController::shareInstance<ChatEnterSendWindowController>();
  chatButtonTipWindowController = OrbMacWindowController::shareInstance<ChatButtonTipWindowController>();
  chatSetShotExcludeWindowController = OrbMacWindowController::shareInstance<ChatSetShotExcludeWindowController>();
  enterSendButton->setText(QStringLiteral("    按Enter发送"));
  cmdEnterSendButton->setText(QStringLiteral("    按Ctrl+Enter发送"));
  setupChatInput();
  initChatTextView();
}

void ChatViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  if (!event->spontaneous()) viewDidAppear();
}

void ChatViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  if (!event->spontaneous()) viewWillDisappear();
}

void ChatViewController::setRightViewWidthConstraint(int width) {
  rightViewWidthConstraint_ = width;
  if (rightView != nullptr) rightView->setFixedWidth(width);
}

void ChatViewController::setChatTitleLabelWidthConstraint(int width) {
  chatTitleLabelWidthConstraint_ = width;
  if (chatTitleLabel != nullptr) chatTitleLabel->setFixedWidth(width);
}

}  // namespace orbui

#include "moc_chatviewcontroller.cpp"
