// Two peer connections of the layer in one process, joined over 127.0.0.1:
// A offers, B answers, and the candidates each side's delegate hears cross
// to the other until both report ICE connected. Shared by the tests that
// need a running call.

#pragma once

#include <condition_variable>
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

}  // namespace layer_pair
