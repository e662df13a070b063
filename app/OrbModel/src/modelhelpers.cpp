// The models' shared helpers.
#include "orb/modelhelpers.h"

#include <json/json.h>
#include <unicode/utf8.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "jsonread/json_read.h"
#include "modeltext.h"
#include "mtc/platform/dispatch.h"
#include "mtapi/mtapi_structs.h"
#include "mtlog/mtlog.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"

namespace orb {

namespace modelhelpers_console {
std::atomic<bool> g_echo{true};
}  // namespace modelhelpers_console

void SetConsoleLogEcho(bool echo) {
  modelhelpers_console::g_echo.store(echo);
  // The stack's own terminal lines follow: its log files keep them.
  mtLogTerminalEnable(echo ? 1 : 0);
}
bool ConsoleLogEcho() { return modelhelpers_console::g_echo.load(); }

void ConsoleLog(std::string_view text) {
  if (modelhelpers_console::g_echo.load()) {
    std::string line(text);
    line += '\n';
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
  }
  OrbModel::saveConsoleLog(text);
}

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text:
      return "text";
    case FieldKind::Number:
      return "number";
    case FieldKind::Bytes:
      return "bytes";
    case FieldKind::Flag:
      return "flag";
    case FieldKind::Secret:
      return "secret";
  }
  return "";
}

namespace {

// The UTF-8 characters of a text (a byte that starts no valid character is
// a character of its own).
std::vector<std::string_view> utf8Characters(std::string_view s) {
  std::vector<std::string_view> out;
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    (void)c;
    out.push_back(s.substr(size_t(start), size_t(i - start)));
  }
  return out;
}

// The character's ISO-2022-CN bytes (empty when it has none): the
// designation of its set (GB 2312, then the CNS 11643 planes), then its
// code, so GB 2312 characters order by their codes and before the others.
std::string iso2022CnBytes(std::string_view ch) { return ToLegacyCharset("ISO-2022-CN", ch); }

int compareSign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The ordinary comparison of two characters (by code point).
int plainCompare(std::string_view a, std::string_view b) { return compareSign(a.compare(b)); }

}  // namespace

int32_t NovadeskFunction::compareFunction(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  const std::vector<std::string_view> ca = utf8Characters(*a);
  const std::vector<std::string_view> cb = utf8Characters(*b);
  const size_t n = std::max(ca.size(), cb.size());
  const size_t shorter = std::min(ca.size(), cb.size());
  if (n == 0) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == shorter) return ca.size() > cb.size() ? 1 : ca.size() < cb.size() ? -1 : 0;
    const std::string_view x = ca[i];
    const std::string_view y = cb[i];
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    int r = 0;
    if (x.size() == 1) {
      r = compareSign(int(static_cast<unsigned char>(x[0])) - int(static_cast<unsigned char>(y[0])));
    } else {
      const std::string gx = iso2022CnBytes(x);
      const std::string gy = iso2022CnBytes(y);
      r = (gx.empty() || gy.empty()) ? plainCompare(x, y) : compareSign(gx.compare(gy));
    }
    if (r != 0) return r;
  }
  return 0;
}

std::shared_ptr<Json::Value> NovadeskFunction::dictionaryWithJsonString(std::optional<std::string_view> json) {
  if (!json) return nullptr;
  auto root = std::make_shared<Json::Value>();
  TJsonReadRules rules;
  rules.allowComments = false;
  rules.failIfExtra = true;
  rules.strictRoot = true;
  TJsonReadError error;
  if (!JsonReadText(*json, *root, rules, &error)) {
    ConsoleLog("json解析失败：" + error.text);
    return nullptr;
  }
  return root;
}

std::optional<std::string> NovadeskFunction::dictionaryToJson(const Json::Value& value) {
  try {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
  } catch (...) {
    return std::nullopt;
  }
}

int32_t NovadeskFunction::translateContactState(int32_t state) {
  switch (state) {
    case 2:  // em_state_leave
      return 5;
    case 3:  // em_state_online
      return 2;
    case 4:  // em_state_no_disturb
      return 4;
    case 5:  // em_state_conference
      return 3;
    default:
      return 6;
  }
}

namespace {

template <size_t N>
std::string recordText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

std::mutex gPortraitFetcherLock;
NovadeskFunction::PortraitFetcher gPortraitFetcher;

bool isPortraitUrl(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

}  // namespace

void NovadeskFunction::setPortraitFetcher(PortraitFetcher fetcher) {
  std::lock_guard<std::mutex> lock(gPortraitFetcherLock);
  gPortraitFetcher = std::move(fetcher);
}

bool NovadeskFunction::hasPortraitFetcher() {
  std::lock_guard<std::mutex> lock(gPortraitFetcherLock);
  return static_cast<bool>(gPortraitFetcher);
}

std::optional<Bytes> NovadeskFunction::fetchPortrait(const std::string& url) {
  if (!isPortraitUrl(url)) return std::nullopt;
  PortraitFetcher fetcher;
  {
    std::lock_guard<std::mutex> lock(gPortraitFetcherLock);
    fetcher = gPortraitFetcher;
  }
  if (!fetcher) return std::nullopt;
  return fetcher(url);
}

namespace {

// The contact's fields from the platform user record, the portrait aside.
void fillContactFromRecord(const TMTWbParse_Quor_EntUser_Api& r, ContactData& contact) {
  contact.niid = recordText(r.achNiid);
  contact.jid = recordText(r.achJid);
  contact.account = recordText(r.achAccount);
  contact.name = recordText(r.achEntname);
  contact.e164 = recordText(r.achE164);
  contact.email = recordText(r.achEntmail);
  contact.brief = recordText(r.achBrief);
  contact.extNum = recordText(r.achExtnum);
  contact.department = recordText(r.tWbparsequordepts.atQuordept[0].achDepartmentname);
  contact.phoneNo = recordText(r.achMobilenum);
  contact.deviceType = recordText(r.achDevicetype);
  contact.seat = recordText(r.achSeat);
  contact.userDomainNiid = recordText(r.achUserdomainniid);
  contact.userDomainName = recordText(r.achUserdomainname);
  contact.portrait40URL = recordText(r.achPortrait40);
  contact.sort = (contact.markName && !contact.markName->empty()) ? *contact.markName : *contact.name;
  contact.sortNamePinyin = PinyinMatchUtil::chineseNameToPinYin(*contact.sort);
  contact.sortMarkNamePinyin = PinyinMatchUtil::wordChineseUTF8ToPinYin(*contact.sort);
  contact.bWeiboInfo = 1;
  contact.isEnableVideo = r.bEnablevideo != 0;
  contact.isEnableLive = r.bEnablelive != 0;
  contact.isEnablePlay = r.bEnableplay != 0;
}

}  // namespace

void NovadeskFunction::translateWeiboInfoAsync(const TMTWbParse_Quor_EntUser_Api* record, ContactData contact,
                                               std::function<void(ContactData)> done) {
  std::string url;
  if (record != nullptr) {
    fillContactFromRecord(*record, contact);  // everything but the portrait, now
    url = recordText(record->achPortrait64);
  }
  const bool translated = record != nullptr;
  mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.PortraitQueue")
      ->async([contact = std::move(contact), done = std::move(done), url = std::move(url), translated]() mutable {
        if (translated) {
          std::optional<Bytes> portrait = fetchPortrait(url);
          if (portrait) {
            contact.portrait64 = std::move(*portrait);
          } else {
            contact.portrait64.reset();
          }
        }
        if (done) done(std::move(contact));
      });
}

void NovadeskFunction::translateWeiboFields(const TMTWbParse_Quor_EntUser_Api* record, ContactData& contact) {
  if (record != nullptr) fillContactFromRecord(*record, contact);
}

void NovadeskFunction::translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api* record, ContactData& contact) {
  if (record == nullptr) return;
  const TMTWbParse_Quor_EntUser_Api& r = *record;
  fillContactFromRecord(r, contact);
  std::optional<Bytes> portrait = fetchPortrait(recordText(r.achPortrait64));
  if (portrait) {
    contact.portrait64 = std::move(*portrait);
  } else {
    contact.portrait64.reset();
  }
}

}  // namespace orb
