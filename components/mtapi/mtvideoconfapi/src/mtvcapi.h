#pragma once
// The video-conference package on the package frame (common/mtpackage.h):
// its traits, its package object CMtVcApi, its function set CMtVcFSet (the
// eight members, the subscription, the login re-bind) and its module VcModule.

#include <cstddef>
#include <cstdint>

#include "mtpackage.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

struct VcTraits : VcObjectTraits {
  static constexpr uint32_t kNotUp = 10200001;
  static constexpr const char* kLogShort = "mtapi_vc";
  static constexpr const char* kStartName = "ZrtMt_VCInit";
  static constexpr const char* kStopName = "ZrtMt_VCUninit";
  static constexpr const char* kCallbackName = "ZrtMt_VCSetNotifyCallback";
  static constexpr const char* kCreateHookName = "ZrtMt_VCCreateInstance";
  static constexpr const char* kDestroyHookName = "ZrtMt_VCDestoryInstance";
  static constexpr const char* kVersionCmd = "mtvideoconfapiver";
  static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s, %s\n";
  static constexpr const char* kVersion = "mtvideoconfapi-1.1.20140317";
  static constexpr const char* kBuildText = "mtvideoconfapi r1 components/mtapi/mtvideoconfapi";
  static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtVcApi;
  static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtVcFSet;
  MTPKG_TRAITS_TABLES;
  static const size_t kSubscriptionBaseCount;  // the list's first part (then the broadcast names)
};

using CMtVcApi = mtpkg::CMtPackageApi<VcTraits>;
class CMtVcFSet final : public mtpkg::CMtPackageFSet<VcTraits> {};
using VcModule = mtpkg::CMtPackage<VcTraits>;
uint32_t CreateVcObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);
