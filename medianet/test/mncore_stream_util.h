#pragma once
// H.264 streams for the core's tests and benchmark: raw frames of moving
// stripes encoded by x264 into an Annex B stream, cut into access units
// (each a frame as the application hands it to mnet_send_frame, every NAL
// unit behind a 4-byte start code).

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mncore_stream_util {

using Bytes = std::vector<uint8_t>;

inline int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The NAL units of an Annex B stream, without start codes.
inline std::vector<Bytes> SplitNalUnits(const Bytes& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      starts.push_back(i + 3);
      i += 2;
    }
  }
  std::vector<Bytes> nals;
  for (size_t k = 0; k < starts.size(); ++k) {
    size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : s.size();
    while (k + 1 < starts.size() && end > starts[k] && s[end - 1] == 0) --end;
    nals.emplace_back(s.begin() + static_cast<long>(starts[k]), s.begin() + static_cast<long>(end));
  }
  return nals;
}

// Access units: a new one begins at a non-slice unit or a slice with
// first_mb_in_slice 0 that follows a slice; each unit behind 00 00 00 01.
inline std::vector<Bytes> AccessUnits(const std::vector<Bytes>& nals) {
  std::vector<Bytes> aus;
  bool last_was_slice = true;
  for (const Bytes& nal : nals) {
    if (nal.empty()) continue;
    const int type = nal[0] & 0x1F;
    if (type == 9) continue;  // access unit delimiters carry nothing
    const bool slice = type == 1 || type == 5;
    const bool starts_picture = slice && nal.size() > 1 && (nal[1] & 0x80) != 0;
    if (aus.empty() || (last_was_slice && (!slice || starts_picture))) aus.emplace_back();
    aus.back().insert(aus.back().end(), {0, 0, 0, 1});
    aus.back().insert(aus.back().end(), nal.begin(), nal.end());
    last_was_slice = slice;
  }
  return aus;
}

// `frames` access units of a width x height stream (key frame every
// `keyint`, x264's own rate control unless `rate` gives its options). The
// raw frames go to x264 through a pipe (a 720p run of 600
// frames would be 830 MB on disk); only the encoded stream lands in a fresh
// folder under /tmp. Empty when x264 fails.
inline std::vector<Bytes> MakeH264Stream(int width, int height, int frames, int keyint = 30,
                                        const std::string& rate = "") {
  char dir_template[] = "/tmp/mncore_stream_XXXXXX";
  if (!mkdtemp(dir_template)) return {};
  const std::string dir = dir_template;
  const std::string cmd = "x264 --quiet --preset ultrafast --tune zerolatency --threads 1 --bframes 0 --keyint " +
                          std::to_string(keyint) + " " + rate + " --demuxer raw --input-res " + std::to_string(width) + "x" +
                          std::to_string(height) + " --fps 30 -o " + dir + "/in.264 - 2>/dev/null";
  bool written = false;
  int status = -1;
  // An x264 that stops early must fail the stream, not kill the test.
  void (*const old_pipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  if (FILE* x264 = popen(cmd.c_str(), "w")) {
    std::vector<char> plane(static_cast<size_t>(width) * height);
    std::vector<char> chroma(static_cast<size_t>(width) * height / 2);
    written = true;
    for (int n = 0; n < frames && written; ++n) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          plane[static_cast<size_t>(y) * width + x] = static_cast<char>((x * 3 + y + n * 9) & 0xFF);
      for (size_t i = 0; i < chroma.size(); ++i) chroma[i] = static_cast<char>(96 + (n * 4) % 64 + (i % 7));
      written = std::fwrite(plane.data(), 1, plane.size(), x264) == plane.size() &&
                std::fwrite(chroma.data(), 1, chroma.size(), x264) == chroma.size();
    }
    status = pclose(x264);
  }
  std::signal(SIGPIPE, old_pipe);
  std::vector<Bytes> aus;
  if (written && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    aus = AccessUnits(SplitNalUnits(ReadFile(dir + "/in.264")));
  RunShell("rm -rf " + dir);
  return aus;
}

}  // namespace mncore_stream_util
