// The picture view: inserting, choosing, moving, zooming and deleting
// pictures, the remote picture operations and the board's display transform.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "picture_images_fixture.h"
#include "wb/boardpictureview.h"

namespace wbtest_pictureview {

using orb::Affine;
using wb::BoardPictureView;
using wb::BoardPoint;
using wb::Rect;
using wb::Vector;
using wbtest_pictures::BoardMatrix;
using wbtest_pictures::PictureArrived;
using wbtest_pictures::PictureInsert;
using wbtest_pictures::PictureMatrices;
using wbtest_pictures::SameAffine;
using wbtest_pictures::SameRect;
using wbtest_pictures::StandInImages;

// Ordered comparisons with a NaN are false, so a guard that refuses s <= 0 would let it pass, and
// infinity passes that guard too. The tests below feed both.
constexpr double kPictureNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPictureInf = std::numeric_limits<double>::infinity();

class PictureViewTest : public ::testing::Test {
 protected:
  void draw(const orb::OperationPtr& op) { view_.drawOperation(op); }
  // An unknown id answers the null rectangle, so a missing picture fails the comparison and does
  // not crash the test.
  [[nodiscard]] Rect frameOf(const std::string& id) const {
    const auto p = view_.pictureWithEntityId(id);
    return p ? p->frame : Rect::Null();
  }
  // The order of the records. It is checked apart from the paint order because the two can differ,
  // as the test of the last moved picture shows.
  [[nodiscard]] std::vector<std::string> arrayIds() const {
    std::vector<std::string> ids;
    for (const auto& p : view_.pictureViewArray()) ids.push_back(p->entityId);
    return ids;
  }
  // Runs from the bottom picture to the top one, so the last id is the picture seen above the
  // others.
  [[nodiscard]] std::vector<std::string> paintIds() const {
    std::vector<std::string> ids;
    for (const auto& p : view_.paintOrder()) ids.push_back(p->entityId);
    return ids;
  }
  // The text for no choice cannot be mistaken for a chosen picture with an empty id.
  [[nodiscard]] std::string chosenId() const {
    const auto c = view_.getChosenOperation();
    return c ? c->entityId : std::string("<none>");
  }

  // Must stay declared before view_: members are built in declaration order, and view_ is given
  // this pointer.
  std::shared_ptr<StandInImages> images_ = std::make_shared<StandInImages>();
  BoardPictureView view_{images_};
};

// ---- new pictures

struct PictureInsertCase {
  const char* name;
  bool self;
  Vector offset;
  Affine insert;
  Vector operatorMove;  // a drag with the operator flag before the insertion
  Rect frame;
  Affine pictureTransform;
};

TEST_F(PictureViewTest, InsertionFrames) {
  // The offset is added to an own insertion: (10, 20) plus (5, 7) gives (15, 27). An insert
  // transform maps the whole rectangle, so Scale(2, 2) turns (10, 20, 300, 200) into (20, 40, 600,
  // 400). After the operator drag of 50 the remote picture still lands at x = 10, not 60.
  const PictureInsertCase cases[] = {
      {"remote, identity everywhere: exactly its rectangle",
       false,
       {},
       Affine::Identity(),
       {},
       {10, 20, 300, 200},
       Affine::Identity()},
      {"own insertion: its rectangle plus the offset",
       true,
       {5, 7},
       Affine::Identity(),
       {},
       {15, 27, 300, 200},
       Affine::Identity()},
      {"remote with an insert transform",
       false,
       {},
       Affine::Translation(30, 40),
       {},
       {40, 60, 300, 200},
       Affine::Translation(30, 40)},
      {"remote after an operator drag: the drag taken back",
       false,
       {},
       Affine::Identity(),
       {50, 0},
       {10, 20, 300, 200},
       Affine::Identity()},
      {"remote scaled insert transform", false, {}, Affine::Scale(2, 2), {}, {20, 40, 600, 400}, Affine::Scale(2, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new view for each row, since an offset or a drag would otherwise reach the rows after it.
    BoardPictureView view(images_);
    view.setOffsetVector(c.offset);
    if (c.operatorMove.dx != 0 || c.operatorMove.dy != 0) view.moveAllContents(c.operatorMove, true);
    view.drawOperation(PictureInsert("A", 10, 20, 300, 200, c.self, false, c.insert));
    ASSERT_EQ(view.getPictureViewArrayCount(), 1);
    const auto p = view.pictureWithEntityId("A");
    EXPECT_TRUE(SameRect(p->frame, c.frame));
    EXPECT_TRUE(SameAffine(p->pictureTransform, c.pictureTransform));
    // The starting point and size stay as the record gave them, even where the frame was shifted
    // or scaled.
    EXPECT_EQ(p->beginPoint, (BoardPoint{10, 20}));
    EXPECT_EQ(p->beginImageSize, (orb::BoardSize{300, 200}));
    // Holds for the own insertion too, because no row marks its record as inserted.
    EXPECT_FALSE(view.getChosenOperation());
  }
}

TEST_F(PictureViewTest, OwnInsertionIsChosenWithOutlineOthersKeepTheChoice) {
  // Added before the insertion, which is when the view looks for the file.
  images_->add("/data/pictures/A.png", 30, 20);
  draw(PictureInsert("A", 10, 20, 100, 50, true, true));
  EXPECT_EQ(chosenId(), "A");
  // The outline lies 3.5 outside the frame on each side: 10 - 3.5 = 6.5 and 20 - 3.5 = 16.5, with
  // 7 added to the width and to the height.
  EXPECT_TRUE(SameRect(view_.chosenOutlineRect(), Rect{6.5, 16.5, 107, 57}));
  EXPECT_TRUE(view_.pictureWithEntityId("A")->image);

  // Not marked inserted: the choice stays, and so does the outline.
  draw(PictureInsert("B", 200, 200, 40, 40, true, false));
  EXPECT_EQ(chosenId(), "A");
  EXPECT_TRUE(SameRect(view_.chosenOutlineRect(), Rect{6.5, 16.5, 107, 57}));
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"A", "B"}));

  // Another own insertion takes the choice and the outline.
  draw(PictureInsert("C", 0, 0, 10, 10, true, true));
  EXPECT_EQ(chosenId(), "C");
  EXPECT_TRUE(SameRect(view_.chosenOutlineRect(), Rect{-3.5, -3.5, 17, 17}));
}

TEST_F(PictureViewTest, MissingFileGivesAPictureWithoutImageThatAnArrivalFills) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  // Taken before the arrival; the picture is looked up again afterwards so that the checks see the
  // view's present state.
  const auto before = view_.pictureWithEntityId("A");
  EXPECT_FALSE(before->image);
  EXPECT_TRUE(SameRect(view_.chooseOperationAtPoint({50, 50}), Rect{0, 0, 100, 100}));  // still chosen

  images_->add("/data/new/A.png", 300, 200);
  // Read after the choice above, so that just the arrival can account for the rise.
  const uint64_t generation = view_.generation();
  draw(PictureArrived("A", "/data/new/A.png"));
  const auto after = view_.pictureWithEntityId("A");
  ASSERT_TRUE(after->image);
  EXPECT_EQ(after->image->width(), 300);
  EXPECT_EQ(after->imageName, "/data/new/A.png");
  // The arriving image is 300 by 200, but the frame keeps the size from the insertion: an image
  // fills the frame and does not resize it.
  EXPECT_TRUE(SameRect(after->frame, Rect{0, 0, 100, 100}));
  EXPECT_TRUE(SameAffine(after->pictureTransform, Affine::Identity()));
  // The image source was told once to forget the arrived path. The insertion caused no such call,
  // or its path would be listed as well.
  EXPECT_EQ(images_->forgotten, (std::vector<std::string>{"/data/new/A.png"}));
  EXPECT_GT(view_.generation(), generation);

  // An arrival for no picture changes nothing.
  const uint64_t settled = view_.generation();
  draw(PictureArrived("ghost", "/data/new/A.png"));
  EXPECT_EQ(view_.generation(), settled);
  EXPECT_EQ(view_.getPictureViewArrayCount(), 1);
}

// ---- choosing

TEST_F(PictureViewTest, ChooseAtPointPicksTheUpperAndKeepsAChoiceOnAMiss) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  draw(PictureInsert("B", 50, 50, 100, 100));
  // The point (75, 75) lies in both frames, A up to 100 and B from 50. B was inserted later and is
  // therefore the upper one.
  EXPECT_TRUE(SameRect(view_.chooseOperationAtPoint({75, 75}), Rect{50, 50, 100, 100}));
  EXPECT_EQ(chosenId(), "B");
  EXPECT_TRUE(SameRect(view_.chosenOutlineRect(), Rect{46.5, 46.5, 107, 107}));

  // Again: nothing changes, the frame is still the answer.
  const uint64_t generation = view_.generation();
  EXPECT_TRUE(SameRect(view_.chooseOperationAtPoint({75, 75}), Rect{50, 50, 100, 100}));
  // An unchanged generation means that a repeated choice asks for no repaint.
  EXPECT_EQ(view_.generation(), generation);
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"A", "B"}));

  // A miss: the null rectangle (not an empty one), the choice stays.
  const Rect miss = view_.chooseOperationAtPoint({500, 500});
  // Callers have to test isNull() to recognise a miss, because a picture with an empty frame would
  // be a different answer.
  EXPECT_TRUE(miss.isNull());
  EXPECT_EQ(chosenId(), "B");

  // The lower one: chosen, raised and moved to the end.
  EXPECT_TRUE(SameRect(view_.chooseOperationAtPoint({25, 25}), Rect{0, 0, 100, 100}));
  EXPECT_EQ(chosenId(), "A");
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(paintIds(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(PictureViewTest, ChooseWithTheOffsetAnswersTheFrameLessTheOffset) {
  view_.setOffsetVector({10, 20});
  draw(PictureInsert("A", 0, 0, 100, 100, true));                 // frame (10, 20, 100, 100)
  EXPECT_TRUE(view_.chooseOperationAtPoint({-5, -15}).isNull());  // (5, 5) in the view: outside
  // Points come in without the offset and frames go out without it. (0, 0) becomes (10, 20) in the
  // view, the corner of the frame, and the answer is the frame moved back by (10, 20).
  EXPECT_TRUE(SameRect(view_.chooseOperationAtPoint({0, 0}), Rect{0, 0, 100, 100}));
  EXPECT_TRUE(SameRect(view_.getChosenOperationFrame(), Rect{0, 0, 100, 100}));
  // With the offset this is (110, 120), the frame's far corner. Picture hits include the far
  // edges, unlike Rect::contains, which leaves them out, so the one cannot stand in for the other.
  EXPECT_TRUE(view_.validateChosenOperationAtPoint({100, 100}));  // the far corner belongs to it
}

struct PictureDragCase {
  const char* name;
  BoardPoint begin, end;
  bool chosen;
};

TEST_F(PictureViewTest, ChooseByRectangle) {
  // Edges count as touching, and the two corners may come in either order: the swapped row spans x
  // from -50 to 0 and y from 10 to 80, and meets the picture at x = 0. Half a unit beyond the edge
  // is already a miss.
  const PictureDragCase cases[] = {
      {"touching the far corner", {100, 100}, {150, 150}, true},
      {"touching the left edge, corners swapped", {-50, 80}, {0, 10}, true},
      {"inside", {20, 20}, {30, 30}, true},
      {"covering it", {-10, -10}, {200, 200}, true},
      {"just right of it", {100.5, 0}, {150, 50}, false},
      {"below it", {0, 101}, {50, 150}, false},
      {"a NaN corner", {kPictureNaN, 0}, {50, 50}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A choice made for one row must not count as the result of the next.
    BoardPictureView view(images_);
    view.drawOperation(PictureInsert("A", 0, 0, 100, 100));
    const Rect answer = view.touchesChooseImageWithBeginPoint(c.begin, c.end);
    // The answer and the stored choice are checked separately, since a hit has to produce both.
    EXPECT_EQ(!answer.isNull(), c.chosen);
    EXPECT_EQ(static_cast<bool>(view.getChosenOperation()), c.chosen);
    if (c.chosen) {
      EXPECT_TRUE(SameRect(answer, Rect{0, 0, 100, 100}));
    }
  }
}

TEST_F(PictureViewTest, ChooseByRectangleRaisesTheHitAndMovesItsRecord) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  draw(PictureInsert("B", 200, 0, 100, 100));
  // The small rectangle lies inside A alone. A was below B in the order, so being chosen moves its
  // record to the end and its view to the top.
  EXPECT_TRUE(SameRect(view_.touchesChooseImageWithBeginPoint({10, 10}, {20, 20}), Rect{0, 0, 100, 100}));
  EXPECT_EQ(chosenId(), "A");
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(paintIds(), (std::vector<std::string>{"B", "A"}));
  // Over both: the upper one (now A) is the hit, already chosen: nothing changes.
  EXPECT_TRUE(SameRect(view_.touchesChooseImageWithBeginPoint({0, 0}, {300, 50}), Rect{0, 0, 100, 100}));
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(PictureViewTest, ValidateKeepsOrClearsTheChoice) {
  EXPECT_FALSE(view_.validateChosenOperationAtPoint({0, 0}));  // nothing chosen
  draw(PictureInsert("A", 0, 0, 100, 100, true, true));
  // x = 100 is the far edge and still belongs to the picture; 101 below is the first miss.
  EXPECT_TRUE(view_.validateChosenOperationAtPoint({100, 0}));
  EXPECT_EQ(chosenId(), "A");
  // Validating is more than a question: a miss also drops the choice, and with it the outline and
  // the chosen frame.
  EXPECT_FALSE(view_.validateChosenOperationAtPoint({101, 0}));
  EXPECT_EQ(chosenId(), "<none>");
  EXPECT_TRUE(view_.chosenOutlineRect().isNull());
  EXPECT_TRUE(view_.getChosenOperationFrame().isNull());
}

TEST_F(PictureViewTest, RemoteChoiceMarksThePicturesAPointHits) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  draw(PictureInsert("B", 200, 0, 100, 100));
  draw(PictureInsert("C", 400, 0, 100, 100));
  auto choice = std::make_shared<orb::CurveOperateData>();
  choice->operateType = 21;
  const uint64_t generation = view_.generation();
  draw(choice);  // no points: nothing
  EXPECT_FALSE(view_.pictureWithEntityId("A")->isChosen);
  choice = std::make_shared<orb::CurveOperateData>();
  choice->operateType = 21;
  // The first point hits nothing and must not stop the others: (50, 50) lies in A and (250, 50) in
  // B, while C, starting at x = 400, is left unmarked.
  choice->pointsArray = orb::PointList({{1000, 1000}, {50, 50}, {250, 50}});
  draw(choice);
  EXPECT_TRUE(view_.pictureWithEntityId("A")->isChosen);
  EXPECT_TRUE(view_.pictureWithEntityId("B")->isChosen);
  EXPECT_FALSE(view_.pictureWithEntityId("C")->isChosen);
  // The border colour is recorded on the picture although nothing is repainted for it, as the
  // generation below shows.
  EXPECT_EQ(view_.pictureWithEntityId("A")->borderColor, BoardPictureView::kRemoteChoiceBorderColor);
  EXPECT_EQ(chosenId(), "<none>");            // the local choice is another thing
  EXPECT_EQ(view_.generation(), generation);  // nothing painted differs
}

// ---- the chosen picture

TEST_F(PictureViewTest, MoveZoomAndDeleteTheChosenPicture) {
  draw(PictureInsert("A", 10, 20, 100, 50, true, true));
  // Both the frame and the picture's transform take the move: (10, 20) goes to (15, 15), and the
  // transform becomes a translation by (5, -5).
  view_.moveChosenOperation({5, -5});
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{15, 15, 100, 50}));
  EXPECT_TRUE(SameAffine(view_.getChosenOperation()->pictureTransform, Affine::Translation(5, -5)));
  EXPECT_TRUE(SameRect(view_.chosenOutlineRect(), Rect{11.5, 11.5, 107, 57}));  // moves with it

  view_.zoomChosenImage(2, false);
  // N = scale(2) then T; D = inverse(T) then N.
  const Affine n = Affine::Concat(Affine::Scale(2, 2), Affine::Translation(5, -5));
  EXPECT_TRUE(SameAffine(view_.getChosenOperation()->pictureTransform, n));
  // Undoing T and then applying N maps x to 2(x - 5) + 5 and y to 2(y + 5) - 5, so the frame
  // becomes (25, 35, 200, 100). Applying N to the moved frame without undoing T first would count
  // the move twice.
  const Rect zoomed = Rect{15, 15, 100, 50}.applying(Affine::Concat(*Affine::Translation(5, -5).Invert(), n));
  EXPECT_TRUE(SameRect(frameOf("A"), zoomed));
  // The outline is added again and fits the new frame.
  EXPECT_TRUE(
      SameRect(view_.chosenOutlineRect(), Rect{zoomed.x - 3.5, zoomed.y - 3.5, zoomed.width + 7, zoomed.height + 7}));

  // The returned id is what tells the caller which picture went; with nothing to delete the answer
  // is an empty string.
  EXPECT_EQ(view_.deleteChosenOperation(), "A");
  EXPECT_EQ(view_.getPictureViewArrayCount(), 0);
  EXPECT_FALSE(view_.getChosenOperation());
  EXPECT_TRUE(view_.chosenOutlineRect().isNull());
  EXPECT_TRUE(view_.paintOrder().empty());
}

TEST_F(PictureViewTest, NothingChosenChangesNothing) {
  // A remote insertion, so it leaves the view with a picture but no choice.
  draw(PictureInsert("A", 0, 0, 100, 100));
  const uint64_t generation = view_.generation();
  EXPECT_EQ(view_.deleteChosenOperation(), "");
  view_.moveChosenOperation({10, 10});
  view_.zoomChosenImage(2, true);
  view_.clearChosenOperation();
  EXPECT_EQ(view_.getPictureViewArrayCount(), 1);
  // The calls above must not even ask for a repaint.
  EXPECT_EQ(view_.generation(), generation);
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{0, 0, 100, 100}));
  EXPECT_TRUE(view_.getChosenOperationFrame().isNull());
}

TEST_F(PictureViewTest, ZoomOfTheChosenPictureRefusesBadFactors) {
  draw(PictureInsert("A", 0, 0, 100, 100, true, true));
  // 1e-6 is positive and finite but still refused: scaling both axes by it gives a determinant of
  // 1e-12, below the 1e-10 that is refused for transforms further down. One picture serves all
  // five factors, so a change let through by one would show in the next.
  for (double s : {0.0, -2.0, kPictureNaN, kPictureInf, 1e-6}) {
    SCOPED_TRACE(s);
    view_.zoomChosenImage(s, false);
    EXPECT_TRUE(SameRect(frameOf("A"), Rect{0, 0, 100, 100}));
    EXPECT_TRUE(SameAffine(view_.getChosenOperation()->pictureTransform, Affine::Identity()));
  }
}

// ---- remote picture operations

TEST_F(PictureViewTest, ImageMatrixMovesTheKnownPictureAndSkipsAnUnknownId) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(10, 20)}, {"ghost", Affine::Scale(2, 2)}}));
  // The unknown id creates no picture; a transform acts on pictures that were inserted before.
  EXPECT_EQ(view_.getPictureViewArrayCount(), 1);
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{10, 20, 100, 100}));
  EXPECT_TRUE(SameAffine(view_.pictureWithEntityId("A")->pictureTransform, Affine::Translation(10, 20)));
  // The transform is absolute: the same one again moves nothing.
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(10, 20)}}));
  // Were the transform added to the present one, the frame would now be at (20, 40).
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{10, 20, 100, 100}));
}

TEST_F(PictureViewTest, ImageMatrixActsAboutTheBoardOriginAndLeavesTheOutlineSize) {
  view_.setOffsetVector({10, 0});
  draw(PictureInsert("A", 0, 0, 100, 100, true, true));  // frame (10, 0, 100, 100)
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Scale(2, 2)}}));
  // Shifted by the offset, scaled, shifted back.
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{10, 0, 200, 200}));
  // The outline keeps the size it was made with and follows the origin.
  EXPECT_TRUE(SameRect(view_.chosenOutlineRect(), Rect{6.5, -3.5, 107, 107}));
  EXPECT_EQ(chosenId(), "A");  // the choice is not touched
}

TEST_F(PictureViewTest, ImageMatrixOfTheLastMovedPictureRaisesItsViewOnly) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  draw(PictureInsert("B", 50, 50, 100, 100));
  // The first transform of A raises its view, moves its record to the end and makes A the last
  // moved picture, which the step further down relies on.
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(1, 0)}}));
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(paintIds(), (std::vector<std::string>{"B", "A"}));
  // The point is outside A, whose frame ends at x = 101, so B is hit although it is the lower one.
  view_.chooseOperationAtPoint({140, 140});  // B: raised and last
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(paintIds(), (std::vector<std::string>{"A", "B"}));
  // A is the one-entry cache: its record stays where it is, its view goes on top.
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(2, 0)}}));
  // Here the two orders part, so the end of the record array does not have to be the topmost
  // picture.
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(paintIds(), (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{2, 0, 100, 100}));
}

TEST_F(PictureViewTest, DeletionOfTheChosenPictureByTheConferenceKeepsTheChoice) {
  draw(PictureInsert("A", 0, 0, 100, 100, true, true));
  draw(PictureInsert("B", 200, 0, 100, 100));
  draw(PictureMatrices(orb::kWbPictureDelete, {{"A", {}}, {"ghost", {}}}));
  EXPECT_EQ(arrayIds(), (std::vector<std::string>{"B"}));
  // The choice outlives the picture on the page, so getChosenOperation() answering something does
  // not prove that the picture is still shown.
  EXPECT_EQ(chosenId(), "A");
  EXPECT_TRUE(view_.chosenOutlineRect().isNull());  // its view is gone, and the outline with it
}

TEST_F(PictureViewTest, ClearBoardViewRemovesEveryPictureButKeepsTheChoice) {
  draw(PictureInsert("A", 0, 0, 100, 100, true, true));
  draw(PictureInsert("B", 200, 0, 100, 100));
  // Both transforms are changed first, the operator's by a move and the local one by a zoom;
  // otherwise finding the identity after the clearing would prove nothing.
  view_.moveAllContents({10, 0}, true);
  view_.zoomAllContents(2, false);
  view_.clearBoardView();
  EXPECT_EQ(view_.getPictureViewArrayCount(), 0);
  EXPECT_TRUE(view_.paintOrder().empty());
  EXPECT_EQ(chosenId(), "A");
  EXPECT_TRUE(SameAffine(view_.operatorMovedTransform(), Affine::Identity()));
  EXPECT_TRUE(SameAffine(view_.localMovedTransform(), Affine::Identity()));
  EXPECT_FALSE(view_.getBackgroundImage());
}

// ---- one picture per entity id

TEST_F(PictureViewTest, PicturesAreKeyedByEntityId) {
  draw(PictureInsert("A", 0, 0, 100, 100));
  EXPECT_FALSE(view_.pictureWithEntityId("A")->image);
  // Added after the first insertion, so the picture starts without an image and the second report
  // has something to fetch.
  images_->add("/data/pictures/A.png", 10, 10);
  // The same picture reported again: one picture, where it was; its file now read.
  draw(PictureInsert("A", 300, 300, 50, 50));
  EXPECT_EQ(view_.getPictureViewArrayCount(), 1);
  // The second report's place and size, (300, 300, 50, 50), are ignored for a picture already
  // there.
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{0, 0, 100, 100}));
  EXPECT_TRUE(view_.pictureWithEntityId("A")->image);
  // So a transform and a deletion reach the one picture there is.
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(5, 5)}}));
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{5, 5, 100, 100}));
  // One deletion empties the page, which would fail if the repeated report had left a second
  // picture under the id.
  draw(PictureMatrices(orb::kWbPictureDelete, {{"A", {}}}));
  EXPECT_EQ(view_.getPictureViewArrayCount(), 0);
  EXPECT_TRUE(view_.paintOrder().empty());
}

TEST_F(PictureViewTest, ADeletedPictureStaysDeleted) {
  draw(PictureInsert("A", 0, 0, 100, 100, true, true));
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(5, 5)}}));
  EXPECT_EQ(view_.deleteChosenOperation(), "A");
  // The conference's later transform of it brings nothing back.
  draw(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(9, 9)}}));
  // A transform never creates a picture, so one that arrives late cannot undo a deletion.
  EXPECT_EQ(view_.getPictureViewArrayCount(), 0);
  EXPECT_TRUE(view_.paintOrder().empty());

  // After a deletion by the conference, the id is free for a new picture;
  // deleting the old choice (no longer on the page) deletes nothing, here
  // or in the conference (no id answered).
  draw(PictureInsert("B", 0, 0, 10, 10, true, true));
  // The choice still holds the old B while the page gets a new picture with the same id.
  draw(PictureMatrices(orb::kWbPictureDelete, {{"B", {}}}));
  draw(PictureInsert("B", 50, 50, 10, 10));
  EXPECT_EQ(chosenId(), "B");
  // Matching the choice by its id alone would delete the new B here. The empty answer also keeps
  // the caller from reporting a deletion that did not take place.
  EXPECT_EQ(view_.deleteChosenOperation(), "");
  EXPECT_EQ(chosenId(), "<none>");
  EXPECT_EQ(view_.getPictureViewArrayCount(), 1);
  EXPECT_TRUE(SameRect(frameOf("B"), Rect{50, 50, 10, 10}));
}

TEST_F(PictureViewTest, ManyPicturesAPage) {
  constexpr int kCount = 1200;  // past the model's 999
  // A grid of 40 columns and 30 rows of 20 by 20 squares: p5 starts at (100, 0), and p1199, in
  // column 39 of row 29, at (780, 580).
  for (int i = 0; i < kCount; ++i) draw(PictureInsert("p" + std::to_string(i), i % 40 * 20, i / 40 * 20, 20, 20));
  EXPECT_EQ(view_.getPictureViewArrayCount(), kCount);
  std::vector<std::pair<std::string, Affine>> moves;
  // Takes every fifth picture from p0 to p1000 in one record, so p5 moves by one to (101, 1).
  for (int i = 0; i < 201; ++i) moves.emplace_back("p" + std::to_string(i * 5), Affine::Translation(1, 1));
  draw(PictureMatrices(orb::kWbPictureMatrix, moves));
  EXPECT_TRUE(SameRect(frameOf("p5"), Rect{101, 1, 20, 20}));
  // The point lies in p1199. The moved pictures were raised above it, but p1000 is in row 25, so
  // they do not reach this far down.
  EXPECT_FALSE(view_.chooseOperationAtPoint({795, 595}).isNull());
  EXPECT_EQ(chosenId(), "p1199");
  view_.clearBoardView();
  EXPECT_EQ(view_.getPictureViewArrayCount(), 0);
}

// ---- records that cannot be applied

TEST_F(PictureViewTest, NonFiniteOrSingularTransformsDropTheirRecord) {
  // The rank 1 matrix has the determinant 1 * 4 - 2 * 2 = 0. The one with an infinite translation
  // has the determinant 1, so the determinant alone does not reveal it and the entries have to be
  // checked for being finite.
  const Affine bad[] = {
      Affine::Scale(0, 0),
      Affine{1e-5, 0, 0, 1e-5, 0, 0},  // |det| = 1e-10
      Affine{kPictureNaN, 0, 0, 1, 0, 0},
      Affine{1, 0, 0, 1, kPictureInf, 0},
      Affine{1, 2, 2, 4, 0, 0},  // rank 1
  };
  for (const Affine& t : bad) {
    SCOPED_TRACE(wbtest_pictures::Describe(t));
    BoardPictureView view(images_);
    view.drawOperation(PictureInsert("A", 0, 0, 100, 100));
    // Here the bad transform comes with an insertion, and the whole picture is dropped instead of
    // being shown untransformed.
    view.drawOperation(PictureInsert("B", 0, 0, 10, 10, false, false, t));  // dropped
    EXPECT_EQ(view.getPictureViewArrayCount(), 1);
    view.drawOperation(BoardMatrix(t));  // dropped
    EXPECT_TRUE(SameAffine(view.operatorMovedTransform(), Affine::Identity()));
    // The bad element is skipped, the good one applied.
    view.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"A", t}, {"A", Affine::Translation(3, 4)}}));
    const auto a = view.pictureWithEntityId("A");
    // Exactly the good translation: the skipped element left no trace in the frame or in the
    // transform that the next one starts from.
    EXPECT_TRUE(SameRect(a->frame, Rect{3, 4, 100, 100}));
    EXPECT_TRUE(std::isfinite(a->frame.x) && std::isfinite(a->frame.width));
  }
  // A picture at a non-finite place is dropped as well.
  draw(PictureInsert("N", kPictureNaN, 0, 10, 10));
  EXPECT_EQ(view_.getPictureViewArrayCount(), 0);
}

TEST_F(PictureViewTest, BadZoomsAndMovesOfEverythingAreRefused) {
  draw(PictureInsert("A", 10, 10, 100, 100));
  for (double s : {0.0, -1.0, kPictureNaN, kPictureInf}) {
    SCOPED_TRACE(s);
    // The operator's and the local transform are separate, so both flags are tried with each
    // factor.
    view_.zoomAllContents(s, true);
    view_.zoomAllContents(s, false);
  }
  view_.moveAllContents({kPictureNaN, 0}, true);
  view_.moveAllContents({0, kPictureInf}, false);
  EXPECT_TRUE(SameAffine(view_.operatorMovedTransform(), Affine::Identity()));
  EXPECT_TRUE(SameAffine(view_.localMovedTransform(), Affine::Identity()));
  // The frame is checked as well, since the transforms could stay the identity while a picture had
  // already been moved.
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{10, 10, 100, 100}));
}

// ---- the board's transforms

TEST_F(PictureViewTest, OperatorZoomReplacesAnEarlierOperatorMove) {
  draw(PictureInsert("A", 10, 20, 100, 100));
  view_.moveAllContents({50, 0}, true);
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{60, 20, 100, 100}));
  EXPECT_TRUE(SameAffine(view_.pictureWithEntityId("A")->pictureTransform, Affine::Translation(50, 0)));
  view_.zoomAllContents(2, true);
  EXPECT_TRUE(SameAffine(view_.operatorMovedTransform(), Affine::Scale(2, 2)));
  EXPECT_TRUE(SameAffine(view_.localMovedTransform(), Affine::Identity()));
  // The earlier move is undone before the scale: x goes from 60 to 10 and then to 20. Scaling the
  // moved frame would give 120.
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{20, 40, 200, 200}));
  EXPECT_TRUE(SameAffine(view_.pictureWithEntityId("A")->pictureTransform, Affine::Scale(2, 2)));
}

TEST_F(PictureViewTest, LocalMoveAndTheTwoComposedTransforms) {
  view_.moveAllContents({7, 3}, false);
  EXPECT_TRUE(SameAffine(view_.localMovedTransform(), Affine::Translation(7, 3)));
  EXPECT_TRUE(SameAffine(view_.operatorMovedTransform(), Affine::Identity()));
  EXPECT_TRUE(SameAffine(view_.boardViewTransform(), Affine::Translation(7, 3)));

  // Takes the local move of (7, 3) back, so the numbers below start from the identity.
  view_.clearBoardView();
  view_.zoomAllContents(2, true);
  // A move after a zoom is kept beside it and is not scaled: the translation is 10, not 20. The
  // other order loses the move, because an operator zoom replaces what came before it.
  view_.moveAllContents({10, 0}, true);  // operator (2, 0, 0, 2, 10, 0)
  view_.zoomAllContents(3, false);
  view_.moveAllContents({5, 5}, false);  // local (3, 0, 0, 3, 5, 5)
  EXPECT_TRUE(SameAffine(view_.operatorMovedTransform(), Affine{2, 0, 0, 2, 10, 0}));
  EXPECT_TRUE(SameAffine(view_.localMovedTransform(), Affine{3, 0, 0, 3, 5, 5}));
  // The canvas transform applies the operator's first, the board transform the local one.
  EXPECT_TRUE(SameAffine(view_.canvasTransform(), Affine{6, 0, 0, 6, 35, 5}));
  // Local first, then the operator's: x gives 2(3x + 5) + 10 = 6x + 20 and y gives 6y + 10. The
  // canvas transform takes them the other way round, 3(2x + 10) + 5 = 6x + 35, so the two must not
  // be exchanged.
  EXPECT_TRUE(SameAffine(view_.boardViewTransform(), Affine{6, 0, 0, 6, 20, 10}));
  view_.setOffsetVector({1, 2});
  // The offset is added last and unscaled: 35 + 1 = 36 and 5 + 2 = 7.
  EXPECT_TRUE(SameAffine(view_.canvasTransform(), Affine{6, 0, 0, 6, 36, 7}));
}

TEST_F(PictureViewTest, MatrixScreenTakesTheOperatorsViewAndDropsTheLocalOne) {
  draw(PictureInsert("A", 10, 20, 100, 100));
  view_.moveAllContents({5, 0}, false);
  const Affine n{2, 0, 0, 2, 10, 0};
  draw(BoardMatrix(n));
  EXPECT_TRUE(SameAffine(view_.operatorMovedTransform(), n));
  EXPECT_TRUE(SameAffine(view_.localMovedTransform(), Affine::Identity()));
  // The frame is where the operator's matrix alone puts the inserted rectangle: 2 * 10 + 10 = 30
  // and 2 * 20 = 40. The local move of 5 adds nothing to it.
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{30, 40, 200, 200}));
  EXPECT_TRUE(SameAffine(view_.pictureWithEntityId("A")->pictureTransform, Affine{2, 0, 0, 2, 20, 0}));
  // The same matrix again leaves every picture where it is.
  draw(BoardMatrix(n));
  // Applied on top of the present frame, the matrix would give x = 2 * 30 + 10 = 70.
  EXPECT_TRUE(SameRect(frameOf("A"), Rect{30, 40, 200, 200}));
}

// ---- the tests of rectangles and transforms

struct PictureOverlapCase {
  const char* name;
  BoardPoint p1, p2, q1, q2;
  bool overlap;
};

TEST(PictureGeometryTest, RectangleOverlap) {
  // Shared edges and corners count, and so does a rectangle without size that lies on an edge. The
  // single precision row expects an overlap although 0.1000000005 is greater than 0.1 in double,
  // so comparing in double would change the answer.
  const PictureOverlapCase cases[] = {
      {"overlapping", {0, 0}, {10, 10}, {5, 5}, {15, 15}, true},
      {"touching at an edge", {0, 0}, {10, 10}, {10, 0}, {20, 10}, true},
      {"touching at a corner, corners swapped", {10, 10}, {0, 0}, {20, 20}, {10, 10}, true},
      {"one inside the other", {0, 0}, {100, 100}, {40, 40}, {60, 60}, true},
      {"apart on x", {0, 0}, {10, 10}, {10.5, 0}, {20, 10}, false},
      {"apart on y", {0, 0}, {10, 10}, {0, -5}, {10, -0.5}, false},
      {"zero-sized on the edge", {0, 0}, {10, 10}, {10, 5}, {10, 5}, true},
      {"apart in double, equal in single precision", {0, 0}, {0.1, 1}, {0.1000000005, 0}, {1, 1}, true},
      {"a NaN corner", {0, 0}, {10, 10}, {kPictureNaN, 0}, {5, 5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoardPictureView::isPictureImageViewDataInArea(c.p1, c.p2, c.q1, c.q2), c.overlap);
    // The same pair in the other order: the answer must not depend on which rectangle comes first.
    EXPECT_EQ(BoardPictureView::isPictureImageViewDataInArea(c.q1, c.q2, c.p1, c.p2), c.overlap);
  }
}

TEST(PictureGeometryTest, TransformFromRectScalesThenTranslatesByTheCentres) {
  // The scales are 200 / 100 = 2 and 200 / 50 = 4. The centres are (50, 25) and (110, 110), which
  // gives the translation (60, 85). The result carries the first rectangle onto the second when
  // the scale is taken about the first one's centre; taken about the origin it would put the
  // corner at (60, 85).
  EXPECT_TRUE(SameAffine(BoardPictureView::transformFromRect(Rect{0, 0, 100, 50}, Rect{10, 10, 200, 200}),
                         Affine{2, 0, 0, 4, 60, 85}));
  EXPECT_TRUE(
      SameAffine(BoardPictureView::transformFromRect(Rect{5, 5, 10, 10}, Rect{5, 5, 10, 10}), Affine::Identity()));
}

}  // namespace wbtest_pictureview
