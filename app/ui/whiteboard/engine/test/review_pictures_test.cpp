// The picture view at the doubles' range: transforms a peer sends may take a
// frame to infinity; such a picture is not painted, and the board's own
// transforms stay finite so that later board transforms still apply.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "picture_images_fixture.h"
#include "recording_painter_fixture.h"
#include "wb/boardpictureview.h"

namespace wbtest_reviewpictures {

using orb::Affine;
using wb::BoardPictureView;
using wb::Rect;
using wbtest::PainterCall;
using wbtest::RecordingPainter;
using wbtest_pictures::BoardMatrix;
using wbtest_pictures::PictureInsert;
using wbtest_pictures::PictureMatrices;
using wbtest_pictures::SameAffine;
using wbtest_pictures::SameRect;
using wbtest_pictures::StandInImages;

bool ReviewFiniteRect(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

std::vector<std::string> ReviewIds(const std::vector<wb::PictureViewPtr>& pictures) {
  std::vector<std::string> ids;
  for (const auto& p : pictures) ids.push_back(p->entityId);
  return ids;
}

class ReviewPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* id : {"A", "B", "C"}) images_->add(std::string("/data/pictures/") + id + ".png", 30, 20);
  }

  std::shared_ptr<StandInImages> images_ = std::make_shared<StandInImages>();
  BoardPictureView view_{images_};
};

TEST_F(ReviewPicturesTest, AFramePastTheDoublesRangeIsNotPainted) {
  // A: a peer's picture stretched by 1e300 along x (|det| = 1: a usable transform).
  view_.drawOperation(PictureInsert("A", 0, 0, 300, 200, false, false, Affine{1e300, 0, 0, 1e-300, 0, 0}));
  // B: stretched to infinity later by its own picture transform; C: an own picture, chosen.
  view_.drawOperation(PictureInsert("B", 0, 0, 300, 200));
  view_.drawOperation(PictureInsert("C", 10, 10, 50, 50, true, true));
  view_.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"B", Affine{1e300, 0, 0, 1, 0, 0}}}));
  view_.zoomAllContents(1e10, true);

  const Rect a = view_.pictureWithEntityId("A")->frame;
  const Rect b = view_.pictureWithEntityId("B")->frame;
  const Rect c = view_.pictureWithEntityId("C")->frame;
  ASSERT_TRUE(std::isinf(a.width)) << wbtest_pictures::Describe(a);
  ASSERT_TRUE(std::isinf(b.width)) << wbtest_pictures::Describe(b);
  ASSERT_TRUE(SameRect(c, Rect{1e11, 1e11, 5e11, 5e11})) << wbtest_pictures::Describe(c);

  RecordingPainter painter;
  view_.paint(painter);
  EXPECT_EQ(painter.count(PainterCall::DrawImage), 1u) << painter.text();
  EXPECT_EQ(painter.count(PainterCall::StrokePath), 1u) << painter.text();  // C's outline
  for (const PainterCall& call : painter.calls) {
    if (call.kind == PainterCall::DrawImage) {
      EXPECT_TRUE(SameRect(call.rect, c));
    }
    if (call.kind == PainterCall::StrokePath) {
      EXPECT_TRUE(ReviewFiniteRect(call.path.bounds()));
    }
  }
}

TEST_F(ReviewPicturesTest, AMovePastTheDoublesRangeIsRefusedAndBoardTransformsStillApply) {
  for (const bool isOperator : {true, false}) {
    SCOPED_TRACE(isOperator);
    BoardPictureView view(images_);
    view.drawOperation(PictureInsert("A", 10, 20, 100, 50));
    view.moveAllContents({1e308, 0}, isOperator);
    view.moveAllContents({1e308, 0}, isOperator);  // refused: tx would be infinite
    view.moveAllContents({0, -1e308}, isOperator);
    view.moveAllContents({0, -1e308}, isOperator);  // refused
    const Affine& moved = isOperator ? view.operatorMovedTransform() : view.localMovedTransform();
    EXPECT_TRUE(SameAffine(moved, Affine{1, 0, 0, 1, 1e308, -1e308}));
    EXPECT_TRUE(view.pictureWithEntityId("A")->pictureTransform.isFinite());
    // The board's transform from the conference still reaches the pictures.
    view.drawOperation(BoardMatrix(Affine::Scale(2, 2)));
    EXPECT_TRUE(SameAffine(view.operatorMovedTransform(), Affine::Scale(2, 2)));
    EXPECT_TRUE(SameAffine(view.localMovedTransform(), Affine::Identity()));
    view.zoomAllContents(3, true);
    EXPECT_TRUE(SameAffine(view.operatorMovedTransform(), Affine::Scale(3, 3)));
  }
}

// The last record's view need not be the topmost: an image-matrix operation
// on the picture it last moved raises that view without moving its record.
// A choice by rectangle raises the chosen view even then, a choice at a
// point does not.
struct ReviewChoiceCase {
  const char* name;
  bool byRectangle;
  std::vector<std::string> paintAfter;
};

TEST_F(ReviewPicturesTest, AChoiceByRectangleRaisesTheViewOfTheLastRecordAPointChoiceDoesNot) {
  const ReviewChoiceCase cases[] = {
      {"at a point", false, {"B", "A"}},
      {"by rectangle", true, {"A", "B"}},
  };
  for (const ReviewChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardPictureView view(images_);
    view.drawOperation(PictureInsert("A", 0, 0, 100, 100));
    view.drawOperation(PictureInsert("B", 200, 0, 100, 100));
    view.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(1, 0)}}));
    EXPECT_FALSE(view.chooseOperationAtPoint({250, 50}).isNull());  // B: its record and view to the top
    view.clearChosenOperation();
    view.drawOperation(PictureMatrices(orb::kWbPictureMatrix, {{"A", Affine::Translation(2, 0)}}));
    ASSERT_EQ(ReviewIds(view.pictureViewArray()), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(ReviewIds(view.paintOrder()), (std::vector<std::string>{"B", "A"}));

    const Rect answer = c.byRectangle ? view.touchesChooseImageWithBeginPoint({240, 40}, {260, 60})
                                      : view.chooseOperationAtPoint({250, 50});
    EXPECT_TRUE(SameRect(answer, Rect{200, 0, 100, 100}));
    ASSERT_TRUE(view.chosenPicture());
    EXPECT_EQ(view.chosenPicture()->entityId, "B");
    EXPECT_TRUE(SameRect(view.chosenOutlineRect(), Rect{196.5, -3.5, 107, 107}));
    EXPECT_EQ(ReviewIds(view.pictureViewArray()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ReviewIds(view.paintOrder()), c.paintAfter);
  }
}

}  // namespace wbtest_reviewpictures
