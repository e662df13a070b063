// Every converter pair on random records: record to struct to record to
// struct gives the first struct back where every member converts both ways
// alike, and no pair reads or writes outside its struct (run under
// AddressSanitizer too). Lists longer than the arrays, long and multi-byte
// texts and absent fields are part of the random records.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mtapi/apiconv_pairs.h"
#include "mtpbstruct/mtpbstruct.h"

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
  void Bytes(unsigned char* out, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
      const uint64_t w = Word();
      std::memcpy(out + i, &w, std::min<size_t>(8, n - i));
    }
  }

  // ASCII with some two- and three-byte characters; long now and then, so
  // that every array width is exceeded; never a zero byte. A run of whole
  // characters out of one pool made once (texts piece by piece made the
  // random records the test's whole cost).
  std::string Text() {
    if (pool_.empty()) {
      static const char* const kPieces[] = {"a", "Z", "7", " ", "\xC3\xA9", "\xE4\xB8\xAD"};
      while (pool_.size() < 12000) {
        starts_.push_back(pool_.size());
        pool_ += kPieces[Below(6)];
      }
    }
    const uint32_t length = Below(5) == 0 ? Below(5000) : Below(40);
    const size_t first = starts_[Below(static_cast<uint32_t>(starts_.size() / 2))];
    const auto end = std::lower_bound(starts_.begin(), starts_.end(), first + length);
    return pool_.substr(first, *end - first);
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
  std::string pool_;
  std::vector<size_t> starts_;
};

std::unique_ptr<Message> ConvNewRecord(const char* name) {
  const Descriptor* d = MtSchemaPool()->FindMessageTypeByName(name);
  if (d == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<Message>(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// The first enumeration field (also inside sub-records and lists) whose
// value its enumeration lacks, or "": the records' enumerations are closed,
// a converter must never set such a value.
std::string ConvBadEnum(const Message& msg) {
  const Reflection* r = msg.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  r->ListFields(msg, &fields);
  for (const FieldDescriptor* f : fields) {
    const int n = f->is_repeated() ? r->FieldSize(msg, f) : 1;
    for (int i = 0; i < n; ++i) {
      if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) {
        const int v = f->is_repeated() ? r->GetRepeatedEnumValue(msg, f, i) : r->GetEnumValue(msg, f);
        if (f->enum_type()->FindValueByNumber(v) == nullptr) {
          return f->full_name() + " = " + std::to_string(v);
        }
      } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        const std::string inner = ConvBadEnum(f->is_repeated() ? r->GetRepeatedMessage(msg, f, i) : r->GetMessage(msg, f));
        if (!inner.empty()) {
          return inner;
        }
      }
    }
  }
  return "";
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

// Every converter alone, one-way converters too: a record to struct
// converter on random oversized records (lists past every capacity, texts
// past every width) writes inside its struct only; a struct to record
// converter on a struct of random bytes (counts past the arrays, texts
// without their terminating zero, enumeration values out of range) reads
// inside it only and sets no field to a value its enumeration lacks.
TEST(ConvRoundTrip, EveryConverterOnOversizedInput) {
  ConvRandom random(20261229);
  for (const apierased::TConvOne& conv : apierased::kConvAll) {
    SCOPED_TRACE(std::string(conv.name) + " / " + conv.record);
    for (int round = 0; round < 4; ++round) {
      auto record = ConvNewRecord(conv.record);
      ASSERT_NE(nullptr, record);
      ConvStruct api(conv.structSize);
      if (conv.toStruct) {
        random.Fill(record.get(), 0);
        ASSERT_EQ(1, conv.fn(record.get(), api.bytes.get()));
      } else {
        random.Bytes(api.bytes.get(), api.size);
        const int ok = conv.fn(api.bytes.get(), record.get());
        EXPECT_TRUE(ok == 0 || ok == 1);
        EXPECT_EQ("", ConvBadEnum(*record));
      }
    }
  }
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
  for (const apierased::TConvOne& conv : apierased::kConvAll) {
    SCOPED_TRACE(conv.name);
    auto record = ConvNewRecord(conv.record);
    ConvStruct api(conv.structSize);
    if (conv.toStruct) {
      EXPECT_EQ(0, conv.fn(nullptr, api.bytes.get()));
      EXPECT_EQ(0, conv.fn(record.get(), nullptr));
    } else {
      EXPECT_EQ(0, conv.fn(nullptr, record.get()));
      EXPECT_EQ(0, conv.fn(api.bytes.get(), nullptr));
    }
  }
}

}  // namespace
