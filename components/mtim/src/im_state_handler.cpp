// CMtImMsgStateHandler: the own presence, contacts' states (whole groups in
// pages of 20, single users, one page from a position), chat states and
// splashes, custom configuration and the screened rooms kept in it,
// temporary subscriptions and the enterprise status room. Every request is
// answered on the im task; nothing is kept between requests.

#include "im_state_handler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "im_common.h"
#include "im_login_handler.h"
#include "im_scalars.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace {

// Key of the configuration item that holds the screened room ids, separated by blanks. Lists
// already stored are found under this text, so another key would leave them unread.
constexpr char kStateScreenedKey[] = "_screened_chatrooms_";
// Also the number of records OnQueryMembersStateByGroupAndPosition asks the client for, so its
// answer fits one page.
constexpr uint32_t kStatePageItems = 20;       // states per bus page
constexpr uint32_t kStateClientBatch = 128;    // records per client call
// Sizes the room array in OnScreenChatroomR; further ids in a request are left out.
constexpr uint32_t kStateMaxScreenR = 16;      // rooms per client screening call
// 32 ids of 127 characters with 31 blanks between them make 4064 + 31 = 4095 characters, exactly
// kStateCfgValueMax. Raising either limit needs a look at the other two.
constexpr uint32_t kStateMaxScreened = 32;     // ids the screened list holds
constexpr size_t kStateMaxRoomIdLen = 127;     // characters of one screened id
constexpr size_t kStateCfgValueMax = 4095;     // characters of one configuration value

// Translates the client's presence number into the state used on the bus; both the group and the
// named-user lists go through it.
mt::EmMtOnlineState StateOnline(int32_t presence) {
  return static_cast<mt::EmMtOnlineState>(ImPresenceFromXmpp(presence));
}

// Logs a request whose bodies cannot be read. The callers then return without an answer, so the
// requester hears nothing.
void StateDropped(const char* what) {
  MT_LOG_WARN(kImModule, "[CMtImMsgStateHandler::%s] bodies missing or of another type, dropped", what);
}

// The group number of a TImSn: unsigned decimal after leading blanks; 0
// when there is no number.
uint32_t StateGroupOf(const std::string& sn) {
  // Blanks and tabs alone are skipped; any other leading character makes the result 0.
  size_t i = 0;
  while (i < sn.size() && (sn[i] == ' ' || sn[i] == '\t')) ++i;
  // The digit is tested here because strtoul would also take a sign and turn "-1" into a huge
  // number. With the test "-1" gives 0, while " 12ab" gives 12.
  if (i >= sn.size() || sn[i] < '0' || sn[i] > '9') return 0;
  return static_cast<uint32_t>(std::strtoul(sn.c_str() + i, nullptr, 10));
}

// Items into pages [TU32 app, list] of 20, the remainder as a short page,
// to the name's subscribers (no session, no route).
template <class List, class Item>
void StatePostPages(const char* name, uint32_t app, const std::vector<Item>& items) {
  // One list is filled, posted and cleared again. 45 items give pages of 20, 20 and 5; 40 items
  // give two pages and no empty third one; no items give no page at all.
  List list;
  for (const Item& item : items) {
    *list.add_array() = item;
    if (static_cast<uint32_t>(list.array_size()) == kStatePageItems) {
      list.set_array_count(kStatePageItems);
      ImPostWithU32(name, app, &list);
      // Clearing removes the items and the count of the page just sent; otherwise the next page
      // would start with them.
      list.Clear();
    }
  }
  // What is left after the last full page. The count field is set from the list itself, so the two
  // agree on short pages too.
  if (list.array_size() > 0) {
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    ImPostWithU32(name, app, &list);
  }
}

// Turns a client record into a bus item. The address is measured with a bound because it may fill
// its array without a terminating zero.
mt::TImUserStateEx StateItemEx(const TMemberCapability& rec) {
  mt::TImUserStateEx item;
  item.set_no(std::string(rec.szJid, strnlen(rec.szJid, sizeof rec.szJid)));
  ImFillCapability(rec, &item);
  return item;
}

// Parses "a@b" into a room record (node and service); false when it is no
// room address.
bool StateRoomOf(const std::string& text, TRoomPair* room) {
  *room = {};
  // The record is cleared before parsing, and the room was cleared above, so a refused text leaves
  // an empty room behind.
  TJidRecord jid{};
  if (text.empty() || !ImJidFromText(text, &jid)) return false;
  // Both parts are copied as whole arrays and then terminated at index 63, which limits node and
  // service to 63 characters each.
  std::memcpy(room->roomId, jid.node, sizeof room->roomId);
  std::memcpy(room->service, jid.domain, sizeof room->service);
  room->roomId[63] = room->service[63] = '\0';
  return true;
}

// Copies text into a fixed array, cut if needed and terminated in any case: the array is zeroed
// and at most size - 1 characters are written. Into 8 bytes "abcdefghij" becomes "abcdefg". The
// size must be at least 1, since size - 1 would wrap at 0.
void StateCopyText(char* dst, size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::memcpy(dst, src.data(), std::min(src.size(), size - 1));
}

// The stored screened list as ids, bounded to 32 of 127 characters. The
// list may have been written by another client: *whole is false when it
// holds more ids or a longer one than that (ids come out as far as read).
std::vector<std::string> StateScreenedIds(const std::string& value, bool* whole = nullptr) {
  std::vector<std::string> ids;
  bool fits = true;
  std::string_view rest(value);
  while (!rest.empty()) {
    // Skips any run of blanks, so double or leading blanks give no empty ids; blanks at the end
    // finish the loop.
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // Without a further blank, find returns npos, and the minimum makes the id reach to the end of
    // the text.
    const size_t end = std::min(rest.find(' '), rest.size());
    // The two limits act differently: a 33rd id ends the reading, while an id that is too long is
    // taken cut to 127 characters and the reading goes on. Both clear the flag.
    if (ids.size() >= kStateMaxScreened || end > kStateMaxRoomIdLen) {
      fits = false;
      if (ids.size() >= kStateMaxScreened) break;
    }
    ids.emplace_back(rest.substr(0, std::min(end, kStateMaxRoomIdLen)));
    // Removes the id at its full length, even if it was stored cut, so its tail is not read as
    // another id.
    rest.remove_prefix(end);
  }
  if (whole != nullptr) *whole = fits;
  return ids;
}

}  // namespace

// Request names and their methods. The methods follow one pattern: take the bodies and drop the
// message if one is missing, answer an invalid handle with kImErrInvalidHandle, then call the
// client and answer with its code. Group and user lists go out as _Ntf pages closed by a _Fin_Ntf.
// SubscribeMsg reads this table too, so a new request needs just a row here.
const TMtMsgRoute<CMtImMsgStateHandler> CMtImMsgStateHandler::kStateRoutes[] = {
    {ev::Ev_MT_ImModifySelfState_Req, &CMtImMsgStateHandler::OnQuerySetSelfState},
    {ev::Ev_MT_ImQueryOnlineStateByGroupSn_Req, &CMtImMsgStateHandler::OnQueryMembersStateByGroup},
    {ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Req, &CMtImMsgStateHandler::OnQueryMembersStateByGroupEx},
    {ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Req,
     &CMtImMsgStateHandler::OnQueryMembersStateByGroupAndPosition},
    {ev::Ev_MT_ImGetUsersState_Req, &CMtImMsgStateHandler::OnGetUsersState},
    {ev::Ev_MT_ImGetUsersStateEx_Req, &CMtImMsgStateHandler::OnGetUsersStateEx},
    {ev::Ev_MT_ImSendCharState_Req, &CMtImMsgStateHandler::OnSendCharState},
    {ev::Ev_MT_ImSendSplash_Req, &CMtImMsgStateHandler::OnSendSplash},
    {ev::Ev_MT_ImConfig_Req, &CMtImMsgStateHandler::OnCustomConfig},
    {ev::Ev_MT_ImScreenChatrom_Req, &CMtImMsgStateHandler::OnScreenChatroom},
    {ev::Ev_MT_ImGetScreenedChatroms_Req, &CMtImMsgStateHandler::OnGetScreenedChatrooms},
    {ev::Ev_MT_ImScreenChatromR_Req, &CMtImMsgStateHandler::OnScreenChatroomR},
    {ev::Ev_MT_ImMulitChatGetRosters_Req, &CMtImMsgStateHandler::OnGetChatroomRosters},
    {ev::Ev_MT_ImTempSubscribe_Req, &CMtImMsgStateHandler::OnTempSubscribe},
    {ev::Ev_MT_ImUnTempSubscribe_Req, &CMtImMsgStateHandler::OnUnTempSubscribe},
    {ev::Ev_MT_ImGetOrganizationState_Req, &CMtImMsgStateHandler::OnGetOrganizationState},
};

CMtImMsgStateHandler::CMtImMsgStateHandler(CInstance* owner) : CMtImAbstractHandler(owner) {
  (void)RegRoutes(kStateRoutes);
}

CMtImMsgStateHandler::~CMtImMsgStateHandler() = default;

void CMtImMsgStateHandler::SubscribeMsg() {
  // The names come from the route table, so what is subscribed to and what is routed cannot drift
  // apart.
  std::string_view names[std::size(kStateRoutes)];
  for (size_t i = 0; i < std::size(kStateRoutes); ++i) names[i] = kStateRoutes[i].name;
  SubscribeNames("CMtImMsgStateHandler", names, std::size(names));
}

// ---------------------------------------------------------------- own state

uint32_t CMtImMsgStateHandler::OnQuerySetSelfState(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImSetUserState* st = msg->GetBody<mt::TImSetUserState>(1);
  if (app == nullptr || st == nullptr) {
    StateDropped("OnQuerySetSelfState");
    return 1;
  }
  // Going offline through this request is ignored and gets no answer. The test needs statevalid:
  // without it the state field carries no wish and the request goes on.
  if (st->statevalid() && st->state() == mt::em_state_offline) {
    MT_LOG_INFO(kImModule, "[CMtImMsgStateHandler::OnQuerySetSelfState] disable the offline state from ui");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImModifySelfState_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Tells the client which of the two values count: 1 for the state, 2 for the gk flag, 3 for
  // both. Both values are passed in any case, so without the mask an unset field would look like a
  // real one.
  const uint32_t mask = (st->statevalid() ? 1u : 0u) + (st->gkconnectedvalid() ? 2u : 0u);
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetStatus()");
    rc = LibJingleEx::SetStatus(CMtImMsgLoginHandler::ClientOf(app->value()), static_cast<uint32_t>(ImPresenceToXmpp(st->state())), 0,
                                st->gkconnected() ? 1u : 0u, mask);
  }
  ReplyResult(ev::Ev_MT_ImModifySelfState_Rsp, rc, *msg);
  return 1;
}

// ---------------------------------------------------------------- whole groups

uint32_t CMtImMsgStateHandler::OnQueryMembersStateByGroup(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImSn* sn = msg->GetBody<mt::TImSn>(1);
  if (app == nullptr || sn == nullptr) {
    StateDropped("OnQueryMembersStateByGroup");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const uint32_t hApp = app->value();
  const uint32_t group = StateGroupOf(sn->sn());
  // One buffer serves every round of the loop; each call gets the full capacity in count and gets
  // back the number of records it filled.
  std::vector<TDmsPresence> records(kStateClientBatch);
  // Starts at 0 and is moved on by the client, so each call continues where the last one stopped.
  // It has to live outside the loop.
  uint32_t position = 0;
  uint32_t rc = 0;
  // Fetches the group in batches. JINGLE_ERR_PAGE_FULL means the buffer was filled and more
  // follows, 0 means this was the last batch. For 300 members the rounds bring 128, 128 and 44
  // records.
  for (;;) {
    uint32_t count = kStateClientBatch;
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsGetPresenceByGroup()");
      rc = LibJingleEx::DmsGetPresenceByGroup(CMtImMsgLoginHandler::ClientOf(hApp), records.data(), &count, group, &position);
    }
    if (rc != 0 && rc != JINGLE_ERR_PAGE_FULL) break;
    // The count comes back from the client; the bound keeps the loop below inside the buffer.
    count = std::min(count, kStateClientBatch);
    std::vector<mt::TImUserState> items;
    for (uint32_t i = 0; i < count; ++i) {
      mt::TImUserState item;
      item.set_no(ImJidText(records[i].jid, false));  // terminates its own copy
      item.set_state(StateOnline(records[i].nPresence));
      items.push_back(std::move(item));
    }
    // Pages are cut per batch: 128 records give six pages of 20 and one of 8. A short page can
    // therefore come in the middle, and the end is marked by the _Fin_Ntf alone.
    StatePostPages<mt::TImUserStateList>(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Ntf, hApp, items);
    // A full answer that moved nothing on would never end.
    if (rc == 0 || count == 0) break;
  }
  // Reached also when a later batch fails. Pages already posted stay posted, and this answer takes
  // the place of the _Fin_Ntf.
  if (rc != 0 && rc != JINGLE_ERR_PAGE_FULL) {
    ReplyResult(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Rsp, rc, *msg);
    return 1;
  }
  // The request itself becomes the closing message, so its handle and group bodies tell the
  // receivers which query has ended.
  msg->SetMsgId(ev::Ev_MT_ImQueryOnlineStateByGroupSn_Fin_Ntf);
  // Without a session the closing message goes to the subscribers of the name, like the pages
  // before it.
  msg->SetSessionId("");
  (void)ImPostToDispatch(*msg);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnQueryMembersStateByGroupEx(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImSn* sn = msg->GetBody<mt::TImSn>(1);
  if (app == nullptr || sn == nullptr) {
    StateDropped("OnQueryMembersStateByGroupEx");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const uint32_t hApp = app->value();
  // Fetched once and used for every round of the loop.
  void* client = CMtImMsgLoginHandler::ClientOf(hApp);
  const uint32_t group = StateGroupOf(sn->sn());
  std::vector<TMemberCapability> records(kStateClientBatch);
  uint32_t position = 0;
  uint32_t rc = 0;
  // The same batch loop as in OnQueryMembersStateByGroup, with capability records in place of
  // plain presence. The resource table and its length are passed so that the client can match
  // resources against it.
  for (;;) {
    uint32_t count = kStateClientBatch;
    {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsGetPresenceByGroup2()");
      rc = LibJingleEx::DmsGetPresenceByGroup2(client, ImResourceTable(), kImResourceCount, records.data(), &count, group,
                                               &position);
    }
    if (rc != 0 && rc != JINGLE_ERR_PAGE_FULL) break;
    count = std::min(count, kStateClientBatch);
    std::vector<mt::TImUserStateEx> items;
    for (uint32_t i = 0; i < count; ++i) items.push_back(StateItemEx(records[i]));
    StatePostPages<mt::TImUserStateListEx>(ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Ntf, hApp, items);
    // Ends on the last batch, and also on a full answer without records, which would otherwise
    // repeat without end.
    if (rc == 0 || count == 0) break;
  }
  if (rc != 0 && rc != JINGLE_ERR_PAGE_FULL) {
    ReplyResult(ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Rsp, rc, *msg);
    return 1;
  }
  // A new message carries the handle and the group, so nothing of the request's session or route
  // gets into it.
  CMtMsg fin;
  fin.SetMsgId(ev::Ev_MT_ImQueryOnlineStateByGroupSnEx_Fin_Ntf);
  fin.AddBody(ImU32(hApp));
  fin.AddBody(*sn);
  (void)ImPostToDispatch(fin);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnQueryMembersStateByGroupAndPosition(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImSn* sn = msg->GetBody<mt::TImSn>(1);
  const mt::TU32* pos = msg->GetBody<mt::TU32>(2);
  if (app == nullptr || sn == nullptr || pos == nullptr) {
    StateDropped("OnQueryMembersStateByGroupAndPosition");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    MT_LOG_WARN(kImModule, "[OnQueryMembersStateByGroupAndPosition] Error with invalid app");
    ReplyResult(ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  void* client = CMtImMsgLoginHandler::ClientOf(app->value());
  std::vector<TMemberCapability> records(kStatePageItems);
  uint32_t count = kStatePageItems;
  // A local copy, because the client writes the position it reached into it. The request's own
  // body keeps the position asked for and goes back unchanged in the answer.
  uint32_t position = pos->value();
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::DmsGetPresenceByGroup2()");
    rc = LibJingleEx::DmsGetPresenceByGroup2(client, ImResourceTable(), kImResourceCount, records.data(), &count,
                                             StateGroupOf(sn->sn()), &position);
  }
  // A full page is a normal result here: the caller asked for one page and learns from the last
  // flag whether there is more.
  if (rc != 0 && rc != JINGLE_ERR_PAGE_FULL) {
    MT_LOG_WARN(kImModule, "[OnQueryMembersStateByGroupAndPosition] Error with req return");
    ReplyResult(ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Rsp, rc, *msg);
    return 1;
  }
  count = std::min(count, kStatePageItems);
  MT_LOG_INFO(kImModule, "[CMtImMsgStateHandler::OnQueryMembersStateByGroupAndPosition] eRet：%d, dwCnt:%d",
              static_cast<int>(rc), static_cast<int>(count));
  mt::TImUserStateListEx list;
  // The list, unlike the paged notifications, is posted even when it is empty, with a count of 0.
  for (uint32_t i = 0; i < count; ++i) *list.add_array() = StateItemEx(records[i]);
  list.set_array_count(count);
  mt::TBOOL32 last;
  // True when the client reported 0, false after JINGLE_ERR_PAGE_FULL: false means that members
  // follow after this page.
  last.set_value(rc == 0);
  // The two bodies are added behind the request's own, so the receiver finds handle, group and
  // position first, then the list and the flag.
  msg->AddBody(list);
  msg->AddBody(last);
  ReplyOk(ev::Ev_MT_ImQueryOnlineStateByGroupSnAndPosition_Rsp, *msg);
  return 1;
}

// ---------------------------------------------------------------- named users

uint32_t CMtImMsgStateHandler::OnGetUsersState(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImNOList* nos = msg->GetBody<mt::TImNOList>(1);
  if (app == nullptr || nos == nullptr) {
    StateDropped("OnGetUsersState");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImGetUsersState_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const uint32_t hApp = app->value();
  std::vector<mt::TImUserState> items;
  for (const mt::TImNO& no : nos->array()) {
    TJidRecord jid{};
    // Stays 0 when the number is no valid address. The user is still listed, with the state that 0
    // maps to, so the pages hold one item for each number asked about.
    int32_t presence = 0;
    if (ImJidFromText(no.no(), &jid)) {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetFriendPresence()");
      presence = LibJingleEx::GetFriendPresence(CMtImMsgLoginHandler::ClientOf(hApp), &jid);
    }
    mt::TImUserState item;
    // The number goes back exactly as it was asked for, not as parsed, so the receiver can match
    // it with its request.
    item.set_no(no.no());
    item.set_state(StateOnline(presence));
    items.push_back(std::move(item));
  }
  // Pages are built after all users were asked, so here, unlike in the group queries, a short page
  // is the last one.
  StatePostPages<mt::TImUserStateList>(ev::Ev_MT_ImGetUsersState_Ntf, hApp, items);
  // Carries the list that was asked for. It is posted for an empty list as well, where it is the
  // one message sent.
  ImPostWithU32(ev::Ev_MT_ImGetUsersState_Fin_Ntf, hApp, nos);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnGetUsersStateEx(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImNOList* nos = msg->GetBody<mt::TImNOList>(1);
  if (app == nullptr || nos == nullptr) {
    StateDropped("OnGetUsersStateEx");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImGetUsersStateEx_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  const uint32_t hApp = app->value();
  void* client = CMtImMsgLoginHandler::ClientOf(hApp);
  std::vector<mt::TImUserStateEx> items;
  for (const mt::TImNO& no : nos->array()) {
    mt::TImUserStateEx item;
    // Set before anything can fail, so an address that does not parse still gives an item with its
    // number.
    item.set_no(no.no());
    TJidRecord jid{};
    if (ImJidFromText(no.no(), &jid)) {
      // Cleared for each user, so nothing of the previous one can show up in this item.
      TMemberCapability rec{};
      uint32_t rc = 0;
      {
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetMemberCapabilities()");
        rc = ImGetMemberCapability(client, jid, &rec);
      }
      if (rc == 0) ImFillCapability(rec, &item);  // otherwise (9: not known) the number alone
    }
    items.push_back(std::move(item));
  }
  StatePostPages<mt::TImUserStateListEx>(ev::Ev_MT_ImGetUsersStateEx_Ntf, hApp, items);
  ImPostWithU32(ev::Ev_MT_ImGetUsersStateEx_Fin_Ntf, hApp, nos);
  return 1;
}

// ---------------------------------------------------------------- chat state, splash

uint32_t CMtImMsgStateHandler::OnSendCharState(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImCharState* cs = msg->GetBody<mt::TImCharState>(1);
  if (app == nullptr || cs == nullptr) {
    StateDropped("OnSendCharState");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImSendCharState_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  TJidRecord jid{};
  // Preset for the case that the peer's number does not parse: the client is then not called and
  // this code is the answer.
  uint32_t rc = JINGLE_ERR_INVALID_ARG;
  if (ImJidFromText(cs->peerno(), &jid)) {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendCharState()");
    rc = LibJingleEx::SendCharState(CMtImMsgLoginHandler::ClientOf(app->value()), &jid,
                                    ImCharStateToXmpp(static_cast<uint32_t>(cs->charstate())));
  }
  ReplyResult(ev::Ev_MT_ImSendCharState_Rsp, rc, *msg);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnSendSplash(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImSplash* splash = msg->GetBody<mt::TImSplash>(1);
  if (app == nullptr || splash == nullptr) {
    StateDropped("OnSendSplash");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImSendSplash_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  TJidRecord jid{};
  uint32_t rc = JINGLE_ERR_INVALID_ARG;
  if (ImJidFromText(splash->peerno(), &jid)) {
    // The record starts cleared: besides the type and parameter 1, which carries the splash type,
    // everything is 0.
    TCustomBody body{};
    body.nType = 1;
    body.nParam[1] = static_cast<int32_t>(splash->splashtype());
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SendCustomMsg()");
    rc = LibJingleEx::SendCustomMsg(CMtImMsgLoginHandler::ClientOf(app->value()), &jid, &body);
  }
  ReplyResult(ev::Ev_MT_ImSendSplash_Rsp, rc, *msg);
  return 1;
}

// ---------------------------------------------------------------- custom configuration

uint32_t CMtImMsgStateHandler::OnCustomConfig(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  // Taken as mutable because a read puts the values straight into the request, which then goes
  // back as the answer.
  mt::TImCustomCfg* cfg = msg->GetMutableBody<mt::TImCustomCfg>(1);
  if (app == nullptr || cfg == nullptr) {
    StateDropped("OnCustomConfig");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImConfig_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // The sender's own count. The check below bounds it on both sides, so the record array is never
  // empty and each items(i) exists.
  const uint32_t n = cfg->itemscnt();
  // Only the items present are read: a count beyond them is a missing argument.
  if (n < 1 || n > MAX_CUSTOM_CFG_ITEMS || n > static_cast<uint32_t>(cfg->items_size())) {
    ReplyResult(ev::Ev_MT_ImConfig_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  void* client = CMtImMsgLoginHandler::ClientOf(app->value());
  std::vector<TCustomConfigItem> records(n);
  // Keys are filled in for reading and writing alike. A key longer than its array is cut by
  // StateCopyText.
  for (uint32_t i = 0; i < n; ++i) {
    records[i] = {};
    StateCopyText(records[i].szKey, sizeof records[i].szKey, cfg->items(static_cast<int>(i)).key());
  }
  if (cfg->get()) {
    // Items are read one by one, and the first failure ends the request with that code. Items
    // before it have already received their values in the message, so values count only with a
    // result of 0.
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t rc = 0;
      {
        CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetCustomCfg()");
        rc = LibJingleEx::GetCustomCfg(client, &records[i]);
      }
      if (rc != 0) {
        ReplyResult(ev::Ev_MT_ImConfig_Rsp, rc, *msg);
        return 1;
      }
      // The value comes from the client; the forced end keeps set_value from reading past the
      // array if it was filled to the last byte.
      records[i].szValue[sizeof records[i].szValue - 1] = '\0';
      cfg->mutable_items(static_cast<int>(i))->set_value(records[i].szValue);
    }
    ReplyOk(ev::Ev_MT_ImConfig_Rsp, *msg);
    return 1;
  }
  for (uint32_t i = 0; i < n; ++i)
    StateCopyText(records[i].szValue, sizeof records[i].szValue, cfg->items(static_cast<int>(i)).value());
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetCustomCfg()");
    // All items go to the client in one call, so a single code answers for the whole set, unlike
    // in reading.
    rc = LibJingleEx::SetCustomCfg(client, records.data(), n);
  }
  ReplyResult(ev::Ev_MT_ImConfig_Rsp, rc, *msg);
  return 1;
}

// Reads the stored list as raw text for the two methods below. The value is empty on failure as
// well as for an empty list, so callers must look at the code first: writing a list back after a
// failed read would wipe the stored one. The handle must already be checked.
uint32_t CMtImMsgStateHandler::ReadScreenedRooms(uint32_t app, std::string* value) {
  TCustomConfigItem item{};
  StateCopyText(item.szKey, sizeof item.szKey, kStateScreenedKey);
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetCustomCfg()");
    rc = LibJingleEx::GetCustomCfg(CMtImMsgLoginHandler::ClientOf(app), &item);
  }
  // Terminates the array before it is read as text, whatever the client put into it.
  item.szValue[sizeof item.szValue - 1] = '\0';
  value->assign(rc == 0 ? item.szValue : "");
  return rc;
}

uint32_t CMtImMsgStateHandler::OnScreenChatroom(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImScreenChatroom* req = msg->GetBody<mt::TImScreenChatroom>(1);
  if (app == nullptr || req == nullptr) {
    StateDropped("OnScreenChatroom");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImScreenChatrom_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Screening changes one id but stores the whole list: read it, change it in memory, write it
  // back. Each check in between returns before the write, so a refusal leaves the stored list as
  // it was.
  std::string value;
  if (const uint32_t rc = ReadScreenedRooms(app->value(), &value); rc != 0) {
    ReplyResult(ev::Ev_MT_ImScreenChatrom_Rsp, rc, *msg);
    return 1;
  }
  bool whole = true;
  std::vector<std::string> ids = StateScreenedIds(value, &whole);
  if (!whole) {
    // Written back from what was read, the ids past 32 would be lost and the
    // long ones stored cut: the stored list stays as it is.
    MT_LOG_WARN(kImModule, "[CMtImMsgStateHandler::OnScreenChatroom] stored list of %zu characters holds more than "
                "32 ids of 127 characters: left as it is", value.size());
    ReplyResult(ev::Ev_MT_ImScreenChatrom_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  const std::string& room = req->roomid();
  const auto found = std::find(ids.begin(), ids.end(), room);
  // Compares what is with what is wanted. Listed and to be screened, or not listed and to be
  // released, both need no write. Releasing an id that could not be stored at all is therefore
  // answered with success.
  if ((found != ids.end()) == req->screen()) {
    ReplyOk(ev::Ev_MT_ImScreenChatrom_Rsp, *msg);  // nothing to change
    return 1;
  }
  if (req->screen()) {
    // The list holds 32 ids of 127 characters, separated by single blanks:
    // an id it cannot hold whole is refused rather than stored cut.
    if (room.empty() || room.size() > kStateMaxRoomIdLen || room.find(' ') != std::string::npos ||
        ids.size() >= kStateMaxScreened) {
      ReplyResult(ev::Ev_MT_ImScreenChatrom_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
      return 1;
    }
    // Appended at the end; the order of the ids already stored is kept.
    ids.push_back(room);
  } else {
    // The iterator is valid here: this branch is reached just when the id was found, and the list
    // has not changed since the search.
    ids.erase(found);
  }
  std::string rebuilt;
  for (const std::string& id : ids) {
    // The blank goes in front of each id but the first, so the text has none at its end. Extra
    // blanks in the list that was read disappear here.
    if (!rebuilt.empty()) rebuilt += ' ';
    rebuilt += id;
  }
  // With the present limits the text reaches at most 4095 characters and passes. The check matters
  // once one of the limits is raised: StateCopyText would then cut the last ids without notice.
  if (rebuilt.size() > kStateCfgValueMax) {
    ReplyResult(ev::Ev_MT_ImScreenChatrom_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
    return 1;
  }
  TCustomConfigItem item{};
  StateCopyText(item.szKey, sizeof item.szKey, kStateScreenedKey);
  StateCopyText(item.szValue, sizeof item.szValue, rebuilt);
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::SetCustomCfg()");
    // One record is written, and it replaces the former value of the key as a whole.
    rc = LibJingleEx::SetCustomCfg(CMtImMsgLoginHandler::ClientOf(app->value()), &item, 1);
  }
  ReplyResult(ev::Ev_MT_ImScreenChatrom_Rsp, rc, *msg);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnGetScreenedChatrooms(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  if (app == nullptr) {
    StateDropped("OnGetScreenedChatrooms");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImGetScreenedChatroms_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  std::string value;
  if (const uint32_t rc = ReadScreenedRooms(app->value(), &value); rc != 0) {
    ReplyResult(ev::Ev_MT_ImGetScreenedChatroms_Rsp, rc, *msg);
    return 1;
  }
  mt::TImScreenedChatrooms rooms;
  // The second argument is left out: for showing the list, ids beyond the limits are acceptable as
  // cut or left out, whereas OnScreenChatroom refuses to change such a list.
  for (const std::string& id : StateScreenedIds(value)) rooms.add_roomids(id);
  // Counts the ids actually put into the answer, which can be fewer than the stored text holds.
  rooms.set_count(static_cast<uint32_t>(rooms.roomids_size()));
  // The request's session and route, with [TU32 0, TU32 app, the rooms].
  const uint32_t hApp = app->value();
  CMtMsg rsp;
  rsp.SetSessionId(msg->GetSessionId());
  rsp.SetSeqId(msg->GetSeqId());
  rsp.SetUserData(msg->GetUserData());
  rsp.SetReqPath(msg->GetReqPath());
  rsp.SetMsgId(ev::Ev_MT_ImGetScreenedChatroms_Rsp);
  rsp.AddBody(ImU32(0));
  rsp.AddBody(ImU32(hApp));
  rsp.AddBody(rooms);
  (void)ImPostToDispatch(rsp);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnScreenChatroomR(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImScreenChatroomR* req = msg->GetBody<mt::TImScreenChatroomR>(1);
  if (app == nullptr || req == nullptr) {
    StateDropped("OnScreenChatroomR");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImScreenChatromR_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // The first `count` ids, at most 16, and never more than the request holds.
  const uint32_t n = std::min({req->count(), static_cast<uint32_t>(req->roomids_size()), kStateMaxScreenR});
  // Fixed to the limit that also bounds n, so the index below stays inside the array.
  TRoomPair rooms[kStateMaxScreenR] = {};
  for (uint32_t i = 0; i < n; ++i) {
    // One text that is no room address refuses the whole request. The client has not been called
    // yet, so no room is screened halfway.
    if (!StateRoomOf(req->roomids(static_cast<int>(i)), &rooms[i])) {
      ReplyResult(ev::Ev_MT_ImScreenChatromR_Rsp, JINGLE_ERR_INVALID_ARG, *msg);
      return 1;
    }
  }
  uint32_t rc = 0;
  void* client = CMtImMsgLoginHandler::ClientOf(app->value());
  // Both directions pass the parsed rooms to the client directly. The list kept under the
  // configuration key is neither read nor changed here.
  if (req->screen()) {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::ScreenChatroomsMsg()");
    rc = LibJingleEx::ScreenChatroomsMsg(client, rooms, n);
  } else {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::UnScreenChatroomsMsg()");
    rc = LibJingleEx::UnScreenChatroomsMsg(client, rooms, n);
  }
  ReplyResult(ev::Ev_MT_ImScreenChatromR_Rsp, rc, *msg);
  return 1;
}

// ---------------------------------------------------------------- rooms, subscriptions, organization

uint32_t CMtImMsgStateHandler::OnGetChatroomRosters(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TU32* roomHandle = msg->GetBody<mt::TU32>(1);
  const mt::TRoomId* room = msg->GetBody<mt::TRoomId>(2);
  if (app == nullptr || roomHandle == nullptr || room == nullptr) {
    StateDropped("OnGetChatroomRosters");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(ev::Ev_MT_ImMulitChatGetRosters_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  // Cut to 128 characters and kept as a copy that lives until after the call, since the client
  // gets a pointer into it.
  const std::string id = room->roomid().substr(0, 128);
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::GetChatRoomMembers()");
    // The call takes the room id and no client, so the handle is used just for the check above.
    rc = LibJingleEx::GetChatRoomMembers(id.c_str());
  }
  ReplyResult(ev::Ev_MT_ImMulitChatGetRosters_Rsp, rc, *msg);
  return 1;
}

// Common body of the two requests, which differ in the answer's name, the name in the log and the
// client call. The answer's name is chosen first because the error paths need it too.
uint32_t CMtImMsgStateHandler::TempSubscribe(CMtMsg* msg, bool subscribe) {
  const char* answer = subscribe ? ev::Ev_MT_ImTempSubscribe_Rsp : ev::Ev_MT_ImUnTempSubscribe_Rsp;
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TImNO* no = msg->GetBody<mt::TImNO>(1);
  if (app == nullptr || no == nullptr) {
    StateDropped(subscribe ? "OnTempSubscribe" : "OnUnTempSubscribe");
    return 1;
  }
  if (!IsValidHandle(app->value())) {
    ReplyResult(answer, kImErrInvalidHandle, *msg);
    return 1;
  }
  TJidRecord jid{};
  // The answer when the number does not parse; neither client call is made then.
  uint32_t rc = JINGLE_ERR_INVALID_ARG;
  if (ImJidFromText(no->no(), &jid)) {
    if (subscribe) {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::TempSubscribe()");
      rc = LibJingleEx::TempSubscribe(CMtImMsgLoginHandler::ClientOf(app->value()), &jid);
    } else {
      CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::UnTempSubscribe()");
      rc = LibJingleEx::UnTempSubscribe(CMtImMsgLoginHandler::ClientOf(app->value()), &jid);
    }
  }
  ReplyResult(answer, rc, *msg);
  return 1;
}

uint32_t CMtImMsgStateHandler::OnTempSubscribe(CMtMsg* msg, uint32_t, uint32_t) { return TempSubscribe(msg, true); }

uint32_t CMtImMsgStateHandler::OnUnTempSubscribe(CMtMsg* msg, uint32_t, uint32_t) {
  return TempSubscribe(msg, false);
}

uint32_t CMtImMsgStateHandler::OnGetOrganizationState(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* app = msg->GetBody<mt::TU32>(0);
  const mt::TString* name = msg->GetBody<mt::TString>(1);
  if (app == nullptr || name == nullptr) {
    StateDropped("OnGetOrganizationState");
    return 1;
  }
  // The name is cut to 64 characters once, and this copy is used for the log, the client call and
  // the stored name, so the three agree.
  const std::string enterprise = name->value().substr(0, 64);
  MT_LOG_INFO(kImModule, "[CMtImMsgStateHandler::OnGetOrganizationState] app:%u, enterprise:%s",
              static_cast<unsigned>(app->value()), enterprise.c_str());
  if (!IsValidHandle(app->value())) {
    MT_LOG_WARN(kImModule, "[CMtImMsgStateHandler::OnGetOrganizationState] invalid app:%u",
                static_cast<unsigned>(app->value()));
    ReplyResult(ev::Ev_MT_ImGetOrganizationState_Rsp, kImErrInvalidHandle, *msg);
    return 1;
  }
  uint32_t rc = 0;
  {
    CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::EnterEnterpriseStatusRoom()");
    rc = LibJingleEx::EnterEnterpriseStatusRoom(CMtImMsgLoginHandler::ClientOf(app->value()), enterprise.c_str());
  }
  // Kept after success alone: a failed attempt leaves the name of the room entered before.
  if (rc == 0) m_strEnterpriseName = enterprise;
  ReplyResult(ev::Ev_MT_ImGetOrganizationState_Rsp, rc, *msg);
  return 1;
}
