// WebRTCHelper: the media engine of the terminal's RTC calls, once per
// process, over the layer rtcframework. It owns the factory, the four peer
// connections, the local tracks and their capture, the maps from SDP mids to
// conference stream ids, two queues with the statistic timers, and the call
// state.
//
// The bridge's handlers call the entry halves on the bridge's task; every
// later library step runs on the serial queue "com.quorvan.webrtchelper.s",
// delegate calls on the concurrent queue "com.quorvan.webrtchelper.c". Blocks
// hold the engine weakly: a step whose engine or peer connection is gone does
// nothing.
//
// Sources: webrtchelper.cpp (shared instance, factory, per-call data, queues,
// timers, call state), negotiation.cpp (offers, answers, fingerprint,
// candidates, send-backs), peerconnections.cpp (selection, creation,
// configuration, the connections' callbacks, remote tracks), sendstreams.cpp
// (local tracks, encodings, bitrates), encodingparams.cpp (the bitrate plan).

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dispatchqueue.h"
#include "rtccameravideocapturer.h"
#include "rtcframework/rtcframework.h"
#include "rtchelperbase.h"
#include "rtcstatsdata.h"

namespace mt {
class TRtcMedialist;
class TAgentCodecStatistic;
class TMTAgentMicrophoneList;
}

namespace mtrtcmp {

class CMtRtcMpMsgHandler;
class RtcCapturer;
class RtcImageCapturer;
class WebRTCHelper;

// The four peer connections of a call, as every bridge message numbers them.
enum emConnection : uint32_t { EmPub = 0, EmSub = 1, EmAssPub = 2, EmAssSub = 3, EmConnEnd = 4 };

// The bitrate plan of the send streams, from the meeting band (kbit/s); every
// bitrate in bits per second.
class RtcEncodingParametersData {
 public:
  static std::shared_ptr<RtcEncodingParametersData> initWithMeetingBand(int32_t meetingBand);
  // Recomputes the main-stream values: second stream sent, camera on.
  void calculateWithSecondStream(bool secondStream, bool camera);

  bool maxEncodingParametersIsActive = false;
  bool midEncodingParametersIsActive = false;
  bool minEncodingParametersIsActive = false;
  uint32_t maxEncodingParametersMaxBitrate = 0;
  uint32_t maxEncodingParametersMinBitrate = 0;
  uint32_t maxEncodingParametersInitBitrate = 0;
  uint32_t midEncodingParametersMaxBitrate = 0;
  uint32_t midEncodingParametersMinBitrate = 0;
  uint32_t midEncodingParametersInitBitrate = 0;
  uint32_t minEncodingParametersMaxBitrate = 0;
  uint32_t minEncodingParametersMinBitrate = 0;
  uint32_t minEncodingParametersInitBitrate = 0;
  uint32_t secondStreamEncodingParametersMaxBitrate = 0;
  uint32_t secondStreamEncodingParametersMinBitrate = 0;
  uint32_t mainStreamSendPeerConnectionMinBitrate = 0;
  uint32_t mainStreamSendPeerConnectionMaxBitrate = 0;
  uint32_t mainStreamSendPeerConnectionCurrentBitrate = 0;
  uint32_t secondStreamSendPeerConnectionMinBitrate = 0;
  uint32_t secondStreamSendPeerConnectionMaxBitrate = 0;
  uint32_t secondStreamSendPeerConnectionCurrentBitrate = 0;
  int32_t meetingBand = 0;
};

// What the engine tells its user (the desktop facade; tests install their
// own). Calls arrive on the concurrent queue; every one has a default that
// does nothing, which stands for "does not answer to it".
class WebRTCHelperDelegate {
 public:
  virtual ~WebRTCHelperDelegate() = default;
  virtual void didReceiveRemoteVideoTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::VideoTrack> track,
                                          const std::string& playedStreamId) {}
  virtual void didReceiveRemoteAudioTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::AudioTrack> track,
                                          const std::string& playedStreamId) {}
  virtual void didRemoveRemoteVideoTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                         const std::string& playedStreamId) {}
  virtual void didRemoveRemoteAudioTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::MediaStreamTrack> track,
                                         const std::string& playedStreamId) {}
  virtual void didSetLocalVideoTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::VideoTrack> track, uint64_t width,
                                     uint64_t height) {}
  virtual void didSetLocalAudioTrack(WebRTCHelper& helper, std::shared_ptr<rtcf::AudioTrack> track) {}
  // 0 connected, 1 disconnected, 2 disconnected by a role change.
  virtual void status(WebRTCHelper& helper, int32_t status) {}
  virtual void needRtcPlayAgain(WebRTCHelper& helper, bool again) {}
  // Per connection and tick while the statistics display is on (data type 0
  // to 3, the connection; null when the connection does not exist or gave no
  // record), and per sending video track for its simulcast layers (3 main, 4
  // second stream; records with isRtpStats).
  virtual void statisticWithDataArray(WebRTCHelper& helper, const std::vector<RtcStatsData>* dataArray,
                                      int32_t dataType) {}
  // Connections 0 (local audio) and 1: track id to "can be heard", and the
  // ids that are heard (null when none is).
  virtual void audioTrackCanBeHeard(WebRTCHelper& helper, const std::map<std::string, bool>& heard,
                                    const std::vector<std::string>* heardArray, bool isLocalAudio) {}
  // Connections 0 (local video) and 1: key to "has frames".
  virtual void videoTrackHasFrame(WebRTCHelper& helper, const std::map<std::string, bool>& hasFrame,
                                  bool isLocalVideo) {}
  // A loss anomaly on connection 0, 1 or 2.
  virtual void netAnomalyWithDataType(WebRTCHelper& helper, int32_t dataType) {}
  // The mixed-audio map of the receive connection changed (or a restart was
  // asked): received audio track id to its contributing source. The answer
  // lists the sources whose terminal the bridge asks for; null is no answer.
  virtual std::optional<std::vector<uint32_t>> mixAudioWithTrackIdCsrcDictionary(
      WebRTCHelper& helper, const std::map<std::string, uint32_t>& trackIdCsrc, bool needRtcPlay) {
    return std::nullopt;
  }
};

// The desktop's configuration of the engine.
struct RtcConfigData {
  bool isCameraOn = true;
  bool isMicrophoneOn = true;
  std::string staticImagePath;
  uint32_t staticImageWidth = 0;
  uint32_t staticImageHeight = 0;
  // The send band wanted (1 512, 2 768, 3 1024, 4 1536, 5 2048, 6 3072,
  // 7 4096 kbit/s; any other value: none). At each call set-up the smaller
  // of it and the meeting bandwidth becomes the call's send band.
  int32_t sendBandType = 0;
};

struct RtcEncodeConfigData {
  int32_t capturerQualityType = 0;
  uint32_t maxFrameRate = 0;
};

// The bridge's configuration bytes (MtRtcMpConfig), read by the engine.
struct MtRtcMpSettings {
  bool bRemoteNode = false;
  bool bDefaultCodecsTrimOffer = false;
  bool bDefaultCodecs = false;
};
const MtRtcMpSettings& MtRtcMpGetSettings();

class WebRTCHelper : public std::enable_shared_from_this<WebRTCHelper>,
                     public rtcf::PeerConnectionDelegate,
                     public RtcHelperBase {
 public:
  // ---- shared instance, configuration (webrtchelper.cpp)
  // The one engine; created on the first call after the start of the
  // process or after destroyInstance (a bridge started again in the process
  // gets an engine of its own).
  static std::shared_ptr<WebRTCHelper> sharedInstance();
  // The library's field trials (name, value) the engine installs before its
  // first factory.
  static std::vector<std::pair<std::string, std::string>> fieldTrials();
  static void destroyInstance();
  // The engine when there is one; never makes one.
  static std::shared_ptr<WebRTCHelper> existingInstance();
  // Tests only: lets sharedInstance make a new engine after destroyInstance.
  static void resetForTesting();

  WebRTCHelper();
  ~WebRTCHelper() override;

  void initWithConfig(std::shared_ptr<RtcConfigData> config) override;
  void initWithEncodeConfig(std::shared_ptr<RtcEncodeConfigData> config) override;
  void initWithAbility(bool is1080PEnable) override;
  void initAssistantStreamId(const std::string& streamId) override;
  void initWithMtRtcMpMsgHandler(CMtRtcMpMsgHandler* handler);
  void setDelegate(WebRTCHelperDelegate* delegate);  // not owned
  WebRTCHelperDelegate* delegate() const { return delegate_.load(); }

  void initPeerConnectionFactory();
  void destroyPeerConnectionFactory();
  void restartEncoderAndDecoder() override;
  void destroyCameraCapturer();

  void initData(bool full = true);
  void destroyData(bool full = true);
  void destroyDataExceptQueue(bool full);
  // The codec statistic's six arrays and the eight tracking and layer
  // tables, for making, emptying and releasing them together.
  std::array<std::unique_ptr<std::vector<StatsValues>>*, 6> statisticArrays();
  std::array<std::unique_ptr<RtcStatsDictionary>*, 8> statsTables();
  void initStatsData();
  void clearStatsData();
  void initRtcDispatchQueue();
  void destroyRtcDispatchQueue();
  void initStatisticTimer();
  void pauseStatisticTimer();
  void resumeStatisticTimer();
  void destroyStatisticTimer();
  void initStatisticRepeatTimer();
  void destroyStatisticRepeatTimer();
  void initMediaCollectTimer(uint32_t seconds);
  void destroyMediaCollectTimer();

  void callConnected(uint32_t meetingBand);
  void callConnectedInDispatch(uint32_t meetingBand);
  void callDisconnected(bool roleChanged);
  void callDisconnectedInDispatch();
  bool isWebRTCCallDisconnected() const override;
  void closePeerConnection(uint32_t type);

  // Statistic ticks (statistics.cpp, codecstatistic.cpp), quiet and mute
  // (flowcontrol.cpp).
  void statistic() override;
  void statisticForMediaCollect();
  void setQuiet(bool on);  // speaker off: no playout
  void setMute(bool on) override;  // microphone off: the audio track disabled
  // Operations of the bridge's message table.
  void flowControlStream(const std::string& streamId, bool isOpen);
  void requestCodecStatistic();
  void mediaCollect(bool start, uint32_t interval, int32_t codecKind);
  void requestCameraList();
  void requestUpdateCameraList();
  void requestMicphoneList();
  void requestUpdateMicphoneList();
  void requestDevicePerformance();

  // ---- negotiation (negotiation.cpp)
  void createOffer(int32_t type, int32_t video, bool iceRestart);
  void setOfferSessionDescription(const char* sdp, int32_t type, const mt::TRtcMedialist* list, bool iceRestart);
  void setAnswerSessionDescription(const char* sdp, int32_t type, const mt::TRtcMedialist* list);
  void getFingerPrint(int32_t type);
  void clearSenders(int32_t type);
  void addIceCandidate(const char* mid, uint32_t mLineIndex, const char* candidate, int32_t type);
  // list: owned by the send-back (deleted after posting); may be null.
  void sendSessionDescription(const rtcf::SessionDescription& description, int32_t type,
                              std::unique_ptr<mt::TRtcMedialist> list, bool iceRestart, bool audioAdded);
  void sendGenerateIceCandidate(const rtcf::IceCandidate& candidate, int32_t type);
  void sendFingerPrint(const std::string* fingerPrint, int32_t type);
  void sendIceRestart(int32_t type);
  // Into `to`, the mid and stream id pairs of `from`; fills
  // midToStreamIdDictionary. Call under midCondition.
  void translateRtcMedialist(const mt::TRtcMedialist& from, mt::TRtcMedialist* to);

  // ---- peer connections (peerconnections.cpp)
  std::shared_ptr<rtcf::PeerConnection> selectPeerConnection(int64_t type) const;
  std::shared_ptr<rtcf::PeerConnection> selectOrCreatePeerConnection(int64_t type);
  uint32_t selectPeerConnectionType(const rtcf::PeerConnection* pc) const;
  std::shared_ptr<rtcf::PeerConnection> createPeerConnection();
  static rtcf::MediaConstraints peerConnectionConstraints();
  static rtcf::MediaConstraints defaultMediaConstraints();
  static rtcf::MediaConstraints iceRestartMediaConstraints();
  static rtcf::MediaConstraints offerOranswerConstraint();
  void deleteAllPeerConnection();
  // rtcf::PeerConnectionDelegate, on the library's signalling thread.
  void didChangeSignalingState(rtcf::PeerConnection& pc, rtcf::SignalingState state) override;
  void didAddStream(rtcf::PeerConnection& pc, const std::string& streamId) override;
  void didRemoveStream(rtcf::PeerConnection& pc, const std::string& streamId) override;
  void shouldNegotiate(rtcf::PeerConnection& pc) override;
  void didChangeIceConnectionState(rtcf::PeerConnection& pc, rtcf::IceConnectionState state) override;
  void didChangeIceGatheringState(rtcf::PeerConnection& pc, rtcf::IceGatheringState state) override;
  void didGenerateIceCandidate(rtcf::PeerConnection& pc, const rtcf::IceCandidate& candidate) override;
  void didRemoveIceCandidates(rtcf::PeerConnection& pc, const std::vector<rtcf::IceCandidate>& candidates) override;
  void didOpenDataChannel(rtcf::PeerConnection& pc, const std::string& label) override;
  void didChangeConnectionState(rtcf::PeerConnection& pc, rtcf::PeerConnectionState state) override;
  void didStartReceivingOnTransceiver(rtcf::PeerConnection& pc,
                                      std::shared_ptr<rtcf::RtpTransceiver> transceiver) override;
  void didAddReceiver(rtcf::PeerConnection& pc, std::shared_ptr<rtcf::RtpReceiver> receiver,
                      const std::vector<std::string>& streamIds) override;
  void didRemoveReceiver(rtcf::PeerConnection& pc, std::shared_ptr<rtcf::RtpReceiver> receiver) override;

  // ---- send streams (sendstreams.cpp)
  std::shared_ptr<rtcf::AudioTrack> createAudioTrack();
  void createMainSendAudioTrack();
  void createMainSendVideoTrack();
  void destroyMainSendStream();
  void createSecondSendStream();
  void addSecondSendStream();
  void destroySecondSendStream();
  void changeMainSendStreamBitrateBps();
  void disableMainSendStreamEncoding(rtcf::RtpParameters& parameters);
  void enableMainSendStreamEncoding(rtcf::RtpParameters& parameters);
  // The meeting camera on the main video source (devices: the camera
  // capturer), and its stop.
  void startMainSendCameraCapture(bool attach = true);
  void stopMainSendCameraCapture();

  // ---- state read by tests and the bridge (any thread)
  bool isCallConnected() const { return isCallConnected_.load(); }
  uint32_t meetingBand() const { return meetingBand_.load(); }
  // The call's send band (kbit/s), stored at each call set-up: the smaller of
  // the configured send band and the meeting bandwidth.
  uint32_t sendBand() const { return sendBand_.load(); }
  uint32_t capturerWidth() const { return capturerWidth_.load(); }
  uint32_t capturerHeight() const { return capturerHeight_.load(); }
  uint32_t maxFrameRate() const { return maxFrameRate_.load(); }
  std::shared_ptr<SerialQueue> serialQueue() const;
  std::shared_ptr<ConcurrentQueue> concurrentQueue() const;
  std::shared_ptr<RtcEncodingParametersData> encodingParametersData() const;

  // ---- members. Written on the bridge's task and the serial queue; the
  // maps only under midCondition, the statistics only under statsCondition.
  // (Plain members are public as the engine's properties are: the engine's
  // other sources and its tests read them.)

  // factory and configuration
  std::shared_ptr<rtcf::PeerConnectionFactory> peerConnectionFactory;
  std::shared_ptr<RtcConfigData> configData;
  std::shared_ptr<RtcEncodeConfigData> encodeConfigData;
  bool is1080PEnable = false;
  std::vector<std::string> iceServerArray;  // kept, never applied
  std::atomic<CMtRtcMpMsgHandler*> mtRtcMpMsgHandler{nullptr};

  // peer connections, guarded by pcMutex (read from library threads)
  mutable std::mutex pcMutex;
  std::shared_ptr<rtcf::PeerConnection> mainStreamSendPeerConnection;
  std::shared_ptr<rtcf::PeerConnection> mainStreamReceivePeerConnection;
  std::shared_ptr<rtcf::PeerConnection> secondStreamSendPeerConnection;
  std::shared_ptr<rtcf::PeerConnection> secondStreamReceivePeerConnection;

  // local media
  std::shared_ptr<rtcf::MediaStream> localStream;
  std::shared_ptr<rtcf::VideoTrack> mainSendVideoTrack;
  std::shared_ptr<rtcf::VideoSource> mainSendVideoSource;
  std::shared_ptr<rtcf::AudioTrack> mainSendAudioTrack;
  std::shared_ptr<rtcf::RtpTransceiver> mainSendRtpTransceiver;
  std::shared_ptr<rtcf::VideoTrack> secondSendVideoTrack;
  std::shared_ptr<rtcf::VideoSource> secondSendVideoSource;
  std::string mainSendImagePath;
  uint32_t mainSendImageCapturerWidth = 0;
  uint32_t mainSendImageCapturerHeight = 0;
  bool usingFrontCamera = true;
  int16_t cameraIndex = 0;
  int16_t audioInputDeviceIndex = 0;
  int16_t audioOutputDeviceIndex = 0;
  uint64_t cameraCapturerWidth = 0;
  uint64_t cameraCapturerHeight = 0;

  // band and capture format
  std::atomic<uint32_t> meetingBand_{0};
  std::atomic<uint32_t> sendBand_{0};
  std::atomic<uint32_t> capturerWidth_{0};
  std::atomic<uint32_t> capturerHeight_{0};
  std::atomic<uint32_t> maxFrameRate_{0};
  uint32_t secondStreamCapturerWidth = 0;
  uint32_t secondStreamCapturerHeight = 0;
  uint32_t secondStreamMaxFrameRate = 0;
  int32_t mediaType = 1;  // 1 video wanted, 0 audio only

  // mid and stream maps, under midCondition
  std::mutex midCondition;
  std::unique_ptr<std::map<std::string, std::string>> midToStreamIdDictionary;
  std::unique_ptr<std::map<std::string, std::string>> mainStreamSendMidToStreamIdDictionary;
  std::unique_ptr<std::map<std::string, std::string>> streamIdToReceiveriIdDictionary;
  std::unique_ptr<std::map<std::string, std::string>> receiverTrackIdToKindDictionary;
  std::unique_ptr<std::map<std::string, uint32_t>> lastMixAudioCsrcDictionary;
  std::string assistantStreamId;
  std::string assistantTrackId;

  // queues and timers
  mutable std::mutex queueMutex;
  std::shared_ptr<SerialQueue> rtcSerialDispatchQueue;
  std::shared_ptr<ConcurrentQueue> rtcConcurrentDispatchQueue;
  SerialQueue::TimerId statisticDispatchSource = 0;
  SerialQueue::TimerId statisticDispatchRepeatSource = 0;
  SerialQueue::TimerId mediaCollectSource = 0;
  std::atomic<bool> isDispatchSourceChanged{false};
  std::atomic<int32_t> dispatchSourceInterval{0};
  std::atomic<bool> isStatisticRepeatStart{false};
  std::atomic<int32_t> dispatchSourceStatisticCount{0};
  bool isStatisticDispatchSourcePaused = false;
  int32_t mediaCollectType = 0;

  // statistics, under statsCondition (filled by the statistics code)
  std::mutex statsCondition;
  std::atomic<double> mainSendStreamAveragePacketLostPercentInMinute{0};
  std::atomic<double> mainReceiveStreamAveragePacketLostPercentInMinute{0};
  bool isStatsNoReceivedBytesChanged = false;
  int32_t statsNoReceivedBytesChangedCount = 0;
  std::atomic<bool> isSaveStats{false};                 // read on the concurrent queue
  std::atomic<bool> isRestartMixAudioStatistic{false};  // set by the facade, taken by a tick
  std::atomic<bool> isCodecStatisticRequested{false};

  // call and send state
  std::atomic<bool> isCallConnected_{false};
  std::atomic<bool> isCallDisconnectRoleChanged{false};
  std::atomic<bool> isCallDisconnectRoleChangedNeedRtcPlayAgain{false};
  std::atomic<bool> isQuiet{false};  // read by the statistics on the concurrent queue
  bool isMute = false;
  bool isCameraTurnOn = true;
  std::atomic<bool> isMainSendStreamEncodingEnable{true};
  std::atomic<bool> isMainSendStreamVideoAudioSdpFinished{false};
  // Withdrawals (clearSenders) of each connection still on their way to
  // their offer: an answer applied meanwhile leaves the connection open.
  std::atomic<int32_t> unpublishRounds[EmConnEnd] = {};

  // diagnostics
  std::unique_ptr<rtcf::CallbackLogger> callbackLogger;

 private:
  std::atomic<WebRTCHelperDelegate*> delegate_{nullptr};

 public:
  // the plan, made per call by initData (read through the accessor from
  // other threads; written on the bridge's task and the serial queue)
  std::shared_ptr<RtcEncodingParametersData> encodingParametersData_;

  // ---- members added by the negotiation and peer-connection code
  // (negotiation.cpp, peerconnections.cpp) go here:

  // Media lists longer than this are refused whole (logged, nothing applied).
  static constexpr int kMaxRtcMediaEntries = 255;

  // Text searches on SDP texts (pure; logged where they fail).
  // The DTLS fingerprint of an offer: the text between the first
  // "a=fingerprint:" and the first "\r\na=setup:actpass", without a leading
  // "sha-256 ". Null when it cannot be read; *error then holds the log line.
  static std::optional<std::string> fingerPrintFromSdp(const std::string& sdp, std::string* error);
  // The mids of an offer's media sections, in order (logs each section
  // without a usable "a=mid:" line). Null when the text has no "m=".
  static std::optional<std::vector<std::string>> midsFromSdp(const std::string& sdp);
  // The offer without the text from "a=rtpmap:98 H264/90000" through the end
  // of the next "a=fmtp:101 apt=100\r\n"; unchanged when either is missing.
  static std::string trimDefaultCodecsOffer(const std::string& sdp);
  // An answer in which every RTP media section without a codec (no
  // "a=rtpmap:" line) is rejected: its port 0 and its mid out of the BUNDLE
  // group. The framework may answer an offered section it has no codec for
  // (the server's H.264 probator section) as accepted but empty, and then
  // refuses its own answer. The rejected mids go to *rejected.
  static std::string rejectCodeclessSections(const std::string& answer, std::vector<std::string>* rejected);

  // Tests only: while set, the negotiation's posts go to this function as
  // encoded envelopes instead of to the bus (called on any thread).
  static void setPostHookForTesting(std::function<void(const std::string& envelope)> hook);

  // ---- end of that section

  // Each section below declares its own members and methods (the sources
  // named there define them).

  // ---- statistics and quality reports, flow control, mute and quiet
  // (statistics.cpp, flowcontrol.cpp, rtcstatsdata.h)

  // Tracking tables (key: track id; a main send video report without a track
  // id under its SSRC text) and the layer tables of the sending video (key:
  // the rid as decimal text). Under statsCondition; made by initStatsData,
  // released by clearStatsData (null outside a call).
  std::unique_ptr<RtcStatsDictionary> mainStreamSendAudioRtcStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> mainStreamReceiveAudioRtcStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> mainStreamSendVideoRtcStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> mainStreamReceiveVideoRtcStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> secondStreamSendVideoRtcStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> secondStreamReceiveVideoRtcStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> mainStreamSendVideoRtcRtpStatsDictionary;
  std::unique_ptr<RtcStatsDictionary> secondStreamSendVideoRtcRtpStatsDictionary;
  // The codec statistic's arrays: the legacy values of one report each.
  // Under statsCondition; made by initStatsData, released by clearStatsData.
  std::unique_ptr<std::vector<StatsValues>> mainStreamSendAudioStatisticArray;
  std::unique_ptr<std::vector<StatsValues>> mainStreamSendVideoStatisticArray;
  std::unique_ptr<std::vector<StatsValues>> mainStreamReceiveAudioStatisticArray;
  std::unique_ptr<std::vector<StatsValues>> mainStreamReceiveVideoStatisticArray;
  std::unique_ptr<std::vector<StatsValues>> secondStreamSendVideoStatisticArray;
  std::unique_ptr<std::vector<StatsValues>> secondStreamReceiveVideoStatisticArray;

  // The values one statistics tick shares with the work it starts.
  struct StatsTick {
    int32_t peerConnectionCount = 0;
    std::atomic<int32_t> finishedCount{0};  // connection reports done
    std::atomic<bool> isNoReceivedBytes{true};
    int32_t interval = 5;
    bool isIntervalChanged = false;
    bool isRepeatStart = false;
    bool isMinuteBoundary = false;
  };
  // The tick's context from the engine's timer state (advances the tick
  // counter: dispatchSourceStatisticCount).
  std::shared_ptr<StatsTick> makeStatsTick();

  // Switches between the normal and the repeated statistics timer.
  void statisticRepeat(bool start) override;
  // The next tick reports the mixed-audio map even when it did not change.
  void restartMixAudioStatistic() override;

  // Pure steps of a tick, over report values.
  // The tick counter after one more tick at `interval` seconds; true when the
  // tick closes a minute (the counter then starts again at 0).
  static bool advanceStatisticCount(int32_t interval, int32_t* count);
  // Bitrate from the cumulative byte counter; true when the counter moved.
  static bool trackBitrate(RtcStatsData& entry, int64_t bytes, int32_t interval, bool isIntervalChanged);
  // The closed minute's average loss from its accumulator.
  static double minuteAverageLoss(double accumulator, int32_t interval);
  static void translateSendAudioStats(const StatsValues& v, RtcStatsData& r);
  static void translateReceiveAudioStats(const StatsValues& v, RtcStatsData& r);
  static void translateSendVideoStats(const StatsValues& v, RtcStatsData& r);
  static void translateReceiveVideoStats(const StatsValues& v, RtcStatsData& r);
  static void translateSendVideoOutboundRtpStats(const StatsValues& v, RtcStatsData& r);
  static void translateSendVideoInboundRtpStats(const StatsValues& v, RtcStatsData& r);
  static void calculatePackageLostPercent(const StatsValues& v, RtcStatsData& e, bool isSent);
  // A sender's standard report into layer records (one per SSRC, appended to
  // or merged into `layers`), then rates and losses against the layer table,
  // sorted by rid, highest first.
  static void layerRecordsFromReport(const rtcf::StatisticsReport& report, std::vector<RtcStatsData>& layers);
  static void updateLayerRecords(std::vector<RtcStatsData>& layers, RtcStatsDictionary& layerTable,
                                 int32_t interval, bool isIntervalChanged);
  // True when `m` differs from lastMixAudioCsrcDictionary (or that is null).
  bool isMixAudioCsrcDictionaryChanged(const std::map<std::string, uint32_t>& m);

  // The steps of a tick (on the concurrent queue; tests call them with reports).
  void statisticConnectionReport(uint32_t i, const std::vector<rtcf::LegacyStatsReport>& reports,
                                 const std::set<std::string>& trackIdSet,
                                 const std::set<std::string>& receiverSsrcSet,
                                 const std::shared_ptr<StatsTick>& tick);
  void statisticLayers(uint32_t i, const rtcf::StatisticsReport* report, const std::shared_ptr<StatsTick>& tick);
  void mixAudioReport(const std::map<std::string, uint32_t>& m);
  // A candidate report while the network capture runs: the host addresses
  // of the connection's packet observer.
  void statisticCandidateReport(uint32_t i, const rtcf::LegacyStatsReport& report);

  // Bus messages: the stream status and the terminal lookup by CSRC.
  void sendStatsNoReceivedBytes(bool noBytes);
  void sendCsrcForMtid(uint32_t csrc);
  // Tests only: while set, the posts of the statistics go to this function as
  // encoded envelopes instead of to the bus (called on any thread).
  static void setStatsPostHookForTesting(std::function<void(const std::string& envelope)> hook);
  // ---- end of statistics

  // ---- codec statistics and media-collect reports, diagnostics
  // (codecstatistic.cpp, diagnostics.cpp)

  // The values of one legacy report ("mediaType", "googTrackId", ...). The
  // six statistic arrays are the statistics section's (null outside a call).
  // Empties the six arrays that exist; call under statsCondition.
  void resetCodecStatisticArrays();

  // Everything the guard's record is made of, copied under statsCondition.
  struct CodecStatisticInput {
    std::vector<StatsValues> mainSendAudio;
    std::vector<StatsValues> mainReceiveAudio;
    std::vector<StatsValues> mainSendVideo;
    std::vector<StatsValues> mainReceiveVideo;
    std::vector<StatsValues> secondSendVideo;
    std::vector<StatsValues> secondReceiveVideo;
    // The last bitrate (kbit/s) of each tracked stream by its key; nullopt
    // when the tracking table does not exist.
    std::optional<std::map<std::string, uint32_t>> mainSendVideoBitrates;
    std::optional<std::map<std::string, uint32_t>> secondSendVideoBitrates;
    std::optional<std::map<std::string, uint32_t>> mainReceiveVideoBitrates;
    std::optional<std::map<std::string, uint32_t>> secondReceiveVideoBitrates;
    uint32_t maxFrameRate = 0;
    uint32_t capturerWidth = 0;
    uint32_t capturerHeight = 0;
    uint32_t secondStreamMaxFrameRate = 0;
    uint32_t secondStreamCapturerWidth = 0;
    uint32_t secondStreamCapturerHeight = 0;
  };
  // The record of the input (no engine state read).
  static void buildCodecStatistic(const CodecStatisticInput& in, mt::TAgentCodecStatistic* out);
  // packetsLost / packetsReceived x 100, truncated; 0 without received packets.
  static uint32_t codecStatisticLossRate(const StatsValues& values);

  // An upload pass answers once every connection's reports are sorted, or
  // after this long with what arrived by then.
  static constexpr std::chrono::milliseconds kCodecStatisticWait{5000};

  // A collection pass (an upload for the guard, or a print); the call's
  // codec statistic counts as asked for from then on.
  void statisticAllStream(bool isAll, bool isUploadReport);
  // One pass's count and answer (codecstatistic.cpp).
  struct CodecStatisticPass;
  // Sorts (or prints) the reports of connection `index` for the pass.
  void sortCodecStatisticReports(CodecStatisticPass& pass, int index, const std::set<std::string>& trackIdSet,
                                 const std::vector<rtcf::LegacyStatsReport>& reports);
  // The tracking tables' last bitrates into the input; under statsCondition.
  void fillCodecStatisticBitrates(CodecStatisticInput* in);
  void sendCodecStatistic();
  // Posts one media-collect report; nothing without a JSON text.
  void sendStatsForMediaCollect(const std::string& json, const char* kind, const char* direction,
                                double timestampUs);

  // Diagnostic files go only below the stack's base directory:
  // <base>/diag/rtc/<yyyyMMddHHmmss>/ for one run, <base>/log/ for the
  // framework log (directories 0700, files 0600). Without a base no file is
  // written. Process-wide.
  static void setDiagnosticBaseDir(const std::string& baseDir);
  static std::string diagnosticBaseDir();
  // A new directory of one diagnostic run, or the framework log's; nullopt
  // when it cannot be made.
  std::optional<std::string> pathOfRtcHelper();
  std::optional<std::string> pathOfLog();

  bool startAecDump();
  void stopAecDump();
  // The framework's log lines into a rolling file (20 MiB x 10) below
  // pathOfLog, and into the component log while a copy switch is on.
  void startRtcLog();
  void stopRtcLog();
  // One framework line where the switches send it (any thread).
  void writeRtcLogLine(const std::string& line);
  static constexpr uint64_t kRtcLogMaxFileSize = 20971520;
  static constexpr int kRtcLogMaxFiles = 10;
  static constexpr const char* kRtcLogFileName = "rtcframework.log";
  // Tests only: smaller limits for the file logger made afterwards.
  static void setRtcLogLimitsForTesting(uint64_t maxFileSize, int maxFiles);
  // Of the library's lines from one place ("(file.cc:123): ..."), at most
  // this many reach the file in each window; the others are counted in one
  // line.
  static constexpr int kRtcLogBurstLines = 20;
  static constexpr std::chrono::seconds kRtcLogBurstWindow{10};
  // Tests only: the clock of the file logger made afterwards (null: the
  // steady clock).
  static void setRtcLogClockForTesting(std::function<std::chrono::steady_clock::time_point()> clock);
  void saveScreen();
  void saveScreenSent();
  void saveStaticImageSent();
  void startSaveSendBuffer();
  void stopSaveSendBuffer();
  void startNetCapture();
  void stopNetCapture();
  void restartNetCapture();
  void startNetCaptureTimer();
  void stopNetCaptureTimer();
  static constexpr std::chrono::milliseconds kNetCaptureRestartPeriod{1800000};
  // The bridge's debug commands (once per process).
  void registerZurCommond();

  // Timers of the diagnostics (the upload pass's bounded wait, the capture's
  // restart). The program's run on a queue of their own on the real clock;
  // tests install driven ones. A timer's block must not cancel itself.
  class DiagnosticTimers {
   public:
    virtual ~DiagnosticTimers() = default;
    // Fires first after `first`, then every `period` (once when zero). An id, never 0.
    virtual uint64_t start(std::chrono::milliseconds first, std::chrono::milliseconds period,
                           std::function<void()> fire) = 0;
    virtual void cancel(uint64_t id) = 0;
  };
  // Null puts the program's timers back.
  static void setDiagnosticTimersForTesting(std::shared_ptr<DiagnosticTimers> timers);
  static uint64_t diagnosticTimerStart(std::chrono::milliseconds first, std::chrono::milliseconds period,
                                       std::function<void()> fire);
  static void diagnosticTimerCancel(uint64_t id);

  std::atomic<bool> isStartRtcLog{false};
  std::atomic<bool> isSaveRtcLogToNDLog{false};
  // Off from the start: the library's lines have a file of their own
  // (rtcframework.log), one line per event; mtrtcmtlogstart copies them into
  // the component log as well while someone looks.
  std::atomic<bool> isSaveRtcLogToMtLog{false};
  // network capture, under diagCondition
  std::mutex diagCondition;
  bool isNetCaptureStarted = false;
  uint64_t netCaptureTimer = 0;
  std::string netCaptureSavePath;
  // the capture's directory as made (deleted on restart only when it made it)
  bool netCaptureDirMade = false;
  uint64_t netCaptureDirDevice = 0;
  uint64_t netCaptureDirInode = 0;
  struct RtcFileLog;  // the framework log's file writer (diagnostics.cpp)
  std::mutex rtcFileLogMutex;  // guards rtcFileLog (read by library threads)
  std::shared_ptr<RtcFileLog> rtcFileLog;
  // ---- end of diagnostics

  // ---- packet capture (packetcapture.cpp, packetcapture.h)
  // The observers of a running capture, one per captured connection; under
  // packetObserverMutex (the statistics read them on their queue).
  mutable std::mutex packetObserverMutex;
  std::shared_ptr<class RtcPacketObserver> mainStreamSendPacketObserver;
  std::shared_ptr<class RtcPacketObserver> mainStreamReceivePacketObserver;
  std::shared_ptr<class RtcPacketObserver> secondStreamSendPacketObserver;
  // The observer of connection 0 (main send), 1 (main receive) or 2 (second
  // send); null for any other index or while none is installed.
  std::shared_ptr<RtcPacketObserver> selectPacketObserver(int64_t index) const;
  // A fresh observer on each of the main send, main receive and second send
  // connections that exists, in that order; the number installed.
  std::array<std::shared_ptr<rtcf::PeerConnection>, 3> capturedPeerConnections() const;
  int installPacketObservers();
  // Takes the observers off their connections and releases them; returns
  // once none of them is being called.
  void removePacketObservers();
  // ---- end of packet capture

  // ---- devices and camera capture, wake observer
  // (devices.cpp, rtccameravideocapturer.cpp, wakeobserver.cpp)

  // Cameras. The facade calls these on its callers' threads; the main
  // stream's attach runs on the serial queue. Capture sessions are returned
  // for their previews (RtcCaptureSession::addFrameSink).
  std::vector<rtcf::CameraDevice> cameraCapturerDevices() override;
  bool setCameraCapturerDevice(int16_t index) override;  // false unless 0 <= index < cameras
  int16_t cameraCapturerDeviceIndex() const override { return cameraIndex; }
  std::shared_ptr<RtcCaptureSession> startCameraCapturerDevice() override;
  void stopCameraCapturerDevice() override;  // not while it feeds the meeting
  void restartCameraCapturerDevice() override;
  std::shared_ptr<RtcCaptureSession> startSettingCameraCapturerDevice() override;
  void stopSettingCameraCapturerDevice() override;
  void startCapture();
  void stopCapture();
  void switchCamera() override;
  void turnOnCamera(bool on) override;
  void turnOnCamera(bool on, const std::string& imagePath) override;
  void startMainSendImageCapture();
  void stopMainSendImageCapture();
  enum class CameraPosition { kFront, kBack };
  std::optional<rtcf::CameraDevice> findDeviceForPosition(CameraPosition position);
  std::optional<rtcf::CameraFormat> selectFormatForDevice(const rtcf::CameraDevice& device);
  int64_t selectFpsForFormat(const rtcf::CameraFormat& format) const;
  // "A camera that opens": at least one camera listed (no permission step).
  bool isCameraEnable();

  // Audio devices (type 0 the microphone, any other the speaker), on the
  // factory's audio device module.
  int16_t audioDevicesNumber(int32_t type) override;
  std::string audioDeviceName(int16_t index, int32_t type) override;
  bool setAudioDevice(int16_t index, int32_t type) override;
  bool changeAudioDevice(int16_t index, int32_t type) override;
  int16_t audioDeviceIndexWithType(int32_t type) const override;
  rtcf::AudioDeviceControl* audioControl(bool make);
  // stop -> set -> init of the device of the type; the index is kept when
  // the set succeeded (result 0).
  struct AudioDeviceSwitch {
    int32_t stopResult = -1;
    int32_t result = -1;
    int32_t initResult = -1;
  };
  AudioDeviceSwitch switchAudioDevice(rtcf::AudioDeviceControl& control, int16_t index, int32_t type);
  bool setAudioDeviceVolume(uint32_t volume, int32_t type) override;
  bool audioDeviceVolume(uint32_t* volume, int32_t type) override;
  bool setAudioDeviceMute(bool mute, int32_t type) override;
  bool audioDeviceMute(bool* mute, int32_t type) override;
  bool audioDeviceTestStart(int32_t type, const std::string& soundPath) override;  // empty path: none
  bool audioDeviceTestStop(int32_t type) override;
  uint16_t audioDeviceTestPower(int32_t type) override;
  void admInit();
  void admTerminate();
  // After the computer woke: the audio device module ends and starts again.
  void receiveWakeNote();
  void setAudioPlayoutToSpeaker();

  // Device lists for the device agent (posted on the bus): the cameras now
  // present, as the message msgId, logged under logName.
  void postCameraList(const char* msgId, const char* logName);
  void sendMicphoneList(const mt::TMTAgentMicrophoneList& list);
  void sendUpdateMicphoneList();

  // The camera capturer of the type (meeting or preview) under
  // cameraCapturerMutex (the facade's threads and the serial queue both reach
  // them); with create, made without a delegate and registered when absent.
  std::shared_ptr<RtcCameraVideoCapturer> cameraCapturer(int32_t type, bool create = false);
  std::shared_ptr<RtcCaptureSession> startCameraOfType(int32_t type, const char* outOfRangeLine, int64_t maxFps);
  // The camera capturer of the type when it runs; else null, logged for the
  // operation as "<slot>==nil" or "<slot> not running".
  std::shared_ptr<RtcCameraVideoCapturer> runningCameraCapturer(int32_t type, const char* operation);
  // The capture manager's slot of a camera capturer (null clears it).
  void registerCameraCapturer(const std::shared_ptr<RtcCameraVideoCapturer>& capturer, int32_t type);
  // The engine's teardown of the main stream's capturers: at the end of a
  // call the still image goes and the meeting camera is detached from the
  // main source (and stopped with the full form); the cameras are released
  // with the engine.
  void detachDeviceCapturers(bool full);
  void releaseCameraCapturers();

  // The meeting camera (capture-manager type 0) and the settings preview
  // (type 3); made on first use, kept while the engine lives.
  std::shared_ptr<RtcCameraVideoCapturer> modifyCameraVideoCapturer;
  std::shared_ptr<RtcCameraVideoCapturer> settingCameraVideoCapturer;
  std::mutex cameraCapturerMutex;
  // The still image of the main stream while the camera is off
  // (capture-manager type 4); made on first use, released at a call's end.
  std::shared_ptr<RtcImageCapturer> mainSendImageCapturer;

  // The wake note: logind's PrepareForSleep(false) on the system bus (none
  // without a system bus). Started once the engine is shared.
  class WakeObserver;
  void startWakeObserver();
  std::shared_ptr<WakeObserver> wakeObserver;
  // ---- end of devices

  // ---- capture manager and image capturer
  // (rtccapturer.cpp, rtcimagecapturer.cpp, imagefile.cpp)
  // The capture manager, taken by initData; released by
  // destroyCameraCapturer.
  std::shared_ptr<RtcCapturer> rtcCapturer;
  // The second stream's screen-share image capturer (capture-manager type
  // 2), fed by the desktop capture; made by createSecondSendStream.
  std::shared_ptr<RtcImageCapturer> secondSendImageCapturer;
  // ---- end of capture

  // ---- facade and log writer (rtchelper.cpp, rtcconst.cpp)
  // The facade's call ends the call as the bridge's disconnect does.
  void callDisconnected() override { callDisconnected(false); }
  // ---- end of facade
};

// The standard statistics of a peer connection: asks for them and waits at
// most `within`. Nothing without a connection or when none came in time.
// Callable from any thread but the engine's own queues.
std::optional<std::vector<rtcf::RtpStreamStats>> WaitPeerStatistics(const std::shared_ptr<rtcf::PeerConnection>& pc,
                                                                    std::chrono::milliseconds within);

}  // namespace mtrtcmp
