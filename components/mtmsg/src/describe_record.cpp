// The record printer (see describe_record.h).
//
// Masking works on the printer, not on the record: the set fields of the
// record are walked once to find the secret fields that occur in it, and for
// each of them the printer gets a value printer that writes the mask in place
// of the value. The record is neither copied nor changed.

#include "mtmsg/describe_record.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_set>

#include "mtlog/mtlog.h"
#include "mtpbstruct/mtpbstruct.h"

namespace {
namespace describe {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using google::protobuf::TextFormat;
using Generator = TextFormat::BaseTextGenerator;

constexpr const char* kMdlMtMsg = "MDL_MTMSG";
constexpr char kQuotedMask[] = "\"******\"";  // kSecretMask as a text value
static_assert(sizeof(kQuotedMask) == sizeof(kSecretMask) + 2);

std::string_view Text(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

// The table in the form the printer asks it: by field name for the rows of
// every record, by the field's full name ("mt.TEncryptKey.key") for the
// others. Full names also match records of another descriptor pool.
struct SecretIndex {
  std::unordered_set<std::string_view> every_record;
  std::unordered_set<std::string> in_record;
};

const SecretIndex& Index() {
  static const SecretIndex index = [] {
    SecretIndex built;
    for (const SecretField& row : SecretFields()) {
      if (Text(row.record) == kEveryRecord) {
        built.every_record.insert(Text(row.field));
      } else {
        built.in_record.insert(std::string(Text(row.record)) + "." + std::string(Text(row.field)));
      }
    }
    return built;
  }();
  return index;
}

bool IsSecret(const FieldDescriptor& field) {
  const SecretIndex& index = Index();
  return index.every_record.count(field.name()) != 0 || index.in_record.count(field.full_name()) != 0;
}

// Every secret field set in the record, at any depth, once each. A secret
// nested record is not entered: it is masked whole.
void CollectSecrets(const Message& record, std::vector<const FieldDescriptor*>& found) {
  const Reflection* refl = record.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  refl->ListFields(record, &fields);
  for (const FieldDescriptor* field : fields) {
    if (IsSecret(*field)) {
      if (std::find(found.begin(), found.end(), field) == found.end()) found.push_back(field);
      continue;
    }
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (field->is_repeated()) {
      const int n = refl->FieldSize(record, field);
      for (int i = 0; i < n; ++i) CollectSecrets(refl->GetRepeatedMessage(record, field, i), found);
    } else {
      CollectSecrets(refl->GetMessage(record, field), found);
    }
  }
}

// Prints the mask for every value of a secret field.
class MaskedValuePrinter final : public TextFormat::FastFieldValuePrinter {
 public:
  void PrintBool(bool, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintInt32(int32_t, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintUInt32(uint32_t, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintInt64(int64_t, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintUInt64(uint64_t, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintFloat(float, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintDouble(double, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintEnum(int32_t, const std::string&, Generator* out) const override { out->PrintLiteral(kSecretMask); }
  void PrintString(const std::string&, Generator* out) const override { out->PrintLiteral(kQuotedMask); }
  void PrintBytes(const std::string&, Generator* out) const override { out->PrintLiteral(kQuotedMask); }
  // A nested record: the braces stay, the mask stands for its content.
  bool PrintMessageContent(const Message&, int, int, bool single_line, Generator* out) const override {
    out->PrintLiteral(kSecretMask);
    if (single_line) {
      out->PrintLiteral(" ");
    } else {
      out->PrintLiteral("\n");
    }
    return true;
  }
};

// Every field name of every record of the schema.
std::set<std::string, std::less<>> SchemaFieldNames() {
  std::set<std::string, std::less<>> names;
  std::vector<const Descriptor*> todo;
  const DescriptorPool* pool = MtSchemaPool();
  for (const char* file : MtSchemaFiles()) {
    const google::protobuf::FileDescriptor* fd = pool->FindFileByName(file);
    if (fd == nullptr) continue;
    for (int i = 0; i < fd->message_type_count(); ++i) todo.push_back(fd->message_type(i));
  }
  while (!todo.empty()) {
    const Descriptor* d = todo.back();
    todo.pop_back();
    for (int i = 0; i < d->field_count(); ++i) names.insert(d->field(i)->name());
    for (int i = 0; i < d->nested_type_count(); ++i) todo.push_back(d->nested_type(i));
  }
  return names;
}

}  // namespace describe
}  // namespace

std::string DescribeRecord(const google::protobuf::Message& record, const DescribeOptions& options) {
  std::vector<const describe::FieldDescriptor*> secrets;
  describe::CollectSecrets(record, secrets);

  describe::TextFormat::Printer printer;
  printer.SetSingleLineMode(options.single_line);
  if (options.cut_over > 0) printer.SetTruncateStringFieldLongerThan(static_cast<int64_t>(options.cut_over));
  for (const describe::FieldDescriptor* field : secrets) {
    auto masked = std::make_unique<describe::MaskedValuePrinter>();
    if (printer.RegisterFieldValuePrinter(field, masked.get())) masked.release();  // the printer owns it now
  }
  std::string text;
  if (!printer.PrintToString(record, &text)) text.clear();
  return text;
}

std::vector<std::string> FindBadSecretFields(std::span<const SecretField> rows) {
  const google::protobuf::DescriptorPool* pool = MtSchemaPool();
  std::set<std::string, std::less<>> every_name;  // filled at the first kEveryRecord row
  std::vector<std::string> bad;
  for (const SecretField& row : rows) {
    const std::string record(describe::Text(row.record));
    const std::string field(describe::Text(row.field));
    const std::string name = record + "." + field;
    if (record == kEveryRecord) {
      if (every_name.empty()) every_name = describe::SchemaFieldNames();
      if (every_name.count(field) == 0) bad.push_back(name + ": no record has such a field");
      continue;
    }
    const google::protobuf::Descriptor* type = pool->FindMessageTypeByName(record);
    if (type == nullptr) {
      bad.push_back(name + ": no such record");
    } else if (type->FindFieldByName(field) == nullptr) {
      bad.push_back(name + ": no such field");
    }
  }
  return bad;
}

bool MtCheckSecretFields() {
  const std::vector<std::string> bad = FindBadSecretFields(SecretFields());
  for (const std::string& row : bad) {
    MT_LOG_ERROR(describe::kMdlMtMsg, "[MtCheckSecretFields]secret field row %s", row.c_str());
  }
  return bad.empty();
}

bool MtIsSecretField(const google::protobuf::FieldDescriptor& field) { return describe::IsSecret(field); }

namespace {

// True when a record of this type can hold a text: a text or record field,
// or room for extensions.
bool MayHoldTexts(const google::protobuf::Descriptor& type) {
  using google::protobuf::FieldDescriptor;
  if (type.extension_range_count() > 0) return true;
  for (int i = 0; i < type.field_count(); ++i) {
    const FieldDescriptor::CppType t = type.field(i)->cpp_type();
    if (t == FieldDescriptor::CPPTYPE_STRING || t == FieldDescriptor::CPPTYPE_MESSAGE) return true;
  }
  return false;
}

}  // namespace

void MtWipeRecordTexts(google::protobuf::Message& record, bool secret_only) {
  using google::protobuf::FieldDescriptor;
  // A record of numbers alone (a setter's one value) has nothing to wipe:
  // its fields are not even listed.
  if (!MayHoldTexts(*record.GetDescriptor())) return;
  const google::protobuf::Reflection* refl = record.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  refl->ListFields(record, &fields);
  for (const FieldDescriptor* field : fields) {
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (field->is_repeated()) {
        const int n = refl->FieldSize(record, field);
        for (int i = 0; i < n; ++i) MtWipeRecordTexts(*refl->MutableRepeatedMessage(&record, field, i), secret_only);
      } else {
        MtWipeRecordTexts(*refl->MutableMessage(&record, field), secret_only);
      }
    } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING && (!secret_only || describe::IsSecret(*field))) {
      // A text of the same length is assigned over the same buffer.
      if (field->is_repeated()) {
        const int n = refl->FieldSize(record, field);
        for (int i = 0; i < n; ++i) {
          const size_t size = refl->GetRepeatedStringReference(record, field, i, nullptr).size();
          refl->SetRepeatedString(&record, field, i, std::string(size, '\0'));
        }
      } else {
        const size_t size = refl->GetStringReference(record, field, nullptr).size();
        refl->SetString(&record, field, std::string(size, '\0'));
      }
    }
  }
}

bool MtIsSecretBody(std::string_view msg, const google::protobuf::Message& body) {
  const std::string& type = body.GetDescriptor()->full_name();
  for (const SecretBody& row : SecretBodies()) {
    if (describe::Text(row.msg) == msg && describe::Text(row.record) == type) return true;
  }
  return false;
}

std::string DescribeMsgBody(std::string_view msg, const google::protobuf::Message& body,
                            const DescribeOptions& options) {
  if (MtIsSecretBody(msg, body)) return kSecretMask;
  return DescribeRecord(body, options);
}
