#pragma once
// The service's result callback: every record of the adapter becomes the
// matching Ev_MT_DCS_ bus message, posted from MtDcs instance 1. Runs on the
// WebSocket client's socket thread (types 44 and 45 also on the MtDcs task).
// Nothing happens once the handler has been released.

#include <cstdint>

// A PfDcsAdpCallBack.
void OnDcsAdpCallBack(uint32_t type, const void* record, uint32_t length, const void* extra, uint32_t extraLength);

// Reports the data-conference server state (an EmServerState value): posts
// Ev_MT_ServerState_Ntf {emDCS, state} and writes server_state of
// emMt_Rt_DCSSrvState in one update of the data store.
void NotifySvrState(uint32_t state);
