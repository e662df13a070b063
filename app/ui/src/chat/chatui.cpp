#include "chat/chatui.h"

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

}  // namespace orbui
