#pragma once
// Test support of the client-API converters: structs on the heap with a
// known byte in every place, texts and numbered names, a thread with a small
// stack, records filled beyond every array and width, and a conversion into
// a struct followed by guard bytes.

#include <google/protobuf/message.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace convtest {

// A struct on the heap with every byte set to fill (the big ones never sit
// on a stack).
template <typename T>
inline std::unique_ptr<T> New(unsigned char fill = 0) {
  auto p = std::make_unique<T>();
  std::memset(static_cast<void*>(p.get()), fill, sizeof(T));
  return p;
}

inline std::string Chars(size_t n, char c = 'x') { return std::string(n, c); }

// "stem" followed by i in decimal ("member7").
inline std::string Numbered(const char* stem, int i) { return std::string(stem) + std::to_string(i); }

// Runs fn on a thread with a stack of stackBytes, far smaller than the big
// structs: a converter that built a copy of one on its stack would crash.
inline void OnSmallStack(const std::function<void()>& fn, size_t stackBytes = 2 * 1024 * 1024) {
  pthread_attr_t attr;
  ASSERT_EQ(0, pthread_attr_init(&attr));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attr, stackBytes));
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// ---- oversized records

// The sizes of an oversized record: lists of `outer` entries in the
// `outerLevels` levels from the top and of `inner` entries below them,
// sub-records down to level `deepest` (the top is level 0; -1 fills every
// level), and every text `text`.
struct Oversize {
  int outer = 300;
  int outerLevels = 1;
  int inner = 3;
  int deepest = -1;
  std::string text;
};

// Fills every field of msg (at level depth): texts of o.text, the largest
// numbers, the last value of each enumeration, and lists by o's sizes.
inline void FillOversized(google::protobuf::Message* msg, const Oversize& o, int depth = 0) {
  using google::protobuf::FieldDescriptor;
  const google::protobuf::Descriptor* d = msg->GetDescriptor();
  const google::protobuf::Reflection* r = msg->GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const bool list = f->is_repeated();
    const int n = list ? (depth < o.outerLevels ? o.outer : o.inner) : 1;
    for (int k = 0; k < n; ++k) {
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
          list ? r->AddInt32(msg, f, -1) : r->SetInt32(msg, f, -1);
          break;
        case FieldDescriptor::CPPTYPE_UINT32:
          list ? r->AddUInt32(msg, f, 0xFFFFFFFFu) : r->SetUInt32(msg, f, 0xFFFFFFFFu);
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          list ? r->AddInt64(msg, f, -1) : r->SetInt64(msg, f, -1);
          break;
        case FieldDescriptor::CPPTYPE_UINT64:
          list ? r->AddUInt64(msg, f, ~0ull) : r->SetUInt64(msg, f, ~0ull);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          list ? r->AddBool(msg, f, true) : r->SetBool(msg, f, true);
          break;
        case FieldDescriptor::CPPTYPE_FLOAT:
          list ? r->AddFloat(msg, f, 1.5f) : r->SetFloat(msg, f, 1.5f);
          break;
        case FieldDescriptor::CPPTYPE_DOUBLE:
          list ? r->AddDouble(msg, f, 2.5) : r->SetDouble(msg, f, 2.5);
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          const int last = f->enum_type()->value(f->enum_type()->value_count() - 1)->number();
          list ? r->AddEnumValue(msg, f, last) : r->SetEnumValue(msg, f, last);
          break;
        }
        case FieldDescriptor::CPPTYPE_STRING:
          list ? r->AddString(msg, f, o.text) : r->SetString(msg, f, o.text);
          break;
        case FieldDescriptor::CPPTYPE_MESSAGE:
          if (o.deepest < 0 || depth < o.deepest) {
            FillOversized(list ? r->AddMessage(msg, f) : r->MutableMessage(msg, f), o, depth + 1);
          }
          break;
      }
    }
  }
}

// The buffer of a guarded conversion: `bytes` guard bytes behind the struct,
// every byte set to `fill` before the conversion, and the converter run on a
// thread with a stack of `stack` bytes (0: on the calling thread).
struct Guard {
  size_t bytes = 64;
  unsigned char fill = 0x5A;
  size_t stack = 0;
};

// Runs convert into a buffer of size bytes followed by the guard: it gives 1
// and leaves every guard byte alone. The buffer is left in *out when given.
inline void ExpectConvertsInside(size_t size, const std::function<int(void*)>& convert, const Guard& g = {},
                                 std::vector<unsigned char>* out = nullptr) {
  std::vector<unsigned char> bytes(size + g.bytes, g.fill);
  int result = 0;
  if (g.stack != 0) {
    OnSmallStack([&] { result = convert(bytes.data()); }, g.stack);
  } else {
    result = convert(bytes.data());
  }
  EXPECT_EQ(1, result);
  for (size_t i = 0; i < g.bytes; ++i) ASSERT_EQ(g.fill, bytes[size + i]) << "guard byte " << i;
  if (out != nullptr) *out = std::move(bytes);
}

// The same for a converter of the record rec into its struct.
template <typename R, typename T>
inline void ExpectConvertsInside(int (*convert)(const R*, T*), const R& rec, const Guard& g = {}) {
  ExpectConvertsInside(sizeof(T), [&](void* dst) { return convert(&rec, static_cast<T*>(dst)); }, g);
}

}  // namespace convtest
