// Inserting a picture or a document's pages: the open panel, the file's
// kind by its bytes, the picture limit, the pages one below the other.

#include <QFile>
#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "base/ndfilepanel.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "mtapi/apistruct_structdcs.h"
#include "orb/whiteboard/datameetingmodel.h"
#include "wb/whiteboardview.h"
#include "wbactions_fixture.h"
#include "whiteboard/window/drawingview.h"
#include "whiteboard/window/whiteboardimages.h"

namespace wbactionsinserttest {

// Place and size of one insertion request. Equality over the four values lets a test compare whole
// lists, which checks the number and the order of the pages as well.
struct InsertedAt {
  int32_t x, y;
  uint32_t w, h;
  friend bool operator==(const InsertedAt&, const InsertedAt&) = default;
};

// GoogleTest finds this through the struct's namespace; without it a failed comparison would show
// the raw bytes of the struct.
void PrintTo(const InsertedAt& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.w << " x " << p.h << ")";
}

class WbActionsInsertTest : public wbactionstest::WbActionsFixture {
 protected:
  void TearDown() override {
    // The panel's prepared answer is shared by the whole program, so it is put back after each
    // test and cannot reach the next one.
    orbui::NDFilePanel::resetSeam();
    wbactionstest::WbActionsFixture::TearDown();
  }
  // The insert button on (as the tool bar leaves it), the panel answered with path.
  void InsertThroughPanel(std::optional<QString> path) {
    page->insertImageButton->setChecked(true);
    // Must be set before the panel is started, which asks for it. An empty optional stands for a
    // cancel, which is not the same as a path to a missing file.
    orbui::NDFilePanel::setNextFileName(std::move(path));
    page->startInsertImagePanel();
    drain();
  }
  std::vector<InsertedAt> Inserted() const {
    std::vector<InsertedAt> out;
    for (const auto& r : forwarders->RequestsOf("DCSOperInsertPicCmd")) {
      const auto info = r.as<TDCSWbInsertPicOperInfo_Api>(1);
      // A request that cannot be read as this struct is left out, so it shows up as a missing
      // entry in the compared list.
      if (info) out.push_back({info->tPoint.iPosx, info->tPoint.iPosy, info->dwImgwidth, info->dwImgheight});
    }
    return out;
  }
  // The insertion was given up: nothing asked for, the button off.
  void ExpectNothingInserted(const std::string& what) {
    EXPECT_TRUE(Inserted().empty()) << what;
    EXPECT_FALSE(page->insertImageButton->isChecked()) << what;
    // The tool used before the insertion must be on again. A tag without a button gives null, and
    // then there is nothing to check.
    if (orbui::WbImageButton* last = page->toolButton(static_cast<int>(page->lastOperationButtonTag))) {
      EXPECT_TRUE(last->isChecked()) << what;
    }
  }
};

TEST_F(WbActionsInsertTest, ThePanelAsksForPicturesAndDocumentsAndACancelRestoresTheTool) {
  JoinT1();
  // Drawn as an insertion, the picture is chosen at once, without a click; the test needs that
  // choice to see it dropped.
  AddPicture("PIC-1", QRectF(300, 150, 120, 80), "", /*isInsert=*/true);
  ASSERT_TRUE(page->whiteBoardView()->getChosenOperation());
  InsertThroughPanel(std::nullopt);

  const auto request = orbui::NDFilePanel::lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->kind, orbui::NDFilePanel::Kind::Open);
  EXPECT_EQ(request->directory, orbui::NDFilePanel::desktopFolder());
  // Stops the test unless there is exactly one filter, since the loop below reads the first entry.
  ASSERT_EQ(request->nameFilters.size(), 1);
  for (const char* pattern : {"*.png", "*.jpg", "*.bmp", "*.pdf"}) {
    EXPECT_TRUE(request->nameFilters[0].contains(QString::fromLatin1(pattern))) << pattern;
  }
  // The choice is dropped as the panel opens; the cancel inserts nothing.
  EXPECT_FALSE(page->whiteBoardView()->getChosenOperation());
  ExpectNothingInserted("cancel");
}

TEST_F(WbActionsInsertTest, APictureGoesAt100With100ItsSizeAndIsChosenForDragging) {
  JoinT1();
  InsertThroughPanel(QString::fromStdString(WritePng("sky.png", 40, 30)));
  EXPECT_EQ(Inserted(), (std::vector<InsertedAt>{{100, 100, 40, 30}}));
  EXPECT_FALSE(page->insertImageButton->isChecked());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage);

  // The file sent is a PNG of the picture's pixels.
  const auto info = forwarders->LastAs<TDCSWbInsertPicOperInfo_Api>("DCSOperInsertPicCmd", 1);
  ASSERT_TRUE(info);
  // The read stops at the end of the field, so an id without a closing zero cannot run on into the
  // next member.
  const std::string entity(info->achImgid, strnlen(info->achImgid, sizeof info->achImgid));
  EXPECT_EQ(entity.size(), 36u);
}

TEST_F(WbActionsInsertTest, TheKindComesFromTheBytesNotTheName) {
  JoinT1();
  // A PNG named .jpg is a picture.
  const std::string png = WritePng("real.png", 20, 10);
  // The copy has the same bytes under another ending, so an insertion of 20 x 10 can come from the
  // contents alone.
  QFile::copy(QString::fromStdString(png), QString::fromStdString(Home() + "/named.jpg"));
  InsertThroughPanel(QString::fromStdString(Home() + "/named.jpg"));
  EXPECT_EQ(Inserted(), (std::vector<InsertedAt>{{100, 100, 20, 10}}));

  struct Case {
    const char* what;
    std::string path;
  };
  // Each of these must be given up without a word to the user. The cut PNG is built with its
  // length of 16, because its header holds zero bytes at which a plain string would end. The wide
  // picture is a whole PNG, one pixel over the limit.
  const std::vector<Case> refused = {
      {"a text file named .png", WriteBytes("notes.png", "just some words, not a picture\n")},
      {"an empty file", WriteBytes("empty.png", "")},
      {"a cut PNG", WriteBytes("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))},
      {"a text file named .pdf", WriteBytes("paper.pdf", "not a document\n")},
      {"a missing file", Home() + "/gone.png"},
      {"a picture wider than 8192", WritePng("wide.png", 8193, 1)},
  };
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  for (const Case& c : refused) {
    // A message left from an earlier case would be taken for this one's, so it is removed before
    // the insertion starts.
    toast->dismissNow();
    forwarders->Clear();
    InsertThroughPanel(QString::fromStdString(c.path));
    ExpectNothingInserted(c.what);
    EXPECT_FALSE(toast->isShowMessage()) << c.what;
  }
}

TEST_F(WbActionsInsertTest, WithoutACurrentBoardNothingIsInsertedAndTheButtonStaysOn) {
  // JoinT1 is left out on purpose of the case, so no board is current; the buttons it would have
  // made are still needed and are made here.
  EnsureToolBarParts();
  InsertThroughPanel(QString::fromStdString(WritePng("sky.png", 40, 30)));
  EXPECT_TRUE(Inserted().empty());
  // Unlike a cancel or a refused file, this way out does not switch the button off.
  EXPECT_TRUE(page->insertImageButton->isChecked());
}

TEST_F(WbActionsInsertTest, ADocumentsPagesStandOneBelowTheOther) {
  JoinT1();
  InsertThroughPanel(QString::fromStdString(WritePdf("three.pdf", 3, 400, 600)));
  // Each page starts 10 below the end of the one before: 100 + 600 + 10 = 710, then 710 + 600 + 10
  // = 1320. The page's points are taken as board points one to one.
  EXPECT_EQ(Inserted(), (std::vector<InsertedAt>{{100, 100, 400, 600}, {100, 710, 400, 600}, {100, 1320, 400, 600}}));
  EXPECT_FALSE(page->insertImageButton->isChecked());
  EXPECT_EQ(page->drawingView->drawingType, orbui::DrawingDragImage);
}

// The picture limit is for single pictures: a document adds every page.
TEST_F(WbActionsInsertTest, ADocumentAddsAllItsPagesWhateverThePictureCount) {
  JoinT1();
  // Three pages on top of 997 pictures make 1000, more than the 999 at which a single picture is
  // refused.
  FillPicturesTo(997);
  ASSERT_EQ(page->whiteBoardView()->getPictureViewArrayCount(), 997);
  InsertThroughPanel(QString::fromStdString(WritePdf("three.pdf", 3, 200, 100)));
  EXPECT_EQ(Inserted(), (std::vector<InsertedAt>{{100, 100, 200, 100}, {100, 210, 200, 100}, {100, 320, 200, 100}}));
  EXPECT_FALSE(page->insertImageButton->isChecked());
}

TEST_F(WbActionsInsertTest, A999thPictureIsTheLast) {
  JoinT1();
  const std::string picture = WritePng("sky.png", 40, 30);
  // With 998 on the board the next picture is number 999 and still goes through.
  FillPicturesTo(998);
  InsertThroughPanel(QString::fromStdString(picture));
  EXPECT_EQ(Inserted().size(), 1u);

  // Adds a picture if the insertion above has not put its own on the board, and nothing if it has;
  // the count is 999 either way.
  FillPicturesTo(999);
  ASSERT_EQ(page->whiteBoardView()->getPictureViewArrayCount(), 999);
  auto* toast = orbui::OrbMacWindowController::shareInstance<orbui::NDShowMessageWindowController>();
  toast->dismissNow();
  forwarders->Clear();
  InsertThroughPanel(QString::fromStdString(picture));
  ExpectNothingInserted("a picture");
  EXPECT_TRUE(toast->isShowMessage());
  EXPECT_EQ(toast->messageText(), QStringLiteral("图片数量已达到上限"));
  // Removed so that the last check speaks of the document's insertion and not of the picture
  // refused before it.
  toast->dismissNow();
  // A document still adds its pages.
  forwarders->Clear();
  InsertThroughPanel(QString::fromStdString(WritePdf("two.pdf", 2, 200, 100)));
  EXPECT_EQ(Inserted(), (std::vector<InsertedAt>{{100, 100, 200, 100}, {100, 210, 200, 100}}));
  EXPECT_FALSE(toast->isShowMessage());
}

}  // namespace wbactionsinserttest
