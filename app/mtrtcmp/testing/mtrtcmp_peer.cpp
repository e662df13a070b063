// mtrtcmp_peer: the second media peer of the bridge's tests. It plays the
// conference server's media side (see media_peer.h), driven by JSON lines.
//
//   mtrtcmp_peer [--listen] [--all-candidates] [--verbose]
//
// Without --listen the commands come on stdin and the replies go to stdout;
// the first line out is "READY". With --listen the peer takes one TCP
// connection on 127.0.0.1 at a port the system chooses, announced on stdout
// as "READY port=<n>", and talks over that connection (the way
// zurtest::PeerProcess runs it: stdout and stderr are its log). The peer
// ends when its command channel closes or on "quit". The library's log goes
// to stderr (warnings; everything with --verbose or with the environment's
// MTRTCMP_PEER_VERBOSE=1, for a peer another program starts), each line and
// each command's name after the time of day (UTC, to the millisecond).
// --all-candidates hands out every candidate, not only those on 127.0.0.1.
//
// Every command is one JSON object on one line; the reply is one line with
// "ok" (true or false), "error" when it failed, the command's "id" when it
// had one, and the fields below.
//
//   {"cmd":"answer_publish","sdp":<offer>,"mode":"sfu"|"plain"}
//       Answers an offer of the bridge's send connection: "sfu" (the
//       default) keeps and decodes every simulcast layer, "plain" answers the
//       offer as it stands. Later offers (audio added, ICE restarts) go to
//       the same connection.                                   -> "sdp"
//   {"cmd":"offer_subscribe","tracks":[{"kind":"video","stream":"v1"},
//    {"kind":"audio","stream":"a1"}],"ice_restart":false}
//       Offers to the bridge's receive connection, with these synthetic
//       tracks added under their stream ids ("tracks" may be empty: a
//       re-offer). A video track may name its picture: "pattern":
//       "gradient" or "quadrants" (red, green, blue and white quarters
//       under the moving bar); without one it has the peer's pattern.
//       An audio track with "sound": false sends silence from the start.
//       "extmap": {"<uri>": <id>, ...} numbers the offer's header
//       extensions so (those not named are left out), and the packets
//       carry those numbers.
//                                  -> "sdp", "media":[{"mid","stream","kind","active"}]
//   {"cmd":"pattern","pattern":"quadrants"}
//       The pattern of the video tracks offered from now on without one
//       ("gradient" at the start).
//   {"cmd":"sound","stream":"a1","on":false}
//       The audio tracks sent under the stream send silence (off) or
//       their sound again.
//   {"cmd":"video","stream":"v1","on":false}
//       The video tracks sent under the stream stop their pictures (off:
//       the tracks stay, no frame is sent) or start them again; "ok" false
//       when no video track is sent under it.
//   {"cmd":"remove_subscribe","stream":"v1"}
//       Takes the stream's tracks away and offers again.  -> as offer_subscribe
//   {"cmd":"answer_subscribe","sdp":<answer>}
//       Applies the bridge's answer to the last subscribe offer. A video
//       track it is the first answer for sends its first picture at once,
//       at its full size (the subscribe connection's estimate starts at
//       1.5 Mbit/s: the encoder neither drops nor scales down its start).
//   {"cmd":"wait","frames":{"0":10,"2":10},"audio_packets":50,"timeout_ms":20000}
//       Waits until the publish connection has decoded at least that many
//       frames per layer (per video mid without simulcast) and received
//       that many audio packets; "ok" false when the time runs out.
//                                                          -> as "frames"
//   {"cmd":"frames"}
//       -> "frames":{"<layer>":{"frames","width","height","quadrants"}},
//          "quadrants": the last frame's average colours [{"r","g","b"}] of
//          its top left, top right, bottom left and bottom right quarters,
//          "audio":{"packets","codec"}
//   {"cmd":"stats","pc":"publish"|"subscribe"}
//       -> "streams":[{"inbound","kind","mid","rid","ssrc","packets","bytes",
//          "frames","width","height","codec","track"}]
//   {"cmd":"ice_state","pc":"publish"|"subscribe"} -> "state" (the layer's
//       numbering of ICE connection states, -1 without a connection)
//   {"cmd":"close","pc":"publish"|"subscribe"}
//       Ends that connection: the peer falls silent on it.
//   {"cmd":"quit"}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <json/json.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "media_peer.h"

namespace {

using mtrtcmp_testing::Clock;
using mtrtcmp_testing::MediaPeer;

constexpr std::chrono::milliseconds kCommandLimit{30000};

// The wall clock's time of day to the millisecond (UTC, "HH:MM:SS.mmm"), as
// the fake's and the terminal's log lines stamp theirs.
std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const long long day = ms % (24LL * 3600 * 1000);
  char text[24];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", day / 3600000, day / 60000 % 60, day / 1000 % 60,
                day % 1000);
  return text;
}

// One line at a time from a descriptor.
class LineChannel {
 public:
  LineChannel(int in, int out) : in_(in), out_(out) {}

  bool ReadLine(std::string* line) {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        *line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
      }
      char chunk[65536];
      const ssize_t n = ::read(in_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  bool WriteLine(const std::string& line) {
    std::string text = line + "\n";
    size_t at = 0;
    while (at < text.size()) {
      const ssize_t n = ::write(out_, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int in_;
  int out_;
  std::string buffer_;
};

std::string ToLine(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

bool FromLine(const std::string& line, Json::Value* value, std::string* error) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  return reader->parse(line.data(), line.data() + line.size(), value, error) && value->isObject();
}

Json::Value StatsJson(const rtcf::RtpStreamStats& s) {
  Json::Value v;
  v["inbound"] = s.inbound;
  v["kind"] = s.kind;
  v["mid"] = s.mid;
  v["rid"] = s.rid;
  v["ssrc"] = static_cast<Json::UInt>(s.ssrc);
  v["packets"] = static_cast<Json::UInt64>(s.packets);
  v["bytes"] = static_cast<Json::UInt64>(s.bytes);
  v["frames"] = static_cast<Json::UInt64>(s.frames);
  v["width"] = static_cast<Json::UInt>(s.frameWidth);
  v["height"] = static_cast<Json::UInt>(s.frameHeight);
  v["codec"] = s.codec;
  v["track"] = s.trackIdentifier;
  return v;
}

class PeerProgram {
 public:
  explicit PeerProgram(std::shared_ptr<rtcf::PeerConnectionFactory> factory, MediaPeer::Options options)
      : peer_(std::move(factory), options) {}

  // One command; false when the peer should end.
  bool Handle(const Json::Value& request, Json::Value* reply) {
    const std::string cmd = request.get("cmd", "").asString();
    (*reply)["ok"] = true;
    if (request.isMember("id")) (*reply)["id"] = request["id"];
    if (cmd == "answer_publish") {
      const bool sfu = request.get("mode", "sfu").asString() != "plain";
      Put(peer_.AnswerPublish(request.get("sdp", "").asString(), sfu, kCommandLimit), reply);
    } else if (cmd == "offer_subscribe") {
      std::vector<mtrtcmp_testing::OfferedTrack> tracks;
      for (const Json::Value& t : request["tracks"]) {
        tracks.push_back({t.get("kind", "").asString(), t.get("stream", "").asString(),
                          t.get("pattern", "").asString(), t.get("sound", true).asBool()});
      }
      std::map<std::string, int> extmap;
      const Json::Value& ids = request["extmap"];
      if (ids.isObject()) {
        for (const std::string& uri : ids.getMemberNames()) {
          if (ids[uri].isInt()) extmap[uri] = ids[uri].asInt();
        }
      }
      Put(peer_.OfferSubscribe(tracks, request.get("ice_restart", false).asBool(), kCommandLimit, extmap), reply);
    } else if (cmd == "pattern") {
      const std::string name = request.get("pattern", "").asString();
      if (!peer_.SetPattern(name)) {
        (*reply)["ok"] = false;
        (*reply)["error"] = "unknown pattern \"" + name + "\"";
      }
    } else if (cmd == "sound") {
      peer_.SetSound(request.get("stream", "").asString(), request.get("on", true).asBool());
    } else if (cmd == "video") {
      const std::string stream = request.get("stream", "").asString();
      if (!peer_.SetVideo(stream, request.get("on", true).asBool())) {
        return Failed("no video track is sent under stream " + stream, reply);
      }
    } else if (cmd == "remove_subscribe") {
      Put(peer_.RemoveSubscribeStream(request.get("stream", "").asString(), kCommandLimit), reply);
    } else if (cmd == "answer_subscribe") {
      Put(peer_.ApplySubscribeAnswer(request.get("sdp", "").asString(), kCommandLimit), reply);
    } else if (cmd == "wait") {
      Wait(request, reply);
    } else if (cmd == "frames") {
      PutFrames(reply);
    } else if (cmd == "stats") {
      auto stats = peer_.Stats(SideOf(request), kCommandLimit);
      if (!stats) return Failed("no statistics (no connection, or none in time)", reply);
      Json::Value streams(Json::arrayValue);
      for (const auto& s : *stats) streams.append(StatsJson(s));
      (*reply)["streams"] = streams;
    } else if (cmd == "ice_state") {
      auto state = peer_.IceState(SideOf(request));
      (*reply)["state"] = state ? static_cast<int>(*state) : -1;
    } else if (cmd == "close") {
      peer_.Close(SideOf(request));
    } else if (cmd == "quit") {
      return false;
    } else {
      return Failed("unknown command \"" + cmd + "\"", reply);
    }
    return true;
  }

  void CloseAll() {
    peer_.Close(MediaPeer::Side::kPublish);
    peer_.Close(MediaPeer::Side::kSubscribe);
  }

 private:
  static MediaPeer::Side SideOf(const Json::Value& request) {
    return request.get("pc", "publish").asString() == "subscribe" ? MediaPeer::Side::kSubscribe
                                                                  : MediaPeer::Side::kPublish;
  }

  static bool Failed(const std::string& error, Json::Value* reply) {
    (*reply)["ok"] = false;
    (*reply)["error"] = error;
    return true;
  }

  static void Put(const mtrtcmp_testing::PeerResult& result, Json::Value* reply) {
    (*reply)["ok"] = result.ok;
    if (!result.ok) {
      (*reply)["error"] = result.error;
      return;
    }
    if (!result.sdp.empty()) (*reply)["sdp"] = result.sdp;
    if (!result.media.empty()) {
      Json::Value media(Json::arrayValue);
      for (const auto& section : result.media) {
        Json::Value m;
        m["mid"] = section.mid;
        m["stream"] = section.stream;
        m["kind"] = section.kind;
        m["active"] = section.active;
        media.append(m);
      }
      (*reply)["media"] = media;
    }
  }

  // Audio packets received on the publish connection and their codec.
  std::pair<uint64_t, std::string> AudioReceived(std::chrono::milliseconds limit) {
    uint64_t packets = 0;
    std::string codec;
    if (auto stats = peer_.Stats(MediaPeer::Side::kPublish, limit)) {
      for (const auto& s : *stats) {
        if (!s.inbound || s.kind != "audio") continue;
        packets += s.packets;
        if (codec.empty()) codec = s.codec;
      }
    }
    return {packets, codec};
  }

  void PutFrames(Json::Value* reply) {
    Json::Value frames(Json::objectValue);
    for (const auto& [key, count] : peer_.PublishFrames()) {
      Json::Value f;
      f["frames"] = static_cast<Json::UInt64>(count.frames);
      f["width"] = count.width;
      f["height"] = count.height;
      Json::Value quadrants(Json::arrayValue);
      for (const mtrtcmp_testing::FrameColour& c : count.quadrants) {
        Json::Value colour;
        colour["r"] = c.r;
        colour["g"] = c.g;
        colour["b"] = c.b;
        quadrants.append(colour);
      }
      f["quadrants"] = quadrants;
      frames[key] = f;
    }
    (*reply)["frames"] = frames;
    const auto [packets, codec] = AudioReceived(std::chrono::milliseconds(5000));
    (*reply)["audio"]["packets"] = static_cast<Json::UInt64>(packets);
    (*reply)["audio"]["codec"] = codec;
  }

  // Frames are counted as they come; audio only shows in the statistics,
  // read every 200 ms while audio is awaited.
  void Wait(const Json::Value& request, Json::Value* reply) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(request.get("timeout_ms", 20000).asInt64());
    std::map<std::string, uint64_t> wanted;
    for (const std::string& key : request["frames"].getMemberNames()) {
      wanted[key] = request["frames"][key].asUInt64();
    }
    const uint64_t audioWanted = request.get("audio_packets", 0).asUInt64();
    bool met = false;
    for (;;) {
      if (audioWanted == 0 || AudioReceived(std::chrono::milliseconds(2000)).first >= audioWanted) {
        met = peer_.WaitPublishFrames(wanted, deadline);
        break;
      }
      if (Clock::now() >= deadline) break;
      std::unique_lock<std::mutex> lock(tickMutex_);
      tick_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(200)));
    }
    PutFrames(reply);
    if (!met) {
      (*reply)["ok"] = false;
      (*reply)["error"] = "not reached in time";
    }
  }

  MediaPeer peer_;
  // The 200 ms step between two readings of the audio statistics.
  std::mutex tickMutex_;
  std::condition_variable tick_;
};

// A listening socket on 127.0.0.1 at a port of the system's choice.
int ListenLoopback(uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  bool listen = false;
  bool verbose = false;
  MediaPeer::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--listen") {
      listen = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--all-candidates") {
      options.loopbackOnly = false;
    } else {
      std::cerr << "usage: mtrtcmp_peer [--listen] [--all-candidates] [--verbose]\n";
      return 2;
    }
  }

  if (const char* v = std::getenv("MTRTCMP_PEER_VERBOSE"); v != nullptr && *v == '1') verbose = true;
  rtcf::CallbackLogger logger(verbose ? rtcf::LogSeverity::kInfo : rtcf::LogSeverity::kWarning);
  logger.Start([](rtcf::LogSeverity, const std::string& line) { std::cerr << LogTime() << " [lib] " << line << "\n"; });
  rtcf::InitializeSSL();
  rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
  rtcf::SetLoopbackCandidatesAllowed(true);
  auto factory = rtcf::PeerConnectionFactory::Create();
  if (!factory) {
    std::cerr << "mtrtcmp_peer: no peer connection factory\n";
    return 1;
  }

  int in = 0;
  int out = 1;
  int listener = -1;
  if (listen) {
    uint16_t port = 0;
    listener = ListenLoopback(&port);
    if (listener < 0) {
      std::cerr << "mtrtcmp_peer: cannot listen on 127.0.0.1: " << std::strerror(errno) << "\n";
      return 1;
    }
    std::cout << "READY port=" << port << std::endl;
    int conn;
    do {
      conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (conn < 0 && errno == EINTR);
    if (conn < 0) {
      std::cerr << "mtrtcmp_peer: accept: " << std::strerror(errno) << "\n";
      return 1;
    }
    in = out = conn;
  } else {
    std::cout << "READY" << std::endl;
  }

  int rc = 0;
  {
    PeerProgram program(factory, options);
    LineChannel channel(in, out);
    std::string line;
    bool running = true;
    while (running && channel.ReadLine(&line)) {
      if (line.empty()) continue;
      Json::Value request;
      Json::Value reply;
      std::string error;
      if (!FromLine(line, &request, &error)) {
        reply["ok"] = false;
        reply["error"] = "not a JSON object: " + error;
      } else {
        std::cerr << LogTime() << " mtrtcmp_peer: " << request.get("cmd", "").asString() << "\n";
        running = program.Handle(request, &reply);
      }
      if (!channel.WriteLine(ToLine(reply))) {
        rc = 1;
        break;
      }
    }
    program.CloseAll();
  }
  if (listen) {
    ::close(in);
    ::close(listener);
  }
  factory.reset();
  logger.Stop();
  rtcf::CleanupSSL();
  return rc;
}
