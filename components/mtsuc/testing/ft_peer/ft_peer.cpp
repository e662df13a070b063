// The second process of the file-transfer tests: a platform of its own that
// runs the sending side (FileSend) and a raw sender, listens on an ephemeral
// loopback port and takes commands on stdin:
//
//   send <node> <path> [tag]             FileSend offers the file to the node
//   partial <node> <path> <tag> <frames> the raw sender offers the file and
//                                         never sends frames from <frames> on
//   receive <dir>                        starts the receiving side (one
//                                         thread, resume on, files in <dir>)
//   pause <0|1>                          FileSend's pause before each frame
//   quit
//
// It prints "READY port=<port>" once it listens, "NODE <n>" for each
// accepted node, "OK"/"FAIL" after each command, the state-callback events as
// "PROGRESS|RESULT <size> <transferred> <node> <result> <path>" and
// "STOPPED <frames>" when the raw sender has sent its last frame.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "ft_raw_sender.h"
#include "filetransfer/filetransfer.h"
#include "mtabstractinstance/mtapps.h"
#include "zur/node.h"
#include "zur/zur.h"

namespace {

std::mutex g_out;

void Line(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_out);
  fprintf(stdout, "%s\n", text.c_str());
  fflush(stdout);
}

void OnState(uint16_t event, const TTransFileState* st, uint32_t len) {
  if (st == nullptr || len != sizeof(TTransFileState)) return;
  std::ostringstream o;
  o << (event == FT_SEND_RESULT_NTF ? "RESULT " : "PROGRESS ") << st->dwFileSize << ' ' << st->dwTransSize << ' '
    << st->dwPeerNode << ' ' << st->dwResult << ' ' << st->achFilePath;
  Line(o.str());
}

int OnAccept(uint32_t node, uint16_t* /*appId*/, uint32_t /*ip*/, uint16_t /*port*/) {
  ZurSetHBParam(node, 0, 0);  // the tests drive their own clock; no heartbeat between them
  Line("NODE " + std::to_string(node));
  return 1;
}

}  // namespace

int main() {
  TZurInitParam param;
  ZurInitParamDefault(&param);
  if (ZurInitEx(&param) != 0) {
    fprintf(stderr, "ft_peer: the platform did not start\n");
    return 1;
  }
  if (!FileSendAppInit(&OnState) || !fttest::StartRawSender()) {
    fprintf(stderr, "ft_peer: the applications did not start\n");
    return 1;
  }
  ZurNodeOpenApp(fttest::kRawSenderApp);
  const int sock = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, true, &OnAccept);
  sockaddr_in a{};
  socklen_t alen = sizeof(a);
  if (sock < 0 || getsockname(sock, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
    fprintf(stderr, "ft_peer: no listening node\n");
    return 1;
  }
  Line("READY port=" + std::to_string(ntohs(a.sin_port)));
  std::string line;
  bool stoppedReported = false;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "quit") break;
    if (cmd == "send") {
      uint32_t node = 0;
      std::string path, tag;
      in >> node >> path >> tag;
      Line(SendFileToDst(node, path, tag) ? "OK" : "FAIL");
    } else if (cmd == "partial") {
      uint32_t node = 0, frames = 0;
      std::string path, tag;
      in >> node >> path >> tag >> frames;
      if (tag == "-") tag.clear();
      fttest::TheRawSender().Reset();
      const bool ok = fttest::RawOfferFile(node, path, tag, frames);
      Line(ok ? "OK" : "FAIL");
      if (ok && fttest::TheRawSender().WaitFor([](fttest::RawSenderLog& s) { return s.stopped; }, 30000)) {
        Line("STOPPED " + std::to_string(frames));
        stoppedReported = true;
      }
    } else if (cmd == "pause") {
      int on = 1;
      in >> on;
      FileSendSetFramePause(on != 0);
      Line("OK");
    } else if (cmd == "receive") {
      std::string dir;
      in >> dir;
      TFileRcvParam p{};
      p.byThreadNum = 1;
      p.dwResume = 1;
      snprintf(p.achRcvDir, sizeof(p.achRcvDir), "%s", dir.c_str());
      const bool ok = !dir.empty() && FileRcvAppInit(1, &p);
      if (ok) {
        for (uint16_t id = kMtFileRcvMgrApp; id <= kMtFileRcvMgrApp + kMtFileRcvThreadAppCount; ++id) {
          ZurNodeOpenApp(id);
        }
      }
      Line(ok ? "OK" : "FAIL");
    } else {
      Line("FAIL");
    }
  }
  (void)stoppedReported;
  ZurDisconnectAllTcpNode();
  ZurQuit();
  return 0;
}
