// The named images: every name of the list has its picture in the
// resource, every name the screens ask for is in the list, an unknown name
// is a null picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "chat/chatimages.h"
#include "gui_fixture.h"
#include "imagelist_fixture.h"

namespace roadimagestest {

// Ties three things together: the names in names.txt, the pictures that chatImage hands out, and
// the names written in the screens' sources. The list and the sources are read from the source
// tree while the test runs, so that tree has to be in place relative to ORBUI_GOLDEN_DIR.
// listedNames feeds two checks, that a listed name yields a picture and that a name found by
// namesAskedFor is listed, so a literal name in the code leads to a real picture.
QString uiSourceDir() { return QDir::cleanPath(QStringLiteral(ORBUI_GOLDEN_DIR "/../..")); }

// The names of resources/chatimages/names.txt.
QStringList listedNames() {
  return imagelisttest::ReadImageNameList(uiSourceDir() + QStringLiteral("/resources/chatimages/names.txt"));
}

// Every chatImage(QStringLiteral("...")) of the screens' sources.
QSet<QString> namesAskedFor() {
  QSet<QString> names;
  // Capture 1 is the text between the quotes, so chatImage(QStringLiteral("默认头像")) gives 默认头像.
  // Only a literal name is seen; one held in a variable passes by. The raw string needs its own
  // delimiter because the pattern itself contains a bracket followed by a quote.
  const QRegularExpression call(QString::fromUtf8(R"re(chatImage\(QStringLiteral\("([^"]+)"\)\))re"));
  QDirIterator it(uiSourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto match = call.globalMatch(text); match.hasNext();) names.insert(match.next().captured(1));
  }
  return names;
}

class RoadImagesTest : public orbuitest::PlainGuiTest {};

TEST_F(RoadImagesTest, EveryListedNameHasItsPicture) {
  const QStringList names = listedNames();
  // A list that came back empty or short would let the loop below pass with little checked.
  ASSERT_GE(names.size(), 60);
  for (const QString& name : names) {
    EXPECT_TRUE(orbui::hasChatImage(name)) << name.toStdString();
    EXPECT_FALSE(orbui::chatImage(name).isNull()) << name.toStdString();
  }
}

TEST_F(RoadImagesTest, ThePicturesHaveTheSizesTheScreensLayOut) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  const Case cases[] = {{"消息提示", 18, 18},        {"消息提示99+", 28, 18},       {"默认头像20-在线", 20, 20},
                        {"默认头像20-离线", 20, 20}, {"默认头像64-在线", 64, 64},   {"讨论组头像64", 64, 64},
                        {"默认头像", 64, 64},        {"选择成员-勾选框-normal", 14, 14}, {"聊天-图片加载失败", 120, 90},
                        {"聊天-图片-normal", 24, 24}};
  for (const Case& c : cases) {
    // The names are UTF-8 bytes in a char array, hence fromUtf8. A missing picture is 0 by 0 and
    // fails the size check too.
    const QPixmap picture = orbui::chatImage(QString::fromUtf8(c.name));
    EXPECT_EQ(picture.size(), QSize(c.width, c.height)) << c.name;
  }
  // The states of one button differ; the offline portrait is grey.
  EXPECT_NE(orbui::chatImage(QStringLiteral("聊天-图片-normal")).toImage(),
            orbui::chatImage(QStringLiteral("聊天-图片-hover")).toImage());
  const QImage offline = orbui::chatImage(QStringLiteral("默认头像64-离线")).toImage();
  // Equal red, green and blue make a grey of whatever brightness, so the shade itself is left
  // free.
  const QColor rim = offline.pixelColor(32, 4);
  EXPECT_EQ(rim.red(), rim.green());
  EXPECT_EQ(rim.green(), rim.blue());
}

TEST_F(RoadImagesTest, EveryNameTheScreensAskForIsListed) {
  const QStringList listed = listedNames();
  const QSet<QString> listedSet(listed.begin(), listed.end());
  for (const QString& name : namesAskedFor()) {
    EXPECT_TRUE(listedSet.contains(name)) << "the screens ask for \"" << name.toStdString()
                                          << "\": add it to resources/chatimages/names.txt and run "
                                             "tools/gen/gen_chat_images.py";
  }
}

TEST_F(RoadImagesTest, AnUnknownNameIsANullPicture) {
  // The last two are near misses of the real name 消息提示: neither a path step nor a file suffix may
  // lead to its picture.
  for (const QString& name : {QStringLiteral("没有这个图片"), QString(), QStringLiteral("../消息提示"),
                              QStringLiteral("消息提示.png")}) {
    EXPECT_FALSE(orbui::hasChatImage(name)) << name.toStdString();
    EXPECT_TRUE(orbui::chatImage(name).isNull()) << name.toStdString();
    // Asked again: the same answer.
    EXPECT_TRUE(orbui::chatImage(name).isNull()) << name.toStdString();
  }
}

}  // namespace roadimagestest
