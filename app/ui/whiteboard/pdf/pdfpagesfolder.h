#pragma once
// The folder the PDF pages module (pdfpages.h) is loaded from: the running
// program's own (QCoreApplication::applicationDirPath()). Defined weakly in
// the library; a test program may link a definition of its own.

#include <QString>

namespace orbui {

QString pdfPagesFolder();

}  // namespace orbui
