#pragma once
// The contact-manager package on the package frame (common/mtpackage.h):
// its traits, its package object CMtCmApi, its function set CMtCmFSet (the
// local-contact, call-record, organization and other-contact members, the
// subscription of 29 names, the login re-bind) and its module CmModule.
//
// The module functions answer 10500001 while the package is down: the
// framework's code of module 1, submodule 5, number 1 (the objects' own
// error codes use module 7: 10700000 + number).

#include <cstddef>
#include <cstdint>

#include "mtcm_ids.h"
#include "mtcm_traits.h"
#include "mtpackage.h"

struct CmTraits : CmObjectTraits {
  static constexpr uint32_t kNotUp = 10500001;
  static constexpr const char* kLogShort = "mtapi_cm";
  static constexpr const char* kStartName = "ZrtMt_CMInit";
  static constexpr const char* kStopName = "ZrtMt_CMUninit";
  static constexpr const char* kCallbackName = "ZrtMt_CMSetNotifyCallback";
  static constexpr const char* kCreateHookName = "ZrtMt_CMCreateInstance";
  static constexpr const char* kDestroyHookName = "ZrtMt_CMDestoryInstance";
  static constexpr const char* kVersionCmd = "mtcontactmgrapiver";
  static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s, ver=%s\n";
  static constexpr const char* kVersion = "mtcontactmgrapi-1.1.20140317";
  static constexpr const char* kBuildText = "mtcontactmgrapi r1 components/mtapi/mtcontactmgrapi";
  static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtCmApi;
  static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtCmFSet;
  MTPKG_TRAITS_TABLES;
};

using CMtCmApi = mtpkg::CMtPackageApi<CmTraits>;
class CMtCmFSet final : public mtpkg::CMtPackageFSet<CmTraits> {};
using CmModule = mtpkg::CMtPackage<CmTraits>;
uint32_t CreateCmObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context);
