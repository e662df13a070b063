// Two sample components on the component bases (see sample_components.h).

#include <gtest/gtest.h>
#include <pthread.h>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "sample_components.h"
#include "structbase.pb.h"
#include "mtpbtest/records.h"

namespace sample {

void Log::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> Log::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

Log& ServerLog() {
  static Log log;
  return log;
}

Log& ClientLog() {
  static Log log;
  return log;
}

namespace {

constexpr uint32_t kKeepAliveTimer = 1;

std::mutex g_threadMu;
std::string g_lastStartThread;

void NoteStartThread() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  std::lock_guard<std::mutex> lock(g_threadMu);
  g_lastStartThread = name;
}

uint32_t U32Of(const CMtMsg* msg) {
  const auto* v = msg->GetBody<mt::TU32>(0);
  return v ? v->value() : 0;
}

using mtpbtest::U32;

// The sample applications are not applications of the stack: their rows
// are their own.
constexpr TMtAppRow kServerAppRow = {"samplesrv", kServerApp, 80, 500, 819200};
constexpr TMtAppRow kClientAppRow = {"samplecli", kClientApp, 80, 500, 819200};
constexpr TMtAppRow kMuteAppRow = {"mute", kMuteApp, 80, 500, 819200};

// The server reports its start and a keep-alive every second; the client
// reports nothing; the mute one's start result is sent by its handler.
constexpr TMtComponentRow kServerRow = {
    kServerApp, "MDL_SAMPLE", {"sample", kServerKeepAliveTime, "sample-1.0", kServerKeepAliveEvery, false,
                               kKeepAliveTimer}, &kServerAppRow};
constexpr TMtComponentRow kClientRow = {kClientApp, "MDL_SAMPLE", {}, &kClientAppRow};
constexpr TMtComponentRow kMuteRow = {kMuteApp, "MDL_SAMPLE", {}, &kMuteAppRow};
constexpr TMtComponentRow kMuteReport = {kMuteApp, "MDL_SAMPLE", {"mute", kMuteKeepAliveTime, "mute-1.0"}};

// ---------------------------------------------------------------- server

class CSampleServerHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;

  bool Init();
  void Exit() { ExitRoutes(); }

 private:
  uint32_t OnGet(CMtMsg* req, uint32_t, uint32_t) {
    ServerLog().Add("get " + std::to_string(U32Of(req)) + " from " + req->GetSessionId() + " path " +
                    std::to_string(req->GetReqPath().size()));
    CMtMsg rsp;
    rsp.SetMsgId(ev::Ev_MT_SampleGet_Rsp);
    rsp.AddBody(U32(U32Of(req) + 1));
    EXPECT_EQ(1, Reply(*req, rsp));
    return 1;
  }
  uint32_t OnTrigger(CMtMsg* cmd, uint32_t, uint32_t) {
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_SampleState_Ntf);
    ntf.AddBody(U32(U32Of(cmd)));
    EXPECT_EQ(1, PostNotify(ntf));
    return 1;
  }
  uint32_t OnOwnState(CMtMsg* ntf, uint32_t, uint32_t) {
    ServerLog().Add("own state " + std::to_string(U32Of(ntf)));
    return 1;
  }

  static const TMtMsgRoute<CSampleServerHandler> kRoutes[];
};

const TMtMsgRoute<CSampleServerHandler> CSampleServerHandler::kRoutes[] = {
    {ev::Ev_MT_SampleGet_Req, &CSampleServerHandler::OnGet},
    {ev::Ev_MT_SampleState_Ntf, &CSampleServerHandler::OnOwnState},
    {ev::Ev_MT_SampleTrigger_Cmd, &CSampleServerHandler::OnTrigger},
};

bool CSampleServerHandler::Init() { return InitRoutes(kRoutes) == 1; }

// ---------------------------------------------------------------- client

class CSampleClientHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;

  bool Init();
  void Exit() { ExitRoutes(); }

 private:
  uint32_t OnAsk(CMtMsg* req, uint32_t, uint32_t) {
    CMtMsg fwd;
    fwd.SetMsgId(ev::Ev_MT_SampleGet_Req);
    fwd.SetSessionId(req->GetSessionId());
    fwd.SetReqPath(req->GetReqPath());
    fwd.AddBody(U32(U32Of(req)));
    EXPECT_EQ(1, PostRequest(fwd));  // the asker's key goes onto the path
    return 1;
  }
  uint32_t OnGetRsp(CMtMsg* rsp, uint32_t, uint32_t) {
    ClientLog().Add("rsp " + std::to_string(U32Of(rsp)) + " from " + rsp->GetSessionId());
    CMtMsg out;
    out.SetMsgId(ev::Ev_MT_SampleAsk_Rsp);
    out.SetReqPath(rsp->GetReqPath());
    out.AddBody(U32(U32Of(rsp)));
    EXPECT_EQ(1, PostReply(out));  // the last hop (the asker) becomes the addressee
    return 1;
  }
  uint32_t OnState(CMtMsg* ntf, uint32_t, uint32_t) {
    ClientLog().Add("state " + std::to_string(U32Of(ntf)));
    return 1;
  }
  uint32_t OnUnwatch(CMtMsg*, uint32_t, uint32_t) {
    const std::string names[] = {ev::Ev_MT_SampleState_Ntf};
    EXPECT_EQ(1, UnSubscribeMsgs(names));
    ClientLog().Add("unwatched");
    return 1;
  }

  static const TMtMsgRoute<CSampleClientHandler> kRoutes[];
};

const TMtMsgRoute<CSampleClientHandler> CSampleClientHandler::kRoutes[] = {
    {ev::Ev_MT_SampleAsk_Req, &CSampleClientHandler::OnAsk},
    {ev::Ev_MT_SampleState_Ntf, &CSampleClientHandler::OnState},
    {ev::Ev_MT_SampleUnwatch_Cmd, &CSampleClientHandler::OnUnwatch},
};

bool CSampleClientHandler::Init() {
  if (InitRoutes(kRoutes) != 1) return false;
  // Replies come back to the requester's session: no subscription needed.
  return RegMsgHandler(ev::Ev_MT_SampleGet_Rsp, &CSampleClientHandler::OnGetRsp) == 1;
}

// ---------------------------------------------------------------- mute

class CMuteHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  bool Init() {
    CMtMsg start = MtMakeStartResult(kMuteReport);
    if (PostNotify(start) != 1) return false;
    // One keep-alive, so that the manager watches it, then silence.
    CMtMsg ka = MtMakeKeepAlive(kMuteApp);
    return PostNotify(ka) == 1;
  }
  void Exit() {}
};

// ---------------------------------------------------------------- instances

template <class H>
class CSampleIns : public CMtReportingIns {
 public:
  using CMtReportingIns::MessageProc;
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }

 protected:
  uint32_t StartIns(uint32_t) override { return handler_.Init() ? 1 : 0; }
  void StopIns() override { handler_.Exit(); }
  uint32_t EventProc(CMessage* m) override { return handler_.HandleMsg(m); }

 private:
  H handler_{this};
};

zTemplate<CSampleIns<CSampleServerHandler>, 1> g_serverApp;
zTemplate<CSampleIns<CSampleClientHandler>, 1> g_clientApp;
zTemplate<CSampleIns<CMuteHandler>, 1> g_muteApp;

}  // namespace

std::string LastStartThread() {
  std::lock_guard<std::mutex> lock(g_threadMu);
  return g_lastStartThread;
}

int SampleServerStart(void*) {
  NoteStartThread();
  return MtComponentStartApp(kServerRow, &g_serverApp, "SampleServerStart");
}
int SampleServerStop() { return MtComponentStopApp(kServerRow, &g_serverApp, "SampleServerStop"); }

int SampleClientStart(void*) {
  NoteStartThread();
  return MtComponentStartApp(kClientRow, &g_clientApp, "SampleClientStart");
}
int SampleClientStop() { return MtComponentStopApp(kClientRow, &g_clientApp, "SampleClientStop"); }

int MuteStart(void*) {
  NoteStartThread();
  return MtComponentStartApp(kMuteRow, &g_muteApp, "MuteStart");
}
int MuteStop() { return MtComponentStopApp(kMuteRow, &g_muteApp, "MuteStop"); }

}  // namespace sample
