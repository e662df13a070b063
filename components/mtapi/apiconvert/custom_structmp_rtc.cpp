// The RTC publishing configuration: flat members over the nested records of
// the main stream's three layers and the second video stream.

#include "apiconv_custom.h"

#include "structmp.pb.h"

namespace {

void StreamConfigOut(BOOL32 enable, uint32_t maxFramerate, mt::TStreamConfig* dst) {
  dst->set_is_enable_active(enable != 0);
  dst->set_stream_max_framerate(maxFramerate);
}

}  // namespace

// The main stream record and its three layer records are created when
// absent. A maximum resolution outside its enumeration leaves the field
// unset (result 0); everything else is still sent.
int Api2Pb_TRtcPublishConfig(const TRtcPublishConfig_Api* src, mt::TRtcPublishConfig* dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int ok = 1;
  mt::TMainVideoStream* main = dst->mutable_main_video_stream();
  if (mt::EmRtcPublicMaxResolution_IsValid(src->emMaxResolution)) {
    main->set_max_resolution(static_cast<mt::EmRtcPublicMaxResolution>(src->emMaxResolution));
  } else {
    ok = 0;
  }
  StreamConfigOut(src->bBigIsEnableActive, src->dwBigStreamMaxFramerate, main->mutable_big_stream_config());
  StreamConfigOut(src->bMidIsEnableActive, src->dwMidStreamMaxFramerate, main->mutable_mid_stream_config());
  StreamConfigOut(src->bSmallIsEnableActive, src->dwSmallStreamMaxFramerate, main->mutable_small_stream_config());
  StreamConfigOut(src->bAssIsEnableActive, src->dwAssStreamMaxFramerate, dst->mutable_ass_video_stream());
  return ok;
}
