// Qt's own dialogs speak the window's language: with the toolkit's zh_CN
// catalogue installed, the widget file dialog, the colour dialog and a
// line edit's context menu carry Chinese texts, not Qt's English ones.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include "base/qttranslations.h"
#include "gui_fixture.h"

namespace base_qttranslations_test {

// The texts of a dialog's push buttons, joined by "|".
QString ButtonTexts(QWidget* dialog) {
  QStringList texts;
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) texts << button->text();
  return texts.join(QLatin1Char('|'));
}

class BaseQtTranslationsTest : public orbuitest::PlainGuiTest {
 protected:
  void TearDown() override {
    // The other tests run with the toolkit's built-in texts, as before.
    for (QTranslator* catalogue : qApp->findChildren<QTranslator*>()) delete catalogue;
    orbuitest::PlainGuiTest::TearDown();
  }
};

TEST_F(BaseQtTranslationsTest, TheSystemsCatalogueIsThere) {
  // Debian's qt6-translations-l10n (tools/install-deps.sh).
  EXPECT_TRUE(QFileInfo::exists(orbui::qtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm")))
      << orbui::qtTranslationsFolder().toStdString();
  ASSERT_TRUE(orbui::installQtTranslations());
  // Twice is once.
  ASSERT_TRUE(orbui::installQtTranslations());
  EXPECT_EQ(qApp->findChildren<QTranslator*>().size(), 1);
}

TEST_F(BaseQtTranslationsTest, FileAndColourDialogsAndTheEditMenuAreInChinese) {
  ASSERT_TRUE(orbui::installQtTranslations());

  QFileDialog files(nullptr, QStringLiteral("保存"));
  files.setOption(QFileDialog::DontUseNativeDialog, true);
  files.setAcceptMode(QFileDialog::AcceptSave);
  const QString fileButtons = ButtonTexts(&files);
  EXPECT_TRUE(fileButtons.contains(QStringLiteral("取消"))) << fileButtons.toStdString();
  EXPECT_TRUE(fileButtons.contains(QStringLiteral("保存"))) << fileButtons.toStdString();
  EXPECT_FALSE(fileButtons.contains(QStringLiteral("Cancel"))) << fileButtons.toStdString();

  QColorDialog colours;
  colours.setOption(QColorDialog::DontUseNativeDialog, true);
  const QString colourButtons = ButtonTexts(&colours);
  EXPECT_TRUE(colourButtons.contains(QStringLiteral("取消"))) << colourButtons.toStdString();
  EXPECT_FALSE(colourButtons.contains(QStringLiteral("Cancel"))) << colourButtons.toStdString();

  QLineEdit field;
  field.setText(QStringLiteral("123"));
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList items;
  for (QAction* action : menu->actions()) items << action->text();
  EXPECT_TRUE(items.join(QLatin1Char('|')).contains(QStringLiteral("全选"))) << items.join(QLatin1Char('|')).toStdString();
}

}  // namespace base_qttranslations_test
