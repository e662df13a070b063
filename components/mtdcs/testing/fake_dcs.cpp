// The C++ side of the fake data-conference server (fake_dcs_server.py).

#include "mtdcstest/fake_dcs.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"
#include "zurtest/test_ca.h"

#ifndef MTDCS_TESTING_DIR
#error "MTDCS_TESTING_DIR (the folder of the fake data-conference server) is defined by the library target"
#endif

namespace mtdcstest {

namespace {

// Commands whose own wait is longer than the usual answer time get this much
// on top of it.
constexpr std::chrono::milliseconds kFakeDcsAnswerSlack{10000};

bool FakeDcsParseCount(const std::string& text, size_t* count) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *count = static_cast<size_t>(std::stoull(text));
  return true;
}

constexpr char kFakeDcsBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string FakeDcsBase64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kFakeDcsBase64Chars[(v >> 18) & 63];
    out += kFakeDcsBase64Chars[(v >> 12) & 63];
    out += kFakeDcsBase64Chars[(v >> 6) & 63];
    out += kFakeDcsBase64Chars[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kFakeDcsBase64Chars[(v >> 18) & 63];
    out += kFakeDcsBase64Chars[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kFakeDcsBase64Chars[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool FakeDcsUnbase64(const std::string& text, std::string* bytes) {
  bytes->clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const char* at = std::strchr(kFakeDcsBase64Chars, c);
    if (c == '\0' || at == nullptr) return false;
    acc = (acc << 6) | static_cast<uint32_t>(at - kFakeDcsBase64Chars);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes->push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return true;
}

}  // namespace

FakeDcs::FakeDcs() = default;

FakeDcs::~FakeDcs() { Stop(); }

bool FakeDcs::Start() { return Start(FakeDcsOptions{}); }

bool FakeDcs::Start(const FakeDcsOptions& options) {
  Stop();
  const zurtest::TestCa& ca = zurtest::TestCa::Get();
  if (!ca.ok()) return false;
  dir_ = zurtest::MakeTempDir("fakedcs");
  if (dir_.empty()) {
    ADD_FAILURE() << "fake data-conference server: no temporary directory";
    return false;
  }
  std::vector<std::string> argv = {zurtest::kPeerPython, std::string(MTDCS_TESTING_DIR) + "/fake_dcs_server.py",
                                   "--tls-cert", ca.cert_file(), "--tls-key", ca.key_file(),
                                   "--frames-file", dir_ + "/frames.jsonl",
                                   "--web-file", dir_ + "/web.jsonl", "--uploads-file", dir_ + "/uploads.jsonl"};
  if (options.webPlainHttp) argv.push_back("--web-plain-http");
  if (!options.user.empty()) {
    // The password goes through a file: command lines are logged.
    const std::string passwordFile = dir_ + "/password";
    {
      std::ofstream out(passwordFile, std::ios::binary | std::ios::trunc);
      out << options.password;
      if (!out) {
        ADD_FAILURE() << "fake data-conference server: cannot write " << passwordFile;
        return false;
      }
    }
    ::chmod(passwordFile.c_str(), 0600);
    argv.insert(argv.end(), {"--user", options.user, "--password-file", passwordFile});
  }
  peer_ = std::make_unique<zurtest::PeerProcess>();
  peer_->set_stdin_pipe(true);
  if (!peer_->Start(argv)) return false;
  port_ = peer_->Port("port");
  tlsPort_ = peer_->Port("tls_port");
  webPort_ = peer_->Port("web_port");
  webTls_ = !options.webPlainHttp;
  caFile_ = ca.ca_file();
  return port_ != 0 && tlsPort_ != 0 && webPort_ != 0;
}

void FakeDcs::Stop() {
  if (peer_) peer_->Stop();
  port_ = 0;
  tlsPort_ = 0;
  webPort_ = 0;
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

uint16_t FakeDcs::Port() const { return port_; }
uint16_t FakeDcs::TlsPort() const { return tlsPort_; }
std::string FakeDcs::CaFile() const { return caFile_; }
uint16_t FakeDcs::WebPort() const { return webPort_; }
std::string FakeDcs::WebBaseUrl() const {
  return std::string(webTls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(webPort_);
}

bool FakeDcs::PutWebFile(const std::string& path, const std::string& body) {
  if (path.empty() || path[0] != '/' || path.find_first_of(" \r\n") != std::string::npos) {
    ADD_FAILURE() << "fake data-conference server: no web path: '" << path << "'";
    return false;
  }
  return Command("webput " + path + " " + FakeDcsBase64(body));
}

bool FakeDcs::ScriptWeb(const std::string& path, const std::string& action, bool always) {
  if (path.empty() || path[0] != '/' || path.find_first_of(" \r\n") != std::string::npos ||
      action.find_first_of("\r\n") != std::string::npos) {
    ADD_FAILURE() << "fake data-conference server: no web path or action: '" << path << "'";
    return false;
  }
  return Command("webscript " + path + " " + action + (always ? " always" : ""));
}

std::vector<FakeDcsWebRequest> FakeDcs::ReadWebRequests(size_t count) const {
  std::vector<FakeDcsWebRequest> requests;
  for (const Json::Value& value : ReadJsonLines(dir_ + "/web.jsonl", count)) {
    FakeDcsWebRequest request;
    request.method = value["method"].asString();
    request.path = value["path"].asString();
    request.query = value["query"].asString();
    request.cookie = value["cookie"].asString();
    request.status = value["status"].asInt();
    requests.push_back(std::move(request));
  }
  return requests;
}

std::vector<FakeDcsWebRequest> FakeDcs::WebRequests() {
  size_t count = 0;
  if (!CountCommand("webrequests", &count, std::chrono::seconds(10))) return {};
  return ReadWebRequests(count);
}

std::vector<FakeDcsWebRequest> FakeDcs::WaitWebRequests(size_t count, std::chrono::milliseconds limit) {
  size_t got = 0;
  if (!CountCommand("waitwebrequests " + std::to_string(count) + " " + std::to_string(limit.count()), &got,
                    limit + kFakeDcsAnswerSlack)) {
    return {};
  }
  return ReadWebRequests(got);
}

std::vector<FakeDcsUpload> FakeDcs::Uploads() {
  size_t count = 0;
  if (!CountCommand("uploads", &count, std::chrono::seconds(10))) return {};
  std::vector<FakeDcsUpload> uploads;
  for (const Json::Value& value : ReadJsonLines(dir_ + "/uploads.jsonl", count)) {
    FakeDcsUpload upload;
    upload.path = value["path"].asString();
    upload.cookie = value["cookie"].asString();
    upload.size = value["size"].asString();
    upload.filename = value["filename"].asString();
    if (!FakeDcsUnbase64(value["bytes"].asString(), &upload.bytes)) {
      ADD_FAILURE() << "fake data-conference server: an upload's bytes are no Base64";
    }
    uploads.push_back(std::move(upload));
  }
  return uploads;
}

std::vector<Json::Value> FakeDcs::ReadJsonLines(const std::string& file, size_t count) const {
  std::vector<Json::Value> values;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  while (values.size() < count && std::getline(in, line)) {
    Json::Value value;
    std::string errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors) || !value.isObject()) {
      ADD_FAILURE() << "fake data-conference server: a line of " << file << " is no JSON object: " << errors;
      break;
    }
    values.push_back(std::move(value));
  }
  return values;
}

bool FakeDcs::Command(const std::string& line, std::vector<std::string>* lines, std::chrono::milliseconds within) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (!peer_) {
    ADD_FAILURE() << "fake data-conference server: cannot send the command " << line.substr(0, 80);
    return false;
  }
  return peer_->CommandChecked("fake data-conference server", line, lines, within);
}

bool FakeDcs::Script(const std::string& request, const std::string& overlayOrAction, bool always) {
  return Command("script " + request + " " + overlayOrAction + (always ? " always" : ""));
}

bool FakeDcs::Send(const std::string& conn, const std::string& json) { return Command("send " + conn + " " + json); }

bool FakeDcs::Notify(const std::string& conn, const std::string& msgtype, const std::string& overlay) {
  return Command("notify " + conn + " " + msgtype + (overlay.empty() ? "" : " " + overlay));
}

bool FakeDcs::Close(const std::string& conn) { return Command("close " + conn); }

bool FakeDcs::Refuse(bool on) { return Command(std::string("refuse ") + (on ? "on" : "off")); }

std::vector<DcsFrame> FakeDcs::ReadFrames(size_t count, const std::string& msgtype) const {
  std::vector<DcsFrame> frames;
  std::ifstream in(dir_ + "/frames.jsonl", std::ios::binary);
  std::string line;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  while (frames.size() < count && std::getline(in, line)) {
    Json::Value value;
    std::string errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors) || !value.isObject() ||
        !value["conn"].isString() || !value["text"].isString()) {
      ADD_FAILURE() << "fake data-conference server: a frames line is no frame: " << errors;
      break;
    }
    if (!msgtype.empty() && !(value["msgtype"].isString() && value["msgtype"].asString() == msgtype)) continue;
    frames.push_back(DcsFrame{value["conn"].asString(), value["text"].asString()});
  }
  return frames;
}

bool FakeDcs::CountCommand(const std::string& line, size_t* count, std::chrono::milliseconds within) {
  std::vector<std::string> lines;
  if (!Command(line, &lines, within)) return false;
  if (lines.size() != 1 || !FakeDcsParseCount(lines[0], count)) {
    ADD_FAILURE() << "fake data-conference server: no count in the answer to " << line.substr(0, 80);
    return false;
  }
  return true;
}

std::vector<DcsFrame> FakeDcs::Frames() {
  size_t count = 0;
  if (!CountCommand("frames", &count, std::chrono::seconds(10))) return {};
  return ReadFrames(count);
}

std::vector<DcsFrame> FakeDcs::WaitFrames(size_t count, std::chrono::milliseconds limit) {
  size_t got = 0;
  if (!CountCommand("waitframes " + std::to_string(count) + " " + std::to_string(limit.count()), &got,
                    limit + kFakeDcsAnswerSlack)) {
    return {};
  }
  return ReadFrames(got);
}

std::vector<DcsFrame> FakeDcs::FramesOf(const std::string& msgtype) {
  size_t count = 0;
  if (msgtype.empty() || msgtype.find(' ') != std::string::npos) {
    ADD_FAILURE() << "fake data-conference server: no msgtype to filter by: '" << msgtype << "'";
    return {};
  }
  if (!CountCommand("frames " + msgtype, &count, std::chrono::seconds(10))) return {};
  return ReadFrames(count, msgtype);
}

std::vector<DcsFrame> FakeDcs::WaitFramesOf(const std::string& msgtype, size_t count,
                                            std::chrono::milliseconds limit) {
  size_t got = 0;
  if (msgtype.empty() || msgtype.find(' ') != std::string::npos) {
    ADD_FAILURE() << "fake data-conference server: no msgtype to filter by: '" << msgtype << "'";
    return {};
  }
  if (!CountCommand("waitframes " + std::to_string(count) + " " + std::to_string(limit.count()) + " " + msgtype,
                    &got, limit + kFakeDcsAnswerSlack)) {
    return {};
  }
  return ReadFrames(got, msgtype);
}

size_t FakeDcs::OpenConnections() {
  std::vector<std::string> lines;
  size_t count = 0;
  if (!Command("conns", &lines) || lines.size() != 1 || !FakeDcsParseCount(lines[0], &count)) return 0;
  return count;
}

int FakeDcs::Pid() const { return peer_ ? static_cast<int>(peer_->pid()) : -1; }

std::string FakeDcs::Log() {
  if (!peer_) return std::string();
  // The fake's output reaches its log file through a pipe the test reads: a
  // command's answer comes after everything written before it, and a line
  // handed over is in the log already. A fake that has ended answers
  // nothing; its log is complete then.
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    if (peer_->pid() > 0) (void)peer_->Command("conns", nullptr, std::chrono::seconds(5));
  }
  return peer_->Log();
}

}  // namespace mtdcstest
