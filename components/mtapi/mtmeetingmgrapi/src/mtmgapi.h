#pragma once
// The meeting-manager package on the package frame (common/mtpackage.h):
// its traits, its package object CMtMgApi, its function set CMtMgFSet (the
// control object, the subscription of 57 names, the login re-bind) and its
// module MgModule.
//
// The module functions answer 10500001 while the package is down: the
// framework's code of module 1, submodule 5 (not the objects' error module
// 4), number 1, as the IM package's.

#include <cstddef>
#include <cstdint>

#include "mtmg_ids.h"
#include "mtmg_traits.h"
#include "mtpackage.h"

struct MgTraits : MgObjectTraits {
  static constexpr uint32_t kNotUp = 10500001;
  static constexpr const char* kLogShort = "mtapi_mg";
  static constexpr const char* kStartName = "ZrtMt_MGInit";
  static constexpr const char* kStopName = "ZrtMt_MGUninit";
  static constexpr const char* kCallbackName = "MgApiSetNotifyCallBack";
  static constexpr const char* kCreateHookName = "ZrtMt_MGCreateInstance";
  static constexpr const char* kDestroyHookName = "ZrtMt_MGDestoryInstance";
  static constexpr const char* kVersionCmd = "mtmeetingmgrapiver";
  static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s, %s\n";
  static constexpr const char* kVersion = "mtmeetingmgrapi-1.1.20140317";
  static constexpr const char* kBuildText = "mtmeetingmgrapi r1 components/mtapi/mtmeetingmgrapi";
  static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtMgApi;
  static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtMgFSet;
  // The destroy hook answers 1: a destroyed session's set stays until the
  // stop, and a new session of that id takes it over, bound anew.
  static constexpr bool kKeepSetOnDestroy = true;
  MTPKG_TRAITS_TABLES;
};

using CMtMgApi = mtpkg::CMtPackageApi<MgTraits>;
class CMtMgFSet final : public mtpkg::CMtPackageFSet<MgTraits> {};
using MgModule = mtpkg::CMtPackage<MgTraits>;
uint32_t CreateMgObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);
