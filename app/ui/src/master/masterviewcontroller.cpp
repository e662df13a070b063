/*
 * Builds the main window's page and runs it: a menu, a list column, a detail column and a home
 * page lying over both columns. A tab click goes through updateMasterViewByHomepageButtonClicked,
 * which picks the hosted pages to show, while the click's own handler shows or hides the home
 * page. Hosted pages are shared instances given a new parent here, and a form laid over the page
 * counts as up while it has a parent. Visibility is read with isHidden, the widget's own flag, so
 * the answers hold while the window itself is hidden. initMasterView creates the widgets that the
 * other steps use, so it comes first.
 */
#include "master/masterviewcontroller.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/keyboardaccess.h"
#include "base/cardshadow.h"
#include "base/hoverbutton.h"
#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "login/loginviewcontroller.h"
#include "login/loginwindowcontroller.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "master/masterstandins.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/devicecalls.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meeting/rtcdevices.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "settings/loginsettingwindowcontroller.h"
#include "video/staticpicture.h"

namespace orbui {

namespace mastervc {

// The regions of the page (device-independent pixels, top-left origin).
constexpr int kMenuWidth = 70;
// With the menu's 70 the detail column starts at x 350.
constexpr int kMiddleWidth = 280;
// Height of the connection banner while it shows; at 0 the columns begin at the top edge.
constexpr int kBannerHeight = 32;
// The personal-information card: its shadow's blur and its corners.
constexpr int kPersonalInfoShadowBlur = 10;
constexpr int kPersonalInfoCornerRadius = 2;

const QColor kAccent(30, 148, 218);
const QColor kMenuGrey(46, 46, 46);
const QColor kListGrey(242, 244, 245);

// Holds the replaceable clock in a function-local static, created at first use. An empty function
// stands for the system clock, so setting an empty one restores it. The labels and the first timer
// interval both read it through currentDateTime and so agree with each other.
std::function<QDateTime()>& dateTimeSource() {
  static std::function<QDateTime()> source;
  return source;
}

QDateTime currentDateTime() {
  const auto& source = dateTimeSource();
  return source ? source() : QDateTime::currentDateTime();
}

void log(const std::string& text) { orb::ConsoleLog(text); }

// The palette's Window colour is painted only because auto fill is on. Plain child widgets inherit
// the palette but stay transparent until they turn auto fill on themselves.
void fill(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
}

// The button's named image: a home tile drawn here, else the picture of the
// named images' table (the side bar's); the name kept as its property.
void setImageName(QPushButton* b, const char* name) {
  const QString text = QString::fromUtf8(name);
  // A name outside the six tile names gives a null pixmap, and that is what sends the side bar's
  // names on to the table.
  const QPixmap tile = MasterViewController::homeTileImage(text);
  if (tile.isNull()) {
    setNamedImage(b, text);
    return;
  }
  b->setProperty("imageName", text);
  b->setIcon(QIcon(tile));
}

// The side bar's buttons: the picture above the title, both centred (a
// push button sets them side by side, wider than the bar's 54 points).
class PictureAboveTitle : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Takes over the button's whole paint event. The bevel is drawn through the button's own style,
  // so the highlight from its style sheet still appears, and the picture and title follow on top.
  // Returning true stops the normal painting; a button without an icon returns false and paints
  // itself as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* b = qobject_cast<QPushButton*>(watched);
    if (b == nullptr || event->type() != QEvent::Paint || b->icon().isNull()) return false;
    QStylePainter p(b);
    QStyleOptionButton option;
    option.initFrom(b);
    option.features = QStyleOptionButton::Flat;
    if (b->isDown()) option.state |= QStyle::State_Sunken;
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    const QPixmap picture = b->icon().pixmap(b->iconSize());
    const QFontMetrics metrics(b->font());
    const int gap = 2;
    // Picture, gap and text line are centred as one block: in a button 48 high, a picture of 20
    // and a line of 16 give (48 - 20 - 2 - 16) / 2 = 5. The max keeps a block taller than the
    // button from starting above its edge.
    const int top = std::max(0, (b->height() - picture.height() - gap - metrics.height()) / 2);
    p.drawPixmap((b->width() - picture.width()) / 2, top, picture);
    p.setPen(b->palette().color(QPalette::ButtonText));
    p.drawText(QRect(0, top + picture.height() + gap, b->width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
               b->text());
    return true;
  }
};

// The home page's three tiles, drawn in code: a rounded accent tile with a
// white glyph, lighter under the pointer ("主界面-<action>-normal" and
// "-hover").
const char* const kHomeTileActions[] = {"发起会议", "加入会议", "预约会议"};

// The kind is the index in kHomeTileActions; a value other than 0 or 1 gets the calendar. The plus
// is worked out from the tile's size, running from 26 to 96 - 26 = 70, but the other two glyphs
// use fixed coordinates and would need new numbers for another size.
QPixmap homeTile(int kind, bool hover) {
  const int s = 96;
  QPixmap pm(s, s);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(hover ? kAccent.lighter(118) : kAccent);
  p.drawRoundedRect(QRectF(0, 0, s, s), 24, 24);
  QPen pen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (kind) {
    case 0:  // create: a plus
      p.drawLine(QPointF(s / 2.0, 26), QPointF(s / 2.0, s - 26));
      p.drawLine(QPointF(26, s / 2.0), QPointF(s - 26, s / 2.0));
      break;
    case 1:  // join: an arrow into a door
      p.drawRect(QRectF(46, 24, 26, 48));
      p.drawLine(QPointF(20, s / 2.0), QPointF(56, s / 2.0));
      p.drawLine(QPointF(44, 36), QPointF(56, s / 2.0));
      p.drawLine(QPointF(44, 60), QPointF(56, s / 2.0));
      break;
    default:  // book: a calendar
      p.drawRoundedRect(QRectF(24, 28, 48, 42), 4, 4);
      p.drawLine(QPointF(24, 42), QPointF(72, 42));
      p.drawLine(QPointF(36, 20), QPointF(36, 32));
      p.drawLine(QPointF(60, 20), QPointF(60, 32));
      break;
  }
  return pm;
}

QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& title = {}) {
  auto* b = new QPushButton(title, parent);
  b->setObjectName(QString::fromUtf8(objectName));
  // The keyboard reaches it (Tab); a click leaves the focus where it is.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QString& text = {}) {
  auto* l = makeTextLabel(text, parent);
  l->setObjectName(QString::fromUtf8(objectName));
  return l;
}

QWidget* makeView(QWidget* parent, const char* objectName) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromUtf8(objectName));
  return w;
}

// Tab buttons: title, the images of the current and the other state.
struct TabImages {
  const char* down;
  const char* normal;
};
constexpr TabImages kHomeImages{"主界面-首页-down", "主界面-首页-normal"};
constexpr TabImages kMeetingImages{"主界面-会议-down", "主界面-会议-normal"};
constexpr TabImages kHistoryImages{"主界面-消息-down", "主界面-消息-normal"};
constexpr TabImages kContactsImages{"主界面-通讯录-down", "主界面-通讯录-normal"};

// Starts with Sunday because QDate counts Monday as 1 and Sunday as 7, and the lookup takes that
// modulo 7: Sunday gives 0, Saturday 6.
const char* const kWeekdays[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};

// A page counts as up while it has a parent, visible or not. Hiding such a page is therefore not
// enough to free the tabs; it has to lose its parent too. A null page is not up.
bool onScreen(const QWidget* w) { return w && w->parentWidget() != nullptr; }

// Centres a window on the primary screen, shows it and makes it key and
// front.
void centreAndShow(OrbMacWindowController* w) {
  // Loaded first, so that the position is worked out from the finished window's frame. Without a
  // primary screen the window is shown where it stands.
  w->loadWindowIfNeeded();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
  }
  w->showWindow();
}

// A local mouse-down monitor: an application event filter that passes
// every event on and reports left and right presses (global position).
class MasterClickMonitor : public QObject {
 public:
  // The filter sits on the application, not on one widget, so presses in its other windows are
  // reported too. The parent owns the monitor, and dropClickMonitor can end it earlier.
  MasterClickMonitor(QObject* parent, std::function<void(const QPoint&)> onClick)
      : QObject(parent), onClick_(std::move(onClick)) {
    qApp->installEventFilter(this);
  }
  // The application object may already be gone at shutdown, hence the test. Removing a filter that
  // dropClickMonitor has taken out before does nothing.
  ~MasterClickMonitor() override {
    if (qApp) qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A press reaches the filter at its window and again at each widget it
    // is offered to: the handling is the same each time.
    (void)watched;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
        // The callback may delete this monitor: keep the callback alive.
        std::function<void(const QPoint&)> onClick = onClick_;
        onClick(mouse->globalPosition().toPoint());
      }
    }
    // The press is not swallowed, so the button or page under the pointer still acts on the same
    // click that closes a panel.
    return false;
  }

 private:
  std::function<void(const QPoint&)> onClick_;
};

// Stops a monitor at once (it may be inside its own callback: it goes
// later) and forgets it.
void dropClickMonitor(QObject*& monitor) {
  // The pointer comes by reference, so the owner's field is null afterwards and a second call does
  // nothing. Taking the filter out at once matters because the deletion itself waits for the event
  // loop, and presses could arrive before that.
  if (monitor == nullptr) return;
  if (qApp) qApp->removeEventFilter(monitor);
  monitor->deleteLater();
  monitor = nullptr;
}

// An empty function stands for the artwork drawn below. A set one answers for each name, and a
// null image from it is treated as artwork that is not there.
std::function<QImage(const QString&)>& staticImageSource() {
  static std::function<QImage(const QString&)> source;
  return source;
}

// The built-in camera-off artwork: the backgrounds 1280 by 720, the masks a
// 282 square (a ring that rounds the portrait off).
QImage builtInStaticArtwork(const QString& name) {
  // The two sets differ only in colour. Each mask has the same colour as the background of its
  // set, so its corners blend in and only a round portrait seems to remain. An unknown name gives
  // a null image.
  if (name == QStringLiteral("RTC关闭摄像头背景图") || name == QStringLiteral("关闭摄像头背景图")) {
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    image.fill(name.startsWith(QStringLiteral("RTC")) ? QColor(38, 42, 48) : QColor(46, 52, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 98, 110), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(40, 40, 1200, 640), 24, 24);
    return image;
  }
  if (name == QStringLiteral("RTC头像遮罩") || name == QStringLiteral("头像遮罩")) {
    QImage mask(282, 282, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, 282, 282));
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 282, 282));
    // Taking the disc out of the square leaves the four corners, and just these are painted. The
    // disc stays transparent, so the portrait drawn underneath shows through.
    p.fillPath(outside.subtracted(disc), name.startsWith(QStringLiteral("RTC")) ? QColor(38, 42, 48) : QColor(46, 52, 60));
    return mask;
  }
  return {};
}

QImage loadStaticArtwork(const QString& name) {
  const auto& source = staticImageSource();
  return source ? source(name) : builtInStaticArtwork(name);
}

// Writes `bytes` into `folder`/`name` (0600) through a temporary file and a
// rename; the path, or an empty text.
QString writePrivateFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  // A reader finds either the old file or the complete new one, never half a picture. After a
  // short write or a failed commit the old file stays in place, and the empty return tells the
  // caller not to pass the path on.
  const QString path = QDir(folder).filePath(name);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  // Set on the temporary file before the content goes in, so other accounts cannot read the
  // picture while it is being written.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size() || !file.commit()) return {};
  ::chmod(QFile::encodeName(path).constData(), 0600);
  return path;
}

// Encodes in memory. An image that cannot be encoded, a null one included, gives an empty array
// for the caller to test.
QByteArray pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

// Paints the unread badge from its named picture at the button's size:
// the picture's round ends (half its height each) stay as drawn and its
// middle column stretches between them, the count in white on top.
class UnreadBadgePainter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The button's normal painting is replaced altogether. Text and picture name are read from the
  // button at each paint, so setUnreadBadge only has to change those two. If the name has no
  // picture, the count is still drawn.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || event->type() != QEvent::Paint) return QObject::eventFilter(watched, event);
    const QPixmap picture = namedPicture(button->property("imageName").toString());
    QPainter painter(button);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = button->rect();
    if (!picture.isNull()) {
      const int pw = picture.width();
      const int ph = picture.height();
      // Ends are measured apart for source and target: a 30 by 20 picture has ends of 10 and a
      // middle of 10, which become 9, 6 and 9 on the 24 by 18 badge. Taking the smaller of half
      // the height and half the width keeps the two ends from overlapping.
      const int cap = std::min(ph / 2, pw / 2);
      const int capOut = std::min(area.height() / 2, area.width() / 2);
      const int middle = std::max(1, pw - 2 * cap);
      // A picture with nothing between its ends, such as one of 20 by 20, still needs a column to
      // stretch. The middle is then 1 wide and taken from the picture's centre.
      const int middleSource = pw - 2 * cap >= 1 ? cap : pw / 2;
      painter.drawPixmap(QRect(0, 0, capOut, area.height()), picture, QRect(0, 0, cap, ph));
      painter.drawPixmap(QRect(capOut, 0, area.width() - 2 * capOut, area.height()), picture,
                         QRect(middleSource, 0, middle, ph));
      painter.drawPixmap(QRect(area.width() - capOut, 0, capOut, area.height()), picture,
                         QRect(pw - cap, 0, cap, ph));
    }
    QFont font = button->font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter, button->text());
    return true;
  }
};

}  // namespace mastervc

// homeTileImage depends on this order: the actions as listed in kHomeTileActions, and for each the
// normal look before the hover look.
QStringList MasterViewController::homeTileImageNames() {
  QStringList names;
  for (const char* action : mastervc::kHomeTileActions) {
    for (const char* look : {"-normal", "-hover"}) {
      names << QStringLiteral("主界面-") + QString::fromUtf8(action) + QString::fromUtf8(look);
    }
  }
  return names;
}

QPixmap MasterViewController::homeTileImage(const QString& name) {
  const int index = int(homeTileImageNames().indexOf(name));
  // The index holds both facts: half of it is the tile, and an odd one means hover. For example
  // 主界面-加入会议-hover is at 3, which gives tile 1 in the lighter colour.
  if (index < 0) return {};
  return mastervc::homeTile(index / 2, index % 2 == 1);
}

MasterViewController::MasterViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MasterViewController"));
  resize(kWidth, kHeight);
  // init: the home tab is current; the badge follows the history count.
  isHomepageButtonClicked_ = true;
  OrbViewController::shareInstance<HistoryViewController>()->addObserverForUnreadHistoryNumber(this);
}

MasterViewController::~MasterViewController() {
  *alive_ = false;
  // Badge updates still in the queue test for the page themselves, so what has to be stopped here
  // is the clock and the two application-wide click filters.
  stopClockTimer();
  removeEventMonitor();
  removePersonalMeetingRoomMonitor();
}

void MasterViewController::loadView() { initMasterView(); }

void MasterViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }

void MasterViewController::freshUIByLanguage() {
  createMeetingLabel->setText(QStringLiteral("发起会议"));
  joinMeetingLabel->setText(QStringLiteral("加入会议"));
  agendaMeetingLabel->setText(QStringLiteral("预约会议"));
}

void MasterViewController::clearViewController() {}

// ---------------------------------------------------------------- the view

void MasterViewController::initMasterView() {
  using namespace mastervc;
  // Siblings made later lie above earlier ones, so the order of creation below is also the
  // stacking order. The home page is made after the columns and covers them this way, without
  // their having to be hidden.
  fill(this, Qt::white);

  // Left menu.
  leftMenuView = makeView(this, "leftMenuView");
  fill(leftMenuView, kMenuGrey);
  protraitButton = makeButton(leftMenuView, "protraitButton");
  setImageName(protraitButton, "主界面-默认头像");
  protraitButton->setIconSize(QSize(40, 40));
  // The radius of 20 is half the button's side of 40, which makes the portrait button a circle.
  protraitButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:rgb(200,200,200);border-radius:20px;border:2px solid rgb(120,120,120);}"));
  // The second rule matches the dynamic property that updateMasterViewByHomepageButtonClicked sets
  // on the four tabs. The setting and logout buttons share the style but do not get the property
  // there, so they are not highlighted.
  const QString tabStyle = QStringLiteral(
      "QPushButton{color:rgb(190,190,190);background:transparent;border:none;font-size:12px;}"
      "QPushButton[current=\"true\"]{color:white;background:rgb(30,148,218);border-radius:6px;}");
  homepageButton = makeButton(leftMenuView, "homepageButton", QStringLiteral("首页"));
  meetingButton = makeButton(leftMenuView, "meetingButton", QStringLiteral("会议"));
  historyButton = makeButton(leftMenuView, "historyButton", QStringLiteral("消息"));
  contactsButton = makeButton(leftMenuView, "contactsButton", QStringLiteral("通讯录"));
  for (QPushButton* b : {homepageButton, meetingButton, historyButton, contactsButton}) b->setStyleSheet(tabStyle);
  settingButton = makeButton(leftMenuView, "settingButton", QStringLiteral("设置"));
  setImageName(settingButton, "主界面-设置-normal");
  settingButton->setStyleSheet(tabStyle);
  // One filter object serves all five buttons: it keeps no state and takes the button from the
  // event.
  auto* pictureAboveTitle = new PictureAboveTitle(this);
  for (QPushButton* b : {homepageButton, meetingButton, historyButton, contactsButton, settingButton}) {
    b->installEventFilter(pictureAboveTitle);
  }
  logoutButton = makeButton(leftMenuView, "logoutButton", QStringLiteral("注销登录"));
  logoutButton->setStyleSheet(tabStyle);
  unReadMessageButton = makeButton(leftMenuView, "unReadMessageButton");
  // Owned by the button it paints, so both go together.
  unReadMessageButton->installEventFilter(new mastervc::UnreadBadgePainter(unReadMessageButton));
  unReadMessageButton->hide();

  // Columns.
  middleView = makeView(this, "middleView");
  fill(middleView, kListGrey);
  rightView = makeView(this, "rightView");
  fill(rightView, Qt::white);

  // Connection banner.
  disconnectServerView = makeView(this, "disconnectServerView");
  fill(disconnectServerView, QColor(252, 228, 228));
  auto* disconnectText =
      makeLabel(disconnectServerView, "disconnectServerLabel", QStringLiteral("网络异常，请检查网络设置。"));
  disconnectText->setGeometry(16, 0, 400, kBannerHeight);
  // This view and the failure view are children of the banner and cover its full area, so the
  // plain network text underneath is seen only while both are hidden.
  connectingView = makeView(disconnectServerView, "connectingView");
  fill(connectingView, QColor(222, 238, 250));
  makeLabel(connectingView, "connectingLabel", QStringLiteral("正在连接服务器..."))->setGeometry(16, 0, 400, kBannerHeight);
  connectFailView = makeView(disconnectServerView, "connectFailView");
  fill(connectFailView, QColor(252, 228, 228));
  makeLabel(connectFailView, "connectFailLabel", QStringLiteral("连接失败"))->setGeometry(16, 0, 400, kBannerHeight);
  connectingView->hide();
  connectFailView->hide();
  disconnectServerView->hide();

  // Empty list state (behind the columns).
  noMeetingLabel = makeLabel(this, "noMeetingLabel");
  noMeetingLabel->setAlignment(Qt::AlignCenter);
  refreshButton = makeButton(this, "refreshButton", QStringLiteral("刷新"));
  noMeetingLabel->lower();
  refreshButton->lower();

  // Home page.
  homepageView = makeView(this, "homepageView");
  fill(homepageView, Qt::white);
  // The empty list's refresh lies behind the pages: the keyboard reaches it
  // only when none covers it.
  keyboardaccess::reachableWhileUncovered(refreshButton, {middleView, rightView, homepageView});
  showTimeLabel = makeLabel(homepageView, "showTimeLabel");
  showTimeLabel->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:56px;"));
  showDateLabel = makeLabel(homepageView, "showDateLabel");
  showWeekLabel = makeLabel(homepageView, "showWeekLabel");
  for (QLabel* l : {showDateLabel, showWeekLabel}) l->setStyleSheet(QStringLiteral("color:rgb(102,102,102);font-size:16px;"));
  createMeetingButton = makeButton(homepageView, "createMeetingButton");
  joinMeetingButton = makeButton(homepageView, "joinMeetingButton");
  agendaMeetingButton = makeButton(homepageView, "agendaMeetingButton");
  int kind = 0;
  for (QPushButton* b : {createMeetingButton, joinMeetingButton, agendaMeetingButton}) {
    b->setIcon(QIcon(homeTile(kind++, false)));
    b->setIconSize(QSize(96, 96));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  }
  setImageName(createMeetingButton, "主界面-发起会议-normal");
  setImageName(joinMeetingButton, "主界面-加入会议-normal");
  setImageName(agendaMeetingButton, "主界面-预约会议-normal");
  createMeetingLabel = makeLabel(homepageView, "createMeetingLabel");
  joinMeetingLabel = makeLabel(homepageView, "joinMeetingLabel");
  agendaMeetingLabel = makeLabel(homepageView, "agendaMeetingLabel");
  for (QLabel* l : {createMeetingLabel, joinMeetingLabel, agendaMeetingLabel}) {
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:rgb(51,51,51);font-size:14px;"));
  }
  meetingAgendaView = makeView(homepageView, "meetingAgendaView");
  fill(meetingAgendaView, kListGrey);
  agendaDetailView = makeView(homepageView, "agendaDetailView");
  fill(agendaDetailView, kListGrey);
  // List and detail share one place on the home page, so one of them starts hidden.
  // showMeetingAgendaView, showAgendaDetailView and paneReset swap them.
  agendaDetailView->hide();

  // Current-meeting card and its confirmation panels.
  homeMeetingView = makeView(homepageView, "homeMeetingView");
  fill(homeMeetingView, Qt::white);
  meetingNameLabel = makeLabel(homeMeetingView, "meetingNameLabel");
  meetingInfoLabel = makeLabel(homeMeetingView, "meetingInfoLabel");
  backToMeetingButton = makeButton(homeMeetingView, "backToMeetingButton", QStringLiteral("返回会议"));
  quitMeetingButton = makeButton(homeMeetingView, "quitMeetingButton", QStringLiteral("离开会议"));
  // The two panels are siblings of the card, not its children, so hiding the card does not hide
  // them. The card's buttons test both panels before they act.
  confirmQuitMeetingView = makeView(homepageView, "confirmQuitMeetingView");
  confirmEndMeetingView = makeView(homepageView, "confirmEndMeetingView");
  confirmExitMeetingButton = makeButton(confirmQuitMeetingView, "confirmExitMeetingButton", QStringLiteral("确定"));
  confirmCancelButton = makeButton(confirmQuitMeetingView, "confirmCancelButton", QStringLiteral("取消"));
  confirmEndMeetingButton = makeButton(confirmEndMeetingView, "confirmEndMeetingButton", QStringLiteral("结束会议"));
  managerConfirmQuitButton = makeButton(confirmEndMeetingView, "managerConfirmQuitButton", QStringLiteral("离开会议"));
  managerConfirmCancelButton = makeButton(confirmEndMeetingView, "managerConfirmCancelButton", QStringLiteral("取消"));
  homeMeetingView->hide();
  confirmQuitMeetingView->hide();
  confirmEndMeetingView->hide();

  // Personal meeting room (edition 2 only).
  personalMeetingRoomSetButton = makeButton(leftMenuView, "personalMeetingRoomSetButton");
  personalMeetingRoomSetButton->setCheckable(true);
  personalMeetingRoomSetButtonView = makeView(this, "personalMeetingRoomSetButtonView");
  personalMeetingRoomSwitchButton = makeButton(personalMeetingRoomSetButtonView, "personalMeetingRoomSwitchButton");
  personalMeetingRoomSwitchButton->setCheckable(true);
  // On edition 2 the room's state is stored as on when the setting has no value yet; a value
  // already stored is kept. On other editions the button is hidden and its handler returns at
  // once.
  if (orb::NDVersionUtil::readNovadeskCustomer() == 2) {
    if (!orb::ConfigFileController::getSystemSettingPathValueWithKey("PersonalMeetingRoomState")) {
      orb::ConfigFileController::modifySystemSettingPathValueOnKey("PersonalMeetingRoomState", orb::PlistValue(true));
    }
    personalMeetingRoomSetButton->show();
    personalMeetingRoomSetButton->setChecked(false);
  } else {
    personalMeetingRoomSetButton->hide();
  }
  personalMeetingRoomSetButtonView->hide();

  // The hosted pages: meeting list, messages and organisation in the list
  // column; meeting information, contact information and chat in the detail
  // column; each sized to its column and hidden.
  for (QWidget* page : std::initializer_list<QWidget*>{OrbViewController::shareInstance<MeetingListViewController>(),
                                                       OrbViewController::shareInstance<HistoryViewController>(),
                                                       OrbViewController::shareInstance<OrganizationViewController>()}) {
    // The explicit hide sets the page's own hidden flag, which the tab handlers read to tell
    // whether their tab is current. Without it the page would come up together with its column.
    page->setParent(middleView);
    page->hide();
  }
  meetingInformationViewController_ = OrbViewController::shareInstance<MeetingInformationViewController>();
  meetingPasswordViewController_ = MeetingPasswordViewController::shareInstance();
  for (QWidget* page : std::initializer_list<QWidget*>{meetingInformationViewController_.data(),
                                                       OrbViewController::shareInstance<ContactInfoViewController>(),
                                                       OrbViewController::shareInstance<ChatViewController>()}) {
    page->setParent(rightView);
    page->hide();
  }
  personalInfoViewController_ = OrbViewController::shareInstance<PersonalInfoViewController>();
  personalInfoViewController_->setParent(this);
  // Fixed here and not in layoutRegions, because the place does not depend on the page's size: x
  // is 70 + 15 = 85, just right of the menu.
  personalInfoViewController_->setGeometry(kMenuWidth + 15, 78, 248, 285);
  personalInfoViewController_->hide();
  // The white card reads as a card over the white page by its shadow.
  new CardShadow(personalInfoViewController_, kPersonalInfoShadowBlur, kPersonalInfoCornerRadius);
  personalInfoViewController_->setDelegate(this);
  // No geometry is needed here: layoutRegions gives each widget child of the two panes the whole
  // area of its pane.
  OrbViewController::shareInstance<MeetingAgendaViewController>()->setParent(meetingAgendaView);
  OrbViewController::shareInstance<AgendaDetailViewController>()->setParent(agendaDetailView);

  // Actions.
  connect(homepageButton, &QPushButton::clicked, this, [this] { homepageButtonClicked(); });
  connect(meetingButton, &QPushButton::clicked, this, [this] { meetingButtonClicked(); });
  connect(historyButton, &QPushButton::clicked, this, [this] { historyButtonClicked(); });
  connect(contactsButton, &QPushButton::clicked, this, [this] { contactsButtonClicked(); });
  connect(settingButton, &QPushButton::clicked, this, [this] { settingButtonClicked(); });
  connect(refreshButton, &QPushButton::clicked, this, [this] { refreshButtonClicked(); });
  connect(createMeetingButton, &QPushButton::clicked, this, [this] { createMeetingButtonClicked(); });
  connect(joinMeetingButton, &QPushButton::clicked, this, [this] { joinMeetingButtonClicked(); });
  connect(agendaMeetingButton, &QPushButton::clicked, this, [this] { agendaMeetingButtonClicked(); });
  connect(logoutButton, &QPushButton::clicked, this, [this] { logoutButtonClicked(); });
  connect(protraitButton, &QPushButton::clicked, this, [this] { portraitButtonClicked(); });
  connect(backToMeetingButton, &QPushButton::clicked, this, [this] { backToMeetingButtonClicked(); });
  connect(quitMeetingButton, &QPushButton::clicked, this, [this] { quitMeetingButtonClicked(); });
  connect(confirmExitMeetingButton, &QPushButton::clicked, this, [this] { confirmQuitButtonClicked(); });
  connect(confirmCancelButton, &QPushButton::clicked, this, [this] { confirmCancelButtonClicked(); });
  connect(confirmEndMeetingButton, &QPushButton::clicked, this, [this] { managerConfirmEndMeetingButtonClicked(); });
  connect(managerConfirmQuitButton, &QPushButton::clicked, this, [this] { confirmQuitButtonClicked(); });
  connect(managerConfirmCancelButton, &QPushButton::clicked, this, [this] { managerConfirmCancelButtonClicked(); });
  connect(personalMeetingRoomSetButton, &QPushButton::clicked, this, [this] { personalMeetingRoomSetButtonClicked(); });
  connect(personalMeetingRoomSwitchButton, &QPushButton::clicked, this,
          [this] { personalMeetingRoomSwitchButtonClicked(); });
  // These three buttons have no title, so assistive tools need a name given separately.
  protraitButton->setAccessibleName(QStringLiteral("个人信息"));
  personalMeetingRoomSetButton->setAccessibleName(QStringLiteral("个人会议室"));
  personalMeetingRoomSwitchButton->setAccessibleName(QStringLiteral("个人会议室开关"));

  for (QPushButton* b : {createMeetingButton, joinMeetingButton, agendaMeetingButton}) {
    b->setAccessibleName(b == createMeetingButton ? QStringLiteral("发起会议")
                         : b == joinMeetingButton ? QStringLiteral("加入会议")
                                                  : QStringLiteral("预约会议"));
  }
  initMouseHoverEvent();
  // Comes after the hosting above, since it sets the visibility of the six hosted pages. It starts
  // on the home tab to match isHomepageButtonClicked_ as the constructor left it.
  updateMasterViewByHomepageButtonClicked(true, false, false, false);
  layoutRegions();
}

void MasterViewController::layoutRegions() {
  using namespace mastervc;
  // Everything is placed by absolute coordinates from the current size, so the method can be
  // repeated freely. A resize and a change of the banner's height both end here. It uses the
  // widgets made in initMasterView and may run only after them.
  const int w = width();
  const int h = height();
  leftMenuView->setGeometry(0, 0, kMenuWidth, h);
  protraitButton->setGeometry(15, 24, 40, 40);
  const int tabTop = 96;
  QPushButton* tabs[] = {homepageButton, meetingButton, historyButton, contactsButton};
  // The tops are 96, 158, 220 and 282. The badge below is counted from the third tab, the
  // messages: it starts 4 above the tab and runs to x 68, past the tab's right edge at 62.
  for (int i = 0; i < 4; ++i) tabs[i]->setGeometry(8, tabTop + i * 62, 54, 48);
  unReadMessageButton->setGeometry(44, tabTop + 2 * 62 - 4, 24, 18);
  unReadMessageButton->raise();
  personalMeetingRoomSetButton->setGeometry(8, h - 160, 54, 40);
  settingButton->setGeometry(8, h - 112, 54, 40);
  logoutButton->setGeometry(4, h - 60, 62, 40);

  // The banner takes its height from the columns and the home page: at 32 they begin at y 32 and
  // are 32 shorter, at 0 they use the full height. The menu does not move.
  const int banner = disconnectServerViewHeight_;
  disconnectServerView->setGeometry(kMenuWidth, 0, w - kMenuWidth, banner);
  connectingView->setGeometry(0, 0, w - kMenuWidth, banner);
  connectFailView->setGeometry(0, 0, w - kMenuWidth, banner);
  middleView->setGeometry(kMenuWidth, banner, kMiddleWidth, h - banner);
  rightView->setGeometry(kMenuWidth + kMiddleWidth, banner, w - kMenuWidth - kMiddleWidth, h - banner);
  noMeetingLabel->setGeometry(kMenuWidth, h / 2 - 40, w - kMenuWidth, 30);
  refreshButton->setGeometry(kMenuWidth + (w - kMenuWidth) / 2 - 40, h / 2, 80, 30);
  // Each hosted page fills the column, as the tabs show one page per column at a time, so a page
  // added later needs no line of its own. The cast skips children that are not widgets.
  for (QObject* o : middleView->children()) {
    if (auto* page = qobject_cast<QWidget*>(o)) page->setGeometry(middleView->rect());
  }
  for (QObject* o : rightView->children()) {
    if (auto* page = qobject_cast<QWidget*>(o)) page->setGeometry(rightView->rect());
  }

  homepageView->setGeometry(kMenuWidth, banner, w - kMenuWidth, h - banner);
  showTimeLabel->setGeometry(60, 70, 300, 70);
  showDateLabel->setGeometry(64, 146, 120, 24);
  showWeekLabel->setGeometry(150, 146, 120, 24);
  const int row = 270;
  QPushButton* buttons[] = {createMeetingButton, joinMeetingButton, agendaMeetingButton};
  QLabel* labels[] = {createMeetingLabel, joinMeetingLabel, agendaMeetingLabel};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->setGeometry(60 + i * 140, row, 100, 100);
    labels[i]->setGeometry(60 + i * 140, row + 108, 100, 24);
  }
  // Leaves room for the tiles, the last of which ends at 60 + 2 * 140 + 100 = 440. The pane takes
  // what remains up to a margin of 20.
  const int paneLeft = 520;
  meetingAgendaView->setGeometry(paneLeft, 20, homepageView->width() - paneLeft - 20, homepageView->height() - 40);
  agendaDetailView->setGeometry(meetingAgendaView->geometry());
  for (QWidget* pane : {meetingAgendaView, agendaDetailView}) {
    for (QObject* o : pane->children()) {
      if (auto* page = qobject_cast<QWidget*>(o)) page->setGeometry(pane->rect());
    }
  }
  homeMeetingView->setGeometry(60, 440, 420, 150);
  meetingNameLabel->setGeometry(16, 12, 388, 30);
  meetingInfoLabel->setGeometry(16, 50, 388, 24);
  backToMeetingButton->setGeometry(16, 100, 120, 32);
  quitMeetingButton->setGeometry(150, 100, 120, 32);
  confirmQuitMeetingView->setGeometry(100, 200, 300, 140);
  confirmEndMeetingView->setGeometry(100, 200, 300, 140);
  confirmExitMeetingButton->setGeometry(40, 90, 100, 32);
  confirmCancelButton->setGeometry(160, 90, 100, 32);
  confirmEndMeetingButton->setGeometry(10, 90, 90, 32);
  managerConfirmQuitButton->setGeometry(105, 90, 90, 32);
  managerConfirmCancelButton->setGeometry(200, 90, 90, 32);
  personalMeetingRoomSetButtonView->setGeometry(kMenuWidth, h - 200, 200, 80);
  // Overlays laid over the whole page follow its size.
  for (QObject* o : children()) {
    auto* page = qobject_cast<QWidget*>(o);
    if (page && page->property("orbFullPageOverlay").toBool()) page->setGeometry(rect());
  }
}

void MasterViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutRegions();
}

// ---------------------------------------------------------------- hover images

namespace mastervc {

// The buttons with hover images: key, hover image, normal image.
struct HoverRow {
  const char* key;
  // A pointer to member lets one static table serve the page: the widget is looked up on the
  // instance at the time of use, after initMasterView has made it.
  QPushButton* MasterViewController::*button;
  const char* hover;
  const char* normal;
};
const HoverRow kHoverRows[] = {
    {"HomepageButton", &MasterViewController::homepageButton, "主界面-首页-hover", "主界面-首页-normal"},
    {"MeetingButton", &MasterViewController::meetingButton, "主界面-会议-hover", "主界面-会议-normal"},
    {"HistoryButton", &MasterViewController::historyButton, "主界面-消息-hover", "主界面-消息-normal"},
    {"ContactsButton", &MasterViewController::contactsButton, "主界面-通讯录-hover", "主界面-通讯录-normal"},
    {"SettingButton", &MasterViewController::settingButton, "主界面-设置-hover", "主界面-设置-normal"},
    {"CreateMeetingButton", &MasterViewController::createMeetingButton, "主界面-发起会议-hover", "主界面-发起会议-normal"},
    {"JoinMeetingButton", &MasterViewController::joinMeetingButton, "主界面-加入会议-hover", "主界面-加入会议-normal"},
    {"AgendaMeetingButton", &MasterViewController::agendaMeetingButton, "主界面-预约会议-hover",
     "主界面-预约会议-normal"},
};

}  // namespace mastervc

void MasterViewController::initMouseHoverEvent() {
  // The key given here comes back in eventFilter and is looked up in the same table, so a new
  // hover button needs one more row. The button has to exist by now.
  for (const mastervc::HoverRow& row : mastervc::kHoverRows) markHoverButton(this->*row.button, row.key, this);
}

// Crossings of the marked buttons only change their picture. The event still goes on to the base
// class, so nothing else that depends on it is lost.
bool MasterViewController::eventFilter(QObject* watched, QEvent* event) {
  if (const auto crossing = hoverCrossingOf(watched, event)) {
    if (crossing->entered) {
      mouseEntered(crossing->key);
    } else {
      mouseExited(crossing->key);
    }
  }
  return OrbMacViewController::eventFilter(watched, event);
}

void MasterViewController::mouseEntered(const QString& hoverButtonKey) { setHoverImage(hoverButtonKey, true); }

void MasterViewController::mouseExited(const QString& hoverButtonKey) { setHoverImage(hoverButtonKey, false); }

void MasterViewController::setHoverImage(const QString& hoverButtonKey, bool entered) {
  for (const mastervc::HoverRow& row : mastervc::kHoverRows) {
    if (hoverButtonKey != QLatin1String(row.key)) continue;
    // Buttons that are not tabs change on both crossings. For a tab, the tests below ask whether
    // its page is hidden; without them, leaving the current tab would replace its picture with the
    // normal one. A key that is in no row changes nothing.
    QPushButton* b = this->*row.button;
    // A tab's button keeps its current-tab image while its tab is current.
    bool changes = true;
    if (b == homepageButton) {
      // The home tab counts as current while either the home page or the meeting card is not
      // hidden, so both flags have to be set before a hover picture is allowed.
      changes = homepageView->isHidden() && homeMeetingView->isHidden();
    } else if (b == meetingButton) {
      changes = OrbViewController::shareInstance<MeetingListViewController>()->isHidden();
    } else if (b == historyButton) {
      changes = OrbViewController::shareInstance<HistoryViewController>()->isHidden();
    } else if (b == contactsButton) {
      changes = OrbViewController::shareInstance<OrganizationViewController>()->isHidden();
    }
    if (changes) mastervc::setImageName(b, entered ? row.hover : row.normal);
    return;
  }
}

// ---------------------------------------------------------------- messages and banner

void MasterViewController::showMessageWithString(const QString& text) {
  // A null text means there is nothing to say; an empty text that is not null still reaches the
  // toast.
  if (text.isNull()) return;
  NDShowMessageWindowController* toast = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  // Centred at each call, because the toast is a shared window that may last have been placed
  // elsewhere.
  toast->centerOver(window());
  toast->showMessageWithString(text);
}

void MasterViewController::showChatView() { historyButtonClicked(); }

// The steps below go together: the height kept for layoutRegions, the visibility and the new
// layout. Changing one alone would leave a gap above the columns or a banner without height.
void MasterViewController::setDisconnectServerViewHeight(int height) {
  disconnectServerViewHeight_ = height;
  disconnectServerView->setVisible(height > 0);
  layoutRegions();
}

// With show set, the banner reports a failed login or, with both inner views hidden, the plain
// network text. Closing it leaves the connecting view's own flag as it was, which is why
// getIsShowConnectingView asks for the banner's state as well.
void MasterViewController::showDisconnectServerView(bool show, bool isLoginFail) {
  if (show) {
    connectingView->hide();
    connectFailView->setVisible(isLoginFail);
    setDisconnectServerViewHeight(mastervc::kBannerHeight);
  } else {
    connectFailView->hide();
    setDisconnectServerViewHeight(0);
  }
}

void MasterViewController::showConnectingView() {
  connectingView->show();
  connectFailView->hide();
  setDisconnectServerViewHeight(mastervc::kBannerHeight);
}

bool MasterViewController::getIsShowConnectingView() const {
  return !connectingView->isHidden() && !disconnectServerView->isHidden() && disconnectServerViewHeight_ > 0;
}

void MasterViewController::showMeetingAgendaView() {
  meetingAgendaView->show();
  agendaDetailView->hide();
}

void MasterViewController::hideMeetingAgendaView() { meetingAgendaView->hide(); }

void MasterViewController::showAgendaDetailView() {
  agendaDetailView->show();
  meetingAgendaView->hide();
}

void MasterViewController::hideAgendaDetailView() { agendaDetailView->hide(); }

// Covers the scheduling form as well as the create form, so that isOverlayUp holds the tabs for
// either.
bool MasterViewController::getCreateMeetingViewIsShow() const {
  return mastervc::onScreen(OrbViewController::shareInstance<CreateMeetingViewController>()) ||
         mastervc::onScreen(OrbViewController::shareInstance<CreateAgendaViewController>());
}

void MasterViewController::updateLoginUserInfo() {
  std::shared_ptr<const orb::ContactData> contact = orb::OrbModel::getLoginUserContactData();
  // The 128-pixel portrait, else the 64-pixel one the personal panel shows:
  // one picture of the user in both places.
  QPixmap portrait;
  QString portraitName;
  // Tried in order until one decodes. Missing, empty or undecodable bytes fall through to the next
  // entry, and once a portrait is there the rest are skipped. Without a contact both entries are
  // empty, which leads to the default picture.
  for (const auto& [bytes, name] : {std::pair{contact ? contact->portrait128 : orb::OptBytes(), "portrait128"},
                                    std::pair{contact ? contact->portrait64 : orb::OptBytes(), "portrait64"}}) {
    if (!portrait.isNull() || !bytes || bytes->empty()) continue;
    if (portrait.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size()))) {
      portraitName = QString::fromLatin1(name);
    }
  }
  if (!portrait.isNull()) {
    protraitButton->setIcon(QIcon(portrait));
    protraitButton->setIconSize(QSize(40, 40));
    protraitButton->setProperty("imageName", portraitName);
  } else {
    // Cleared first, so that the portrait of the previous user does not stay on the button if the
    // default picture cannot be set.
    protraitButton->setIcon(QIcon());
    mastervc::setImageName(protraitButton, "主界面-默认头像");
    protraitButton->setIconSize(QSize(40, 40));
  }
  // Has to follow the icon change, because the camera-off pictures take the portrait from the
  // button's icon.
  saveStaticImageView();
  personalInfoViewController_->hide();
}

void MasterViewController::updateMasterViewByMeetingListIsEmpty(bool isEmpty) {
  // An empty list hides the columns only while the meeting list is the current page, which
  // uncovers the notice and the refresh button behind them. On another tab nothing changes.
  if (isEmpty) {
    if (!OrbViewController::shareInstance<MeetingListViewController>()->isHidden()) {
      middleView->hide();
      rightView->hide();
    }
    return;
  }
  middleView->show();
  rightView->show();
  // The columns have just been shown again, so on the home tab the home page has to be there to
  // cover them.
  if (isHomepageButtonClicked_) homepageView->show();
}

// Without the meeting right both columns and the home page go, which leaves the notice beside the
// menu. With the right only the home page is shown here; the columns come back with a tab change
// or a filled list.
void MasterViewController::updateMasterViewByMeetingEnable(bool enable) {
  if (enable) {
    noMeetingLabel->setText(QStringLiteral("目前没有会议"));
    refreshButton->show();
    homepageView->show();
  } else {
    noMeetingLabel->setText(QStringLiteral("无会议权限"));
    refreshButton->hide();
    middleView->hide();
    rightView->hide();
    homepageView->hide();
  }
}

void MasterViewController::updateMasterViewByMeetingListRefreshTimeout() {
  // Hiding the columns uncovers the notice and the refresh button. The hidden detail column is
  // also what lets refreshButtonClicked act.
  middleView->hide();
  rightView->hide();
  noMeetingLabel->setText(QStringLiteral("获取列表失败，请刷新重试"));
}

// ---------------------------------------------------------------- tabs

bool MasterViewController::userIsKnown() { return !orb::OrbModel::getLoginUserE164().empty(); }

// Handlers that ask this first change nothing beneath a page laid over the window. The forms and
// the meeting password are recognised by their parent, the password change by its flag.
bool MasterViewController::isOverlayUp() const {
  return getCreateMeetingViewIsShow() || mastervc::onScreen(meetingPasswordViewController_.data()) ||
         isModifyingPassword_;
}

// Makes one tab current: first the pages of the two columns, then the pictures and the highlight
// of the four buttons. Its callers set exactly one flag. It does not show or hide the home page;
// the handlers do that, partly on conditions of their own.
void MasterViewController::updateMasterViewByHomepageButtonClicked(bool home, bool meeting, bool history,
                                                                   bool contacts) {
  OrbViewController::shareInstance<HistoryViewController>()->clearSearchView();
  middleView->show();
  rightView->show();
  QWidget* meetingList = OrbViewController::shareInstance<MeetingListViewController>();
  QWidget* messageList = OrbViewController::shareInstance<HistoryViewController>();
  QWidget* organization = OrbViewController::shareInstance<OrganizationViewController>();
  MeetingInformationViewController* information = meetingInformationViewController_;
  QWidget* contactInfo = OrbViewController::shareInstance<ContactInfoViewController>();
  QWidget* chat = OrbViewController::shareInstance<ChatViewController>();
  // Meeting list, message list, organisation, meeting information, contact
  // information, chat.
  bool shown[6] = {};
  // Home needs none of the six pages, as the home page covers both columns. The empty branch keeps
  // this case apart from the one with no flag set, which returns below.
  if (home) {
  } else if (meeting) {
    shown[0] = shown[3] = true;
  } else if (history) {
    shown[1] = shown[5] = true;
  } else if (contacts) {
    shown[2] = shown[4] = true;
  } else {
    return;
  }
  QWidget* pages[6] = {meetingList, messageList, organization, information, contactInfo, chat};
  for (int i = 0; i < 6; ++i) pages[i]->setVisible(shown[i]);
  // The meeting tab opens with this part closed. The pointer is tested, so it may still be null at
  // the first switch, which happens while this page is being built.
  if (meeting && information->meetingInfoView) information->meetingInfoView->hide();

  struct Tab {
    QPushButton* button;
    mastervc::TabImages images;
    bool current;
  };
  const Tab tabs[] = {{homepageButton, mastervc::kHomeImages, home},
                      {meetingButton, mastervc::kMeetingImages, meeting},
                      {historyButton, mastervc::kHistoryImages, history},
                      {contactsButton, mastervc::kContactsImages, contacts}};
  for (const Tab& t : tabs) {
    mastervc::setImageName(t.button, t.current ? t.images.down : t.images.normal);
    t.button->setProperty("current", t.current);
    // A style sheet is not evaluated again when a dynamic property changes. Taking the style off
    // the button and putting it back makes the rule for the current tab take effect.
    t.button->style()->unpolish(t.button);
    t.button->style()->polish(t.button);
  }
}

void MasterViewController::homepageButtonClicked() {
  // Narrower than isOverlayUp: the create and scheduling forms do not stop the way back to the
  // home tab, while the meeting password and the password change do.
  if (mastervc::onScreen(meetingPasswordViewController_.data()) || isModifyingPassword_) return;
  isHomepageButtonClicked_ = true;
  updateMasterViewByHomepageButtonClicked(true, false, false, false);
  // True only when a known user comes back from another tab, so repeated clicks on the home tab
  // send no further agenda queries.
  if (userIsKnown() && homepageView->isHidden()) {
    OrbViewController::shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
    AgendaDetailViewController* detail = OrbViewController::shareInstance<AgendaDetailViewController>();
    if (detail->hasParticipants()) detail->clearViewController();
    homepageView->show();
  }
}

// Takes the home page from an agenda's detail back to the list and does nothing if the detail is
// hidden. The other tabs and the tiles call it, so the home page is at its list when it is seen
// again.
void MasterViewController::paneReset() {
  if (!agendaDetailView->isHidden()) {
    agendaDetailView->hide();
    meetingAgendaView->show();
  }
}

void MasterViewController::meetingButtonClicked() {
  if (isOverlayUp()) return;
  paneReset();
  MeetingListViewController* list = OrbViewController::shareInstance<MeetingListViewController>();
  // The page's own hidden flag serves as the test for the current tab: a second click ends here
  // and sends no new query.
  if (!list->isHidden()) return;
  // Read by hideHomeMeetingView and updateMasterViewByMeetingListIsEmpty. Left true, a filled list
  // would bring the home page back over the meeting list.
  isHomepageButtonClicked_ = false;
  updateMasterViewByHomepageButtonClicked(false, true, false, false);
  // Without a number for the login user nothing is queried, and the home page stays in front of
  // the columns.
  if (userIsKnown()) {
    homepageView->hide();
    homeMeetingView->hide();
    list->queryMeetingList();
  }
}

void MasterViewController::historyButtonClicked() {
  if (isOverlayUp()) return;
  paneReset();
  if (!OrbViewController::shareInstance<HistoryViewController>()->isHidden()) return;
  isHomepageButtonClicked_ = false;
  // Unlike the meeting and contacts tabs, messages do not ask for a known user, so the home page
  // is hidden in every case that gets here.
  homepageView->hide();
  homeMeetingView->hide();
  updateMasterViewByHomepageButtonClicked(false, false, true, false);
}

void MasterViewController::contactsButtonClicked() {
  if (isOverlayUp()) return;
  paneReset();
  OrganizationViewController* organization = OrbViewController::shareInstance<OrganizationViewController>();
  if (!organization->isHidden()) return;
  isHomepageButtonClicked_ = false;
  updateMasterViewByHomepageButtonClicked(false, false, false, true);
  if (userIsKnown()) {
    homepageView->hide();
    homeMeetingView->hide();
    // The cached organisation is fetched ahead of the query, so the page need not wait for the
    // platform's answer.
    organization->getOrganizationCacheByLoginAccount();
    organization->queryOrganizationInfo();
  }
}

void MasterViewController::settingButtonClicked() {
  if (isOverlayUp()) return;
  OrbViewController::shareInstance<HistoryViewController>()->clearSearchView();
  LoginSettingWindowController::frontSettingWindow();
  OrbViewController::shareInstance<LoginSettingViewController>()->initLoginSettingViewWithLoginSuccess(true, false);
}

void MasterViewController::refreshButtonClicked() {
  // Acts only while the detail column is hidden, as it is once an empty or failed list has
  // uncovered the button.
  if (rightView->isHidden()) OrbViewController::shareInstance<MeetingListViewController>()->refreshMeetingListButtonClicked();
}

void MasterViewController::mousePressEvent(QMouseEvent* event) {
  // The captions under the tiles act like the tiles. Their geometry is relative to the home page,
  // so the press is mapped into it first; with a banner of 32 the two coordinate systems differ by
  // 70 across and 32 down.
  const QPoint at = homepageView->mapFrom(this, event->position().toPoint());
  if (!homepageView->isHidden()) {
    if (createMeetingLabel->geometry().contains(at)) {
      createMeetingButtonClicked();
    } else if (joinMeetingLabel->geometry().contains(at)) {
      joinMeetingButtonClicked();
    } else if (agendaMeetingLabel->geometry().contains(at)) {
      agendaMeetingButtonClicked();
    }
  }
  CreateMeetingViewController* create = OrbViewController::shareInstance<CreateMeetingViewController>();
  if (mastervc::onScreen(create)) {
    create->hideExtendView();
  } else {
    meetingInformationViewController_->hideExtenView();
  }
  // The panel's geometry is relative to this page, so the position is used as it comes. The button
  // is unchecked together with the panel, as its state decides what the next click does.
  if (!personalMeetingRoomSetButtonView->isHidden() &&
      !personalMeetingRoomSetButtonView->geometry().contains(event->position().toPoint())) {
    personalMeetingRoomSetButtonView->hide();
    personalMeetingRoomSetButton->setChecked(false);
  }
  OrbMacViewController::mousePressEvent(event);
}

// ---------------------------------------------------------------- home actions

void MasterViewController::createMeetingButtonClicked() {
  paneReset();
  // The refusals have an order: no network, then a call or meeting in progress, each with its
  // message. An overlay that is already up ends the action silently.
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    showMessageWithString(QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  if (orb::OrbModel::getIsInMeeting()) {
    showMessageWithString(orb::OrbModel::getIsMeetingInComing() ? QStringLiteral("当前已有一路通话")
                                                                : QStringLiteral("当前正在会议中"));
    return;
  }
  if (isOverlayUp()) return;
  createMeetingViewController_ = OrbViewController::shareInstance<CreateMeetingViewController>();
  createMeetingViewController_->addToView(this);
  createMeetingViewController_->initCreateMeetingView();
}

void MasterViewController::joinMeetingButtonClicked() {
  paneReset();
  // An incoming call is the one case refused with a message. Otherwise joining leads to the
  // meeting tab and has no form of its own.
  if (orb::OrbModel::getIsMeetingInComing()) {
    showMessageWithString(QStringLiteral("当前已有一路通话"));
    return;
  }
  if (isOverlayUp()) return;
  if (!OrbViewController::shareInstance<ContactInfoViewController>()->isHidden()) return;
  meetingButtonClicked();
}

void MasterViewController::agendaMeetingButtonClicked() {
  paneReset();
  if (isOverlayUp()) return;
  // Without the booking right the form opens nothing: laid over, it would
  // leave an empty page that covers everything.
  if (!orb::OrbModel::getMeetingAgendaEnable()) return;
  CreateAgendaViewController* form = OrbViewController::shareInstance<CreateAgendaViewController>();
  // The form gets its parent, and with it counts as an overlay, before it is set up. The model it
  // receives is the one of the agenda page on the home page.
  layOverPage(form);
  form->initWithType(1, OrbViewController::shareInstance<MeetingAgendaViewController>()->meetingAgendaModel());
}

void MasterViewController::changeKeyboardInputSource() {
  // The desktop's input method follows the focused field: nothing to select.
}

void MasterViewController::logoutButtonClicked() {
  paneReset();
  changeKeyboardInputSource();
  // Refused during a meeting. Up to here only the agenda pane has been put back, so the session
  // goes on as it was.
  if (orb::OrbModel::getIsInMeeting()) {
    NDAlertViewController::showSheet(window(), QStringLiteral("退出登录"),
                                     QStringLiteral("您当前正在会议中, 请挂断会议后退出。"), {QStringLiteral("确定")},
                                     [](int) {});
    return;
  }
  if (QWidget* main = window()) main->hide();
  // The password change ends with the login: its page leaves with it.
  if (auto* change = OrbViewController::registeredInstance<ModifyPasswordViewController>()) takeOffPage(change);
  // Left set, this flag would make isOverlayUp refuse the tabs after the next login.
  isModifyingPassword_ = false;
  // The main window is hidden before this one appears, and its tabs are put back to home before
  // the logout starts, so the next login finds it on the home page.
  mastervc::centreAndShow(OrbMacWindowController::shareInstance<LoginWindowController>());
  showHomePageViewWhenLogout();
  // Shown outright, because the call above does so only for a known user.
  homepageView->show();
  OrbViewController::shareInstance<LoginViewController>()->logout(true, false);
  meetingInformationViewController_->hide();
  // The hosted pages are shared instances that outlive the login, so what they hold of this user
  // is cleared one by one: search results, timer, alert and chat.
  MeetingListViewController* list = OrbViewController::shareInstance<MeetingListViewController>();
  list->clearSearchResultArray();
  // A refresh still under way could otherwise report its timeout after the logout.
  list->stopRefreshTimeoutTimer();
  OrbViewController::shareInstance<OrganizationViewController>()->clearSearchResultWhenLogout();
  OrbViewController::shareInstance<ChatMessageAlertViewController>()->closeChatMessageAlertView();
  ChatViewController* chat = OrbViewController::shareInstance<ChatViewController>();
  if (chat->chatBackgroundView) chat->chatBackgroundView->hide();
  chat->clearModel();
}

void MasterViewController::personalInfoViewLogoutClicked() { logoutButtonClicked(); }

void MasterViewController::showHomePageViewWhenLogout() {
  isHomepageButtonClicked_ = true;
  updateMasterViewByHomepageButtonClicked(true, false, false, false);
  if (userIsKnown() && homepageView->isHidden()) homepageView->show();
}

// The property is what layoutRegions looks for to keep the overlay at full size when the window is
// resized. Setting a parent hides a widget, so show has to come after it, and raise puts the page
// above the menu and the columns.
void MasterViewController::layOverPage(QWidget* page) {
  page->setParent(this);
  page->setProperty("orbFullPageOverlay", true);
  page->setGeometry(rect());
  page->show();
  page->raise();
}

void MasterViewController::takeOffPage(QWidget* page) {
  // A page that is not laid over this one is left alone, so the method can be called without
  // knowing whether it is up. Afterwards the page has no parent, and deleting this page no longer
  // deletes it too.
  if (page->parentWidget() != this) return;
  page->hide();
  page->setParent(nullptr);
}

void MasterViewController::portraitButtonClicked() {
  if (isOverlayUp()) return;
  // Each click turns the panel's state round. The state after this line decides whether a click
  // monitor is needed.
  personalInfoViewController_->setVisible(personalInfoViewController_->isHidden());
  if (!personalInfoViewController_->isHidden()) personalInfoViewController_->raise();
  OrbViewController::shareInstance<HistoryViewController>()->clearSearchView();
  // Dropped whether the panel has opened or closed, so there is at most one monitor. A new one is
  // installed below only for an open panel.
  removeEventMonitor();
  if (personalInfoViewController_->isHidden()) return;
  QPointer<MasterViewController> self(this);
  eventMonitor_ = new mastervc::MasterClickMonitor(this, [self](const QPoint& globalPos) {
    if (self) self->onEventMonitorClick(globalPos);
  });
}

void MasterViewController::onEventMonitorClick(const QPoint& globalPos) {
  if (personalInfoViewController_->isHidden()) {
    removeEventMonitor();
    return;
  }
  const QPoint at = mapFromGlobal(globalPos);
  // A press inside keeps both the panel and the monitor, so the panel can be used with several
  // clicks.
  if (personalInfoViewController_->geometry().contains(at)) return;
  // On the portrait button the button's own action toggles the panel.
  if (protraitButton->rect().contains(protraitButton->mapFromGlobal(globalPos))) {
    // Only the monitor goes. Hiding the panel here, at the press, would make the button's click on
    // release find it hidden and open it again.
    removeEventMonitor();
    return;
  }
  personalInfoViewController_->hide();
  removeEventMonitor();
}

void MasterViewController::removeEventMonitor() { mastervc::dropClickMonitor(eventMonitor_); }

void MasterViewController::showModifyPasswordView(bool show) {
  ModifyPasswordViewController* page = OrbViewController::shareInstance<ModifyPasswordViewController>();
  // Flag and page change together. A flag left set without the page would block the tabs with
  // nothing to be seen that explains it.
  if (!show) {
    isModifyingPassword_ = false;
    takeOffPage(page);
    return;
  }
  layOverPage(page);
  page->showModifyPasswordInputView();
  isModifyingPassword_ = true;
}

// Lays over the same page as showModifyPasswordView but asks for its alert part. The flag is the
// same too, so either showModifyPasswordView(false) or a result ends it.
void MasterViewController::showModifyLoginPasswordAlertView() {
  ModifyPasswordViewController* page = OrbViewController::shareInstance<ModifyPasswordViewController>();
  layOverPage(page);
  page->showModifyPasswordAlertView();
  isModifyingPassword_ = true;
}

void MasterViewController::showModifyLoginPasswordResult(bool success) {
  // Cleared in both outcomes, before the branch. After a failure the page then leads to the
  // logout, after a success to a message on the tab the user had before.
  isModifyingPassword_ = false;
  ModifyPasswordViewController* page = OrbViewController::shareInstance<ModifyPasswordViewController>();
  takeOffPage(page);
  if (success) {
    showMessageWithString(QStringLiteral("密码修改成功"));
  } else {
    logoutButtonClicked();
  }
}

void MasterViewController::showPersonalMeetingRoomView() {
  if (orb::NDVersionUtil::readNovadeskCustomer() != 2) return;
  PersonalMeetingRoomSettingViewController* page =
      OrbViewController::shareInstance<PersonalMeetingRoomSettingViewController>();
  layOverPage(page);
  page->initPersonalMeetingRoomSettingView();
}

void MasterViewController::updatePersonalMeetingRoomView() {
  if (orb::NDVersionUtil::readNovadeskCustomer() != 2) return;
  // The button is there only while the account has a room. An open panel is closed along with its
  // monitor, because this also runs each time the page is shown and should start from a closed,
  // unchecked state.
  personalMeetingRoomSetButton->setVisible(orb::OrbModel::getPersonalMeetingRoom() != nullptr);
  personalMeetingRoomSetButtonView->hide();
  personalMeetingRoomSetButton->setChecked(false);
  removePersonalMeetingRoomMonitor();
  // The room from the platform refills the room's page while it is open.
  if (auto* page = OrbViewController::registeredInstance<PersonalMeetingRoomSettingViewController>();
      page != nullptr && page->isViewInSuperview()) {
    page->updatePersonalMeetingRoomSettingView();
  }
}

void MasterViewController::personalMeetingRoomSetButtonClicked() {
  if (orb::NDVersionUtil::readNovadeskCustomer() != 2) return;
  removePersonalMeetingRoomMonitor();
  // A checkable button has already changed state when its click arrives: checked now means open
  // the panel, unchecked means close it.
  if (!personalMeetingRoomSetButton->isChecked()) {
    personalMeetingRoomSetButtonView->hide();
    return;
  }
  personalMeetingRoomSetButtonView->show();
  personalMeetingRoomSetButtonView->raise();
  // Read from the stored setting at each opening, so the switch shows what is saved and not how it
  // was last drawn.
  personalMeetingRoomSwitchButton->setChecked(orb::ConfigFileController::isPersonalMeetingRoomOpen());
  QPointer<MasterViewController> self(this);
  personalMeetingRoomMonitor_ = new mastervc::MasterClickMonitor(this, [self](const QPoint& globalPos) {
    if (self) self->onPersonalMeetingRoomMonitorClick(globalPos);
  });
}

void MasterViewController::onPersonalMeetingRoomMonitorClick(const QPoint& globalPos) {
  if (personalMeetingRoomSetButtonView->isHidden()) {
    removePersonalMeetingRoomMonitor();
    return;
  }
  QWidget* superview = personalMeetingRoomSetButtonView->parentWidget();
  // The geometry is relative to the panel's parent, so the global point is mapped into that parent
  // before the comparison.
  if (personalMeetingRoomSetButtonView->geometry().contains(superview->mapFromGlobal(globalPos))) return;
  if (personalMeetingRoomSetButton->rect().contains(personalMeetingRoomSetButton->mapFromGlobal(globalPos))) {
    // The button stays checked here. The click that follows then unchecks it and closes the panel;
    // unchecking it at the press would let that click check it and open the panel again.
    removePersonalMeetingRoomMonitor();
    return;
  }
  personalMeetingRoomSetButtonView->hide();
  personalMeetingRoomSetButton->setChecked(false);
  removePersonalMeetingRoomMonitor();
}

void MasterViewController::removePersonalMeetingRoomMonitor() {
  mastervc::dropClickMonitor(personalMeetingRoomMonitor_);
}

void MasterViewController::personalMeetingRoomSwitchButtonClicked() {
  // The switch has changed by the time of the click, so this stores its new position, which the
  // panel reads back at its next opening.
  orb::ConfigFileController::modifySystemSettingPathValueOnKey(
      "PersonalMeetingRoomState", orb::PlistValue(personalMeetingRoomSwitchButton->isChecked()));
}

// ---------------------------------------------------------------- current-meeting card

void MasterViewController::setHomeMeetingViewInfo() {
  meetingDetailData_ = orb::OrbModel::getOngoingMeetingDetailData();
  const orb::MeetingDetailData& d = *meetingDetailData_;
  const QString name = QString::fromStdString(d.nameText());
  meetingNameLabel->setText(name);
  // Measured in the 26-point system font, one line in a 9999 x 30 box.
  QFont measure = QApplication::font();
  measure.setPixelSize(26);
  // The very wide box keeps the name from wrapping, so this is the width of a single line. Up to
  // 360 the label keeps a height of 30, beyond that it gets 65.
  const int width =
      QFontMetrics(measure).boundingRect(QRect(0, 0, 9999, 30), Qt::AlignLeft | Qt::AlignTop, name).width();
  meetingNameLabel->setFixedHeight(width <= 360 ? 30 : 65);
  // Same condition as in quitMeetingButtonClicked, so the title fits the panel the button opens.
  quitMeetingButton->setText(d.isManager() ? QStringLiteral("结束会议") : QStringLiteral("离开会议"));
  QString number = QString::fromStdString(d.e164Text());
  // Numbers longer than four characters get a space after the third: 8001234 becomes 800 1234,
  // while 8001 stays as it is.
  if (number.size() > 4) number.insert(3, QLatin1Char(' '));
  auto pad = [](int64_t v) { return v < 10 ? QStringLiteral("0%1").arg(v) : QString::number(v); };
  // Padded to two digits, so 9 and 5 give 09:05. The padding matters below, where this text is
  // compared with the end text.
  const QString start = QStringLiteral("%1:%2").arg(pad(d.startTimeHour()), pad(d.startTimeMinute()));
  const QString end = QString::fromStdString(d.meetingEndTimeText());
  // An end equal to the start is shown as ended by hand: 09:05 and 09:05 give 09:05-手动结束, while
  // 09:05 and 10:00 give 09:05-10:00.
  const QString range = QStringLiteral("%1-%2").arg(start, end == start ? QStringLiteral("手动结束") : end);
  meetingInfoLabel->setText(QStringLiteral("会议号 %1   会议时间 %2").arg(number, range));
}

void MasterViewController::hideHomeMeetingView() {
  homeMeetingView->hide();
  // Only if the home tab is still current; otherwise the home page would cover the tab the user
  // has gone to.
  if (isHomepageButtonClicked_) homepageView->show();
}

void MasterViewController::backToMeetingButtonClicked() {
  // An open confirmation panel has to be answered first; until then this button does nothing.
  if (!confirmQuitMeetingView->isHidden() || !confirmEndMeetingView->isHidden()) return;
  std::shared_ptr<orb::MeetingDetailData> detail = orb::OrbModel::getOngoingMeetingDetailData();
  // While sharing, the main window steps aside and the sharing title view is shown; the meeting
  // window is brought up only when nothing is shared.
  if (detail && detail->isSharing()) {
    if (QWidget* main = window()) main->hide();
    OrbViewController::shareInstance<MeetingSharingViewController>()->showTopTitleView();
    return;
  }
  OrbMacWindowController::shareInstance<MeetingWindowController>()->showWindow();
}

void MasterViewController::quitMeetingButtonClicked() {
  if (!confirmQuitMeetingView->isHidden() || !confirmEndMeetingView->isHidden()) return;
  // A manager gets the panel that offers both ending and leaving, other members the plain
  // question. Setting both panels from one value shows exactly one of them.
  const bool manager = orb::OrbModel::getOngoingMeetingDetailData()->isManager();
  confirmEndMeetingView->setVisible(manager);
  confirmQuitMeetingView->setVisible(!manager);
}

void MasterViewController::confirmQuitButtonClicked() {
  // The leave buttons of both panels end here, so both are hidden without asking which was open.
  // Without a meeting model nothing more happens.
  confirmQuitMeetingView->hide();
  confirmEndMeetingView->hide();
  if (auto model = OrbViewController::shareInstance<MeetingViewController>()->meetingModel()) model->quitMeeting();
}

void MasterViewController::managerConfirmEndMeetingButtonClicked() {
  confirmQuitMeetingView->hide();
  confirmEndMeetingView->hide();
  if (auto model = OrbViewController::shareInstance<MeetingViewController>()->meetingModel()) model->endMeeting();
}

void MasterViewController::confirmCancelButtonClicked() {
  confirmQuitMeetingView->hide();
  confirmEndMeetingView->hide();
}

void MasterViewController::managerConfirmCancelButtonClicked() { confirmCancelButtonClicked(); }

void MasterViewController::closeNDAlertViewController() {
  NDAlertViewController* alert = OrbViewController::shareInstance<NDAlertViewController>();
  // The alert is one shared instance and may be shown over something else, so it is dismissed only
  // when this page is its parent.
  if (alert->isShown() && alert->parentWidget() == this) alert->disminssNDAlertViewController();
}

void MasterViewController::setStaticImageSource(std::function<QImage(const QString&)> source) {
  // Setting an empty function brings back the built-in artwork.
  mastervc::staticImageSource() = std::move(source);
}

QString MasterViewController::staticPictureFolder() {
  const QString folder = QString::fromStdString(orb::ConfigFileController::applicationSupportDirectory());
  if (folder.isEmpty()) return {};
  // An empty result means there is no place to write, and callers then skip the file. The mode set
  // below leaves the folder to the account alone.
  if (!QDir().mkpath(folder)) return {};
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  return folder;
}

QImage MasterViewController::composeStaticImage(const QImage& background, const QImage& portrait, const QImage& mask,
                                                bool isLocal) {
  // Only the background is required, and it gives the size of the result. A null portrait or mask
  // is left out of the drawing.
  if (background.isNull() || background.width() == 0 || background.height() == 0) return {};
  QImage image(background.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(QPoint(0, 0), background.size()), background);
  // The square's figures count from the bottom-left corner.
  constexpr int kSide = 282;
  const int bottom = isLocal ? 219 : 211;
  // Qt counts from the top, so the distance from the bottom is turned round: at a height of 720
  // the local square lies at 720 - 219 - 282 = 219 and the other at 720 - 211 - 282 = 227. At a
  // width of 1280, 499 centres it, as 499 + 282 + 499 = 1280.
  const QRect square(499, image.height() - bottom - kSide, kSide, kSide);
  if (!portrait.isNull()) p.drawImage(square, portrait);
  // Drawn last, so that its corners cover those of the portrait.
  if (!mask.isNull()) p.drawImage(square, mask);
  p.end();
  return image;
}

// Makes two pictures from one portrait: one is written to a file whose path goes to the device
// side, the other is kept in memory and handed to the model. Nothing is made under a registration
// protocol other than 2 or without the first background.
void MasterViewController::saveStaticImageView() {
  if (orb::OrbModel::getRegisterProtocol() != 2) return;
  const QImage streamBackground = mastervc::loadStaticArtwork(QStringLiteral("RTC关闭摄像头背景图"));
  if (streamBackground.isNull()) return;
  // Taken from the button, so it is the picture updateLoginUserInfo has just set. An icon may
  // return a pixmap smaller than asked for; drawing it into the square scales it up.
  QImage portrait = protraitButton->icon().pixmap(QSize(282, 282)).toImage();
  if (portrait.isNull()) {
    // The default portrait: a grey disc.
    portrait = QImage(282, 282, QImage::Format_ARGB32_Premultiplied);
    // A full grey square is enough, since the mask painted over it rounds it off.
    portrait.fill(QColor(200, 200, 200));
  }
  const QImage stream =
      composeStaticImage(streamBackground, portrait, mastervc::loadStaticArtwork(QStringLiteral("RTC头像遮罩")), false);
  const QString folder = staticPictureFolder();
  // Without a folder, or after a failed write, the path is empty and the device side is not told.
  // The local picture below is made all the same.
  const QString path =
      folder.isEmpty() ? QString() : mastervc::writePrivateFile(folder, QStringLiteral("RtcStaticPicture.png"),
                                                                mastervc::pngBytes(stream));
  if (!path.isEmpty()) {
    // The bridge may take up to its bound to answer: told on the device
    // thread; of pictures saved meanwhile the latest goes.
    DeviceCalls::shared().run("static image", [file = QFile::encodeName(path).toStdString()](
                                                   mtrtcmphost::RtcDeviceApi& devices) { (void)devices.setStaticImage(file); });
  }
  const QImage localBackground = mastervc::loadStaticArtwork(QStringLiteral("关闭摄像头背景图"));
  if (localBackground.isNull()) return;
  const QImage local =
      composeStaticImage(localBackground, portrait, mastervc::loadStaticArtwork(QStringLiteral("头像遮罩")), true);
  const QByteArray bytes = mastervc::pngBytes(local);
  if (bytes.isEmpty()) return;
  // The same pointer goes to the remembered pixmap and to the model, and the pixmap goes first, so
  // it is already there when the model hands out the picture.
  const auto picture = std::make_shared<const orb::Bytes>(bytes.begin(), bytes.end());
  // The tiles show the picture as composed here, without decoding it back.
  rememberStaticPicturePixmap(picture, QPixmap::fromImage(local));
  orb::OrbModel::setStaticPicture(picture);
}

bool MasterViewController::saveImage(QWidget* view) {
  if (view == nullptr) return false;
  // The grab is 1280 by 720 from the view's top left corner whatever the view's size, the same
  // size as the built-in backgrounds.
  const QImage image = view->grab(QRect(0, 0, 1280, 720)).toImage();
  const QString folder = staticPictureFolder();
  bool ok = false;
  if (!folder.isEmpty()) {
    const QString path = QDir(folder).filePath(QStringLiteral("CustomStaticPicture.png"));
    orb::OrbModel::setStaticPicturePath(QFile::encodeName(path).toStdString());
    ok = !mastervc::writePrivateFile(folder, QStringLiteral("CustomStaticPicture.png"), mastervc::pngBytes(image))
              .isEmpty();
  }
  mastervc::log("Save Image: " + std::to_string(ok ? 1 : 0));
  return ok;
}

// ---------------------------------------------------------------- clock

void MasterViewController::setCurrentDateTimeSource(std::function<QDateTime()> source) {
  mastervc::dateTimeSource() = std::move(source);
}

bool MasterViewController::isClockTimerRunning() const { return updateTimeShowTimer_.isActive(); }

// Also called from the timer's own tick, where the period of 60 seconds takes over from the
// shorter first one.
void MasterViewController::startClockTimer(uint32_t seconds) {
  updateTimeShowTimer_.startRepeating(static_cast<int>(seconds) * 1000, this, [this] { updateShowTimeLabel(); });
}

void MasterViewController::stopClockTimer() { updateTimeShowTimer_.stop(); }

void MasterViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  // The labels are right at once this way. When the page comes up with the timer stopped, the
  // change to the 60 second period inside this call does not apply yet.
  updateShowTimeLabel();
  // Aims the first tick at the next full minute: shown at 12:00:37 the interval is 23 seconds, at
  // 12:00:00 it is 60. Seconds run from 0 to 59, so the result stays between 1 and 60.
  showTimerInterval_ = static_cast<uint32_t>(60 - mastervc::currentDateTime().time().second());
  if (!isClockTimerRunning()) startClockTimer(showTimerInterval_);
  if (orb::NDVersionUtil::readNovadeskCustomer() == 2) updatePersonalMeetingRoomView();
}

void MasterViewController::hideEvent(QHideEvent* event) {
  OrbMacViewController::hideEvent(event);
  // Nothing ticks while the page is hidden. The next showEvent finds the timer stopped and aims at
  // the full minute again.
  stopClockTimer();
}

void MasterViewController::updateShowTimeLabel() {
  const QDateTime now = mastervc::currentDateTime();
  showTimeLabel->setText(now.toString(QStringLiteral("HH:mm")));
  const QDate date = now.date();
  showDateLabel->setText(QStringLiteral("%1月%2日").arg(date.month()).arg(date.day()));
  showWeekLabel->setText(QString::fromUtf8(mastervc::kWeekdays[date.dayOfWeek() % 7]));
  // The weekday follows the date, whatever the date's width ("1月1日" to
  // "12月31日").
  showDateLabel->ensurePolished();
  const QRect dateBox = showDateLabel->geometry();
  // Measured after ensurePolished, which puts the style sheet's font in force; before that the
  // width could be that of the default font. An advance of 76 gives a width of 80, and the weekday
  // moves to 64 + 80 + 8 = 152.
  const int dateWidth = showDateLabel->fontMetrics().horizontalAdvance(showDateLabel->text()) + 4;
  showDateLabel->setGeometry(dateBox.x(), dateBox.y(), dateWidth, dateBox.height());
  showWeekLabel->move(dateBox.x() + dateWidth + 8, dateBox.y());
  // Holds at the tick that ends a shorter first interval, for instance after 23 seconds. From then
  // on the timer runs by the minute, and setting the interval to 60 keeps later ticks from
  // restarting it.
  if (isClockTimerRunning() && showTimerInterval_ != 60) {
    startClockTimer(60);
    showTimerInterval_ = 60;
  }
}

// ---------------------------------------------------------------- badge

std::function<void()> MasterViewController::unreadHistoryNumberObserver() {
  // The returned function touches no widget and only queues a block, so it need not be called on
  // the main thread. Both guards are tested when the block runs, since the page may go in between.
  // The count is read then as well, so of several queued blocks the last shows the latest number.
  std::weak_ptr<bool> alive = alive_;
  QPointer<MasterViewController> self(this);
  return [alive, self] {
    mtc::platform::MainQueue::async([alive, self] {
      if (alive.expired() || !self) return;
      self->setUnreadBadge(OrbViewController::shareInstance<HistoryViewController>()->getUnreadHistoryNumber());
    });
  };
}

void MasterViewController::setUnreadBadge(uint64_t count) {
  // Zero takes the badge away. Counts from 1 to 99 are shown as they are; from 100 on the text
  // stays at 99+, with a picture of its own.
  if (count == 0) {
    unReadMessageButton->hide();
    return;
  }
  if (count < 100) {
    unReadMessageButton->setText(QString::number(count));
    unReadMessageButton->setProperty("imageName", QStringLiteral("消息提示"));
  } else {
    unReadMessageButton->setText(QStringLiteral("99+"));
    unReadMessageButton->setProperty("imageName", QStringLiteral("消息提示99+"));
  }
  unReadMessageButton->show();
  // The badge overlaps the messages tab, so it has to lie above that button.
  unReadMessageButton->raise();
}

}  // namespace orbui
