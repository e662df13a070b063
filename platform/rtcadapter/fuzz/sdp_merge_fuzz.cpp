// Fuzz target: the SDP merge and split of one conference transport's session
// (sdp_session.h), driven by a script of steps as the conference runs them.
// The server's partial offers and answers are merged into the complete view
// and the complete SDP is built from it; the media engine's complete offers
// and answers are merged and split into what goes on the wire; stops, ICE
// restarts and the engine's SDP updates change the stored m-sections.
//
// Input: steps, each starting with a line "%<op> <args>"; the lines up to
// the next step are its SDP text (line ends as given). Ops:
//   %P [ids]   the engine's complete publish offer (simulcast when the first id is "+")
//   %A [ids]   the server's publish answer
//   %O [ids]   the server's subscribe offer
//   %S [ids]   the engine's complete subscribe answer
//   %I ufrag pwd  an ICE restart answer
//   %U ids     subscribe_stop of the stream ids
//   %Q ids     publish_stop of the stream ids, with the engine's SDP
//   %T         the engine's SDP of an ICE restart
// One stream record per m-section of the step's SDP: its mid, and the
// stream id of the same place in ids (or "s<index>").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sdp_session.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "mtrtcservice"
// application runs the conference.
MT_FUZZ_TASK_STACK(409600);

namespace {

constexpr size_t kMaxSteps = 24;
constexpr const char* kTpId = "tp-fuzz";

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = line.find(' ', at);
    const size_t stop = end == std::string_view::npos ? line.size() : end;
    if (stop > at) out.emplace_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return out;
}

// The stream records of an SDP text, one per m-section.
std::vector<TRtcStreamRids> Infos(const std::string& sdp, const std::vector<std::string>& ids, size_t first_id) {
  TSdpContent content;
  ParseSdpString(sdp, content);
  std::vector<TRtcStreamRids> infos;
  for (size_t i = 0; i < content.m_vMedias.size(); ++i) {
    const size_t id_at = first_id + i;
    const std::string id = id_at < ids.size() ? ids[id_at] : "s" + std::to_string(i);
    TRtcStreamRids info = MakeSdpStreamInfo(content.m_vMedias[i].m_strMid.c_str(), id.c_str());
    info.m_byRidCount = static_cast<uint8_t>(i % 3);
    infos.push_back(info);
  }
  return infos;
}

TRtcStreamIdList StopList(const std::vector<std::string>& ids) {
  TRtcStreamIdList stop{};
  std::snprintf(stop.m_achTransportId, sizeof(stop.m_achTransportId), "%s", kTpId);
  for (const auto& id : ids) {
    TRtcStreamId entry{};
    std::snprintf(entry.m_achStreamId, sizeof(entry.m_achStreamId), "%s", id.c_str());
    stop.m_vStreamIds.push_back(entry);
  }
  return stop;
}

void RunStep(TSdpSession* s, char op, const std::vector<std::string>& args, const std::string& sdp) {
  std::string out;
  switch (op) {
    case 'P': {
      const bool simulcast = !args.empty() && args[0] == "+";
      (void)SetSdpSession(s, kSdpRolePublisher, 0);
      std::vector<TRtcStreamRids> infos = Infos(sdp, args, simulcast ? 1 : 0);
      if (AddSdpStreams(s, 1, 1, sdp, infos, simulcast ? 1 : 0) && !infos.empty())
        (void)GetSdpStreams(s, 1, 0, out, infos);
      break;
    }
    case 'A': {
      (void)SetSdpSession(s, kSdpRolePublisher, 0);
      std::vector<TRtcStreamRids> infos = Infos(sdp, args, 0);
      if (AddSdpStreams(s, 0, 0, sdp, infos, 0)) (void)GetSdpStreams(s, 0, 1, out, s->m_vStreamExtras);
      break;
    }
    case 'O': {
      (void)SetSdpSession(s, kSdpRoleSubscriber, 1);
      std::vector<TRtcStreamRids> infos = Infos(sdp, args, 0);
      if (AddSdpStreams(s, 1, 0, sdp, infos, 0)) (void)GetSdpStreams(s, 1, 1, out, s->m_vStreamExtras);
      break;
    }
    case 'S': {
      (void)SetSdpSession(s, kSdpRoleSubscriber, 0);
      std::vector<TRtcStreamRids> infos = Infos(sdp, args, 0);
      if (AddSdpStreams(s, 0, 1, sdp, infos, 0) && !infos.empty()) (void)GetSdpStreams(s, 0, 0, out, infos);
      break;
    }
    case 'I': {
      TRtcIceRestartRsp ice{};
      std::snprintf(ice.m_achTransportId, sizeof(ice.m_achTransportId), "%s", kTpId);
      if (!args.empty()) std::snprintf(ice.m_achIceUfrag, sizeof(ice.m_achIceUfrag), "%s", args[0].c_str());
      if (args.size() > 1) std::snprintf(ice.m_achIcePwd, sizeof(ice.m_achIcePwd), "%s", args[1].c_str());
      (void)SetSdpSession(s, ice);
      (void)GetSdpStreams(s, s->m_nRole == kSdpRolePublisher ? 0 : 1, 1, out, s->m_vStreamExtras);
      break;
    }
    case 'U':
      (void)InactiveSdpStreams(s, StopList(args), 0);
      (void)GetSdpStreams(s, 1, 1, out, s->m_vStreamExtras);
      break;
    case 'Q': {
      TRtcStreamIdList stop = StopList(args);
      stop.m_strSdp = sdp;
      (void)InactiveSdpStreams(s, stop, 1);
      (void)GetSdpStreams(s, 0, 1, out, s->m_vStreamExtras);
      break;
    }
    case 'T':
      (void)SetSdpSession(s, sdp);
      break;
    default:
      return;
  }
  (void)ShowSdp(s, 1);
  (void)ShowSdp(s, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)InitSdpManager();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!CreateSdpSession(kTpId)) return 0;
  TSdpSession* session = FindSdpSession(kTpId);
  size_t at = input.find('%');
  for (size_t steps = 0; session != nullptr && at != std::string_view::npos && steps < kMaxSteps; ++steps) {
    const size_t line_end = input.find('\n', at);
    const std::string_view head =
        input.substr(at + 1, line_end == std::string_view::npos ? std::string_view::npos : line_end - at - 1);
    const size_t body_at = line_end == std::string_view::npos ? input.size() : line_end + 1;
    size_t next = body_at;
    while (next < input.size() && !(input[next] == '%' && (next == body_at || input[next - 1] == '\n'))) {
      const size_t nl = input.find('\n', next);
      next = nl == std::string_view::npos ? input.size() : nl + 1;
    }
    const std::string sdp(input.substr(body_at, next - body_at));
    const char op = head.empty() ? '\0' : head[0];
    RunStep(session, op, Words(head.substr(head.empty() ? 0 : 1)), sdp);
    at = next < input.size() ? next : std::string_view::npos;
  }
  (void)DestroySdpSession(kTpId);
  return 0;
}
