// The members of the personal and common templates that follow no table
// rule: the open mode, which always goes out as a value of its enumeration,
// and the common template's video-mix brief, whose mode is read only while
// the mix is on.

#include "apiconv_custom.h"
#include "apiconv_util.h"
#include "structrest.pb.h"

namespace apicustom {

int In_TMTPeronalTemplate_Api_emSafeConf(const mt::TMTPeronalTemplate& src, TMTPeronalTemplate_Api& dst) {
  dst.emSafeConf = static_cast<int32_t>(src.safeconf());
  return 1;
}

int Out_TMTPeronalTemplate_Api_emSafeConf(const TMTPeronalTemplate_Api& src, mt::TMTPeronalTemplate* dst) {
  dst->set_safeconf(apiconv::OpenModeOrOpen(src.emSafeConf));
  return 1;
}

int In_TMTCommonTemplate_Api_emSafeConf(const mt::TMTCommonTemplate& src, TMTCommonTemplate_Api& dst) {
  dst.emSafeConf = static_cast<int32_t>(src.safeconf());
  return 1;
}

int Out_TMTCommonTemplate_Api_emSafeConf(const TMTCommonTemplate_Api& src, mt::TMTCommonTemplate* dst) {
  dst->set_safeconf(apiconv::OpenModeOrOpen(src.emSafeConf));
  return 1;
}

// The switch always; the mode only while the mix is on (an off mix leaves
// the member's mode as it was).
int In_TMTCommonTemplate_Api_tVmp(const mt::TMTCommonTemplate& src, TMTCommonTemplate_Api& dst) {
  const mt::TMTConfVMPBrief& vmp = src.vmp();
  dst.tVmp.bEnable = vmp.enable() ? 1 : 0;
  if (vmp.enable()) {
    dst.tVmp.emMode = static_cast<int32_t>(vmp.mode());
  }
  return 1;
}

// Into the record's brief, created when absent: the fields the struct does
// not send keep their values there.
int Out_TMTCommonTemplate_Api_tVmp(const TMTCommonTemplate_Api& src, mt::TMTCommonTemplate* dst) {
  return ::Api2Pb_TMTConfVMPBrief(&src.tVmp, dst->mutable_vmp());
}

}  // namespace apicustom
