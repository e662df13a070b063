#include "meetingpresenters/framepresenter.h"

#include <algorithm>

namespace meetingpresenters {

int videoAreaHeight(int windowHeight) { return std::max(0, windowHeight - kFrameVideoAreaInset); }

FrameRect windowFrameForColumn(const FrameRect& window, bool columnShown) {
  FrameRect out = window;
  out.width = std::max(0, window.width + (columnShown ? kFrameParticipantsColumnWidth : -kFrameParticipantsColumnWidth));
  return out;
}

FrameSize minimumContentSize(bool columnShown, bool fullScreen) {
  return columnShown && !fullScreen ? kFrameMinimumSizeWithColumn : kFrameMinimumSize;
}

FrameRect columnFrameOnArea(const FrameRect& frame, const FrameRect& area) {
  if (area.width <= 0 || area.height <= 0) return frame;
  FrameRect out = frame;
  out.width = std::min(frame.width, area.width);
  const int over = (out.x + out.width) - (area.x + area.width);
  if (over > 0) out.x -= std::max(0, std::min(over, out.x - area.x));
  return out;
}

FrameSize minimumContentSizeOnArea(bool columnShown, bool fullScreen, int availableWidth) {
  FrameSize out = minimumContentSize(columnShown, fullScreen);
  if (availableWidth > 0) out.width = std::max(kFrameMinimumSize.width, std::min(out.width, availableWidth));
  return out;
}

FullScreenColumnLayout fullScreenColumnLayout(const FrameSize& screen, bool columnShown) {
  const int column = columnShown ? kFrameParticipantsColumnWidth : 0;
  FullScreenColumnLayout out;
  out.meetingTopViewTrailing = column;
  out.bigVideoViewWidth = screen.width;
  out.toolbar = {0, screen.height - kFrameToolbarHeight, std::max(0, screen.width - column), kFrameToolbarHeight};
  out.smallVideoListX = screen.width - kFrameSmallVideoListWidth - kFrameSmallVideoListGap - column;
  out.showVideoListViewTrailing = kFrameSmallVideoListGap + column;
  out.gallery = {0, 0, std::max(0, screen.width - column), screen.height};
  out.galleryRightPageTrailing = columnShown ? 310 : 8;
  out.systemMessageCenterX = columnShown ? -150 : 0;
  return out;
}

WindowColumnLayout windowColumnLayout(const FrameSize& view, bool columnShown) {
  const int column = columnShown ? kFrameParticipantsColumnWidth : 0;
  WindowColumnLayout out;
  out.superLargeStaticViewTrailing = -column;
  out.toolbar = {0, view.height - kFrameToolbarHeight, std::max(0, view.width - column), kFrameToolbarHeight};
  out.gallery = {0, 0, view.width, videoAreaHeight(view.height)};
  out.galleryRightPageTrailing = columnShown ? 310 : 8;
  out.systemMessageCenterX = columnShown ? -150 : 0;
  return out;
}

FrameRect localPictureRect(bool fullScreen, const FrameSize& screen, const FrameSize& window, bool columnShown) {
  if (fullScreen) return {0, 0, screen.width, screen.height};
  const int column = columnShown ? kFrameParticipantsColumnWidth : 0;
  return {0, 0, std::max(0, window.width - column), videoAreaHeight(window.height)};
}

bool smallVideoColumnShown(bool forceBroadcast, int forceBroadcastCount, int memberCount) {
  return forceBroadcast ? forceBroadcastCount != 1 : memberCount != 1;
}

FrameRect bigVideoRect(bool fullScreen, const FrameSize& screen, const FrameSize& window, bool columnShown,
                       bool smallVideoColumn) {
  if (fullScreen) return {0, 0, screen.width, screen.height};
  int width = window.width;
  if (columnShown) width -= kFrameParticipantsColumnWidth;
  if (smallVideoColumn) width -= kFrameSmallVideoColumnWidth;
  return {0, 0, std::max(0, width), videoAreaHeight(window.height)};
}

bool smallVideoListHasContent(const SmallVideoListInputs& in) {
  if (in.forceBroadcast) return in.forceBroadcastCount != 1;
  if (in.audience) return in.playedCount != 0;
  if (in.vmpPublish && !in.vmpModeNone) return in.playsAssistantStream;
  return in.memberCount != 1;
}

std::optional<FrameSize> sizeToRecoverBeforeFullScreen(bool columnShown, const FrameSize& window) {
  if (!columnShown) return std::nullopt;
  return window;
}

std::optional<FrameSize> sizeAfterFullScreen(bool viewClosed, const std::optional<FrameSize>& recover) {
  if (viewClosed) return kFrameMinimumSize;
  if (!recover) return std::nullopt;
  return FrameSize{std::max(kFrameMinimumSize.width, recover->width - kFrameParticipantsColumnWidth),
                   std::max(kFrameMinimumSize.height, recover->height)};
}

std::optional<FrameSize> standardSize(bool fullScreen, bool hasWindow, const FrameSize& window) {
  if (fullScreen || !hasWindow) return std::nullopt;
  if (window.width <= kFrameMinimumSize.width) return std::nullopt;
  return kFrameMinimumSize;
}

bool barsMayHide(const BarsHideInputs& in) {
  return in.fullScreen && !in.manageMenuShown && !in.assistantScaleShown && !in.viewStyleChooserShown &&
         !in.deviceMenuShown;
}

int underTitleBarTop(bool fullScreen, bool barsShown) {
  return fullScreen && barsShown ? kFrameTitleBarHeight : 0;
}

int bigVideoLogoTop(int parentHeight, int logoHeight, bool fullScreen, bool barsShown) {
  const int lift = fullScreen && barsShown ? kFrameToolbarHeight : 0;
  return std::max(0, parentHeight - logoHeight - lift);
}

int recStatusTop(int stripHeight, bool fullScreen, bool barsShown) {
  return (fullScreen && barsShown ? 50 : 24) - stripHeight;
}

}  // namespace meetingpresenters
