// The rows of the conversation list and of the new-message popup: what each
// row kind shows.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "chat/chatlistcommon.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/historytablecellview.h"
#include "orb/chat/chatrecords.h"
#include "orb/timeutil.h"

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

// A picture of four coloured quarters (alpha given), so that scaling and
// the circle's edge both show.
QPixmap Quarters(int side, int alpha) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(0, 0, side / 2, side / 2, QColor(200, 30, 30, alpha));
  p.fillRect(side / 2, 0, side - side / 2, side / 2, QColor(30, 200, 30, alpha));
  p.fillRect(0, side / 2, side / 2, side - side / 2, QColor(30, 30, 200, alpha));
  p.fillRect(side / 2, side / 2, side - side / 2, side - side / 2, QColor(220, 220, 40, alpha));
  p.end();
  return QPixmap::fromImage(image);
}

// The largest difference of one channel between two images of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return most;
}

// A row's background with the portrait drawn on it, by the cells' function
// or as the picture cut straight on the row.
QImage RowWithPortrait(const QPixmap& picture, const QRect& rect, qreal ratio, bool antialias, bool direct,
                       const QRect& rowClip) {
  QImage row(QSize(80, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
  row.setDevicePixelRatio(ratio);
  row.fill(QColor(240, 240, 235));
  QPainter p(&row);
  p.setRenderHint(QPainter::Antialiasing, antialias);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!rowClip.isNull()) p.setClipRect(rowClip);
  if (direct) {
    QPainterPath clip;
    clip.addRoundedRect(rect, rect.width() / 2.0, rect.height() / 2.0);
    p.save();
    p.setClipPath(clip, rowClip.isNull() ? Qt::ReplaceClip : Qt::IntersectClip);
    p.drawPixmap(rect, picture);
    p.restore();
  } else {
    orbui::drawCircularPortrait(&p, rect, picture);
  }
  p.end();
  return row;
}

TEST(HistoryCellsTest, ACircularPortraitDrawnAgainLooksAsCutOnTheRow) {
  // Each row repaint draws its portrait from a circle cut once: the row
  // looks as with the picture cut straight on it, however often drawn,
  // for any size, pixel ratio, hints and the row's own clip.
  struct Case {
    const char* name;
    int side;
    int alpha;
    QRect rect;
    qreal ratio;
    bool antialias;
    QRect rowClip;
  };
  const Case cases[] = {
      {"opaque, scaled down", 120, 255, QRect(10, 8, 40, 40), 1.0, true, QRect()},
      {"half transparent", 64, 128, QRect(3, 5, 40, 40), 1.0, true, QRect()},
      {"wider than high", 64, 255, QRect(20, 10, 50, 30), 1.0, true, QRect()},
      {"pixel ratio 2", 120, 255, QRect(10, 8, 40, 40), 2.0, true, QRect()},
      {"pixel ratio 1.5", 120, 255, QRect(10, 8, 40, 40), 1.5, true, QRect()},
      {"no antialiasing", 120, 255, QRect(10, 8, 40, 40), 1.0, false, QRect()},
      {"the row clipped through it", 120, 255, QRect(10, 8, 40, 40), 1.0, true, QRect(0, 0, 30, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPixmap picture = Quarters(c.side, c.alpha);
    const QImage cutOnRow = RowWithPortrait(picture, c.rect, c.ratio, c.antialias, true, c.rowClip);
    for (int time = 0; time < 3; ++time) {
      const QImage drawn = RowWithPortrait(picture, c.rect, c.ratio, c.antialias, false, c.rowClip);
      ASSERT_EQ(drawn.size(), cutOnRow.size());
      EXPECT_LE(LargestDifference(drawn, cutOnRow), 2) << "drawing " << time;
    }
  }
}

TEST(HistoryCellsTest, AChangedPortraitIsDrawnAsItIsNow) {
  // A picture changed in place (a new portrait arrived) is cut again, and a
  // null picture or an empty place draws nothing.
  QPixmap picture = Quarters(64, 255);
  const QRect rect(10, 8, 40, 40);
  const QImage before = RowWithPortrait(picture, rect, 1.0, true, false, QRect());
  picture.fill(QColor(10, 10, 10));
  const QImage after = RowWithPortrait(picture, rect, 1.0, true, false, QRect());
  EXPECT_LE(LargestDifference(after, RowWithPortrait(picture, rect, 1.0, true, true, QRect())), 2);
  EXPECT_EQ(QColor(after.pixel(rect.center())), QColor(10, 10, 10));
  EXPECT_NE(QColor(before.pixel(rect.center())), QColor(10, 10, 10));
  const QImage blank = RowWithPortrait(QPixmap(), rect, 1.0, true, false, QRect());
  EXPECT_EQ(QColor(blank.pixel(rect.center())), QColor(240, 240, 235));
  const QImage nowhere = RowWithPortrait(picture, QRect(10, 8, 0, 0), 1.0, true, false, QRect());
  EXPECT_EQ(QColor(nowhere.pixel(10, 8)), QColor(240, 240, 235));
}

}  // namespace historycellstest

namespace historycellstest {

// The painter as a conversation row sets it up for its texts.
void AsARowPaints(QPainter& painter, const QFont& font) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setFont(font);
  painter.setPen(QColor(51, 51, 51));
}

// A kept line paints the pixels QPainter::drawText paints for the same text,
// rectangle and flags: texts that fit and that do not (the clip), on either
// side, centred, with spaces at their ends, in the rows' two sizes.
TEST(HistoryCellsTest, KeptLinesPaintAsDrawText) {
  const QString texts[] = {QStringLiteral("2020-3-4"), QStringLiteral("名字 and a name"), QStringLiteral("你好，明天见"),
                           QStringLiteral("  spaced  "), QStringLiteral("99+"), QString(),
                           QStringLiteral("a rather long last message that is wider than its place")};
  const QRect rects[] = {QRect(10, 9, 120, 18), QRect(3, 8, 40, 20), QRect(7, 30, 200, 12), QRect(0, 0, 18, 18)};
  const int flagSets[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, int(Qt::AlignCenter)};
  for (const int pixels : {12, 14}) {
    QFont font;
    font.setPixelSize(pixels);
    for (const QString& text : texts) {
      for (const QRect& rect : rects) {
        for (const int flags : flagSets) {
          SCOPED_TRACE(text.toStdString() + " " + std::to_string(pixels) + "px, flags " + std::to_string(flags) +
                       ", width " + std::to_string(rect.width()));
          QImage expected(240, 48, QImage::Format_ARGB32_Premultiplied);
          expected.fill(Qt::white);
          QImage actual = expected;
          QImage again = expected;
          {
            QPainter painter(&expected);
            AsARowPaints(painter, font);
            painter.drawText(rect, flags, text);
          }
          orbui::HistoryTableCellView::LaidOutLine line;
          for (QImage* image : {&actual, &again}) {
            QPainter painter(image);
            AsARowPaints(painter, font);
            if (image == &actual) line.layOut(text, painter.font());
            line.draw(&painter, QRectF(rect), flags);
          }
          EXPECT_TRUE(actual == expected);
          // Painted again from the same layout: the same pixels.
          EXPECT_TRUE(again == expected);
          // Elided to the rectangle's width, as the rows' names and messages
          // are: the pixels of drawText with elidedText's text, from the
          // line kept for the text (a second paint) too.
          const orbui::HistoryTableCellView cell;
          for (const int elide : {rect.width(), 0, 1000}) {
            QImage elidedExpected(240, 48, QImage::Format_ARGB32_Premultiplied);
            elidedExpected.fill(Qt::white);
            QImage elided = elidedExpected;
            QImage elidedAgain = elidedExpected;
            {
              QPainter painter(&elidedExpected);
              AsARowPaints(painter, font);
              painter.drawText(rect, flags, QFontMetrics(font).elidedText(text, Qt::ElideRight, elide));
            }
            for (QImage* image : {&elided, &elidedAgain}) {
              QPainter painter(image);
              AsARowPaints(painter, font);
              cell.drawLine(&painter, 'm', text, font, elide, rect, flags);
            }
            EXPECT_TRUE(elided == elidedExpected) << "elided at " << elide;
            EXPECT_TRUE(elidedAgain == elidedExpected) << "elided at " << elide;
          }
        }
      }
    }
  }
}

// The row painted from its kept lines is the row painted afresh: after its
// texts changed, after its width changed, and with texts drawText lays out
// itself (a line break).
TEST(HistoryCellsTest, RowsPaintTheSameFromTheirKeptLines) {
  orbui::HistoryListModel model;
  orb::HistoryDetailData row = CellRow("P2PChat", 3);
  model.setRows({row});
  auto paintRow = [&](const orbui::HistoryTableCellView& cell, int width) {
    QImage image(width, orbui::HistoryTableCellView::kRowHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    cell.paint(&painter, option, model.index(0));
    return image;
  };
  orbui::HistoryTableCellView kept;
  for (const char* message : {"last", "a longer last message, too wide for the row to show it all", "last",
                              "two\nlines", "你好"}) {
    SCOPED_TRACE(message);
    row.historyData->strMsg = message;
    model.setRows({row});
    for (const int width : {280, 180, 280}) {
      const QImage fromKept = paintRow(kept, width);
      orbui::HistoryTableCellView fresh;
      EXPECT_TRUE(fromKept == paintRow(fresh, width)) << width;
    }
  }
}

}  // namespace historycellstest

namespace historycellstest {

// The rows' time texts are the model's text of their times (today's hour,
// yesterday, a weekday, a date), the same when asked again.
TEST(HistoryCellsTest, RowTimesAreTheModelsTexts) {
  const double now = orb::TimeUtil::systemNow();
  for (const double ago : {0.0, 3600.0, 86400.0, 3 * 86400.0, 40 * 86400.0, 400 * 86400.0}) {
    const std::string stored = orb::TimeUtil::getCurrentLocalTime(now - ago);
    SCOPED_TRACE(stored);
    orb::HistoryDetailData row = CellRow("P2PChat", 0);
    row.historyData->strTime = stored;
    const QString expected = QString::fromStdString(orb::TimeUtil::sendMessageTimeString(stored));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(orbui::HistoryTableCellView::contentOf(row).time, expected);
    EXPECT_EQ(orbui::HistoryTableCellView::contentOf(row).time, expected);
  }
  orb::HistoryDetailData none = CellRow("P2PChat", 0);
  none.historyData->strTime = "not a time";
  EXPECT_EQ(orbui::HistoryTableCellView::contentOf(none).time, QString());
  none.historyData->strTime.reset();
  EXPECT_EQ(orbui::HistoryTableCellView::contentOf(none).time, QString());
}

}  // namespace historycellstest
