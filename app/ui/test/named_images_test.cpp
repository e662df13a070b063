// The named images: every picture of the resource table draws something,
// every name the code asks for by a literal has its picture, and the
// settings window's pages (the check boxes' "勾选框_已勾选" and
// "勾选框_未勾选", the About page's logo) show the pictures they name.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>

#include <set>
#include <string>

#include "chat/chatimages.h"
#include "settings_gui_fixture.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace named_images_test_local {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

// Whether a picture has ink: some pixel not fully transparent.
bool HasInk(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 0) return true;
    }
  }
  return false;
}

// The names of the resource table (":/chatimages/<name>.png").
std::set<QString> TableNames() {
  (void)orbui::hasChatImage(QStringLiteral("消息提示"));  // registers the resource
  std::set<QString> names;
  for (const QString& file : QDir(QStringLiteral(":/chatimages")).entryList(QDir::Files)) {
    if (file.endsWith(QStringLiteral(".png"))) names.insert(file.chopped(4));
  }
  return names;
}

class NamedImagesTest : public SettingsWindowTest {};

TEST_F(NamedImagesTest, EveryPictureOfTheTableDrawsSomething) {
  const std::set<QString> names = TableNames();
  ASSERT_GE(names.size(), 70u);
  for (const QString& name : names) {
    const QPixmap pixmap = orbui::chatImage(name);
    EXPECT_FALSE(pixmap.isNull()) << name.toStdString();
    EXPECT_TRUE(HasInk(pixmap)) << name.toStdString() << " is blank";
  }
}

TEST_F(NamedImagesTest, EveryNameTheCodeAsksForByItsTextHasAPicture) {
  // The literal names handed to the table's readers, and the named-image
  // constants of the settings pages, across the window's sources.
  const std::set<QString> names = TableNames();
  const QString sources = QStringLiteral(ORBUI_GOLDEN_DIR "/../../src");
  const QRegularExpression asked(QStringLiteral(
      R"re((?:chatImage|hasChatImage|historyRowImage)\(\s*QStringLiteral\(\s*"([^"]+)"|setNamedImage\([^;]*?"([^"]+)")re"));
  const QRegularExpression constant(
      QStringLiteral(R"re(constexpr const char\* k\w*(?:Image|Logo|Ticked|Unticked|Arrow)\w* = "([^"]+)")re"));
  const QRegularExpression settingsConstant(QStringLiteral(R"re(const char\* const k\w+ = "(勾选框[^"]*)")re"));
  std::set<QString> seen;
  QDirIterator files(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    const bool settings = path.contains(QStringLiteral("/settings/"));
    for (const QRegularExpression* re : {&asked, &constant, &settingsConstant}) {
      if (re != &asked && !settings) continue;
      for (auto it = re->globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        seen.insert(name);
        EXPECT_TRUE(names.count(name) == 1) << "no picture named \"" << name.toStdString() << "\" ("
                                             << path.toStdString() << ")";
      }
    }
  }
  for (const char* name : {"勾选框_已勾选", "勾选框_未勾选", "关于logo", "聊天发消息-normal", "弹框面板-关闭"}) {
    EXPECT_TRUE(seen.count(QString::fromUtf8(name)) == 1 || names.count(QString::fromUtf8(name)) == 1) << name;
  }
  EXPECT_GE(seen.size(), 8u) << "the scan found the code's names";
}

TEST_F(NamedImagesTest, TheSettingsPagesShowThePicturesTheyName) {
  orb::OrbModel::setIsInFocusMode(false);
  auto* view = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  LoginSettingWindowController::frontSettingWindow();
  view->initLoginSettingViewWithLoginSuccess(true, false);
  drain();
  int named = 0;
  for (int i = 0; i < LoginSettingViewController::kPageCount; ++i) {
    QAbstractButton* button = view->settingButton(i);
    if (button->isHidden()) continue;
    button->click();
    drain();
    QWidget* page = view->settingPage(i);
    ASSERT_NE(page, nullptr);
    for (QWidget* control : page->findChildren<QWidget*>()) {
      const QString name = control->property("imageName").toString();
      if (name.isEmpty() || control->isHidden()) continue;
      ++named;
      SCOPED_TRACE(page->objectName().toStdString() + " " + control->objectName().toStdString() + " " +
                   name.toStdString());
      EXPECT_TRUE(orbui::hasChatImage(name)) << "no picture";
      // A check box draws its own box and mark.
      if (control->inherits("QCheckBox")) continue;
      if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_FALSE(b->icon().isNull()) << "the button shows no picture";
      } else if (auto* l = qobject_cast<QLabel*>(control)) {
        EXPECT_FALSE(l->pixmap().isNull()) << "the label shows no picture";
      }
    }
  }
  EXPECT_GE(named, 4) << "the general page's three check boxes and the About logo";
}

}  // namespace named_images_test_local
}  // namespace orbuitest
