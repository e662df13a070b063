// Fuzz target: the platform's conference list as the RTC service turns it
// into the list answer of the terminal service (CMtRtcConfList::ToConfNames):
// the input is the serialized page the REST service passes on; an input that
// is no page is tried as the start time text of one conference.
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mtabstractinstance/mtapps.h"
#include "mtrtcconflist.h"
#include "structconf.pb.h"
#include "structrest.pb.h"
#include "zurtest/task_stack.h"

// The task that reads the list in the program: the "mtrtcservice"
// application's.
MT_FUZZ_TASK_STACK(MtAppRow(kMtRtcServiceApp).stackSize);

namespace {

// Larger than a page of the REST service's answer.
constexpr size_t kConfListMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A text that is not UTF-8 passes into the records' strings as it stands;
  // the schema library says so on every encoding.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kConfListMaxInput) return 0;
  mt::TMTInstantConferenceList list;
  if (!list.ParseFromArray(data, static_cast<int>(size))) {
    list.Clear();
    mt::TMTInstantConfElement* conf = list.add_instantconflist();
    conf->set_starttime(std::string(reinterpret_cast<const char*>(data), size));
  }
  mt::TRpMtConfNameInfo out;
  CMtRtcConfList::ToConfNames(list, out);
  return 0;
}
