// PDF pages as pictures: point sizes (turned pages too), pixel ratios, the
// pixel bound, white under the page, page limits and files that are no PDF.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <string>
#include <vector>

#include "gui_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "pdfpages_fixture.h"
#include "whiteboard/window/datameetingviewcontroller.h"

namespace wbpdf_test {

using orbui::DataMeetingViewController;

// The defaults are a US Letter page in points, 1/72 inch each.
struct PdfPageLayout {
  int width = 612;
  int height = 792;
  // Degrees clockwise; PDF allows only multiples of 90.
  int rotate = 0;
};

// A small PDF written by hand: one page per layout, each with a black square
// of 100 points at its lower left corner; a correct cross-reference table.
QByteArray HandWrittenPdf(const std::vector<PdfPageLayout>& pages) {
  // Every byte counts from here on, because the cross-reference table stores byte offsets into
  // this array.
  QByteArray out("%PDF-1.4\n");
  std::vector<qsizetype> offsets;
  // Notes the offset before it appends, then numbers the object by the count of offsets, so the
  // first is object 1. Objects must therefore be added in the order of the numbers that refer to
  // them.
  auto object = [&](const QByteArray& body) {
    offsets.push_back(out.size());
    out += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
  };
  const int n = int(pages.size());
  QByteArray kids;
  // Objects 1 and 2 are the catalog and the page tree; page i is object 3 + 2i and its content 4 +
  // 2i. Three pages give the list "3 0 R 5 0 R 7 0 R".
  for (int i = 0; i < n; ++i) kids += QByteArray::number(3 + 2 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
  // Page and content alternate, which keeps the numbers promised in the list above.
  for (int i = 0; i < n; ++i) {
    const PdfPageLayout& p = pages[size_t(i)];
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(p.width) + " " +
           QByteArray::number(p.height) + "] /Rotate " + QByteArray::number(p.rotate) + " /Contents " +
           QByteArray::number(4 + 2 * i) + " 0 R /Resources << >> >>");
    // Sets black as the fill colour and fills a square of 100 points from the page's origin, its
    // lower left corner. The length declared below is that of these 25 bytes, without the line
    // break before endstream.
    const QByteArray content("0 0 0 rg 0 0 100 100 re f");
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  // Taken before the table is appended: startxref must point at the word "xref" itself.
  const qsizetype xref = out.size();
  // One more than the objects, for the free entry 0 that heads the table. A one-page document has
  // 4 objects and 5 entries.
  out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size() + 1)) + "\n0000000000 65535 f \n";
  // A table entry is exactly 20 bytes: ten digits of offset, the generation, the letter and a
  // two-byte line end, which is why a space stands before the newline.
  for (qsizetype off : offsets) out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

class WbPdfPagesTest : public orbuitest::PlainGuiTest {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir(QString::fromStdString(Home())).filePath(name);
    QFile file(path);
    // Not fatal, because a gtest ASSERT cannot be used in a function that returns a value. The
    // file is closed on return, so its bytes are on disk before a test opens the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
};

// The point size is the page's as shown (a quarter turn swaps it), the
// pixels are the points times the ratio, the page lies on white.
TEST_F(WbPdfPagesTest, PointSizeRotationAndRatio) {
  struct Case {
    PdfPageLayout page;
    double ratio;
    QSize points;
    QSize pixels;
  };
  // A page of 612 x 792 turned by 90 is shown as 792 x 612 points, and at ratio 2 it has 1584 x
  // 1224 pixels. The last case has a fractional ratio: 300 x 200 at 1.5 gives 450 x 300.
  const Case cases[] = {
      {{612, 792, 0}, 1, {612, 792}, {612, 792}},   {{612, 792, 90}, 2, {792, 612}, {1584, 1224}},
      {{612, 792, 270}, 1, {792, 612}, {792, 612}}, {{612, 792, 180}, 2, {612, 792}, {1224, 1584}},
      {{300, 200, 0}, 1.5, {300, 200}, {450, 300}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page.rotate) + " at " + std::to_string(c.ratio));
    // A file of its own for each case, so no case can read the page of the one before.
    const QString path = Write(QStringLiteral("page%1.pdf").arg(i++), HandWrittenPdf({c.page}));
    const std::optional<QImage> image = DataMeetingViewController::pdfImageWithPath(path, 1, c.ratio);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), c.pixels);
    EXPECT_DOUBLE_EQ(image->devicePixelRatio(), c.ratio);
    // The pixels divided by the ratio give the point size back: 1584 / 2 = 792.
    EXPECT_EQ(image->deviceIndependentSize().toSize(), c.points);
    // White where the page is blank, the square drawn somewhere.
    const QImage rgb = image->convertToFormat(QImage::Format_RGB32);
    // The centre is blank in each case: even on the 300 x 200 page it lies at x = 150, beyond the
    // square's 100 points.
    EXPECT_EQ(QColor(rgb.pixel(rgb.width() / 2, rgb.height() / 2)), QColor(Qt::white));
    // RGB32 carries no alpha, so opacity is checked on the unconverted image: a transparent
    // background must not pass for white.
    EXPECT_TRUE(image->hasAlphaChannel() == false || qAlpha(image->pixel(rgb.width() / 2, rgb.height() / 2)) == 255);
    int dark = 0;
    // Each turn moves the square to another corner, so the test asks for exactly one dark corner
    // and not for a given one. The points lie two pixels inside the edges, clear of smoothing:
    // width - 3 mirrors 2.
    for (const QPoint corner : {QPoint(2, 2), QPoint(rgb.width() - 3, 2), QPoint(2, rgb.height() - 3),
                                QPoint(rgb.width() - 3, rgb.height() - 3)}) {
      if (qGray(rgb.pixel(corner)) < 64) ++dark;
    }
    EXPECT_EQ(dark, 1);
  }
}

// Above 4096 pixels a side the picture is scaled down, its point size kept.
TEST_F(WbPdfPagesTest, LargePagesAreBoundedTo4096Pixels) {
  const QString path = Write(QStringLiteral("large.pdf"), HandWrittenPdf({{5000, 2500, 0}}));
  const std::optional<QImage> image = DataMeetingViewController::pdfImageWithPath(path, 1, 2);
  ASSERT_TRUE(image.has_value());
  // 5000 x 2500 at ratio 2 would be 10000 x 5000 pixels. The longer side is cut to 4096, a factor
  // of 0.4096, and the shorter follows to 2048. The image's own ratio must then be 4096 / 5000, or
  // the point size below would not come out.
  EXPECT_EQ(image->size(), QSize(4096, 2048));
  EXPECT_EQ(image->deviceIndependentSize().toSize(), QSize(5000, 2500));
}

// The screen's ratio when none is given (the offscreen screen's: 1).
TEST_F(WbPdfPagesTest, DefaultRatioIsTheScreens) {
  const QString path = Write(QStringLiteral("screen.pdf"), HandWrittenPdf({{200, 100, 0}}));
  const std::optional<QImage> image = DataMeetingViewController::pdfImageWithPath(path, 1);
  ASSERT_TRUE(image.has_value());
  // Only the point size is checked, which holds for any screen ratio.
  EXPECT_EQ(image->deviceIndependentSize().toSize(), QSize(200, 100));
}

TEST_F(WbPdfPagesTest, EveryPageInOrderAndTheCountLogged) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbpdf_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { drain(); });
  const QString path =
      Write(QStringLiteral("three.pdf"), HandWrittenPdf({{100, 100, 0}, {200, 100, 0}, {300, 100, 0}}));
  const std::vector<QImage> all = DataMeetingViewController::getPdfImageWithPath(path, 1);
  ASSERT_EQ(all.size(), 3u);
  // The three widths differ, so they show the order of the pages; at ratio 1 pixels equal points.
  EXPECT_EQ(all[0].width(), 100);
  EXPECT_EQ(all[1].width(), 200);
  EXPECT_EQ(all[2].width(), 300);
  // The capture is stopped before its text is read.
  log.Stop();
  EXPECT_NE(log.Text().find("pageNumber=3"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// A document written by Qt itself reads the same way.
TEST_F(WbPdfPagesTest, QtWrittenDocument) {
  const QString path = QDir(QString::fromStdString(Home())).filePath(QStringLiteral("qt.pdf"));
  {
    // The painter is declared after the writer and so ends before it; the file is complete only
    // when this scope closes.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch the painter's units are points.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 50, 50), Qt::red);
    writer.newPage();
    painter.fillRect(QRect(0, 0, 50, 50), Qt::blue);
  }
  const std::vector<QImage> pages = DataMeetingViewController::getPdfImageWithPath(path, 1);
  ASSERT_EQ(pages.size(), 2u);
  // A4 is 210 x 297 mm, or 595.28 x 841.89 points, rounded to whole ones.
  EXPECT_EQ(pages[0].deviceIndependentSize().toSize(), QSize(595, 842));
}

TEST_F(WbPdfPagesTest, NotAPdfMissingPagesAndMissingFilesGiveNothing) {
  // A PNG signature under a .pdf name: the content decides, not the extension.
  const QString png = Write(QStringLiteral("picture.pdf"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
  EXPECT_TRUE(DataMeetingViewController::getPdfImageWithPath(png, 1).empty());
  EXPECT_FALSE(DataMeetingViewController::pdfImageWithPath(png, 1, 1).has_value());
  const QString broken = Write(QStringLiteral("broken.pdf"), QByteArray("%PDF-1.4\n garbage"));
  EXPECT_TRUE(DataMeetingViewController::getPdfImageWithPath(broken, 1).empty());
  // Well formed but with a page count of 0, unlike the broken file above.
  const QString none = Write(QStringLiteral("none.pdf"), HandWrittenPdf({}));
  EXPECT_TRUE(DataMeetingViewController::getPdfImageWithPath(none, 1).empty());
  const QString one = Write(QStringLiteral("one.pdf"), HandWrittenPdf({{100, 100, 0}}));
  // Pages count from 1, so 0 and -1 lie below the range and 2 is the first past the end of a
  // one-page file.
  for (int page : {0, -1, 2, 1000}) {
    EXPECT_FALSE(DataMeetingViewController::pdfImageWithPath(one, page, 1).has_value()) << page;
  }
  const QString missing = QDir(QString::fromStdString(Home())).filePath(QStringLiteral("nowhere.pdf"));
  EXPECT_TRUE(DataMeetingViewController::getPdfImageWithPath(missing, 1).empty());
  EXPECT_FALSE(DataMeetingViewController::pdfImageWithPath(missing, 1, 1).has_value());
}

// The pages come through the module (orbpdfpages.so) loaded from the
// program's folder: a folder without it, or with a file of that name that
// is no module, gives nothing and a log line naming the module; the module
// beside the program reads the same document again.
TEST_F(WbPdfPagesTest, WithoutTheModuleTheDocumentGivesNothingAndTheLogNamesIt) {
  const QString path = Write(QStringLiteral("module.pdf"), HandWrittenPdf({{100, 100, 0}, {200, 100, 0}}));
  const QDir home(QString::fromStdString(Home()));
  ASSERT_TRUE(home.mkpath(QStringLiteral("empty")));
  ASSERT_TRUE(home.mkpath(QStringLiteral("junk")));
  {
    // Closed at the end of this scope, so the 512 bytes are written before the loader meets the
    // file.
    QFile junk(home.filePath(QStringLiteral("junk/orbpdfpages.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(512, 'x'));
  }
  for (const QString& name : {QStringLiteral("empty"), QStringLiteral("junk")}) {
    SCOPED_TRACE(name.toStdString());
    const QString folder = home.filePath(name);
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "wbpdf_module_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                   [this] { drain(); });
    {
      // Points the loader at the folder for this scope only; the reading after it depends on the
      // program's folder being back.
      orbuitest::ScopedPdfPagesFolder scoped(folder);
      EXPECT_TRUE(DataMeetingViewController::getPdfImageWithPath(path, 1).empty());
      EXPECT_FALSE(DataMeetingViewController::pdfImageWithPath(path, 1, 1).has_value());
    }
    log.Stop();
    const std::string module = (folder + QStringLiteral("/orbpdfpages.so")).toStdString();
    EXPECT_NE(log.Text().find("the PDF pages module " + module + " is not loaded"), std::string::npos) << log.Text();
    // The page count is logged for a document that was opened, which cannot happen without the
    // module.
    EXPECT_EQ(log.Text().find("pageNumber="), std::string::npos);
    EXPECT_EQ(log.Errors(), "");
    // A failed load must not be remembered: the same document reads normally as soon as the module
    // can be found.
    const std::vector<QImage> pages = DataMeetingViewController::getPdfImageWithPath(path, 1);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].width(), 200);
  }
}

}  // namespace wbpdf_test
