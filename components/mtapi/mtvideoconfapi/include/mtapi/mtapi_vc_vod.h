#pragma once
// The video-on-demand object's records under the names of its interface
// (IMtVod and the ZrtMt_Vrs* entry functions): the recording server's
// records of the same layouts, so that a TVod* record and its TVrs* twin are
// one type, and callers written with either name pass it unchanged.
//
//   TVodLoginInfo_Api login{};
//   login.dwIp = ip;
//   std::strncpy(login.achUsername, user, sizeof login.achUsername - 1);
//   ZrtMt_VrsLoginCmd(&login, 1);   // events 2131, 2132, 2256

#include "mtapi/apistruct_structcommon.h"

using TVodLoginInfo_Api = TVrsLoginInfo_Api;
using TVodGetPrgsReq_Api = TVrsGetPrgsReq_Api;
using TVodSearchFilesReq_Api = TVrsSearchFilesReq_Api;
using TVodGetReserveRoomListReq_Api = TVrsGetReserveRoomListReq_Api;
using TVodFolderInfo_Api = TVrsFolderInfo_Api;
using TVodFoldersInfo_Api = TVrsFoldersInfo_Api;
using TVodPrgBaseInfo_Api = TVrsPrgBaseInfo_Api;
using TVodPrgsBaseInfo_Api = TVrsPrgsBaseInfo_Api;
using TVodPrgDetailInfo_Api = TVrsPrgDetailInfo_Api;
using TVodPrgsDetailInfo_Api = TVrsPrgsDetailInfo_Api;
using TVodRoomState_Api = TVrsRoomState_Api;
using TVodRoomsState_Api = TVrsRoomsState_Api;
// The older reserved rooms (event 2141).
using TVodRoomCfg_Api = TVrsOldRoomCfg_Api;
using TVodRoomsCfg_Api = TVrsOldRoomsCfg_Api;
// The paged reserved rooms (event 2231): a room's name and start time.
using TVodResRoomInfo_Api = TVrsResRoom_Api;
using TVodResRoomsInfo_Api = TVrsResRoomList_Api;

static_assert(sizeof(TVodLoginInfo_Api) == 136, "TVodLoginInfo_Api is 136 bytes");
static_assert(sizeof(TVodGetPrgsReq_Api) == 160, "TVodGetPrgsReq_Api is 160 bytes");
static_assert(sizeof(TVodSearchFilesReq_Api) == 144, "TVodSearchFilesReq_Api is 144 bytes");
static_assert(sizeof(TVodGetReserveRoomListReq_Api) == 140, "TVodGetReserveRoomListReq_Api is 140 bytes");
static_assert(sizeof(TVodFolderInfo_Api) == 140, "TVodFolderInfo_Api is 140 bytes");
static_assert(sizeof(TVodFoldersInfo_Api) == 7004, "TVodFoldersInfo_Api is 7004 bytes");
static_assert(sizeof(TVodPrgBaseInfo_Api) == 936, "TVodPrgBaseInfo_Api is 936 bytes");
static_assert(sizeof(TVodPrgsBaseInfo_Api) == 9364, "TVodPrgsBaseInfo_Api is 9364 bytes");
static_assert(sizeof(TVodPrgDetailInfo_Api) == 808, "TVodPrgDetailInfo_Api is 808 bytes");
static_assert(sizeof(TVodPrgsDetailInfo_Api) == 16164, "TVodPrgsDetailInfo_Api is 16164 bytes");
static_assert(sizeof(TVodRoomState_Api) == 844, "TVodRoomState_Api is 844 bytes");
static_assert(sizeof(TVodRoomsState_Api) == 42204, "TVodRoomsState_Api is 42204 bytes");
static_assert(sizeof(TVodRoomCfg_Api) == 412, "TVodRoomCfg_Api is 412 bytes");
static_assert(sizeof(TVodRoomsCfg_Api) == 20604, "TVodRoomsCfg_Api is 20604 bytes");
static_assert(sizeof(TVodResRoomInfo_Api) == 258, "TVodResRoomInfo_Api is 258 bytes");
static_assert(sizeof(TVodResRoomsInfo_Api) == 12904, "TVodResRoomsInfo_Api is 12904 bytes");
