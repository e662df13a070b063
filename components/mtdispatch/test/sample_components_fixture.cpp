// Two sample components on the component bases (see sample_components.h).

#include <pthread.h>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/mtmsg.h"
#include "sample_components.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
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

// Start result to the service manager, through the bus.
void ReportStart(CAbstractMsgHandler& h, const char* alias, uint16_t appId, uint32_t time) {
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_SrvStartResult_Ntf");
  mt::TBOOL32 ok;
  ok.set_value(true);
  msg.AddBody(ok);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias(alias);
  info.set_mtaid(appId);
  info.set_time(time);
  msg.AddBody(info);
  mt::TString version;
  version.set_value(std::string(alias) + "-1.0");
  msg.AddBody(version);
  h.PostNotify(msg);
}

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
    rsp.SetMsgId("Ev_MT_SampleGet_Rsp");
    rsp.AddBody(U32(U32Of(req) + 1));
    Reply(*req, rsp);
    return 1;
  }
  uint32_t OnTrigger(CMtMsg* cmd, uint32_t, uint32_t) {
    CMtMsg ntf;
    ntf.SetMsgId("Ev_MT_SampleState_Ntf");
    ntf.AddBody(U32(U32Of(cmd)));
    PostNotify(ntf);
    return 1;
  }
  uint32_t OnOwnState(CMtMsg* ntf, uint32_t, uint32_t) {
    ServerLog().Add("own state " + std::to_string(U32Of(ntf)));
    return 1;
  }
  int OnKeepAlive(CMessage*) {
    CMtMsg ka;
    ka.SetMsgId("Ev_MT_SrvKeepAlive_Ntf");
    ka.AddBody(U32(kServerApp));
    PostNotify(ka);
    SetTimer(kKeepAliveTimer, kServerKeepAliveEvery);
    return 1;
  }

  static const TMtMsgRoute<CSampleServerHandler> kRoutes[];
  static const TMtTimerRoute<CSampleServerHandler> kTimers[];
};

const TMtMsgRoute<CSampleServerHandler> CSampleServerHandler::kRoutes[] = {
    {"Ev_MT_SampleGet_Req", &CSampleServerHandler::OnGet},
    {"Ev_MT_SampleState_Ntf", &CSampleServerHandler::OnOwnState},
    {"Ev_MT_SampleTrigger_Cmd", &CSampleServerHandler::OnTrigger},
};
const TMtTimerRoute<CSampleServerHandler> CSampleServerHandler::kTimers[] = {
    {kKeepAliveTimer, &CSampleServerHandler::OnKeepAlive},
};

bool CSampleServerHandler::Init() {
  if (InitRoutes(kRoutes, kTimers) != 1) return false;
  ReportStart(*this, "sample", kServerApp, kServerKeepAliveTime);
  SetTimer(kKeepAliveTimer, kServerKeepAliveEvery);
  return true;
}

// ---------------------------------------------------------------- client

class CSampleClientHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;

  bool Init();
  void Exit() { ExitRoutes(); }

 private:
  uint32_t OnAsk(CMtMsg* req, uint32_t, uint32_t) {
    CMtMsg fwd;
    fwd.SetMsgId("Ev_MT_SampleGet_Req");
    fwd.SetSessionId(req->GetSessionId());
    fwd.SetReqPath(req->GetReqPath());
    fwd.AddBody(U32(U32Of(req)));
    PostRequest(fwd);  // the asker's key goes onto the path
    return 1;
  }
  uint32_t OnGetRsp(CMtMsg* rsp, uint32_t, uint32_t) {
    ClientLog().Add("rsp " + std::to_string(U32Of(rsp)) + " from " + rsp->GetSessionId());
    CMtMsg out;
    out.SetMsgId("Ev_MT_SampleAsk_Rsp");
    out.SetReqPath(rsp->GetReqPath());
    out.AddBody(U32(U32Of(rsp)));
    PostReply(out);  // the last hop (the asker) becomes the addressee
    return 1;
  }
  uint32_t OnState(CMtMsg* ntf, uint32_t, uint32_t) {
    ClientLog().Add("state " + std::to_string(U32Of(ntf)));
    return 1;
  }
  uint32_t OnUnwatch(CMtMsg*, uint32_t, uint32_t) {
    const std::string names[] = {"Ev_MT_SampleState_Ntf"};
    UnSubscribeMsgs(names);
    ClientLog().Add("unwatched");
    return 1;
  }

  static const TMtMsgRoute<CSampleClientHandler> kRoutes[];
};

const TMtMsgRoute<CSampleClientHandler> CSampleClientHandler::kRoutes[] = {
    {"Ev_MT_SampleAsk_Req", &CSampleClientHandler::OnAsk},
    {"Ev_MT_SampleState_Ntf", &CSampleClientHandler::OnState},
    {"Ev_MT_SampleUnwatch_Cmd", &CSampleClientHandler::OnUnwatch},
};

bool CSampleClientHandler::Init() {
  if (InitRoutes(kRoutes) != 1) return false;
  // Replies come back to the requester's session: no subscription needed.
  RegMsgHandler("Ev_MT_SampleGet_Rsp", &CSampleClientHandler::OnGetRsp);
  return true;
}

// ---------------------------------------------------------------- mute

class CMuteHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  bool Init() {
    ReportStart(*this, "mute", kMuteApp, kMuteKeepAliveTime);
    // One keep-alive, so that the manager watches it, then silence.
    CMtMsg ka;
    ka.SetMsgId("Ev_MT_SrvKeepAlive_Ntf");
    ka.AddBody(U32(kMuteApp));
    PostNotify(ka);
    return true;
  }
  void Exit() {}
};

// ---------------------------------------------------------------- instances

template <class H>
class CSampleIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t) override { return handler_.Init() ? 1 : 0; }
  void InsExit() override { handler_.Exit(); }
  uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }
  uint32_t MessageProc(CMessage* m) override { return handler_.HandleMsg(m); }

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
  return MtStartApp(&g_serverApp, "samplesrv", kServerApp, 80, 500, 819200, 0);
}
int SampleServerStop() { return QuitApp(&g_serverApp); }

int SampleClientStart(void*) {
  NoteStartThread();
  return MtStartApp(&g_clientApp, "samplecli", kClientApp, 80, 500, 819200, 0);
}
int SampleClientStop() { return QuitApp(&g_clientApp); }

int MuteStart(void*) {
  NoteStartThread();
  return MtStartApp(&g_muteApp, "mute", kMuteApp, 80, 500, 819200, 0);
}
int MuteStop() { return QuitApp(&g_muteApp); }

}  // namespace sample
