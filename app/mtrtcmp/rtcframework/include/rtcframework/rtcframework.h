// rtcframework: the media bridge's own small interface to the WebRTC library.
//
// Nothing of the library shows here: every object is a handle (shared_ptr)
// over a hidden implementation, so that only the layer's own sources pay for
// the library's headers. The engine (WebRTCHelper) and the test peers are
// written against this header alone.
//
// Threads: the layer runs the library's signalling, worker and network
// threads. Completions and delegate calls arrive once each on the signalling
// thread; they must not block there (move the work onto a queue of your own).
// Every other call may be made from any thread.

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtcf {

// ---------------------------------------------------------------------------
// Process set-up

// Installs the library's field trials ("Name" -> "Value"); call before the
// first factory. The layer keeps the text alive for the process.
void InitFieldTrialDictionary(const std::vector<std::pair<std::string, std::string>>& trials);
// Sets one trial in the installed ones (an empty value takes it out); the
// library reads it for what it makes afterwards (connections, streams,
// encoders).
void SetFieldTrial(const std::string& name, const std::string& value);
bool InitializeSSL();
bool CleanupSSL();
void SetupInternalTracer();

enum class LogSeverity { kVerbose = 0, kInfo = 1, kWarning = 2, kError = 3, kNone = 4 };

// The library's own console output (off by default: the library writes to the
// bridge's log through a CallbackLogger only).
void SetMinDebugLogLevel(LogSeverity severity);

// Hands the library's log lines (at or above its severity) to a function, on
// whatever thread the library logs from. "a=ice-pwd:" values are masked
// before the line is handed out. One logger may run at a time.
class CallbackLogger {
 public:
  using Sink = std::function<void(LogSeverity severity, const std::string& line)>;
  explicit CallbackLogger(LogSeverity severity = LogSeverity::kInfo);
  ~CallbackLogger();
  CallbackLogger(const CallbackLogger&) = delete;
  CallbackLogger& operator=(const CallbackLogger&) = delete;
  void Start(Sink sink);
  void Stop();
  LogSeverity severity() const { return severity_; }
  void set_severity(LogSeverity severity) { severity_ = severity; }

 private:
  struct Impl;
  LogSeverity severity_;
  std::unique_ptr<Impl> impl_;
};

// Masks the value of every "a=ice-pwd:" line of an SDP text, for logs.
std::string MaskSdpSecrets(const std::string& sdp);

// ---------------------------------------------------------------------------
// Audio device

// Which audio device module the next factory gets. kPulse: the default
// input and output of the PulseAudio server, silent when none answers (the
// program). kTest: the library's test module, a synthetic tone in and a
// discarding output, real time (the tests). The choice is process-wide.
enum class AudioDeviceKind { kPulse, kTest };
void SetAudioDeviceKind(AudioDeviceKind kind);
AudioDeviceKind GetAudioDeviceKind();

// Host candidates on the loopback interface for every peer connection made
// afterwards (the library ignores loopback by default). Process-wide; the
// tests and the peers on one machine switch it on.
void SetLoopbackCandidatesAllowed(bool allowed);
bool LoopbackCandidatesAllowed();

// The library's CPU-overuse adaptation of video senders: while encoding takes
// too large a share of the frame interval it lowers the frame rate or the
// resolution, and a simulcast sender with a smaller picture turns its upper
// layers off. On by default; for every peer connection made afterwards.
// Process-wide; tests about layers on cores they share set it aside.
void SetCpuAdaptationEnabled(bool enabled);
bool CpuAdaptationEnabled();

// ---------------------------------------------------------------------------
// Plain values

struct SessionDescription {
  enum class Type { kOffer = 0, kPrAnswer = 1, kAnswer = 2, kRollback = 3 };
  Type type = Type::kOffer;
  std::string sdp;
};
const char* SdpTypeName(SessionDescription::Type type);  // "offer", "pranswer", "answer", "rollback"

struct IceCandidate {
  std::string sdp;  // the candidate line, "candidate:..."
  int sdpMLineIndex = 0;
  std::string sdpMid;
};

// Mandatory and optional text pairs, as the classic constraint dictionaries
// ("IceRestart" = "true", "OfferToReceiveAudio" = "true",
// "DtlsSrtpKeyAgreement" = "true").
struct MediaConstraints {
  std::map<std::string, std::string> mandatory;
  std::map<std::string, std::string> optional;
};

// Numbering of the library's class interface.
enum class MediaType { kAudio = 0, kVideo = 1, kData = 2, kUnsupported = 3 };
enum class TransceiverDirection { kSendRecv = 0, kSendOnly = 1, kRecvOnly = 2, kInactive = 3, kStopped = 4 };
enum class SignalingState { kStable = 0, kHaveLocalOffer, kHaveLocalPrAnswer, kHaveRemoteOffer, kHaveRemotePrAnswer, kClosed };
// 4 is failed, as the engine relies on.
enum class IceConnectionState { kNew = 0, kChecking = 1, kConnected = 2, kCompleted = 3, kFailed = 4, kDisconnected = 5, kClosed = 6 };
enum class IceGatheringState { kNew = 0, kGathering = 1, kComplete = 2 };
enum class PeerConnectionState { kNew = 0, kConnecting = 1, kConnected = 2, kDisconnected = 3, kFailed = 4, kClosed = 5 };

// ---------------------------------------------------------------------------
// Tracks, sources, streams

class MediaStreamTrack {
 public:
  virtual ~MediaStreamTrack();
  virtual std::string kind() const = 0;  // "audio" or "video"
  virtual std::string trackId() const = 0;
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
};

// The planes of an I420 picture and their strides (the bytes from one row
// to the next, at least the plane's width).
struct I420Planes {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  int strideY = 0;
  int strideU = 0;
  int strideV = 0;
};

// A frame of a sink: its size, its time and its I420 planes with their
// strides, valid during the call only (null when the frame has none at hand).
struct VideoFrameInfo : I420Planes {
  int width = 0;
  int height = 0;
  int64_t timestampUs = 0;
  // The turn (clockwise degrees: 0, 90, 180, 270) the picture needs to be
  // upright: the sender's camera orientation; the planes are as sent.
  int rotation = 0;
};

class VideoTrack : public MediaStreamTrack {
 public:
  // Calls the function for every frame the track renders (decoded frames of
  // a received track, captured frames of a local one), on a library thread.
  // Returns a handle; the sink stays until RemoveFrameSink or the track ends.
  virtual int AddFrameSink(std::function<void(const VideoFrameInfo&)> sink) = 0;
  virtual void RemoveFrameSink(int handle) = 0;
};

class AudioTrack : public MediaStreamTrack {};

class AudioSource {
 public:
  virtual ~AudioSource();
};

class VideoSource {
 public:
  virtual ~VideoSource();
  // Frames pushed into the source are scaled down and dropped to fit.
  virtual void adaptOutputFormat(int width, int height, int fps) = 0;
  virtual bool isScreencast() const = 0;
  // Pushes one I420 frame (y, u, v planes tightly packed: width*height,
  // and twice ((width+1)/2)*((height+1)/2) bytes) into the source.
  virtual void PushI420Frame(int width, int height, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                             int64_t timestampUs) = 0;
};

// The synthetic capturer's pictures. Both carry a bright (white) vertical
// bar that crosses the picture, 8 pixels a frame, width/16 wide.
enum class SyntheticPattern {
  // A diagonal gradient drifting with the frame count, slowly changing
  // colours.
  kGradient,
  // Four quarters in plain colours: top left red, top right green, bottom
  // left blue, bottom right white (the quarters' edges on even pixels).
  kQuadrants,
};

// A capturer that feeds a video source with a moving test pattern at the
// given size and rate, on a thread of its own (the capture stand-in of the
// bridge and the test peers).
class SyntheticVideoCapturer {
 public:
  explicit SyntheticVideoCapturer(std::shared_ptr<VideoSource> source,
                                  SyntheticPattern pattern = SyntheticPattern::kGradient);
  ~SyntheticVideoCapturer();
  SyntheticVideoCapturer(const SyntheticVideoCapturer&) = delete;
  SyntheticVideoCapturer& operator=(const SyntheticVideoCapturer&) = delete;
  // Starts (or restarts with the new format). A size of 0 x 0 or a rate of
  // 0 starts nothing.
  void Start(int width, int height, int fps);
  void Stop();
  bool isRunning() const;
  // The next frame at once, not at its time (a sender that starts now has
  // its first picture without waiting up to a frame's interval); the
  // frames after it keep the rate from there. Nothing while stopped.
  void DeliverNow();
  // Another source, or none (frames are dropped while it has none).
  void SetSource(std::shared_ptr<VideoSource> source);
  uint64_t framesDelivered() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class MediaStream {
 public:
  virtual ~MediaStream();
  virtual std::string streamId() const = 0;
  virtual void addVideoTrack(std::shared_ptr<VideoTrack> track) = 0;
  virtual void addAudioTrack(std::shared_ptr<AudioTrack> track) = 0;
};

// ---------------------------------------------------------------------------
// RTP senders, receivers, transceivers

struct RtpEncodingParameters {
  std::optional<std::string> rid;
  bool active = true;
  std::optional<int> maxBitrateBps;
  std::optional<int> minBitrateBps;
  std::optional<int> maxFramerate;
  std::optional<int> numTemporalLayers;
  std::optional<double> scaleResolutionDownBy;
  std::optional<uint32_t> ssrc;  // read only
};

// What of an encoding reaches the library (every encoding the layer hands
// it goes through this): a negative bitrate, a frame rate below 1, a scale
// below 1 (or not a number) and a temporal layer count outside 1..4 are
// left unset, so that the library's own value applies; a minimum bitrate
// above the maximum is lowered to it. The rest is kept (a bitrate of 0
// too: an encoding that is off may have one).
RtpEncodingParameters BoundedEncoding(RtpEncodingParameters encoding);

// The bandwidth estimator's limits of a connection as they reach the
// library (setBweMinBitrateBps): a negative value is left unset (no limit,
// the library's start), the maximum is never below the minimum and the
// start lies between them (a maximum of 0 is none).
struct BitrateBounds {
  std::optional<int> minBps;
  std::optional<int> startBps;
  std::optional<int> maxBps;
  bool operator==(const BitrateBounds&) const = default;
};
BitrateBounds BoundedBitrates(int minBps, int startBps, int maxBps);

// The parameters of a sender. The encodings keep their creation order; what
// the layer does not show is kept inside and given back unchanged by
// setParameters.
struct RtpParameters {
  std::string transactionId;
  std::vector<RtpEncodingParameters> encodings;
  std::shared_ptr<void> opaque;  // the library's own record
};

class RtpSender {
 public:
  virtual ~RtpSender();
  virtual std::string senderId() const = 0;
  virtual std::shared_ptr<MediaStreamTrack> track() const = 0;  // null without a track
  virtual RtpParameters parameters() const = 0;
  // Applies active flags and bitrates without renegotiation; the error text,
  // empty on success.
  virtual std::string setParameters(const RtpParameters& parameters) = 0;
};

// A synchronisation or contributing source a receiver heard lately.
struct RtpSource {
  enum class Type { kSsrc = 0, kCsrc = 1 };
  Type sourceType = Type::kSsrc;
  uint32_t sourceId = 0;
  int64_t timestampMs = 0;              // when the last packet of the source arrived
  std::optional<uint8_t> audioLevel;    // audio: the packet's level (0 loudest .. 127), when sent
};

class RtpReceiver {
 public:
  virtual ~RtpReceiver();
  virtual std::string receiverId() const = 0;
  virtual std::shared_ptr<MediaStreamTrack> track() const = 0;
  // The sources of the last ten seconds, SSRC and CSRC entries.
  virtual std::vector<RtpSource> sources() const = 0;
};

struct RtpTransceiverInit {
  TransceiverDirection direction = TransceiverDirection::kSendRecv;
  std::vector<std::string> streamIds;
  std::vector<RtpEncodingParameters> sendEncodings;
};

class RtpTransceiver {
 public:
  virtual ~RtpTransceiver();
  virtual MediaType mediaType() const = 0;
  virtual std::string mid() const = 0;  // empty until negotiated
  virtual TransceiverDirection direction() const = 0;
  virtual std::shared_ptr<RtpSender> sender() const = 0;
  virtual std::shared_ptr<RtpReceiver> receiver() const = 0;
};

// ---------------------------------------------------------------------------
// Statistics: the standard report of every RTP stream of a connection.

struct RtpStreamStats {
  bool inbound = false;          // inbound-rtp, else outbound-rtp
  std::string kind;              // "audio" or "video"
  std::string trackIdentifier;   // inbound: the receiving track's id
  std::string mid;
  std::string rid;               // outbound simulcast layers
  uint32_t ssrc = 0;
  uint64_t packets = 0;          // packetsReceived / packetsSent
  uint64_t bytes = 0;            // bytesReceived / bytesSent
  uint64_t frames = 0;           // framesDecoded / framesEncoded (video)
  int64_t packetsLost = 0;       // inbound
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  double framesPerSecond = 0;
  std::string codec;             // "video/VP8", "audio/opus", ...
  // Outbound video: what limits the layer now ("none", "cpu", "bandwidth",
  // "other").
  std::string qualityLimitationReason;
};


// The legacy statistics of every track of a connection (the "standard"
// output level), one report per object: "ssrc" reports carry the keys
// "mediaType", "googTrackId", "bytesSent", "bytesReceived", "packetsLost",
// "packetsSent", "packetsReceived", "audioInputLevel", "audioOutputLevel",
// "googFrameRateSent", "googFrameRateReceived", "googFrameWidthSent",
// "googFrameHeightSent", "googFrameWidthReceived", "googFrameHeightReceived",
// "framesEncoded", "framesDecoded", "googCodecName", "ssrc"; the candidate
// reports ("localcandidate", "remotecandidate") "candidateType",
// "ipAddress", "portNumber". Every value is text.
struct LegacyStatsReport {
  std::string id;
  std::string type;
  double timestampMs = 0;
  std::map<std::string, std::string> values;
};

// One object of a standard statistics report ("outbound-rtp",
// "inbound-rtp", "remote-inbound-rtp", "codec", "candidate-pair", ...): its
// members as text ("ssrc", "rid", "bytesSent", "packetsSent", "packetsLost",
// "frameWidth", "frameHeight", "framesPerSecond", "jitter",
// "roundTripTime", ...). Numbers are written as the library writes them in
// JSON; a member the library leaves out is absent.
struct StatsObject {
  std::string id;
  std::string type;
  double timestampUs = 0;
  std::map<std::string, std::string> values;
};

// The standard statistics of one sender or receiver.
struct StatisticsReport {
  double timestamp_us = 0;
  std::map<std::string, StatsObject> statistics;  // by id
  std::string json;                               // the whole report as the library writes it
  const std::string& ToJson() const { return json; }
};

// Every RTP packet a peer connection sends or receives, as it is on the wire
// (SRTP: the RTP header is readable, the payload enciphered). The layer taps
// the connection's UDP sockets; the media type and mid come from the
// negotiated descriptions (the SSRC's section), kUnsupported and "" when the
// SSRC is in none. Called on the library's network thread: copy and return.
class PacketObserver {
 public:
  virtual ~PacketObserver();
  virtual void onRtpPacket(bool outgoing, MediaType mediaType, const std::string& mid, uint32_t ssrc,
                           const uint8_t* data, size_t size) = 0;
};

// ---------------------------------------------------------------------------
// Peer connections

struct CryptoOptions {
  bool srtpEnableGcmCryptoSuites = false;
  bool srtpEnableAes128Sha1_32CryptoCipher = false;
  bool srtpEnableEncryptedRtpHeaderExtensions = false;
  bool sframeRequireFrameEncryption = false;
  // The SM4/SM3 SRTP suite of some servers: the library has none; setting it
  // is refused at creation.
  bool srtpEnableSm4Sm3CryptoSuite = false;
};

struct Configuration {
  int sdpSemantics = 1;               // 1 unified plan (the only one)
  CryptoOptions cryptoOptions;
  int tcpCandidatePolicy = 0;         // 0 enabled, 1 disabled
  int continualGatheringPolicy = 0;   // 0 gather once, 1 gather continually
  bool enablePeriodicAlrBandwidthProbing = false;
  // Lets host candidates on the loopback interface through for this
  // connection, as SetLoopbackCandidatesAllowed does for all.
  bool allowLoopbackCandidates = false;
  std::vector<std::string> iceServerUrls;  // none in the bridge
};

class PeerConnection;

// What a peer connection tells its owner, on the signalling thread.
class PeerConnectionDelegate {
 public:
  virtual ~PeerConnectionDelegate();
  virtual void didChangeSignalingState(PeerConnection& pc, SignalingState state) {}
  virtual void didAddStream(PeerConnection& pc, const std::string& streamId) {}
  virtual void didRemoveStream(PeerConnection& pc, const std::string& streamId) {}
  virtual void shouldNegotiate(PeerConnection& pc) {}
  virtual void didChangeIceConnectionState(PeerConnection& pc, IceConnectionState state) {}
  virtual void didChangeIceGatheringState(PeerConnection& pc, IceGatheringState state) {}
  virtual void didGenerateIceCandidate(PeerConnection& pc, const IceCandidate& candidate) {}
  virtual void didRemoveIceCandidates(PeerConnection& pc, const std::vector<IceCandidate>& candidates) {}
  virtual void didOpenDataChannel(PeerConnection& pc, const std::string& label) {}
  virtual void didChangeConnectionState(PeerConnection& pc, PeerConnectionState state) {}
  virtual void didStartReceivingOnTransceiver(PeerConnection& pc, std::shared_ptr<RtpTransceiver> transceiver) {}
  virtual void didAddReceiver(PeerConnection& pc, std::shared_ptr<RtpReceiver> receiver,
                              const std::vector<std::string>& streamIds) {}
  virtual void didRemoveReceiver(PeerConnection& pc, std::shared_ptr<RtpReceiver> receiver) {}
};

class PeerConnection {
 public:
  // error empty on success; the description is set only then.
  using SdpCompletion = std::function<void(std::optional<SessionDescription> sdp, const std::string& error)>;
  using Completion = std::function<void(const std::string& error)>;

  virtual ~PeerConnection();

  virtual void offerForConstraints(const MediaConstraints& constraints, SdpCompletion done) = 0;
  virtual void answerForConstraints(const MediaConstraints& constraints, SdpCompletion done) = 0;
  virtual void setLocalDescription(const SessionDescription& sdp, Completion done) = 0;
  virtual void setRemoteDescription(const SessionDescription& sdp, Completion done) = 0;
  virtual std::optional<SessionDescription> localDescription() const = 0;
  virtual std::optional<SessionDescription> remoteDescription() const = 0;
  // False when the candidate cannot be parsed or applied.
  virtual bool addIceCandidate(const IceCandidate& candidate) = 0;

  virtual std::shared_ptr<RtpSender> addTrack(std::shared_ptr<MediaStreamTrack> track,
                                              const std::vector<std::string>& streamIds) = 0;
  virtual bool removeTrack(std::shared_ptr<RtpSender> sender) = 0;
  virtual std::shared_ptr<RtpTransceiver> addTransceiverWithTrack(std::shared_ptr<MediaStreamTrack> track,
                                                                  const RtpTransceiverInit& init) = 0;
  virtual std::shared_ptr<RtpTransceiver> addTransceiverOfType(MediaType type, const RtpTransceiverInit& init) = 0;
  virtual std::vector<std::shared_ptr<RtpSender>> senders() const = 0;
  virtual std::vector<std::shared_ptr<RtpReceiver>> receivers() const = 0;
  virtual std::vector<std::shared_ptr<RtpTransceiver>> transceivers() const = 0;

  virtual SignalingState signalingState() const = 0;
  virtual IceConnectionState iceConnectionState() const = 0;

  // Start, minimum and maximum of the bandwidth estimate, bits per second.
  virtual void setBweMinBitrateBps(int minBps, int currentBps, int maxBps) = 0;

  // The standard statistics of every RTP stream; the completion runs once,
  // on a library thread.
  virtual void statistics(std::function<void(std::vector<RtpStreamStats>)> done) = 0;
  // The legacy reports of every track; once, on a library thread (an empty
  // list when the connection is closed).
  virtual void legacyStatistics(std::function<void(std::vector<LegacyStatsReport>)> done) = 0;
  // The standard report of one sender or receiver of this connection; once,
  // on a library thread (null when the sender or receiver is not this
  // connection's or the connection is closed).
  virtual void statisticsForSender(std::shared_ptr<RtpSender> sender,
                                   std::function<void(std::shared_ptr<const StatisticsReport>)> done) = 0;
  virtual void statisticsForReceiver(std::shared_ptr<RtpReceiver> receiver,
                                     std::function<void(std::shared_ptr<const StatisticsReport>)> done) = 0;

  // Received audio is played out (true, the start) or not; the audio keeps
  // being received and decoded either way. The connections of one factory
  // share its audio device: the switch acts on the playout of all of them
  // (audioPlayout() is what this connection was told last).
  virtual void setAudioPlayout(bool playout) = 0;
  virtual bool audioPlayout() const = 0;

  // Hands every RTP packet of the connection to the observer from now on
  // (null stops it). The connection holds the observer.
  virtual void setPacketObserver(std::shared_ptr<PacketObserver> observer) = 0;

  // Ends the connection; the delegate hears nothing more afterwards.
  virtual void close() = 0;
};


// ---------------------------------------------------------------------------
// Audio devices of a factory's audio device module. Type 0 is the input
// (microphone), any other the output (speaker). Results in the library's
// convention where the engine logs them: 0 success, -1 failure.
class AudioDeviceControl {
 public:
  virtual ~AudioDeviceControl();
  virtual int16_t audioDevicesNumber(int32_t type) = 0;
  virtual std::string audioDeviceName(int16_t index, int32_t type) = 0;
  virtual int32_t stopAudioDevice(int32_t type) = 0;      // stop playout / recording
  virtual int32_t setAudioDevice(int16_t index, int32_t type) = 0;
  virtual int32_t initAudioDevice(int32_t type) = 0;      // init playout / recording
  virtual int32_t startAudioDevice(int32_t type) = 0;     // start playout / recording
  // Switches a device that may be running: stop, set, init, and start again
  // when it ran.
  virtual int32_t changeAudioDevice(int16_t index, int32_t type) = 0;
  virtual bool setAudioDeviceVolume(uint32_t volume, int32_t type) = 0;  // 0..255
  virtual bool audioDeviceVolume(uint32_t* volume, int32_t type) = 0;
  virtual bool setAudioDeviceMute(bool mute, int32_t type) = 0;
  virtual bool audioDeviceMute(bool* mute, int32_t type) = 0;
  // A device test: the output plays a raw PCM file (48 kHz, 16-bit, mono,
  // a regular file of at most kMaxTestSoundBytes, opened without following
  // links) in a loop; the input measures what the microphone records.
  static constexpr int64_t kMaxTestSoundBytes = 16 * 1024 * 1024;
  virtual bool audioDeviceTestStart(int32_t type, const std::string& soundPath) = 0;
  virtual bool audioDeviceTestStop(int32_t type) = 0;
  // The running test's level, 0..32767 (the peak of the last 10 ms frames).
  virtual uint16_t audioDeviceTestPower(int32_t type) = 0;
  // Ends and starts again the whole module (after the computer woke).
  virtual void admTerminate() = 0;
  virtual void admInit() = 0;
};

// Calls the function whenever the sound server's default input (type 0) or
// output (type 1) changes, on a thread of the listener; until destroyed.
// Without a server it waits for one quietly.
class AudioDeviceListener {
 public:
  using Changed = std::function<void(int32_t type)>;
  static std::unique_ptr<AudioDeviceListener> Start(Changed changed);
  virtual ~AudioDeviceListener();
};

// ---------------------------------------------------------------------------
// Cameras. The program's module is the library's V4L2 module; tests install
// a module of their own (SetCameraModule) that plays formats, frames, errors
// and unplugging.

struct FrameRateRange {
  double minFrameRate = 0;
  double maxFrameRate = 0;
};

struct CameraFormat {
  int width = 0;
  int height = 0;
  // The device's FourCC as V4L2 writes it (the first letter in the lowest
  // byte: CameraFourCC('Y', 'U', 'Y', 'V'), 'MJPG', ...); 0 when unknown.
  uint32_t pixelFormat = 0;
  std::vector<FrameRateRange> frameRateRanges;
};

struct CameraDevice {
  std::string uniqueId;       // stable per device (the V4L2 bus info)
  std::string localizedName;  // as the driver names it
};

// One camera picture, converted to I420 (planes with their strides).
struct CameraFrame : I420Planes {
  int width = 0;
  int height = 0;
  int rotation = 0;  // degrees
  int64_t timestampNs = 0;
};

constexpr uint32_t CameraFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// What a running capture tells its owner, on the capture's thread (the
// V4L2 module: pictures on its capture thread, the error on the capture's
// watcher, which notices a device that fails or leaves within seconds). A
// frame's planes are valid during the call only; stop the capture from
// another thread than the one of onCameraFrame (onCameraError may release
// it).
class CameraSink {
 public:
  virtual ~CameraSink();
  virtual void onCameraFrame(const CameraFrame& frame) = 0;
  // A runtime error: the capture has stopped (the device failed or left).
  virtual void onCameraError(const std::string& error) = 0;
};

class CameraCapture {
 public:
  virtual ~CameraCapture();  // stops
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

class CameraModule {
 public:
  virtual ~CameraModule();
  virtual std::vector<CameraDevice> devices() = 0;
  virtual std::vector<CameraFormat> formats(const std::string& uniqueId) = 0;
  // Opens the device in the format at the rate and starts delivering frames
  // to the sink (which must outlive the capture); null with *error set
  // when the device does not open.
  virtual std::unique_ptr<CameraCapture> start(const std::string& uniqueId, const CameraFormat& format, int fps,
                                               CameraSink* sink, std::string* error) = 0;
};
std::shared_ptr<CameraModule> V4l2CameraModule();
// One camera, "synthetic-camera" ("Test Camera"), with 1280x720 and 640x480
// I420 formats up to 30 fps, that delivers the synthetic capturer's moving
// pattern at the rate it is started with: the camera of the bridge's
// test runs (the bridge program's --test-camera).
std::shared_ptr<CameraModule> SyntheticCameraModule();
// The same camera taking openMs to open, as a real one does (the bridge
// program's --test-camera-open-ms); a module of its own per call.
std::shared_ptr<CameraModule> SyntheticCameraModule(int openMs);
// Process-wide; null puts the V4L2 module back.
void SetCameraModule(std::shared_ptr<CameraModule> module);
std::shared_ptr<CameraModule> GetCameraModule();

// ---------------------------------------------------------------------------
// Desktop pictures. Pixels are 32-bit, B, G, R, A in memory (the library's
// desktop layout, libyuv's "ARGB"), A always 255.

struct DesktopFrame {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<uint8_t> pixels;
  int64_t captureTimeUs = 0;
};

struct DesktopCaptureOptions {
  bool withCursor = true;     // the cursor drawn in (the library's cursor composer)
  uint64_t excludedWindow = 0;  // a window left out of the picture, 0 none
};

class DesktopCapturer {
 public:
  // The library's X11 screen capturer on an X session ($DISPLAY), its
  // PipeWire capturer through the desktop portal on a Wayland session;
  // null when neither is at hand.
  static std::unique_ptr<DesktopCapturer> CreateScreenCapturer(const DesktopCaptureOptions& options);
  virtual ~DesktopCapturer();
  virtual const char* backend() const = 0;  // "x11" or "pipewire"
  // Whether the backend honours DesktopCaptureOptions::excludedWindow
  // (neither Linux backend does: the window stays in the picture).
  virtual bool excludesWindows() const = 0;
  virtual std::vector<std::pair<int64_t, std::string>> screens() = 0;
  virtual bool selectScreen(int64_t id) = 0;
  // One picture of the selected screen; null when none could be taken.
  virtual std::shared_ptr<const DesktopFrame> captureFrame() = 0;
};

// ---------------------------------------------------------------------------
// Picture helpers on the library's libyuv.

struct I420Buffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;  // tightly packed, as VideoSource::PushI420Frame takes them
};
// ARGB (B, G, R, A in memory) to I420 of the same size.
void ArgbToI420(const uint8_t* argb, int stride, int width, int height, I420Buffer* out);
// ARGB converted into the rectangle of its size at (x, y) of `out` (x and y
// even, the rectangle inside out's size); the rest of `out` is left as it
// is. False, and nothing written, when it does not fit.
bool ArgbToI420At(const uint8_t* argb, int stride, int width, int height, I420Buffer* out, int x, int y);
// The ARGB picture scaled (bilinear) to width x height and converted into
// the rectangle of that size at (x, y) of `out` (x and y even, inside out's
// size), a band of rows at a time so that each band is converted while it
// is still in the cache; `scratch` holds the scaled rows (kept by the caller
// from picture to picture). False, and nothing written, when it does not fit.
bool ScaleArgbToI420At(const uint8_t* argb, int stride, int srcWidth, int srcHeight, int width, int height,
                       I420Buffer* out, int x, int y, std::vector<uint8_t>* scratch);
// `out` sized width x height (its planes kept when they have that size
// already), every pixel outside the rectangle (x, y, w, h) the colour
// (fillY, fillU, fillV); x and y even. The rectangle is left as it is, for
// ArgbToI420At to write; an empty rectangle fills everything.
void FillI420Around(int width, int height, int x, int y, int w, int h, uint8_t fillY, uint8_t fillU, uint8_t fillV,
                    I420Buffer* out);
// ARGB scaled (bilinear) into dst (dstStride bytes a row).
void ScaleArgb(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstStride,
               int dstWidth, int dstHeight);
void ScaleI420(const I420Buffer& src, int width, int height, I420Buffer* out);
void CopyI420(const CameraFrame& frame, I420Buffer* out);
// The library's own I420 -> ARGB, for snapshots.
void I420ToArgb(const I420Buffer& src, uint8_t* argb, int stride);

// The largest size of the source's aspect that fits into boxWidth x
// boxHeight (at least 1 x 1); 0 x 0 when a size is not positive. (Plain
// arithmetic: callers without the library use it too.)
struct PictureSize {
  int width = 0;
  int height = 0;
};
inline PictureSize FitInto(int srcWidth, int srcHeight, int boxWidth, int boxHeight) {
  if (srcWidth <= 0 || srcHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
  const int64_t sw = srcWidth;
  const int64_t sh = srcHeight;
  PictureSize fit;
  if (sw * boxHeight >= sh * boxWidth) {  // as wide as the box
    fit.width = boxWidth;
    fit.height = static_cast<int>((sh * boxWidth + sw / 2) / sw);
  } else {  // as high as the box
    fit.height = boxHeight;
    fit.width = static_cast<int>((sw * boxHeight + sh / 2) / sh);
  }
  fit.width = fit.width < 1 ? 1 : (fit.width > boxWidth ? boxWidth : fit.width);
  fit.height = fit.height < 1 ? 1 : (fit.height > boxHeight ? boxHeight : fit.height);
  return fit;
}
// The largest picture the frame helpers take, per side.
inline constexpr int kMaxPictureWidth = 3840;
inline constexpr int kMaxPictureHeight = 2160;
// An I420 picture of srcWidth x srcHeight (planes with their strides) as
// ARGB (B, G, R, A in memory, A 255; rows top to bottom as the picture's)
// of width x height into dst (dstStride bytes a row): one conversion
// straight into dst at the same size; else the planes scaled (bilinear) to
// width x height into `scratch` (kept by the caller from picture to picture,
// the size of the result's I420) and converted from there. With a rotation
// (clockwise degrees, VideoFrameInfo::rotation) the picture is turned first
// (into `scratch`), and width x height is the turned picture's. False, and
// nothing written, when a plane is missing, a stride is below its plane's
// width, a size is not positive or beyond kMaxPictureWidth x
// kMaxPictureHeight, dstStride is below 4 * width, or the rotation is none
// of 0, 90, 180, 270.
bool I420ToArgbScaled(const I420Planes& src, int srcWidth, int srcHeight, uint8_t* dst, int dstStride, int width,
                      int height, std::vector<uint8_t>* scratch, int rotation = 0);
// The size of a srcWidth x srcHeight picture once turned by rotation
// degrees (90 and 270 swap the sides).
inline PictureSize TurnedSize(int srcWidth, int srcHeight, int rotation) {
  return rotation == 90 || rotation == 270 ? PictureSize{srcHeight, srcWidth} : PictureSize{srcWidth, srcHeight};
}

// ---------------------------------------------------------------------------
// Factory

class PeerConnectionFactory {
 public:
  struct Options {
    // VP8 and VP9 video encoders and decoders (no H.264: its decoder is
    // FFmpeg's). The builtin audio codecs with Opus.
    bool defaultVideoCodecs = true;
  };

  // Builds the library's threads and media engine; null when that fails.
  static std::shared_ptr<PeerConnectionFactory> Create();
  static std::shared_ptr<PeerConnectionFactory> Create(const Options& options);

  virtual ~PeerConnectionFactory();

  // The delegate must outlive the connection or be cleared by close().
  virtual std::shared_ptr<PeerConnection> peerConnectionWithConfiguration(const Configuration& configuration,
                                                                          const MediaConstraints& constraints,
                                                                          PeerConnectionDelegate* delegate) = 0;
  virtual std::shared_ptr<AudioSource> audioSourceWithConstraints(const MediaConstraints& constraints) = 0;
  virtual std::shared_ptr<AudioTrack> audioTrackWithSource(std::shared_ptr<AudioSource> source,
                                                           const std::string& trackId) = 0;
  virtual std::shared_ptr<VideoSource> videoSource(bool screencast) = 0;
  virtual std::shared_ptr<VideoTrack> videoTrackWithSource(std::shared_ptr<VideoSource> source,
                                                           const std::string& trackId) = 0;
  virtual std::shared_ptr<MediaStream> mediaStreamWithStreamId(const std::string& streamId) = 0;

  // The audio device module's operations (never null).
  virtual AudioDeviceControl& audioDevices() = 0;
  // Echo-canceller dump into the file (the layer takes the descriptor and
  // closes it), up to maxSizeBytes (-1 unbounded). false when refused.
  virtual bool startAecDump(int fd, int64_t maxSizeBytes) = 0;
  virtual void stopAecDump() = 0;
};

}  // namespace rtcf
