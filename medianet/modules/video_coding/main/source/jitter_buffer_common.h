#pragma once
// What the jitter buffer builds on: the frame record and its frame buffer,
// the packet record, the decoding state, the inter-frame delay and the
// jitter estimator.

#include "modules/video_coding/main/source/decoding_state.h"
#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/frame_buffer.h"
#include "modules/video_coding/main/source/inter_frame_delay.h"
#include "modules/video_coding/main/source/jitter_estimator.h"
#include "modules/video_coding/main/source/packet.h"
