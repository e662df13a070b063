// The participant panel's pointer: the chair's highlight and row buttons,
// the menu items under the pointer, the name tips and where they stay, the
// close button's hover picture, and the mouse-down rule that closes the
// chair's menu (and the watermark's extension) on a click outside them.
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "base/keyboardaccess.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpresenters/memberpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/meeting/meetingrecords.h"

namespace orbui {

namespace meetingmember_tracking_local {

// The name column of a row: where the name label lies in the cell.
constexpr int kNameColumnLeft = 20;
// The cell's own layout gives the name label this same left edge and width, so a change here or
// there has to be made in both, or tips appear beside the name instead of over it.
constexpr int kNameColumnWidth = 170;
constexpr int kTipFontPixels = 14;

}  // namespace meetingmember_tracking_local

namespace mmtrk = meetingmember_tracking_local;

// ---- the pointer's events

bool MeetingMemberViewController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Keys are offered to the list first. Returning true swallows the key, so the scroll area does
  // not also scroll on an arrow.
  if (type == QEvent::KeyPress && listKey(watched, static_cast<QKeyEvent*>(event))) return true;
  if (type == QEvent::FocusIn && watched == meetingMemberTableview && keyboardRow_ == kNoRow &&
      keyboardaccess::keyboardInUse()) {
    // The keyboard comes onto the list: its row starts on the one under the pointer, else the first.
    setKeyboardRow(selectRow != kNoRow && selectRow < shownListCount() ? selectRow : 0);
  }
  // FocusIn comes through here as well, so the base class still sees the event after the keyboard
  // row has been set.
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return MeetingPanel::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return MeetingPanel::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress) {
    // A press counts wherever the watched widget lies, while moves count only inside this panel.
    // The press is not swallowed, so the control under it still gets its click after the menu has
    // closed.
    if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) mouseDownAt(global);
  } else if (mouse->buttons() == Qt::NoButton && (widget == this || isAncestorOf(widget)) && isVisible()) {
    // A move passed on from a child to its parent comes again: the same
    // point gives the same state, so it is simply handled again.
    mouseMovedAt(mapFromGlobal(global));
  }
  return MeetingPanel::eventFilter(watched, event);
}

bool MeetingMemberViewController::listKey(QObject* watched, QKeyEvent* key) {
  // Keypad keys carry KeypadModifier, and on macOS the arrow keys do too, so that one is let
  // through. Any other modifier leaves the key to its usual meaning.
  if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // A key that a widget ignores travels on to its parents and can be seen here again. Only the
  // round on the focus widget counts, so one press moves the row once.
  if (widget == nullptr || widget != QApplication::focusWidget()) return false;
  if (key->key() == Qt::Key_Escape && !moreView->isHidden() && moreView->isAncestorOf(widget)) {
    hideMoreView();
    return true;
  }
  if (widget != meetingMemberTableview) return false;
  const int64_t rows = shownListCount();
  if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
    if (rows <= 0) return true;
    const int64_t step = key->key() == Qt::Key_Down ? 1 : -1;
    // With no valid row yet, Down starts before the first and Up after the last. With 5 rows, Down
    // goes from -1 to 0 and Up from 5 to 4; at row 4 another Down gives 5, which is clamped back
    // to 4.
    const int64_t from = keyboardRow_ != kNoRow && keyboardRow_ < rows ? keyboardRow_ : (step > 0 ? -1 : rows);
    setKeyboardRow(std::clamp<int64_t>(from + step, 0, rows - 1));
    return true;
  }
  if (keyboardaccess::isReturnKey(key)) {
    // Return does what a click on the row does. Without a valid row the key is still taken but
    // nothing happens.
    if (keyboardRow_ != kNoRow && keyboardRow_ < rows) (void)tableViewShouldSelectRow(keyboardRow_);
    return true;
  }
  return false;
}

void MeetingMemberViewController::setKeyboardRow(int64_t row) {
  if (row < 0 || row >= shownListCount()) return;
  const bool chair = isManagerNow();
  // The old row's look has to go before keyboardRow_ changes, because clearKeyboardRow finds the
  // row to restore through that field.
  if (keyboardRow_ != kNoRow && keyboardRow_ != row) clearKeyboardRow();
  keyboardRow_ = row;
  // In sight: scrolled to when it lies outside the list's view.
  const QRect inView = meetingMemberTableview->rectOfRow(static_cast<int>(row));
  // A row only partly in sight counts as outside. In a viewport 200 high, a row 40 high at top 160
  // ends at pixel 199 and stays put; at top 170 it ends at 209 and the list scrolls.
  if (inView.top() < 0 || inView.bottom() >= meetingMemberTableview->viewport()->height()) {
    meetingMemberTableview->scrollToRow(static_cast<int>(row));
  }
  // This lookup has to follow the scroll, since only rows in sight have a cell. If there is none,
  // the keyboard row is kept but nothing is lit.
  MeetingMemberCell* cell = meetingMemberTableview->cellAtRow(static_cast<int>(row));
  if (cell == nullptr) return;
  if (!chair) {
    // A participant's row has no controls: its colour marks it.
    cell->setBackgroundColor(QColor(55, 55, 55));
    return;
  }
  closeTip();
  isShowTipWindow = false;
  // revertTableViewCell works on selectRow, so the old row is put back before the field takes the
  // new one.
  if (selectRow != row && selectRow != kNoRow && selectRow < shownListCount()) revertTableViewCell();
  selectRow = row;
  // As under the pointer at the row's left edge (off its buttons).
  const QRect r = meetingMemberTableview->rectOfRow(static_cast<int>(row));
  setCellSetlected(QPoint(r.left() + 1, r.center().y()));
  // Tab goes from the list to the row's controls.
  QWidget* before = meetingMemberTableview;
  // Which buttons are visible was settled by setCellSetlected just above, so the tab chain is
  // built after it. Hidden controls are left out, and each visible one follows the one before it.
  for (QWidget* control : {static_cast<QWidget*>(cell->microphoneButton), static_cast<QWidget*>(cell->moreButton),
                           static_cast<QWidget*>(cell->callMemberButton)}) {
    if (control->isHidden()) continue;
    QWidget::setTabOrder(before, control);
    before = control;
  }
}

void MeetingMemberViewController::clearKeyboardRow() {
  if (keyboardRow_ == kNoRow) return;
  const int64_t row = keyboardRow_;
  keyboardRow_ = kNoRow;
  if (isManagerNow()) {
    // The pointer may have moved the chair's highlight to another row since. Then selectRow no
    // longer matches, and that newer highlight is left alone.
    if (selectRow == row) {
      revertTableViewCell();
      selectRow = kNoRow;
    }
  } else if (MeetingMemberCell* cell = meetingMemberTableview->cellAtRow(static_cast<int>(row))) {
    cell->setBackgroundColor(QColor(46, 46, 46));
  }
}

void MeetingMemberViewController::refreshTrackingArea() {
  logCall("refreshTrackingArea");
  if (!hasTrackingArea) return;
  setMouseTracking(true);
  // Qt does not pass mouse tracking on to children, so each one is switched on. Widgets created
  // later need another call, or they report moves only while a button is held.
  for (QWidget* child : findChildren<QWidget*>()) child->setMouseTracking(true);
}

void MeetingMemberViewController::mouseDownAt(const QPoint& globalPoint) {
  // geometry() is in the parent's coordinates, so this test relies on moreView lying directly in
  // this panel. A press inside the menu leaves the watermark's extension open as well.
  if (!moreView->isHidden() && moreView->geometry().contains(mapFromGlobal(globalPoint))) return;
  if (QWidget* extend = waterMarkExtendView) {
    // The extension maps the point itself, so the test holds wherever that widget is parented. A
    // press inside it also keeps the row menu open.
    if (extend->isVisible() && extend->rect().contains(extend->mapFromGlobal(globalPoint))) return;
  }
  if (!moreView->isHidden()) hideMoreView();
  if (isShowWaterMarkButton) {
    isShowWaterMarkButton = false;
    closeWaterMarkExtendWindow();
  }
}

void MeetingMemberViewController::boundsDidChangeNotification() {
  // The tip and the menu stand at fixed places and would not follow the rows when these move, so
  // both are closed.
  closeTip();
  isShowTipWindow = false;
  if (!moreView->isHidden()) hideMoreView();
}

void MeetingMemberViewController::clearTipWindowView() {
  logCall("clearTipWindowView");
  closeTip();
}

void MeetingMemberViewController::closeTip() {
  // This only hides the window. isShowTipWindow is separate, and while it is set showTipForRow
  // shows nothing, so code that wants a new tip to appear clears the flag as well.
  if (tipWindowController != nullptr) tipWindowController->hide();
}

// ---- pointer moves

void MeetingMemberViewController::setMenuItemBackground(QWidget* background, bool hover) {
  if (background == nullptr) return;
  const QColor colour = hover ? QColor(50, 50, 50) : QColor(66, 66, 66);
  // Pointer moves come in quick succession, so an unchanged colour is left alone. Before the first
  // call the property holds no colour, which equals neither of the two, so the first call always
  // paints.
  if (background->property("backgroundColor").value<QColor>() == colour) return;
  background->setAutoFillBackground(true);
  QPalette pal = background->palette();
  pal.setColor(QPalette::Window, colour);
  background->setPalette(pal);
  background->setProperty("backgroundColor", colour);
}

std::pair<int, int> MeetingMemberViewController::tipBand() const {
  QWidget* host = window();
  QWidget* port = meetingMemberTableview->viewport();
  // The name label in the cell gets its width by the same rule. A viewport 300 wide gives 170, one
  // 250 wide gives 120, and one under 130 gives an empty band.
  const int width = std::min(mmtrk::kNameColumnWidth, std::max(0, port->width() - 130));
  // The band is in the coordinates of the top-level window, so any x compared with it must be
  // mapped there first.
  const QPoint left = port->mapTo(host, QPoint(mmtrk::kNameColumnLeft, 0));
  return {left.x(), left.x() + width};
}

void MeetingMemberViewController::mouseMovedAt(const QPoint& panelPoint) {
  if (isViewerLayout()) return;
  // The close button's hover picture.
  const QPoint inTitle = meetingMemberTitleView->mapFrom(this, panelPoint);
  MeetingMemberCell::setImageOf(closeViewButton, closeViewButton->geometry().contains(inTitle)
                                                     ? QStringLiteral("弹框面板-关闭-hover")
                                                     : QStringLiteral("弹框面板-关闭"));
  QWidget* port = meetingMemberTableview->viewport();
  const QPoint tablePoint = port->mapFrom(this, panelPoint);
  const int64_t row = meetingMemberTableview->rowAtPoint(tablePoint);
  const bool chair = isManagerNow();

  // While the menu is open the highlight stays on selectRow, whatever row the pointer crosses, so
  // the menu keeps belonging to the row it was opened for.
  if (chair && !moreView->isHidden()) {
    const QPoint inMenu = moreView->mapFrom(this, panelPoint);
    const std::pair<QWidget*, QPushButton*> items[] = {{setManagerBackgroundView, setManagerButton},
                                                       {deleteTerminalBackgroundView, deleteTerminalButton},
                                                       {selectViewBackgroundView, selectViewButton},
                                                       {dcsOperationBackgroundView, dcsOperationButton}};
    for (const auto& [background, button] : items) {
      // A hidden item keeps its geometry, so the test for hidden stops it from being lit by a
      // pointer over its old place.
      setMenuItemBackground(background, background->geometry().contains(inMenu) && !background->isHidden());
    }
    setCellSetlected(tablePoint);
    return;
  }

  if (chair) {
    if (row >= 0) {
      if (row != selectRow) {
        // The list may have become shorter since the last move, so the old row is checked against
        // the present count before it is reverted.
        if (selectRow != kNoRow && selectRow < shownListCount()) {
          revertTableViewCell();
          closeTip();
          isShowTipWindow = false;
        }
        selectRow = row;
      }
      // This runs on each move and not just on a change of row, because the buttons' hover
      // pictures depend on where in the row the pointer is.
      setCellSetlected(tablePoint);
      showTipForRow(row, panelPoint);
    } else {
      // The revert comes before selectRow is cleared, as it needs the field to find the cell.
      revertTableViewCell();
      selectRow = kNoRow;
      closeTip();
      isShowTipWindow = false;
    }
  } else {
    if (row < 0) {
      mouseMovedRow = kNoRow;
      closeTip();
      isShowTipWindow = false;
    } else {
      // Participants get no highlight from the pointer. Here mouseMovedRow serves to tell when the
      // open tip names a row the pointer has left, so that it is closed before the next one is
      // shown.
      if (row != mouseMovedRow) {
        if (mouseMovedRow != kNoRow && mouseMovedRow < static_cast<int64_t>(meetingMemberArray.size())) {
          closeTip();
          isShowTipWindow = false;
        }
        mouseMovedRow = row;
      }
      showTipForRow(row, panelPoint);
    }
  }

  // The tip stays only over the name column of a row, inside the list.
  QWidget* host = window();
  const int x = mapTo(host, panelPoint).x();
  const auto [left, right] = tipBand();
  if (!meetingpresenters::memberTipStays(row, x, left, right)) {
    closeTip();
    isShowTipWindow = false;
  }
  if (isShowTipWindow) {
    const QPoint inMemberView = meetingMemberView->mapFrom(this, panelPoint);
    // The scroll view's geometry is in the coordinates of meetingMemberView, hence the separate
    // mapping of the point.
    if (!meetingMemberScrollView->geometry().contains(inMemberView)) {
      closeTip();
      isShowTipWindow = false;
    }
  }
}

void MeetingMemberViewController::showTipForRow(int64_t row, const QPoint& panelPoint) {
  // An open tip stays where it first appeared and does not follow the pointer. A new name needs
  // the flag cleared first.
  if (isShowTipWindow) return;
  // The band first: a tip outside it would only flash.
  const auto [left, right] = tipBand();
  if (!meetingpresenters::memberTipStays(row, mapTo(window(), panelPoint).x(), left, right)) return;
  QString name;
  const auto contactName = [](const orb::MemberDetailData& e) {
    const std::shared_ptr<orb::ContactData> c = e.contactData();
    QString n = c && c->name ? QString::fromStdString(*c->name) : QString();
    // A contact whose name is missing or empty is shown by its e164 value instead.
    if (n.isEmpty() && c && c->e164) n = QString::fromStdString(*c->e164);
    return n;
  };
  // A negative row would turn into a huge index here and be stopped by the size checks below.
  const auto r = static_cast<size_t>(row);
  // The name must come from the array the list is showing: search results first, then the chair's
  // list of people not in the meeting, else the members.
  if (isSearch) {
    if (r >= searchMemberArray.size() || !searchMemberArray[r]) return;
    const orb::MemberDetailData& e = *searchMemberArray[r];
    if (e.isNotMeetingMember()) {
      name = contactName(e);
    } else if (const std::shared_ptr<orb::MeetingMemberData> m = e.meetingMemberData()) {
      name = QString::fromStdString(m->nameText());
    }
  } else if (isManagerNow() && !meetingMemberTabOn) {
    if (r >= notMeetingMemberArray.size() || !notMeetingMemberArray[r]) return;
    name = contactName(*notMeetingMemberArray[r]);
  } else {
    if (r >= meetingMemberArray.size() || !meetingMemberArray[r]) return;
    name = QString::fromStdString(meetingMemberArray[r]->nameText());
  }
  // Without a name no tip opens and the flag stays clear, so the next move tries again.
  if (name.isEmpty()) return;
  nameTipLabel->setText(name);
  QFont font = nameTipLabel->font();
  font.setPixelSize(mmtrk::kTipFontPixels);
  const double w = QFontMetrics(font).horizontalAdvance(name);
  const QPoint global = mapToGlobal(panelPoint);
  const meetingpresenters::TipFrame f = meetingpresenters::memberTipFrame(global.x(), global.y(), w);
  tipWindowController->setGeometry(static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                                   static_cast<int>(f.width), static_cast<int>(f.height));
  nameTipView->setGeometry(0, 0, static_cast<int>(f.width), static_cast<int>(f.height));
  nameTipLabel->setGeometry(0, 0, static_cast<int>(f.width), static_cast<int>(f.height));
  tipWindowController->show();
  tipWindowController->raise();
  isShowTipWindow = true;
}

// ---- the highlight

void MeetingMemberViewController::setCellSetlected(const QPoint& tablePoint) {
  // The row lit is selectRow, not the one under tablePoint; the point only decides the hover
  // pictures. Callers therefore set selectRow first.
  MeetingMemberCell* cell = meetingMemberTableview->cellAtRow(static_cast<int>(selectRow));
  if (cell == nullptr) return;
  cell->setBackgroundColor(QColor(55, 55, 55));
  const auto r = static_cast<size_t>(selectRow);
  if (isSearch) {
    if (r >= searchMemberArray.size() || !searchMemberArray[r]) return;
    const orb::MemberDetailData& e = *searchMemberArray[r];
    // Someone found by search who is not in the meeting gets only the lighter background, with no
    // microphone or menu button.
    if (e.isNotMeetingMember()) return;
    const std::shared_ptr<orb::MeetingMemberData> m = e.meetingMemberData();
    // The local user's own row has no menu button but keeps its microphone. A missing record
    // counts as someone else.
    cell->moreButton->setVisible(!(m && isLocalUser(*m)));
    cell->microphoneButton->show();
  } else if (isManagerNow() && !meetingMemberTabOn) {
    cell->moreButton->hide();
    cell->microphoneButton->hide();
  } else {
    const std::shared_ptr<orb::MeetingMemberData> m = r < meetingMemberArray.size() ? meetingMemberArray[r] : nullptr;
    cell->moreButton->setVisible(!(m && isLocalUser(*m)));
    cell->microphoneButton->show();
  }
  const QPoint inCell = cell->mapFrom(meetingMemberTableview->viewport(), tablePoint);
  const bool overMicrophone = cell->microphoneButton->geometry().contains(inCell);
  // The cell remembers the hover so that showMemberStateIsMute can pick the right look when the
  // mute state changes under a resting pointer.
  cell->isMicrophoneButtonHover = overMicrophone;
  const QString look = overMicrophone ? QStringLiteral("-hover") : QStringLiteral("-normal");
  MeetingMemberCell::setImageOf(cell->microphoneButton,
                                (cell->microphoneButton->isChecked() ? QStringLiteral("静音-与会方列表")
                                                                     : QStringLiteral("取消静音-与会方列表")) +
                                    look);
  MeetingMemberCell::setImageOf(cell->moreButton, cell->moreButton->geometry().contains(inCell)
                                                      ? QStringLiteral("更多-与会方列表-hover")
                                                      : QStringLiteral("更多-与会方列表-normal"));
}

void MeetingMemberViewController::revertTableViewCell() {
  if (selectRow == kNoRow) return;
  // selectRow can outlive the rows it was set for, so it is checked against the present count. The
  // field itself is not reset here; that is left to the caller.
  if (selectRow < 0 || selectRow >= shownListCount()) return;
  MeetingMemberCell* cell = meetingMemberTableview->cellAtRow(static_cast<int>(selectRow));
  if (cell == nullptr) return;
  cell->setBackgroundColor(QColor(46, 46, 46));
  cell->moreButton->hide();
  cell->microphoneButton->hide();
  cell->isMicrophoneButtonHover = false;
}

}  // namespace orbui
