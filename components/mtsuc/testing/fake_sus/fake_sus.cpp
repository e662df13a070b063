// fake_sus: the upgrade server of the tests, a program on our platform
// layer. It listens on a free loopback port, prints
//   READY port=<port>
// and runs the server application (276) whose daemon and instance 1 answer
// the terminal: registration, recommendation, download and module requests;
// the files go out through FileSend from the directory given.
//
//   fake_sus --dir <files> [--version-file <name>]
//
// Every request is printed as one line of tab-separated fields, e.g.
//   REQ<TAB>reg<TAB>dev=...<TAB>oem=...<TAB>e164=...<TAB>ver=...<TAB>ip=<u32><TAB>to=<hex>
//   REQ<TAB>recommend<TAB>to=<hex>
//   REQ<TAB>download<TAB>sn=<n><TAB>to=<hex>
//   REQ<TAB>module<TAB>sn=<n><TAB>name=<name><TAB>to=<hex>
//   FILE<TAB>result=<n><TAB>size=<n>          (the end of a file sent)
// Commands on stdin, each answered "OK" (or "ERR <why>"):
//   reg ack | reg nack <id> | reg silent     the next registrations' answer
//   ver ack | ver bare | ver long | ver nack <id>
//                                            the recommendation: every field,
//                                            no OEM mark, texts over their
//                                            widths, or a refusal
//   download ack | download nack <id> | download nofile
//   module ack | module nack <id> | module nofile | module stall <frames> | module badsn
//                                            the download answers (nofile:
//                                            accepted, but no file follows;
//                                            stall: the module offered by the
//                                            file-transfer tests' raw sender,
//                                            which sends its first frames
//                                            only; badsn: offered by the
//                                            fake's own sender, whose frames
//                                            carry serial numbers other than
//                                            the ones asked for)
//   send <name>                              offers a file nobody asked for
//   post-dispatch                            posts to "dispatch" (107) over the node
//   ack-again                                answers a registration nobody asked for
//   drop                                     disconnects the terminal's node
// Nothing the terminal sends is printed beyond the fields above (a proxy
// password never reaches this side).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "connectsus/sus_protocol.h"
#include "connectsus/sus_xml.h"
#include "filetransfer/filetransfer.h"
#include "ft_raw_sender.h"
#include "zur/app.h"
#include "zur/message.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace {

constexpr uint16_t kDispatchApp = 107;
constexpr uint16_t kFileSendApp = 433;
constexpr uint16_t kEvFakeDispatchProbe = 30001;  // what the fake posts to dispatch
// Local commands to the daemon, so that node work runs on its task.
constexpr uint16_t kEvCmdPostDispatch = 30100;
constexpr uint16_t kEvCmdDrop = 30101;
constexpr uint16_t kEvCmdSend = 30102;
constexpr uint16_t kEvCmdAckAgain = 30103;

struct Settings {
  std::mutex mu;
  std::string reg = "ack";
  uint32_t regId = 0;
  std::string ver = "ack";
  uint32_t verId = 0;
  std::string download = "ack";
  uint32_t downloadId = 0;
  std::string module = "ack";
  uint32_t moduleId = 0;
  std::string dir;
  std::string versionFile = "version.bin";
};
Settings g_set;
std::atomic<uint32_t> g_node{0};
std::mutex g_outMu;

void Out(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_outMu);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// Texts the terminal sent, printable on one line.
std::string Clean(const std::string& s) {
  std::string out;
  for (char c : s) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return out;
}

uint32_t FileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_size) : 0;
}

template <size_t N>
void Put(char (&dst)[N], const std::string& text) {
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

// The recommended version, every field a server fills.
TSusVerInfo Version() {
  TSusVerInfo v;
  std::memset(&v, 0, sizeof v);
  std::lock_guard<std::mutex> lock(g_set.mu);
  v.m_dwSn = 20260101;
  v.m_emVerLevel = 1;
  v.m_emReleaseAttribute = 3;
  v.m_dwFileSize = FileSize(g_set.dir + "/" + g_set.versionFile);
  Put(v.m_szFileName, g_set.versionFile);
  Put(v.m_szOemMark, "acme");
  Put(v.m_szDevType, "Model X1");
  Put(v.m_szSoftVer, "5.2.1.0");
  Put(v.m_szReleaseNotes, "Fixes and improvements");
  Put(v.m_szNiidList, "1001,1002");
  Put(v.m_szE164List, "860001,860002");
  return v;
}

// The version XML with texts over their widths (built by hand: the writer
// cuts them).
std::string LongVersionXml() {
  auto item = [](const char* name, const std::string& value) {
    return std::string("    <") + name + " value=\"" + value + "\" />\n";
  };
  std::string x = "<Root>\n";
  x += item(susxml::kSn, "77");
  x += item(susxml::kVerLevel, "2");
  x += item(susxml::kFileSize, "4096");
  x += item(susxml::kReleaseAttr, "65537");  // read as a 16-bit number: 1
  x += "    <m_tOemMark>\n    " + item(susxml::kOemMark, std::string(40, 'O')) + "    </m_tOemMark>\n";
  x += item(susxml::kDevType, std::string(100, 'D'));
  x += item(susxml::kSoftVer, std::string(100, 'S'));
  x += item(susxml::kReleaseNotes, std::string(3000, 'N'));
  x += item(susxml::kFileName, std::string(300, 'F'));
  x += "    <m_tGrayRange>\n    " + item(susxml::kNiidList, std::string(1500, 'I')) + "    " +
       item(susxml::kE164List, std::string(5000, 'E')) + "    </m_tGrayRange>\n";
  x += "</Root>\n";
  return x;
}

void OnSendState(uint16_t wEvent, const TTransFileState* ptState, uint32_t /*dwLen*/) {
  if (wEvent != FT_SEND_RESULT_NTF || ptState == nullptr) return;
  Out("FILE\tresult=" + std::to_string(ptState->dwResult) + "\tsize=" + std::to_string(ptState->dwFileSize));
}

// A sender whose frames never carry the serial number asked for.
constexpr uint16_t kWrongSnApp = 4003;
constexpr uint32_t kWrongSnIid = ZurMakeIID(kWrongSnApp, 1);
struct WrongSnState {
  std::mutex mu;
  std::string name;
  uint32_t size = 0;
  uint32_t rcvIid = 0;
};
WrongSnState g_wrongSn;

class WrongSnInst : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    const uint8_t* body = msg->length > 52 ? msg->content + 52 : nullptr;
    const uint32_t bodyLen = msg->length > 52 ? msg->length - 52u : 0u;
    std::lock_guard<std::mutex> lock(g_wrongSn.mu);
    if (msg->event == FT_SEND_FILE_ACK) g_wrongSn.rcvIid = msg->srcid;
    if (msg->event == FT_TRANS_RESULT_NTF) {
      uint32_t result = 0;
      if (bodyLen >= 4) std::memcpy(&result, body, 4);
      Out("RESULT\twrong-sn\tresult=" + std::to_string(result));
      return;
    }
    if (msg->event != FT_REQ_FRAME_CMD || bodyLen < 136) return;
    const uint32_t sn = (uint32_t{body[132]} << 24) | (uint32_t{body[133]} << 16) | (uint32_t{body[134]} << 8) | body[135];
    const std::vector<uint8_t> data(10240, 0x5A);
    for (uint32_t i = 0; i < 10; ++i) {
      const std::vector<uint8_t> m = fttest::FrameBytes(g_wrongSn.name, false, sn + 100 + i, data.data(), 10240);
      (void)post(g_wrongSn.rcvIid, FT_FRAME_CMD, m.data(), static_cast<uint16_t>(m.size()), msg->srcnode);
    }
    Out("FRAMES\twrong-sn\tasked=" + std::to_string(sn));
  }
};
using WrongSnApp = zTemplate<WrongSnInst, 1>;

void OfferWithWrongSerials(uint32_t node, const std::string& name) {
  uint32_t size = 0;
  {
    std::lock_guard<std::mutex> lock(g_set.mu);
    size = FileSize(g_set.dir + "/" + name);
  }
  {
    std::lock_guard<std::mutex> lock(g_wrongSn.mu);
    g_wrongSn.name = name;
    g_wrongSn.size = size;
  }
  const std::vector<uint8_t> offer = fttest::OfferBytes(size, name, "");
  if (ZurPost(fttest::kRcvMgrDaemon, FT_SEND_FILE_REQ, offer.data(), static_cast<uint16_t>(offer.size()), node,
              kWrongSnIid, 0, 2000) != 0) {
    Out("FILE\tsend-failed\tname=" + Clean(name));
  }
}

class FakeSusInst : public CInstance {
 public:
  void DaemonInstanceEntry(CMessage* msg, CApp* /*app*/) override { Handle(msg); }
  void InstanceEntry(CMessage* msg) override { Handle(msg); }

 private:
  // Answers come from instance 1, as a server's session instance.
  int Answer(const CMessage* msg, uint16_t event, const std::string& body) {
    return ZurPost(msg->srcid, event, body.empty() ? nullptr : body.data(), static_cast<uint16_t>(body.size()),
                   msg->srcnode, ZurMakeIID(kSusServerApp, 1), 0, 2000);
  }

  void SendFile(uint32_t node, const std::string& name) {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(g_set.mu);
      path = g_set.dir + "/" + name;
    }
    if (!SendFileToDst(node, path, "")) Out("FILE\tsend-failed\tname=" + Clean(name));
  }

  void Handle(CMessage* msg) {
    if (msg == nullptr) return;
    const std::string to = "to=" + Hex(msg->dstid);
    switch (msg->event) {
      case DEV_SUS_REG_REQ: {
        TSusRegFields f;
        const bool ok = SusReadRegXml(msg->content, msg->length, &f);
        Out(std::string("REQ\treg\t") + (ok ? "" : "unreadable\t") + "dev=" + Clean(f.devType) + "\toem=" +
            Clean(f.oemMark) + "\te164=" + Clean(f.e164) + "\tver=" + Clean(f.curSoftVer) +
            "\tip=" + std::to_string(f.devIp) + "\t" + to);
        std::string mode;
        uint32_t id = 0;
        {
          std::lock_guard<std::mutex> lock(g_set.mu);
          mode = g_set.reg;
          id = g_set.regId;
        }
        if (mode == "ack") (void)Answer(msg, SUS_DEV_REG_ACK, "");
        if (mode == "nack") (void)Answer(msg, SUS_DEV_REG_NACK, SusNackXml(id));
        break;
      }
      case DEV_SUS_QUERY_RECOMMEND_VER_REQ: {
        Out("REQ\trecommend\t" + to);
        std::string mode;
        uint32_t id = 0;
        {
          std::lock_guard<std::mutex> lock(g_set.mu);
          mode = g_set.ver;
          id = g_set.verId;
        }
        if (mode == "nack") {
          (void)Answer(msg, SUS_DEV_QUERY_RECOMMEND_VER_NACK, SusNackXml(id));
        } else if (mode == "long") {
          (void)Answer(msg, SUS_DEV_QUERY_RECOMMEND_VER_ACK, LongVersionXml());
        } else {
          std::string xml = SusVerXml(Version());
          if (mode == "bare") {
            const size_t from = xml.find("    <m_tOemMark>");
            const size_t end = xml.find("</m_tOemMark>\n");
            if (from != std::string::npos && end != std::string::npos) xml.erase(from, end + 14 - from);
          }
          (void)Answer(msg, SUS_DEV_QUERY_RECOMMEND_VER_ACK, xml);
        }
        break;
      }
      case DEV_SUS_START_DOWNLOAD_REQ: {
        uint32_t sn = 0;
        if (msg->length == 4) std::memcpy(&sn, msg->content, 4);
        Out("REQ\tdownload\tsn=" + std::to_string(sn) + "\t" + to);
        std::string mode, file;
        uint32_t id = 0;
        {
          std::lock_guard<std::mutex> lock(g_set.mu);
          mode = g_set.download;
          id = g_set.downloadId;
          file = g_set.versionFile;
        }
        if (mode == "nack") {
          (void)Answer(msg, SUS_DEV_START_DOWNLOAD_NACK, SusNackXml(id));
        } else {
          (void)Answer(msg, SUS_DEV_START_DOWNLOAD_ACK, "");
          if (mode == "ack") SendFile(msg->srcnode, file);
        }
        break;
      }
      case DEV_SUS_START_MODULE_REQ: {
        uint32_t sn = 0;
        std::string name;
        (void)SusReadModuleXml(msg->content, msg->length, &sn, &name);
        Out("REQ\tmodule\tsn=" + std::to_string(sn) + "\tname=" + Clean(name) + "\t" + to);
        std::string mode;
        uint32_t id = 0;
        {
          std::lock_guard<std::mutex> lock(g_set.mu);
          mode = g_set.module;
          id = g_set.moduleId;
        }
        const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
        if (mode == "nack" || !plain) {
          (void)Answer(msg, SUS_DEV_START_MODULE_NACK, SusNackXml(mode == "nack" ? id : 22005));
        } else {
          (void)Answer(msg, SUS_DEV_START_MODULE_ACK, "");
          if (mode == "ack") SendFile(msg->srcnode, name);
          if (mode == "stall") {
            std::string path;
            {
              std::lock_guard<std::mutex> lock(g_set.mu);
              path = g_set.dir + "/" + name;
            }
            if (!fttest::RawOfferFile(msg->srcnode, path, "", id)) Out("FILE\tsend-failed\tname=" + Clean(name));
          }
          if (mode == "badsn") OfferWithWrongSerials(msg->srcnode, name);
        }
        break;
      }
      case kEvCmdPostDispatch: {
        const uint32_t node = g_node.load();
        const char probe[] = "probe";
        const int rc = ZurPost(ZurMakeIID(kDispatchApp, CINSTANCE_DAEMON), kEvFakeDispatchProbe, probe,
                               sizeof probe, node, ZurMakeIID(kSusServerApp, 1), 0, 2000);
        Out(std::string("POSTED\tdispatch\tnode=") + std::to_string(node) + "\trc=" + std::to_string(rc));
        break;
      }
      case kEvCmdDrop: {
        const uint32_t node = g_node.exchange(0);
        if (node != 0) ZurDisconnectTcpNode(node);
        Out("DROPPED\tnode=" + std::to_string(node));
        break;
      }
      case kEvCmdAckAgain: {
        const int rc = ZurPost(kConnectSusDaemonIid, SUS_DEV_REG_ACK, nullptr, 0, g_node.load(),
                               ZurMakeIID(kSusServerApp, 1), 0, 2000);
        Out("POSTED\tack-again\trc=" + std::to_string(rc));
        break;
      }
      case kEvCmdSend:
        SendFile(g_node.load(), std::string(reinterpret_cast<const char*>(msg->content), msg->length));
        break;
      default: break;
    }
  }
};

using FakeSusApp = zTemplate<FakeSusInst, 1>;

int OnAccept(uint32_t dwNode, uint16_t* /*pwAppId*/, uint32_t /*dwPeerIp*/, uint16_t /*wPeerPort*/) {
  g_node.store(dwNode);
  return 1;
}

bool ParseAnswer(std::istringstream& in, std::string* mode, uint32_t* id, std::initializer_list<const char*> modes) {
  std::string m;
  in >> m;
  bool known = false;
  for (const char* k : modes) known = known || m == k;
  if (!known) return false;
  uint32_t v = 0;
  if ((m == "nack" || m == "stall") && !(in >> v)) return false;
  std::lock_guard<std::mutex> lock(g_set.mu);
  *mode = m;
  *id = v;
  return true;
}

bool ToDaemon(uint16_t event, const std::string& body = {}) {
  return ZurPost(kSusServerDaemonIid, event, body.empty() ? nullptr : body.data(), static_cast<uint16_t>(body.size()),
                 0, 0, 0, 2000) == 0;
}

std::string Command(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  bool ok = false;
  if (word == "reg") {
    ok = ParseAnswer(in, &g_set.reg, &g_set.regId, {"ack", "nack", "silent"});
  } else if (word == "ver") {
    ok = ParseAnswer(in, &g_set.ver, &g_set.verId, {"ack", "bare", "long", "nack"});
  } else if (word == "download") {
    ok = ParseAnswer(in, &g_set.download, &g_set.downloadId, {"ack", "nack", "nofile"});
  } else if (word == "module") {
    ok = ParseAnswer(in, &g_set.module, &g_set.moduleId, {"ack", "nack", "nofile", "stall", "badsn"});
  } else if (word == "send") {
    std::string name;
    ok = static_cast<bool>(in >> name) && ToDaemon(kEvCmdSend, name);
  } else if (word == "post-dispatch") {
    ok = ToDaemon(kEvCmdPostDispatch);
  } else if (word == "ack-again") {
    ok = ToDaemon(kEvCmdAckAgain);
  } else if (word == "drop") {
    ok = ToDaemon(kEvCmdDrop);
  } else {
    return "ERR unknown command";
  }
  return ok ? "OK" : "ERR bad arguments";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--dir") g_set.dir = argv[i + 1];
    else if (opt == "--version-file") g_set.versionFile = argv[i + 1];
    else {
      std::fprintf(stderr, "fake_sus: unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  TZurInitParam param;
  ZurInitParamDefault(&param);
  param.pchModuleName = "fake_sus";
  if (ZurInitEx(&param) != ZUR_INIT_OK) {
    std::fprintf(stderr, "fake_sus: platform start failed\n");
    return 1;
  }
  ZurNodeOpenApp(kSusServerApp);
  ZurNodeOpenApp(kFileSendApp);
  ZurNodeOpenApp(fttest::kRawSenderApp);
  ZurNodeOpenApp(kWrongSnApp);
  static FakeSusApp* app = new FakeSusApp;
  if (app->CreateApp("FakeSus", kSusServerApp, 90, 200, 819200) != 0 || !FileSendAppInit(&OnSendState) ||
      !fttest::StartRawSender() || (new WrongSnApp)->CreateApp("FakeSusWrongSn", kWrongSnApp, 90, 200, 819200) != 0) {
    std::fprintf(stderr, "fake_sus: applications not started\n");
    return 1;
  }
  const int sock = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, &OnAccept);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (sock < 0 || ::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::fprintf(stderr, "fake_sus: cannot listen\n");
    return 1;
  }
  Out("READY port=" + std::to_string(ntohs(a.sin_port)));
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    Out(Command(line));
  }
  return 0;
}
