// The rows of the conversation list and of the new-message popup: what each
// row kind shows.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>

#include "chat/chatmessagealertviewcontroller.h"
#include "chat/historytablecellview.h"
#include "orb/chat/chatrecords.h"

namespace historycellstest {

orb::HistoryDetailData CellRow(const char* type, int64_t unread, bool noDisturb = false) {
  orb::HistoryDetailData row;
  row.historyData = std::make_shared<orb::HistoryData>();
  row.historyData->strType = type;
  row.historyData->strPeerString = "peer@orb";
  row.historyData->strName = "名字";
  row.historyData->strMsg = "last";
  row.historyData->strTime = "2020-03-04 10:11:12";
  row.historyData->nUnread = unread;
  row.historyData->isNoDisturb = noDisturb;
  return row;
}

TEST(HistoryCellsTest, RowKindsDrawing) {
  struct Case {
    const char* type;
    const char* image;
    const char* line;
  };
  const Case cases[] = {
      {"P2PChat", "默认头像", "last"},
      {"IsPersistent", "讨论组头像64", "last"},
      {"IsPersistentDestory", "固定讨论组-解散", "该群组已被解散"},
      {"IsPersistentQuit", "讨论组头像64", "您退出了群组"},
      {"IsPersistentRemoved", "讨论组头像64", "您已被群主移除群组"},
      {"NotPersistentEnd", "临时讨论组-解散", "会议已结束，该群组解散"},
      {"MultiConf", "", "last"},
      {"Agenda", "", "last"},
      {"NotPersistent", "临时讨论组", "last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const orbui::HistoryTableCellView::Content content = orbui::HistoryTableCellView::contentOf(CellRow(c.type, 0));
    EXPECT_EQ(content.portraitImageName, QString::fromUtf8(c.image));
    EXPECT_EQ(content.message, QString::fromUtf8(c.line));
    EXPECT_EQ(content.name, QStringLiteral("名字"));
    EXPECT_EQ(content.time, QStringLiteral("2020-3-4"));
  }
}

TEST(HistoryCellsTest, LastMessageByMessageType) {
  struct Case {
    int64_t type;
    const char* text;
  };
  for (const Case& c : {Case{1, "[图片]"}, Case{2, "[文档]a.pdf"}, Case{3, "视频通话时间 a.pdf"},
                        Case{4, "音频通话时间 a.pdf"}, Case{0, "a.pdf"}, Case{7, "a.pdf"}}) {
    orb::HistoryData data;
    data.strMsg = "a.pdf";
    data.messageType = c.type;
    EXPECT_EQ(orbui::historyLastMessageText(data), QString::fromUtf8(c.text)) << c.type;
  }
  orb::HistoryData missing;
  EXPECT_EQ(orbui::historyLastMessageText(missing), QString());
  missing.messageType = 2;
  EXPECT_EQ(orbui::historyLastMessageText(missing), QStringLiteral("[文档]"));
}

TEST(HistoryCellsTest, UnreadBadge) {
  struct Case {
    int64_t unread;
    bool noDisturb;
    bool hidden;
    const char* text;
    const char* image;
  };
  const Case cases[] = {
      {0, false, true, "", ""},
      {1, false, false, "1", "消息提示"},
      {99, false, false, "99", "消息提示"},
      {100, false, false, "99+", "消息提示99+"},
      {150, false, false, "99+", "消息提示99+"},
      {5, true, true, "", ""},
      {150, true, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unread);
    const orbui::HistoryTableCellView::Content content =
        orbui::HistoryTableCellView::contentOf(CellRow("P2PChat", c.unread, c.noDisturb));
    EXPECT_EQ(content.unreadHidden, c.hidden);
    EXPECT_EQ(content.unreadText, QString::fromUtf8(c.text));
    EXPECT_EQ(content.unreadImageName, QString::fromUtf8(c.image));
  }
}

TEST(HistoryCellsTest, OneToOnePortrait) {
  // A friend's row shows the contact's portrait, any other the row's own.
  orb::HistoryDetailData row = CellRow("P2PChat", 0);
  row.historyData->portrait = orb::Bytes{1, 2, 3};
  row.contactData = std::make_shared<orb::ContactData>();
  row.contactData->portrait64 = orb::Bytes{9, 9};
  row.contactData->isFriend = false;
  EXPECT_EQ(orbui::HistoryTableCellView::contentOf(row).portraitData, QByteArray("\x01\x02\x03", 3));
  row.contactData->isFriend = true;
  EXPECT_EQ(orbui::HistoryTableCellView::contentOf(row).portraitData, QByteArray("\x09\x09", 2));
  row.contactData->portrait64.reset();
  const orbui::HistoryTableCellView::Content none = orbui::HistoryTableCellView::contentOf(row);
  EXPECT_TRUE(none.portraitData.isEmpty());
  EXPECT_EQ(none.portraitImageName, QStringLiteral("默认头像"));
}

TEST(HistoryCellsTest, PopupRowKindsAndBadge) {
  struct Case {
    const char* type;
    int64_t unread;
    bool noDisturb;
    const char* image;
    const char* badgeImage;
    const char* badge;
  };
  const Case cases[] = {
      {"P2PChat", 3, false, "默认头像", "消息提示", "3"},
      {"IsPersistent", 99, false, "讨论组头像64", "消息提示", "99"},
      {"IsPersistentQuit", 150, false, "临时讨论组", "消息提示99+", "99+"},
      {"NotPersistent", 0, true, "临时讨论组", "消息提示", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const orbui::ChatMessageAlertTableCellView::Content content =
        orbui::ChatMessageAlertTableCellView::contentOf(CellRow(c.type, c.unread, c.noDisturb));
    EXPECT_EQ(content.portraitImageName, QString::fromUtf8(c.image));
    EXPECT_EQ(content.badgeImageName, QString::fromUtf8(c.badgeImage));
    EXPECT_EQ(content.badgeTitle, QString::fromUtf8(c.badge));
    EXPECT_EQ(content.message, QStringLiteral("last"));
  }
  // A one-to-one row: the contact's portrait, else the row's own.
  orb::HistoryDetailData row = CellRow("P2PChat", 1);
  row.historyData->portrait = orb::Bytes{1};
  EXPECT_EQ(orbui::ChatMessageAlertTableCellView::contentOf(row).portraitData, QByteArray("\x01", 1));
  row.contactData = std::make_shared<orb::ContactData>();
  row.contactData->portrait64 = orb::Bytes{2};
  EXPECT_EQ(orbui::ChatMessageAlertTableCellView::contentOf(row).portraitData, QByteArray("\x02", 1));
}

}  // namespace historycellstest
