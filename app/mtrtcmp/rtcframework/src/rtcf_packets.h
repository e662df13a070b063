// The packet tap of a peer connection (rtcf_packets.cpp): the connection's
// UDP sockets come from a socket factory of ours whose sockets show every
// datagram to the tap; the tap hands the RTP packets to the connection's
// PacketObserver. Only the layer's own sources include this header.

#pragma once

#include <memory>

#include "rtcframework/rtcframework.h"

namespace cricket {
class PortAllocator;
}  // namespace cricket

namespace webrtc {
class PeerConnectionInterface;
}  // namespace webrtc

namespace rtcf::internal {

class Core;
class PacketTap;

std::shared_ptr<PacketTap> MakePacketTap();

// The port allocator of one connection: the library's own, on the core's
// network manager and our socket factory (which wraps the library's
// BasicPacketSocketFactory). Made on the core's network thread.
std::unique_ptr<cricket::PortAllocator> MakeTappedPortAllocator(const std::shared_ptr<Core>& core,
                                                                std::shared_ptr<PacketTap> tap,
                                                                int networkIgnoreMask);

// The observer from now on (null: none); returns once no earlier observer
// is being called on another thread.
void SetTapObserver(PacketTap& tap, std::shared_ptr<PacketObserver> observer);

// `done` preceded by reading the connection's descriptions into the tap
// (their sections give each SSRC its mid and media type). Runs where the
// library completes: on the signalling thread, `pc` alive.
PeerConnection::Completion TapDescriptions(std::shared_ptr<PacketTap> tap, webrtc::PeerConnectionInterface* pc,
                                           PeerConnection::Completion done);

}  // namespace rtcf::internal
