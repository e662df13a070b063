#include "chat/chatui.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "base/ndcustomtextfield.h"
#include "chat/chatlistcommon.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

void chatLog(const QString& text) {
  const std::string line = text.toStdString();
  orb::ConsoleLog(line);
  orb::OrbModel::saveLog(line);
}

QString unreadBadgeText(uint64_t count) {
  if (count == 0) return QString();
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

QString unreadBadgeImageName(uint64_t count) {
  return count >= 100 ? QStringLiteral("消息提示99+") : QStringLiteral("消息提示");
}

bool presenceIsOnline(int32_t state) { return state == 2 || state == 5; }
bool presenceIsInMeeting(int32_t state) { return state == 3 || state == 4; }

QString presenceText(int32_t state) {
  if (presenceIsOnline(state)) return QStringLiteral("在线");
  if (presenceIsInMeeting(state)) return QStringLiteral("会议中");
  return QStringLiteral("离线");
}

// ---- the rows' mouse

bool handleChatListMouse(QAbstractItemView* table, QEvent* event, const ChatListMouse& on) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseMove:
      if (on.moved) on.moved(mouse->position().toPoint());
      return false;
    case QEvent::MouseButtonPress: {
      const QPoint pos = mouse->position().toPoint();
      if (mouse->button() == Qt::RightButton) {
        on.rightDown(pos);
        return true;
      }
      if (mouse->button() == Qt::LeftButton) {
        const QModelIndex index = table->indexAt(pos);
        if (index.isValid()) on.selectRow(index.row());
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) return false;
      on.doubleClicked(table->indexAt(mouse->position().toPoint()));
      return true;
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// ---- the record screens' search

RecordSearchControls makeRecordSearchControls(QWidget* page) {
  RecordSearchControls made;
  made.searchTextField = new NDCustomTextField(page);
  made.searchTextField->setObjectName(QStringLiteral("searchTextField"));
  made.searchTextField->setPlaceholderText(QStringLiteral("搜索"));
  made.clearSearchButton = new QPushButton(page);
  made.clearSearchButton->setObjectName(QStringLiteral("clearSearchButton"));
  made.clearSearchButton->setFlat(true);
  made.clearSearchButton->setText(QStringLiteral("×"));
  made.clearSearchButton->setToolTip(QStringLiteral("清除"));
  made.clearSearchButton->hide();
  made.noSearchResultLabel = new QLabel(QStringLiteral("无搜索结果"), page);
  made.noSearchResultLabel->setObjectName(QStringLiteral("noSearchResultLabel"));
  made.noSearchResultLabel->setAlignment(Qt::AlignCenter);
  made.noSearchResultLabel->hide();
  return made;
}

}  // namespace orbui
