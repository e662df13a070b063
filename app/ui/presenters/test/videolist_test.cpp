/*
 * Checks the functions that decide what the video list shows: how many rows it has, which stream a
 * row plays, where the column stands, which clicks count and what is drawn in a row. Small
 * builders make the meeting states for the composite picture, forced broadcast, share and played
 * streams. The row-count and stream tables both use these builders, so a changed value in one of
 * them can move the expectations of both. Table cases carry a name that becomes part of the test's
 * name, so it must be unique within its suite and made of letters, digits or underscores.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "meetingpresenters/videolistpresenter.h"

namespace videolist_test_local {

using meetingpresenters::VideoListFrame;
using meetingpresenters::VideoListPlace;
using meetingpresenters::VideoListRowStream;
using meetingpresenters::VideoListSource;
using meetingpresenters::VideoListState;

// ---- the meeting's states of the tables
VideoListState Composite(bool sharing, bool audience, bool assistant, bool forced = false) {
  VideoListState s;
  s.vmpPublish = true;
  // A published picture with vmpModeNone false is what makes a state composite here; Forced can
  // set vmpPublish too but leaves vmpModeNone true.
  s.vmpModeNone = false;
  s.sharing = sharing;
  s.audience = audience;
  s.assistantPlaying = assistant;
  s.forced = forced;
  // Three entries, so that forced entries 0 and 1, which the stream table expects from composite
  // states, exist.
  s.forcedCount = forced ? 3 : 0;
  // These two counts must not show in the composite results: the rows there number 0 to 2 and come
  // from the sharing, audience and assistant flags.
  s.playedCount = 4;
  s.memberCount = 9;
  return s;
}
VideoListState Forced(int64_t f, bool sharing, bool vmpPublish = false, bool audience = false, bool assistant = false) {
  VideoListState s;
  s.forced = true;
  s.forcedCount = f;
  s.sharing = sharing;
  s.vmpPublish = vmpPublish;
  s.vmpModeNone = true;
  s.audience = audience;
  s.assistantPlaying = assistant;
  // Both counts are above the five-row limit, so a result that used them in place of f would
  // differ, for example five rows where Forced(1, false) expects none.
  s.playedCount = 8;
  s.memberCount = 9;
  return s;
}
VideoListState Sharing(int64_t m) {
  VideoListState s;
  s.sharing = true;
  // In a share the rows follow the members, so m goes here while the played count stays at 8.
  s.memberCount = m;
  s.playedCount = 8;
  return s;
}
VideoListState Played(int64_t p, int32_t page = 0) {
  VideoListState s;
  s.playedCount = p;
  // One more member than played streams keeps the two apart: Played(3) expects 3 rows, not 4.
  s.memberCount = p + 1;
  s.page = page;
  return s;
}

struct VideoListPresenterCountCase {
  const char* name;
  VideoListState state;
  // Rows and height are separate expectations, because the height is not simply rows times 108. A
  // composite picture alone has 0 rows and a height of 108, and an empty forced broadcast with
  // audience and assistant has 0 rows and 216.
  int64_t rows;
  int height;
};

class VideoListPresenterCount : public ::testing::TestWithParam<VideoListPresenterCountCase> {};

TEST_P(VideoListPresenterCount, RowsAndTableHeight) {
  const VideoListPresenterCountCase& c = GetParam();
  EXPECT_EQ(meetingpresenters::videoListRowCount(c.state), c.rows);
  EXPECT_EQ(meetingpresenters::videoListTableHeight(c.state), c.height);
}

// Outside a share, forced broadcast gives one row less than its entries, between 0 and 5: none
// stays at 0, three give 2, seven give 5. In a share all entries count, so five give 5, and six
// are cut to 5. With vmpPublish set as well, exactly six entries give 6 rows while the height
// stays at 540, and seven give 5 again. Members and played streams stop at five rows.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoListPresenterCount,
    ::testing::Values(
        // The composite picture.
        VideoListPresenterCountCase{"compositeSharing", Composite(true, false, false), 1, 108},
        VideoListPresenterCountCase{"compositeAudienceAssistant", Composite(false, true, true), 2, 216},
        VideoListPresenterCountCase{"compositeAudience", Composite(false, true, false), 1, 108},
        VideoListPresenterCountCase{"compositeAssistant", Composite(false, false, true), 1, 108},
        VideoListPresenterCountCase{"compositeAlone", Composite(false, false, false), 0, 108},
        // Forced broadcast outside a share: the first forced entry is on the
        // big video.
        VideoListPresenterCountCase{"forcedNone", Forced(0, false), 0, 0},
        VideoListPresenterCountCase{"forcedNoneAudience", Forced(0, false, false, true), 0, 108},
        VideoListPresenterCountCase{"forcedNoneAudienceAssistant", Forced(0, false, false, true, true), 0, 216},
        VideoListPresenterCountCase{"forcedOne", Forced(1, false), 0, 0},
        VideoListPresenterCountCase{"forcedThree", Forced(3, false), 2, 216},
        VideoListPresenterCountCase{"forcedSix", Forced(6, false), 5, 540},
        VideoListPresenterCountCase{"forcedSeven", Forced(7, false), 5, 540},
        // Forced broadcast while sharing.
        VideoListPresenterCountCase{"forcedSharingNone", Forced(0, true), 0, 0},
        VideoListPresenterCountCase{"forcedSharingFive", Forced(5, true), 5, 540},
        VideoListPresenterCountCase{"forcedSharingSix", Forced(6, true), 5, 540},
        VideoListPresenterCountCase{"forcedSharingSixModeNone", Forced(6, true, true), 6, 540},
        VideoListPresenterCountCase{"forcedSharingSevenModeNone", Forced(7, true, true), 5, 540},
        VideoListPresenterCountCase{"forcedSharingTwo", Forced(2, true), 2, 216},
        // A share: the members.
        VideoListPresenterCountCase{"sharingTwo", Sharing(2), 2, 216},
        VideoListPresenterCountCase{"sharingFive", Sharing(5), 5, 540},
        VideoListPresenterCountCase{"sharingNine", Sharing(9), 5, 540},
        // The played streams.
        VideoListPresenterCountCase{"playedNone", Played(0), 0, 0},
        VideoListPresenterCountCase{"playedOne", Played(1), 1, 108},
        VideoListPresenterCountCase{"playedThree", Played(3), 3, 324},
        VideoListPresenterCountCase{"playedFour", Played(4), 4, 432},
        VideoListPresenterCountCase{"playedFive", Played(5), 5, 540},
        VideoListPresenterCountCase{"playedSix", Played(6), 5, 540},
        VideoListPresenterCountCase{"playedTwenty", Played(20), 5, 540}),
    [](const ::testing::TestParamInfo<VideoListPresenterCountCase>& info) { return std::string(info.param.name); });

struct VideoListPresenterStreamCase {
  const char* name;
  VideoListState state;
  int64_t row;
  VideoListRowStream stream;
};

class VideoListPresenterStream : public ::testing::TestWithParam<VideoListPresenterStreamCase> {};

TEST_P(VideoListPresenterStream, TheRowsStream) {
  const VideoListPresenterStreamCase& c = GetParam();
  // The 3 is the page entry handed in for the composite picture. It comes back in
  // compositeSharingPicture; no other row expects Page(3), so using it in the wrong place would
  // show.
  EXPECT_EQ(meetingpresenters::videoListRowStream(c.state, c.row, 3), c.stream);
}

VideoListState LocalOnBigVideo() {
  VideoListState s = Played(4);
  // With the local stream already on the big video, row 0 goes to page entry 0 instead of
  // repeating the local one.
  s.localOnBigVideo = true;
  return s;
}
VideoListState SharingPage(int32_t page) {
  VideoListState s = Sharing(9);
  s.page = page;
  return s;
}

constexpr VideoListRowStream kLocal{VideoListSource::kLocal, 0, false};
constexpr VideoListRowStream kNone{VideoListSource::kNone, 0, false};
// The index counts inside the current page: Played(12, 1) expects entry 5 for row 4, with no
// offset for the page before it.
constexpr VideoListRowStream Page(int64_t i) { return {VideoListSource::kPage, i, false}; }
// The last field separates two uses of forced entries: true in a plain forced broadcast, false
// when the entry is shown beside a composite picture.
constexpr VideoListRowStream ForcedEntry(int64_t i, bool localByIds) {
  return {VideoListSource::kForced, i, localByIds};
}

// Row and entry number differ by state. Forced broadcast uses the row itself in a share and row +
// 1 outside it, so row 3 of three entries would need entry 4 and gives kNone. On page 0 of a
// share, row 0 is local and row 2 is entry 1; on a later page, row 0 is entry 0. Played streams on
// page 0 put the local stream in place of entry 0, so row 2 is entry 2, while a later page adds
// one to the row.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoListPresenterStream,
    ::testing::Values(VideoListPresenterStreamCase{"compositeSharingForced", Composite(true, false, false, true), 0,
                                                   ForcedEntry(0, false)},
                      VideoListPresenterStreamCase{"compositeSharingPicture", Composite(true, false, false), 0,
                                                   Page(3)},
                      VideoListPresenterStreamCase{"compositeAudienceRowZero", Composite(false, true, true), 0, kLocal},
                      VideoListPresenterStreamCase{"compositeAudienceRowOne", Composite(false, true, true), 1, Page(1)},
                      VideoListPresenterStreamCase{"compositeAssistantForced", Composite(false, false, true, true), 0,
                                                   ForcedEntry(1, false)},
                      VideoListPresenterStreamCase{"compositeAssistant", Composite(false, false, true), 0, Page(1)},
                      VideoListPresenterStreamCase{"compositeAlone", Composite(false, false, false), 0, kNone},
                      VideoListPresenterStreamCase{"forcedSharing", Forced(4, true), 2, ForcedEntry(2, true)},
                      VideoListPresenterStreamCase{"forcedRowZero", Forced(3, false), 0, ForcedEntry(1, true)},
                      VideoListPresenterStreamCase{"forcedRowOne", Forced(3, false), 1, ForcedEntry(2, true)},
                      VideoListPresenterStreamCase{"forcedPastTheList", Forced(3, false), 3, kNone},
                      VideoListPresenterStreamCase{"sharingLaterPage", SharingPage(1), 0, Page(0)},
                      VideoListPresenterStreamCase{"sharingPageZeroRowZero", SharingPage(0), 0, kLocal},
                      VideoListPresenterStreamCase{"sharingPageZeroRowTwo", SharingPage(0), 2, Page(1)},
                      VideoListPresenterStreamCase{"localOnBigVideo", LocalOnBigVideo(), 0, Page(0)},
                      VideoListPresenterStreamCase{"pageZeroRowZero", Played(4), 0, kLocal},
                      VideoListPresenterStreamCase{"pageZeroRowTwo", Played(4), 2, Page(2)},
                      VideoListPresenterStreamCase{"laterPageRowZero", Played(12, 1), 0, Page(1)},
                      VideoListPresenterStreamCase{"laterPageRowFour", Played(12, 1), 4, Page(5)}),
    [](const ::testing::TestParamInfo<VideoListPresenterStreamCase>& info) { return std::string(info.param.name); });

TEST(VideoListPresenterRows, ThreePlayedStreamsGiveTheLocalStreamAndEntriesOneAndTwo) {
  const VideoListState s = Played(3);
  // The rows asked for below exist only if the count is 3, so the test stops here on any other
  // value.
  ASSERT_EQ(meetingpresenters::videoListRowCount(s), 3);
  EXPECT_EQ(meetingpresenters::videoListRowStream(s, 0, 0), kLocal);
  EXPECT_EQ(meetingpresenters::videoListRowStream(s, 1, 0), Page(1));
  EXPECT_EQ(meetingpresenters::videoListRowStream(s, 2, 0), Page(2));
  EXPECT_EQ(meetingpresenters::videoListTableHeight(s), 324);
}

// ---- the column's frame
TEST(VideoListPresenterFrame, InTheWindowAtTheRightEdgeTwentySevenAboveTheMiddle) {
  // The standard window: a video area 944 x 536; three rows (324 + 56).
  const VideoListFrame f = meetingpresenters::videoListColumnFrame(VideoListPlace::kWindow, 324,
                                                                   VideoListFrame{0, 0, 180, 104}, 944, 536, 1080);
  // The old frame plays no part in a window: x is 944 - 186 = 758, the height is 324 + 56 = 380,
  // and y is (536 - 380) / 2 - 27 = 51, since y counts from the top.
  EXPECT_EQ(f, (VideoListFrame{758, 51, 186, 380}));
  // From the bottom: (536 - 380) / 2 + 27 = 105.
  EXPECT_EQ(536 - f.y - f.height, 105);
}

TEST(VideoListPresenterFrame, WhileSharingTheTopEdgeStays) {
  const VideoListFrame f = meetingpresenters::videoListColumnFrame(VideoListPlace::kSharing, 216,
                                                                   VideoListFrame{30, 40, 186, 380}, 1920, 1080, 1080);
  // Two rows need 216 + 56 = 272. Position and width are kept from the old frame, so the bottom
  // edge rises from 420 to 312.
  EXPECT_EQ(f, (VideoListFrame{30, 40, 186, 272}));
}

TEST(VideoListPresenterFrame, InFullScreenTheDefaultPlaceKeepsItsBottomOtherwiseTheTopStays) {
  // The default place: 1080 - 380 ... its bottom (1080 - 380) / 2 + 50 = 400.
  const VideoListFrame atDefault = meetingpresenters::videoListColumnFrame(
      VideoListPlace::kFullScreen, 216, VideoListFrame{1718, 1080 - 400 - 380, 186, 380}, 1920, 1080, 1080);
  // The old frame runs from 300 to 680. The new one keeps 680 as its bottom and starts at 680 -
  // 272 = 408.
  EXPECT_EQ(atDefault, (VideoListFrame{1718, 1080 - 400 - 272, 186, 272}));
  const VideoListFrame moved = meetingpresenters::videoListColumnFrame(
      VideoListPlace::kFullScreen, 216, VideoListFrame{1500, 120, 186, 380}, 1920, 1080, 1080);
  // At 1500, 120 the column is away from its default place, so it keeps its top and the bottom
  // edge moves from 500 to 392.
  EXPECT_EQ(moved, (VideoListFrame{1500, 120, 186, 272}));
}

// ---- clicks
struct VideoListPresenterClickCase {
  const char* name;
  meetingpresenters::VideoListClick click;
  bool taken;
};

class VideoListPresenterClick : public ::testing::TestWithParam<VideoListPresenterClickCase> {};

TEST_P(VideoListPresenterClick, Taken) {
  EXPECT_EQ(meetingpresenters::videoListClickTaken(GetParam().click), GetParam().taken);
}

meetingpresenters::VideoListClick Click(int32_t page, int64_t row) {
  // The flags keep their defaults, so that a table row tests nothing but the page, the row and the
  // flag it names.
  meetingpresenters::VideoListClick c;
  c.page = page;
  c.row = row;
  return c;
}
// Takes the click by value and returns the changed copy, so a flag can be set inside the table's
// braces. The pointer to member lets one helper serve all the bool flags.
meetingpresenters::VideoListClick With(meetingpresenters::VideoListClick c,
                                       bool meetingpresenters::VideoListClick::*flag) {
  c.*flag = true;
  return c;
}

// Row 0 on page 0, which is the local stream in the stream table, takes no click unless viewMt or
// compositeOn is set. The last four cases use rows that would otherwise be taken, so the refusal
// must come from the flag: a share, a disabled page button, the style chooser or a held talk key.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoListPresenterClick,
    ::testing::Values(
        VideoListPresenterClickCase{"rowZeroPageZero", Click(0, 0), false},
        VideoListPresenterClickCase{"rowZeroLaterPage", Click(1, 0), true},
        VideoListPresenterClickCase{"rowOnePageZero", Click(0, 1), true},
        VideoListPresenterClickCase{"rowZeroViewMt", With(Click(0, 0), &meetingpresenters::VideoListClick::viewMt),
                                    true},
        VideoListPresenterClickCase{"rowZeroComposite",
                                    With(Click(0, 0), &meetingpresenters::VideoListClick::compositeOn), true},
        VideoListPresenterClickCase{"sharing", With(Click(1, 2), &meetingpresenters::VideoListClick::sharing), false},
        VideoListPresenterClickCase{
            "disabledPageButton", With(Click(0, 2), &meetingpresenters::VideoListClick::overDisabledPageButton), false},
        VideoListPresenterClickCase{"styleChooser",
                                    With(Click(0, 2), &meetingpresenters::VideoListClick::overStyleChooser), false},
        VideoListPresenterClickCase{"talkKey", With(Click(0, 2), &meetingpresenters::VideoListClick::talkKeyHeld),
                                    false}),
    [](const ::testing::TestParamInfo<VideoListPresenterClickCase>& info) { return std::string(info.param.name); });

// ---- the row
TEST(VideoListPresenterRow, MutedWinsOverHeard) {
  using meetingpresenters::MicMark;
  // The first argument is heard, the second muted; kSpeaking needs the first without the second.
  EXPECT_EQ(meetingpresenters::micMark(true, true), MicMark::kOff);
  EXPECT_EQ(meetingpresenters::micMark(false, true), MicMark::kOff);
  EXPECT_EQ(meetingpresenters::micMark(true, false), MicMark::kSpeaking);
  EXPECT_EQ(meetingpresenters::micMark(false, false), MicMark::kOn);
}

TEST(VideoListPresenterRow, TheLocalMicrophoneWithoutAnInputDeviceIsMuted) {
  using meetingpresenters::VideoListMic;
  // The result holds heard first and muted second. Muting also clears heard, so a muted row never
  // reports sound, even with true passed in.
  EXPECT_EQ(meetingpresenters::videoListLocalMic(0, false, true), (VideoListMic{false, true}));
  EXPECT_EQ(meetingpresenters::videoListLocalMic(1, true, true), (VideoListMic{false, true}));
  EXPECT_EQ(meetingpresenters::videoListLocalMic(2, false, true), (VideoListMic{true, false}));
  // A count of -1 leaves the microphone unmuted: exactly 0 devices mutes it here, unlike
  // sharingDeviceStates, where a failed count is treated as no device.
  EXPECT_EQ(meetingpresenters::videoListLocalMic(-1, false, false), (VideoListMic{false, false}));
}

TEST(VideoListPresenterRow, CaptionWidths) {
  using meetingpresenters::VideoListCaption;
  EXPECT_EQ(meetingpresenters::videoListCaption(60, false), (VideoListCaption{24, 95}));
  // The flag lowers the first value by 24 and the second by 25, so neither can be worked out from
  // the other.
  EXPECT_EQ(meetingpresenters::videoListCaption(60, true), (VideoListCaption{0, 70}));
}

TEST(VideoListPresenterRow, Pictures) {
  using meetingpresenters::VideoListPicture;
  EXPECT_EQ(meetingpresenters::videoListRemotePicture(false, false, false), VideoListPicture::kNone);
  EXPECT_EQ(meetingpresenters::videoListRemotePicture(false, false, true), VideoListPicture::kNone)
      << "an assistant stream alone shows its video holder";
  // The share picture needs the first flag as well as the third; the third alone gave kNone above.
  EXPECT_EQ(meetingpresenters::videoListRemotePicture(true, false, true), VideoListPicture::kShare);
  EXPECT_EQ(meetingpresenters::videoListRemotePicture(true, true, false), VideoListPicture::kPhone);
  EXPECT_EQ(meetingpresenters::videoListRemotePicture(true, false, false), VideoListPicture::kAudio);
  // For the local row the first flag asks for a picture at all, and the second chooses the audio
  // picture over the static one.
  EXPECT_EQ(meetingpresenters::videoListLocalPicture(true, true), VideoListPicture::kAudio);
  EXPECT_EQ(meetingpresenters::videoListLocalPicture(true, false), VideoListPicture::kStaticPicture);
  EXPECT_EQ(meetingpresenters::videoListLocalPicture(false, false), VideoListPicture::kNone);
}

struct VideoListPresenterShowCase {
  const char* name;
  // Facts and results are filled by position, so a new or reordered bool field would shift the
  // table's values without a compile error.
  meetingpresenters::VideoListRemoteFacts facts;
  meetingpresenters::VideoListRemoteShow show;
};

class VideoListPresenterShow : public ::testing::TestWithParam<VideoListPresenterShowCase> {};

TEST_P(VideoListPresenterShow, FirstMatchWins) {
  EXPECT_EQ(meetingpresenters::videoListRemoteShow(GetParam().facts), GetParam().show);
}

// Phone is tested before low rate, low rate before video, and video before audio. The phone case
// has every fact set and still shows the phone alone; lowRate gives audio although video and a
// frame are there. Video with a frame sets none of the three marks, and without a frame it sets
// loading.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoListPresenterShow,
    ::testing::Values(
        // phone, 64 kbit/s, video, audio, frame -> audio, phone, loading
        VideoListPresenterShowCase{"phone", {true, true, true, true, true}, {false, true, false}},
        VideoListPresenterShowCase{"lowRate", {false, true, true, true, true}, {true, false, false}},
        VideoListPresenterShowCase{"videoWithFrame", {false, false, true, true, true}, {false, false, false}},
        VideoListPresenterShowCase{"videoWithoutFrame", {false, false, true, true, false}, {false, false, true}},
        VideoListPresenterShowCase{"nothing", {false, false, false, false, false}, {false, false, false}},
        VideoListPresenterShowCase{"audioOnly", {false, false, false, true, false}, {true, false, false}}),
    [](const ::testing::TestParamInfo<VideoListPresenterShowCase>& info) { return std::string(info.param.name); });

TEST(VideoListPresenterRow, TheVideoSizeFallsBackToTheStreamsSize) {
  using meetingpresenters::VideoListSize;
  // A size with one side missing is dropped as a whole: 640 x 0 becomes 1280 x 720, not 640 x 720.
  EXPECT_EQ(meetingpresenters::videoListVideoSize(false, VideoListSize{640, 0}, VideoListSize{1280, 720}),
            (VideoListSize{1280, 720}));
  EXPECT_EQ(meetingpresenters::videoListVideoSize(false, VideoListSize{640, 480}, VideoListSize{1280, 720}),
            (VideoListSize{640, 480}));
  EXPECT_EQ(meetingpresenters::videoListVideoSize(true, VideoListSize{0, 0}, VideoListSize{1280, 720}),
            (VideoListSize{0, 0}))
      << "an assistant stream keeps its video size";
}

TEST(VideoListPresenterRow, TheFitKeepsTheRatioCentred) {
  using meetingpresenters::VideoListSize;
  // The free space is split evenly: the width is 180 * 640 / 480 = 240, which leaves (320 - 240) /
  // 2 = 40 on the left. In the next case the height is 80 and y is (180 - 80) / 2 = 50.
  EXPECT_EQ(meetingpresenters::videoListFit(VideoListSize{640, 480}, 320, 180), (VideoListFrame{40, 0, 240, 180}));
  EXPECT_EQ(meetingpresenters::videoListFit(VideoListSize{1920, 480}, 320, 180), (VideoListFrame{0, 50, 320, 80}));
  EXPECT_EQ(meetingpresenters::videoListFit(VideoListSize{1280, 720}, 320, 180), (VideoListFrame{0, 0, 320, 180}));
  // Results are whole numbers: 104 * 640 / 480 = 138.67 becomes 139, while the left margin, about
  // 23.5, goes down to 23.
  EXPECT_EQ(meetingpresenters::videoListFit(VideoListSize{640, 480}, 186, 104), (VideoListFrame{23, 0, 139, 104}));
  // A zero size has no ratio to divide by, so it needs its own branch.
  EXPECT_EQ(meetingpresenters::videoListFit(VideoListSize{0, 0}, 186, 104), (VideoListFrame{0, 0, 186, 104}))
      << "no size: the holder";
}

}  // namespace videolist_test_local
