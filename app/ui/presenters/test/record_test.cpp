// The recording strip's states and the elapsed time's text.
#include <gtest/gtest.h>

#include <string>

#include "meetingpresenters/recordpresenter.h"

namespace meetingpresenters {
namespace record_test_local {

struct RecordTimeCase {
  int64_t seconds;
  const char* text;
};

TEST(RecordPresenterTest, TheTimeCountsInHoursMinutesAndSecondsPastADay) {
  // Hours do not wrap at a day and may grow to three digits: 90000 is 25 hours and 360000 is 100.
  // A negative count shows as zero. The 3725 splits into 3600 + 120 + 5.
  const RecordTimeCase cases[] = {
      {0, "00:00:00"},    {1, "00:00:01"},     {59, "00:00:59"},    {60, "00:01:00"},      {3599, "00:59:59"},
      {3725, "01:02:05"}, {86399, "23:59:59"}, {90000, "25:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"},
  };
  for (const RecordTimeCase& c : cases) EXPECT_EQ(recordTimeText(c.seconds), c.text) << c.seconds;
}

// A strip that records: the start asked and taken.
RecordStrip RecordingStrip() {
  // The strip comes back in kRecording, ticking and with a count of 0, so the tests that use it
  // can count their own ticks from there.
  RecordStrip strip;
  strip.prepareToRec();
  strip.startResult(true);
  return strip;
}

TEST(RecordPresenterTest, TicksCountTheTimeAndTheMeetingsProgress) {
  RecordStrip strip = RecordingStrip();
  RecordStripSteps last;
  // The strip has no clock of its own: one call is one second. The last step is kept because its
  // progress must equal the whole count.
  for (int i = 0; i < 3725; ++i) last = strip.tick();
  EXPECT_EQ(strip.view().timeText, "01:02:05");
  EXPECT_EQ(last.progress, 3725);
  // Goes on from the same strip, so 90000 ticks in all have been counted.
  for (int i = 3725; i < 90000; ++i) strip.tick();
  EXPECT_EQ(strip.view().timeText, "25:00:00");
  EXPECT_EQ(strip.recTimeCount(), 90000);
}

TEST(RecordPresenterTest, StartingShowsTheStatusThenTheTime) {
  RecordStrip strip;
  EXPECT_EQ(strip.state(), RecordStripState::kIdle);
  strip.prepareToRec();
  EXPECT_EQ(strip.state(), RecordStripState::kStarting);
  // Status and time take turns: the status shows while the start is pending, and the time replaces
  // it once the start has succeeded.
  EXPECT_TRUE(strip.view().statusShown);
  EXPECT_FALSE(strip.view().timeShown);
  EXPECT_EQ(strip.view().statusText, kRecordStartingText);
  const RecordStripSteps steps = strip.startResult(true);
  EXPECT_EQ(strip.state(), RecordStripState::kRecording);
  // Asks the caller to come back later with startCheck and the record type reported by then; the
  // next test plays that part.
  EXPECT_TRUE(steps.startCheck);
  EXPECT_EQ(steps.recordButton, true);
  EXPECT_TRUE(strip.ticking());
  EXPECT_TRUE(strip.view().timeShown);
  EXPECT_FALSE(strip.view().statusShown);
  EXPECT_EQ(strip.view().pauseImage, kRecordPauseText);
  EXPECT_EQ(strip.view().timeText, kRecordZeroTime);
}

TEST(RecordPresenterTest, AStartNotTakenUpWithinASecondIsUndoneAndTheListAsked) {
  RecordStrip strip = RecordingStrip();
  // Brings the count to 1, so the return to 0 after the undone start can be seen.
  strip.tick();
  // The platform reported the recording in time: nothing changes.
  RecordStripSteps steps = strip.startCheck(kRecordTypeRunning);
  EXPECT_TRUE(steps.alert.empty());
  EXPECT_EQ(strip.state(), RecordStripState::kRecording);
  // Still none: undone, announced, and the recordings asked for.
  steps = strip.startCheck(kRecordTypeNone);
  EXPECT_EQ(strip.state(), RecordStripState::kIdle);
  EXPECT_FALSE(strip.recordIsWorking());
  EXPECT_FALSE(strip.ticking());
  EXPECT_EQ(strip.recTimeCount(), 0);
  EXPECT_EQ(steps.alert, kRecordUnavailableText);
  EXPECT_EQ(steps.recordButton, false);
  EXPECT_TRUE(steps.askRecordList);
  // The list finds it running: the strip is back and counts.
  strip.recordInformation(kRecordTypeRunning, false, false);
  EXPECT_EQ(strip.state(), RecordStripState::kRecording);
  EXPECT_TRUE(strip.ticking());
}

struct RecordStartFailureCase {
  bool result;  // the start's result (false), or a failure code after it
  int64_t code;
  std::string alert;
};

TEST(RecordPresenterTest, FailedStartsEndIdleWithTheirAlerts) {
  // A start that simply returns false ends without an alert. Of the failure codes only 24102 has
  // its own text; the other two share one.
  const RecordStartFailureCase cases[] = {
      {false, 0, ""},
      {true, 24102, kRecordNoResourceText},
      {true, 24104, kRecordUnavailableText},
      {true, 20001, kRecordUnavailableText},
  };
  for (const RecordStartFailureCase& c : cases) {
    RecordStrip strip;
    strip.prepareToRec();
    // Here startFailed comes straight after prepareToRec, so a failure code has to end the strip
    // from kStarting.
    const RecordStripSteps steps = c.result ? strip.startFailed(c.code) : strip.startResult(false);
    EXPECT_EQ(strip.state(), RecordStripState::kIdle) << c.code;
    EXPECT_FALSE(strip.recordIsWorking()) << c.code;
    EXPECT_FALSE(strip.ticking()) << c.code;
    EXPECT_EQ(steps.alert, c.alert) << c.code;
    EXPECT_EQ(strip.view().timeText, kRecordZeroTime) << c.code;
  }
}

TEST(RecordPresenterTest, PausingStopsTheCountAndTheRunningReportCountsOn) {
  RecordStrip strip = RecordingStrip();
  for (int i = 0; i < 7; ++i) strip.tick();
  RecordStripSteps steps = strip.pauseClicked();
  // The request's value is the state wanted: true asks to pause, false to resume.
  EXPECT_EQ(steps.pauseRequest, true);
  strip.pauseResult(true, kRecordTypeRunning);
  EXPECT_EQ(strip.state(), RecordStripState::kPaused);
  EXPECT_FALSE(strip.ticking());
  EXPECT_EQ(strip.view().statusText, kRecordPauseText);
  EXPECT_EQ(strip.view().pauseImage, kRecordResumeText);
  EXPECT_FALSE(strip.view().timeShown);
  // A stray tick while paused must not count, so the total stays at 7.
  strip.tick();
  EXPECT_EQ(strip.recTimeCount(), 7);
  // The paused report keeps the count on the hidden time.
  strip.recordInformation(kRecordTypePaused, false, false);
  EXPECT_EQ(strip.view().timeText, "00:00:07");
  EXPECT_FALSE(strip.view().timeShown);
  // A resume result shows the time, without counting.
  steps = strip.pauseClicked();
  EXPECT_EQ(steps.pauseRequest, false);
  // The result of a resume changes only what is shown. Counting waits for the running report, so
  // no seconds are added before the recording really continues.
  strip.continueResult(true, kRecordTypePaused);
  EXPECT_TRUE(strip.view().timeShown);
  EXPECT_FALSE(strip.view().statusShown);
  EXPECT_FALSE(strip.ticking());
  // The running report counts on from 7.
  strip.recordInformation(kRecordTypeRunning, false, false);
  EXPECT_TRUE(strip.ticking());
  strip.tick();
  EXPECT_EQ(strip.view().timeText, "00:00:08");
}

TEST(RecordPresenterTest, TwoQuickPauseClicksAskPauseThenResume) {
  RecordStrip strip = RecordingStrip();
  // The click itself flips the pause flag, before any answer arrives. That is why a second quick
  // click asks for the opposite instead of repeating the first.
  EXPECT_EQ(strip.pauseClicked().pauseRequest, true);
  EXPECT_TRUE(strip.recordIsPause());
  EXPECT_EQ(strip.pauseClicked().pauseRequest, false);
  EXPECT_FALSE(strip.recordIsPause());
}

struct RecordFailedAnswerCase {
  bool pause;  // pause's result, else resume's
  int32_t recordType;
  bool pausedAfter;
  const char* image;
};

TEST(RecordPresenterTest, FailedPauseOrResumeFollowsTheReportedState) {
  // The flag and the image part ways after a failure. The flag returns to what it was before the
  // request: false after a failed pause, true after a failed resume. The image follows the
  // reported type alone, so a failed pause reported as paused shows the resume image with the flag
  // at false.
  const RecordFailedAnswerCase cases[] = {
      {true, kRecordTypeRunning, false, kRecordPauseText},
      {true, kRecordTypePaused, false, kRecordResumeText},
      {false, kRecordTypeRunning, true, kRecordPauseText},
      {false, kRecordTypePaused, true, kRecordResumeText},
  };
  for (const RecordFailedAnswerCase& c : cases) {
    RecordStrip strip = RecordingStrip();
    // One click sets the pause flag, so the failed pause has something to take back. The resume
    // cases reuse this state and expect the flag to stay set.
    strip.pauseClicked();
    if (c.pause) {
      strip.pauseResult(false, c.recordType);
    } else {
      strip.continueResult(false, c.recordType);
    }
    EXPECT_EQ(strip.recordIsPause(), c.pausedAfter) << c.pause << " " << c.recordType;
    EXPECT_EQ(strip.view().pauseImage, c.image) << c.pause << " " << c.recordType;
  }
}

TEST(RecordPresenterTest, StoppingAsksThenEndsIdleWithTheFileNotice) {
  RecordStrip strip = RecordingStrip();
  strip.tick();
  EXPECT_TRUE(strip.stopClicked().stopRequest);
  // A failed stop leaves the recording as it was and says nothing; only the successful one resets
  // the count and announces the file.
  RecordStripSteps steps = strip.stopResult(false);
  EXPECT_EQ(strip.state(), RecordStripState::kRecording);
  EXPECT_TRUE(steps.alert.empty());
  steps = strip.stopResult(true);
  EXPECT_EQ(strip.state(), RecordStripState::kIdle);
  EXPECT_EQ(steps.alert, kRecordFileMadeText);
  EXPECT_EQ(steps.recordButton, false);
  EXPECT_EQ(strip.recTimeCount(), 0);
  EXPECT_EQ(strip.view().timeText, kRecordZeroTime);
  EXPECT_FALSE(strip.ticking());
}

struct RecordNoneReportCase {
  bool orbEdition;
  bool videoEnabled;
  bool hidden;
};

TEST(RecordPresenterTest, ANoneReportHidesOnlyInTheEditionForAUserWithVideo) {
  // The strip hides only when both flags are set. In the other three rows it stays visible and
  // goes on ticking, although recordIsWorking is false in all four.
  const RecordNoneReportCase cases[] = {
      {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
  for (const RecordNoneReportCase& c : cases) {
    RecordStrip strip = RecordingStrip();
    strip.tick();
    const RecordStripSteps steps = strip.recordInformation(kRecordTypeNone, c.orbEdition, c.videoEnabled);
    EXPECT_FALSE(strip.recordIsWorking());
    EXPECT_EQ(!strip.view().stripShown, c.hidden) << c.orbEdition << c.videoEnabled;
    EXPECT_EQ(strip.ticking(), !c.hidden) << c.orbEdition << c.videoEnabled;
    EXPECT_EQ(steps.alert, c.hidden ? kRecordFileMadeText : "");
    // Hiding resets the meeting's progress to 0. Otherwise progress has no value, which tells the
    // caller to leave it alone and is not the same as 0.
    EXPECT_EQ(steps.progress, c.hidden ? std::optional<int64_t>(0) : std::nullopt);
  }
}

TEST(RecordPresenterTest, AnUnknownReportChangesNothingAndHidingStopsTheCount) {
  RecordStrip strip = RecordingStrip();
  const RecordStripView before = strip.view();
  // Both flags are true, the pair that lets a kRecordTypeNone report hide the strip, so the
  // unchanged view shows that the unknown type itself is passed over.
  strip.recordInformation(7, true, true);
  EXPECT_EQ(strip.view(), before);
  EXPECT_TRUE(strip.recordIsWorking());
  // Hiding ends the recording state outright, with no stopClicked or stopResult before it.
  strip.hide();
  EXPECT_EQ(strip.state(), RecordStripState::kIdle);
  EXPECT_FALSE(strip.ticking());
  EXPECT_FALSE(strip.recordIsWorking());
}

}  // namespace record_test_local
}  // namespace meetingpresenters
