// Test support of the diagnostics: peer connections of the layer's interface
// whose transceivers, legacy reports and standard reports the test sets (a
// connection may also keep its legacy completion and never answer), and
// timers that fire only when the test moves them on.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rtcframework/rtcframework.h"
#include "webrtchelper.h"

namespace mtrtcmptest {

// Stands in for the engine's peer connections and its clock, so that a test decides what the
// diagnostics see and when. A test fills a DiagFakePeerConnection, whose tracks sit in senders and
// receivers inside transceivers, and DiagInstallConnection puts it into one of the engine's slots.
// The engine's requests then arrive in the overrides, which note them under a mutex and run the
// completion after releasing it. DiagTimersScope gives the engine a DiagManualTimers, whose
// callbacks run inside Advance. Work that a callback puts on the engine's queues may still be
// pending then, so the order is Advance, DiagDrainQueues, then the checks.
class DiagFakeTrack : public rtcf::AudioTrack {
 public:
  DiagFakeTrack(std::string kind, std::string id) : kind_(std::move(kind)), id_(std::move(id)) {}
  std::string kind() const override { return kind_; }
  std::string trackId() const override { return id_; }
  bool isEnabled() const override { return true; }
  void setEnabled(bool) override {}

 private:
  std::string kind_;
  std::string id_;
};

class DiagFakeSender : public rtcf::RtpSender {
 public:
  explicit DiagFakeSender(std::shared_ptr<rtcf::MediaStreamTrack> track) : track_(std::move(track)) {}
  std::string senderId() const override { return track_ ? track_->trackId() : "sender"; }
  std::shared_ptr<rtcf::MediaStreamTrack> track() const override { return track_; }
  rtcf::RtpParameters parameters() const override { return {}; }
  std::string setParameters(const rtcf::RtpParameters&) override { return {}; }

 private:
  std::shared_ptr<rtcf::MediaStreamTrack> track_;
};

class DiagFakeReceiver : public rtcf::RtpReceiver {
 public:
  explicit DiagFakeReceiver(std::shared_ptr<rtcf::MediaStreamTrack> track) : track_(std::move(track)) {}
  // The prefix keeps the ids of a sender and a receiver of one track apart: track "a1" gives
  // sender "a1" and receiver "r-a1".
  std::string receiverId() const override { return track_ ? "r-" + track_->trackId() : "receiver"; }
  std::shared_ptr<rtcf::MediaStreamTrack> track() const override { return track_; }
  std::vector<rtcf::RtpSource> sources() const override { return {}; }

 private:
  std::shared_ptr<rtcf::MediaStreamTrack> track_;
};

class DiagFakeTransceiver : public rtcf::RtpTransceiver {
 public:
  DiagFakeTransceiver(rtcf::MediaType type, std::string mid, std::shared_ptr<rtcf::RtpSender> sender,
                      std::shared_ptr<rtcf::RtpReceiver> receiver)
      : type_(type), mid_(std::move(mid)), sender_(std::move(sender)), receiver_(std::move(receiver)) {}
  rtcf::MediaType mediaType() const override { return type_; }
  std::string mid() const override { return mid_; }
  rtcf::TransceiverDirection direction() const override { return rtcf::TransceiverDirection::kSendRecv; }
  std::shared_ptr<rtcf::RtpSender> sender() const override { return sender_; }
  std::shared_ptr<rtcf::RtpReceiver> receiver() const override { return receiver_; }

 private:
  rtcf::MediaType type_;
  std::string mid_;
  std::shared_ptr<rtcf::RtpSender> sender_;
  std::shared_ptr<rtcf::RtpReceiver> receiver_;
};

// A connection of the test: answers with its reports at once (on the
// caller's thread), or keeps the legacy completion when `silent`.
class DiagFakePeerConnection : public rtcf::PeerConnection {
 public:
  // A transceiver sending a track of that kind and id (mid given: negotiated).
  void AddSending(const std::string& kind, const std::string& trackId, const std::string& mid = "0") {
    // The receiver gets no track, so a walk over the transceivers finds this track on the sending
    // side alone. Any kind other than "video" gives an audio transceiver, while the track's own
    // kind() still returns the string as passed.
    auto track = std::make_shared<DiagFakeTrack>(kind, trackId);
    transceivers_.push_back(std::make_shared<DiagFakeTransceiver>(
        kind == "video" ? rtcf::MediaType::kVideo : rtcf::MediaType::kAudio, mid,
        std::make_shared<DiagFakeSender>(track), std::make_shared<DiagFakeReceiver>(nullptr)));
  }
  void AddReceiving(const std::string& kind, const std::string& trackId, const std::string& mid = "0") {
    auto track = std::make_shared<DiagFakeTrack>(kind, trackId);
    transceivers_.push_back(std::make_shared<DiagFakeTransceiver>(
        kind == "video" ? rtcf::MediaType::kVideo : rtcf::MediaType::kAudio, mid,
        std::make_shared<DiagFakeSender>(nullptr), std::make_shared<DiagFakeReceiver>(track)));
  }
  // An "ssrc" report of these values.
  void AddReport(std::map<std::string, std::string> values) {
    rtcf::LegacyStatsReport report;
    // Numbered by the reports already held, so the first is "ssrc_0" and the second "ssrc_1".
    // Reports are never removed, which keeps the ids unique.
    report.id = "ssrc_" + std::to_string(reports_.size());
    report.type = "ssrc";
    report.values = std::move(values);
    reports_.push_back(std::move(report));
  }
  // Affects later requests only. Switching silence off does not answer a completion already kept;
  // that still takes AnswerLate.
  void SetSilent(bool silent) { silent_ = silent; }
  // The kept legacy completion answered now (with the reports).
  bool AnswerLate() {
    // Taken out under the lock but called after it: the completion may request statistics again,
    // and legacyStatistics locks the same non-recursive mutex.
    std::function<void(std::vector<rtcf::LegacyStatsReport>)> done;
    {
      std::lock_guard<std::mutex> lock(mu_);
      done = std::move(kept_);
      // A moved-from std::function has an unspecified state, so the slot is emptied explicitly. A
      // second AnswerLate without a new silent request then returns false.
      kept_ = nullptr;
    }
    if (!done) return false;
    // Sends the reports as they are now, including those added after the request was made.
    done(reports_);
    return true;
  }
  int LegacyRequests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return legacyRequests_;
  }
  // The JSON of the standard report of every sender and receiver.
  void SetReportJson(std::string json, double timestampUs) {
    // Read when a standard report is asked for, so a change shows in later requests and leaves
    // reports already handed out as they were.
    json_ = std::move(json);
    timestampUs_ = timestampUs;
  }
  // The tracks whose standard report was asked for, in order.
  std::vector<std::string> StandardRequests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return standardRequests_;
  }
  std::shared_ptr<rtcf::PacketObserver> Observer() const {
    std::lock_guard<std::mutex> lock(mu_);
    return observer_;
  }
  int ObserverSets() const {
    std::lock_guard<std::mutex> lock(mu_);
    return observerSets_;
  }

  // The four description calls fail with "fake" before they return, so their completions run
  // inside the caller's own call.
  void offerForConstraints(const rtcf::MediaConstraints&, SdpCompletion done) override { done(std::nullopt, "fake"); }
  void answerForConstraints(const rtcf::MediaConstraints&, SdpCompletion done) override {
    done(std::nullopt, "fake");
  }
  void setLocalDescription(const rtcf::SessionDescription&, Completion done) override { done("fake"); }
  void setRemoteDescription(const rtcf::SessionDescription&, Completion done) override { done("fake"); }
  std::optional<rtcf::SessionDescription> localDescription() const override { return std::nullopt; }
  std::optional<rtcf::SessionDescription> remoteDescription() const override { return std::nullopt; }
  bool addIceCandidate(const rtcf::IceCandidate&) override { return false; }
  std::shared_ptr<rtcf::RtpSender> addTrack(std::shared_ptr<rtcf::MediaStreamTrack>,
                                            const std::vector<std::string>&) override {
    return nullptr;
  }
  bool removeTrack(std::shared_ptr<rtcf::RtpSender>) override { return false; }
  std::shared_ptr<rtcf::RtpTransceiver> addTransceiverWithTrack(std::shared_ptr<rtcf::MediaStreamTrack>,
                                                                const rtcf::RtpTransceiverInit&) override {
    return nullptr;
  }
  std::shared_ptr<rtcf::RtpTransceiver> addTransceiverOfType(rtcf::MediaType, const rtcf::RtpTransceiverInit&) override {
    return nullptr;
  }
  // Both lists stay empty even after AddSending or AddReceiving; the tracks are reachable through
  // transceivers() alone.
  std::vector<std::shared_ptr<rtcf::RtpSender>> senders() const override { return {}; }
  std::vector<std::shared_ptr<rtcf::RtpReceiver>> receivers() const override { return {}; }
  std::vector<std::shared_ptr<rtcf::RtpTransceiver>> transceivers() const override { return transceivers_; }
  rtcf::SignalingState signalingState() const override { return rtcf::SignalingState::kStable; }
  rtcf::IceConnectionState iceConnectionState() const override { return rtcf::IceConnectionState::kConnected; }
  void setBweMinBitrateBps(int, int, int) override {}
  void statistics(std::function<void(std::vector<rtcf::RtpStreamStats>)> done) override { done({}); }
  void legacyStatistics(std::function<void(std::vector<rtcf::LegacyStatsReport>)> done) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Counted before the silent check, so LegacyRequests includes requests that were never
      // answered.
      ++legacyRequests_;
      if (silent_) {
        // There is one slot: a second silent request replaces the first, whose completion then
        // never runs.
        kept_ = std::move(done);
        return;
      }
    }
    done(reports_);
  }
  void statisticsForSender(std::shared_ptr<rtcf::RtpSender> sender,
                           std::function<void(std::shared_ptr<const rtcf::StatisticsReport>)> done) override {
    Standard(sender ? sender->track() : nullptr, std::move(done));
  }
  void statisticsForReceiver(std::shared_ptr<rtcf::RtpReceiver> receiver,
                             std::function<void(std::shared_ptr<const rtcf::StatisticsReport>)> done) override {
    Standard(receiver ? receiver->track() : nullptr, std::move(done));
  }
  void setAudioPlayout(bool) override {}
  bool audioPlayout() const override { return true; }
  // Removing the observer with null counts as a set too: install, remove and install again give
  // ObserverSets() == 3.
  void setPacketObserver(std::shared_ptr<rtcf::PacketObserver> observer) override {
    std::lock_guard<std::mutex> lock(mu_);
    observer_ = std::move(observer);
    ++observerSets_;
  }
  // Drops a kept completion without running it, so AnswerLate returns false afterwards. The
  // observer and the counters stay readable.
  void close() override {
    std::lock_guard<std::mutex> lock(mu_);
    kept_ = nullptr;
  }

 private:
  void Standard(const std::shared_ptr<rtcf::MediaStreamTrack>& track,
                std::function<void(std::shared_ptr<const rtcf::StatisticsReport>)> done) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // A null sender or receiver, or one without a track, is recorded as an empty string, so the
      // list still has one entry for each request.
      standardRequests_.push_back(track ? track->trackId() : "");
    }
    auto report = std::make_shared<rtcf::StatisticsReport>();
    report->json = json_;
    report->timestamp_us = timestampUs_;
    done(report);
  }

  // Guards the kept completion, the two request records, the observer and its count. It is never
  // held while a completion runs.
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<rtcf::RtpTransceiver>> transceivers_;
  std::vector<rtcf::LegacyStatsReport> reports_;
  bool silent_ = false;
  std::function<void(std::vector<rtcf::LegacyStatsReport>)> kept_;
  int legacyRequests_ = 0;
  std::string json_ = "{}";
  double timestampUs_ = 0;
  std::vector<std::string> standardRequests_;
  std::shared_ptr<rtcf::PacketObserver> observer_;
  int observerSets_ = 0;
};

// Installs the connection as the engine's connection of that type.
inline void DiagInstallConnection(mtrtcmp::WebRTCHelper& engine, uint32_t type,
                                  std::shared_ptr<rtcf::PeerConnection> pc) {
  // The slots are changed under the engine's own mutex, so the caller must not already hold it.
  std::lock_guard<std::mutex> lock(engine.pcMutex);
  switch (type) {
    case mtrtcmp::EmPub: engine.mainStreamSendPeerConnection = std::move(pc); break;
    case mtrtcmp::EmSub: engine.mainStreamReceivePeerConnection = std::move(pc); break;
    case mtrtcmp::EmAssPub: engine.secondStreamSendPeerConnection = std::move(pc); break;
    // Every type other than the three above lands in this slot.
    default: engine.secondStreamReceivePeerConnection = std::move(pc); break;
  }
}

// Timers that fire only from Advance, on the test's thread.
class DiagManualTimers : public mtrtcmp::WebRTCHelper::DiagnosticTimers {
 public:
  uint64_t start(std::chrono::milliseconds first, std::chrono::milliseconds period,
                 std::function<void()> fire) override {
    std::lock_guard<std::mutex> lock(mu_);
    // Ids start at 1, so 0 is never the id of a timer.
    const uint64_t id = ++next_;
    // The first delay counts from the manual clock. Inside a callback that is the firing timer's
    // due time, not the end of the running Advance.
    timers_[id] = Timer{now_ + first, period, std::move(fire)};
    return id;
  }
  // An unknown id, or that of a one-shot timer that has already fired, is ignored.
  void cancel(uint64_t id) override {
    std::lock_guard<std::mutex> lock(mu_);
    timers_.erase(id);
  }
  // Moves time on and runs every timer that comes due, in order.
  void Advance(std::chrono::milliseconds by) {
    // With a timer of first 10 ms and period 30 ms started at 0, Advance(70 ms) fires it at 10, 40
    // and 70, then leaves the clock at 70 and the next due time at 100.
    std::chrono::milliseconds until;
    {
      std::lock_guard<std::mutex> lock(mu_);
      until = now_ + by;
    }
    // The earliest timer is looked up afresh after each callback, because callbacks may start or
    // cancel timers. One started with a due time within this step still fires in it.
    for (;;) {
      std::function<void()> fire;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
          // The strict comparison settles ties: of two timers due together, the one with the lower
          // id, started first, fires first.
          if (it->second.due <= until && (due == timers_.end() || it->second.due < due->second.due)) due = it;
        }
        if (due == timers_.end()) {
          now_ = until;
          return;
        }
        now_ = due->second.due;
        // Copied, because the entry may be erased just below or by the callback itself.
        fire = due->second.fire;
        if (due->second.period.count() > 0) {
          // Moved on before the callback runs, so a callback that cancels its own timer ends it
          // for good. Counting from the old due time keeps the period free of drift.
          due->second.due += due->second.period;
        } else {
          timers_.erase(due);
        }
      }
      // Runs without the lock, so the callback can call start and cancel.
      fire();
    }
  }
  // A periodic timer counts until it is cancelled; a one-shot timer is gone before its callback
  // runs.
  size_t Active() const {
    std::lock_guard<std::mutex> lock(mu_);
    return timers_.size();
  }

 private:
  struct Timer {
    std::chrono::milliseconds due;
    std::chrono::milliseconds period;
    std::function<void()> fire;
  };
  mutable std::mutex mu_;
  std::chrono::milliseconds now_{0};
  uint64_t next_ = 0;
  std::map<uint64_t, Timer> timers_;
};

// Installs manual timers for the scope.
class DiagTimersScope {
 public:
  DiagTimersScope() : timers_(std::make_shared<DiagManualTimers>()) {
    mtrtcmp::WebRTCHelper::setDiagnosticTimersForTesting(timers_);
  }
  ~DiagTimersScope() { mtrtcmp::WebRTCHelper::setDiagnosticTimersForTesting(nullptr); }
  // Not copyable: the end of a copy would take the timers away from the engine while the first
  // scope is still in use.
  DiagTimersScope(const DiagTimersScope&) = delete;
  DiagTimersScope& operator=(const DiagTimersScope&) = delete;
  DiagManualTimers& operator*() { return *timers_; }
  DiagManualTimers* operator->() { return timers_.get(); }

 private:
  std::shared_ptr<DiagManualTimers> timers_;
};

// Lets every block queued on the engine's two queues so far run: the serial
// queue takes an empty block, then every thread of the concurrent queue
// takes a marker at once (so no earlier block runs any more).
inline void DiagDrainQueues(mtrtcmp::WebRTCHelper& engine, int concurrentThreads = 2) {
  // Blocks may queue more work on the other queue, which one pass could miss. A serial block
  // queued by a concurrent one in the first round is run by the second round's Sync.
  for (int round = 0; round < 3; ++round) {
    if (auto serial = engine.serialQueue()) serial->Sync([] {});
    auto concurrent = engine.concurrentQueue();
    if (!concurrent) continue;
    struct Meeting {
      std::mutex mu;
      std::condition_variable cv;
      int arrived = 0;
      int left = 0;
    };
    // Shared with the markers, since after a timeout this function may return while some of them
    // still use it.
    auto meeting = std::make_shared<Meeting>();
    // The count must match the queue's threads. With fewer markers a thread could still be busy
    // with an earlier block; with more they could never all meet, and the waits would run to their
    // limit.
    for (int i = 0; i < concurrentThreads; ++i) {
      concurrent->Async([meeting, concurrentThreads] {
        std::unique_lock<std::mutex> lock(meeting->mu);
        ++meeting->arrived;
        meeting->cv.notify_all();
        // The wait holds this thread but releases the mutex so that the other markers can arrive.
        // With two threads, the first marker waits at arrived 1 until the second makes it 2, which
        // needs the other thread to have finished its earlier block.
        meeting->cv.wait_for(lock, std::chrono::seconds(20), [&] { return meeting->arrived >= concurrentThreads; });
        ++meeting->left;
        meeting->cv.notify_all();
      });
    }
    std::unique_lock<std::mutex> lock(meeting->mu);
    // Waits for left rather than arrived, so the markers are past their own wait before the next
    // round queues new ones.
    meeting->cv.wait_for(lock, std::chrono::seconds(20), [&] { return meeting->left >= concurrentThreads; });
  }
}

}  // namespace mtrtcmptest
