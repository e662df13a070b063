// The record filler of mtpbtest/fill_record.h.

#include "mtpbtest/fill_record.h"

#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace mtpbtest {

namespace pb = google::protobuf;

namespace {

// Distinct, non-default values; `index` tells repeated entries apart.
int64_t ScalarFor(const pb::FieldDescriptor* field, int seed, int index) {
  return int64_t{field->number()} * 7 + seed * 3 + index + 1;
}

void SetOne(pb::Message& record, const pb::FieldDescriptor* field, int seed, int index, int depth) {
  const pb::Reflection* r = record.GetReflection();
  const bool rep = field->is_repeated();
  const int64_t v = ScalarFor(field, seed, index);
  switch (field->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32:
      rep ? r->AddInt32(&record, field, static_cast<int32_t>(-v)) : r->SetInt32(&record, field, static_cast<int32_t>(-v));
      break;
    case pb::FieldDescriptor::CPPTYPE_INT64:
      rep ? r->AddInt64(&record, field, -v * 1000003) : r->SetInt64(&record, field, -v * 1000003);
      break;
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      rep ? r->AddUInt32(&record, field, static_cast<uint32_t>(v) | 0x80000000u)
          : r->SetUInt32(&record, field, static_cast<uint32_t>(v) | 0x80000000u);
      break;
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      rep ? r->AddUInt64(&record, field, static_cast<uint64_t>(v) << 40) : r->SetUInt64(&record, field, static_cast<uint64_t>(v) << 40);
      break;
    case pb::FieldDescriptor::CPPTYPE_DOUBLE:
      rep ? r->AddDouble(&record, field, v + 0.25) : r->SetDouble(&record, field, v + 0.25);
      break;
    case pb::FieldDescriptor::CPPTYPE_FLOAT:
      rep ? r->AddFloat(&record, field, static_cast<float>(v) + 0.5f) : r->SetFloat(&record, field, static_cast<float>(v) + 0.5f);
      break;
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      // true differs from every default but a declared `default = true`.
      rep ? r->AddBool(&record, field, index % 2 == 0)
          : r->SetBool(&record, field, !(field->has_default_value() && field->default_value_bool()));
      break;
    case pb::FieldDescriptor::CPPTYPE_ENUM: {
      const pb::EnumDescriptor* e = field->enum_type();
      const pb::EnumValueDescriptor* value = e->value(e->value_count() - 1 - (index % e->value_count()));
      rep ? r->AddEnum(&record, field, value) : r->SetEnum(&record, field, value);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_STRING: {
      std::string text = field->name() + "#" + std::to_string(v);
      if (field->type() == pb::FieldDescriptor::TYPE_BYTES) {
        text.push_back('\0');
        text.push_back('\xff');
      }
      rep ? r->AddString(&record, field, text) : r->SetString(&record, field, text);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE: {
      pb::Message* inner = rep ? r->AddMessage(&record, field) : r->MutableMessage(&record, field);
      if (depth > 0) {
        FillRecord(*inner, seed + index + 1, depth - 1);
      }
      break;
    }
  }
}

}  // namespace

void FillRecord(pb::Message& record, int seed, int depth) {
  const pb::Descriptor* d = record.GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* field = d->field(i);
    const int entries = field->is_repeated() ? 2 : 1;
    for (int k = 0; k < entries; ++k) {
      SetOne(record, field, seed, k, depth);
    }
  }
}

}  // namespace mtpbtest
