// The message table's rows: heights, cells, the search highlight, the
// snapshot's inserts, the measure and the painting agreeing, the pictures'
// cache, the codec and our picture viewer.
#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/keyboardaccess.h"
#include "base/ndcontrols.h"
#include "chat/chatpictureviewer.h"
#include "chat/chatportsqt.h"
#include "chat/chattablecellview.h"
#include "chat/chatthumbnails.h"
#include "chatui_fixture.h"
#include "orb/chat/chatports.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"

namespace chatcells_tabletest {

orb::ChatData Record(const char* type, const char* direction, double width, double height, bool time = false,
                     int64_t state = 2, const char* text = "hello") {
  orb::ChatData chat;
  chat.strType = std::string(type);
  chat.strMsgDirection = std::string(direction);
  chat.messageWidth = width;
  chat.messageHeight = height;
  chat.isVisibleTime = time;
  chat.nSendResult = state;
  chat.strMsgInfo = std::string(text);
  chat.strLocalTime = std::string("2026-12-31 10:00:00");
  chat.strSourceJid = std::string("bob@orb.test");
  chat.strName = std::string("Bob");
  return chat;
}

// A picture of the logged-in account in the folder of the chat kind and month.
std::string SavePicture(int32_t chatType, const orb::ChatData& chat, const QByteArray& bytes) {
  const std::string account = orb::OrbModel::getLoginUserNiid();
  std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
  const std::string name = *chat.strMsgInfo;
  return chatType == 1 ? orb::ConfigFileController::saveP2pChatPictureData(data, name, account.c_str(), "2026-12")
                       : orb::ConfigFileController::saveChatroomPictureData(data, name, account.c_str(), "2026-12");
}

// The CRC of PNG chunks.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

class ChatcellsTableTest : public orbuitest::ChatGuiTest {};

TEST_F(ChatcellsTableTest, RowHeights) {
  struct Case {
    const char* what;
    int32_t chatType;
    std::vector<orb::ChatData> rows;
    int64_t row;
    double height;
  };
  const orb::ChatData text17 = Record("Chat", "Receive", 40, 17, true);
  const orb::ChatData prompt = Record("MultiHint", "Receive", 0, 0, true);
  const orb::ChatData promptNoTime = Record("MultiQuit", "Receive", 0, 0, false);
  const orb::ChatData file = Record("File", "Send", 200, 60);
  const orb::ChatData picture = Record("Picture", "Send", 120, 90);
  const orb::ChatData ownRoomText = Record("Chat", "Send", 40, 17);
  const orb::ChatData small = Record("Chat", "Send", 10, 5);
  const Case cases[] = {
      {"received room text, time shown", 2, {text17, text17}, 0, 91},
      {"the same as the last row", 2, {text17, text17}, 1, 123},
      {"in a one-to-one chat no name strip", 1, {text17, text17}, 0, 71},
      {"a prompt as the last row", 2, {text17, prompt}, 1, 92},
      {"a prompt with its time", 2, {prompt, text17}, 0, 60},
      {"a prompt without its time", 2, {promptNoTime, text17}, 0, 60},
      {"a File record: 36 + 16", 1, {file, text17}, 0, 52},
      {"a picture: its height + 20 + 16", 1, {picture, text17}, 0, 126},
      {"an own room text: no name strip", 2, {ownRoomText, text17}, 0, 53},
      {"a short text: at least 36", 1, {small, text17}, 0, 52},
      {"past the end", 1, {text17}, 5, 36},
      {"negative", 1, {text17}, -1, 36},
  };
  for (const Case& c : cases) {
    orbui::ChatTableModel model;
    model.setChats(c.rows, c.chatType);
    EXPECT_EQ(model.heightOfRow(c.row), c.height) << c.what;
  }
}

TEST_F(ChatcellsTableTest, ReceivedPictureInTransfer) {
  orbui::ChatThumbnails thumbnails;
  orbui::ChatTableModel model;
  model.setThumbnails(&thumbnails);
  orb::ChatData chat = Record("Picture", "Receive", 300, 200, false, 1, "incoming.png");
  chat.strRemoteTime = std::string("45");
  model.setChats({chat}, 1);
  orbui::ChatTableCellView cell;
  model.fillMessageCell(0, cell);
  EXPECT_EQ(cell.chatMessageViewWidthConstraint.constant, 94);
  EXPECT_EQ(cell.chatMessageViewHeightConstraint.constant, 92);
  EXPECT_TRUE(cell.photoImageView.image.isNull());
  EXPECT_FALSE(cell.photoMaskView.hidden);
  EXPECT_EQ(cell.photoProgressLabel.text, QStringLiteral("45%"));
  EXPECT_TRUE(cell.photoProgressIndicator.animating);
  EXPECT_TRUE(cell.sendFailImageView.hidden);
  EXPECT_FALSE(cell.keepsRight());
  EXPECT_EQ(cell.bubbleLayerColor, QColor(229, 229, 229));
  // The progress written between reloads shows; the next snapshot drops it.
  model.setPictureProgressText(0, QStringLiteral("60%"));
  orbui::ChatTableCellView later;
  model.fillMessageCell(0, later);
  EXPECT_EQ(later.photoProgressLabel.text, QStringLiteral("60%"));
  model.setChats({chat}, 1);
  orbui::ChatTableCellView reloaded;
  model.fillMessageCell(0, reloaded);
  EXPECT_EQ(reloaded.photoProgressLabel.text, QStringLiteral("45%"));
  drain();
  EXPECT_EQ(thumbnails.pendingCount(), 0u);
}

TEST_F(ChatcellsTableTest, CellStates) {
  struct Case {
    const char* what;
    orb::ChatData chat;
    int32_t chatType;
    bool failMark;
    bool nameStrip;
    bool right;
    QString failedImage;
    bool mask;
  };
  const Case cases[] = {
      {"own text failed", Record("Chat", "Send", 40, 17, false, 3), 1, true, false, true, {}, false},
      {"received text state 3", Record("Chat", "Receive", 40, 17, false, 3), 1, false, false, false, {}, false},
      {"own text sent", Record("Chat", "Send", 40, 17, false, 2), 2, false, false, true, {}, false},
      {"received in a room", Record("Chat", "Receive", 40, 17, false, 2), 2, false, true, false, {}, false},
      {"received picture state 9", Record("Picture", "Receive", 40, 17, false, 9), 1, false, false, false,
       QStringLiteral("聊天-图片加载失败"), false},
      {"received picture state 3", Record("Picture", "Receive", 40, 17, false, 3), 2, false, true, false,
       QStringLiteral("聊天-图片加载失败"), false},
      {"own picture failed", Record("Picture", "Send", 40, 17, false, 3, "x.png"), 1, true, false, true, {}, false},
      {"own picture sending", Record("Picture", "Send", 40, 17, false, 1, "x.png"), 1, false, false, true, {}, true},
      {"a File record as text",
       Record("File", "Receive", 40, 17, false, 2, "doc.pdf"),
       1,
       false,
       false,
       false,
       {},
       false},
  };
  for (const Case& c : cases) {
    orbui::ChatTableModel model;
    model.setChats({c.chat}, c.chatType);
    orbui::ChatTableCellView cell;
    model.fillMessageCell(0, cell);
    EXPECT_EQ(!cell.sendFailImageView.hidden, c.failMark) << c.what;
    EXPECT_EQ(!cell.chatNameView.hidden, c.nameStrip) << c.what;
    EXPECT_EQ(cell.chatNameViewHeightConstraint.constant, c.nameStrip ? 20 : 0) << c.what;
    EXPECT_EQ(cell.chatNameLabel.text, c.nameStrip ? QStringLiteral("Bob") : QString()) << c.what;
    EXPECT_EQ(cell.keepsRight(), c.right) << c.what;
    EXPECT_EQ(cell.photoImageView.imageName, c.failedImage) << c.what;
    EXPECT_EQ(!cell.photoMaskView.hidden, c.mask) << c.what;
    if (*c.chat.strType != "Picture") {
      EXPECT_FALSE(cell.chatMessageLabel.hidden) << c.what;
      EXPECT_EQ(cell.chatMessageLabel.text, QString::fromStdString(*c.chat.strMsgInfo)) << c.what;
      EXPECT_TRUE(cell.photoImageView.hidden) << c.what;
    } else {
      EXPECT_TRUE(cell.chatMessageLabel.hidden) << c.what;
      EXPECT_FALSE(cell.photoImageView.hidden) << c.what;
    }
  }
}

TEST_F(ChatcellsTableTest, TimeStripAndPrompt) {
  orbui::ChatTableModel model;
  orb::ChatData prompt = Record("MultiRemove", "Receive", 0, 0, true, 2, "Bob was removed");
  model.setChats({Record("Chat", "Send", 40, 17, true), Record("Chat", "Send", 40, 17, false), prompt}, 2);
  EXPECT_FALSE(model.isPromptRow(0));
  EXPECT_TRUE(model.isPromptRow(2));
  EXPECT_FALSE(model.isPromptRow(3));
  orbui::ChatTableCellView shown, hidden;
  model.fillMessageCell(0, shown);
  model.fillMessageCell(1, hidden);
  EXPECT_FALSE(shown.chatMessageTimeView.hidden);
  EXPECT_EQ(shown.chatMessageTimeViewHeightConstraint.constant, 18);
  EXPECT_FALSE(shown.chatMessageTimeLabel.text.isEmpty());
  EXPECT_TRUE(hidden.chatMessageTimeView.hidden);
  EXPECT_EQ(hidden.chatMessageTimeViewHeightConstraint.constant, 0);
  orbui::ChatroomPromptMessageTableCellView cell;
  model.fillPromptCell(2, cell);
  EXPECT_EQ(cell.promptMessageLabel.text, QStringLiteral("Bob was removed"));
  EXPECT_EQ(cell.promptTimeViewHeightConstraint.constant, 18);
  EXPECT_EQ(model.data(model.index(2), Qt::AccessibleTextRole).toString(), QStringLiteral("Bob was removed"));
  // A row past the end stays as made.
  orbui::ChatTableCellView unfilled;
  model.fillMessageCell(7, unfilled);
  EXPECT_EQ(unfilled.chatMessageViewWidthConstraint.constant, 0);
  EXPECT_TRUE(unfilled.chatMessageLabel.text.isEmpty());
}

TEST_F(ChatcellsTableTest, SearchHighlight) {
  orbui::ChatTableModel model;
  model.setChats(
      {Record("Chat", "Send", 40, 17, false, 2, "a nonce nonce"), Record("Chat", "Send", 40, 17, false, 2, "plain")},
      1);
  model.setSearch(QStringLiteral("nonce"), 2);
  // A row that arrives afterwards.
  model.setChats(
      {Record("Chat", "Send", 40, 17, false, 2, "a nonce nonce"), Record("Chat", "Send", 40, 17, false, 2, "plain"),
       Record("Chat", "Send", 40, 17, false, 2, "late nonce")},
      1);
  struct Case {
    int64_t row;
    int start;
    int length;
  };
  for (const Case& c : {Case{0, 2, 5}, Case{1, 0, 0}, Case{2, 0, 0}}) {
    orbui::ChatTableCellView cell;
    model.divisionAttrStringFromString(c.row, cell);
    EXPECT_EQ(cell.chatMessageLabel.highlightStart, c.start) << c.row;
    EXPECT_EQ(cell.chatMessageLabel.highlightLength, c.length) << c.row;
  }
  model.setSearch(QString(), 0);
  orbui::ChatTableCellView cleared;
  model.divisionAttrStringFromString(0, cleared);
  EXPECT_EQ(cleared.chatMessageLabel.highlightLength, 0);
  EXPECT_EQ(cleared.chatMessageLabel.text, QStringLiteral("a nonce nonce"));
}

// Every row's height as a model made afresh on the same rows works it out,
// and the view's rows laid out with those heights.
void ExpectHeightsOf(const orbui::ChatTableModel& model, QListView& view, const char* what) {
  SCOPED_TRACE(what);
  orbui::ChatTableModel fresh;
  fresh.setChats(model.chats(), model.chatType());
  ASSERT_EQ(fresh.count(), model.count());
  view.doItemsLayout();
  for (int64_t row = 0; row < model.count(); ++row) {
    EXPECT_EQ(model.heightOfRow(row), fresh.heightOfRow(row)) << "row " << row;
    const QRect rect = view.visualRect(model.index(static_cast<int>(row)));
    EXPECT_EQ(rect.height(), static_cast<int>(std::ceil(fresh.heightOfRow(row)))) << "row " << row;
  }
}

TEST_F(ChatcellsTableTest, HeightsFollowTheRowsAsTheyChange) {
  orbui::ChatTableModel model;
  QListView view;
  orbui::ChatBubbleDelegate delegate(&model);
  view.setModel(&model);
  view.setItemDelegate(&delegate);
  view.setUniformItemSizes(false);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.resize(740, 640);
  view.show();
  std::vector<orb::ChatData> rows{Record("Chat", "Receive", 40, 17), Record("Chat", "Send", 40, 17, true)};
  model.setChats(rows, 1);
  ExpectHeightsOf(model, view, "the first rows");

  // A message at the end, an earlier row measured again (taller, its time
  // shown): the old last row loses its extra space, the new one has it.
  orb::ChatRowsDelta delta;
  delta.revision = 7;
  delta.changed.emplace_back(0, Record("Chat", "Receive", 40, 60, true));
  delta.appended.push_back(Record("Picture", "Receive", 120, 90));
  delta.count = 3;
  ASSERT_TRUE(model.takeRows(delta, 1));
  ExpectHeightsOf(model, view, "an appended and a changed row");
  EXPECT_EQ(model.heightOfRow(0), 60 + 20 + 18 + 16);
  EXPECT_EQ(model.heightOfRow(1), 37 + 18 + 16);
  EXPECT_EQ(model.heightOfRow(2), 90 + 20 + 16 + 32);

  // An older page above the rows.
  orb::ChatRowsDelta older;
  older.revision = 8;
  older.rows = {Record("MultiHint", "Receive", 0, 0), Record("File", "Send", 200, 60)};
  older.count = 5;
  ASSERT_TRUE(model.takeRows(older, 1));
  ExpectHeightsOf(model, view, "an older page");
  EXPECT_EQ(model.heightOfRow(0), 60);
  EXPECT_EQ(model.heightOfRow(2), 60 + 20 + 18 + 16);

  // The same rows as a chat room's: the received rows have the name strip.
  std::vector<orb::ChatData> same = model.chats();
  model.setChats(same, 2);
  ExpectHeightsOf(model, view, "a chat room");
  EXPECT_EQ(model.heightOfRow(2), 60 + 20 + 18 + 20 + 16);

  // A snapshot with a row's height changed and one more row.
  same[3].messageHeight = 5;
  same.push_back(Record("Chat", "Send", 10, 5));
  model.setChats(same, 2);
  ExpectHeightsOf(model, view, "a snapshot");
  EXPECT_EQ(model.heightOfRow(3), 36 + 18 + 16);

  // Another conversation.
  model.setChats({Record("Chat", "Receive", 40, 17)}, 1);
  ExpectHeightsOf(model, view, "another conversation");
  EXPECT_EQ(model.heightOfRow(0), 37 + 16 + 32);
}

// The table view's rows as the rows' heights lay them out, one under the
// other from the top (without a layout asked for: the view keeps them as
// they change), and the scroll bar over their total.
void ExpectRowsLaidOut(const orbui::ChatTableModel& model, orbui::ChatTableView& view, const char* what) {
  SCOPED_TRACE(what);
  orbui::ChatTableModel fresh;
  fresh.setChats(model.chats(), model.chatType());
  ASSERT_EQ(fresh.count(), model.count());
  const int offset = view.verticalScrollBar()->value();
  int top = 0;
  for (int64_t row = 0; row < model.count(); ++row) {
    const int height = static_cast<int>(std::ceil(fresh.heightOfRow(row)));
    const QRect rect = view.visualRect(model.index(static_cast<int>(row)));
    ASSERT_EQ(rect, QRect(0, top - offset, view.viewport()->width(), height)) << "row " << row;
    ASSERT_EQ(view.indexAt(QPoint(10, rect.top() + height / 2)).row(), row) << "row " << row;
    top += height;
  }
  EXPECT_EQ(view.contentHeight(), top);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), std::max(0, top - view.viewport()->height()));
  EXPECT_FALSE(view.indexAt(QPoint(10, top - offset)).isValid());
}

TEST_F(ChatcellsTableTest, TheTableViewKeepsItsRowsAsMessagesArrive) {
  orbui::ChatTableModel model;
  orbui::ChatTableView view;
  orbui::ChatBubbleDelegate delegate(&model);
  view.setModel(&model);
  view.setItemDelegate(&delegate);
  view.resize(740, 640);
  view.show();
  model.setChats({Record("Chat", "Receive", 40, 17), Record("Chat", "Send", 40, 17, true)}, 1);
  ExpectRowsLaidOut(model, view, "the first rows");

  // Messages one by one at the end, of varied heights, each scrolled to:
  // the last row ends at the bottom of the table.
  uint64_t revision = model.revision();
  for (int i = 0; i < 300; ++i) {
    orb::ChatRowsDelta delta;
    delta.revision = ++revision;
    delta.appended.push_back(Record("Chat", i % 3 == 0 ? "Send" : "Receive", 40 + i % 50, 17 + (i * 7) % 60,
                                    i % 10 == 0, 2, ("m" + std::to_string(i)).c_str()));
    delta.count = static_cast<size_t>(model.count()) + 1;
    ASSERT_TRUE(model.takeRows(delta, 1));
    view.scrollToBottom();
    if (i % 25 == 0 || i == 299) ExpectRowsLaidOut(model, view, "a message");
    const QRect last = view.visualRect(model.index(model.count() - 1));
    if (view.contentHeight() > view.viewport()->height()) {
      ASSERT_EQ(last.bottom() + 1, view.viewport()->height()) << i;
    }
  }
  ASSERT_EQ(model.count(), 302);

  // An earlier row measured again (taller, its time shown), then an older
  // page above the rows, then a chat room's rows, then another conversation.
  orb::ChatRowsDelta changed;
  changed.revision = ++revision;
  changed.changed.emplace_back(5, Record("Chat", "Receive", 40, 90, true, 2, "m3"));
  changed.count = static_cast<size_t>(model.count());
  ASSERT_TRUE(model.takeRows(changed, 1));
  ExpectRowsLaidOut(model, view, "a changed height");
  orb::ChatRowsDelta older;
  older.revision = ++revision;
  older.rows = {Record("MultiHint", "Receive", 0, 0), Record("File", "Send", 200, 60)};
  older.count = static_cast<size_t>(model.count()) + 2;
  ASSERT_TRUE(model.takeRows(older, 1));
  ExpectRowsLaidOut(model, view, "an older page");
  // A reset lays the rows out at once; the scroll bar follows with the
  // layout after the events (as a list view's).
  std::vector<orb::ChatData> same = model.chats();
  model.setChats(same, 2);
  drain();
  ExpectRowsLaidOut(model, view, "a chat room");
  model.setChats({Record("Chat", "Receive", 40, 17)}, 1);
  drain();
  ExpectRowsLaidOut(model, view, "another conversation");
  model.setChats({}, 1);
  drain();
  ExpectRowsLaidOut(model, view, "no rows");
  EXPECT_FALSE(view.indexAt(QPoint(10, 10)).isValid());
}

// The table view paints the rows where a list view of the same rows does.
TEST_F(ChatcellsTableTest, TheTableViewPaintsAsAListView) {
  orbui::ChatTableModel model;
  orbui::ChatBubbleDelegate delegate(&model);
  orbui::ChatTableView view;
  QListView list;
  for (QListView* v : {static_cast<QListView*>(&view), &list}) {
    v->setModel(&model);
    v->setItemDelegate(&delegate);
    v->setUniformItemSizes(false);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setFrameShape(QFrame::NoFrame);
    v->resize(740, 400);
    v->show();
  }
  std::vector<orb::ChatData> rows;
  for (int i = 0; i < 40; ++i) {
    rows.push_back(Record("Chat", i % 2 == 0 ? "Send" : "Receive", 60, 17 + i % 4 * 20, i % 7 == 0, 2,
                          ("message " + std::to_string(i)).c_str()));
  }
  model.setChats(rows, 1);
  for (int scrolled : {0, 1}) {
    SCOPED_TRACE(scrolled);
    if (scrolled == 1) {
      view.scrollToBottom();
      list.scrollToBottom();
    }
    drain();
    ASSERT_EQ(view.verticalScrollBar()->value(), list.verticalScrollBar()->value());
    for (int row : {0, 5, 39}) {
      EXPECT_EQ(view.visualRect(model.index(row)).topLeft(), list.visualRect(model.index(row)).topLeft()) << row;
      EXPECT_EQ(view.visualRect(model.index(row)).height(), list.visualRect(model.index(row)).height()) << row;
    }
    const QImage ours = view.viewport()->grab().toImage();
    const QImage theirs = list.viewport()->grab().toImage();
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
  }
}

// A bubble too small for its text still shows the text within the bubble
// only.
TEST_F(ChatcellsTableTest, TextTallerThanItsBubbleStaysInside) {
  orbui::ChatTableModel model;
  model.setChats({Record("Chat", "Receive", 60, 4, false, 2,
                         "a long message that wraps onto several lines of the bubble, far more than it holds")},
                 1);
  orbui::ChatTableCellView cell;
  model.fillMessageCell(0, cell);
  const QRectF row(0, 0, 740, model.heightOfRow(0) + 80);
  QImage image(row.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    cell.drawRect(&painter, row, 0);
  }
  const QRect bubble = cell.bubbleRect(row).toAlignedRect();
  ASSERT_GT(bubble.height(), 0);
  bool inside = false;
  for (int y = bubble.top(); y <= bubble.bottom() && !inside; ++y) {
    for (int x = bubble.left(); x <= bubble.right() && !inside; ++x) inside = image.pixelColor(x, y) != QColor(Qt::white);
  }
  EXPECT_TRUE(inside) << "the bubble is drawn";
  for (int y = bubble.bottom() + 2; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
  }
}

TEST_F(ChatcellsTableTest, SnapshotsInsertRows) {
  orbui::ChatTableModel model;
  int resets = 0, inserts = 0, insertFirst = -1, insertLast = -1;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
    ++inserts;
    insertFirst = first;
    insertLast = last;
  });
  std::vector<orb::ChatData> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back(Record("Chat", "Send", 40, 17, false, 2, ("m" + std::to_string(i)).c_str()));
  model.setChats(rows, 1);
  EXPECT_EQ(inserts, 1);
  rows.push_back(Record("Chat", "Receive", 40, 17, false, 2, "m3"));
  model.setChats(rows, 1);
  EXPECT_EQ(inserts, 2);
  EXPECT_EQ(insertFirst, 3);
  EXPECT_EQ(insertLast, 3);
  // An older page at the top.
  std::vector<orb::ChatData> older;
  for (int i = 0; i < 2; ++i)
    older.push_back(Record("Chat", "Send", 40, 17, false, 2, ("old" + std::to_string(i)).c_str()));
  older.insert(older.end(), rows.begin(), rows.end());
  model.setChats(older, 1);
  EXPECT_EQ(inserts, 3);
  EXPECT_EQ(insertFirst, 0);
  EXPECT_EQ(insertLast, 1);
  EXPECT_EQ(resets, 0);
  // A changed state of a row: no insert, no reset, the row's data changed.
  int changedRow = -1;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex&) { changedRow = from.row(); });
  older[4].nSendResult = 3;
  model.setChats(older, 1);
  EXPECT_EQ(changedRow, 4);
  EXPECT_EQ(resets, 0);
  // Another conversation resets.
  model.setChats({Record("Chat", "Send", 40, 17)}, 2);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(ChatcellsTableTest, MeasuredTextFitsWhenPainted) {
  const auto measure = orbui::qtChatTextMeasure();
  const std::vector<std::string> texts = {
      "hello",
      "你好，今天下午三点开会，请准时参加。会议室在三楼东侧，带上上周的报告和本周的计划表，谢谢大家的配合！",
      "line one\nline two\n\nline four",
      std::string(300, 'w'),
      "mixed 中文 and English words that wrap around the bubble's width more than once, surely, yes",
      "😀😀😀 emoji 😀 text",
  };
  for (double width : {orbui::kChatBubbleTextWidthP2p, orbui::kChatBubbleTextWidthRoom}) {
    for (const std::string& text : texts) {
      const orb::ChatSize size = measure->measure(text, 14, width);
      ASSERT_GT(size.width, 0) << text;
      EXPECT_LE(size.width, width) << text;
      orb::ChatData chat = Record("Chat", "Send", size.width, size.height, false, 2, text.c_str());
      orbui::ChatTableModel model;
      model.setChats({chat}, width == orbui::kChatBubbleTextWidthP2p ? 1 : 2);
      orbui::ChatTableCellView cell;
      model.fillMessageCell(0, cell);
      const QRectF row(0, 0, 800, model.heightOfRow(0));
      const QRectF content = cell.textRect(row);
      QTextLayout layout;
      const QSizeF laid =
          orbui::chatBubbleTextLayout(layout, cell.chatMessageLabel.text, orbui::chatBubbleFont(), cell.textMaxWidth);
      EXPECT_LE(laid.width(), content.width()) << text;
      EXPECT_LE(laid.height(), content.height()) << text;
      for (int i = 0; i < layout.lineCount(); ++i) {
        EXPECT_LE(layout.lineAt(i).naturalTextWidth(), content.width() + 0.01) << text;
      }
      // The painted ink stays inside the bubble.
      QImage image(800, int(row.height()), QImage::Format_ARGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      cell.drawRect(&painter, row);
      painter.end();
      const QRect bubble = cell.bubbleRect(row).toAlignedRect();
      bool outside = false;
      for (int y = 0; y < image.height() && !outside; ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (bubble.contains(x, y)) continue;
          if (image.pixel(x, y) != qRgb(255, 255, 255)) {
            outside = true;
            break;
          }
        }
      }
      EXPECT_FALSE(outside) << text;
    }
  }
}

TEST_F(ChatcellsTableTest, PictureRowsFromFiles) {
  orbui::ChatThumbnails thumbnails;
  orbui::ChatTableModel model;
  model.setThumbnails(&thumbnails);
  int loaded = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++loaded; });
  orb::ChatData own = Record("Picture", "Send", 120, 90, false, 1, "own-picture.png");
  own.strRemoteTime = std::string("30");
  orb::ChatData missing = Record("Picture", "Send", 120, 90, false, 2, "not-there.png");
  ASSERT_FALSE(SavePicture(2, own, orbuitest::EncodedPictureBytes(QSize(240, 180), QColor(200, 30, 40))).empty());
  model.setChats({own, missing}, 2);
  orbui::ChatTableCellView first;
  model.fillMessageCell(0, first);
  EXPECT_TRUE(first.photoImageView.image.isNull());  // being read
  drain();
  EXPECT_GE(loaded, 1);
  orbui::ChatTableCellView cell;
  model.fillMessageCell(0, cell);
  ASSERT_FALSE(cell.photoImageView.image.isNull());
  EXPECT_EQ(cell.photoImageView.image.size(), QSize(120, 90));
  EXPECT_EQ(cell.photoImageView.image.pixelColor(60, 45), QColor(200, 30, 40));
  EXPECT_FALSE(cell.photoMaskView.hidden);
  EXPECT_EQ(cell.photoProgressLabel.text, QStringLiteral("30%"));
  // A missing file leaves the picture empty at the record's size.
  orbui::ChatTableCellView none;
  model.fillMessageCell(1, none);
  drain();
  model.fillMessageCell(1, none);
  EXPECT_TRUE(none.photoImageView.image.isNull());
  EXPECT_EQ(none.chatMessageViewWidthConstraint.constant, 144);
  EXPECT_EQ(none.chatMessageViewHeightConstraint.constant, 110);
  // The one-to-one folder is another folder: the same name is not found there.
  model.setChats({own}, 1);
  orbui::ChatTableCellView p2p;
  model.fillMessageCell(0, p2p);
  drain();
  model.fillMessageCell(0, p2p);
  EXPECT_TRUE(p2p.photoImageView.image.isNull());
}

TEST_F(ChatcellsTableTest, APictureThatArrivesLaterShowsAfterTheReload) {
  orbui::ChatThumbnails thumbnails;
  orbui::ChatTableModel model;
  model.setThumbnails(&thumbnails);
  const orb::ChatData chat = Record("Picture", "Send", 40, 30, false, 2, "later.png");
  model.setChats({chat}, 1);
  orbui::ChatTableCellView cell;
  model.fillMessageCell(0, cell);
  drain();
  const QString path = orbui::chatPictureFilePath(1, chat);
  EXPECT_TRUE(thumbnails.isMissing(path, QSize(40, 30)));
  model.fillMessageCell(0, cell);
  EXPECT_TRUE(cell.photoImageView.image.isNull());
  EXPECT_EQ(thumbnails.pendingCount(), 0u);  // not read again at every paint
  ASSERT_FALSE(SavePicture(1, chat, orbuitest::EncodedPictureBytes(QSize(80, 60), Qt::blue)).empty());
  model.setChats({chat}, 1);  // the model's next report
  model.fillMessageCell(0, cell);
  drain();
  orbui::ChatTableCellView after;
  model.fillMessageCell(0, after);
  ASSERT_FALSE(after.photoImageView.image.isNull());
  EXPECT_EQ(after.photoImageView.image.size(), QSize(40, 30));
  // A file that is no picture stays empty.
  const orb::ChatData fake = Record("Picture", "Send", 40, 30, false, 2, "fake.png");
  ASSERT_FALSE(SavePicture(1, fake, QByteArray("GIF89a? no, just text")).empty());
  model.setChats({chat, fake}, 1);
  orbui::ChatTableCellView fakeCell;
  model.fillMessageCell(1, fakeCell);
  drain();
  model.fillMessageCell(1, fakeCell);
  EXPECT_TRUE(fakeCell.photoImageView.image.isNull());
}

TEST_F(ChatcellsTableTest, PicturePathsAreOneNameUnderTheAccount) {
  orb::ChatData chat = Record("Picture", "Receive", 10, 10, false, 2, "ok.png");
  const QString path = orbui::chatPictureFilePath(1, chat);
  EXPECT_TRUE(path.endsWith(QStringLiteral("/P2pChatPictures/2026-12/ok.png"))) << path.toStdString();
  EXPECT_TRUE(orbui::chatPictureFilePath(2, chat).endsWith(QStringLiteral("/ChatroomPictures/2026-12/ok.png")));
  for (const char* bad : {"../secret.png", "a/b.png", "..", ".hidden.png", ""}) {
    chat.strMsgInfo = std::string(bad);
    EXPECT_TRUE(orbui::chatPictureFilePath(1, chat).isEmpty()) << bad;
    EXPECT_TRUE(orbui::readChatPictureBytes(1, chat).isEmpty()) << bad;
  }
}

TEST_F(ChatcellsTableTest, CodecReadsByContent) {
  const auto codec = orbui::qtChatPictureCodec();
  const QByteArray jpeg = orbuitest::EncodedPictureBytes(QSize(64, 48), Qt::blue, "jpeg");
  const std::vector<uint8_t> jpegBytes(jpeg.begin(), jpeg.end());
  auto size = codec->pictureSize(jpegBytes);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 64);
  EXPECT_EQ(size->height, 48);
  const std::string text = "this is not a picture at all";
  EXPECT_FALSE(codec->pictureSize(std::vector<uint8_t>(text.begin(), text.end())).has_value());
  EXPECT_FALSE(codec->pictureSize({}).has_value());
  // A PNG header that claims 20000 x 20000: refused before decoding.
  QByteArray huge = orbuitest::EncodedPictureBytes(QSize(4, 4), Qt::red);
  huge[16] = 0, huge[17] = 0, huge[18] = 0x4e, huge[19] = 0x20;
  huge[20] = 0, huge[21] = 0, huge[22] = 0x4e, huge[23] = 0x20;
  const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(huge.constData()) + 12, 17);  // "IHDR" + data
  for (int i = 0; i < 4; ++i) huge[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
  EXPECT_FALSE(codec->pictureSize(std::vector<uint8_t>(huge.begin(), huge.end())).has_value());
  // A JPEG named .png is a picture; a text named .png is not.
  const QString dir = QDir::homePath();
  QFile named(dir + QStringLiteral("/really-jpeg.png"));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.write(jpeg);
  named.close();
  QFile fake(dir + QStringLiteral("/fake.png"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write(text.c_str());
  fake.close();
  EXPECT_TRUE(codec->pictureSizeOfFile(named.fileName().toStdString()).has_value());
  EXPECT_TRUE(codec->pictureSizeOfFile("file://" + named.fileName().toStdString()).has_value());
  EXPECT_FALSE(codec->pictureSizeOfFile(fake.fileName().toStdString()).has_value());
  EXPECT_FALSE(codec->jpegDataOfFile(fake.fileName().toStdString()).has_value());
  // The JPEG copy of a PNG with transparency.
  QImage alpha(20, 10, QImage::Format_ARGB32);
  alpha.fill(Qt::transparent);
  const QString alphaPath = dir + QStringLiteral("/alpha.png");
  ASSERT_TRUE(alpha.save(alphaPath, "png"));
  auto out = codec->jpegDataOfFile(alphaPath.toStdString());
  ASSERT_TRUE(out.has_value());
  ASSERT_GT(out->size(), 2u);
  EXPECT_EQ((*out)[0], 0xFF);
  EXPECT_EQ((*out)[1], 0xD8);
  QImage back = QImage::fromData(QByteArray(reinterpret_cast<const char*>(out->data()), qsizetype(out->size())));
  EXPECT_EQ(back.size(), QSize(20, 10));
  EXPECT_GT(qGray(back.pixel(5, 5)), 240);  // white, not black
}

TEST_F(ChatcellsTableTest, ViewerShowsOnlyPictures) {
  orbui::ChatPictureViewer viewer;
  QString refused, shown;
  QObject::connect(&viewer, &orbui::ChatPictureViewer::pictureRefused, [&](const QString& p) { refused = p; });
  QObject::connect(&viewer, &orbui::ChatPictureViewer::pictureShown, [&](const QString& p) { shown = p; });
  const QString dir = QDir::homePath();
  const QString fakePath = dir + QStringLiteral("/notes.png");
  QFile fake(fakePath);
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("#!/bin/sh\necho not a picture\n");
  fake.close();
  viewer.openPictureFile(fakePath);
  drain();
  EXPECT_EQ(refused, fakePath);
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_TRUE(viewer.picture().isNull());
  // A missing file, a relative path, another scheme: nothing shown.
  for (const QString& bad : {dir + QStringLiteral("/none.png"), QStringLiteral("relative.png"),
                             QStringLiteral("http://example.invalid/x.png")}) {
    refused.clear();
    viewer.openPictureFile(bad);
    drain();
    EXPECT_FALSE(refused.isEmpty()) << bad.toStdString();
    EXPECT_FALSE(viewer.isVisible()) << bad.toStdString();
  }
  // A JPEG under a .bmp name shows (the content decides), by path and by URL.
  const QString realPath = dir + QStringLiteral("/photo.bmp");
  QFile real(realPath);
  ASSERT_TRUE(real.open(QIODevice::WriteOnly));
  real.write(orbuitest::EncodedPictureBytes(QSize(30, 20), Qt::green, "jpeg"));
  real.close();
  viewer.openPictureFile(QStringLiteral("file://") + realPath);
  drain();
  EXPECT_EQ(shown, realPath);
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_EQ(viewer.picture().size(), QSize(30, 20));
  viewer.hide();
}

}  // namespace chatcells_tabletest

namespace chatcells_tabletest {

// The paints of a widget and the region they covered.
class ViewportPaints : public QObject {
 public:
  explicit ViewportPaints(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
  ~ViewportPaints() override { watched_->removeEventFilter(this); }
  QRegion region;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == watched_ && event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }

 private:
  QWidget* watched_;
};

// The chat page's table on screen: no frame, no horizontal bar; `ownBar`:
// with the page's own scroll bar.
struct PageTable {
  explicit PageTable(bool ownBar) {
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (ownBar) view.setScrollBar(new orbui::CustomScroller(Qt::Vertical, &view));
    view.resize(640, 300);
    view.show();
  }
  orbui::ChatTableModel model;
  orbui::ChatTableView view;
  orbui::ChatBubbleDelegate delegate{&model};
};

// A message at the end repaints the new row and what lies below the old
// last row's content (its extra space goes), not the old last row again;
// what is on screen is what a full paint of the table shows.
TEST_F(ChatcellsTableTest, AMessageAtTheEndRepaintsTheNewRowOnly) {
  PageTable table(false);
  orbui::ChatTableModel& model = table.model;
  orbui::ChatTableView& view = table.view;
  std::vector<orb::ChatData> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(Record("Chat", i % 2 == 0 ? "Send" : "Receive", 60, 17, i == 0));
  model.setChats(rows, 1);
  view.scrollToBottom();
  drain();
  uint64_t revision = model.revision();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const int oldLast = model.count() - 1;
    const double oldBase = std::ceil(model.heightOfRow(oldLast)) - 32;
    ViewportPaints paints(view.viewport());
    // The rows' new extents reach the scroll bar once (the old last row's
    // new height with the new row's).
    int ranges = 0;
    const QMetaObject::Connection watch =
        QObject::connect(view.verticalScrollBar(), &QScrollBar::rangeChanged, [&ranges] { ++ranges; });
    orb::ChatRowsDelta delta;
    delta.revision = ++revision;
    delta.appended.push_back(Record("Chat", i % 3 == 0 ? "Send" : "Receive", 40 + i * 3, 17 + (i % 3) * 20,
                                    i % 5 == 4, 2, ("m" + std::to_string(i)).c_str()));
    delta.count = static_cast<size_t>(model.count()) + 1;
    ASSERT_TRUE(model.takeRows(delta, 1));
    QObject::disconnect(watch);
    EXPECT_EQ(ranges, 1);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), std::max(0, view.contentHeight() - view.viewport()->height()));
    view.scrollToBottom();
    drain();
    if (i % 5 == 0) ExpectRowsLaidOut(model, view, "a message at the end");
    // The old last row's content, where it is now, was not painted again.
    const QRect old = view.visualRect(model.index(oldLast));
    ASSERT_TRUE(old.isValid());
    const QRect content(old.left(), std::max(0, old.top()), old.width(),
                        old.top() + static_cast<int>(oldBase) - std::max(0, old.top()));
    if (!content.isEmpty()) EXPECT_FALSE(paints.region.intersects(content));
    EXPECT_TRUE(paints.region.contains(view.visualRect(model.index(model.count() - 1))));
    // The screen shows what a full paint shows.
    const QImage screen = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), fresh.size());
    EXPECT_TRUE(screen == fresh);
  }
}


// The rows on screen at the end of a conversation of received messages take
// the left of the table: a message at the end moves those columns only,
// and what is on screen is what a full paint of the table shows, whatever
// the new row holds (a sent message on the right, a time strip across the
// table) and whatever changed above it in the same step (an old row's
// failure mark, taller text).
TEST_F(ChatcellsTableTest, AMessageAtTheEndMovesThePaintedColumnsOnly) {
  PageTable table(true);
  orbui::ChatTableModel& model = table.model;
  orbui::ChatTableView& view = table.view;
  std::vector<orb::ChatData> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(Record("Chat", "Receive", 60 + i * 5, 17, false, 2, "r"));
  rows.push_back(Record("Chat", "Send", 80, 17, false, 2, "s"));
  model.setChats(rows, 1);
  view.scrollToBottom();
  drain();
  uint64_t revision = model.revision();
  const int width = view.viewport()->width();
  int narrow = 0;
  auto screenIsAFullPaint = [&view] {
    const QImage screen = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return screen.size() == fresh.size() && screen == fresh;
  };
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    orb::ChatRowsDelta delta;
    delta.revision = ++revision;
    const bool sent = i == 8 || i == 20;
    const bool time = i == 14;
    delta.appended.push_back(Record("Chat", sent ? "Send" : "Receive", 50 + (i % 4) * 30, 17 + (i % 3) * 20, time, 2,
                                    ("m" + std::to_string(i)).c_str()));
    // Now and then the last sent row fails, or the row before the end
    // grows, in the same step.
    if (i % 5 == 3) {
      orb::ChatData failed = Record("Chat", "Send", 80, 17, false, 3, "s");
      delta.changed.emplace_back(12, failed);
    } else if (i % 9 == 4) {
      orb::ChatData grown = model.chats().back();
      grown.messageHeight = grown.messageHeight + 20;
      delta.changed.emplace_back(static_cast<size_t>(model.count()) - 1, grown);
    }
    delta.count = static_cast<size_t>(model.count()) + 1;
    ASSERT_TRUE(model.takeRows(delta, 1));
    view.scrollToBottom();
    drain();
    const QRect moved = view.lastMovedColumns();
    if (moved.width() < width) ++narrow;
    // The first sent row below received ones lies beside the columns moved.
    if (i == 8) EXPECT_LT(moved.right(), width / 2);
    EXPECT_TRUE(screenIsAFullPaint());
  }
  // Most steps moved a part of the table only.
  EXPECT_GE(narrow, 10);
  // Moved up and down by the bar as a reader does: the band uncovered at
  // either end is painted across the table.
  QScrollBar* bar = view.verticalScrollBar();
  // Up until the sent row above comes in at the top, and down again.
  int narrowMoves = 0;
  for (int k = 0; k < 32; ++k) {
    SCOPED_TRACE(k);
    bar->setValue(bar->value() + (k < 16 ? -31 : 31));
    drain();
    if (view.lastMovedColumns().width() < width) ++narrowMoves;
    EXPECT_TRUE(screenIsAFullPaint());
  }
  EXPECT_GE(narrowMoves, 2);
  // A layout that moves the rows on screen (an older page on top) moves
  // everything the next time, and the screen stays right.
  std::vector<orb::ChatData> older = model.chats();
  older.insert(older.begin(), Record("Chat", "Receive", 90, 17, false, 2, "older"));
  model.setChats(older, 1);
  view.scrollToBottom();
  drain();
  EXPECT_TRUE(screenIsAFullPaint());
  orb::ChatRowsDelta last;
  last.revision = model.revision() + 1;
  last.appended.push_back(Record("Chat", "Receive", 70, 17, false, 2, "after"));
  last.count = static_cast<size_t>(model.count()) + 1;
  if (model.takeRows(last, 1)) {
    view.scrollToBottom();
    drain();
    EXPECT_TRUE(screenIsAFullPaint());
  }
}

// The page's table carries the keyboard's row mark, a widget of the
// viewport, hidden while the keyboard is not in the table: a message at the
// end still moves the painted columns only. A widget shown on the viewport
// moves with everything, and the screen stays what a full paint shows.
TEST_F(ChatcellsTableTest, AHiddenWidgetOnTheTableLeavesTheMoveToThePaintedColumns) {
  PageTable table(true);
  orbui::ChatTableModel& model = table.model;
  orbui::ChatTableView& view = table.view;
  orbui::keyboardaccess::rowsByKeys(&view, {});
  QWidget* mark = orbui::keyboardaccess::rowMark(&view);
  ASSERT_EQ(mark, nullptr) << "the row mark shows without the keyboard";
  const QList<QWidget*> own = view.viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_FALSE(own.isEmpty()) << "no widget of the viewport: the case is not the page's";
  std::vector<orb::ChatData> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(Record("Chat", "Receive", 60 + i * 5, 17, false, 2, "r"));
  model.setChats(rows, 1);
  view.scrollToBottom();
  drain();
  uint64_t revision = model.revision();
  const int width = view.viewport()->width();
  auto append = [&](int i) {
    orb::ChatRowsDelta delta;
    delta.revision = ++revision;
    delta.appended.push_back(Record("Chat", "Receive", 50 + (i % 4) * 30, 17, false, 2, ("m" + std::to_string(i)).c_str()));
    delta.count = static_cast<size_t>(model.count()) + 1;
    ASSERT_TRUE(model.takeRows(delta, 1));
    view.scrollToBottom();
    drain();
  };
  auto screenIsAFullPaint = [&view] {
    const QImage screen = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return screen.size() == fresh.size() && screen == fresh;
  };
  int narrow = 0;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    append(i);
    if (view.lastMovedColumns().width() < width) ++narrow;
    EXPECT_TRUE(screenIsAFullPaint());
  }
  EXPECT_GE(narrow, 8);
  auto* shown = new QLabel(QStringLiteral("on the table"), view.viewport());
  shown->move(20, 40);
  shown->show();
  drain();
  for (int i = 10; i < 14; ++i) {
    SCOPED_TRACE(i);
    append(i);
    EXPECT_EQ(view.lastMovedColumns(), view.viewport()->rect());
    EXPECT_TRUE(screenIsAFullPaint());
  }
}
}  // namespace chatcells_tabletest

namespace chatcells_tabletest {

// The events of a kind a widget receives.
class EventCount : public QObject {
 public:
  EventCount(QObject* watched, QEvent::Type type) : watched_(watched), type_(type) { watched->installEventFilter(this); }
  ~EventCount() override { watched_->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == watched_ && event->type() == type_) ++count;
    return false;
  }

 private:
  QObject* watched_;
  QEvent::Type type_;
};

// Rows a model gives on request, a page at a time.
class PagedModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
  QVariant data(const QModelIndex& index, int role) const override {
    return index.isValid() && role == Qt::SizeHintRole ? QVariant(QSize(0, 40)) : QVariant();
  }
  bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && rows < 40; }
  void fetchMore(const QModelIndex& parent) override {
    if (!canFetchMore(parent)) return;
    ++fetches;
    beginInsertRows(QModelIndex(), rows, rows + 9);
    rows += 10;
    endInsertRows();
  }
  int rows = 0;
  int fetches = 0;
};

// A message at the end sets the bar's range and no more: no timer asks the
// model for rows it cannot give, the area is not laid out again while the
// bar keeps a range; it is when the bar gains one (the bar shows, the rows
// get narrower), as a list view's area is.
TEST_F(ChatcellsTableTest, AMessageAtTheEndLaysOutTheAreaOnlyWhenTheBarShows) {
  PageTable table(true);
  orbui::ChatTableModel& model = table.model;
  orbui::ChatTableView& view = table.view;
  model.setChats({Record("Chat", "Receive", 60, 17)}, 1);
  drain();
  const int wide = view.viewport()->width();
  EXPECT_EQ(wide, 640);
  EXPECT_FALSE(view.verticalScrollBar()->isVisible());
  uint64_t revision = model.revision();
  bool shown = false;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EventCount timers(&view, QEvent::Timer);
    EventCount calls(&view, QEvent::MetaCall);
    const bool hadRange = view.verticalScrollBar()->maximum() > 0;
    orb::ChatRowsDelta delta;
    delta.revision = ++revision;
    delta.appended.push_back(Record("Chat", i % 2 == 0 ? "Send" : "Receive", 60, 17, false, 2,
                                    ("m" + std::to_string(i)).c_str()));
    delta.count = static_cast<size_t>(model.count()) + 1;
    ASSERT_TRUE(model.takeRows(delta, 1));
    view.scrollToBottom();
    drain();
    EXPECT_EQ(timers.count, 0);
    const bool hasRange = view.verticalScrollBar()->maximum() > 0;
    EXPECT_EQ(calls.count, hasRange != hadRange ? 1 : 0);
    EXPECT_EQ(view.verticalScrollBar()->isVisible(), hasRange);
    const int barWidth = hasRange ? view.verticalScrollBar()->width() : 0;
    EXPECT_EQ(view.viewport()->width(), wide - barWidth);
    ExpectRowsLaidOut(model, view, "a message at the end");
    shown = shown || hasRange;
  }
  EXPECT_TRUE(shown);
  // Fewer rows than the view holds again: the bar goes, the rows widen.
  model.setChats({Record("Chat", "Receive", 60, 17)}, 1);
  drain();
  EXPECT_FALSE(view.verticalScrollBar()->isVisible());
  EXPECT_EQ(view.viewport()->width(), wide);

  // A model with more rows to give is asked for them as by a list view.
  PagedModel paged;
  orbui::ChatTableView pagedView;
  pagedView.setModel(&paged);
  pagedView.resize(300, 200);
  pagedView.show();
  drain();
  EXPECT_GE(paged.fetches, 1);
  EXPECT_EQ(pagedView.contentHeight(), paged.rows * 40);
}

// A bubble filled by its corners and rectangles looks as the filled path
// does, on whole pixels and off them, at any painter offset.
struct BubbleFillCase {
  QRectF bubble;
  double radius;
  QPoint offset;  // the painter's translation
};

class ChatBubbleFill : public testing::TestWithParam<BubbleFillCase> {};

TEST_P(ChatBubbleFill, MatchesTheFilledPath) {
  const BubbleFillCase c = GetParam();
  const QColor colour(149, 236, 105);
  auto paint = [&](bool byPath) {
    QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(c.offset);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (byPath) {
      QPainterPath path;
      path.addRoundedRect(c.bubble, c.radius, c.radius);
      p.fillPath(path, colour);
    } else {
      orbui::chatFillBubble(&p, c.bubble, c.radius, colour);
    }
    return image;
  };
  const QImage expected = paint(true);
  const QImage got = paint(false);
  int worst = 0;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb a = expected.pixel(x, y);
      const QRgb b = got.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  }
  EXPECT_LE(worst, 1) << "largest difference of a channel";
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatBubbleFill,
                         testing::Values(BubbleFillCase{QRectF(10, 5, 120, 36), 4, QPoint(0, 0)},
                                         BubbleFillCase{QRectF(10, 5, 120, 36), 4, QPoint(7, 3)},
                                         BubbleFillCase{QRectF(3, 2, 8, 8), 4, QPoint(0, 0)},
                                         BubbleFillCase{QRectF(10.5, 5.25, 120.3, 36), 4, QPoint(0, 0)},
                                         BubbleFillCase{QRectF(10, 5, 120, 36), 0, QPoint(0, 0)}));

}  // namespace chatcells_tabletest
