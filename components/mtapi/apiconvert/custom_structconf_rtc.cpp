// The members of the RTC stream, stream-playing and media-encryption structs
// that follow no table rule.

#include "apiconv_custom.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "apiconv_util.h"
#include "structconf.pb.h"

namespace apicustom {

namespace {

// The simulcast layers a stream struct holds.
constexpr int kSimcastSlots = 4;

// The number of simulcast layers taken from a stream: never more than the
// slots, whatever the peer sent.
int SimcastTaken(const mt::TRtcStream& src) { return std::min(src.simcast_size(), kSimcastSlots); }

// A key is raw bytes: up to the array's width copied as they are (a key
// that fills the array has no terminating zero); the bytes behind a shorter
// key are cleared, so no byte of an earlier key stays behind it.
void CopyKey(char* dst, size_t width, const std::string& key) {
  const size_t n = std::min(key.size(), width);
  std::memcpy(dst, key.data(), n);
  std::memset(dst + n, 0, width - n);
}

}  // namespace

// The resolution of each simulcast layer taken.
int In_TRtcStreamInfo_Api_Simcast(const mt::TRtcStream& src, TRtcStreamInfo_Api& dst) {
  const int n = SimcastTaken(src);
  for (int i = 0; i < n; ++i) {
    dst.Simcast[i] = static_cast<int32_t>(src.simcast(i).res());
  }
  return 1;
}

// Each simulcast layer taken, with its format; its count beside it is the
// number taken (at most the four slots, so the byte never wraps).
int In_TRtcStreamInfo_Api_atSimcast(const mt::TRtcStream& src, TRtcStreamInfo_Api& dst) {
  const int n = SimcastTaken(src);
  dst.bySimcastNum = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) {
    const mt::TVidDes& layer = src.simcast(i);
    TVidDes_Api& slot = dst.atSimcast[i];
    slot.emRes = static_cast<int32_t>(layer.res());
    slot.dwMpi = layer.mpi();
    slot.dwMaxBitrate = layer.max_bitrate();
    slot.dwVidFormat = static_cast<int32_t>(layer.vid_format());
  }
  return 1;
}

// The play window: its four coordinates into the window of vid_wininfo (both
// sub-records created when absent).
int Out_TRtcPlayItem_Api_dwStartX(const TRtcPlayItem_Api& src, mt::TRtcPlayItem* dst) {
  dst->mutable_vid_wininfo()->mutable_twin()->set_startx(src.dwStartX);
  return 1;
}

int Out_TRtcPlayItem_Api_dwStartY(const TRtcPlayItem_Api& src, mt::TRtcPlayItem* dst) {
  dst->mutable_vid_wininfo()->mutable_twin()->set_starty(src.dwStartY);
  return 1;
}

int Out_TRtcPlayItem_Api_dwWidth(const TRtcPlayItem_Api& src, mt::TRtcPlayItem* dst) {
  dst->mutable_vid_wininfo()->mutable_twin()->set_width(src.dwWidth);
  return 1;
}

int Out_TRtcPlayItem_Api_dwHeight(const TRtcPlayItem_Api& src, mt::TRtcPlayItem* dst) {
  dst->mutable_vid_wininfo()->mutable_twin()->set_height(src.dwHeight);
  return 1;
}

int In_TMtSrtpCrypto_Api_achCryptoKey(const mt::TSrtpCrypto& src, TMtSrtpCrypto_Api& dst) {
  CopyKey(dst.achCryptoKey, sizeof(dst.achCryptoKey), src.crypto_key());
  return 1;
}

int In_TMtSrtpCrypto_Api_achBkrtcpCryptoKey(const mt::TSrtpCrypto& src, TMtSrtpCrypto_Api& dst) {
  CopyKey(dst.achBkrtcpCryptoKey, sizeof(dst.achBkrtcpCryptoKey), src.bkrtcp_crypto_key());
  return 1;
}

}  // namespace apicustom
