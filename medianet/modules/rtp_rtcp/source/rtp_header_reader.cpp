#include "modules/rtp_rtcp/source/rtp_header_reader.h"

#include "kit/critical_section.h"
#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace rtp_header_reader_cc {

class RtpHeaderReaderImpl : public RtpHeaderReader {
 public:
  explicit RtpHeaderReaderImpl(int32_t id) : id_(id) {}

  bool Parse(const uint8_t* packet, int32_t length, RtpHeader* header) const override {
    if (header == nullptr) return false;
    const size_t size = (packet == nullptr || length < 0) ? 0 : static_cast<size_t>(length);
    RtpHeaderParser parser(size == 0 ? nullptr : packet, size, id_);
    *header = RtpHeader();
    bool valid;
    {
      CriticalSectionScoped lock(&lock_);
      valid = parser.Parse(header, &extension_map_);
    }
    if (!valid) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "IncomingPacket invalid RTP header");
      return false;
    }
    return true;
  }

  bool RegisterRtpHeaderExtension(RtpExtensionType type, uint8_t id) override {
    CriticalSectionScoped lock(&lock_);
    return extension_map_.Register(type, id) == 0;
  }

  bool DeregisterRtpHeaderExtension(RtpExtensionType type) override {
    CriticalSectionScoped lock(&lock_);
    extension_map_.Deregister(type);
    return true;
  }

  void DeregisterAllRtpHeaderExtensions() override {
    CriticalSectionScoped lock(&lock_);
    extension_map_.Erase();
  }

 private:
  const int32_t id_;
  mutable CriticalSectionWrapper lock_;
  RtpExtensionMap extension_map_;
};

}  // namespace rtp_header_reader_cc

RtpHeaderReader* RtpHeaderReader::Create(int32_t id) { return new rtp_header_reader_cc::RtpHeaderReaderImpl(id); }

bool RtpHeaderReader::IsRtcp(const uint8_t* packet, int32_t length) {
  if (packet == nullptr || length < 4) return false;
  if ((packet[0] >> 6) != 2) return false;
  const uint8_t pt = packet[1];
  return pt == 192 || pt == 195 || (pt >= 200 && pt <= 207);
}

}  // namespace webrtc
