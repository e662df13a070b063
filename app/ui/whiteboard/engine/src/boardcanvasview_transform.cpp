// The canvas: the operator's and the local view transform, matrix screen,
// zoom and move. Stored paths are in view coordinates: a view change maps
// every stored path once, from the old view to the new one.
#include <cmath>
#include <optional>
#include <unordered_set>

#include "mtlog/mtlog.h"
#include "wb/boardcanvasview.h"

namespace wb {

namespace canvas_transform_local {

constexpr const char* kLogModule = "MDL_MTAPI_BS";

bool Invertible(const Affine& t) { return t.Invert().has_value(); }

// A view the canvas can take and later leave again: invertible, with a
// determinant and an inverse that do not overflow (else the way back would
// collapse every stored path).
bool UsableView(const Affine& t) {
  const std::optional<Affine> back = t.Invert();
  return back && back->isFinite() && std::isfinite(t.determinant());
}

}  // namespace canvas_transform_local

Affine BoardCanvasView::canvasTransform() const {
  const Vector o = offsetVector();
  return Affine::Concat(Affine::Concat(localMovedTransform_, operatorMovedTransform_), Affine::Translation(o.dx, o.dy));
}

Affine BoardCanvasView::boardViewTransform() const {
  if (localMovedTransform_.isIdentity()) {
    mtLogInfo(__FILE_NAME__, __LINE__, canvas_transform_local::kLogModule,
              "BoardCanvasView boardViewTransform CGAffineTransformIsIdentity");
    return operatorMovedTransform_;
  }
  mtLogInfo(__FILE_NAME__, __LINE__, canvas_transform_local::kLogModule,
            "BoardCanvasView boardViewTransform _localMovedTransform.a:%f _operatorMovedTransform.a:%f",
            localMovedTransform_.a, operatorMovedTransform_.a);
  return Affine::Concat(localMovedTransform_, operatorMovedTransform_);
}

void BoardCanvasView::setLocalMovedTransform(const Affine& t) {
  if (!canvas_transform_local::Invertible(t)) {
    mtLogWarn(canvas_transform_local::kLogModule, "BoardCanvasView setLocalMovedTransform refused: not invertible");
    return;
  }
  localMovedTransform_ = t;
}

void BoardCanvasView::setOperatorMovedTransform(const Affine& t) {
  if (!canvas_transform_local::Invertible(t)) {
    mtLogWarn(canvas_transform_local::kLogModule, "BoardCanvasView setOperatorMovedTransform refused: not invertible");
    return;
  }
  operatorMovedTransform_ = t;
}

void BoardCanvasView::applyChange(const Affine& change) {
  ++reshapes_;
  // Every record once, wherever it is: the content, the undone records, the
  // erase groups, and the graphs of region erases outside the content.
  std::unordered_set<const BezierPathData*> seen;
  std::vector<BezierPathData*> pending;
  auto visit = [&](const BezierPathPtr& r) {
    if (r && seen.insert(r.get()).second) pending.push_back(r.get());
  };
  for (const BezierPathPtr& r : pathsArray_) visit(r);
  for (const BezierPathPtr& r : undoPathsArray_) visit(r);
  for (const EraseGroupPtr& g : erasePathsArray_) {
    for (const BezierPathPtr& r : *g) visit(r);
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    BezierPathData& r = *pending[i];
    for (const BezierPathPtr& g : r.eraseCreateGraphsArray) visit(g);
    if (r.eraseGroup) {
      for (const BezierPathPtr& m : *r.eraseGroup) visit(m);
    }
    r.bezierPath = r.bezierPath.transformed(change);
    r.bezierPath.lineWidth *= std::fabs(change.a);
  }
}

bool BoardCanvasView::changeView(const Affine& newLocal, const Affine& newOperator, const char* what) {
  const Affine oldView = Affine::Concat(localMovedTransform_, operatorMovedTransform_);
  const Affine newView = Affine::Concat(newLocal, newOperator);
  const std::optional<Affine> back = oldView.Invert();
  if (!back || !canvas_transform_local::UsableView(newView)) {
    mtLogWarn(canvas_transform_local::kLogModule, "BoardCanvasView %s refused: the view cannot be inverted", what);
    return false;
  }
  if (!(newView == oldView)) {
    const Vector o = offsetVector();
    const Affine d = Affine::Concat(Affine::Concat(Affine::Translation(-o.dx, -o.dy), Affine::Concat(*back, newView)),
                                    Affine::Translation(o.dx, o.dy));
    if (!d.isFinite()) {
      mtLogWarn(canvas_transform_local::kLogModule, "BoardCanvasView %s refused: the change overflows", what);
      return false;
    }
    applyChange(d);
  }
  localMovedTransform_ = newLocal;
  operatorMovedTransform_ = newOperator;
  contentChanged();
  return true;
}

void BoardCanvasView::operateMatrixScreen(const orb::MatrixOperateData& op) {
  if (!canvas_transform_local::Invertible(op.transform)) {
    mtLogWarn(canvas_transform_local::kLogModule, "BoardCanvasView operateMatrixScreen refused: not invertible");
    return;
  }
  changeView(Affine::Identity(), op.transform, "operateMatrixScreen");
}

void BoardCanvasView::zoomAllContents(double scale, bool isOperator) {
  mtLogInfo(__FILE_NAME__, __LINE__, canvas_transform_local::kLogModule, "BoardCanvasView zoomAllContents scale:%f",
            scale);
  if (!(scale > 0) || !std::isfinite(scale)) {
    mtLogWarn(canvas_transform_local::kLogModule, "BoardCanvasView zoomAllContents refused: scale %f", scale);
    return;
  }
  const Affine s = Affine::Scale(scale, scale);
  const bool changed =
      isOperator ? changeView(localMovedTransform_, s, "zoomAllContents")
                 : changeView(Affine::Concat(s, localMovedTransform_), operatorMovedTransform_, "zoomAllContents");
  if (changed) updateBoardView();
}

void BoardCanvasView::moveAllContents(Vector vector, bool isOperator) {
  if (!std::isfinite(vector.dx) || !std::isfinite(vector.dy)) return;
  // With the operator flag the view moves by the vector itself; a local move
  // comes before the operator's transform, which maps it.
  BoardPoint shift{vector.dx, vector.dy};
  if (isOperator) {
    operatorMovedTransform_.tx += vector.dx;
    operatorMovedTransform_.ty += vector.dy;
  } else {
    localMovedTransform_.tx += vector.dx;
    localMovedTransform_.ty += vector.dy;
    shift = operatorMovedTransform_.applyToVector(shift);
  }
  if (shift.x != 0 || shift.y != 0) applyChange(Affine::Translation(shift.x, shift.y));
  contentChanged();
  updateBoardView();
}

}  // namespace wb
