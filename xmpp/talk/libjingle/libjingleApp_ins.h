#pragma once
// The daemon instance of the client application (libjingleApp.cpp: entry
// and login states; libjingleApp_service.cpp: the Service state's requests
// and reports).

#include <cstdint>

#include "zur/app.h"

class CLibJingleIns : public CInstance {
 public:
  void DaemonInstanceEntry(CMessage* msg, CApp* app) override;
  void InstanceEntry(CMessage* msg) override;

  // The tick (ms) at which the last server-time request went out.
  uint64_t m_dwServerTimeTick = 0;

 private:
  // The body of the message being handled.
  struct Body {
    const uint8_t* data = nullptr;
    uint16_t len = 0;
  };

  void Handle(CMessage* msg, CApp* app);
  void OnIdle(CMessage* msg);
  void OnLogging(CMessage* msg);
  void OnLogouting(CMessage* msg);
  void OnService(CMessage* msg);
  // False (and logged) when the body is not `expected` bytes long.
  bool CheckLen(const CMessage* msg, uint16_t expected);
  void ProcXmppDisconn(const CMessage* msg);
  void EndSession();
  void WrongMessage(const char* format, const CMessage* msg);

  // Service.
  bool OnServiceRequest(const CMessage* msg);
  void OnSetStatus(const CMessage* msg);
  void OnReady();
  void HandleHeldInvitations();
  void HandleDelayMsgs();
  void OnHoldPersistentRoomNty(bool all);
  void SaveRoomsTalks();
  void SaveScreenedRoomsCfg();
  void OnSetServerTime(const CMessage* msg);
  void MoveFileOrFolder(const CMessage* msg);
  // Frees the move request a state other than Service does not take.
  void DropMoveRequest(const CMessage* msg);
  void OnSetTrueName(const CMessage* msg);

  static Body BodyOf(const CMessage* msg);
  const char* AliasText();
  const char* StateName() const;
  static const char* EventName(uint16_t event);

  char alias_[256] = {};
  // SetReady came before the login's acknowledgement (the client marks the
  // session in service when it hears of the open stream, which the worker
  // reports first): applied once the acknowledgement comes.
  bool ready_pending_ = false;
};

// The instance's state names for logs.
const char* JingleInsStateName(uint32_t state);
