// Process-wide set-up of the library: field trials, SSL, tracing, logging,
// the audio device choice, the loopback and CPU-adaptation switches.

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtc_base/event_tracer.h"
#include "rtc_base/logging.h"
#include "rtc_base/ssl_adapter.h"
#include "rtcf_internal.h"
#include "system_wrappers/include/field_trial.h"

namespace rtcf {

namespace {

std::atomic<AudioDeviceKind> g_audio_device_kind{AudioDeviceKind::kPulse};
std::atomic<bool> g_loopback_allowed{false};
std::atomic<bool> g_cpu_adaptation{true};

// The library reads the field-trial text through a pointer for the life of
// the process: every text given stays (they are few and short).
std::mutex g_field_trials_mutex;
std::list<std::string>& FieldTrialTexts() {
  static auto* texts = new std::list<std::string>();
  return *texts;
}

}  // namespace

namespace internal {

int ToLibrarySeverity(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::kVerbose: return rtc::LS_VERBOSE;
    case LogSeverity::kInfo: return rtc::LS_INFO;
    case LogSeverity::kWarning: return rtc::LS_WARNING;
    case LogSeverity::kError: return rtc::LS_ERROR;
    case LogSeverity::kNone: return rtc::LS_NONE;
  }
  return rtc::LS_NONE;
}

}  // namespace internal

namespace {
std::once_flag g_console_once;
std::atomic<bool> g_console_level_set{false};
}  // namespace

void internal::QuietLibraryConsoleOnce() {
  std::call_once(g_console_once, [] {
    if (!g_console_level_set.load()) rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  });
}

namespace {

using FieldTrials = std::vector<std::pair<std::string, std::string>>;

// "Name/Value/" pairs; a name or value holding '/' (or empty) is left out.
std::string FieldTrialText(const FieldTrials& trials) {
  std::string text;
  for (const auto& [name, value] : trials) {
    if (name.empty() || value.empty() || name.find('/') != std::string::npos ||
        value.find('/') != std::string::npos) {
      RTC_LOG(LS_WARNING) << "field trial skipped: " << name;
      continue;
    }
    text += name + "/" + value + "/";
  }
  return text;
}

FieldTrials ParseFieldTrialText(const std::string& text) {
  FieldTrials trials;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nameEnd = text.find('/', at);
    if (nameEnd == std::string::npos) break;
    const size_t valueEnd = text.find('/', nameEnd + 1);
    if (valueEnd == std::string::npos) break;
    trials.emplace_back(text.substr(at, nameEnd - at), text.substr(nameEnd + 1, valueEnd - nameEnd - 1));
    at = valueEnd + 1;
  }
  return trials;
}

// Under g_field_trials_mutex.
void InstallFieldTrialText(std::string text) {
  std::list<std::string>& texts = FieldTrialTexts();
  if (texts.empty() || texts.back() != text) texts.push_back(std::move(text));
  webrtc::field_trial::InitFieldTrialsFromString(texts.back().c_str());
}

}  // namespace

void InitFieldTrialDictionary(const std::vector<std::pair<std::string, std::string>>& trials) {
  std::string text = FieldTrialText(trials);
  std::lock_guard<std::mutex> lock(g_field_trials_mutex);
  InstallFieldTrialText(std::move(text));
}

void SetFieldTrial(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_field_trials_mutex);
  const std::list<std::string>& texts = FieldTrialTexts();
  FieldTrials trials = ParseFieldTrialText(texts.empty() ? std::string() : texts.back());
  bool found = false;
  for (auto it = trials.begin(); it != trials.end();) {
    if (it->first != name) {
      ++it;
    } else if (value.empty() || found) {
      it = trials.erase(it);
    } else {
      it->second = value;
      found = true;
      ++it;
    }
  }
  if (!found && !value.empty()) trials.emplace_back(name, value);
  InstallFieldTrialText(FieldTrialText(trials));
}

bool InitializeSSL() {
  internal::QuietLibraryConsoleOnce();
  return rtc::InitializeSSL();
}

bool CleanupSSL() { return rtc::CleanupSSL(); }

void SetupInternalTracer() {
  // The library takes its tracer once per process and stops on a second one.
  static std::once_flag once;
  std::call_once(once, [] { rtc::tracing::SetupInternalTracer(); });
}

void SetMinDebugLogLevel(LogSeverity severity) {
  g_console_level_set = true;
  rtc::LogMessage::LogToDebug(static_cast<rtc::LoggingSeverity>(internal::ToLibrarySeverity(severity)));
}

namespace {

// The library writes a candidate as "Cand[:foundation:component:protocol:
// priority:address:port:type:related address:ufrag:password:network id:
// network cost:generation]", an IPv6 address in brackets. The password lies
// between the fourth and the third ":" from the end.
std::string MaskCandidatePasswords(const std::string& text) {
  static constexpr std::string_view kOpen = "Cand[";
  constexpr size_t npos = std::string::npos;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t open = text.find(kOpen, pos);
    // The closing bracket is the first one not followed by ":" (an address's
    // bracket is followed by its port).
    size_t close = open == npos ? npos : text.find(']', open + kOpen.size());
    while (close != npos && close + 1 < text.size() && text[close + 1] == ':') close = text.find(']', close + 1);
    if (close == npos) {
      out.append(text, pos, npos);
      return out;
    }
    const std::string_view candidate(text.data() + open, close - open);
    size_t colon[4] = {npos, npos, npos, npos};  // from the end
    size_t at = candidate.size();
    for (size_t& c : colon) {
      c = at == 0 ? npos : candidate.rfind(':', at - 1);
      if (c == npos || c < kOpen.size()) break;
      at = c;
    }
    out.append(text, pos, open - pos);
    if (colon[3] != npos && colon[3] >= kOpen.size() && colon[2] > colon[3] + 1) {
      out.append(candidate.substr(0, colon[3] + 1));
      out += "***";
      out.append(candidate.substr(colon[2]));
    } else {
      out.append(candidate);
    }
    pos = close;
  }
}

}  // namespace

std::string MaskSdpSecrets(const std::string& text) {
  const std::string sdp = text.find("Cand[") == std::string::npos ? text : MaskCandidatePasswords(text);
  // The ICE password as the SDP carries it ("a=ice-pwd:") and as the
  // library's own lines name it ("Set ICE ufrag: U pwd: P on transport",
  // "pwd=P", and in its candidates above). A password holds no blank, so
  // its value ends at the first one.
  static constexpr std::string_view kKeys[] = {"ice-pwd:", "pwd: ", "pwd="};
  std::string out;
  out.reserve(sdp.size());
  size_t pos = 0;
  while (true) {
    size_t found = std::string::npos;
    size_t keyLength = 0;
    for (std::string_view key : kKeys) {
      const size_t at = sdp.find(key, pos);
      if (at < found) {
        found = at;
        keyLength = key.size();
      }
    }
    if (found == std::string::npos) {
      out.append(sdp, pos, std::string::npos);
      break;
    }
    const size_t value = found + keyLength;
    size_t end = sdp.find_first_of(" \t\r\n,;", value);
    if (end == std::string::npos) end = sdp.size();
    out.append(sdp, pos, value - pos);
    if (end > value) out += "***";
    pos = end;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The logger

struct CallbackLogger::Impl : public rtc::LogSink {
  explicit Impl(CallbackLogger* owner) : owner(owner) {}

  void Deliver(const char* data, size_t size, rtc::LoggingSeverity severity) {
    if (severity < static_cast<rtc::LoggingSeverity>(internal::ToLibrarySeverity(owner->severity()))) return;
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r')) --size;
    const std::string line = MaskSdpSecrets(std::string(data, size));
    LogSeverity ours = LogSeverity::kVerbose;
    switch (severity) {
      case rtc::LS_VERBOSE: ours = LogSeverity::kVerbose; break;
      case rtc::LS_INFO: ours = LogSeverity::kInfo; break;
      case rtc::LS_WARNING: ours = LogSeverity::kWarning; break;
      case rtc::LS_ERROR: ours = LogSeverity::kError; break;
      default: return;
    }
    sink(ours, line);
  }

  // Every form the library may call ends here; none forwards to another.
  void OnLogMessage(const std::string& msg, rtc::LoggingSeverity severity, const char*) override {
    Deliver(msg.data(), msg.size(), severity);
  }
  void OnLogMessage(const std::string& msg, rtc::LoggingSeverity severity) override {
    Deliver(msg.data(), msg.size(), severity);
  }
  void OnLogMessage(const std::string& msg) override { Deliver(msg.data(), msg.size(), rtc::LS_INFO); }
  void OnLogMessage(absl::string_view msg, rtc::LoggingSeverity severity, const char*) override {
    Deliver(msg.data(), msg.size(), severity);
  }
  void OnLogMessage(absl::string_view msg, rtc::LoggingSeverity severity) override {
    Deliver(msg.data(), msg.size(), severity);
  }
  void OnLogMessage(absl::string_view msg) override { Deliver(msg.data(), msg.size(), rtc::LS_INFO); }

  CallbackLogger* owner;
  Sink sink;
  bool started = false;
};

CallbackLogger::CallbackLogger(LogSeverity severity) : severity_(severity), impl_(std::make_unique<Impl>(this)) {}

CallbackLogger::~CallbackLogger() { Stop(); }

void CallbackLogger::Start(Sink sink) {
  Stop();
  if (!sink) return;
  internal::QuietLibraryConsoleOnce();
  impl_->sink = std::move(sink);
  impl_->started = true;
  // The library formats only what some sink wants: the sink asks for the
  // severity of now (a later set_severity may raise it; lowering it needs
  // another Start).
  rtc::LogMessage::AddLogToStream(impl_.get(),
                                  static_cast<rtc::LoggingSeverity>(internal::ToLibrarySeverity(severity_)));
}

void CallbackLogger::Stop() {
  if (!impl_->started) return;
  // Returns only when no line is being delivered to the sink any more.
  rtc::LogMessage::RemoveLogToStream(impl_.get());
  impl_->started = false;
  impl_->sink = nullptr;
}

// ---------------------------------------------------------------------------
// Process-wide switches and plain values

void SetAudioDeviceKind(AudioDeviceKind kind) { g_audio_device_kind = kind; }
AudioDeviceKind GetAudioDeviceKind() { return g_audio_device_kind; }
void SetLoopbackCandidatesAllowed(bool allowed) { g_loopback_allowed = allowed; }
bool LoopbackCandidatesAllowed() { return g_loopback_allowed; }
void SetCpuAdaptationEnabled(bool enabled) { g_cpu_adaptation = enabled; }
bool CpuAdaptationEnabled() { return g_cpu_adaptation; }

const char* SdpTypeName(SessionDescription::Type type) {
  switch (type) {
    case SessionDescription::Type::kOffer: return "offer";
    case SessionDescription::Type::kPrAnswer: return "pranswer";
    case SessionDescription::Type::kAnswer: return "answer";
    case SessionDescription::Type::kRollback: return "rollback";
  }
  return "offer";
}

MediaStreamTrack::~MediaStreamTrack() = default;
AudioSource::~AudioSource() = default;
VideoSource::~VideoSource() = default;
MediaStream::~MediaStream() = default;
RtpSender::~RtpSender() = default;
RtpReceiver::~RtpReceiver() = default;
RtpTransceiver::~RtpTransceiver() = default;
PeerConnectionDelegate::~PeerConnectionDelegate() = default;
PeerConnection::~PeerConnection() = default;
PeerConnectionFactory::~PeerConnectionFactory() = default;

}  // namespace rtcf
