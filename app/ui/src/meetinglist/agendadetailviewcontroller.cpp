/*
 * Shows the details of one booked meeting and lets the user join, start, cancel, edit or copy it.
 * Opening a meeting gives its id to the model and sends a query; the answers come back through the
 * blocks set in setModelCallback, and agendaDetailUpdate turns them into title, buttons, badge and
 * rows. The meetingpresenters functions work out button states, texts and row heights from the
 * model's data and the shared rows_ state, so the texts have to be measured into rows_ before
 * reloadData builds the cells. Leaving the page stops the recheck timer, clears the model and
 * resets rows_.
 */
#include "meetinglist/agendadetailviewcontroller.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <cmath>
#include <string>
#include <utility>

#include "base/keyboardaccess.h"
#include "base/ndalertviewcontroller.h"
#include "base/ndcontrols.h"
#include "base/uitimer.h"
#include "calling/meetingcallingviewcontroller.h"
#include "calling/meetingcallingwidonwcontroller.h"
#include "chat/chatimages.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/agendadetailcell.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingpalette.h"
#include "meetinglist/pageonmain.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpresenters/agendalistpresenter.h"
#include "meetingpresenters/agendatimes.h"
#include "mtc/platform/dispatch.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/errorplist.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/modelhelpers.h"
#include "orb/modeldata.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "orb/utilconsole.h"

namespace orbui {

namespace agendadetailvc {

namespace mp = meetingpresenters;

const QString kCloseImage = QStringLiteral("弹框面板-关闭");
const QString kCloseHoverImage = QStringLiteral("弹框面板-关闭-hover");
const QString kBackImage = QStringLiteral("会议日程-返回会议-normal");
const QString kJoinImage = QStringLiteral("会议日程-加入会议-normal");

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Goes to the console and to the saved log, so the line can be found in either.
void log(const std::string& text) {
  orb::ConsoleLog(text);
  orb::OrbModel::saveLog(text);
}

// Returns early when the button already carries this name in its imageName property, which keeps
// repeated calls from mouse moves cheap. The two meeting button faces go through setNamedFrame
// with a style for the title and the disabled look; other names become a plain icon.
void setImageOf(QPushButton* button, const QString& name) {
  if (button->property("imageName").toString() == name) return;
  if (name == kBackImage || name == kJoinImage) {
    // The join button's face under its white title.
    setNamedFrame(button, name,
                  QStringLiteral("$self{color:white;}$self:disabled{border-image:none;border:none;"
                                 "background:rgb(160,205,235);border-radius:4px;}"));
    return;
  }
  button->setProperty("imageName", name);
  button->setIcon(QIcon(chatImage(name)));
}

// Row texts, link lines and the password are all measured with this font. A label drawn in another
// font or size would no longer fit the heights and widths worked out here.
QFont systemFont14() {
  QFont font;
  font.setPixelSize(14);
  return font;
}

// The system font of size 14, as the rows measure their texts.
mp::AgendaDetailMeasure rowMeasure() {
  // The presenter measures through these two callbacks, so it gets numbers for std::string texts
  // without handling fonts itself.
  mp::AgendaDetailMeasure m;
  m.width = [](const std::string& text) {
    const QFontMetricsF metrics(systemFont14());
    // No word wrap flag is given, so the box of 9999 yields the natural width of the text; just
    // line breaks inside the text itself start a new line.
    return metrics.boundingRect(QRectF(0, 0, 9999, 17), Qt::AlignLeft | Qt::AlignTop, qs(text)).width();
  };
  m.height = [](const std::string& text, double width) {
    const QFontMetricsF metrics(systemFont14());
    // Here the width is fixed and words wrap, so the height follows from the number of lines
    // needed; 9999 merely leaves room downwards.
    return metrics.boundingRect(QRectF(0, 0, width, 9999), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qs(text))
        .height();
  };
  return m;
}

// The join link in lines that each fit the detail's width: a link has no
// place to break but its slashes, so it breaks anywhere, as many lines as
// it takes.
QStringList linkLines(const QString& link) {
  const QFontMetrics metrics(systemFont14());
  const int width = static_cast<int>(mp::kAgendaDetailFoldWidth);
  QStringList lines;
  QString line;
  for (const QChar c : link) {
    // The line is measured together with the next character before that is added. With a width of
    // 60 and characters of 8, seven take 56 and an eighth would make 64, so the line closes at
    // seven and the eighth opens the next one. The check for an empty line lets a character wider
    // than the limit still get a line, instead of putting an empty line in front of it.
    if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
      lines << line;
      line.clear();
    }
    line += c;
  }
  // The last line is usually not full and is added here. An empty link gives an empty list, which
  // updateAgendaMeetingLink turns into a height of 0.
  if (!line.isEmpty()) lines << line;
  return lines;
}

// Rounded up to a whole pixel, so a text 63.2 wide gets 64 and its last character is not cut.
double passwordWidth(const QString& password) {
  const QFontMetricsF metrics(systemFont14());
  return std::ceil(metrics.boundingRect(QRectF(0, 0, 9999, 21), Qt::AlignLeft | Qt::AlignTop, password).width());
}

// The participants' names in the model's order.
std::vector<std::string> participantNames(const orb::AgendaDetailModel& model) {
  // Null entries are skipped, so the result can be shorter than participantsArray().
  std::vector<std::string> names;
  for (const orb::ParticipantDataPtr& p : model.participantsArray()) {
    if (p) names.push_back(p->nameText());
  }
  return names;
}

MasterViewController* master() { return OrbViewController::shareInstance<MasterViewController>(); }

// A running meeting gets blue text on light blue, any other grey text on white with a grey border.
// The rule is bound to the background's object name, so the border is not drawn around the label
// inside it as well; renaming that widget in loadView would lose the style.
void setBadgeStyle(QWidget* background, QLabel* label, bool running) {
  const QString text = running ? QStringLiteral("rgb(30, 148, 218)") : QStringLiteral("rgb(153, 153, 153)");
  const QString fill = running ? QStringLiteral("rgb(214, 242, 255)") : QStringLiteral("white");
  const QString border = running ? QStringLiteral("rgb(214, 242, 255)") : QStringLiteral("rgb(204, 204, 204)");
  background->setStyleSheet(QStringLiteral("#meetingAgendaStatusBackgroundView { background: %1; border: 1px solid %2;"
                                           " border-radius: 2px; }")
                                .arg(fill, border));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(text));
}

// The filled button for a main action. The disabled rule gives it a paler blue, so a button that
// cannot be pressed yet looks different.
QPushButton* accentButton(QWidget* parent, const char* name, const QString& title) {
  auto* button = OrbViewController::named(new QPushButton(title, parent), name);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: rgb(30, 148, 218); color: white; border: none; border-radius: 4px; }"
                     "QPushButton:disabled { background: rgb(160, 205, 235); }"));
  return button;
}

QPushButton* plainButton(QWidget* parent, const char* name, const QString& title) {
  auto* button = OrbViewController::named(new QPushButton(title, parent), name);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: white; color: rgb(51, 51, 51); border: 1px solid rgb(204, 204, 204); "
                     "border-radius: 4px; }"));
  return button;
}

}  // namespace agendadetailvc

// The model and the timer exist from here on, but the widgets are not made until loadView. A
// method that touches a widget therefore needs the view loaded first, as
// initWithAgendaMeetingIdByNewInterface and reloadData see to themselves.
AgendaDetailViewController::AgendaDetailViewController(QWidget* parent)
    : OrbMacViewController(parent),
      agendaDetailModel_(orb::AgendaDetailModel::create()),
      startRecheckTimer_(std::make_unique<UiTimer>()) {
  setObjectName(QStringLiteral("AgendaDetailViewController"));
  resize(620, 652);
}

// With the blocks set to null the model has nothing of this page left to call, however long the
// model itself lives. The timer's callback uses the page directly, so it is stopped as well.
AgendaDetailViewController::~AgendaDetailViewController() {
  startRecheckTimer_->stop();
  if (agendaDetailModel_) {
    agendaDetailModel_->setAgendaDetailUpdateBlock(nullptr);
    agendaDetailModel_->setAgendaDetailDeleteMeetingBlock(nullptr);
    agendaDetailModel_->setModifyMeetingAgendaBlock(nullptr);
  }
}

// ---------------------------------------------------------------- the view

void AgendaDetailViewController::loadView() {
  namespace l = agendadetailvc;
  setAutoFillBackground(true);
  // One white palette for the page and the panels below. Panels that fill their own background
  // hide what lies under them, which matters where several share one place in the header.
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  // Without tracking, Qt sends move events only while a mouse button is held, and the hover check
  // in mouseMoveEvent would not run.
  setMouseTracking(true);

  closeViewButton = named(new QPushButton(this), "closeViewButton");
  closeViewButton->setFlat(true);
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setCursor(Qt::PointingHandCursor);
  closeViewButton->setMouseTracking(true);
  l::setImageOf(closeViewButton, l::kCloseImage);
  // The pointer entering or leaving the button is seen in eventFilter, since those events go to
  // the button and not to the page.
  closeViewButton->installEventFilter(this);

  agendaNameLabel = meetingPlainLabel(this, "agendaNameLabel", 20, QColor(51, 51, 51), true);
  meetingAgendaStatusBackgroundView = named(new QWidget(this), "meetingAgendaStatusBackgroundView");
  meetingAgendaStatusBackgroundView->setAttribute(Qt::WA_StyledBackground);
  meetingAgendaStatusLabel =
      meetingPlainLabel(meetingAgendaStatusBackgroundView, "meetingAgendaStatusLabel", 12, QColor(153, 153, 153));
  meetingAgendaStatusLabel->setAlignment(Qt::AlignCenter);
  // The date and time have two forms: two labels side by side, or one combined label in the same
  // place. displayMeetingAgendaTime shows one form and hides the other.
  meetingAgendaDateLabel = meetingPlainLabel(this, "meetingAgendaDateLabel", 14, QColor(102, 102, 102));
  meetingAgendaTimeLabel = meetingPlainLabel(this, "meetingAgendaTimeLabel", 14, QColor(102, 102, 102));
  meetingAgendaDateAndTimeLabel = meetingPlainLabel(this, "meetingAgendaDateAndTimeLabel", 14, QColor(102, 102, 102));
  meetingAgendaDateAndTimeLabel->hide();

  agendaMeetingButton = l::accentButton(this, "agendaMeetingButton", QStringLiteral("加入会议"));
  editMeetingButton = named(new QPushButton(QStringLiteral("编辑"), this), "editMeetingButton");
  editMeetingButton->setFlat(true);
  editMeetingButton->setAccessibleName(QStringLiteral("编辑会议"));
  shareMeetingButton = named(new QPushButton(QStringLiteral("复制"), this), "shareMeetingButton");
  shareMeetingButton->setFlat(true);
  shareMeetingButton->setAccessibleName(QStringLiteral("复制会议信息"));

  // Lies in the same place as agendaMeetingButton and covers it with its white background when the
  // user gets the organizer's pair of buttons.
  organizerButtonView = named(new QWidget(this), "organizerButtonView");
  organizerButtonView->setAutoFillBackground(true);
  organizerButtonView->setPalette(p);
  organizerMeetingButton = l::accentButton(organizerButtonView, "organizerMeetingButton", QStringLiteral("马上召开"));
  organizerCancelButton = l::plainButton(organizerButtonView, "organizerCancelButton", QStringLiteral("取消会议"));
  organizerButtonView->hide();

  conferenceRoomView = named(new QWidget(this), "conferenceRoomView");
  organizerConferenceRoomView = named(new QWidget(this), "organizerConferenceRoomView");
  for (QWidget* w : {conferenceRoomView, organizerConferenceRoomView}) {
    w->setAutoFillBackground(true);
    w->setPalette(p);
    w->hide();
  }

  agendaDetailTableView = named(new CustomTableScrollView(this), "agendaDetailTableView");
  agendaDetailTableView->setFrameShape(QFrame::NoFrame);
  agendaDetailTableView->setWidgetResizable(true);
  agendaDetailTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent because the scroll area takes ownership in setWidget below.
  tableContent_ = new QWidget;
  tableContent_->setObjectName(QStringLiteral("agendaDetailTableContent"));
  tableContent_->setAutoFillBackground(true);
  tableContent_->setPalette(p);
  tableLayout_ = new QVBoxLayout(tableContent_);
  tableLayout_->setContentsMargins(0, 0, 0, 0);
  tableLayout_->setSpacing(0);
  // The stretch stays last: reloadData inserts rows by index in front of it, and it takes up the
  // spare height so that a few short rows stay together at the top.
  tableLayout_->addStretch(1);
  agendaDetailTableView->setWidget(tableContent_);

  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  // Shown over the list, the page has the keyboard (Escape closes it); the
  // list has it back after.
  keyboardaccess::focusWhileShown(this, closeViewButton);
  // The join button and the organizer's start button share one handler. It decides from the
  // meeting's state whether the click returns to, joins or starts the meeting.
  connect(agendaMeetingButton, &QPushButton::clicked, this, [this] { agendaMeetingButtonClicked(); });
  connect(organizerMeetingButton, &QPushButton::clicked, this, [this] { agendaMeetingButtonClicked(); });
  connect(organizerCancelButton, &QPushButton::clicked, this, [this] { cancelMeetingButtonClicked(); });
  connect(editMeetingButton, &QPushButton::clicked, this, [this] { editMeetingButtonClicked(); });
  connect(shareMeetingButton, &QPushButton::clicked, this, [this] { shareMeetingButtonClicked(); });
  layoutHeader();
}

void AgendaDetailViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // The badge has its not-running look until the first answer of the model sets the real one.
  agendadetailvc::setBadgeStyle(meetingAgendaStatusBackgroundView, meetingAgendaStatusLabel, false);
  editMeetingButton->setToolTip(QStringLiteral("编辑会议"));
  shareMeetingButton->setToolTip(QStringLiteral("复制会议信息"));
}

// Places the header by hand from the page's width and the name's text. It has to run again
// whenever the name changes, because the badge follows directly after the name.
void AgendaDetailViewController::layoutHeader() {
  const int w = width();
  closeViewButton->setGeometry(w - 44, 20, 24, 24);
  const QFontMetrics nameMetrics(agendaNameLabel->font());
  // The name gets its text width plus 4, but leaves 200 for the rest of the line and never drops
  // below 40. On a page 620 wide the limit is 420: a text of 100 gives 104, and the badge starts
  // at 30 + 104 + 8 = 142. A longer name stops at 420.
  const int nameWidth = std::min(nameMetrics.horizontalAdvance(agendaNameLabel->text()) + 4, std::max(40, w - 200));
  agendaNameLabel->setGeometry(30, 28, nameWidth, 28);
  meetingAgendaStatusBackgroundView->setGeometry(30 + nameWidth + 8, 33, 52, 20);
  meetingAgendaStatusLabel->setGeometry(0, 0, 52, 20);
  meetingAgendaDateLabel->setGeometry(30, 66, 120, 20);
  meetingAgendaTimeLabel->setGeometry(150, 66, 200, 20);
  meetingAgendaDateAndTimeLabel->setGeometry(30, 66, 320, 20);
  agendaMeetingButton->setGeometry(30, 100, 120, 32);
  // Same origin as the join button above. The two buttons inside are 120 wide with a gap of 12 and
  // end at 252, within the 260 of the view.
  organizerButtonView->setGeometry(30, 100, 260, 32);
  organizerMeetingButton->setGeometry(0, 0, 120, 32);
  organizerCancelButton->setGeometry(132, 0, 120, 32);
  organizerButtonView->raise();
  // Counted from the right edge: at a width of 620, edit covers 490 to 538 and copy 542 to 590,
  // which leaves the same margin of 30 as on the left.
  editMeetingButton->setGeometry(w - 130, 100, 48, 32);
  shareMeetingButton->setGeometry(w - 78, 100, 48, 32);
  conferenceRoomView->setGeometry(30, 100, 120, 32);
  organizerConferenceRoomView->setGeometry(30, 100, 260, 32);
  // The rows take what is left under the header. On a page lower than 150 the height becomes 0
  // instead of negative.
  agendaDetailTableView->setGeometry(0, 150, w, std::max(0, height() - 150));
}

void AgendaDetailViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  // A resize can arrive before loadView has made the widgets, and layoutHeader uses their pointers
  // unchecked.
  if (isViewLoaded()) layoutHeader();
}

void AgendaDetailViewController::setCloseHover(bool hover) {
  agendadetailvc::setImageOf(closeViewButton, hover ? agendadetailvc::kCloseHoverImage : agendadetailvc::kCloseImage);
}

void AgendaDetailViewController::mouseMoveEvent(QMouseEvent* event) {
  OrbMacViewController::mouseMoveEvent(event);
  // The event's position and the button's geometry are both in the page's coordinates, so they can
  // be compared without mapping.
  setCloseHover(closeViewButton->geometry().contains(event->position().toPoint()));
}

// Return goes first to the focused button inside the page; if none was pressed, the key falls
// through to the checks below. Escape with a modifier, and keys not handled here, go on to the
// base class.
void AgendaDetailViewController::keyPressEvent(QKeyEvent* event) {
  if (keyboardaccess::isReturnKey(event) && keyboardaccess::pressFocusedButtonWithin(this)) {
    event->accept();
    return;
  }
  // Escape leaves the page as its close button does.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isVisible()) {
    event->accept();
    closeViewButtonClicked();
    return;
  }
  OrbMacViewController::keyPressEvent(event);
}

bool AgendaDetailViewController::eventFilter(QObject* watched, QEvent* event) {
  // The pointer over the close button itself.
  if (watched == closeViewButton && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    setCloseHover(event->type() == QEvent::Enter);
  }
  // The hover change does not consume the event; the base class decides, so the button can still
  // react to it.
  return OrbMacViewController::eventFilter(watched, event);
}

void AgendaDetailViewController::leaveEvent(QEvent* event) {
  OrbMacViewController::leaveEvent(event);
  // Once the pointer is outside, no move event follows that could take the hover image away.
  setCloseHover(false);
}

// ---------------------------------------------------------------- the model's blocks

void AgendaDetailViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  // The blocks hold the alive flag and a guarded pointer instead of a plain this, because an
  // answer can come after the page is gone. The results are captured by value, so they stay valid
  // when the inner function runs after the block has returned.
  const std::shared_ptr<bool> alive = alive_;
  QPointer<AgendaDetailViewController> page(this);
  agendaDetailModel_->setAgendaDetailUpdateBlock([alive, page](bool ok) {
    runOnMainForPage(alive, page, [ok](AgendaDetailViewController* p) { p->agendaDetailUpdate(ok); });
  });
  agendaDetailModel_->setAgendaDetailDeleteMeetingBlock([alive, page](bool ok, uint32_t code) {
    runOnMainForPage(alive, page,
                     [ok, code](AgendaDetailViewController* p) { p->agendaDetailDeleteMeeting(ok, code); });
  });
  agendaDetailModel_->setModifyMeetingAgendaBlock([alive, page](bool ok) {
    runOnMainForPage(alive, page, [ok](AgendaDetailViewController* p) { p->modifyMeetingAgenda(ok); });
  });
}

// Handles two kinds of answer. One without a share link sets up the whole page; one that has the
// link just measures the texts again and rebuilds the rows, leaving title, buttons and badge as
// they are. A failed query shows a message and changes nothing on the page.
void AgendaDetailViewController::agendaDetailUpdate(bool ok) {
  if (!ok) {
    showMessageWithString(QStringLiteral("详情查询失败，请稍后再试"));
    return;
  }
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  if (!data->shareConfLinkStringText().empty()) {
    // Participants that come after the link are prepared again, so the
    // participant row does not keep the earlier answer's texts.
    updateAgendaMeetingName();
    // The three measuring calls fill rows_ with texts and heights. They come before reloadData,
    // which reads the row heights from there.
    updateAgendaMeetingBrief();
    updateAgendaMeetingLink();
    reloadData();
    return;
  }
  // When the page was opened for editing and the user is the organizer, the form opens in place of
  // the details. The flag stays set until closeViewButtonClicked, and any other user gets the
  // normal page.
  if (isMeetingAgendaEditButton_ && data->organizerNiidText() == orb::OrbModel::getLoginUserNiid()) {
    editMeetingButtonClicked();
    return;
  }
  agendadetailvc::master()->showAgendaDetailView();
  // Only a started meeting can be running now (a meeting shown before
  // leaves nothing behind).
  bool running = false;
  if (data->status() == orb::kAgendaStateStart) {
    // readTimes lends the start and end times to the callback as string views, so the check is
    // done inside it and just the bool leaves.
    running = data->readTimes([](std::string_view start, std::string_view end) {
      return OrbViewController::shareInstance<MeetingAgendaViewController>()
          ->meetingAgendaModel()
          ->judgeRealInMeetingStatusWithStartTime(start, end);
    });
  }
  // Set before the buttons are updated: both the badge and the join button's state are worked out
  // from this value in the next call.
  agendaDetailModel_->setIsRealInMeeting(running);
  updateAgendaMeetingButtonTitle();
  updateAgendaMeetingName();
  updateAgendaMeetingBrief();
  // For other meetings the name set when the page was opened stays. The prefix makes the text
  // longer, so the header is laid out again to move the badge.
  if (data->isEnableAudience()) {
    agendaNameLabel->setText(QStringLiteral("[超大方]%1").arg(agendadetailvc::qs(data->subjectText())));
    layoutHeader();
  }
  reloadData();
}

void AgendaDetailViewController::agendaDetailDeleteMeeting(bool ok, uint32_t code) {
  if (ok) {
    // The page may have been taken out of its parent while the request was under way; then there
    // is nothing to close.
    if (parentWidget() != nullptr) closeViewButtonClicked();
    return;
  }
  // The text for the error code is used when there is one and it is not empty; otherwise the
  // general message is shown. The page stays open and the list is queried again.
  const std::optional<std::string> text = orb::ErrorPlistUtil::meetingAgendaErrorID(code);
  showMessageWithString(text && !text->empty() ? agendadetailvc::qs(*text) : QStringLiteral("会议删除失败"));
  queryMeetingAgendaList();
}

// After a failure the form is left open with what was entered. After a success both the form and
// this page are closed, and closing the page queries the list again.
void AgendaDetailViewController::modifyMeetingAgenda(bool ok) {
  if (!ok) {
    agendadetailvc::master()->showMessageWithString(QStringLiteral("编辑会议失败"));
    return;
  }
  agendadetailvc::master()->showMessageWithString(QStringLiteral("编辑会议成功"));
  CreateAgendaViewController* form = shareInstance<CreateAgendaViewController>();
  if (form->parentWidget() != nullptr) {
    form->hide();
    // Taking the form out of its parent is what marks it as closed: editMeetingButtonClicked does
    // nothing while the form still has one.
    form->setParent(nullptr);
    form->clearViewController();
  }
  closeViewButtonClicked();
}

// ---------------------------------------------------------------- opening and closing

bool AgendaDetailViewController::hasParticipants() const { return !agendaDetailModel_->participantsArray().empty(); }

// The view is loaded first because the name is written to its label at once, taken from the list's
// entry, while the query is still under way. The id has to be in the model before the query that
// uses it.
void AgendaDetailViewController::initWithAgendaMeetingIdByNewInterface(const orb::MeetingAgendaData& agenda) {
  namespace l = agendadetailvc;
  loadViewIfNeeded();
  agendaDetailModel_->initWithAgendaMeetingIdByNewInterface(agenda.meetingIDText());
  agendaDetailModel_->queryMeetingAgendaInfo();
  agendaNameLabel->setText(l::qs(agenda.subjectText()));
  layoutHeader();
  agendaDetailModel_->setViewControllerIsFirstResponse(true);
  const std::string version = orb::OrbModel::getPlatformVersion();
  // Editing is offered when the platform's version is high enough, the meeting has not started and
  // the user is its organizer. The versions are compared as numbers; as texts, "10" would come
  // before "9".
  if (meetingpresenters::agendaVersionNumber(version) >=
      meetingpresenters::agendaVersionNumber(meetingpresenters::kAgendaEditVersion)) {
    editMeetingButton->setHidden(agenda.status() == orb::kAgendaStateStart ||
                                 agenda.organizerNiidText() != orb::OrbModel::getLoginUserNiid());
  } else {
    editMeetingButton->hide();
    l::log("AgendaDetailViewController:platformVersionString=" + version);
  }
  // Comes after the version check so that it has the last word: a booking without a video meeting
  // offers neither editing nor copying, whoever organizes it.
  if (!agenda.isVideoMeeting()) {
    editMeetingButton->hide();
    shareMeetingButton->hide();
  } else {
    shareMeetingButton->show();
  }
}

// Back to the default values, so the next meeting does not begin with this one's unfolded rows,
// member names or heights.
void AgendaDetailViewController::resetRowState() { rows_ = meetingpresenters::AgendaDetailRowState{}; }

// Resets the page's data without leaving it: unlike closeViewButtonClicked it does not switch the
// main view, query the list or end an edit opened from the list.
void AgendaDetailViewController::clearViewController() {
  startRecheckTimer_->stop();
  agendaDetailModel_->clearModel();
  agendaDetailModel_->setViewControllerIsFirstResponse(false);
  resetRowState();
}

// Callers take what they need from the model before they call this, since clearModel drops the
// meeting shown. The timer is stopped too, so no recheck fires for a page that has been left.
void AgendaDetailViewController::closeViewButtonClicked() {
  // Leaving the page ends an edit opened from the list as well, so the next
  // "view details" shows the page.
  isMeetingAgendaEditButton_ = false;
  agendadetailvc::master()->showMeetingAgendaView();
  startRecheckTimer_->stop();
  agendaDetailModel_->clearModel();
  queryMeetingAgendaList();
  agendaDetailModel_->setViewControllerIsFirstResponse(false);
  resetRowState();
}

void AgendaDetailViewController::queryMeetingAgendaList() {
  shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
}

void AgendaDetailViewController::showMessageWithString(const QString& text) {
  agendadetailvc::master()->showMessageWithString(text);
}

// ---------------------------------------------------------------- buttons, badge, time

bool AgendaDetailViewController::userIsOrganizer() const {
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return false;
  // The organizer can be given by either of the user's two ids, so both are compared. An empty
  // organizer matches nobody; otherwise a user whose own id is empty would count as organizer.
  const std::string organizer = data->organizerNiidText();
  if (organizer.empty()) return false;
  return organizer == orb::OrbModel::getLoginUserNiid() || organizer == orb::OrbModel::getLoginUserE164();
}

// The machine's clock is cut down to whole seconds, 99.9 becoming 99, and agendaNow gets it
// together with the server's time.
int64_t AgendaDetailViewController::agendaNowSeconds() const {
  const auto machine = static_cast<int64_t>(std::floor(orb::TimeUtil::getCurrentLocalTimeStamp()));
  return meetingpresenters::agendaNow(orb::OrbModel::getServerTime(), machine);
}

// Sets buttons, badge and time from the model. It expects setIsRealInMeeting to have been called
// for this meeting, and does nothing while there is no data.
void AgendaDetailViewController::updateAgendaMeetingButtonTitle() {
  namespace l = agendadetailvc;
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  if (data->isVideoMeeting()) {
    // The page is reused, so everything an earlier meeting may have hidden, disabled or described
    // is put back before the present state is applied.
    shareMeetingButton->show();
    agendaMeetingButton->show();
    agendaMeetingButton->setEnabled(true);
    agendaMeetingButton->setAccessibleDescription(QString());
    conferenceRoomView->hide();
    organizerConferenceRoomView->hide();
    // Has to follow the show() above, which would undo it. The branches below change the button's
    // text, image and enabled state or hide it, but do not show it again.
    if (data->status() == 4) agendaMeetingButton->hide();
    const std::shared_ptr<orb::MeetingDetailData> ongoing = orb::OrbModel::getOngoingMeetingDetailData();
    // The user is already in this very meeting, so the button leads back to it. The recheck is
    // stopped because it would put a join or start title over this one.
    if (orb::OrbModel::getIsInMeeting() && ongoing && ongoing->e164Text() == data->meetingE164Text()) {
      startRecheckTimer_->stop();
      organizerButtonView->hide();
      agendaMeetingButton->setText(QStringLiteral("返回会议"));
      l::setImageOf(agendaMeetingButton, l::kBackImage);
    } else {
      displayAgendaButtonTitleString();
    }
  } else {
    // A booking of rooms only has no meeting to start or join here: the
    // buttons of a meeting shown before (the organizer's start and cancel
    // among them) do not stay on offer under the room view.
    startRecheckTimer_->stop();
    agendaMeetingButton->hide();
    organizerButtonView->hide();
    conferenceRoomView->show();
    organizerConferenceRoomView->hide();
    editMeetingButton->hide();
    shareMeetingButton->hide();
  }
  meetingpresenters::AgendaDetailButtonInput badgeInput;
  // With isVideoMeeting false and just the running flag set, the presenter is asked for the badge
  // alone; the button fields of its answer are not read.
  badgeInput.isVideoMeeting = false;
  badgeInput.isRealInMeeting = agendaDetailModel_->isRealInMeeting();
  const meetingpresenters::AgendaDetailButtonState badge = meetingpresenters::agendaDetailButtons(badgeInput);
  meetingAgendaStatusLabel->setText(l::qs(badge.badgeText));
  l::setBadgeStyle(meetingAgendaStatusBackgroundView, meetingAgendaStatusLabel, badge.badgeRunning);
  displayMeetingAgendaTime();
}

void AgendaDetailViewController::displayAgendaButtonTitleString() { displayAgendaButtonTitleString(std::nullopt); }

bool AgendaDetailViewController::isStartRecheckPending() const { return startRecheckTimer_->isActive(); }

// Works out the buttons for a video meeting at the present time. The floor is the lowest time to
// assume: the recheck passes the moment it was set for, other callers pass none.
void AgendaDetailViewController::displayAgendaButtonTitleString(std::optional<int64_t> floor) {
  namespace l = agendadetailvc;
  // Stopped before anything else, so at most one recheck is pending and none is left over when the
  // new state needs no recheck.
  startRecheckTimer_->stop();
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  meetingpresenters::AgendaDetailButtonInput in;
  in.isVideoMeeting = true;
  in.status = data->status();
  in.isOrganizer = userIsOrganizer();
  in.isRealInMeeting = agendaDetailModel_->isRealInMeeting();
  in.startTime = data->startTimeText();
  in.now = agendaNowSeconds();
  // Suppose the recheck was set for second 1000 and fires while the clock still reads 999. The
  // time is raised to 1000, so the presenter sees the moment as reached and does not keep the
  // button closed for another round.
  if (floor && in.now < *floor) in.now = *floor;
  const meetingpresenters::AgendaDetailButtonState s = meetingpresenters::agendaDetailButtons(in);
  organizerButtonView->setVisible(s.organizerButtonViewShown);
  if (s.organizerButtonViewShown) {
    // The organizer's own buttons take the join button's place.
    organizerMeetingButton->setText(l::qs(s.organizerButtonTitle));
    organizerButtonView->raise();
    agendaMeetingButton->hide();
  }
  agendaMeetingButton->setEnabled(s.agendaButtonEnabled);
  // An empty title means the button keeps the text it has, and an image other than kJoin leaves
  // its face alone.
  if (!s.agendaButtonTitle.empty()) agendaMeetingButton->setText(l::qs(s.agendaButtonTitle));
  if (s.agendaButtonImage == meetingpresenters::AgendaDetailButtonImage::kJoin) {
    l::setImageOf(agendaMeetingButton, l::kJoinImage);
  }
  // Tells users of assistive tools why the button is disabled, namely that a meeting can be
  // started 30 minutes early at most; it is removed once the button is enabled.
  agendaMeetingButton->setAccessibleDescription(s.agendaButtonEnabled ? QString()
                                                                      : QStringLiteral("最早可提前30分钟召开会议"));
  if (s.recheckAt) {
    // The early start opens at start - 1800 s: the buttons are looked at
    // again then (the platform's clock may not have moved on by itself).
    const int64_t at = *s.recheckAt;
    // For a start at 10:00 the moment is 09:30; at 09:20 that is 600 s away, so the wait is 600000
    // ms. A moment already past gives 0 and fires at once.
    const int64_t waitMs = std::max<int64_t>(0, (at - in.now) * 1000);
    // The timer takes an int. INT32_MAX milliseconds are about 24.8 days, and for a longer wait no
    // timer is set; the sum is done in 64 bits, so the comparison itself does not overflow.
    if (waitMs <= INT32_MAX) {
      startRecheckTimer_->startOnce(static_cast<int>(waitMs), this, [this, at] {
        if (!agendaDetailModel_->meetingAgendaDetailData()) return;
        displayAgendaButtonTitleString(at);
      });
    }
  }
}

// Gives nullopt when the presenter finds no weekday for the text.
std::optional<QString> AgendaDetailViewController::getWeekdayWtihStartTime(const QString& startTime) {
  const std::optional<std::string> w = meetingpresenters::agendaDetailWeekday(startTime.toStdString());
  if (!w) return std::nullopt;
  return agendadetailvc::qs(*w);
}

void AgendaDetailViewController::displayMeetingAgendaTime() {
  namespace l = agendadetailvc;
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  const meetingpresenters::AgendaDetailTimeTexts t =
      meetingpresenters::agendaDetailTimeTexts(data->startTimeText(), data->endTimeText());
  // All three labels are set both ways, since the meeting shown before may have used the other
  // form.
  meetingAgendaDateAndTimeLabel->setVisible(t.combined);
  meetingAgendaDateLabel->setVisible(!t.combined);
  meetingAgendaTimeLabel->setVisible(!t.combined);
  if (t.combined) {
    meetingAgendaDateAndTimeLabel->setText(l::qs(t.dateAndTimeText));
  } else {
    meetingAgendaDateLabel->setText(l::qs(t.dateText));
    meetingAgendaTimeLabel->setText(l::qs(t.timeText));
  }
}

QString AgendaDetailViewController::getShareMeetingAgendaTime() const {
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return {};
  return agendadetailvc::qs(meetingpresenters::agendaDetailShareTime(data->startTimeText(), data->endTimeText()));
}

// ---------------------------------------------------------------- actions

void AgendaDetailViewController::agendaMeetingButtonClicked() {
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    agendadetailvc::master()->showMessageWithString(QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  if (data->status() == orb::kAgendaStateEnd) {
    agendadetailvc::master()->showMessageWithString(QStringLiteral("会议已结束"));
    return;
  }
  if (orb::OrbModel::getIsInMeeting()) {
    const std::shared_ptr<orb::MeetingDetailData> ongoing = orb::OrbModel::getOngoingMeetingDetailData();
    if (ongoing && ongoing->e164Text() == data->meetingE164Text()) {
      // While the user shares, the main window makes way for the sharing title bar and the page
      // stays as it is. Otherwise the meeting window is brought to the front and the page closes.
      if (ongoing->isSharing()) {
        if (QWidget* w = window()) w->hide();
        shareInstance<MeetingSharingViewController>()->showTopTitleView();
      } else {
        QWidget* meetingWindow = OrbMacWindowController::shareInstance<MeetingWindowController>();
        meetingWindow->show();
        meetingWindow->raise();
        meetingWindow->activateWindow();
        closeViewButtonClicked();
      }
      return;
    }
    // The user is in a different meeting: nothing is joined, and the message depends on whether a
    // call is coming in.
    showMessageWithString(orb::OrbModel::getIsMeetingInComing() ? QStringLiteral("当前已有一路通话")
                                                                : QStringLiteral("当前正在会议中，请退出会议后再试"));
    return;
  }
  if (agendaDetailModel_->isRealInMeeting()) {
    // The calling view reads the name and number from the model, so it is opened before the page
    // closes and clears them.
    displayMeetingCallingViewWithIsJoinMeeing(true);
    closeViewButtonClicked();
    return;
  }
  // The start itself is checked once more at the click: the button may have
  // been pressed through the accessibility tree while it was disabled.
  if (!agendaMeetingButton->isEnabled() && !userIsOrganizer()) return;
  MasterViewController* host = agendadetailvc::master();
  NDAlertViewController* alert = shareInstance<NDAlertViewController>();
  alert->showInView(host, true);
  // The answer to the alert may come after the page is gone, so the callback holds a guarded
  // pointer.
  QPointer<AgendaDetailViewController> page(this);
  alert->initWithAlertTitleString(QStringLiteral("是否提前召开预约会议"), QStringLiteral("确定"),
                                  QStringLiteral("取消"), [page] {
                                    if (!page) return;
                                    // Asked again at the confirmation, since a call may have come
                                    // in while the alert was open. The meeting is read afresh from
                                    // the model for the same reason: it may have been cleared
                                    // meanwhile.
                                    if (orb::OrbModel::getIsMeetingInComing()) {
                                      page->showMessageWithString(QStringLiteral("当前已有一路通话"));
                                      return;
                                    }
                                    const auto d = page->agendaDetailModel_->meetingAgendaDetailData();
                                    if (!d) return;
                                    // The start needs the meeting's id and the calling view its
                                    // name; closing the page clears the model, so it comes last.
                                    page->agendaDetailModel_->startNowMeetingAgenda(d->meetingIDText());
                                    page->displayMeetingCallingViewWithIsJoinMeeing(false);
                                    page->closeViewButtonClicked();
                                  });
}

// With true it opens the calling view and joins the meeting. With false it opens just the view, as
// the caller has already asked the model to start the meeting.
void AgendaDetailViewController::displayMeetingCallingViewWithIsJoinMeeing(bool isJoin) {
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  MeetingListViewController* list = shareInstance<MeetingListViewController>();
  // The calling window with the name, the media bridge's configuration and
  // the meeting window's settings; the main window goes.
  list->showMeetingCallingViewWithMeetingName(agendadetailvc::qs(data->subjectText()), false);
  if (isJoin) {
    auto meeting = std::make_shared<orb::MeetingData>();
    // The join goes through the meeting list's model, with a record in which the number alone is
    // filled in here.
    meeting->setE164(data->meetingE164Text());
    list->meetingListModel()->joinMeeting(meeting, 0, true);
  }
}

void AgendaDetailViewController::shareMeetingButtonClicked() {
  const std::shared_ptr<orb::MeetingAgendaDetailData> data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  QString text;
  if (data->isVideoMeeting()) {
    text = agendadetailvc::qs(meetingpresenters::agendaShareText(data->subjectText(),
                                                                 getShareMeetingAgendaTime().toStdString(),
                                                                 data->meetingE164Text(), data->shareConfLinkStringText()));
  } else {
    // A booking of rooms has no number or link to pass on, so the text holds name and start time.
    // Both values go into one arg call, which replaces in a single pass: a "%2" inside the name is
    // left as it is.
    text = QStringLiteral("会议名称 %1\n会议时间 %2\n")
               .arg(agendadetailvc::qs(data->subjectText()), agendadetailvc::qs(data->startTimeText()));
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear(QClipboard::Clipboard);
  clipboard->setText(text, QClipboard::Clipboard);
  showMessageWithString(QStringLiteral("会议信息已复制成功"));
}

// Nothing is deleted until the user confirms. The page stays open until the model's answer reaches
// agendaDetailDeleteMeeting, which closes it or shows the error.
void AgendaDetailViewController::cancelMeetingButtonClicked() {
  NDAlertViewController* alert = shareInstance<NDAlertViewController>();
  alert->showInView(agendadetailvc::master(), true);
  QPointer<AgendaDetailViewController> page(this);
  alert->initWithAlertTitleString(QStringLiteral("确定要取消预约会议吗？"), QStringLiteral("取消会议"),
                                  QStringLiteral("再想想"), [page] {
                                    if (page) page->agendaDetailModel_->deleteMeetingAgenda();
                                  });
}

// Reached from the edit button and from agendaDetailUpdate when the page was opened for editing.
// The form is a shared one, and having a parent means it is already open, so a second call changes
// nothing.
void AgendaDetailViewController::editMeetingButtonClicked() {
  CreateAgendaViewController* form = shareInstance<CreateAgendaViewController>();
  if (form->parentWidget() != nullptr) return;
  // The form gets this page's own model, whose block for a modified meeting leads to
  // modifyMeetingAgenda.
  form->initWithType(2, agendaDetailModel_);
  MasterViewController* host = agendadetailvc::master();
  // Placed over the whole main view as its child; size and stacking are set after the parent, as
  // the geometry is relative to it.
  form->setParent(host);
  form->setGeometry(host->rect());
  form->show();
  form->raise();
}

// ---------------------------------------------------------------- the rows

QString AgendaDetailViewController::allMeetingMemberName() const {
  return agendadetailvc::qs(rows_.allMeetingMemberName);
}

QString AgendaDetailViewController::allMeetingMemberCountName() const {
  return agendadetailvc::qs(rows_.allMeetingMemberCountName);
}

// Without data the rows of a video meeting are assumed. heightOfRow and displayStringButtonClicked
// use the same rule; if one of them differed, a row index would mean different rows in different
// places.
int AgendaDetailViewController::numberOfRowsInTableView() const {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  return static_cast<int>(meetingpresenters::agendaDetailRows(!data || data->isVideoMeeting()).size());
}

// Reads the measured values in rows_, so the texts have to be measured before the heights are
// asked for.
double AgendaDetailViewController::heightOfRow(int row) const {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  return meetingpresenters::agendaDetailRowHeight(rows_, !data || data->isVideoMeeting(), row);
}

// Null for a row out of range, and also for a cell that has been deleted, as the list holds
// guarded pointers.
AgendaDetailTableCellView* AgendaDetailViewController::cellAtRow(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= cells_.size()) return nullptr;
  return cells_[static_cast<size_t>(row)].data();
}

QString AgendaDetailViewController::getAllMeetingMemberName() const {
  return agendadetailvc::qs(
      meetingpresenters::agendaDetailJoinNames(agendadetailvc::participantNames(*agendaDetailModel_)));
}

QString AgendaDetailViewController::getAgendaDetailMeetingRoomNameWithmeetingRoomNameArray() const {
  std::vector<std::string> names;
  for (const orb::MeetingRoomDataPtr& r : agendaDetailModel_->meetingRoomNameArray()) {
    if (r) names.push_back(r->nameText());
  }
  return agendadetailvc::qs(meetingpresenters::agendaDetailJoinRooms(names));
}

// Measures the participants' names into rows_. Called again whenever the participants may have
// changed, and before reloadData.
void AgendaDetailViewController::updateAgendaMeetingName() {
  meetingpresenters::agendaDetailMeasureMembers(rows_, agendadetailvc::participantNames(*agendaDetailModel_),
                                                agendadetailvc::rowMeasure());
}

void AgendaDetailViewController::updateAgendaMeetingLink() {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  const QStringList lines =
      data ? agendadetailvc::linkLines(agendadetailvc::qs(data->shareConfLinkStringText())) : QStringList();
  // Number of lines times line spacing: three lines at a spacing of 17 take 51. buildCell breaks
  // the link with the same function, so the text shown matches this height. Without data or link
  // the height is 0.
  rows_.linkHeight = lines.size() * QFontMetrics(agendadetailvc::systemFont14()).lineSpacing();
}

void AgendaDetailViewController::updateAgendaMeetingBrief() {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  meetingpresenters::agendaDetailMeasureBrief(rows_, data->briefText(), agendadetailvc::rowMeasure());
}

// Builds all cells anew instead of changing them in place. It sets neither texts nor heights
// itself but takes them from rows_ and the model as they are now.
void AgendaDetailViewController::reloadData() {
  loadViewIfNeeded();
  for (const QPointer<AgendaDetailTableCellView>& cell : cells_) {
    if (cell) {
      tableLayout_->removeWidget(cell);
      // Deleted later, as events for the old cell may still be in progress; it is hidden at once
      // so that it does not show beside the new ones until then.
      cell->deleteLater();
      cell->hide();
    }
  }
  cells_.clear();
  // What the rows read, once for all of them.
  QString passwordText;
  const meetingpresenters::AgendaDetailCellInput in = cellInput(passwordText);
  const int rows = numberOfRowsInTableView();
  for (int row = 0; row < rows; ++row) {
    auto* cell = new AgendaDetailTableCellView(tableContent_);
    // The cell gets its texts and constraint values first, then its height and place, and is laid
    // out last, when the values the layout depends on are set. Inserting at the row's index keeps
    // it in front of the stretch.
    buildCell(cell, row, in, passwordText);
    cell->setFixedHeight(static_cast<int>(std::ceil(heightOfRow(row))));
    tableLayout_->insertWidget(row, cell);
    cell->layoutCell();
    cell->show();
    cells_.emplace_back(cell);
  }
}

// Collects what the cells need from the model. The password is kept out of the returned input,
// which carries just a flag and a width for it; the text itself goes to the caller through
// passwordText.
meetingpresenters::AgendaDetailCellInput AgendaDetailViewController::cellInput(QString& passwordText) const {
  namespace l = agendadetailvc;
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  meetingpresenters::AgendaDetailCellInput in;
  std::string password;
  if (data) {
    in.isVideoMeeting = data->isVideoMeeting();
    in.isEnableAudience = data->isEnableAudience();
    in.meetingE164 = data->meetingE164Text();
    in.organizer = data->organizerText();
    in.shareConfLinkString = data->shareConfLinkStringText();
    in.brief = data->briefText();
    password = std::string(data->password().reveal());
  }
  in.rooms = getAgendaDetailMeetingRoomNameWithmeetingRoomNameArray().toStdString();
  in.hasPassword = !password.empty();
  passwordText = l::qs(password);
  // Overwrites the local copy after use; passwordText still holds the text for buildCell. The flag
  // above was taken before this, and the width below is measured from passwordText.
  std::fill(password.begin(), password.end(), '\0');
  if (in.hasPassword) in.passwordWidth = l::passwordWidth(passwordText);
  return in;
}

// Turns the presenter's answer for one row into widgets. It expects a new cell: it shows optional
// parts but does not hide them, and a second call on the same cell would connect its buttons
// twice.
void AgendaDetailViewController::buildCell(AgendaDetailTableCellView* cell, int row,
                                           const meetingpresenters::AgendaDetailCellInput& in,
                                           const QString& passwordText) {
  namespace l = agendadetailvc;
  const meetingpresenters::AgendaDetailCellState s = meetingpresenters::agendaDetailCell(rows_, in, row);

  // The cell is new: its optional parts are hidden until shown below.
  cell->displayStringButton->setProperty("tag", row);
  cell->titleLabel->setText(l::qs(s.title));
  cell->detailLabel->setText(l::qs(s.detail));
  cell->detailLabel->setVisible(s.detailShown);
  cell->detailLabelHeightConstraint = s.detailHeight;
  cell->displayStringButtonBottomConstraint = s.foldButtonBottom;
  if (s.foldButtonShown) {
    cell->displayStringButton->show();
    AgendaDetailTableCellView::setLinkTitle(cell->displayStringButton, l::qs(s.foldButtonTitle));
    // Copied out because the cell's state is gone when the click comes.
    const int tag = s.foldButtonTag;
    connect(cell->displayStringButton, &QPushButton::clicked, this, [this, tag] { displayStringButtonClicked(tag); });
  }
  if (s.memberLabelsShown) {
    cell->memberNameLabel->setText(l::qs(s.memberName));
    cell->memberCountLabel->setText(l::qs(s.memberCount));
    cell->memberNameLabel->show();
    cell->memberCountLabel->show();
  }
  if (s.copyButtonShown) {
    cell->numberCopyButton->show();
    cell->numberCopyButton->setProperty("tag", s.copyButtonTag);
    cell->numberCopyButtonLeadingConstraint = s.copyButtonLeading;
    const int tag = s.copyButtonTag;
    connect(cell->numberCopyButton, &QPushButton::clicked, this, [this, tag] { numberCopyButtonClicked(tag); });
  }
  if (s.passwordShown) {
    // The secure field shows dots; the plain label gets the text only
    // while the user reveals it.
    cell->passwordSecureLabel->setText(passwordText);
    cell->passwordLabel->clear();
    cell->passwordSecureLabel->show();
    // Dots and plain text get the same width, so revealing the password does not move the button
    // beside it.
    cell->passwordLabelWidthConstraint = s.passwordWidth;
    cell->passwordSecureLabelWidthConstraint = s.passwordWidth;
    cell->passwordSecureButton->show();
    cell->passwordSecureButton->setProperty("tag", row);
    // The row can be captured as a number because a reload replaces the cells together with their
    // connections.
    connect(cell->passwordSecureButton, &QPushButton::clicked, this, [this, row] { passwordSecureButtonClicked(row); });
  }
  if (s.linkButtonShown) {
    // Replaces the detail text set above with the link broken into lines, which match the height
    // from updateAgendaMeetingLink.
    cell->detailLabel->setText(agendadetailvc::linkLines(agendadetailvc::qs(in.shareConfLinkString)).join(QLatin1Char('\n')));
    cell->shareLinkButton->show();
    AgendaDetailTableCellView::setLinkTitle(cell->shareLinkButton, QStringLiteral("复制链接"));
    connect(cell->shareLinkButton, &QPushButton::clicked, this, [this] { copyShareConfLinkString(); });
  }
}

// Folds or unfolds a row in rows_. When the presenter reports no change the cells are left alone;
// otherwise they are rebuilt with the new heights.
void AgendaDetailViewController::displayStringButtonClicked(int tag) {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  if (!meetingpresenters::agendaDetailToggleFold(rows_, !data || data->isVideoMeeting(), tag)) return;
  // The click came from a cell that the reload replaces.
  QPointer<AgendaDetailViewController> page(this);
  QMetaObject::invokeMethod(
      this,
      [page] {
        if (page) page->reloadData();
      },
      Qt::QueuedConnection);
}

void AgendaDetailViewController::numberCopyButtonClicked(int tag) {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The tag comes from the presenter's copyButtonTag: 0 copies the meeting's number, 4 its
  // password, and any other value does nothing.
  if (tag == 0) {
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(agendadetailvc::qs(data->meetingE164Text()), QClipboard::Clipboard);
    showMessageWithString(QStringLiteral("会议号码复制成功"));
  } else if (tag == 4) {
    std::string password = std::string(data->password().reveal());
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(agendadetailvc::qs(password), QClipboard::Clipboard);
    std::fill(password.begin(), password.end(), '\0');
    showMessageWithString(QStringLiteral("会议密码复制成功"));
  }
}

// The tag is the row's index. Qt emits clicked after a checkable button has changed, so isChecked
// is already the new state: checked means the password is to be shown.
void AgendaDetailViewController::passwordSecureButtonClicked(int tag) {
  AgendaDetailTableCellView* cell = cellAtRow(tag);
  if (cell == nullptr) return;
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  if (cell->passwordSecureButton->isChecked()) {
    // The text is read from the model at the moment of revealing and is empty when there is no
    // data.
    std::string password = data ? std::string(data->password().reveal()) : std::string();
    cell->passwordLabel->setText(agendadetailvc::qs(password));
    std::fill(password.begin(), password.end(), '\0');
    cell->passwordLabel->show();
    cell->passwordSecureLabel->hide();
  } else {
    // Cleared as well as hidden, so the plain label does not keep the password while the dots are
    // shown.
    cell->passwordLabel->clear();
    cell->passwordLabel->hide();
    cell->passwordSecureLabel->show();
  }
}

void AgendaDetailViewController::copyShareConfLinkString() {
  const auto data = agendaDetailModel_->meetingAgendaDetailData();
  if (!data) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear(QClipboard::Clipboard);
  // Takes the link from the model and not from the label, whose text has line breaks put in by
  // linkLines that would break the pasted link.
  clipboard->setText(agendadetailvc::qs(data->shareConfLinkStringText()), QClipboard::Clipboard);
  showMessageWithString(QStringLiteral("会议链接复制成功"));
}

}  // namespace orbui
