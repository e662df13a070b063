// The chat view's sending side: the send button, the pictures that enter the
// input (a chosen file, a screenshot), the screenshot option and the choice
// of the send key.

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "base/ndcontrols.h"
#include "base/uitimer.h"
#include "chat/chatimages.h"
#include "chat/chatinputdocument.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/plist.h"
#include "screenshot/ndscreencaptureviewcontroller.h"

namespace orbui {

namespace chatviewsend_local {

// Turns what stands in the chat input into messages, and lets pictures enter that input from a
// chosen file or a screenshot. A picture file is checked for existence and size on the main thread
// and decoded on a background queue; the result comes back to the main thread and is inserted if
// the same conversation is still open. A send walks the input's document in order and then empties
// it. The screenshot option and the send key are flags of the page, shown in small popup windows
// and saved for the logged-in account.
constexpr char kTooManyPictures[] = "每次讨论最多只发送3个图片或自定义表情，请重新输入您的讨论内容";
constexpr char kP2pPictureTooLarge[] = "图片大小不能超过16M";
constexpr char kRoomPictureTooLarge[] = "群组图片大小不能超过4M";
constexpr char kPictureUnreadable[] = "无法读取该图片";

// The personal setting of the logged-in account (missing: NO).
bool readChatPersonalFlag(const char* key) {
  const auto value = orb::ConfigFileController::getPersonalSettingValueWithKey(key, orb::OrbModel::getLoginUserNiid());
  return value && value->boolValue();
}

void writeChatPersonalFlag(const char* key, bool on) {
  // The account is held in a local string so that the pointer from c_str() stays valid for the
  // whole call.
  const std::string account = orb::OrbModel::getLoginUserNiid();
  orb::ConfigFileController::modifyPersonalSettingValueOnKey(key, orb::PlistValue(on), account.c_str());
}

void paintChoice(QPushButton* button, bool current) {
  button->setAutoFillBackground(true);
  QPalette palette = button->palette();
  const QColor colour = current ? chatcolors::separatorGrey() : QColor(Qt::white);
  // Both roles carry the colour, so the mark shows whether the button's area is filled from Window
  // or from Button.
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Button, colour);
  button->setPalette(palette);
}

}  // namespace chatviewsend_local

// ---- the send

bool ChatViewController::judgeSendPictureCount() {
  return ChatInputDocument::judgeSendPictureCount(chatTextView->document());
}

// Input without pictures leaves as one trimmed message; with pictures, each piece is a send of its
// own. "look", a picture and "here" make three sends. Blank input returns before anything changes,
// so the input and the member search stay as they were.
void ChatViewController::sendButtonClicked() {
  chatLog(QStringLiteral("sendButtonClicked"));
  QTextDocument* document = chatTextView->document();
  const QString text = ChatInputDocument::plainText(document);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  if (!ChatInputDocument::containsPictures(document)) {
    chatModel_->sendChatMessage(trimmed.toStdString());
  } else {
    // The count is judged before the first piece leaves: a refusal sends nothing and keeps the
    // input for the user to correct.
    if (!judgeSendPictureCount()) {
      showChatMessage(QString::fromUtf8(chatviewsend_local::kTooManyPictures));
      return;
    }
    chatLog(QStringLiteral("sendButtonClicked:chatTextView.textStorage.containsAttachments count = %1")
                .arg(ChatInputDocument::attributeRunCount(document)));
    // Text and pictures leave in the order they stand; the texts as they
    // stand (not trimmed).
    for (const ChatInputPiece& piece : ChatInputDocument::pieces(document)) {
      if (piece.isPicture) {
        chatModel_->sendPicturePath(piece.path.toStdString(), std::string());
      } else {
        chatModel_->sendChatMessage(piece.text.toStdString());
      }
    }
  }
  chatTextView->clear();
  // clear() can reset the current character format, so the input's format is applied again
  // afterwards, ready for the next text.
  ChatInputDocument::applyInputFormat(chatTextView->document());
  // The text that a running member search referred to is gone, so the search string, its flag, the
  // list and the highlighted row are reset together.
  atSearchString.clear();
  isAtSearch = false;
  atMemberView->hide();
  selectAtMemberRow = kNoRow;
  setAtMemberHighlight(kNoRow);
}

// ---- pictures into the input

int64_t ChatViewController::pictureSizeLimit() const {
  // Chat type 2 takes the room limit, every other type the p2p limit. showPictureFileRefusal()
  // tests the same type for its text, so the two must change together.
  return chatModel_->chatType() == 2 ? ChatInputDocument::kRoomPictureLimit : ChatInputDocument::kP2pPictureLimit;
}

void ChatViewController::showPictureFileRefusal(int result) {
  using Result = ChatInputPictureFile::Result;
  // The number is a ChatInputPictureFile::Result cast to int by the callers. Too large has a text
  // per chat type; the remaining failures, such as not local or unreadable, share the default
  // text.
  switch (static_cast<Result>(result)) {
    case Result::kOk:
      return;
    case Result::kTooLarge:
      showChatMessage(QString::fromUtf8(chatModel_->chatType() == 2 ? chatviewsend_local::kRoomPictureTooLarge
                                                                    : chatviewsend_local::kP2pPictureTooLarge));
      return;
    default:
      showChatMessage(QString::fromUtf8(chatviewsend_local::kPictureUnreadable));
      return;
  }
}

// At least 1, so a view that has no height yet does not pass 0 as the picture's height.
int ChatViewController::inputPictureHeight() const { return std::max(1, chatTextView->height()); }

QString ChatViewController::openChatKeyForInput() const {
  // Names the open conversation so that a picture read in the background can tell whether the user
  // has moved on meanwhile. A missing room, contact or id gives an empty key.
  if (chatModel_->chatType() == 2) {
    const auto room = chatModel_->chatroomData();
    return QString::fromStdString(room && room->roomId ? *room->roomId : std::string());
  }
  const auto peer = chatModel_->p2pContactData();
  return QString::fromStdString(peer && peer->jid ? *peer->jid : std::string());
}

// Returns true when the read has been queued, not when the picture is in the input: the read can
// still fail, or the conversation can change. A negative position appends, any other one inserts
// there. Each refusal for the file itself is shown to the user before false is returned.
bool ChatViewController::addPictureFileToInput(const QString& pathOrUrl, const QString& fileName, int position) {
  if (!chatInputAcceptsEdits()) return false;
  // Where and how large, before anything is read.
  const QString local = ChatInputDocument::localPathOf(pathOrUrl);
  if (local.isEmpty()) {
    showPictureFileRefusal(static_cast<int>(ChatInputPictureFile::Result::kNotLocal));
    return false;
  }
  const QFileInfo info(local);
  if (!info.isFile()) {
    showPictureFileRefusal(static_cast<int>(ChatInputPictureFile::Result::kUnreadable));
    return false;
  }
  const int64_t limit = pictureSizeLimit();
  // A file of exactly the limit passes. The limit also goes along to readPictureFile(), which does
  // its own reading later on the background queue.
  if (info.size() > limit) {
    showPictureFileRefusal(static_cast<int>(ChatInputPictureFile::Result::kTooLarge));
    return false;
  }
  // Decoded off the main thread; inserted into the same conversation only.
  const QPointer<ChatViewController> self(this);
  const QString chatKey = openChatKeyForInput();
  mtc::platform::DispatchQueue::concurrent("orbui.chat.input")
      ->async([self, local, limit, fileName, position, chatKey] {
        ChatInputPictureFile file = ChatInputDocument::readPictureFile(local, limit);
        mtc::platform::MainQueue::async([self, file = std::move(file), fileName, position, chatKey] {
          // Runs on the main thread, where the page is looked at again for the first time: it may
          // have been destroyed, or may show another conversation, and then the picture is dropped
          // silently.
          if (self == nullptr || self->openChatKeyForInput() != chatKey) return;
          self->insertReadPicture(file, fileName, position);
        });
      });
  return true;
}

void ChatViewController::insertReadPicture(const ChatInputPictureFile& file, const QString& fileName, int position) {
  if (file.result != ChatInputPictureFile::Result::kOk) {
    showPictureFileRefusal(static_cast<int>(file.result));
    return;
  }
  // Asked a second time because the input may have stopped accepting edits while the file was
  // being decoded.
  if (!chatInputAcceptsEdits()) return;
  chatLog(QStringLiteral("imageData=%1").arg(file.size));
  QTextDocument* document = chatTextView->document();
  if (position < 0) {
    ChatInputDocument::appendPicture(document, file.image, fileName, inputPictureHeight());
  } else {
    QTextCursor cursor(document);
    // The position was chosen before the decoding, and the text may have become shorter since.
    // characterCount() includes the closing paragraph mark, so "hello" counts 6 and its last
    // cursor position is 5; a position of 9 is brought back to 5.
    cursor.setPosition(std::clamp(position, 0, std::max(0, document->characterCount() - 1)));
    ChatInputDocument::insertPicture(cursor, file.image, fileName, inputPictureHeight());
  }
  enableSendButtonsAfterInsertion();
}

void ChatViewController::enableSendButtonsAfterInsertion() {
  if (!sendButton->isEnabled()) {
    sendButton->setEnabled(true);
    sendChooseButton->setEnabled(true);
  }
}

// Takes the result of a screenshot. With a decoded image only the file's existence and size are
// checked, and the picture is inserted at once without a background read; with a null image the
// path goes the same way as a chosen file.
void ChatViewController::inputImage(const QImage& image, const QString& imagePath) {
  chatLog(QStringLiteral("inputImage:whenScreenCaptureCompletedWithImagePath:%1").arg(imagePath));
  if (!chatInputAcceptsEdits()) return;
  // The file's size decides; the picture comes decoded from the tool (the
  // file is decoded only when it does not).
  if (image.isNull()) {
    addPictureFileToInput(imagePath, imagePath, -1);
    return;
  }
  const QString local = ChatInputDocument::localPathOf(imagePath);
  const QFileInfo info(local);
  // The file has to exist even though the pixels are already here: its size is what the limit is
  // applied to, and its path becomes the picture's file name.
  if (local.isEmpty() || !info.isFile()) {
    showPictureFileRefusal(static_cast<int>(ChatInputPictureFile::Result::kUnreadable));
    return;
  }
  if (info.size() > pictureSizeLimit()) {
    showPictureFileRefusal(static_cast<int>(ChatInputPictureFile::Result::kTooLarge));
    return;
  }
  chatLog(QStringLiteral("imageData=%1").arg(info.size()));
  ChatInputDocument::appendPicture(chatTextView->document(), image, imagePath, inputPictureHeight());
  enableSendButtonsAfterInsertion();
}

void ChatViewController::photoButtonClicked() {
  chatLog(QStringLiteral("photoButtonClicked"));
  const QPointer<ChatViewController> self(this);
  // The panel answers later, possibly after the page is gone, hence the guarded pointer. No value
  // means the user cancelled; a chosen path is appended at the end of the input.
  ChatPictureOpenPanel::open(this, [self](std::optional<QString> path) {
    if (self == nullptr) return;
    if (!path) {
      chatLog(QStringLiteral("Click cancle"));
      return;
    }
    self->addPictureFileToInput(*path, *path, -1);
  });
}

// ---- the screenshot and its option

void ChatViewController::screenCaptureButtonClicked() {
  chatLog(QStringLiteral("screenCaptureButtonClicked"));
  setShotExcludeWindowView->hide();
  if (chatButtonTipWindowController != nullptr) chatButtonTipWindowController->hide();
  screenCaptureDropdownButton->setChecked(false);
  const QPointer<ChatViewController> self(this);
  // The popups are hidden first and the capture starts from a timer, so control returns to the
  // event loop in between and the hiding can take effect on screen.
  uitimer::after(100, this, [self] {
    if (self == nullptr) return;
    // The tool may read the number after this call: it stays in the page.
    self->screenCaptureExcludeWindowNumber = static_cast<uint32_t>(self->window()->winId());
    if (self->screenCaptureViewController == nullptr) {
      self->screenCaptureViewController = OrbViewController::shareInstance<NDScreenCaptureViewController>();
    }
    // A null pointer means that no window is excluded; with the option on, the tool gets the
    // address of the page's own field.
    self->screenCaptureViewController->startScreenCaptureWithExcludeWindow(
        self->isExcludeWindowShot ? &self->screenCaptureExcludeWindowNumber : nullptr,
        [self](const QImage& image, const QString& imagePath) {
          if (self == nullptr) return;
          self->inputImage(image, imagePath);
        });
  });
}

void ChatViewController::updateSetShotExcludeWindowButtonImage() {
  const QPixmap image =
      isExcludeWindowShot ? chatImage(QStringLiteral("已勾选框")) : chatImage(QStringLiteral("未勾选框"));
  setShotExcludeWindowButton->setIcon(QIcon(image));
  setShotExcludeWindowButton->setProperty(
      "checkImageName", isExcludeWindowShot ? QStringLiteral("已勾选框") : QStringLiteral("未勾选框"));
}

void ChatViewController::screenCaptureDropdownButtonClicked() {
  chatLog(QStringLiteral("screenCaptureDropdownButtonClicked"));
  // A checkable button has already toggled when its click arrives, so checked means "open now".
  if (screenCaptureDropdownButton->isChecked()) {
    setShotExcludeWindowView->show();
    chatSetShotExcludeWindowController->setContentView(setShotExcludeWindowView);
    // The lower-left corner 32 points below the button's lower-left corner.
    const QPoint buttonBottomLeft = screenCaptureButton->mapToGlobal(QPoint(0, screenCaptureButton->height()));
    // With the button's lower edge at 500 the frame starts at 500 + 32 - 29 = 503 and, being 29
    // high, ends at 532, which is 32 below the button.
    const QRect frame(buttonBottomLeft.x(), buttonBottomLeft.y() + 32 - 29, 164, 29);
    chatSetShotExcludeWindowController->setGeometry(frame);
    chatSetShotExcludeWindowController->show();
    chatSetShotExcludeWindowController->raise();
  } else {
    setShotExcludeWindowView->hide();
    chatSetShotExcludeWindowController->hide();
  }
  updateSetShotExcludeWindowButtonImage();
}

void ChatViewController::setExcludeWindowButtonClicked() {
  chatLog(QStringLiteral("%1 setExcludeWindowButtonClicked").arg(className()));
  // The flag flips first, because both the check image and the saved setting are taken from it.
  // The popup then closes and its dropdown button is unchecked to match.
  isExcludeWindowShot = !isExcludeWindowShot;
  updateSetShotExcludeWindowButtonImage();
  chatviewsend_local::writeChatPersonalFlag("ExcludeWindowShot", isExcludeWindowShot);
  setShotExcludeWindowView->hide();
  screenCaptureDropdownButton->setChecked(false);
  chatSetShotExcludeWindowController->hide();
}

// ---- the send key

int ChatViewController::sendChooseWindowRightInset() const {
  // An open history decides alone, whatever the chat type; the type matters only while it is
  // closed.
  if (historyButton->isChecked()) return 336;
  return chatModel_->chatType() == 2 ? 206 : 56;
}

void ChatViewController::sendChooseButtonClicked() {
  chatLog(QStringLiteral("sendChooseButtonClicked"));
  if (!sendChooseButton->isChecked()) {
    chatEnterSendWindowController->hide();
    return;
  }
  sendChooseView->show();
  chatEnterSendWindowController->setContentView(sendChooseView);
  // Against the main window's frame: K left of its right edge; the
  // window's bottom 60 below the main window's bottom edge.
  const QRect main = window()->frameGeometry();
  // For a main window whose right edge is at 1100 and bottom edge at 900, an inset of 56 gives x =
  // 1044, and y = 900 + 60 - 80 = 880. The popup is 80 high and so ends at 960.
  const int x = main.x() + main.width() - sendChooseWindowRightInset();
  const int y = main.y() + main.height() + 60 - 80;
  chatEnterSendWindowController->setGeometry(QRect(x, y, 192, 80));
  chatEnterSendWindowController->show();
  chatEnterSendWindowController->raise();
  // Painted from isCommandEnter at each opening, so the popup shows the current choice even if it
  // was set elsewhere.
  chatviewsend_local::paintChoice(cmdEnterSendButton, isCommandEnter);
  chatviewsend_local::paintChoice(enterSendButton, !isCommandEnter);
}

void ChatViewController::enterSendButtonClicked() {
  chatLog(QStringLiteral("enterSendButtonClicked"));
  // Choosing the key already in force writes no setting and leaves the key monitor alone; the
  // popup closes either way.
  if (isCommandEnter) {
    chatviewsend_local::paintChoice(enterSendButton, true);
    chatviewsend_local::paintChoice(cmdEnterSendButton, false);
    isCommandEnter = false;
    chatviewsend_local::writeChatPersonalFlag("CommandEnter", false);
    commandKeyDownEventMonitor(false);
  }
  sendChooseButton->setChecked(false);
  chatEnterSendWindowController->hide();
}

void ChatViewController::cmdEnterSendButtonClicked() {
  chatLog(QStringLiteral("cmdEnterSendButtonClicked"));
  // The mirror of enterSendButtonClicked(): flag, colours, saved setting and key monitor change
  // together, so that what is shown, stored and in force agree.
  if (!isCommandEnter) {
    isCommandEnter = true;
    chatviewsend_local::paintChoice(enterSendButton, false);
    chatviewsend_local::paintChoice(cmdEnterSendButton, true);
    chatviewsend_local::writeChatPersonalFlag("CommandEnter", true);
    commandKeyDownEventMonitor(true);
  }
  sendChooseButton->setChecked(false);
  chatEnterSendWindowController->hide();
}

}  // namespace orbui
