// xmpp_peer: our XMPP client as the second party of the tests, driven by
// JSON lines.
//
//   xmpp_peer [--manual-clock]
//
// Commands come on stdin, one JSON object a line; the first line out is
// "READY". Each command is answered by one line {"reply":<cmd>,"ok":bool,
// "result":<the API's result code>, ...}; every notification of the client
// is printed as it arrives, {"event":<name>,"id":<number>, <decoded fields>}.
// With --manual-clock the platform clock stands still and moves only by
// "advance".
//
//   {"cmd":"init"}
//   {"cmd":"login","user":"bob","password":"pw","domain":"localhost",
//    "host":"127.0.0.1","port":5222,"resource":"pc","tls":false,
//    "socks5":{"host":"127.0.0.1","port":1080,"user":"u","password":"p"}}
//   {"cmd":"set_state","state":3}      SetJingleIfState
//   {"cmd":"ready"}                    SetReady
//   {"cmd":"send","to":"alice@localhost/desk","content":"hi","serial":7,
//    "header":"h","chat_type":0,"color":0,"context":0,"time":0,
//    "font":{"height":-12,"weight":700,"italic":1,"face":"Sans",...},
//    "pics":[{"index":1,"path":"a.png"},...],"pic_count":4}   SendMsg
//    (ON_P2P_MESSAGE carries the same fields: "font", "time", "pics")
//   {"cmd":"chatstate","to":"alice@localhost/desk","state":1}
//   {"cmd":"splash","to":"alice@localhost/desk","type":1,"param1":2,"buffer":"x"}
//   {"cmd":"status","status":3}        SetStatus (presence code)
//   {"cmd":"accept","jid":"alice@localhost","accept":true}
//   {"cmd":"ping"}                     SendPing
//   {"cmd":"server_time"}              GetServerTime   -> "time"
//   {"cmd":"presence","jid":"alice@localhost"} GetFriendPresence -> "presence"
//   {"cmd":"state"}                    GetJingleIfState -> "state"
//   {"cmd":"advance","ms":1000}        (manual clock)
//   {"cmd":"logout"}
//   {"cmd":"quit"}
// At the end of input (or quit) a standing session is logged out, the client
// waited for (bounded) until idle, torn down if still not, and {"event":"EXIT"}
// printed.

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "zur/clock.h"
#include "zur/zur.h"

namespace {

std::mutex g_out_mutex;
void* g_handle = nullptr;
// Signalled at every notification (the exit waits on it for the idle state).
std::mutex g_state_mutex;
std::condition_variable g_state_changed;

void PrintLine(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::string line = Json::writeString(builder, value);
  std::lock_guard<std::mutex> lock(g_out_mutex);
  std::cout << line << "\n" << std::flush;
}

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string JidText(const TJidRecord& jid) {
  char text[256] = {};
  LibJingleEx::Jid2Str(&jid, text, sizeof text);
  return text;
}

template <typename T>
bool Read(const void* data, uint32_t len, T* out, size_t need = sizeof(T)) {
  if (data == nullptr || len < need) return false;
  std::memset(out, 0, sizeof(T));
  std::memcpy(out, data, std::min<size_t>(len, sizeof(T)));
  return true;
}

// The font of a chat message, every field.
void FontToJson(const TFontInfo& f, Json::Value* out) {
  Json::Value& v = *out;
  v["height"] = static_cast<Json::Int64>(f.lfHeight);
  v["width"] = static_cast<Json::Int64>(f.lfWidth);
  v["escapement"] = static_cast<Json::Int64>(f.lfEscapement);
  v["orientation"] = static_cast<Json::Int64>(f.lfOrientation);
  v["weight"] = static_cast<Json::Int64>(f.lfWeight);
  v["italic"] = f.lfItalic;
  v["underline"] = f.lfUnderline;
  v["strike_out"] = f.lfStrikeOut;
  v["char_set"] = f.lfCharSet;
  v["out_precision"] = f.lfOutPrecision;
  v["clip_precision"] = f.lfClipPrecision;
  v["quality"] = f.lfQuality;
  v["pitch_and_family"] = f.lfPitchAndFamily;
  v["face"] = Text(f.lfFaceName, sizeof f.lfFaceName);
}

void FontFromJson(const Json::Value& v, TFontInfo* f) {
  f->lfHeight = v.get("height", 0).asInt64();
  f->lfWidth = v.get("width", 0).asInt64();
  f->lfEscapement = v.get("escapement", 0).asInt64();
  f->lfOrientation = v.get("orientation", 0).asInt64();
  f->lfWeight = v.get("weight", 0).asInt64();
  f->lfItalic = static_cast<uint8_t>(v.get("italic", 0).asUInt());
  f->lfUnderline = static_cast<uint8_t>(v.get("underline", 0).asUInt());
  f->lfStrikeOut = static_cast<uint8_t>(v.get("strike_out", 0).asUInt());
  f->lfCharSet = static_cast<uint8_t>(v.get("char_set", 0).asUInt());
  f->lfOutPrecision = static_cast<uint8_t>(v.get("out_precision", 0).asUInt());
  f->lfClipPrecision = static_cast<uint8_t>(v.get("clip_precision", 0).asUInt());
  f->lfQuality = static_cast<uint8_t>(v.get("quality", 0).asUInt());
  f->lfPitchAndFamily = static_cast<uint8_t>(v.get("pitch_and_family", 0).asUInt());
}

const char* NotifyName(uint32_t id) {
  switch (id) {
    case ON_XMPP_STATE: return "ON_XMPP_STATE";
    case ON_FRIEND_PRESENCE: return "ON_FRIEND_PRESENCE";
    case ON_P2P_MESSAGE: return "ON_P2P_MESSAGE";
    case ON_SUBSCRIBE_REQUEST: return "ON_SUBSCRIBE_REQUEST";
    case ON_SECURITY_NOTIFY: return "ON_SECURITY_NOTIFY";
    case ON_CHAR_STATE: return "ON_CHAR_STATE";
    case ON_SPLASH: return "ON_SPLASH";
    case ON_P2P_MESSAGE_ACK: return "ON_P2P_MESSAGE_ACK";
    case ON_VCARD: return "ON_VCARD";
    default: return "NOTIFY";
  }
}

void OnNotify(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  Json::Value e;
  e["event"] = NotifyName(id);
  e["id"] = id;
  e["len"] = len;
  switch (id) {
    case ON_XMPP_STATE: {
      TXmppStateInfo s;
      if (Read(data, len, &s)) {
        e["state"] = s.dwState;
        e["subcode"] = s.dwSubCode;
      }
      break;
    }
    case ON_FRIEND_PRESENCE: {
      TFriendPresenceInfo p;
      if (Read(data, len, &p)) {
        e["jid"] = JidText(p.jid);
        e["presence"] = p.nPresence;
        e["share"] = p.bShare;
        e["audio"] = p.bAudio;
        e["video"] = p.bVideo;
        e["call"] = p.bCall;
        e["self"] = p.bSelf;
        e["best"] = p.nBestPresence;
        e["new"] = p.bNew;
        e["any_audio"] = p.bAnyAudio;
        e["any_video"] = p.bAnyVideo;
      }
      break;
    }
    case ON_P2P_MESSAGE: {
      auto* m = new TP2PChatMessageInfo;
      if (Read(data, len, m)) {
        e["from"] = JidText(m->sender);
        e["delayed"] = m->bDelayed;
        e["msg_id"] = Text(m->szMessageId, sizeof m->szMessageId);
        e["content"] = Text(m->msg.szContent, sizeof m->msg.szContent);
        e["header"] = Text(m->msg.szHeader, sizeof m->msg.szHeader);
        e["chat_type"] = static_cast<Json::UInt64>(m->msg.dwChatType);
        e["pic_count"] = static_cast<Json::UInt64>(m->msg.dwPicCount);
        e["color"] = static_cast<Json::UInt64>(m->msg.dwColor);
        e["context"] = static_cast<Json::UInt64>(m->msg.dwContext);
        e["security"] = static_cast<Json::UInt64>(m->msg.dwSecurity);
        e["time"] = static_cast<Json::Int64>(m->msg.tTime);
        FontToJson(m->msg.font, &e["font"]);
        e["face"] = e["font"]["face"];
        Json::Value& pics = e["pics"];
        pics = Json::Value(Json::arrayValue);
        const size_t count = std::min<uint64_t>(m->msg.dwPicCount, CHAT_MAX_PICTURES);
        for (size_t i = 0; i < count; ++i) {
          Json::Value pic;
          pic["index"] = static_cast<Json::UInt64>(m->msg.pics[i].dwIndex);
          pic["path"] = Text(m->msg.pics[i].szPath, sizeof m->msg.pics[i].szPath);
          pics.append(pic);
        }
      }
      delete m;
      break;
    }
    case ON_SUBSCRIBE_REQUEST: {
      TJidRecord j;
      if (Read(data, len, &j)) e["jid"] = JidText(j);
      break;
    }
    case ON_CHAR_STATE: {
      TCharStateInfo s;
      if (Read(data, len, &s)) {
        e["jid"] = JidText(s.jid);
        e["state"] = s.dwState;
      }
      break;
    }
    case ON_SPLASH: {
      auto* s = new TSplashInfo;
      if (Read(data, len, s)) {
        e["jid"] = JidText(s->jid);
        e["type"] = s->body.nType;
        for (int i = 0; i < 4; ++i) e["param"][i] = s->body.nParam[i];
        e["buffer"] = Text(s->body.szText, sizeof s->body.szText);
      }
      delete s;
      break;
    }
    case ON_P2P_MESSAGE_ACK: {
      TP2PChatAckInfo a;
      if (Read(data, len, &a, 12)) {
        e["serial"] = static_cast<Json::UInt64>(a.dwSerial);
        e["result"] = a.dwResult;
        e["error"] = len >= sizeof a ? a.dwError : 0u;
      }
      break;
    }
    default:
      break;
  }
  PrintLine(e);
  std::lock_guard<std::mutex> lock(g_state_mutex);
  g_state_changed.notify_all();
}

void CopyText(char* field, size_t size, const std::string& text) { std::snprintf(field, size, "%s", text.c_str()); }

bool ToJid(const Json::Value& cmd, const char* key, TJidRecord* jid) {
  std::memset(jid, 0, sizeof *jid);
  return LibJingleEx::Str2Jid(cmd.get(key, "").asString().c_str(), jid) == 0;
}

uint32_t Login(const Json::Value& cmd) {
  auto* s = new TLoginSettings;
  std::memset(s, 0, sizeof *s);
  CopyText(s->szUserName, sizeof s->szUserName, cmd.get("user", "").asString());
  CopyText(s->szDomain, sizeof s->szDomain, cmd.get("domain", "localhost").asString());
  CopyText(s->szPassword, sizeof s->szPassword, cmd.get("password", "").asString());
  CopyText(s->szHost, sizeof s->szHost, cmd.get("host", "127.0.0.1").asString());
  CopyText(s->szResource, sizeof s->szResource, cmd.get("resource", "peer").asString());
  s->bUseTls = cmd.get("tls", false).asBool() ? 1 : 0;
  s->wPort = static_cast<uint16_t>(cmd.get("port", 5222).asUInt());
  s->bAudio = cmd.get("audio", 1).asUInt();
  s->bVideo = cmd.get("video", 1).asUInt();
  s->bCall = cmd.get("call", 0).asUInt();
  s->bFileShare = cmd.get("file_share", 0).asUInt();
  s->dwInitialPresence = PRESENCE_ONLINE;
  if (cmd.isMember("socks5")) {
    const Json::Value& p = cmd["socks5"];
    s->bUseSocks5 = 1;
    CopyText(s->szProxyHost, sizeof s->szProxyHost, p.get("host", "127.0.0.1").asString());
    s->wProxyPort = static_cast<uint16_t>(p.get("port", 1080).asUInt());
    CopyText(s->szProxyUser, sizeof s->szProxyUser, p.get("user", "").asString());
    CopyText(s->szProxyPassword, sizeof s->szProxyPassword, p.get("password", "").asString());
  }
  const uint32_t rc = LibJingleEx::Login(&g_handle, s, 0);
  std::memset(s, 0, sizeof *s);
  delete s;
  return rc;
}

void Handle(const Json::Value& cmd, bool* quit) {
  const std::string name = cmd.get("cmd", "").asString();
  Json::Value r;
  r["reply"] = name;
  uint32_t rc = 0;
  bool known = true;
  if (name == "init") {
    rc = LibJingleEx::Init(OnNotify);
  } else if (name == "login") {
    rc = Login(cmd);
  } else if (name == "set_state") {
    rc = LibJingleEx::SetJingleIfState(cmd.get("state", 3).asUInt());
  } else if (name == "ready") {
    rc = LibJingleEx::SetReady(g_handle);
  } else if (name == "send") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    auto* msg = new TChatMessage;
    std::memset(msg, 0, sizeof *msg);
    CopyText(msg->szContent, sizeof msg->szContent, cmd.get("content", "").asString());
    CopyText(msg->szHeader, sizeof msg->szHeader, cmd.get("header", "").asString());
    if (cmd.isMember("font")) FontFromJson(cmd["font"], &msg->font);
    CopyText(msg->font.lfFaceName, sizeof msg->font.lfFaceName,
             cmd.get("face", cmd["font"].get("face", "")).asString());
    msg->tTime = cmd.get("time", 0).asInt64();
    // Up to the record's slots; the count as given (the client bounds it).
    const Json::Value& pics = cmd["pics"];
    if (pics.isArray()) {
      for (Json::ArrayIndex i = 0; i < pics.size() && i < CHAT_MAX_PICTURES; ++i) {
        msg->pics[i].dwIndex = pics[i].get("index", 0).asUInt64();
        CopyText(msg->pics[i].szPath, sizeof msg->pics[i].szPath, pics[i].get("path", "").asString());
      }
      msg->dwPicCount = cmd.get("pic_count", pics.size()).asUInt64();
    }
    msg->dwChatType = cmd.get("chat_type", 0).asUInt64();
    msg->dwColor = cmd.get("color", 0).asUInt64();
    msg->dwContext = cmd.get("context", 0).asUInt64();
    uint32_t server_time = 0;
    rc = LibJingleEx::SendMsg(g_handle, &to, msg, &server_time, cmd.get("serial", 0).asUInt());
    r["server_time"] = server_time;
    delete msg;
  } else if (name == "chatstate") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    rc = LibJingleEx::SendCharState(g_handle, &to, cmd.get("state", 1).asUInt());
  } else if (name == "splash") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    auto* body = new TCustomBody;
    std::memset(body, 0, sizeof *body);
    body->nType = cmd.get("type", 1).asInt();
    body->nParam[1] = cmd.get("param1", 0).asInt();
    CopyText(body->szText, sizeof body->szText, cmd.get("buffer", "").asString());
    rc = LibJingleEx::SendCustomMsg(g_handle, &to, body);
    delete body;
  } else if (name == "status") {
    rc = LibJingleEx::SetStatus(g_handle, cmd.get("status", PRESENCE_ONLINE).asUInt(), 0, 0, 1);
  } else if (name == "accept") {
    TJidRecord jid;
    ToJid(cmd, "jid", &jid);
    rc = LibJingleEx::AcceptFriend(g_handle, &jid, cmd.get("accept", true).asBool() ? 1 : 0);
  } else if (name == "ping") {
    rc = LibJingleEx::SendPing(g_handle);
  } else if (name == "server_time") {
    uint32_t t = 0;
    rc = LibJingleEx::GetServerTime(g_handle, &t);
    r["time"] = t;
  } else if (name == "presence") {
    TJidRecord jid;
    ToJid(cmd, "jid", &jid);
    r["presence"] = LibJingleEx::GetFriendPresence(g_handle, &jid);
  } else if (name == "state") {
    r["state"] = LibJingleEx::GetJingleIfState();
  } else if (name == "advance") {
    ZurClockAdvance(cmd.get("ms", 0).asUInt64());
  } else if (name == "logout") {
    rc = LibJingleEx::Logout(g_handle);
  } else if (name == "quit") {
    *quit = true;
  } else {
    known = false;
  }
  r["ok"] = known;
  r["result"] = rc;
  if (!known) r["error"] = "unknown command";
  PrintLine(r);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--manual-clock") == 0) ZurClockSetManual(true);
  }
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
  }
  {
    std::lock_guard<std::mutex> lock(g_out_mutex);
    std::cout << "READY\n" << std::flush;
  }
  std::string line;
  bool quit = false;
  while (!quit && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    Json::Value cmd;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(line.data(), line.data() + line.size(), &cmd, &errors) || !cmd.isObject()) {
      Json::Value r;
      r["reply"] = "";
      r["ok"] = false;
      r["error"] = "not a JSON object";
      PrintLine(r);
      continue;
    }
    Handle(cmd, &quit);
  }
  // Out of a session: log out and wait (bounded) for the client to be idle;
  // a session that still stands then is torn down.
  if (LibJingleEx::GetJingleIfState() != STATE_IDLE) {
    LibJingleEx::Logout(g_handle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LibJingleEx::GetJingleIfState() != STATE_IDLE && std::chrono::steady_clock::now() < deadline) {
      std::unique_lock<std::mutex> lock(g_state_mutex);
      g_state_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (LibJingleEx::GetJingleIfState() != STATE_IDLE) LibJingleEx::SetJingleIfState(STATE_IDLE);
  }
  Json::Value done;
  done["event"] = "EXIT";
  done["state"] = LibJingleEx::GetJingleIfState();
  PrintLine(done);
  return 0;
}
