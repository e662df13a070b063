/*
 * Runs the scheduling form, which books a new meeting or edits a booked one. Each opening makes a
 * fresh CreateAgendaModel, fills the fields from its form data and sets the layout by mode. Typed
 * text is filtered and written straight back to the form data; date and duration are taken over
 * when their drop-down closes. Confirm checks the data, then books through the form's own model,
 * whose answer returns on the main queue, or hands that model to the details model.
 * updatingFields_ mutes the field signals while code fills the fields; awaitingAnswer_ keeps
 * confirm disabled while a booking is out.
 */
#include "meetinglist/createagendaviewcontroller.h"
#include "chat/chatimages.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <string>
#include <vector>

#include "base/ndcustomtextfield.h"
#include "base/textlabel.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/creatagendameetingtimecontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/formpicker.h"
#include "meetinglist/meetingagendacalendarviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpresenters/agendatimes.h"
#include "meetingpresenters/createagendapresenter.h"
#include "meetingpresenters/createmeetingpresenter.h"
#include "mtc/platform/dispatch.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/errorplist.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "orb/verifyutil.h"

namespace orbui {

namespace createagendavc_local {

constexpr int kTitleHeight = 44;
constexpr int kFieldX = 110;
constexpr int kFieldWidth = 280;
constexpr int kRowHeight = 28;
// The 14 is a margin of 7 on both sides of the text; layoutForm puts the brief's scroll view at x
// 7 accordingly.
constexpr int kBriefBoxWidth = meetingpresenters::kCreateAgendaBriefTextWidth + 14;
constexpr int kCalendarWidth = 342;
constexpr int kCalendarHeight = 292;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string u8(const QString& s) { return s.toStdString(); }

// A drop-down button's frame, or the duration's arrow and the close
// button's picture (in place of their "▾" and "×").
void setImageName(QWidget* w, const char* name) {
  auto* button = qobject_cast<QPushButton*>(w);
  if (button != nullptr && (button->objectName() == QStringLiteral("chooseMeetingHourArrowImageView") ||
                            button->objectName() == QStringLiteral("closeViewButton"))) {
    // mouseMoved asks for a picture on each pointer move, so a request for the one the button
    // already has ends here.
    if (button->property("imageName").toString() == QString::fromUtf8(name)) return;
    setNamedImage(button, QString::fromUtf8(name));
    button->setIconSize(QSize(16, 16));
    // The text sign gives way only to a picture that really loaded; with a null icon the button
    // keeps its "▾" or "×" and stays recognisable.
    if (!button->icon().isNull()) button->setText(QString());
    return;
  }
  setNamedFrame(w, QString::fromUtf8(name));
}

QWidget* framedBox(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setAttribute(Qt::WA_StyledBackground, true);
  // The rule is bound to the object name, so the border stays on this box. A bare declaration
  // would pass on to the fields placed inside it.
  w->setStyleSheet(QStringLiteral("#%1{background:white;border:1px solid rgb(204,204,204);border-radius:4px;}")
                       .arg(QString::fromLatin1(name)));
  return w;
}

QLabel* caption(QWidget* parent, const QString& text, int y) {
  auto* l = makeTextLabel(text, parent);
  l->setGeometry(30, y, 76, kRowHeight);
  l->setStyleSheet(QStringLiteral("color:rgb(102,102,102);"));
  return l;
}

// Whether the global point lies inside the widget's frame.
bool contains(const QWidget* w, const QPoint& global) {
  // A null or hidden widget counts as not hit. The mouse monitor relies on this when it passes a
  // duration picker that may not exist.
  return w != nullptr && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global);
}

// A drop-down field's button (white, framed, its accessible name) and the
// label that shows the chosen value over it (clicks go to the button).
QPushButton* dropDownButton(QWidget* holder, const char* name, const QString& accessibleName, const char* image) {
  auto* button = new QPushButton(holder);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(accessibleName);
  setImageName(button, image);
  return button;
}
QLabel* dropDownLabel(QWidget* holder, const char* name) {
  auto* label = makeTextLabel(holder);
  label->setObjectName(QString::fromLatin1(name));
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return label;
}

}  // namespace createagendavc_local

// ---- the mouse-down monitor of an open drop-down

class CreateAgendaViewController::MouseDownMonitor : public QObject {
 public:
  explicit MouseDownMonitor(std::function<void(const QPoint&)> onPress) : onPress_(std::move(onPress)) {}
  // Sits on the application and so sees the presses meant for other widgets. The isWidgetType test
  // drops the copy of a press that Qt first delivers to the native window object. A press that a
  // widget ignores goes on to its parent and passes here again, so the callback must bear being
  // called more than once for one click.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && onPress_) {
        // Every event goes on; the drop-down closes before the click is
        // handled.
        std::function<void(const QPoint&)> f = onPress_;
        // Runs on a copy, since the callback can end in removeMonitor, which gives up this very
        // object.
        f(mouse->globalPosition().toPoint());
      }
    }
    return false;
  }

 private:
  std::function<void(const QPoint&)> onPress_;
};

// ---- the page

CreateAgendaViewController::CreateAgendaViewController(QWidget* parent)
    : OrbMacViewController(parent),
      ownCreateAgendaModel_(orb::CreateAgendaModel::create()),
      createAgendaModel_(ownCreateAgendaModel_) {
  setObjectName(QStringLiteral("CreateAgendaViewController"));
}

CreateAgendaViewController::~CreateAgendaViewController() {
  *alive_ = false;
  // The monitor is installed on qApp and has no parent, so it does not go with the page's child
  // widgets and has to be taken off here.
  removeMonitor();
  formpicker::forgetPickerDelegate(this);
}

// Builds the widgets once, leaving most positions to layoutPanel and layoutForm, which compute
// them from the constraint fields. The signals are connected at the end, so the initial texts and
// states set here do not reach the change handlers.
void CreateAgendaViewController::loadView() {
  namespace local = createagendavc_local;
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("orbui--CreateAgendaViewController{background:rgba(0,0,0,77);}"));
  setProperty("orbFullPageOverlay", true);

  createAgendaView = named(new QWidget(this), "createAgendaView");
  createAgendaView->setAttribute(Qt::WA_StyledBackground, true);
  createAgendaView->setStyleSheet(QStringLiteral("#createAgendaView{background:white;border-radius:4px;}"));
  createAgendaView->resize(kPanelWidth, kPanelHeight);

  titleView = named(new QWidget(createAgendaView), "titleView");
  titleView->setAttribute(Qt::WA_StyledBackground, true);
  titleView->setStyleSheet(QStringLiteral("#titleView{background:rgb(242,244,245);}"));
  titleView->setGeometry(0, 0, kPanelWidth, local::kTitleHeight);
  agendaTitleLabel = named(makeTextLabel(titleView), "agendaTitleLabel");
  agendaTitleLabel->setAlignment(Qt::AlignCenter);
  agendaTitleLabel->setGeometry(60, 0, kPanelWidth - 120, local::kTitleHeight);
  closeViewButton = named(new QPushButton(QStringLiteral("×"), titleView), "closeViewButton");
  closeViewButton->setAccessibleName(QStringLiteral("关闭"));
  closeViewButton->setFlat(true);
  local::setImageName(closeViewButton, "弹框面板-关闭");
  closeViewButton->setGeometry(kPanelWidth - 36, 8, 28, 28);
  // Without tracking, moves arrive only while a mouse button is held, and eventFilter could not
  // tell when the pointer reaches the close button. All three widgets need it, because each takes
  // the moves over its own area.
  createAgendaView->setMouseTracking(true);
  titleView->setMouseTracking(true);
  closeViewButton->setMouseTracking(true);
  for (QWidget* w : {createAgendaView, titleView, static_cast<QWidget*>(closeViewButton)}) w->installEventFilter(this);

  agendaScrollView = named(new QScrollArea(createAgendaView), "agendaScrollView");
  agendaScrollView->setFrameShape(QFrame::NoFrame);
  agendaScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps the height that layoutForm gives it. A resizable content would be fitted to
  // the viewport instead of following agendaScrollViewContentHeightConstraint.
  agendaScrollView->setWidgetResizable(false);
  agendaContentView = named(new QWidget(), "agendaContentView");
  agendaContentView->setAttribute(Qt::WA_StyledBackground, true);
  agendaContentView->setStyleSheet(QStringLiteral("#agendaContentView{background:white;}"));
  agendaScrollView->setWidget(agendaContentView);
  agendaScrollView->setStyleSheet(QStringLiteral("QScrollArea{background:white;}"));
  agendaScrollView->viewport()->setAutoFillBackground(true);
  {
    QPalette white = agendaScrollView->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    agendaScrollView->viewport()->setPalette(white);
  }
  QWidget* content = agendaContentView;

  local::caption(content, QStringLiteral("会议主题"), 10);
  meetingNameBottomLineView = local::framedBox(content, "meetingNameBottomLineView");
  meetingNameTextField = named(new NDCustomTextField(meetingNameBottomLineView), "meetingNameTextField");
  meetingNameTextField->setFrame(false);
  meetingNameTextField->setAccessibleName(QStringLiteral("会议主题"));

  local::caption(content, QStringLiteral("开始时间"), 48);
  chooseDateButtonView = named(new QWidget(content), "chooseDateButtonView");
  chooseDateButton = local::dropDownButton(chooseDateButtonView, "chooseDateButton", QStringLiteral("开始时间"),
                                           "弹框面板输入框-中-normal");
  chooseMeetingDateLabel = local::dropDownLabel(chooseDateButtonView, "chooseMeetingDateLabel");

  local::caption(content, QStringLiteral("会议时长"), 86);
  chooseMeetingHourButtonView = named(new QWidget(content), "chooseMeetingHourButtonView");
  chooseMeetingHourButton = local::dropDownButton(chooseMeetingHourButtonView, "chooseMeetingHourButton",
                                                  QStringLiteral("会议时长"), "会议日程-添加成员-normal");
  chooseMeetingHourLabel = local::dropDownLabel(chooseMeetingHourButtonView, "chooseMeetingHourLabel");
  chooseMeetingHourArrowImageView =
      named(new QPushButton(QStringLiteral("▾"), chooseMeetingHourButtonView), "chooseMeetingHourArrowImageView");
  chooseMeetingHourArrowImageView->setAccessibleName(QStringLiteral("选择会议时长"));
  chooseMeetingHourArrowImageView->setFlat(true);
  local::setImageName(chooseMeetingHourArrowImageView, "会议日程-会议时长-normal");

  local::caption(content, QStringLiteral("参会人员"), 124);
  addMeetingMemberButtonView = local::framedBox(content, "addMeetingMemberButtonView");
  addMeetingMemberButton =
      named(new QPushButton(QStringLiteral("添加 (1)"), addMeetingMemberButtonView), "addMeetingMemberButton");
  addMeetingMemberButton->setFlat(true);

  // The y of 0 here and for the brief's caption is provisional: layoutForm moves both, since these
  // rows shift with the room row.
  roomCaption_ = local::caption(content, QStringLiteral("会议室"), 0);
  meetingRoomAddressView = named(new QWidget(content), "meetingRoomAddressView");
  meetingRoomAddressView->setAttribute(Qt::WA_StyledBackground, true);
  meetingRoomAddressView->setStyleSheet(QStringLiteral("#meetingRoomAddressView{background:white;}"));
  meetingRoomAddressTextField = named(new QLineEdit(meetingRoomAddressView), "meetingRoomAddressTextField");
  meetingRoomAddressTextField->setReadOnly(true);
  meetingRoomAddressTextField->setFrame(false);
  meetingRoomAddressTextField->setAccessibleName(QStringLiteral("会议室"));

  briefCaption_ = local::caption(content, QStringLiteral("会议简介"), 0);
  meetingBriefView = local::framedBox(content, "meetingBriefView");
  briefScrollView = named(new QScrollArea(meetingBriefView), "briefScrollView");
  briefScrollView->setFrameShape(QFrame::NoFrame);
  briefScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The text field is laid out at its full text height inside this smaller scroll area. Scrolling
  // is therefore this area's job, done in applyBriefHeights, and the field's own bars are off as
  // well.
  briefScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  briefScrollView->setWidgetResizable(false);
  meetingBriefTextField = named(new QPlainTextEdit(), "meetingBriefTextField");
  meetingBriefTextField->setFrameShape(QFrame::NoFrame);
  meetingBriefTextField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  meetingBriefTextField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With no document margin the text wraps over the full width of the field, the same width that
  // briefTextHeight measures with. A margin here would make the measured height too small.
  meetingBriefTextField->document()->setDocumentMargin(0);
  meetingBriefTextField->setPlaceholderText(QStringLiteral("会议简介"));
  meetingBriefTextField->setAccessibleName(QStringLiteral("会议简介"));
  // Tab leaves the field for the next one instead of typing a tab character into the brief.
  meetingBriefTextField->setTabChangesFocus(true);
  {
    QFont f = meetingBriefTextField->font();
    // Must stay equal to the 14 pixels in briefTextHeight, or the box heights no longer fit the
    // text.
    f.setPixelSize(14);
    meetingBriefTextField->setFont(f);
  }
  briefScrollView->setWidget(meetingBriefTextField);
  briefNumberCountLabel = named(makeTextLabel(content), "briefNumberCountLabel");
  briefNumberCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  briefNumberCountLabel->setStyleSheet(QStringLiteral("color:rgb(153,153,153);"));

  passwordSwitchButton = named(new QPushButton(QStringLiteral("会议密码"), content), "passwordSwitchButton");
  passwordSwitchButton->setCheckable(true);
  passwordInputView = named(new QWidget(content), "passwordInputView");
  passwordInputView->setAttribute(Qt::WA_StyledBackground, true);
  passwordInputView->setStyleSheet(QStringLiteral("#passwordInputView{background:white;}"));
  passwordBackgroundImageView = named(makeTextLabel(passwordInputView), "passwordBackgroundImageView");
  passwordBackgroundImageView->setStyleSheet(QStringLiteral("border:1px solid rgb(204,204,204);border-radius:4px;"));
  // The two password fields share one rectangle and one is shown at a time.
  // passwordSecureTextButtonClicked moves the text between them, and both write to the same form
  // data in textFieldTextDidChange.
  passwordTextField = named(new NDCustomTintColorTextField(passwordInputView), "passwordTextField");
  passwordSecureTextField = named(new NDCustomTintColorSecureTextField(passwordInputView), "passwordSecureTextField");
  for (QLineEdit* f : {static_cast<QLineEdit*>(passwordTextField), static_cast<QLineEdit*>(passwordSecureTextField)}) {
    f->setFrame(false);
    f->setPlaceholderText(QStringLiteral("请输入密码"));
    f->setAccessibleName(QStringLiteral("会议密码"));
  }
  passwordSecureTextButton = named(new QPushButton(QStringLiteral("◉"), passwordInputView), "passwordSecureTextButton");
  passwordSecureTextButton->setAccessibleName(QStringLiteral("显示密码"));
  passwordSecureTextButton->setCheckable(true);
  passwordSecureTextButton->setFlat(true);

  muteButton = named(new QPushButton(QStringLiteral("入会时静音"), content), "muteButton");
  muteButton->setCheckable(true);
  for (QPushButton* b : {passwordSwitchButton, muteButton}) {
    b->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid rgb(200,200,200);border-radius:4px;color:rgb(102,102,102);background:white;}"
        "QPushButton:checked{border-color:rgb(30,148,218);color:rgb(30,148,218);}"));
  }

  confirmButton = named(new QPushButton(createAgendaView), "confirmButton");
  confirmButton->setStyleSheet(
      QStringLiteral("QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;}"
                     "QPushButton:disabled{background:rgb(160,205,235);}"));
  cancelButton = named(new QPushButton(createAgendaView), "cancelButton");

  // The calendar's drop-down (the shared calendar's view, 342 by 292).
  chooseMeetingDateView = named(new QWidget(createAgendaView), "chooseMeetingDateView");
  chooseMeetingDateView->setAttribute(Qt::WA_StyledBackground, true);
  chooseMeetingDateView->setStyleSheet(QStringLiteral("#chooseMeetingDateView{background:white;}"));
  chooseMeetingDateView->hide();

  connect(closeViewButton, &QPushButton::clicked, this, [this] { closeViewButtonClicked(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
  connect(confirmButton, &QPushButton::clicked, this, [this] { confirmButtonClicked(); });
  connect(addMeetingMemberButton, &QPushButton::clicked, this, [this] { addMeetingMemberButtonClicked(); });
  connect(chooseDateButton, &QPushButton::clicked, this, [this] { chooseMeetingDateButtonClicked(); });
  connect(chooseMeetingHourButton, &QPushButton::clicked, this, [this] { chooseMeetingHourButtonClicked(); });
  connect(chooseMeetingHourArrowImageView, &QPushButton::clicked, this,
          [this] { chooseMeetingHourArrowButtonClicked(); });
  // toggled also fires when code calls setChecked. The guard keeps the filling of the form from
  // counting as a click, which would enable confirm and, for a new meeting, wipe the password.
  connect(passwordSwitchButton, &QPushButton::toggled, this, [this] {
    if (!updatingFields_) passwordSwitchButtonClicked();
  });
  connect(passwordSecureTextButton, &QPushButton::toggled, this, [this] {
    if (!updatingFields_) passwordSecureTextButtonClicked();
  });
  connect(muteButton, &QPushButton::toggled, this, [this] {
    if (!updatingFields_) muteButtonClicked();
  });
  connect(meetingNameTextField, &QLineEdit::textChanged, this,
          [this] { textFieldTextDidChange(meetingNameTextField); });
  connect(passwordTextField, &QLineEdit::textChanged, this, [this] { textFieldTextDidChange(passwordTextField); });
  connect(passwordSecureTextField, &QLineEdit::textChanged, this,
          [this] { textFieldTextDidChange(passwordSecureTextField); });
  connect(meetingBriefTextField, &QPlainTextEdit::textChanged, this,
          [this] { textFieldTextDidChange(meetingBriefTextField); });
}

void CreateAgendaViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  auto* shadow = new QGraphicsDropShadowEffect(chooseMeetingDateView);
  shadow->setBlurRadius(5);
  shadow->setOffset(0, 0);
  chooseMeetingDateView->setGraphicsEffect(shadow);
  // The create layout until a model says otherwise.
  viewWillAppear();
  layoutPanel();
}

// Binds the answer to the model that is current now, so it has to run again whenever
// ownCreateAgendaModel_ is replaced; both ways of opening and clearViewController do so.
void CreateAgendaViewController::setModelCallback() {
  OrbMacViewController::setModelCallback();
  if (!ownCreateAgendaModel_) return;
  QPointer<CreateAgendaViewController> page(this);
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<orb::CreateAgendaModel> answering = ownCreateAgendaModel_;
  // The block is stored in the model, so it captures the model weakly; a strong pointer would make
  // the model keep itself alive. The page is held weakly too, as it can be gone before the answer
  // comes.
  ownCreateAgendaModel_->setCreateAgendaBlock([page, alive, answering](bool success, uint32_t errorId) {
    // Widgets may be touched on the main thread only, so the answer is handed over to it whatever
    // thread it arrives on. The checks for the page and the model are made after the hop, because
    // both can change while the task waits.
    mtc::platform::MainQueue::async([page, alive, answering, success, errorId] {
      if (alive.expired() || !page) return;
      const std::shared_ptr<orb::CreateAgendaModel> model = answering.lock();
      // Comparing models tells which opening the answer belongs to. After a close or a new opening
      // the lock fails or yields another model, and the answer must not close or enable the form
      // shown now.
      if (model && model == page->ownCreateAgendaModel_) {
        page->bookingAnswered(success, errorId);
        return;
      }
      // The form was closed while the booking was on its way: the answer
      // is still told, and a booked meeting listed.
      if (success) {
        page->showMessage(QStringLiteral("预约会议成功"));
        OrbViewController::shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
      } else {
        page->showMessage(createagendavc_local::q(meetingpresenters::createAgendaBookingFailureText(
            orb::NetworkStatesUtil::isEnableNetwork(), orb::ErrorPlistUtil::meetingAgendaErrorID(errorId))));
      }
    });
  });
}

void CreateAgendaViewController::freshUIByLanguage() {
  cancelButton->setText(QStringLiteral("取消"));
  displayTitleString();
}

// ---- opening

void CreateAgendaViewController::initWithType(int type,
                                              const std::shared_ptr<orb::MeetingAgendaModel>& meetingAgendaModel) {
  // Leaves the form as it is when booking is not enabled: nothing is reset or loaded.
  if (!orb::OrbModel::getMeetingAgendaEnable()) return;
  // Kept as a weak pointer; deadlineModel turns to the scheduled list page's model once this one
  // is gone.
  meetingAgendaModel_ = meetingAgendaModel;
  openWithModel(type);
}

// Opens a new booking without a list model; a type other than 1 is ignored. The last bookable time
// then comes from the scheduled list page, through deadlineModel.
void CreateAgendaViewController::initWithType(int type) {
  if (type != 1) return;
  meetingAgendaModel_.reset();
  openWithModel(type);
}

void CreateAgendaViewController::openWithModel(int type) {
  loadViewIfNeeded();
  // Closing a drop-down takes over its choice. Done before the model is replaced, the choice goes
  // into the old form data and cannot leak into the new form.
  closeChooseTimeView();
  // A new model for every opening; a port set from outside stays the picker's.
  const bool ownIsPort = createAgendaModel_ == ownCreateAgendaModel_;
  // Comes after the ownIsPort comparison: once the own model is replaced, a port that followed it
  // would look like one set from outside and would keep pointing at the old model.
  ownCreateAgendaModel_ = orb::CreateAgendaModel::create();
  agendaDetailModel_.reset();
  awaitingAnswer_ = false;
  ownCreateAgendaModel_->initWithContactsModel({});
  setModelCallback();
  ownCreateAgendaModel_->initWithType(type);
  if (ownIsPort) createAgendaModel_ = ownCreateAgendaModel_;
  // The defaults are written before viewWillAppear, which lays out by the model's type and, for a
  // new meeting, empties brief and password and hides the room row.
  setCreateAgendaDataDefaultData();
  displayTitleString();
  viewWillAppear();
}

// Opens the form on the data of an existing meeting. With a null details model just the type is
// set, the fields show whatever the new model holds, and confirm later sends the edit through the
// details page's model.
void CreateAgendaViewController::initWithType(int type,
                                              const std::shared_ptr<orb::AgendaDetailModel>& agendaDetailModel) {
  loadViewIfNeeded();
  closeChooseTimeView();
  const bool ownIsPort = createAgendaModel_ == ownCreateAgendaModel_;
  ownCreateAgendaModel_ = orb::CreateAgendaModel::create();
  agendaDetailModel_ = agendaDetailModel;
  awaitingAnswer_ = false;
  setModelCallback();
  if (agendaDetailModel) {
    ownCreateAgendaModel_->initWithType(type, agendaDetailModel);
  } else {
    ownCreateAgendaModel_->setCreateAgendaType(type);
  }
  if (ownIsPort) createAgendaModel_ = ownCreateAgendaModel_;
  setUpdateMeetingAgendaData();
  displayTitleString();
  // Runs last because closeChooseTimeView above enables confirm, while an edit has to start with
  // it disabled.
  viewWillAppear();
}

// Null puts the form's own model back as the port. From then on each opening and clearing replaces
// both pointers together.
void CreateAgendaViewController::setCreateAgendaModel(std::shared_ptr<orb::CreateAgendaPort> model) {
  createAgendaModel_ = model ? std::move(model) : ownCreateAgendaModel_;
}

// The present time from the server's time and the system clock, joined by agendaNow, as text in
// format 4. The start times in this file are parsed with the same format, so the texts can be
// compared.
QString CreateAgendaViewController::nowText() const {
  const int64_t now =
      meetingpresenters::agendaNow(orb::OrbModel::getServerTime(), static_cast<int64_t>(orb::TimeUtil::systemNow()));
  return createagendavc_local::q(orb::TimeUtil::timeStringWithStamp(static_cast<double>(now), 4));
}

void CreateAgendaViewController::setCreateAgendaDataDefaultData() {
  namespace local = createagendavc_local;
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData();
  if (!form) return;
  // Setting texts and checks fires the change signals. With the guard up the handlers return at
  // once, so half-filled fields are not written back over the form data.
  updatingFields_ = true;
  // A subject the model already carries is kept. The default is built from the user's name, or
  // from an empty name when no contact data is there.
  if (form->subjectText().empty()) {
    const auto self = orb::OrbModel::getLoginUserContactData();
    form->setSubject(
        meetingpresenters::createAgendaDefaultSubject(self ? self->name.value_or(std::string()) : std::string()));
  }
  meetingNameTextField->setText(local::q(form->subjectText()));
  // The order counts: the present time is first brought to the quarter-hour form, then checked
  // against now, and the day and the label are taken from the result.
  form->setStartShortTime(orb::TimeUtil::getQuarterMinuteFormatForCreateAgenda(local::u8(nowText())));
  getNormalStartTimeWithCreateAgendaTime();
  // Read again from the form data, since the step before may have moved the start, possibly past
  // midnight into another day.
  form->setDay(form->startShortTimeText());
  chooseMeetingDateLabel->setText(
      local::q(orb::TimeUtil::getMeetingAgendaFormatWithTimeString(form->startShortTimeText())));
  chooseMeetingHourLabel->setText(local::q(meetingpresenters::createAgendaDurationText(
      form->isManualend(), ownCreateAgendaModel_->selectHour(), ownCreateAgendaModel_->selectMinute())));
  addMeetingMemberButton->setText(local::q(meetingpresenters::createAgendaParticipantsButtonText(
      static_cast<int64_t>(ownCreateAgendaModel_->participantArray().size()))));
  passwordSwitchButton->setChecked(false);
  meetingBriefTextField->clear();
  updatingFields_ = false;
}

// Lets createAgendaNormalStart adjust the start against the present time and writes it back only
// when it differs. It changes the form data but no label, so the caller has to read the start
// again afterwards.
void CreateAgendaViewController::getNormalStartTimeWithCreateAgendaTime() {
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData();
  if (!form) return;
  const int64_t start = orb::TimeUtil::timeStampWithString(form->startShortTimeText(), 4);
  const int64_t now =
      meetingpresenters::agendaNow(orb::OrbModel::getServerTime(), static_cast<int64_t>(orb::TimeUtil::systemNow()));
  if (start == 0) return;  // unreadable: left as it is
  const int64_t normal = meetingpresenters::createAgendaNormalStart(start, now);
  if (normal != start) form->setStartShortTime(orb::TimeUtil::timeStringWithStamp(static_cast<double>(normal), 4));
}

// Shows the model's data as they are. Unlike the defaults for a new meeting, the start is neither
// rounded nor moved, so an edit keeps the booked time until the user picks another.
void CreateAgendaViewController::setUpdateMeetingAgendaData() {
  namespace local = createagendavc_local;
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData();
  if (!form) return;
  updatingFields_ = true;
  meetingNameTextField->setText(local::q(form->subjectText()));
  form->setDay(form->startShortTimeText());
  chooseMeetingDateLabel->setText(
      local::q(orb::TimeUtil::getMeetingAgendaFormatWithTimeString(form->startShortTimeText())));
  chooseMeetingHourLabel->setText(local::q(meetingpresenters::createAgendaDurationText(
      form->isManualend(), ownCreateAgendaModel_->selectHour(), ownCreateAgendaModel_->selectMinute())));
  addMeetingMemberButton->setText(local::q(meetingpresenters::createAgendaParticipantsButtonText(
      static_cast<int64_t>(ownCreateAgendaModel_->participantArray().size()))));
  passwordSwitchButton->setChecked(form->hasPassword());
  passwordSecureTextField->setText(local::q(std::string(form->password().reveal())));
  meetingBriefTextField->setPlainText(local::q(form->briefText()));
  updatingFields_ = false;
}

// Type 2 is the edit; any other type, or no model, reads as a new booking. The confirm button's
// text changes with the title, so this has to run after the type is set.
void CreateAgendaViewController::displayTitleString() {
  const bool edit = ownCreateAgendaModel_ && ownCreateAgendaModel_->createAgendaType() == 2;
  agendaTitleLabel->setText(edit ? QStringLiteral("编辑会议") : QStringLiteral("预约会议"));
  confirmButton->setText(edit ? QStringLiteral("确定") : QStringLiteral("预约"));
}

bool CreateAgendaViewController::isEditMode() const {
  return ownCreateAgendaModel_ && ownCreateAgendaModel_->createAgendaType() == 2;
}

QString CreateAgendaViewController::getMeetingAddressStringWitheetingRoomNameArray() const {
  std::vector<std::string> names;
  if (ownCreateAgendaModel_) {
    for (const orb::MeetingRoomDataPtr& room : ownCreateAgendaModel_->meetingRoomArray()) {
      // Null entries are skipped, so the text can name fewer rooms than the array has entries.
      if (room) names.push_back(room->nameText());
    }
  }
  return createagendavc_local::q(meetingpresenters::createAgendaRoomsText(names));
}

// ---- appearance

void CreateAgendaViewController::viewWillAppear() {
  if (!isViewLoaded()) return;
  namespace local = createagendavc_local;
  // The guard spans both branches, because each of them sets texts and checks whose signals would
  // otherwise write to the form data and enable confirm.
  updatingFields_ = true;
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_ ? ownCreateAgendaModel_->createAgendaData() : nullptr;
  if (isEditMode() && form) {
    if (!ownCreateAgendaModel_->meetingRoomArray().empty()) {
      meetingRoomAddressView->show();
      // The room row takes a gap of 12 and a height of 28, which moves what follows by 40: the
      // brief starts at y 202 (124 + 28 + 12 + 28 + 10) with rooms and at 162 without.
      meetingRoomAddressViewTopConstraint = 12;
      meetingRoomAddressViewHeightConstraint = 28;
      meetingRoomAddressTextField->setText(getMeetingAddressStringWitheetingRoomNameArray());
    } else {
      meetingRoomAddressView->hide();
      meetingRoomAddressViewTopConstraint = 0;
      meetingRoomAddressViewHeightConstraint = 0;
      meetingRoomAddressTextField->clear();
    }
    const QString brief = local::q(form->briefText());
    if (!brief.isEmpty()) {
      briefNumberCountLabel->show();
      briefNumberCountLabel->setText(local::q(meetingpresenters::createAgendaBriefCounterText(brief.size())));
      meetingBriefTextField->setPlainText(brief);
      // The heights are only stored here (false); layoutForm at the end places the rows once,
      // after all constraints are known.
      applyBriefHeights(briefTextHeight(brief), false);
    } else {
      briefNumberCountLabel->hide();
      meetingBriefTextField->clear();
      applyBriefHeights(0, false);
    }
    const std::string password(form->password().reveal());
    // A known password opens hidden: it goes into the secure field and the plain one is emptied,
    // which matches the unchecked show button set below.
    if (!password.empty()) {
      passwordInputView->show();
      passwordSecureTextField->show();
      passwordSecureTextField->setText(local::q(password));
      passwordTextField->hide();
      passwordTextField->clear();
    } else {
      passwordInputView->hide();
      passwordTextField->hide();
      passwordTextField->clear();
      passwordSecureTextField->show();
      passwordSecureTextField->clear();
    }
    passwordSecureTextButton->setChecked(false);
    muteButton->setChecked(form->isInitMute());
    awaitingAnswer_ = false;
    // Nothing has been changed yet, so there is nothing to send; the first change by the user
    // enables confirm.
    confirmButton->setEnabled(false);
  } else {
    passwordInputView->hide();
    passwordTextField->hide();
    passwordTextField->clear();
    passwordSecureTextField->show();
    passwordSecureTextField->clear();
    meetingRoomAddressView->hide();
    meetingRoomAddressViewTopConstraint = 0;
    meetingRoomAddressViewHeightConstraint = 0;
    meetingRoomAddressTextField->clear();
    passwordSecureTextButton->setChecked(false);
    muteButton->setChecked(false);
    // This can run while a booking is still out, and confirm must then stay disabled, or a second
    // press would be invited before the answer.
    if (!awaitingAnswer_) confirmButton->setEnabled(true);
    briefNumberCountLabel->hide();
    meetingBriefTextField->clear();
    applyBriefHeights(0, false);
  }
  updatingFields_ = false;
  layoutForm();
}

void CreateAgendaViewController::showEvent(QShowEvent* event) {
  OrbMacViewController::showEvent(event);
  layoutPanel();
}

void CreateAgendaViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  if (isViewLoaded()) layoutPanel();
}

void CreateAgendaViewController::layoutPanel() {
  if (!isViewLoaded()) return;
  const QRect r = rect();
  // Centres the panel in the page. In a page smaller than the panel the offsets would be negative,
  // and the limit of 0 keeps the title and the left edge in view.
  createAgendaView->setGeometry(std::max(0, (r.width() - kPanelWidth) / 2),
                                std::max(0, (r.height() - kPanelHeight) / 2), kPanelWidth, kPanelHeight);
  // The 76 left below the scroll area hold the buttons: 16 above them, 40 for their height and 20
  // under them.
  agendaScrollView->setGeometry(0, createagendavc_local::kTitleHeight, kPanelWidth,
                                kPanelHeight - createagendavc_local::kTitleHeight - 76);
  confirmButton->setGeometry(60, kPanelHeight - 60, 140, 40);
  // The 200 are the button's width of 140 and a right margin of 60, the mirror of confirm's left
  // margin.
  cancelButton->setGeometry(kPanelWidth - 200, kPanelHeight - 60, 140, 40);
  layoutForm();
}

// Places the rows from top to bottom. The first four are fixed; from the room row on, y is carried
// along and grows with the constraint fields. Whoever changes such a field has to call this
// afterwards, as nothing else moves the widgets.
void CreateAgendaViewController::layoutForm() {
  namespace local = createagendavc_local;
  if (!isViewLoaded()) return;
  const int x = local::kFieldX;
  const int w = local::kFieldWidth;
  const int h = local::kRowHeight;
  agendaContentView->resize(kPanelWidth - 2, agendaScrollViewContentHeightConstraint);
  meetingNameBottomLineView->setGeometry(x, 10, w, h);
  meetingNameTextField->setGeometry(6, 2, w - 12, h - 4);
  chooseDateButtonView->setGeometry(x, 48, w, h);
  chooseDateButton->setGeometry(0, 0, w, h);
  chooseMeetingDateLabel->setGeometry(8, 0, w - 16, h);
  chooseMeetingHourButtonView->setGeometry(x, 86, 128, h);
  chooseMeetingHourButton->setGeometry(0, 0, 128, h);
  chooseMeetingHourLabel->setGeometry(8, 0, 96, h);
  chooseMeetingHourArrowImageView->setGeometry(104, 4, 20, 20);
  addMeetingMemberButtonView->setGeometry(x, 124, w, h);
  addMeetingMemberButton->setGeometry(1, 1, w - 2, h - 2);
  int y = 124 + h + meetingRoomAddressViewTopConstraint;
  meetingRoomAddressView->setGeometry(x, y, w, meetingRoomAddressViewHeightConstraint);
  roomCaption_->setGeometry(30, y, 76, meetingRoomAddressViewHeightConstraint);
  roomCaption_->setVisible(meetingRoomAddressViewHeightConstraint > 0);
  meetingRoomAddressTextField->setGeometry(0, 0, w, meetingRoomAddressViewHeightConstraint);
  y += meetingRoomAddressViewHeightConstraint + 10;
  meetingBriefView->setGeometry(x, y, local::kBriefBoxWidth, meetingBriefViewHeightConstraint);
  briefCaption_->move(30, y);
  briefScrollView->setGeometry(7, 4, meetingpresenters::kCreateAgendaBriefTextWidth,
                               meetingBriefViewHeightConstraint - 8);
  // At least 20 high, so there is a line to click and type in even when the stored content height
  // is smaller.
  meetingBriefTextField->setGeometry(0, 0, meetingpresenters::kCreateAgendaBriefTextWidth,
                                     std::max(briefScrollViewContentHeightConstraint, 20));
  briefNumberCountLabel->setGeometry(x + local::kBriefBoxWidth + 2, y + meetingBriefViewHeightConstraint - 18,
                                     w - local::kBriefBoxWidth - 2, 16);
  y += meetingBriefViewHeightConstraint + 14;
  passwordSwitchButton->setGeometry(x, y, 100, 24);
  // The input box is 28 high and the switch beside it 24, so 2 pixels up puts them on one middle
  // line.
  passwordInputView->setGeometry(x + 110, y - 2, w - 110, h);
  passwordBackgroundImageView->setGeometry(0, 0, w - 110, h);
  passwordTextField->setGeometry(6, 2, w - 150, h - 4);
  passwordSecureTextField->setGeometry(6, 2, w - 150, h - 4);
  // With w at 280 the box is 170 wide: the fields span 6 to 136 and this button 142 to 166, so a
  // long password does not run under it.
  passwordSecureTextButton->setGeometry(w - 138, 4, 24, 20);
  y += 36;
  muteButton->setGeometry(x, y, 120, 24);
}

void CreateAgendaViewController::removeFromSuperview() {
  // Has to come before hide(): once the page is hidden the calendar's drop-down no longer counts
  // as visible, and closeChooseTimeView would take the wrong branch. It also gets the shared
  // calendar or picker out of this page's widget tree.
  closeChooseTimeView();
  hide();
  // Only detaches the page. The object lives on and can be given a parent and opened again.
  setParent(nullptr);
}

// ---- the brief

int CreateAgendaViewController::briefTextHeight(const QString& text) const {
  // No text means height 0, the same value viewWillAppear passes for an empty brief.
  if (text.isEmpty()) return 0;
  QFont f = meetingBriefTextField ? meetingBriefTextField->font() : font();
  f.setPixelSize(14);
  const QFontMetrics metrics(f);
  // The width is the field's text width and makes the lines wrap; the 9999 just leaves the height
  // open. Wrapping anywhere is allowed too, so a long word without spaces breaks instead of
  // running out of the column.
  const QRect bound = metrics.boundingRect(QRect(0, 0, meetingpresenters::kCreateAgendaBriefTextWidth, 9999),
                                           Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
  return bound.height();
}

void CreateAgendaViewController::applyBriefHeights(int height, bool afterTyping) {
  const meetingpresenters::CreateAgendaBriefHeights heights = meetingpresenters::createAgendaBriefHeights(height);
  meetingBriefViewHeightConstraint = heights.briefView;
  agendaScrollViewContentHeightConstraint = heights.formContent;
  briefScrollViewContentHeightConstraint = heights.briefContent;
  // While the form is being filled the caller does the layout and the scroll position is left
  // alone.
  if (!afterTyping) return;
  // The layout comes before the scrolling, since the viewport's height and the scroll bar's range
  // follow from the new geometry.
  layoutForm();
  const int visible = briefScrollView->viewport()->height();
  if (const std::optional<int> y = meetingpresenters::createAgendaBriefScrollY(height, visible)) {
    // The presenter's y is negated for the scroll bar, which counts downwards from 0: a y of -30
    // sets it to 30. With no y the position stays.
    briefScrollView->verticalScrollBar()->setValue(-*y);
  }
}

// ---- text changes

void CreateAgendaViewController::textFieldTextDidChange(QObject* field) {
  namespace local = createagendavc_local;
  // Also stops re-entry: the checks below can set the field's text again, which fires the same
  // signal while the guard is up.
  if (updatingFields_ || !ownCreateAgendaModel_) return;
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData();
  if (!form) return;
  updatingFields_ = true;
  if (field == meetingNameTextField) {
    NDCustomTextField::verifyTextWithMaxLength(meetingNameTextField,
                                               qsizetype(meetingpresenters::kCreateMeetingNameMaxLength),
                                               createMeetingFieldFilter(&orb::NDVerifyUtil::isMeetingNameString));
    // Read back from the field after the check, so the form data gets the text as the check left
    // it and not as it was typed.
    form->setSubject(local::u8(meetingNameTextField->text()));
  } else if (field == passwordTextField || field == passwordSecureTextField) {
    // The sender is the field that is shown, or the one being typed in; both lead to the same
    // digits-only, limited password text.
    auto* edit = static_cast<QLineEdit*>(field);
    NDCustomTextField::verifyTextWithMaxLength(edit, qsizetype(meetingpresenters::kCreateMeetingPasswordMaxLength),
                                               createMeetingFieldFilter(&orb::NDVerifyUtil::isPureNumberString));
    form->setPasswordText(local::u8(edit->text()));
  } else if (field == meetingBriefTextField) {
    QString text = meetingBriefTextField->toPlainText();
    // The text is split at the cursor so that filtering and cutting can work on both halves and
    // the cursor's new place is simply the length of the first.
    const int cursor = meetingBriefTextField->textCursor().position();
    QString prefix = text.left(cursor);
    QString suffix = text.mid(cursor);
    if (NDCustomTextField::containsEmoji(text)) {
      prefix = NDCustomTextField::filterEmoji(prefix);
      suffix = NDCustomTextField::filterEmoji(suffix);
    }
    const qsizetype cap = meetingpresenters::kCreateAgendaBriefMaxLength;
    // The excess is taken from the text just before the cursor, which is where typing or pasting
    // put it; what follows the cursor stays whole. With a cap of 100, 70 units before the cursor
    // and 40 after, the first part is cut to 60.
    if (prefix.size() + suffix.size() > cap && suffix.size() <= cap) {
      prefix = prefix.left(cap - suffix.size());
      // The cut counts UTF-16 units and can fall inside a surrogate pair; the half left over is
      // dropped, as it is no valid character.
      if (!prefix.isEmpty() && prefix.back().isHighSurrogate()) prefix.chop(1);
    }
    // Set again only when something was removed, since setPlainText puts the cursor at the start
    // and clears the undo history. The cursor is then put back behind the first part.
    if (prefix + suffix != text) {
      text = prefix + suffix;
      meetingBriefTextField->setPlainText(text);
      QTextCursor c = meetingBriefTextField->textCursor();
      c.setPosition(static_cast<int>(prefix.size()));
      meetingBriefTextField->setTextCursor(c);
    }
    form->setBrief(local::u8(text));
    briefNumberCountLabel->setVisible(!text.isEmpty());
    briefNumberCountLabel->setText(local::q(meetingpresenters::createAgendaBriefCounterText(text.size())));
    applyBriefHeights(briefTextHeight(text), true);
    layoutForm();
  } else {
    // An unknown sender changes neither the form data nor confirm, but the guard has to come down
    // here too, or every later change would be ignored.
    updatingFields_ = false;
    return;
  }
  updatingFields_ = false;
  enableConfirm();
}

// ---- buttons

void CreateAgendaViewController::setConfirmEnabled(bool enabled) {
  // While a booking's answer is awaited nothing enables confirm again.
  if (enabled && awaitingAnswer_) return;
  confirmButton->setEnabled(enabled);
}

void CreateAgendaViewController::showMessage(const QString& text) {
  OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(text);
}

// Drops the input without asking. The page is removed first, so that an open drop-down still finds
// the old model, and then the model is replaced.
void CreateAgendaViewController::closeViewButtonClicked() {
  removeFromSuperview();
  clearViewController();
}

void CreateAgendaViewController::cancelButtonClicked() {
  removeFromSuperview();
  clearViewController();
}

void CreateAgendaViewController::clearViewController() {
  if (isViewLoaded()) closeChooseTimeView();
  const bool ownIsPort = createAgendaModel_ == ownCreateAgendaModel_;
  // The new model is more than a reset: a booking still on its way belongs to the old one, so its
  // answer fails the comparison in setModelCallback and is told without touching the form.
  ownCreateAgendaModel_ = orb::CreateAgendaModel::create();
  if (ownIsPort) createAgendaModel_ = ownCreateAgendaModel_;
  meetingAgendaModel_.reset();
  agendaDetailModel_.reset();
  awaitingAnswer_ = false;
  // Without a loaded view the callback can wait, because each opening loads the view and sets it
  // for its own model.
  if (isViewLoaded()) setModelCallback();
  // A details page loaded only for an edit from the scheduled list goes with
  // the form.
  if (auto* detail = OrbViewController::registeredInstance<AgendaDetailViewController>();
      detail != nullptr && detail->isMeetingAgendaEditButton()) {
    detail->clearViewController();
    detail->setIsMeetingAgendaEditButton(false);
  }
}

void CreateAgendaViewController::confirmButtonClicked() {
  namespace local = createagendavc_local;
  // Refuses a second press while a booking is out, even if the click was already queued when the
  // button was disabled.
  if (!ownCreateAgendaModel_ || awaitingAnswer_) return;
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData();
  if (!form) return;
  meetingpresenters::CreateAgendaConfirmFacts facts;
  facts.networkEnabled = orb::NetworkStatesUtil::isEnableNetwork();
  if (auto* list = OrbViewController::registeredInstance<MeetingListViewController>()) {
    // When no list page is there, the fact keeps its default; the same goes for the banner below.
    facts.listRefreshing = list->getIsRefreshingMeetingArray();
  }
  facts.subjectEmpty = form->subjectText().empty();
  if (auto* master = OrbViewController::registeredInstance<MasterViewController>()) {
    facts.connectingBanner = master->getIsShowConnectingView();
  }
  facts.startEarlierThanNow =
      orb::TimeUtil::isSelectedDate(form->dayText(), form->startShortTimeText(), local::u8(nowText()));
  // All facts are gathered before the check, which names one refusal. Nothing has been sent or
  // changed at this point, so the user can correct the form and press again.
  const meetingpresenters::CreateAgendaConfirmRefusal refusal = meetingpresenters::createAgendaConfirmCheck(facts);
  if (refusal != meetingpresenters::CreateAgendaConfirmRefusal::kNone) {
    showMessage(local::q(meetingpresenters::createAgendaConfirmMessage(refusal)));
    return;
  }
  if (isEditMode()) {
    // In an edit the switch only shows or hides the input and leaves the form data alone, so a
    // switch that is off takes effect here: the password is removed just before sending.
    if (!passwordSwitchButton->isChecked()) {
      form->setHasPassword(false);
      form->setPasswordText("");
    }
    std::shared_ptr<orb::AgendaDetailModel> detail = agendaDetailModel_.lock();
    // The details model is held weakly; when it is gone, or none was given at opening, the details
    // page's model sends the change.
    if (!detail) detail = OrbViewController::shareInstance<AgendaDetailViewController>()->agendaDetailModel();
    // Sent once: any change enables confirm again.
    confirmButton->setEnabled(false);
    // The edit path leaves awaitingAnswer_ unset and the form open. The whole form model is
    // passed, so what was written to it up to now is what gets sent.
    detail->updateMeetingAgendaInfoWithCreateAgendaModel(*ownCreateAgendaModel_);
    return;
  }
  // One booking per press: confirm stays disabled until the answer came.
  awaitingAnswer_ = true;
  confirmButton->setEnabled(false);
  // Called last, with flag and button already set, so that the answer finds the state that
  // bookingAnswered undoes.
  ownCreateAgendaModel_->createMeetingAgendaByNewInterface();
}

void CreateAgendaViewController::bookingAnswered(bool success, uint32_t errorId) {
  // Has to be cleared first: while it is set, setConfirmEnabled turns down the enabling at the end
  // of the failure path.
  awaitingAnswer_ = false;
  if (success) {
    showMessage(QStringLiteral("预约会议成功"));
    // On success the form goes away and its model is dropped before the scheduled list is asked to
    // load again, so the new meeting appears there. On failure the form stays open with its input
    // for another try.
    removeFromSuperview();
    clearViewController();
    OrbViewController::shareInstance<MeetingAgendaViewController>()->queryMeetingAgendaList();
    return;
  }
  showMessage(createagendavc_local::q(meetingpresenters::createAgendaBookingFailureText(
      orb::NetworkStatesUtil::isEnableNetwork(), orb::ErrorPlistUtil::meetingAgendaErrorID(errorId))));
  enableConfirm();
}

void CreateAgendaViewController::addMeetingMemberButtonClicked() {
  pickerOpen_ = true;
  formpicker::openPickerForForm(this, 7);
  // The picker runs modal; its end enables confirm.
  if (auto* window = OrbMacWindowController::registeredInstance<SelectContactWindowController>()) {
    QPointer<CreateAgendaViewController> page(this);
    // The connection ends after its first signal; otherwise each opening of the picker would add
    // one more handler on the same window. The page is checked again inside, as it may be gone by
    // then.
    connect(
        window, &SelectContactWindowController::finished, this,
        [page] {
          if (!page) return;
          page->pickerOpen_ = false;
          page->enableConfirm();
        },
        Qt::SingleShotConnection);
  }
}

bool CreateAgendaViewController::closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
  // The count includes the user; a cancel changes nothing.
  if (confirmed) {
    addMeetingMemberButton->setText(
        createagendavc_local::q(meetingpresenters::createAgendaParticipantsButtonText(memberCount)));
  }
  return true;
}

void CreateAgendaViewController::passwordSwitchButtonClicked() {
  enableConfirm();
  const bool on = passwordSwitchButton->isChecked();
  passwordInputView->setVisible(on);
  // In an edit the typed password survives switching off and on again, since confirm decides by
  // the switch. For a new meeting each switching, on or off, empties both fields and the form's
  // password.
  if (isEditMode() || !ownCreateAgendaModel_) return;
  // Clearing the fields would otherwise run through textFieldTextDidChange as if the user had
  // typed.
  updatingFields_ = true;
  passwordTextField->clear();
  passwordSecureTextField->clear();
  updatingFields_ = false;
  if (const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData()) {
    form->setHasPassword(on);
    form->setPasswordText("");
  }
}

// Checked means the password is readable. The text moves from the field shown so far to the other
// one, along with its selection or cursor, so the user can type on in the same place.
void CreateAgendaViewController::passwordSecureTextButtonClicked() {
  const bool shown = passwordSecureTextButton->isChecked();
  QLineEdit* from = shown ? static_cast<QLineEdit*>(passwordSecureTextField) : passwordTextField;
  QLineEdit* to = shown ? static_cast<QLineEdit*>(passwordTextField) : passwordSecureTextField;
  // Read before the text is moved, because clearing the old field loses both. With characters 3
  // and 4 selected, start is 3 and length 2, and the same two are selected in the other field.
  const int start = from->hasSelectedText() ? from->selectionStart() : from->cursorPosition();
  const int length = from->hasSelectedText() ? static_cast<int>(from->selectedText().size()) : 0;
  // Without the guard, emptying the old field would write an empty password into the form data.
  updatingFields_ = true;
  to->setText(from->text());
  // The hidden field keeps no copy of the password.
  from->clear();
  updatingFields_ = false;
  from->hide();
  to->show();
  // Focus comes before the selection is restored. The reason matters: a line edit that gets the
  // focus by Tab selects its whole text.
  to->setFocus(Qt::OtherFocusReason);
  if (length > 0) {
    to->setSelection(start, length);
  } else {
    to->setCursorPosition(start);
  }
}

void CreateAgendaViewController::muteButtonClicked() {
  enableConfirm();
  if (!ownCreateAgendaModel_) return;
  if (const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData()) {
    form->setIsInitMute(muteButton->isChecked());
  }
}

// ---- the drop-downs

std::shared_ptr<orb::MeetingAgendaModel> CreateAgendaViewController::deadlineModel() const {
  // Prefers the list model given at opening while it still lives. The result can be null, which
  // the callers treat as an empty deadline.
  if (std::shared_ptr<orb::MeetingAgendaModel> kept = meetingAgendaModel_.lock()) return kept;
  return OrbViewController::shareInstance<MeetingAgendaViewController>()->meetingAgendaModel();
}

void CreateAgendaViewController::installMonitor() {
  // At most one monitor is installed at a time; a second one would act on each press as well.
  removeMonitor();
  QPointer<CreateAgendaViewController> page(this);
  auto* monitor = new MouseDownMonitor([page](const QPoint& global) {
    if (!page) return;
    namespace local = createagendavc_local;
    if (page->chooseMeetingDateView->isVisible()) {
      // A press on the field that opened the drop-down is left alone, because its click handler
      // closes it. If the monitor closed it on the press, the click that follows would open it
      // again.
      if (!local::contains(page->chooseMeetingDateView, global) &&
          !local::contains(page->chooseDateButtonView, global)) {
        page->closeChooseTimeView();
      }
      // While the calendar shows, the duration picker is not looked at, in line with
      // closeChooseTimeView, which handles the calendar first.
      return;
    }
    auto* picker = OrbViewController::registeredInstance<CreatAgendaMeetingTimeController>();
    if (!local::contains(picker, global) && !local::contains(page->chooseMeetingHourButtonView, global)) {
      page->closeChooseTimeView();
    }
  });
  qApp->installEventFilter(monitor);
  mouseDownMonitor_ = monitor;
}

void CreateAgendaViewController::removeMonitor() {
  if (!mouseDownMonitor_) return;
  QObject* monitor = mouseDownMonitor_.data();
  // Cleared before the object is given up, so a nested call finds nothing left to remove.
  mouseDownMonitor_ = nullptr;
  // qApp is null once the application object is gone, which can be the case when the page is
  // destroyed late.
  if (qApp) qApp->removeEventFilter(monitor);
  // Deleted later and not at once, because this often runs from within the monitor's own
  // eventFilter.
  monitor->deleteLater();
}

void CreateAgendaViewController::chooseMeetingDateButtonClicked() {
  // The field is a toggle: a second click closes the calendar and takes over its choice.
  if (chooseMeetingDateView->isVisible()) {
    closeChooseTimeView();
    return;
  }
  if (!ownCreateAgendaModel_) return;
  const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData();
  if (!form) return;
  createagendavc_local::setImageName(chooseDateButton, "弹框面板输入框-中-hover");
  // Mapped into the panel's coordinates, so the drop-down follows the field when the form is
  // scrolled. Only the y is used; across, the calendar is centred in the panel.
  const QPoint below = chooseDateButtonView->mapTo(createAgendaView, QPoint(0, chooseDateButtonView->height()));
  chooseMeetingDateView->setGeometry((kPanelWidth - createagendavc_local::kCalendarWidth) / 2, below.y() + 4,
                                     createagendavc_local::kCalendarWidth, createagendavc_local::kCalendarHeight);
  // The shared calendar sits in the drop-down while it is open.
  auto* calendar = OrbViewController::shareInstance<MeetingAgendaCalendarViewController>();
  calendar->setParent(chooseMeetingDateView);
  calendar->setGeometry(0, 0, createagendavc_local::kCalendarWidth, createagendavc_local::kCalendarHeight);
  // Needed after setParent, which hides a widget when it changes its parent.
  calendar->show();
  chooseMeetingDateView->show();
  chooseMeetingDateView->raise();
  const std::shared_ptr<orb::MeetingAgendaModel> list = deadlineModel();
  // The calendar starts from the form's present start time and gets the last bookable time, or an
  // empty text when there is no list model.
  OrbViewController::shareInstance<MeetingAgendaCalendarViewController>()->setCalendarViewWithTimeString(
      createagendavc_local::q(form->startShortTimeText()),
      createagendavc_local::q(list ? list->deadLineTime() : std::string()));
  installMonitor();
}

void CreateAgendaViewController::chooseMeetingHourButtonClicked() {
  auto* picker = OrbViewController::shareInstance<CreatAgendaMeetingTimeController>();
  // Having a parent is the sign that the picker is open: it gets one below and loses it in
  // closeChooseTimeView. Its visibility is not asked.
  if (picker->parentWidget() != nullptr) {
    closeChooseTimeView();
    return;
  }
  if (!ownCreateAgendaModel_) return;
  createagendavc_local::setImageName(chooseMeetingHourButton, "会议日程-添加成员-down");
  createagendavc_local::setImageName(chooseMeetingHourArrowImageView, "会议日程-会议时长-down");
  picker->setParent(createAgendaView);
  // The picker is as wide as the field, 128, and stands 2 pixels below its left edge.
  const QPoint below =
      chooseMeetingHourButtonView->mapTo(createAgendaView, QPoint(0, chooseMeetingHourButtonView->height()));
  picker->setGeometry(below.x(), below.y() + 2, CreatAgendaMeetingTimeController::kViewWidth,
                      CreatAgendaMeetingTimeController::kViewHeight);
  // Loads the model's duration, not the picker's last rows, so a choice that was refused at the
  // previous closing does not come back.
  picker->initCreatAgendaMeetingTimeViewWithHour(ownCreateAgendaModel_->selectHour(),
                                                 ownCreateAgendaModel_->selectMinute());
  QPointer<CreateAgendaViewController> form(this);
  // The picker is shared and can outlive this page, so its callback holds the page weakly.
  picker->keyboardClose = [form] {
    if (form) form->closeChooseTimeView();
  };
  picker->show();
  picker->raise();
  installMonitor();
}

void CreateAgendaViewController::chooseMeetingHourArrowButtonClicked() {
  // Looks for an existing picker first; when there is none, or it is closed, the arrow does the
  // same as the field beside it.
  auto* picker = OrbViewController::registeredInstance<CreatAgendaMeetingTimeController>();
  if (picker != nullptr && picker->parentWidget() != nullptr) {
    closeChooseTimeView();
  } else {
    chooseMeetingHourButtonClicked();
  }
}

// Closes whichever drop-down is open and takes over its choice. There is no way to discard one:
// Escape, a click beside it, the field itself and the closing of the form all pass through here.
// With nothing open it just enables confirm.
void CreateAgendaViewController::closeChooseTimeView() {
  namespace local = createagendavc_local;
  enableConfirm();
  if (!isViewLoaded()) return;
  if (!chooseMeetingDateView->isVisible()) {
    auto* picker = OrbViewController::registeredInstance<CreatAgendaMeetingTimeController>();
    // No parent means the picker is not open either, so its old rows must not be read as a new
    // choice.
    if (picker == nullptr || picker->parentWidget() == nullptr) return;
    picker->hide();
    picker->setParent(nullptr);
    local::setImageName(chooseMeetingHourButton, "会议日程-添加成员-normal");
    local::setImageName(chooseMeetingHourArrowImageView, "会议日程-会议时长-normal");
    // The choice lives in the picker's fields and not in its widgets, so it can still be read
    // after the picker is hidden and detached.
    const int64_t h = picker->getSelectedMeetingHour();
    const int64_t m = picker->getSelectedMeetingMinute();
    if (ownCreateAgendaModel_) {
      if (meetingpresenters::createAgendaDurationAccepted(static_cast<uint32_t>(h), static_cast<uint32_t>(m))) {
        if (const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData()) {
          // An accepted duration replaces a manual end, and the label is written with false for
          // the same reason.
          form->setIsManualend(false);
        }
        ownCreateAgendaModel_->setSelectHour(static_cast<uint32_t>(h));
        ownCreateAgendaModel_->setSelectMinute(static_cast<uint32_t>(m));
        chooseMeetingHourLabel->setText(local::q(
            meetingpresenters::createAgendaDurationText(false, static_cast<uint32_t>(h), static_cast<uint32_t>(m))));
      } else {
        // A refused duration reaches neither the model nor the label, so the form goes on with the
        // previous one.
        showMessage(QString::fromUtf8(meetingpresenters::kCreateAgendaShortestDurationText));
      }
    }
    removeMonitor();
    return;
  }
  chooseMeetingDateView->hide();
  local::setImageName(chooseDateButton, "弹框面板输入框-中-normal");
  auto* calendar = OrbViewController::shareInstance<MeetingAgendaCalendarViewController>();
  // Read before the calendar is detached, while it still belongs to this drop-down.
  const std::string chosen = local::u8(calendar->getFinalTimeString());
  // The calendar is shared; when it sits in another place by now, it is left there.
  if (calendar->parentWidget() == chooseMeetingDateView) {
    calendar->hide();
    calendar->setParent(nullptr);
  }
  const std::shared_ptr<orb::MeetingAgendaModel> list = deadlineModel();
  const std::string deadline = list ? list->deadLineTime() : std::string();
  // The tests run from the plainest to the last: no readable time, a time before now, a time past
  // the deadline. Each of them ends without writing, so the form keeps its former start; only a
  // time that passes all three is stored.
  if (orb::TimeUtil::timeStampWithString(chosen, 4) == 0) {
    // No day chosen (or no readable choice): the start stays.
  } else if (orb::TimeUtil::isSelectedDate(chosen, chosen, local::u8(nowText()))) {
    // The chosen time is passed as both day and start, because the one text holds both.
    showMessage(QStringLiteral("开始时间早于当前时间，请重新选择"));
  } else if (orb::TimeUtil::isSelectedDate(chosen, deadline)) {
    showMessage(QStringLiteral("当前可预约%1及之前的会议").arg(local::q(deadline)));
  } else if (ownCreateAgendaModel_) {
    if (const orb::CreateAgendaDataPtr form = ownCreateAgendaModel_->createAgendaData()) {
      // Day and start are set together from the same text; confirmButtonClicked reads both when it
      // tests the start against the present time.
      form->setDay(chosen);
      form->setStartShortTime(chosen);
      chooseMeetingDateLabel->setText(local::q(orb::TimeUtil::getMeetingAgendaFormatWithTimeString(chosen)));
    }
  }
  // Reached after each outcome of the calendar, also a refused one, as the drop-down is already
  // hidden and there is nothing left to watch.
  removeMonitor();
}

// ---- the pointer

bool CreateAgendaViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (w == createAgendaView || w == titleView || w == closeViewButton) {
    if (event->type() == QEvent::MouseMove) {
      // The three watched widgets report positions in their own coordinates; going through the
      // global point brings them all into the panel's.
      mouseMoved(createAgendaView->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
    } else if (event->type() == QEvent::Leave && w == createAgendaView) {
      // Stands for a pointer outside: the point lies in no frame of the panel, so the close button
      // gets its normal picture back.
      mouseMoved(QPoint(-1, -1));
    }
  }
  // The moves are only observed and go on to the base class, so buttons and fields get them as
  // usual.
  return OrbMacViewController::eventFilter(watched, event);
}

void CreateAgendaViewController::mouseMoved(const QPoint& at) {
  // The button lies inside the title view, so its corner is mapped into the panel, the coordinates
  // in which the pointer is given.
  const QRect frame(closeViewButton->mapTo(createAgendaView, QPoint(0, 0)), closeViewButton->size());
  createagendavc_local::setImageName(closeViewButton, frame.contains(at) ? "弹框面板-关闭-hover" : "弹框面板-关闭");
}

}  // namespace orbui
