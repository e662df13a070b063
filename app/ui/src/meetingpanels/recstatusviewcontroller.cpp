/*
 * Turns the model's results, button clicks and timer ticks into calls on a RecordStrip state
 * object and carries out what that object answers. The event handlers share one sequence:
 * adoptMeeting() drops state left from another meeting, a RecordStrip call returns the steps to
 * take, and apply() redraws the widgets, sets the timer and passes the steps to the model and
 * toolbar. The widgets are a copy of strip_->view() and decide nothing themselves. The meeting
 * view is looked up afresh for each use and may be absent, so every path tolerates null.
 */
#include "meetingpanels/recstatusviewcontroller.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include "chat/chatimages.h"
#include "base/textlabel.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpresenters/recordpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"

namespace orbui {

namespace recstatus_local {

QString recFlag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
QString recText(const std::string& utf8) { return QString::fromStdString(utf8); }

// The pause button's glyphs by its image's name (the named images are drawn
// here: pause bars while recording runs, a play mark while paused).
QString recPauseGlyph(const QString& imageName) {
  // Any name but the resume one gives the pause bars, an empty name included.
  return imageName == QString::fromUtf8(meetingpresenters::kRecordResumeText) ? QStringLiteral("▶")
                                                                              : QStringLiteral("❚❚");
}

}  // namespace recstatus_local

using recstatus_local::recFlag;
using recstatus_local::recText;

RecStatusViewController::RecStatusViewController()
    : MeetingPanel(), strip_(std::make_unique<meetingpresenters::RecordStrip>()) {
  // strip_ is already built by the initialiser list; loadView() ends in apply(), which reads
  // strip_->view().
  setObjectName(QStringLiteral("RecStatusViewController"));
  resize(155, 24);
  loadViewIfNeeded();
}

// Defined here because the header only forward-declares RecordStrip, and the unique_ptr needs the
// complete type to delete it.
RecStatusViewController::~RecStatusViewController() = default;

void RecStatusViewController::loadView() {
  // The view itself is clear; the strip's body is grey 28.
  setAttribute(Qt::WA_TranslucentBackground, true);
  recStatusView = named(new QWidget(this), "recStatusView");
  recStatusView->setAttribute(Qt::WA_StyledBackground, true);
  // The id selector keeps the grey off the labels and buttons inside, which would otherwise
  // inherit the rule.
  recStatusView->setStyleSheet(QStringLiteral("#recStatusView { background-color: rgb(28, 28, 28); }"));
  recTimeLabel = named(makeTextLabel(QLatin1String(meetingpresenters::kRecordZeroTime), recStatusView), "recTimeLabel");
  recTimeLabel->setStyleSheet(QStringLiteral("color: white;"));
  recStatusLabel =
      named(makeTextLabel(QLatin1String(meetingpresenters::kRecordZeroTime), recStatusView), "recStatusLabel");
  recStatusLabel->setStyleSheet(QStringLiteral("color: white;"));
  // Both labels occupy the same rectangle; the strip's view decides which of them is visible.
  recStatusLabel->hide();
  recPauseButton = named(new QPushButton(recStatusView), "recPauseButton");
  recPauseButton->setFlat(true);
  // Tab reaches pause and stop (a click leaves the keyboard where it is).
  recPauseButton->setFocusPolicy(Qt::TabFocus);
  recPauseButton->setStyleSheet(QStringLiteral("color: white; border: none;"));
  connect(recPauseButton, &QPushButton::clicked, this, [this] { recPauseButtonClicked(); });
  recStopButton = named(new QPushButton(QStringLiteral("■"), recStatusView), "recStopButton");
  recStopButton->setFlat(true);
  recStopButton->setFocusPolicy(Qt::TabFocus);
  recStopButton->setStyleSheet(QStringLiteral("color: rgb(207, 10, 10); border: none;"));
  recStopButton->setAccessibleName(QStringLiteral("停止录像"));
  setNamedImage(recStopButton, QStringLiteral("录像停止"));
  recStopButton->setIconSize(QSize(14, 14));
  if (!recStopButton->icon().isNull()) recStopButton->setText(QString());
  connect(recStopButton, &QPushButton::clicked, this, [this] { recStopButtonClicked(); });
  recStatusView->hide();
  layoutStrip();
  // Default steps on a fresh strip: the call brings the widgets and the timer in line with the
  // strip's initial view.
  apply({});
}

void RecStatusViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  layoutStrip();
}

void RecStatusViewController::layoutStrip() {
  // A resize can arrive before loadView() has made the widgets; this one pointer stands for all of
  // them.
  if (recStatusView == nullptr) return;
  const int w = width();
  const int h = height();
  recStatusView->setGeometry(0, 0, w, h);
  // At 155 x 24 the labels take x 8 to 103, the pause button starts at 105 and the stop button at
  // 129, each button 22 wide and 20 high. The qMax calls keep a very small view from giving
  // negative sizes.
  recTimeLabel->setGeometry(8, 2, qMax(0, w - 60), qMax(0, h - 4));
  recStatusLabel->setGeometry(8, 2, qMax(0, w - 60), qMax(0, h - 4));
  recPauseButton->setGeometry(qMax(0, w - 50), 2, 22, qMax(0, h - 4));
  recStopButton->setGeometry(qMax(0, w - 26), 2, 22, qMax(0, h - 4));
}

// ---- the meeting around the strip

MeetingViewController* RecStatusViewController::meetingView() const {
  return OrbViewController::registeredInstance<MeetingViewController>();
}

int32_t RecStatusViewController::meetingRecordType() const {
  MeetingViewController* view = meetingView();
  // No meeting view or no model reads as "no recording", so callers need no null case of their
  // own.
  if (view == nullptr || !view->meetingModel()) return meetingpresenters::kRecordTypeNone;
  return view->meetingModel()->meetingDetailData()->recordType();
}

void RecStatusViewController::refreshRecordButton(bool recording) {
  MeetingViewController* view = meetingView();
  if (view == nullptr || !view->meetingModel()) return;
  // Exactly one toolbar is told: the sharing one during sharing, else the tab bar. A sharing
  // meeting without its sharing controller updates neither.
  if (view->meetingModel()->meetingDetailData()->isSharing()) {
    if (view->meetingSharingViewController != nullptr)
      view->meetingSharingViewController->refreshRecordButtonStateWithIsRecording(recording);
  } else if (view->meetingTabbarViewController != nullptr) {
    view->meetingTabbarViewController->refreshRecordButtonStateWithIsRecording(recording);
  }
}

void RecStatusViewController::adoptMeeting() {
  MeetingViewController* view = meetingView();
  // The meeting window stays for the session: a meeting is the window and
  // its count of meetings opened and closed.
  const uint64_t generation = view != nullptr ? view->meetingGeneration : 0;
  // View and generation together identify the meeting. The same pair returns at once, so every
  // entry point can call this first; the same view going from generation 4 to 5 counts as a new
  // meeting.
  if (stateView_.data() == view && stateGeneration_ == generation) return;
  // A strip left by a meeting that is over starts the next one idle.
  const bool wasOwned = stateView_ != nullptr || strip_->recordIsWorking() || strip_->ticking() ||
                        strip_->recTimeCount() != 0;
  // Assigned only after wasOwned is worked out, which needs the old pointer. That pointer turns
  // null when its view is destroyed, hence the extra tests on the strip's own flags and count.
  stateView_ = view;
  stateGeneration_ = generation;
  if (!wasOwned) return;
  strip_ = std::make_unique<meetingpresenters::RecordStrip>();
  // Stopped by hand because apply() does not run here; the caller's own apply() starts the timer
  // again if the new state ticks.
  recTimer_.stop();
  refreshWidgets();
}

void RecStatusViewController::refreshWidgets() {
  const meetingpresenters::RecordStripView& shown = strip_->view();
  recTimeLabel->setText(recText(shown.timeText));
  recTimeLabel->setVisible(shown.timeShown);
  recStatusLabel->setText(recText(shown.statusText));
  recStatusLabel->setVisible(shown.statusShown);
  const QString image = recText(shown.pauseImage);
  setNamedImage(recPauseButton, image);
  recPauseButton->setIconSize(QSize(14, 14));
  // Text and icon exclude each other: the glyph shows only when the image gave no icon. The
  // accessible name is set in both cases.
  recPauseButton->setText(recPauseButton->icon().isNull() ? recstatus_local::recPauseGlyph(image) : QString());
  recPauseButton->setAccessibleName(image);
  recStatusView->setVisible(shown.stripShown);
}

void RecStatusViewController::apply(const meetingpresenters::RecordStripSteps& steps) {
  refreshWidgets();
  const meetingpresenters::RecordStripView& shown = strip_->view();
  // A hidden strip leaves the view it lay in; the meeting window puts it
  // back where it belongs when a recording shows again.
  if (!shown.stripShown) removeFromSuperview();

  // The timer follows the strip's state, so no step has to start or stop it. Both branches may run
  // repeatedly without effect.
  if (strip_->ticking()) {
    startRecTimer();
  } else {
    recTimer_.stop();
  }

  MeetingViewController* view = meetingView();
  // Holding the shared_ptr keeps the model alive through all the steps below. Without a model the
  // progress, pause, stop and list steps are dropped, while an alert is still kept in lastNotice_.
  const std::shared_ptr<orb::MeetingModel> model = view != nullptr ? view->meetingModel() : nullptr;
  if (steps.progress.has_value() && model) model->meetingDetailData()->setRecordCurrentProgress(*steps.progress);
  if (steps.recordButton.has_value()) refreshRecordButton(*steps.recordButton);
  if (steps.pauseRequest.has_value() && model) model->modifyRecordState(*steps.pauseRequest);
  if (steps.stopRequest && model) model->stopRecord();
  if (steps.startCheck) {
    // The check belongs to this meeting: a window gone by then (the meeting
    // over) leaves it undone.
    QPointer<MeetingViewController> checked(view);
    uitimer::after(meetingpresenters::kRecordStartCheckMs, this, [this, checked] {
      // The null test is needed besides the comparison: with the window destroyed and no new one
      // registered both sides are null and would compare equal.
      if (checked != nullptr && checked.data() == meetingView()) startCheck();
    });
  }
  if (!steps.alert.empty()) {
    lastNotice_ = recText(steps.alert);
    if (view != nullptr) view->showAlertView(lastNotice_);
  }
  if (steps.askRecordList && model) model->getRecordList();
}

// ---- the tick

void RecStatusViewController::startRecTimer() {
  // Each tick passes through apply() and comes back here; restarting a running timer would shift
  // the next tick every time.
  if (recTimer_.isActive()) return;
  // Remembers which window the count belongs to, for the test in recTimeUpdate().
  tickView_ = meetingView();
  recTimeLabel->show();
  recTimer_.startRepeating(meetingpresenters::kRecordTickMs, this, [this] { recTimeUpdate(); });
}

void RecStatusViewController::recTimeUpdate() {
  // The meeting the tick counted for is over: no more counting.
  if (tickView_ == nullptr || tickView_.data() != meetingView()) {
    // Only the timer stops; the strip keeps its state until adoptMeeting() replaces it.
    recTimer_.stop();
    return;
  }
  apply(strip_->tick());
}

void RecStatusViewController::startCheck() {
  const int32_t type = meetingRecordType();
  // Any other type means the recording has been taken up in the meantime, and the check ends
  // without a change.
  if (type != meetingpresenters::kRecordTypeNone) return;
  orb::OrbModel::saveLog("RecStatusViewController the platform has not taken up the recording");
  apply(strip_->startCheck(type));
}

// ---- the meeting window's calls

void RecStatusViewController::prepareToRec() {
  logCall("prepareToRec");
  // Adoption comes before the strip call here and in the handlers below; the other way round it
  // could throw away the state just set.
  adoptMeeting();
  apply(strip_->prepareToRec());
}

void RecStatusViewController::startRecordWithResult(bool success) {
  logCall("startRecordWithResult", recFlag(success));
  adoptMeeting();
  apply(strip_->startResult(success));
}

void RecStatusViewController::stopRecordWithResult(bool success) {
  logCall("stopRecordWithResult", recFlag(success));
  adoptMeeting();
  apply(strip_->stopResult(success));
}

void RecStatusViewController::pauseRecordWithResult(bool success) {
  logCall("pauseRecordWithResult", recFlag(success));
  adoptMeeting();
  // The present record type goes along with the result, so the strip can weigh what the meeting
  // itself reports.
  apply(strip_->pauseResult(success, meetingRecordType()));
}

void RecStatusViewController::continueRecordWithResult(bool success) {
  logCall("continueRecordWithResult", recFlag(success));
  adoptMeeting();
  apply(strip_->continueResult(success, meetingRecordType()));
}

void RecStatusViewController::startRecordFailedWithErrorId(int64_t errorId) {
  logCall("startRecordFailedWithErrorId", QString::number(errorId));
  adoptMeeting();
  apply(strip_->startFailed(errorId));
}

void RecStatusViewController::hideRecStatusView() {
  logCall("hideRecStatusView");
  adoptMeeting();
  apply(strip_->hide());
}

void RecStatusViewController::recordInfomationChange() {
  logCall("recordInfomationChange");
  adoptMeeting();
  apply(strip_->recordInformation(meetingRecordType(), orb::NDVersionUtil::versionIsOrb(),
                                  orb::OrbModel::getisEnableVideo()));
}

void RecStatusViewController::setRecordIsWorking(bool working) {
  adoptMeeting();
  // Sets the flag without a redraw; the widgets follow at the next apply().
  strip_->setRecordIsWorking(working);
  logCall("setRecordIsWorking", recFlag(working));
  // Taken out of the meeting's views and no recording left (the meeting
  // view closing): nothing counts on.
  if (!working && !isViewInSuperview()) apply(strip_->hide());
}

void RecStatusViewController::meetingOpened() { adoptMeeting(); }

bool RecStatusViewController::recordIsWorking() const {
  // The flag is the present meeting's only.
  if (stateView_ == nullptr || stateView_.data() != meetingView() ||
      stateGeneration_ != stateView_->meetingGeneration)
    return false;
  return strip_->recordIsWorking();
}

void RecStatusViewController::setRecTimeCount(int64_t count) {
  adoptMeeting();
  strip_->setRecTimeCount(count);
  // Only the time text is refreshed: neither the labels' visibility nor the timer changes here.
  recTimeLabel->setText(recText(strip_->view().timeText));
  logCall("setRecTimeCount", QString::number(count));
}

int64_t RecStatusViewController::recTimeCount() const { return strip_->recTimeCount(); }

bool RecStatusViewController::isPaused() const { return strip_->recordIsPause(); }

QString RecStatusViewController::pauseButtonImageName() const {
  return recPauseButton->property("imageName").toString();
}

// ---- the buttons

void RecStatusViewController::recPauseButtonClicked() {
  orb::OrbModel::saveLog("RecStatusViewController recPauseButtonClicked");
  adoptMeeting();
  // The click does not touch the model directly; a request reaches it only if the strip returns
  // one in its steps.
  apply(strip_->pauseClicked());
}

void RecStatusViewController::recStopButtonClicked() {
  orb::OrbModel::saveLog("RecStatusViewController recStopButtonClicked");
  adoptMeeting();
  apply(strip_->stopClicked());
}

QString RecStatusViewController::statusText() const {
  // Follows the strip's flag rather than the label's visibility, which is also false while a
  // parent is hidden.
  return strip_->view().statusShown ? recStatusLabel->text() : recTimeLabel->text();
}

}  // namespace orbui
