#pragma once
// The Qt backend's tests: one QApplication for the program (offscreen, made
// in wbqt_main_fixture.cpp), pixel helpers and the golden compare.
//
// Goldens are qt/test/goldens/<name>.png, compared channel by channel with a
// small tolerance; ORB_UPDATE_GOLDEN=1 writes them instead (and passes). A
// mismatch writes <name>.actual.png beside the test program's output.

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

namespace wbqttest {

// The pixel at (x, y) of the image's pixels as 0xAARRGGBB, unpremultiplied.
uint32_t PixelAt(const QImage& image, int x, int y);
// Whether the two colours agree within tol on every channel.
bool Near(uint32_t a, uint32_t b, int tol = 2);
// The number of pixels differing by more than tol in a channel (sizes
// differing: every pixel of the larger).
int64_t DifferingPixels(const QImage& a, const QImage& b, int tol);
// Compares image with the golden of that name (see above).
void ExpectGolden(const QImage& image, const std::string& name, int tol = 3, double share = 0.001);
// Qt's messages while it lives are kept here instead of printed.
class QtMessages {
 public:
  QtMessages();
  ~QtMessages();
  QtMessages(const QtMessages&) = delete;
  QtMessages& operator=(const QtMessages&) = delete;
  [[nodiscard]] int count(const char* containing) const;
  [[nodiscard]] QString all() const;
};

// A folder for a test's files (removed at the program's end).
QString TempDir();

}  // namespace wbqttest
