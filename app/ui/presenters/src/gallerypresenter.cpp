#include "meetingpresenters/gallerypresenter.h"

#include <algorithm>
#include <cmath>

namespace meetingpresenters {

namespace gallerypresenter_local {

// Width over height; an area without height counts as very wide.
float galleryAspect(GallerySize space) {
  if (space.height <= 0) return space.width > 0 ? 1e9f : 0.0f;
  return space.width / space.height;
}

}  // namespace gallerypresenter_local

GallerySize gallerySpace(bool fullScreen, GallerySize screen, GallerySize window, bool showMeetingMember) {
  GallerySize space = fullScreen ? screen : GallerySize{window.width, window.height - kGalleryWindowInset};
  if (showMeetingMember) space.width -= kGalleryMemberColumnWidth;
  return space;
}

int galleryRemoteCount(bool forceBroadcast, size_t playedCount, size_t forcedCount) {
  if (forceBroadcast) return forcedCount == 0 ? 0 : static_cast<int>(forcedCount - 1);
  return static_cast<int>(playedCount);
}

GalleryGrid galleryGrid(int remoteCount, GallerySize space) {
  using gallerypresenter_local::galleryAspect;
  const float W = space.width;
  const float H = space.height;
  const float g = kGalleryGap;
  const int n = std::clamp(remoteCount, 0, 8);
  GalleryGrid grid;
  if (n == 0) {
    grid.rule = GalleryRule::kSingle;
    grid.tiles = 1;
    grid.tile = space;
    grid.frames.push_back({0, 0, W, H});
    return grid;
  }
  if (n == 1) {
    grid.rule = GalleryRule::kPair;
    grid.tiles = 2;
    const float w = (W - g) / 2;
    const float h = w / kGalleryRatio;
    const float y = (H - h) / 2;
    grid.tile = {w, h};
    grid.frames.push_back({0, y, w, h});
    grid.frames.push_back({w + g, y, w, h});
    return grid;
  }
  if (n <= 3) {
    // Two rows of two.
    grid.rule = GalleryRule::kA;
    grid.tiles = n + 1;
    float w = 0;
    float h = 0;
    if (galleryAspect(space) >= kGalleryThreshold) {
      h = (H - g) / 2;
      w = kGalleryRatio * h;
    } else {
      w = (W - g) / 2;
      h = w / kGalleryRatio;
    }
    const float x0 = (W - 2 * w - g) / 2;
    const float y0 = (H - 2 * h - g) / 2;
    const float upper = y0 + h + g;
    grid.tile = {w, h};
    if (n == 2) {
      grid.frames.push_back({(W - w) / 2, upper, w, h});
      grid.frames.push_back({x0, y0, w, h});
      grid.frames.push_back({x0 + w + g, y0, w, h});
    } else {
      grid.frames.push_back({x0, upper, w, h});
      grid.frames.push_back({x0 + w + g, upper, w, h});
      grid.frames.push_back({x0, y0, w, h});
      grid.frames.push_back({x0 + w + g, y0, w, h});
    }
    return grid;
  }
  if (n <= 5) {
    // Two rows of up to three.
    grid.rule = GalleryRule::kB;
    grid.tiles = n + 1;
    float w = (W - 2 * g) / 3;
    float h = w / kGalleryRatio;
    if (H < 2 * h + g) {
      h = (H - g) / 2;
      w = kGalleryRatio * h;
    }
    const float y0 = (H - 2 * h - g) / 2;
    const float x3 = (W - 3 * w - 2 * g) / 2;
    const float x2 = (W - 2 * w - g) / 2;
    const float upper = y0 + h + g;
    grid.tile = {w, h};
    if (n == 4) {
      for (int k = 0; k < 2; ++k) grid.frames.push_back({x2 + k * (w + g), upper, w, h});
      for (int k = 0; k < 3; ++k) grid.frames.push_back({x3 + k * (w + g), y0, w, h});
    } else {
      for (int k = 0; k < 3; ++k) grid.frames.push_back({x3 + k * (w + g), upper, w, h});
      for (int k = 0; k < 3; ++k) grid.frames.push_back({x3 + k * (w + g), y0, w, h});
    }
    return grid;
  }
  // Three rows of three, filled from the top left.
  grid.rule = GalleryRule::kC;
  grid.tiles = n + 1;
  float w = 0;
  float h = 0;
  if (galleryAspect(space) < kGalleryThreshold) {
    w = (W - 2 * g) / 3;
    h = w / kGalleryRatio;
  } else {
    h = (H - 2 * g) / 3;
    w = kGalleryRatio * h;
  }
  const float x0 = (W - 3 * w - 2 * g) / 2;
  const float y0 = (H - 3 * h - 2 * g) / 2;
  grid.tile = {w, h};
  for (int i = 0; i < grid.tiles; ++i) {
    const int row = i / 3;  // 0 the top
    const int column = i % 3;
    grid.frames.push_back({x0 + column * (w + g), y0 + static_cast<float>(2 - row) * (h + g), w, h});
  }
  return grid;
}

GalleryRect galleryFlipped(const GalleryRect& frame, float viewHeight) {
  return {frame.x, viewHeight - frame.y - frame.height, frame.width, frame.height};
}

std::vector<GalleryPixelRect> galleryPixelFrames(const GalleryGrid& grid, float viewHeight) {
  std::vector<GalleryPixelRect> pixels(grid.frames.size());
  if (grid.frames.empty()) return pixels;
  const float w = grid.tile.width;
  const float h = grid.tile.height;
  const int wi = std::max(0, static_cast<int>(std::floor(w + 1e-3f)));
  const int hi = std::max(0, static_cast<int>(std::floor(h + 1e-3f)));
  // The rows, bottom first, each with its tiles left to right.
  std::vector<float> rowYs;
  for (const GalleryRect& f : grid.frames) {
    if (std::none_of(rowYs.begin(), rowYs.end(), [&](float y) { return std::abs(y - f.y) < 0.5f; })) {
      rowYs.push_back(f.y);
    }
  }
  std::sort(rowYs.begin(), rowYs.end());
  const int rows = static_cast<int>(rowYs.size());
  // The stack of rows, centred on the float stack.
  const float stackHeight = rows * h + static_cast<float>(rows - 1) * kGalleryGap;
  const int stackPixels = rows * hi + (rows - 1);
  const int bottom = static_cast<int>(std::lround(rowYs.front() + (stackHeight - static_cast<float>(stackPixels)) / 2));
  for (int r = 0; r < rows; ++r) {
    std::vector<size_t> members;
    for (size_t i = 0; i < grid.frames.size(); ++i) {
      if (std::abs(grid.frames[i].y - rowYs[static_cast<size_t>(r)]) < 0.5f) members.push_back(i);
    }
    std::sort(members.begin(), members.end(), [&](size_t a, size_t b) { return grid.frames[a].x < grid.frames[b].x; });
    const int n = static_cast<int>(members.size());
    const float rowWidth = n * w + static_cast<float>(n - 1) * kGalleryGap;
    const int rowPixels = n * wi + (n - 1);
    const int left =
        static_cast<int>(std::lround(grid.frames[members.front()].x + (rowWidth - static_cast<float>(rowPixels)) / 2));
    const int yFromBottom = bottom + r * (hi + 1);
    const int top = static_cast<int>(std::lround(viewHeight)) - yFromBottom - hi;
    for (int j = 0; j < n; ++j) {
      pixels[members[static_cast<size_t>(j)]] = {left + j * (wi + 1), top, wi, hi};
    }
  }
  return pixels;
}

bool galleryShowsLocalTile(GalleryRule rule, bool forceBroadcast, int page) {
  if (forceBroadcast) return false;
  return !(rule == GalleryRule::kC && page != 0);
}

std::vector<GalleryTileSource> galleryTileSources(const GalleryGrid& grid, bool forceBroadcast, int page) {
  std::vector<GalleryTileSource> sources;
  sources.reserve(static_cast<size_t>(grid.tiles));
  const bool later = grid.rule == GalleryRule::kC && page != 0;
  for (int k = 0; k < grid.tiles; ++k) {
    if (forceBroadcast) {
      sources.push_back({GallerySourceKind::kForced, k});
    } else if (later) {
      sources.push_back({GallerySourceKind::kPage, k});
    } else if (k == 0) {
      sources.push_back({GallerySourceKind::kLocal, 0});
    } else {
      sources.push_back({GallerySourceKind::kPage, k - 1});
    }
  }
  return sources;
}

GallerySize galleryVideoSize(bool assistant, GallerySize videoSize, GallerySize streamSize) {
  return shownVideoSize(assistant, videoSize, streamSize);
}

GalleryRect galleryFit(GallerySize tile, GallerySize video) {
  const FittedSize<float> fitted = fittedVideoSize(tile.width, tile.height, video.width, video.height);
  return {(tile.width - fitted.width) / 2, (tile.height - fitted.height) / 2, fitted.width, fitted.height};
}

GalleryCaptionWidths galleryCaptionWidths(float textWidth, bool assistant) {
  if (assistant) return {0, textWidth + kGalleryAssistantCaptionPadding};
  return {kGalleryMarkWidth, textWidth + kGalleryCaptionPadding};
}

GalleryMicState galleryLocalMic(int inputDevices, bool meetingMute, bool localCanBeHeard) {
  return localMicState(inputDevices, meetingMute, localCanBeHeard);
}

GalleryRemotePicture galleryRemotePicture(bool phone, bool is64BitMeeting, bool hasVideo, bool hasAudio,
                                          bool hasFrame) {
  if (phone) return {GalleryPicture::kPhone, false};
  if (is64BitMeeting) return {GalleryPicture::kAudio, false};
  if (hasVideo || !hasAudio) return {GalleryPicture::kNone, !(hasVideo && hasFrame)};
  return {GalleryPicture::kAudio, false};
}

GalleryPicture galleryLocalPicture(bool cameraOff, bool is64BitMeeting) {
  if (is64BitMeeting) return GalleryPicture::kAudio;
  return cameraOff ? GalleryPicture::kStaticPicture : GalleryPicture::kNone;
}

}  // namespace meetingpresenters
