// The schema is registered on first need, not while the program loads. Each
// check runs in a fresh process (a death test in the "threadsafe" style runs
// this program again for that test alone), so nothing else in this program
// has touched the schema before it.


#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "enum.pb.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structbase.pb.h"

namespace lazy_schema_test {

namespace pb = google::protobuf;

// The schema files the generated pool's database holds (what a lookup by
// name could find), and those the pool has built.
int FilesInDatabase() {
  int n = 0;
  for (const char* file : MtSchemaFiles()) {
    pb::FileDescriptorProto proto;
    if (pb::DescriptorPool::internal_generated_database()->FindFileByName(file, &proto)) ++n;
  }
  return n;
}

int FilesBuilt() {
  int n = 0;
  for (const char* file : MtSchemaFiles()) {
    if (pb::DescriptorPool::generated_pool()->InternalIsFileLoaded(file)) ++n;
  }
  return n;
}

// The schema files the generated pool finds by name, asked directly (not
// through MtSchemaPool(), which would register them).
int FilesFoundInGeneratedPool() {
  int n = 0;
  for (const char* file : MtSchemaFiles()) {
    if (pb::DescriptorPool::generated_pool()->FindFileByName(file) != nullptr) ++n;
  }
  return n;
}

// Exit codes of the child: 0 when every check held, else the failed one.
enum Failed { kOk = 0, kKnownBefore = 2, kLookupFailed, kMissingAfter, kThreadFailed };

// Every schema file is found by name, and every record of it is made by name.
bool WholeSchemaByName() {
  int files = 0;
  for (const char* file : MtSchemaFiles()) {
    const pb::FileDescriptor* fd = MtSchemaPool()->FindFileByName(file);
    if (fd == nullptr) return false;
    for (int i = 0; i < fd->message_type_count(); ++i) {
      const std::string& name = fd->message_type(i)->full_name();
      auto record = MtMsgCreateByTypeName(name);
      if (!record || record->GetTypeName() != name) return false;
    }
    ++files;
  }
  return files == static_cast<int>(MtSchemaFiles().size()) && MtPbStructCheckRegistration();
}

void ExpectFreshChild() {
  // "threadsafe": the child runs this program anew, for this test alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}

TEST(LazySchema, GeneratedPoolKnowsNoSchemaFileBeforeTheFirstLookupByName) {
  ExpectFreshChild();
  EXPECT_EXIT(
      {
        if (FilesInDatabase() != 0 || FilesBuilt() != 0) std::_Exit(kKnownBefore);
        if (FilesFoundInGeneratedPool() != 0 ||
            pb::DescriptorPool::generated_pool()->FindMessageTypeByName("mt.TU32") != nullptr) {
          std::_Exit(kKnownBefore);
        }
        if (MtMsgPrototypeByTypeName("mt.TU32") == nullptr) std::_Exit(kLookupFailed);
        // The generated pool itself now finds every file (a miss before the
        // registration is not remembered).
        if (FilesInDatabase() != static_cast<int>(MtSchemaFiles().size()) ||
            FilesFoundInGeneratedPool() != static_cast<int>(MtSchemaFiles().size())) {
          std::_Exit(kMissingAfter);
        }
        if (!WholeSchemaByName()) std::_Exit(kMissingAfter);
        std::_Exit(kOk);
      },
      testing::ExitedWithCode(kOk), "");
}

TEST(LazySchema, FirstUseOfARecordsDescriptorRegistersTheWholeSchema) {
  ExpectFreshChild();
  EXPECT_EXIT(
      {
        if (FilesInDatabase() != 0) std::_Exit(kKnownBefore);
        // Reflection on a generated record, with no lookup by name: protobuf
        // assigns the record's file, after the whole schema is registered.
        mt::TU32 value;
        value.set_value(7);
        if (value.GetDescriptor()->full_name() != "mt.TU32" || value.DebugString().find('7') == std::string::npos) {
          std::_Exit(kLookupFailed);
        }
        if (FilesInDatabase() != static_cast<int>(MtSchemaFiles().size())) std::_Exit(kMissingAfter);
        if (!WholeSchemaByName()) std::_Exit(kMissingAfter);
        std::_Exit(kOk);
      },
      testing::ExitedWithCode(kOk), "");
}

// Eight threads make the process's first uses of the schema at once, each a
// different kind: lookups by name of files, records and enumerations,
// records made by name, and a generated record's and enumeration's
// descriptors. Each must see the whole schema.
TEST(LazySchema, EightThreadsAtOnceMakeTheFirstLookups) {
  ExpectFreshChild();
  EXPECT_EXIT(
      {
        if (FilesInDatabase() != 0) std::_Exit(kKnownBefore);
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        auto check = [&](bool ok) {
          if (!ok) failures.fetch_add(1);
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            switch (t) {
              case 0:
                check(MtSchemaPool()->FindFileByName("structcfg.proto") != nullptr);
                break;
              case 1:
                check(MtSchemaPool()->FindMessageTypeByName("mt.port.TPort") != nullptr);
                break;
              case 2:
                check(MtSchemaPool()->FindEnumTypeByName("mt.EmAiMtFunction") != nullptr);
                break;
              case 3:
                check(MtMsgCreateByTypeName("mt.TU32") != nullptr);
                break;
              case 4:
                check(mt::TU64::descriptor()->full_name() == "mt.TU64");
                break;
              case 5:
                check(mt::EmAiMtFunction_descriptor()->full_name() == "mt.EmAiMtFunction");
                break;
              case 6:
                check(MtPbStructCheckRegistration());
                break;
              default:
                check(MtMsgPrototypeByTypeName("mt.TNoSuchRecord") == nullptr);
                break;
            }
            check(WholeSchemaByName());
          });
        }
        for (std::thread& thread : threads) thread.join();
        if (failures.load() != 0) std::_Exit(kThreadFailed);
        if (FilesInDatabase() != static_cast<int>(MtSchemaFiles().size())) std::_Exit(kMissingAfter);
        std::_Exit(kOk);
      },
      testing::ExitedWithCode(kOk), "");
}

// The registration is complete once, whatever asks for it first and however
// often.
TEST(LazySchema, RegisteringAgainChangesNothing) {
  MtSchemaRegister();
  const pb::DescriptorPool* pool = MtSchemaPool();
  EXPECT_EQ(pool, pb::DescriptorPool::generated_pool());
  MtSchemaRegister();
  EXPECT_EQ(FilesInDatabase(), static_cast<int>(MtSchemaFiles().size()));
  for (const char* file : MtSchemaFiles()) {
    EXPECT_NE(pool->FindFileByName(file), nullptr) << file;
  }
}

}  // namespace lazy_schema_test
