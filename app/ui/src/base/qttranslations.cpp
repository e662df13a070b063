/*
 * Installs Qt's Chinese catalogue on the application once and remembers it in a pointer that is
 * cleared when the catalogue dies.
 */
#include "base/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orbui {

namespace qttranslations_local {
// The installed catalogue (owned by the application object).
QTranslator* installedCatalogue = nullptr;
}  // namespace qttranslations_local

QString qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool installQtTranslations() {
  using qttranslations_local::installedCatalogue;
  if (installedCatalogue != nullptr) return true;
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is nothing to own the translator; a later call can still
  // succeed.
  if (app == nullptr) return false;
  auto* catalogue = new QTranslator(app);
  // "qt_zh_CN" gathers the modules' catalogues (qtbase_zh_CN among them).
  if (!catalogue->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                       qtTranslationsFolder())) {
    delete catalogue;
    return false;
  }
  QCoreApplication::installTranslator(catalogue);
  installedCatalogue = catalogue;
  // The application deletes the catalogue as its child; clearing the pointer lets a later
  // application object get its own.
  QObject::connect(catalogue, &QObject::destroyed, [] { installedCatalogue = nullptr; });
  return true;
}

}  // namespace orbui
