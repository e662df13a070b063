// State shared by the MtDcs task and the socket thread, under one lock.

#include "mtdcs_shared.h"

#include <mutex>

#include "enum.pb.h"
#include "structdcs.pb.h"

namespace {

struct TMtDcsShared {
  std::mutex mutex;
  bool creator = false;
  mt::TDCSCreateConfResult saved;
};

// Lives until the process ends: the socket thread may still read it while
// static objects go.
TMtDcsShared& MtDcsShared() {
  static auto* shared = new TMtDcsShared();
  return *shared;
}

}  // namespace

void MtDcsSetCreator(bool creator) {
  std::lock_guard<std::mutex> lock(MtDcsShared().mutex);
  MtDcsShared().creator = creator;
}

bool MtDcsIsCreator() {
  std::lock_guard<std::mutex> lock(MtDcsShared().mutex);
  return MtDcsShared().creator;
}

void MtDcsSaveConfResult(const mt::TDCSCreateConfResult& result) {
  std::lock_guard<std::mutex> lock(MtDcsShared().mutex);
  MtDcsShared().saved.CopyFrom(result);
}

void MtDcsUpdateSavedConfInfo(const std::string& name, uint32_t confMode, uint32_t confType) {
  std::lock_guard<std::mutex> lock(MtDcsShared().mutex);
  mt::TDCSCreateConfResult& saved = MtDcsShared().saved;
  saved.set_confname(name);
  saved.set_confmode(static_cast<mt::EmMtDcsConfMode>(confMode));
  saved.set_conftype(static_cast<mt::EmMtDcsConfType>(confType));
}

void MtDcsCopySavedConfResult(mt::TDCSCreateConfResult* out) {
  std::lock_guard<std::mutex> lock(MtDcsShared().mutex);
  out->CopyFrom(MtDcsShared().saved);
}

void MtDcsClearSavedConfResult() {
  std::lock_guard<std::mutex> lock(MtDcsShared().mutex);
  MtDcsShared().saved.Clear();
}
