#pragma once
// Until the board engine's container and the Qt backend's surface are in
// the tree: the least of them that the peer needs, so that its stack, login
// and conference roads run. The renders then hash the operations' kinds and
// ids, not pixels.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "orb/whiteboard/boardgeometry.h"
#include "orb/whiteboard/whiteboardrecords.h"

namespace wb {

class QtBoardImages {};

class WhiteBoardView {
 public:
  explicit WhiteBoardView(std::shared_ptr<QtBoardImages>) {}
  void setFrameSize(orb::BoardSize size) { size_ = size; }
  [[nodiscard]] orb::BoardSize frameSize() const { return size_; }
  void drawOperations(const orb::OperationList& ops) { ops_ = ops; }
  void drawOperation(const orb::OperationPtr& op) { ops_.push_back(op); }
  [[nodiscard]] const orb::OperationList& ops() const { return ops_; }

 private:
  orb::BoardSize size_;
  orb::OperationList ops_;
};

struct BoardSurface {
  static std::vector<uint8_t> encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
  }
  static std::vector<uint8_t> renderPng(const WhiteBoardView& view, int width, int height, double, bool) {
    std::string text = std::to_string(width) + "x" + std::to_string(height);
    for (const orb::OperationPtr& op : view.ops()) text += "," + std::to_string(op->operateType) + ":" + op->tabId;
    return {text.begin(), text.end()};
  }
};

}  // namespace wb
