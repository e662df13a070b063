/*
 * Decides what the video list shows: how many rows it has, which stream fills each row, how tall
 * the table is and where the column stands. The row count, row stream and table height each read
 * the same VideoListState and branch on composite, forced and sharing, so a change to one usually
 * needs the others checked. The table height then feeds videoListColumnFrame. The remaining
 * functions choose a row's picture, caption and fitted video size, and whether a click is taken.
 */
#include "meetingpresenters/videolistpresenter.h"

#include <cmath>

namespace meetingpresenters {

namespace videolistpresenter_local {

// Not a plain minimum when the two limits differ: capped(6, 6, 5) stays 6 while capped(7, 6, 5)
// drops to 5.
int64_t capped(int64_t n, int64_t above, int64_t cap) { return n > above ? cap : n; }

}  // namespace videolistpresenter_local

int64_t videoListRowCount(const VideoListState& s) {
  using videolistpresenter_local::capped;
  // Negative counts are treated as empty lists.
  const int64_t f = s.forcedCount < 0 ? 0 : s.forcedCount;
  const int64_t p = s.playedCount < 0 ? 0 : s.playedCount;
  const int64_t m = s.memberCount < 0 ? 0 : s.memberCount;
  if (s.compositeOn()) {
    if (s.sharing) return 1;
    if (s.audience) return s.assistantPlaying ? 2 : 1;
    return s.assistantPlaying ? 1 : 0;
  }
  if (s.forced && !s.sharing) {
    if (f > 6) return 5;
    // The forced stream at index 0 gets no row here, as videoListRowStream starts at row + 1. Six
    // forced streams give 5 rows, and one gives none.
    return f == 0 ? 0 : f - 1;
  }
  if (s.forced && s.sharing) {
    if (f == 0) return 0;
    // The composite published in mode none leaves room for one more.
    return s.vmpPublish ? capped(f, 6, 5) : capped(f, 5, 5);
  }
  if (s.sharing) return capped(m, 5, 5);
  return capped(p, 5, 5);
}

// Starts from a default result that is returned as it is when no stream belongs to the row.
VideoListRowStream videoListRowStream(const VideoListState& s, int64_t row, int64_t confVmpIndex) {
  VideoListRowStream out;
  const auto page = [&out](int64_t i) {
    // A negative index, as confVmpIndex may be, becomes a row without a stream.
    out.source = i < 0 ? VideoListSource::kNone : VideoListSource::kPage;
    out.index = i < 0 ? 0 : i;
    return out;
  };
  const auto forced = [&out](int64_t i, bool localByIds) {
    out.source = VideoListSource::kForced;
    out.index = i;
    out.localByIds = localByIds;
    return out;
  };
  const auto local = [&out] {
    out.source = VideoListSource::kLocal;
    return out;
  };
  if (s.compositeOn()) {
    if (s.sharing) return s.forced ? forced(0, false) : page(confVmpIndex);
    if (s.audience) return row == 0 ? local() : page(1);
    if (!s.assistantPlaying) return out;
    return s.forced ? forced(1, false) : page(1);
  }
  if (s.forced) {
    if (s.sharing) return forced(row, true);
    if (row < s.forcedCount) return forced(row + 1, true);
    return out;
  }
  if (s.sharing) {
    if (s.page != 0) return page(row);
    // The local stream takes the first row of page 0, so the page's streams move down by one: row
    // 3 shows index 2.
    return row == 0 ? local() : page(row - 1);
  }
  if (s.localOnBigVideo) return page(row);
  // Index 0 of the page gets no row here. On page 0 the local stream stands in its place, so row 1
  // shows index 1; on later pages row 0 shows index 1.
  if (s.page == 0) return row == 0 ? local() : page(row);
  return page(row + 1);
}

// Forced mode is tested before the composite here, while videoListRowCount tests the composite
// first.
int videoListTableHeight(const VideoListState& s) {
  const int64_t f = s.forcedCount < 0 ? 0 : s.forcedCount;
  const int64_t p = s.playedCount < 0 ? 0 : s.playedCount;
  const int64_t m = s.memberCount < 0 ? 0 : s.memberCount;
  const auto rows = [](int64_t n) { return static_cast<int>(n) * kVideoListRowPitch; };
  if (!s.sharing) {
    if (!s.forced && s.compositeOn()) {
      return s.audience && s.assistantPlaying ? 2 * kVideoListRowPitch : kVideoListRowPitch;
    }
    if (!s.forced) return p > 4 ? kVideoListMaxTableHeight : rows(p);
    if (f > 6) return kVideoListMaxTableHeight;
    // An empty forced list still keeps room for an audience member's one or two rows.
    if (f == 0) {
      if (!s.audience) return 0;
      return s.assistantPlaying ? 2 * kVideoListRowPitch : kVideoListRowPitch;
    }
    return rows(f - 1);
  }
  if (s.forced) return f > 5 ? kVideoListMaxTableHeight : rows(f);
  if (s.compositeOn()) return kVideoListRowPitch;
  return m > 5 ? kVideoListMaxTableHeight : rows(m);
}

VideoListFrame videoListColumnFrame(VideoListPlace place, int tableHeight, const VideoListFrame& old, int parentWidth,
                                    int parentHeight, int screenHeight) {
  VideoListFrame out;
  out.width = kVideoListWidth;
  out.height = tableHeight + kVideoListExtraHeight;
  const int v = out.height;
  switch (place) {
    case VideoListPlace::kWindow: {
      // At the right edge; from the bottom (the video area's height less the
      // view) / 2 + 27, turned over to the top.
      out.x = parentWidth - kVideoListWidth;
      // With a parent height of 700 and a view of 400 this is 150 + 27 = 177, which puts the top
      // at 123.
      const int fromBottom = static_cast<int>((parentHeight - v) * 0.5 + 27);
      out.y = parentHeight - fromBottom - v;
      break;
    }
    case VideoListPlace::kSharing:
      out.x = old.x;
      out.y = old.y;  // the top edge stays
      break;
    case VideoListPlace::kFullScreen: {
      out.x = old.x;
      const int oldFromBottom = parentHeight - old.y - old.height;
      const int defaultFromBottom = static_cast<int>((screenHeight - old.height) * 0.5 + 50);
      // A column still at its default height above the bottom keeps its bottom edge; elsewhere it
      // keeps its top. With both heights 1000 and an old height of 400 the default is 350, so an
      // old y of 250 matches, and a new height of 300 gives y 350.
      out.y = oldFromBottom == defaultFromBottom ? parentHeight - oldFromBottom - v : old.y;
      break;
    }
  }
  return out;
}

bool videoListClickTaken(const VideoListClick& c) {
  if (c.overDisabledPageButton || c.overStyleChooser || c.talkKeyHeld) return false;
  // The first row of the first page takes clicks only with viewMt or the composite on.
  if (c.row == 0 && c.page == 0 && !c.viewMt && !c.compositeOn) return false;
  return !c.sharing;
}

VideoListMic videoListLocalMic(int inputDevices, bool meetingMuted, bool streamHeard) {
  return localMicState(inputDevices, meetingMuted, streamHeard);
}

VideoListCaption videoListCaption(int textWidth, bool assistant) {
  return assistant ? VideoListCaption{0, textWidth + 10} : VideoListCaption{24, textWidth + 35};
}

VideoListPicture videoListRemotePicture(bool audio, bool phone, bool assistant) {
  // Tested first, so an assistant without audio or phone gets no picture; after that assistant
  // outranks phone.
  if (!audio && !phone) return VideoListPicture::kNone;
  if (assistant) return VideoListPicture::kShare;
  if (phone) return VideoListPicture::kPhone;
  return VideoListPicture::kAudio;
}

VideoListPicture videoListLocalPicture(bool cameraOff, bool is64BitRate) {
  if (is64BitRate) return VideoListPicture::kAudio;
  return cameraOff ? VideoListPicture::kStaticPicture : VideoListPicture::kNone;
}

VideoListRemoteShow videoListRemoteShow(const VideoListRemoteFacts& f) {
  // Phone and then the 64-bit rate are settled before video is looked at. The last flag is set
  // only for video that has no frame yet.
  if (f.phone) return VideoListRemoteShow{false, true, false};
  if (f.is64BitRate) return VideoListRemoteShow{true, false, false};
  if (f.hasVideo || !f.hasAudio) return VideoListRemoteShow{false, false, f.hasVideo && !f.hasFrame};
  return VideoListRemoteShow{true, false, false};
}

VideoListSize videoListVideoSize(bool assistant, const VideoListSize& videoSize, const VideoListSize& streamSize) {
  return shownVideoSize(assistant, videoSize, streamSize);
}

VideoListFrame videoListFit(const VideoListSize& video, int holderWidth, int holderHeight) {
  VideoListFrame out{0, 0, holderWidth, holderHeight};
  // Sizes that are not positive, NaN included, give the whole holder and avoid fitting against
  // zero.
  if (holderWidth <= 0 || holderHeight <= 0 || !(video.width > 0) || !(video.height > 0)) return out;
  const FittedSize<double> fitted = fittedVideoSize<double>(holderWidth, holderHeight, video.width, video.height);
  out.width = static_cast<int>(std::lround(fitted.width));
  out.height = static_cast<int>(std::lround(fitted.height));
  // Centred with integer division: a fitted height of 169 in a holder of 300 gives y 65, with the
  // odd pixel below.
  out.x = (holderWidth - out.width) / 2;
  out.y = (holderHeight - out.height) / 2;
  return out;
}

}  // namespace meetingpresenters
