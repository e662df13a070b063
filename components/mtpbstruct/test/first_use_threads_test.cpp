// The first lookups of the schema may come from several component threads at
// once. Run as its own suite (ctest runs each suite in a process of its own),
// the threads below are the first users of the generated pool and factory in
// the process, and the first of them registers the schema (MtSchemaPool()).
// It names no generated class either: every record is found by name.
// (lazy_registration_test.cpp checks the same in a fresh process whatever
// runs it.)

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include "mtpbstruct/mtpbstruct.h"
#include "schema_fixture.h"

namespace {

TEST(FirstUse, RacingThreadsCreateEveryRecordByName) {
  std::vector<std::string> names;
  for (const auto& file : mtpbtest::SchemaSources().file()) {
    for (const auto& record : file.message_type()) {
      names.push_back(file.package() + "." + record.name());
    }
  }
  ASSERT_FALSE(names.empty());

  constexpr int kThreads = 6;
  std::atomic<int> ready{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      // Each thread walks the names from a different starting point, so
      // different files are built first on different threads.
      const size_t start = names.size() * static_cast<size_t>(t) / kThreads;
      for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[(start + i) % names.size()];
        auto record = MtMsgCreateByTypeName(name);
        if (!record || record->GetTypeName() != name) {
          failures.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(MtPbStructCheckRegistration());
}

}  // namespace
