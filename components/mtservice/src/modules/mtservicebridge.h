#pragma once
// The bridge modules (IM, REST, data conference, ...): each carries messages
// between the desktop side and one component, renaming them and choosing
// their route. A module keeps its forwarding as data: one row per mapped
// name, bound either to the shared forwarding (log line, new name, post) or
// to a member handler of its own that forwards through the same row and then
// does more (keeps state, answers, calls another module).
//
//   // foo.h
//   class CMtServiceFooHandler : public CMtServiceBridgeModule<CMtServiceFooHandler> {
//    public:
//     static constexpr char kClassName[] = "CMtServiceFooHandler";
//     static constexpr char kSourceFile[] = "mtservicefoohandler.cpp";
//     static std::span<const TBridgeRow> Rows();
//     static std::span<const char* const> Subscription();
//     uint32_t OnFooRsp(CMtMsg* msg, uint32_t, uint32_t);   // forwards, then more
//    ...
//   };
//   // foo_routes.cpp
//   const TBridgeRow CMtServiceFooHandler::kRows[] = {
//       {ev::Ev_MT_BLL_Foo_Req, ev::Ev_MT_Foo_Req, EmBridgePost::kDispatch, emRouteRequest,
//        EmBridgeLog::kInfo, "OnFooReq"},
//       {ev::Ev_MT_Foo_Rsp, ev::Ev_MT_BLL_Foo_Rsp, EmBridgePost::kDispatch, emRouteReply,
//        EmBridgeLog::kInfo, "OnFooRsp", BridgeFn(&CMtServiceFooHandler::OnFooRsp)},
//   };
//   uint32_t CMtServiceFooHandler::OnFooRsp(CMtMsg* msg, uint32_t, uint32_t) {
//     if (Forward(*msg) == nullptr) return 0;   // logged, renamed, posted
//     ...                                       // reads the bodies as posted
//     return 1;
//   }

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

#include "mtmsg/mtmsg.h"
#include "modules/mtservicemodule.h"

// The post routine of a row.
enum class EmBridgePost : uint8_t {
  kDispatch,         // PostMsgToDispatch(msg, mode, 0)
  kPostTo,           // CMtServiceAbstractHandler::PostTo(msg, mode)
  kPostToNoSession,  // session id emptied, then PostTo(msg, mode): subscribers only
};

// How a row's entry line is written.
enum class EmBridgeLog : uint8_t {
  kInfo,   // INFO with the module's source file and line
  kDebug,  // DEBUG, without file and line (only while debug output is on)
  kNone,   // no line
};

// errorid of a REST service answer (TRestErrorInfo) that succeeded.
inline constexpr uint32_t kRestErrorIdSuccess = 1000;

// A member handler as the name map stores it.
using BridgeHandlerFn = CAbstractMsgHandler::MsgFn;

template <class H>
constexpr BridgeHandlerFn BridgeFn(uint32_t (H::*fn)(CMtMsg*, uint32_t, uint32_t)) {
  return static_cast<BridgeHandlerFn>(fn);
}

struct TBridgeRow {
  const char* incoming;
  const char* outgoing;
  EmBridgePost post;
  uint32_t mode;  // emRouteRequest, emRouteReply, emRouteNotify
  EmBridgeLog log;
  const char* method;        // the handler's name: "[<class>::<method>]...\n"
  BridgeHandlerFn fn = nullptr;  // a handler of its own; null: the shared forwarding
  const char* text = nullptr;    // an entry line of its own instead of the usual one
};

// Writes the row's entry line.
void BridgeLogRow(const TBridgeRow& row, const char* className, const char* sourceFile);
// Gives msg the outgoing name and posts it with the row's routine and mode.
// A failed post is logged by the routine.
void BridgePostRow(const TBridgeRow& row, CMtMsg& msg);

template <class T>
class CMtServiceBridgeModule : public CMtServiceModule<T> {
 public:
  // T's BuildMsgMap, then one subscription of T::Subscription() (its result
  // is not checked: a failed post is logged). A module with state of its own
  // overrides Init and sets it up between the two; a module with timers
  // declares a BuildMsgMap of its own that binds the rows through this one
  // and then registers its timer ids.
  void Init() override {
    static_cast<T&>(*this).BuildMsgMap();
    (void)SubscribeNames(*this, T::Subscription());
  }
  // Binds every row of T::Rows().
  void BuildMsgMap() { BindRows(T::Rows()); }

  // The shared forwarding: the row of msg's name, forwarded. 1 (also when
  // the post failed); 0 for a name without a row.
  uint32_t OnForward(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
    return msg != nullptr && Forward(*msg) != nullptr ? 1 : 0;
  }

 protected:
  using CMtServiceModule<T>::CMtServiceModule;

  // Binds every row in table order (its own handler, or OnForward).
  void BindRows(std::span<const TBridgeRow> rows) {
    m_mapRows.clear();
    for (const TBridgeRow& row : rows) {
      m_mapRows[row.incoming] = &row;
      const BridgeHandlerFn fn =
          row.fn != nullptr ? row.fn : static_cast<BridgeHandlerFn>(&CMtServiceBridgeModule::OnForward);
      (void)this->RegMsgHandlerFn(row.incoming, fn);  // binding cannot fail
    }
  }

  // Forwards msg by the row of its current name (entry line, new name,
  // post) and returns the row; null (nothing done) for a name without one.
  const TBridgeRow* Forward(CMtMsg& msg) {
    const auto it = m_mapRows.find(msg.GetMsgId());
    if (it == m_mapRows.end()) return nullptr;
    BridgeLogRow(*it->second, T::kClassName, T::kSourceFile);
    BridgePostRow(*it->second, msg);
    return it->second;
  }

  // The row bound to a name; null when there is none. For a handler that
  // writes its entry line (LogRow) before it looks at the message.
  const TBridgeRow* RowOf(std::string_view name) const {
    const auto it = m_mapRows.find(name);
    return it == m_mapRows.end() ? nullptr : it->second;
  }
  static void LogRow(const TBridgeRow& row) { BridgeLogRow(row, T::kClassName, T::kSourceFile); }

 private:
  std::unordered_map<std::string_view, const TBridgeRow*> m_mapRows;
};
