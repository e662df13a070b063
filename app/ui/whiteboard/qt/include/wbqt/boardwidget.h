#pragma once
// BoardWidget: a widget that shows one board container (not owned; it must
// outlive the widget or be unset first). The canvas is kept as a cached
// layer at the widget's pixel ratio: when the canvas only appended paths
// since the cache was made (a new stroke or a rectangle erase), just those
// are painted onto the cache; any other change (an undo, an extended pencil
// stroke, a transform, a resize) repaints the whole layer. The pictures (on
// white, with the chosen outline) are a second cached layer under it,
// repainted when the picture view's generation moves.
//
// The container changes on the main thread; whoever changes it calls
// boardChanged() (or update()) to schedule a frame.

#include <QWidget>
#include <cstdint>
#include <memory>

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
    uint64_t appendedRepaints = 0;
    uint64_t reused = 0;
    uint64_t pictureRepaints = 0;
  };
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

  WhiteBoardView* view_ = nullptr;
  std::unique_ptr<QImage> canvasCache_;
  uint64_t cacheGeneration_ = 0;
  bool cacheValid_ = false;
  std::unique_ptr<QImage> picturesCache_;
  uint64_t picturesGeneration_ = 0;
  bool picturesValid_ = false;
  CacheStats stats_;
};

}  // namespace wb
