#pragma once
// CMtImMsgStateHandler: presence and small per-user settings: the own state, contacts' states in pages, chat states and splashes, custom configuration with the screened rooms, temporary subscriptions and the enterprise status room.

#include <cstdint>
#include <string>

#include "im_handler.h"

class CMtImMsgStateHandler : public CMtImAbstractHandler {
 public:
  explicit CMtImMsgStateHandler(CInstance* owner = nullptr);
  ~CMtImMsgStateHandler() override;
  void SubscribeMsg() override;

  // The enterprise whose status room was entered last (empty before).
  const std::string& EnterpriseName() const { return m_strEnterpriseName; }

  static const TMtMsgRoute<CMtImMsgStateHandler> kStateRoutes[];

 private:
  uint32_t OnQuerySetSelfState(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryMembersStateByGroup(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryMembersStateByGroupEx(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnQueryMembersStateByGroupAndPosition(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetUsersState(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetUsersStateEx(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSendCharState(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSendSplash(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCustomConfig(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnScreenChatroom(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetScreenedChatrooms(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnScreenChatroomR(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetChatroomRosters(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnTempSubscribe(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUnTempSubscribe(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetOrganizationState(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  uint32_t TempSubscribe(CMtMsg* msg, bool subscribe);
  // Reads "_screened_chatrooms_" into *value: the client's result.
  uint32_t ReadScreenedRooms(uint32_t app, std::string* value);

  std::string m_strEnterpriseName;
};
