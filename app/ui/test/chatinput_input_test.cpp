// Editing the chat view's input: the 4096-byte budget (the 4090 + 12 paste,
// the full input), pictures that stay through the limit's cut and a
// member's choice, the @-member list (heights, search, "@所有人"), a room
// the user can no longer write to, paste, cut and copy, the rename field.

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

#include "chat/atmembertablecellview.h"
#include "chatinput_fixture.h"

namespace chatinputtest {

using orbui::ChatInputDocument;

class ChatinputEditTest : public ChatInputViewTest {
 protected:
  void SetClipboardText(const QString& text, const QString& html = QString()) {
    auto* data = new QMimeData();
    data->setText(text);
    if (!html.isEmpty()) data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  void TypeAt() { Type(QStringLiteral("@")); }
};

// 4090 bytes in the input (a picture first: 3 of them), four CJK
// characters (12 bytes) pasted: the notice, the first two go in (4096),
// the picture stays. Through the controller's Ctrl+V and through the gate
// (an input method's commit of the same text: the cut goes to the end).
TEST_F(ChatinputEditTest, TheByteBudgetCutsAPaste) {
  for (const bool controllersPaste : {true, false}) {
    SCOPED_TRACE(controllersPaste ? "Ctrl+V" : "the gate");
    OpenBob();
    dismissToast();
    const QString picture = PictureFile("kept.png");
    AppendPicture(picture);
    ChatInputDocument::appendText(input(), QString(4087, QLatin1Char('a')));
    page->chatTextView->moveCursor(QTextCursor::End);
    ASSERT_EQ(ChatInputDocument::utf8Length(inputText()), 4090);
    if (controllersPaste) {
      SetClipboardText(QStringLiteral("一二三四"));
      Key(Qt::Key_V, Qt::ControlModifier);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QStringLiteral("一二三四"));
      QApplication::sendEvent(page->chatTextView, &commit);
      drain();
    }
    EXPECT_EQ(toast(), QStringLiteral("内容已达到上限，请重新输入"));
    EXPECT_EQ(ChatInputDocument::utf8Length(inputText()), 4096);
    EXPECT_TRUE(inputText().endsWith(QStringLiteral("a一二")));
    EXPECT_EQ(ChatInputDocument::pictureFileNameAt(input(), 0), picture);

    // Full: a typed character is refused with the notice.
    dismissToast();
    Type(QStringLiteral("b"));
    EXPECT_EQ(ChatInputDocument::utf8Length(inputText()), 4096);
    EXPECT_EQ(toast(), QStringLiteral("内容已达到上限，请重新输入"));
    page->chatTextView->clear();
  }
}

TEST_F(ChatinputEditTest, CtrlVPastesTextOnceInTheInputsLook) {
  OpenBob();
  Type(QStringLiteral("x"));
  SetClipboardText(QStringLiteral("pasted"), QStringLiteral("<b style='color:red'>pasted</b>"));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(inputText(), QStringLiteral("xpasted"));
  EXPECT_TRUE(page->commandVString.isEmpty());  // the echo was refused once
  QTextCursor probe(input());
  probe.setPosition(4);
  EXPECT_EQ(probe.charFormat().foreground().color(), QColor(51, 51, 51));
  EXPECT_FALSE(probe.charFormat().font().bold());
  // The next edit goes through.
  Type(QStringLiteral("y"));
  EXPECT_EQ(inputText(), QStringLiteral("xpastedy"));
}

TEST_F(ChatinputEditTest, CtrlVOfAPictureFile) {
  OpenBob();
  const QString lower = PictureFile("shot.png");
  const QString upper = PictureFile("shot.PNG");
  struct Case {
    QString path;
    bool monitor;  // the key-down monitor in (off: the Enter send key chosen)
    bool inserted;
  };
  for (const Case& c : {Case{lower, true, true}, Case{upper, true, false}, Case{lower, false, true}}) {
    SCOPED_TRACE(c.path.toStdString() + (c.monitor ? "" : ", without the monitor"));
    page->commandKeyDownEventMonitor(c.monitor);
    auto* data = new QMimeData();
    data->setUrls({QUrl::fromLocalFile(c.path)});
    QGuiApplication::clipboard()->setMimeData(data);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), c.inserted ? 1 : 0);
    if (c.inserted) {
      EXPECT_EQ(ChatInputDocument::pictureFileNameAt(input(), 0), QUrl::fromLocalFile(c.path).toString());
      EXPECT_TRUE(page->sendButton->isEnabled());
      // The next keystroke is the user's own: it goes in.
      page->chatTextView->moveCursor(QTextCursor::End);
      Type(QStringLiteral("a"));
      EXPECT_EQ(inputText(), QStringLiteral("\uFFFCa"));
    }
    page->chatTextView->clear();
  }
  page->commandKeyDownEventMonitor(true);
}

// A picture copied from the input and pasted back: one picture, not a
// second one from the picture data beside the file.
TEST_F(ChatinputEditTest, APictureCopiedAndPastedComesOnce) {
  OpenBob();
  const QString path = PictureFile("again.png");
  AppendPicture(path);
  page->isRightMousePicture = true;
  page->rightMousePictureIndex = 0;
  page->copyChatTextView();
  drain();
  page->isRightMousePicture = false;
  page->chatTextView->moveCursor(QTextCursor::End);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(inputText(), QStringLiteral("\uFFFC\uFFFC"));
  EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), 2);
  Type(QStringLiteral("b"));
  EXPECT_EQ(inputText(), QStringLiteral("\uFFFC\uFFFCb"));
}

TEST_F(ChatinputEditTest, CopyAndCutOfAPicture) {
  OpenBob();
  const QString path = PictureFile("copy.png", 0, Qt::green);
  ChatInputDocument::appendText(input(), QStringLiteral("ab"));
  AppendPicture(path);
  // The menu opened on the picture.
  page->isRightMousePicture = true;
  page->rightMousePictureIndex = 2;
  page->copyChatTextView();
  drain();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->hasImage());
  ASSERT_EQ(copied->urls().size(), 1);
  EXPECT_EQ(copied->urls().first().toLocalFile(), path);
  EXPECT_EQ(inputText(), QStringLiteral("ab\uFFFC"));
  page->cutChatTextView();
  drain();
  EXPECT_EQ(inputText(), QStringLiteral("ab"));

  // A picture without file name copies nothing.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTextCursor at(input());
  at.movePosition(QTextCursor::End);
  ChatInputDocument::insertPicture(at, QImage(path), QString(), 40);
  page->copyChatTextView();
  drain();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

  // Text: the selection.
  page->isRightMousePicture = false;
  QTextCursor select(input());
  select.setPosition(0);
  select.setPosition(2, QTextCursor::KeepAnchor);
  page->chatTextView->setTextCursor(select);
  page->cutChatTextView();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab"));
  EXPECT_EQ(inputText(), QStringLiteral("\uFFFC"));
}

TEST_F(ChatinputEditTest, MenuPasteOfPictureData) {
  OpenBob();
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::yellow);
  QGuiApplication::clipboard()->setImage(image);
  page->pasteChatTextView();
  EXPECT_TRUE(ChatInputDocument::containsPictures(input()));
  EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), 0);  // no file name: never sent
  EXPECT_TRUE(page->sendButton->isEnabled());
}

// ---- the @-member list

TEST_F(ChatinputEditTest, TheListsHeights) {
  struct Case {
    const char* what;
    std::vector<std::string> others;
    QString typed;  // after "@"
    bool shows;
    int height;
  };
  const std::vector<Case> cases = {
      {"3 members: 4 rows", {"a1@x", "a2@x", "a3@x"}, QString(), true, 144},
      {"4 members", {"a1@x", "a2@x", "a3@x", "a4@x"}, QString(), true, 178},
      {"4 results", {"a1@x", "a2@x", "a3@x", "a4@x"}, QStringLiteral("x"), true, 144},
      {"5 results", {"a1@x", "a2@x", "a3@x", "a4@x", "a5@x"}, QStringLiteral("x"), true, 178},
      {"no result", {"a1@x", "a2@x"}, QStringLiteral("q"), false, 0},
  };
  StoreUsers({{"a1@x", "Xa"}, {"a2@x", "Xb"}, {"a3@x", "Xc"}, {"a4@x", "Xd"}, {"a5@x", "Xe"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenRoom(c.others);
    TypeAt();
    // "@" into an empty input: the list sits 32 from the left.
    EXPECT_EQ(page->atMemberViewLeadingConstraint, 32);
    if (!c.typed.isEmpty()) Type(c.typed);
    EXPECT_EQ(page->atMemberView->isVisible(), c.shows);
    if (c.shows) {
      EXPECT_EQ(page->atMemberViewHeightConstraint, c.height);
      EXPECT_EQ(page->atMemberView->height(), c.height);
      EXPECT_EQ(page->atMemberTableView->model()->rowCount(), page->numberOfAtMemberRows());
    } else {
      EXPECT_EQ(page->selectAtMemberRow, orbui::kNoRow);
    }
    page->chatTextView->clear();
  }
}

// The list stands under the end of the text: 32 plus the last glyph's place.
TEST_F(ChatinputEditTest, TheListFollowsTheText) {
  OpenRoom({"bob@x"});
  Type(QStringLiteral("hello there "));
  TypeAt();
  ASSERT_TRUE(page->atMemberView->isVisible());
  EXPECT_GT(page->atMemberViewLeadingConstraint, 32 + 40);
  EXPECT_EQ(page->atMemberView->x(), page->atMemberViewLeadingConstraint);
  EXPECT_EQ(page->atMemberView->y() + page->atMemberView->height(),
            page->chatView->height() - page->atMemberViewBottomConstraint);
}

TEST_F(ChatinputEditTest, ChoosingEveryone) {
  OpenRoom({"bob@x", "carl@x"});
  TypeAt();
  ASSERT_TRUE(page->atMemberView->isVisible());
  EXPECT_EQ(page->atMemberTableView->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("@所有人"));
  EXPECT_EQ(page->atMemberTableView->model()->index(1, 0).data(Qt::DisplayRole).toString(), QStringLiteral("bob@x"));
  EXPECT_TRUE(page->atMemberTableViewShouldSelectRow(0));
  EXPECT_EQ(page->atMemberTableView->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
            QColor(215, 217, 218));
  EXPECT_EQ(page->atMemberTableView->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(inputText(), QStringLiteral("@所有人"));
  EXPECT_FALSE(page->atMemberView->isVisible());
  EXPECT_EQ(page->selectAtMemberRow, 0);
  // Hidden: a choice does nothing.
  EXPECT_FALSE(page->atMemberTableViewShouldSelectRow(1));
  EXPECT_EQ(inputText(), QStringLiteral("@所有人"));
}

TEST_F(ChatinputEditTest, SearchingAndChoosingKeepsThePictures) {
  StoreUsers({{"bob@x", "Bob"}, {"bill@x", "Bill"}, {"carl@x", "Carl"}});
  OpenRoom({"bob@x", "bill@x", "carl@x"});
  const QString picture = PictureFile("room.png");
  AppendPicture(picture);
  page->chatTextView->moveCursor(QTextCursor::End);
  TypeAt();
  ASSERT_TRUE(page->atMemberView->isVisible());
  EXPECT_FALSE(page->isAtSearch);
  Type(QStringLiteral("b"));
  EXPECT_TRUE(page->isAtSearch);
  EXPECT_EQ(page->atSearchString, QStringLiteral("b"));
  EXPECT_EQ(page->numberOfAtMemberRows(), 2);
  Type(QStringLiteral("o"));
  EXPECT_EQ(page->atSearchString, QStringLiteral("bo"));
  EXPECT_EQ(page->numberOfAtMemberRows(), 1);
  // Backspace: the first letter again; again: the whole list.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(page->atSearchString, QStringLiteral("b"));
  EXPECT_EQ(page->numberOfAtMemberRows(), 2);
  Key(Qt::Key_Backspace);
  EXPECT_TRUE(page->atMemberView->isVisible());
  EXPECT_FALSE(page->isAtSearch);
  EXPECT_EQ(page->numberOfAtMemberRows(), 4);
  // Search again and choose: "@bo" becomes "@Bob", the picture stays.
  Type(QStringLiteral("bo"));
  ASSERT_EQ(page->numberOfAtMemberRows(), 1);
  EXPECT_TRUE(page->atMemberTableViewShouldSelectRow(0));
  EXPECT_EQ(inputText(), QStringLiteral("\uFFFC@Bob"));
  EXPECT_EQ(ChatInputDocument::pictureFileNameAt(input(), 0), picture);
  EXPECT_FALSE(page->atMemberView->isVisible());
  EXPECT_EQ(page->selectAtMemberRow, orbui::kNoRow);
  EXPECT_TRUE(page->atSearchString.isEmpty());
}

TEST_F(ChatinputEditTest, TheListIsChosenWithTheMouse) {
  OpenRoom({"bob@x"});
  TypeAt();
  ASSERT_TRUE(page->atMemberView->isVisible());
  auto* model = static_cast<orbui::AtMemberTableModel*>(page->atMemberTableView->model());
  const QRect row1 = page->atMemberTableView->visualRect(model->index(1));
  ASSERT_EQ(row1.height(), orbui::AtMemberTableCellView::kRowHeight);
  QTest::mousePress(page->atMemberTableView->viewport(), Qt::LeftButton, Qt::NoModifier, row1.center());
  QTest::mouseRelease(page->atMemberTableView->viewport(), Qt::LeftButton, Qt::NoModifier, row1.center());
  drain();
  EXPECT_EQ(inputText(), QStringLiteral("@bob@x"));
}

// The keys while the list shows: the input keeps the caret, Down and Up
// move the list's row, Return chooses it (nothing is sent), Escape closes
// the list (the input stays as it is, the page open).
TEST_F(ChatinputEditTest, TheListIsChosenWithTheKeysWhileTheInputKeepsTheCaret) {
  OpenRoom({"bob@x", "carl@x"});
  auto* model = static_cast<orbui::AtMemberTableModel*>(page->atMemberTableView->model());
  TypeAt();
  ASSERT_TRUE(page->atMemberView->isVisible());
  Key(Qt::Key_Down);
  EXPECT_EQ(model->highlightedRow(), 0) << "Down marks no row";
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  EXPECT_EQ(model->highlightedRow(), 2);
  Key(Qt::Key_Down);
  EXPECT_EQ(model->highlightedRow(), 2) << "Down runs past the last row";
  Key(Qt::Key_Up);
  EXPECT_EQ(model->highlightedRow(), 1);
  EXPECT_EQ(QApplication::focusWidget(), page->chatTextView);
  EXPECT_EQ(inputText(), QStringLiteral("@"));
  Key(Qt::Key_Return);
  EXPECT_EQ(inputText(), QStringLiteral("@bob@x")) << "Return chooses no member";
  EXPECT_FALSE(page->atMemberView->isVisible());
  ExpectNothingPosted();
  EXPECT_EQ(QApplication::focusWidget(), page->chatTextView);

  // Escape: the list goes, the text stays.
  TypeAt();
  ASSERT_TRUE(page->atMemberView->isVisible());
  Key(Qt::Key_Down);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(page->atMemberView->isVisible()) << "Escape leaves the list up";
  EXPECT_EQ(inputText(), QStringLiteral("@bob@x@"));
  ExpectNothingPosted();
}

TEST_F(ChatinputEditTest, AtIsPlainTextInAOneToOneChat) {
  OpenBob();
  TypeAt();
  Type(QStringLiteral("bo"));
  EXPECT_FALSE(page->atMemberView->isVisible());
  EXPECT_EQ(inputText(), QStringLiteral("@bo"));
}

TEST_F(ChatinputEditTest, ARoomThatEndedTakesNoChange) {
  struct Case {
    const char* type;
    const char* jid;
    const char* notice;
  };
  const std::vector<Case> cases = {
      {"MultiDestory", "carl@x", "该群组已被解散，仅可查看消息记录"},
      {"MultiQuit", kLoginJid, "您已退出群聊，仅可查看消息记录"},
      {"MultiRemove", kLoginJid, "您被移除群组，仅可查看消息记录"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    OpenRoom({"bob@x", "carl@x"});
    ChatInputDocument::appendText(input(), QStringLiteral("draft"));
    page->chatTextView->moveCursor(QTextCursor::End);
    page->createChatroomPromptMessage(QString::fromUtf8(c.type), QString::fromUtf8(c.type), QString::fromUtf8(kRoomId),
                                      QString::fromUtf8(c.jid), false);
    drain();
    dismissToast();
    Type(QStringLiteral("x"));
    EXPECT_EQ(toast(), QString::fromUtf8(c.notice));
    dismissToast();
    Key(Qt::Key_Backspace);
    EXPECT_EQ(toast(), QString::fromUtf8(c.notice));
    EXPECT_EQ(inputText(), QStringLiteral("draft"));
    page->chatTextView->clear();
  }
  // Another member's leaving does not stop the user.
  OpenRoom({"bob@x"});
  page->createChatroomPromptMessage(QStringLiteral("bob left"), QStringLiteral("MultiQuit"), QString::fromUtf8(kRoomId),
                                    QStringLiteral("bob@x"), false);
  drain();
  Type(QStringLiteral("ok"));
  EXPECT_EQ(inputText(), QStringLiteral("ok"));
}

TEST_F(ChatinputEditTest, TheSendButtonsFollowTheInput) {
  OpenBob();
  EXPECT_FALSE(page->sendButton->isEnabled());
  Type(QStringLiteral("a"));
  EXPECT_TRUE(page->sendButton->isEnabled());
  EXPECT_TRUE(page->sendChooseButton->isEnabled());
  Key(Qt::Key_Backspace);
  EXPECT_FALSE(page->sendButton->isEnabled());
  EXPECT_FALSE(page->sendChooseButton->isEnabled());
}

TEST_F(ChatinputEditTest, TheRenameFieldsFilter) {
  auto* field = page->modifyChatroomNameTextField;
  field->show();
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("ab c#"));
  drain();
  EXPECT_EQ(field->text(), QStringLiteral("abc#"));
  // An emoji (an input method's commit) disappears too.
  QInputMethodEvent emoji;
  emoji.setCommitString(QString::fromUtf8("\xF0\x9F\x98\x80"));
  QApplication::sendEvent(field, &emoji);
  drain();
  EXPECT_EQ(field->text(), QStringLiteral("abc#"));
  // A text the program sets is left alone.
  field->setText(QStringLiteral("Beta "));
  EXPECT_EQ(field->text(), QStringLiteral("Beta "));
  field->clear();
  QTest::keyClicks(field, QString(50, QLatin1Char('n')));
  drain();
  EXPECT_EQ(field->text(), QString(42, QLatin1Char('n')));
  field->hide();
}

}  // namespace chatinputtest
