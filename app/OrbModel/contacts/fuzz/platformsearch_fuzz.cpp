// The roster model's platform user search over any answer page the web
// platform may send (6082 by number, 6088 by text): the page's head and its
// first account record come from the input, the other nine records copy the
// first. A search for the page's own text is in progress, so the page is
// taken in; the list never grows by more than the record's 10 entries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_records.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/contacts/contactsmodel.h"
#include "zurtest/task_stack.h"

// The answers are handled on the model's queue (a pool thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

template <class T>
std::unique_ptr<T> RecordOf(const uint8_t* data, size_t size) {
  auto record = orbfuzz::Fill<T>(data, size);
  for (size_t i = 1; i < 10; ++i) record->tUsers.atUser[i] = record->tUsers.atUser[0];
  return record;
}

template <size_t N>
std::string TextOf(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

TRestErrorInfo_Api Success() {
  TRestErrorInfo_Api e;
  std::memset(&e, 0, sizeof e);
  e.dwErrorid = 1000;
  return e;
}

template <class T>
mtc::platform::Notification Answer(const char* name, const char* key, const T& record) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  const TRestErrorInfo_Api ok = Success();
  info->set("TRestErrorInfo_Api", mtc::platform::Box::of(ok, mtc::ctrl::TypeEncoding("TRestErrorInfo_Api")));
  info->set(key, mtc::platform::Box::of(record, mtc::ctrl::TypeEncoding(key)));
  return mtc::platform::Notification{name, std::move(info)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static std::shared_ptr<orb::ContactsModel> model = orb::ContactsModel::create();
  const bool byText = (data[0] & 1) != 0;
  ++data;
  --size;
  model->clearSearchContacts();
  if (byText) {
    auto page = RecordOf<TMTWbParse_Quor_SearchUsers_Api>(data, size);
    const std::string text = TextOf(page->achStr);
    if (text.empty()) return 0;
    model->queryUserByString(text);
    const mtc::platform::Notification note = Answer("6088", "TMTWbParse_Quor_SearchUsers_Api", *page);
    model->perform([note](orb::UserInformationModel& m) {
      static_cast<orb::ContactsModel&>(m).restUserListByStrResponse(note);
    });
  } else {
    auto page = RecordOf<TMTWBParse_Quor_QueryUsers_Api>(data, size);
    model->queryUserInfoByE164("0512100000001");
    const mtc::platform::Notification note = Answer("6082", "TMTWBParse_Quor_QueryUsers_Api", *page);
    model->perform([note](orb::UserInformationModel& m) {
      static_cast<orb::ContactsModel&>(m).restConditionResponse(note);
    });
  }
  if (!model->waitIdle()) __builtin_trap();
  if (model->searchedContactsArray().size() > 10) __builtin_trap();
  return 0;
}
