#pragma once
// The application's accessible object with its open menus: Qt's own leaves
// popup windows out of the application's children, so a screen reader or
// an AT-SPI client walking the tree from the application never finds a
// context menu, a drop-down menu or a "更多" menu while it is open. This one
// lists the application's windows as Qt does and after them every visible
// menu popup that no menu bar or menu holds (those are under the item that
// opened them). And a window made of a plain widget tells it is a window: a
// frame, or a dialog (Qt's own calls it a "filler", as any grouping).
//
//   orbui::installAccessibleApplication();   // once, after the QApplication

namespace orbui {

// Installs the interface (replacing one already made for the application).
void installAccessibleApplication();

}  // namespace orbui
