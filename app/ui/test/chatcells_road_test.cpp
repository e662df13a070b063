// A peer's picture on its way into the message table, through the real IM
// adapter, the chat model and the chat view's blocks: the message that
// announces it (a 94 x 92 bubble in transfer), the offer taken, the progress,
// the file completed and filed, and the row painted with the picture.
#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat/chattablecellview.h"
#include "chat_receive_fixture.h"
#include "chatview_fixture.h"
#include "golden.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/datafolders.h"

namespace chatcells_roadtest {

// Drives one received picture through the chat page by sending the adapter's numbered events and
// reading back the cells the page builds. Every helper drains the event queue before it returns,
// so the next read sees the step's result. The session number links the offer, acceptance,
// progress and completion, and the offer repeats the file name given in the message. Cells come
// back as copies, so the test asks for row 0 again after a step.
constexpr const char* kPeerJid = "bob@orb.test";

// The zero fill keeps unset fields from carrying stack garbage. The handle is fixed, so only the
// session tells one transfer from another.
TImComm_Api SessionComm(uint64_t session) {
  TImComm_Api c;
  std::memset(&c, 0, sizeof c);
  c.dwHandle = 0x51;
  c.qwParam = session;
  return c;
}

class ChatcellsRoadTest : public orbuitest::ChatViewTest {
 protected:
  // The sender here carries the "/desk" resource, while the conversation is opened under the bare
  // name. The size of 1000 is nominal, not that of the PNG written later.
  void offer(uint64_t session, const std::string& name) {
    TImFileShareOfferInfo_Api info;
    std::memset(&info, 0, sizeof info);
    orbchattest::PutField(info.achPeerno, std::string(kPeerJid) + "/desk");
    orbchattest::PutField(info.achFilename, name);
    info.dwFiletype = 2;
    info.dwFilesize = 1000;
    PostEvent(5081, SessionComm(session), info);
    drain();
  }
  void accepted(uint64_t session) {
    TImAcceptFile_Api a;
    std::memset(&a, 0, sizeof a);
    a.bRecv = 1;
    PostEvent(5079, SessionComm(session), a);
    drain();
  }
  void progress(uint64_t session, uint32_t percent) {
    TImFileShareProgress_Api p;
    std::memset(&p, 0, sizeof p);
    p.dwPercent = percent;
    p.dwTrasferrate = 100;
    PostEvent(5086, SessionComm(session), p);
    drain();
  }
  // The payload is a bare path, and the length passed counts it with its terminating zero. The
  // path must therefore fit in 1024 bytes.
  void completed(uint64_t session, const std::string& path) {
    char file[1025] = {};
    std::strncpy(file, path.c_str(), sizeof file - 1);
    TImComm_Api c = SessionComm(session);
    (void)CMtEntityCtrl::ApiMsgCallBack(5083, &c, file, sizeof c, static_cast<uint32_t>(path.size() + 1), 1);
    drain();
  }
  orbui::ChatTableCellView cellOfRow(int row) { return page->tableViewViewForRow(row).message; }
};

TEST_F(ChatcellsRoadTest, AReceivedPictureFromAnnouncementToPaintedRow) {
  openPeer(kPeerJid, "Bob");
  // Marker 501 in the body refers to the entry of the same number, which names P1.png.
  PostEvent(5061, orbchattest::ImComm(0),
            orbchattest::P2pMessage(kLoginJid, kPeerJid, 0, orbchattest::ReceiveBody("<\\501>", {{501, "P1.png"}})));
  drain();
  ASSERT_EQ(page->numberOfRowsInTableView(), 1);
  EXPECT_EQ(page->chatTableModel->data(page->chatTableModel->index(0), Qt::AccessibleTextRole).toString(),
            QStringLiteral("[图片]"));
  orbui::ChatTableCellView waiting = cellOfRow(0);
  EXPECT_EQ(waiting.chatMessageViewWidthConstraint.constant, 94);
  EXPECT_EQ(waiting.chatMessageViewHeightConstraint.constant, 92);
  EXPECT_FALSE(waiting.photoMaskView.hidden);
  EXPECT_TRUE(waiting.photoImageView.image.isNull());
  EXPECT_FALSE(waiting.keepsRight());

  offer(6001, "P1.png");
  accepted(6001);
  progress(6001, 45);
  EXPECT_EQ(cellOfRow(0).photoProgressLabel.text, QStringLiteral("45%"));

  // The file arrives where the transfer saves it; the model files it under
  // its month and measures it.
  const std::string folder = orb::DataFolders::getP2pChatPicturesPathByAccount(orb::OrbModel::getLoginUserNiid());
  QImage picture(100, 80, QImage::Format_RGB32);
  // One flat colour lets the single centre pixel read at the end stand for the picture.
  picture.fill(QColor(20, 170, 90));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "png");
  {
    // The inner scope closes and flushes the stream before completion is reported.
    std::ofstream out(folder + "/P1.png", std::ios::binary);
    out.write(png.constData(), png.size());
  }
  completed(6001, folder + "/P1.png");
  // The picture is read asynchronously, so each poll takes a new cell; an earlier copy would keep
  // its empty image.
  ASSERT_TRUE(waitFor([&] { return !cellOfRow(0).photoImageView.image.isNull(); }));
  const orbui::ChatTableCellView done = cellOfRow(0);
  // The bubble adds 24 across and 20 down: 100 + 24 = 124, 80 + 20 = 100.
  EXPECT_EQ(done.chatMessageViewWidthConstraint.constant, 124);
  EXPECT_EQ(done.chatMessageViewHeightConstraint.constant, 100);
  EXPECT_TRUE(done.photoMaskView.hidden);
  // Picture 80, bubble padding 20, row spacing 16 and the last row's extra 32 give 148, or 166
  // with the time strip.
  EXPECT_EQ(page->tableViewHeightOfRow(0),
            80 + 20 + 16 + 32 + (page->chatTableModel->chats()[0].isVisibleTime ? 18 : 0));

  // The row on screen shows the picture's colours within its extents.
  page->chatTableView->viewport()->update();
  drain();
  const QImage table = orbuitest::grabWidget(page->chatTableView);
  const QRect row = page->chatTableView->visualRect(page->chatTableModel->index(0));
  const QRect bubble = done.bubbleRect(QRectF(row)).toRect();
  ASSERT_TRUE(table.rect().contains(bubble.center()));
  const QColor middle = table.pixelColor(bubble.center());
  // Red passes from 11 to 29, so a bubble still showing its 229 grey fails.
  EXPECT_LT(std::abs(middle.red() - 20), 10);
  EXPECT_LT(std::abs(middle.green() - 170), 10);
  EXPECT_LT(std::abs(middle.blue() - 90), 10);
}

}  // namespace chatcells_roadtest
