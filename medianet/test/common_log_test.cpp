// The library log: masks and tags, the line prefix, destinations, the
// rotated and reset log file, the slots of a shared log directory (real
// processes), the hex dump and the memory ring.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "zurtest/scoped_env.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

// POSIX leaves this declaration to the program. StartChild hands it to posix_spawn so that a child
// gets the XDG_CONFIG_HOME set by the test.
extern char** environ;

namespace common_log_test {

// A file that cannot be opened reads as an empty string, the same as an empty file; tests that
// care about the difference also call Exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The log set up in a fresh directory with the file and the platform print
// on; the platform print captured.
class MnetLogFile : public ::testing::Test {
 protected:
  // The variable must be set before mnet_log_init, which chooses the log directory from it. The
  // path can be asked for only afterwards, because the slot that was taken decides the file name.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    env_.Set("XDG_CONFIG_HOME", dir_.path());
    ASSERT_EQ(mnet_log_init(), 0);
    EXPECT_EQ(mnet_log_get_dst(), MNET_LOG_DST_ZUR);  // the platform print only, at first
    EXPECT_EQ(mnet_log_set_dst(0, MNET_LOG_DST_FILE | MNET_LOG_DST_ZUR), 0);
    path_ = mnet_log_path();
    (void)telnet_.Take();
  }
  // The hooks are set through free functions and outlive the fixture object, so they are taken out
  // here lest the next test run with them.
  void TearDown() override {
    mnet_log_set_entry_mask_reader(nullptr);
    mnet_log_set_engine_trace(nullptr);
    mnet_log_set_debug_mode_query(nullptr);
    mnet_log_uninit();
  }
  std::string File() const { return ReadFile(path_); }
  // The configuration folder's log directory.
  std::string LogDir() const { return dir_.path() + "/orb/medianet/log"; }

  zurtest::TempDir dir_{"mnet_log"};
  zurtest::ScopedEnv env_;
  zurtest::TelnetCapture telnet_;
  std::string path_;
};

TEST_F(MnetLogFile, SlotZeroInTheDirectoryWithItsLockFile) {
  EXPECT_EQ(mnet_log_slot(), 0);
  EXPECT_EQ(mnet_log_dir(), LogDir());
  EXPECT_EQ(path_, LogDir() + "/mnet0.log");
  EXPECT_TRUE(Exists(LogDir() + "/.mnet0.log.lock"));
  EXPECT_TRUE(Exists(path_));
  // The directory cannot change while the log is set up; mnet_log_uninit has to come first.
  EXPECT_EQ(mnet_log_set_dir("/elsewhere"), MNET_EBUSY);
  EXPECT_EQ(mnet_log_init(), 0);  // once set up, a second call changes nothing
  EXPECT_EQ(mnet_log_slot(), 0);
}

TEST_F(MnetLogFile, EveryTagCarriesThePrefix) {
  // Under the default mask the two TIMER rows would not reach the file, and the line count at the
  // end would be short.
  mnet_log_set_global_mask(0x8536);  // modules 0x01, 0x04 and 0x80 up to level 6
  struct Row {
    u32 code;
    const char* tag;
  };
  const Row rows[] = {
      {MNET_LOG_ERROR, "[ERROR  ]"},        {MNET_LOG_WARNING, "[WARNING]"},
      {MNET_LOG_INFO, "[INFO   ]"},         {MNET_LOG_WRAPPTR, "[WRAPPTR]"},
      {MNET_LOG_TIMER_FEC, "[TIMER-FEC]"},  {MNET_LOG_TIMER_QOE, "[TIMER-QOE]"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(mnet_log(nullptr, row.code, "[h=%-10d]%s %s:%d [core]row %u\n", -1, row.tag, "void f()", 7, row.code),
              0);
  }
  // Lines written by this thread must show this one number in both the p and the t field.
  const u32 id = mnet_os_thread_id(nullptr);
  const std::string file = File();
  std::istringstream lines(file);
  std::string line;
  size_t i = 0;
  // Groups 1 to 6 are date and time, 7 and 8 the two ids, 9 the caller's own text. The pattern
  // takes any number of blanks after an id, so the exact width of 8 is checked separately below.
  const std::regex prefix(R"(^\[(\d\d)/(\d\d) \|(\d\d):(\d\d):(\d\d):(\d\d\d)\]\[MNET\]\[p=(\d+) *t=(\d+) *\](.*)$)");
  while (std::getline(lines, line)) {
    // A surplus line must stop the test here, before rows[i] is read past its end.
    ASSERT_LT(i, std::size(rows)) << file;
    SCOPED_TRACE(rows[i].tag);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, prefix)) << line;
    EXPECT_EQ(m[7].str(), std::to_string(id));
    EXPECT_EQ(m[8].str(), std::to_string(id));
    char want_ids[64];
    std::snprintf(want_ids, sizeof want_ids, "[p=%-8u t=%-8u]", id, id);
    EXPECT_NE(line.find(want_ids), std::string::npos);
    char want[128];
    std::snprintf(want, sizeof want, "[h=%-10d]%s void f():7 [core]row %u", -1, rows[i].tag, rows[i].code);
    EXPECT_EQ(m[9].str(), want);
    ++i;
  }
  // The loop alone would accept a file with too few lines.
  EXPECT_EQ(i, std::size(rows));
}

TEST_F(MnetLogFile, TheLibraryMacrosWriteTheConventionalLines) {
  EXPECT_EQ(MNET_LOG_E(nullptr, 5, "[core]bad %d\n", 1), 0);
  EXPECT_EQ(MNET_LOG_W(nullptr, -1, "[core]odd\n"), 0);
  EXPECT_EQ(MNET_LOG_I(nullptr, 12, "[core]fine\n"), 0);
  const std::string file = File();
  // Taken in the same function as the macro calls, so it gives the signature that they write into
  // their lines.
  const std::string sig = MNET_LOG_FUNC;
  EXPECT_NE(file.find("][h=5         ][ERROR  ] " + sig + ":"), std::string::npos) << file;
  EXPECT_NE(file.find("[h=-1        ][WARNING] " + sig + ":"), std::string::npos) << file;
  EXPECT_NE(file.find("[h=12        ][INFO   ] " + sig + ":"), std::string::npos) << file;
  // The failing-return trace: the platform print only.
  MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
  EXPECT_EQ(File(), file);
  std::string printed = telnet_.Take();
  EXPECT_NE(printed.find("[h=-1        ][ERRORTR] " + sig + ":"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" ret=-3\n"), std::string::npos);
  mnet_log_set_errortr(FALSE);
  MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
  EXPECT_EQ(telnet_.Take().find("ERRORTR"), std::string::npos);
}

TEST_F(MnetLogFile, GlobalAndEntryMasksFilter) {
  // The test needs no real entry: the address of this u32 is passed as one, and the reader casts
  // it back to fetch the mask.
  static u32 entry_mask = MNET_LOG_ENTRY_DEFAULT_MASK;
  mnet_log_set_entry_mask_reader([](const mnet_entry_t* e) { return *reinterpret_cast<const u32*>(e); });
  const auto* entry = reinterpret_cast<const mnet_entry_t*>(&entry_mask);
  // A line counts as written when the file has grown; the other destinations play no part.
  auto written = [&](const mnet_entry_t* e, u32 code) {
    const std::string before = File();
    mnet_log(e, code, "x\n");
    return File().size() > before.size();
  };
  EXPECT_EQ(mnet_log_get_global_mask(), MNET_LOG_DEFAULT_MASK);
  EXPECT_TRUE(written(nullptr, MNET_LOG_INFO));
  EXPECT_FALSE(written(nullptr, MNET_LOG_TIMER_QOE));
  EXPECT_FALSE(written(nullptr, MNET_LOG_TIMER_FEC));

  mnet_log_set_global_level(0x80, 6);  // mnll 0 0x80 6
  EXPECT_EQ(mnet_log_get_global_mask(), 0x8036u);
  EXPECT_TRUE(written(nullptr, MNET_LOG_TIMER_QOE));
  // The call replaced the modules of the mask instead of adding one, so a line of a module other
  // than 0x80 no longer passes.
  EXPECT_FALSE(written(nullptr, MNET_LOG_INFO));
  EXPECT_FALSE(written(entry, MNET_LOG_INFO));    // the entry's mask stops at warnings
  EXPECT_TRUE(written(entry, MNET_LOG_WARNING));  // the entry's own mask lets it through
  mnet_log_set_entry_mask_reader(nullptr);
  // Without a reader the same warning falls under the global mask, which stops it. That shows that
  // the entry's own mask let it through just before.
  EXPECT_FALSE(written(entry, MNET_LOG_WARNING));

  mnet_log_set_global_level(0x01, 15);
  // The mask is module, then 3, then level: 0x01 << 8 | 0x30 | 10 = 0x13A. Module 0x80 from the
  // call before is gone.
  EXPECT_EQ(mnet_log_get_global_mask(), 0x13Au);  // the level cut to 10
  EXPECT_EQ(mnet_log_make_mask(0x01, 15, 15), 0x13Fu);  // an entry's level is not cut
}

TEST(MnetLogMask, ThreeTestsOfAMask) {
  struct Row {
    u32 mask, code;
    BOOL32 passes;
  };
  // A code passes when it shares a module bit with the mask, fits its middle digit and has no
  // higher level. 0x135 stops 0x436 by module (1 & 4 = 0), 0x133 stops 0x134 by level (4 > 3), and
  // 0x105 stops 0x130 by the middle digit alone. 0x536 lets 0x436 through, as 5 & 4 is not zero.
  const Row rows[] = {
      {0x135, 0x130, TRUE},  {0x135, 0x135, TRUE},  {0x135, 0x436, FALSE}, {0x135, 0x8036, FALSE},
      {0x8036, 0x8036, TRUE}, {0x8036, 0x134, FALSE}, {0x133, 0x134, FALSE}, {0x105, 0x130, FALSE},
      {0x536, 0x436, TRUE},  {0x536, 0x135, TRUE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.mask) + " " + std::to_string(row.code));
    EXPECT_EQ(mnet_log_mask_passes(row.mask, row.code), row.passes);
  }
}

TEST_F(MnetLogFile, ATraceLineReachesThePlatformPrintOnlyWithEverySwitchOn) {
  // Static, because the hook is a lambda without captures. It keeps its text if the test is
  // repeated in one process, hence the clear.
  static std::string engine;
  engine.clear();
  mnet_log_set_engine_trace([](const char* text) { engine += text; });
  mnet_log_set_dst(0, MNET_LOG_DST_FILE | MNET_LOG_DST_ZUR | MNET_LOG_DST_WEBRTC);
  mnet_log(nullptr, MNET_LOG_ERRORTR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", -1, "s32 f()", 3, -3);
  // Both destinations are switched on, so it is the ERRORTR code that keeps the line out of them.
  // The INFO line below goes through the same switches and arrives.
  EXPECT_EQ(File(), "");
  EXPECT_EQ(engine, "");
  EXPECT_NE(telnet_.Take().find("[ERRORTR] s32 f():3 ret=-3\n"), std::string::npos);
  mnet_log(nullptr, MNET_LOG_INFO, "[h=%-10d][INFO   ] %s:%d [core]seen\n", -1, "s32 f()", 4);
  EXPECT_NE(engine.find("[MNET][p="), std::string::npos);
  EXPECT_NE(engine.find("[core]seen\n"), std::string::npos);
  EXPECT_NE(File().find("[core]seen\n"), std::string::npos);
  mnet_log_set_engine_trace(nullptr);
  mnet_log(nullptr, MNET_LOG_INFO, "[core]no hook\n");  // no engine trace set: nothing breaks
}

TEST_F(MnetLogFile, LongTextsWholeUpToTheBufferAndCutBeyond) {
  const std::string line400(400, 'a');
  EXPECT_EQ(mnet_log(nullptr, MNET_LOG_INFO, "%s\n", line400.c_str()), 0);
  std::string file = File();
  // Guards the subtraction below: with a shorter file, size() - 401 would wrap round and substr
  // would throw.
  ASSERT_GT(file.size(), 401u);
  // Only the last 401 bytes are compared, the 400 letters and the newline, because the prefix
  // before them varies.
  EXPECT_EQ(file.substr(file.size() - 401), line400 + "\n");

  // The file is emptied at the next write, so the cut text below is compared with the whole file.
  mnet_log_reset_file();
  mnet_log_set_print_dst(MNET_LOG_DST_FILE);
  const std::string huge(5000, 'b');
  EXPECT_EQ(mnet_printf("%s", huge.c_str()), 0);
  // One byte of the buffer goes to the terminating null. The cut is not an error: mnet_printf
  // still returns 0.
  EXPECT_EQ(File(), std::string(MNET_LOG_TEXT_SIZE - 1, 'b'));
}

TEST_F(MnetLogFile, RotationAtTheBoundKeepsOneOlderFile) {
  const std::string old_path = path_ + ".old";
  { std::ofstream(old_path) << "stale older file\n"; }
  // The size is checked before a line is written, not after. Two writes of 50 bytes bring the file
  // to 100 and leave it in place; the third finds the bound reached and moves the file to .old
  // first.
  mnet_log_set_rotate_bytes(100);
  mnet_log_set_print_dst(MNET_LOG_DST_FILE);
  const std::string chunk(49, 'x');
  EXPECT_EQ(mnet_printf("%s\n", chunk.c_str()), 0);  // 50 bytes
  EXPECT_EQ(mnet_printf("%s\n", chunk.c_str()), 0);  // 100: at the bound
  EXPECT_EQ(mnet_log_file_bytes(), 100);
  EXPECT_EQ(ReadFile(old_path), "stale older file\n");  // no rotation before the next line
  EXPECT_EQ(mnet_printf("next line\n"), 0);
  EXPECT_EQ(File(), "next line\n");
  // The older file is replaced, not appended to: the stale text is gone.
  EXPECT_EQ(ReadFile(old_path), chunk + "\n" + chunk + "\n");
  EXPECT_EQ(mnet_log_file_bytes(), 10);
}

TEST_F(MnetLogFile, ResetLeavesTheNextLineOnly) {
  mnet_log_set_print_dst(MNET_LOG_DST_FILE);
  mnet_printf("first\n");
  mnet_printf("second\n");
  EXPECT_EQ(mnet_log_reset_file(), 0);
  EXPECT_EQ(File(), "first\nsecond\n");  // emptied at the next write, not before
  mnet_printf("third\n");
  EXPECT_EQ(File(), "third\n");
  // The byte count starts again with the file: 6 is the length of the third line with its newline.
  EXPECT_EQ(mnet_log_file_bytes(), 6);
}

TEST_F(MnetLogFile, AFailedReopenStopsTheFileDestination) {
  mnet_log_set_print_dst(MNET_LOG_DST_FILE);
  mnet_printf("kept\n");
  // A directory where the file was: no reopen can succeed, not even for root.
  ASSERT_EQ(unlink(path_.c_str()), 0);
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  // The file was open and working until now. The reset makes the next write open the path again,
  // and a directory cannot be opened for writing.
  mnet_log_reset_file();
  ::testing::internal::CaptureStdout();
  // Only the write that meets the failure reports it, by its result and by one message on standard
  // output.
  EXPECT_EQ(mnet_printf("lost\n"), MNET_ENOENT);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "fopen log file failed.\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(mnet_printf("after\n"), MNET_OK);  // the file is skipped from now on
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(mnet_log_file_bytes(), 0);
}

TEST_F(MnetLogFile, DestinationCommandReportsAndSetsSwitches) {
  // A handle of -1 only reports: the 0 beside it is not applied, and both switches are still
  // listed.
  EXPECT_EQ(mnet_log_set_dst(-1, 0), 0);
  EXPECT_EQ(telnet_.Take(), "Current log file:" + path_ + "\nCurrent log dst:zur file \n");
  mnet_log_set_dst(5, 0);  // dst 0 needs the debug mode
  EXPECT_EQ(mnet_log_get_dst(), MNET_LOG_DST_FILE | MNET_LOG_DST_ZUR);
  // With the query answering TRUE, the same call that had no effect above now clears the switches.
  mnet_log_set_debug_mode_query([]() -> BOOL32 { return TRUE; });
  mnet_log_set_dst(5, 0);
  EXPECT_EQ(mnet_log_get_dst(), 0u);
  // The value replaces the switches as a whole; it is not added to them.
  mnet_log_set_dst(5, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);
  EXPECT_EQ(mnet_log_get_dst(), MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);
  mnet_log_set_dst(-1, 0);
  EXPECT_EQ(telnet_.Take(), "Current log file:" + path_ + "\nCurrent log dst:zur webrtc \n");
  EXPECT_EQ(mnet_log_set_print_error_dst(MNET_LOG_DST_FILE), 0);
  EXPECT_EQ(mnet_log_get_print_error_dst(), MNET_LOG_DST_FILE);
  // The call before last left the file switch off, so it is turned on before the error print is
  // looked for in the file.
  mnet_log_set_dst(5, MNET_LOG_DST_FILE);
  mnet_printf_error("to the file\n");
  EXPECT_NE(File().find("to the file\n"), std::string::npos);
}

// The dump rows as the layout gives them: address, two halves of hex
// columns, two halves of characters.
std::string DumpRowText(u32 address, const unsigned char* row, int first, int last) {
  // A row has 81 columns. Column col of the hex part starts at 11 + 3 * col, one further right
  // from col 8 on: 35 + 1 = 36 for col 8 and 56 + 1 = 57 for col 15. The characters run from 62 to
  // 78 in the same way. Columns outside first to last stay blank.
  std::string line(81, ' ');
  char head[16];
  std::snprintf(head, sizeof head, "%.8x |", address);
  line.replace(0, 10, head);
  for (int col = first; col <= last; ++col) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%.2x", row[col]);
    line.replace(11 + col * 3 + (col >= 8), 2, hex);
    // The range starts at 33, so a space (32) is shown as a dot.
    line[62 + col + (col >= 8)] = (row[col] >= 33 && row[col] <= 126) ? static_cast<char>(row[col]) : '.';
  }
  line[60] = '|';
  return line + "\n";
}

TEST_F(MnetLogFile, HexDumpRowsByAddress) {
  // The dump starts its rows at multiples of 16. Without the alignment the first 16 bytes would be
  // spread over two rows and the expected text would not fit.
  alignas(16) unsigned char bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = static_cast<unsigned char>(i < 16 ? 'A' + i : i - 16);
  // Replaces the D to bring a space into a row of letters.
  bytes[3] = ' ';
  // A row shows eight hex digits, the low 32 bits of the address.
  const u32 base = static_cast<u32>(reinterpret_cast<uintptr_t>(bytes));
  // Each replacement is as long as what it covers, so the header stays 81 columns wide.
  std::string header(81, '-');
  header.replace(1, 8, "address ");
  header.replace(34, 3, " 8 ");
  header.replace(66, 7, " ascii ");
  struct Row {
    u32 length;
    int last_of_second_row;
  };
  // Both lengths spill into a second row: 20 - 16 = 4 bytes end at column 3, 17 - 16 = 1 byte ends
  // at column 0.
  for (const Row row : {Row{20, 3}, Row{17, 0}}) {
    SCOPED_TRACE(row.length);
    EXPECT_EQ(mnet_hex_dump(bytes, row.length), 0);
    const std::string want = "\n" + header + "\n" + DumpRowText(base, bytes, 0, 15) +
                             DumpRowText(base + 16, bytes + 16, 0, row.last_of_second_row) + "\n";
    EXPECT_EQ(telnet_.Take(), want);
  }
  // A start inside a row: that row shows the start address, blanks before it.
  EXPECT_EQ(mnet_hex_dump(bytes + 14, 4), 0);
  // DumpRowText takes its bytes by column, so the two bytes of the first row are put at 14 and 15.
  // The four bytes dumped are split 2 and 2 between the rows.
  unsigned char shifted[16] = {};
  shifted[14] = bytes[14];
  shifted[15] = bytes[15];
  EXPECT_EQ(telnet_.Take(), "\n" + header + "\n" + DumpRowText(base + 14, shifted, 14, 15) +
                                DumpRowText(base + 16, bytes + 16, 0, 1) + "\n");
}

TEST_F(MnetLogFile, HexDumpOfNothingPrintsTheHeaderOnly) {
  std::string header(81, '-');
  header.replace(1, 8, "address ");
  header.replace(34, 3, " 8 ");
  header.replace(66, 7, " ascii ");
  // A null pointer counts as nothing to dump, whatever the length says, and is not an error.
  EXPECT_EQ(mnet_hex_dump(nullptr, 5), 0);
  EXPECT_EQ(telnet_.Take(), "\n" + header + "\n\n");
}

TEST_F(MnetLogFile, ShowLogOnTheUntouchedRing) {
  show_log();
  EXPECT_EQ(telnet_.Take(), "\n------------show_log start-------------\n\n------------show_log end-------------\n");
}

// Threads that write lines while the log stops and starts again (the
// library's tasks go on logging while a user stops the log) never take a
// lock that the stop has freed: the log's mutexes stay for the process.
TEST(MnetLogRestart, LinesWrittenWhileTheLogStopsAndStartsAgain) {
  zurtest::TempDir dir("mnet_log_restart");
  ASSERT_FALSE(dir.path().empty());
  std::atomic<bool> stop{false};
  // Counts only lines the log accepted; while it is stopped the macro returns an error and the
  // line is not counted.
  std::atomic<int> written{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t) {
    // The thread number is captured by value because the loop variable is gone before the thread
    // ends; the two atomics live until after the join.
    writers.emplace_back([&stop, &written, t] {
      while (!stop.load()) {
        if (MNET_LOG_I(nullptr, t, "[core]line while restarting\n") == 0) written++;
      }
    });
  }
  bool started = true;
  for (int round = 0; round < 200 && started; ++round) {
    // mnet_log_set_dir works only between an uninit and the next init, and init runs only if it
    // succeeded. The first failure ends the loop.
    started = mnet_log_set_dir(dir.path().c_str()) == 0 && mnet_log_init() == 0;
    mnet_log_set_dst(0, MNET_LOG_DST_FILE);
    mnet_log_uninit();
  }
  // EXPECT and not ASSERT up to the join: returning with running threads in the vector would
  // terminate the process.
  EXPECT_TRUE(started);
  // Once it runs again the writers' lines reach its file.
  EXPECT_EQ(mnet_log_set_dir(dir.path().c_str()), 0);
  EXPECT_EQ(mnet_log_init(), 0);
  mnet_log_set_dst(0, MNET_LOG_DST_FILE);
  // Copied while the log is still set up, as the file is read after mnet_log_uninit.
  const std::string path = mnet_log_path();
  const int before = written.load();
  // Bounds the wait, so a log that does not come back fails the test instead of hanging it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (written.load() < before + 10 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  stop = true;
  for (std::thread& w : writers) w.join();
  mnet_log_uninit();
  EXPECT_GE(written.load(), before + 10);
  EXPECT_NE(ReadFile(path).find("[core]line while restarting"), std::string::npos);
}

// The log directory is the configuration folder's "log" when that folder is
// available; otherwise (no folder, or a path too long for the directory
// text) the directory set before.
TEST(MnetLogDirectory, TheConfigurationFoldersLogOrElseTheDirectorySet) {
  zurtest::TempDir tmp("mnet_log_dir");
  ASSERT_FALSE(tmp.path().empty());
  const std::string set = tmp.path() + "/set";
  // A configuration folder of 125 bytes: with "/log" the path needs 129.
  const std::string deep = tmp.path() + "/" + std::string(125 - tmp.path().size() - 1 - 13, 'x');
  struct Row {
    const char* what;
    std::string xdg;   // empty: unset
    std::string home;  // empty: unset
    std::string want;
  };
  // The rows that fall back to the set directory must come last. Once created it stays, and the
  // rows before them check that it does not exist.
  const Row rows[] = {
      {"XDG_CONFIG_HOME", tmp.path() + "/xdg", "", tmp.path() + "/xdg/orb/medianet/log"},
      {"HOME", "", tmp.path() + "/home", tmp.path() + "/home/.config/orb/medianet/log"},
      {"no configuration folder", "", "", set},
      {"a folder too long for the log directory", deep, "", set},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    zurtest::ScopedEnv env;
    // Each row sets or unsets both variables, so the environment the test was started in cannot
    // decide the result.
    if (row.xdg.empty()) {
      env.Unset("XDG_CONFIG_HOME");
    } else {
      env.Set("XDG_CONFIG_HOME", row.xdg);
    }
    if (row.home.empty()) {
      env.Unset("HOME");
    } else {
      env.Set("HOME", row.home);
    }
    ASSERT_EQ(mnet_log_set_dir(set.c_str()), 0);
    ASSERT_EQ(mnet_log_init(), 0);
    EXPECT_EQ(mnet_log_dir(), row.want);
    EXPECT_EQ(std::string(mnet_log_path()), row.want + "/mnet0.log");
    EXPECT_TRUE(Exists(row.want + "/mnet0.log"));
    EXPECT_TRUE(Exists(row.want + "/.mnet0.log.lock"));
    EXPECT_EQ(Exists(set), row.want == set);
    // Without this the next row's mnet_log_set_dir would answer MNET_EBUSY.
    mnet_log_uninit();
  }
}

TEST(MnetLogBeforeInit, NothingIsWrittenAndPrintsReachNoDestination) {
  // No fixture here, as its SetUp would initialise the log.
  zurtest::TelnetCapture telnet;
  EXPECT_EQ(mnet_log(nullptr, MNET_LOG_INFO, "[core]early\n"), MNET_ENOTINITED);
  EXPECT_EQ(mnet_printf("early print\n"), 0);
  EXPECT_EQ(mnet_printf_error("early error print\n"), 0);
  EXPECT_EQ(telnet.Take(), "");
  EXPECT_EQ(mnet_log_set_dir(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_log_set_dir(""), MNET_EINVAL);
  // The limit is 127 characters, which with the terminating null makes 128 bytes.
  EXPECT_EQ(mnet_log_set_dir(std::string(128, 'd').c_str()), MNET_EINVAL);
  EXPECT_EQ(mnet_log_set_dir(std::string(127, 'd').c_str()), 0);
  EXPECT_EQ(mnet_log_set_dir("./log"), 0);
  EXPECT_STREQ(mnet_log_dir(), "./log");
  EXPECT_EQ(mnet_log_slot(), -1);
}

// ---- several processes sharing one log directory ------------------------------

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input: closing it lets the child end
  int out = -1;  // its standard output
  std::string printed;
};

bool StartChild(const std::string& dir, Child* child) {
  int in[2], out[2];
  // O_CLOEXEC keeps the parent's ends out of the children. If a later child inherited the write
  // end of an earlier one's input, closing it in EndChild would not end that input. The copies
  // made by dup2 as 0 and 1 stay open across the exec.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::string bin = MNET_LOG_CHILD_BIN;
  char* argv[] = {bin.data(), const_cast<char*>(dir.c_str()), nullptr};
  // posix_spawn returns the error number itself, so 0 is the only success.
  const int rc = posix_spawn(&child->pid, bin.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // If the parent kept this end, a child that died early would never show up as end of file in
  // ReadReport.
  close(out[1]);
  child->in = in[1];
  child->out = out[0];
  return rc == 0;
}

// Reads the child's output until its "ret=" line has arrived (bounded).
bool ReadReport(Child* child) {
  // One deadline for the whole report: each poll gets only the time that is left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // back() is reached only once "ret=" has been found, so the string is not empty there. The
  // newline is required because a read may end in the middle of the line.
  while (child->printed.find("ret=") == std::string::npos || child->printed.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{child->out, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the deadline is checked.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[512];
    const ssize_t n = read(child->out, buf, sizeof buf);
    // The child closed its output before the report was complete.
    if (n <= 0) return false;
    child->printed.append(buf, static_cast<size_t>(n));
  }
  return true;
}

int EndChild(Child* child) {
  // Has to come before waitpid: the child runs until its input ends, so the wait would never
  // return.
  close(child->in);
  int status = -1;
  while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(child->out);
  // A child killed by a signal gives -1, which no exit code can be.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MnetLogSlots, NineProcessesShareADirectoryOfEightSlots) {
  zurtest::TempDir home("mnet_slots");
  ASSERT_FALSE(home.path().empty());
  // The children's configuration folder, and with it their log directory.
  zurtest::ScopedEnv env({{"XDG_CONFIG_HOME", home.path()}});
  const std::string log = home.path() + "/orb/medianet/log";
  std::vector<Child> children(9);
  // Each report is awaited before the next child starts, so child i finds slots 0 to i - 1 taken
  // and gets slot i. The children stay alive, and hold their slots, while their input is open.
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(StartChild(home.path(), &children[i]));
    ASSERT_TRUE(ReadReport(&children[i])) << children[i].printed;
  }
  const std::string warning = "WARNING: log file index>=4!\n";
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    std::string want;
    // One warning for each index tried from 4 on: none for slot 3, one for slot 4, four for slot
    // 7.
    for (int w = 4; w <= i; ++w) want += warning;
    want += "slot=" + std::to_string(i) + " ret=0\n";
    EXPECT_EQ(children[i].printed, want);
    const std::string file = ReadFile(log + "/mnet" + std::to_string(i) + ".log");
    // The pid ties the file to the child that reported this slot.
    EXPECT_NE(file.find("[core]child pid " + std::to_string(children[i].pid) + "\n"), std::string::npos) << file;
    EXPECT_TRUE(Exists(log + "/.mnet" + std::to_string(i) + ".log.lock"));
  }
  // The ninth child tries indexes 4 to 7 as well, hence four warnings, and then finds none free.
  EXPECT_EQ(children[8].printed, warning + warning + warning + warning + "find log file failed\nslot=-1 ret=-11\n");
  for (Child& child : children) EXPECT_EQ(EndChild(&child), 0);

  // Slots are given back with their processes: the next one takes slot 0.
  Child again;
  ASSERT_TRUE(StartChild(home.path(), &again));
  ASSERT_TRUE(ReadReport(&again)) << again.printed;
  EXPECT_EQ(again.printed, "slot=0 ret=0\n");
  EXPECT_EQ(EndChild(&again), 0);
  const std::string file0 = ReadFile(log + "/mnet0.log");
  EXPECT_NE(file0.find("[core]child pid " + std::to_string(children[0].pid) + "\n"), std::string::npos);
  EXPECT_NE(file0.find("[core]child pid " + std::to_string(again.pid) + "\n"), std::string::npos);  // appended
}

}  // namespace common_log_test
