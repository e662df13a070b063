#pragma once
// The diagnose package on the package frame (common/mtpackage.h): its
// traits, its package object CMtDiagnoseApi, its function set
// CMtDiagnoseFSet (the five members, the subscription, the login re-bind)
// and its module DgnsModule.

#include <cstddef>
#include <cstdint>

#include "mtdgns_ids.h"
#include "mtdgns_traits.h"
#include "mtpackage.h"

struct DgnsTraits : DgnsObjectTraits {
  static constexpr uint32_t kNotUp = 10800001;
  static constexpr const char* kLogShort = "mtapi_dgns";
  static constexpr const char* kStartName = "ZrtMt_DiagnoseInit";
  static constexpr const char* kStopName = "ZrtMt_DiagnoseUninit";
  static constexpr const char* kCallbackName = "SetDiagnoseNotifyCallback";
  static constexpr const char* kCreateHookName = "ZrtMt_DiagnoseCreateInstance";
  static constexpr const char* kDestroyHookName = "ZrtMt_DiagnoseDestoryInstance";
  static constexpr const char* kVersionCmd = "mtdiagnoseapiver";
  static constexpr const char* kVersionFormat = "version: %s   compile time: %s:%s,%s\n";
  static constexpr const char* kVersion = "mtdiagnoseapi-1.1.20140317";
  static constexpr const char* kBuildText = "mtdiagnoseapi r1 components/mtapi/mtdiagnoseapi";
  static constexpr const TMtApiGuid& kApiClsid = CLSID_CMtDiagnoseApi;
  static constexpr const TMtApiGuid& kSetClsid = CLSID_CMtDiagnoseFSet;
  MTPKG_TRAITS_TABLES;
};

using CMtDiagnoseApi = mtpkg::CMtPackageApi<DgnsTraits>;
class CMtDiagnoseFSet final : public mtpkg::CMtPackageFSet<DgnsTraits> {};
using DgnsModule = mtpkg::CMtPackage<DgnsTraits>;
