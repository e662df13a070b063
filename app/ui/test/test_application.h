// The look every view test's QApplication has (the golden pictures' Fusion,
// WenQuanYi Micro Hei, no animation), and the release of the windows the
// tests left open before that application goes. Shared by the offscreen main
// and the X11 programs' mains.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QStyleFactory>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"

namespace orbuitest_app {

inline void setUpTestLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
  QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
  QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
  QApplication::setEffectEnabled(Qt::UI_AnimateToolBox, false);
  QApplication::setQuitOnLastWindowClosed(false);
}

inline void releaseTestWindows() {
  orbui::OrbMacWindowController::releaseAllInstances();
  orbui::OrbViewController::releaseAllInstances();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace orbuitest_app
