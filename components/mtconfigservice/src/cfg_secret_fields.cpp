// The secret fields of configuration records, and their clearing before a
// value goes into the configuration database.

#include "cfg_secret_fields.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <memory>

#include "default_cfg.h"

namespace {
namespace cfgsecret {

constexpr TCfgSecretField kCfgSecretFields[] = {
    {"emMt_Cfg_ApsLoginParam", "password"},
    {"emMt_Cfg_ApsLoginParam", "md5password"},
    {"emMt_Cfg_SipSvr", "Password"},
    {"emMt_Cfg_LoginIMParam", "userpwd"},
    {"emMt_Cfg_LoginIMParam", "sock5password"},
};

// The field a row names in the record's type; null when there is none or it
// is not a singular text.
const google::protobuf::FieldDescriptor* TextField(const google::protobuf::Descriptor& type, const char* name) {
  const google::protobuf::FieldDescriptor* field = type.FindFieldByName(name);
  if (field == nullptr || field->is_repeated()) return nullptr;
  if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING) return nullptr;
  return field;
}

}  // namespace cfgsecret
}  // namespace

std::span<const TCfgSecretField> CfgSecretFields() { return cfgsecret::kCfgSecretFields; }

bool CfgKeyHasSecrets(const std::string& key) {
  for (const TCfgSecretField& row : cfgsecret::kCfgSecretFields) {
    if (key == row.key) return true;
  }
  return false;
}

void CfgClearSecretFields(const std::string& key, google::protobuf::Message& record) {
  const google::protobuf::Reflection* reflection = record.GetReflection();
  for (const TCfgSecretField& row : cfgsecret::kCfgSecretFields) {
    if (key != row.key) continue;
    const google::protobuf::FieldDescriptor* field = cfgsecret::TextField(*record.GetDescriptor(), row.field);
    if (field == nullptr || !reflection->HasField(record, field)) continue;
    // The old value is overwritten in its own buffer before the field is
    // cleared, so that no copy of the secret stays behind in the heap.
    std::string scratch;
    const std::string& held = reflection->GetStringReference(record, field, &scratch);
    if (held.empty()) continue;  // nothing to wipe: the stored form stays as it was
    if (&held != &scratch) {
      // The message's own string (never a shared default: the field is set).
      std::string& old = const_cast<std::string&>(held);
      std::fill(old.begin(), old.end(), '\0');
    }
    std::fill(scratch.begin(), scratch.end(), '\0');
    reflection->ClearField(&record, field);
  }
}

bool CfgStoredForm(const std::string& key, const uint8_t* data, uint32_t len, std::string& out) {
  out.clear();
  if (!CfgKeyHasSecrets(key)) {
    if (len > 0) out.assign(reinterpret_cast<const char*>(data), len);
    return true;
  }
  const google::protobuf::Message* def = CDefaultCfgMgr::FindDefaultCfg(key);
  if (def == nullptr) return false;  // the record type is unknown: its secrets cannot be told apart
  std::unique_ptr<google::protobuf::Message> record(def->New());
  if (record == nullptr || !record->ParseFromArray(data, static_cast<int>(len))) return false;
  CfgClearSecretFields(key, *record);
  return record->SerializeToString(&out);
}

std::vector<std::string> CfgSecretFieldProblems() {
  std::vector<std::string> problems;
  for (const TCfgSecretField& row : cfgsecret::kCfgSecretFields) {
    const std::string name = std::string(row.key) + "." + row.field;
    const google::protobuf::Message* def = CDefaultCfgMgr::FindDefaultCfg(row.key);
    if (def == nullptr) {
      problems.push_back(name + ": the key has no record type");
    } else if (cfgsecret::TextField(*def->GetDescriptor(), row.field) == nullptr) {
      problems.push_back(name + ": not a text field of " + def->GetDescriptor()->full_name());
    }
  }
  return problems;
}
