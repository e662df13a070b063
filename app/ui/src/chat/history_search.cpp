// The conversation list's search box with its results panel, and the row
// menu with its operations. The menu's operations act on the conversation
// whose row was right-clicked, found again by its key when they run: the
// rows may move meanwhile.
#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QSize>

#include <algorithm>

#include "base/ndalertviewcontroller.h"
#include "base/ndcustomtextfield.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatui.h"
#include "chat/chatviewcontroller.h"
#include "chat/historysearchviewcontroller.h"
#include "chat/historytablecellview.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/chat/historymodel.h"

namespace orbui {

namespace historysearch_local {

std::string historyMenuPeerOf(const orb::HistoryDetailData& row) {
  return row.historyData ? row.historyData->strPeerString.value_or("") : std::string();
}

void showHistoryAlert(const QString& title, std::function<void()> confirmed) {
  auto* alert = OrbViewController::shareInstance<NDAlertViewController>();
  alert->showInView(OrbViewController::shareInstance<MasterViewController>(), true);
  alert->initWithAlertTitleString(title, QStringLiteral("确定"), QStringLiteral("取消"), std::move(confirmed));
}

}  // namespace historysearch_local

// ---- the search box

void HistoryViewController::searchTextDidBeginEditing() {
  if (searchEditing_) return;
  searchEditing_ = true;
  historyModel_->setIsSearch(true);
}

void HistoryViewController::searchTextDidChange() {
  if (applyingSearchText_) return;
  QString text = searchTextField->text();
  int caret = searchTextField->cursorPosition();
  const QString clip = NDCustomTextField::clipboardText();
  const bool paste = !clip.isEmpty() && NDCustomTextField::isPaste(text, caret, clip);
  bool rewritten = false;
  if (paste) {
    QString pasted = NDCustomTextField::containsEmoji(clip) ? NDCustomTextField::filterEmoji(clip) : clip;
    const int total = int(text.size() - clip.size() + pasted.size());
    if (total > kSearchMaxLength) {
      const int keep = int(pasted.size()) - (total - kSearchMaxLength);
      pasted = keep > 0 ? pasted.left(keep) : QString();
    }
    if (pasted != clip) {
      text = text.left(caret - clip.size()) + pasted + text.mid(caret);
      caret = int(caret - clip.size() + pasted.size());
      rewritten = true;
    }
  } else {
    if (NDCustomTextField::containsEmoji(text)) {
      const QString filtered = NDCustomTextField::filterEmoji(text);
      caret = std::max(0, caret - int(text.size() - filtered.size()));
      text = filtered;
      rewritten = true;
    }
    if (text.size() > kSearchMaxLength) {
      const int excess = int(text.size()) - kSearchMaxLength;
      if (caret > excess) {
        // What was typed just before the caret goes again.
        text.remove(caret - excess, excess);
        caret -= excess;
      } else {
        // Nothing to cut before the caret: the box keeps its last text and
        // the caret goes back where it was before the edit.
        caret = std::clamp(caret - excess, 0, int(lastSearchText_.size()));
        text = lastSearchText_;
      }
      rewritten = true;
    }
  }
  if (rewritten) {
    applyingSearchText_ = true;
    searchTextField->setText(text);
    searchTextField->setCursorPosition(std::clamp(caret, 0, int(text.size())));
    applyingSearchText_ = false;
  }
  lastSearchText_ = text;
  if (text.isEmpty()) {
    removeSearchView();
    clearSearchButton->hide();
  } else {
    clearSearchButton->show();
  }
}

void HistoryViewController::searchReturnPressed() {
  const QString text = searchTextField->text();
  if (text.isEmpty()) return;
  historyModel_->setIsSearch(true);
  historyModel_->globalSearchByString(text.toStdString());
}

void HistoryViewController::clearSearchButtonClicked() {
  chatLog(QStringLiteral("%1 clearSearchButtonClicked").arg(className()));
  resetSearchText();
  removeSearchView();
}

void HistoryViewController::resetSearchText() {
  applyingSearchText_ = true;
  searchTextField->setText(QString());
  applyingSearchText_ = false;
  lastSearchText_.clear();
  searchEditing_ = false;
  historyModel_->setIsSearch(false);
  clearSearchButton->hide();
}

void HistoryViewController::clearSearchView() {
  if (searchTextField == nullptr) return;
  if (historyModel_->isSearch() || searchEditing_) resetSearchText();
  removeSearchView();
}

HistorySearchViewController* HistoryViewController::searchViewController() const {
  return static_cast<HistorySearchViewController*>(searchViewController_.data());
}

void HistoryViewController::showSearchView() {
  if (!searchViewController_) searchViewController_ = OrbViewController::shareInstance<HistorySearchViewController>();
  HistorySearchViewController* panel = searchViewController();
  std::vector<orb::GlobalSearchDataPtr> contacts;
  std::vector<orb::GlobalSearchDataPtr> rooms;
  const uint64_t groups = historyModel_->getGlobalSearchGroupArrayCount();
  for (uint64_t i = 0; i < groups; ++i) {
    const orb::OptText title = historyModel_->getGlobalSearchGroupArrayTitleBySectionIndex(i);
    if (!title) continue;
    if (*title == "联系人") contacts = historyModel_->globalSearchSectionsArrayBySectionIndex(i);
    if (*title == "讨论组") rooms = historyModel_->globalSearchSectionsArrayBySectionIndex(i);
  }
  panel->setSearchString(searchTextField->text());
  const QSize size = panel->setSearchDataWithContactsArray(std::move(contacts), std::move(rooms));
  if (panel->parentWidget() == nullptr) {
    // 84 from the main view's left edge, its top 70 below the main view's top.
    QWidget* master = OrbViewController::shareInstance<MasterViewController>();
    panel->setParent(master);
    panel->setGeometry(84, 70, size.width(), size.height());
    panel->show();
    panel->raise();
  }
}

void HistoryViewController::removeSearchView() {
  if (searchViewController_ && searchViewController_->parentWidget() != nullptr) {
    searchViewController_->clearViewController();
  }
}

// ---- the row menu

std::optional<uint64_t> HistoryViewController::rowOfPeer(const std::string& peer) const {
  if (peer.empty()) return std::nullopt;
  const std::vector<orb::HistoryDetailData> rows = historyModel_->selectedHistoryArray();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (historysearch_local::historyMenuPeerOf(rows[i]) == peer) return uint64_t(i);
  }
  return std::nullopt;
}

void HistoryViewController::rightMouseDownAtViewportPoint(const QPoint& point, const QPoint& globalPoint) {
  const QModelIndex index = historyTableView->indexAt(point);
  if (!index.isValid()) return;
  const int64_t r = index.row();
  const orb::HistoryDetailData* row = listModel_->rowAt(r);
  if (row == nullptr || !row->historyData) return;
  listModel_->setRowBordered(r, true);
  rightSelectTableRow_ = r;
  rightSelectPeerString_ = historysearch_local::historyMenuPeerOf(*row);

  historyMenu_->clear();
  historyMenu_->setTitle(QString());
  QAction* remove = historyMenu_->addAction(QStringLiteral("移除"), this, [this] { removeHandleHistory(); });
  remove->setObjectName(QStringLiteral("removeHandleHistory"));
  QAction* clear = historyMenu_->addAction(QStringLiteral("清空聊天记录"), this, [this] { clearHandleHistory(); });
  clear->setObjectName(QStringLiteral("clearHandleHistory"));
  if (row->historyData->strType.value_or("") == "IsPersistent") {
    std::shared_ptr<orb::ChatroomsModel> rooms =
        OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
    std::shared_ptr<const orb::ChatroomData> room =
        rooms ? rooms->selectChatroomByRoomId(rightSelectPeerString_) : nullptr;
    if (room) {
      selectChatroomData_ = room;
      if (room->isCreator) {
        historyMenu_->addAction(QStringLiteral("解散群组"), this, [this] { destoryChatroomsHandleHistory(); })
            ->setObjectName(QStringLiteral("destoryChatroomsHandleHistory"));
      } else {
        historyMenu_->addAction(QStringLiteral("退出群组"), this, [this] { quitChatroomHandleHistory(); })
            ->setObjectName(QStringLiteral("quitChatroomHandleHistory"));
      }
    }
  }
  // When the menu closes the row loses its frame.
  QPointer<HistoryListModel> model(listModel_);
  disconnect(menuHideConnection_);
  menuHideConnection_ = connect(historyMenu_, &QMenu::aboutToHide, this, [model] {
    if (!model) return;
    for (int64_t i = 0; i < model->count(); ++i) model->setRowBordered(i, false);
  });
  historyMenu_->popup(globalPoint);
}

void HistoryViewController::removeHandleHistory() {
  chatLog(QStringLiteral("%1 removeHandleHistory").arg(className()));
  const std::optional<uint64_t> found = rowOfPeer(rightSelectPeerString_);
  if (found) {
    const int64_t row = int64_t(*found);
    const int64_t count = int64_t(historyModel_->historyCount());
    if (row < leftSelectTableRow_) {
      leftSelectTableRow_ -= 1;
      dragSelectTableRow_ = leftSelectTableRow_;
    } else if (row == leftSelectTableRow_) {
      // The conversation below opens and takes this row's index once the
      // row is gone; without one the chat view closes.
      showChatViewWithSelectRow(uint64_t(row + 1));
      if (row + 1 >= count) {
        leftSelectTableRow_ = -1;
        dragSelectTableRow_ = -1;
      }
    }
    historyModel_->removeHistoryDataWithArrayIndex(uint64_t(row));
  }
  rightSelectTableRow_ = -1;
}

void HistoryViewController::clearHandleHistory() {
  chatLog(QStringLiteral("%1 clearHandleHistory").arg(className()));
  QPointer<HistoryViewController> self(this);
  const std::string peer = rightSelectPeerString_;
  historysearch_local::showHistoryAlert(QStringLiteral("是否清空当前聊天记录"), [self, peer] {
    if (!self) return;
    const std::optional<uint64_t> found = self->rowOfPeer(peer);
    if (found) {
      std::optional<orb::HistoryDetailData> row = self->historyModel_->historyAtIndex(*found);
      std::shared_ptr<orb::ChatModel> chat = OrbViewController::shareInstance<ChatViewController>()->chatModel();
      if (chat) chat->deleteAllChatMessageWithChatId(peer);
      if (row && row->historyData) {
        orb::HistoryData data = *row->historyData;
        data.strMsg = std::string();
        self->historyModel_->updateHistoryListWhenClearChat(std::move(data));
      }
    }
    self->rightSelectTableRow_ = -1;
  });
}

void HistoryViewController::destoryChatroomsHandleHistory() {
  if (!selectChatroomData_ || !selectChatroomData_->isCreator) return;
  chatLog(QStringLiteral("%1 destoryChatroomsHandleHistory").arg(className()));
  confirmChatroomAction(QStringLiteral("解散群组后，所有群成员都会被移出群组"),
                        &orb::ChatroomsModel::destroyChatroomWithChatroomData);
}

void HistoryViewController::quitChatroomHandleHistory() {
  if (!selectChatroomData_) return;
  chatLog(QStringLiteral("%1 quitChatroomHandleHistory").arg(className()));
  confirmChatroomAction(QStringLiteral("退出后将不会再接收此群组消息"), &orb::ChatroomsModel::quitChatroomWithChatroomData);
}

void HistoryViewController::confirmChatroomAction(const QString& warning, ChatroomAction action) {
  QPointer<HistoryViewController> self(this);
  std::shared_ptr<const orb::ChatroomData> room = selectChatroomData_;
  historysearch_local::showHistoryAlert(warning, [self, room, action] {
    std::shared_ptr<orb::ChatroomsModel> rooms =
        OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel();
    if (rooms) ((*rooms).*action)(*room);
    if (!self) return;
    self->selectChatroomData_ = nullptr;
    self->rightSelectTableRow_ = -1;
  });
}

}  // namespace orbui
