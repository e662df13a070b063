// The message table on the chat page, over the real chat model and store:
// older pages keep the view still, the message menus and their actions,
// the pictures opened in our viewer and saved, the input's menu, the split
// view's limits and the golden picture of the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

#include "base/ndcontrols.h"
#include "chat/chatinputdocument.h"
#include "chat/chatpictureviewer.h"
#include "chat/chattablecellview.h"
#include "chat/chatthumbnails.h"
#include "chat/chatviewcontroller.h"
#include "chatui_fixture.h"
#include "keyboard_controls.h"
#include "golden.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/chatmodel.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orb/store/chatstore.h"

namespace chatcells_viewtest {

constexpr const char* kBobJid = "bob@orb.test";

orb::ChatData StoredRecord(int minute, const char* type, const char* direction, const std::string& text,
                           int64_t state = 2) {
  orb::ChatData chat;
  chat.strChatJid = std::string(kBobJid);
  chat.strSourceJid = std::string(*direction == 'S' ? "alice@orb.test" : kBobJid);
  chat.strName = std::string("Bob");
  chat.strType = std::string(type);
  chat.strMsgDirection = std::string(direction);
  chat.strMsgInfo = text;
  char time[32];
  std::snprintf(time, sizeof time, "2025-03-02 %02d:%02d:00", 8 + minute / 60, minute % 60);
  chat.strLocalTime = std::string(time);
  chat.strRemoteTime = std::string(time);
  chat.nSendResult = state;
  chat.nContextID = minute + 1;
  return chat;
}

// Types the path into the panel's name field, as the user does.
void ChooseInPanel(QFileDialog* panel, const QString& path) {
  auto* edit = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(path);
}

class ChatcellsViewTest : public orbuitest::ChatGuiTest {
 protected:
  void SetUp() override {
    orbuitest::ChatGuiTest::SetUp();
    if (HasFatalFailure()) return;
    page = orbui::OrbViewController::newInstance<orbui::ChatViewController>();
    page->resize(900, 700);
    page->show();
    page->chatBackgroundView->show();
    drain();
  }
  void TearDown() override {
    if (page != nullptr) {
      page->hide();
      page->chatModel()->clearModel();
    }
    drain();
    orbuitest::ChatGuiTest::TearDown();
  }

  // The records into the account's store (a store connection off the main
  // thread, as the models use it).
  void Store(const std::vector<orb::ChatData>& chats) {
    mtc::platform::DispatchQueue::serial("chatcells.test.store")->async([chats] {
      for (const orb::ChatData& chat : chats) orb::ChatEntityController::insertChat(chat);
    });
    drain();
  }
  // A picture file of the account's one-to-one pictures, month 2025-03.
  void SavePicture(const std::string& name, const QByteArray& bytes) {
    const std::string account = orb::OrbModel::getLoginUserNiid();
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
    ASSERT_FALSE(orb::ConfigFileController::saveP2pChatPictureData(data, name, account.c_str(), "2025-03").empty());
  }
  // Opens the chat with bob and loads its newest page into the table.
  void OpenBob() {
    page->chatModel()->initP2pChatModel(Peer(kBobJid, "Bob"), nullptr, true);
    drain();
    page->chatModel()->selectFirstPageChat();
    drain();
    page->chatTableReloadData();
    drain();
  }
  QRect RowRect(int row) { return page->chatTableView->visualRect(page->chatTableModel->index(row)); }
  void ScrollTo(int row) {
    page->chatTableView->scrollTo(page->chatTableModel->index(row), QAbstractItemView::PositionAtCenter);
    drain();
  }
  void RightClick(int row) {
    ScrollTo(row);
    const QRect rect = RowRect(row);
    QTest::mouseClick(page->chatTableView->viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
    drain();
  }
  QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    if (menu == nullptr) return texts;
    for (QAction* action : menu->actions()) texts << action->text();
    return texts;
  }
  void CloseMenus() {
    if (page->chatTableMenu) page->chatTableMenu->close();
    if (page->chatTextViewMenu) page->chatTextViewMenu->close();
    drain();
  }

  orbui::ChatViewController* page = nullptr;
};

TEST_F(ChatcellsViewTest, OlderPagesKeepTheViewStill) {
  std::vector<orb::ChatData> chats;
  for (int i = 0; i < 130; ++i) {
    chats.push_back(StoredRecord(i, "Chat", i % 2 == 0 ? "Send" : "Receive", "message " + std::to_string(i)));
  }
  Store(chats);
  OpenBob();
  ASSERT_EQ(page->numberOfRowsInTableView(), 100);
  EXPECT_EQ(page->chatTableModel->data(page->chatTableModel->index(0), Qt::AccessibleTextRole).toString(),
            QStringLiteral("message 30"));
  QScrollBar* bar = page->chatTableView->verticalScrollBar();
  ScrollTo(5);
  ASSERT_GT(bar->value(), 0);
  // The list shows its top: one more page.
  bar->setValue(0);
  drain();
  page->chatTableReloadData();
  drain();
  ASSERT_EQ(page->numberOfRowsInTableView(), 120);
  EXPECT_EQ(page->chatTableModel->data(page->chatTableModel->index(0), Qt::AccessibleTextRole).toString(),
            QStringLiteral("message 10"));
  // The rows that were on screen still are, at the same place.
  EXPECT_NE(bar->value(), 0);
  const int nowTop = page->chatTableView->indexAt(QPoint(10, 1)).row();
  EXPECT_EQ(page->chatTableModel->data(page->chatTableModel->index(nowTop), Qt::AccessibleTextRole).toString(),
            QStringLiteral("message %1").arg(10 + nowTop));
  // The row at the top when the list reached it ("message 30") is there still.
  EXPECT_EQ(nowTop, 20);
  EXPECT_EQ(RowRect(20).top(), 0);
  // An origin of 0.5 asks for nothing; exactly 0 asks for one page each.
  page->baseScrollViewDidContentOffsetChange(QRectF(0, 0.5, 100, 100));
  drain();
  page->chatTableReloadData();
  EXPECT_EQ(page->numberOfRowsInTableView(), 120);
  page->baseScrollViewDidContentOffsetChange(QRectF(0, 0, 100, 100));
  drain();
  page->chatTableReloadData();
  drain();
  EXPECT_EQ(page->numberOfRowsInTableView(), 130);
  // The rows are the records, oldest first, each its text.
  for (int row : {0, 64, 129}) {
    EXPECT_EQ(page->chatTableModel->data(page->chatTableModel->index(row), Qt::AccessibleTextRole).toString(),
              QStringLiteral("message %1").arg(row));
  }
}

TEST_F(ChatcellsViewTest, MessageMenus) {
  SavePicture("done.png", orbuitest::EncodedPictureBytes(QSize(80, 60), QColor(10, 120, 200)));
  SavePicture("failed-own.png", orbuitest::EncodedPictureBytes(QSize(80, 60), QColor(200, 120, 10)));
  Store({StoredRecord(0, "Chat", "Receive", "a text"), StoredRecord(1, "Picture", "Receive", "coming.png", 1),
         StoredRecord(2, "Picture", "Receive", "broken.png", 9),
         StoredRecord(3, "Picture", "Send", "failed-own.png", 3), StoredRecord(4, "MultiHint", "Receive", "Bob joined"),
         StoredRecord(5, "File", "Receive", "report.pdf"), StoredRecord(6, "Picture", "Receive", "done.png", 2)});
  OpenBob();
  ASSERT_EQ(page->numberOfRowsInTableView(), 7);
  struct Case {
    int row;
    QStringList items;
  };
  const QStringList textMenu = {QStringLiteral("复制")};
  const QStringList pictureMenu = {QStringLiteral("复制"), QStringLiteral("打开图片"), QStringLiteral("另存为...")};
  const Case cases[] = {{0, textMenu}, {1, {}}, {2, {}}, {3, pictureMenu}, {4, {}}, {5, textMenu}, {6, pictureMenu}};
  for (const Case& c : cases) {
    CloseMenus();
    page->chatTableMenu = nullptr;
    RightClick(c.row);
    const bool shown = page->chatTableMenu && page->chatTableMenu->isVisible();
    EXPECT_EQ(shown, !c.items.isEmpty()) << c.row;
    if (shown) {
      EXPECT_EQ(MenuTexts(page->chatTableMenu), c.items) << c.row;
    }
  }
  CloseMenus();
  // Below the last row: nothing (two rows leave the rest of the list empty).
  const std::vector<orb::ChatData> all = page->chatTableModel->chats();
  page->chatTableModel->setChats({all[0], all[5]}, 1);
  drain();
  page->chatTableMenu = nullptr;
  const QRect last = RowRect(1);
  ASSERT_LT(last.bottom() + 5, page->chatTableView->viewport()->height());
  QTest::mouseClick(page->chatTableView->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(20, last.bottom() + 4));
  drain();
  EXPECT_FALSE(page->chatTableMenu);
  page->chatTableModel->setChats(all, 1);
  drain();

  // Copy of a text: the text, plain, nothing else; of a File row: its text.
  for (int row : {0, 5}) {
    RightClick(row);
    ASSERT_TRUE(page->chatTableMenu);
    QAction* copy = page->chatTableMenu->actions().value(0);
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    drain();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), row == 0 ? QStringLiteral("a text") : QStringLiteral("report.pdf"));
    EXPECT_FALSE(data->hasImage()) << row;
    EXPECT_FALSE(data->hasUrls()) << row;
    CloseMenus();
  }
  // Copy of a picture: the picture and its plain path.
  RightClick(6);
  ASSERT_TRUE(page->chatTableMenu);
  page->chatTableMenu->actions().value(0)->trigger();
  drain();
  const QMimeData* picture = QApplication::clipboard()->mimeData();
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->hasImage());
  EXPECT_EQ(qvariant_cast<QImage>(picture->imageData()).size(), QSize(80, 60));
  if (QImageWriter::supportedImageFormats().contains("tiff")) {
    EXPECT_TRUE(picture->hasFormat(QStringLiteral("image/tiff")));
  }
  const QString path = QString::fromUtf8(picture->data(QStringLiteral("text/uri-list")));
  EXPECT_EQ(path.trimmed().toStdString(),
            orbui::chatPictureFilePath(1, page->chatTableModel->chats()[6]).toStdString());
  EXPECT_FALSE(path.startsWith(QStringLiteral("file://")));
  CloseMenus();
  // The menu's record is kept: a reload that moves the rows leaves it.
  RightClick(3);
  ASSERT_TRUE(page->selectChatData);
  EXPECT_EQ(page->selectChatData->strMsgInfo, std::string("failed-own.png"));
  CloseMenus();
}

TEST_F(ChatcellsViewTest, PicturesOpenInOurViewerAndSaveAsPng) {
  SavePicture("shown.png", orbuitest::EncodedPictureBytes(QSize(64, 40), QColor(0, 160, 80), "jpeg"));
  SavePicture("fake.png", QByteArray("<html>not a picture</html>"));
  Store({StoredRecord(0, "Picture", "Receive", "shown.png", 2), StoredRecord(1, "Picture", "Receive", "coming.png", 1),
         StoredRecord(2, "Picture", "Receive", "fake.png", 2), StoredRecord(3, "Chat", "Send", "last")});
  OpenBob();
  orbui::ChatPictureViewer* viewer = orbui::ChatPictureViewer::shareViewer();
  viewer->hide();
  QString shown, refused;
  auto c1 = QObject::connect(viewer, &orbui::ChatPictureViewer::pictureShown, [&](const QString& p) { shown = p; });
  auto c2 = QObject::connect(viewer, &orbui::ChatPictureViewer::pictureRefused, [&](const QString& p) { refused = p; });
  // A double click on a picture in transfer: nothing.
  page->chatTableClickedRow = 1;
  page->chatTableViewPictureDoubleClicked();
  drain();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_TRUE(refused.isEmpty());
  // On the completed one: our viewer shows its file.
  ScrollTo(0);
  // The user's double click: a click, then the second press as a double click.
  QTest::mouseClick(page->chatTableView->viewport(), Qt::LeftButton, Qt::NoModifier, RowRect(0).center());
  QTest::mouseDClick(page->chatTableView->viewport(), Qt::LeftButton, Qt::NoModifier, RowRect(0).center());
  drain();
  EXPECT_EQ(shown.toStdString(), orbui::chatPictureFilePath(1, page->chatTableModel->chats()[0]).toStdString());
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->picture().size(), QSize(64, 40));
  viewer->hide();
  // A file that is no picture under a picture's name: refused, nothing shown.
  shown.clear();
  RightClick(2);
  ASSERT_TRUE(page->chatTableMenu);
  page->chatTableMenu->actions().value(1)->trigger();  // 打开图片
  drain();
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(refused, orbui::chatPictureFilePath(1, page->chatTableModel->chats()[2]));
  EXPECT_FALSE(viewer->isVisible());
  CloseMenus();

  // Save as: the proposed name, the Desktop, PNG data under a .jpg name.
  RightClick(0);
  ASSERT_TRUE(page->chatTableMenu);
  page->chatTableMenu->actions().value(2)->trigger();  // 另存为...
  drain();
  auto* panel = orbuitest::findNamed<QFileDialog>(QStringLiteral("savePanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->directory().absolutePath(),
            QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absolutePath());
  const QStringList proposed = panel->selectedFiles();
  ASSERT_FALSE(proposed.isEmpty());
  const QString name = QFileInfo(proposed.first()).completeBaseName();
  const QString prefix = page->getSavePictureName();
  ASSERT_TRUE(name.startsWith(prefix)) << name.toStdString();
  const QString stamp = name.mid(prefix.size());
  EXPECT_EQ(stamp.size(), 14) << name.toStdString();
  EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), [](QChar c) { return c.isDigit(); })) << name.toStdString();
  const QString target = QDir::homePath() + QStringLiteral("/saved.jpg");
  ChooseInPanel(panel, QDir::homePath() + QStringLiteral("/saved.jpg"));
  static_cast<QDialog*>(panel)->accept();
  drain();
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.read(8).startsWith("\x89PNG"));
  saved.close();
  QImageReader reader(target);
  reader.setDecideFormatFromContent(true);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  EXPECT_EQ(reader.size(), QSize(64, 40));
  CloseMenus();
  // Cancel writes nothing.
  RightClick(0);
  page->chatTableMenu->actions().value(2)->trigger();
  drain();
  panel = orbuitest::findNamed<QFileDialog>(QStringLiteral("savePanel"));
  ASSERT_NE(panel, nullptr);
  ChooseInPanel(panel, QDir::homePath() + QStringLiteral("/cancelled.png"));
  panel->reject();
  drain();
  EXPECT_FALSE(QFile::exists(QDir::homePath() + QStringLiteral("/cancelled.png")));
  CloseMenus();
  QObject::disconnect(c1);
  QObject::disconnect(c2);
}

TEST_F(ChatcellsViewTest, InputMenu) {
  QTextDocument* document = page->chatTextView->document();
  // An empty input: a text menu, cut and copy disabled, paste enabled.
  QMenu* menu = page->textViewMenuForEvent(QPoint(5, 5));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MenuTexts(menu), (QStringList{QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴")}));
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  EXPECT_FALSE(menu->actions()[1]->isEnabled());
  EXPECT_TRUE(menu->actions()[2]->isEnabled());
  EXPECT_FALSE(page->isRightMousePicture);
  // The user's right click on the input brings that menu up.
  menu->deleteLater();
  page->chatTextViewMenu = nullptr;
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                          page->chatTextView->viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(page->chatTextView->viewport(), &click);
  drain();
  ASSERT_TRUE(page->chatTextViewMenu);
  EXPECT_TRUE(page->chatTextViewMenu->isVisible());
  EXPECT_EQ(MenuTexts(page->chatTextViewMenu),
            (QStringList{QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴")}));
  page->chatTextViewMenu->close();
  drain();
  // A picture of a file: five items.
  const QString file = QDir::homePath() + QStringLiteral("/input.png");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(file, "png"));
  orbui::ChatInputDocument::appendText(document, QStringLiteral("ab"));
  orbui::ChatInputDocument::appendPicture(document, picture, file, 30);
  orbui::ChatInputDocument::appendPicture(document, picture, QString(), 30);
  drain();
  menu = page->textViewMenuForEvent(QPoint(5, 5), 2);
  EXPECT_EQ(MenuTexts(menu), (QStringList{QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"),
                                          QStringLiteral("打开图片"), QStringLiteral("另存为...")}));
  EXPECT_TRUE(page->isRightMousePicture);
  EXPECT_EQ(page->rightMousePictureIndex, 2u);
  // A picture without file name: no menu.
  menu = page->textViewMenuForEvent(QPoint(5, 5), 3);
  EXPECT_TRUE(menu->actions().isEmpty());
  // Text with a selection: cut and copy enabled.
  QTextCursor cursor(document);
  cursor.setPosition(0);
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  page->chatTextView->setTextCursor(cursor);
  menu = page->textViewMenuForEvent(QPoint(5, 5), 0);
  EXPECT_TRUE(menu->actions()[0]->isEnabled());
  EXPECT_TRUE(menu->actions()[1]->isEnabled());
  // Open the menu's picture: our viewer.
  orbui::ChatPictureViewer* viewer = orbui::ChatPictureViewer::shareViewer();
  viewer->hide();
  page->textViewMenuForEvent(QPoint(5, 5), 2);
  page->openChatTextViewPicture();
  drain();
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->picturePath(), file);
  viewer->hide();
  // A double click on the nameless picture opens nothing; on the named one, the viewer.
  page->textViewDoubleClickedOnCell(3);
  drain();
  EXPECT_FALSE(viewer->isVisible());
  page->textViewDoubleClickedOnCell(2);
  drain();
  EXPECT_TRUE(viewer->isVisible());
  viewer->hide();
  // Save the input's picture: PNG at the chosen path.
  page->textViewMenuForEvent(QPoint(5, 5), 2);
  page->saveChatTextViewPicture();
  drain();
  auto* panel = orbuitest::findNamed<QFileDialog>(QStringLiteral("savePanel"));
  ASSERT_NE(panel, nullptr);
  const QString target = QDir::homePath() + QStringLiteral("/from-input.bmp");
  ChooseInPanel(panel, QDir::homePath() + QStringLiteral("/from-input.bmp"));
  static_cast<QDialog*>(panel)->accept();
  drain();
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.read(8).startsWith("\x89PNG"));
  if (page->chatTextViewMenu) page->chatTextViewMenu->deleteLater();
  page->chatTextView->clear();
  drain();
}

TEST_F(ChatcellsViewTest, SplitViewLimits) {
  EXPECT_EQ(page->splitViewConstrainMinCoordinate(200, 0), 290);
  EXPECT_EQ(page->splitViewConstrainMaxCoordinate(500, 0), 390);
  EXPECT_EQ(page->splitViewConstrainMinCoordinate(200, 1), 200);
  EXPECT_EQ(page->splitViewConstrainMaxCoordinate(500, 1), 500);
  QSplitter* split = page->chatSplitView;
  struct Case {
    int dragTo;
    int kept;
  };
  for (const Case& c : {Case{200, 290}, Case{500, 390}, Case{350, 350}}) {
    QList<int> sizes = split->sizes();
    const int total = sizes[0] + sizes[1];
    split->setSizes({c.dragTo, total - c.dragTo});
    emit split->splitterMoved(split->sizes()[0], 1);
    drain();
    EXPECT_EQ(split->sizes()[0], c.kept) << c.dragTo;
  }
}

TEST_F(ChatcellsViewTest, GoldenTextPictureAndPrompt) {
  SavePicture("golden.png", orbuitest::EncodedPictureBytes(QSize(160, 100), QColor(230, 120, 30)));
  orb::ChatData prompt = StoredRecord(30, "MultiHint", "Receive", "Bob 加入了群组");
  Store({StoredRecord(0, "Chat", "Receive", "你好，这是一条收到的消息。"),
         StoredRecord(1, "Chat", "Send",
                      "A sent message that is long enough to wrap onto a second line of the "
                      "bubble, so the measure and the painting must agree on the breaks."),
         StoredRecord(2, "Picture", "Send", "golden.png", 2), StoredRecord(3, "Chat", "Send", "failed", 3), prompt});
  OpenBob();
  ASSERT_EQ(page->numberOfRowsInTableView(), 5);
  page->chatTableView->scrollToBottom();
  drain();
  // The picture row shows the file's colours inside its bubble.
  ASSERT_TRUE(waitFor([&] {
    orbui::ChatTableRowCell cell = page->tableViewViewForRow(2);
    return !cell.message.photoImageView.image.isNull();
  }));
  page->chatTableView->viewport()->update();
  drain();
  const QImage table = orbuitest::grabWidget(page->chatTableView);
  const QRect pictureRow = RowRect(2);
  bool orange = false;
  for (int x = pictureRow.left(); x < pictureRow.right() && !orange; x += 3) {
    const QColor colour = table.pixelColor(x, pictureRow.center().y());
    orange =
        std::abs(colour.red() - 230) < 12 && std::abs(colour.green() - 120) < 12 && std::abs(colour.blue() - 30) < 12;
  }
  EXPECT_TRUE(orange);
  // The golden: the same rows (and a received picture at 45 %) in a list of
  // a fixed size, so the page's layout does not move it.
  std::vector<orb::ChatData> rows = page->chatTableModel->chats();
  orb::ChatData incoming = StoredRecord(20, "Picture", "Receive", "incoming.png", 1);
  incoming.strRemoteTime = std::string("45");
  incoming.messageWidth = 70;
  incoming.messageHeight = 72;
  rows.insert(rows.begin() + 3, incoming);
  QListView list;
  list.setObjectName(QStringLiteral("chatcellsGoldenList"));
  list.setFrameShape(QFrame::NoFrame);
  list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  orbui::ChatThumbnails thumbnails;
  orbui::ChatTableModel model;
  model.setThumbnails(&thumbnails);
  orbui::ChatBubbleDelegate delegate(&model);
  list.setModel(&model);
  list.setItemDelegate(&delegate);
  QPalette palette = list.palette();
  palette.setColor(QPalette::Base, Qt::white);
  list.setPalette(palette);
  list.resize(640, 600);
  model.setChats(rows, 1);
  list.show();
  ASSERT_TRUE(waitFor([&] {
    orbui::ChatTableCellView cell;
    model.fillMessageCell(2, cell);
    return !cell.photoImageView.image.isNull();
  }));
  list.viewport()->update();
  drain();
  orbuitest::expectMatchesGolden(&list, "chatcells_table");
}

}  // namespace chatcells_viewtest

namespace chatcells_viewtest {

TEST_F(ChatcellsViewTest, SpinnerTurnsWhileAPictureIsInTransfer) {
  SavePicture("sending.png", orbuitest::EncodedPictureBytes(QSize(50, 50), QColor(90, 90, 200)));
  Store({StoredRecord(0, "Chat", "Send", "text"), StoredRecord(1, "Picture", "Send", "sending.png", 1)});
  OpenBob();
  ASSERT_EQ(page->numberOfRowsInTableView(), 2);
  // A stored transfer reads back as failed: no spinner. A live one (as the
  // model reports it while it runs) turns.
  EXPECT_FALSE(page->chatTableDelegate->isSpinning());
  std::vector<orb::ChatData> live = page->chatTableModel->chats();
  live[1].nSendResult = 1;
  live[1].strRemoteTime = std::string("40");
  page->chatTableModel->setChats(live, 1);
  drain();
  EXPECT_TRUE(page->chatTableDelegate->isSpinning());
  const int phase = page->chatTableDelegate->spinnerPhase();
  advance(80);
  EXPECT_EQ(page->chatTableDelegate->spinnerPhase(), (phase + 1) % 12);
  advance(160);
  EXPECT_EQ(page->chatTableDelegate->spinnerPhase(), (phase + 3) % 12);
  // The transfer done: the spinner stops.
  std::vector<orb::ChatData> done = page->chatTableModel->chats();
  done[1].nSendResult = 2;
  page->chatTableModel->setChats(done, 1);
  drain();
  EXPECT_FALSE(page->chatTableDelegate->isSpinning());
  advance(160);
  EXPECT_EQ(page->chatTableDelegate->spinnerPhase(), (phase + 3) % 12);
}

}  // namespace chatcells_viewtest

namespace chatcells_viewtest {

// ---- the table by the keyboard: reached to read, copy and open

TEST_F(ChatcellsViewTest, TabReachesTheTableItsArrowsMoveARowCopyMenuAndReturnActOnIt) {
  namespace kc = orbuitest::keyboardcontrols;
  SavePicture("keys.png", orbuitest::EncodedPictureBytes(QSize(48, 30), QColor(0, 90, 200)));
  Store({StoredRecord(0, "Chat", "Receive", "the first line"), StoredRecord(1, "Picture", "Receive", "keys.png", 2),
         StoredRecord(2, "Chat", "Send", "the last line")});
  OpenBob();
  ASSERT_EQ(page->numberOfRowsInTableView(), 3);
  orbui::ChatPictureViewer* viewer = orbui::ChatPictureViewer::shareViewer();
  viewer->hide();
  QString shown;
  auto c = QObject::connect(viewer, &orbui::ChatPictureViewer::pictureShown, [&](const QString& p) { shown = p; });
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page));
  page->chatTextView->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(kc::TabOnto(page, page->chatTableView, 30)) << "Tab never reaches the message table";
  // The keyboard comes onto the newest message.
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(page->chatTableView, 2));
  kc::KeyTo(page, Qt::Key_Up);
  kc::KeyTo(page, Qt::Key_Up);
  ASSERT_NO_FATAL_FAILURE(kc::ExpectAKeyboardList(page->chatTableView, 0));
  // Ctrl+C copies the message's text.
  QApplication::clipboard()->clear();
  kc::KeyTo(page, Qt::Key_C, Qt::ControlModifier);
  ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the first line"));
  // The menu key: the message's menu.
  kc::KeyTo(page, Qt::Key_Down);
  kc::KeyTo(page, Qt::Key_Menu);
  ASSERT_TRUE(page->chatTableMenu) << "the menu key opens no menu";
  EXPECT_TRUE(page->chatTableMenu->isVisible());
  EXPECT_EQ(MenuTexts(page->chatTableMenu),
            (QStringList{QStringLiteral("复制"), QStringLiteral("打开图片"), QStringLiteral("另存为...")}));
  CloseMenus();
  // Return on the picture opens it in our viewer, as a double click does.
  kc::KeyTo(page, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); })) << "Return on the picture opens nothing";
  EXPECT_EQ(shown.toStdString(), orbui::chatPictureFilePath(1, page->chatTableModel->chats()[1]).toStdString());
  viewer->hide();
  QObject::disconnect(c);
}

}  // namespace chatcells_viewtest
