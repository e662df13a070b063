#pragma once
// The small-video list of the speaker layout: how many rows it has and which
// stream each row shows, the table's height and the column's frame, whether a
// click on a row is taken, and the row's caption, microphone mark, picture
// and video fit. Plain values in, plain values out.

#include <cstdint>

#include "meetingpresenters/videofit.h"

namespace meetingpresenters {

// ---- sizes
inline constexpr int kVideoListRowHeight = 104;  // a row
inline constexpr int kVideoListRowPitch = 108;   // a row and the gap under it
inline constexpr int kVideoListMaxRows = 5;
inline constexpr int kVideoListMaxTableHeight = 540;  // five rows
inline constexpr int kVideoListWidth = 186;
inline constexpr int kVideoListExtraHeight = 56;  // the page areas above and below the table
// A click on a row turns into a switch this long after it, unless cancelled.
inline constexpr int kVideoListClickDelayMs = 400;

// The meeting's state as the list reads it.
struct VideoListState {
  bool vmpPublish = false;  // the conference publishes a composite picture
  bool vmpModeNone = true;  // ... in mode none
  bool forced = false;      // forced broadcast
  bool sharing = false;     // the local user shares
  bool audience = false;    // the local user is in the audience
  bool assistantPlaying = false;
  int64_t forcedCount = 0;  // F: entries of the forced-broadcast list
  int64_t playedCount = 0;  // P: played streams
  int64_t memberCount = 0;  // M: meeting members
  int32_t page = 0;         // zero-based page of the list
  bool localOnBigVideo = false;

  // Composite on: a composite picture published with a mode.
  bool compositeOn() const { return vmpPublish && !vmpModeNone; }
};

// The number of rows (0 to 5, 6 in one forced case while sharing).
int64_t videoListRowCount(const VideoListState& s);

// Where a row's stream comes from.
enum class VideoListSource {
  kNone,    // no stream
  kLocal,   // the local stream
  kPage,    // entry `index` of the page's display list
  kForced,  // entry `index` of the forced-broadcast list
};
struct VideoListRowStream {
  VideoListSource source = VideoListSource::kNone;
  int64_t index = 0;
  // A forced entry that is the local terminal's counts as the local stream
  // (the forced lines outside the composite); in the composite lines an
  // entry is always another stream.
  bool localByIds = false;
  bool operator==(const VideoListRowStream& o) const {
    return source == o.source && index == o.index && localByIds == o.localByIds;
  }
};
// The stream of row `row`; `confVmpIndex` is the composite picture's index in
// the page's display list (used while sharing with the composite on).
VideoListRowStream videoListRowStream(const VideoListState& s, int64_t row, int64_t confVmpIndex);

// The table's height T (the view is T + 56 high).
int videoListTableHeight(const VideoListState& s);

// The column's frame, in the parent's coordinates (origin top left, y down).
struct VideoListFrame {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const VideoListFrame& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};
enum class VideoListPlace { kWindow, kSharing, kFullScreen };
// `old` is the view's frame before; `parentWidth` x `parentHeight` the
// parent's size; `screenHeight` the main screen's height. In the window the
// column stands at the parent's right edge, 27 above the middle of the
// parent's height; while sharing its top edge stays; in full screen its x
// stays and its distance from the bottom stays when it is the default one
// ((screen height - view height) / 2 + 50), else the top edge stays.
VideoListFrame videoListColumnFrame(VideoListPlace place, int tableHeight, const VideoListFrame& old, int parentWidth,
                                    int parentHeight, int screenHeight);

// Whether a click on a row is taken (then it switches the row to the big
// video kVideoListClickDelayMs later).
struct VideoListClick {
  bool overDisabledPageButton = false;
  bool overStyleChooser = false;
  bool talkKeyHeld = false;
  bool viewMt = false;
  bool compositeOn = false;
  bool sharing = false;
  int32_t page = 0;
  int64_t row = 0;
};
bool videoListClickTaken(const VideoListClick& c);

// ---- the row
// The caption's microphone mark: micMark (videofit.h).

// The local stream's microphone: localMicState (videofit.h).
using VideoListMic = TileMicState;
VideoListMic videoListLocalMic(int inputDevices, bool meetingMuted, bool streamHeard);

// The caption's widths for a name `textWidth` wide.
struct VideoListCaption {
  int markWidth = 0;
  int barWidth = 0;
  bool operator==(const VideoListCaption& o) const { return markWidth == o.markWidth && barWidth == o.barWidth; }
};
VideoListCaption videoListCaption(int textWidth, bool assistant);

// The picture in place of video.
enum class VideoListPicture { kNone, kShare, kPhone, kAudio, kStaticPicture };
// Of a remote stream, from the list's flags (assistant first, then phone,
// then audio; none without audio and phone).
VideoListPicture videoListRemotePicture(bool audio, bool phone, bool assistant);
// Of the local stream.
VideoListPicture videoListLocalPicture(bool cameraOff, bool is64BitRate);

// What the list asks a remote row to show (first match wins): a phone
// participant, a 64 kbit/s meeting, a stream with video (the loading
// overlay while its video has no frame) or with neither video nor audio,
// else audio only.
struct VideoListRemoteFacts {
  bool phone = false;
  bool is64BitRate = false;
  bool hasVideo = false;
  bool hasAudio = false;
  bool hasFrame = false;
};
struct VideoListRemoteShow {
  bool audio = false;
  bool phone = false;
  bool loading = false;
  bool operator==(const VideoListRemoteShow& o) const {
    return audio == o.audio && phone == o.phone && loading == o.loading;
  }
};
VideoListRemoteShow videoListRemoteShow(const VideoListRemoteFacts& f);

// The video's size for the fit: shownVideoSize (videofit.h).
struct VideoListSize {
  double width = 0;
  double height = 0;
  bool operator==(const VideoListSize& o) const { return width == o.width && height == o.height; }
};
VideoListSize videoListVideoSize(bool assistant, const VideoListSize& videoSize, const VideoListSize& streamSize);
// The video view fitted into a holder of `holder`, ratio kept, centred.
VideoListFrame videoListFit(const VideoListSize& video, int holderWidth, int holderHeight);

}  // namespace meetingpresenters
