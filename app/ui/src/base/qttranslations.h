#pragma once
// The toolkit's own texts (the buttons and labels of Qt's file, colour and
// message dialogs, the line edits' context menus) in Simplified Chinese,
// as the rest of the window is: Qt's zh_CN catalogue from the system's
// translations folder (Debian's qt6-translations-l10n), whatever the
// desktop's language.
//
//   orbui::installQtTranslations();   // once, after the QApplication

#include <QString>

namespace orbui {

// Loads and installs the catalogue; false (nothing installed) when the
// folder has none. A second call changes nothing.
bool installQtTranslations();
// The folder it loads from (Qt's translations path).
QString qtTranslationsFolder();

}  // namespace orbui
