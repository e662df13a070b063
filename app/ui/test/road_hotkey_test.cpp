// The screenshot hot key's end: the tool's picture goes into the chat input
// only while the chat view is in a window, on the main thread whichever
// thread the tool ends on.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

#include <memory>
#include <thread>

#include "chat/chatinputdocument.h"
#include "chatview_fixture.h"
#include "login/loginpeers.h"

namespace roadhotkeytest {

class RoadHotKeyTest : public orbuitest::ChatViewTest {
 protected:
  // A picture file as the tool writes it (a JPEG named ".png").
  QString capturedPicture(const QImage& image) {
    // In the test's own folder: tests run side by side under ctest.
    const QString path =
        QString::fromStdString(runtimeDir()) + QStringLiteral("/road_capture_%1.png").arg(++captures_);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
  }
  static QImage picture() {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 120));
    return image;
  }
  int namedPictures() const { return orbui::ChatInputDocument::namedPictureCount(page->chatTextView->document()); }

  int captures_ = 0;
};

TEST_F(RoadHotKeyTest, ThePictureGoesIntoTheInputOfAChatViewInAWindow) {
  openPeer("bob@orb.test", "Bob");
  QWidget window;
  page->setParent(&window);
  const QImage image = picture();
  const QString path = capturedPicture(image);
  orbui::loginpeers::screenCaptureCompleted(image, path);
  drain();
  EXPECT_EQ(namedPictures(), 1);
  EXPECT_EQ(orbui::ChatInputDocument::pictureFileNameAt(page->chatTextView->document(), 0), path);
  page->setParent(nullptr);
  QFile::remove(path);
}

TEST_F(RoadHotKeyTest, AChatViewInNoWindowTakesNothing) {
  openPeer("bob@orb.test", "Bob");
  ASSERT_EQ(page->parentWidget(), nullptr);
  const QImage image = picture();
  const QString path = capturedPicture(image);
  orbui::loginpeers::screenCaptureCompleted(image, path);
  drain();
  EXPECT_EQ(namedPictures(), 0);
  QFile::remove(path);
}

TEST_F(RoadHotKeyTest, AnEndOnAnotherThreadReachesTheInputOnTheMainThread) {
  openPeer("bob@orb.test", "Bob");
  QWidget window;
  page->setParent(&window);
  const QImage image = picture();
  const QString path = capturedPicture(image);
  std::thread tool([&] { orbui::loginpeers::screenCaptureCompleted(image, path); });
  tool.join();
  // Nothing touched the input from the tool's thread.
  EXPECT_EQ(namedPictures(), 0);
  ASSERT_TRUE(waitFor([&] { return namedPictures() == 1; }));
  page->setParent(nullptr);
  QFile::remove(path);
}

}  // namespace roadhotkeytest
