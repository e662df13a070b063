// The operation reports' translations: fields, the clipping of a peer's
// counts and texts, transforms, the header.
#include <cmath>
#include <cstring>
#include <limits>

#include "datameeting_fixture.h"

namespace dmtest {

// Sends one report at a time to a single board and checks the record that reaches the view, which
// shows how the adapter translated it.
class DmStoreReportsTest : public DataMeetingTest {
 protected:
  void SetUp() override {
    DataMeetingTest::SetUp();
    JoinWithBoards({Board("A", 1)});
  }
  // The one record drawn since the last call (kept alive until the test ends).
  orb::OperationPtr TakeDrawn() {
    // Clearing the log after reading it means the next call sees just what came in between. A test
    // that looks at the log directly has to clear it itself.
    Drain();
    const auto drawn = log->Drawn();
    log->Clear();
    // An ASSERT cannot be used in a function that returns a value, so a missing record gives null
    // and the caller asserts on it.
    EXPECT_EQ(drawn.size(), 1u);
    if (drawn.empty()) return nullptr;
    kept_.push_back(drawn.back());
    return kept_.back();
  }
  // Callers keep a raw pointer into the returned record while the returned pointer itself is gone
  // by the end of the statement; this list keeps the record alive.
  orb::OperationList kept_;
  // Every call takes a new sequence number, starting at 1, so it should be called once per report.
  Header H(bool self = false) { return Header{"A", 0, ++seq_, self}; }
  uint32_t seq_ = 0;
};

// The own line is drawn like the peer's; just its flag differs.
TEST_F(DmStoreReportsTest, TheHeaderGivesTabPageMeetingSenderAndSequence) {
  FeedLine(H(), "L", Px(1, 2), Px(3, 4));
  orb::OperationPtr peer = TakeDrawn();
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->tabId, "A");
  EXPECT_EQ(peer->subPageId, 0u);
  EXPECT_EQ(peer->meetingE164, kMeetingE164);
  EXPECT_FALSE(peer->isSelfOperated);
  EXPECT_EQ(peer->msgSequence, 1u);
  FeedLine(H(true), "M", Px(1, 2), Px(3, 4));
  orb::OperationPtr own = TakeDrawn();
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->isSelfOperated);
}

TEST_F(DmStoreReportsTest, ShapesAndErases) {
  struct Case {
    uint32_t event;
    int32_t code;
  };
  // Each pair is the event number and the operation code that the record must carry.
  for (const Case& c : {Case{8065, 0}, Case{8066, 1}, Case{8067, 2}}) {
    SCOPED_TRACE(c.event);
    // The three shape structs share one layout.
    FeedEvent(c.event, Content(H(), c.code), LineInfo("A", "E1", Px(10, 20), Px(-30, 40), 7, 0x7FFF0000));
    orb::OperationPtr op = TakeDrawn();
    const auto* l = orb::OperationAs<orb::LineOperateData>(op);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->operateType, c.code);
    EXPECT_EQ(l->beginPoint, (orb::BoardPoint{10, 20}));
    EXPECT_EQ(l->endPoint, (orb::BoardPoint{-30, 40}));
    EXPECT_EQ(l->lineWidth, 7u);
    EXPECT_EQ(l->color, 0x7FFF0000u);
    EXPECT_EQ(l->entityId, "E1");
  }
  TDCSWbEraseOperInfo_Api e;
  std::memset(&e, 0, sizeof e);
  Put(e.achTabid, "A");
  e.tBeginpt = Px(1, 1);
  e.tEndpt = Px(50, 60);
  FeedEvent(8072, Content(H(), 6), e);
  const auto* erase = orb::OperationAs<orb::LineOperateData>(TakeDrawn());
  ASSERT_NE(erase, nullptr);
  EXPECT_EQ(erase->operateType, orb::kWbRectangleErase);
  EXPECT_EQ(erase->endPoint, (orb::BoardPoint{50, 60}));
}

// Counts come from the peer and may exceed the arrays, so every count is set to 0xFFFFFFFF. The
// translation must stop at the array's size, since trusting the count would read far past the
// struct.
TEST_F(DmStoreReportsTest, PeerCountsAreClippedToTheirArrays) {
  // Pencil and colour pen: 3001 points at most.
  std::unique_ptr<TDCSWbPencilOperInfo_Api> p = PencilInfo("A", "S", Points(3001), true, 2, 1, 0xFFFFFFFF);
  FeedEvent(8068, Content(H(), 3), *p);
  const auto* pencil = orb::OperationAs<orb::CurveOperateData>(TakeDrawn());
  ASSERT_NE(pencil, nullptr);
  EXPECT_EQ(pencil->pointsArray.size(), 3001u);
  EXPECT_TRUE(pencil->isFinished);
  auto cp = Zeroed<TDCSWbColorPenOperInfo_Api>();
  Put(cp->achTabid, "A");
  cp->tColoepen.dwCount = 0xFFFFFFFF;
  Put(cp->tColoepen.tEntity.achEntityid, "C");
  FeedEvent(8069, Content(H(), 4), *cp);
  const auto* pen = orb::OperationAs<orb::CurveOperateData>(TakeDrawn());
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->operateType, orb::kWbColorPen);
  EXPECT_EQ(pen->pointsArray.size(), 3001u);

  // Region erase: 3001 path points, 64 ids, 128 segments of 3000 points.
  auto r = Zeroed<TDCSWbReginEraseOperInfo_Api>();
  Put(r->achTabid, "A");
  r->dwPointNum = 0xFFFFFFFF;
  r->dwErasewidth = 31;
  r->dwEraseheight = 17;
  r->dwEraseGraphsIdNum = 0xFFFFFFFF;
  for (auto& id : r->achEraseGraphsId) std::memset(id, 'x', sizeof id);  // unterminated: cut at 64
  r->dwCreateGraphCount = 0xFFFFFFFF;
  for (auto& g : r->atCreateGraphList) {
    g.dwPointNum = 0xFFFFFFFF;
    // Copies three letters without a terminator; the zeroed struct supplies it. This type text
    // yields a pencil record below.
    std::memcpy(g.achGraphType, "PEN", 3);
    // Fills the whole field without a terminator. It comes out as 63 characters, one less than the
    // 64 of the erased ids above, so the two kinds of id are cut differently.
    std::memset(g.achEntityId, 'y', sizeof g.achEntityId);
    g.bIsFinished = 1;
    g.bIsOstrel = 1;
    g.dwLineWidth = 4;
    g.dwLineRgb = 0xFF00FF00;
  }
  FeedEvent(8082, Content(H(), 7), *r);
  const auto* region = orb::OperationAs<orb::BlackboardOperateData>(TakeDrawn());
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->pointsArray.size(), 3001u);
  EXPECT_EQ(region->width, 31u);
  EXPECT_EQ(region->height, 17u);
  ASSERT_EQ(region->eraseGraphsIdArray.size(), 64u);
  EXPECT_EQ(region->eraseGraphsIdArray[0], std::string(64, 'x'));
  ASSERT_EQ(region->eraseCreateGraphsArray.size(), 128u);
  // Index 127 is the last segment, so this also shows that the fields are read right up to the end
  // of the array.
  const orb::CurveOperateData& segment = *region->eraseCreateGraphsArray[127];
  EXPECT_EQ(segment.operateType, orb::kWbPencil);
  EXPECT_EQ(segment.pointsArray.size(), 3000u);
  EXPECT_EQ(segment.entityId, std::string(63, 'y'));
  EXPECT_TRUE(segment.isFinished);
  EXPECT_TRUE(segment.isQ46);
  EXPECT_EQ(segment.lineWidth, 4u);
  EXPECT_EQ(segment.color, 0xFF00FF00u);

  // Picture transforms: 201 graphs; deletions: 3001 ids.
  auto drag = Zeroed<TDCSWbPitchPicOperInfo_Api>();
  Put(drag->achTabid, "A");
  drag->dwGraphsinfoNum = 0xFFFFFFFF;
  for (auto& g : drag->atGraphsinfo) {
    std::memset(g.achGraphsid, 'p', sizeof g.achGraphsid);
    // An identity is needed because a zeroed matrix is singular and its graph would be dropped,
    // which would hide the clipping at 201.
    PutMatrix(g.achMatrixvalue, 1, 0, 0, 0, 1, 0);
  }
  FeedEvent(8086, Content(H(), 19), *drag);
  const auto* moved = orb::OperationAs<orb::ImageMatrixOperateData>(TakeDrawn());
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(moved->matrixArray.size(), 201u);
  EXPECT_EQ(moved->matrixArray[200].entityId, std::string(128, 'p'));
  auto del = Zeroed<TDCSWbDelPicOperInfo_Api>();
  Put(del->achTabid, "A");
  del->dwGraphsidNum = 0xFFFFFFFF;
  for (auto& id : del->achGraphsid) std::memset(id, 'q', sizeof id);
  FeedEvent(8087, Content(H(), 20), *del);
  const auto* deleted = orb::OperationAs<orb::ImageMatrixOperateData>(TakeDrawn());
  ASSERT_NE(deleted, nullptr);
  // A deletion arrives as the same record type as a transform, with one matrix entry per deleted
  // id.
  EXPECT_EQ(deleted->matrixArray.size(), 3001u);
}

// Three segments are announced, but without erased ids they are ignored, while the two path points
// are kept.
TEST_F(DmStoreReportsTest, ARegionEraseWithoutIdsCarriesNoSegments) {
  auto r = Zeroed<TDCSWbReginEraseOperInfo_Api>();
  Put(r->achTabid, "A");
  r->dwPointNum = 2;
  r->dwCreateGraphCount = 3;
  FeedEvent(8082, Content(H(), 7), *r);
  const auto* region = orb::OperationAs<orb::BlackboardOperateData>(TakeDrawn());
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->eraseGraphsIdArray.empty());
  EXPECT_TRUE(region->eraseCreateGraphsArray.empty());
  EXPECT_EQ(region->pointsArray.size(), 2u);
}

// A transform is kept if its values are finite and it can be inverted. The singular case has 1 * 4
// - 2 * 2 = 0.
TEST_F(DmStoreReportsTest, TransformTextsAreReadInTheCLocaleBadOnesDropTheirRecord) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double a, b, tx, c, d, ty;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"identity", 1, 0, 0, 0, 1, 0, true},    {"scaled and moved", 2, 0, 15.5, 0, 3, -7.25, true},
      {"singular", 1, 2, 0, 2, 4, 0, false},   {"zero", 0, 0, 0, 0, 0, 0, false},
      {"infinite", inf, 0, 0, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->Clear();
    TDCSWbDisPlayInfo_Api d;
    std::memset(&d, 0, sizeof d);
    Put(d.achTabid, "A");
    // The texts go in row order, with tx third, while Affine takes both offsets last. A mix-up
    // would show in the "scaled and moved" case, where the values differ.
    PutMatrix(d.achMatrixvalue, c.a, c.b, c.tx, c.c, c.d, c.ty);
    FeedEvent(8080, Content(H(), 11), d);
    Drain();
    const auto drawn = log->Drawn();
    ASSERT_EQ(drawn.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    const auto* m = orb::OperationAs<orb::MatrixOperateData>(drawn[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->transform, (orb::Affine{c.a, c.b, c.c, c.d, c.tx, c.ty}));
  }
  // Texts that are no numbers read as 0: a singular matrix, dropped; a picture transform keeps its good graphs.
  auto drag = Zeroed<TDCSWbPitchPicOperInfo_Api>();
  Put(drag->achTabid, "A");
  drag->dwGraphsinfoNum = 2;
  Put(drag->atGraphsinfo[0].achGraphsid, "BAD");
  // With all six texts read as 1, the determinant is 1 * 1 - 1 * 1 = 0, so BAD is dropped alone
  // and the record goes on with GOOD.
  for (auto& slot : drag->atGraphsinfo[0].achMatrixvalue) Put(slot, "1,5");  // a comma locale's text: 1
  Put(drag->atGraphsinfo[1].achGraphsid, "GOOD");
  PutMatrix(drag->atGraphsinfo[1].achMatrixvalue, 1, 0, 4, 0, 1, 8);
  log->Clear();
  FeedEvent(8086, Content(H(), 19), *drag);
  const auto* moved = orb::OperationAs<orb::ImageMatrixOperateData>(TakeDrawn());
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(moved->matrixArray.size(), 1u);
  EXPECT_EQ(moved->matrixArray[0].entityId, "GOOD");
  EXPECT_EQ(moved->matrixArray[0].transform, (orb::Affine{1, 0, 0, 1, 4, 8}));
}

TEST_F(DmStoreReportsTest, HeaderOnlyReportsZoomScrollAndTheDroppedOnes) {
  struct Case {
    uint32_t event;
    int32_t code;
  };
  for (const Case& c : {Case{8074, 8}, Case{8075, 9}, Case{8076, 15}, Case{8077, 16}, Case{8078, 10}}) {
    SCOPED_TRACE(c.event);
    TDCSWbTabPageIdInfo_Api t;
    std::memset(&t, 0, sizeof t);
    // The header's board must win: the record is expected on A, whatever the struct says.
    Put(t.achTabid, "ignored");
    if (c.event == 8074 || c.event == 8075) {
      FeedEvent(c.event, Content(H(), c.code), t);
    } else {
      FeedEvent(c.event, Content(H(), c.code));
    }
    orb::OperationPtr op = TakeDrawn();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->operateType, c.code);
    EXPECT_EQ(op->tabId, "A");
  }
  TDCSWbZoomInfo_Api z;
  std::memset(&z, 0, sizeof z);
  z.dwZoom = 150;
  FeedEvent(8073, Content(H(), 13), z);
  const auto* zoom = orb::OperationAs<orb::ZoomOperateData>(TakeDrawn());
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->zoom, 150u);
  TDCSScrollScreenInfo_Api s;
  std::memset(&s, 0, sizeof s);
  s.tPoint = Px(-5, 9);
  FeedEvent(8079, Content(H(), 17), s);
  const auto* scroll = orb::OperationAs<orb::ScrollOperateData>(TakeDrawn());
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->scrollToPoint, (orb::BoardPoint{-5, 9}));
  // Sub-pages, picture zoom and rotation are read and dropped.
  const size_t filed = model->currentPageOperationArray().size();
  TDCSWbAddSubPageInfo_Api sub;
  std::memset(&sub, 0, sizeof sub);
  sub.dwSubpagecount = 3;
  FeedEvent(8071, Content(H(), 14), sub);
  auto pitch = Zeroed<TDCSWbPitchPicOperInfo_Api>();
  pitch->dwGraphsinfoNum = 1;
  FeedEvent(8084, Content(H(), 19), *pitch);
  FeedEvent(8085, Content(H(), 19), *pitch);
  // TakeDrawn would fail here because it expects a record, so the queue is drained directly.
  Drain();
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_EQ(model->currentPageOperationArray().size(), filed);
}

// The zeroed structs have a count of 0. Such a report must reach neither the page nor the view,
// unlike a region erase without ids, which still makes a record.
TEST_F(DmStoreReportsTest, EmptyPictureTransformsAndDeletionsMakeNoRecord) {
  auto drag = Zeroed<TDCSWbPitchPicOperInfo_Api>();
  Put(drag->achTabid, "A");
  FeedEvent(8086, Content(H(), 19), *drag);
  auto del = Zeroed<TDCSWbDelPicOperInfo_Api>();
  FeedEvent(8087, Content(H(), 20), *del);
  Drain();
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_TRUE(model->currentPageOperationArray().empty());
}

TEST_F(DmStoreReportsTest, ShortOrMissingStructsAreIgnored) {
  // A report without its operation struct, one with a struct of another size, one without any.
  TDCSOperContent_Api c = Content(H(), 0);
  // The header alone, without the line struct that event 8065 needs.
  PostDirect(8065, {{"TDCSOperContent_Api", Bytes(c)}});
  // The name is right but the struct has 10 bytes; reading it as the full type would run past the
  // buffer, so the size has to be checked first.
  PostDirect(8068, {{"TDCSOperContent_Api", Bytes(c)}, {"TDCSWbPencilOperInfo_Api", std::vector<uint8_t>(10)}});
  PostDirect(8082, {});
  Drain();
  EXPECT_TRUE(log->Drawn().empty());
  EXPECT_TRUE(model->currentPageOperationArray().empty());
}

}  // namespace dmtest
