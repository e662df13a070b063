// The tests' definition of the module's folder (orb has only the library's
// own: the program's folder). Compiled on its own (ORBUI_PDF_PAGES_DIR).

#include "pdfpages_fixture.h"

#include <mutex>

#include "whiteboard/pdf/pdfpagesfolder.h"

namespace {

std::mutex& folderMutex() {
  static std::mutex mutex;
  return mutex;
}

QString& folder() {
  static QString value = QStringLiteral(ORBUI_PDF_PAGES_DIR);
  return value;
}

}  // namespace

namespace orbui {

QString pdfPagesFolder() {
  std::lock_guard<std::mutex> lock(folderMutex());
  return folder();
}

}  // namespace orbui

namespace orbuitest {

ScopedPdfPagesFolder::ScopedPdfPagesFolder(const QString& next) {
  std::lock_guard<std::mutex> lock(folderMutex());
  previous_ = folder();
  folder() = next;
}

ScopedPdfPagesFolder::~ScopedPdfPagesFolder() {
  std::lock_guard<std::mutex> lock(folderMutex());
  folder() = previous_;
}

}  // namespace orbuitest
