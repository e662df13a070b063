// The picker's window: it holds the shared SelectContactViewController and
// runs window-modal over the main window (application-modal without one),
// the way QDialog::open() does: opening returns at once, and every close
// ends the run (finished).

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include "chat/chatui.h"
#include "contacts/selectcontactviewcontroller.h"
#include "master/masterwindowcontroller.h"

namespace orbui {

namespace selectcontactwindow_local {

// The window the picker blocks: the main window when shown.
QWidget* modalHostFor(const QWidget* pickerWindow) {
  if (auto* master = OrbMacWindowController::registeredInstance<MasterWindowController>()) {
    if (master->isVisible() && master != pickerWindow) return master;
  }
  return nullptr;
}

}  // namespace selectcontactwindow_local

SelectContactWindowController::SelectContactWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("SelectContactWindowController"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(SelectContactViewController::kPickerWidth, SelectContactViewController::kPickerHeight);
}

SelectContactWindowController::~SelectContactWindowController() = default;

void SelectContactWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  setContentViewController(OrbViewController::shareInstance<SelectContactViewController>());
  // Moved by its background; no zoom, no minimise, no resizing.
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
  setStandardButtonsEnabled(this, false, true, false);
}

void SelectContactWindowController::openModalWithFrame(const QRect& frame) {
  loadWindowIfNeeded();
  auto* picker = OrbViewController::shareInstance<SelectContactViewController>();
  if (contentViewController() != picker || !isAncestorOf(picker)) setContentViewController(picker);
  picker->show();
  if (isVisible()) hide();
  // The window is named after the mode's title (the accessibility tree's name).
  const QString title = picker->titleLabel != nullptr ? picker->titleLabel->text() : QString();
  setWindowTitle(title.isEmpty() ? QStringLiteral("选择联系人") : title);
  // The frame, then centred on the screen.
  setGeometry(frame);
  setFixedSize(frame.size());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
  }
  setModalBlocking(true);
}

void SelectContactWindowController::setModalBlocking(bool blocking) {
  const bool wasVisible = isVisible();
  const bool opening = blocking && !wasVisible;
  // Qt takes a new modality when the window is shown.
  if (wasVisible) hide();
  QWidget* host = blocking ? selectcontactwindow_local::modalHostFor(this) : nullptr;
  if (!blocking) {
    setWindowModality(Qt::NonModal);
  } else if (host != nullptr) {
    setWindowModality(Qt::WindowModal);
    create();
    if (windowHandle() != nullptr) windowHandle()->setTransientParent(host->windowHandle());
  } else {
    setWindowModality(Qt::ApplicationModal);
    if (windowHandle() != nullptr) windowHandle()->setTransientParent(nullptr);
  }
  if (opening) {
    showWindow();
  } else {
    show();
    raise();
  }
}

bool SelectContactWindowController::isModalBlocking() const {
  return isVisible() && windowModality() != Qt::NonModal;
}

void SelectContactWindowController::closeEvent(QCloseEvent* event) {
  OrbMacWindowController::closeEvent(event);
  if (!event->isAccepted()) return;
  // windowWillClose: the picker is no longer shown and the run ends.
  chatLog(QStringLiteral("%1 windowWillClose").arg(className()));
  // (The modality stays as it is: Qt drops a modal window from its list
  // only when it hides as modal.)
  if (auto* picker = OrbViewController::registeredInstance<SelectContactViewController>()) picker->windowDidClose();
  emit finished();
}

}  // namespace orbui
