// IMtRemoteCtrl: the key press sent to the terminal and the key-code
// notifications (the message map is tables/vc/handlers_remotectrl.tsv).
//
// A key press travels only with a source, a code and a state of their
// enumerations: a null record or any other value answers 1, logs the
// refusal and posts nothing (the terminal's key driver would act on a key
// it does not know).

#include "mtremotectrl.h"

#include <cstring>

#include "mtapi/apistruct_structkeydriver.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_factory.h"
#include "structkeydriver.pb.h"

namespace {

constexpr char kRcSource[] = "mtremotectrl";
constexpr char kRcModule[] = "MDL_MTAPI_VC";

constexpr uint32_t kEvDeviceKeyCode = 2181;
constexpr uint32_t kEvEntityKeyCode = 2269;

}  // namespace

IMtApiIF* NewVcRemoteCtrl(void*) { return new CMtRemoteCtrl; }

uint32_t IMtRemoteCtrl::KeyCodeCmd(const TMTKeyPressInfo_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kRcModule, "[CMtRemoteCtrl::KeyCodeCmd] no key press given, nothing sent");
    return 1;
  }
  mt::TMTKeyPressInfo key;
  // The converter sets only values of the enumerations and answers 0 for
  // any other.
  if (Api2Pb_TMTKeyPressInfo(a0, &key) == 0) {
    MT_LOG_WARN(kRcModule,
                "[CMtRemoteCtrl::KeyCodeCmd] key source %d, code %d or state %d outside its enumeration, nothing sent",
                int(a0->emKeySource), int(a0->emKeyCode), int(a0->emKeyState));
    return 1;
  }
  return PostBodies(ev::Ev_MT_DeviceKeyCodeNtf, &key);
}

uint32_t IMtRemoteCtrl::OnKeyCode_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kRcSource, __LINE__, kRcModule, "[CMtRemoteCtrl::OnKeyCode_Ntf] .......");
  const auto* key = msg ? msg->GetBody<mt::TMTKeyPressInfo>(0) : nullptr;
  if (key == nullptr) return 0;
  TMTKeyPressInfo_Api info;
  std::memset(&info, 0, sizeof info);
  (void)Pb2Api_TMTKeyPressInfo(key, &info);
  uint32_t event = 0;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_DeviceKeyCodeNtf) {
    mtLogInfo(kRcSource, __LINE__, kRcModule, "[CMtRemoteCtrl::OnKeyCode_Ntf] Virtual ptKeyPressInfo = %s\n",
              DescribeRecord(*key, {.single_line = true}).c_str());
    event = kEvDeviceKeyCode;
  } else if (msg->GetMsgId() == ev::Ev_MT_BLL_EntityDeviceKeyCodeNtf) {
    mtLogInfo(kRcSource, __LINE__, kRcModule, "[CMtRemoteCtrl::OnKeyCode_Ntf] Entity ptKeyPressInfo = %s\n",
              DescribeRecord(*key, {.single_line = true}).c_str());
    event = kEvEntityKeyCode;
  }
  if (event != 0) (void)PostMsgToObserver(event, &info, nullptr, sizeof info, 0);
  return 1;
}
