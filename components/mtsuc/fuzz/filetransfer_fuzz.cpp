// What a peer sends to the file transfer, as bytes: a run of messages (a
// kind byte, a 16-bit length, the content) handed to a receive thread and to
// a sending instance. The receive thread stores into a temporary folder with
// resume on; the sending instance sends a small file; every answer goes to a
// sink application that drops it.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "filetransfer/filercv.h"
#include "filetransfer/filesend.h"
#include "filetransfer/ft_print.h"
#include "filetransfer/ft_wire.h"
#include "mtlogtest/fuzz_platform.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: "FileSend" (the smaller of
// it and "FileRcvThreadApp").
MT_FUZZ_TASK_STACK(MtAppRow(kMtFileSendApp).stackSize);

namespace {

class SinkInst : public CInstance {
 public:
  void InstanceEntry(CMessage* /*msg*/) override {}
  void DaemonInstanceEntry(CMessage* /*msg*/, CApp* /*app*/) override {}
};
using SinkApp = zTemplate<SinkInst, 1>;

constexpr uint32_t kSinkIid = ZurMakeIID(kMtFileRcvMgrApp, 1);
std::string g_dir;
std::string g_src;
CFileRcvInst* g_rcv = nullptr;
CFileSendInst* g_send = nullptr;

void Deliver(CInstance* ins, uint16_t event, const std::vector<uint8_t>& content, uint32_t srcid) {
  CMessage m{};
  m.srcnode = 0;
  m.srcid = srcid;
  m.event = event;
  m.length = static_cast<uint16_t>(content.size());
  std::vector<uint8_t> copy = content;  // the handler may not keep it
  m.content = copy.empty() ? nullptr : copy.data();
  if (ins == g_rcv) {
    g_rcv->Handle(&m);
  } else {
    g_send->InstanceEntry(&m);
  }
}

std::vector<uint8_t> Headed(const uint8_t* p, size_t n) {
  std::vector<uint8_t> m(kFtHeadSize + n);
  ft::PutHead(m.data(), static_cast<uint32_t>(n));
  if (n > 0) memcpy(m.data() + kFtHeadSize, p, n);
  return m;
}

// The sending instance in the middle of a transfer: asked to send, accepted.
void SenderToSending() {
  Deliver(g_send, ZUR_POWERON, {}, 0);
  std::vector<uint8_t> cmd(kFtMessageMax);
  cmd.resize(ft::BuildSendCmd(cmd.data(), 0, g_src, "tag"));
  Deliver(g_send, FT_SEND_FILE_REQ, cmd, 0);
  Deliver(g_send, FT_SEND_FILE_ACK, Headed(nullptr, 0), kSinkIid);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtlogtest::FuzzPlatformUpQuietly();
  char tmpl[] = "/tmp/ft_fuzz_XXXXXX";
  g_dir = mkdtemp(tmpl);
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  });
  // The receiving side's parameters (folder, resume) stay after it quits;
  // its manager's id then goes to the sink.
  TFileRcvParam p{};
  p.byThreadNum = 1;
  p.dwResume = 1;
  snprintf(p.achRcvDir, sizeof(p.achRcvDir), "%s/rcv", g_dir.c_str());
  std::filesystem::create_directory(p.achRcvDir);
  if (!FileRcvAppInit(1, &p)) abort();
  while (!CAppRef(kMtFileRcvThreadApp)) usleep(1000);
  FileRcvAppQuit();
  ZurAppWaitEnded(kMtFileRcvThreadApp, nullptr, 5000);
  ZurAppWaitEnded(kMtFileRcvMgrApp, nullptr, 5000);
  static SinkApp* sink = new SinkApp;
  if (sink->CreateApp("FtFuzzSink", kMtFileRcvMgrApp, 90, 1000, 0) != 0) abort();
  g_src = g_dir + "/src.bin";
  FILE* f = fopen(g_src.c_str(), "wb");
  for (int i = 0; i < 25000; ++i) fputc(i * 7, f);
  fclose(f);
  FileSendSetFramePause(false);
  ft::g_rcvPrintLevel = 2;
  ft::g_sendPrintLevel = 2;
  g_rcv = new CFileRcvInst;
  g_send = new CFileSendInst;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Deliver(g_rcv, ZUR_POWERON, {}, 0);
  SenderToSending();
  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t kind = data[pos];
    size_t len = (static_cast<size_t>(data[pos + 1]) << 8) | data[pos + 2];
    pos += 3;
    if (len > size - pos) len = size - pos;
    const uint8_t* p = data + pos;
    pos += len;
    const std::vector<uint8_t> raw(p, p + len);
    switch (kind % 14) {
      case 0: {  // a request as the manager forwards it: sender node 0, the sink as sender
        std::vector<uint8_t> body(8 + len);
        const uint32_t node = 0, iid = kSinkIid;
        memcpy(body.data(), &node, 4);
        memcpy(body.data() + 4, &iid, 4);
        if (len > 0) memcpy(body.data() + 8, p, len);
        Deliver(g_rcv, FT_SEND_FILE_REQ, Headed(body.data(), body.size()), 0);
        break;
      }
      case 1: Deliver(g_rcv, FT_FRAME_CMD, Headed(p, len), kSinkIid); break;
      case 2: Deliver(g_rcv, FT_UPLOAD_FILE_ACK, raw, 0); break;
      case 3: Deliver(g_rcv, FT_UPLOAD_FILE_NACK, raw, 0); break;
      case 4: Deliver(g_rcv, FT_RCV_WAIT_TIMER, {}, 0); break;
      case 5: Deliver(g_rcv, ZUR_DISCONNECT, raw, 0); break;
      case 6: Deliver(g_rcv, FT_FRAME_CMD, raw, kSinkIid); break;
      case 7: Deliver(g_send, FT_SEND_FILE_ACK, Headed(p, len), kSinkIid); break;
      case 8: Deliver(g_send, FT_SEND_FILE_NACK, Headed(p, len), kSinkIid); break;
      case 9: Deliver(g_send, FT_REQ_FRAME_CMD, Headed(p, len), kSinkIid); break;
      case 10: Deliver(g_send, FT_TRANS_RESULT_NTF, Headed(p, len), kSinkIid); break;
      case 11: Deliver(g_send, FT_SEND_WAIT_TIMER, {}, 0); break;
      case 12: Deliver(g_send, ZUR_DISCONNECT, raw, 0); break;
      default: Deliver(g_send, FT_REQ_FRAME_CMD, raw, kSinkIid); break;
    }
  }
  // Parsers on their own, on the whole input.
  ft::SendFileReq req;
  (void)ft::ParseSendFileReq(data, static_cast<uint32_t>(size), &req);
  ft::Frame frame;
  (void)ft::ParseFrame(data, static_cast<uint32_t>(size), &frame);
  ft::ReqFrame rf;
  (void)ft::ParseReqFrame(data, static_cast<uint32_t>(size), &rf);
  std::string path;
  (void)ft::ParseUploadAck(data, static_cast<uint32_t>(size), &path);
  // Nothing of one input stays for the next.
  Deliver(g_rcv, ZUR_POWERON, {}, 0);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(g_dir + "/rcv", ec)) std::filesystem::remove_all(e, ec);
  return 0;
}
