// The packet tap of the layer's peer connections (see rtcf_packets.h).
//
// The library has no RTP packet observer of its own. Each connection gets a
// port allocator of its own whose socket factory wraps every UDP socket it
// makes: what the sockets send and receive passes the tap, which sorts the
// datagrams by their first bytes. STUN (connectivity checks), DTLS (the key
// exchange), TURN channel data and RTCP are not handed on, only RTP. After
// DTLS the packets are SRTP as they go over the wire: the RTP header (and its
// header extensions, unless their encryption was negotiated) is readable, the
// payload enciphered and followed by the authentication tag. TCP sockets are
// not tapped (their packets are framed; the bridge gathers no TCP).
//
// The SSRC of a packet gives its section of the negotiated descriptions:
// sent packets in the local description, received ones in the remote one.
// An SSRC that no "a=ssrc" line names (simulcast layers by rid, a peer that
// signals none) is learnt from the packet's MID header extension, which the
// library sends on the first packets of every stream.

#include "rtcf_packets.h"

#include <atomic>
#include <map>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "api/jsep.h"
#include "api/peer_connection_interface.h"
#include "p2p/base/basic_packet_socket_factory.h"
#include "p2p/client/basic_port_allocator.h"
#include "rtc_base/thread.h"
#include "rtcf_internal.h"
#include "rtp_header.h"

namespace rtcf {

PacketObserver::~PacketObserver() = default;

namespace internal {

class PacketTap {
 public:
  void SetObserver(std::shared_ptr<PacketObserver> observer) {
    std::lock_guard<std::recursive_mutex> lock(observer_mutex_);  // waits for a call on another thread
    observer_ = std::move(observer);
    active_.store(observer_ != nullptr, std::memory_order_release);
  }

  void SetDescriptions(const std::string& local, const std::string& remote) {
    std::lock_guard<std::mutex> lock(map_mutex_);
    sent_.Reset(packets::ReadSdpMediaSections(local));
    received_.Reset(packets::ReadSdpMediaSections(remote));
  }

  // Every datagram of the connection's UDP sockets, on the network thread.
  void OnDatagram(bool outgoing, const void* data, size_t size) {
    if (!active_.load(std::memory_order_acquire)) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (packets::ClassifyPacket(bytes, size) != packets::PacketKind::kRtp) return;
    packets::RtpHeader header;
    if (!packets::ReadRtpHeader(bytes, size, &header)) return;
    MediaType type = MediaType::kUnsupported;
    std::string mid;
    {
      std::lock_guard<std::mutex> lock(map_mutex_);
      (outgoing ? sent_ : received_).Lookup(bytes, header, &type, &mid);
    }
    std::lock_guard<std::recursive_mutex> lock(observer_mutex_);
    if (observer_) observer_->onRtpPacket(outgoing, type, mid, header.ssrc, bytes, size);
  }

 private:
  // The sections of one description, and the SSRCs learnt from MID
  // extensions (at most kMaxLearnt: a peer's SSRCs are not kept without end).
  struct Sections {
    static constexpr size_t kMaxLearnt = 64;
    std::vector<packets::SdpMediaSection> sections;
    std::vector<MediaType> types;  // of each section, from its media
    std::map<uint32_t, size_t> bySsrc;
    std::map<uint32_t, std::string> learnt;  // mids: they outlive a renegotiation
    std::vector<int> midIds;

    void Reset(std::vector<packets::SdpMediaSection> read) {
      sections = std::move(read);
      types.clear();
      bySsrc.clear();
      midIds.clear();
      for (size_t i = 0; i < sections.size(); ++i) {
        types.push_back(TypeOf(sections[i].media));
        for (uint32_t ssrc : sections[i].ssrcs) bySsrc.emplace(ssrc, i);
        const int id = sections[i].midExtensionId;
        if (id != 0 && std::find(midIds.begin(), midIds.end(), id) == midIds.end()) midIds.push_back(id);
      }
    }

    const packets::SdpMediaSection* ByMid(const std::string& mid) const {
      for (const auto& section : sections) {
        if (!mid.empty() && section.mid == mid) return &section;
      }
      return nullptr;
    }

    void Lookup(const uint8_t* bytes, const packets::RtpHeader& header, MediaType* type, std::string* mid) {
      const packets::SdpMediaSection* section = nullptr;
      if (auto it = bySsrc.find(header.ssrc); it != bySsrc.end()) {
        section = &sections[it->second];
      } else {
        for (int id : midIds) {
          const uint8_t* value = nullptr;
          size_t length = 0;
          if (!packets::FindRtpHeaderExtension(bytes, header, id, &value, &length)) continue;
          const std::string named(reinterpret_cast<const char*>(value), length);
          if (!ByMid(named)) continue;
          if (learnt.size() < kMaxLearnt || learnt.count(header.ssrc)) learnt[header.ssrc] = named;
          break;
        }
        if (auto it = learnt.find(header.ssrc); it != learnt.end()) section = ByMid(it->second);
      }
      if (!section) return;
      *mid = section->mid;
      *type = types[static_cast<size_t>(section - sections.data())];
    }

    // The type of a section's media; kUnsupported for any other.
    static MediaType TypeOf(const std::string& media) {
      if (media == "audio") return MediaType::kAudio;
      if (media == "video") return MediaType::kVideo;
      if (media == "application") return MediaType::kData;
      return MediaType::kUnsupported;
    }
  };

  std::atomic<bool> active_{false};
  std::recursive_mutex observer_mutex_;
  std::shared_ptr<PacketObserver> observer_;
  std::mutex map_mutex_;
  Sections sent_;
  Sections received_;
};

namespace {

// A UDP socket of the library's factory with the tap on both directions;
// everything else passes through. Lives on the network thread.
class TappedUdpSocket final : public rtc::AsyncPacketSocket {
 public:
  TappedUdpSocket(std::unique_ptr<rtc::AsyncPacketSocket> inner, std::shared_ptr<PacketTap> tap)
      : inner_(std::move(inner)), tap_(std::move(tap)) {
    inner_->SignalReadPacket.connect(this, &TappedUdpSocket::OnReadPacket);
    inner_->SignalSentPacket.connect(this, &TappedUdpSocket::OnSentPacket);
    inner_->SignalReadyToSend.connect(this, &TappedUdpSocket::OnReadyToSend);
    inner_->SignalAddressReady.connect(this, &TappedUdpSocket::OnAddressReady);
    inner_->SignalConnect.connect(this, &TappedUdpSocket::OnConnect);
    inner_->SubscribeClose(this, [this](rtc::AsyncPacketSocket*, int error) { NotifyClosed(error); });
  }
  ~TappedUdpSocket() override { inner_->UnsubscribeClose(this); }

  rtc::SocketAddress GetLocalAddress() const override { return inner_->GetLocalAddress(); }
  rtc::SocketAddress GetRemoteAddress() const override { return inner_->GetRemoteAddress(); }

  int Send(const void* data, size_t size, const rtc::PacketOptions& options) override {
    const int sent = inner_->Send(data, size, options);
    if (sent >= 0) tap_->OnDatagram(true, data, size);
    return sent;
  }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& address,
             const rtc::PacketOptions& options) override {
    const int sent = inner_->SendTo(data, size, address, options);
    if (sent >= 0) tap_->OnDatagram(true, data, size);
    return sent;
  }

  int Close() override { return inner_->Close(); }
  State GetState() const override { return inner_->GetState(); }
  int GetOption(rtc::Socket::Option option, int* value) override { return inner_->GetOption(option, value); }
  int SetOption(rtc::Socket::Option option, int value) override { return inner_->SetOption(option, value); }
  int GetError() const override { return inner_->GetError(); }
  void SetError(int error) override { inner_->SetError(error); }

 private:
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size, const rtc::SocketAddress& address,
                    const int64_t& time) {
    tap_->OnDatagram(false, data, size);
    SignalReadPacket(this, data, size, address, time);
  }
  void OnSentPacket(rtc::AsyncPacketSocket*, const rtc::SentPacket& packet) { SignalSentPacket(this, packet); }
  void OnReadyToSend(rtc::AsyncPacketSocket*) { SignalReadyToSend(this); }
  void OnAddressReady(rtc::AsyncPacketSocket*, const rtc::SocketAddress& address) {
    SignalAddressReady(this, address);
  }
  void OnConnect(rtc::AsyncPacketSocket*) { SignalConnect(this); }

  std::unique_ptr<rtc::AsyncPacketSocket> inner_;
  std::shared_ptr<PacketTap> tap_;
};

// The library's socket factory whose UDP sockets are tapped.
class TappedSocketFactory final : public rtc::BasicPacketSocketFactory {
 public:
  TappedSocketFactory(rtc::SocketFactory* sockets, std::shared_ptr<PacketTap> tap)
      : rtc::BasicPacketSocketFactory(sockets), tap_(std::move(tap)) {}

  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress& address, uint16_t minPort,
                                          uint16_t maxPort) override {
    rtc::AsyncPacketSocket* socket = rtc::BasicPacketSocketFactory::CreateUdpSocket(address, minPort, maxPort);
    if (!socket) return nullptr;
    return new TappedUdpSocket(std::unique_ptr<rtc::AsyncPacketSocket>(socket), tap_);
  }

 private:
  std::shared_ptr<PacketTap> tap_;
};

}  // namespace

std::shared_ptr<PacketTap> MakePacketTap() { return std::make_shared<PacketTap>(); }

std::unique_ptr<cricket::PortAllocator> MakeTappedPortAllocator(const std::shared_ptr<Core>& core,
                                                                std::shared_ptr<PacketTap> tap,
                                                                int networkIgnoreMask) {
  std::unique_ptr<cricket::PortAllocator> allocator;
  rtc::Thread* network = core->network();
  network->BlockingCall([&] {
    // The core holds the manager beyond every connection, so beyond every
    // allocator.
    auto made = std::make_unique<cricket::BasicPortAllocator>(
        core->networkManager(), std::make_unique<TappedSocketFactory>(network->socketserver(), std::move(tap)));
    made->SetNetworkIgnoreMask(networkIgnoreMask);
    allocator = std::move(made);
  });
  return allocator;
}

void SetTapObserver(PacketTap& tap, std::shared_ptr<PacketObserver> observer) { tap.SetObserver(std::move(observer)); }

PeerConnection::Completion TapDescriptions(std::shared_ptr<PacketTap> tap, webrtc::PeerConnectionInterface* pc,
                                           PeerConnection::Completion done) {
  return [tap = std::move(tap), pc, done = std::move(done)](const std::string& error) {
    if (error.empty()) {
      std::string local;
      std::string remote;
      if (const auto* description = pc->local_description()) description->ToString(&local);
      if (const auto* description = pc->remote_description()) description->ToString(&remote);
      tap->SetDescriptions(local, remote);
    }
    if (done) done(error);
  };
}

}  // namespace internal
}  // namespace rtcf
