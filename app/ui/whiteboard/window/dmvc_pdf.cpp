// PDF pages as pictures for the picture insertion: each page rendered on
// white at the screen's pixel ratio, its point size the page's (a page
// turned by a quarter keeps its turned size).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "orb/orbmodel.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

namespace dmvc_pdf_local {

constexpr int kMaxPixelSide = 4096;
constexpr qint64 kHeaderWindow = 1024;
// The largest document read; a bigger file is refused.
constexpr qint64 kMaxPdfBytes = qint64(128) * 1024 * 1024;

// The chosen file's bytes, opened once: never blocking on a FIFO or a device
// (only a regular file is read), at most kMaxPdfBytes, and only when its
// header (within the first kilobyte) names a PDF. Empty otherwise.
QByteArray readPdfFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (name.isEmpty() || name.contains('\0')) return {};
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  QByteArray bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxPdfBytes) {
    const qint64 size = st.st_size;
    bytes.resize(size);
    qint64 got = 0;
    while (got < size) {
      const ssize_t r = ::read(fd, bytes.data() + got, static_cast<size_t>(size - got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    bytes.resize(got);
  }
  ::close(fd);
  if (!bytes.left(kHeaderWindow).contains("%PDF-")) return {};
  return bytes;
}

// Loads the document from the bytes; `buffer` must outlive `document` use.
bool loadPdf(QPdfDocument& document, QBuffer& buffer) {
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  document.load(&buffer);
  return document.status() == QPdfDocument::Status::Ready && document.error() == QPdfDocument::Error::None;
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
  if (pageNumber < 1) return std::nullopt;
  QByteArray bytes = dmvc_pdf_local::readPdfFile(path);
  if (bytes.isEmpty()) return std::nullopt;
  QBuffer buffer(&bytes);
  QPdfDocument document;
  if (!dmvc_pdf_local::loadPdf(document, buffer)) return std::nullopt;
  return dmvc_pdf_local::renderPage(document, pageNumber - 1, ratio);
}

std::vector<QImage> DataMeetingViewController::getPdfImageWithPath(const QString& path, int maxPages, double ratio) {
  std::vector<QImage> images;
  QByteArray bytes = dmvc_pdf_local::readPdfFile(path);
  if (bytes.isEmpty()) return images;
  QBuffer buffer(&bytes);
  QPdfDocument document;
  if (!dmvc_pdf_local::loadPdf(document, buffer)) return images;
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
