// The routine behind the packages' result rows and the helpers of their
// hand-written handlers (mtresult_rows.h).

#include <cstddef>
#include <cstring>
#include <string>

#include "mtapi/apiconv_erased.h"
#include "mtapi/mtapi_structs.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtresult_rows.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "zur/log.h"

// The error datum and the pair datum share their first 292 bytes.
static_assert(sizeof(TRestErrorInfo_Api) == 292);
static_assert(offsetof(TMgErrKeyPair_Api, dwKey) == 292, "the key follows the error");

namespace mtrslt {

constexpr char kSource[] = "mtresult_rows";
// The log module of a row's lines when the row names none.
constexpr char kDefaultModule[] = "MDL_MTAPI";

const google::protobuf::Message* Body(const CMtMsg* msg, uint32_t i, const char* record) {
  if (!msg || i >= msg->GetBodyCount()) return nullptr;
  if (record && *record && msg->GetBodyTypeName(i) != record) return nullptr;
  return msg->GetBody(i);
}

bool Error(const CMtMsg* msg, TRestErrorInfo_Api* out) {
  const auto* b = msg ? msg->GetBody<mt::TRestErrorInfo>(0) : nullptr;
  if (!b) return false;
  (void)apierased::Pb2Api_LoginPlatformAPIRsp(b, out);
  return true;
}

bool U32(const CMtMsg* msg, uint32_t i, uint32_t* out) {
  if (!msg) return false;
  if (const auto* u = msg->GetBody<mt::TU32>(i)) {
    *out = u->value();
    return true;
  }
  if (const auto* b = msg->GetBody<mt::TBOOL32>(i)) {
    *out = b->value() ? 1 : 0;
    return true;
  }
  return false;
}

bool Text(const CMtMsg* msg, uint32_t i, std::string* out) {
  const auto* s = msg ? msg->GetBody<mt::TString>(i) : nullptr;
  if (!s) return false;
  *out = s->value();
  return true;
}

void PutText(char* dst, size_t width, const std::string& text) {
  if (width == 0) return;
  const size_t n = std::min(text.size(), width - 1);
  std::memcpy(dst, text.data(), n);
  dst[n] = 0;
}

std::string Describe(const google::protobuf::Message& record) { return DescribeRecord(record, {.single_line = true}); }

}  // namespace mtrslt

namespace {

using mtrslt::kSuccess;

// One datum of a row: a small value in place, a struct on the heap, or a text.
class Datum {
 public:
  Datum() = default;
  Datum(const Datum&) = delete;
  Datum& operator=(const Datum&) = delete;
  ~Datum() { std::free(heap_); }

  // Fills the datum from body i (read) or leaves it zero (not read); false
  // when a body it reads is missing or the struct cannot be allocated.
  bool Fill(const MtRsltDatum& d, const CMtMsg* msg, uint32_t i, bool read) {
    type_ = d.type;
    switch (d.type) {
      case MtRsltDt::kNone:
      case MtRsltDt::kError:
      case MtRsltDt::kPair:
        return true;
      case MtRsltDt::kU32:
        size_ = 4;
        // A value of the row's record only (a flag is no number, nor the reverse).
        return !read || ((!d.record || mtrslt::Body(msg, i, d.record)) && mtrslt::U32(msg, i, &u32_));
      case MtRsltDt::kText:
        // An empty text, or one not read, is one zero byte.
        return !read || mtrslt::Text(msg, i, &text_);
      case MtRsltDt::kStr:
      case MtRsltDt::kConv: {
        const google::protobuf::Message* body = nullptr;
        if (read) {
          body = mtrslt::Body(msg, i, d.type == MtRsltDt::kStr ? "mt.TString" : d.record);
          if (!body) return false;
        }
        heap_ = std::calloc(1, d.size);  // zeroed once, here
        if (!heap_) return false;
        size_ = d.size;
        if (!body) return true;
        if (d.type == MtRsltDt::kStr) {
          mtrslt::PutText(static_cast<char*>(heap_), d.size, static_cast<const mt::TString*>(body)->value());
        } else if (d.conv) {
          (void)d.conv(body, heap_);
        }
        return true;
      }
    }
    return false;
  }
  const void* data() const {
    switch (type_) {
      case MtRsltDt::kNone:
        return nullptr;
      case MtRsltDt::kU32:
        return &u32_;
      case MtRsltDt::kText:
        return text_.c_str();
      default:
        return heap_;
    }
  }
  uint32_t size() const {
    if (type_ == MtRsltDt::kText) return uint32_t(text_.size() + 1);
    return type_ == MtRsltDt::kNone ? 0 : size_;
  }

 private:
  MtRsltDt type_ = MtRsltDt::kNone;
  uint32_t size_ = 0;
  uint32_t u32_ = 0;
  std::string text_;
  void* heap_ = nullptr;
};

void Log(const MtResultRow& row, MtRsltLw when) {
  for (uint8_t i = 0; i < row.nLogs; ++i) {
    const MtRsltLog& l = row.logs[i];
    if (l.when != when) continue;
    if (when == MtRsltLw::kScreenEntry || when == MtRsltLw::kScreenPre) {
      ZurPrintf(1, 0, "%s", l.text);
    } else {
      mtLogInfo(mtrslt::kSource, __LINE__, row.module ? row.module : mtrslt::kDefaultModule, "%s", l.text);
    }
  }
}

}  // namespace

uint32_t MtResultPost(const IMtObject& obj, const MtResultRow& row, CMtMsg* msg) {
  Log(row, MtRsltLw::kEntry);
  Log(row, MtRsltLw::kScreenEntry);
  if (!msg) return 0;
  TMgErrKeyPair_Api error{};  // the error and the pair share their first 292 bytes
  const void* p1 = nullptr;
  uint32_t n1 = 0;
  Datum d1, d2;
  switch (row.kind) {
    case MtRsltKind::kFinal:
      break;
    case MtRsltKind::kError:
    case MtRsltKind::kErrorAlways: {
      if (!mtrslt::Error(msg, &error.tErrorInfo)) return 0;
      const bool read = row.kind == MtRsltKind::kErrorAlways || error.tErrorInfo.dwErrorid == kSuccess;
      p1 = &error;
      n1 = row.first.type == MtRsltDt::kPair ? sizeof(TMgErrKeyPair_Api) : sizeof(TRestErrorInfo_Api);
      if (!d2.Fill(row.second, msg, 1, read)) return 0;
      break;
    }
    case MtRsltKind::kData:
      if (!d1.Fill(row.first, msg, 0, true) || !d2.Fill(row.second, msg, 1, true)) return 0;
      p1 = d1.data();
      n1 = d1.size();
      break;
  }
  Log(row, MtRsltLw::kScreenPre);
  Log(row, MtRsltLw::kPre);
  (void)obj.PostMsgToObserver(row.event, p1, d2.data(), n1, d2.size());
  Log(row, MtRsltLw::kPost);
  return 1;
}

uint32_t MtResultPostByName(const IMtObject& obj, const MtResultRow* rows, uint32_t count, uint32_t fallback,
                            CMtMsg* msg) {
  if (!msg || count == 0) return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (msg->GetMsgId() == rows[i].name) return MtResultPost(obj, rows[i], msg);
  return MtResultPost(obj, rows[fallback < count ? fallback : 0], msg);
}
