#pragma once
// What the sender's sources share among themselves: its buffer sizes and the XOR FEC group state behind TZrtSndFec.

#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_codes.h"

namespace zrt {

struct TZrtSndFec;
struct TSndStatus;

#define ZRT_SND_PACK_BUF 1460
#define ZRT_SND_PACK_BUF2 4536
#define ZRT_SND_H264_LIST_WORDS 193  // 772 bytes: count + 128 lengths + spare
#define ZRT_SND_MAX_PACKS_PER_FRAME 400
#define ZRT_SND_FEC_MODE_NONE 255
#define ZRT_SND_FEC_DEFAULT_LEN 988

// The XOR FEC state of one sender: made with the sender, its buffers freed
// by FreeBuffer (zrt_snd_fec_free), the group emptied by ResetSSRC.
TZrtSndFec* zrt_snd_fec_new();
void zrt_snd_fec_delete(TZrtSndFec* fec);
void zrt_snd_fec_free(TZrtSndFec* fec);
void zrt_snd_fec_clear(TZrtSndFec* fec);
BOOL32 zrt_snd_fec_on(const TZrtSndFec* fec);
// Copies the live FEC settings into the status record.
void zrt_snd_fec_status(const TZrtSndFec* fec, TSndStatus* status);

}  // namespace zrt
