// The chat view's input: the gate every edit passes (the send key, the
// room's right to write, the echo of the controller's own paste, the send
// buttons, the 4096-byte budget), the @-member list of a chat room, the
// keys, paste, cut and copy, and the rename field's filter.

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

#include "base/ndcontrols.h"
#include "base/ndcustomtextfield.h"
#include "chat/atmembertablecellview.h"
#include "chat/chatinputdocument.h"
#include "chat/chatsmallwindows.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace chatviewinput_local {

constexpr char kInputFull[] = "内容已达到上限，请重新输入";
constexpr char kEveryone[] = "所有人";
constexpr char kEveryoneRow[] = "@所有人";
constexpr int kAtMemberViewWidth = 200;

bool isPictureSuffix(const QString& s) {
  // The match is case-sensitive and looks at the end of the URL string: "a.png" is a picture,
  // "a.PNG" is not.
  return s.endsWith(QLatin1String(".png")) || s.endsWith(QLatin1String(".jpg")) || s.endsWith(QLatin1String(".bmp")) ||
         s.endsWith(QLatin1String(".gif"));
}

// The first local file URL the pasteboard offers ("" when its first item is
// no local file).
QString firstFileUrlString(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return QString();
  const QList<QUrl> urls = data->urls();
  // Only the first URL counts; a local file further down the list is not looked for.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return QString();
  return urls.first().toString();
}

QString memberName(const orb::MemberDetailDataPtr& member) {
  if (member == nullptr) return QString();
  const std::shared_ptr<orb::ContactData> contact = member->contactData();
  if (contact == nullptr) return QString();
  return QString::fromStdString(contact->name.value_or(std::string()));
}

// The rename field's filter of the text before the caret.
QString filterChatroomName(const QString& text) {
  const std::string utf8 = text.toStdString();
  // A text that passes as a whole loses at most its emoji. Otherwise it is tested unit by unit and
  // keeps the units that pass alone, so one bad character does not discard the rest.
  if (orb::NDVerifyUtil::isMeetingNameString(utf8)) {
    if (orb::NDVerifyUtil::stringContainsEmoji(utf8)) {
      return QString::fromStdString(orb::NDVerifyUtil::filterEmoji(utf8));
    }
    return text;
  }
  QString kept;
  for (QChar unit : text) {
    // Half of a surrogate pair is no character and can't be tested by itself, so characters
    // outside the basic plane are dropped on this path.
    if (unit.isSurrogate()) continue;
    if (orb::NDVerifyUtil::isMeetingNameString(QString(unit).toStdString())) kept += unit;
  }
  return kept;
}

// The input's keys go to the @-member list while it shows; the release of
// a key the list took is the list's too (a Return released would send).
class AtMemberListKeys : public QObject {
 public:
  // The input is the parent, so this filter lives exactly as long as the input and needs no other
  // owner.
  AtMemberListKeys(QObject* input, std::function<bool(QKeyEvent*)> key) : QObject(input), key_(std::move(key)) {
    input->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        // A key that the callback declines goes on to the input as usual, and its release is then
        // not held back either.
        if (!key_(static_cast<QKeyEvent*>(event))) return false;
        taken_ = static_cast<QKeyEvent*>(event)->key();
        return true;
      case QEvent::KeyRelease:
        if (taken_ == 0 || static_cast<QKeyEvent*>(event)->key() != taken_) return false;
        // An auto-repeat release is consumed but does not clear taken_, because the key is still
        // down; the real release comes later and must be consumed too.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) taken_ = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  std::function<bool(QKeyEvent*)> key_;
  // The key whose press the list consumed and whose release is still to come, or 0 for none.
  int taken_ = 0;
};

}  // namespace chatviewinput_local

// ---- set-up

void ChatViewController::setupChatInput() {
  // The callbacks hold a guarded pointer, since the input's filter could still call them after the
  // controller is gone.
  const QPointer<ChatViewController> self(this);
  chatInputEditFilter = new ChatInputEditFilter(
      chatTextView, [self](int location, int length, const QString& replacement, bool hasMarkedText) {
        return self != nullptr && self->textViewShouldChangeTextInRange(location, length, replacement, hasMarkedText);
      });
  chatInputEditFilter->setKeyUpHook([self](QKeyEvent* event) {
    if (self != nullptr) self->keyUp(event);
    // The hook reports the release as not handled, so the input still gets it after keyUp has run.
    return false;
  });
  // Without the key-down monitor (the Enter send key chosen) the paste key
  // still pastes picture files as pictures.
  chatInputEditFilter->setPasteHook([self] {
    // With a key-down monitor present the paste comes through keyDown. Pasting here as well would
    // insert the content twice.
    if (self != nullptr && self->cmdEventMonitor == nullptr) self->commandVPaste();
  });
  ChatInputDocument::applyInputFormat(chatTextView->document());

  atMemberTableModel = new AtMemberTableModel(atMemberTableView);
  atMemberTableView->setModel(atMemberTableModel);
  atMemberTableView->setItemDelegate(new AtMemberTableCellView(atMemberTableView));
  atMemberTableView->setUniformItemSizes(true);
  atMemberTableView->setSelectionMode(QAbstractItemView::NoSelection);
  // The keyboard picks from the list from the input, which keeps the caret.
  atMemberTableView->setFocusPolicy(Qt::NoFocus);
  // Qt asks the filter installed last first, so this one sees a key before filters already on the
  // input do. That keeps Return from sending while the member list is showing.
  new chatviewinput_local::AtMemberListKeys(chatTextView, [self](QKeyEvent* event) {
    return self != nullptr && self->atMemberListKey(event);
  });
  atMemberTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(atMemberTableView, &QAbstractItemView::pressed, this,
          [this](const QModelIndex& index) { atMemberTableViewShouldSelectRow(index.row()); });
  atMemberView->setFixedWidth(chatviewinput_local::kAtMemberViewWidth);

  connect(sendButton, &QPushButton::clicked, this, [this] { sendButtonClicked(); });
  connect(sendChooseButton, &QPushButton::clicked, this, [this] { sendChooseButtonClicked(); });
  connect(enterSendButton, &QPushButton::clicked, this, [this] { enterSendButtonClicked(); });
  connect(cmdEnterSendButton, &QPushButton::clicked, this, [this] { cmdEnterSendButtonClicked(); });
  connect(photoButton, &QPushButton::clicked, this, [this] { photoButtonClicked(); });
  connect(screenCaptureButton, &QPushButton::clicked, this, [this] { screenCaptureButtonClicked(); });
  connect(screenCaptureDropdownButton, &QPushButton::clicked, this, [this] { screenCaptureDropdownButtonClicked(); });
  connect(setShotExcludeWindowButton, &QPushButton::clicked, this, [this] { setExcludeWindowButtonClicked(); });
  // The textEdited signal fires for the user's typing and not for setText, which fits the filter's
  // rule of leaving program-set names alone.
  connect(modifyChatroomNameTextField, &QLineEdit::textEdited, this,
          [this] { textFieldTextDidChange(modifyChatroomNameTextField); });
}

// Chat type 2 is a room, where the right to write can be missing; other chats accept edits without
// that test.
bool ChatViewController::chatInputAcceptsEdits() { return chatModel_->chatType() != 2 || multiChatIsCanSendMessage(); }

QString ChatViewController::subStringByByteWithString(const QString& text, int length) {
  return ChatInputDocument::subStringByByte(text, length);
}

// ---- the gate

bool ChatViewController::textViewShouldChangeTextInRange(int location, int length, const QString& replacement,
                                                         bool hasMarkedText) {
  // Decides about an edit before it is applied: false refuses it. The order matters, because a
  // refused line break, a read-only room and the echo of a paste must return before the mention
  // list or the send buttons are touched.
  const QString& r = replacement;
  // 1. Enter mode writes no line break (the key's release sends).
  if (r == QLatin1String("\n") && !isCommandEnter) return false;
  // 2. A room the user can no longer write to takes no change at all.
  const bool inRoom = chatModel_->chatType() == 2;
  if (inRoom && !multiChatIsCanSendMessage()) return false;
  // 3. The text view's own paste after the controller's.
  if (!commandVString.isEmpty()) {
    // The echo of a paste returns before step 5, so the send buttons are enabled here for the text
    // or picture already inserted.
    if (!r.isEmpty()) {
      sendButton->setEnabled(true);
      sendChooseButton->setEnabled(true);
    }
    // The controller has inserted this text itself; accepting the view's own paste of it would put
    // it in twice.
    if (r == commandVString) {
      commandVString.clear();
      return false;
    }
    if (isCommandVPicture) {
      isCommandVPicture = false;
      return false;
    }
  }
  QTextDocument* document = chatTextView->document();
  // This is the text before the edit; location and length refer to it, and the replacement is not
  // in it yet.
  const QString t = ChatInputDocument::plainText(document);
  // 4. The mention list.
  if (inRoom) atMemberGate(t, location, length, r, hasMarkedText);
  // 5. The send buttons and the budget.
  if (t.isEmpty()) {
    sendButton->setEnabled(false);
    sendChooseButton->setEnabled(false);
    if (!r.isEmpty()) {
      sendButton->setEnabled(true);
      sendChooseButton->setEnabled(true);
    }
  } else {
    sendButton->setEnabled(true);
    sendChooseButton->setEnabled(true);
    // Deleting the whole text, such as length 3 out of "abc", leaves nothing to send. The test is
    // needed because t still holds the old text.
    if (r.isEmpty() && length == t.size()) {
      sendButton->setEnabled(false);
      sendChooseButton->setEnabled(false);
    }
  }
  if (!r.isEmpty()) {
    // The budget holds for an empty input too (a long paste into it).
    const int bytesOfT = ChatInputDocument::utf8Length(t);
    if (bytesOfT + ChatInputDocument::utf8Length(r) > ChatInputDocument::kMaxInputBytes) {
      showChatMessage(QString::fromUtf8(chatviewinput_local::kInputFull));
      if (bytesOfT <= ChatInputDocument::kMaxInputBytes - 1) {
        // Fills up what is left. With a budget of 4096 bytes, 4090 used and a 9 byte replacement,
        // 4096 - 4090 = 6 bytes are asked for, enough for two three-byte characters.
        const QString cut = subStringByByteWithString(r, ChatInputDocument::kMaxInputBytes - bytesOfT);
        if (!cut.isEmpty()) {
          // In place: the pictures of the input stay.
          ChatInputDocument::appendText(document, cut);
          chatTextView->moveCursor(QTextCursor::End);
        }
      }
      // Refused as a whole, because the part that fits has been added above; accepting would
      // insert the full replacement as well.
      return false;
    }
  }
  // 6. Accepted (the edit takes the input's font and colour).
  return true;
}

// ---- the @-member list

void ChatViewController::atMemberGate(const QString& t, int location, int length, const QString& r,
                                      bool hasMarkedText) {
  // Typing "@" starts a new mention with the full list. The flag is cleared before the display
  // call, since the row count and names depend on isAtSearch.
  if (r == QLatin1String("@")) {
    atSearchString.clear();
    atMemberView->show();
    atMemberView->raise();
    isAtSearch = false;
    displayAtMemberTableViewWithIsSearch(false, true);
    return;
  }
  if (!t.isEmpty() && r.isEmpty()) {
    // Looks at the character in front of the deleted range. With "hi @L" and the "L" at location 4
    // deleted, position 3 holds "@", so the mention is back at its start and the full list shows.
    const QChar before = location > 0 && location <= t.size() ? t.at(location - 1) : QChar();
    if (before == QLatin1Char('@')) {
      atSearchString.clear();
      isAtSearch = false;
      atMemberView->show();
      atMemberView->raise();
      displayAtMemberTableViewWithIsSearch(false, true);
    } else if (atSearchString.size() > length) {
      // A search of "Lim" losing one character becomes "Li" and is run again; the string has to
      // follow the input, as the chosen name later replaces "@" plus this string.
      atSearchString.chop(length);
      chatModel_->searchAtMembersWithSearchString(atSearchString.toStdString());
      if (!chatModel_->searchAtMembersArray().empty()) {
        isAtSearch = true;
        atMemberView->show();
        atMemberView->raise();
        displayAtMemberTableViewWithIsSearch(true, false);
      }
    } else if (atSearchString.isEmpty() || atSearchString.size() == length) {
      // The search text is gone and no "@" stands before the caret, so the mention is over and its
      // state is reset.
      atSearchString.clear();
      isAtSearch = false;
      atMemberView->hide();
      selectAtMemberRow = kNoRow;
      setAtMemberHighlight(kNoRow);
    }
    return;
  }
  // The first character typed while the full list is open turns the list into a search.
  if (atMemberView->isVisibleTo(chatView) && atSearchString.isEmpty()) isAtSearch = true;
  if (isAtSearch) {
    if (hasMarkedText && location + length >= r.size()) {
      // With marked text the replacement takes the place of the search string instead of being
      // added to it, so text still being composed is not counted twice.
      atSearchString = r;
    } else {
      atSearchString += r;
    }
    chatModel_->searchAtMembersWithSearchString(atSearchString.toStdString());
    if (!chatModel_->searchAtMembersArray().empty()) {
      atMemberView->show();
      atMemberView->raise();
      displayAtMemberTableViewWithIsSearch(true, false);
    } else {
      // Only the list is hidden. The flag and the search string stay, so further typing goes on
      // extending the string and the list returns when a search finds someone.
      atMemberView->hide();
      selectAtMemberRow = kNoRow;
      setAtMemberHighlight(kNoRow);
    }
  }
}

int ChatViewController::numberOfAtMemberRows() const {
  if (isAtSearch) return static_cast<int>(chatModel_->searchAtMembersArray().size());
  const auto members = chatModel_->atMembersInformationArray();
  // The extra row is the "@所有人" entry, which is there even when the room has no member list.
  // Search results have no such row.
  return static_cast<int>(members ? members->size() : 0) + 1;
}

QString ChatViewController::atMemberRowName(int row) const {
  if (row < 0) return QString();
  if (isAtSearch) {
    const auto results = chatModel_->searchAtMembersArray();
    return row < static_cast<int>(results.size()) ? chatviewinput_local::memberName(results[row]) : QString();
  }
  if (row == 0) return QString::fromUtf8(chatviewinput_local::kEveryoneRow);
  const auto members = chatModel_->atMembersInformationArray();
  if (!members || row - 1 >= static_cast<int>(members->size())) return QString();
  // Row 0 is the entry for everyone, so members are shifted by one: row 2 is member 1.
  return chatviewinput_local::memberName((*members)[row - 1]);
}

// Sizes, places and fills the list. The isSearch argument chooses the height while the rows come
// from isAtSearch, so callers must set the flag to the same value first.
void ChatViewController::displayAtMemberTableViewWithIsSearch(bool isSearch, bool isStart) {
  // Height: up to four whole rows, longer lists scroll.
  if (isSearch) {
    const int n = static_cast<int>(chatModel_->searchAtMembersArray().size());
    // A row is 32 points high with 16 points around the list: four results take 32 * 4 + 16 = 144.
    // From five on the height stays at 178.
    atMemberViewHeightConstraint = n < 5 ? 32 * n + 16 : 178;
  } else {
    const auto members = chatModel_->atMembersInformationArray();
    const int n = static_cast<int>(members ? members->size() : 0);
    // The 48 includes the row for everyone: 32 + 16. Three members therefore give 32 * 3 + 48 =
    // 144, the same as four search results.
    atMemberViewHeightConstraint = n < 4 ? 32 * n + 48 : 178;
  }
  // The position is worked out only when a mention starts, so the list keeps its left edge and
  // bottom line while the search narrows it.
  if (isStart) {
    QTextDocument* document = chatTextView->document();
    const QString t = ChatInputDocument::plainText(document);
    int x = 0;
    if (!t.isEmpty()) {
      const int last = static_cast<int>(t.size()) - 1;
      x = glyphXInLine(last);
      if (t.size() >= 2 && t.at(last - 1) == QLatin1Char('@')) x = glyphXInLine(last - 1) - x;
    }
    atMemberViewLeadingConstraint = 32 + x;
    const int usedHeight = static_cast<int>(document->documentLayout()->documentSize().height());
    // The bottom distance shrinks as the text fills the input. An input 100 high with 20 used
    // gives 100 + 56 - 20 + 13 = 149.
    atMemberViewBottomConstraint = chatTextView->height() + 56 - usedHeight + 13;
  }
  layoutAtMemberView();
  QStringList names;
  const int rows = numberOfAtMemberRows();
  names.reserve(rows);
  for (int row = 0; row < rows; ++row) names.push_back(atMemberRowName(row));
  atMemberTableModel->setNames(names);
  // Marked after setNames, so that the row number refers to the new names.
  if (selectAtMemberRow != kNoRow) atMemberTableModel->setHighlightedRow(static_cast<int>(selectAtMemberRow));
  if (rows > 0) atMemberTableView->scrollTo(atMemberTableModel->index(0), QAbstractItemView::PositionAtTop);
}

// Gives a character's x within its line, or 0 when the position has no block or line. The block's
// rectangle is asked for first because that makes Qt lay the block out; a layout without lines
// would give 0.
int ChatViewController::glyphXInLine(int position) const {
  QTextDocument* document = chatTextView->document();
  const QTextBlock block = document->findBlock(position);
  if (!block.isValid()) return 0;
  (void)document->documentLayout()->blockBoundingRect(block);  // laid out
  QTextLayout* layout = block.layout();
  if (layout == nullptr) return 0;
  // Text positions count from the start of the document, but a QTextLayout counts from the start
  // of its own block.
  const int inBlock = position - block.position();
  const QTextLine line = layout->lineForTextPosition(inBlock);
  if (!line.isValid()) return 0;
  return static_cast<int>(line.cursorToX(inBlock));
}

void ChatViewController::layoutAtMemberView() {
  atMemberView->setFixedHeight(std::max(0, atMemberViewHeightConstraint));
  // Measured up from the bottom edge: with a view 600 high, a bottom distance of 149 and a list
  // 144 high, y is 600 - 149 - 144 = 307. A shorter list thus moves down and keeps its lower edge.
  const int y = chatView->height() - atMemberViewBottomConstraint - atMemberViewHeightConstraint;
  atMemberView->move(atMemberViewLeadingConstraint, y);
}

void ChatViewController::setAtMemberHighlight(int64_t row) {
  if (atMemberTableModel == nullptr) return;
  // The controller's mark for no row is an ordinary number, 999, so it is turned into the model's
  // own mark here.
  atMemberTableModel->setHighlightedRow(row == kNoRow ? AtMemberTableModel::kNoHighlight : static_cast<int>(row));
}

bool ChatViewController::atMemberListKey(QKeyEvent* event) {
  // Asked relative to chatView, so the answer depends on the list's own state and not on whether
  // the window is showing.
  if (atMemberView == nullptr || atMemberTableModel == nullptr || !atMemberView->isVisibleTo(chatView)) return false;
  // The keypad modifier is let through because the keypad's Enter and arrows carry it.
  // Combinations with Ctrl, Shift or Alt stay with the input.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  const int rows = numberOfAtMemberRows();
  const int row = atMemberTableModel->highlightedRow();
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
      if (rows <= 0) return true;
      // With no row marked, Down starts at the first row and Up at the last. After that the mark
      // stops at the ends: with five rows, Down on row 4 stays on 4.
      const int to = row < 0 ? (event->key() == Qt::Key_Down ? 0 : rows - 1)
                             : std::clamp(row + (event->key() == Qt::Key_Down ? 1 : -1), 0, rows - 1);
      selectAtMemberRow = to;
      setAtMemberHighlight(to);
      atMemberTableView->scrollTo(atMemberTableModel->index(to));
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // No row marked yet: the first.
      if (rows > 0) atMemberTableViewShouldSelectRow(row >= 0 && row < rows ? row : 0);
      // Consumed even when the list is empty. AtMemberListKeys then holds back the release too, so
      // this Return does not reach keyUp and send the message.
      return true;
    case Qt::Key_Escape:
      atMemberView->hide();
      atSearchString.clear();
      isAtSearch = false;
      selectAtMemberRow = kNoRow;
      setAtMemberHighlight(kNoRow);
      return true;
    default:
      return false;
  }
}

bool ChatViewController::atMemberTableViewShouldSelectRow(int row) {
  // Without a visible list there is no mention to complete, and a late call must not alter the
  // input.
  if (!atMemberView->isVisibleTo(chatView)) return false;
  chatLog(QStringLiteral("%1 atMemberTableView shouldSelectRow:%2").arg(className()).arg(row));
  selectAtMemberRow = row;
  setAtMemberHighlight(row);
  QTextDocument* document = chatTextView->document();
  if (isAtSearch) {
    const auto results = chatModel_->searchAtMembersArray();
    if (row >= 0 && row < static_cast<int>(results.size())) {
      // The name is read before the search state is cleared below. The typed "@Li" is then
      // replaced by "@" and the full name.
      const QString name = chatviewinput_local::memberName(results[row]);
      // In place: pictures and the rest of the input stay.
      ChatInputDocument::replaceAll(document, QLatin1Char('@') + atSearchString, QLatin1Char('@') + name);
      atSearchString.clear();
      isAtSearch = false;
      atMemberView->hide();
      selectAtMemberRow = kNoRow;
      setAtMemberHighlight(kNoRow);
      chatTextView->moveCursor(QTextCursor::End);
      chatTextViewBecomeFirstResponder();
    }
  } else {
    const auto members = chatModel_->atMembersInformationArray();
    const int count = static_cast<int>(members ? members->size() : 0);
    if (row >= 0 && row <= count) {
      const QString text = row == 0 ? QString::fromUtf8(chatviewinput_local::kEveryone)
                                    : chatviewinput_local::memberName((*members)[row - 1]);
      // The "@" is already in the input, so only the name is added; for row 0 that is the text for
      // everyone, without the sign used in the list.
      ChatInputDocument::appendText(document, text);
      chatTextView->moveCursor(QTextCursor::End);
      chatTextViewBecomeFirstResponder();
      atMemberView->hide();
    }
  }
  return true;
}

// ---- the keys

void ChatViewController::keyUp(QKeyEvent* event) {
  // Auto-repeat releases are ignored, since a held Return would otherwise send again and again.
  if (event == nullptr || event->isAutoRepeat() || chatTextView == nullptr || sendChooseButton == nullptr ||
      setShotExcludeWindowView == nullptr || screenCaptureDropdownButton == nullptr) {
    return;
  }
  const int key = event->key();
  // In Enter mode the message is sent on release, matching the gate, which refuses the line break
  // of the press. During a rename Return belongs to the name field.
  if (!isCommandEnter && !isModifyChatroomName && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    sendButtonClicked();
  }
  // Any key release closes the send-key menu and the screenshot menu. Their buttons are unchecked
  // with them, so that the buttons do not look pressed with no menu open.
  if (chatEnterSendWindowController != nullptr && chatEnterSendWindowController->isVisible()) {
    sendChooseButton->setChecked(false);
    chatEnterSendWindowController->hide();
  }
  if (setShotExcludeWindowView->isVisible()) {
    screenCaptureDropdownButton->setChecked(false);
    setShotExcludeWindowView->hide();
    if (chatSetShotExcludeWindowController != nullptr) chatSetShotExcludeWindowController->hide();
  }
}

void ChatViewController::keyDown(QKeyEvent* event) {
  if (event == nullptr || chatTextView == nullptr || !chatModel_) return;
  // Ctrl stands for the Command key.
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (!(mods & Qt::ControlModifier)) return;
  const int key = event->key();
  // When Ctrl+Enter is the send key the message goes out here, on the press; plain Return then
  // writes a line break.
  if (isCommandEnter && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    sendButtonClicked();
    return;
  }
  // Ctrl+V counts only while the input has its window's focus, so a paste into the rename field
  // stays with that field. Combinations with Shift or Alt are left out as well.
  if (key == Qt::Key_V && !(mods & (Qt::ShiftModifier | Qt::AltModifier)) &&
      chatTextView->window()->focusWidget() == chatTextView) {
    commandVPaste();
  }
}

// ---- paste, cut and copy

void ChatViewController::insertTextAtCaret(const QString& text, int position) {
  QTextDocument* document = chatTextView->document();
  // A QTextDocument counts its final paragraph mark as a character, so the last valid position is
  // characterCount() - 1; in an empty document that is 0.
  const int at = std::clamp(position, 0, std::max(0, document->characterCount() - 1));
  ChatInputDocument::insertText(document, at, text);
  QTextCursor caret(document);
  // Clamped again after the insertion, because the document may have grown by a different number
  // of characters than the text has.
  caret.setPosition(std::min(at + static_cast<int>(text.size()), std::max(0, document->characterCount() - 1)));
  chatTextView->setTextCursor(caret);
}

void ChatViewController::insertPastedText(const QString& text, bool cutWhenFull) {
  QTextDocument* document = chatTextView->document();
  const int bytesOfT = ChatInputDocument::utf8Length(ChatInputDocument::plainText(document));
  const int at = chatTextView->textCursor().selectionStart();
  // Reaching the limit exactly is allowed: "less than the maximum plus 1" means at most the
  // maximum.
  if (bytesOfT + ChatInputDocument::utf8Length(text) < ChatInputDocument::kMaxInputBytes + 1) {
    insertTextAtCaret(text, at);
    return;
  }
  showChatMessage(QString::fromUtf8(chatviewinput_local::kInputFull));
  if (cutWhenFull && bytesOfT < ChatInputDocument::kMaxInputBytes) {
    // Only the bytes still free are asked for, and an empty piece is not inserted, so the caret
    // stays where it is when nothing fits.
    const QString cut = subStringByByteWithString(text, ChatInputDocument::kMaxInputBytes - bytesOfT);
    if (!cut.isEmpty()) insertTextAtCaret(cut, at);
  }
}

void ChatViewController::commandVPaste() {
  chatLog(QStringLiteral("Command+v"));
  if (!chatInputAcceptsEdits()) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return;
  const QString fileUrl = chatviewinput_local::firstFileUrlString(data);
  // A file goes before text, because a copied file often offers its name or path as text too, and
  // the picture itself is wanted.
  if (!fileUrl.isEmpty()) {
    // Only the picture suffixes, as written; another file is the text
    // view's own paste.
    if (!chatviewinput_local::isPictureSuffix(fileUrl)) return;
    // The text view's own paste of this keystroke is refused once (when it
    // would insert anything at all: else no edit follows to refuse).
    commandVString = ChatInputEditFilter::ownPasteReplacement();
    isCommandVPicture = !commandVString.isEmpty();
    addPictureFileToInput(fileUrl, fileUrl, chatTextView->textCursor().selectionStart());
    return;
  }
  if (data->hasText()) {
    const QString text = ChatInputEditFilter::clipboardPlainText();
    // Remembered so that the gate recognises the text view's own paste of this keystroke and
    // refuses it.
    commandVString = text;
    insertPastedText(text, true);
  }
}

void ChatViewController::pasteChatTextView() {
  chatLog(QStringLiteral("pasteChatTextView"));
  // Inserts at the caret without the keystroke's echo, so unlike commandVPaste it leaves
  // commandVString alone and has to enable the send buttons itself. A file is tried first, then
  // text, then image data.
  if (!chatInputAcceptsEdits()) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return;
  const int at = chatTextView->textCursor().selectionStart();
  const QString fileUrl = chatviewinput_local::firstFileUrlString(data);
  if (!fileUrl.isEmpty()) {
    chatLog(QStringLiteral("fileUrl=%1").arg(fileUrl));
    if (chatviewinput_local::isPictureSuffix(fileUrl)) addPictureFileToInput(fileUrl, fileUrl, at);
    return;
  }
  if (data->hasText()) {
    const QString text = ChatInputEditFilter::clipboardPlainText();
    const int bytesBefore = ChatInputDocument::utf8Length(ChatInputDocument::plainText(chatTextView->document()));
    insertPastedText(text, true);
    // The byte counts show whether anything went in: with a full input the paste adds nothing, and
    // the buttons keep their state.
    if (ChatInputDocument::utf8Length(ChatInputDocument::plainText(chatTextView->document())) > bytesBefore) {
      enableSendButtonsAfterInsertion();
    }
    return;
  }
  if (data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // Null, empty or oversized images are dropped before they reach the document; a side equal to
    // kMaxPictureSide still passes.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 ||
        image.width() > ChatInputDocument::kMaxPictureSide || image.height() > ChatInputDocument::kMaxPictureSide) {
      return;
    }
    chatLog(QStringLiteral("imageName = %1").arg(QStringLiteral("(data)")));
    QTextCursor cursor(chatTextView->document());
    cursor.setPosition(at);
    // Image data has no file behind it, so the picture gets an empty file name and
    // cutOrCopyChatTextView will later decline to copy it.
    ChatInputDocument::insertPicture(cursor, image, QString(), inputPictureHeight());
    enableSendButtonsAfterInsertion();
  }
}

void ChatViewController::cutChatTextView() {
  chatLog(QStringLiteral("cutChatTextView"));
  cutOrCopyChatTextView(true);
}

void ChatViewController::copyChatTextView() {
  chatLog(QStringLiteral("copyChatTextView"));
  cutOrCopyChatTextView(false);
}

void ChatViewController::cutOrCopyChatTextView(bool cut) {
  QTextDocument* document = chatTextView->document();
  const QTextCursor selection = chatTextView->textCursor();
  if (!selection.hasSelection() && !isRightMousePicture) return;
  // Cutting changes the input and needs the right to write; copying stays possible in a room that
  // takes no edits.
  if (cut && !chatInputAcceptsEdits()) return;
  // A picture under the right mouse button goes before the selection, whose start may lie
  // elsewhere.
  const int at = isRightMousePicture ? static_cast<int>(rightMousePictureIndex) : selection.selectionStart();
  if (ChatInputDocument::isPictureAt(document, at)) {
    const QString name = ChatInputDocument::pictureFileNameAt(document, at);
    if (name.isEmpty()) return;  // a picture without file name is not copied
    // The picture is read off the main thread; the pasteboard gets its
    // data and its file name together.
    const QUrl url = name.startsWith(QLatin1String("file://")) ? QUrl(name) : QUrl::fromLocalFile(name);
    // The task captures the name and the URL by value and does not touch the document, so the
    // picture can be removed from the input before the read ends.
    mtc::platform::DispatchQueue::concurrent("orbui.chat.input")->async([name, url] {
      const ChatInputPictureFile file = ChatInputDocument::readPictureFile(name, ChatInputDocument::kP2pPictureLimit);
      // Qt's clipboard may be used from the main thread only, so the result goes back there. If
      // the read fails, the file's URL is still put on the clipboard without image data.
      mtc::platform::MainQueue::async([file, url] {
        auto* data = new QMimeData();
        if (file.result == ChatInputPictureFile::Result::kOk) data->setImageData(file.image);
        data->setUrls({url});
        // The clipboard takes ownership of the data object.
        QGuiApplication::clipboard()->setMimeData(data);
      });
    });
    if (cut) {
      QTextCursor remove(document);
      if (isRightMousePicture) {
        remove.setPosition(at);
        // A picture takes up one character in the document, so the range from at to at + 1 removes
        // just that picture.
        remove.setPosition(at + 1, QTextCursor::KeepAnchor);
      } else {
        remove.setPosition(selection.selectionStart());
        remove.setPosition(selection.selectionEnd(), QTextCursor::KeepAnchor);
      }
      remove.removeSelectedText();
    }
    return;
  }
  if (!selection.hasSelection()) return;
  QString text = selection.selection().toPlainText();
  // Pictures inside the selection appear in its plain text as object replacement characters, which
  // mean nothing in other programs.
  text.remove(QChar(QChar::ObjectReplacementCharacter));
  QGuiApplication::clipboard()->setText(text);
  if (cut) {
    QTextCursor remove(document);
    remove.setPosition(selection.selectionStart());
    remove.setPosition(selection.selectionEnd(), QTextCursor::KeepAnchor);
    remove.removeSelectedText();
  }
}

// ---- the rename field

void ChatViewController::textFieldTextDidChange(QObject* sender) {
  if (sender == nullptr || sender != modifyChatroomNameTextField) return;
  // The user's edits only (a text the program sets is not filtered).
  if (!modifyChatroomNameTextField->isModified()) return;
  // The filter goes along as a function, so that the character rule and the maximum length of 42
  // are applied in one call.
  NDCustomTextField::verifyTextWithMaxLength(modifyChatroomNameTextField, 42, &chatviewinput_local::filterChatroomName);
}

}  // namespace orbui
