/*
 * Drives the recording strip: each event, such as a click, a platform answer or a timer tick,
 * changes the strip's fields and view_, and may return steps for the caller to carry out. A start
 * runs from prepareToRec through startResult to startCheck, which can undo it. Pause and stop
 * clicks return requests, and the matching result methods settle the view. recordInformation
 * brings the strip in line with the record type the platform reports, whatever came before. count_
 * holds the recorded seconds and is the source of the time text while the strip ticks.
 */
#include "meetingpresenters/recordpresenter.h"

#include <cstdio>

namespace meetingpresenters {

// Negative counts read as zero. Hours do not wrap at a day or at two digits: 3661 gives 01:01:01
// and 360000 gives 100:00:00. Even the largest int64_t fits the buffer.
std::string recordTimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

// The order of the tests matters: a hidden strip is idle whatever the flags hold, and paused_
// counts only once working_ is set.
RecordStripState RecordStrip::state() const {
  if (!view_.stripShown) return RecordStripState::kIdle;
  if (!working_) return RecordStripState::kStarting;
  return paused_ ? RecordStripState::kPaused : RecordStripState::kRecording;
}

// While the time is hidden only the count is stored; recordInformation writes the text from it
// later.
void RecordStrip::setRecTimeCount(int64_t count) {
  count_ = count;
  if (view_.timeShown) view_.timeText = recordTimeText(count_);
}

void RecordStrip::startTick() {
  ticking_ = true;
  view_.timeShown = true;
}

void RecordStrip::resetTime() {
  count_ = 0;
  view_.timeText = kRecordZeroTime;
}

RecordStripSteps RecordStrip::prepareToRec() {
  view_.stripShown = true;
  view_.timeShown = false;
  view_.statusShown = true;
  view_.statusText = kRecordStartingText;
  return {};
}

RecordStripSteps RecordStrip::startResult(bool success) {
  RecordStripSteps steps;
  if (!success) {
    view_.stripShown = false;
    steps.recordButton = false;
    return steps;
  }
  view_.stripShown = true;
  view_.timeShown = true;
  view_.statusShown = false;
  view_.pauseImage = kRecordPauseText;
  view_.timeText = kRecordZeroTime;
  steps.recordButton = true;
  count_ = 0;
  // A strip that already ticks is not started again; the count was set to zero just above in
  // either case.
  if (!ticking_) startTick();
  working_ = true;
  steps.startCheck = true;
  return steps;
}

// Only kRecordTypeNone acts, and it takes back what a successful startResult set up.
RecordStripSteps RecordStrip::startCheck(int32_t recordType) {
  RecordStripSteps steps;
  if (recordType != kRecordTypeNone) return steps;
  view_.stripShown = false;
  view_.timeText = kRecordZeroTime;
  working_ = false;
  count_ = 0;
  stopTick();
  steps.recordButton = false;
  steps.alert = kRecordUnavailableText;
  // The platform may take the recording up after the check: its list says
  // so, and a recording found brings the strip back.
  steps.askRecordList = true;
  return steps;
}

RecordStripSteps RecordStrip::startFailed(int64_t errorId) {
  RecordStripSteps steps;
  view_.stripShown = false;
  view_.timeText = kRecordZeroTime;
  working_ = false;
  count_ = 0;
  stopTick();
  steps.alert = errorId == kRecordErrorNoResource ? kRecordNoResourceText : kRecordUnavailableText;
  return steps;
}

RecordStripSteps RecordStrip::pauseClicked() {
  RecordStripSteps steps;
  // Flipped before the platform answers, so the request carries the wanted state: true to pause,
  // false to continue. A failed pauseResult or continueResult puts the flag back.
  paused_ = !paused_;
  steps.pauseRequest = paused_;
  return steps;
}

RecordStripSteps RecordStrip::pauseResult(bool success, int32_t recordType) {
  if (success) {
    paused_ = true;
    view_.pauseImage = kRecordResumeText;
    view_.timeShown = false;
    view_.statusShown = true;
    view_.statusText = kRecordPauseText;
    stopTick();
    return {};
  }
  paused_ = false;
  // After a failure the image follows the type the platform reports, not the flag.
  view_.pauseImage = recordType == kRecordTypePaused ? kRecordResumeText : kRecordPauseText;
  return {};
}

RecordStripSteps RecordStrip::continueResult(bool success, int32_t recordType) {
  if (success) {
    paused_ = false;
    view_.timeShown = true;
    view_.statusShown = false;
    // Neither the tick nor the pause image is touched here; recordInformation with
    // kRecordTypeRunning sets both.
    return {};
  }
  paused_ = true;
  view_.pauseImage = recordType == kRecordTypeRunning ? kRecordPauseText : kRecordResumeText;
  return {};
}

RecordStripSteps RecordStrip::stopClicked() {
  RecordStripSteps steps;
  steps.stopRequest = true;
  return steps;
}

RecordStripSteps RecordStrip::stopResult(bool success) {
  RecordStripSteps steps;
  // A failed stop leaves the strip and its count as they were.
  if (!success) return steps;
  view_.stripShown = false;
  view_.timeText = kRecordZeroTime;
  working_ = false;
  steps.recordButton = false;
  count_ = 0;
  steps.alert = kRecordFileMadeText;
  stopTick();
  return steps;
}

RecordStripSteps RecordStrip::recordInformation(int32_t recordType, bool orbEdition, bool videoEnabled) {
  RecordStripSteps steps;
  switch (recordType) {
    case kRecordTypePaused:
      paused_ = true;
      working_ = true;
      view_.stripShown = true;
      view_.pauseImage = kRecordResumeText;
      view_.statusShown = true;
      view_.statusText = kRecordPauseText;
      // Written although the time is hidden, so the right text is there when continueResult shows
      // it.
      view_.timeText = recordTimeText(count_);
      view_.timeShown = false;
      stopTick();
      break;
    case kRecordTypeRunning:
      working_ = true;
      paused_ = false;
      view_.stripShown = true;
      view_.pauseImage = kRecordPauseText;
      view_.statusShown = false;
      if (!ticking_) startTick();
      // The time shows again with the count it carries on from.
      view_.timeShown = true;
      view_.timeText = recordTimeText(count_);
      break;
    case kRecordTypeNone:
      working_ = false;
      // Unless both flags hold, only working_ drops; the strip, count and tick stay.
      if (orbEdition && videoEnabled) {
        view_.stripShown = false;
        stopTick();
        steps.recordButton = false;
        resetTime();
        steps.progress = 0;
        steps.alert = kRecordFileMadeText;
      }
      break;
    default:
      break;
  }
  return steps;
}

// Unlike stopResult this keeps count_, so a running recording reported later carries on from it.
RecordStripSteps RecordStrip::hide() {
  view_.stripShown = false;
  working_ = false;
  stopTick();
  return {};
}

RecordStripSteps RecordStrip::tick() {
  RecordStripSteps steps;
  if (!ticking_) return steps;
  ++count_;
  steps.progress = count_;
  view_.timeText = recordTimeText(count_);
  return steps;
}

}  // namespace meetingpresenters
