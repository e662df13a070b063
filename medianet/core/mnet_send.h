#pragma once
// Helpers shared by the send-side and receive-side handle operations of the
// core (frame sending, the settings, the conference mode and the send
// policy). They work on an entry the caller already holds, under the lock
// mode each names; the public operations are in core/mnet_api.h.

#include "common/mnet_types.h"

struct mnet_entry_t;
struct mnet_packetizer_t;
struct mnet_send_receiver_t;

// Non-zero when the entry's send media, or else its receive media, is an
// audio media. The caller holds the entry's lock (either mode).
BOOL32 mnet_entry_carries_audio(const mnet_entry_t* entry);

// The receivers of the entry's sent stream from its send packetizer, up to
// *count records; *count is set to 0 on any failure. The caller holds the
// entry's lock (either mode). -3 without a send packetizer, else the
// packetizer's result.
s32 mnet_entry_send_receivers(mnet_entry_t* entry, u32* count, mnet_send_receiver_t* table);

// A source id into a packetizer: with `rtx` the retransmission id (whatever
// `remote` is), else the remote id when `remote` is set, else its own.
s32 set_packetizer_sourceid(mnet_packetizer_t* packetizer, char* id, s32 length, BOOL32 remote, BOOL32 rtx);
