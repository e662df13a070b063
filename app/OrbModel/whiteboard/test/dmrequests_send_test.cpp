// The local drawing requests: what each gesture sends, the points through
// the inverse of the view's transform and truncated into pixels, the counts
// clipped at the structs' room, the colour value, and nothing sent without a
// current board or with a transform that cannot be inverted.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datameeting_fixture.h"
#include "mtlogtest/debug_log_capture.h"

namespace dmtest {

namespace dmrequests_send_test {

using orb::Affine;
using orb::BoardPoint;

// Each x is one more than the last, so a lost, repeated or shifted point shows in the pixels; y
// cycles through five values.
std::vector<BoardPoint> BoardPoints(size_t n, double x0 = 0.5, double y0 = 0.25) {
  std::vector<BoardPoint> out;
  for (size_t i = 0; i < n; ++i) out.push_back({x0 + static_cast<double>(i), y0 + static_cast<double>(i % 5)});
  return out;
}

// Stops at the field's width, since a text that fills its field may have no terminating zero.
std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
template <size_t N>
std::string Text(const char (&field)[N]) {
  return Text(field, N);
}

// The points start at (1.75, 2.5), which truncates to pixel (1, 2). The code decides how a region
// erase sends the piece: 3 goes out as PEN, 4 as COLOR_PEN, and 0 leaves the slot blank.
std::shared_ptr<orb::CurveOperateData> Piece(int32_t code, const std::string& entity, size_t points, uint32_t width,
                                             uint32_t color) {
  auto p = std::make_shared<orb::CurveOperateData>();
  p->operateType = code;
  p->entityId = entity;
  p->pointsArray = orb::PointList(BoardPoints(points, 1.75, 2.5));
  p->lineWidth = width;
  p->color = color;
  return p;
}

// The names of every operation request the model sent.
std::vector<std::string> OperationRequests(const RecordingDcsForwarders& f) {
  std::vector<std::string> out;
  for (const DcsRequest& r : f.Requests()) {
    // Keeps the operations and the picture upload; other requests, such as those a join may cause,
    // do not count.
    if (r.name.rfind("DCSOper", 0) == 0 || r.name == "DCSUploadImageReq") out.push_back(r.name);
  }
  return out;
}

class DmRequestsSendTest : public DataMeetingTest {
 protected:
  // T1 becomes the current board. T2 is there so that a request naming the wrong tab could be told
  // apart.
  void JoinT1() { JoinWithBoards({Board("T1", 1), Board("T2", 2)}); }

  // Every gesture of the view once, with the given transform.
  std::vector<std::pair<const char*, std::function<void()>>> Gestures(const Affine& t) {
    // The lambdas capture copies of these lists, so they can run after this function has returned.
    // The order of the entries matters: one test pairs them by index with a list of request names.
    const std::vector<BoardPoint> pts = BoardPoints(4);
    std::vector<std::shared_ptr<const orb::CurveOperateData>> pieces{Piece(3, "P", 3, 2, 0xFF00FF00)};
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    return {
        {"line",
         [=, this] {
           model->lineOperate({1, 2}, {3, 4}, t);
         }},
        {"circle",
         [=, this] {
           model->circleOperate({1, 2}, {3, 4}, t);
         }},
        {"rectangle",
         [=, this] {
           model->rectangleOperate({1, 2}, {3, 4}, t);
         }},
        {"pencil", [=, this] { model->pencilOperate(pts, t, "E1", true); }},
        {"rectangleErase",
         [=, this] {
           model->rectangleEraseOperate({1, 2}, {3, 4}, t);
         }},
        {"regionErase", [=, this] { model->regionEraseOperate(pts, 8, 8, t, {"E1"}, pieces); }},
        {"fullScreen", [=, this] { model->fullScreenOperate(t); }},
        {"dragPicture", [=, this] { model->dragPictureOperate("PIC1", t); }},
        {"colorPen", [=, this] { model->colorPenOperate(pts); }},
        {"deletePicture", [=, this] { model->deletePictureOperate("PIC1"); }},
        {"clearScreen", [=, this] { model->clearScreenOperate(); }},
        {"insertPicture",
         [=, this] {
           model->insertPictureOperate(png, {1, 2}, 30, 20);
         }},
    };
  }
};

TEST_F(DmRequestsSendTest, WithoutACurrentBoardNothingIsSent) {
  // The boards are known to the model but none is current, which the assertion below pins down.
  // Clearing the recorder then removes whatever the start-up itself sent.
  model->initMeetingModel();
  FeedAllBoards({Board("T1", 1)});
  Drain();
  ASSERT_EQ(model->currentBoardData(), nullptr);
  forwarders->Clear();
  for (auto& [name, gesture] : Gestures(Affine::Identity())) {
    gesture();
    EXPECT_TRUE(OperationRequests(*forwarders).empty()) << name;
  }
  model->undoOperate();
  model->redoOperate();
  Drain();
  EXPECT_TRUE(OperationRequests(*forwarders).empty());
  // Nothing may be drawn locally either, or the view would show a shape that was not sent.
  EXPECT_TRUE(log->Drawn().empty());
}

TEST_F(DmRequestsSendTest, EveryGestureSendsItsRequestOnTheCurrentBoard) {
  JoinT1();
  // Same order as the entries of Gestures; a gesture added there needs its request name at the
  // same place here.
  const std::vector<std::string> want{
      "DCSOperLineOperInfoCmd",   "DCSOperCircleOperInfoCmd", "DCSOperRectangleOperInfoCmd",
      "DCSOperPencilOperInfoCmd", "DCSOperEraseOperInfoCmd",  "DCSOperReginEraseCmd",
      "DCSOperFullScreenCmd",     "DCSOperPitchPicDragCmd",   "DCSOperColorPenOperInfoCmd",
      "DCSOperPitchPicDelCmd",    "DCSOperClearScreenCmd",    "DCSOperInsertPicCmd"};
  const auto gestures = Gestures(Affine::Translation(5, 5));
  for (size_t i = 0; i < gestures.size(); ++i) {
    forwarders->Clear();
    gestures[i].second();
    const std::vector<std::string> sent = OperationRequests(*forwarders);
    ASSERT_FALSE(sent.empty()) << gestures[i].first;
    // Only the first request is compared, because a gesture may send more than one: inserting a
    // picture can be followed by its upload.
    EXPECT_EQ(sent[0], want[i]) << gestures[i].first;
    const auto r = forwarders->Last(want[i]);
    ASSERT_TRUE(r);
    // Argument 0 is the common header naming the meeting, tab and page; the operation's own
    // struct, where there is one, is argument 1.
    const auto header = r->as<TDCSOperReq_Api>(0);
    ASSERT_TRUE(header) << gestures[i].first;
    EXPECT_EQ(Text(header->achConfe164), kMeetingE164);
    EXPECT_EQ(Text(header->achTabid), "T1");
    EXPECT_EQ(header->dwWbpageid, 0u);
  }
}

TEST_F(DmRequestsSendTest, ATransformWithoutAnInverseSendsNothing) {
  JoinT1();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Two transforms have determinant 0. The third has determinant 1 but a NaN offset, and the
  // fourth has 1e-10, which counts as having no inverse although it is not zero.
  const Affine bad[] = {Affine::Scale(0, 0), Affine{1, 2, 2, 4, 0, 0}, Affine{1, 0, 0, 1, nan, 0},
                        Affine{1e-5, 0, 0, 1e-5, 0, 0}};
  // The gestures that map their points back through the transform. The rest either write it out as
  // text or take none, so they are skipped here.
  const std::set<std::string> inverted{"line", "circle", "rectangle", "pencil", "rectangleErase", "regionErase"};
  for (const Affine& t : bad) {
    for (auto& [name, gesture] : Gestures(t)) {
      if (!inverted.count(name)) continue;
      forwarders->Clear();
      gesture();
      EXPECT_TRUE(OperationRequests(*forwarders).empty()) << name << " det " << t.determinant();
    }
  }
  // A whole-board or picture transform that is not finite cannot be written: nothing.
  forwarders->Clear();
  model->fullScreenOperate(Affine{nan, 0, 0, 1, 0, 0});
  model->dragPictureOperate("PIC1", Affine{1, 0, 0, 1, std::numeric_limits<double>::infinity(), 0});
  // An empty picture id is refused as well, even with a valid transform.
  model->dragPictureOperate("", Affine::Identity());
  model->deletePictureOperate("");
  EXPECT_TRUE(OperationRequests(*forwarders).empty());
}

TEST_F(DmRequestsSendTest, ShapesPointsThroughTheInverseTruncatedTowardZero) {
  JoinT1();
  model->setLineWidth(7);
  model->setLineColor(0x7FFF0000);
  struct Case {
    BoardPoint begin, end;
    Affine transform;
    int32_t bx, by, ex, ey;
  };
  // The expected pixels are the inverse applied, then cut toward zero. With the translation, (150,
  // 80) becomes (50, 30); with the scale, (10, 30) becomes (5, 15). -1.5 gives -1, where rounding
  // down would give -2. 3e10 does not fit 32 bits and ends at the limit of its sign.
  const Case cases[] = {
      {{10.7, 20.2}, {30.0, 40.9}, Affine::Identity(), 10, 20, 30, 40},
      {{150, 80}, {100, 50}, Affine::Translation(100, 50), 50, 30, 0, 0},
      {{-0.7, -1.5}, {-2.9999, 0.9999}, Affine::Identity(), 0, -1, -2, 0},
      {{10, 30}, {4, 4}, Affine::Scale(2, 2), 5, 15, 2, 2},
      {{3e10, -3e10}, {0, 0}, Affine::Identity(), 2147483647, -2147483647 - 1, 0, 0},
  };
  for (const Case& c : cases) {
    forwarders->Clear();
    model->lineOperate(c.begin, c.end, c.transform);
    model->circleOperate(c.begin, c.end, c.transform);
    model->rectangleOperate(c.begin, c.end, c.transform);
    const auto line = forwarders->LastAs<TDCSWbLineOperInfo_Api>("DCSOperLineOperInfoCmd", 1);
    const auto circle = forwarders->LastAs<TDCSWbCircleOperInfo_Api>("DCSOperCircleOperInfoCmd", 1);
    const auto rect = forwarders->LastAs<TDCSWbRectangleOperInfo_Api>("DCSOperRectangleOperInfoCmd", 1);
    ASSERT_TRUE(line && circle && rect);
    // Circle and rectangle are read through the line's layout so that one set of checks serves all
    // three. This holds only while the three structs keep the same fields in the same order.
    const TDCSWbLine_Api* shapes[] = {&line->tLine, reinterpret_cast<const TDCSWbLine_Api*>(&circle->tCircle),
                                      reinterpret_cast<const TDCSWbLine_Api*>(&rect->tRectangle)};
    for (const TDCSWbLine_Api* s : shapes) {
      EXPECT_EQ(s->tBeginpt.iPosx, c.bx);
      EXPECT_EQ(s->tBeginpt.iPosy, c.by);
      EXPECT_EQ(s->tEndpt.iPosx, c.ex);
      EXPECT_EQ(s->tEndpt.iPosy, c.ey);
      EXPECT_EQ(s->dwLinewidth, 7u);
      EXPECT_EQ(s->dwRgb, 0x7FFF0000u);
      EXPECT_EQ(s->tEntity.bLock, 0);
      const std::string id = Text(s->tEntity.achEntityid);
      // 36 characters is the length of a UUID written with hyphens, so the new id is neither empty
      // nor cut short.
      EXPECT_EQ(id.size(), 36u);
    }
    EXPECT_EQ(Text(line->achTabid), "T1");
    EXPECT_EQ(line->dwSubpageid, 0u);
    // Three shapes, three new entity ids.
    EXPECT_NE(Text(line->tLine.tEntity.achEntityid), Text(circle->tCircle.tEntity.achEntityid));
  }
}

TEST_F(DmRequestsSendTest, RequestStructsAreZeroFilledBeyondWhatIsSet) {
  JoinT1();
  model->lineOperate({1, 1}, {2, 2}, Affine::Identity());
  const auto r = forwarders->Last("DCSOperLineOperInfoCmd");
  ASSERT_TRUE(r);
  // The expected struct is built from zeros and compared byte for byte, so a stray value in an
  // unset field, after a text's end or in padding fails the test.
  auto want = Zeroed<TDCSWbLineOperInfo_Api>();
  const auto got = r->as<TDCSWbLineOperInfo_Api>(1);
  Put(want->achTabid, "T1");
  // The entity id is new for every shape and cannot be predicted, so it is taken from the request
  // itself.
  std::memcpy(want->tLine.tEntity.achEntityid, got->tLine.tEntity.achEntityid, sizeof want->tLine.tEntity.achEntityid);
  want->tLine.tBeginpt = Px(1, 1);
  want->tLine.tEndpt = Px(2, 2);
  // No setter has been called, so these are the model's starting values: width 2 and opaque white.
  want->tLine.dwLinewidth = 2;
  want->tLine.dwRgb = 0xFFFFFFFF;
  EXPECT_EQ(r->args[1], Bytes(*want));
  auto header = Zeroed<TDCSOperReq_Api>();
  Put(header->achConfe164, kMeetingE164);
  Put(header->achTabid, "T1");
  EXPECT_EQ(r->args[0], Bytes(*header));
}

TEST_F(DmRequestsSendTest, PencilPiecesCarryTheViewsIdAndAtMost3000Points) {
  JoinT1();
  struct Case {
    size_t points;
    bool finished;
    uint32_t want;
  };
  // Above, at and below the limit of 3000, and an empty piece, which is still sent with a count of
  // 0. A piece that ends the stroke differs only in its finished flag.
  for (const Case c : {Case{3500, false, 3000}, Case{3000, true, 3000}, Case{1, true, 1}, Case{0, false, 0}}) {
    forwarders->Clear();
    model->pencilOperate(BoardPoints(c.points), Affine::Translation(0.5, 0), "STROKE-1", c.finished);
    const auto p = forwarders->LastAs<TDCSWbPencilOperInfo_Api>("DCSOperPencilOperInfoCmd", 1);
    ASSERT_TRUE(p) << c.points;
    EXPECT_EQ(p->tPencil.dwCount, c.want);
    EXPECT_EQ(p->bFinished, c.finished ? 1 : 0);
    EXPECT_EQ(Text(p->tPencil.tEntity.achEntityid), "STROKE-1");
    for (uint32_t i = 0; i < c.want; ++i) {
      // ASSERT rather than EXPECT, so that one wrong offset stops the test instead of reporting
      // thousands of points.
      ASSERT_EQ(p->tPencil.atList[i].iPosx, static_cast<int32_t>(i)) << i;  // (i + 0.5) - 0.5
      ASSERT_EQ(p->tPencil.atList[i].iPosy, static_cast<int32_t>(0.25 + i % 5)) << i;
    }
    // The list has 3001 entries, one more than the limit, so even a full piece leaves a zero entry
    // at the end.
    for (size_t i = c.want; i < 3001; ++i) ASSERT_EQ(p->tPencil.atList[i].iPosx, 0) << i;
  }
}

TEST_F(DmRequestsSendTest, ColourPenIgnoresTransformsAndGetsANewId) {
  JoinT1();
  // This gesture takes no transform, so its points are only truncated: the first x, 10.9, becomes
  // 10, and the last kept one, 2999 + 10.9, becomes 3009.
  model->colorPenOperate(BoardPoints(3500, 10.9, 3.2));
  const auto p = forwarders->LastAs<TDCSWbColorPenOperInfo_Api>("DCSOperColorPenOperInfoCmd", 1);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->tColoepen.dwCount, 3000u);
  EXPECT_EQ(p->tColoepen.atList[0].iPosx, 10);
  EXPECT_EQ(p->tColoepen.atList[0].iPosy, 3);
  EXPECT_EQ(p->tColoepen.atList[2999].iPosx, 3009);
  EXPECT_EQ(Text(p->tColoepen.tEntity.achEntityid).size(), 36u);
  EXPECT_EQ(p->tColoepen.dwLinewidth, 2u);
}

TEST_F(DmRequestsSendTest, RectangleEraseSendsBothPointsAndAZeroFlag) {
  JoinT1();
  // The drag runs up and to the left. Its points are sent in drag order, not sorted into a top
  // left and a bottom right corner, so the begin point (50, 30) stays larger than the end point
  // (10, 10).
  model->rectangleEraseOperate({150, 80}, {110.5, 60.5}, Affine::Translation(100, 50));
  const auto e = forwarders->LastAs<TDCSWbEraseOperInfo_Api>("DCSOperEraseOperInfoCmd", 1);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->tBeginpt.iPosx, 50);
  EXPECT_EQ(e->tBeginpt.iPosy, 30);
  EXPECT_EQ(e->tEndpt.iPosx, 10);
  EXPECT_EQ(e->tEndpt.iPosy, 10);
  EXPECT_EQ(e->bPexdora, 0);
  EXPECT_EQ(Text(e->achTabid), "T1");
}

// Each list goes over its own limit: 3500 path points are cut to 3001, 70 ids to 64, 130 pieces to
// 128, and the 3500 points of the first piece to 3000. The path thus keeps one point more than a
// piece does.
TEST_F(DmRequestsSendTest, RegionEraseClipsPathIdsAndPieces) {
  JoinT1();
  // Records the log while the request is made; the text is read further down, after Stop.
  auto capture = std::make_unique<mtlogtest::DebugLogCapture>(
      ::testing::TempDir() + "dmrequests_region.txt",
      std::initializer_list<mtlogtest::LogModule>{{"MDL_MTAPI_BS", "mtapi"}}, [this] { Drain(); });
  std::vector<std::string> ids;
  for (int i = 0; i < 70; ++i) ids.push_back("ID-" + std::to_string(i));
  std::vector<std::shared_ptr<const orb::CurveOperateData>> pieces;
  for (int i = 0; i < 130; ++i) {
    // Codes run 3, 4, 0 and repeat, so every third piece is of a kind that is not sent.
    const int32_t code = i % 3 == 0 ? 3 : (i % 3 == 1 ? 4 : 0);
    pieces.push_back(Piece(code, "CUT-" + std::to_string(i), i == 0 ? 3500 : 3, 4, 0xFF112233));
  }
  pieces[5] = nullptr;
  model->regionEraseOperate(BoardPoints(3500), 20.9, 10.2, Affine::Identity(), ids, pieces);
  const auto r = forwarders->LastAs<TDCSWbReginEraseOperInfo_Api>("DCSOperReginEraseCmd", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(Text(r->achTabid), "T1");
  EXPECT_EQ(Text(r->achGraphsid).size(), 36u);
  // The eraser's size is truncated like the points: 20.9 becomes 20 and 10.2 becomes 10.
  EXPECT_EQ(r->dwErasewidth, 20u);
  EXPECT_EQ(r->dwEraseheight, 10u);
  EXPECT_EQ(r->dwPointNum, 3001u);
  EXPECT_EQ(r->atPoint[3000].iPosx, 3000);
  EXPECT_EQ(r->dwEraseGraphsIdNum, 64u);
  EXPECT_EQ(Text(r->achEraseGraphsId[63]), "ID-63");
  EXPECT_EQ(r->dwCreateGraphCount, 128u);
  const TDCSWbEraseCreateGraphs_Api& pen = r->atCreateGraphList[0];
  EXPECT_EQ(pen.bIsFinished, 1);
  EXPECT_EQ(pen.bIsOstrel, 0);
  EXPECT_EQ(Text(pen.achGraphType), "PEN");
  EXPECT_EQ(Text(pen.achEntityId), "CUT-0");
  EXPECT_EQ(pen.dwPointNum, 3000u);
  EXPECT_EQ(pen.atPoint[0].iPosx, 1);
  EXPECT_EQ(pen.atPoint[0].iPosy, 2);
  EXPECT_EQ(pen.dwLineWidth, 4u);
  EXPECT_EQ(pen.dwLineRgb, 0xFF112233u);
  // The piece carries a canvas size that was passed in neither by the gesture nor by the piece.
  EXPECT_EQ(pen.dwCanvasWidth, 1920u);
  EXPECT_EQ(pen.dwCanvasHeight, 1080u);
  EXPECT_EQ(Text(r->atCreateGraphList[1].achGraphType), "COLOR_PEN");
  // A piece of another kind (or none) leaves its slot zero; the slot still counts.
  auto zero = Zeroed<TDCSWbEraseCreateGraphs_Api>();
  // Slots 2 and 125 hold pieces with code 0, and slot 5 the null pointer. They are not closed up,
  // so each later piece keeps its index from the input.
  for (size_t i : {size_t{2}, size_t{5}, size_t{125}}) {
    EXPECT_EQ(std::memcmp(&r->atCreateGraphList[i], zero.get(), sizeof *zero), 0) << i;
  }
  // The last slot within the limit is filled; 127 leaves remainder 1 when divided by 3, so its
  // code is 4.
  EXPECT_EQ(Text(r->atCreateGraphList[127].achEntityId), "CUT-127");
  capture->Stop();
  // The log gives the clipped counts, 64 and 128, not the 70 and 130 handed in.
  EXPECT_NE(capture->Text().find("eraseGraphsIdArray.count=64"), std::string::npos);
  EXPECT_NE(capture->Text().find("eraseCreateGraphsArray.count=128"), std::string::npos);
  EXPECT_EQ(capture->Errors(), "");
}

TEST_F(DmRequestsSendTest, RegionEraseWithoutErasedIdsSendsNoPieces) {
  JoinT1();
  std::vector<std::shared_ptr<const orb::CurveOperateData>> pieces{Piece(3, "P", 3, 2, 1)};
  // A piece is handed in, but with no erased id it is left out, while the eraser's path still goes
  // out in full.
  model->regionEraseOperate(BoardPoints(10), 5, 5, Affine::Translation(1, 1), {}, pieces);
  const auto r = forwarders->LastAs<TDCSWbReginEraseOperInfo_Api>("DCSOperReginEraseCmd", 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->dwPointNum, 10u);
  EXPECT_EQ(r->atPoint[0].iPosx, 0);  // 0.5 - 1 truncated toward zero
  EXPECT_EQ(r->dwEraseGraphsIdNum, 0u);
  EXPECT_EQ(r->dwCreateGraphCount, 0u);
  auto zero = Zeroed<TDCSWbEraseCreateGraphs_Api>();
  EXPECT_EQ(std::memcmp(&r->atCreateGraphList[0], zero.get(), sizeof *zero), 0);
}

TEST_F(DmRequestsSendTest, WholeBoardAndPictureTransformsAsNineTexts) {
  JoinT1();
  model->fullScreenOperate(Affine::Identity());
  const auto f = forwarders->LastAs<TDCSWbDisPlayInfo_Api>("DCSOperFullScreenCmd", 1);
  ASSERT_TRUE(f);
  const char* identity[10] = {"1.000000", "0.000000", "0.000000", "0.000000", "1.000000",
                              "0.000000", "0",        "0",        "1",        ""};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Text(f->achMatrixvalue[i]), identity[i]) << i;
  EXPECT_EQ(Text(f->achTabid), "T1");

  // An id longer than its field is cut to 128 characters; the request is still sent.
  const std::string longId(200, 'P');
  model->dragPictureOperate(longId, Affine{2, 0, 0, 2, -10.5, 3});
  const auto d = forwarders->LastAs<TDCSWbPitchPicOperInfo_Api>("DCSOperPitchPicDragCmd", 1);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->dwGraphsinfoNum, 1u);
  EXPECT_EQ(Text(d->atGraphsinfo[0].achGraphsid), std::string(128, 'P'));
  // The offsets take the third and sixth places, between the other numbers. They equal the values
  // passed in, so no pixel scaling shows in this test.
  const char* moved[9] = {"2.000000", "0.000000", "-10.500000", "0.000000", "2.000000", "3.000000", "0", "0", "1"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(Text(d->atGraphsinfo[0].achMatrixvalue[i]), moved[i]) << i;
  // The struct has room for several pictures, but a drag fills one entry and leaves the next
  // empty.
  EXPECT_EQ(Text(d->atGraphsinfo[1].achGraphsid), "");

  model->deletePictureOperate("PIC-9");
  const auto del = forwarders->LastAs<TDCSWbDelPicOperInfo_Api>("DCSOperPitchPicDelCmd", 1);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->dwGraphsidNum, 1u);
  EXPECT_EQ(Text(del->achGraphsid[0]), "PIC-9");
  EXPECT_EQ(Text(del->achGraphsid[1]), "");

  model->clearScreenOperate();
  const auto clear = forwarders->Last("DCSOperClearScreenCmd");
  ASSERT_TRUE(clear);
  // Clearing has nothing to add to the header's tab and page, so the request has a single
  // argument.
  EXPECT_EQ(clear->args.size(), 1u);
}

TEST(DmRequestsColour, ComponentsTimes255TruncatedAlphaOnTop) {
  struct Case {
    double r, g, b, a;
    uint32_t want;
  };
  // Each component is multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F, and
  // 0.999 gives 254.745 and so 0xFE. The results are placed as alpha, red, green, blue from the
  // top byte down. A component above 1 spills into its neighbour, so callers have to keep them
  // between 0 and 1.
  const Case cases[] = {
      {1, 1, 1, 1, 0xFFFFFFFFu},
      {1, 0, 0, 0.5, 0x7FFF0000u},
      {0, 0, 0, 0, 0u},
      {0.2, 0.4, 0.6, 1, 0xFF336699u},
      {0.999, 0.5, 0.004, 1, 0xFFFE7F01u},
      {0, 0, 1.01, 0, 0x101u},  // not clamped, not masked: 257 runs into green
  };
  for (const Case& c : cases) EXPECT_EQ(orb::DataMeetingModel::valueFromColor(c.r, c.g, c.b, c.a), c.want) << c.r;
}

}  // namespace dmrequests_send_test

}  // namespace dmtest
