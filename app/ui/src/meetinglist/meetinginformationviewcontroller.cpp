/*
 * Builds the detail panel in code, fills it from the selected meeting, and turns its clicks into
 * stored settings, a join or a return to the running meeting. A selection is kept in meetingData_,
 * which the button update and the join read later. Texts and button visibility come from the
 * meetingpresenters functions; this code measures, places and paints. The stored camera and
 * microphone settings are the common source for the switches and the tick boxes, which are
 * refreshed from them. The widgets must exist before a method touches them, so the entry points
 * that show a meeting or update its buttons call loadViewIfNeeded first.
 */
#include "meetinglist/meetinginformationviewcontroller.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <string>

#include "base/ndaccessibleclick.h"
#include "base/textlabel.h"
#include "chat/chatimages.h"
#include "base/uitimer.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetinglist/meetingmediasetting.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpresenters/meetinginfopresenter.h"
#include "meetingpresenters/meetinglistpresenter.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetinglistrecords.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbui {

namespace meetinginfovc {

// Picture names in UTF-8, which is why each use converts them with QString::fromUtf8.
constexpr const char* kTicked = "勾选框_已勾选";
constexpr const char* kUnticked = "勾选框_未勾选";
constexpr const char* kBackNormal = "返回会议-会议详情-normal";
constexpr const char* kBackHover = "返回会议-会议详情-hover";

// The back button's face (lighter under the pointer) under its white title.
void showBackFace(QPushButton* button, const char* name) {
  setNamedFrame(button, QString::fromUtf8(name), QStringLiteral("$self{color:white;font-size:14px;}"));
}

constexpr int kMargin = 40;
constexpr int kPortraitSize = 72;
constexpr int kNameX = 128;
constexpr int kNameWidth = 400;
constexpr int kRowsTop = 160;
constexpr int kRowStep = 36;
constexpr int kRowHeight = 20;
// The value column starts one caption width plus a gap of 20 after the left margin, so a wider
// caption moves the values along with it.
constexpr int kValueX = kMargin + meetingpresenters::kMeetingInfoCaptionWidth + 20;
constexpr int kOptionRowHeight = 44;

void log(const std::string& text) { orb::ConsoleLog(text); }

// Gives the colour in style sheet form and drops its alpha: kRowHoverColor becomes
// "rgb(239,241,242)".
QString rgbText(const QColor& c) { return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

QLabel* plainLabel(QWidget* parent, const char* name, const char* style) {
  auto* l = OrbViewController::named(makeTextLabel(parent), name);
  l->setStyleSheet(QString::fromUtf8(style));
  return l;
}

MasterViewController* master() { return OrbViewController::shareInstance<MasterViewController>(); }
MeetingListViewController* list() { return OrbViewController::shareInstance<MeetingListViewController>(); }

}  // namespace meetinginfovc

MeetingInformationViewController::MeetingInformationViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingInformationViewController"));
}

MeetingInformationViewController::~MeetingInformationViewController() = default;

// Both the label's own font and the measure for its height. The two must stay the same, or the
// height chosen for one or two lines no longer fits the text drawn.
QFont MeetingInformationViewController::nameFont() {
  QFont font = QApplication::font();
  font.setPixelSize(22);
  font.setWeight(QFont::Medium);
  return font;
}

// The captions' font before any letter spacing. textAlignmentLeftAndRight starts from it on each
// call.
QFont MeetingInformationViewController::captionFont() {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  font.setWeight(QFont::Medium);
  return font;
}

// Creates every widget first, then installs the event filter on all of them, then connects the
// clicks and lays out. The button and option titles are left empty here; freshUIByLanguage
// supplies them.
void MeetingInformationViewController::loadView() {
  namespace l = meetinginfovc;
  meetingInfoView = named(new QWidget(this), "meetingInfoView");
  meetingInfoView->setAttribute(Qt::WA_StyledBackground, true);
  // The id selector limits the white background to this widget; a bare rule would also reach its
  // children.
  meetingInfoView->setStyleSheet(QStringLiteral("#meetingInfoView{background:white;}"));
  meetingInfoView->hide();

  portraitImageView = named(makeTextLabel(meetingInfoView), "portraitImageView");
  meetingNameLabel = l::plainLabel(meetingInfoView, "meetingNameLabel", "color:rgb(51,51,51);");
  meetingNameLabel->setFont(nameFont());
  meetingNameLabel->setWordWrap(true);
  meetingNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  meetingStateLabel = l::plainLabel(meetingInfoView, "meetingStateLabel", "font-size:14px;");

  // These sheets set a colour but no font size: a size in a style sheet would win over setFont,
  // and the captions rely on setFont for their size and letter spacing.
  meetingTimeLabel = l::plainLabel(meetingInfoView, "meetingTimeLabel", "color:rgb(153,153,153);");
  meetingNumberLabel = l::plainLabel(meetingInfoView, "meetingNumberLabel", "color:rgb(153,153,153);");
  meetingCreatorLabel = l::plainLabel(meetingInfoView, "meetingCreatorLabel", "color:rgb(153,153,153);");
  for (QLabel* caption : {meetingTimeLabel, meetingNumberLabel, meetingCreatorLabel}) caption->setFont(captionFont());
  const char* valueStyle = "color:rgb(51,51,51);font-size:14px;";
  meetingTimeDetailLabel = l::plainLabel(meetingInfoView, "meetingTimeDetailLabel", valueStyle);
  meetingNumberDetailLabel = l::plainLabel(meetingInfoView, "meetingNumberDetailLabel", valueStyle);
  meetingCreatorNameLabel = l::plainLabel(meetingInfoView, "meetingCreatorNameLabel", valueStyle);
  for (QLabel* value : {meetingTimeDetailLabel, meetingNumberDetailLabel, meetingCreatorNameLabel}) {
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }

  joinMeetingButton = named(new QPushButton(meetingInfoView), "joinMeetingButton");
  joinMeetingButton->setAccessibleName(QStringLiteral("加入会议"));
  joinMeetingButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:rgb(30,148,218);color:white;border:none;border-radius:4px;font-size:14px;}"));
  backToMeetingButton = named(new QPushButton(meetingInfoView), "backToMeetingButton");
  backToMeetingButton->setAccessibleName(QStringLiteral("返回会议"));
  meetinginfovc::showBackFace(backToMeetingButton, l::kBackNormal);
  // Hidden explicitly, because showing a parent also shows its children except those hidden by
  // such a call.
  backToMeetingButton->hide();
  extendButton = named(new QPushButton(QStringLiteral("⋯"), meetingInfoView), "extendButton");
  extendButton->setAccessibleName(QStringLiteral("入会选项"));
  extendButton->setStyleSheet(QStringLiteral(
      "QPushButton{background:white;color:rgb(102,102,102);border:1px solid rgb(200,200,200);border-radius:4px;}"));

  cameraSwitchButton = named(new NDAccessibleClickButton(meetingInfoView), "cameraSwitchButton");
  microphoneSwitchButton = named(new NDAccessibleClickButton(meetingInfoView), "microphoneSwitchButton");
  // The two-state buttons' toggle action clicks, as the pointer does.
  NDAccessibleClick::attach(cameraSwitchButton);
  NDAccessibleClick::attach(microphoneSwitchButton);
  // A checkable button changes its state before it emits clicked, so the click handlers read the
  // new state from isChecked.
  for (QPushButton* b : {cameraSwitchButton, microphoneSwitchButton}) {
    b->setCheckable(true);
    b->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid rgb(200,200,200);border-radius:4px;color:rgb(102,102,102);}"
                       "QPushButton:checked{border-color:rgb(30,148,218);color:rgb(30,148,218);}"));
  }

  // The options panel: two rows, each a tick box and its title.
  extendView = named(new QWidget(meetingInfoView), "extendView");
  extendView->setAttribute(Qt::WA_StyledBackground, true);
  extendView->setStyleSheet(QStringLiteral("#extendView{background:white;border:1px solid rgb(220,220,220);}"));
  extendView->hide();
  cameraBackgroundView = named(new QWidget(extendView), "cameraBackgroundView");
  microphoneBackgroundView = named(new QWidget(extendView), "microphoneBackgroundView");
  cameraButton = named(new NDAccessibleClickButton(cameraBackgroundView), "cameraButton");
  NDAccessibleClick::attach(cameraButton);
  cameraButton->setAccessibleName(QStringLiteral("入会开启摄像头"));
  microphoneButton = named(new NDAccessibleClickButton(microphoneBackgroundView), "microphoneButton");
  NDAccessibleClick::attach(microphoneButton);
  microphoneButton->setAccessibleName(QStringLiteral("入会开启麦克风"));
  for (QPushButton* b : {cameraButton, microphoneButton}) {
    b->setCheckable(true);
    b->setFlat(true);
    setNamedImage(b, QString::fromUtf8(l::kUnticked));
  }
  cameraTitleLabel = l::plainLabel(cameraBackgroundView, "cameraTitleLabel", "color:rgb(51,51,51);font-size:13px;");
  microphoneTitleLabel =
      l::plainLabel(microphoneBackgroundView, "microphoneTitleLabel", "color:rgb(51,51,51);font-size:13px;");
  for (QWidget* row : {cameraBackgroundView, microphoneBackgroundView}) {
    row->setAttribute(Qt::WA_StyledBackground, true);
    setRowColor(row, kRowColor);
  }

  // The pointer feedback: every move over the view reaches mouseMoved,
  // whichever part lies under the pointer (a move no part tracks would be
  // dropped where it lands).
  setMouseTracking(true);
  // findChildren is recursive but sees only what exists now. A widget created after this loop
  // would need tracking and the filter set on it separately, or moves over it would not update the
  // hover colours.
  for (QWidget* w : findChildren<QWidget*>()) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }

  connect(joinMeetingButton, &QPushButton::clicked, this, [this] { joinMeetingButtonClicked(); });
  connect(backToMeetingButton, &QPushButton::clicked, this, [this] { backToMeetingButtonClicked(); });
  connect(extendButton, &QPushButton::clicked, this, [this] { extendButtonClicked(); });
  connect(cameraButton, &QPushButton::clicked, this, [this] { cameraButtonClicked(); });
  connect(microphoneButton, &QPushButton::clicked, this, [this] { microphoneButtonClicked(); });
  // The switches are connected through clicked and not toggled: setChecked emits toggled only, so
  // refreshing a switch from the settings does not write the setting back.
  connect(cameraSwitchButton, &QPushButton::clicked, this, [this] { cameraSwitchButtonClicked(); });
  connect(microphoneSwitchButton, &QPushButton::clicked, this, [this] { microphoneSwitchButtonClicked(); });

  meetingPasswordViewController_ = MeetingPasswordViewController::shareInstance();
  // Must come after all widgets are created, since layoutViews uses nearly every one of them
  // without a null check.
  layoutViews();
}

void MeetingInformationViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }

// Writes straight to the widgets, so loadView must have run before it.
void MeetingInformationViewController::freshUIByLanguage() {
  joinMeetingButton->setText(QStringLiteral("加入会议"));
  backToMeetingButton->setText(QStringLiteral("返回会议"));
  cameraSwitchButton->setText(QStringLiteral("摄像头"));
  microphoneSwitchButton->setText(QStringLiteral("麦克风"));
  cameraTitleLabel->setText(QStringLiteral("入会开启摄像头"));
  microphoneTitleLabel->setText(QStringLiteral("入会开启麦克风"));
}

void MeetingInformationViewController::clearViewController() { hideExtenView(); }

// ---- layout

void MeetingInformationViewController::layoutViews() {
  namespace l = meetinginfovc;
  meetingInfoView->setGeometry(rect());
  // The width is taken as at least 280, so the value labels keep a positive width however narrow
  // the view gets.
  const int w = std::max(width(), 2 * l::kMargin + 200);
  portraitImageView->setGeometry(l::kMargin, l::kMargin, l::kPortraitSize, l::kPortraitSize);
  meetingNameLabel->setGeometry(l::kNameX, l::kMargin, l::kNameWidth, meetingNameLabelHeightConstraint);
  meetingStateLabel->setGeometry(l::kNameX, l::kMargin + meetingNameLabelHeightConstraint + 6, 200, l::kRowHeight);
  // The rows start at 160 unless the name pushes them down. Name heights of 30 and 60 give 126 and
  // 156, so both leave the rows at 160; only a height above 64 would move them.
  const int top = std::max(l::kRowsTop, l::kMargin + meetingNameLabelHeightConstraint + 6 + l::kRowHeight + 30);
  QLabel* captions[] = {meetingTimeLabel, meetingNumberLabel, meetingCreatorLabel};
  QLabel* values[] = {meetingTimeDetailLabel, meetingNumberDetailLabel, meetingCreatorNameLabel};
  for (int i = 0; i < 3; ++i) {
    const int y = top + i * l::kRowStep;
    captions[i]->setGeometry(l::kMargin, y, meetingpresenters::kMeetingInfoCaptionWidth, l::kRowHeight);
    values[i]->setGeometry(l::kValueX, y, w - l::kValueX - l::kMargin, l::kRowHeight);
  }
  // Everything below hangs on top. With top at 160 the switches sit at 276, the buttons at 332 and
  // the options panel runs from 376 to 464.
  const int switchesY = top + 3 * l::kRowStep + 8;
  cameraSwitchButton->setGeometry(l::kMargin, switchesY, 120, 32);
  microphoneSwitchButton->setGeometry(l::kMargin + 132, switchesY, 120, 32);
  const int buttonsY = switchesY + 56;
  // Join and back share one rectangle, so whichever is visible appears in the same place;
  // updateBackToMeetingButton decides the visibility.
  joinMeetingButton->setGeometry(l::kMargin, buttonsY, 160, 40);
  backToMeetingButton->setGeometry(l::kMargin, buttonsY, 160, 40);
  extendButton->setGeometry(l::kMargin + 172, buttonsY, 40, 40);
  extendView->setGeometry(l::kMargin + 172, buttonsY + 44, 220, 2 * l::kOptionRowHeight);
  cameraBackgroundView->setGeometry(0, 0, 220, l::kOptionRowHeight);
  microphoneBackgroundView->setGeometry(0, l::kOptionRowHeight, 220, l::kOptionRowHeight);
  for (QPushButton* box : {cameraButton, microphoneButton}) box->setGeometry(12, 12, 20, 20);
  for (QLabel* title : {cameraTitleLabel, microphoneTitleLabel}) title->setGeometry(40, 12, 170, 20);
  // The open panel must stay above its sibling widgets wherever they overlap.
  extendView->raise();
}

void MeetingInformationViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutViews();
}

// Sets only the width and keeps position and height, so it has to follow layoutViews. The caption
// spreading reads this width afterwards.
void MeetingInformationViewController::updateLabelframe() {
  for (QLabel* caption : {meetingTimeLabel, meetingNumberLabel, meetingCreatorLabel}) {
    const QRect g = caption->geometry();
    caption->setGeometry(g.x(), g.y(), meetingpresenters::kMeetingInfoCaptionWidth, g.height());
  }
}

// Measures the text in the unspaced font and derives the spacing from the room left in the label.
// The label needs its final text and width before the call.
void MeetingInformationViewController::textAlignmentLeftAndRight(QLabel* label) {
  const QString text = label->text();
  if (text.isEmpty()) return;
  // Starting from the plain font and not from label->font() keeps repeated calls from adding new
  // spacing to the old.
  const QFont base = captionFont();
  const double labelWidth = label->width();
  // Text wider than the label counts as exactly as wide, so the spacing calculation never sees a
  // negative remainder.
  const double textWidth = std::min(QFontMetricsF(base).horizontalAdvance(text), labelWidth);
  const float kerning =
      meetingpresenters::meetingInfoCaptionKerning(labelWidth, textWidth, static_cast<int>(text.size()));
  QFont font = base;
  // The spacing follows every character; after the last it lies beyond the
  // label's width, so the text fills the label exactly.
  font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
  label->setFont(font);
  // Keeps the computed spacing readable on the widget as a dynamic property.
  label->setProperty("kerning", static_cast<double>(kerning));
}

// ---- showing a meeting

void MeetingInformationViewController::updateMeetingInformationViewWithMeetingData(
    const std::shared_ptr<orb::MeetingData>& meeting) {
  loadViewIfNeeded();
  // A null meeting is stored too: the labels keep their former texts, but joinMeetingButtonClicked
  // then finds no meeting and stops before opening the calling window.
  meetingData_ = meeting;
  if (!meeting) return;
  // The name, one line or two.
  const QString name = QString::fromStdString(
      meetingpresenters::meetingListDisplayName(meeting->nameText(), meeting->isEnableAudience()));
  meetingNameLabel->setText(name);
  // The height has to be known before layoutViews, which places the state line, and if needed the
  // rows, below the name.
  meetingNameLabelHeightConstraint =
      meetingpresenters::meetingInfoNameHeight(QFontMetricsF(nameFont()).horizontalAdvance(name));
  layoutViews();
  updateLabelframe();

  meetingpresenters::MeetingInfoRecord record;
  record.type = meeting->meetingListType();
  record.e164 = meeting->e164Text();
  record.creator = meeting->creatorText();
  record.startDate = meeting->startDateText();
  record.startTime = meeting->startTimeText();
  record.endDate = meeting->endDateText();
  record.endTime = meeting->endTimeText();
  record.isAutoEnd = meeting->isAutoEnd();
  record.maxJoinMt = meeting->maxJoinMt();
  record.encryptType = meeting->encryptType();
  // When no texts come back, the picture, state and rows keep what they showed before; the steps
  // after this block still run.
  if (const auto texts = meetingpresenters::meetingInfoTexts(record)) {
    setNamedImage(portraitImageView, QString::fromStdString(texts->portraitImage));
    meetingStateLabel->setText(QString::fromStdString(texts->stateText));
    const QColor colour(texts->stateColor.r, texts->stateColor.g, texts->stateColor.b);
    // setStyleSheet replaces the whole sheet, so the font size from loadView is repeated along
    // with the new colour.
    meetingStateLabel->setStyleSheet(QStringLiteral("font-size:14px;color:%1;").arg(meetinginfovc::rgbText(colour)));
    meetingStateLabel->setProperty("textColor", colour);
    meetingTimeLabel->setText(QString::fromStdString(texts->timeCaption));
    meetingTimeDetailLabel->setText(QString::fromStdString(texts->timeText));
    meetingNumberLabel->setText(QString::fromStdString(texts->numberCaption));
    meetingNumberDetailLabel->setText(QString::fromStdString(texts->numberText));
    meetingCreatorLabel->setText(QString::fromStdString(texts->creatorCaption));
    meetingCreatorNameLabel->setText(QString::fromStdString(texts->creatorText));
    // A first setting by meeting kind. updateBackToMeetingButton runs below and has the last word,
    // because it also takes into account whether the user is in a meeting.
    joinMeetingButton->setVisible(texts->joinAndOptionsShown);
    extendButton->setVisible(texts->joinAndOptionsShown);
  }
  // A newly selected meeting starts with the options closed.
  hideExtenView();
  for (QLabel* caption : {meetingTimeLabel, meetingNumberLabel, meetingCreatorLabel})
    textAlignmentLeftAndRight(caption);
  updateBackToMeetingButton();
  setSwitchesFromSettings();
}

// Compares the number of the running meeting with that of the one shown and sets all three buttons
// from the result. It works without a selection as well: the shown number is then empty and the
// type counts as ongoing.
void MeetingInformationViewController::updateBackToMeetingButton() {
  loadViewIfNeeded();
  const std::string ongoing = orb::OrbModel::getOngoingMeetingDetailData()->e164Text();
  const std::string shown = meetingData_ ? meetingData_->e164Text() : std::string();
  const int32_t type = meetingData_ ? meetingData_->meetingListType() : meetingpresenters::kMeetingInfoOngoing;
  const meetingpresenters::MeetingInfoButtons b =
      meetingpresenters::meetingInfoButtons(orb::OrbModel::getIsInMeeting(), ongoing, shown, type);
  backToMeetingButton->setVisible(b.backToMeeting);
  joinMeetingButton->setVisible(b.join);
  extendButton->setVisible(b.options);
  // Without its button the panel could not be closed by the user, so it goes together with the
  // button.
  if (!b.options) hideExtenView();
}

void MeetingInformationViewController::setSwitchesFromSettings() {
  cameraSwitchButton->setChecked(meetingMediaSettingOn(kMeetingCameraSettingKey));
  microphoneSwitchButton->setChecked(meetingMediaSettingOn(kMeetingMicrophoneSettingKey));
}

// ---- the options panel

void MeetingInformationViewController::setRowColor(QWidget* row, const QColor& color) {
  // The rule names the row by its object name, so the colour stays on the row and off its tick box
  // and title. A row without an object name would not be coloured.
  row->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(row->objectName(), meetinginfovc::rgbText(color)));
  row->setProperty("backgroundColor", color);
}

void MeetingInformationViewController::hideExtenView() {
  // The null test lets clearViewController run before the view is loaded. isHidden reads the
  // panel's own flag, so an open panel is still closed while the surrounding view is hidden.
  if (extendView == nullptr || extendView->isHidden()) return;
  extendView->hide();
  setRowColor(microphoneBackgroundView, kRowColor);
  setRowColor(cameraBackgroundView, kRowColor);
}

void MeetingInformationViewController::extendButtonClicked() {
  if (!extendView->isHidden()) {
    hideExtenView();
    return;
  }
  // The tick boxes show what is stored.
  const bool camera = meetingMediaSettingOn(kMeetingCameraSettingKey);
  const bool microphone = meetingMediaSettingOn(kMeetingMicrophoneSettingKey);
  cameraButton->setChecked(camera);
  microphoneButton->setChecked(microphone);
  // setChecked changes the state but not the picture, so the picture is set separately.
  setNamedImage(cameraButton, QString::fromUtf8(camera ? meetinginfovc::kTicked : meetinginfovc::kUnticked));
  setNamedImage(microphoneButton, QString::fromUtf8(microphone ? meetinginfovc::kTicked : meetinginfovc::kUnticked));
  extendView->show();
  extendView->raise();
}

// Runs after the click has already flipped the box. An unticked camera box thus arrives checked:
// true is stored, the ticked picture is set and cameraSwitchButton becomes checked.
void MeetingInformationViewController::tickBoxClicked(QPushButton* box, const char* key) {
  const bool on = box->isChecked();
  storeMeetingMediaSetting(key, on);
  setNamedImage(box, QString::fromUtf8(on ? meetinginfovc::kTicked : meetinginfovc::kUnticked));
  // The switch of the same setting follows.
  QPushButton* twin = box == cameraButton ? cameraSwitchButton : microphoneSwitchButton;
  // Emits no clicked signal, so the switch's handler does not store the setting a second time.
  twin->setChecked(on);
}

void MeetingInformationViewController::cameraButtonClicked() {
  tickBoxClicked(cameraButton, kMeetingCameraSettingKey);
}

void MeetingInformationViewController::microphoneButtonClicked() {
  tickBoxClicked(microphoneButton, kMeetingMicrophoneSettingKey);
}

void MeetingInformationViewController::cameraSwitchButtonClicked() {
  storeMeetingMediaSetting(kMeetingCameraSettingKey, cameraSwitchButton->isChecked());
}

void MeetingInformationViewController::microphoneSwitchButtonClicked() {
  storeMeetingMediaSetting(kMeetingMicrophoneSettingKey, microphoneSwitchButton->isChecked());
}

// ---- pointer

bool MeetingInformationViewController::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    // The event's own position is relative to the widget under the pointer, so it goes through
    // global coordinates to reach this view's. The event is then passed on to the base class, and
    // buttons and text selection still receive their moves.
    mouseMoved(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
  }
  return OrbMacViewController::eventFilter(watched, event);
}

void MeetingInformationViewController::mouseMoved(const QPoint& at) {
  if (!extendView->isHidden()) {
    // The rows' geometry is relative to extendView, so the point is converted first. At y 50
    // inside the panel it falls in the microphone row, which covers 44 to 87; a point outside the
    // panel turns both rows back to kRowColor.
    const QPoint inExtend = extendView->mapFrom(this, at);
    for (QWidget* row : {cameraBackgroundView, microphoneBackgroundView}) {
      setRowColor(row, row->geometry().contains(inExtend) ? kRowHoverColor : kRowColor);
    }
  }
  if (!backToMeetingButton->isHidden()) {
    const QPoint inPanel = meetingInfoView->mapFrom(this, at);
    meetinginfovc::showBackFace(backToMeetingButton, backToMeetingButton->geometry().contains(inPanel)
                                                         ? meetinginfovc::kBackHover
                                                         : meetinginfovc::kBackNormal);
  }
}

// ---- join and back

bool MeetingInformationViewController::passwordPromptShowing() const {
  // The QPointer turns null if the password view is deleted, and it is null before loadView; both
  // count as not showing.
  return meetingPasswordViewController_ && meetingPasswordViewController_->isViewInSuperview();
}

// Goes through the refusals first and touches the calling window only once all have passed. An
// ongoing meeting is then joined at once, an idle room after kIdleRoomJoinDelayMs.
void MeetingInformationViewController::joinMeetingButtonClicked() {
  meetinginfovc::log("joinMeetingButtonClicked");
  if (passwordPromptShowing()) return;
  // A create-meeting view blocks the join only while it has a parent widget; an instance that
  // merely exists does not.
  if (auto* create = OrbViewController::registeredInstance<CreateMeetingViewController>();
      create != nullptr && create->parentWidget() != nullptr) {
    return;
  }
  // Comes before the remaining checks, so the options close even when the join is then refused.
  hideExtenView();
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    meetinginfovc::master()->showMessageWithString(QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  if (!orb::OrbModel::getRegisterMeetingServerSuccess()) return;
  if (meetinginfovc::list()->refuseWhenInMeeting()) return;
  // A local copy of the pointer keeps the same meeting for the rest of the method, even if a call
  // below changes the selection.
  const std::shared_ptr<orb::MeetingData> data = meetingData_;
  // Only an ongoing meeting or an idle room can be joined from here: the
  // calling window never opens for a call that is not placed.
  if (!data ||
      (data->meetingListType() != orb::kMeetingListOngoing && data->meetingListType() != orb::kMeetingListVirtual)) {
    return;
  }
  // The settings window goes.
  LoginSettingWindowController::closeSettingWindow();
  // Brings the switches in line with the stored settings before the join uses them.
  setSwitchesFromSettings();
  MeetingListViewController* tab = meetinginfovc::list();
  // The main window hidden, the calling window up with the name, the media
  // bridge and the meeting window told the camera and microphone settings.
  tab->showMeetingCallingViewWithMeetingName(QString::fromStdString(data->nameText()), data->isEnableAudience());
  orb::OrbModel::getOngoingMeetingDetailData()->setIsbEnableAudience(data->isEnableAudience());
  const std::shared_ptr<orb::MeetingListModel> model = tab->meetingListModel();
  // Counted for both kinds of join, so joining an ongoing meeting also cancels an idle room still
  // waiting. If join 1 waits and join 2 starts within the two seconds, the first timer finds 1
  // against 2 and does nothing.
  const uint64_t join = ++joinCount_;
  if (data->meetingListType() == orb::kMeetingListOngoing) {
    model->joinMeeting(data, 0, true);
  } else {
    const std::string roomId = data->virtualConfIdText();
    uitimer::after(kIdleRoomJoinDelayMs, this, [this, model, roomId, join] {
      // Not when the calling window was cancelled meanwhile (no call was
      // placed yet: its hang-up stops nothing) or another join came since.
      if (join != joinCount_ || orb::OrbModel::getCallingViewClosed()) return;
      model->createVirtualMeeting(roomId);
      // The switches are read when the timer fires, so a change made during the wait still counts.
      OrbViewController::shareInstance<MeetingViewController>()->joinMeetingWithCameraState(
          cameraSwitchButton->isChecked() ? 1 : 0, microphoneSwitchButton->isChecked() ? 1 : 0);
    });
  }
  // Runs right away for both kinds; for an idle room that is before the delayed opening.
  tab->clearSearchResultArray();
}

void MeetingInformationViewController::backToMeetingButtonClicked() {
  if (passwordPromptShowing()) return;
  // While sharing, only the main window is hidden and the sharing title shown; the early return
  // leaves the meeting window alone.
  if (orb::OrbModel::getOngoingMeetingDetailData()->isSharing()) {
    if (QWidget* main = OrbMacWindowController::shareInstance<MasterWindowController>()->window()) main->hide();
    MeetingSharingViewController::shareInstance()->showTopTitleView();
    return;
  }
  OrbMacWindowController::shareInstance<MeetingWindowController>()->showWindow();
}

}  // namespace orbui
