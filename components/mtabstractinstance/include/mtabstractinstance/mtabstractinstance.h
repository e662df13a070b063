#pragma once
// Bases of every terminal component: the instance base CAbstractIns (a
// platform instance with init, exit and two message entries) and the handler
// base CAbstractMsgHandler (route tables from message name and from timer id
// to member functions, subscription, posting to the bus and timers), plus the
// start and stop of a component's application.
//
// A component in brief:
//
//   // handler.h
//   class CFooHandler : public CAbstractMsgHandler {
//    public:
//     using CAbstractMsgHandler::CAbstractMsgHandler;
//     bool Init();                        // on the application's task (InsInit)
//     void Exit();                        // InsExit
//    private:
//     uint32_t OnGetFoo(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
//     int OnKeepAlive(CMessage* msg);
//     static const TMtMsgRoute<CFooHandler> kRoutes[];
//     static const TMtTimerRoute<CFooHandler> kTimers[];
//   };
//   // handler.cpp: the route tables open the file
//   const TMtMsgRoute<CFooHandler> CFooHandler::kRoutes[] = {
//       {ev::Ev_MT_GetFoo_Req, &CFooHandler::OnGetFoo},
//   };
//   const TMtTimerRoute<CFooHandler> CFooHandler::kTimers[] = {
//       {kKeepAliveTimer, &CFooHandler::OnKeepAlive},
//   };
//   bool CFooHandler::Init() { return InitRoutes(kRoutes, kTimers) == 1; }  // registers + subscribes
//   void CFooHandler::Exit() { ExitRoutes(); }                               // kills timers, clears maps
//   uint32_t CFooHandler::OnGetFoo(CMtMsg* req, uint32_t, uint32_t) {
//     const mt::TU32* arg = req->GetBody<mt::TU32>(0);   // null: absent or other type
//     CMtMsg rsp;
//     rsp.SetMsgId(ev::Ev_MT_GetFoo_Rsp);
//     rsp.AddBody(result);
//     (void)Reply(*req, rsp);                            // back to the requester, path kept
//                                                        // (a failed post is logged ERROR)
//     SetTimer(kKeepAliveTimer, 5000);                   // fires OnKeepAlive on the owner's task
//     return 1;                                          // handled
//   }
//
//   // instance: forwards the two entries to the handler
//   class CFooIns : public CAbstractIns {
//     uint32_t InsInit(uint32_t) override { return handler_.Init(); }
//     void InsExit() override { handler_.Exit(); }
//     uint32_t MessageProc(CMtMsg* m, uint32_t id, uint32_t node) override { return handler_.HandleMsg(m, id, node); }
//     uint32_t MessageProc(CMessage* m) override { return handler_.HandleMsg(m); }
//     CFooHandler handler_{this};
//   };
//   using CFooApp = zTemplate<CFooIns, 1>;
//   MtStartApp(&g_fooApp, "foo", kFooAppId, 80, 500, 819200, 0);  ...  QuitApp(&g_fooApp);
//
// Posting and the request path (the bus rewrites a delivered message's
// session id to the sender's "instance*node" key and, when a posted message
// names a session, delivers it there first and then to the name's
// subscribers):
//   Post(msg)           as is;
//   PostNotify(msg)     session id emptied: subscribers only;
//   Reply(req, rsp)     rsp takes req's session id and request path: the
//                       requester first, then the reply's subscribers;
//   PostRequest(msg)    forwards a received request: its session id is pushed
//                       onto the request path and emptied (subscribers only);
//   PostReply(msg)      answers along the path: the last hop is popped into
//                       the session id.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"

class CMtMsg;

// ---- platform events shared by every component
inline constexpr uint16_t EV_MTMSG = 29302;       // content: an encoded envelope
inline constexpr uint16_t EV_MTINS_INIT = 29303;  // content: u32 init parameter, native order
inline constexpr uint16_t EV_MTINS_QUIT = 29304;  // no content
// Event of a bus message to or from an API session, enciphered with its key.
inline constexpr uint16_t EV_MTMSG_SESSION = 29305;
// A debug-shell dump, run by the instance on its own task; content: TMtDumpReq.
inline constexpr uint16_t EV_MTINS_DUMP = 29306;

// The bus: application `dispatch` (107), instance 1.
inline constexpr uint16_t MT_DISPATCH_APPID = kMtDispatchApp;
inline constexpr uint32_t MT_DISPATCH_IID = ZurMakeIID(MT_DISPATCH_APPID, 1);  // 0x6B0001
inline constexpr uint32_t MT_POST_TIMEOUT_MS = 2000;

// ---- free functions

// Encodes msg (at most 65,535 bytes) and posts it as EV_MTMSG to the bus
// instance from srcId/srcNode to node dstNode. 1 posted; 0 when it does not
// encode or the post fails (both logged ERROR under "MDL_MTMSG").
[[nodiscard]] int MtPostMsgToDispatch(const CMtMsg& msg, uint32_t srcId, uint32_t srcNode = 0,
                        uint32_t dstNode = 0);
// The same to any instance (used by the bus itself to deliver).
[[nodiscard]] int MtPostMsgToIns(const CMtMsg& msg, uint32_t dstId, uint32_t dstNode, uint32_t srcId,
                   uint32_t srcNode = 0);

// Creates the application (CApp::CreateApp) and posts EV_MTINS_INIT with
// initParam to the daemon and then to instances 1..N. 1 created; 0 for a null
// app or name or when creation fails (nothing posted).
[[nodiscard]] int MtStartApp(CApp* app, const char* name, uint16_t appId, uint8_t priority, uint16_t queueSize,
               uint32_t stackSize, uint32_t initParam);
// Posts EV_MTINS_QUIT to instances 1..N and to the daemon, then waits (100 ms
// steps of platform time, at most 101) for the application to end. 1 when it
// ended (left the pool and its task has finished tearing the object down, so
// the object may be freed); 0 when it was still there after the wait (logged
// as a time-out, never as success).
[[nodiscard]] int QuitApp(CApp* app);

// Node id of the connection to a kernel in another process; 0 = local.
uint32_t MtGetKernelNodeId();
void MtSetKernelNodeId(uint32_t nodeId);

// Shell commands return 0.
// Registers the module's shell commands (mtabstractinstancehelp,
// mtabstractinstancever, mttracemsg).
void MtAbsInsRegCmd();
int mtabstractinstancehelp();
int mtabstractinstancever();
// Sets the processing-time trace: threshold in ticks of 10 ms, application
// id 0 = every application.
int mttracemsg(uint32_t dwThreshold, uint16_t wAppId);

// ---- dumps
//
// A debug-shell command never reads a component's state from the shell's
// task: it posts EV_MTINS_DUMP to the component's instance and returns. The
// instance hands the event to its handler, whose dump table (dump id ->
// member function, registered like the timer table) runs the dump on the
// application's own task, printing what the command prints:
//
//   // handler.h
//   static constexpr uint32_t kDumpSubs = 1;
//   void DumpSubs(const TMtDumpReq& req);               // req.arg1, req.text, ...
//   static const TMtDumpRoute<CFooHandler> kDumps[];
//   // handler.cpp
//   const TMtDumpRoute<CFooHandler> CFooHandler::kDumps[] = {{kDumpSubs, &CFooHandler::DumpSubs}};
//   bool CFooHandler::Init() { InitDumps(kDumps); return InitRoutes(kRoutes, kTimers) == 1; }
//   // the shell command
//   int mtshowfoo() { return MtShellDump("mtshowfoo", kFooInsId, CFooHandler::kDumpSubs); }
//
// When the application is not running the command prints one note line
// instead ("[mtshowfoo]application 123 is not running").

// Content of EV_MTINS_DUMP (fixed size, native order).
struct TMtDumpReq {
  uint32_t dumpId = 0;
  uint32_t arg1 = 0;
  uint32_t arg2 = 0;
  char text[128] = {};    // a text argument, NUL-terminated (cut to fit)
  char command[32] = {};  // the shell command that asked, for the note
};

// Posts dump dumpId (with its arguments) to instance dstId and returns 0, the
// result of a shell command. Prints the note when the application is not
// there or the post fails.
int MtShellDump(const char* command, uint32_t dstId, uint32_t dumpId, uint32_t arg1 = 0, uint32_t arg2 = 0,
                const char* text = nullptr);

// Posts a platform event (the content copied) from a short task of its own,
// once the caller has returned: for CInstance::InstanceDump, which the
// platform (ZurInstDump) calls with the instance's application held, so that
// a post to that application from inside the call would wait for ever. The
// source is no instance, node 0. 1 when the task started, 0 when not.
int MtPostDetached(uint32_t dstId, uint16_t event, const void* content, uint16_t len);

// Test hook: called on the dumping task after each dump ran (null: none).
using MtDumpHook = void (*)(uint32_t insId, uint32_t dumpId);
void MtSetDumpHook(MtDumpHook hook);

// ---- handler base

class CAbstractMsgHandler;

// Route-table rows of a concrete handler class H (kept as data, see above).
template <class H>
struct TMtMsgRoute {
  const char* name;
  uint32_t (H::*fn)(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
};
template <class H>
struct TMtTimerRoute {
  uint32_t id;
  int (H::*fn)(CMessage* msg);
};
template <class H>
struct TMtDumpRoute {
  uint32_t id;
  void (H::*fn)(const TMtDumpReq& req);
};

class CAbstractMsgHandler {
 public:
  // Member handlers, stored as members of the base (the concrete class's
  // pointers are converted; virtual members dispatch virtually).
  using MsgFn = uint32_t (CAbstractMsgHandler::*)(CMtMsg*, uint32_t, uint32_t);
  using TimerFn = int (CAbstractMsgHandler::*)(CMessage*);
  using DumpFn = void (CAbstractMsgHandler::*)(const TMtDumpReq&);

  explicit CAbstractMsgHandler(CInstance* owner = nullptr) : m_pOwner(owner) {}
  virtual ~CAbstractMsgHandler();
  CAbstractMsgHandler(const CAbstractMsgHandler&) = delete;
  CAbstractMsgHandler& operator=(const CAbstractMsgHandler&) = delete;

  // Name of msg looked up in the message map: 0 when not bound, else what
  // the member handler returns (1 = handled).
  virtual uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Event number of msg (a timer id) looked up in the timer map: 0 when not
  // bound, else the member handler's result. EV_MTINS_DUMP goes to HandleDump.
  virtual int HandleMsg(CMessage* msg);
  // Runs the dump that msg (EV_MTINS_DUMP of this process) names: 1 ran; 0
  // when the dump is not bound or the content is not a dump request.
  int HandleDump(const CMessage* msg);

  // ---- maps (1; a later binding of the same key replaces the earlier)
  template <class H>
  [[nodiscard]] int RegMsgHandler(std::string_view name, uint32_t (H::*fn)(CMtMsg*, uint32_t, uint32_t)) {
    static_assert(std::is_base_of_v<CAbstractMsgHandler, H>);
    return RegMsgHandlerFn(name, static_cast<MsgFn>(fn));
  }
  template <class H>
  [[nodiscard]] int RegTimerHandler(uint32_t id, int (H::*fn)(CMessage*)) {
    static_assert(std::is_base_of_v<CAbstractMsgHandler, H>);
    return RegTimerHandlerFn(id, static_cast<TimerFn>(fn));
  }
  int UnRegMsgHandler(std::string_view name);
  bool IsMsgRegistered(std::string_view name) const;
  int UnRegTimerHandler(uint32_t id);
  bool IsTimerRegistered(uint32_t id) const;
  void ClearMsgHandlers();
  void ClearTimerHandlers();
  // Bound message names, ascending (byte-wise).
  std::vector<std::string> GetMsgNames() const;

  // Registers both tables and subscribes every bound name in one
  // Ev_MT_Subscribe_Cmd. Returns the subscription's post result (1 / 0).
  // Call it where the tables' definitions (and so their sizes) are visible,
  // i.e. in the .cpp below them.
  template <class H, size_t N>
  [[nodiscard]] int InitRoutes(const TMtMsgRoute<H> (&routes)[N]) {
    RegRoutes(routes);
    return SubscribeMsgMap();
  }
  template <class H, size_t N, size_t M>
  [[nodiscard]] int InitRoutes(const TMtMsgRoute<H> (&routes)[N], const TMtTimerRoute<H> (&timers)[M]) {
    for (const auto& t : timers) (void)RegTimerHandler(t.id, t.fn);  // always 1
    return InitRoutes(routes);
  }
  // The same, plus every name of a list (a key table, a bridge) bound to one
  // handler; the list holds anything a std::string_view is made of.
  template <class H, size_t N, size_t M, class Names>
  int InitRoutes(const TMtMsgRoute<H> (&routes)[N], const TMtTimerRoute<H> (&timers)[M], const Names& names,
                 uint32_t (H::*fn)(CMtMsg*, uint32_t, uint32_t)) {
    RegMsgHandlers(names, fn);
    return InitRoutes(routes, timers);
  }
  // Registers the rows of a route table without subscribing (for a handler
  // whose subscription has an order of its own). 1.
  template <class H, size_t N>
  int RegRoutes(const TMtMsgRoute<H> (&routes)[N]) {
    // Binding into the map cannot fail (always 1).
    for (const auto& r : routes) (void)RegMsgHandler(r.name, r.fn);
    return 1;
  }
  template <class H, size_t N, size_t M>
  int RegRoutes(const TMtMsgRoute<H> (&routes)[N], const TMtTimerRoute<H> (&timers)[M]) {
    for (const auto& t : timers) (void)RegTimerHandler(t.id, t.fn);
    return RegRoutes(routes);
  }
  // Binds every name of a list to one handler, without subscribing. 1.
  template <class H, class Names>
  int RegMsgHandlers(const Names& names, uint32_t (H::*fn)(CMtMsg*, uint32_t, uint32_t)) {
    for (const auto& name : names) (void)RegMsgHandler(std::string_view(name), fn);
    return 1;
  }
  // Kills every timer of the timer map, then empties the maps (dumps too).
  void ExitRoutes();

  // The dump table (a later binding of the same id replaces the earlier).
  template <class H, size_t N>
  void InitDumps(const TMtDumpRoute<H> (&dumps)[N]) {
    static_assert(std::is_base_of_v<CAbstractMsgHandler, H>);
    for (const auto& d : dumps) m_mapDumpHandlers[d.id] = static_cast<DumpFn>(d.fn);
  }
  bool IsDumpRegistered(uint32_t id) const { return m_mapDumpHandlers.count(id) != 0; }

  // ---- bus
  // One Ev_MT_Subscribe_Cmd / Ev_MT_UnSubscribe_Cmd (body mt.TSubsMsgID,
  // names in the given order). 1 posted, 0 not.
  [[nodiscard]] int SubscribeMsgs(std::span<const std::string> names);
  [[nodiscard]] int UnSubscribeMsgs(std::span<const std::string> names);
  // Subscribes every name of the message map, ascending.
  [[nodiscard]] int SubscribeMsgMap();

  // Posts to the bus from GetPostSrcId(), to node MtGetKernelNodeId(). 1 / 0.
  [[nodiscard]] int Post(CMtMsg& msg);
  [[nodiscard]] int PostNotify(CMtMsg& msg);
  [[nodiscard]] int Reply(const CMtMsg& req, CMtMsg& rsp);
  [[nodiscard]] int PostRequest(CMtMsg& msg);
  [[nodiscard]] int PostReply(CMtMsg& msg);

  // Sender id of posts: the owner's instance id; without an owner the id set
  // by SetPostSrcId (0 until set).
  uint32_t GetPostSrcId() const;
  void SetPostSrcId(uint32_t iid) { m_dwPostSrcId = iid; }

  // ---- timers on the owner instance (nothing happens without an owner)
  // A failed start is printed and otherwise ignored.
  void SetTimer(uint32_t timerId, uint32_t ms, uint32_t param = 0);
  void KillTimer(uint32_t timerId);

  CInstance* GetOwner() const { return m_pOwner; }

 protected:
  [[nodiscard]] int RegMsgHandlerFn(std::string_view name, MsgFn fn);
  [[nodiscard]] int RegTimerHandlerFn(uint32_t id, TimerFn fn);

 private:
  CInstance* m_pOwner;
  std::map<std::string, MsgFn, std::less<>> m_mapMsgHandlers;
  std::map<uint32_t, TimerFn> m_mapTimerHandlers;
  std::map<uint32_t, DumpFn> m_mapDumpHandlers;
  uint32_t m_dwPostSrcId = 0;
};

// ---- instance base

class CAbstractIns : public CInstance {
 public:
  enum : uint32_t { emInsIdle = 0, emInsRunning = 1 };
  static constexpr size_t kLastMsgMax = 30;

  CAbstractIns();
  ~CAbstractIns() override;

  // The dispatch points (single entry per instance kind; unless built with
  // MT_TASK_CHECK=0 they check that they always run on the application's
  // task and stop the process when not).
  void DaemonInstanceEntry(CMessage* msg, CApp* app) override;
  void InstanceEntry(CMessage* msg) override;

  // Hooks: a non-zero InsInit result marks the instance running.
  virtual uint32_t InsInit(uint32_t initParam) { (void)initParam; return 1; }
  virtual void InsExit() {}
  virtual uint32_t DaemonInsInit(uint32_t initParam, CApp* app);
  virtual void DaemonInsExit();
  virtual uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t DaemonMessageProc(CMtMsg* msg, CApp* app, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t MessageProc(CMessage* msg);
  virtual uint32_t DaemonMessageProc(CMessage* msg, CApp* app);

  uint32_t GetInsState() const { return m_emInsState; }
  // True when this build checks the task of every entry (MT_TASK_CHECK).
  static bool TaskCheckOn();
  // Last bus message names (the 30 most recent, oldest first).
  void RecordLastMsg(std::string_view name);
  const std::deque<std::string>& GetLastMsgs() const { return m_dqLastMsgs; }
  void ShowLastMsgs() const;  // each "%s\n" through mtPrintf

 protected:
  uint32_t m_emInsState = emInsIdle;
  CApp* m_pcApp = nullptr;

 private:
  void CheckTask();
  void NoteDumpNotRunning(const CMessage* msg) const;
  std::deque<std::string> m_dqLastMsgs;
  ZurTaskId m_boundTask = 0;  // task checker: bound at the init event
};
