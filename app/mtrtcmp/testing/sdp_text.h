// SDP text helpers of the test media peers: sections and attributes, the
// ICE credentials, loopback-only candidates, and the selective-forwarding
// rewrite of a simulcast offer.
//
// The rewrite. A sender offers one video section with several RTP stream
// ids ("a=rid:0 send", "a=rid:1 send", "a=rid:2 send", "a=simulcast:send
// 0;1;2"). A receiving peer connection of the library decodes one stream per
// section, so the offer it is given has one receive section per layer
// instead: each layer's section is the video section with the layer's id as
// its mid, without rid, simulcast, ssrc and msid lines and without the
// retransmission ("rtx") formats, and with the RTP stream id header
// extension's number declared as the mid extension. (Retransmissions and
// padding travel on SSRCs that no section could claim: the receiver would
// drop them and the sender's bandwidth estimate would count them lost;
// without the format the sender repeats lost packets on the layer's own
// SSRC.) Every
// packet of layer "1" then carries "1" where the receiver reads its mid and
// lands on the section "1". The receiver's answer is folded back into one
// section for the sender: the mid extension number becomes the stream id
// extension again, and the section receives the layers with "a=rid:<id>
// recv" and "a=simulcast:recv 0;1;2", so that the sender keeps all of them.
// Other sections whose mid collides with a layer's are renamed on the way in
// and back on the way out; their own mid extension is declared on the
// layers' number (their packets then find their section by SSRC or payload
// type), so that one number means one extension across the bundle.
//
// Header only: the peer program, the benchmark and the tests include it.

#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mtrtcmp_testing {

inline constexpr std::string_view kMidExtensionUri = "urn:ietf:params:rtp-hdrext:sdes:mid";
inline constexpr std::string_view kRidExtensionUri = "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id";
inline constexpr std::string_view kRepairedRidExtensionUri = "urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id";

using SdpLines = std::vector<std::string>;

inline bool SdpStartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A session description as lines: the session part, then one list per media
// section, each beginning with its "m=" line.
struct SdpText {
  SdpLines session;
  std::vector<SdpLines> media;

  static SdpText Parse(const std::string& text) {
    SdpText sdp;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (SdpStartsWith(line, "m=")) {
        sdp.media.push_back({line});
      } else if (sdp.media.empty()) {
        sdp.session.push_back(line);
      } else {
        sdp.media.back().push_back(line);
      }
    }
    return sdp;
  }

  std::string ToString() const {
    std::string out;
    for (const std::string& line : session) out += line + "\r\n";
    for (const SdpLines& section : media) {
      for (const std::string& line : section) out += line + "\r\n";
    }
    return out;
  }
};

// The rest of the first line that starts with `prefix` ("" when none).
inline std::string SdpValue(const SdpLines& lines, std::string_view prefix) {
  for (const std::string& line : lines) {
    if (SdpStartsWith(line, prefix)) return line.substr(prefix.size());
  }
  return {};
}

inline bool SdpHasLine(const SdpLines& lines, std::string_view prefix) {
  for (const std::string& line : lines) {
    if (SdpStartsWith(line, prefix)) return true;
  }
  return false;
}

// "audio", "video", ... of a section's "m=" line.
inline std::string SdpMediaKind(const SdpLines& section) {
  if (section.empty()) return {};
  const std::string& m = section.front();
  const size_t end = m.find(' ');
  return m.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

inline std::string SdpMid(const SdpLines& section) { return SdpValue(section, "a=mid:"); }

// An "a=extmap:<id>[/<direction>] <uri> ..." line: its number and URI.
struct SdpExtmap {
  int id = -1;
  std::string uri;
};
inline std::optional<SdpExtmap> ParseExtmap(const std::string& line) {
  static constexpr std::string_view kPrefix = "a=extmap:";
  if (!SdpStartsWith(line, kPrefix)) return std::nullopt;
  size_t at = kPrefix.size();
  int id = 0;
  bool digits = false;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    id = id * 10 + (line[at] - '0');
    digits = true;
    ++at;
  }
  if (!digits) return std::nullopt;
  const size_t space = line.find(' ', at);
  if (space == std::string::npos) return std::nullopt;
  const size_t uriEnd = line.find(' ', space + 1);
  return SdpExtmap{id, line.substr(space + 1, uriEnd == std::string::npos ? std::string::npos : uriEnd - space - 1)};
}

// The number of the header extension `uri` in a section (-1 when absent).
inline int SdpExtmapId(const SdpLines& section, std::string_view uri) {
  for (const std::string& line : section) {
    const auto ext = ParseExtmap(line);
    if (ext && ext->uri == uri) return ext->id;
  }
  return -1;
}

inline std::string SdpExtmapLine(int id, std::string_view uri) {
  return "a=extmap:" + std::to_string(id) + " " + std::string(uri);
}

// A description with its header extensions numbered by URI (ids: URI ->
// number); an extension without a number there is left out. What a media
// server that forwards this peer's packets as they are must offer: the
// numbers in its description are the ones on the wire.
inline std::string SdpWithExtmapIds(const std::string& text, const std::map<std::string, int>& ids) {
  SdpText sdp = SdpText::Parse(text);
  for (SdpLines& section : sdp.media) {
    SdpLines kept;
    for (const std::string& line : section) {
      const auto ext = ParseExtmap(line);
      if (!ext) {
        kept.push_back(line);
        continue;
      }
      const auto found = ids.find(ext->uri);
      if (found == ids.end()) continue;
      // "a=extmap:<id>" is replaced, a direction and attributes stay.
      size_t end = std::string_view("a=extmap:").size();
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
      kept.push_back("a=extmap:" + std::to_string(found->second) + line.substr(end));
    }
    section = std::move(kept);
  }
  return sdp.ToString();
}

// The ICE user fragment and password of a description: the first found, in
// the session part or in a section.
struct IceCredentials {
  std::string ufrag;
  std::string pwd;
  bool operator==(const IceCredentials&) const = default;
};
inline IceCredentials SdpIceCredentials(const std::string& text) {
  const SdpText sdp = SdpText::Parse(text);
  IceCredentials ice{SdpValue(sdp.session, "a=ice-ufrag:"), SdpValue(sdp.session, "a=ice-pwd:")};
  for (const SdpLines& section : sdp.media) {
    if (ice.ufrag.empty()) ice.ufrag = SdpValue(section, "a=ice-ufrag:");
    if (ice.pwd.empty()) ice.pwd = SdpValue(section, "a=ice-pwd:");
  }
  return ice;
}

// The address of an "a=candidate:" line ("" when it has none).
inline std::string SdpCandidateAddress(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5 && fields >> field; ++i) {
    if (i == 4) return field;
  }
  return {};
}

// Every transport of the description has a UDP candidate on 127.0.0.1:
// each section that is not rejected (port 0) and is not carried by another
// section's transport (a later member of its BUNDLE group). False for a
// description without sections. A peer that hands out only its loopback
// candidates may answer then, before the gathering on its other networks
// ends.
inline bool SdpEveryTransportHasLoopbackCandidate(const std::string& text) {
  const SdpText sdp = SdpText::Parse(text);
  std::set<std::string> carried;  // mids of a bundle after its first
  for (const std::string& line : sdp.session) {
    if (!SdpStartsWith(line, "a=group:BUNDLE ")) continue;
    std::istringstream mids(line.substr(15));
    std::string mid;
    bool first = true;
    while (mids >> mid) {
      if (!first) carried.insert(mid);
      first = false;
    }
  }
  size_t transports = 0;
  for (const SdpLines& section : sdp.media) {
    std::istringstream mline(section.front());
    std::string kind, port;
    mline >> kind >> port;
    if (port == "0" || carried.count(SdpMid(section)) != 0) continue;
    ++transports;
    bool loopback = false;
    for (const std::string& line : section) {
      if (!SdpStartsWith(line, "a=candidate:") || SdpCandidateAddress(line) != "127.0.0.1") continue;
      std::istringstream fields(line);
      std::string foundation, component, protocol;
      fields >> foundation >> component >> protocol;
      if (protocol == "udp" || protocol == "UDP") loopback = true;
    }
    if (!loopback) return false;
  }
  return transports > 0;
}

// The description with only the candidates on 127.0.0.1, so that a peer
// that reads it can reach this one over the loopback interface alone.
inline std::string KeepLoopbackCandidates(const std::string& text) {
  SdpText sdp = SdpText::Parse(text);
  for (SdpLines& section : sdp.media) {
    SdpLines kept;
    for (std::string& line : section) {
      if (SdpStartsWith(line, "a=candidate:") && SdpCandidateAddress(line) != "127.0.0.1") continue;
      kept.push_back(std::move(line));
    }
    section = std::move(kept);
  }
  return sdp.ToString();
}

// The layers of a section's "a=simulcast:<direction> ..." line ("0;1;2",
// alternatives and paused layers read as their first, unpaused id).
inline std::vector<std::string> SdpSimulcastLayers(const SdpLines& section, std::string_view direction) {
  const std::string value = SdpValue(section, "a=simulcast:" + std::string(direction) + " ");
  std::vector<std::string> layers;
  std::istringstream list(value.substr(0, value.find(' ')));
  std::string layer;
  while (std::getline(list, layer, ';')) {
    layer = layer.substr(0, layer.find(','));
    if (!layer.empty() && layer.front() == '~') layer.erase(0, 1);
    if (!layer.empty()) layers.push_back(layer);
  }
  return layers;
}

// A section without its retransmission formats: the "rtx" payload types
// leave the "m=" line, and their "a=rtpmap:", "a=fmtp:" and "a=rtcp-fb:"
// lines go.
inline SdpLines SdpWithoutRtx(const SdpLines& section) {
  static constexpr std::string_view kRtpmap = "a=rtpmap:";
  std::set<std::string> rtx;
  for (const std::string& line : section) {
    if (!SdpStartsWith(line, kRtpmap)) continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string codec = line.substr(space + 1);
    for (char& c : codec) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (SdpStartsWith(codec, "rtx/")) rtx.insert(line.substr(kRtpmap.size(), space - kRtpmap.size()));
  }
  if (rtx.empty()) return section;
  auto ofRtx = [&](const std::string& line) {
    for (std::string_view prefix : {kRtpmap, std::string_view("a=fmtp:"), std::string_view("a=rtcp-fb:")}) {
      if (!SdpStartsWith(line, prefix)) continue;
      const size_t end = line.find(' ', prefix.size());
      return rtx.count(line.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size())) != 0;
    }
    return false;
  };
  SdpLines out;
  for (const std::string& line : section) {
    if (SdpStartsWith(line, "m=")) {
      // "m=<kind> <port> <proto> <formats...>"
      std::istringstream fields(line);
      std::string field;
      std::string kept;
      for (int i = 0; fields >> field; ++i) {
        if (i >= 3 && rtx.count(field) != 0) continue;
        kept += (i == 0 ? "" : " ") + field;
      }
      out.push_back(kept);
    } else if (!ofRtx(line)) {
      out.push_back(line);
    }
  }
  return out;
}

// How an offer was split, to fold the answer back.
struct SimulcastSplit {
  bool split = false;               // false: no simulcast section, the offer is used as it is
  std::string localOffer;           // what the receiving connection applies
  std::string videoMid;             // the simulcast section's mid in the offer
  std::vector<std::string> layers;  // its layers: also their sections' mids
  int ridExtId = -1;
  int midExtId = -1;                // -1: the offer has no mid extension
  std::map<std::string, std::string> remoteMidOf;  // renamed sections: local mid -> offered mid
};

namespace sdp_detail {

inline bool IsExtmapOf(const std::string& line, std::string_view uri) {
  const auto ext = ParseExtmap(line);
  return ext && ext->uri == uri;
}

// "a=group:BUNDLE a b c" with each mid mapped (an empty result drops it).
template <class MapMid>
inline std::string MapBundle(const std::string& line, MapMid mapMid) {
  static constexpr std::string_view kBundle = "a=group:BUNDLE";
  if (!SdpStartsWith(line, kBundle)) return line;
  std::istringstream mids(line.substr(kBundle.size()));
  std::string out(kBundle);
  std::string mid;
  std::set<std::string> seen;
  while (mids >> mid) {
    for (const std::string& mapped : mapMid(mid)) {
      if (!mapped.empty() && seen.insert(mapped).second) out += " " + mapped;
    }
  }
  return out;
}

}  // namespace sdp_detail

// Splits the simulcast section of an offer into one receive section per
// layer (see the top of this file). An offer without a simulcast section is
// taken as it is. False with the reason when the offer cannot be split.
inline bool SplitSimulcastOffer(const std::string& offer, SimulcastSplit* out, std::string* error) {
  *out = SimulcastSplit{};
  const SdpText sdp = SdpText::Parse(offer);
  int simulcastIndex = -1;
  for (size_t i = 0; i < sdp.media.size(); ++i) {
    if (!SdpHasLine(sdp.media[i], "a=simulcast:send ")) continue;
    if (simulcastIndex >= 0) {
      *error = "more than one simulcast section";
      return false;
    }
    simulcastIndex = static_cast<int>(i);
  }
  if (simulcastIndex < 0) {
    out->localOffer = offer;
    return true;
  }
  const SdpLines& video = sdp.media[static_cast<size_t>(simulcastIndex)];
  out->split = true;
  out->videoMid = SdpMid(video);
  out->layers = SdpSimulcastLayers(video, "send");
  out->ridExtId = SdpExtmapId(video, kRidExtensionUri);
  if (out->videoMid.empty() || out->layers.empty() || out->ridExtId < 0) {
    *error = "the simulcast section lacks a mid, its layers or the stream id extension";
    return false;
  }
  for (const SdpLines& section : sdp.media) {
    if (out->midExtId < 0) out->midExtId = SdpExtmapId(section, kMidExtensionUri);
  }

  // New mids: the layers', and the others' renamed where they collide.
  std::set<std::string> used(out->layers.begin(), out->layers.end());
  std::map<std::string, std::string> localMidOf;  // offered mid -> local mid
  for (size_t i = 0; i < sdp.media.size(); ++i) {
    if (static_cast<int>(i) == simulcastIndex) continue;
    std::string mid = SdpMid(sdp.media[i]);
    if (mid.empty()) continue;
    std::string local = mid;
    while (used.count(local) != 0) local = "r" + local;
    used.insert(local);
    localMidOf[mid] = local;
    if (local != mid) out->remoteMidOf[local] = mid;
  }

  SdpText local;
  for (const std::string& line : sdp.session) {
    local.session.push_back(sdp_detail::MapBundle(line, [&](const std::string& mid) -> std::vector<std::string> {
      if (mid == out->videoMid) return out->layers;
      auto it = localMidOf.find(mid);
      return {it == localMidOf.end() ? mid : it->second};
    }));
  }
  const std::string layerMidExtension = SdpExtmapLine(out->ridExtId, kMidExtensionUri);
  for (size_t i = 0; i < sdp.media.size(); ++i) {
    const SdpLines& section = sdp.media[i];
    if (static_cast<int>(i) == simulcastIndex) {
      for (const std::string& layer : out->layers) {
        SdpLines lines;
        for (const std::string& line : section) {
          if (SdpStartsWith(line, "a=mid:")) {
            lines.push_back("a=mid:" + layer);
          } else if (sdp_detail::IsExtmapOf(line, kRidExtensionUri)) {
            lines.push_back(layerMidExtension);
          } else if (SdpStartsWith(line, "a=rid:") || SdpStartsWith(line, "a=simulcast:") ||
                     SdpStartsWith(line, "a=ssrc:") || SdpStartsWith(line, "a=ssrc-group:") ||
                     SdpStartsWith(line, "a=msid:") || sdp_detail::IsExtmapOf(line, kMidExtensionUri) ||
                     sdp_detail::IsExtmapOf(line, kRepairedRidExtensionUri)) {
            continue;
          } else {
            lines.push_back(line);
          }
        }
        local.media.push_back(SdpWithoutRtx(lines));
      }
      continue;
    }
    SdpLines lines;
    for (const std::string& line : section) {
      if (SdpStartsWith(line, "a=mid:")) {
        const std::string mid = line.substr(6);
        auto it = localMidOf.find(mid);
        lines.push_back("a=mid:" + (it == localMidOf.end() ? mid : it->second));
      } else if (sdp_detail::IsExtmapOf(line, kMidExtensionUri)) {
        lines.push_back(layerMidExtension);
      } else if (sdp_detail::IsExtmapOf(line, kRidExtensionUri) ||
                 sdp_detail::IsExtmapOf(line, kRepairedRidExtensionUri)) {
        continue;
      } else {
        lines.push_back(line);
      }
    }
    local.media.push_back(std::move(lines));
  }
  out->localOffer = local.ToString();
  return true;
}

// Folds the receiving connection's answer to a split offer back into an
// answer to the offer (see the top of this file). False with the reason
// when the answer does not fit the split.
inline bool JoinSimulcastAnswer(const std::string& localAnswer, const SimulcastSplit& split, std::string* out,
                                std::string* error) {
  if (!split.split) {
    *out = localAnswer;
    return true;
  }
  const SdpText sdp = SdpText::Parse(localAnswer);
  const std::set<std::string> layers(split.layers.begin(), split.layers.end());
  auto remoteMid = [&](const std::string& mid) -> std::string {
    if (mid == split.layers.front()) return split.videoMid;
    if (layers.count(mid) != 0) return {};
    auto it = split.remoteMidOf.find(mid);
    return it == split.remoteMidOf.end() ? mid : it->second;
  };

  SdpText joined;
  for (const std::string& line : sdp.session) {
    joined.session.push_back(sdp_detail::MapBundle(
        line, [&](const std::string& mid) -> std::vector<std::string> { return {remoteMid(mid)}; }));
  }
  bool videoFound = false;
  for (const SdpLines& section : sdp.media) {
    const std::string mid = SdpMid(section);
    if (mid.empty()) {
      *error = "a section of the answer has no mid";
      return false;
    }
    if (mid == split.layers.front()) {
      videoFound = true;
      SdpLines lines;
      for (const std::string& line : section) {
        if (SdpStartsWith(line, "a=mid:")) {
          lines.push_back("a=mid:" + split.videoMid);
        } else if (const auto ext = ParseExtmap(line); ext && ext->id == split.ridExtId) {
          lines.push_back(SdpExtmapLine(split.ridExtId, kRidExtensionUri));
          if (split.midExtId >= 0) lines.push_back(SdpExtmapLine(split.midExtId, kMidExtensionUri));
        } else {
          lines.push_back(line);
        }
      }
      std::string simulcast = "a=simulcast:recv ";
      for (size_t i = 0; i < split.layers.size(); ++i) {
        lines.push_back("a=rid:" + split.layers[i] + " recv");
        simulcast += (i == 0 ? "" : ";") + split.layers[i];
      }
      lines.push_back(simulcast);
      joined.media.push_back(std::move(lines));
      continue;
    }
    if (layers.count(mid) != 0) continue;
    SdpLines lines;
    for (const std::string& line : section) {
      if (SdpStartsWith(line, "a=mid:")) {
        lines.push_back("a=mid:" + remoteMid(mid));
      } else if (const auto ext = ParseExtmap(line); ext && ext->id == split.ridExtId) {
        if (split.midExtId >= 0) lines.push_back(SdpExtmapLine(split.midExtId, kMidExtensionUri));
      } else {
        lines.push_back(line);
      }
    }
    joined.media.push_back(std::move(lines));
  }
  if (!videoFound) {
    *error = "the answer has no section for the first layer";
    return false;
  }
  *out = joined.ToString();
  return true;
}

}  // namespace mtrtcmp_testing
