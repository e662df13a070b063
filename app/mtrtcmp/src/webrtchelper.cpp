// The engine core: the shared instance, the factory, per-call set-up and
// tear-down, the queues and their timers, and the call state.

#include "webrtchelper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <utility>

#include "rtccapturer.h"
#include "rtcimagecapturer.h"
#include "rtclog.h"

namespace mtrtcmp {

namespace {

// The serial queue carries factory work, per-call teardown and the timer ticks, so those steps
// never overlap one another there.
constexpr const char* kCoreSerialQueueLabel = "com.quorvan.webrtchelper.s";
constexpr const char* kCoreConcurrentQueueLabel = "com.quorvan.webrtchelper.c";

// Both strings are literals, so the table can be constexpr and needs no construction before the
// first engine is made.
struct CoreFieldTrial {
  const char* name;
  const char* value;
};

// The library's field trials, installed once before the first factory.
constexpr CoreFieldTrial kCoreFieldTrials[] = {
    {"WebRTC-SpsPpsIdrIsH264Keyframe", "Enabled"},
    {"WebRTC-SendNackDelayMs", "10"},
    {"WebRTC-FrameDropper", "Enabled"},
    {"WebRTC-Audio-OpusRtcpFbNack", "Enabled"},
    {"WebRTC-Simulcast-AllocateUpToMaxBitrateForAllLayers", "Enabled"},
    {"WebRTC-ProtectionOverheadRateThreshold", "0.8"},
    {"WebRTC-ProbingScreenshareBwe", "2.5,2875,80,40,-60,3"},
    {"WebRTC-Audio-RedMultiRtx", "Enabled"},
    {"WebRTC-Video-RedMultiRtx", "Enabled"},
    // The second loss-based estimator stays off: in this library its
    // estimate has no ceiling (it takes no maximum rate), and on a
    // connection that sends only the estimator's probes (a screen share
    // whose capture gives no pictures) it grows with every feedback until
    // the rate overflows and one of the library's checks aborts the
    // process, minutes into the share.
    {"WebRTC-Bwe-LossBasedBweV2", "Enabled:false"},
    {"WebRTC-RttMult", "Enabled-1,300"},
    {"WebRTC-ReducedJitterDelayKillSwitch", "Enabled"},
    {"WebRTC-Bwe-ProbingConfiguration", "min_probe_duration:300,step_size:1.5,alr_scale:1.5"},
    {"WebRTC-Bwe-LimitProbesLowerThanThroughputEstimate", "Enabled"},
    {"WebRTC-Target-Bitrate-Rtcp", "Enabled"},
    {"WebRTC-Video-BalancedDegradation", "Enabled"},
    {"WebRTC-Video-BalancedDegradationSettings", "pixels:76800|172800|307200|691200|1555200,fps:7|10|15|15|15"},
};

// The one engine of the process, made on first use; destroyInstance ends
// it, and the next bridge started in the process makes a new one.
std::mutex g_coreInstanceMutex;
// Both globals are read and written only under g_coreInstanceMutex. The flag, not the pointer,
// decides whether sharedInstance makes a new engine, so the two must change together.
std::shared_ptr<WebRTCHelper> g_coreInstance;
bool g_coreInstanceMade = false;

// The regular statistics timer ticks 1 s after its start and then every 5 s (at 1, 6, 11 s); the
// repeat timer ticks at once and then every 3 s (at 0, 3, 6 s).
constexpr std::chrono::milliseconds kCoreStatisticFirst{1000};
constexpr std::chrono::milliseconds kCoreStatisticPeriod{5000};
constexpr std::chrono::milliseconds kCoreStatisticRepeatPeriod{3000};

}  // namespace

// ---------------------------------------------------------------- shared instance

std::vector<std::pair<std::string, std::string>> WebRTCHelper::fieldTrials() {
  // Copies the table into owned strings, in table order, in the form that InitFieldTrialDictionary
  // takes.
  std::vector<std::pair<std::string, std::string>> trials;
  for (const CoreFieldTrial& trial : kCoreFieldTrials) trials.emplace_back(trial.name, trial.value);
  return trials;
}

// The whole creation runs under the instance lock, so a second caller waits until the field trials
// and SSL are set up. Nothing called from here on the same thread may ask for the shared or
// existing instance, as the mutex is not recursive. The factory is not made here but in initData,
// which is why the field trials are in place before it.
std::shared_ptr<WebRTCHelper> WebRTCHelper::sharedInstance() {
  std::lock_guard<std::mutex> lock(g_coreInstanceMutex);
  if (g_coreInstanceMade) return g_coreInstance;
  g_coreInstanceMade = true;
  // The wake observer is started after this line and not in the constructor, because
  // weak_from_this gives an empty pointer until a shared_ptr owns the engine.
  g_coreInstance = std::make_shared<WebRTCHelper>();
  // The wake note (the audio device module again after the computer woke).
  g_coreInstance->startWakeObserver();
  rtcf::InitFieldTrialDictionary(fieldTrials());
  rtcf::InitializeSSL();
  // The library takes its tracer once per process (an engine made again by
  // a test finds it in place).
  static std::once_flag tracerOnce;
  // The once_flag is static and outlives the engine, so an engine made after destroyInstance skips
  // this step, while the SSL set-up above runs again for it.
  std::call_once(tracerOnce, [] { rtcf::SetupInternalTracer(); });
  // The library speaks through the engine's log (the callback logger), not
  // on the console.
  rtcf::SetMinDebugLogLevel(rtcf::LogSeverity::kNone);
  return g_coreInstance;
}

// Ends the engine in a fixed order: call data, then the factory, then the capturers. During that
// work the globals still point to the old engine, so a sharedInstance call made meanwhile gets
// that one and not a second engine.
void WebRTCHelper::destroyInstance() {
  std::shared_ptr<WebRTCHelper> engine;
  {
    std::lock_guard<std::mutex> lock(g_coreInstanceMutex);
    // Only the pointer is copied under the lock. The teardown waits for blocks on the serial
    // queue, and such a block would deadlock if it asked for the instance while this thread held
    // the mutex.
    engine = g_coreInstance;
  }
  if (!engine) return;
  engine->destroyData();
  engine->destroyPeerConnectionFactory();
  engine->destroyCameraCapturer();
  {
    std::lock_guard<std::mutex> lock(g_coreInstanceMutex);
    g_coreInstance.reset();
    g_coreInstanceMade = false;
  }
  // This drops the local reference before the SSL cleanup and outside the lock. If it is the last
  // one, the destructor runs here and also ends the wake observer, which joins its thread.
  engine.reset();
  rtcf::CleanupSSL();
}

// Unlike sharedInstance this never makes an engine; it returns null before the first use and after
// destroyInstance.
std::shared_ptr<WebRTCHelper> WebRTCHelper::existingInstance() {
  std::lock_guard<std::mutex> lock(g_coreInstanceMutex);
  return g_coreInstance;
}

// Takes the engine out of the global before the teardown, the reverse of destroyInstance, so a
// sharedInstance call made meanwhile builds a new engine. SSL is left initialized.
void WebRTCHelper::resetForTesting() {
  std::shared_ptr<WebRTCHelper> engine;
  {
    std::lock_guard<std::mutex> lock(g_coreInstanceMutex);
    engine = std::move(g_coreInstance);
    g_coreInstanceMade = false;
  }
  if (engine) {
    engine->destroyData();
    engine->destroyPeerConnectionFactory();
    engine->destroyCameraCapturer();
  }
}

WebRTCHelper::WebRTCHelper() {
  RtcLogEnsureModule(kMdlMtApiBs);  // the log commands know the engine's module from its start
  // Starting sizes only: initData replaces all six values, for instance the second stream's 1280 x
  // 720 with 1920 x 1080.
  capturerWidth_ = 1280;
  capturerHeight_ = 720;
  maxFrameRate_ = 30;
  secondStreamCapturerWidth = 1280;
  secondStreamCapturerHeight = 720;
  secondStreamMaxFrameRate = 15;
  registerZurCommond();
  startRtcLog();
}

// destroyDataExceptQueue normally has stopped and dropped the image capturer already; the check
// here covers an engine released without that teardown.
WebRTCHelper::~WebRTCHelper() {
  if (callbackLogger) callbackLogger->Stop();
  if (secondSendImageCapturer) secondSendImageCapturer->stopCapture();
}

// ---------------------------------------------------------------- configuration

void WebRTCHelper::initWithConfig(std::shared_ptr<RtcConfigData> config) { configData = std::move(config); }

// Only stores the setting. initData reads it, so a change during a call has no effect on the
// capture size until initData runs again.
void WebRTCHelper::initWithEncodeConfig(std::shared_ptr<RtcEncodeConfigData> config) {
  encodeConfigData = std::move(config);
}

void WebRTCHelper::initWithAbility(bool enable) {
  RtcLog("WebRTCHelper initWithAbility:%d", enable ? 1 : 0);
  // initData reads this flag; it allows 1920 x 1080 for quality type 3 or for a band of 4096 and
  // more.
  is1080PEnable = enable;
}

void WebRTCHelper::initAssistantStreamId(const std::string& streamId) {
  // The track id belongs to the former stream, so both change under one lock and no reader that
  // holds it sees a new stream with an old track.
  std::lock_guard<std::mutex> lock(midCondition);
  assistantStreamId = streamId;
  assistantTrackId.clear();
}

// A plain pointer that the engine does not own. destroyDataExceptQueue sets it to null, on a role
// change too, so it has to be given again after each teardown.
void WebRTCHelper::initWithMtRtcMpMsgHandler(CMtRtcMpMsgHandler* handler) { mtRtcMpMsgHandler = handler; }

// The engine keeps a plain pointer and calls it from callConnected and callDisconnected, so the
// delegate must stay alive until another value is set.
void WebRTCHelper::setDelegate(WebRTCHelperDelegate* delegate) { delegate_ = delegate; }

// ---------------------------------------------------------------- factory

// The factory is read on the serial queue (connections, tracks and sources
// are made there): while the queue exists it is made and released there too.
void WebRTCHelper::initPeerConnectionFactory() {
  // Makes the factory only if there is none, so repeated calls change nothing. After a failed
  // creation the pointer stays null and the next call tries again. Capturing this is enough
  // because Sync waits for the block.
  auto make = [this] {
    if (peerConnectionFactory) return;
    cameraIndex = 0;
    audioInputDeviceIndex = 0;
    audioOutputDeviceIndex = 0;
    RtcLog("setAudioPlayoutToSpeaker");
    const MtRtcMpSettings& settings = MtRtcMpGetSettings();
    rtcf::PeerConnectionFactory::Options options;
    // Either of the two settings is enough to turn on the default video codecs.
    options.defaultVideoCodecs = settings.bDefaultCodecsTrimOffer || settings.bDefaultCodecs;
    peerConnectionFactory = rtcf::PeerConnectionFactory::Create(options);
    if (!peerConnectionFactory) {
      MpLogError("WebRTCHelper initPeerConnectionFactory failed");
      return;
    }
    RtcLog("WebRTCHelper initPeerConnectionFactory new");
  };
  if (std::shared_ptr<SerialQueue> queue = serialQueue()) {
    // callConnectedInDispatch reaches this point on the serial queue itself, so Sync has to work
    // from the queue's own thread as well.
    queue->Sync(make);
  } else {
    make();
  }
}

void WebRTCHelper::destroyPeerConnectionFactory() {
  std::shared_ptr<rtcf::PeerConnectionFactory> factory;
  // Only the pointer is moved on the queue: blocks that run later see no factory, while the costly
  // release waits until the queue is free again.
  auto take = [this, &factory] { factory = std::move(peerConnectionFactory); };
  if (std::shared_ptr<SerialQueue> queue = serialQueue()) {
    queue->Sync(take);
  } else {
    take();
  }
  factory.reset();  // its threads end here, on the caller's thread
}

// Only releases the factory. The next initPeerConnectionFactory, which initData calls, makes the
// new one with new codecs.
void WebRTCHelper::restartEncoderAndDecoder() { destroyPeerConnectionFactory(); }

void WebRTCHelper::destroyCameraCapturer() {
  releaseCameraCapturers();
  // Last the screen-share slot, and the engine lets the manager go.
  if (rtcCapturer) {
    rtcCapturer->setVideoCapturer(nullptr, RtcCapturer::kScreenShareImageCapturer);
    rtcCapturer.reset();
  }
}

// ---------------------------------------------------------------- per-call data

void WebRTCHelper::initData(bool full) {
  // The full form starts a call. The other form follows a role change: it fills in what
  // destroyData(false) released and sizes the capture again, but keeps the queues, timers,
  // statistics and the camera and mute state.
  RtcLog("WebRTCHelper initData:%d", full ? 1 : 0);
  // The queues come before the factory, since initPeerConnectionFactory makes it on the serial
  // queue only if that queue exists already.
  if (full) initRtcDispatchQueue();
  initPeerConnectionFactory();
  {
    std::lock_guard<std::mutex> lock(midCondition);
    // Existing maps are kept, so a second initData without a teardown between does not lose known
    // mids.
    if (!midToStreamIdDictionary) midToStreamIdDictionary = std::make_unique<std::map<std::string, std::string>>();
    if (!streamIdToReceiveriIdDictionary) {
      streamIdToReceiveriIdDictionary = std::make_unique<std::map<std::string, std::string>>();
    }
  }
  if (!rtcCapturer) rtcCapturer = RtcCapturer::sharedInstance();

  if (full) {
    if (configData) {
      isCameraTurnOn = configData->isCameraOn;
      mainSendImagePath = configData->staticImagePath;
      isMute = !configData->isMicrophoneOn;
      mainSendImageCapturerWidth = configData->staticImageWidth;
      mainSendImageCapturerHeight = configData->staticImageHeight;
    } else {
      isCameraTurnOn = true;
      isMute = false;
      mainSendImageCapturerWidth = 0;
      mainSendImageCapturerHeight = 0;
    }
    isQuiet = false;
    isMainSendStreamEncodingEnable = true;
  }

  // The main video's size and rate: the encoder setting, else the band.
  const uint32_t band = meetingBand_.load();
  // Without an encoder setting, a band of 3000 keeps 1280 x 720 at 30, 1500 gives 1280 x 720 at
  // 15, and 600 gives 640 x 360 at 15. An encoder setting wins over the band altogether.
  uint32_t width = 1280;
  uint32_t height = 720;
  uint32_t fps = 30;
  if (encodeConfigData) {
    // Type 1 is 640 x 360. Type 3 without the 1080 ability falls back to 1280 x 720, as does every
    // other type.
    if (encodeConfigData->capturerQualityType == 1) {
      width = 640;
      height = 360;
    } else if (encodeConfigData->capturerQualityType == 3 && is1080PEnable) {
      width = 1920;
      height = 1080;
    }
    // A rate of 0 counts as not set and becomes 30.
    fps = encodeConfigData->maxFrameRate != 0 ? encodeConfigData->maxFrameRate : 30;
  } else if (band >= 4096) {
    // Without the 1080 ability a band of 4096 or more gives the same 1280 x 720 at 30 as the next
    // lower step.
    if (is1080PEnable) {
      width = 1920;
      height = 1080;
    }
  } else if (band >= 2048) {
    // 1280 x 720 at 30
  } else if (band >= 1024) {
    fps = 15;
  } else if (band >= 512) {
    width = 640;
    height = 360;
    fps = 15;
  } else {
    // Below 512 the band yields no picture size at all: 400, for example, stores 0 x 0 at 15. Code
    // that uses these fields must expect the zeros.
    width = 0;
    height = 0;
    fps = 15;
  }
  capturerWidth_ = width;
  capturerHeight_ = height;
  maxFrameRate_ = fps;

  secondStreamCapturerWidth = 1920;
  secondStreamCapturerHeight = 1080;
  secondStreamMaxFrameRate = 15;
  usingFrontCamera = true;
  mediaType = 1;

  if (full) {
    // Built from the meeting band outside the lock, then swapped in under queueMutex, the same
    // lock under which encodingParametersData hands it out to other threads.
    auto plan = RtcEncodingParametersData::initWithMeetingBand(static_cast<int32_t>(band));
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      encodingParametersData_ = std::move(plan);
    }
    isStatisticRepeatStart = false;
    isMainSendStreamVideoAudioSdpFinished = false;
    // The containers must exist before the timer starts, since its first tick comes one second
    // later on the queue's thread.
    initStatsData();
    initStatisticTimer();
  }
}

// Releases what initData set up. The form without full, for a role change, keeps the queues and
// timers. After a full teardown there is no queue, so a second call returns at the first check.
void WebRTCHelper::destroyData(bool full) {
  RtcLog("WebRTCHelper destroyData:%d", full ? 1 : 0);
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("destroyData Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  // Runs on the serial queue and waits, so no statistics tick or other queued block is using the
  // tracks and connections while they are released. The timers go first, so none fires afterwards
  // on emptied data.
  queue->Sync([weak, full] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    if (full) {
      RtcLog("WebRTCHelper destroyData destroyTimer");
      self->destroyStatisticTimer();
      self->destroyStatisticRepeatTimer();
      self->destroyMediaCollectTimer();
      RtcLog("WebRTCHelper destroyData destroyTimer end");
    }
    self->destroyDataExceptQueue(full);
  });
  // Drops this function's own reference, so that it does not keep the queue alive past
  // destroyRtcDispatchQueue, which is meant to join it.
  queue.reset();
  if (full) {
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      encodingParametersData_.reset();
    }
    destroyRtcDispatchQueue();
    isStatisticRepeatStart = false;
    isDispatchSourceChanged = false;
    dispatchSourceInterval = 0;
    isRestartMixAudioStatistic = false;
    isMainSendStreamVideoAudioSdpFinished = false;
    // Comes after the queues are gone: a tick that still ran could otherwise find the containers
    // already null.
    clearStatsData();
  }
}

// Releases the call's objects from the outside in: capturers stop before the tracks and sources
// they feed are dropped, and the connections go last. destroyData runs it on the serial queue.
void WebRTCHelper::destroyDataExceptQueue(bool full) {
  {
    std::lock_guard<std::mutex> lock(midCondition);
    midToStreamIdDictionary.reset();
    mainStreamSendMidToStreamIdDictionary.reset();
    streamIdToReceiveriIdDictionary.reset();
    receiverTrackIdToKindDictionary.reset();
    lastMixAudioCsrcDictionary.reset();
  }

  if (secondSendImageCapturer) {
    secondSendImageCapturer->stopCapture();
    secondSendImageCapturer.reset();
  }
  detachDeviceCapturers(full);

  localStream.reset();
  mainSendVideoTrack.reset();
  mainSendVideoSource.reset();
  mainSendAudioTrack.reset();
  mainSendRtpTransceiver.reset();
  secondSendVideoTrack.reset();
  secondSendVideoSource.reset();
  mtRtcMpMsgHandler = nullptr;

  if (full) {
    // setQuiet(false) undoes the quiet state through its own path while the connections still
    // exist, before the flag is set back.
    if (isQuiet) {
      setQuiet(false);
      isQuiet = false;
    }
    isMute = false;
    isCameraTurnOn = true;
  }

  mainSendImagePath.clear();
  isCodecStatisticRequested = false;
  mediaType = 1;
  cameraCapturerWidth = 0;
  cameraCapturerHeight = 0;
  {
    std::lock_guard<std::mutex> lock(midCondition);
    assistantStreamId.clear();
    assistantTrackId.clear();
  }

  stopNetCaptureTimer();
  stopNetCapture();
  deleteAllPeerConnection();
  RtcLog("WebRTCHelper destroyDataExceptQueue end");
}

// ---------------------------------------------------------------- statistics containers

std::array<std::unique_ptr<std::vector<StatsValues>>*, 6> WebRTCHelper::statisticArrays() {
  // Gives the addresses of the members, so one loop can create or reset them all. Callers hold
  // statsCondition while they use them; a new array member must be added here and in the count of
  // the return type.
  return {&mainStreamSendAudioStatisticArray,  &mainStreamSendVideoStatisticArray,
          &mainStreamReceiveAudioStatisticArray, &mainStreamReceiveVideoStatisticArray,
          &secondStreamSendVideoStatisticArray, &secondStreamReceiveVideoStatisticArray};
}

std::array<std::unique_ptr<RtcStatsDictionary>*, 8> WebRTCHelper::statsTables() {
  // The last two tables are the RTP statistics of the sent videos, which have no counterpart among
  // the six arrays.
  return {&mainStreamSendAudioRtcStatsDictionary,   &mainStreamSendVideoRtcStatsDictionary,
          &mainStreamReceiveAudioRtcStatsDictionary, &mainStreamReceiveVideoRtcStatsDictionary,
          &secondStreamSendVideoRtcStatsDictionary, &secondStreamReceiveVideoRtcStatsDictionary,
          &mainStreamSendVideoRtcRtpStatsDictionary, &secondStreamSendVideoRtcRtpStatsDictionary};
}

// Replaces all containers with empty ones, so nothing from the previous call is counted in the new
// one.
void WebRTCHelper::initStatsData() {
  std::lock_guard<std::mutex> lock(statsCondition);
  isStatsNoReceivedBytesChanged = false;
  statsNoReceivedBytesChangedCount = 0;
  for (auto* array : statisticArrays()) *array = std::make_unique<std::vector<StatsValues>>();
  for (auto* table : statsTables()) *table = std::make_unique<RtcStatsDictionary>();
}

// Leaves the pointers null, not the containers empty, so readers must check for null between
// calls.
void WebRTCHelper::clearStatsData() {
  {
    std::lock_guard<std::mutex> lock(statsCondition);
    for (auto* array : statisticArrays()) array->reset();
    for (auto* table : statsTables()) table->reset();
    isStatsNoReceivedBytesChanged = false;
    statsNoReceivedBytesChangedCount = 0;
  }
  isSaveStats = false;
}

// ---------------------------------------------------------------- queues and timers

std::shared_ptr<SerialQueue> WebRTCHelper::serialQueue() const {
  // The returned copy keeps the queue alive for the caller even if destroyRtcDispatchQueue drops
  // the engine's reference at the same time. It is null between calls.
  std::lock_guard<std::mutex> lock(queueMutex);
  return rtcSerialDispatchQueue;
}

std::shared_ptr<ConcurrentQueue> WebRTCHelper::concurrentQueue() const {
  std::lock_guard<std::mutex> lock(queueMutex);
  return rtcConcurrentDispatchQueue;
}

std::shared_ptr<RtcEncodingParametersData> WebRTCHelper::encodingParametersData() const {
  std::lock_guard<std::mutex> lock(queueMutex);
  return encodingParametersData_;
}

// Makes only the queue that is missing, so the timer functions can call it each time.
void WebRTCHelper::initRtcDispatchQueue() {
  std::lock_guard<std::mutex> lock(queueMutex);
  if (!rtcSerialDispatchQueue) rtcSerialDispatchQueue = std::make_shared<SerialQueue>(kCoreSerialQueueLabel);
  if (!rtcConcurrentDispatchQueue) {
    rtcConcurrentDispatchQueue = std::make_shared<ConcurrentQueue>(kCoreConcurrentQueueLabel);
  }
}

void WebRTCHelper::destroyRtcDispatchQueue() {
  std::shared_ptr<SerialQueue> serial;
  std::shared_ptr<ConcurrentQueue> concurrent;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    serial = std::move(rtcSerialDispatchQueue);
    concurrent = std::move(rtcConcurrentDispatchQueue);
    // The timer ids belong to the queue that goes away. If one stayed nonzero, the next call's
    // init function would take its timer for running and start none.
    statisticDispatchSource = 0;
    statisticDispatchRepeatSource = 0;
    mediaCollectSource = 0;
  }
  // Joined here, outside the lock: their last blocks may still ask for them.
  serial.reset();
  concurrent.reset();
}

void WebRTCHelper::initStatisticTimer() {
  // Called before the lock is taken, because it locks the same non-recursive mutex.
  initRtcDispatchQueue();
  std::lock_guard<std::mutex> lock(queueMutex);
  if (statisticDispatchSource != 0 || !rtcSerialDispatchQueue) return;
  // The engine owns the queue and the queue holds the timer's block, so a strong pointer here
  // would be a cycle that keeps the engine alive forever.
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  statisticDispatchSource = rtcSerialDispatchQueue->StartTimer(kCoreStatisticFirst, kCoreStatisticPeriod, [weak] {
    std::shared_ptr<WebRTCHelper> self = weak.lock();
    if (!self) return;
    self->statistic();
    if (self->isDispatchSourceChanged) self->isDispatchSourceChanged = false;
  });
  // The interval in seconds, kept equal to kCoreStatisticPeriod; the repeat timer sets 3 in the
  // same way.
  dispatchSourceInterval = 5;
  isStatisticDispatchSourcePaused = false;
  dispatchSourceStatisticCount = 0;
  mainSendStreamAveragePacketLostPercentInMinute = 0;
  mainReceiveStreamAveragePacketLostPercentInMinute = 0;
}

void WebRTCHelper::pauseStatisticTimer() {
  std::lock_guard<std::mutex> lock(queueMutex);
  // A timer already paused is left alone, so each suspend is matched by exactly one resume.
  if (statisticDispatchSource == 0 || !rtcSerialDispatchQueue || isStatisticDispatchSourcePaused) return;
  rtcSerialDispatchQueue->SuspendTimer(statisticDispatchSource);
  isStatisticDispatchSourcePaused = true;
}

void WebRTCHelper::resumeStatisticTimer() {
  std::lock_guard<std::mutex> lock(queueMutex);
  // Set even when nothing was paused: the 5 second interval replaces the 3 that
  // initStatisticRepeatTimer stored.
  dispatchSourceInterval = 5;
  if (statisticDispatchSource == 0 || !rtcSerialDispatchQueue || !isStatisticDispatchSourcePaused) return;
  rtcSerialDispatchQueue->ResumeTimer(statisticDispatchSource);
  isStatisticDispatchSourcePaused = false;
}

void WebRTCHelper::destroyStatisticTimer() {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (statisticDispatchSource != 0 && rtcSerialDispatchQueue) {
      // A paused timer is resumed before it is cancelled, which keeps suspends and resumes in
      // pairs and clears the flag for the next timer.
      if (isStatisticDispatchSourcePaused) {
        rtcSerialDispatchQueue->ResumeTimer(statisticDispatchSource);
        isStatisticDispatchSourcePaused = false;
      }
      rtcSerialDispatchQueue->CancelTimer(statisticDispatchSource);
    }
    statisticDispatchSource = 0;
  }
  dispatchSourceStatisticCount = 0;
  mainSendStreamAveragePacketLostPercentInMinute = 0;
  mainReceiveStreamAveragePacketLostPercentInMinute = 0;
}

// Does not pause the regular timer: unless pauseStatisticTimer is called as well, both run and
// statistic is called from each.
void WebRTCHelper::initStatisticRepeatTimer() {
  initRtcDispatchQueue();
  std::lock_guard<std::mutex> lock(queueMutex);
  if (statisticDispatchRepeatSource != 0 || !rtcSerialDispatchQueue) return;
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  statisticDispatchRepeatSource =
      rtcSerialDispatchQueue->StartTimer(std::chrono::milliseconds(0), kCoreStatisticRepeatPeriod, [weak] {
        std::shared_ptr<WebRTCHelper> self = weak.lock();
        if (!self) return;
        self->statistic();
        if (self->isDispatchSourceChanged) self->isDispatchSourceChanged = false;
      });
  dispatchSourceInterval = 3;
}

void WebRTCHelper::destroyStatisticRepeatTimer() {
  std::lock_guard<std::mutex> lock(queueMutex);
  if (statisticDispatchRepeatSource != 0 && rtcSerialDispatchQueue) {
    rtcSerialDispatchQueue->CancelTimer(statisticDispatchRepeatSource);
  }
  statisticDispatchRepeatSource = 0;
}

// While a collect timer runs, a call with another period changes nothing; destroyMediaCollectTimer
// has to come first. The seconds are widened to 64 bits before the multiplication, so 5000000 s
// gives 5000000000 ms without overflow.
void WebRTCHelper::initMediaCollectTimer(uint32_t seconds) {
  initRtcDispatchQueue();
  std::lock_guard<std::mutex> lock(queueMutex);
  if (mediaCollectSource != 0 || !rtcSerialDispatchQueue) return;
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  mediaCollectSource = rtcSerialDispatchQueue->StartTimer(
      std::chrono::milliseconds(0), std::chrono::milliseconds(static_cast<int64_t>(seconds) * 1000), [weak] {
        std::shared_ptr<WebRTCHelper> self = weak.lock();
        if (self) self->statisticForMediaCollect();
      });
}

void WebRTCHelper::destroyMediaCollectTimer() {
  std::lock_guard<std::mutex> lock(queueMutex);
  if (mediaCollectSource != 0 && rtcSerialDispatchQueue) rtcSerialDispatchQueue->CancelTimer(mediaCollectSource);
  mediaCollectSource = 0;
}

// ---------------------------------------------------------------- call state

namespace {

// The configured send band of sendBandType 1..7 (kbit/s); 0 for any other.
uint32_t ConfiguredSendBand(const RtcConfigData* config) {
  constexpr uint32_t kBands[] = {512, 768, 1024, 1536, 2048, 3072, 4096};
  // The range check also guards the index below: type 1 reads entry 0 (512), type 7 reads entry 6
  // (4096).
  if (config == nullptr || config->sendBandType < 1 || config->sendBandType > 7) return 0;
  return kBands[config->sendBandType - 1];
}

// The call's send band: the smaller of the configured one and the meeting
// bandwidth, the meeting bandwidth alone without a configured one.
uint32_t CallSendBand(const RtcConfigData* config, uint32_t meetingBand) {
  const uint32_t configured = ConfiguredSendBand(config);
  // Type 5 (2048) in a meeting of 1024 gives 1024, and in one of 4096 it gives 2048; type 0 in a
  // meeting of 3000 gives 3000.
  return configured == 0 ? meetingBand : std::min(configured, meetingBand);
}

}  // namespace

// Handles three cases: a new call gets a full set-up, a return after a role change gets the
// partial one, and a repeated call while connected is ignored together with its band.
void WebRTCHelper::callConnected(uint32_t band) {
  RtcLog("WebRTCHelper callConnected:%du", band);
  if (!isCallConnected_) {
    isCallConnected_ = true;
    isCallDisconnectRoleChanged = false;
    // Stored before initData, which derives the capture size and the encoding plan from it.
    meetingBand_ = band;
    sendBand_ = CallSendBand(configData.get(), band);
    initData(true);
    // Told last, so the delegate finds the queues, factory and timers in place. Status 0 is
    // connected, 1 disconnected and 2 torn down for a role change.
    if (WebRTCHelperDelegate* d = delegate()) d->status(*this, 0);
    return;
  }
  RtcLog("callConnected isCallConnected==YES");
  if (isCallDisconnectRoleChanged) {
    // The role-change form sizes the capture from the band stored before.
    isCallDisconnectRoleChanged = false;
    // With 2048 stored and 1024 passed in, the capture stays at 1280 x 720 at 30 while the send
    // band is worked out from 1024. The delegate gets no status in this case.
    initData(false);
    meetingBand_ = band;
    sendBand_ = CallSendBand(configData.get(), band);
    return;
  }
  RtcLog("callConnected isCallConnected==YES,isCallDisconnectRoleChanged=NO");
}

// Needs a serial queue that exists already. After a full teardown there is none, and the call is
// then only logged, not kept for later.
void WebRTCHelper::callConnectedInDispatch(uint32_t band) {
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("callConnectedInDispatch Queue==nil");
    return;
  }
  // The block may run after the engine has ended, so it holds only a weak pointer and does nothing
  // then.
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak, band] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) self->callConnected(band);
  });
}

void WebRTCHelper::callDisconnected(bool roleChanged) {
  RtcLog("WebRTCHelper callDisconnected:%d", roleChanged ? 1 : 0);
  if (!isCallConnected_) {
    RtcLog("callDisconnected isCallConnected==NO");
    return;
  }
  if (roleChanged) {
    // isCallConnected_ stays true on a role change; this flag is what sends the next callConnected
    // into its partial set-up.
    isCallDisconnectRoleChanged = true;
    isCallDisconnectRoleChangedNeedRtcPlayAgain = true;
    destroyData(false);
    if (WebRTCHelperDelegate* d = delegate()) d->status(*this, 2);
    return;
  }
  isCallConnected_ = false;
  isCallDisconnectRoleChanged = false;
  isCallDisconnectRoleChangedNeedRtcPlayAgain = false;
  // The state flags are changed before the teardown, so isWebRTCCallDisconnected already answers
  // true while it runs. The delegate hears of it only afterwards.
  destroyData(true);
  if (WebRTCHelperDelegate* d = delegate()) d->status(*this, 1);
}

void WebRTCHelper::callDisconnectedInDispatch() {
  std::shared_ptr<SerialQueue> queue = serialQueue();
  if (!queue) {
    RtcLog("callDisconnectedInDispatch Queue==nil");
    return;
  }
  std::weak_ptr<WebRTCHelper> weak = weak_from_this();
  queue->Async([weak] {
    if (std::shared_ptr<WebRTCHelper> self = weak.lock()) self->callDisconnected(false);
  });
}

bool WebRTCHelper::isWebRTCCallDisconnected() const { return !isCallConnected_; }

// Moves the connection out under the lock and closes it after, so callbacks during the close can
// take pcMutex. The slot is empty at once, and a second call or another type does nothing.
void WebRTCHelper::closePeerConnection(uint32_t type) {
  std::shared_ptr<rtcf::PeerConnection> pc;
  {
    std::lock_guard<std::mutex> lock(pcMutex);
    if (type == EmPub) {
      pc = std::move(mainStreamSendPeerConnection);
    } else if (type == EmAssPub) {
      pc = std::move(secondStreamSendPeerConnection);
    }
  }
  if (pc) pc->close();
}

// ---------------------------------------------------------------- operations filled in later

void WebRTCHelper::requestDevicePerformance() { RtcLog("WebRTCHelper requestDevicePerformance"); }

// Turns the asynchronous statistics request into a blocking one. No value means no connection or
// no answer in time; an empty list is a real answer. It must not be called on the thread that
// delivers the completion, or the wait can only time out.
std::optional<std::vector<rtcf::RtpStreamStats>> WaitPeerStatistics(const std::shared_ptr<rtcf::PeerConnection>& pc,
                                                                    std::chrono::milliseconds within) {
  if (!pc) return std::nullopt;
  // Shared with the completion, which may come after the wait gave up.
  struct Pending {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<std::vector<rtcf::RtpStreamStats>> stats;
  };
  auto pending = std::make_shared<Pending>();
  // The completion holds its own reference to the shared state, so a late answer writes into live
  // memory and is then dropped with it.
  pc->statistics([pending](std::vector<rtcf::RtpStreamStats> stats) {
    std::lock_guard<std::mutex> lock(pending->mu);
    pending->stats = std::move(stats);
    pending->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(pending->mu);
  // The predicate is checked before waiting, so an answer that came before this line is not
  // missed, and a spurious wake-up does not end the wait.
  if (!pending->cv.wait_for(lock, within, [&] { return pending->stats.has_value(); })) return std::nullopt;
  return std::move(pending->stats);
}

}  // namespace mtrtcmp
