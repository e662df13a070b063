#pragma once
// The PDF pages module's interface (orbpdfpages, a module of its own beside
// the program, loaded on the first document inserted): a document opened
// from its bytes, its page count, a page's point size and a page rendered at
// a pixel size. Plain C++ over Qt's value types; Qt PDF stays inside the
// module, so the program's start never loads it.
//
// The module's one exported name, kPdfPagesEntry, is an extern "C" function
// returning the module's PdfPages; its version() must equal
// kPdfPagesVersion (a module of another build is refused).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace orbpdf {

constexpr int kPdfPagesVersion = 1;
constexpr const char* kPdfPagesEntry = "orbpdfpages_entry";
// The module's file, in the folder of the running program.
constexpr const char* kPdfPagesFile = "orbpdfpages.so";

// An open document. Used from one thread at a time; closed through the
// PdfPages that opened it.
class PdfDocument {
 public:
  virtual int pageCount() const = 0;
  // Page `index` (0-based)'s size in points as shown (turned by the page's
  // rotation); empty for a page out of range.
  virtual QSizeF pagePointSize(int index) const = 0;
  // Page `index` rendered into `pixels`; null when it cannot be.
  virtual QImage render(int index, QSize pixels) = 0;

 protected:
  virtual ~PdfDocument() = default;
};

class PdfPages {
 public:
  virtual int version() const = 0;
  // The document in `bytes` (the module keeps its own reference), or null
  // with `error` set.
  virtual PdfDocument* open(const QByteArray& bytes, QString* error) = 0;
  virtual void close(PdfDocument* document) = 0;

 protected:
  virtual ~PdfPages() = default;
};

using PdfPagesEntryFunction = PdfPages* (*)();

}  // namespace orbpdf
