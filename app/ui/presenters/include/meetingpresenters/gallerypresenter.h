#pragma once
// The gallery's rules: the space the grid has, the grid of equal tiles for
// the number of remote streams (one, a pair, two rows of two, two rows of up
// to three, three rows of three; 1 point apart, ratio 1.78, the
// width-to-height threshold 1.77), which stream each tile shows, and the
// tile's own rules: the video fitted into it, the caption's widths, the
// microphone mark and the picture shown in place of video.
//
// Plain values in single precision. Grid positions are the gallery view's
// own coordinates with the origin at the bottom left (the upper row has the
// larger y); galleryFlipped turns one into a top-left origin.

#include <cstddef>
#include <vector>

#include "meetingpresenters/videofit.h"

namespace meetingpresenters {

inline constexpr int kGalleryTileCount = 9;
inline constexpr float kGalleryRatio = 1.78f;
inline constexpr float kGalleryThreshold = 1.77f;
inline constexpr float kGalleryGap = 1.0f;
// Taken off the width while the participant panel stands beside the area.
inline constexpr float kGalleryMemberColumnWidth = 300.0f;
// Title bar and toolbar: the area in a window is the window's height less this.
inline constexpr float kGalleryWindowInset = 110.0f;
// The caption: the microphone mark's width and what the bar adds to its text.
inline constexpr float kGalleryMarkWidth = 24.0f;
inline constexpr float kGalleryCaptionPadding = 35.0f;
inline constexpr float kGalleryAssistantCaptionPadding = 10.0f;

struct GallerySize {
  float width = 0;
  float height = 0;
  friend bool operator==(const GallerySize&, const GallerySize&) = default;
};

struct GalleryRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const GalleryRect&, const GalleryRect&) = default;
};

// ---- the space
// Full screen: the main screen's size; otherwise the window's width and its
// height less 110. 300 off the width while the participant panel is shown.
GallerySize gallerySpace(bool fullScreen, GallerySize screen, GallerySize window, bool showMeetingMember);

// ---- the grid
// The remote streams counted: the played streams, or under forced
// broadcast the forced entries less one. An empty forced list counts 0
// (one tile), never -1.
int galleryRemoteCount(bool forceBroadcast, size_t playedCount, size_t forcedCount);

enum class GalleryRule {
  kSingle,  // n 0: one tile over the whole area
  kPair,    // n 1: two side by side, centred vertically
  kA,       // n 2, 3: two rows of two
  kB,       // n 4, 5: two rows of up to three
  kC,       // n 6 and more: three rows of three
};

struct GalleryGrid {
  GalleryRule rule = GalleryRule::kSingle;
  int tiles = 1;
  GallerySize tile;                 // each tile's size (the whole area for one tile)
  std::vector<GalleryRect> frames;  // tile 0 first, origin bottom left
};

// The grid for n remote streams (n above 8 counts 8; below 0 counts 0) in
// the space.
GalleryGrid galleryGrid(int remoteCount, GallerySize space);

// The frame with its origin at the top left of a view viewHeight high.
GalleryRect galleryFlipped(const GalleryRect& frame, float viewHeight);

// A frame in whole pixels, origin top left.
struct GalleryPixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const GalleryPixelRect&, const GalleryPixelRect&) = default;
};
// The grid's frames in whole pixels of a view viewHeight high: every tile
// the same size (the grid's, rounded down), neighbours exactly 1 apart, each
// row and the stack of rows centred where the grid centres them.
std::vector<GalleryPixelRect> galleryPixelFrames(const GalleryGrid& grid, float viewHeight);

// ---- the stream of each tile
enum class GallerySourceKind {
  kLocal,   // the local stream
  kPage,    // entry `index` of the played page
  kForced,  // entry `index` of the forced list
};

struct GalleryTileSource {
  GallerySourceKind kind = GallerySourceKind::kLocal;
  int index = 0;
  friend bool operator==(const GalleryTileSource&, const GalleryTileSource&) = default;
};

// Whether the local user stands on tile 0: a normal meeting, except a page
// other than 0 of three rows of three.
bool galleryShowsLocalTile(GalleryRule rule, bool forceBroadcast, int page);
// What each of the grid's tiles shows.
std::vector<GalleryTileSource> galleryTileSources(const GalleryGrid& grid, bool forceBroadcast, int page);

// ---- the tile
// The size the video is fitted by: shownVideoSize (videofit.h).
GallerySize galleryVideoSize(bool assistant, GallerySize videoSize, GallerySize streamSize);
// The video fitted into the tile with its ratio kept, centred (the origin
// is the same from either corner). A video without a ratio fills the tile.
GalleryRect galleryFit(GallerySize tile, GallerySize video);

struct GalleryCaptionWidths {
  float mark = 0;  // the microphone mark
  float bar = 0;   // the caption bar
  friend bool operator==(const GalleryCaptionWidths&, const GalleryCaptionWidths&) = default;
};
// A share's caption has no mark and a bar 10 wider than its text; others a
// mark of 24 and a bar 35 wider.
GalleryCaptionWidths galleryCaptionWidths(float textWidth, bool assistant);

// The caption's microphone mark: micMark (videofit.h).

using GalleryMicState = TileMicState;
// The local user's: localMicState (videofit.h).
GalleryMicState galleryLocalMic(int inputDevices, bool meetingMute, bool localCanBeHeard);

enum class GalleryPicture {
  kNone,           // the video (or the camera preview)
  kAudio,          // "RTC音频静态图片"
  kPhone,          // "RTC电话静态图片"
  kStaticPicture,  // the user's own picture while the camera is off
};

struct GalleryRemotePicture {
  GalleryPicture picture = GalleryPicture::kNone;
  bool loading = false;  // the loading overlay: video without a frame yet
  friend bool operator==(const GalleryRemotePicture&, const GalleryRemotePicture&) = default;
};
// A remote tile's picture: a phone; else any stream of a 64 kbit/s meeting;
// else video (or a stream of neither kind) with the overlay while it has no
// frame; else audio only.
GalleryRemotePicture galleryRemotePicture(bool phone, bool is64BitMeeting, bool hasVideo, bool hasAudio, bool hasFrame);
// The local tile's: 64 kbit/s first, then the camera off.
GalleryPicture galleryLocalPicture(bool cameraOff, bool is64BitMeeting);

}  // namespace meetingpresenters
