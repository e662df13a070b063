// IMtDcsCtrl: uploads and downloads of the whiteboard's files over the
// second HTTP stack, and the URL helpers the element replay shares.
//
// An upload carries the login's account token (cookie "SSO_COOKIE_KEY") and
// goes only to an HTTPS URL of the data-conference server the login went to
// (any port of that host): another host or plain HTTP is refused before
// anything is sent. A download takes only http and https, at most 32 MiB
// within 60 s (the stack's limits); its body goes to a new file beside the
// caller's (absolute) path, which is renamed over the path once written. The
// completion runs on the HTTP stack's task and posts 8121 / 8122 from there;
// a successful element-cache index download starts the element replay.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "apiconv_util.h"
#include "httpstack/httpstack.h"
#include "json/json.h"
#include "mtdcsctrl.h"
#include "mtdcsctrl_files.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtlog/mtlog.h"

namespace dcsfiles {

namespace {

// Covers the ASCII control range and DEL (0x7F). The argument is unsigned so that a byte of 0x80
// or more, negative as a signed char, does not count as below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Answers 0 to 15, or -1 for a character that is no hex digit; ElementSourceAllowed tells a real
// escape from a plain percent sign by that -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds A to Z alone and leaves other bytes as they are, so the result does not depend on the
// locale. Scheme and host pass through here, which lets callers compare them with plain equality.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::optional<DcsUrl> ParseDcsUrl(std::string_view url) {
  for (char c : url)
    if (IsControl(static_cast<unsigned char>(c)) || c == ' ' || c == '\\') return std::nullopt;
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  DcsUrl out;
  out.scheme = Lower(url.substr(0, sep));
  if (out.scheme != "http" && out.scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  const size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  out.path = end == std::string_view::npos ? std::string() : std::string(rest.substr(end));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 literal is bracketed because its own colons would be taken for the port's.
  // "[::1]:8080" gives host "::1", without brackets, and port "8080"; after the closing bracket
  // nothing but a colon may follow.
  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
  }
  if (host.empty()) return std::nullopt;
  out.host = Lower(host);
  // A missing port and an empty one ("host:") both take the scheme's default.
  if (port.empty()) {
    out.port = out.scheme == "https" ? 443 : 80;
  } else {
    uint32_t value = 0;
    for (char c : port) {
      // The length test keeps the sum within 99999, so value cannot overflow before the range
      // check below rejects 0 and anything above 65535.
      if (c < '0' || c > '9' || port.size() > 5) return std::nullopt;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    out.port = static_cast<uint16_t>(value);
  }
  return out;
}

// Turns the address of the login into the same form of host that ParseDcsUrl gives, by parsing it
// as an https URL. "Server:8443" gives "server" and "fe80::1" gives "fe80::1". Text with a path,
// query or fragment is not a bare address and gives nullopt, which the upload treats as having no
// login host.
std::optional<std::string> LoginHostName(std::string_view loginAddress) {
  // A bare IPv6 address has colons of its own: it is a host without a port,
  // which a URL writes in brackets.
  const bool bareIpv6 = loginAddress.find('[') == std::string_view::npos &&
                        std::count(loginAddress.begin(), loginAddress.end(), ':') > 1;
  const std::string url = bareIpv6 ? "https://[" + std::string(loginAddress) + "]"
                                   : "https://" + std::string(loginAddress);
  std::optional<DcsUrl> parsed = ParseDcsUrl(url);
  if (!parsed || !parsed->path.empty()) return std::nullopt;
  return parsed->host;
}

std::optional<std::string> ElementUrlPrefix(std::string_view indexUrl) {
  if (!ParseDcsUrl(indexUrl)) return std::nullopt;
  // The parse above has already proved that the separator exists, so sep is not npos and the
  // search can start right behind it.
  const size_t sep = indexUrl.find("://");
  const size_t end = indexUrl.find_first_of("/?#", sep + 3);
  return std::string(indexUrl.substr(0, end));
}

// Decides whether a source may stand as a path behind a prefix from ElementUrlPrefix. The leading
// slash is required because text without it would run on from the host or port and change it. An
// empty source is refused.
bool ElementSourceAllowed(std::string_view source) {
  if (source.empty() || source.front() != '/') return false;
  if (source.find('@') != std::string_view::npos || source.find('\\') != std::string_view::npos ||
      source.find("..") != std::string_view::npos) {
    return false;
  }
  for (size_t i = 0; i < source.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if (IsControl(c)) return false;
    if (c != '%') continue;
    const int hi = i + 1 < source.size() ? HexDigit(source[i + 1]) : -1;
    const int lo = i + 2 < source.size() ? HexDigit(source[i + 2]) : -1;
    if (hi < 0 || lo < 0) continue;  // no escape: taken as it stands
    const unsigned char escaped = static_cast<unsigned char>(hi * 16 + lo);
    // The literal checks above do not see percent-escaped forms, so these are decoded here: "%40"
    // is the at sign, "%5C" the backslash and "%2e" a dot. One escaped dot is enough for refusal,
    // while a single literal dot, as in "/a.png", passes.
    if (escaped == '@' || escaped == '\\' || escaped == '.' || IsControl(escaped)) return false;
  }
  return true;
}

// Measures JSON text without parsing it, in one pass and without allocating. Strings (keys
// included), numbers, words and opening brackets count one each; commas, colons and closing
// brackets count nothing. {"a":[1,true]} gives 5. The text is not checked for validity. A result
// above limit means that the scan stopped early, so it is not the full count.
size_t CountJsonTokens(std::string_view text, size_t limit) {
  size_t count = 0;
  bool inString = false;
  bool escaped = false;
  bool inScalar = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string and brackets inside a string are not counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    const bool scalarChar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                            c == '+' || c == '.';
    if (scalarChar) {
      // Only the first character of a run counts, so "-1.5e3" is one token.
      if (!inScalar) ++count;
      inScalar = true;
    } else {
      inScalar = false;
      if (c == '"') {
        inString = true;
        ++count;
      } else if (c == '{' || c == '[') {
        ++count;
      }
    }
    if (count > limit) return count;
  }
  return count;
}

}  // namespace dcsfiles

namespace {

using dcsfiles::kLogModule;

// These two texts go into the context's type field, and the completion compares against the
// upload's to choose the event and how the body is handled. They must fit its 32 bytes with the
// terminator, or the comparison would fail.
constexpr char kUploadType[] = "UpLoadFile";
constexpr char kDownloadType[] = "DownLoadFile";
constexpr size_t kFormSize = 8193;

// One transfer, from the method to its completion callback (which frees it).
// The owner holds a reference while the request is out.
struct DcsTransferContext {
  DcsTransferContext() = default;
  // The destructor gives back one reference, so a copied context would release the owner twice.
  DcsTransferContext(const DcsTransferContext&) = delete;
  DcsTransferContext& operator=(const DcsTransferContext&) = delete;
  ~DcsTransferContext() {
    if (owner != nullptr) owner->Release();
  }
  char type[32] = {};
  std::string url;  // the download's URL; empty for uploads
  std::unique_ptr<TDCSFileInfo_Api> info;
  IMtDcsCtrl* owner = nullptr;
};

std::unique_ptr<DcsTransferContext> NewContext(const char* type, std::string_view url, const TDCSFileInfo_Api& info,
                                               IMtDcsCtrl* owner) {
  auto ctx = std::make_unique<DcsTransferContext>();
  apiconv::CopyText(ctx->type, sizeof ctx->type, type);
  ctx->url.assign(url);
  // The request outlives the method that starts it, so the context keeps its own copy of the
  // record and the caller's may go away once the method returns.
  ctx->info = std::make_unique<TDCSFileInfo_Api>(info);
  // The reference is taken just before owner is set, as the destructor releases whatever owner
  // points to. If an allocation above throws, owner is still null and nothing is released.
  owner->AddRef();
  ctx->owner = owner;
  return ctx;
}

// The result of a transfer: the request's path, picture and tab echoed.
TDCSFileLoadResult_Api ResultOf(const TDCSFileInfo_Api& info, bool success) {
  TDCSFileLoadResult_Api result;
  // The record is posted by address and size, so all its bytes are zeroed first, including padding
  // and the tails of the text arrays.
  std::memset(&result, 0, sizeof result);
  result.bSuccess = success ? 1 : 0;
  result.bElementfile = info.bElementcachefile != 0 ? 1 : 0;
  std::string text;
  apiconv::AssignText(&text, info.achFilenamepath, sizeof info.achFilenamepath);
  apiconv::CopyText(result.achFilenamepath, sizeof result.achFilenamepath, text);
  apiconv::AssignText(&text, info.achWbpicentityid, sizeof info.achWbpicentityid);
  apiconv::CopyText(result.achWbpicentityid, sizeof result.achWbpicentityid, text);
  apiconv::AssignText(&text, info.achTabid, sizeof info.achTabid);
  apiconv::CopyText(result.achTabid, sizeof result.achTabid, text);
  return result;
}

void PostResult(const IMtDcsCtrl& owner, uint32_t event, const TDCSFileLoadResult_Api& result) {
  (void)owner.PostMsgToObserver(event, &result, nullptr, sizeof result, 0);
}

// The upload's answer: JSON whose "success" is a non-zero integer.
bool UploadAccepted(const char* body, uint32_t len) {
  Json::Value root;
  // The object test must come before the lookup, because jsoncpp does not allow a lookup by name
  // in an array or a scalar. A missing "success" reads as null and is refused.
  if (!mtdcsentity::ParseEntityJson(std::string_view(body, len), &root) || !root.isObject()) return false;
  const Json::Value& success = root["success"];
  // {"success":1} is accepted; 0, true and the text "1" are not.
  return success.isIntegral() && !success.isBool() && success.asLargestInt() != 0;
}

// Writes the body to a new file beside path (0600, never through a link,
// never over an existing file) and renames it over path. False (logged) when
// any step fails; nothing is left behind then.
bool WriteDownloadedFile(const std::string& path, const char* body, uint32_t len) {
  std::random_device random;
  char suffix[24];
  int fd = -1;
  std::string temp;
  // O_EXCL makes open fail when the name is taken, and only then is another random suffix tried,
  // up to eight times in all. Any other error, such as a missing directory, would come back for
  // every name and ends the loop at once.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    std::snprintf(suffix, sizeof suffix, ".part-%08x", static_cast<unsigned>(random()));
    // The temporary file stands in the target's own directory because rename works only within one
    // file system, where it replaces the target in one step.
    temp = path + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    MT_LOG_WARN(kLogModule, "[DcsApiFileTransferCallBack] cannot create a file beside %s: %s", path.c_str(),
                std::strerror(errno));
    return false;
  }
  uint32_t written = 0;
  bool ok = true;
  while (written < len) {
    const ssize_t n = ::write(fd, body + written, len - written);
    // A signal may interrupt the write before any byte goes out; that is retried. A short write
    // moves the offset on, and a result of 0 counts as failure so that the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<uint32_t>(n);
  }
  // Saved before close, which may set errno itself.
  const int writeErrno = errno;
  // Some file systems report a failed write only at close, so its result decides as well whether
  // the file may replace the target.
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    MT_LOG_WARN(kLogModule, "[DcsApiFileTransferCallBack] cannot put the file at %s: %s", path.c_str(),
                std::strerror(errno));
    (void)::unlink(temp.c_str());
    return false;
  }
  if (!ok) {
    MT_LOG_WARN(kLogModule, "[DcsApiFileTransferCallBack] cannot write %s: %s", path.c_str(),
                std::strerror(writeErrno));
    (void)::unlink(temp.c_str());
    return false;
  }
  return true;
}

void DcsApiFileTransferCallBack(int code, int status, const char* body, uint32_t len, uint32_t, uint32_t,
                                void* user) {
  // Takes back the context that the starting method released to the stack. From here each return
  // frees it, and with it the owner's reference, so owner stays valid up to the end of the
  // function.
  std::unique_ptr<DcsTransferContext> ctx(static_cast<DcsTransferContext*>(user));
  MT_LOG_INFO(kLogModule, "[DcsApiFileTransferCallBack]...");
  if (!ctx) return;
  IMtDcsCtrl* owner = ctx->owner;
  if (ctx->info && owner != nullptr) {
    const TDCSFileInfo_Api& info = *ctx->info;
    const bool upload = std::strcmp(ctx->type, kUploadType) == 0;
    MT_LOG_INFO(kLogModule, "[DcsApiFileTransferCallBack]...strTransferType = %s", ctx->type);
    const uint32_t event = upload ? dcsfiles::kEvUploadDone : dcsfiles::kEvDownloadDone;
    // Only status 200 with a body counts as an answer. An empty file therefore ends as a failed
    // download, and WriteDownloadedFile is not called with length 0.
    const bool answered = code == kHttpStackOk && status == 200 && body != nullptr && len != 0;
    bool success = false;
    if (code != kHttpStackOk) {
      MT_LOG_WARN(kLogModule, "[DcsApiFileTransferCallBack] %s failed in the HTTP stack, code %d", ctx->type, code);
    } else if (!answered) {
      MT_LOG_INFO(kLogModule, "[DcsApiFileTransferCallBack] %s answered HTTP %d with %u bytes", ctx->type, status,
                  len);
    } else if (upload) {
      success = UploadAccepted(body, len);
      if (!success) {
        // The precision bounds the print to the length received and to 1024 bytes, so the body
        // need not end in a zero byte.
        MT_LOG_ERROR(kLogModule, "[%s:%d] Json Str:%.*s", "DcsApiFileTransferCallBack", 1946,
                     static_cast<int>(std::min<uint32_t>(len, 1024)), body);
      }
    } else if (info.bElementcachefile == 0) {
      // The array may be full without a terminator, so the length is bounded by its size.
      const std::string path(info.achFilenamepath, strnlen(info.achFilenamepath, sizeof info.achFilenamepath));
      success = WriteDownloadedFile(path, body, len);
    } else {
      success = true;  // an element-cache index: no file, the replay reads it
    }
    // Each completed request posts one result, and it goes out before the replay starts, so the
    // observer has the index's result ahead of anything the replay leads to.
    PostResult(*owner, event, ResultOf(info, success));
    if (!upload && success && info.bElementcachefile != 0) {
      const std::optional<std::string> prefix = dcsfiles::ElementUrlPrefix(ctx->url);
      {
        // The lock covers the tab id's assignment alone and is released before the two replay
        // calls.
        std::lock_guard<std::mutex> g(owner->Files().lock);
        owner->Files().indexTabId.assign(info.achTabid, strnlen(info.achTabid, sizeof info.achTabid));
      }
      // The list must be handed over first: the call after it takes no arguments and works from
      // what the owner holds. The body still belongs to this callback's caller here.
      owner->GetCacheElementUrlList(std::string_view(body, len), prefix.value_or(std::string()));
      owner->DownloadCacheElementData();
    }
  }
}

// The checks both methods make before anything is queued; false (logged, the
// event posted with success 0) when the request is refused.
void Refuse(const IMtDcsCtrl& owner, uint32_t event, const TDCSFileInfo_Api& info, const char* why) {
  MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::%s] refused: %s",
              event == dcsfiles::kEvUploadDone ? "DCSUploadFileCmd" : "DCSDownloadFileReq", why);
  // A refusal uses the same event as a finished transfer, so the observer handles both in one
  // place.
  PostResult(owner, event, ResultOf(info, false));
}

}  // namespace

// Answers 1 whatever happens; the outcome reaches the caller as the event alone. A null argument
// posts no event. Otherwise either a refusal is posted here or the completion posts the result
// later.
uint32_t IMtDcsCtrl::DCSUploadFileCmd(const char* url, const TDCSFileInfo_Api* info) {
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::DCSUploadFileCmd]...");
  if (url == nullptr || info == nullptr) return 1;
  // Looks at most one character past the limit: a result of kMaxUrl still passes, and kMaxUrl + 1
  // already shows that the text is too long, however far it runs.
  const size_t urlLen = strnlen(url, dcsfiles::kMaxUrl + 1);
  if (urlLen > dcsfiles::kMaxUrl) {
    Refuse(*this, dcsfiles::kEvUploadDone, *info, "the URL is longer than 512 characters");
    return 1;
  }
  const std::optional<dcsfiles::DcsUrl> parsed = dcsfiles::ParseDcsUrl(url);
  // The login's host text, as a URL's host reads (lower case, no port).
  const std::string loginHost = dcsfiles::LoginHostName(LoginHost()).value_or(std::string());
  // Ports are left out of the comparison. Without a usable login address loginHost is empty and
  // the upload is refused.
  if (!parsed || parsed->scheme != "https" || loginHost.empty() || parsed->host != loginHost) {
    MT_LOG_WARN(kLogModule,
                "[CMtDcsCtrl::DCSUploadFileCmd] upload refused: host %s is not the data-conference server's "
                "(%s) over HTTPS",
                parsed ? parsed->host.c_str() : "(no http/https URL)", loginHost.empty() ? "none" : loginHost.c_str());
    PostResult(*this, dcsfiles::kEvUploadDone, ResultOf(*info, false));
    return 1;
  }

  THttpStack* stack = HttpStack_Instance();
  // Held by the unique_ptr until the request is posted, so the early return for a failed form also
  // frees the context and gives back the reference.
  std::unique_ptr<DcsTransferContext> ctx = NewContext(kUploadType, "", *info, this);
  THttpStackCookie cookie{};
  uint32_t cookies = 0;
  {
    std::string token = AccountToken();
    if (token.size() > sizeof cookie.achValue - 1) token.resize(sizeof cookie.achValue - 1);
    if (!token.empty()) {
      // The count stays 0 when the token is empty or the cookie cannot be filled, and the upload
      // is then posted without a cookie.
      if (HttpStack_FillCookie(&cookie, "/", "SSO_COOKIE_KEY", token.c_str()) == 0) {
        cookies = 1;
      } else {
        MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::DCSUploadFileCmd] the account token cannot go in a cookie: sent without");
      }
    }
    std::fill(token.begin(), token.end(), '\0');
  }
  auto form = std::make_unique<char[]>(kFormSize);
  // The parameters are appended to the text already in the buffer, so it must start as an empty
  // string.
  form[0] = '\0';
  char size[16];
  std::snprintf(size, sizeof size, "%d", static_cast<int>(info->dwFileSize));
  const std::string path(info->achFilenamepath, strnlen(info->achFilenamepath, sizeof info->achFilenamepath));
  if (HttpStack_AppendParam(stack, form.get(), kFormSize, "size", size, 0) != 0 ||
      HttpStack_AppendParam(stack, form.get(), kFormSize, "file", path.c_str(), 0) != 0) {
    MT_LOG_WARN(kLogModule, "[CMtDcsCtrl::DCSUploadFileCmd] the form cannot be made");
    PostResult(*this, dcsfiles::kEvUploadDone, ResultOf(*info, false));
    return 1;
  }
  // release() passes ownership to the completion, which may run on the stack's task before this
  // call returns; ctx must not be used after this point.
  HttpStack_PostRequest(stack, url, form.get(), kHttpStackPost, &DcsApiFileTransferCallBack, ctx.release(),
                        cookies != 0 ? &cookie : nullptr, cookies, 1);
  std::memset(&cookie, 0, sizeof cookie);
  return 1;
}

// Works as the upload does, with the answer always 1 and the outcome in the event, but accepts any
// host, since no account token goes with the request.
uint32_t IMtDcsCtrl::DCSDownloadFileReq(const char* url, const TDCSFileInfo_Api* info) {
  MT_LOG_INFO(kLogModule, "[CMtDcsCtrl::DCSDownloadFileReq]...");
  if (url == nullptr || info == nullptr) return 1;
  const size_t urlLen = strnlen(url, dcsfiles::kMaxUrl + 1);
  if (urlLen > dcsfiles::kMaxUrl) {
    Refuse(*this, dcsfiles::kEvDownloadDone, *info, "the URL is longer than 512 characters");
    return 1;
  }
  if (!dcsfiles::ParseDcsUrl(url)) {
    Refuse(*this, dcsfiles::kEvDownloadDone, *info, "not an http or https URL");
    return 1;
  }
  // An element-cache index is not written to a file, so its path is not checked. For other files a
  // relative path would depend on the working directory of the process.
  if (info->bElementcachefile == 0 && info->achFilenamepath[0] != '/') {
    Refuse(*this, dcsfiles::kEvDownloadDone, *info, "the file path is not absolute");
    return 1;
  }
  // The URL is kept because the completion derives the prefix for the element replay from it.
  std::unique_ptr<DcsTransferContext> ctx = NewContext(kDownloadType, url, *info, this);
  HttpStack_PostRequest(HttpStack_Instance(), url, "", kHttpStackGet, &DcsApiFileTransferCallBack, ctx.release(),
                        nullptr, 0, 0);
  return 1;
}
