#pragma once
// The data-conference package on the package frame (common/mtpackage.h):
// its traits, its package object CMtDcsApi (its Init starts the second HTTP
// stack the control object's files go over), its function set CMtDcsFSet
// (the control object, the subscription of 51 names, the login re-bind) and
// its module DcsModule.
//
// The module functions answer 11000001 while the package is down, the
// error module's own code (the objects' GetErrCode(1)).

#include <cstddef>
#include <cstdint>

#include "mtdcs_ids.h"
#include "mtdcs_traits.h"
#include "mtpackage.h"

struct DcsTraits : DcsObjectTraits {
  static constexpr uint32_t kNotUp = 11000001;
  static constexpr const char* kLogShort = "mtapi_dcs";
  static constexpr const char* kStartName = "ZrtMt_DCSInit";
  static constexpr const char* kStopName = "ZrtMt_DCSUninit";
  static constexpr const char* kCallbackName = "DcsApiSetNotifyCallBack";
  static constexpr const char* kCreateHookName = "ZrtMt_DCSCreateInstance";
  static constexpr const char* kDestroyHookName = "ZrtMt_DCSDestoryInstance";
  static constexpr const char* kVersionCmd = "mtdcsapiver";
  static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s\n";
  static constexpr const char* kVersion = "mtdcsapi-1.1.20170817";
  static constexpr const char* kBuildText = "mtdcsapi r1 components/mtapi/mtdcsapi";
  static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtDcsApi;
  static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtDcsFSet;
  // The destroy hook answers 1: a destroyed session's set stays until the
  // stop, and a new session of that id takes it over, bound anew.
  static constexpr bool kKeepSetOnDestroy = true;
  // The package object's Init: the HTTP stack of the uploads, downloads and
  // the element replay.
  static void OnApiInit();
  MTPKG_TRAITS_TABLES;
};

using CMtDcsApi = mtpkg::CMtPackageApi<DcsTraits>;
class CMtDcsFSet final : public mtpkg::CMtPackageFSet<DcsTraits> {};
using DcsModule = mtpkg::CMtPackage<DcsTraits>;
uint32_t CreateDcsObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);
