#pragma once
// BoardWidget: a widget that shows one board container (not owned; it must
// outlive the widget or be unset first). The canvas is kept as a cached
// layer at the widget's pixel ratio, with the list of the path records (and
// their element counts) it shows, and the layer shown before it is kept
// too. At a frame:
// - the canvas shows what one of the two layers holds (nothing changed, or
//   an undo and its redo came in between): that layer is shown as it is;
// - the canvas holds a layer's records and more after them (new strokes, a
//   rectangle erase, a redo), and perhaps a long pencil stroke of that
//   layer's last record grew (a peer's stroke coming in pieces): just the
//   new records and the stroke's new segments are painted onto that layer;
// - anything else (an undo, a transform, a resize, a short stroke grown)
//   repaints the whole layer.
// A polyline stroke of more than kPieceSegments segments is stroked in
// pieces (BoardCanvasView::paintPathsInPieces): on screen such a stroke can
// differ from the board's render in the antialiasing where its pieces meet
// or cross; renders and saved boards paint it whole. The pictures (on white,
// with the chosen outline) are a third cached layer under it, repainted when
// the picture view's generation moves.
//
// The container changes on the main thread; whoever changes it calls
// boardChanged() (or update()) to schedule a frame.

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "wb/viewrecords.h"

namespace wb {

class WhiteBoardView;

class BoardWidget : public QWidget {
  Q_OBJECT

 public:
  explicit BoardWidget(QWidget* parent = nullptr);
  ~BoardWidget() override;

  void setView(WhiteBoardView* view);
  [[nodiscard]] WhiteBoardView* view() const { return view_; }

  // Paints the current frame into painter (the widget's paint step; also for
  // tests and the benchmark, over an image of the widget's size).
  void paintFrame(QPainter& painter);

  // Counters of the canvas cache (for tests and the benchmark).
  struct CacheStats {
    uint64_t fullRepaints = 0;
    uint64_t appendedRepaints = 0;  // new records painted onto a layer
    uint64_t extendedRepaints = 0;  // a long stroke's new segments (and any new records) painted onto a layer
    uint64_t reused = 0;            // a layer shown as it was (the one shown, or the one before it)
    uint64_t pictureRepaints = 0;
  };
  // A polyline stroke longer than this is stroked in pieces of this many
  // segments, and its growth is painted onto the layer.
  static constexpr size_t kPieceSegments = 500;
  [[nodiscard]] CacheStats cacheStats() const { return stats_; }

 public slots:
  void boardChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The layer's image at the widget's size in pixels of that ratio, made anew
  // (and valid cleared) when either changed; false when it cannot be made.
  bool fitCache(std::unique_ptr<QImage>& cache, bool& valid, double ratio) const;
  void updateCanvasCache(double ratio);
  void updatePicturesCache(double ratio);

  // A canvas layer and what it shows.
  struct CanvasLayer {
    struct Shown {
      BezierPathPtr record;  // kept, so that no other record takes its address
      size_t elements = 0;
    };
    std::unique_ptr<QImage> image;
    bool valid = false;
    uint64_t reshapes = 0;
    std::vector<Shown> shown;
  };
  // How the canvas's records now stand to what a layer shows.
  struct LayerMatch {
    enum Kind { None, Same, Grown } kind = None;
    bool lastGrew = false;  // the layer's last record is a long stroke that grew since
  };
  [[nodiscard]] LayerMatch matchLayer(const CanvasLayer& layer) const;
  void recordShown(CanvasLayer& layer) const;

  WhiteBoardView* view_ = nullptr;
  CanvasLayer layers_[2];  // [0] the one shown, [1] the one shown before
  std::unique_ptr<QImage> picturesCache_;
  uint64_t picturesGeneration_ = 0;
  bool picturesValid_ = false;
  CacheStats stats_;
};

}  // namespace wb
