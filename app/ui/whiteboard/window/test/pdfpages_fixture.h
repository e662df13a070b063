#pragma once
// The PDF pages module's folder in the tests: the one orb loads it from
// (the build's bin/), or a folder a test names for a while.

#include <QString>

namespace orbuitest {

// Names `folder` as the module's folder until the object goes.
class ScopedPdfPagesFolder {
 public:
  explicit ScopedPdfPagesFolder(const QString& folder);
  ~ScopedPdfPagesFolder();
  ScopedPdfPagesFolder(const ScopedPdfPagesFolder&) = delete;
  ScopedPdfPagesFolder& operator=(const ScopedPdfPagesFolder&) = delete;

 private:
  QString previous_;
};

}  // namespace orbuitest
