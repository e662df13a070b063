#pragma once
// What every video tile shares, the gallery's and the small-video list's
// alike: the video size it shows, that video fitted into its holder with
// its ratio kept, and the local user's microphone and its caption mark.

namespace meetingpresenters {

// ---- the fit
// The size a tile shows: an assistant's own video size as it is; anyone
// else's while it has both sides, else the stream's.
template <class Size>
Size shownVideoSize(bool assistant, const Size& videoSize, const Size& streamSize) {
  if (assistant) return videoSize;
  if (videoSize.width != 0 && videoSize.height != 0) return videoSize;
  return streamSize;
}

template <class T>
struct FittedSize {
  T width = 0;
  T height = 0;
};

// The size of a video `videoWidth` x `videoHeight` fitted into a holder with
// its ratio kept: as high as the holder when the holder is the wider, as wide
// when it is the narrower. A video without a ratio, or a holder without a
// height, gives the holder's own size. Centring and rounding are the caller's.
template <class T>
FittedSize<T> fittedVideoSize(T holderWidth, T holderHeight, T videoWidth, T videoHeight) {
  if (videoWidth > 0 && videoHeight > 0 && holderHeight > 0) {
    const T ratio = videoWidth / videoHeight;
    const T holderRatio = holderWidth / holderHeight;
    if (holderRatio > ratio) return {ratio * holderHeight, holderHeight};
    if (holderRatio < ratio) return {holderWidth, holderWidth / ratio};
  }
  return {holderWidth, holderHeight};
}

// ---- the microphone mark
struct TileMicState {
  bool heard = false;
  bool muted = false;
  friend bool operator==(const TileMicState&, const TileMicState&) = default;
};
// The local user's: no microphone at all is muted; otherwise the meeting's
// mute, and heard only while not muted.
TileMicState localMicState(int inputDevices, bool meetingMute, bool localCanBeHeard);

enum class MicMark { kOff, kOn, kSpeaking };
// Muted wins over heard.
MicMark micMark(bool heard, bool muted);

}  // namespace meetingpresenters
