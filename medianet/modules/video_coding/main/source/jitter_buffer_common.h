#pragma once
// What the jitter buffer builds on: the frame record and its frame buffer,
// the packet record, the decoding state, the inter-frame delay, the jitter
// estimator, the NACK list with its congestion control, the retransmission
// wait bookkeeping and the retransmission round-trip smoother.

#include "modules/video_coding/main/source/decoding_state.h"
#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/frame_buffer.h"
#include "modules/video_coding/main/source/inter_frame_delay.h"
#include "modules/video_coding/main/source/jitter_estimator.h"
#include "modules/video_coding/main/source/nack_congestion.h"
#include "modules/video_coding/main/source/nack_list.h"
#include "modules/video_coding/main/source/packet.h"
#include "modules/video_coding/main/source/rtx_rtt_smoother.h"
#include "modules/video_coding/main/source/rtx_wait.h"
