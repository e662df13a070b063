#pragma once
// What the messages and contacts screens share: their log line, their
// colours, the "no row" marks, the unread badge and the presence texts.
//
//   chatLog(QStringLiteral("%1 showChatViewWithSelectRow:%2").arg(className()).arg(row));

#include <QColor>
#include <QString>

#include <cstdint>

class QLabel;
class QWidget;

namespace orbui {

// One line to the console and, with the same text, to the application log.
void chatLog(const QString& text);

namespace chatcolors {
inline QColor accentBlue() { return QColor(30, 148, 218); }    // also search matches
inline QColor separatorGrey() { return QColor(229, 229, 229); }
inline QColor bodyText() { return QColor(51, 51, 51); }
inline QColor offlineGrey() { return QColor(166, 166, 166); }
inline QColor onlineGreen() { return QColor(45, 149, 25); }
inline QColor selectedRow() { return QColor(215, 217, 218); }
inline QColor hoveredRow() { return QColor(229, 229, 229); }
// The background of the conversation list and of the contacts tab.
inline QColor listBackground() { return QColor(242, 244, 245); }
}  // namespace chatcolors

// A text label of the screens: named `name`, its font `pixelSize` pixels,
// its text in `colour`.
QLabel* newScreenTextLabel(QWidget* parent, const char* name, int pixelSize, const QColor& colour);

// A stored row index that stands for no row (the contact picker's is
// kNoPickerRow).
inline constexpr int64_t kNoRow = 999;
inline constexpr int64_t kNoPickerRow = 999999;

// The unread badge: hidden at 0 (empty text), the count below 100, "99+"
// from 100 on; its image "消息提示" or "消息提示99+".
QString unreadBadgeText(uint64_t count);
QString unreadBadgeImageName(uint64_t count);

// Presence: 2 and 5 "在线", 3 and 4 "会议中", 6 and above "离线" (0, 1 and
// negative states: "离线" too). A portrait of a state above 5 is drawn grey.
QString presenceText(int32_t state);
bool presenceIsOnline(int32_t state);
bool presenceIsInMeeting(int32_t state);
inline bool presenceDrawsGrey(int32_t state) { return state > 5; }

}  // namespace orbui
