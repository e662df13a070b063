// The C++ side of the fake network-management server (fake_nms.py): start,
// control lines, and the frames and uploads it received.
#include "nmstest/fake_nms.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>

#include "jsonread/json_read.h"
#include "mtutils/mtcrypto.h"
#include "zurtest/peer_process.h"

#ifndef NMS_TESTING_DIR
#error "NMS_TESTING_DIR (the folder of the fake NMS) is defined by the nmstesting target"
#endif

namespace nmstest {

namespace {

// Waits of the fake's own get this much on top for the answer to arrive.
constexpr std::chrono::milliseconds kFakeNmsAnswerSlack{5000};

std::string FakeNmsHex(const std::string& bytes) {
  std::string hex(bytes.size() * 2, '\0');
  hex.resize(mtBytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                          hex.data()));
  return hex;
}

// A TEXT argument of a control line: any bytes, line ends included.
std::string FakeNmsTextArg(const std::string& text) { return "hex:" + FakeNmsHex(text); }

bool FakeNmsParse(const std::string& text, Json::Value* out) { return JsonReadText(text, *out); }

std::string FakeNmsBase64Decode(const std::string& in) {
  std::string out(in.size(), '\0');  // never more bytes than characters
  out.resize(mtBase64Decode(in.data(), static_cast<uint32_t>(in.size()), reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

NmsFrame FakeNmsFrameOf(const Json::Value& record) {
  NmsFrame f;
  f.conn = record["conn"].asInt();
  f.len = record["len"].asUInt();
  f.text = record["text"].asString();
  f.eventid = record["eventid"].isString() ? record["eventid"].asString() : "";
  if (!FakeNmsParse(f.text, &f.json)) f.json = Json::Value();
  return f;
}

NmsUpload FakeNmsUploadOf(const Json::Value& record) {
  NmsUpload u;
  u.method = record["method"].asString();
  u.path = record["path"].asString();
  u.query = record["query"].asString();
  u.contentType = record["content_type"].asString();
  for (const Json::Value& pair : record["fields"]) u.fields.emplace_back(pair[0].asString(), pair[1].asString());
  u.fileField = record["file_field"].isString() ? record["file_field"].asString() : "";
  u.fileName = record["filename"].isString() ? record["filename"].asString() : "";
  u.file = FakeNmsBase64Decode(record["file"].asString());
  u.verdict = record["verdict"].asString();
  return u;
}

// The records of a command's output lines.
std::vector<Json::Value> FakeNmsRecords(const std::vector<std::string>& lines) {
  std::vector<Json::Value> out;
  for (const std::string& line : lines) {
    Json::Value v;
    if (FakeNmsParse(line, &v)) {
      out.push_back(std::move(v));
    } else {
      ADD_FAILURE() << "fake NMS: an output line is no JSON: " << line.substr(0, 200);
    }
  }
  return out;
}

}  // namespace

std::string NmsUpload::Field(const std::string& name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::string();
}

FakeNms::FakeNms() = default;
FakeNms::~FakeNms() { Stop(); }

std::string FakeNms::ScriptPath() { return NMS_TESTING_DIR "/fake_nms.py"; }

bool FakeNms::Start(const std::string& host, uint16_t tcpPort) { return Launch(host, tcpPort, false); }

bool FakeNms::StartRefusing(const std::string& host) { return Launch(host, 0, true); }

bool FakeNms::Listen() { return Command("listen"); }

bool FakeNms::Launch(const std::string& host, uint16_t tcpPort, bool refuse) {
  Stop();
  peer_ = std::make_unique<zurtest::PeerProcess>();
  peer_->set_stdin_pipe(true);
  std::vector<std::string> argv = {zurtest::kPeerPython, ScriptPath(), "--host", host, "--port",
                                   std::to_string(tcpPort)};
  if (refuse) argv.push_back("--refuse");
  if (!peer_->Start(argv)) return false;
  tcpPort_ = peer_->Port("port");
  httpPort_ = peer_->Port("http_port");
  return tcpPort_ != 0 && httpPort_ != 0;
}

void FakeNms::Stop() {
  if (peer_) peer_->Stop();
  tcpPort_ = 0;
  httpPort_ = 0;
  nextFrame_.clear();
  nextUpload_ = 0;
}

std::string FakeNms::Log() const { return peer_ ? peer_->Log() : std::string(); }

bool FakeNms::Command(const std::string& line, std::vector<std::string>* lines, std::chrono::milliseconds within,
                      bool quietErr) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (!peer_) {
    ADD_FAILURE() << "fake NMS: cannot send the command " << line.substr(0, 80);
    return false;
  }
  return peer_->CommandChecked("fake NMS", line, lines, within, !quietErr);
}

bool FakeNms::SetRegAnswer(NmsRegAnswer answer, uint32_t reasoncode) {
  switch (answer) {
    case NmsRegAnswer::kAck:
      return Command("reg ack");
    case NmsRegAnswer::kNack:
      return Command("reg nack " + std::to_string(reasoncode));
    case NmsRegAnswer::kSilent:
      return Command("reg silent");
  }
  return false;
}

bool FakeNms::SetHeartbeatAnswer(bool ack) { return Command(ack ? "heartbeat ack" : "heartbeat silent"); }

bool FakeNms::SetUploadAnswer(const NmsUploadAnswer& answer) {
  if (answer.text.find('\n') != std::string::npos) {
    ADD_FAILURE() << "fake NMS: an upload answer text holds a line end";
    return false;
  }
  switch (answer.kind) {
    case NmsUploadAnswer::kOk:
      return Command("upload ok");
    case NmsUploadAnswer::kErrno:
      return Command("upload errno " + std::to_string(answer.code) + (answer.text.empty() ? "" : " " + answer.text));
    case NmsUploadAnswer::kBody:
      return Command("upload body " + answer.text);
    case NmsUploadAnswer::kStatus:
      return Command("upload status " + std::to_string(answer.code) +
                     (answer.text.empty() ? "" : " " + answer.text));
  }
  return false;
}

bool FakeNms::Send(const std::string& text) { return Command("send " + FakeNmsTextArg(text)); }

bool FakeNms::SendRequest(const std::string& eventid, const std::string& overlay) {
  Json::Value parsed;
  if (!FakeNmsParse(overlay, &parsed) || !parsed.isObject()) {
    ADD_FAILURE() << "fake NMS: the overlay is no JSON object: " << overlay.substr(0, 200);
    return false;
  }
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  return Command("request " + eventid + " " + Json::writeString(compact, parsed));
}

bool FakeNms::SendRaw(const std::string& bytes) {
  if (bytes.empty()) return true;
  return Command("raw " + FakeNmsHex(bytes));
}

int FakeNms::PiecesLeft(const std::vector<std::string>& lines) {
  const std::vector<Json::Value> records = FakeNmsRecords(lines);
  if (records.size() != 1 || !records[0]["left"].isInt()) return -1;
  return records[0]["left"].asInt();
}

int FakeNms::SendSplit(const std::string& text, int pieces) {
  std::vector<std::string> lines;
  if (!Command("split " + std::to_string(pieces) + " " + FakeNmsTextArg(text), &lines)) return -1;
  return PiecesLeft(lines);
}

int FakeNms::SendNextPiece() {
  std::vector<std::string> lines;
  if (!Command("piece", &lines)) return -1;
  return PiecesLeft(lines);
}

int FakeNms::SendRestPieces() {
  std::vector<std::string> lines;
  if (!Command("pieces", &lines)) return -1;
  return PiecesLeft(lines);
}

bool FakeNms::Fault(NmsFault fault, const std::string& arg) {
  switch (fault) {
    case NmsFault::kTwoFrames:
      return Command("fault two" + (arg.empty() ? "" : " " + arg));
    case NmsFault::kZeroLength:
      return Command("fault zero");
    case NmsFault::kOversized:
      return Command("fault oversize" + (arg.empty() ? "" : " " + arg));
    case NmsFault::kNonJson:
      return Command("fault nonjson" + (arg.empty() ? "" : " " + FakeNmsTextArg(arg)));
    case NmsFault::kNumericEventId:
      return Command("fault numeric");
    case NmsFault::kClose:
      return Command("fault close");
    case NmsFault::kReset:
      return Command("fault reset");
  }
  return false;
}

bool FakeNms::Close() { return Command("close"); }

std::optional<NmsFrame> FakeNms::WaitFrame(const std::string& eventid, std::chrono::milliseconds within) {
  const size_t k = nextFrame_[eventid];
  std::vector<std::string> lines;
  if (!Command("waitframe " + eventid + " " + std::to_string(k) + " " + std::to_string(within.count()), &lines,
               within + kFakeNmsAnswerSlack, true)) {
    return std::nullopt;
  }
  const std::vector<Json::Value> records = FakeNmsRecords(lines);
  if (records.size() != 1) return std::nullopt;
  nextFrame_[eventid] = k + 1;
  return FakeNmsFrameOf(records[0]);
}

std::vector<NmsFrame> FakeNms::Frames() {
  std::vector<std::string> lines;
  std::vector<NmsFrame> out;
  if (!Command("frames", &lines)) return out;
  for (const Json::Value& r : FakeNmsRecords(lines)) out.push_back(FakeNmsFrameOf(r));
  return out;
}

std::optional<NmsUpload> FakeNms::WaitUpload(std::chrono::milliseconds within) {
  std::vector<std::string> lines;
  if (!Command("waitupload " + std::to_string(nextUpload_) + " " + std::to_string(within.count()), &lines,
               within + kFakeNmsAnswerSlack, true)) {
    return std::nullopt;
  }
  const std::vector<Json::Value> records = FakeNmsRecords(lines);
  if (records.size() != 1) return std::nullopt;
  ++nextUpload_;
  return FakeNmsUploadOf(records[0]);
}

std::vector<NmsUpload> FakeNms::Uploads() {
  std::vector<std::string> lines;
  std::vector<NmsUpload> out;
  if (!Command("uploads", &lines)) return out;
  for (const Json::Value& r : FakeNmsRecords(lines)) out.push_back(FakeNmsUploadOf(r));
  return out;
}

std::optional<FakeNms::ConnCounts> FakeNms::Counts(const std::string& line, std::chrono::milliseconds within) {
  std::vector<std::string> lines;
  if (!Command(line, &lines, within)) return std::nullopt;
  const std::vector<Json::Value> records = FakeNmsRecords(lines);
  if (records.size() != 1) return std::nullopt;
  ConnCounts counts;
  counts.open = records[0]["open"].asUInt();
  counts.total = records[0]["total"].asUInt();
  counts.ended = records[0]["ended"].asUInt();
  return counts;
}

size_t FakeNms::Connections() {
  const std::optional<ConnCounts> counts = Counts("conns", kFakeNmsWait);
  return counts ? counts->total : 0;
}

size_t FakeNms::OpenConnections() {
  const std::optional<ConnCounts> counts = Counts("conns", kFakeNmsWait);
  return counts ? counts->open : 0;
}

size_t FakeNms::EndedByPeer() {
  const std::optional<ConnCounts> counts = Counts("conns", kFakeNmsWait);
  return counts ? counts->ended : 0;
}

bool FakeNms::WaitConnections(size_t count, std::chrono::milliseconds within) {
  const std::optional<ConnCounts> counts =
      Counts("waitconns " + std::to_string(count) + " " + std::to_string(within.count()), within + kFakeNmsAnswerSlack);
  return counts && counts->total >= count;
}

bool FakeNms::WaitEndedByPeer(size_t count, std::chrono::milliseconds within) {
  const std::optional<ConnCounts> counts =
      Counts("waitended " + std::to_string(count) + " " + std::to_string(within.count()), within + kFakeNmsAnswerSlack);
  return counts && counts->ended >= count;
}

std::string FakeNms::Frame(const std::string& text) {
  const auto n = static_cast<uint32_t>(text.size());
  std::string out;
  out += static_cast<char>((n >> 24) & 0xFF);
  out += static_cast<char>((n >> 16) & 0xFF);
  out += static_cast<char>((n >> 8) & 0xFF);
  out += static_cast<char>(n & 0xFF);
  return out + text;
}

}  // namespace nmstest
