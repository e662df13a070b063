// Large received pictures and the memory of the chat screens: six PNGs of
// 8000 x 8000 (small files of one colour, within the size and allocation
// limits) arrive through the real IM adapter and chat model, are shown in
// their bubbles, decoded again on the real worker threads, then the record
// browser "历史记录" opens and the viewer shows one. Every picture kept is
// decoded at the size it is shown at, the caches stay within their byte
// bound, the decodes run one at a time, and the process's memory stays near
// where it started.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "chat/chathistoryviewcontroller.h"
#include "chat/chatpictureviewer.h"
#include "chat/chatrecordtablecellview.h"
#include "chat/chattablecellview.h"
#include "chat/chatthumbnails.h"
#include "chat_receive_fixture.h"
#include "chatview_fixture.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "orb/datafolders.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own entry (GCC ships no header of it).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace chatpictures_memorytest {

// Under AddressSanitizer freed blocks wait in its quarantine until they are
// given back, and its shadow and red zones add about a quarter to what a
// picture's decode holds at its peak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
void GiveBackFreedMemory() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_purge_allocator();
#endif
}

constexpr const char* kSenderJid = "bob@orb.test";
constexpr int kSide = 8000;
constexpr int kPictures = 6;
constexpr int64_t kMiB = 1024 * 1024;
// One decoded 8000 x 8000 picture of 32-bit pixels.
constexpr int64_t kWholePictureBytes = int64_t(kSide) * kSide * 4;
constexpr int64_t kSanitizerSlack = kAddressSanitizer ? kWholePictureBytes / 4 : 0;

TImComm_Api TransferComm(uint64_t session) {
  TImComm_Api c;
  std::memset(&c, 0, sizeof c);
  c.dwHandle = 0x51;
  c.qwParam = session;
  return c;
}

// A "Vm...:" line of /proc/self/status in bytes (-1: none).
int64_t StatusBytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(prefix)) continue;
    const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
    return parts.isEmpty() ? -1 : parts[0].toLongLong() * 1024;
  }
  return -1;
}

// Starts the process's peak resident size again from now (false: the
// kernel does not offer it).
bool ResetPeakResident() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return refs.good();
}

class ChatpicturesMemoryTest : public orbuitest::ChatViewTest {
 protected:
  void SetUp() override {
    orbuitest::ChatViewTest::SetUp();
    orbui::RecordPictureCache::instance()->clear();
  }
  void TearDown() override {
    if (!mtc::platform::DispatchQueue::isManual()) mtc::platform::DispatchQueue::setManual(true);
    if (page != nullptr && page->historyButton->isChecked()) {
      page->historyButton->setChecked(false);
      page->historyButtonClicked();
    }
    orbui::ChatPictureViewer::shareViewer()->hide();
    orbui::RecordPictureCache::instance()->clear();
    orbuitest::ChatViewTest::TearDown();
  }

  // A picture message of the peer, its offer taken and its file completed.
  void arrive(uint64_t session, const std::string& name, const QByteArray& png) {
    PostEvent(5061, orbchattest::ImComm(0),
              orbchattest::P2pMessage(kLoginJid, kSenderJid, 0, orbchattest::ReceiveBody("<\\501>", {{501, name}})));
    drain();
    TImFileShareOfferInfo_Api info;
    std::memset(&info, 0, sizeof info);
    orbchattest::PutField(info.achPeerno, std::string(kSenderJid) + "/desk");
    orbchattest::PutField(info.achFilename, name);
    info.dwFiletype = 2;
    info.dwFilesize = static_cast<uint32_t>(png.size());
    PostEvent(5081, TransferComm(session), info);
    drain();
    TImAcceptFile_Api accept;
    std::memset(&accept, 0, sizeof accept);
    accept.bRecv = 1;
    PostEvent(5079, TransferComm(session), accept);
    drain();
    const std::string folder = orb::DataFolders::getP2pChatPicturesPathByAccount(orb::OrbModel::getLoginUserNiid());
    const std::string path = folder + "/" + name;
    {
      std::ofstream out(path, std::ios::binary);
      out.write(png.constData(), png.size());
    }
    char file[1025] = {};
    std::strncpy(file, path.c_str(), sizeof file - 1);
    TImComm_Api done = TransferComm(session);
    (void)CMtEntityCtrl::ApiMsgCallBack(5083, &done, file, sizeof done, static_cast<uint32_t>(path.size() + 1), 1);
    drain();
  }
  // The picture each bubble shows (asking for it as painting does).
  std::vector<QImage> bubblePictures() {
    std::vector<QImage> pictures;
    for (int row = 0; row < page->numberOfRowsInTableView(); ++row)
      pictures.push_back(page->tableViewViewForRow(row).message.photoImageView.image);
    return pictures;
  }
  bool allBubblesShown() {
    const std::vector<QImage> pictures = bubblePictures();
    if (pictures.size() != size_t(kPictures)) return false;
    for (const QImage& picture : pictures)
      if (picture.isNull()) return false;
    return true;
  }
  // Every picture the cache keeps is within the size asked for, and the
  // cache within its bound.
  static void expectKeptWithinBounds(const orbui::ChatThumbnails* cache, const char* which) {
    EXPECT_LE(cache->byteCount(), orbui::ChatThumbnails::kBudgetBytes) << which;
    int64_t total = 0;
    for (const auto& [asked, decoded] : cache->keptSizes()) {
      EXPECT_LE(decoded.width(), asked.width()) << which;
      EXPECT_LE(decoded.height(), asked.height()) << which;
      total += int64_t(decoded.width()) * decoded.height() * 4;
    }
    EXPECT_LE(total, orbui::ChatThumbnails::kBudgetBytes) << which;
  }
  // Watches a cache's every load: over the bound once is a failure at once.
  void watchBound(orbui::ChatThumbnails* cache, const char* which) {
    QObject::connect(cache, &orbui::ChatThumbnails::pictureLoaded, cache, [cache, which, this] {
      maxBytes_ = std::max(maxBytes_, cache->byteCount());
      if (cache->byteCount() > orbui::ChatThumbnails::kBudgetBytes && !overBound_) {
        overBound_ = true;
        ADD_FAILURE() << which << " holds " << cache->byteCount() << " bytes, over its bound";
      }
    });
  }

  int64_t maxBytes_ = 0;
  bool overBound_ = false;
};

TEST_F(ChatpicturesMemoryTest, HugePicturesDecodeAtTheirShownSizeOneAtATimeWithinTheBound) {
  // One file for the six pictures (compressed, a few hundred KB).
  QByteArray png;
  {
    QImage whole(kSide, kSide, QImage::Format_RGB32);
    whole.fill(QColor(30, 140, 220));
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(whole.save(&buffer, "png"));
  }
  ASSERT_LT(png.size(), 2 * kMiB);
  GiveBackFreedMemory();
  const int64_t residentAtStart = StatusBytes("VmRSS");
  ASSERT_GT(residentAtStart, 0);

  orbui::ChatThumbnails* bubbles = page->chatThumbnails;
  orbui::ChatThumbnails* records = orbui::RecordPictureCache::instance()->thumbnails();
  watchBound(bubbles, "the bubbles' cache");
  watchBound(records, "the records' cache");

  // They arrive: six bubbles of 310 x 310, each showing its picture.
  openPeer(kSenderJid, "Bob");
  for (int i = 0; i < kPictures; ++i) arrive(7001 + i, "huge" + std::to_string(i) + ".png", png);
  ASSERT_EQ(page->numberOfRowsInTableView(), kPictures);
  ASSERT_TRUE(waitFor([&] { return allBubblesShown(); }, 120'000));
  for (const orb::ChatData& chat : page->chatTableModel->chats()) {
    EXPECT_EQ(chat.nSendResult, 2);
    EXPECT_DOUBLE_EQ(chat.messageWidth, 310);
    EXPECT_DOUBLE_EQ(chat.messageHeight, 310);
  }
  for (const QImage& picture : bubblePictures()) EXPECT_EQ(picture.size(), QSize(310, 310));
  expectKeptWithinBounds(bubbles, "the bubbles' cache");

  // The same bubbles decoded again on the real worker threads: one decode
  // at a time, the peak memory within one whole picture's decode.
  drain();
  mtc::platform::DispatchQueue::setManual(false);
  bubbles->clear();
  orbui::resetChatPictureDecodeCount();
  GiveBackFreedMemory();
  const bool peakKnown = ResetPeakResident();
  const int64_t residentBefore = StatusBytes("VmRSS");
  const bool shownAgain = waitFor([&] { return allBubblesShown(); }, 120'000);
  const bool decodesEnded = waitFor(
      [&] { return orbui::chatPictureDecodeCount().running == 0 && bubbles->pendingCount() == 0; }, 120'000);
  const int64_t peak = StatusBytes("VmHWM");
  mtc::platform::DispatchQueue::setManual(true);
  drain();
  ASSERT_TRUE(shownAgain);
  ASSERT_TRUE(decodesEnded);
  const orbui::ChatPictureDecodeCount decodes = orbui::chatPictureDecodeCount();
  EXPECT_EQ(decodes.finished, uint64_t(kPictures));
  EXPECT_EQ(decodes.mostAtOnce, 1);
  if (peakKnown) {
    EXPECT_LT(peak - residentBefore, kWholePictureBytes + 128 * kMiB + kSanitizerSlack)
        << "peak " << peak / kMiB << " MiB from " << residentBefore / kMiB << " MiB";
  }
  expectKeptWithinBounds(bubbles, "the bubbles' cache");

  // The record browser opens: each picture row at the table's width.
  orbui::resetChatPictureDecodeCount();
  page->historyButton->setChecked(true);
  page->historyButtonClicked();
  drain();
  auto* browser = orbui::OrbViewController::shareInstance<orbui::ChatHistoryViewController>();
  orbui::RecordTableView* table = browser->chatHistoryTableView;
  ASSERT_TRUE(waitFor(
      [&] { return records->keptSizes().size() == size_t(kPictures) && records->pendingCount() == 0; }, 120'000));
  EXPECT_EQ(orbui::chatPictureDecodeCount().mostAtOnce, 1);
  const int textWidth = table->width() - 40;
  int pictureRows = 0;
  for (int row = 0; row < table->numberOfRows(); ++row)
    pictureRows += browser->tableViewHeightOfRow(table, row) == textWidth + 43;
  EXPECT_EQ(pictureRows, kPictures);
  for (const auto& [asked, decoded] : records->keptSizes()) {
    EXPECT_EQ(decoded.width(), decoded.height());
    EXPECT_LE(decoded.width(), orbui::RecordPictureCache::kPictureWidth);
    EXPECT_GE(decoded.width(), textWidth);
  }
  expectKeptWithinBounds(records, "the records' cache");

  // The viewer: the picture at most the screen's size.
  orbui::ChatPictureViewer* viewer = orbui::ChatPictureViewer::shareViewer();
  QString shown;
  auto shownConnection =
      QObject::connect(viewer, &orbui::ChatPictureViewer::pictureShown, [&](const QString& path) { shown = path; });
  page->chatTableClickedRow = 0;
  page->chatTableViewPictureDoubleClicked();
  ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }, 120'000));
  QObject::disconnect(shownConnection);
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  EXPECT_LE(viewer->picture().width(), screen.width());
  EXPECT_LE(viewer->picture().height(), screen.height());
  EXPECT_EQ(viewer->picture().width(), viewer->picture().height());
  viewer->hide();

  EXPECT_FALSE(overBound_);
  EXPECT_LE(maxBytes_, orbui::ChatThumbnails::kBudgetBytes);
  // What the screens keep of six huge pictures is small.
  GiveBackFreedMemory();
  const int64_t residentAtEnd = StatusBytes("VmRSS");
  EXPECT_LT(residentAtEnd - residentAtStart, 96 * kMiB + kSanitizerSlack)
      << "from " << residentAtStart / kMiB << " MiB to " << residentAtEnd / kMiB << " MiB";
}

class ChatpicturesBoundTest : public orbuitest::ChatGuiTest {};

// Asked for at more than the bound holds: decoded scaled down to the bound,
// its shape kept; the next such picture takes the older one's place.
TEST_F(ChatpicturesBoundTest, APictureLargerThanTheBoundIsKeptScaledDownToIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QByteArray png = orbuitest::EncodedPictureBytes(QSize(kSide, kSide / 2), QColor(200, 60, 20));
  const QString first = folder.filePath(QStringLiteral("wide1.png"));
  const QString second = folder.filePath(QStringLiteral("wide2.png"));
  for (const QString& path : {first, second}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(png), png.size());
  }
  orbui::ChatThumbnails cache;
  const QSize whole(kSide, kSide / 2);
  EXPECT_TRUE(cache.picture(first, whole).isNull());
  ASSERT_TRUE(waitFor([&] { return !cache.picture(first, whole).isNull(); }, 120'000));
  const QImage kept = cache.picture(first, whole);
  EXPECT_LE(kept.sizeInBytes(), orbui::ChatThumbnails::kBudgetBytes);
  EXPECT_GT(kept.sizeInBytes(), orbui::ChatThumbnails::kBudgetBytes / 2);
  EXPECT_NEAR(double(kept.width()) / kept.height(), 2.0, 0.01);
  EXPECT_EQ(cache.byteCount(), kept.sizeInBytes());

  ASSERT_TRUE(waitFor([&] { return !cache.picture(second, whole).isNull(); }, 120'000));
  ASSERT_EQ(cache.keptSizes().size(), 1u);
  EXPECT_LE(cache.byteCount(), orbui::ChatThumbnails::kBudgetBytes);
  EXPECT_FALSE(cache.picture(second, whole).isNull());
}

}  // namespace chatpictures_memorytest
