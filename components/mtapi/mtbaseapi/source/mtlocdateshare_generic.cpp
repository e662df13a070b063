// The local data share's generic routines: records made by type name, read
// from the data store and taken apart by field name. The one source of the
// local share that sees protobuf's message headers; the getters themselves
// see only API structs and the CLocRecord handle.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>

#include "mtdsc/mtdsc.h"
#include "mtlocdateshare.h"
#include "mtmsg/describe_record.h"
#include "mtpbstruct/mtpbstruct.h"
#include "share_record.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

const FieldDescriptor* LocFindField(const Message* m, const char* name) {
  return m != nullptr && name != nullptr ? m->GetDescriptor()->FindFieldByName(name) : nullptr;
}


int64_t LocScalarAt(const Message& m, const FieldDescriptor* f, int i) {
  const Reflection* r = m.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetRepeatedInt32(m, f, i);
    case FieldDescriptor::CPPTYPE_INT64: return r->GetRepeatedInt64(m, f, i);
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetRepeatedUInt32(m, f, i);
    case FieldDescriptor::CPPTYPE_UINT64: return int64_t(r->GetRepeatedUInt64(m, f, i));
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetRepeatedBool(m, f, i) ? 1 : 0;
    case FieldDescriptor::CPPTYPE_ENUM: return r->GetRepeatedEnumValue(m, f, i);
    default: return 0;
  }
}

}  // namespace

// ---- the data store --------------------------------------------------------

uint32_t CMtLocDataShare::GetDsCfgData(const char* key, Message* record) {
  const std::string name(key);
  if (record != nullptr && mtDscGetData(name, record) == 0) {
    return 0;
  }
  mtLogInfo(__FILE__, __LINE__, "MDL_MTAPI_BS", "[CMtLocDataShare::GetDsCfgData] %s Get Error", key);
  return 1;
}

BOOL32 CMtLocDataShare::GetDsCfgBool(const char* key) {
  CLocRecord r("mt.TBOOL32");
  return r.Read(key) == 0 && r.Int("value") != 0 ? 1 : 0;
}

// ---- the record handle -----------------------------------------------------

CLocRecord::CLocRecord(const char* type) : record_(MtMsgCreateByTypeName(type)) {}
CLocRecord::~CLocRecord() {
  // A password read from the store leaves no copy in freed memory.
  if (record_ != nullptr) {
    MtWipeRecordTexts(*record_, /*secret_only=*/true);
  }
}

uint32_t CLocRecord::Read(const char* key) { return CMtLocDataShare::GetDsCfgData(key, record_.get()); }

const void* CLocRecord::Get() const { return record_.get(); }

int64_t CLocRecord::Int(const char* field) const {
  const FieldDescriptor* f = LocFindField(record_.get(), field);
  return f != nullptr && !f->is_repeated() ? ShareRecordScalar(*record_, f) : 0;
}

std::string CLocRecord::Text(const char* field) const {
  const FieldDescriptor* f = LocFindField(record_.get(), field);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
    return {};
  }
  return record_->GetReflection()->GetString(*record_, f);
}

int CLocRecord::Count(const char* field) const {
  const FieldDescriptor* f = LocFindField(record_.get(), field);
  return f != nullptr && f->is_repeated() ? record_->GetReflection()->FieldSize(*record_, f) : 0;
}

int64_t CLocRecord::IntAt(const char* field, int index) const {
  const FieldDescriptor* f = LocFindField(record_.get(), field);
  if (f == nullptr || !f->is_repeated() || index < 0 || index >= Count(field)) {
    return 0;
  }
  return LocScalarAt(*record_, f, index);
}

const void* CLocRecord::RecordAt(const char* field, int index) const {
  const FieldDescriptor* f = LocFindField(record_.get(), field);
  if (f == nullptr || !f->is_repeated() || f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || index < 0 ||
      index >= Count(field)) {
    return nullptr;
  }
  return &record_->GetReflection()->GetRepeatedMessage(*record_, f, index);
}

int64_t CLocRecord::IntOfRecordAt(const char* field, int index, const char* sub) const {
  const auto* entry = static_cast<const Message*>(RecordAt(field, index));
  const FieldDescriptor* f = LocFindField(entry, sub);
  return f != nullptr && !f->is_repeated() ? ShareRecordScalar(*entry, f) : 0;
}

std::string CLocRecord::Describe(const char* drop) const {
  if (record_ == nullptr) {
    return {};
  }
  const FieldDescriptor* f = LocFindField(record_.get(), drop);
  if (f == nullptr) {
    return DescribeRecord(*record_, {.single_line = true});
  }
  std::unique_ptr<Message> copy(record_->New());
  copy->CopyFrom(*record_);
  copy->GetReflection()->ClearField(copy.get(), f);
  return DescribeRecord(*copy, {.single_line = true});
}

// ---- the shapes ------------------------------------------------------------

uint32_t LocGetStructOver(const TLocGetRow& row, void* dst, const char* key) {
  CLocRecord r(row.record);
  const uint32_t ret = r.Read(key != nullptr ? key : row.key);
  if (ret == 0 && row.conv != nullptr) {
    (void)row.conv(r.Get(), dst);  // the converter's own answer is not looked at
  }
  return ret;
}

uint32_t LocGetStruct(const TLocGetRow& row, void* dst) {
  std::memset(dst, 0, row.size);
  return LocGetStructOver(row, dst, nullptr);
}

int64_t LocGetValue(const TLocGetRow& row, const char* key, uint32_t* ret) {
  CLocRecord r(row.record);
  const uint32_t read = r.Read(key != nullptr ? key : row.key);
  if (ret != nullptr) {
    *ret = read;
  }
  return read == 0 ? r.Int(row.field) : row.fail;
}

int64_t ShareRecordScalar(const Message& m, const FieldDescriptor* f) {
  const Reflection* r = m.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetInt32(m, f);
    case FieldDescriptor::CPPTYPE_INT64: return r->GetInt64(m, f);
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetUInt32(m, f);
    case FieldDescriptor::CPPTYPE_UINT64: return int64_t(r->GetUInt64(m, f));
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(m, f) ? 1 : 0;
    case FieldDescriptor::CPPTYPE_ENUM: return r->GetEnumValue(m, f);
    default: return 0;
  }
}
