// The picker's right pane (the counter, the selected list and its delete
// buttons) and the pointer tracking over the picker.

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <memory>
#include <string>

#include "base/ndcontrols.h"
#include "chat/chatui.h"
#include "contacts/organizationtablecellview.h"
#include "contacts/selectcontactviewcontroller.h"
#include "contacts/selectedcontacttablecellview.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace selectcontactselected_local {

// Missing, empty or undecodable bytes all give a null QImage, so callers need only isNull() to
// choose a default portrait.
QImage portraitImage(const orb::OptBytes& bytes) {
  QImage image;
  if (bytes && !bytes->empty()) image.loadFromData(bytes->data(), static_cast<int>(bytes->size()));
  return image;
}

// Online: the portrait or the online default; offline (above 5): a grey
// copy or the offline default.
QPixmap presencePortrait(const QImage& portrait, bool offline) {
  // The null test comes before the grey conversion, so getGrayImage only ever gets a decoded
  // image.
  if (offline) {
    return portrait.isNull() ? SelectContactViewController::getImageByImageNamed(QStringLiteral("默认头像20-离线"))
                             : QPixmap::fromImage(NDImageUtil::getGrayImage(portrait));
  }
  return portrait.isNull() ? SelectContactViewController::getImageByImageNamed(QStringLiteral("默认头像20-在线"))
                           : QPixmap::fromImage(portrait);
}

// A name that is absent or stored as an empty string falls back to the e164, which may be empty
// too. An entry without contactData gives an empty label.
QString entryName(const orb::SelectedContactData& entry) {
  if (!entry.contactData) return QString();
  const QString name = QString::fromStdString(entry.contactData->name.value_or(std::string()));
  return name.isEmpty() ? QString::fromStdString(entry.contactData->e164.value_or(std::string())) : name;
}

// A row's cell of a table (the index widget of column 0), or nullptr.
QWidget* rowCell(QAbstractItemView* table, int64_t row) {
  // The sign is tested before the row is narrowed to int for the model. A null result can also
  // mean that the row exists but no widget has been set on it yet.
  if (table == nullptr || table->model() == nullptr || row < 0) return nullptr;
  const QModelIndex index = table->model()->index(static_cast<int>(row), 0);
  return index.isValid() ? table->indexWidget(index) : nullptr;
}

// qobject_cast accepts nullptr, so the result of rowCell can be passed straight in; a missing cell
// or one of another class is left alone.
void setCellBackground(QWidget* cell, const QColor& color) {
  if (auto* selected = qobject_cast<SelectContactTableCellView*>(cell)) selected->setBackgroundColor(color);
}

}  // namespace selectcontactselected_local

// ---- the selected list's rows

int SelectContactViewController::numberOfSelectedRows() const {
  return shown_ ? static_cast<int>(shown_->selectedContactArray.size()) : 0;
}

std::shared_ptr<orb::SelectedContactData> SelectContactViewController::selectedEntryAtRow(int64_t row) const {
  // Negative rows are turned away before the casts to unsigned. A null result means either a row
  // out of range or an empty slot in the array, and callers treat both the same way.
  if (!shown_ || row < 0 || static_cast<uint64_t>(row) >= shown_->selectedContactArray.size()) return nullptr;
  return shown_->selectedContactArray[static_cast<size_t>(row)];
}

// Matches on niid first, taking the directory user's when the contact has none, and then on e164.
// An empty login value never counts as a match; otherwise an entry without a niid would equal a
// login without one and pass for the user's own.
bool SelectContactViewController::isOwnEntry(const orb::SelectedContactData& entry) const {
  std::string niid = entry.contactData ? entry.contactData->niid.value_or(std::string()) : std::string();
  if (niid.empty() && entry.organizationUserData) niid = entry.organizationUserData->niid.value_or(std::string());
  const std::string ownNiid = orb::OrbModel::getLoginUserNiid();
  if (!ownNiid.empty() && niid == ownNiid) return true;
  const std::string e164 = entry.contactData ? entry.contactData->e164.value_or(std::string()) : std::string();
  const std::string ownE164 = orb::OrbModel::getLoginUserE164();
  return !ownE164.empty() && e164 == ownE164;
}

void SelectContactViewController::reloadSelectedContactTable() {
  using namespace selectcontactselected_local;
  if (selectedTableModel_ == nullptr) return;
  // The model is reloaded before the loop because the cells are attached through indexes taken
  // from it.
  selectedTableModel_->reload();
  // The click handler is stored in a cell and may run after the controller is gone; the QPointer
  // then reads as null and the click is ignored.
  QPointer<SelectContactViewController> self(this);
  for (int row = 0; row < numberOfSelectedRows(); ++row) {
    auto* cell = new SelectContactTableCellView();
    const auto entry = selectedEntryAtRow(row);
    if (entry) {
      cell->nameLabel->setText(QStringLiteral("%1").arg(entryName(*entry)));
      // The tag is the row at the time of this rebuild. It stays correct because every rebuild
      // makes new cells with new tags, and the handler looks the entry up again by that row.
      cell->setDeleteButtonTag(row);
      // Hidden until setTableCellViewState marks the row under the pointer.
      cell->deleteButton->hide();
      cell->setDeleteSelectedButtonAction([self](int64_t tag) {
        if (self) self->deleteSelectedContactButtonClicked(tag);
      });
      const auto& user = entry->organizationUserData;
      if (isOwnEntry(*entry)) {
        // The user's own portrait is never greyed.
        QImage portrait = entry->contactData ? portraitImage(entry->contactData->portrait64) : QImage();
        if (portrait.isNull() && user) portrait = portraitImage(directoryUserPortrait64(*user));
        cell->portraitImageView->setPixmap(portrait.isNull()
                                               ? getImageByImageNamed(QStringLiteral("默认头像20-在线"))
                                               : QPixmap::fromImage(portrait));
      } else if (user) {
        // The directory user's state decides here, not the contact's: state 5 still shows the
        // portrait in colour, state 6 shows the grey copy.
        cell->portraitImageView->setPixmap(presencePortrait(portraitImage(directoryUserPortrait64(*user)), directoryUserShownState(*user) > 5));
      } else {
        // An entry of a contact only: its own presence and portrait.
        const bool offline = entry->contactData && entry->contactData->state.value_or(0) > 5;
        cell->portraitImageView->setPixmap(presencePortrait(
            entry->contactData ? portraitImage(entry->contactData->portrait64) : QImage(), offline));
      }
    }
    // The view takes ownership of the cell. A null entry still gets its blank cell, so rows and
    // array positions stay in step.
    selectedContactTableView->setIndexWidget(selectedTableModel_->index(row), cell);
  }
}

// ---- the right pane

void SelectContactViewController::updateSelectedContactView(bool rowsChanged, bool limitReached) {
  loadViewIfNeeded();
  // A non-zero count implies that shown_ is set, which the confirm rule below relies on when it
  // reads the first entry.
  const size_t count = shown_ ? shown_->selectedContactArray.size() : 0;
  const uint64_t limit = shown_ ? shown_->maxSelectContactCount : orb::SelectContactModel::kMaxSelectContactCount;
  const int32_t modelType = shown_ ? shown_->selectContactType : 0;
  // 1-3: the list, its counter and rows.
  selectedScrollView->setVisible(count != 0);
  selectedNumberLabel->setText(QStringLiteral("已选择（%1/%2）").arg(count).arg(limit));
  reloadSelectedContactTable();
  // 4. The row under the pointer is marked again.
  if (selectedContactTableCellRow != kNoPickerRowMark && selectedContactTableCellRow >= static_cast<int64_t>(count)) {
    // Rows may have gone since the mark was set. With 4 entries left, a mark on row 4 is past the
    // end and is dropped, while one on row 3 is kept.
    selectedContactTableCellRow = kNoPickerRowMark;
  }
  // The reload replaced the cells, and their highlight with them, so the last pointer position is
  // replayed to mark the new cell without waiting for a move. This has to follow the reload.
  if (hasMouseEvent) mouseMoved(mouseEventPosition);
  // 5. Confirm.
  bool enabled = false;
  // A non-zero orgSelectedCount enables confirm by itself, even when the selected list is empty or
  // holds only the user's own entry.
  if (orgSelectedCount != 0) {
    enabled = true;
  } else if (modelType == 0 || modelType == 1 || modelType == 7) {
    // Not with the user's own entry alone (nor with nothing).
    enabled = count > 1 || (count == 1 && shown_->selectedContactArray.front() &&
                            !isOwnEntry(*shown_->selectedContactArray.front()));
  } else {
    enabled = count != 0;
  }
  leftConfirmButton->setEnabled(enabled);
  // 6. The directory's rows.
  if (rowsChanged) updateOrganizationTableView();
  // 7. The limit.
  if (limitReached) showMessageViewWithString(limitReachedMessage(modelType));
}

void SelectContactViewController::deleteSelectedContactButtonClicked(int64_t tag) {
  chatLog(QStringLiteral("%1 deleteSelectedContactButtonClicked:%2").arg(className()).arg(tag));
  // Looking the row up again also rejects a tag that no longer fits the list.
  const auto entry = selectedEntryAtRow(tag);
  if (!entry) return;
  // The user's own entry stays.
  if (isOwnEntry(*entry)) return;
  // Only the model is asked to delete; the array and the cells are not touched here.
  model_->deleteSelectedContactByIndex(static_cast<uint64_t>(tag), isSearch);
}

// ---- marking rows

void SelectContactViewController::setTableCellViewState(QAbstractItemView* table, bool selectState, uint64_t row) {
  using namespace selectcontactselected_local;
  if (table == nullptr) return;
  if (table == selectedContactTableView) {
    if (!shown_) return;
    // The bound is checked before the array is indexed below, since the row may come from an older
    // mark.
    if (row >= shown_->selectedContactArray.size()) return;
    QWidget* cell = rowCell(table, static_cast<int64_t>(row));
    auto* selected = qobject_cast<SelectContactTableCellView*>(cell);
    const auto& entry = shown_->selectedContactArray[row];
    // The user's own row gets the hover colour but never a delete button, matching the refusal in
    // deleteSelectedContactButtonClicked.
    if (selected != nullptr && entry && !isOwnEntry(*entry)) selected->deleteButton->setVisible(selectState);
    setCellBackground(cell, selectState ? chatcolors::hoveredRow() : QColor(Qt::white));
    return;
  }
  // The search rows the pane shows (it checks the row against them).
  if (table == selectOrganizationTableView) setSearchRowMarked(static_cast<int64_t>(row), selectState);
}

void SelectContactViewController::unmarkRow(QAbstractItemView* table, int64_t row) {
  // Without this test a negative mark would turn into a huge unsigned row in the cast below. The
  // stored mark itself is not changed here.
  if (row == kNoPickerRowMark || row < 0) return;
  setTableCellViewState(table, false, static_cast<uint64_t>(row));
}

// ---- pointer tracking

void SelectContactViewController::mouseMoved(const QPoint& pos) {
  loadViewIfNeeded();
  // Kept in this widget's coordinates so that updateSelectedContactView can replay it after a
  // rebuild.
  mouseEventPosition = pos;
  hasMouseEvent = true;
  // The close button.
  if (closeViewButton != nullptr) {
    // A widget's geometry() is relative to its parent, so the point is moved into the title view
    // before the comparison.
    const QPoint inTitle = titleView->mapFrom(this, pos);
    const bool over = titleView->isVisible() && closeViewButton->geometry().contains(inTitle);
    // Per pointer move: the image changes only when the pointer crosses the button.
    setCloseButtonImage(over ? QStringLiteral("弹框面板-关闭-hover") : QStringLiteral("弹框面板-关闭"));
  }
  // The selected list.
  const QRect listFrame(selectedScrollView->mapTo(this, QPoint(0, 0)), selectedScrollView->size());
  // The list is hidden when nothing is selected, and its old frame must not catch the pointer
  // then.
  if (selectedScrollView->isVisible() && listFrame.contains(pos)) {
    // indexAt expects viewport coordinates, which also take account of scrolling.
    const QPoint inTable = selectedContactTableView->viewport()->mapFrom(this, pos);
    const QModelIndex index = selectedContactTableView->indexAt(inTable);
    if (!index.isValid()) {
      // The pointer is inside the list but below its last row or between rows, so no row stays
      // marked.
      unmarkRow(selectedContactTableView, selectedContactTableCellRow);
      selectedContactTableCellRow = kNoPickerRowMark;
    } else {
      const int64_t row = index.row();
      if (selectedContactTableCellRow != kNoPickerRowMark && selectedContactTableCellRow != row) {
        unmarkRow(selectedContactTableView, selectedContactTableCellRow);
      }
      // Marked on every move, even when the row is unchanged: after a rebuild the same row number
      // belongs to a new, unmarked cell.
      setTableCellViewState(selectedContactTableView, true, static_cast<uint64_t>(row));
      selectedContactTableCellRow = row;
    }
  } else {
    unmarkRow(selectedContactTableView, selectedContactTableCellRow);
    selectedContactTableCellRow = kNoPickerRowMark;
  }
  // The search results.
  if (isSearch && selectOrganizationTableView != nullptr) {
    const int64_t row = organizationTableRowAtPoint(pos);
    if (row < 0) {
      unmarkRow(selectOrganizationTableView, selectedSearchTableCellRow);
      selectedSearchTableCellRow = kNoPickerRowMark;
    } else if (row != selectedSearchTableCellRow) {
      // Runs only when the row changes. Going from row 2 to row 5 unmarks 2, marks 5 and stores 5;
      // with no earlier mark, unmarkRow does nothing.
      unmarkRow(selectOrganizationTableView, selectedSearchTableCellRow);
      setTableCellViewState(selectOrganizationTableView, true, static_cast<uint64_t>(row));
      selectedSearchTableCellRow = row;
    }
  }
}

void SelectContactViewController::mouseExited() {
  chatLog(QStringLiteral("mouseExited"));
  unmarkRow(selectedContactTableView, selectedContactTableCellRow);
  unmarkRow(selectOrganizationTableView, selectedSearchTableCellRow);
}

void SelectContactViewController::setPointerTracking(bool on) {
  // Repeated calls with the same value are ignored, so installing and removing the filter stay
  // paired.
  if (on == pointerTracking_ || qApp == nullptr) return;
  pointerTracking_ = on;
  if (on) {
    // The filter sits on the application because child widgets receive the moves over themselves,
    // and a filter on this widget alone would not see them.
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

// Sees events for every object in the application, so the type, the tracking flag and
// isWidgetType() are tested before the cast to QWidget.
bool SelectContactViewController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseMove || type == QEvent::Leave) && pointerTracking_ && watched != nullptr &&
      watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::MouseMove && (widget == this || isAncestorOf(widget))) {
      const auto* move = static_cast<QMouseEvent*>(event);
      // The event's own position is relative to whichever child received it; going through global
      // coordinates gives mouseMoved one common frame.
      mouseMoved(mapFromGlobal(move->globalPosition().toPoint()));
    } else if (type == QEvent::Leave && widget == this) {
      // A Leave from a child is ignored, as the pointer may still be over another part of the
      // picker.
      mouseExited();
    }
  }
  // Events are only observed here; whether one is consumed is left to the base class.
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
