// The delay-load stubs over a probe library built for the tests
// (probe/lazyprobe.c), whose stubs are made at build time as a program's
// are: every first call goes through the resolver, which must hand the
// function the caller's registers and stack untouched.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "lazyprobe.h"

extern "C" int probe_absent(void);

namespace {

constexpr const char* kProbe = "liblazyprobe.so.1";

bool Loaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) {
    dlclose(handle);
  }
  return handle != nullptr;
}

long Twice(long x, void* context) { return x * *static_cast<long*>(context) + 1; }

double Mixed() { return probe_mixed(1, 0.5, 2, 1.5, 3, 2.5, 4, 3.5, 5, 4.5, 6, 5.5, 7, 6.5, 8, 7.5, 9, 8.5, 9.5); }
// What probe_mixed returns for those arguments.
constexpr double kMixed = 987654321.0 + (0.5 * 1 + 1.5 * 2 + 2.5 * 3 + 3.5 * 4 + 4.5 * 5 + 5.5 * 6 + 6.5 * 7 +
                                         7.5 * 8 + 8.5 * 9 + 9.5 * 10);

std::string Format() {
  char out[160];
  int n = probe_format(out, sizeof out, "%d|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f|%.2f|%s|%ld", -3, 1.25, 2.5, 3.75,
                       4.0, 5.125, 6.5, 7.25, 8.5, 9.75, "end", 1234567890123L);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  return out;
}
constexpr const char* kFormatted = "-3|1.25|2.50|3.75|4.00|5.12|6.50|7.25|8.50|9.75|end|1234567890123";

// The tests that need a program that has called nothing yet run in a child
// of their own (a fresh start of this program, not a fork).
class LazyLibTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The one test that calls the probe in this process: each function's first
// call goes through its resolver.
TEST_F(LazyLibTest, FirstCallsPassArgumentsAndResultsThrough) {
  EXPECT_FALSE(Loaded(kProbe)) << "the probe is loaded before its first call";
  EXPECT_EQ(probe_add(40, 2), 42);
  EXPECT_TRUE(Loaded(kProbe));
  EXPECT_EQ(probe_weighted(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 385);
  EXPECT_DOUBLE_EQ(Mixed(), kMixed);
  EXPECT_EQ(Format(), kFormatted);
  ProbePair turned = probe_turn(ProbePair{3.5, -1.25});
  EXPECT_DOUBLE_EQ(turned.x, 1.25);
  EXPECT_DOUBLE_EQ(turned.y, 3.5);
  ProbeBlock scaled = probe_scale(ProbeBlock{1, -2, 3, 0.5}, 7);
  EXPECT_EQ(scaled.a, 7);
  EXPECT_EQ(scaled.b, -14);
  EXPECT_EQ(scaled.c, 21);
  EXPECT_DOUBLE_EQ(scaled.d, 3.5);
  long factor = 3;
  EXPECT_EQ(probe_apply(&Twice, 5, &factor), 49);
  EXPECT_STREQ(probe_name(), "lazyprobe");

  // Resolved: the same answers straight through the slots, and through a
  // stub's address.
  EXPECT_EQ(probe_weighted(10, 9, 8, 7, 6, 5, 4, 3, 2, 1), 220);
  EXPECT_DOUBLE_EQ(Mixed(), kMixed);
  EXPECT_EQ(Format(), kFormatted);
  int (*add)(int, int) = &probe_add;
  EXPECT_EQ(add(-5, 3), -2);
}

// Eight threads make their first calls at once: each function resolves
// once or more (the same address stored), the library loads once, every
// answer is right.
TEST_F(LazyLibTest, FirstCallsFromEightThreadsAtOnce) {
  EXPECT_EXIT(
      {
        constexpr int kThreads = 8;
        std::latch start(kThreads);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Half the threads take the functions in the other order.
            for (int step = 0; step < 4; ++step) {
              switch (t % 2 == 0 ? step : 3 - step) {
                case 0:
                  wrong += probe_add(t, 100) != t + 100;
                  break;
                case 1:
                  wrong += probe_weighted(t, 0, 0, 0, 0, 0, 0, 0, 0, 1) != t + 10;
                  break;
                case 2:
                  wrong += Format() != kFormatted;
                  break;
                case 3:
                  wrong += Mixed() != kMixed;
                  break;
              }
            }
          });
        }
        for (auto& thread : threads) {
          thread.join();
        }
        if (wrong != 0 || !Loaded(kProbe)) {
          std::fprintf(stderr, "%d wrong answers\n", wrong.load());
          std::exit(1);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LazyLibTest, MissingLibraryEndsTheProgramNamingIt) {
  EXPECT_DEATH(probe_absent(), "lazylib: cannot load liblazyprobe_absent\\.so\\.1: .*cannot open shared object file");
}

TEST_F(LazyLibTest, MissingFunctionEndsTheProgramNamingIt) {
  EXPECT_DEATH(probe_added_later(), "lazylib: cannot resolve liblazyprobe\\.so\\.1, function probe_added_later");
}

}  // namespace
