// The models' shared helpers.
#include "orb/modelhelpers.h"

#include <json/json.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstring>
#include <mutex>
#include <sstream>

#include "jsonread/json_read.h"
#include "mtapi/mtapi_structs.h"
#include "orb/orbmodel.h"
#include "orb/pinyin.h"

namespace orb {

void ConsoleLog(std::string_view text) { OrbModel::saveLog(text); }

namespace {

// The UTF-8 characters of a text (a byte that starts no valid character is
// a character of its own).
std::vector<std::string_view> characters(std::string_view s) {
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

// The character's GB 2312 bytes (empty when it has none).
std::string gb2312Bytes(std::string_view ch) {
  UErrorCode err = U_ZERO_ERROR;
  static thread_local UConverter* conv = [] {
    UErrorCode e = U_ZERO_ERROR;
    UConverter* c = ucnv_open("GB2312", &e);
    if (U_FAILURE(e)) return static_cast<UConverter*>(nullptr);
    UErrorCode e2 = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e2);
    return c;
  }();
  if (conv == nullptr) return {};
  UChar utf16[8];
  int32_t len16 = 0;
  u_strFromUTF8(utf16, 8, &len16, ch.data(), static_cast<int32_t>(ch.size()), &err);
  if (U_FAILURE(err)) return {};
  char out[16];
  ucnv_reset(conv);
  const int32_t n = ucnv_fromUChars(conv, out, sizeof out, utf16, len16, &err);
  if (U_FAILURE(err) || n <= 0) return {};
  return std::string(out, size_t(n));
}

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The ordinary comparison of two characters (by code point).
int plainCompare(std::string_view a, std::string_view b) { return sign(a.compare(b)); }

}  // namespace

int32_t NovadeskFunction::compareFunction(std::optional<std::string_view> a, std::optional<std::string_view> b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  const std::vector<std::string_view> ca = characters(*a);
  const std::vector<std::string_view> cb = characters(*b);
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
      r = sign(int(static_cast<unsigned char>(x[0])) - int(static_cast<unsigned char>(y[0])));
    } else {
      const std::string gx = gb2312Bytes(x);
      const std::string gy = gb2312Bytes(y);
      r = (gx.empty() || gy.empty()) ? plainCompare(x, y) : sign(gx.compare(gy));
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
std::string text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

std::mutex gFetcherLock;
NovadeskFunction::PortraitFetcher gFetcher;

bool isUrl(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

}  // namespace

void NovadeskFunction::setPortraitFetcher(PortraitFetcher fetcher) {
  std::lock_guard<std::mutex> lock(gFetcherLock);
  gFetcher = std::move(fetcher);
}

std::optional<Bytes> NovadeskFunction::fetchPortrait(const std::string& url) {
  if (!isUrl(url)) return std::nullopt;
  PortraitFetcher fetcher;
  {
    std::lock_guard<std::mutex> lock(gFetcherLock);
    fetcher = gFetcher;
  }
  if (!fetcher) return std::nullopt;
  return fetcher(url);
}

void NovadeskFunction::translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api* record, ContactData& contact) {
  if (record == nullptr) return;
  const TMTWbParse_Quor_EntUser_Api& r = *record;
  contact.niid = text(r.achNiid);
  contact.jid = text(r.achJid);
  contact.account = text(r.achAccount);
  contact.name = text(r.achEntname);
  contact.e164 = text(r.achE164);
  contact.email = text(r.achEntmail);
  contact.brief = text(r.achBrief);
  contact.extNum = text(r.achExtnum);
  contact.department = text(r.tWbparsequordepts.atQuordept[0].achDepartmentname);
  contact.phoneNo = text(r.achMobilenum);
  contact.deviceType = text(r.achDevicetype);
  contact.seat = text(r.achSeat);
  contact.userDomainNiid = text(r.achUserdomainniid);
  contact.userDomainName = text(r.achUserdomainname);
  contact.portrait40URL = text(r.achPortrait40);
  contact.sort = (contact.markName && !contact.markName->empty()) ? *contact.markName : *contact.name;
  contact.sortNamePinyin = PinyinMatchUtil::chineseNameToPinYin(*contact.sort);
  contact.sortMarkNamePinyin = PinyinMatchUtil::wordChineseUTF8ToPinYin(*contact.sort);
  contact.bWeiboInfo = 1;
  contact.isEnableVideo = r.bEnablevideo != 0;
  contact.isEnableLive = r.bEnablelive != 0;
  contact.isEnablePlay = r.bEnableplay != 0;
  std::optional<Bytes> portrait = fetchPortrait(text(r.achPortrait64));
  if (portrait) {
    contact.portrait64 = std::move(*portrait);
  } else {
    contact.portrait64.reset();
  }
}

}  // namespace orb
