// Statistics, receiver sources and the playout switch of the layer, on two
// real peer connections over 127.0.0.1: the legacy reports with their keys
// and moving counters, the standard report of one sender or receiver with
// its JSON, the sources a receiver hears, and received audio that stops and
// resumes reaching a PulseAudio sink.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/transport/rtp/rtp_source.h"
#include "layer_pair_fixture.h"
#include "pulse_server_fixture.h"
#include "rtcf_stats.h"
#include "rtcframework/rtcframework.h"

namespace {

using namespace std::chrono_literals;
using rtcf::LegacyStatsReport;
using rtcf::PeerConnection;
using rtcf::StatisticsReport;
using rtcf::StatsObject;

// Runs two connected peer connections, a_ and b_, and checks what their asynchronous statistics
// calls deliver. LstAnswer turns a completion into a blocking wait, free helpers pick reports and
// members out of the result as text, and LstCall::PollUntil repeats such requests until the
// counters have reached what a test asks for. Tests on a pair call MakePair, add their tracks,
// call Negotiate and only then poll. LstPlayout gives b_ a factory that plays to a PulseAudio
// server and listens at the sink's monitor. The source conversion test needs no connection.
constexpr auto kLstWait = 30s;

// Waits (bounded) for a completion of the layer and notes the thread it came
// on and how often it came.
template <typename T>
struct LstAnswer {
  // Guards the fields below. Readers lock it again after Wait has returned, since Wait gives the
  // lock up and a further completion could still write.
  std::mutex mutex;
  std::condition_variable changed;
  // A count rather than a flag, so that a second completion of the same request shows.
  int calls = 0;
  std::thread::id thread;
  T value{};

  // Count, thread and value change under one lock, so a waiter that sees calls above 0 also sees
  // the value that came with it. Should a second completion come, its value replaces the first.
  auto Done() {
    return [this](T v) {
      std::lock_guard<std::mutex> lock(mutex);
      ++calls;
      thread = std::this_thread::get_id();
      value = std::move(v);
      changed.notify_all();
    };
  }
  // The predicate lets a completion that came before the wait count at once and keeps a spurious
  // wake-up from counting. False means that nothing came within kLstWait; value is then still the
  // default one.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kLstWait, [this] { return calls > 0; });
  }
};

using LstLegacy = std::vector<LegacyStatsReport>;
using LstReport = std::shared_ptr<const StatisticsReport>;

// Nullopt means that no completion came in time, an empty vector that the connection answered with
// no reports. ClosedConnectionGivesNoReports depends on this difference.
std::optional<LstLegacy> LstLegacyOf(PeerConnection& pc) {
  auto answer = std::make_shared<LstAnswer<LstLegacy>>();
  pc.legacyStatistics(answer->Done());
  if (!answer->Wait()) return std::nullopt;
  std::lock_guard<std::mutex> lock(answer->mutex);
  return answer->value;
}

// The report of a sender (or, without one, of the receiver); nullopt when
// no completion came in time.
std::optional<LstReport> LstReportOf(PeerConnection& pc, std::shared_ptr<rtcf::RtpSender> sender,
                                     std::shared_ptr<rtcf::RtpReceiver> receiver = nullptr) {
  auto answer = std::make_shared<LstAnswer<LstReport>>();
  // A sender wins when both are given. With neither, the sender call is made with null, which is
  // how the "no sender" case gets there; a null receiver can't be asked for through this helper.
  if (sender || !receiver) {
    pc.statisticsForSender(sender, answer->Done());
  } else {
    pc.statisticsForReceiver(receiver, answer->Done());
  }
  // Two levels of nothing: an empty optional is a timeout, a null pointer inside it is a
  // completion without a report. Callers test both before they use the report.
  if (!answer->Wait()) return std::nullopt;
  std::lock_guard<std::mutex> lock(answer->mutex);
  return answer->value;
}

// The "ssrc" report of a media type (nullptr when none).
const LegacyStatsReport* LstSsrcReport(const LstLegacy& reports, const std::string& media) {
  // The first match is returned as a pointer into `reports`, so it holds only while that vector
  // lives and isn't assigned anew.
  for (const auto& r : reports) {
    auto it = r.values.find("mediaType");
    if (r.type == "ssrc" && it != r.values.end() && it->second == media) return &r;
  }
  return nullptr;
}

// A missing report and a missing key both read as an empty string. Lookups can thus be nested in a
// probe without checks: LstNumber makes -1 of the empty text and the probe just asks again.
std::string LstValue(const LegacyStatsReport* report, const std::string& key) {
  if (!report) return {};
  auto it = report->values.find(key);
  return it == report->values.end() ? std::string() : it->second;
}

// Anything but digits and minus signs gives -1: "48000" becomes 48000, while "" and "0.5" become
// -1. A check for at least 0 therefore also proves that the key is there and holds a whole number.
int64_t LstNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

// The pointers lead into the report, so the caller keeps its shared pointer for as long as it uses
// them.
std::vector<const StatsObject*> LstObjects(const StatisticsReport& report, const std::string& type) {
  std::vector<const StatsObject*> out;
  for (const auto& [id, object] : report.statistics) {
    if (object.type == type) out.push_back(&object);
  }
  return out;
}

// The same rule as LstValue, for the members of a standard object: null object or missing member
// reads as empty text.
std::string LstMember(const StatsObject* object, const std::string& key) {
  if (!object) return {};
  auto it = object->values.find(key);
  return it == object->values.end() ? std::string() : it->second;
}

// Fixture of the connection tests: fixed track names, a choice of factory for b_ and a paced poll.
// The inherited mutex_ and changed_ serve both b_side_ and the frame count of the pacer, so a
// waiter may be woken by either and has to check its own condition.
class LstCall : public layer_pair::PairTest {
 protected:
  void TearDown() override {
    // The pacer goes first: its sink locks mutex_ and counts in this fixture, and no frame should
    // arrive while the base takes the rest down.
    if (pacer_) pacer_->Stop();
    PairTest::TearDown();
    // The device kind isn't held by the fixture, so it is put back here for whatever test runs
    // next.
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  }

  static rtcf::Configuration Config() {
    rtcf::Configuration config;
    config.tcpCandidatePolicy = 1;
    config.allowLoopbackCandidates = true;
    return config;
  }

  // B on a factory of its own when given one (another audio device).
  void MakePair(std::shared_ptr<rtcf::PeerConnectionFactory> b_factory = nullptr) {
    // The base gets a bare pointer only; this member keeps the factory alive for as long as b_
    // needs it.
    b_factory_ = b_factory ? b_factory : factory_;
    PairTest::MakePair(Config(), {}, b_factory_.get());
  }

  // The fixed track name comes back as googTrackId in the sender's legacy report. AddVideo follows
  // the same scheme.
  void AddAudio() { PairTest::AddAudio("LstAudio", "LstStream"); }

  void AddVideo(int width, int height, int fps, const std::vector<rtcf::RtpEncodingParameters>& encodings = {}) {
    PairTest::AddVideo("LstVideo", "LstStream", width, height, fps, encodings);
  }

  // Polls `probe` until it says done, bounded; between two polls the next
  // frame of a capturer of the poll's own (a few polls a second).
  bool PollUntil(const std::function<bool()>& probe) {
    if (!StartPacer()) return false;
    // One deadline for the whole loop, looked at only between two probes. A probe that itself
    // waits for a completion can therefore stretch the total beyond it.
    const auto deadline = std::chrono::steady_clock::now() + kLstWait;
    while (!probe()) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Counted from the moment the probe has ended: with paced_ at 40 the wait is for 41, about
      // 50 ms at 20 frames a second, and frames that came during the probe don't start a burst of
      // polls. The lock lasts for the loop body only, so probes run without it and may use helpers
      // that take mutex_.
      const uint64_t next = paced_ + 1;
      if (!changed_.wait_until(lock, deadline, [&] { return paced_ >= next; })) return false;
    }
    return true;
  }

  // B's receiving transceivers, once `count` have started.
  std::vector<std::shared_ptr<rtcf::RtpTransceiver>> Receiving(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A timeout isn't reported: the list comes back as it stands, perhaps shorter than `count`, so
    // callers check its size.
    changed_.wait_for(lock, kLstWait, [&] { return b_side_.receiving.size() >= count; });
    return b_side_.receiving;
  }

  std::shared_ptr<rtcf::RtpReceiver> ReceiverOf(rtcf::MediaType type) {
    // Waits for one receiving transceiver of whatever type, then looks for `type` among those
    // present; nullptr when it isn't there. A test that needs both media waits with Receiving(2)
    // first.
    for (const auto& t : Receiving(1)) {
      if (t->mediaType() == type) return t->receiver();
    }
    return nullptr;
  }

  std::shared_ptr<rtcf::PeerConnectionFactory> b_factory_;

 private:
  // The pace of the polls: a small picture, 20 frames a second, on a track
  // that goes nowhere.
  bool StartPacer() {
    // Started by the first poll and kept for later ones. pacer_ is set only once source and track
    // exist, so a failed start leaves it null and the next poll tries again.
    if (pacer_) return true;
    auto source = factory_->videoSource(false);
    EXPECT_TRUE(source);
    if (!source) return false;
    pacer_track_ = factory_->videoTrackWithSource(source, "LstPacer");
    EXPECT_TRUE(pacer_track_);
    if (!pacer_track_) return false;
    // Only the arrival of a frame matters, not its picture. The count changes under mutex_ because
    // PollUntil reads it from the test's thread.
    pacer_track_->AddFrameSink([this](const rtcf::VideoFrameInfo&) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++paced_;
      changed_.notify_all();
    });
    pacer_ = std::make_unique<rtcf::SyntheticVideoCapturer>(source);
    pacer_->Start(16, 16, 20);
    return true;
  }

  std::shared_ptr<rtcf::VideoTrack> pacer_track_;
  std::unique_ptr<rtcf::SyntheticVideoCapturer> pacer_;
  uint64_t paced_ = 0;  // under mutex_
};

TEST_F(LstCall, LegacyReportsCarryTheKeysOfEveryStream) {
  MakePair();
  AddAudio();
  AddVideo(320, 240, 30);
  Negotiate();
  const auto receivers = Receiving(2);
  ASSERT_EQ(receivers.size(), 2u);

  // The sender's streams: both reports with their keys, the counters moving.
  LstLegacy sent;
  // -1 stands for "no baseline yet"; a real baseline is above 0 for the audio bytes, so the two
  // can't be confused.
  int64_t first_audio_bytes = -1, first_video_bytes = -1;
  ASSERT_TRUE(PollUntil([&] {
    auto reports = LstLegacyOf(*a_);
    if (!reports) return false;
    sent = *reports;
    const int64_t audio = LstNumber(LstValue(LstSsrcReport(sent, "audio"), "bytesSent"));
    const int64_t video = LstNumber(LstValue(LstSsrcReport(sent, "video"), "framesEncoded"));
    if (audio <= 0 || video <= 0) return false;
    // The first poll that finds both streams running only stores the baseline, and success needs a
    // later report. With 1200 audio bytes stored, another 1200 keeps polling and 1260 will do.
    // That proves moving counters, not just filled ones.
    if (first_audio_bytes < 0) {
      first_audio_bytes = audio;
      first_video_bytes = LstNumber(LstValue(LstSsrcReport(sent, "video"), "bytesSent"));
      return false;
    }
    // The level is that of the test device's noise.
    return audio > first_audio_bytes &&
           LstNumber(LstValue(LstSsrcReport(sent, "video"), "bytesSent")) > first_video_bytes &&
           LstNumber(LstValue(LstSsrcReport(sent, "audio"), "audioInputLevel")) >= 400;
  }));
  // Taken after the polling has ended, because each poll assigns `sent` anew and would leave
  // earlier pointers dangling.
  const LegacyStatsReport* audio_out = LstSsrcReport(sent, "audio");
  const LegacyStatsReport* video_out = LstSsrcReport(sent, "video");
  EXPECT_EQ(LstValue(audio_out, "googTrackId"), "LstAudio");
  EXPECT_EQ(LstValue(video_out, "googTrackId"), "LstVideo");
  EXPECT_EQ(LstValue(audio_out, "googCodecName"), "opus");
  EXPECT_EQ(LstValue(video_out, "googCodecName"), "VP8");
  for (const char* key : {"ssrc", "packetsSent"}) {
    EXPECT_GE(LstNumber(LstValue(audio_out, key)), 0) << key << " " << LstValue(audio_out, key);
  }
  for (const char* key : {"ssrc", "packetsSent", "googFrameRateSent", "googFrameWidthSent", "googFrameHeightSent"}) {
    EXPECT_GE(LstNumber(LstValue(video_out, key)), 0) << key << " " << LstValue(video_out, key);
  }
  // The id follows from the SSRC and the direction: SSRC 1234 on the sending side gives
  // "ssrc_1234_send".
  EXPECT_EQ(audio_out->id, "ssrc_" + LstValue(audio_out, "ssrc") + "_send");
  EXPECT_GT(audio_out->timestampMs, 1.6e12);  // milliseconds since 1970

  // The receiver's streams, under the receiving tracks' ids.
  std::map<std::string, std::string> track_of;  // media type -> receiving track id
  // The expected ids are read from b_'s own receiving tracks, so the test doesn't assume that they
  // equal the sender's names.
  for (const auto& t : receivers) {
    track_of[t->mediaType() == rtcf::MediaType::kAudio ? "audio" : "video"] = t->receiver()->track()->trackId();
  }
  LstLegacy received;
  ASSERT_TRUE(PollUntil([&] {
    auto reports = LstLegacyOf(*b_);
    if (!reports) return false;
    received = *reports;
    // A level of 400 on the output side shows that sound was decoded, which a byte counter alone
    // would not. Video is held to a decoded frame and a known width for the same reason.
    return LstNumber(LstValue(LstSsrcReport(received, "audio"), "audioOutputLevel")) >= 400 &&
           LstNumber(LstValue(LstSsrcReport(received, "video"), "bytesReceived")) > 0 &&
           LstNumber(LstValue(LstSsrcReport(received, "video"), "framesDecoded")) > 0 &&
           LstNumber(LstValue(LstSsrcReport(received, "video"), "googFrameWidthReceived")) > 0;
  }));
  const LegacyStatsReport* audio_in = LstSsrcReport(received, "audio");
  const LegacyStatsReport* video_in = LstSsrcReport(received, "video");
  EXPECT_EQ(LstValue(audio_in, "googTrackId"), track_of["audio"]);
  EXPECT_EQ(LstValue(video_in, "googTrackId"), track_of["video"]);
  // Equal SSRCs tie the receiver's reports to the very streams a_ reported above.
  EXPECT_EQ(LstValue(audio_in, "ssrc"), LstValue(audio_out, "ssrc"));
  EXPECT_EQ(LstValue(video_in, "ssrc"), LstValue(video_out, "ssrc"));
  for (const char* key : {"bytesReceived", "packetsReceived", "packetsLost"}) {
    EXPECT_GE(LstNumber(LstValue(audio_in, key)), 0) << key << " " << LstValue(audio_in, key);
  }
  for (const char* key : {"packetsReceived", "packetsLost", "googFrameRateReceived", "googFrameHeightReceived"}) {
    EXPECT_GE(LstNumber(LstValue(video_in, key)), 0) << key << " " << LstValue(video_in, key);
  }

  // The candidates of the pair in use: host candidates on 127.0.0.1.
  for (const char* type : {"localcandidate", "remotecandidate"}) {
    const LegacyStatsReport* candidate = nullptr;
    for (const auto& r : received) {
      // Several candidates may share the type, so the address is part of the match; the last one
      // that fits is kept and one is enough.
      if (r.type == type && LstValue(&r, "ipAddress") == "127.0.0.1") candidate = &r;
    }
    ASSERT_TRUE(candidate) << type;
    EXPECT_EQ(LstValue(candidate, "candidateType"), "host") << type;
    const int64_t port = LstNumber(LstValue(candidate, "portNumber"));
    EXPECT_GT(port, 0) << type;
    EXPECT_LT(port, 65536) << type;
  }
}

TEST_F(LstCall, LegacyCompletionComesOnceOnALibraryThread) {
  MakePair();
  AddAudio();
  Negotiate();
  auto answer = std::make_shared<LstAnswer<LstLegacy>>();
  a_->legacyStatistics(answer->Done());
  ASSERT_TRUE(answer->Wait());
  // A later request answered means the first had its one chance to answer
  // twice.
  ASSERT_TRUE(LstLegacyOf(*a_));
  std::lock_guard<std::mutex> lock(answer->mutex);
  EXPECT_EQ(answer->calls, 1);
  // The helpers block the calling thread until the completion has come. A completion handed back
  // to that same thread could not run meanwhile, and each request would end in a timeout.
  EXPECT_NE(answer->thread, std::this_thread::get_id());
  EXPECT_TRUE(LstSsrcReport(answer->value, "audio"));
}

TEST_F(LstCall, ClosedConnectionGivesNoReports) {
  MakePair();
  AddAudio();
  Negotiate();
  // Fetched while the connection is open, so that a receiver known to be b_'s own is at hand after
  // the close.
  auto receiver = ReceiverOf(rtcf::MediaType::kAudio);
  ASSERT_TRUE(receiver);
  a_->close();
  b_->close();
  // A closed connection still has to answer. A completion that was dropped would show here as
  // nullopt after kLstWait, not as an empty list.
  auto legacy = LstLegacyOf(*a_);
  ASSERT_TRUE(legacy);
  EXPECT_TRUE(legacy->empty());
  auto sender_report = LstReportOf(*a_, audio_sender_);
  // The assertion looks at the optional, so a completion came; the next line looks at the pointer
  // inside it, which must be null.
  ASSERT_TRUE(sender_report);
  EXPECT_FALSE(*sender_report);
  auto receiver_report = LstReportOf(*b_, nullptr, receiver);
  ASSERT_TRUE(receiver_report);
  EXPECT_FALSE(*receiver_report);
}

TEST_F(LstCall, StandardReportsOfASenderAndAReceiver) {
  MakePair();
  AddAudio();
  AddVideo(320, 240, 30);
  Negotiate();
  auto audio_receiver = ReceiverOf(rtcf::MediaType::kAudio);
  ASSERT_TRUE(audio_receiver);

  // The audio sender: its outbound stream, and the far end's view of it once
  // B's first receiver report came back.
  LstReport sent;
  ASSERT_TRUE(PollUntil([&] {
    auto report = LstReportOf(*a_, audio_sender_);
    if (!report || !*report) return false;
    sent = *report;
    // The remote object depends on RTCP coming back from b_, so it can be missing for the first
    // polls although the outbound stream is already there. Waiting for roundTripTime as well
    // avoids a half-filled object.
    auto remote = LstObjects(*sent, "remote-inbound-rtp");
    return !LstObjects(*sent, "outbound-rtp").empty() && !remote.empty() &&
           !LstMember(remote.front(), "roundTripTime").empty();
  }));
  auto outbound = LstObjects(*sent, "outbound-rtp");
  ASSERT_EQ(outbound.size(), 1u);
  const StatsObject* out = outbound.front();
  EXPECT_EQ(LstMember(out, "kind"), "audio");
  EXPECT_GT(LstNumber(LstMember(out, "ssrc")), 0);
  EXPECT_GT(LstNumber(LstMember(out, "bytesSent")), 0);
  EXPECT_GT(LstNumber(LstMember(out, "packetsSent")), 0);
  const StatsObject* remote = LstObjects(*sent, "remote-inbound-rtp").front();
  EXPECT_EQ(LstMember(remote, "ssrc"), LstMember(out, "ssrc"));
  EXPECT_GE(LstNumber(LstMember(remote, "packetsLost")), 0);
  EXPECT_FALSE(LstMember(remote, "jitter").empty());
  // Nothing of the video sender is in the audio sender's report.
  for (const auto& [id, object] : sent->statistics) EXPECT_NE(LstMember(&object, "kind"), "video") << id;

  // The report's time, and its JSON: every object with its members.
  const double now_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The report may be up to 60 s old, which leaves room for slow polling, and up to 1 s ahead of
  // the clock read here.
  EXPECT_GT(sent->timestamp_us, now_us - 60e6);
  EXPECT_LE(sent->timestamp_us, now_us + 1e6);
  Json::Value json;
  std::string errors;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string& text = sent->ToJson();
  ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &json, &errors)) << errors;
  ASSERT_TRUE(json.isArray());
  std::set<std::string> json_ids;
  for (const Json::Value& object : json) {
    json_ids.insert(object["id"].asString());
    // The lookup by at() insists on a known id, so an object that exists only in the JSON can't
    // pass unnoticed.
    const StatsObject& ours = sent->statistics.at(object["id"].asString());
    EXPECT_EQ(object["type"].asString(), ours.type);
    EXPECT_EQ(object["timestamp"].asDouble(), ours.timestampUs);
  }
  std::set<std::string> ids;
  for (const auto& [id, object] : sent->statistics) ids.insert(id);
  // Closes the other direction: an object left out of the JSON would have passed the loop above,
  // but here the two sets differ.
  EXPECT_EQ(json_ids, ids);
  for (const Json::Value& object : json) {
    if (object["type"].asString() != "outbound-rtp") continue;
    // The members are kept as text in the object, yet the JSON has to carry them as numbers:
    // JsonCpp refuses asInt64 on a string.
    EXPECT_EQ(object["ssrc"].asInt64(), LstNumber(LstMember(out, "ssrc")));
    EXPECT_EQ(object["bytesSent"].asInt64(), LstNumber(LstMember(out, "bytesSent")));
  }

  // B's receiver: the inbound stream of that very SSRC.
  LstReport received;
  ASSERT_TRUE(PollUntil([&] {
    auto report = LstReportOf(*b_, nullptr, audio_receiver);
    if (!report || !*report) return false;
    received = *report;
    auto inbound = LstObjects(*received, "inbound-rtp");
    return !inbound.empty() && LstNumber(LstMember(inbound.front(), "bytesReceived")) > 0;
  }));
  auto inbound = LstObjects(*received, "inbound-rtp");
  ASSERT_EQ(inbound.size(), 1u);
  // The link between both ends: the stream b_ receives is the one a_'s report named.
  EXPECT_EQ(LstMember(inbound.front(), "ssrc"), LstMember(out, "ssrc"));
  EXPECT_EQ(LstMember(inbound.front(), "kind"), "audio");
  EXPECT_GE(LstNumber(LstMember(inbound.front(), "packetsLost")), 0);
}

TEST_F(LstCall, SimulcastSenderReportsEachLayer) {
  MakePair();
  std::vector<rtcf::RtpEncodingParameters> encodings(3);
  // Smallest layer first: 960x540 divided by 4, 2 and 1 gives 240x135 for rid "0", 480x270 for "1"
  // and the full picture for "2".
  const double scale[] = {4, 2, 1};
  for (int i = 0; i < 3; ++i) {
    encodings[i].rid = std::to_string(i);
    encodings[i].scaleResolutionDownBy = scale[i];
  }
  AddVideo(960, 540, 15, encodings);  // the smallest picture the library sends three layers of
  Negotiate(/*split_layers=*/true);
  a_->setBweMinBitrateBps(300000, 1500000, 3000000);

  LstReport sent;
  ASSERT_TRUE(PollUntil([&] {
    auto report = LstReportOf(*a_, video_sender_);
    if (!report || !*report) return false;
    sent = *report;
    // Counts the layers that have bytes, a width and a frame rate in one and the same report; a
    // layer still starting up keeps the poll going.
    int sending = 0;
    for (const StatsObject* layer : LstObjects(*sent, "outbound-rtp")) {
      // The rate arrives with the first second of frames.
      sending += LstNumber(LstMember(layer, "bytesSent")) > 0 && LstNumber(LstMember(layer, "frameWidth")) > 0 &&
                 !LstMember(layer, "framesPerSecond").empty();
    }
    return sending == 3;
  })) << [&] {
    std::string text;
    for (const StatsObject* layer : LstObjects(*sent, "outbound-rtp")) {
      text += LstMember(layer, "rid") + ": " + LstMember(layer, "bytesSent") + " bytes, " +
              LstMember(layer, "frameWidth") + " wide, " + LstMember(layer, "qualityLimitationReason") + "; ";
    }
    return text;
  }();
  // Layers with the same rid would fall into one entry, and equal SSRCs into one element, so a
  // size of 3 in both proves that the layers are distinct.
  std::map<std::string, const StatsObject*> by_rid;
  std::set<std::string> ssrcs;
  for (const StatsObject* layer : LstObjects(*sent, "outbound-rtp")) {
    by_rid[LstMember(layer, "rid")] = layer;
    ssrcs.insert(LstMember(layer, "ssrc"));
    EXPECT_EQ(LstMember(layer, "kind"), "video");
    EXPECT_GT(LstNumber(LstMember(layer, "packetsSent")), 0);
  }
  ASSERT_EQ(by_rid.size(), 3u);
  EXPECT_EQ(ssrcs.size(), 3u);
  // Only the order of the widths is checked for the lower layers; exact is the height of the top
  // one, which isn't scaled down.
  EXPECT_LT(LstNumber(LstMember(by_rid["0"], "frameWidth")), LstNumber(LstMember(by_rid["1"], "frameWidth")));
  EXPECT_LT(LstNumber(LstMember(by_rid["1"], "frameWidth")), LstNumber(LstMember(by_rid["2"], "frameWidth")));
  EXPECT_EQ(LstNumber(LstMember(by_rid["2"], "frameHeight")), 540);
}

TEST_F(LstCall, SendersAndReceiversOfAnotherConnectionGiveNull) {
  MakePair();
  AddAudio();
  Negotiate();
  auto b_receiver = ReceiverOf(rtcf::MediaType::kAudio);
  ASSERT_TRUE(b_receiver);
  // Audio is the only medium negotiated, so the front entry on each side is the audio one.
  std::shared_ptr<rtcf::RtpSender> b_sender = b_->senders().front();
  std::shared_ptr<rtcf::RtpReceiver> a_receiver = a_->receivers().front();
  struct Case {
    const char* name;
    PeerConnection* pc;
    std::shared_ptr<rtcf::RtpSender> sender;
    std::shared_ptr<rtcf::RtpReceiver> receiver;
    // Whether a report is expected; false means a completion with a null pointer, not a missing
    // completion.
    bool report;
  };
  const Case cases[] = {
      {"own sender", a_.get(), audio_sender_, nullptr, true},
      {"sender of the other connection", a_.get(), b_sender, nullptr, false},
      {"no sender", a_.get(), nullptr, nullptr, false},
      {"own receiver", b_.get(), nullptr, b_receiver, true},
      {"receiver of the other connection", b_.get(), nullptr, a_receiver, false},
  };
  for (const Case& c : cases) {
    auto report = LstReportOf(*c.pc, c.sender, c.receiver);
    ASSERT_TRUE(report) << c.name;
    EXPECT_EQ(static_cast<bool>(*report), c.report) << c.name;
  }
  // No receiver at all.
  auto answer = std::make_shared<LstAnswer<LstReport>>();
  // Asked directly, because LstReportOf would turn two nulls into a sender request.
  b_->statisticsForReceiver(nullptr, answer->Done());
  ASSERT_TRUE(answer->Wait());
  std::lock_guard<std::mutex> lock(answer->mutex);
  EXPECT_FALSE(answer->value);
}

TEST_F(LstCall, ReceiverSourcesNameTheSendersSsrc) {
  MakePair();
  AddAudio();
  AddVideo(160, 120, 15);
  Negotiate();
  ASSERT_EQ(Receiving(2).size(), 2u);
  std::map<rtcf::MediaType, uint32_t> sent_ssrc;
  for (const auto& t : a_->transceivers()) {
    auto parameters = t->sender()->parameters();
    ASSERT_FALSE(parameters.encodings.empty());
    // Read on the sending side, so the check below compares two independent ends. An encoding
    // without an SSRC becomes 0 and shows as a mismatch there.
    sent_ssrc[t->mediaType()] = parameters.encodings.front().ssrc.value_or(0);
  }
  for (rtcf::MediaType type : {rtcf::MediaType::kAudio, rtcf::MediaType::kVideo}) {
    SCOPED_TRACE(type == rtcf::MediaType::kAudio ? "audio" : "video");
    auto receiver = ReceiverOf(type);
    ASSERT_TRUE(receiver);
    std::vector<rtcf::RtpSource> sources;
    ASSERT_TRUE(PollUntil([&] {
      // The list is empty until packets have been received, hence the polling. The assignment
      // keeps the list that ended it.
      sources = receiver->sources();
      return !sources.empty();
    }));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.front().sourceType, rtcf::RtpSource::Type::kSsrc);
    EXPECT_EQ(sources.front().sourceId, sent_ssrc[type]);
    EXPECT_GT(sources.front().timestampMs, 0);
    // The audio level travels in a header extension of the audio packets.
    EXPECT_EQ(sources.front().audioLevel.has_value(), type == rtcf::MediaType::kAudio);
  }
}

// The contributing sources a mixer names in its packets come out as CSRC
// entries beside the SSRC entry, each with the level it was sent with.
TEST(LstSources, SsrcAndCsrcEntriesKeepTheirKindAndLevel) {
  webrtc::RtpSource::Extensions loud;
  loud.audio_level = 3;
  webrtc::RtpSource::Extensions none;
  // The ids are chosen for their range: 0xfffffffe would turn into -2 in a signed 32-bit field.
  // The third entry has no level, which must stay absent and not become 0. The RTP timestamp 90000
  // has no counterpart among the expected fields.
  const std::vector<webrtc::RtpSource> library = {
      {1000, 0x11111111u, webrtc::RtpSourceType::SSRC, 90000, loud},
      {1001, 7u, webrtc::RtpSourceType::CSRC, 90000, loud},
      {1002, 0xfffffffeu, webrtc::RtpSourceType::CSRC, 90000, none},
  };
  const std::vector<rtcf::RtpSource> ours = rtcf::internal::ConvertSources(library);
  ASSERT_EQ(ours.size(), library.size());
  struct Expected {
    rtcf::RtpSource::Type type;
    uint32_t id;
    int64_t timestampMs;
    std::optional<uint8_t> level;
  };
  const Expected expected[] = {
      {rtcf::RtpSource::Type::kSsrc, 0x11111111u, 1000, 3},
      {rtcf::RtpSource::Type::kCsrc, 7u, 1001, 3},
      {rtcf::RtpSource::Type::kCsrc, 0xfffffffeu, 1002, std::nullopt},
  };
  // Compared by position, so the conversion must also keep the order of the library's list.
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ours[i].sourceType, expected[i].type);
    EXPECT_EQ(ours[i].sourceId, expected[i].id);
    EXPECT_EQ(ours[i].timestampMs, expected[i].timestampMs);
    EXPECT_EQ(ours[i].audioLevel, expected[i].level);
  }
}

// Received audio reaches the sound server's sink while playout is on; off,
// the sink's monitor falls silent (and the audio is still decoded); on
// again, it comes back.
class LstPlayout : public LstCall {
 protected:
  // B on a factory of its own whose audio device module plays to the
  // server's null sink.
  void SetUp() override {
    LstCall::SetUp();
    env_ = std::make_unique<pulsetest::PulseTestEnv>();
    server_ = std::make_unique<pulsetest::PulseServer>(*env_);
    // The server has to be up before the factory is created, since that factory's audio module is
    // meant to find the sink there.
    ASSERT_TRUE(server_->Start({{"lstsink", "LstSink"}}));
    // Only the factory created between these two switches gets the PulseAudio module; a_ stays on
    // factory_.
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kPulse);
    pulse_factory_ = rtcf::PeerConnectionFactory::Create();
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    ASSERT_TRUE(pulse_factory_);
  }

  // The module stops before its server does.
  void TearDown() override {
    LstCall::TearDown();
    // b_ goes before its factory, and both pointers to that factory have to be dropped, as either
    // would keep the audio module alive past the server. The environment goes last because the
    // server was built on it.
    b_.reset();
    b_factory_.reset();
    pulse_factory_.reset();
    server_.reset();
    env_.reset();
  }

  // 48000 * 3 / 10 = 14400 samples, 300 ms at 48 kHz.
  static constexpr size_t kLstFramesPer300Ms = 48000 * 3 / 10;

  // True when the tail of what the monitor records is loud (or silent) for
  // 300 ms.
  static bool MonitorTail(bool loud) {
    return pulsetest::RecordSource("lstsink.monitor", kLstWait, [loud](const std::vector<int16_t>& s) {
      // Too short a recording decides nothing, and the subtraction below needs at least this many
      // samples.
      if (s.size() < kLstFramesPer300Ms) return false;
      const int peak = pulsetest::Peak(s.data() + s.size() - kLstFramesPer300Ms, kLstFramesPer300Ms);
      // Only the last 14400 samples count, so what was heard before a switch doesn't matter. The
      // gap between 16 and 1000 is deliberate room: a peak of 200 is neither loud nor silent.
      return loud ? peak > 1000 : peak < 16;
    });
  }

  // Tells decoding apart from playing: the counter comes from b_'s inbound report, not from the
  // sink. -1 stands for no report or no stream yet.
  int64_t SamplesDecoded(const std::shared_ptr<rtcf::RtpReceiver>& receiver) {
    auto report = LstReportOf(*b_, nullptr, receiver);
    if (!report || !*report) return -1;
    auto inbound = LstObjects(**report, "inbound-rtp");
    return inbound.empty() ? -1 : LstNumber(LstMember(inbound.front(), "totalSamplesReceived"));
  }

  std::unique_ptr<pulsetest::PulseTestEnv> env_;
  std::unique_ptr<pulsetest::PulseServer> server_;
  std::shared_ptr<rtcf::PeerConnectionFactory> pulse_factory_;
};

TEST_F(LstPlayout, OffSilencesTheSinkAndOnResumesIt) {
  MakePair(pulse_factory_);
  AddAudio();
  Negotiate();
  auto receiver = ReceiverOf(rtcf::MediaType::kAudio);
  ASSERT_TRUE(receiver);
  EXPECT_TRUE(b_->audioPlayout());
  // Silence later on proves something only if sound got through before, so the test ends here
  // without it.
  ASSERT_TRUE(MonitorTail(true)) << "the received audio never reached the sink";

  b_->setAudioPlayout(false);
  EXPECT_FALSE(b_->audioPlayout());
  EXPECT_TRUE(MonitorTail(false)) << "playout goes on";
  // Read once the sink is already silent, so growth from here on can't come from the time before
  // the switch.
  const int64_t decoded = SamplesDecoded(receiver);
  EXPECT_GT(decoded, 0);
  // Needs more than 4800 further samples, 100 ms at 48 kHz: from 96000 the counter has to pass
  // 100800. A failed report gives -1 and is simply asked for again.
  EXPECT_TRUE(PollUntil([&] { return SamplesDecoded(receiver) > decoded + 48000 / 10; }))
      << "decoding stopped with playout";

  b_->setAudioPlayout(true);
  EXPECT_TRUE(b_->audioPlayout());
  EXPECT_TRUE(MonitorTail(true)) << "playout did not resume";
}

// The connections of one factory share its device: playout turned off on
// one and again on another, turned on through the second, comes back.
TEST_F(LstPlayout, OnThroughAnotherConnectionOfTheFactoryResumesIt) {
  MakePair(pulse_factory_);
  AddAudio();
  Negotiate();
  ASSERT_TRUE(ReceiverOf(rtcf::MediaType::kAudio));
  ASSERT_TRUE(MonitorTail(true)) << "the received audio never reached the sink";
  // Never negotiated and without media; all it shares with b_ is the factory and so the device.
  auto other = pulse_factory_->peerConnectionWithConfiguration(Config(), {}, nullptr);
  ASSERT_TRUE(other);

  b_->setAudioPlayout(false);
  other->setAudioPlayout(false);
  EXPECT_TRUE(MonitorTail(false)) << "playout goes on";
  other->setAudioPlayout(true);
  EXPECT_TRUE(other->audioPlayout());
  // The switch is remembered for each connection while the device is shared: b_ still says off
  // although its audio is heard again.
  EXPECT_FALSE(b_->audioPlayout());
  EXPECT_TRUE(MonitorTail(true)) << "playout did not resume";
  // The fixture doesn't know this connection, so the test closes it itself.
  other->close();
}

}  // namespace
