// Key display commands of the debug shell.

#include "key_display.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtmsg/describe_record.h"
#include "mtpbstruct/mtpbstruct.h"
#include "zur/log.h"

namespace {
namespace keyshow {

constexpr char kSeparator[] = "=================================================================\n";
constexpr char kKeyLine[] = "-----------------------------------------------------------------\n";

// Keys whose whole value is a secret.
constexpr std::string_view kSecretKeys[] = {"emMt_Rt_SecRandKey"};

// The map is filled once on the starting task while the shell may already
// run commands: the commands use it only after this flag says it is whole.
std::atomic<bool> g_bShowFuncReady{false};

struct ShowEntry {
  const char* key;
  CFuncShowKey::ShowFunc func;
};

}  // namespace keyshow
}  // namespace

std::map<std::string, CFuncShowKey::ShowFunc> CFuncShowKey::m_mapShowFunc;

// ---- the key table -------------------------------------------------------------------

namespace {
namespace keyshow {

constexpr CFuncShowKey::Row kRows[] = {
#define SHOW_KEY(key, type, func) {#key, #type, #func},
#include "key_display_keys.inc"
#undef SHOW_KEY
};

const ShowEntry kEntries[] = {
#define SHOW_KEY(key, type, func) {#key, &CFuncShowKey::func},
#include "key_display_keys.inc"
#undef SHOW_KEY
};

}  // namespace keyshow
}  // namespace

std::span<const CFuncShowKey::Row> CFuncShowKey::Rows() { return keyshow::kRows; }

#define SHOW_KEY(key, type, func) \
  void CFuncShowKey::func() { ShowRecord(#key, #type); }
#include "key_display_keys.inc"
#undef SHOW_KEY

// ---- show --------------------------------------------------------------------------------

std::string CFuncShowKey::DescribeForShow(const std::string& key, google::protobuf::Message& record) {
  for (std::string_view secretKey : keyshow::kSecretKeys) {
    if (key != secretKey) continue;
    // The whole value is the secret: every set text field of it is masked.
    using google::protobuf::FieldDescriptor;
    const google::protobuf::Reflection* refl = record.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    refl->ListFields(record, &fields);
    for (const FieldDescriptor* field : fields) {
      if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING && !field->is_repeated()) {
        refl->SetString(&record, field, kSecretMask);
      } else {
        refl->ClearField(&record, field);  // nothing of the secret is shown
      }
    }
  }
  // The whole text form, as the shell has always shown it: no value is cut.
  return DescribeRecord(record, {.single_line = false, .cut_over = 0});
}

void CFuncShowKey::ShowRecord(const char* key, const char* type) {
  const std::string fullName = std::string("mt.") + type;
  std::unique_ptr<google::protobuf::Message> record = MtMsgCreateByTypeName(fullName);
  if (record == nullptr || mtDscGetData(key, record.get()) != 0) {
    ZurPrintf(1, 0, "[CFuncShowKey::functionname]mtDscGetData failed!\n");
    return;
  }
  const std::string text = DescribeForShow(key, *record);
  // Printed as data: a "%" in a value prints as itself.
  ZurPrintf(1, 0, "%s", text.c_str());
}

void CFuncShowKey::RegisterShowFunc() {
  if (keyshow::g_bShowFuncReady.load(std::memory_order_acquire)) return;
  for (const keyshow::ShowEntry& entry : keyshow::kEntries) m_mapShowFunc[entry.key] = entry.func;
  keyshow::g_bShowFuncReady.store(true, std::memory_order_release);
}

void CFuncShowKey::ShowKey(const std::string& key) {
  ZurPrintf(1, 0, "%s", keyshow::kSeparator);
  ShowFunc func = nullptr;
  if (keyshow::g_bShowFuncReady.load(std::memory_order_acquire)) {
    const auto it = m_mapShowFunc.find(key);
    if (it != m_mapShowFunc.end()) func = it->second;
  }
  if (func != nullptr) {
    func();
  } else {
    ZurPrintf(1, 0, "[CFuncShowKey::ShowKey]not find the showfunc!\n");
  }
  ZurPrintf(1, 0, "%s", keyshow::kSeparator);
}

void CFuncShowKey::ShowAllKey() {
  if (!keyshow::g_bShowFuncReady.load(std::memory_order_acquire)) return;
  for (const auto& [key, func] : m_mapShowFunc) {
    ZurPrintf(1, 0, "key = %s\n", key.c_str());
    ZurPrintf(1, 0, "%s", keyshow::kKeyLine);
    func();
    ZurPrintf(1, 0, "%s\n", keyshow::kSeparator);
  }
}

int mtconfigshowkey(const char* key) {
  if (key == nullptr) {
    ZurPrintf(1, 0, "[mtconfigshowkey]key is null\n");
    return 0;
  }
  CFuncShowKey::ShowKey(std::string(key));
  return 0;
}

int mtconfigshowallkey() {
  CFuncShowKey::ShowAllKey();
  return 0;
}
