#pragma once
// The application's accessible object with its open menus: Qt's own leaves
// popup windows out of the application's children, so a screen reader or
// an AT-SPI client walking the tree from the application never finds a
// context menu, a drop-down menu or a "更多" menu while it is open. This one
// lists the application's windows as Qt does and after them every visible
// menu popup.
//
//   orbui::installAccessibleApplication();   // once, after the QApplication

namespace orbui {

// Installs the interface (replacing one already made for the application).
void installAccessibleApplication();

}  // namespace orbui
