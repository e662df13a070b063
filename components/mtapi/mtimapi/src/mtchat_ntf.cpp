// IMtChat: the message map's handlers. Every handler of
// tables/im/handlers_chat.tsv makes its event from the chat map's row of
// the name it received, among the rows of the names it serves
// (HandleChatRowOf): the first datum in the row's form, the second
// converted from one body, the row's log line. A message that lacks a body
// the row needs, or brings it as another record, raises nothing and logs
// nothing. The object keeps no state: each event is made
// from its message alone.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_im.h"
#include "mtapi/mtapi_structs.h"
#include "mtchat.h"
#include "mtchat_rows.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"

static_assert(sizeof(TImComm_Api) == 280 && offsetof(TImComm_Api, achParam) == 12 &&
              offsetof(TImComm_Api, qwParam) == 272);
static_assert(sizeof(TImOfflineFileMsgOverflow_Api) == 1100 && offsetof(TImOfflineFileMsgOverflow_Api, achDestNO) == 4 &&
              offsetof(TImOfflineFileMsgOverflow_Api, achFilePath) == 69 &&
              offsetof(TImOfflineFileMsgOverflow_Api, dwParam) == 1096);
// The sizes the observers read.
static_assert(sizeof(TImSelfDef_Api) == 4240 && sizeof(TImSelfDefInfo_Api) == 136 && sizeof(TImNOList_Api) == 1304);
static_assert(sizeof(TImGroupList_Api) == 2204 && sizeof(TImSn_Api) == 21 && sizeof(TImGroupInfo_Api) == 110);
static_assert(sizeof(TImMemberList_Api) == 111444 && sizeof(TImMemberFullInfo_Api) == 11300 &&
              sizeof(TImMemberInfo_Api) == 11144);
static_assert(sizeof(TRestErrorInfo_Api) == 292 && sizeof(TMTSearchUserInfo_Api) == 11152 && sizeof(TImMoveMember_Api) == 63);
static_assert(sizeof(TDeviceOnlineState_Api) == 116 && sizeof(TImUserStateList_Api) == 1444 &&
              sizeof(TImUserStateListEx_Api) == 4484);
static_assert(sizeof(TImSetUserState_Api) == 84 && sizeof(TImP2PChatMessage_Api) == 3384 &&
              sizeof(TImMultiChatCreateInfo_Api) == 376);
static_assert(sizeof(TRoomId_Api) == 129 && sizeof(TImMultiChatMemberInfo_Api) == 1440 &&
              sizeof(TImMultiChatMemberInfoEx_Api) == 224 && sizeof(TImMultiChatMessage_Api) == 3452);
static_assert(sizeof(TPersistentChatroomItem_Api) == 258 && sizeof(TImNO_Api) == 65 &&
              sizeof(TDeviceOnlineStateCacheList_Api) == 2524 && sizeof(TImChatRoomInfo_Api) == 264);
static_assert(sizeof(TDeclineInfo_Api) == 328 && sizeof(TImMultiChatRosterItemList_Api) == 1660 &&
              sizeof(TImMultiChatAddMembernotify_Api) == 200 && sizeof(TChatroomMemberCacheList_Api) == 9284);
static_assert(sizeof(TPersistentChatroomList_Api) == 10324 && sizeof(TImCharState_Api) == 76 &&
              sizeof(TImSplash_Api) == 76 && sizeof(TImCustomCfg_Api) == 8336);
static_assert(sizeof(TImScreenChatroom_Api) == 136 && sizeof(TImScreenedChatrooms_Api) == 4129 &&
              sizeof(TFriendConferenceInfo_Api) == 360);
static_assert(sizeof(TBatchAddContacts_Api) == 13084 && sizeof(TBatchDelContacts_Api) == 1348 &&
              sizeof(TBatchMoveContacts_Api) == 1372);
static_assert(sizeof(TMTWbParse_Quor_EntUser_Api) == 10960 && sizeof(TMTAccountManagerSystem_Api) == 856 &&
              sizeof(TImCustomCfgItem_Api) == 2082);

namespace mtchat {
namespace {

constexpr char kSource[] = "mtchat";
constexpr char kModule[] = "MDL_MTAPI_IM";

#define CV(rec, fn, api) Conv{"mt." #rec, &apierased::fn, uint32_t(sizeof(api)), &typeid(mt::rec)}
constexpr Conv kNoConv{};
constexpr Conv kSelfDefInfo = CV(TImSelfDefInfo, Pb2Api_TImSelfDefInfo, TImSelfDefInfo_Api);
constexpr Conv kSelfDefPic = CV(TImSelfDefPic, Pb2Api_TImSelfDefPic, TImSelfDefPic_Api);
constexpr Conv kNOList = CV(TImNOList, Pb2Api_TImNOList, TImNOList_Api);
constexpr Conv kGroupList = CV(TImGroupList, Pb2Api_TImGroupList, TImGroupList_Api);
constexpr Conv kSn = CV(TImSn, Pb2Api_QueryOnlineStateByGroupSn, TImSn_Api);
constexpr Conv kGroupInfo = CV(TImGroupInfo, Pb2Api_TImGroupInfo, TImGroupInfo_Api);
constexpr Conv kMemberList = CV(TImMemberList, Pb2Api_TImMemberList, TImMemberList_Api);
constexpr Conv kMemberFull = CV(TImMemberFullInfo, Pb2Api_TImMemberFullInfo, TImMemberFullInfo_Api);
constexpr Conv kMemberInfo = CV(TImMemberInfo, Pb2Api_TImMemberInfo, TImMemberInfo_Api);
constexpr Conv kRestError = CV(TRestErrorInfo, Pb2Api_LoginPlatformAPIRsp, TRestErrorInfo_Api);
constexpr Conv kSearchUser = CV(TMTSearchUserInfo, Pb2Api_TMTSearchUserInfo, TMTSearchUserInfo_Api);
constexpr Conv kMoveMember = CV(TImMoveMember, Pb2Api_TImMoveMember, TImMoveMember_Api);
constexpr Conv kOnlineState = CV(TDeviceOnlineState, Pb2Api_TDeviceOnlineState, TDeviceOnlineState_Api);
constexpr Conv kUserStates = CV(TImUserStateList, Pb2Api_ImQueryOnlineStateByGroupSn, TImUserStateList_Api);
constexpr Conv kUserStatesEx = CV(TImUserStateListEx, Pb2Api_TImUserStateListEx, TImUserStateListEx_Api);
constexpr Conv kSetUserState = CV(TImSetUserState, Pb2Api_TImSetUserState, TImSetUserState_Api);
constexpr Conv kP2P = CV(TImP2PChatMessage, Pb2Api_ImSendP2PMessage, TImP2PChatMessage_Api);
constexpr Conv kRoomCreate = CV(TImMulitChatCreateInfo, Pb2Api_ImMulitChatCreate, TImMultiChatCreateInfo_Api);
constexpr Conv kRoomId = CV(TRoomId, Pb2Api_MulitChatGetRosters, TRoomId_Api);
constexpr Conv kRoomMembers = CV(TImMultiChatMemberInfo, Pb2Api_TImMultiChatMemberInfo, TImMultiChatMemberInfo_Api);
constexpr Conv kRoomMember = CV(TImMultiChatMemberInfoEx, Pb2Api_TImMultiChatMemberInfoEx, TImMultiChatMemberInfoEx_Api);
constexpr Conv kRoomMessage = CV(TImMultiChatMessage, Pb2Api_TImMultiChatMessage, TImMultiChatMessage_Api);
constexpr Conv kRoomItem = CV(TPersistentChatroomItem, Pb2Api_TPersistentChatroomItem, TPersistentChatroomItem_Api);
constexpr Conv kNO = CV(TImNO, Pb2Api_TImNO, TImNO_Api);
constexpr Conv kRoomInfo = CV(TImChatRoomInfo, Pb2Api_TImChatRoomInfo, TImChatRoomInfo_Api);
constexpr Conv kDecline = CV(TDeclineInfo, Pb2Api_TDeclineInfo, TDeclineInfo_Api);
constexpr Conv kRosterItems = CV(TImMultiChatRosterItemList, Pb2Api_TImMultiChatRosterItemList, TImMultiChatRosterItemList_Api);
constexpr Conv kAddMemberNtf = CV(TImMultiChatAddMembernotify, Pb2Api_TImMultiChatAddMembernotify, TImMultiChatAddMembernotify_Api);
constexpr Conv kRooms = CV(TPersistentChatroomList, Pb2Api_TPersistentChatroomList, TPersistentChatroomList_Api);
constexpr Conv kCharState = CV(TImCharState, Pb2Api_ImCharState, TImCharState_Api);
constexpr Conv kSplash = CV(TImSplash, Pb2Api_TImSplash, TImSplash_Api);
constexpr Conv kCustomCfg = CV(TImCustomCfg, Pb2Api_TImCustomCfg, TImCustomCfg_Api);
constexpr Conv kScreen = CV(TImScreenChatroom, Pb2Api_TImScreenChatroom, TImScreenChatroom_Api);
constexpr Conv kScreened = CV(TImScreenedChatrooms, Pb2Api_TImScreenedChatrooms, TImScreenedChatrooms_Api);
constexpr Conv kFriendConf = CV(TFriendConferenceInfo, Pb2Api_TFriendConferenceInfo, TFriendConferenceInfo_Api);
constexpr Conv kBatchAdd = CV(TBatchAddContacts, Pb2Api_TBatchAddContacts, TBatchAddContacts_Api);
constexpr Conv kBatchDel = CV(TBatchDelContacts, Pb2Api_TBatchDelContacts, TBatchDelContacts_Api);
constexpr Conv kBatchMove = CV(TBatchMoveContacts, Pb2Api_TBatchMoveContacts, TBatchMoveContacts_Api);
constexpr Conv kEntUser = CV(TMTWbParse_Quor_EntUser, Pb2Api_TMTWbParse_Quor_EntUser, TMTWbParse_Quor_EntUser_Api);
constexpr Conv kAccountSystem = CV(TMTAccountManagerSystem, Pb2Api_TMTAccountManagerSystem, TMTAccountManagerSystem_Api);
constexpr Conv kCfgItem = CV(TImCustomCfgItem, Pb2Api_TImCustomCfgItem, TImCustomCfgItem_Api);
constexpr Conv kText = Conv{"mt.TString", nullptr, 257, &typeid(mt::TString)};
constexpr Conv kMemberBatch = CV(TChatroomMemberCacheList, Pb2Api_TChatroomMemberCacheList, TChatroomMemberCacheList_Api);
constexpr Conv kPushed = CV(TDeviceOnlineStateCacheList, Pb2Api_TDeviceOnlineStateCacheList, TDeviceOnlineStateCacheList_Api);
#undef CV

using F = First;
using P = Param;
using K = Pick;
using L = Log;

// What the row's first datum reads of the bodies.
constexpr int FirstNeeds(First f) {
  switch (f) {
    case First::kC: return 2;
    case First::kFileOverflow: return 4;
    case First::kSwallow: return 0;
    default: return 1;
  }
}

// Every body the row reads, and those it needs beyond them.
constexpr uint8_t NeedOf(First f, int paramBody, int secondBody, int need) {
  return uint8_t(std::max({FirstNeeds(f), paramBody + 1, secondBody + 1, need}));
}

// name, event, first, dwParam body and type, second body, converters, pick,
// bodies needed beyond those read, log line.
#define ROW(name, event, first, pb, pt, sb, ok, alt, pick, need, log) \
  Row { ev::Ev_MT_BLL_##name, event, F::first, pb, P::pt, sb, ok, alt, K::pick, NeedOf(F::first, pb, sb, need), L::log }
#define C2(name, event, ok) ROW(name, event, kC, -1, kNone, 2, ok, kNoConv, kOne, 0, kNone)
#define V1(name, event, ok) ROW(name, event, kV, -1, kNone, 1, ok, kNoConv, kOne, 0, kNone)
#define C0(name, event) ROW(name, event, kC, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone)
#define V0(name, event) ROW(name, event, kV, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone)
#define SW(name) ROW(name, 0, kSwallow, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone)

constexpr Row kRows[] = {
    ROW(ImLogin_Rsp, 5029, kC, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kLogin),
    ROW(ImQuerySelfDefInfo_Rsp, 5030, kC, -1, kNone, 2, kSelfDefInfo, kSelfDefPic, kSelfDef, 4, kNone),
    ROW(ImModiySelfDefInfo_Rsp, 5032, kC, -1, kNone, 2, kSelfDefInfo, kSelfDefPic, kSelfDef, 4, kNone),
    ROW(HD_GetImChatroomAvailableRt_Rsp, 5031, kErrBool, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone),
    ROW(ImQueryUserSelfDefInfo_Rsp, 5033, kC, -1, kNone, 2, kSelfDefInfo, kNOList, kByError, 0, kNone),
    ROW(ImQueryGroupInfo_Error_Rsp, 5034, kC, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kGroupErr),
    ROW(ImQueryGroupInfo_Rsp, 5035, kV, -1, kNone, 1, kGroupList, kNoConv, kOne, 0, kGroupPage),
    ROW(ImQueryGroupInfo_Fin_Rsp, 5036, kZ, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kGroupFin),
    C2(ImQueryGroupInfoByGroupSn_Error_Rsp, 5037, kSn),
    ROW(ImQueryGroupInfoByGroupSn_Rsp, 5038, kV, -1, kNone, 1, kGroupList, kNoConv, kOne, 0, kSubGroupPage),
    ROW(ImQueryGroupInfoByGroupSn_Fin_Rsp, 5039, kH, -1, kNone, 1, kSn, kNoConv, kOne, 0, kSubGroupFin),
    C2(ImAddGroupInfo_Rsp, 5040, kGroupInfo),
    ROW(ImDelGroupInfo_Rsp, 5041, kC, 3, kBool, 2, kSn, kNoConv, kOne, 4, kNone),
    C2(ImModifyGroupInfo_Rsp, 5042, kGroupInfo),
    C2(ImQueryMemberInfoByGroupSn_Error_Rsp, 5043, kSn),
    ROW(ImQueryMemberInfoByGroupSn_Rsp, 5044, kV, -1, kNone, 1, kMemberList, kNoConv, kOne, 0, kMemberPage),
    ROW(ImQueryMemberInfoByGroupSn_Fin_Rsp, 5045, kH, -1, kNone, 1, kSn, kNoConv, kOne, 0, kSubGroupFin),
    ROW(ImAddMemberInfo_Rsp, 5046, kC, -1, kNone, 2, kMemberFull, kMemberInfo, kByError, 0, kNone),
    ROW(ImQueryAddMemberInfo_Rsp, 5047, kRest, -1, kNone, 1, kSearchUser, kNoConv, kOne, 0, kNone),
    ROW(ImCopyMember_Rsp, 5048, kC, -1, kNone, 2, kMemberFull, kMemberInfo, kByError, 0, kNone),
    C2(ImDelMemberInfo_Rsp, 5049, kSn),
    C2(ImModifyMemberInfo_Rsp, 5050, kMemberInfo),
    C2(ImMoveMemberInfo_Rsp, 5051, kMoveMember),
    ROW(ImMemberOnlineStateChange_Ntf, 5052, kV, -1, kNone, 1, kOnlineState, kNoConv, kOne, 0, kOnlineChange),
    C2(ImQueryOnlineStateByGroupSn_Rsp, 5053, kSn),
    ROW(ImQueryOnlineStateByGroupSn_Ntf, 5054, kV, -1, kNone, 1, kUserStates, kNoConv, kOne, 0, kOnlinePage),
    V1(ImQueryOnlineStateByGroupSn_Fin_Ntf, 5055, kSn),
    C2(ImQueryOnlineStateByGroupSnEx_Rsp, 5056, kSn),
    ROW(ImQueryOnlineStateByGroupSnEx_Ntf, 5057, kV, -1, kNone, 1, kUserStatesEx, kNoConv, kOne, 0, kOnlineExPage),
    V1(ImQueryOnlineStateByGroupSnEx_Fin_Ntf, 5058, kSn),
    C2(ImModifySelfState_Rsp, 5059, kSetUserState),
    ROW(ImSendP2PMessage_Rsp, 5060, kC, -1, kNone, 2, kP2P, kNoConv, kOne, 0, kP2PRsp),
    ROW(ImSendP2PMessage_Ntf, 5061, kC, -1, kNone, 2, kP2P, kNoConv, kOne, 0, kP2PNtf),
    ROW(ImSendP2PMessageInstant_Rsp, 5062, kV, -1, kNone, 1, kP2P, kNoConv, kOne, 0, kP2PInstant),
    ROW(ImMulitChatCreate_Rsp, 5063, kC, -1, kNone, 2, kRoomCreate, kNoConv, kOne, 0, kMultiCreate),
    V1(ImMulitChatCreate_Ntf, 5064, kRoomCreate),
    ROW(ImMulitChatDestroy_Ntf, 5066, kH, 1, kU32, 2, kRoomId, kNoConv, kOne, 0, kNone),
    C2(ImMulitChatAddMember_Rsp, 5067, kRoomMembers),
    V1(ImMulitChatAddMember_Ntf, 5068, kRoomMember),
    V1(ImMulitChatMemberStatusChange_Ntf, 5069, kRoomMember),
    C2(ImMulitChatDelMember_Rsp, 5070, kRoomMembers),
    V1(ImMulitChatDelMember_Ntf, 5071, kRoomMember),
    V1(ImMulitChatMemberLeave_Ntf, 5073, kRoomMember),
    C2(ImSendMulitSMS_Rsp, 5074, kRoomMessage),
    C2(ImSendMulitSMS_Ntf, 5075, kRoomMessage),
    V1(ImSendMulitSMSInstant_Rsp, 5076, kRoomMessage),
    C0(ImClearDir_Rsp, 5077),
    V1(ImGroupAdd_Ntf, 5088, kGroupInfo),
    ROW(ImGroupDel_Ntf, 5089, kH, 2, kBool, 1, kSn, kNoConv, kOne, 0, kNone),
    V1(ImGroupModify_Ntf, 5090, kGroupInfo),
    V1(ImMemberAdd_Ntf, 5091, kMemberInfo),
    V1(ImMemberDel_Ntf, 5092, kSn),
    V1(ImMemberModify_Ntf, 5093, kMemberInfo),
    V1(ImMemberMove_Ntf, 5094, kMoveMember),
    V1(ImEnterPersistentRoom_Ntf, 5095, kRoomCreate),
    V1(ImEnterPersistentRoomFail_Ntf, 5096, kRoomItem),
    ROW(ImDisconnected_Ntf, Ev_MtApi_ImDisconnected_Ntf, kV, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kDisconnected),
    V1(ImQuerySubscribe_Ntf, 5098, kNO),
    SW(ImInnerNotifyCreateChatRoom_Ntf),
    ROW(ImSetChatroomMessagesReadFlag_Rsp, 5102, kC, 2, kU32, -1, kNoConv, kNoConv, kOne, 0, kNone),
    ROW(ImPushMemberStatus_Ntf, 5103, kPushedStates, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone),
    V0(ImMembersDataReady_Ntf, 5104),
    V1(ImGetUsersState_Rsp, 5105, kNOList),
    ROW(ImGetUsersState_Ntf, 5106, kV, -1, kNone, 1, kUserStates, kNoConv, kOne, 0, kUsersPage),
    V1(ImGetUsersState_Fin_Ntf, 5107, kNOList),
    C2(ImGetUsersStateEx_Rsp, 5108, kNOList),
    ROW(ImGetUsersStateEx_Ntf, 5109, kV, -1, kNone, 1, kUserStatesEx, kNoConv, kOne, 0, kUsersExPage),
    V1(ImGetUsersStateEx_Fin_Ntf, 5110, kNOList),
    SW(ImInnerNotifyAcceptInvite_Ntf),
    V0(ImNotifySecurity_Ntf, 5113),
    ROW(ImNotifyOfflineMsgOverflow_Ntf, 5114, kH, 2, kU32, -1, kNoConv, kNoConv, kOfflineMsg, 3, kNone),
    ROW(ImNotifyOfflineFileMsgOverflow_Ntf, 5161, kFileOverflow, -1, kNone, -1, kNoConv, kNoConv, kOne, 4, kFileOverflow),
    C2(ImSetChatroom_Rsp, 5115, kRoomInfo),
    V1(ImNotifyRoomConfig_Ntf, 5116, kRoomInfo),
    SW(ImInnerDebug_Ntf),
    SW(ImInnerXmppInfo_Ntf),
    V1(ImDecline_Ntf, 5119, kDecline),
    V1(ImChatroomRosterItemsAdd_Ntf, 5120, kRosterItems),
    V1(ImChatroomRosterItemsDel_Ntf, 5121, kRosterItems),
    ROW(ImChatroomServiceAvailable_Ntf, 5122, kH, 1, kBool, -1, kNoConv, kNoConv, kOne, 0, kNone),
    V1(ImChatroomMemberAdd_Ntf, 5127, kAddMemberNtf),
    ROW(ImChatroomMemberBatch_Ntf, 5128, kMemberBatch, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone),
    V1(ImPersistentChatrooms_Ntf, 5129, kRooms),
    V0(ImPersistentChatrooms_Fin_Ntf, 5130),
    C2(ImQueryEnterSavedPersistentChatrooms_Rsp, 5131, kRooms),
    C0(ImSetReady_Rsp, 5132),
    V0(ImSetReady_Ntf, 5133),
    ROW(ImQueryOnlineStateByGroupSnAndPosition_Rsp, 5134, kC, 3, kU32, 2, kSn, kNoConv, kOnlyOnError, 4, kNone),
    ROW(ImQueryMemberInfoByGroupSnAndPosition_Rsp, 5135, kC, -1, kNone, 2, kSn, kNoConv, kOne, 6, kNone),
    C2(ImSendCharState_Rsp, 5136, kCharState),
    ROW(ImCharState_Ntf, 5137, kV, -1, kNone, 1, kCharState, kNoConv, kOne, 0, kCharState),
    C2(ImSendSplash_Rsp, 5138, kSplash),
    V1(ImSendSplash_Ntf, 5139, kSplash),
    C2(ImConfig_Rsp, 5140, kCustomCfg),
    V0(ImConfigDataReady_Ntf, 5141),
    C2(ImScreenChatrom_Rsp, 5142, kScreen),
    ROW(ImGetScreenedChatroms_Rsp, 5143, kC, -1, kNone, 2, kScreened, kNoConv, kByErrorZero, 0, kNone),
    C2(ImScreenChatromR_Rsp, 5144, kScreen),
    ROW(ImGetFriendConference_Rsp, 5146, kC, -1, kNone, 2, kFriendConf, kNO, kByError, 0, kNone),
    SW(ImInnerGroupChat_Ntf),
    C2(ImTempSubscribe_Rsp, 5149, kNO),
    C2(ImUnTempSubscribe_Rsp, 5150, kNO),
    ROW(ImMulitChatGetRosters_Rsp, 5145, kC, 2, kU32, 3, kRoomId, kNoConv, kOne, 0, kNone),
    ROW(ImMulitChatDestroy_Rsp, 5065, kC, 2, kU32, 3, kRoomId, kNoConv, kOne, 0, kNone),
    ROW(ImMulitChatQuit_Rsp, 5072, kC, 2, kU32, 3, kRoomId, kNoConv, kOne, 0, kNone),
    C2(ImBatchAddContacts_Rsp, 5151, kBatchAdd),
    C2(ImBatchDelContacts_Rsp, 5152, kBatchDel),
    C2(ImBatchMoveContacts_Rsp, 5153, kBatchMove),
    ROW(ImGetServerTime_Rsp, 5154, kC, 2, kU32, -1, kNoConv, kNoConv, kOne, 0, kNone),
    ROW(ImQueryAccountInfo_Rsp, 5155, kRest, -1, kNone, 1, kEntUser, kAccountSystem, kByErrorId, 0, kNone),
    V0(ImUserDisconnect_Ntf, 5156),
    V1(ImConfigItemChange_Ntf, 5157, kCfgItem),
    ROW(ImGetOrganizationState_Rsp, 5158, kC, -1, kNone, 2, kText, kNoConv, kText257, 0, kNone),
    C0(ImGetHoldPersistentRoom_Rsp, 5159),
    ROW(ImQuantum_Ntf, 5160, kErrU32, -1, kNone, -1, kNoConv, kNoConv, kOne, 0, kNone),
};
#undef ROW
#undef C2
#undef V1
#undef C0
#undef V0
#undef SW
static_assert(std::size(kRows) == 115, "the chat object registers 115 names");

// ---- bodies ----------------------------------------------------------------------------

// Body `index` when it is of the converter's record (a class compare: the
// records' descriptors cost a lookup each).
const google::protobuf::Message* RecordOf(const CMtMsg& msg, int index, const Conv& conv) {
  if (index < 0 || conv.type == nullptr) return nullptr;
  const google::protobuf::Message* body = msg.GetBody(uint32_t(index));
  return body != nullptr && typeid(*body) == *conv.type ? body : nullptr;
}

template <class T>
const T* BodyAs(const CMtMsg& msg, int index) {
  const google::protobuf::Message* body = index >= 0 ? msg.GetBody(uint32_t(index)) : nullptr;
  return body != nullptr && typeid(*body) == typeid(T) ? static_cast<const T*>(body) : nullptr;
}

bool U32Of(const CMtMsg& msg, int index, uint32_t* out) {
  const auto* b = BodyAs<mt::TU32>(msg, index);
  if (b == nullptr) return false;
  *out = b->value();
  return true;
}

bool BoolOf(const CMtMsg& msg, int index, uint32_t* out) {
  const auto* b = BodyAs<mt::TBOOL32>(msg, index);
  if (b == nullptr) return false;
  *out = b->value() ? 1 : 0;
  return true;
}

// The text of a record with a single text field (a TString, a room id...).
const std::string* SingleTextOf(const CMtMsg& msg, int index) {
  if (index < 0 || uint32_t(index) >= msg.GetBodyCount()) return nullptr;
  const google::protobuf::Message* body = msg.GetBody(uint32_t(index));
  if (body == nullptr) return nullptr;
  const google::protobuf::Descriptor* d = body->GetDescriptor();
  if (d->field_count() != 1) return nullptr;
  const google::protobuf::FieldDescriptor* f = d->field(0);
  if (f->is_repeated() || f->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING) return nullptr;
  static thread_local std::string scratch;
  return &body->GetReflection()->GetStringReference(*body, f, &scratch);
}

// A text into char[width]: at most width - 1 bytes and a zero.
void PutText(char* dst, size_t width, const std::string& text) {
  const size_t n = std::min(text.size(), width - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = 0;
}

std::string TextForm(const CMtMsg& msg, int index) {
  if (index < 0 || uint32_t(index) >= msg.GetBodyCount()) return {};
  const google::protobuf::Message* body = msg.GetBody(uint32_t(index));
  if (body == nullptr) return {};
  std::string text = DescribeRecord(*body, {.single_line = true});
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The second datum: on the handler's stack up to this size, beyond on the
// heap (the member list of 5044 is 111,444 bytes; the API task has 409,600).
constexpr size_t kOnStack = 16384;

class Datum {
 public:
  explicit Datum(size_t size) : size_(size) {
    if (size > kOnStack) {
      heap_.reset(new unsigned char[size]());
      p_ = heap_.get();
    } else {
      std::memset(local_, 0, size);
      p_ = local_;
    }
  }
  unsigned char* data() { return p_; }
  uint32_t size() const { return uint32_t(size_); }

 private:
  size_t size_;
  unsigned char* p_ = nullptr;
  std::unique_ptr<unsigned char[]> heap_;
  alignas(16) unsigned char local_[kOnStack];
};

// The kinds of the member batch's items, by the name each stands for.
uint32_t BatchKind(const std::string& eventid) {
  static constexpr const char* kKinds[] = {
      ev::Ev_MT_ImMulitChatAddMember_Ntf,     ev::Ev_MT_ImMulitChatMemberStatusChange_Ntf,
      ev::Ev_MT_ImMulitChatMemberLeave_Ntf,   ev::Ev_MT_ImMulitChatDelMember_Ntf,
      ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf, ev::Ev_MT_ImChatroomRosterItemsDel_Ntf,
      ev::Ev_MT_ImChatroomMemberAdd_Ntf,
  };
  for (uint32_t k = 0; k < std::size(kKinds); ++k)
    if (eventid == kKinds[k]) return k;
  return 0;
}

// ---- log lines ----------------------------------------------------------------------------

void LogBefore(const Row& row, const CMtMsg& msg, const TImComm_Api& comm, const void* second) {
  switch (row.log) {
    case Log::kLogin:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImLogin_Rsp] errid: %d, dwHandle: %lu", int(comm.dwErrID),
                static_cast<unsigned long>(comm.dwHandle));
      break;
    case Log::kOnlineChange:
      mtLogDebug(kModule, "[CMtChat::OnImMemberOnlineStateChange_Ntf]%s", TextForm(msg, 1).c_str());
      break;
    case Log::kMultiCreate:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImMulitChatCreate_Rsp] dwErrID[%d] TImMulitChatCreateInfo[%s] \n",
                int(comm.dwErrID), TextForm(msg, 2).c_str());
      break;
    case Log::kFileOverflow: {
      const auto* rec = static_cast<const TImOfflineFileMsgOverflow_Api*>(second);
      mtLogInfo(kSource, __LINE__, kModule, " OfflineFileMsgOverflow achDestNO[%s]path[%s]", rec->achDestNO,
                rec->achFilePath);
      break;
    }
    default:
      break;
  }
}

void LogAfter(const Row& row, const CMtMsg& msg, const TImComm_Api& comm, const void* second) {
  const auto contextId = [&] { return int(static_cast<const TImP2PChatMessage_Api*>(second)->dwContextid); };
  switch (row.log) {
    case Log::kGroupErr: mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImQueryGroupInfo_Err_Rsp]...."); break;
    case Log::kGroupPage:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImQueryGroupInfo_Rsp] %s", TextForm(msg, 1).c_str());
      break;
    case Log::kSubGroupPage:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImQuerySubGroupInfoByGroupSn_Rsp] %s", TextForm(msg, 1).c_str());
      break;
    case Log::kGroupFin: mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImQueryGroupInfo_Fin_Rsp]...."); break;
    case Log::kSubGroupFin:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnQuerySubGroupInfoByGroupSn_Fin_Rsp]msg=%s,%s",
                msg.GetMsgId().c_str(), TextForm(msg, 1).c_str());
      break;
    case Log::kMemberPage:
      mtLogDebug(kModule, "[CMtChat::OnImQueryMemberInfoByGroupSn_Rsp]%s", TextForm(msg, 1).c_str());
      break;
    case Log::kOnlinePage:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImQueryOnlineStateByGroupSn_Ntf]%s", TextForm(msg, 1).c_str());
      break;
    case Log::kOnlineExPage:
      mtLogDebug(kModule, "[CMtChat::OnImQueryOnlineStateByGroupSnEx_Ntf]%s", TextForm(msg, 1).c_str());
      break;
    case Log::kUsersExPage:
      mtLogDebug(kModule, "[CMtChat::OnImGetUsersStateEx_Ntf]%s", TextForm(msg, 1).c_str());
      break;
    case Log::kP2PRsp:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImSendP2PMessage_Rsp]error=%d, %d", int(comm.dwErrID),
                contextId());
      break;
    case Log::kP2PNtf:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImSendP2PMessage_Ntf]error=%d, %d", int(comm.dwErrID),
                contextId());
      break;
    case Log::kP2PInstant:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImSendP2PMessageInstant_Rsp]%d", contextId());
      break;
    case Log::kDisconnected:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImDisconnectedNtf]: Post Ev_MtApi_ImDisconnected_Ntf");
      break;
    case Log::kUsersPage:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImGetUsersState_Ntf]%s", TextForm(msg, 1).c_str());
      break;
    case Log::kCharState:
      mtLogInfo(kSource, __LINE__, kModule, "[CMtChat::OnImCharState_Ntf]%s", TextForm(msg, 1).c_str());
      break;
    default:
      break;
  }
}

}  // namespace

std::span<const Row> Rows() { return kRows; }

}  // namespace mtchat

uint32_t IMtChat::HandleChatRowOf(CMtMsg* msg, std::span<const uint8_t> rows) {
  if (msg == nullptr) return 0;
  const std::string& name = msg->GetMsgId();
  const auto all = mtchat::Rows();
  // A handler of one name is reached by that name only (its map entry).
  if (rows.size() == 1) return rows[0] < all.size() ? HandleRow(msg, all[rows[0]]) : 0;
  for (uint8_t i : rows)
    if (i < all.size() && name == all[i].name) return HandleRow(msg, all[i]);
  return 0;
}

uint32_t IMtChat::HandleRow(CMtMsg* msg, const mtchat::Row& row) {
  using namespace mtchat;
  if (row.first == First::kSwallow) return 0;
  if (row.log == Log::kMultiCreate) mtLogInfo(kSource, __LINE__, kModule, "CMtChat::OnImMulitChatCreate_Rsp ");
  if (row.log == Log::kFileOverflow) mtLogInfo(kSource, __LINE__, kModule, " OnImNotifyOfflineFileMsgOverflow_Ntf ");

  if (msg->GetBodyCount() < row.need) return 0;

  // ---- the first datum
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  const void* first = &comm;
  uint32_t firstLen = sizeof comm;
  uint32_t value = 0;
  std::unique_ptr<Datum> list;  // the first datum of 5103, 5128, 5161 and the two REST forms
  switch (row.first) {
    case First::kC:
      if (!U32Of(*msg, 0, &comm.dwErrID) || !U32Of(*msg, 1, &comm.dwHandle)) return 0;
      break;
    case First::kH:
      if (!U32Of(*msg, 0, &comm.dwHandle)) return 0;
      break;
    case First::kV:
      if (!U32Of(*msg, 0, &value)) return 0;
      first = &value;
      firstLen = 4;
      break;
    case First::kZ:
      break;
    case First::kErrBool:
      if (!BoolOf(*msg, 0, &comm.dwErrID)) return 0;
      break;
    case First::kErrU32:
      if (!U32Of(*msg, 0, &comm.dwErrID)) return 0;
      break;
    case First::kRest: {
      const auto* rec = RecordOf(*msg, 0, kRestError);
      if (rec == nullptr) return 0;
      list = std::make_unique<Datum>(kRestError.size);
      (void)kRestError.fn(rec, list->data());
      first = list->data();
      firstLen = list->size();
      break;
    }
    case First::kMemberBatch: {
      const auto* rec = BodyAs<mt::TChatroomMemberCacheList>(*msg, 0);
      if (rec == nullptr) return 0;
      list = std::make_unique<Datum>(kMemberBatch.size);
      auto* out = reinterpret_cast<TChatroomMemberCacheList_Api*>(list->data());
      (void)kMemberBatch.fn(rec, out);
      const uint32_t n = uint32_t(std::min<size_t>(size_t(rec->array_size()), std::size(out->atArray)));
      for (uint32_t i = 0; i < n; ++i) out->atArray[i].dwReserved = int32_t(BatchKind(rec->array(int(i)).eventid()));
      out->dwArrayNum = n;
      first = out;
      firstLen = list->size();
      break;
    }
    case First::kPushedStates: {
      const auto* rec = RecordOf(*msg, 0, kPushed);
      if (rec == nullptr) return 0;
      list = std::make_unique<Datum>(kPushed.size);
      auto* out = reinterpret_cast<TDeviceOnlineStateCacheList_Api*>(list->data());
      for (auto& item : out->atArray) item.tStatus.emState = item.tStatus.emMaxstate = 1;  // em_state_offline
      (void)kPushed.fn(rec, out);
      first = out;
      firstLen = list->size();
      break;
    }
    case First::kFileOverflow: {
      uint32_t handle = 0;
      uint32_t count = 0;
      const std::string* dest = SingleTextOf(*msg, 1);
      const std::string* path = SingleTextOf(*msg, 2);
      if (!U32Of(*msg, 0, &handle) || dest == nullptr || path == nullptr || !U32Of(*msg, 3, &count)) return 0;
      list = std::make_unique<Datum>(sizeof(TImOfflineFileMsgOverflow_Api));
      auto* out = reinterpret_cast<TImOfflineFileMsgOverflow_Api*>(list->data());
      out->dwHandle = handle;
      PutText(out->achDestNO, sizeof out->achDestNO, *dest);
      PutText(out->achFilePath, sizeof out->achFilePath, *path);
      out->dwParam = count;
      LogBefore(row, *msg, comm, out);
      (void)PostMsgToObserver(row.event, out, nullptr, sizeof *out, 0);
      return 1;
    }
    case First::kSwallow:
      return 0;
  }
  if (row.param == Param::kU32 && !U32Of(*msg, row.paramBody, &comm.dwParam)) return 0;
  if (row.param == Param::kBool && !BoolOf(*msg, row.paramBody, &comm.dwParam)) return 0;
  if (row.pick == Pick::kOfflineMsg) {
    const std::string* text = SingleTextOf(*msg, 1);
    if (text == nullptr) return 0;
    PutText(comm.achParam, sizeof comm.achParam, *text);
  }

  // ---- the second datum
  if (row.secondBody < 0) {
    LogBefore(row, *msg, comm, nullptr);
    (void)PostMsgToObserver(row.event, first, nullptr, firstLen, 0);
    LogAfter(row, *msg, comm, nullptr);
    return 1;
  }
  Conv conv = row.ok;
  switch (row.pick) {
    case Pick::kByError:
    case Pick::kByErrorZero:
      if (comm.dwErrID != 0) conv = row.alt;
      break;
    case Pick::kByErrorId: {
      const auto* rest = reinterpret_cast<const TRestErrorInfo_Api*>(first);
      if (rest->dwErrorid != 1000) conv = row.alt;
      break;
    }
    case Pick::kOnlyOnError:
      if (comm.dwErrID == 0) return 0;
      break;
    default:
      break;
  }
  if (row.pick == Pick::kByErrorZero && comm.dwErrID != 0) {
    // 136 zero bytes; the body must be there all the same (it is: counted).
    Datum zero(sizeof(TImScreenChatroom_Api));
    (void)PostMsgToObserver(row.event, first, zero.data(), firstLen, zero.size());
    return 1;
  }
  if (row.pick == Pick::kSelfDef) {
    const auto* info = RecordOf(*msg, 2, row.ok);
    const auto* pic = RecordOf(*msg, 3, row.alt);
    if (info == nullptr || pic == nullptr) return 0;
    Datum both(sizeof(TImSelfDef_Api));
    auto* out = reinterpret_cast<TImSelfDef_Api*>(both.data());
    (void)row.ok.fn(info, &out->tSelfDefInfo);
    (void)row.alt.fn(pic, &out->tSelfDefPic);
    (void)PostMsgToObserver(row.event, first, out, firstLen, both.size());
    return 1;
  }
  if (row.pick == Pick::kText257) {
    const auto* text = BodyAs<mt::TString>(*msg, row.secondBody);
    if (text == nullptr) return 0;
    char buf[257];
    std::memset(buf, 0, sizeof buf);
    PutText(buf, sizeof buf, text->value());
    (void)PostMsgToObserver(row.event, first, buf, firstLen, sizeof buf);
    return 1;
  }
  const auto* body = RecordOf(*msg, row.secondBody, conv);
  if (body == nullptr) return 0;
  Datum second(conv.size);
  (void)conv.fn(body, second.data());
  LogBefore(row, *msg, comm, second.data());
  (void)PostMsgToObserver(row.event, first, second.data(), firstLen, second.size());
  LogAfter(row, *msg, comm, second.data());
  return 1;
}

// The handlers of the table, each with the rows of the names it serves (in
// the map's order): the row of the received name makes the event.
#define MT_CHAT_HANDLER(name, ...)                                       \
  uint32_t IMtChat::name(CMtMsg* msg, uint32_t, uint32_t) {             \
    static constexpr uint8_t kRowsOf[] = {__VA_ARGS__};                 \
    return HandleChatRowOf(msg, kRowsOf);                               \
  }
MT_CHAT_HANDLER(OnImLogin_Rsp, 0)
MT_CHAT_HANDLER(OnImQuerySelfDefInfo_Rsp, 1, 2)
MT_CHAT_HANDLER(OnImGetChatroomAvailableRt_Rsp, 3)
MT_CHAT_HANDLER(OnImQueryUserSelfDefInfo_Rsp, 4)
MT_CHAT_HANDLER(OnImQueryGroupInfo_Err_Rsp, 5)
MT_CHAT_HANDLER(OnImQueryGroupInfo_Rsp, 6, 9)
MT_CHAT_HANDLER(OnImQueryGroupInfo_Fin_Rsp, 7)
MT_CHAT_HANDLER(OnImQueryByGroupSn_Err_Rsp, 8, 14, 20, 24, 27)
MT_CHAT_HANDLER(OnQuerySubGroupInfoByGroupSn_Fin_Rsp, 10, 16)
MT_CHAT_HANDLER(OnImAddGroupInfo_Rsp, 11, 13)
MT_CHAT_HANDLER(OnImDelGroupInfo_Rsp, 12)
MT_CHAT_HANDLER(OnImQueryMemberInfoByGroupSn_Rsp, 15)
MT_CHAT_HANDLER(OnImAddMemberInfo_Rsp, 17, 19)
MT_CHAT_HANDLER(OnImQueryAddMemberInfo_Rsp, 18)
MT_CHAT_HANDLER(OnImModifyMemberInfo_Rsp, 21)
MT_CHAT_HANDLER(OnImMoveMemberInfo_Rsp, 22)
MT_CHAT_HANDLER(OnImMemberOnlineStateChange_Ntf, 23)
MT_CHAT_HANDLER(OnImQueryOnlineStateByGroupSn_Ntf, 25)
MT_CHAT_HANDLER(OnImQueryOnlineStateByGroupSn_Fin_Ntf, 26, 29, 51)
MT_CHAT_HANDLER(OnImQueryOnlineStateByGroupSnEx_Ntf, 28, 66)
MT_CHAT_HANDLER(OnImModifySelfState_Rsp, 30)
MT_CHAT_HANDLER(OnImSendP2PMessage_Rsp, 31, 32)
MT_CHAT_HANDLER(OnImSendP2PMessageInstant_Rsp, 33)
MT_CHAT_HANDLER(OnImMulitChatCreate_Rsp, 34)
MT_CHAT_HANDLER(OnImMulitChatCreate_Ntf, 35, 54)
MT_CHAT_HANDLER(OnImMulitChatDestroy_Ntf, 36)
MT_CHAT_HANDLER(OnImMulitChatAddMember_Rsp, 37)
MT_CHAT_HANDLER(OnImMulitChatAddMember_Ntf, 38)
MT_CHAT_HANDLER(OnImMulitChatMemberStatusChange_Ntf, 39)
MT_CHAT_HANDLER(OnImMulitChatDelMember_Rsp, 40)
MT_CHAT_HANDLER(OnImMulitChatDelMember_Ntf, 41)
MT_CHAT_HANDLER(OnImMulitChatMemberLeave_Ntf, 42)
MT_CHAT_HANDLER(OnImSendMulitSMS_Rsp, 43, 44)
MT_CHAT_HANDLER(OnImSendMulitSMSInstant_Rsp, 45)
MT_CHAT_HANDLER(OnImClearDir_Rsp, 46)
MT_CHAT_HANDLER(OnImGroupAdd_Ntf, 47, 49)
MT_CHAT_HANDLER(OnImGroupDel_Ntf, 48)
MT_CHAT_HANDLER(OnImMemberAdd_Ntf, 50, 52)
MT_CHAT_HANDLER(OnImMemberMove_Ntf, 53)
MT_CHAT_HANDLER(OnImEnterPersistentRoomFail_Ntf, 55)
MT_CHAT_HANDLER(OnImDisconnectedNtf, 56)
MT_CHAT_HANDLER(OnImQuerySubscribe_Ntf, 57)
MT_CHAT_HANDLER(OnImInnerNotifyCreateChatRoom_Ntf, 58)
MT_CHAT_HANDLER(OnImSetChatroomMessagesReadFlag_Rsp, 59)
MT_CHAT_HANDLER(OnImPushMemberStatus_Ntf, 60)
MT_CHAT_HANDLER(OnImMembersDataReady_Ntf, 61)
MT_CHAT_HANDLER(OnImGetUsersState_Rsp, 62)
MT_CHAT_HANDLER(OnImGetUsersState_Ntf, 63)
MT_CHAT_HANDLER(OnImGetUsersState_Fin_Ntf, 64)
MT_CHAT_HANDLER(OnImGetUsersStateEx_Rsp, 65)
MT_CHAT_HANDLER(OnImGetUsersStateEx_Fin_Ntf, 67)
MT_CHAT_HANDLER(OnImInnerNotifyAcceptInvite_Ntf, 68)
MT_CHAT_HANDLER(OnImNotifySecurity_Ntf, 69)
MT_CHAT_HANDLER(OnImNotifyOfflineMsgOverflow_Ntf, 70)
MT_CHAT_HANDLER(OnImNotifyOfflineFileMsgOverflow_Ntf, 71)
MT_CHAT_HANDLER(OnImSetChatroom_Rsp, 72)
MT_CHAT_HANDLER(OnImNotifyRoomConfig_Ntf, 73)
MT_CHAT_HANDLER(OnImInnerDebug_Ntf, 74)
MT_CHAT_HANDLER(OnImInnerXmppInfo_Ntf, 75)
MT_CHAT_HANDLER(OnImDecline_Ntf, 76)
MT_CHAT_HANDLER(OnImChatroomRosterItemsAdd_Ntf, 77)
MT_CHAT_HANDLER(OnImChatroomRosterItemsDel_Ntf, 78)
MT_CHAT_HANDLER(OnImChatroomServiceAvailable_Ntf, 79)
MT_CHAT_HANDLER(OnImChatroomMemberAdd_Ntf, 80)
MT_CHAT_HANDLER(OnImChatroomMemberBatch_Ntf, 81)
MT_CHAT_HANDLER(OnImPersistentChatrooms_Ntf, 82)
MT_CHAT_HANDLER(OnImPersistentChatrooms_Fin_Ntf, 83)
MT_CHAT_HANDLER(OnImQueryEnterSavedPersistentChatrooms_Rsp, 84)
MT_CHAT_HANDLER(OnImSetReady_Rsp, 85)
MT_CHAT_HANDLER(OnImSetReady_Ntf, 86)
MT_CHAT_HANDLER(OnImQueryOnlineStateByGroupSnAndPosition_Rsp, 87)
MT_CHAT_HANDLER(OnImQueryMemberInfoByGroupSnAndPosition_Rsp, 88)
MT_CHAT_HANDLER(OnImSendCharState_Rsp, 89)
MT_CHAT_HANDLER(OnImCharState_Ntf, 90)
MT_CHAT_HANDLER(OnImSendSplash_Rsp, 91)
MT_CHAT_HANDLER(OnImSendSplash_Ntf, 92)
MT_CHAT_HANDLER(OnImConfig_Rsp, 93)
MT_CHAT_HANDLER(OnImConfigDataReady_Ntf, 94)
MT_CHAT_HANDLER(OnImScreenChatrom_Rsp, 95, 97)
MT_CHAT_HANDLER(OnImGetScreenedChatroms_Rsp, 96)
MT_CHAT_HANDLER(OnImGetFriendConference_Rsp, 98)
MT_CHAT_HANDLER(OnImInnerGroupChat_Ntf, 99)
MT_CHAT_HANDLER(OnImTempSubscribe_Rsp, 100, 101)
MT_CHAT_HANDLER(OnImMulitChatGetRosters_Rsp, 102, 103, 104)
MT_CHAT_HANDLER(OnImBatchAddContacts_Rsp, 105)
MT_CHAT_HANDLER(OnImBatchDelContacts_Rsp, 106)
MT_CHAT_HANDLER(OnImBatchMoveContacts_Rsp, 107)
MT_CHAT_HANDLER(OnImGetServerTime_Rsp, 108)
MT_CHAT_HANDLER(OnImQueryAccountInfo_Rsp, 109)
MT_CHAT_HANDLER(OnImUserDisconnect_Ntf, 110)
MT_CHAT_HANDLER(OnImConfigItemChange_Ntf, 111)
MT_CHAT_HANDLER(OnImGetOrganizationState_Rsp, 112)
MT_CHAT_HANDLER(OnImGetHoldPersistentRoom_Rsp, 113)
MT_CHAT_HANDLER(OnImQuantum_Ntf, 114)
#undef MT_CHAT_HANDLER
