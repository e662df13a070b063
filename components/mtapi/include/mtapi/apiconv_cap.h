#pragma once
// The call capability: the one converter with three arguments (the send
// struct, the receive struct, the record). The send and the receive
// capability share one layout.

#include "mtapi/apistruct_structconf.h"

using TMtRecvCap_Api = TMtSendCap_Api;

namespace mt {
class TMtCap;
}

// vendor 2; the four lists of each struct appended to send_cap and
// recv_cap (each count clipped to its array: 3, 4, 3, 3); then one
// dec_simu_cap in recv_cap.h323_dec_cap listing 0..a-1, 0..v-1 and 0..s-1
// for the sizes of the receive struct's first main audio, first main video
// and first second-stream video list. 0 (nothing written) when a pointer is
// null or a list's element does not convert (an enumeration outside its
// range); 1 otherwise.
int Api2Pb_TMtCap(const TMtSendCap_Api* send, const TMtRecvCap_Api* recv, mt::TMtCap* dst);
