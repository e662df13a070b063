// Sending from the chat view: text and pictures leave in the order they
// stand, the three-picture cap, the picture file limits (checked before the
// file is decoded), a file that is no picture refused, the screenshot's
// picture, the send keys and their personal setting.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "base/ndfilepanel.h"
#include "chatinput_fixture.h"
#include "screenshot/ndscreencaptureviewcontroller.h"
#include "screenshot/screencapturesource.h"

namespace chatinputtest {

using orbui::ChatInputDocument;
using orbui::ChatPictureOpenPanel;

class ChatinputSendTest : public ChatInputViewTest {};

// A screen of two windows: the chat view's and one other (a number no
// window of the program has).
class ChatinputShotSource : public orbui::ScreenCaptureSource {
 public:
  explicit ChatinputShotSource(uint32_t chatWindow) : chatWindow_(chatWindow) {}
  static constexpr uint32_t kOtherWindow = 0x7f000077;
  QSize screenSize() override { return QSize(320, 200); }
  std::vector<uint32_t> onScreenWindowNumbers() override { return {chatWindow_, kOtherWindow}; }
  std::vector<orbui::ScreenWindowDescription> onScreenWindowDescriptions() override {
    return {{chatWindow_, 0, QRect(0, 0, 160, 100)}, {kOtherWindow, 0, QRect(100, 50, 200, 140)}};
  }
  QImage screenImage(const std::vector<uint32_t>&, const QRect& rect) override {
    QImage image(rect.size(), QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    return image;
  }
  QImage windowImage(uint32_t, const QRect&) override { return {}; }

 private:
  uint32_t chatWindow_;
};

// The screenshot leaves the chat view's window out only when
// "ExcludeWindowShot" is on; the tool starts 0.1 s after the click.
TEST_F(ChatinputSendTest, TheScreenshotLeavesTheWindowOutWhenAsked) {
  OpenBob();
  const auto chatWindow = static_cast<uint32_t>(page->window()->winId());
  auto* tool = orbui::OrbViewController::newInstance<orbui::NDScreenCaptureViewController>();
  tool->setScreenCaptureSource(std::make_unique<ChatinputShotSource>(chatWindow));
  page->screenCaptureViewController = tool;
  for (const bool exclude : {false, true}) {
    SCOPED_TRACE(exclude ? "excluded" : "not excluded");
    page->isExcludeWindowShot = exclude;
    page->screenCaptureDropdownButton->setChecked(true);
    page->screenCaptureButtonClicked();
    EXPECT_FALSE(page->screenCaptureDropdownButton->isChecked());
    EXPECT_FALSE(tool->isScreenCapturing());
    advance(100);
    ASSERT_TRUE(tool->isScreenCapturing());
    const std::vector<uint32_t>& windows = tool->allWindowIdArray();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), chatWindow) != windows.end(), !exclude);
    EXPECT_NE(std::find(windows.begin(), windows.end(), ChatinputShotSource::kOtherWindow), windows.end());
    tool->stopScreenCapture();
    drain();
  }
}

TEST_F(ChatinputSendTest, TextPictureTextLeaveInOrder) {
  OpenBob();
  ChatInputDocument::appendText(input(), QStringLiteral("first line\n"));
  AppendPicture(PictureFile("one.png"));
  ChatInputDocument::appendText(input(), QStringLiteral(" second "));
  page->sendButtonClicked();
  drain();
  // The texts around a picture as they stand: the line break kept.
  EXPECT_TRUE(ExpectText("first line\n"));
  EXPECT_TRUE(ExpectPicture());
  EXPECT_TRUE(ExpectText(" second "));
  ExpectNothingPosted();
  // The input empties, the mention state goes back.
  EXPECT_EQ(inputText(), QString());
  EXPECT_EQ(page->selectAtMemberRow, orbui::kNoRow);
  EXPECT_FALSE(page->isAtSearch);
  EXPECT_FALSE(page->atMemberView->isVisible());
}

TEST_F(ChatinputSendTest, WhatASendTakes) {
  struct Case {
    const char* what;
    QString text;
    int pictures;
    std::vector<std::string> texts;  // sent, in order (a picture: "<picture>")
    bool keeps;                      // the input keeps its content
  };
  const std::vector<Case> cases = {
      {"only spaces and line breaks", QStringLiteral("  \n \t\n"), 0, {}, true},
      {"a text without pictures is trimmed", QStringLiteral("  hello\n"), 0, {"hello"}, false},
      {"a picture alone", QString(), 1, {"<picture>"}, false},
      {"three pictures", QString(), 3, {"<picture>", "<picture>", "<picture>"}, false},
      {"four pictures are refused", QStringLiteral("x"), 4, {}, true},
  };
  OpenBob();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dismissToast();
    ChatInputDocument::appendText(input(), c.text);
    for (int i = 0; i < c.pictures; ++i) AppendPicture(PictureFile("p" + std::to_string(i) + ".png"));
    const QString before = inputText();
    page->sendButtonClicked();
    drain();
    for (const std::string& text : c.texts) {
      if (text == "<picture>") {
        EXPECT_TRUE(ExpectPicture());
      } else {
        EXPECT_TRUE(ExpectText(text));
      }
    }
    ExpectNothingPosted();
    EXPECT_EQ(inputText(), c.keeps ? before : QString());
    if (c.pictures == 4) {
      EXPECT_EQ(toast(), QStringLiteral("每次讨论最多只发送3个图片或自定义表情，请重新输入您的讨论内容"));
      EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), 4);
    }
    page->chatTextView->clear();
  }
}

TEST_F(ChatinputSendTest, PictureFileLimits) {
  struct Case {
    bool room;
    int64_t size;
    bool taken;
  };
  const std::vector<Case> cases = {
      {false, 16'777'216, true},
      {false, 16'777'217, false},
      {true, 4'194'304, true},
      {true, 5'000'000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size));
    if (c.room) {
      OpenRoom({"bob@x", "carl@x"});
    } else {
      OpenBob();
    }
    dismissToast();
    const QString path = PictureFile("limit.png", c.size);
    ChatPictureOpenPanel::setNextChoice(path);
    page->photoButtonClicked();
    drain();
    EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), c.taken ? 1 : 0);
    if (c.taken) {
      EXPECT_EQ(ChatInputDocument::pictureFileNameAt(input(), 0), path);
      EXPECT_TRUE(page->sendButton->isEnabled());
      EXPECT_EQ(toast(), QString());
    } else {
      EXPECT_EQ(toast(), c.room ? QStringLiteral("群组图片大小不能超过4M") : QStringLiteral("图片大小不能超过16M"));
    }
    QFile::remove(path);
  }
}

TEST_F(ChatinputSendTest, AFileThatIsNoPictureIsRefused) {
  OpenBob();
  const QString path = QString::fromStdString(Home() + "/notes.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain words, no picture");
  file.close();

  // Chosen in the panel.
  ChatPictureOpenPanel::setNextChoice(path);
  page->photoButtonClicked();
  drain();
  EXPECT_FALSE(ChatInputDocument::containsPictures(input()));
  EXPECT_EQ(toast(), QStringLiteral("无法读取该图片"));

  // Pasted with Ctrl+V: nothing inserted, neither the picture nor its name.
  dismissToast();
  auto* data = new QMimeData();
  data->setUrls({QUrl::fromLocalFile(path)});
  data->setText(path);
  QGuiApplication::clipboard()->setMimeData(data);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(inputText(), QString());
  EXPECT_EQ(toast(), QStringLiteral("无法读取该图片"));

  // A cancelled panel changes nothing.
  ChatPictureOpenPanel::setNextChoice(std::nullopt);
  page->photoButtonClicked();
  drain();
  EXPECT_EQ(inputText(), QString());
}

TEST_F(ChatinputSendTest, WithoutAChatChoiceTheFilePanelAsksForOnePicture) {
  OpenBob();
  dismissToast();
  orbui::NDFilePanel::resetSeam();
  const QString path = PictureFile("panel.png", 0);
  orbui::NDFilePanel::setNextFileName(path);
  const int chatShown = ChatPictureOpenPanel::shownCount();
  page->photoButtonClicked();
  drain();
  EXPECT_EQ(ChatPictureOpenPanel::shownCount(), chatShown + 1);
  EXPECT_EQ(orbui::NDFilePanel::shownCount(), 1);
  EXPECT_EQ(orbui::NDFilePanel::pendingAnswers(), 0);
  const std::optional<orbui::NDFilePanel::Request> asked = orbui::NDFilePanel::lastRequest();
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->kind, orbui::NDFilePanel::Kind::Open);
  EXPECT_EQ(asked->objectName, QStringLiteral("chatPictureOpenPanel"));
  EXPECT_EQ(asked->nameFilters, QStringList{QStringLiteral("(*.png *.jpg *.bmp)")});
  EXPECT_EQ(asked->directory, orbui::NDFilePanel::desktopFolder());
  EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), 1);
  EXPECT_EQ(ChatInputDocument::pictureFileNameAt(input(), 0), path);

  // A chat choice answers first: the file panel is not asked again.
  ChatPictureOpenPanel::setNextChoice(std::nullopt);
  page->photoButtonClicked();
  drain();
  EXPECT_EQ(orbui::NDFilePanel::shownCount(), 1);
  EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), 1);
  orbui::NDFilePanel::resetSeam();
  QFile::remove(path);
}

TEST_F(ChatinputSendTest, TheScreenshotsPictureJoinsTheInput) {
  OpenBob();
  ChatInputDocument::appendText(input(), QStringLiteral("look: "));
  const QString shot = PictureFile("Orb截图_1.png", 0, Qt::blue);
  page->inputImage(QImage(shot), shot);
  EXPECT_EQ(inputText(), QStringLiteral("look: \uFFFC"));
  EXPECT_EQ(ChatInputDocument::pictureFileNameAt(input(), 6), shot);
  // Scaled to the input's height.
  EXPECT_EQ(ChatInputDocument::pictureImageAt(input(), 6).height(), page->chatTextView->height());
  EXPECT_TRUE(page->sendButton->isEnabled());
  EXPECT_TRUE(page->sendChooseButton->isEnabled());

  const QString large = PictureFile("Orb截图_2.png", 16'777'217);
  page->inputImage(QImage(shot), large);
  EXPECT_EQ(ChatInputDocument::namedPictureCount(input()), 1);
  EXPECT_EQ(toast(), QStringLiteral("图片大小不能超过16M"));
}

// Enter and Ctrl+Enter, as the personal setting "CommandEnter" says.
TEST_F(ChatinputSendTest, TheSendKeys) {
  struct Case {
    bool commandEnter;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.commandEnter ? "Ctrl+Enter" : "Enter");
    WritePersonalFlag("CommandEnter", c.commandEnter);
    page->viewWillDisappear();
    page->viewDidAppear();
    OpenBob();
    ASSERT_EQ(page->isCommandEnter, c.commandEnter);
    Type(QStringLiteral("hi"));
    Key(Qt::Key_Return);
    if (!c.commandEnter) {
      // No line break; the release sent it.
      EXPECT_TRUE(ExpectText("hi"));
      EXPECT_EQ(inputText(), QString());
    } else {
      // A line break, nothing sent; Ctrl+Return and Ctrl+keypad Enter send.
      ExpectNothingPosted();
      EXPECT_EQ(inputText(), QStringLiteral("hi\n"));
      Key(Qt::Key_Return, Qt::ControlModifier);
      EXPECT_TRUE(ExpectText("hi"));
      EXPECT_EQ(inputText(), QString());
      Type(QStringLiteral("yo"));
      Key(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
      EXPECT_TRUE(ExpectText("yo"));
    }
    ExpectNothingPosted();
  }
}

TEST_F(ChatinputSendTest, EnterDoesNotSendWhileTheRoomIsRenamed) {
  OpenBob();
  page->isModifyChatroomName = true;
  Type(QStringLiteral("wait"));
  Key(Qt::Key_Return);
  ExpectNothingPosted();
  EXPECT_EQ(inputText(), QStringLiteral("wait"));
  page->isModifyChatroomName = false;
}

TEST_F(ChatinputSendTest, TheSendKeyChoiceIsStored) {
  // Without a settings file the choice holds until the view is shown again.
  QFile::remove(QString::fromStdString(
      orb::ConfigFileController::getPersonalSettingPathByAccount(orb::OrbModel::getLoginUserNiid())));
  page->viewDidAppear();
  ASSERT_FALSE(page->isCommandEnter);
  page->sendChooseButton->setEnabled(true);
  page->sendChooseButton->setChecked(true);
  page->sendChooseButtonClicked();
  page->cmdEnterSendButtonClicked();
  EXPECT_TRUE(page->isCommandEnter);
  EXPECT_FALSE(page->sendChooseButton->isChecked());
  EXPECT_EQ(PersonalFlag("CommandEnter"), std::nullopt);
  page->viewWillDisappear();
  page->viewDidAppear();
  EXPECT_FALSE(page->isCommandEnter);

  // With the file, each change is stored.
  WritePersonalFlag("ExcludeWindowShot", false);
  page->cmdEnterSendButtonClicked();
  EXPECT_EQ(PersonalFlag("CommandEnter"), true);
  page->enterSendButtonClicked();
  EXPECT_EQ(PersonalFlag("CommandEnter"), false);
  EXPECT_FALSE(page->isCommandEnter);
  page->setExcludeWindowButtonClicked();
  EXPECT_EQ(PersonalFlag("ExcludeWindowShot"), true);
  EXPECT_TRUE(page->isExcludeWindowShot);
  EXPECT_EQ(page->setShotExcludeWindowButton->property("checkImageName").toString(), QStringLiteral("已勾选框"));
}

// The send-key window: 336 left of the main window's right edge with the
// history panel open, whatever the chat; else 56 (one-to-one) or 206 (room).
TEST_F(ChatinputSendTest, TheSendKeyWindowsPlace) {
  struct Case {
    bool room;
    bool history;
    int inset;
  };
  const std::vector<Case> cases = {{false, false, 56}, {true, false, 206}, {false, true, 336}, {true, true, 336}};
  for (const Case& c : cases) {
    if (c.room) {
      OpenRoom({"bob@x"});
    } else {
      OpenBob();
    }
    page->historyButton->setChecked(c.history);
    page->sendChooseButton->setEnabled(true);
    page->sendChooseButton->setChecked(true);
    page->sendChooseButtonClicked();
    const QRect main = page->window()->frameGeometry();
    const QRect frame = page->chatEnterSendWindowController->geometry();
    EXPECT_EQ(main.x() + main.width() - frame.x(), c.inset) << c.room << c.history;
    EXPECT_EQ(frame.size(), QSize(192, 80));
    page->sendChooseButton->setChecked(false);
    page->sendChooseButtonClicked();
    EXPECT_FALSE(page->chatEnterSendWindowController->isVisible());
    page->historyButton->setChecked(false);
  }
}

// The keyboard alone: Tab leaves the input for 发送 and the space bar on it
// sends; Shift+Tab goes back up through the tool row, where Return presses
// the focused 历史记录 and sends nothing.
TEST_F(ChatinputSendTest, TheInputsButtonsTakeTheKeyboard) {
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page));
  OpenBob();
  Type(QStringLiteral("hi"));
  const auto typed = [this](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), static_cast<Qt::Key>(key), mods);
    drain();
  };
  typed(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), page->sendButton) << "Tab in the input does not reach 发送";
  EXPECT_EQ(inputText(), QStringLiteral("hi")) << "Tab went into the message";
  typed(Qt::Key_Space);
  EXPECT_TRUE(ExpectText("hi"));
  // Back through the input to the tool row's 历史记录.
  typed(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), page->chatTextView);
  typed(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), page->historyButton);
  EXPECT_EQ(page->historyButton->accessibleName(), QStringLiteral("历史记录"));
  ClearPosted();
  typed(Qt::Key_Return);
  EXPECT_TRUE(page->historyButton->isChecked()) << "Return on 历史记录 opens no history";
  ExpectNothingPosted();
  typed(Qt::Key_Return);
  EXPECT_FALSE(page->historyButton->isChecked());
}

}  // namespace chatinputtest
