// The local send streams: the main stream (camera video in three encodings
// low, middle, high, and the microphone) on send connection 0, the second
// stream (content sharing, one encoding) on send connection 2; their bitrates
// from the plan, the encoding switches, and their teardown. Runs on the
// engine's serial queue; only the local-track notices go to the concurrent
// queue.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "rtccapturer.h"
#include "rtcimagecapturer.h"
#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

namespace {

// Both send streams use this one stream id, and the second stream's video track also takes
// kSendVideoTrackId. The equal ids do not meet on one connection, because the main stream goes to
// EmPub and the second to EmAssPub.
constexpr const char* kSendStreamId = "ARDAMS";
constexpr const char* kSendAudioTrackId = "ARDAMSa0";
constexpr const char* kSendVideoTrackId = "ARDAMSv0";
constexpr int kSendTemporalLayers = 3;

// The plan holds unsigned rates and the encodings take int, so the value is capped before the
// cast: 1500000 passes unchanged, while 3000000000 becomes 2147483647 instead of turning negative.
int SendBps(uint32_t bps) { return static_cast<int>(std::min<uint32_t>(bps, INT_MAX)); }

// The maximum comes before the minimum, as in SendSetLayer. Both are plain uint32_t, so swapped
// arguments would compile without a word.
rtcf::RtpEncodingParameters SendEncoding(uint32_t maxBps, uint32_t minBps, bool active, uint32_t fps) {
  rtcf::RtpEncodingParameters encoding;
  encoding.active = true;
  encoding.numTemporalLayers = kSendTemporalLayers;
  encoding.maxFramerate = static_cast<int>(fps);
  encoding.maxBitrateBps = SendBps(maxBps);
  encoding.minBitrateBps = SendBps(minBps);
  encoding.active = active;
  return encoding;
}

// Changes only the two bitrates and the active flag. Frame rate, temporal layers and whatever else
// the sender reported stay as they were read.
void SendSetLayer(rtcf::RtpEncodingParameters& encoding, uint32_t maxBps, uint32_t minBps, bool active) {
  encoding.maxBitrateBps = SendBps(maxBps);
  encoding.minBitrateBps = SendBps(minBps);
  encoding.active = active;
}

// Takes every track off the connection's senders, logging each under the
// caller's name; the connection itself stays.
void SendRemoveTracks(rtcf::PeerConnection* pc, const char* caller) {
  // Null is accepted so that the teardown methods can pass the selected connection without
  // checking it first.
  if (!pc) return;
  for (const std::shared_ptr<rtcf::RtpSender>& sender : pc->senders()) {
    std::shared_ptr<rtcf::MediaStreamTrack> track = sender ? sender->track() : nullptr;
    // Senders without a track are passed over, so a repeated teardown neither removes nor logs
    // them again.
    if (!track) continue;
    // The ids are copied before removeTrack, so the log line does not depend on what the removal
    // leaves in the sender.
    const std::string trackId = track->trackId();
    const std::string kind = track->kind();
    const std::string senderId = sender->senderId();
    pc->removeTrack(sender);
    RtcLog("%s trackid:%s,trackkind:%s,senderid:%s", caller, trackId.c_str(), kind.c_str(), senderId.c_str());
  }
}

}  // namespace

// ---------------------------------------------------------------- main stream

std::shared_ptr<rtcf::AudioTrack> WebRTCHelper::createAudioTrack() {
  // Either failure gives null. Only the missing factory is logged here; createMainSendAudioTrack
  // logs the null result in both cases.
  if (!peerConnectionFactory) {
    RtcLog("createAudioTrack peerConnectionFactory==nil");
    return nullptr;
  }
  std::shared_ptr<rtcf::AudioSource> source = peerConnectionFactory->audioSourceWithConstraints(defaultMediaConstraints());
  if (!source) return nullptr;
  return peerConnectionFactory->audioTrackWithSource(source, kSendAudioTrackId);
}

void WebRTCHelper::createMainSendAudioTrack() {
  std::shared_ptr<rtcf::AudioTrack> track = createAudioTrack();
  if (!track) {
    RtcLog("createMainSendAudioTrack audioTrack==nil");
    return;
  }
  mainSendAudioTrack = track;
  // The mute state is applied before the track joins the connection, so a muted microphone is not
  // sent in between.
  track->setEnabled(!isMute);
  // Without a publishing connection the track is still kept in the member and announced to the
  // delegate; it is just not added anywhere.
  if (std::shared_ptr<rtcf::PeerConnection> pc = selectPeerConnection(EmPub)) {
    pc->addTrack(track, {kSendStreamId});
  }

  std::shared_ptr<ConcurrentQueue> queue = concurrentQueue();
  if (!queue) {
    RtcLog("createMainSendAudioTrack Queue==nil");
    return;
  }
  // The weak pointer keeps a queued notice from prolonging the helper's life: if the helper is
  // gone when the task runs, nothing happens. The track is captured as a strong reference, so the
  // notice still has it even if destroyMainSendStream has reset the member meanwhile.
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak, track] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    if (WebRTCHelperDelegate* d = self->delegate()) d->didSetLocalAudioTrack(*self, track);
  });
}

void WebRTCHelper::createMainSendVideoTrack() {
  if (!peerConnectionFactory) {
    RtcLog("createMainSendVideoTrack peerConnectionFactory==nil");
    return;
  }
  localStream = peerConnectionFactory->mediaStreamWithStreamId(kSendStreamId);
  // The source survives repeated calls, so a track already made keeps its source.
  // destroyMainSendStream resets both, and the next call builds them anew.
  if (!mainSendVideoSource) mainSendVideoSource = peerConnectionFactory->videoSource(false);
  if (!mainSendVideoSource) {
    RtcLog("createMainSendVideoTrack videoSource==nil");
    return;
  }
  // Runs before the early return for an existing track, so a repeated call also brings a changed
  // size or frame rate to the source.
  mainSendVideoSource->adaptOutputFormat(static_cast<int>(capturerWidth()), static_cast<int>(capturerHeight()),
                                         static_cast<int>(maxFrameRate()));

  if (isCameraTurnOn) {
    startMainSendCameraCapture();
  } else {
    // The still image stands in for the camera.
    if (mainSendCameraCapturer) mainSendCameraCapturer->SetSource(nullptr);
    RtcLog("WebRTCHelper startMainSendImageCapture");
  }

  if (mainSendVideoTrack) return;  // a repeated call only attaches the capture again

  std::shared_ptr<rtcf::VideoTrack> track = peerConnectionFactory->videoTrackWithSource(mainSendVideoSource,
                                                                                       kSendVideoTrackId);
  if (!track) {
    RtcLog("createMainSendVideoTrack videoTrack==nil");
    return;
  }
  mainSendVideoTrack = track;
  rtcf::RtpTransceiverInit init;
  init.direction = rtcf::TransceiverDirection::kSendOnly;
  init.streamIds = {kSendStreamId};

  // Without a stored plan, one is made from the meeting band for these first encodings only; it is
  // not stored here. The calculation has to run before the fields are read below, and false means
  // it is done without a second stream.
  std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData();
  if (!plan) plan = RtcEncodingParametersData::initWithMeetingBand(static_cast<int32_t>(meetingBand()));
  plan->calculateWithSecondStream(false, isCameraTurnOn);
  // One frame-rate limit serves all three encodings; they differ here only in bitrates and active
  // flag.
  const uint32_t fps = maxFrameRate();
  // Index 0 low, 1 middle, 2 high: every later change relies on this order.
  init.sendEncodings = {
      SendEncoding(plan->minEncodingParametersMaxBitrate, plan->minEncodingParametersMinBitrate,
                   plan->minEncodingParametersIsActive, fps),
      SendEncoding(plan->midEncodingParametersMaxBitrate, plan->midEncodingParametersMinBitrate,
                   plan->midEncodingParametersIsActive, fps),
      SendEncoding(plan->maxEncodingParametersMaxBitrate, plan->maxEncodingParametersMinBitrate,
                   plan->maxEncodingParametersIsActive, fps),
  };

  RtcLog("mtrtcmp createMainSendVideoTrack addTransceiverWithTrack:%lu",
         static_cast<unsigned long>(init.sendEncodings.size()));
  if (std::shared_ptr<rtcf::PeerConnection> pc = selectPeerConnection(EmPub)) {
    // The transceiver is kept because changeMainSendStreamBitrateBps reaches the sender through
    // it. While it is null, that method adjusts only the connection's limits.
    mainSendRtpTransceiver = pc->addTransceiverWithTrack(track, init);
  } else {
    RtcLog("createMainSendVideoTrack mainStreamSendPeerConnection==nil");
  }

  std::shared_ptr<ConcurrentQueue> queue = concurrentQueue();
  if (!queue) {
    RtcLog("createMainSendVideoTrack Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  // The sizes are copied on the engine's queue so that the task on the concurrent queue does not
  // read the helper's members while they may change.
  const uint64_t width = cameraCapturerWidth;
  const uint64_t height = cameraCapturerHeight;
  queue->Async([weak, track, width, height] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    if (WebRTCHelperDelegate* d = self->delegate()) d->didSetLocalVideoTrack(*self, track, width, height);
  });
}

// The meeting camera on the main video source (attach) or on none; it
// starts when the camera is on and a camera opens.
void WebRTCHelper::startMainSendCameraCapture(bool attach) {
  const bool enable = isCameraEnable();
  RtcLog("WebRTCHelper startMainSendCameraCapture:%d startCapture:%d", attach ? 1 : 0, enable ? 1 : 0);
  // With attach false the meeting camera gets a null source. That does not hold back the start
  // below, which depends only on the camera being on and enabled.
  std::shared_ptr<rtcf::VideoSource> source = attach ? mainSendVideoSource : nullptr;
  if (std::shared_ptr<RtcCameraVideoCapturer> meeting = cameraCapturer(kRtcMeetingCameraType, true)) {
    // Set before startCapture, so the first captured frames already have their destination.
    meeting->setDelegate(source);
  }
  if (isCameraTurnOn && enable) startCapture();
}

void WebRTCHelper::stopMainSendCameraCapture() { stopCapture(); }

void WebRTCHelper::changeMainSendStreamBitrateBps() {
  RtcLog("changeMainSendStreamBitrateBps");
  // This check must come before any change: the layers are written together with the plan's active
  // flags, so going on would switch disabled encodings back on.
  if (!isMainSendStreamEncodingEnable) {
    RtcLog("changeMainSendStreamBitrateBps disable encoding,return");
    return;
  }
  std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData();
  if (!plan) return;
  if (std::shared_ptr<rtcf::PeerConnection> pc = selectPeerConnection(EmPub)) {
    RtcLog("changeMainSendStreamBitrateBps mainPeerConnection");
    // The connection's limits, in the order minimum, current, maximum. They apply to the
    // connection as a whole and are set even when there is no transceiver yet.
    pc->setBweMinBitrateBps(SendBps(plan->mainStreamSendPeerConnectionMinBitrate),
                            SendBps(plan->mainStreamSendPeerConnectionCurrentBitrate),
                            SendBps(plan->mainStreamSendPeerConnectionMaxBitrate));
  }
  if (!mainSendRtpTransceiver) return;
  std::shared_ptr<rtcf::RtpSender> sender = mainSendRtpTransceiver->sender();
  if (!sender) return;
  // The current parameters are read, edited and written back whole, so fields not touched here
  // return to the sender as they were.
  rtcf::RtpParameters parameters = sender->parameters();
  std::vector<rtcf::RtpEncodingParameters>& encodings = parameters.encodings;
  // Layers are matched by index. With three encodings they are low, middle, high; with two, low
  // and middle, and the plan's high values go unused. With any other count the parameters are
  // written back unchanged.
  if (encodings.size() == 3) {
    SendSetLayer(encodings[0], plan->minEncodingParametersMaxBitrate, plan->minEncodingParametersMinBitrate,
                 plan->minEncodingParametersIsActive);
    SendSetLayer(encodings[1], plan->midEncodingParametersMaxBitrate, plan->midEncodingParametersMinBitrate,
                 plan->midEncodingParametersIsActive);
    SendSetLayer(encodings[2], plan->maxEncodingParametersMaxBitrate, plan->maxEncodingParametersMinBitrate,
                 plan->maxEncodingParametersIsActive);
  } else if (encodings.size() == 2) {
    SendSetLayer(encodings[0], plan->minEncodingParametersMaxBitrate, plan->minEncodingParametersMinBitrate,
                 plan->minEncodingParametersIsActive);
    SendSetLayer(encodings[1], plan->midEncodingParametersMaxBitrate, plan->midEncodingParametersMinBitrate,
                 plan->midEncodingParametersIsActive);
  }
  // The edits above were made on a local object and take effect only through this call. An empty
  // text means success; an error is logged and not retried.
  const std::string error = sender->setParameters(parameters);
  if (!error.empty()) RtcLog("changeMainSendStreamBitrateBps setParameters error:%s", error.c_str());
}

// Edits only the parameters passed in; handing them to the sender is left to the caller. The
// bitrates stay, so enabling again needs only the flags.
void WebRTCHelper::disableMainSendStreamEncoding(rtcf::RtpParameters& parameters) {
  for (rtcf::RtpEncodingParameters& encoding : parameters.encodings) encoding.active = false;
}

// Restores the plan's choice instead of switching everything on. For a plan with low and middle
// active and high not, three encodings become on, on, off. Without a plan, two or three encodings
// all end up off, while a single encoding is switched on in either case, since the plan's layers
// do not map onto it.
void WebRTCHelper::enableMainSendStreamEncoding(rtcf::RtpParameters& parameters) {
  std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData();
  const bool low = plan && plan->minEncodingParametersIsActive;
  const bool mid = plan && plan->midEncodingParametersIsActive;
  const bool high = plan && plan->maxEncodingParametersIsActive;
  RtcLog("enableMainSendStreamEncoding active:%d,%d,%d", low ? 1 : 0, mid ? 1 : 0, high ? 1 : 0);
  std::vector<rtcf::RtpEncodingParameters>& encodings = parameters.encodings;
  if (encodings.size() == 3) {
    encodings[0].active = low;
    encodings[1].active = mid;
    encodings[2].active = high;
  } else if (encodings.size() == 2) {
    encodings[0].active = low;
    encodings[1].active = mid;
  } else {
    for (rtcf::RtpEncodingParameters& encoding : encodings) encoding.active = true;
  }
}

void WebRTCHelper::destroyMainSendStream() {
  RtcLog("destroyMainSendStream");
  mainSendVideoSource.reset();
  if (isCameraTurnOn && mainSendCameraCapturer) mainSendCameraCapturer->SetSource(nullptr);
  mainSendVideoTrack.reset();
  mainSendAudioTrack.reset();
  // The members are already released, but the tracks are found through the connection's senders,
  // not through them. The temporary shared pointer lives until the call returns, so the raw
  // pointer stays valid throughout.
  SendRemoveTracks(selectPeerConnection(EmPub).get(), "destroyMainSendStream");
  mainSendRtpTransceiver.reset();
}

// ---------------------------------------------------------------- second stream

void WebRTCHelper::createSecondSendStream() {
  RtcLog("createSecondSendStream");
  if (!peerConnectionFactory) {
    RtcLog("createSecondSendStream peerConnectionFactory==nil");
    return;
  }
  // Unlike the main stream, each call makes a new source, and with it a new capturer and track.
  secondSendVideoSource = peerConnectionFactory->videoSource(true);
  if (!secondSendVideoSource) {
    RtcLog("createSecondSendStream videoSource==nil");
    return;
  }
  const int width = static_cast<int>(secondStreamCapturerWidth);
  const int height = static_cast<int>(secondStreamCapturerHeight);
  const int fps = static_cast<int>(secondStreamMaxFrameRate);
  secondSendVideoSource->adaptOutputFormat(width, height, fps);

  // The desktop capture feeds the stream: the screen-share image capturer,
  // registered with the capture manager, fits every picture into the
  // stream's size and sends it at once.
  if (secondSendImageCapturer) secondSendImageCapturer->stopCapture();
  // The capturer holds the source through a weak_ptr, so it does not keep the source alive by
  // itself.
  secondSendImageCapturer = std::make_shared<RtcImageCapturer>(secondSendVideoSource);
  secondSendImageCapturer->setImageCapturerSize(width, height);
  if (rtcCapturer) rtcCapturer->setVideoCapturer(secondSendImageCapturer, RtcCapturer::kScreenShareImageCapturer);
  // The modes are set before startCapture. Synchronous sending means each desktop picture goes out
  // on the thread that delivers it, without waiting for the capturer's timer.
  secondSendImageCapturer->isSyncSendData = true;
  secondSendImageCapturer->isAdaptSendFrameSize = true;
  secondSendImageCapturer->isScreenCast = true;
  // Level 2 stands for 15 frames a second (0.067 s). It is independent of
  // secondStreamMaxFrameRate, which limits the source's output format above and the encoding
  // below.
  secondSendImageCapturer->startCapture(2);

  secondSendVideoTrack = peerConnectionFactory->videoTrackWithSource(secondSendVideoSource, kSendVideoTrackId);
  if (!secondSendVideoTrack) {
    RtcLog("createSecondSendStream videoTrack==nil");
    return;
  }
  rtcf::RtpTransceiverInit init;
  init.direction = rtcf::TransceiverDirection::kSendOnly;
  init.streamIds = {kSendStreamId};

  std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData();
  if (!plan) plan = RtcEncodingParametersData::initWithMeetingBand(static_cast<int32_t>(meetingBand()));
  // True makes the plan count the second stream in; it must run before the second stream's
  // bitrates are read below.
  plan->calculateWithSecondStream(true, isCameraTurnOn);
  // Filled in directly rather than through SendEncoding, so the number of temporal layers keeps
  // the type's default.
  rtcf::RtpEncodingParameters encoding;
  encoding.active = true;
  encoding.maxFramerate = fps;
  encoding.maxBitrateBps = SendBps(plan->secondStreamEncodingParametersMaxBitrate);
  encoding.minBitrateBps = SendBps(plan->secondStreamEncodingParametersMinBitrate);
  init.sendEncodings = {encoding};

  if (std::shared_ptr<rtcf::PeerConnection> pc = selectPeerConnection(EmAssPub)) {
    // This transceiver is not stored; destroySecondSendStream finds its sender through the
    // connection.
    pc->addTransceiverWithTrack(secondSendVideoTrack, init);
  } else {
    RtcLog("createSecondSendStream secondStreamSendPeerConnection==nil");
  }
  RtcLog("createSecondSendStream end");
}

void WebRTCHelper::addSecondSendStream() {
  // Puts the existing track on the connection that EmAssPub now selects, while source and capturer
  // run on untouched. Without a track, before creation or after teardown, it does nothing.
  if (!secondSendVideoTrack) return;
  rtcf::RtpTransceiverInit init;
  init.direction = rtcf::TransceiverDirection::kSendOnly;
  init.streamIds = {kSendStreamId};
  if (std::shared_ptr<rtcf::PeerConnection> pc = selectPeerConnection(EmAssPub)) {
    pc->addTransceiverWithTrack(secondSendVideoTrack, init);
  }
}

void WebRTCHelper::destroySecondSendStream() {
  // The track marks whether the stream exists, so a second teardown ends here after a log line.
  if (!secondSendVideoTrack) {
    RtcLog("destroySecondSendStream _secondSendVideoTrack==nil");
    return;
  }
  RtcLog("destroySecondSendStream");
  secondSendVideoSource.reset();
  if (secondSendImageCapturer) {
    // Stopped before the reference is dropped, because others may still hold the capturer;
    // stopping also clears its video source.
    secondSendImageCapturer->stopCapture();
    secondSendImageCapturer.reset();
  }
  // Empties the slot that createSecondSendStream filled, so that the capture manager no longer has
  // this capturer registered for screen sharing.
  if (rtcCapturer) rtcCapturer->setVideoCapturer(nullptr, RtcCapturer::kScreenShareImageCapturer);
  secondSendVideoTrack.reset();
  SendRemoveTracks(selectPeerConnection(EmAssPub).get(), "destroySecondSendStream");
  if (std::shared_ptr<RtcEncodingParametersData> plan = encodingParametersData()) {
    // Recalculates the plan without the second stream. Nothing is sent to the main stream's sender
    // here; changeMainSendStreamBitrateBps is what applies a plan to it.
    plan->calculateWithSecondStream(false, isCameraTurnOn);
  }
}

}  // namespace mtrtcmp
