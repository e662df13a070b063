#pragma once
// Module 14: the data-conference bridge. It carries the desktop side's
// data-conference traffic (Ev_MT_BLL_DCS_ names: login, conferences,
// members, operators, whiteboards, images, files) to the data-conference
// service MtDcs (Ev_MT_DCS_) and its answers and notifications back, bodies
// unchanged. Three results also update the run-time data-conference state
// (emMt_Rt_DCSSrvState: in a conference or not, and which one).
//
// The rows (mtservicedcsroutes.cpp) bind 78 names; the subscription lists 80,
// two of which no row binds (they are offered and declined).

#include <cstdint>
#include <span>

#include "modules/mtservicebridge.h"

class CMtServiceDcsHandler : public CMtServiceBridgeModule<CMtServiceDcsHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceDcsHandler";
  static constexpr char kSourceFile[] = "mtservicedcshandler.cpp";

  // Every row in registration order, and the subscription in its order.
  static std::span<const TBridgeRow> Rows();
  static std::span<const char* const> Subscription();

  // Init (the frame's): BuildMsgMap binds the rows, then the list is
  // subscribed.

  // The three results that update emMt_Rt_DCSSrvState after their post
  // (reply mode). Without body 0 of their type: logged, 0, the record
  // untouched. A record that cannot be read is not written (logged, 1).
  uint32_t OnDcsCreateConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);     // TDCSCreateConfResult
  uint32_t OnDcsQuitConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);       // TMTDCSResult
  uint32_t OnDcsConfConnectedNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);  // TDCSConnectResult

 private:
  friend class CMtServiceModule<CMtServiceDcsHandler>;
  CMtServiceDcsHandler() : CMtServiceBridgeModule(nullptr) {}

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
