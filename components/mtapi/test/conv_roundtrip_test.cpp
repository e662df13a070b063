// Every converter pair on random records: record to struct to record to
// struct gives the first struct back where every member converts both ways
// alike, and no pair reads or writes outside its struct (run under
// AddressSanitizer too). Lists longer than the arrays, long and multi-byte
// texts and absent fields are part of the random records.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mtapi/apiconv_pairs.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

class ConvRandom {
 public:
  explicit ConvRandom(uint32_t seed) : rng_(seed) {}

  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }
  uint64_t Word() { return (static_cast<uint64_t>(rng_()) << 32) | rng_(); }

  // ASCII with some two- and three-byte characters; long now and then, so
  // that every array width is exceeded; never a zero byte.
  std::string Text() {
    static const char* const kPieces[] = {"a", "Z", "7", " ", "\xC3\xA9", "\xE4\xB8\xAD"};
    const uint32_t length = Below(5) == 0 ? Below(5000) : Below(40);
    std::string out;
    while (out.size() < length) {
      out += kPieces[Below(6)];
    }
    return out;
  }

  void Fill(Message* msg, int depth) {
    const Descriptor* d = msg->GetDescriptor();
    const Reflection* r = msg->GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      if (Below(4) == 0) {
        continue;  // absent
      }
      if (f->is_repeated()) {
        const uint32_t n = depth < 2 ? (Below(3) == 0 ? Below(300) : Below(12)) : Below(3);
        for (uint32_t k = 0; k < n; ++k) {
          Add(msg, r, f, depth);
        }
      } else {
        Set(msg, r, f, depth);
      }
    }
  }

 private:
  int EnumValue(const FieldDescriptor* f) {
    const auto* e = f->enum_type();
    return e->value(static_cast<int>(Below(static_cast<uint32_t>(e->value_count()))))->number();
  }

  void Set(Message* msg, const Reflection* r, const FieldDescriptor* f, int depth) {
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: r->SetInt32(msg, f, static_cast<int32_t>(Word())); break;
      case FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(msg, f, static_cast<uint32_t>(Word())); break;
      case FieldDescriptor::CPPTYPE_INT64: r->SetInt64(msg, f, static_cast<int64_t>(Word())); break;
      case FieldDescriptor::CPPTYPE_UINT64: r->SetUInt64(msg, f, Word()); break;
      case FieldDescriptor::CPPTYPE_BOOL: r->SetBool(msg, f, Below(2) == 1); break;
      case FieldDescriptor::CPPTYPE_FLOAT: r->SetFloat(msg, f, static_cast<float>(Below(100000))); break;
      case FieldDescriptor::CPPTYPE_DOUBLE: r->SetDouble(msg, f, static_cast<double>(Below(100000))); break;
      case FieldDescriptor::CPPTYPE_ENUM: r->SetEnumValue(msg, f, EnumValue(f)); break;
      case FieldDescriptor::CPPTYPE_STRING: r->SetString(msg, f, Text()); break;
      case FieldDescriptor::CPPTYPE_MESSAGE:
        if (depth < 4) {
          Fill(r->MutableMessage(msg, f), depth + 1);
        }
        break;
    }
  }

  void Add(Message* msg, const Reflection* r, const FieldDescriptor* f, int depth) {
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: r->AddInt32(msg, f, static_cast<int32_t>(Word())); break;
      case FieldDescriptor::CPPTYPE_UINT32: r->AddUInt32(msg, f, static_cast<uint32_t>(Word())); break;
      case FieldDescriptor::CPPTYPE_INT64: r->AddInt64(msg, f, static_cast<int64_t>(Word())); break;
      case FieldDescriptor::CPPTYPE_UINT64: r->AddUInt64(msg, f, Word()); break;
      case FieldDescriptor::CPPTYPE_BOOL: r->AddBool(msg, f, Below(2) == 1); break;
      case FieldDescriptor::CPPTYPE_FLOAT: r->AddFloat(msg, f, static_cast<float>(Below(100000))); break;
      case FieldDescriptor::CPPTYPE_DOUBLE: r->AddDouble(msg, f, static_cast<double>(Below(100000))); break;
      case FieldDescriptor::CPPTYPE_ENUM: r->AddEnumValue(msg, f, EnumValue(f)); break;
      case FieldDescriptor::CPPTYPE_STRING: r->AddString(msg, f, Text()); break;
      case FieldDescriptor::CPPTYPE_MESSAGE: {
        Message* e = r->AddMessage(msg, f);
        if (depth < 4) {
          Fill(e, depth + 1);
        }
        break;
      }
    }
  }

  std::mt19937 rng_;
};

std::unique_ptr<Message> ConvNewRecord(const char* name) {
  const Descriptor* d = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
  if (d == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<Message>(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// A zeroed struct on the heap, exactly its size: AddressSanitizer sees any
// byte a converter touches beyond it.
struct ConvStruct {
  explicit ConvStruct(size_t size) : bytes(new unsigned char[size]()), size(size) {}
  std::unique_ptr<unsigned char[]> bytes;
  size_t size;
};

TEST(ConvRoundTrip, EveryPair) {
  ConvRandom random(20261219);
  int symmetricPairs = 0;
  for (const apierased::TConvPair& pair : apierased::kConvPairs) {
    SCOPED_TRACE(std::string(pair.structName) + " / " + pair.record);
    for (int round = 0; round < 12; ++round) {
      auto record = ConvNewRecord(pair.record);
      ASSERT_NE(nullptr, record);
      random.Fill(record.get(), 0);

      ConvStruct first(pair.structSize);
      ASSERT_EQ(1, pair.pb2api(record.get(), first.bytes.get()));
      auto back = ConvNewRecord(pair.record);
      const int out = pair.api2pb(first.bytes.get(), back.get());
      ConvStruct second(pair.structSize);
      ASSERT_EQ(1, pair.pb2api(back.get(), second.bytes.get()));
      if (pair.symmetric) {
        ASSERT_EQ(1, out);
        ASSERT_EQ(0, std::memcmp(first.bytes.get(), second.bytes.get(), pair.structSize)) << "round " << round;
      }
    }
    symmetricPairs += pair.symmetric ? 1 : 0;
  }
  EXPECT_GT(symmetricPairs, 0);
}

// Null pointers are refused by every converter, in both directions.
TEST(ConvRoundTrip, NullPointersGiveZero) {
  for (const apierased::TConvPair& pair : apierased::kConvPairs) {
    SCOPED_TRACE(pair.structName);
    auto record = ConvNewRecord(pair.record);
    ConvStruct api(pair.structSize);
    EXPECT_EQ(0, pair.pb2api(nullptr, api.bytes.get()));
    EXPECT_EQ(0, pair.pb2api(record.get(), nullptr));
    EXPECT_EQ(0, pair.api2pb(nullptr, record.get()));
    EXPECT_EQ(0, pair.api2pb(api.bytes.get(), nullptr));
  }
}

}  // namespace
