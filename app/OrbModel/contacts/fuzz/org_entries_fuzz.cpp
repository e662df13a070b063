// The organization entries of the client API as the organization model
// reads them: any bytes as one entry of each kind (the records built from
// its fixed character fields and numbers), and any bytes with any count as
// the presence push of event 5103 (through its handler, the rows and the
// store writes it makes).
//
// Input: byte 0 picks the kind (0-5 an entry, 6 the push); for the push
// bytes 1-4 are its count (little-endian); the rest fills the record (cut
// to its size, the remainder zero).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_records.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/contacts/organizationmodel.h"
#include "zurtest/task_stack.h"

// The IM adapter's queues deliver the push; the organization pages come on
// the adapter's serial queue of the client API's callbacks.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

std::shared_ptr<orb::OrganizationModel>* g_model = nullptr;

using orbfuzz::Fill;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::MainQueue::setExecutor({});
  g_model = new std::shared_ptr<orb::OrganizationModel>(orb::OrganizationModel::create());
  (*g_model)->setAllUserDomainNiidArray({"domain"});
  (void)mtc::platform::DispatchQueue::drainAll();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  orb::OrganizationModel& m = **g_model;
  const uint8_t kind = data[0] % 7;
  const uint8_t* body = data + 1;
  const size_t bytes = size - 1;
  switch (kind) {
    case 0: {
      orb::PublicGroupData r;
      m.translateTMTPublicGroupInfo(*Fill<TMTPublicGroupInfo_Api>(body, bytes), r);
      break;
    }
    case 1: {
      orb::OrganizationUserData r;
      m.translateTMTPublicGroupUserInfo(*Fill<MTPublicGroupUserInfo_Api>(body, bytes), r);
      break;
    }
    case 2: {
      orb::OrganizationUserData r;
      m.translateTMTQuorUserInfo(*Fill<TMTWbParse_Quor_User_Api>(body, bytes), r);
      break;
    }
    case 3: {
      orb::DepartmentData r;
      m.translateDepartmentInfo(*Fill<TMTUserDomainDepartmentInfo_Api>(body, bytes), r);
      break;
    }
    case 4: {
      orb::DepartmentData r;
      m.translateTMTQuorDepartment(*Fill<TMTWbParse_Quor_Department_Api>(body, bytes), r);
      break;
    }
    case 5: {
      orb::UserDomainData r;
      m.translateTMTUserDomains(*Fill<TMTUserDomainInfo_Api>(body, bytes), r);
      break;
    }
    default: {
      if (bytes < 4) return 0;
      auto list = Fill<TDeviceOnlineStateCacheList_Api>(body + 4, bytes - 4);
      std::memcpy(&list->dwArrayNum, body, sizeof list->dwArrayNum);
      auto info = std::make_shared<mtc::platform::UserInfo>();
      info->set("TDeviceOnlineStateCacheList_Api",
                mtc::platform::Box::copy(list.get(), sizeof *list, "{TDeviceOnlineStateCacheList_Api}"));
      m.imPushMemberStatusNotify(mtc::platform::Notification{"5103", info});
      break;
    }
  }
  (void)mtc::platform::DispatchQueue::drainAll();
  (void)mtc::platform::MainQueue::drain();
  return 0;
}
