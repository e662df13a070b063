// The PDF pages module over Qt PDF (pdfium): see pdfpages.h.

#include "pdfpages.h"

#include <QBuffer>
#include <QPdfDocument>
#include <memory>

namespace {

// Holds one opened PDF together with the bytes it is read from, so the caller may drop its own
// QByteArray after open().
class QtPdfDocument final : public orbpdf::PdfDocument {
 public:
  explicit QtPdfDocument(const QByteArray& bytes) : bytes_(bytes), buffer_(&bytes_) {}
  ~QtPdfDocument() override = default;

  bool load(QString* error) {
    if (!buffer_.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("the bytes could not be read");
      return false;
    }
    // The buffer must be open by now. It holds all its bytes, so loading ends within the call and
    // the status can be read on the next line.
    document_.load(&buffer_);
    if (document_.status() != QPdfDocument::Status::Ready || document_.error() != QPdfDocument::Error::None) {
      if (error) *error = QStringLiteral("not a readable PDF (error %1)").arg(int(document_.error()));
      return false;
    }
    return true;
  }

  int pageCount() const override { return document_.pageCount(); }
  QSizeF pagePointSize(int index) const override {
    if (index < 0 || index >= document_.pageCount()) return {};
    return document_.pagePointSize(index);
  }
  QImage render(int index, QSize pixels) override {
    // isEmpty() is true when either side is zero or negative, so such a size gives a null image
    // too.
    if (index < 0 || index >= document_.pageCount() || pixels.isEmpty()) return {};
    return document_.render(index, pixels);
  }

 private:
  // The order matters: document_ reads through buffer_, which points at bytes_. Members are
  // destroyed in reverse, so the document goes before its device and the device before its bytes.
  QByteArray bytes_;
  QBuffer buffer_;
  QPdfDocument document_;
};

class QtPdfPages final : public orbpdf::PdfPages {
 public:
  int version() const override { return orbpdf::kPdfPagesVersion; }
  orbpdf::PdfDocument* open(const QByteArray& bytes, QString* error) override {
    auto document = std::make_unique<QtPdfDocument>(bytes);
    if (!document->load(error)) return nullptr;
    // Ownership passes to the caller until close(); on a failed load the unique_ptr has already
    // freed the object.
    return document.release();
  }
  // The interface's destructor is protected, so deleting goes through the concrete type; null does
  // nothing.
  void close(orbpdf::PdfDocument* document) override { delete static_cast<QtPdfDocument*>(document); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) orbpdf::PdfPages* orbpdfpages_entry() {
  // Made on the first call and shared by all later ones; the caller must not delete it.
  static QtPdfPages pages;
  return &pages;
}
