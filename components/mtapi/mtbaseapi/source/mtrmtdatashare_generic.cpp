// The routine every generated row of the remote data share runs: body 0 of
// the row's record taken apart by reflection or handed to the row's
// type-erased converter, under the object lock. The one source of the
// remote share that sees protobuf's message headers.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare.h"
#include "mtrmtdatashare_rows.h"
#include "share_record.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

constexpr const char* kRmtGenericMdl = "MDL_MTAPI_BS";

// Writes field f of m into dst as type (size bytes for a text). A text takes
// at most size-1 characters and a zero; the bytes after it are zeroed, so no
// earlier, longer text shows behind the new one.
void RmtGenericStore(const Message& m, const FieldDescriptor* f, RmtFt type, uint8_t* dst, uint32_t size) {
  if (type == RmtFt::kStr) {
    if (size == 0) return;
    std::string text;
    if (f != nullptr && f->cpp_type() == FieldDescriptor::CPPTYPE_STRING && !f->is_repeated()) {
      text = m.GetReflection()->GetString(m, f);
    }
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    std::memset(dst + n, 0, size - n);
    return;
  }
  const int64_t v = (f != nullptr && !f->is_repeated()) ? ShareRecordScalar(m, f) : 0;
  switch (type) {
    case RmtFt::kU32: {
      const uint32_t x = uint32_t(v);
      std::memcpy(dst, &x, 4);
      break;
    }
    case RmtFt::kS32: {
      const int32_t x = int32_t(v);
      std::memcpy(dst, &x, 4);
      break;
    }
    case RmtFt::kU16: {
      const uint16_t x = uint16_t(v);
      std::memcpy(dst, &x, 2);
      break;
    }
    case RmtFt::kU8: *dst = uint8_t(v); break;
    case RmtFt::kB32: {
      const int32_t x = v != 0 ? 1 : 0;
      std::memcpy(dst, &x, 4);
      break;
    }
    case RmtFt::kStr: break;
  }
}

// "[CMtRmtDataShare::<handler>] " and the row's line, "%s" standing for
// body 0 in redacted one-line text form.
void RmtGenericLog(const TRmtCacheRow& row, const Message& body) {
  std::string line = std::string("[CMtRmtDataShare::") + row.handler + "] ";
  for (const char* p = row.log; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      line += DescribeRecord(body, {.single_line = true});
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      line += '%';
      ++p;
    } else {
      line += *p;
    }
  }
  mtLogInfo(__FILE__, __LINE__, kRmtGenericMdl, "%s", line.c_str());
}

}  // namespace

bool RmtEventOf(const TRmtCacheRow& row, const CMtMsg& msg, uint32_t* event) {
  if (row.nNames == 1) {
    *event = row.names[0].event;
    return true;
  }
  const std::string& name = msg.GetMsgId();
  for (uint8_t i = 0; i < row.nNames; ++i) {
    if (name == row.names[i].name) {
      *event = row.names[i].event;
      return true;
    }
  }
  return false;
}

uint32_t RmtPostNamed(const IMtObject& obj, const TRmtCacheRow& row, const CMtMsg& msg, const void* payload,
                      uint32_t len) {
  uint32_t event = 0;
  if (!RmtEventOf(row, msg, &event)) return 1;
  return obj.PostMsgToObserver(event, payload, nullptr, len, 0);
}

uint32_t RmtCacheUpdate(CMtRmtDataShare& share, const TRmtCacheRow& row, CMtMsg* msg) {
  if (row.mode == RmtMode::kStub || row.mode == RmtMode::kHand) return 1;
  if (msg == nullptr) return 0;
  const Message* body = msg->GetBody(0);
  if (body == nullptr) return 0;
  // A record of another type is no body of this row: reading it as the
  // row's record would read what is not there.
  if (row.record != nullptr && body->GetDescriptor()->full_name() != row.record) return 0;
  uint8_t* item = reinterpret_cast<uint8_t*>(share.m_ptCache) + row.offset;
  {
    std::lock_guard<std::mutex> lock(share.ObjectLock());
    switch (row.mode) {
      case RmtMode::kConv:
        (void)row.conv(static_cast<const void*>(body), item);
        break;
      case RmtMode::kValue:
        RmtGenericStore(*body, body->GetDescriptor()->FindFieldByName("value"), row.value, item, row.size);
        break;
      case RmtMode::kFields:
        for (uint8_t i = 0; i < row.nFields; ++i) {
          const TRmtField& f = row.fields[i];
          if (uint32_t(f.offset) + f.size > row.size) continue;  // the generator refuses it; never past the item
          RmtGenericStore(*body, body->GetDescriptor()->FindFieldByName(f.name), f.type, item + f.offset, f.size);
        }
        break;
      case RmtMode::kHand:
      case RmtMode::kStub:
        break;
    }
  }
  if (row.log != nullptr) RmtGenericLog(row, *body);
  // The cached item itself: only this task writes it.
  return RmtPostNamed(share, row, *msg, item, row.len);
}
