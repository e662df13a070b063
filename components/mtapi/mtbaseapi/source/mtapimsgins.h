#pragma once
// CMtApiMsgIns: the instance class of the API application "mtapi5.0". One
// instance per API session (instance N = session N). It turns an arriving
// platform message into a decoded message object, deciphering it first when
// the session protects its traffic, and hands it under the API lock to the
// session's base function set and then to the packages; timers and node
// disconnections go to the base set's id map. The application and its
// binding are in mtapi_app.h.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"

class IMtApiIF;
struct TMtApiAppBinding;

class CMtApiMsgIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  // Event 29302, decoded by the instance base.
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Every other event: 29305, timers, node disconnections.
  uint32_t MessageProc(CMessage* msg) override;

 private:
  // Both with the API lock held.
  uint32_t MessageStep(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t RawStep(CMessage* msg);
  uint32_t DeliverToSet(IMtApiIF* set, const TMtApiAppBinding& b, CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The session's base set when it belongs to this instance, with a
  // reference; null otherwise.
  IMtApiIF* FindOwnSet(IMtApiIF* baseApi) const;
};
