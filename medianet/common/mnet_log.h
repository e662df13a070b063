#pragma once
// The media network library's own log: a filtered, time-stamped line log
// (mnet_log), unfiltered console prints (mnet_printf, mnet_printf_error), a
// hex dump and the reader of the memory ring (show_log). Everything ends in
// mnet_log_output, which writes one text to up to four destinations: the
// platform print (ZurPrintf), standard output, the engine trace and a
// size-rotated log file in a per-process slot of the log directory.
//
// Level codes: bits 0-3 the level (a line passes a mask whose level is at
// least its own), bits 4-7 always 3, bits 8-15 the module set.

#include <cstdarg>
#include <cstddef>

#include "common/mnet_types.h"

#if defined(__GNUC__)
#define MNET_PRINTF_FMT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define MNET_PRINTF_FMT(fmt_index, first_arg)
#endif

struct mnet_entry_t;

// The level codes in use.
#define MNET_LOG_ERRORTR 0x130u    // "[ERRORTR]": failing-return trace (level 0)
#define MNET_LOG_ERROR 0x132u      // "[ERROR  ]"
#define MNET_LOG_WARNING 0x133u    // "[WARNING]"
#define MNET_LOG_INFO 0x134u       // "[INFO   ]"
#define MNET_LOG_WRAPPTR 0x135u    // "[WRAPPTR]": call traces of the object binding
#define MNET_LOG_TIMER_FEC 0x436u  // "[TIMER-FEC]": periodic FEC timer reports
#define MNET_LOG_TIMER_QOE 0x8036u // "[TIMER-QOE]": periodic QoE timer reports

// Default masks: the global one lets every tag of module 0x01 through, an
// entry's own mask (set when the entry is made) levels up to warnings.
#define MNET_LOG_DEFAULT_MASK 0x135u
#define MNET_LOG_ENTRY_DEFAULT_MASK 0x133u

// Destination sets: bits of mnet_log_output's first argument.
#define MNET_LOG_DST_FILE 1u
#define MNET_LOG_DST_ZUR 2u
#define MNET_LOG_DST_TERM 4u
#define MNET_LOG_DST_WEBRTC 8u
#define MNET_LOG_DST_ALL 15u
// The default destination set of mnet_printf and mnet_printf_error.
#define MNET_LOG_PRINT_DEFAULT_DST 6u

#define MNET_LOG_DIR_SIZE 128u    // the log directory text, terminating zero included
#define MNET_LOG_PATH_SIZE 256u
#define MNET_LOG_SLOTS 8
#define MNET_LOG_TEXT_SIZE 4096u  // a text of one output, terminating zero included
#define MNET_LOG_RING_SIZE 16384u
#define MNET_LOG_ROTATE_BYTES 10485760  // the log file is rotated at this size (10 MiB)

// ---- the line conventions of the library ------------------------------------
// The function's full signature, as the trace lines carry it.
#define MNET_LOG_FUNC __PRETTY_FUNCTION__

#define MNET_LOG_E(entry, handle, fmt, ...) \
  mnet_log(entry, MNET_LOG_ERROR, "[h=%-10d][ERROR  ] %s:%d " fmt, (int)(handle), MNET_LOG_FUNC, __LINE__, ##__VA_ARGS__)
#define MNET_LOG_W(entry, handle, fmt, ...) \
  mnet_log(entry, MNET_LOG_WARNING, "[h=%-10d][WARNING] %s:%d " fmt, (int)(handle), MNET_LOG_FUNC, __LINE__, ##__VA_ARGS__)
#define MNET_LOG_I(entry, handle, fmt, ...) \
  mnet_log(entry, MNET_LOG_INFO, "[h=%-10d][INFO   ] %s:%d " fmt, (int)(handle), MNET_LOG_FUNC, __LINE__, ##__VA_ARGS__)
// A failing return's trace line, written while the ERRORTR switch is on.
#define MNET_LOG_TRACE_RET(handle, ret)                                                                     \
  do {                                                                                                      \
    if (mnet_log_errortr_enabled()) {                                                                       \
      mnet_log(nullptr, MNET_LOG_ERRORTR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", (int)(handle), MNET_LOG_FUNC, \
               __LINE__, (int)(ret));                                                                       \
    }                                                                                                       \
  } while (0)

// ---- setting up ---------------------------------------------------------------
// Prepares the destinations: platform print on, the others off; makes the log
// directory (the configuration folder's "log" when that folder is available,
// else the directory set before), takes the first free of the 8 slots ("%s/.mnet%d.log.lock",
// locked with flock for the process's life) and opens "%s/mnet%d.log".
// 0; -4 when a mutex cannot be made; -11 with no free slot or when the log
// file cannot be opened. A second call after success returns 0.
s32 mnet_log_init();
// The log directory the next mnet_log_init uses when the configuration folder
// is not available (default "./log"): -3 for null, empty or a text of 128
// characters or more; -8 once the log is set up. mnet_log_dir gives the one
// in use once the log is set up.
s32 mnet_log_set_dir(const char* dir);
const char* mnet_log_dir();
// The log file's path ("" before a slot was taken) and slot (-1 before).
const char* mnet_log_path();
s32 mnet_log_slot();
BOOL32 mnet_log_inited();

// ---- writing --------------------------------------------------------------------
// One filtered line: -2 before mnet_log_init, 0 when filtered out, otherwise
// the result of writing the message (0, or -11 when the log file had to be
// reopened and could not be). The line is written when the global mask, or
// the entry's own mask when an entry is given, lets its code through.
s32 mnet_log(const mnet_entry_t* entry, u32 code, const char* format, ...) MNET_PRINTF_FMT(3, 4);
s32 mnet_log_v(const mnet_entry_t* entry, u32 code, const char* format, va_list args) MNET_PRINTF_FMT(3, 0);
// Writes one formatted text (cut to 4095 characters) to the destinations of
// `dst` whose switches are on: 0, or -11 when the log file could not be
// reopened for a rotation or a reset.
s32 mnet_log_output(u32 dst, const char* format, va_list args) MNET_PRINTF_FMT(2, 0);
// Console reports, no prefix and no tag, to the print and error-print
// destination sets. They work before mnet_log_init (nothing is shown then).
s32 mnet_printf(const char* format, ...) MNET_PRINTF_FMT(1, 2);
s32 mnet_printf_error(const char* format, ...) MNET_PRINTF_FMT(1, 2);
// Prints a memory area through mnet_printf in rows of 16 bytes; always 0.
s32 mnet_hex_dump(const void* address, u32 length);
// Prints the memory ring, oldest text first.
void show_log();
// The short stamp "%02u:%03u" (second and millisecond of local time) for the
// debug hooks; `buf` gets an empty text when the clock cannot be read.
void mnet_log_short_stamp(char* buf, size_t size);
// The prefix time stamp "%02u/%02u |%02u:%02u:%02u:%03u" of local time.
void mnet_log_time_stamp(char* buf, size_t size);

// ---- settings (the shell commands' operations) ------------------------------------
// mnld: handle -1 reports the log file path and the switches that are on
// through the platform print; any other handle sets the four switches from
// dst (bit 0 file, 1 zur, 2 term, 3 webrtc); dst 0 only in the debug mode.
s32 mnet_log_set_dst(s32 handle, u32 dst);
// The destination switches as a destination set.
u32 mnet_log_get_dst();
s32 mnet_log_set_print_dst(u32 dst);        // mnld_print
s32 mnet_log_set_print_error_dst(u32 dst);  // mnld_print_error
u32 mnet_log_get_print_dst();
u32 mnet_log_get_print_error_dst();
// mnlt: the log file is emptied at its next write.
s32 mnet_log_reset_file();
// The global mask.
u32 mnet_log_get_global_mask();
void mnet_log_set_global_mask(u32 mask);
// The mask of a module set and a level: (module << 8) | 0x30 | level, the
// level cut to at most `max_level`.
u32 mnet_log_make_mask(u32 module, u32 level, u32 max_level);
// The global form of mnll: global mask = make_mask(module, level, 10).
void mnet_log_set_global_level(u32 module, u32 level);
// Whether the mask lets the code through: every bit of the code from bit 4
// upward is in the mask, the mask's level is at least the code's, and the
// module sets share a bit.
BOOL32 mnet_log_mask_passes(u32 mask, u32 code);
// The ERRORTR switch (mnle), on by default.
void mnet_log_set_errortr(BOOL32 enable);
BOOL32 mnet_log_errortr_enabled();

// ---- hooks set by the layers above ------------------------------------------------
// The reader of an entry's own log mask (the entry record lives above this
// layer); without one, lines with an entry pass on the global mask only.
typedef u32 (*mnet_log_entry_mask_fn)(const mnet_entry_t* entry);
void mnet_log_set_entry_mask_reader(mnet_log_entry_mask_fn reader);
// The engine trace destination: one text per call; null leaves it silent.
typedef void (*mnet_log_engine_trace_fn)(const char* text);
void mnet_log_set_engine_trace(mnet_log_engine_trace_fn trace);
// The hidden debug mode query (mnld with dst 0 needs it); null means off.
typedef BOOL32 (*mnet_log_debug_mode_fn)();
void mnet_log_set_debug_mode_query(mnet_log_debug_mode_fn query);

// ---- for tests ------------------------------------------------------------------
// The size at which the log file is rotated (default 10485760 bytes); a
// value of 0 or below restores the default.
void mnet_log_set_rotate_bytes(s32 bytes);
// The byte count of the current log file.
s32 mnet_log_file_bytes();
// Closes the log file, gives the slot back and returns every setting to its
// state before mnet_log_init (the library itself never closes its log).
void mnet_log_uninit();
