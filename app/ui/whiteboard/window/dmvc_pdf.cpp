// PDF pages as pictures for the picture insertion: each page rendered on
// white at the screen's pixel ratio, its point size the page's (a page
// turned by a quarter keeps its turned size).

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "orb/orbmodel.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

namespace dmvc_pdf_local {

constexpr int kMaxPixelSide = 4096;
constexpr qint64 kHeaderWindow = 1024;

// A PDF's header lies within its first kilobyte.
bool looksLikePdf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(kHeaderWindow).contains("%PDF-");
}

double screenRatio(double ratio) {
  if (ratio > 0) return ratio;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
  return 1.0;
}

// Page `index` (0-based) of an open document, or nullopt.
std::optional<QImage> renderPage(QPdfDocument& document, int index, double ratio) {
  if (index < 0 || index >= document.pageCount()) return std::nullopt;
  // The point size as shown: pdfium turns the media box by the page's
  // rotation already (a /Rotate 90 page of 612 x 792 is 792 x 612 here).
  const QSizeF points = document.pagePointSize(index);
  if (!(points.width() > 0) || !(points.height() > 0)) return std::nullopt;
  double scale = screenRatio(ratio);
  const double longest = std::max(points.width(), points.height()) * scale;
  if (longest > kMaxPixelSide) scale *= kMaxPixelSide / longest;
  const QSize pixels(std::max(1, int(std::lround(points.width() * scale))),
                     std::max(1, int(std::lround(points.height() * scale))));
  const QImage page = document.render(index, pixels);
  if (page.isNull()) return std::nullopt;
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), page);
  }
  image.setDevicePixelRatio(double(pixels.width()) / points.width());
  return image;
}

}  // namespace dmvc_pdf_local

std::optional<QImage> DataMeetingViewController::pdfImageWithPath(const QString& path, int pageNumber, double ratio) {
  if (pageNumber < 1 || !dmvc_pdf_local::looksLikePdf(path)) return std::nullopt;
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None) return std::nullopt;
  return dmvc_pdf_local::renderPage(document, pageNumber - 1, ratio);
}

std::vector<QImage> DataMeetingViewController::getPdfImageWithPath(const QString& path, int maxPages, double ratio) {
  std::vector<QImage> images;
  if (!dmvc_pdf_local::looksLikePdf(path)) return images;
  QPdfDocument document;
  if (document.load(path) != QPdfDocument::Error::None) return images;
  const int count = document.pageCount();
  orb::OrbModel::saveLog(QStringLiteral("pageNumber=%1").arg(count).toStdString());
  const int pages = std::min(count, std::max(0, maxPages));
  for (int i = 0; i < pages; ++i) {
    if (std::optional<QImage> image = dmvc_pdf_local::renderPage(document, i, ratio)) {
      images.push_back(std::move(*image));
    }
  }
  return images;
}

}  // namespace orbui
