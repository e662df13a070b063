#pragma once
// The recording strip over the meeting's video: its four states (idle,
// starting, recording, paused), what each report of the meeting model and
// each click does to it, and the elapsed time's text. Plain values: the
// strip widget applies the view and the steps; texts are UTF-8.
//
//   meetingpresenters::RecordStrip strip;
//   strip.prepareToRec();                       // "录像开启中..."
//   RecordStripSteps s = strip.startResult(true);  // the tick and a 1 s check

#include <cstdint>
#include <optional>
#include <string>

namespace meetingpresenters {

// "HH:mm:ss" of a duration in seconds, the hours counting on past 24
// (90,000 -> "25:00:00"); a negative duration reads 0.
std::string recordTimeText(int64_t seconds);

// The meeting's recording state (recordType): none, running, paused.
inline constexpr int32_t kRecordTypeNone = 0;
inline constexpr int32_t kRecordTypeRunning = 1;
inline constexpr int32_t kRecordTypePaused = 2;
// The start error that means every recorder is taken.
inline constexpr int64_t kRecordErrorNoResource = 24102;
// The check after a successful start.
inline constexpr int kRecordStartCheckMs = 1000;
inline constexpr int kRecordTickMs = 1000;

inline constexpr char kRecordStartingText[] = "录像开启中...";
inline constexpr char kRecordPauseText[] = "录像暂停";
inline constexpr char kRecordResumeText[] = "录像继续";
inline constexpr char kRecordZeroTime[] = "00:00:00";
inline constexpr char kRecordUnavailableText[] = "录像功能暂不可用，请稍后再试";
inline constexpr char kRecordNoResourceText[] = "录像资源已全部使用，请联系企业管理员";
inline constexpr char kRecordFileMadeText[] = "录像文件已生成，请联系企业管理员获取";

enum class RecordStripState { kIdle, kStarting, kRecording, kPaused };

// What the strip's widgets show.
struct RecordStripView {
  bool stripShown = false;   // the strip's body
  bool timeShown = false;    // the time label
  bool statusShown = false;  // the status label
  std::string statusText;
  std::string timeText = kRecordZeroTime;
  std::string pauseImage = kRecordPauseText;  // the pause button's image
  bool operator==(const RecordStripView&) const = default;
};

// What the strip does besides its own widgets.
struct RecordStripSteps {
  std::optional<bool> recordButton;  // the (sharing) toolbar's record button: recording or not
  std::string alert;                 // a message for the meeting window ("" none)
  bool startCheck = false;           // run startCheck() a second from now
  bool askRecordList = false;        // ask the platform for the meeting's recordings
  std::optional<bool> pauseRequest;  // ask the model to pause (true) or resume (false)
  bool stopRequest = false;          // ask the model to stop
  std::optional<int64_t> progress;   // write the meeting's recorded seconds
};

class RecordStrip {
 public:
  // A start was asked: "录像开启中...".
  RecordStripSteps prepareToRec();
  // The start's result: running (the tick, a check a second later) or gone.
  RecordStripSteps startResult(bool success);
  // The check a second after a start: a recording the platform has not taken
  // up (recordType still 0) is undone and the recordings asked for, so a
  // confirmation that comes late brings the strip back.
  RecordStripSteps startCheck(int32_t recordType);
  RecordStripSteps startFailed(int64_t errorId);
  // The pause button: the flag flips at once and the request goes out.
  RecordStripSteps pauseClicked();
  RecordStripSteps pauseResult(bool success, int32_t recordType);
  RecordStripSteps continueResult(bool success, int32_t recordType);
  RecordStripSteps stopClicked();
  RecordStripSteps stopResult(bool success);
  // The platform's state. A state of 0 hides the strip only in the edition
  // and for the user given (orbEdition && videoEnabled); else only the
  // working flag goes.
  RecordStripSteps recordInformation(int32_t recordType, bool orbEdition, bool videoEnabled);
  // The chair's rights gone: hidden, not counting.
  RecordStripSteps hide();
  // One second of the tick: the count and the meeting's progress.
  RecordStripSteps tick();

  // ---- the members the meeting window reads and writes
  bool recordIsWorking() const { return working_; }
  void setRecordIsWorking(bool working) { working_ = working; }
  bool recordIsPause() const { return paused_; }
  int64_t recTimeCount() const { return count_; }
  void setRecTimeCount(int64_t count);
  bool ticking() const { return ticking_; }

  const RecordStripView& view() const { return view_; }
  // The table's state: idle (hidden), starting, recording, paused.
  RecordStripState state() const;

 private:
  void startTick();
  void stopTick() { ticking_ = false; }
  void resetTime();

  RecordStripView view_;
  bool working_ = false;
  bool paused_ = false;
  bool ticking_ = false;
  int64_t count_ = 0;
};

}  // namespace meetingpresenters
