// Replay equals live: seeded sequences of every drawing kind (line, circle,
// rectangle, pencil in parts, colour pen, rectangle erase, region erase with
// its parts, undo, redo, clear screen, display matrix, a picture inserted,
// moved and deleted) reported to a real
// DataMeetingModel through the adapter. Drawing what dataOperateBlock hands
// out into one container, and the stored page (getCurrentPageOperationArray-
// ByTabId) into a fresh one, gives the same PNG bytes.
#include <gtest/gtest.h>

// Built where the model's fixture is reachable (the test program links it).
#if __has_include("datameeting_fixture.h")

#include <QColor>
#include <QImage>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datameeting_fixture.h"
#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"
#include "wbqt/qtboardimages.h"

namespace wbqt_replaylive_model_test_local {

using dmtest::Content;
using dmtest::Header;
using dmtest::Put;
using dmtest::Zeroed;

// Feeds random board events to a model and compares two ways of drawing the outcome. For each seed
// the test makes a new model, calls Reset, lets FeedRandomOperation build and report the events,
// and drains the model; it then draws the logged operations one by one into one view and the
// stored page in one go into another. The Feed methods share one generator, one sequence counter
// and the lists of ids still usable as targets, so adding or reordering a random draw changes what
// every later step of a seed does.
constexpr int kReplayW = 480;
constexpr int kReplayH = 320;
constexpr char kReplayTab[] = "T1";

class ReplayLiveTest : public dmtest::DataMeetingTest {
 protected:
  // Hands out the header for one event and moves the sequence on, so it is called once per event.
  // Numbers start at 1 after Reset, and every third one (3, 6, 9) is marked as the local user's
  // own.
  Header Next(uint32_t page = 0) {
    Header h;
    h.tabId = kReplayTab;
    h.page = page;
    h.seq = ++seq_;
    h.self = (seq_ % 3) == 0;
    return h;
  }

  // Points may lie up to 20 pixels outside the canvas on each side, so shapes cut by the edge
  // occur too. The exact values for a seed depend on the standard library's distribution, which
  // does not matter here, as both views are drawn from the same run.
  TDCSWbPoint_Api RandomPx() {
    std::uniform_int_distribution<int32_t> x(-20, kReplayW + 20), y(-20, kReplayH + 20);
    return dmtest::Px(x(rng_), y(rng_));
  }
  uint32_t RandomColour() {
    // About one colour in four is half transparent; with those, a wrong drawing order or a stroke
    // drawn twice changes the pixels.
    const uint32_t alpha = (rng_() % 4 == 0) ? 0x80u : 0xFFu;
    return (alpha << 24) | (static_cast<uint32_t>(rng_()) & 0xFFFFFFu);
  }
  uint32_t RandomWidth() { return 1 + static_cast<uint32_t>(rng_() % 9); }
  // Makes a random walk of n points: it starts at RandomPx and moves by -15 to 15 on each axis.
  // The remainder is cast to signed before 15 is taken off, so that steps can be negative.
  std::vector<TDCSWbPoint_Api> RandomStroke(size_t n) {
    std::vector<TDCSWbPoint_Api> pts;
    TDCSWbPoint_Api p = RandomPx();
    for (size_t i = 0; i < n; ++i) {
      pts.push_back(p);
      p.iPosx += static_cast<int32_t>(rng_() % 31) - 15;
      p.iPosy += static_cast<int32_t>(rng_() % 31) - 15;
    }
    return pts;
  }

  // Builds one line record and reuses its bytes for the other two shapes. Any event other than
  // 8065 and 8066 is sent as a rectangle.
  void FeedShape(uint32_t event, int32_t code) {
    const std::string entity = "shape-" + std::to_string(++entities_);
    TDCSWbLineOperInfo_Api line =
        dmtest::LineInfo(kReplayTab, entity, RandomPx(), RandomPx(), RandomWidth(), RandomColour());
    if (event == 8065) {
      FeedEvent(event, Content(Next(), code), line);
    } else if (event == 8066) {
      TDCSWbCircleOperInfo_Api c;
      std::memset(&c, 0, sizeof c);
      Put(c.achTabid, kReplayTab);
      // The copy relies on the circle and line structures having the same layout, and on the line
      // being at least as large; the rectangle below needs the same.
      std::memcpy(&c.tCircle, &line.tLine, sizeof c.tCircle);
      FeedEvent(event, Content(Next(), code), c);
    } else {
      TDCSWbRectangleOperInfo_Api r;
      std::memset(&r, 0, sizeof r);
      Put(r.achTabid, kReplayTab);
      std::memcpy(&r.tRectangle, &line.tLine, sizeof r.tRectangle);
      FeedEvent(event, Content(Next(), code), r);
    }
  }

  void FeedPencilParts() {
    const std::string entity = "pencil-" + std::to_string(++entities_);
    // Remembered so that FeedRegionErase can later name this stroke as the one it cuts.
    pencils_.push_back(entity);
    const int parts = 1 + static_cast<int>(rng_() % 3);
    const uint32_t width = RandomWidth(), colour = RandomColour();
    // The length is a multiple of the number of parts, so each part gets 2 to 9 points. Three
    // parts with a factor of 4 give 12 points, split as 0-3, 4-7 and 8-11.
    auto stroke = RandomStroke(static_cast<size_t>(parts) * (2 + rng_() % 8));
    const size_t per = stroke.size() / static_cast<size_t>(parts);
    for (int i = 0; i < parts; ++i) {
      std::vector<TDCSWbPoint_Api> part(
          stroke.begin() + static_cast<std::ptrdiff_t>(i * per),
          i + 1 == parts ? stroke.end() : stroke.begin() + static_cast<std::ptrdiff_t>((i + 1) * per));
      // All parts carry the same entity id, width and colour, and only the last is marked
      // finished. Each still goes out as its own event with its own sequence number.
      auto info = dmtest::PencilInfo(kReplayTab, entity, part, i + 1 == parts, width, colour);
      FeedEvent(8068, Content(Next(), 3), *info);
    }
  }

  void FeedColourPen() {
    auto info = Zeroed<TDCSWbColorPenOperInfo_Api>();
    Put(info->achTabid, kReplayTab);
    // This id does not go into pencils_, so a region erase never picks a colour pen stroke.
    Put(info->tColoepen.tEntity.achEntityid, "cpen-" + std::to_string(++entities_));
    const auto pts = RandomStroke(3 + rng_() % 10);
    info->tColoepen.dwCount = static_cast<uint32_t>(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) info->tColoepen.atList[i] = pts[i];
    info->tColoepen.dwLinewidth = 4 + RandomWidth();
    // The alpha is fixed at 0x60, so what lies below the stroke stays visible and its order
    // against other drawings shows in the picture.
    info->tColoepen.dwRgb = 0x60000000u | (static_cast<uint32_t>(rng_()) & 0xFFFFFFu);
    FeedEvent(8069, Content(Next(), 4), *info);
  }

  void FeedRectangleErase() {
    TDCSWbEraseOperInfo_Api e;
    std::memset(&e, 0, sizeof e);
    Put(e.achTabid, kReplayTab);
    // The two corners are independent, so the end may lie left of or above the beginning.
    e.tBeginpt = RandomPx();
    e.tEndpt = RandomPx();
    FeedEvent(8072, Content(Next(), 6), e);
  }

  void FeedRegionErase() {
    auto info = Zeroed<TDCSWbReginEraseOperInfo_Api>();
    Put(info->achTabid, kReplayTab);
    const TDCSWbPoint_Api c = RandomPx();
    // The region is a box of 80 x 60 with its corners given in order around the outline, starting
    // at a random point that may lie off the canvas.
    const TDCSWbPoint_Api corners[] = {
        {c.iPosx, c.iPosy}, {c.iPosx + 80, c.iPosy}, {c.iPosx + 80, c.iPosy + 60}, {c.iPosx, c.iPosy + 60}};
    info->dwPointNum = 4;
    for (int i = 0; i < 4; ++i) info->atPoint[i] = corners[i];
    info->dwErasewidth = kReplayW;
    info->dwEraseheight = kReplayH;
    if (!pencils_.empty()) {
      // A pencil stroke cut: erased by id, two parts made in its place.
      const std::string victim = pencils_[rng_() % pencils_.size()];
      info->dwEraseGraphsIdNum = 1;
      Put(info->achEraseGraphsId[0], victim);
      info->dwCreateGraphCount = 2;
      for (int k = 0; k < 2; ++k) {
        TDCSWbEraseCreateGraphs_Api& g = info->atCreateGraphList[k];
        g.bIsFinished = 1;
        Put(g.achGraphType, "pencil");
        Put(g.achEntityId, victim + "-part" + std::to_string(k));
        // The points are a new random walk, not pieces of the old stroke; the comparison only
        // needs both views to receive the same parts.
        const auto pts = RandomStroke(2 + rng_() % 6);
        g.dwPointNum = static_cast<uint32_t>(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) g.atPoint[i] = pts[i];
        g.dwLineWidth = RandomWidth();
        g.dwLineRgb = RandomColour();
        g.dwCanvasWidth = kReplayW;
        g.dwCanvasHeight = kReplayH;
      }
    }
    FeedEvent(8082, Content(Next(), 7), *info);
  }

  void FeedMatrix() {
    TDCSWbDisPlayInfo_Api d;
    std::memset(&d, 0, sizeof d);
    Put(d.achTabid, kReplayTab);
    const double scales[] = {0.5, 1, 1.25, 2};
    const double s = scales[rng_() % 4];
    // Kept so that FeedInsertPicture can send a picture whose transform equals the board's current
    // one. The shift runs from -40 to 39 on each axis.
    boardScale_ = s;
    boardTx_ = static_cast<double>(rng_() % 80) - 40;
    boardTy_ = static_cast<double>(rng_() % 80) - 40;
    dmtest::PutMatrix(d.achMatrixvalue, s, 0, boardTx_, 0, s, boardTy_);
    // The operator's display matrix from the peer: one of the local user's own is
    // not handed out again (the local view moved already) and is not drawn here.
    Header h = Next();
    h.self = false;
    FeedEvent(8080, Content(h, 11), d);
  }

  // A peer's picture whose file is already in the data folder (where the model
  // looks for it): drawn with its image, live and from the page. Its insert
  // transform is the identity, the board's display matrix of the moment or
  // another one; pictures come before, between and after board transforms
  // and picture transforms ([12 B, 19 B, 12 C] shows C over B, live and from
  // the page).
  void FeedInsertPicture() {
    const std::string entity = "pic-" + std::to_string(++entities_);
    const std::string folder = model->downloadPath();
    // A failed assertion leaves only this helper, not the test; the loop over the seeds stops
    // later, through HasFailure().
    ASSERT_FALSE(folder.empty());
    QImage image(30 + static_cast<int>(rng_() % 60), 20 + static_cast<int>(rng_() % 40), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(static_cast<QRgb>(rng_())));
    image.setPixel(0, 0, 0xFF000000u);
    // The file is named after the picture's id, not after achPicname, and is written before the
    // event is fed so that it is already there when the model looks.
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + entity + ".png"), "png"));
    TDCSWbInsertPicOperInfo_Api info;
    std::memset(&info, 0, sizeof info);
    Put(info.achTabid, kReplayTab);
    Put(info.achImgid, entity);
    Put(info.achPicname, "picture.png");
    // The reported size is drawn apart from the size of the file, so pictures are usually
    // stretched, and differently on each axis.
    info.dwImgwidth = 40 + static_cast<uint32_t>(rng_() % 200);
    info.dwImgheight = 30 + static_cast<uint32_t>(rng_() % 150);
    info.tPoint = RandomPx();
    switch (rng_() % 3) {
      case 0:
        dmtest::PutMatrix(info.achMatrixvalue, 1, 0, 0, 0, 1, 0);
        break;
      case 1:
        dmtest::PutMatrix(info.achMatrixvalue, boardScale_, 0, boardTx_, 0, boardScale_, boardTy_);
        break;
      default:
        dmtest::PutMatrix(info.achMatrixvalue, 1.5, 0, static_cast<double>(rng_() % 60) - 30, 0, 1.5,
                          static_cast<double>(rng_() % 60) - 30);
        break;
    }
    Header h = Next();
    h.self = false;
    FeedEvent(8083, Content(h, 12), info);
    // Added last, so drag and delete can only name pictures whose insert has been reported.
    pictures_.push_back(entity);
  }

  void FeedDragPicture() {
    // With no picture to move, one is inserted instead, so the step still yields an event;
    // FeedDeletePicture does the same.
    if (pictures_.empty()) return FeedInsertPicture();
    auto info = Zeroed<TDCSWbPitchPicOperInfo_Api>();
    Put(info->achTabid, kReplayTab);
    info->dwGraphsinfoNum = 1;
    Put(info->atGraphsinfo[0].achGraphsid, pictures_[rng_() % pictures_.size()]);
    const double s = (rng_() % 2) ? 1.0 : 1.5;
    dmtest::PutMatrix(info->atGraphsinfo[0].achMatrixvalue, s, 0, static_cast<double>(rng_() % 100) - 50, 0, s,
                      static_cast<double>(rng_() % 100) - 50);
    Header h = Next();
    h.self = false;
    FeedEvent(8086, Content(h, 19), *info);
  }

  void FeedDeletePicture() {
    if (pictures_.empty()) return FeedInsertPicture();
    auto info = Zeroed<TDCSWbDelPicOperInfo_Api>();
    Put(info->achTabid, kReplayTab);
    info->dwGraphsidNum = 1;
    const size_t i = rng_() % pictures_.size();
    Put(info->achGraphsid[0], pictures_[i]);
    // Taken off the list so that later drags and deletes do not name it.
    pictures_.erase(pictures_.begin() + static_cast<std::ptrdiff_t>(i));
    Header h = Next();
    h.self = false;
    FeedEvent(8087, Content(h, 20), *info);
  }

  void FeedRandomOperation() {
    // Fifteen equal chances: pencil strokes have two of them, and 11 falls to the default, a
    // display matrix.
    switch (rng_() % 15) {
      case 12:
        FeedInsertPicture();
        break;
      case 13:
        FeedDragPicture();
        break;
      case 14:
        FeedDeletePicture();
        break;
      case 0:
        FeedShape(8065, 0);
        break;
      case 1:
        FeedShape(8066, 1);
        break;
      case 2:
        FeedShape(8067, 2);
        break;
      case 3:
      case 4:
        FeedPencilParts();
        break;
      case 5:
        FeedColourPen();
        break;
      case 6:
        FeedRectangleErase();
        break;
      case 7:
        FeedRegionErase();
        break;
      case 8:
        FeedUndo(Next());
        break;
      case 9:
        FeedEvent(8075, Content(Next(), 9), UndoTarget());
        break;
      case 10:
        // Clearing happens in only a third of these cases, about one operation in 45, so that most
        // pages still hold drawings to compare; the rest become lines.
        if (rng_() % 3 == 0)
          FeedClear(Next());
        else
          FeedShape(8065, 0);
        break;
      default:
        FeedMatrix();
        break;
    }
  }

  TDCSWbTabPageIdInfo_Api UndoTarget() {
    TDCSWbTabPageIdInfo_Api t;
    std::memset(&t, 0, sizeof t);
    Put(t.achTabid, kReplayTab);
    return t;
  }

  // Must run for each new model: ids left from the previous seed would make drags, deletes and
  // erases name things the new model never had. The matrix fields go back to the identity.
  void Reset(uint32_t seed) {
    rng_.seed(seed);
    seq_ = 0;
    entities_ = 0;
    pencils_.clear();
    pictures_.clear();
    boardScale_ = 1;
    boardTx_ = 0;
    boardTy_ = 0;
  }

  std::mt19937 rng_;
  uint32_t seq_ = 0;
  uint64_t entities_ = 0;
  // Ids of the pencil strokes fed since Reset, whether or not they were erased since.
  std::vector<std::string> pencils_;
  // Ids of the pictures inserted and not yet deleted through FeedDeletePicture.
  std::vector<std::string> pictures_;
  // The last display matrix reported (scale, translation).
  double boardScale_ = 1;
  double boardTx_ = 0;
  double boardTy_ = 0;
};

TEST_F(ReplayLiveTest, TwoHundredSeededSequencesDrawTheSame) {
  int compared = 0;
  int64_t picturesShown = 0;
  uint64_t picturesRead = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MakeModel();
    JoinWithBoards({dmtest::Board(kReplayTab, 1)});
    Reset(seed);
    // Between 4 and 40 operations: seed 36 gives 40, seed 37 starts again at 4.
    const int count = 4 + static_cast<int>(seed % 37);
    for (int i = 0; i < count; ++i) {
      FeedRandomOperation();
      // Drains after operations 5, 10 and so on as well as at the end, so the model is also
      // drained in the middle of a sequence.
      if (i % 5 == 4) Drain();
    }
    Drain();

    // One image store serves both views and is new for each seed, so filesRead() can simply be
    // added up below.
    auto images = std::make_shared<wb::QtBoardImages>();
    wb::WhiteBoardView live(images), stored(images);
    live.setFrameSize({kReplayW, kReplayH});
    stored.setFrameSize({kReplayW, kReplayH});
    for (const orb::OperationPtr& op : log->Drawn()) {
      live.drawOperation(op);
      // The live view is updated after each operation, the stored one once after the whole list,
      // so step-by-step drawing is held against drawing in bulk.
      live.updateBoardView();
    }
    const std::optional<orb::OperationList> page = model->getCurrentPageOperationArrayByTabId(kReplayTab);
    ASSERT_TRUE(page.has_value());
    stored.drawOperations(*page);
    stored.updateBoardView();
    // Without this and the check for empty PNG bytes, two blank results would count as equal.
    ASSERT_FALSE(log->Drawn().empty());
    const std::vector<uint8_t> a = wb::BoardSurface::renderPng(live, kReplayW, kReplayH);
    const std::vector<uint8_t> b = wb::BoardSurface::renderPng(stored, kReplayW, kReplayH);
    ASSERT_FALSE(a.empty());
    if (a != b) {
      std::string live_codes, stored_codes;
      for (const orb::OperationPtr& op : log->Drawn())
        live_codes += std::to_string(op->operateType) + "/" + std::to_string(op->msgSequence) + " ";
      for (const orb::OperationPtr& op : *page)
        stored_codes += std::to_string(op->operateType) + "/" + std::to_string(op->msgSequence) + " ";
      // This failure does not end the test, so the counts below are still compared for the same
      // seed before the loop stops.
      ADD_FAILURE() << "the stored page draws otherwise than the live records\n  live (code/sequence): " << live_codes
                    << "\n  stored: " << stored_codes;
    }
    EXPECT_EQ(live.getBoardOperationCount(), stored.getBoardOperationCount());
    EXPECT_EQ(live.getPictureViewArrayCount(), stored.getPictureViewArrayCount());
    picturesShown += live.getPictureViewArrayCount();
    picturesRead += images->filesRead();
    ++compared;
    if (HasFailure()) break;
  }
  // The seed that fails is counted before the break, so a failure at seed 12 leaves 12 here.
  EXPECT_EQ(compared, 200);
  // Guards the test itself: if pictures were never shown or their files never read, both views
  // could agree without having drawn one.
  EXPECT_GT(picturesShown, 20);
  EXPECT_GT(picturesRead, 20u);
}

}  // namespace wbqt_replaylive_model_test_local

#endif  // __has_include("datameeting_fixture.h")
