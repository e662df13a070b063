/*
 * Supplies shared pieces for list and chat screens: log output, badge and presence texts, list
 * mouse and key handling, labels, portraits, opening a one-to-one chat and search controls. The
 * mouse and the key handler take the same ChatListMouse callbacks, so a key press ends in the same
 * selectRow, doubleClicked and rightDown calls as a click. Portraits take two routes: a label that
 * rounds its picture at each paint, and drawCircularPortrait, which keeps finished circles in a
 * list shared by its calls. That list has no lock, so the drawing must stay on one thread.
 */
#include "chat/chatui.h"

#include <algorithm>
#include <deque>

#include <QAbstractItemView>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QtMath>
#include <QPushButton>

#include "base/keyboardaccess.h"
#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "chat/chatlistcommon.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "orb/apirecords.h"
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
  // The limit of 100 must stay equal to the one in unreadBadgeText: at 99 the text is "99" on the
  // plain image, at 100 text and image switch to the "99+" form together.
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
  // The types are sorted out before the cast below, which is valid for mouse events alone; a
  // context menu event is not a QMouseEvent.
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      break;
    case QEvent::ContextMenu:
      // The right button's press already calls rightDown, so the context menu event is consumed
      // without a callback.
      return true;
    default:
      return false;
  }
  // A mouse event from here on.
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseMove:
      // The moved callback may be left empty; selectRow, rightDown and doubleClicked are called
      // untested and must be set. Returning false leaves the move to the table's own handling as
      // well.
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
        // A press on empty space selects nothing but is still consumed, so the view does not act
        // on it either.
        if (index.isValid()) on.selectRow(index.row());
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) return false;
      // The index is passed on unchecked: a double click beside the rows hands the callback an
      // invalid index.
      on.doubleClicked(table->indexAt(mouse->position().toPoint()));
      return true;
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// ---- labels

QLabel* newScreenTextLabel(QWidget* parent, const char* name, int pixelSize, const QColor& colour) {
  auto* label = makeTextLabel(parent);
  label->setObjectName(QString::fromUtf8(name));
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

void takeChatListKeys(QAbstractItemView* table, const ChatListMouse& on) {
  if (table == nullptr) return;
  // The key callbacks hold this guarded pointer, which turns null when the table is deleted, and
  // their own copy of the ChatListMouse callbacks.
  QPointer<QAbstractItemView> list(table);
  keyboardaccess::rowsByKeys(table, {[list, on](int row) {
                                       if (list == nullptr || list->model() == nullptr) return;
                                       // Selecting comes before the double click, in the order a
                                       // mouse would cause them.
                                       on.selectRow(row);
                                       on.doubleClicked(list->model()->index(row, 0));
                                     },
                                     [list, on](int row) {
                                       if (list == nullptr || list->model() == nullptr) return;
                                       // The row's centre stands in for the mouse position, in the
                                       // viewport coordinates that visualRect returns.
                                       on.rightDown(list->visualRect(list->model()->index(row, 0)).center());
                                     },
                                     {}});
}

// ---- portraits

QPixmap roundedPortraitPixmap(const QPixmap& source, int side, double radius) {
  if (source.isNull()) return source;
  // The aspect ratio is ignored, so a 100 x 50 picture at side 40 is stretched to 40 x 40.
  QPixmap scaled = source.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap round(side, side);
  round.fill(Qt::transparent);
  QPainter painter(&round);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
  painter.setClipPath(path);
  painter.drawPixmap(0, 0, scaled);
  return round;
}

namespace chatuiportrait_local {

// A label that draws its picture scaled to side x side, corners rounded.
class RoundedPortraitLabel : public QLabel {
 public:
  RoundedPortraitLabel(QWidget* parent, int side, double radius) : QLabel(parent), side_(side), radius_(radius) {}

 protected:
  // Takes the place of QLabel's own painting, so a text or frame set on the label would not show.
  // The rounding is redone from pixmap() at each paint, and a replaced picture needs no other
  // update.
  void paintEvent(QPaintEvent*) override {
    const QPixmap picture = pixmap();
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(rect(), roundedPortraitPixmap(picture, side_, radius_));
  }

 private:
  int side_;
  double radius_;
};

}  // namespace chatuiportrait_local

QLabel* newRoundedPortraitLabel(QWidget* parent, int side, double radius) {
  return new chatuiportrait_local::RoundedPortraitLabel(parent, side, radius);
}

namespace chatui_local {

// The picture scaled into the rectangle and cut to its inscribed circle,
// drawn on the painter as it stands (its own clip and transform apply).
void paintCircle(QPainter* painter, const QRect& rect, const QPixmap& portrait) {
  QPainterPath clip;
  clip.addRoundedRect(rect, rect.width() / 2.0, rect.height() / 2.0);
  painter->save();
  painter->setClipPath(clip);
  painter->drawPixmap(rect, portrait);
  painter->restore();
}

// The circles cut lately (the GUI thread's; the oldest goes first).
struct Circle {
  // The portrait's QPixmap::cacheKey, which changes when the pixmap is altered, so a changed
  // portrait no longer matches its old circle.
  qint64 picture;
  QSize size;
  qreal ratio;
  int hints;
  QPixmap cut;
};
constexpr size_t kCirclesKept = 64;

std::deque<Circle>& circles() {
  static std::deque<Circle> kept;
  return kept;
}

}  // namespace chatui_local

void drawCircularPortrait(QPainter* painter, const QRect& rect, const QPixmap& portrait) {
  if (portrait.isNull() || rect.isEmpty()) return;
  // Rows repaint their portraits on every change of the list: the circle
  // is scaled and cut once per picture, size, pixel ratio and render hints,
  // then copied. A painter that scales or turns draws it directly.
  if (painter->transform().type() > QTransform::TxTranslate || painter->device() == nullptr) {
    chatui_local::paintCircle(painter, rect, portrait);
    return;
  }
  using namespace chatui_local;
  const qreal ratio = painter->device()->devicePixelRatio();
  const int hints = int(painter->renderHints());
  std::deque<Circle>& kept = circles();
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const Circle& c) {
    return c.picture == portrait.cacheKey() && c.size == rect.size() && c.ratio == ratio && c.hints == hints;
  });
  QPixmap circle;
  if (found != kept.end()) {
    circle = found->cut;
  } else {
    // Rounded up so that fractional ratios lose no edge: 33 points at ratio 1.5 are 49.5 pixels,
    // stored as 50. Once the ratio is set on the pixmap, paintCircle can draw in points.
    circle = QPixmap(QSize(qCeil(rect.width() * ratio), qCeil(rect.height() * ratio)));
    circle.setDevicePixelRatio(ratio);
    circle.fill(Qt::transparent);
    QPainter cut(&circle);
    cut.setRenderHints(painter->renderHints());
    paintCircle(&cut, QRect(QPoint(0, 0), rect.size()), portrait);
    // Painting has to end before the pixmap is shared with the list and drawn on the caller's
    // painter.
    cut.end();
    // The front is the circle stored first. A hit does not move an entry back, so even a circle in
    // steady use is dropped in its turn and cut again.
    if (kept.size() >= kCirclesKept) kept.pop_front();
    kept.push_back(Circle{portrait.cacheKey(), rect.size(), ratio, hints, circle});
  }
  painter->drawPixmap(rect.topLeft(), circle);
}

// ---- opening a one-to-one chat

void openP2pChatWithContact(const std::shared_ptr<const orb::ContactData>& contact) {
  if (!contact) return;
  // The view is switched only if the master controller is registered; the chat and its history
  // entry are set up in either case.
  if (MasterViewController* master = OrbViewController::registeredInstance<MasterViewController>()) {
    master->showChatView();
  }
  OrbViewController::shareInstance<ChatViewController>()->initP2pChat(contact, true);
  orb::HistoryData history;
  history.strType = std::string("P2PChat");
  history.strPeerString = contact->jid;
  history.portrait = contact->portrait64;
  history.strName = contact->name;
  OrbViewController::shareInstance<HistoryViewController>()->updateHistoryWhenSendMessage(std::move(history));
}

// ---- the record screens' search

RecordSearchControls makeRecordSearchControls(QWidget* page) {
  // The page owns the three controls as their parent. The clear button and the "no result" label
  // start hidden; showing them, placing them and connecting them is left to the caller.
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
  made.noSearchResultLabel = makeTextLabel(QStringLiteral("无搜索结果"), page);
  made.noSearchResultLabel->setObjectName(QStringLiteral("noSearchResultLabel"));
  made.noSearchResultLabel->setAlignment(Qt::AlignCenter);
  made.noSearchResultLabel->hide();
  return made;
}

}  // namespace orbui
