// Default values that depend on the terminal, the build or the data store.

#include "default_cfg_hooks.h"

#include <cstdlib>

#include "enum.pb.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdevice.pb.h"
#include "structmp.pb.h"
#include "structnet.pb.h"
#include "default_cfg.h"

namespace {

// A TU32 of the data store; 0 when it cannot be read.
uint32_t DefaultCfgReadU32(const char* key) {
  mt::TU32 value;
  (void)mtDscGetData(key, &value);  // a failed read leaves the record empty
  return value.value();
}

struct DefaultEncModelRow {
  uint32_t first;  // models first..last
  uint32_t last;
  TDefaultEncModelValues values;
};

// The hardware models with other encoder limits; every other model (all the
// software clients among them) keeps the table's values.
constexpr DefaultEncModelRow kEncModelRows[] = {
    {9, 15, {46, 18, 60, 60}},  {21, 21, {46, 18, 60, 60}},  {28, 28, {50, 22, 60, 30}},
    {32, 32, {50, 22, 60, 30}}, {34, 34, {50, 22, 60, 30}},  {36, 37, {50, 22, 60, 30}},
    {39, 39, {50, 22, 60, 30}}, {41, 41, {50, 22, 30, 60}},  {43, 45, {50, 22, 30, 60}},
    {47, 50, {50, 22, 30, 30}}, {68, 69, {50, 22, 30, 30}},
};
constexpr TDefaultEncModelValues kEncOtherModels = {50, 22, 60, 60};

}  // namespace

TDefaultEncModelValues DefaultCfgEncValuesForModel(uint32_t model) {
  for (const DefaultEncModelRow& row : kEncModelRows) {
    if (model >= row.first && model <= row.last) return row.values;
  }
  return kEncOtherModels;
}

void DefaultCfgAudVolOut(mt::TU32& record) {
  record.set_value(MtIsVORNTerl() ? 20 : 16);
}

void DefaultCfgPriVidEncParam(mt::TMTAllVideoEncoderParamCfg& record) {
  const TDefaultEncModelValues values = DefaultCfgEncValuesForModel(MtGetCurModel());
  for (mt::TMTVideoEncoderParamCfg& param : *record.mutable_param_array()) {
    param.set_h265_qual_max_value(values.h265QualMax);
    param.set_h265_qual_min_value(values.h265QualMin);
    param.set_framerate_720p(values.frameRate720p);
    param.set_framerate_1080p(values.frameRate1080p);
  }
}

void DefaultCfgEncryptType(mt::TMTEncryptType& record) {
  record.set_type((MtIsBusiSecSoftMt() != 0 || MtIsBusiSecMt()) ? mt::emAuto : mt::emEncryptNone);
}

void DefaultCfgPort(mt::TMTPortCfg& record) {
  record.set_is_used(MtCurModelFlagA() == 0);
}

void DefaultCfgHDResOutput(mt::TMTVideoOutPortMode& record) {
  const uint32_t zrtModel = DefaultCfgReadU32("emHD_Rt_ZrtMtModel");
  const bool vorn = MtIsVORNTerl();
  if (zrtModel == 5 || (zrtModel == 2 && vorn)) {
    record.set_ass_video_res(mt::emVOM_HD_1080p_60fps);
  } else {
    record.set_ass_video_res(mt::emVOM_HD_ORIGIN);
  }
}

void DefaultCfgSdiList(mt::TSdiList& record) {
  mt::TSdiList stored;
  if (mtDscGetData("emHD_Rt_SdiList", &stored) == 0) record.CopyFrom(stored);
}

void DefaultCfgCameraNoise(mt::TCameraIspParam& record) {
  if (DefaultCfgReadU32("emHD_Rt_MtCameraCtrlType") == 1) {
    record.set_value(5);
    record.set_max_val(10);
  } else {
    record.set_value(0);
    record.set_max_val(5);
  }
}

void DefaultCfgTelnetFtpPassword(mt::TMTFtpTelnetAccountInfo& record) {
  // The installation supplies this password; none is built in.
  const char* password = std::getenv(kTelnetFtpPasswordEnv);
  record.set_password(password != nullptr ? password : "");
}

void DefaultCfgMtModel(mt::TU32& record) {
  record.set_value(MtGetCurModel());
}
