// Legacy video streams for the tests: H.263 and MPEG-4 part 2 elementary
// streams from ffmpeg's test source, cut into pictures, and the frame an
// H.263 encoder hands the legacy sender.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "source/media/zrt_impl/zrt_frame.h"
#include "test/mncore_stream_util.h"

namespace legacy_stream_util {

using Bytes = std::vector<u8>;

// An ffmpeg elementary stream (`codec` in container `format`) of `frames`
// pictures of `size` at `rate` fps, a key picture every `gop`.
inline Bytes Ffmpeg(const char* codec, const char* format, const char* size, int frames, int rate, int gop) {
  char dir[] = "/tmp/legacy_stream_XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string out = std::string(dir) + "/s.bin";
  const std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc=size=") + size +
                          ":rate=" + std::to_string(rate) + " -frames:v " + std::to_string(frames) + " -g " +
                          std::to_string(gop) + " -c:v " + codec + " -f " + format + " -y " + out;
  Bytes b;
  if (mncore_stream_util::RunShell(cmd) == 0) b = mncore_stream_util::ReadFile(out);
  mncore_stream_util::RunShell(std::string("rm -rf ") + dir);
  return b;
}

// The pictures of an H.263 stream (each from its byte-aligned picture start
// code) or the frames of an MPEG-4 stream (cut before each VOP start code;
// the first keeps the stream headers).
inline std::vector<Bytes> Split(const Bytes& s, bool h263) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    const bool start = h263 ? (s[i] == 0 && s[i + 1] == 0 && (s[i + 2] & 0xFC) == 0x80)
                            : (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB6);
    if (start) at.push_back(i);
  }
  std::vector<Bytes> out;
  for (size_t k = 0; k < at.size(); ++k) {
    const size_t from = (!h263 && k == 0) ? 0 : at[k];
    const size_t to = k + 1 < at.size() ? at[k + 1] : s.size();
    out.emplace_back(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to));
  }
  return out;
}

// What an H.263 encoder hands the legacy sender: its packet list (mode A
// entries of at most `piece` bytes, CIF) in front of the picture.
inline Bytes H263Frame(const Bytes& pic, size_t piece) {
  Bytes f(ZRT_H263_HEAD_AREA, 0);
  auto put = [&f](size_t at, u32 v) { std::memcpy(f.data() + at, &v, 4); };
  u32 n = 0;
  for (size_t pos = 0; pos < pic.size(); pos += piece, ++n) {
    const size_t e = 4 + 20 * n;
    put(e, 0);
    put(e + 4, 2u << 21);  // mode A, source format CIF
    put(e + 8, 0);
    put(e + 12, static_cast<u32>(pos));
    put(e + 16, static_cast<u32>(std::min(piece, pic.size() - pos)));
  }
  put(0, n);
  f.insert(f.end(), pic.begin(), pic.end());
  return f;
}

}  // namespace legacy_stream_util
