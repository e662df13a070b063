// The video-conference package: its factory, the members of its function
// set, its subscription and its flat functions, on the package frame.

#include "mtvcapi.h"

#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtvc_factory.h"
#include "mtvc_objref.h"

// ---- the package's tables ---------------------------------------------------------

// CreateVcObject's rows, in the order of comparison.
const mtpkg::FactoryRow VcTraits::kFactory[] = {
    {&CLSID_CMtVcApi, &IID_IMtApi, &NewVcApi},
    {&CLSID_CMtVcFSet, &IID_IMtFSet, &NewVcFSet},
    {&CLSID_CMtCamera, &IID_IMtCamera, &NewVcCamera},
    {&CLSID_CMtMonitor, &IID_IMtMonitor, &NewVcMonitor},
    {&CLSID_CMtAudio, &IID_IMtAudio, &NewVcAudio},
    {&CLSID_CMtConf, &IID_IMtConf, &NewVcConf},
    {&CLSID_CMtRemoteCtrl, &IID_IMtRemoteCtrl, &NewVcRemoteCtrl},
    {&CLSID_CMtVod, &IID_IMtVod, &NewVcVod},
    {&CLSID_CMtMC, &IID_IMtMc, &NewVcMC},
    {&CLSID_CMtSnapShot, &IID_IMtSnapShot, &NewVcSnapShot},
};
const size_t VcTraits::kFactoryCount = std::size(VcTraits::kFactory);

// The members of a session's set, in the order messages reach them.
const mtpkg::MemberRow VcTraits::kMembers[] = {
    {&CLSID_CMtConf, &IID_IMtConf},       {&CLSID_CMtCamera, &IID_IMtCamera},
    {&CLSID_CMtMonitor, &IID_IMtMonitor}, {&CLSID_CMtAudio, &IID_IMtAudio},
    {&CLSID_CMtRemoteCtrl, &IID_IMtRemoteCtrl}, {&CLSID_CMtVod, &IID_IMtVod},
    {&CLSID_CMtMC, &IID_IMtMc},           {&CLSID_CMtSnapShot, &IID_IMtSnapShot},
};
const size_t VcTraits::kMemberCount = std::size(VcTraits::kMembers);

// The names SubscribeMsg asks the terminal for, in order.
const char* const VcTraits::kSubscriptions[] = {
    ev::Ev_MT_BLL_Conf_CallLinkState_Ntf,
};
const size_t VcTraits::kSubscriptionCount = std::size(VcTraits::kSubscriptions);

IMtApiIF* NewVcApi(void*) { return new CMtVcApi; }
IMtApiIF* NewVcFSet(void*) { return new CMtVcFSet; }

uint32_t CreateVcObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  return VcModule::CreateObject(clsid, out, context);
}

// ---- the entry functions' way in -------------------------------------------------------

MtVcObjRefBase::MtVcObjRefBase(uint32_t sessionId, const TMtApiGuid& iid) {
  void* p = nullptr;
  if (VcModule::QuerySessionIF(sessionId, iid, &p) == 0) obj_ = static_cast<IMtApiIF*>(p);
}

MtVcObjRefBase::~MtVcObjRefBase() {
  if (obj_ != nullptr) obj_->Release();
}

// ---- flat functions -------------------------------------------------------------------

extern "C" {

uint32_t ZrtMt_VCInit() { return VcModule::Start(); }
uint32_t ZrtMt_VCUninit() { return VcModule::Stop(); }
uint32_t ZrtMt_VCIsInited() { return VcModule::IsInited(); }
uint32_t ZrtMt_VCCreateInstance(uint32_t sessionId) { return VcModule::CreateInstance(sessionId); }
uint32_t ZrtMt_VCDestoryInstance(uint32_t sessionId) { return VcModule::DestroyInstance(sessionId); }
uint32_t CheckVcSession(uint32_t sessionId) { return VcModule::CheckSession(sessionId); }
uint32_t ZrtMt_VCSetSessionInfo(uint32_t tag, uint32_t srcIID, uint32_t dstNode, uint32_t dstIID,
                                uint32_t sessionId, const uint8_t* key, const uint16_t* keyLen, uint32_t keyType) {
  return VcModule::SetSessionInfo(tag, srcIID, dstNode, dstIID, sessionId, key, keyLen, keyType);
}
uint32_t ZrtMt_VCSetNotifyCallback(MtApiNotifyCallback cb) { return VcModule::SetNotifyCallback(cb); }
uint32_t GetVcErrCode(uint32_t code) { return 10200000u + code; }
int mtvideoconfapiver() { return VcModule::PrintVersion(); }
void RegVcApiCommand() {
  mtpkg::RegModule(VcTraits::kLogModule, VcTraits::kLogShort, VcTraits::kVersionCmd, &mtvideoconfapiver);
}

}  // extern "C"
