// The screenshot tool's magnifier: the screen around the pointer enlarged
// five times, the pointer's coordinates and the colour under it, read from
// the picture frozen at the capture's start.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cmath>

#include "screenshot/ndscreencaptureviewcontroller.h"
#include "screenshot/screenshotgeometry.h"

namespace orbui {

QRectF NDScreenCaptureViewController::previewImageViewFrame() const { return previewImageViewFrame_; }

void NDScreenCaptureViewController::setPreviewWithMousePosition(const QPointF& point) {
  previewView_->show();
  const QSizeF screen = screenSize();
  const shotgeom::MagnifierLayout layout =
      shotgeom::magnifierLayout(point, screen, sx_, sy_, QSizeF(previewView_->size()));
  previewImageViewFrame_ = QRectF(layout.imageLeft, layout.imageBottom, layout.imageWidth, layout.imageHeight);
  // The image view inside the 120 x 100 area (its bottom counted from the area's bottom).
  previewImageView_->setGeometry(QRectF(layout.imageLeft,
                                        shotgeom::kPreviewAreaHeight - layout.imageBottom - layout.imageHeight,
                                        layout.imageWidth, layout.imageHeight)
                                     .toRect());
  const QRect sample = layout.sample.toRect();
  const QRect inPicture = sample.intersected(QRect(QPoint(0, 0), totalScreenImage_.size()));
  if (!totalScreenImage_.isNull() && layout.sample.width() > 0 && layout.sample.height() > 0 && !inPicture.isEmpty()) {
    previewImage_ = totalScreenImage_.copy(inPicture);
    previewImageView_->setPixmap(QPixmap::fromImage(previewImage_));
  } else {
    // A sample wholly outside the picture: nothing is shown.
    previewImage_ = QImage();
    previewImageView_->clear();
  }
  const QImage& bitmap = totalScreenBitmapContext_;
  if (!bitmap.isNull() && layout.colorX >= 0 && layout.colorX < bitmap.width() && layout.colorY >= 0 &&
      layout.colorY < bitmap.height()) {
    const QRgb pixel = reinterpret_cast<const QRgb*>(bitmap.constScanLine(layout.colorY))[layout.colorX];
    previewColorLabel_->setText(QStringLiteral("RGB:#%1%2%3")
                                    .arg(qRed(pixel), 2, 16, QLatin1Char('0'))
                                    .arg(qGreen(pixel), 2, 16, QLatin1Char('0'))
                                    .arg(qBlue(pixel), 2, 16, QLatin1Char('0')));
  }
  previewPositionLabel_->setText(layout.positionText);
  previewLeftConstant_ = layout.boxLeft;
  previewTopConstant_ = layout.boxTop;
  previewView_->move(static_cast<int>(std::lround(layout.boxLeft)), static_cast<int>(std::lround(layout.boxTop)));
  previewView_->raise();
}

}  // namespace orbui
