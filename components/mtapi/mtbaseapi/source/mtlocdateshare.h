#pragma once
// CMtLocDataShare: the data share of a session that runs beside the terminal
// service (application type 0). Its setters and notification handlers are
// IMtDataShare's; every getter reads the item's key from the terminal's data
// store at the moment of the call and converts the stored record into the
// caller's API struct. No cache, no state, no lock: getters run on the
// caller's thread, and the data-store client serialises its own requests.
//
// The getters are rows of one table (tables/datashare.tsv, generated into
// kLocGetRows): most are one-line calls of a generic routine per shape
// (LocGetStruct, LocGetValue); the rest are written by hand in
// mtlocdateshare_special.cpp. Records are made by name and converted through
// type-erased converters, so no source here but mtlocdateshare_generic.cpp
// sees a schema header.

#include <cstdint>
#include <memory>
#include <string>

#include "imtdatashare.h"

namespace google::protobuf {
class Message;
}

// One getter's row: store key(s), record type, the field a scalar getter
// answers, the converter a struct getter uses, the struct's size and the
// value of a scalar getter whose read fails.
using TApiErasedConv = int (*)(const void* src, void* dst);
struct TLocGetRow {
  const char* key;     // null: the getter reads nothing
  const char* key2;    // the second key of a two-key getter, else null
  const char* record;  // "mt.TU32"
  const char* field;   // scalar getters: the field answered
  TApiErasedConv conv; // struct getters: Pb2Api_ converter
  uint32_t size;       // struct getters: bytes of the API struct
  int64_t fail;        // scalar getters: the value when the read fails
};
extern const TLocGetRow* const kLocGetRows;

// A schema record made by its type name and read from the store; the handle
// keeps the protobuf types out of the getters' sources.
class CLocRecord {
 public:
  explicit CLocRecord(const char* type);
  ~CLocRecord();
  CLocRecord(const CLocRecord&) = delete;
  CLocRecord& operator=(const CLocRecord&) = delete;

  // CMtLocDataShare::GetDsCfgData on this record: 0 read, 1 not.
  uint32_t Read(const char* key);
  // The record, for a type-erased converter.
  const void* Get() const;
  // A number, enumeration or bool field (0 when unset or unknown).
  int64_t Int(const char* field) const;
  // A string or bytes field.
  std::string Text(const char* field) const;
  // Entries of a repeated field, and one entry of a repeated scalar.
  int Count(const char* field) const;
  int64_t IntAt(const char* field, int index) const;
  // One entry of a repeated record field, for a converter, and a scalar
  // field of it.
  const void* RecordAt(const char* field, int index) const;
  int64_t IntOfRecordAt(const char* field, int index, const char* sub) const;
  // The record's one-line text form, redacted (secret fields masked);
  // `drop` names a field left out altogether.
  std::string Describe(const char* drop = nullptr) const;

 private:
  std::unique_ptr<google::protobuf::Message> record_;
};

// Struct shape: zero the struct, read the row's key, convert on success.
// Returns the read's result (0 read).
uint32_t LocGetStruct(const TLocGetRow& row, void* dst);
// The same without zeroing first (preset fields stay when the read fails).
uint32_t LocGetStructOver(const TLocGetRow& row, void* dst, const char* key);
// Scalar shape: the row's field of the stored record, or the row's failure
// value when the key cannot be read. *ret (optional) gets the read's result.
int64_t LocGetValue(const TLocGetRow& row, const char* key = nullptr, uint32_t* ret = nullptr);

class CMtLocDataShare : public IMtDataShare {
 public:
  CMtLocDataShare() = default;
  ~CMtLocDataShare() override = default;

  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;

  // Reads key into record through the data store: 0 read; 1 not (logged),
  // the record then as the store left it.
  static uint32_t GetDsCfgData(const char* key, google::protobuf::Message* record);
  // TRUE only when the key reads and its TBOOL32 value is true.
  static BOOL32 GetDsCfgBool(const char* key);

  // ---- getters (generated declarations)
#include "mtlocdateshare_getters.inc"

  // The class's own two, reached through no interface: zero structs, no
  // read.
  virtual TMTVideoEncoderParamCfg_Api GetVidEncParamCfg();
  virtual TMTVideoDecoderParamCfg_Api GetVidDecParamCfg();
};

// ---- entry functions -------------------------------------------------------
// The call of one getter on a session's data share: writes the output, and
// answers 0 or, for the two getters that report, the getter's result.
using TCfgGetCall = uint32_t (*)(IMtDataShare* ds, void* out, uint32_t arg);
// The common frame of every ZrtMt_CFGGet function: session check, the
// session's data share by IMtDataShare, the call, release. 1 (output
// untouched) when the session is unknown or has no data share.
uint32_t MtCfgGetEntry(uint32_t sessionId, void* out, uint32_t arg, TCfgGetCall call);

