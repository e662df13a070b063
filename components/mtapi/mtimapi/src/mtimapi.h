#pragma once
// The IM package on the package frame (common/mtpackage.h): its traits, its
// package object CMtImApi, its function set CMtImFSet (the chat and file-
// transfer members, the subscription of 72 names, the login re-bind) and its
// module ImModule.

#include <cstddef>
#include <cstdint>

#include "mtim_ids.h"
#include "mtim_traits.h"
#include "mtpackage.h"

struct ImTraits : ImObjectTraits {
  static constexpr uint32_t kNotUp = 10500001;
  static constexpr const char* kLogShort = "mtapi_im";
  static constexpr const char* kStartName = "ZrtMt_IMInit";
  static constexpr const char* kStopName = "ZrtMt_IMUninit";
  static constexpr const char* kCallbackName = "SetImNotifyCallback";
  static constexpr const char* kCreateHookName = "ZrtMt_IMCreateInstance";
  static constexpr const char* kDestroyHookName = "ZrtMt_IMDestoryInstance";
  static constexpr const char* kVersionCmd = "mtimapiver";
  static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s,%s\n";
  static constexpr const char* kVersion = "mtimapi-1.1.20140317";
  static constexpr const char* kBuildText = "mtimapi r1 components/mtapi/mtimapi";
  static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtImApi;
  static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtImFSet;
  MTPKG_TRAITS_TABLES;
};

using CMtImApi = mtpkg::CMtPackageApi<ImTraits>;
class CMtImFSet final : public mtpkg::CMtPackageFSet<ImTraits> {};
using ImModule = mtpkg::CMtPackage<ImTraits>;
uint32_t CreateImObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);
