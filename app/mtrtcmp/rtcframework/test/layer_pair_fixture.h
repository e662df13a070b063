// Two peer connections of the layer in one process, joined over 127.0.0.1:
// A offers, B answers, and the candidates each side's delegate hears cross
// to the other until both report ICE connected. Shared by the tests that
// need a running call.

#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rtcframework/rtcframework.h"
#include "sdp_text.h"

namespace layer_pair {

// The candidates one side's delegate heard and whether its ICE connected,
// under the test's lock.
struct IceSide {
  std::vector<rtcf::IceCandidate> candidates;
  size_t taken = 0;  // handed to the other side
  bool connected = false;
};

// One side's delegate: hands the candidates over as they come, notes ICE
// connected and the transceivers that start receiving, each under the
// pair's lock.
class SideDelegate : public rtcf::PeerConnectionDelegate, public IceSide {
 public:
  SideDelegate(std::mutex& mutex, std::condition_variable& changed) : mutex_(mutex), changed_(changed) {}

  void didChangeIceConnectionState(rtcf::PeerConnection&, rtcf::IceConnectionState state) override;
  void didGenerateIceCandidate(rtcf::PeerConnection&, const rtcf::IceCandidate& candidate) override;
  void didStartReceivingOnTransceiver(rtcf::PeerConnection&, std::shared_ptr<rtcf::RtpTransceiver> transceiver) override;

  std::vector<std::shared_ptr<rtcf::RtpTransceiver>> receiving;  // under the pair's lock

 private:
  template <typename F>
  void Note(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f();
    changed_.notify_all();
  }
  std::mutex& mutex_;
  std::condition_variable& changed_;
};

// True for the ICE states that count as connected.
bool IsConnected(rtcf::IceConnectionState state);

struct MadeDescription {
  std::optional<rtcf::SessionDescription> sdp;
  std::string error = "no answer in time";
};

// An offer or an answer of `pc` (bounded wait).
MadeDescription MakeDescription(rtcf::PeerConnection& pc, bool offer, const rtcf::MediaConstraints& constraints = {});
// Sets a local or remote description; "" or the library's error.
std::string ApplyDescription(rtcf::PeerConnection& pc, bool local, const rtcf::SessionDescription& sdp);
// The stream statistics of `pc` (empty when none came in time).
std::vector<rtcf::RtpStreamStats> StreamStats(rtcf::PeerConnection& pc);

// The section a candidate names on the other side: B's sections of a split
// offer have mids of their own (empty: a layer's section after the first,
// which A does not have).
std::string MidOnB(const mtrtcmp_testing::SimulcastSplit& split, const std::string& mid);
std::string MidOnA(const mtrtcmp_testing::SimulcastSplit& split, const std::string& mid);

struct Pair {
  rtcf::PeerConnection& a;
  rtcf::PeerConnection& b;
  std::mutex& mutex;  // the one the delegates take
  std::condition_variable& changed;
  IceSide& aIce;
  IceSide& bIce;
};

// Hands the candidates across until both sides are connected; false when
// they are not in time.
bool ExchangeCandidates(const Pair& pair, const mtrtcmp_testing::SimulcastSplit& split);

// A offers, B answers, then the candidates cross. With `split_layers` B
// takes the offer as a forwarding server does: each simulcast layer on a
// receive section of its own (a connection of the library decodes one
// stream per section; handed all layers on one, it mixes their packets, and
// with them their timestamps). `split` tells how B was given the offer,
// `offer_sdp` (when given) the offer A made. "" or what failed.
std::string Connect(const Pair& pair, bool split_layers, mtrtcmp_testing::SimulcastSplit* split,
                    std::string* offer_sdp = nullptr);

// A test on a pair of one factory (the test audio device): A sends audio
// and video, B receives them.
class PairTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Stops the capturer and closes both connections.
  void TearDown() override;

  // A and B on `config`; B on `b_factory` when given (another audio device).
  void MakePair(const rtcf::Configuration& config, const rtcf::MediaConstraints& constraints = {},
                rtcf::PeerConnectionFactory* b_factory = nullptr);
  // An audio track of A's on stream `stream_id`.
  void AddAudio(const std::string& track_id, const std::string& stream_id);
  // A video track of A's fed by a synthetic capturer, sent only, with
  // `encodings` (none: one).
  void AddVideo(const std::string& track_id, const std::string& stream_id, int width, int height, int fps,
                const std::vector<rtcf::RtpEncodingParameters>& encodings = {});
  // A offers, B answers (with `split_layers` each simulcast layer on a
  // receive section of its own, as a forwarding server takes them), then the
  // candidates cross until both sides are connected.
  void Negotiate(bool split_layers = false);

  std::mutex mutex_;
  std::condition_variable changed_;
  SideDelegate a_side_{mutex_, changed_};
  SideDelegate b_side_{mutex_, changed_};
  std::shared_ptr<rtcf::PeerConnectionFactory> factory_;
  std::shared_ptr<rtcf::PeerConnection> a_;
  std::shared_ptr<rtcf::PeerConnection> b_;
  std::shared_ptr<rtcf::AudioTrack> audio_track_;
  std::shared_ptr<rtcf::RtpSender> audio_sender_;
  std::shared_ptr<rtcf::VideoTrack> video_track_;
  std::shared_ptr<rtcf::RtpSender> video_sender_;
  std::unique_ptr<rtcf::SyntheticVideoCapturer> capturer_;
  mtrtcmp_testing::SimulcastSplit split_;
};

}  // namespace layer_pair
