#pragma once
// IMtChat: the chat object of a session's IM function set (CMtImFSet): the
// IM login, contacts and groups, presence, one-to-one and room messages,
// rooms, typing state, configuration and account queries.
//
// Its request operations (table-driven ones from tables/im/commands_chat.tsv)
// and its message map (tables/im/handlers_chat.tsv) are declared by
// gen_CMtChat.inc; the frame (Init, Exit, QueryInterface) is the package's
// member frame. The object keeps no state between messages: every event is
// made from the bodies of its own message (mtchat_ntf*.cpp), every request
// from its own arguments (mtchat_req*.cpp).

#include <cstdint>
#include <span>

#include "mtapi/mtapi_imtobject.h"
#include "mtim_ids.h"
#include "mtim_traits.h"
#include "mtpackage_member.h"

class CMtMsg;
namespace mtchat {
struct Row;
}  // namespace mtchat

class IMtChat : public IMtApiIF {
 public:
#include "mtapi/gen_CMtChat.inc"

  // ---- requests written by hand (mtchat_req*.cpp) -----------------------------------
  // Room requests share one sender: handle, value, room id, under the name.
  uint32_t SendRoomReq(uint32_t handle, uint32_t value, const char* roomId, const char* name);
  // ---- end of the requests' block ----------------------------------------------------

  // The event of a registered name, made from the message's bodies by the
  // chat map's row of that name among the given rows (a handler's own,
  // mtchat_ntf.cpp); 0 when a body it needs is missing or of another
  // record, or the name has no event.
  uint32_t HandleChatRowOf(CMtMsg* msg, std::span<const uint8_t> rows);

 private:
  uint32_t HandleRow(CMtMsg* msg, const mtchat::Row& row);
};

class CMtChat final : public mtpkg::CMtPackageMember<IMtChat, ImObjectTraits, IID_IMtChat> {};
