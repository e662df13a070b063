// The animated images of the contacts screens: every name of
// resources/chatimages/animated.txt is a looping GIF in the resource
// (":/chatimages/<name>.gif") that QMovie plays, its frames moving.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QStringList>

#include "chat/chatimages.h"
#include "gui_fixture.h"
#include "imagelist_fixture.h"

namespace contactsroadimagestest {

QString animatedListPath() {
  return QDir::cleanPath(QStringLiteral(ORBUI_GOLDEN_DIR "/../../resources/chatimages/animated.txt"));
}

QStringList animatedNames() { return imagelisttest::ReadImageNameList(animatedListPath()); }

class ContactsRoadPickerImagesTest : public orbuitest::PlainGuiTest {};

TEST_F(ContactsRoadPickerImagesTest, TheLoadingImageIsAnAnimationThatLoops) {
  const QStringList names = animatedNames();
  ASSERT_TRUE(names.contains(QStringLiteral("登录中"))) << animatedListPath().toStdString();
  // The resource is registered by the images' first use.
  (void)orbui::hasChatImage(QStringLiteral("登录中"));
  for (const QString& name : names) {
    const QString path = QStringLiteral(":/chatimages/") + name + QStringLiteral(".gif");
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QMovie movie(path, QByteArray("gif"));
    ASSERT_TRUE(movie.isValid()) << path.toStdString();
    EXPECT_EQ(movie.frameCount(), 12) << path.toStdString();
    // For ever (the file's loop count 0).
    EXPECT_EQ(movie.loopCount(), -1) << path.toStdString();
    ASSERT_TRUE(movie.jumpToFrame(0));
    const QImage first = movie.currentImage();
    EXPECT_EQ(first.size(), QSize(32, 32));
    EXPECT_GT(movie.nextFrameDelay(), 0);
    // Frame by frame, as it plays.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(movie.jumpToNextFrame()) << i;
    EXPECT_EQ(movie.currentFrameNumber(), 3);
    EXPECT_NE(movie.currentImage(), first) << "the frames do not move";
    // The background is clear: the corner pixel is transparent.
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
  }
}

// Its still frame is a named picture like the others (where nothing plays).
TEST_F(ContactsRoadPickerImagesTest, TheLoadingImageHasAStillFrame) {
  EXPECT_TRUE(orbui::hasChatImage(QStringLiteral("登录中")));
  EXPECT_FALSE(orbui::chatImage(QStringLiteral("登录中")).isNull());
  // The animation's name is not a still picture's.
  EXPECT_FALSE(orbui::hasChatImage(QStringLiteral("登录中.gif")));
}

}  // namespace contactsroadimagestest
