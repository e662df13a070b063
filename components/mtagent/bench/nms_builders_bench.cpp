// The performance report (TAgtPfmInfo, every list full) and the WebRTC
// statistics (TAgtWebrtcStatis with a 4 KiB statistics array) through our
// builders, against the same objects written directly: a Json::Value built by
// hand and jsoncpp's styled writer, and RapidJSON's writer.
//
//   build/components/mtagent/mtagent_nms_builders_bench --benchmark_repetitions=5
//
// Compare items_per_second of BM_PfmInfoBuilder with BM_PfmInfoDirectJsoncpp
// (the same text, checked at start) and of BM_WebrtcBuilder with
// BM_WebrtcDirectRapidjson (the same text, checked at start). The other two
// direct forms are for scale: RapidJSON's pretty writer lays the performance
// text out differently, and jsoncpp has to parse the statistics to hold them.

#include <benchmark/benchmark.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "nms/nms_events.h"
#include "nms/nms_report_codec.h"
#include "zurtest/bench_aim.h"

namespace {

template <size_t N>
void BenchPut(char (&field)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Every list full: 10 net cards, 5 microphones, loudspeakers and video
// resources, 8 entries in each of the six channel lists.
const TAgtPfmInfo& BenchPfm() {
  static const std::unique_ptr<TAgtPfmInfo> rec = [] {
    auto r = std::make_unique<TAgtPfmInfo>();
    BenchPut(r->m_achSipAddr, "sip.conference.example.com");
    BenchPut(r->m_achGkAddr, "192.0.2.11");
    r->m_nTemperatureStatus = 1;
    r->m_dwCpuUseRate = 37;
    r->m_dwMemUseRate = 61;
    r->m_dwNetCardCount = kAgtNetCardCap;
    for (size_t i = 0; i < kAgtNetCardCap; ++i) {
      r->m_atNetCard[i] = {{}, 1200u + static_cast<uint32_t>(i), 800, 1};
      BenchPut(r->m_atNetCard[i].m_achName, "eth" + std::to_string(i));
    }
    BenchPut(r->m_achRegProtocol, "SIP");
    r->m_dwRunTime = 86400;
    r->m_nAntiInterception = 1;
    r->m_wTcpPortStart = 60000;
    r->m_wUdpPortStart = 60100;
    r->m_nPortMultiplexing = 1;
    r->m_dwH225Port = 1720;
    r->m_dwH245PortStart = 5000;
    r->m_dwH245PortEnd = 5999;
    r->m_dwSipPort = 5060;
    r->m_dwMicCount = kAgtPfmDevCap;
    r->m_dwSpeakerCount = kAgtPfmDevCap;
    r->m_dwVidResCount = kAgtPfmDevCap;
    for (size_t i = 0; i < kAgtPfmDevCap; ++i) {
      BenchPut(r->m_atMic[i].m_achName, "Mic " + std::to_string(i));
      r->m_atMic[i].m_nStatus = 1;
      BenchPut(r->m_atSpeaker[i].m_achName, "Loudspeaker on output " + std::to_string(i));
      r->m_atSpeaker[i].m_nStatus = static_cast<int32_t>(i % 2);
      BenchPut(r->m_atVidRes[i].m_achVideoIndex, "HDMI" + std::to_string(i));
      r->m_atVidRes[i].m_nType = 1;
    }
    TAgtChanStats& c = r->m_tChan;
    for (uint32_t i = 0; i < kAgtChanListCap; ++i) {
      c.m_tAudioSend.m_atStat[i] = {i, 64, nmsrec::emAOpus, 1};
      c.m_tAudioRecv.m_atStat[i] = {i, 3, 1, 62, nmsrec::emAOpus, 1};
      c.m_tPriVideoSend.m_atStat[i] = {i, 1, 30, 1920, nmsrec::emVH264, 1920, 1080, nmsrec::emMtHD1080p1920x1080, 1, 1};
      c.m_tPriVideoRecv.m_atStat[i] = {i, 25, 12, 2, 1800, nmsrec::emVH264, 1280, 720, nmsrec::emMtHD720p1280x720, 1, 1};
      c.m_tAssVideoSend.m_atStat[i] = {i, 1, 5, 512, nmsrec::emVH264, 1920, 1080, nmsrec::emMtHD1080p1920x1080, 1, 0};
      c.m_tAssVideoRecv.m_atStat[i] = {i, 5, 0, 0, 480, nmsrec::emVH264, 1920, 1080, nmsrec::emMtHD1080p1920x1080, 1, 0};
    }
    c.m_tAudioSend.m_byCount = c.m_tAudioRecv.m_byCount = c.m_tPriVideoSend.m_byCount = kAgtChanListCap;
    c.m_tPriVideoRecv.m_byCount = c.m_tAssVideoSend.m_byCount = c.m_tAssVideoRecv.m_byCount = kAgtChanListCap;
    return r;
  }();
  return *rec;
}

// A statistics array of about 4 KiB.
const TAgtWebrtcStatis& BenchWebrtc() {
  static const std::unique_ptr<TAgtWebrtcStatis> rec = [] {
    auto r = std::make_unique<TAgtWebrtcStatis>();
    BenchPut(r->m_achDevType, "TrueLink");
    BenchPut(r->m_achDevId, "1.2.3.4.5.6.7.8");
    BenchPut(r->m_achConfE164, "0512111886042");
    BenchPut(r->m_achMtE164, "0512111880001");
    r->m_llCapTimestamp = 1700000000123;
    BenchPut(r->m_achMediaType, "video");
    BenchPut(r->m_achDirect, "recv");
    std::string stats = "[";
    for (int i = 0; stats.size() < 4000; ++i) {
      if (i > 0) stats += ',';
      stats += R"({"ssrc":)" + std::to_string(1000 + i) +
               R"(,"bytesReceived":123456789,"packetsLost":12,"jitter":0.004,"framesDecoded":9000,)"
               R"("codec":"H264","kind":"video"})";
    }
    stats += "]";
    BenchPut(r->m_achStats, stats);
    return r;
  }();
  return *rec;
}

// ---- direct jsoncpp ----

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void DirectVidSend(const TAgtVidSendStatList& list, Json::Value& parent, const char* key) {
  for (size_t i = 0; i < list.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtVidSendStat& s = list.m_atStat[i];
    Json::Value v;
    v["id"] = s.m_dwId;
    v["video_resource_exist"] = s.m_nVideoResourceExist;
    v["framerate"] = s.m_dwFramerate;
    v["video_up_bitrate"] = s.m_dwVideoUpBitrate;
    v["format"] = static_cast<uint32_t>(s.m_emFormat);
    v["vid_width"] = s.m_dwVidWidth;
    v["vid_height"] = s.m_dwVidHeight;
    v["res"] = static_cast<uint32_t>(s.m_emRes);
    v["enc_start"] = s.m_nEncStart;
    v["hw_enc_status"] = s.m_nHwEncStatus;
    parent[key].append(v);
  }
}

void DirectVidRecv(const TAgtVidRecvStatList& list, Json::Value& parent, const char* key) {
  for (size_t i = 0; i < list.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtVidRecvStat& s = list.m_atStat[i];
    Json::Value v;
    v["id"] = s.m_dwId;
    v["framerate"] = s.m_dwFramerate;
    v["video_pkts_lose"] = s.m_dwVideoPktsLose;
    v["video_pkts_loserate"] = s.m_dwVideoPktsLoseRate;
    v["video_down_bitrate"] = s.m_dwVideoDownBitrate;
    v["format"] = static_cast<uint32_t>(s.m_emFormat);
    v["vid_width"] = s.m_dwVidWidth;
    v["vid_height"] = s.m_dwVidHeight;
    v["res"] = static_cast<uint32_t>(s.m_emRes);
    v["dec_start"] = s.m_nDecStart;
    v["hw_dec_status"] = s.m_nHwDecStatus;
    parent[key].append(v);
  }
}

std::string DirectPfmJsoncpp(const TAgtPfmInfo& r) {
  Json::Value root;
  root["eventid"] = "EV_PFMINFO_MSG";
  Json::Value& p = root["pfm_info"];
  p["cpu_userate"] = r.m_dwCpuUseRate;
  p["mem_userate"] = r.m_dwMemUseRate;
  p["sip_addr"] = r.m_achSipAddr;
  p["gk_addr"] = r.m_achGkAddr;
  p["reg_protocol"] = r.m_achRegProtocol;
  p["run_time"] = r.m_dwRunTime;
  Json::Value proto;
  proto["anti_interception"] = r.m_nAntiInterception;
  proto["random_port"] = r.m_nRandomPort;
  proto["tcp_port_start"] = r.m_wTcpPortStart;
  proto["upd_port_start"] = r.m_wUdpPortStart;
  proto["port_multiplexing"] = r.m_nPortMultiplexing;
  if (r.m_dwH225Port != 0) proto["h225_port"] = r.m_dwH225Port;
  if (r.m_dwH245PortStart != 0 && r.m_dwH245PortEnd != 0) {
    char range[32];
    std::snprintf(range, sizeof(range), "%d-%d", static_cast<int>(r.m_dwH245PortStart),
                  static_cast<int>(r.m_dwH245PortEnd));
    proto["h245_ports"] = range;
  }
  proto["sip_port"] = r.m_dwSipPort;
  p["protocal_info"].append(proto);
  p["microphones"] = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < r.m_dwMicCount && i < kAgtPfmDevCap; ++i) {
    Json::Value m;
    m["name"] = r.m_atMic[i].m_achName;
    m["status"] = r.m_atMic[i].m_nStatus;
    p["microphones"].append(m);
  }
  p["loudspeakers"] = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < r.m_dwSpeakerCount && i < kAgtPfmDevCap; ++i) {
    Json::Value m;
    m["name"] = r.m_atSpeaker[i].m_achName;
    m["status"] = r.m_atSpeaker[i].m_nStatus;
    p["loudspeakers"].append(m);
  }
  const TAgtChanStats& c = r.m_tChan;
  for (size_t i = 0; i < c.m_tAudioSend.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtAudSendStat& s = c.m_tAudioSend.m_atStat[i];
    Json::Value v;
    v["id"] = s.m_dwId;
    v["audio_up_bitrate"] = s.m_dwAudioUpBitrate;
    v["format"] = static_cast<uint32_t>(s.m_emFormat);
    v["enc_start"] = s.m_nEncStart;
    p["audio_send"].append(v);
  }
  for (size_t i = 0; i < c.m_tAudioRecv.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtAudRecvStat& s = c.m_tAudioRecv.m_atStat[i];
    Json::Value v;
    v["id"] = s.m_dwId;
    v["audio_pkts_lose"] = s.m_dwAudioPktsLose;
    v["audio_pkts_loserate"] = s.m_dwAudioPktsLoseRate;
    v["audio_down_bitrate"] = s.m_dwAudioDownBitrate;
    v["format"] = static_cast<uint32_t>(s.m_emFormat);
    v["dec_start"] = s.m_nDecStart;
    p["audio_recv"].append(v);
  }
  DirectVidSend(c.m_tPriVideoSend, p, "privideo_send");
  DirectVidRecv(c.m_tPriVideoRecv, p, "privideo_recv");
  DirectVidSend(c.m_tAssVideoSend, p, "assvideo_send");
  DirectVidRecv(c.m_tAssVideoRecv, p, "assvideo_recv");
  Json::StyledWriter writer;
  return writer.write(root);
}

std::string DirectWebrtcJsoncpp(const TAgtWebrtcStatis& r) {
  Json::Value root;
  root["eventid"] = "EV_WEBRTC_STATIS";
  root["devid"] = r.m_achDevId;
  root["devtype"] = r.m_achDevType;
  root["conf_e164"] = r.m_achConfE164;
  root["mt_e164"] = r.m_achMtE164;
  root["mediatype"] = r.m_achMediaType;
  root["cap_timestamp"] = std::to_string(r.m_llCapTimestamp);
  root["direct"] = r.m_achDirect;
  Json::Reader reader;
  reader.parse(r.m_achStats, r.m_achStats + std::strlen(r.m_achStats), root["stats"], false);
  Json::FastWriter writer;
  writer.omitEndingLineFeed();
  return writer.write(root);
}

#pragma GCC diagnostic pop

// ---- direct RapidJSON ----

template <typename TWriter>
void DirectVidSendRj(TWriter& w, const char* key, const TAgtVidSendStatList& list) {
  w.Key(key);
  w.StartArray();
  for (size_t i = 0; i < list.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtVidSendStat& s = list.m_atStat[i];
    w.StartObject();
    w.Key("enc_start"), w.Int(s.m_nEncStart);
    w.Key("format"), w.Uint(s.m_emFormat);
    w.Key("framerate"), w.Uint(s.m_dwFramerate);
    w.Key("hw_enc_status"), w.Int(s.m_nHwEncStatus);
    w.Key("id"), w.Uint(s.m_dwId);
    w.Key("res"), w.Uint(s.m_emRes);
    w.Key("vid_height"), w.Uint(s.m_dwVidHeight);
    w.Key("vid_width"), w.Uint(s.m_dwVidWidth);
    w.Key("video_resource_exist"), w.Int(s.m_nVideoResourceExist);
    w.Key("video_up_bitrate"), w.Uint(s.m_dwVideoUpBitrate);
    w.EndObject();
  }
  w.EndArray();
}

template <typename TWriter>
void DirectVidRecvRj(TWriter& w, const char* key, const TAgtVidRecvStatList& list) {
  w.Key(key);
  w.StartArray();
  for (size_t i = 0; i < list.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtVidRecvStat& s = list.m_atStat[i];
    w.StartObject();
    w.Key("dec_start"), w.Int(s.m_nDecStart);
    w.Key("format"), w.Uint(s.m_emFormat);
    w.Key("framerate"), w.Uint(s.m_dwFramerate);
    w.Key("hw_dec_status"), w.Int(s.m_nHwDecStatus);
    w.Key("id"), w.Uint(s.m_dwId);
    w.Key("res"), w.Uint(s.m_emRes);
    w.Key("vid_height"), w.Uint(s.m_dwVidHeight);
    w.Key("vid_width"), w.Uint(s.m_dwVidWidth);
    w.Key("video_down_bitrate"), w.Uint(s.m_dwVideoDownBitrate);
    w.Key("video_pkts_lose"), w.Uint(s.m_dwVideoPktsLose);
    w.Key("video_pkts_loserate"), w.Uint(s.m_dwVideoPktsLoseRate);
    w.EndObject();
  }
  w.EndArray();
}

// The performance object with its members in sorted order, pretty-printed
// with a 3-space indent (RapidJSON's own layout).
std::string DirectPfmRapidjson(const TAgtPfmInfo& r) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  w.SetIndent(' ', 3);
  w.StartObject();
  w.Key("eventid"), w.String("EV_PFMINFO_MSG");
  w.Key("pfm_info");
  w.StartObject();
  const TAgtChanStats& c = r.m_tChan;
  DirectVidRecvRj(w, "assvideo_recv", c.m_tAssVideoRecv);
  DirectVidSendRj(w, "assvideo_send", c.m_tAssVideoSend);
  w.Key("audio_recv");
  w.StartArray();
  for (size_t i = 0; i < c.m_tAudioRecv.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtAudRecvStat& s = c.m_tAudioRecv.m_atStat[i];
    w.StartObject();
    w.Key("audio_down_bitrate"), w.Uint(s.m_dwAudioDownBitrate);
    w.Key("audio_pkts_lose"), w.Uint(s.m_dwAudioPktsLose);
    w.Key("audio_pkts_loserate"), w.Uint(s.m_dwAudioPktsLoseRate);
    w.Key("dec_start"), w.Int(s.m_nDecStart);
    w.Key("format"), w.Uint(s.m_emFormat);
    w.Key("id"), w.Uint(s.m_dwId);
    w.EndObject();
  }
  w.EndArray();
  w.Key("audio_send");
  w.StartArray();
  for (size_t i = 0; i < c.m_tAudioSend.m_byCount && i < kAgtChanListCap; ++i) {
    const TAgtAudSendStat& s = c.m_tAudioSend.m_atStat[i];
    w.StartObject();
    w.Key("audio_up_bitrate"), w.Uint(s.m_dwAudioUpBitrate);
    w.Key("enc_start"), w.Int(s.m_nEncStart);
    w.Key("format"), w.Uint(s.m_emFormat);
    w.Key("id"), w.Uint(s.m_dwId);
    w.EndObject();
  }
  w.EndArray();
  w.Key("cpu_userate"), w.Uint(r.m_dwCpuUseRate);
  w.Key("gk_addr"), w.String(r.m_achGkAddr);
  w.Key("loudspeakers");
  w.StartArray();
  for (size_t i = 0; i < r.m_dwSpeakerCount && i < kAgtPfmDevCap; ++i) {
    w.StartObject();
    w.Key("name"), w.String(r.m_atSpeaker[i].m_achName);
    w.Key("status"), w.Int(r.m_atSpeaker[i].m_nStatus);
    w.EndObject();
  }
  w.EndArray();
  w.Key("mem_userate"), w.Uint(r.m_dwMemUseRate);
  w.Key("microphones");
  w.StartArray();
  for (size_t i = 0; i < r.m_dwMicCount && i < kAgtPfmDevCap; ++i) {
    w.StartObject();
    w.Key("name"), w.String(r.m_atMic[i].m_achName);
    w.Key("status"), w.Int(r.m_atMic[i].m_nStatus);
    w.EndObject();
  }
  w.EndArray();
  DirectVidRecvRj(w, "privideo_recv", c.m_tPriVideoRecv);
  DirectVidSendRj(w, "privideo_send", c.m_tPriVideoSend);
  w.Key("protocal_info");
  w.StartArray();
  w.StartObject();
  w.Key("anti_interception"), w.Int(r.m_nAntiInterception);
  if (r.m_dwH225Port != 0) w.Key("h225_port"), w.Uint(r.m_dwH225Port);
  if (r.m_dwH245PortStart != 0 && r.m_dwH245PortEnd != 0) {
    char range[32];
    std::snprintf(range, sizeof(range), "%d-%d", static_cast<int>(r.m_dwH245PortStart),
                  static_cast<int>(r.m_dwH245PortEnd));
    w.Key("h245_ports"), w.String(range);
  }
  w.Key("port_multiplexing"), w.Int(r.m_nPortMultiplexing);
  w.Key("random_port"), w.Int(r.m_nRandomPort);
  w.Key("sip_port"), w.Uint(r.m_dwSipPort);
  w.Key("tcp_port_start"), w.Int(r.m_wTcpPortStart);
  w.Key("upd_port_start"), w.Int(r.m_wUdpPortStart);
  w.EndObject();
  w.EndArray();
  w.Key("reg_protocol"), w.String(r.m_achRegProtocol);
  w.Key("run_time"), w.Uint(r.m_dwRunTime);
  w.Key("sip_addr"), w.String(r.m_achSipAddr);
  w.EndObject();
  w.EndObject();
  std::string out(buffer.GetString(), buffer.GetSize());
  out.push_back('\n');
  return out;
}

std::string DirectWebrtcRapidjson(const TAgtWebrtcStatis& r) {
  char timestamp[24];
  std::snprintf(timestamp, sizeof(timestamp), "%lld", static_cast<long long>(r.m_llCapTimestamp));
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("eventid"), w.String("EV_WEBRTC_STATIS");
  w.Key("devid"), w.String(r.m_achDevId);
  w.Key("devtype"), w.String(r.m_achDevType);
  w.Key("conf_e164"), w.String(r.m_achConfE164);
  w.Key("mt_e164"), w.String(r.m_achMtE164);
  w.Key("mediatype"), w.String(r.m_achMediaType);
  w.Key("cap_timestamp"), w.String(timestamp);
  w.Key("direct"), w.String(r.m_achDirect);
  w.Key("stats"), w.RawValue(r.m_achStats, std::strlen(r.m_achStats), rapidjson::kArrayType);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The direct forms that must write our text do, or the comparison is void.
void BenchCheckSame(const char* what, const std::string& ours, const std::string& direct) {
  if (ours == direct) return;
  std::fprintf(stderr, "%s: the direct text differs from the builder's\n", what);
  std::abort();
}

std::string BenchPfmBuilt() {
  std::string out;
  (void)BuildPfmInfoJson(EV_PFMINFO_MSG, BenchPfm(), out);
  return out;
}

std::string BenchWebrtcBuilt() {
  std::string out;
  (void)BuildWebrtcStatisJson(EV_WEBRTC_STATIS, BenchWebrtc(), out);
  return out;
}

void BM_PfmInfoBuilder(benchmark::State& state) {
  BenchCheckSame("performance", BenchPfmBuilt(), DirectPfmJsoncpp(BenchPfm()));
  const TAgtPfmInfo& rec = BenchPfm();
  std::string out;
  for (auto _ : state) {
    (void)BuildPfmInfoJson(EV_PFMINFO_MSG, rec, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PfmInfoBuilder);

void BM_PfmInfoDirectJsoncpp(benchmark::State& state) {
  const TAgtPfmInfo& rec = BenchPfm();
  std::string out;
  for (auto _ : state) {
    out = DirectPfmJsoncpp(rec);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PfmInfoDirectJsoncpp);

void BM_PfmInfoDirectRapidjson(benchmark::State& state) {
  const TAgtPfmInfo& rec = BenchPfm();
  std::string out;
  for (auto _ : state) {
    out = DirectPfmRapidjson(rec);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PfmInfoDirectRapidjson);

void BM_WebrtcBuilder(benchmark::State& state) {
  BenchCheckSame("webrtc", BenchWebrtcBuilt(), DirectWebrtcRapidjson(BenchWebrtc()));
  const TAgtWebrtcStatis& rec = BenchWebrtc();
  std::string out;
  for (auto _ : state) {
    (void)BuildWebrtcStatisJson(EV_WEBRTC_STATIS, rec, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WebrtcBuilder);

void BM_WebrtcDirectRapidjson(benchmark::State& state) {
  const TAgtWebrtcStatis& rec = BenchWebrtc();
  std::string out;
  for (auto _ : state) {
    out = DirectWebrtcRapidjson(rec);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WebrtcDirectRapidjson);

void BM_WebrtcDirectJsoncpp(benchmark::State& state) {
  const TAgtWebrtcStatis& rec = BenchWebrtc();
  std::string out;
  for (auto _ : state) {
    out = DirectWebrtcJsoncpp(rec);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WebrtcDirectJsoncpp);

// Aims: the builders write the same text as the libraries they wrap, so each
// reaches at least 0.7 of the direct writer's rate.
const zurtest::bench::RateAim kPfmInfoAim("BM_PfmInfoBuilder", "BM_PfmInfoDirectJsoncpp", 0.7);
const zurtest::bench::RateAim kWebrtcAim("BM_WebrtcBuilder", "BM_WebrtcDirectRapidjson", 0.7);

}  // namespace
