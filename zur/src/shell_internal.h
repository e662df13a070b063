#pragma once
// Private parts of the telnet debug shell shared by its sources and tests.

#include <cstddef>
#include <cstdint>

#include "zur/shell.h"

namespace zurshell {

constexpr uint32_t kMaxArgs = 10;
constexpr uint32_t kLineMax = 512;  // characters of the daemon's line buffer

// One parsed command line. The parse works in place on a copy of the line:
// separators and quotes become zero bytes.
struct ParsedLine {
  char buf[kLineMax + 1];
  const char* name;           // command name (points into buf)
  int argc;                   // arguments found (at most 10)
  intptr_t values[kMaxArgs];  // what the command receives
  bool is_text[kMaxArgs];     // text or word: the value is an address into buf
};

// Splits a line (at most 511 characters) into the name and up to ten
// argument values. false when a quote stays open or a single-quoted
// argument holds more than one character ("input error.").
bool ParseLine(const char* line, ParsedLine* out);

// True while a shell command runs and value is the address of one of its
// text or word arguments (the module of ZurLogSet must be typed as a text).
bool IsTextArgument(intptr_t value);

// Command tables.
struct CommandInfo {
  ZurCmdFunc func;
  bool found;
};
// Inner table first, then the user table; the first entry of a name wins.
CommandInfo FindCommand(const char* name);

// Runs a parsed command on the calling thread with the text arguments
// registered for IsTextArgument; returns the command's result.
int RunCommand(ZurCmdFunc func, const ParsedLine& line);

// Prints the inner help (inner only) or the whole help.
void PrintHelp(bool whole);

// Tests: forgets earlier failed logins and their delay.
void TestResetLoginGuard();

// What a telnet client's bytes do to a fresh shell connection (of its own,
// not the running server's; its output is read and dropped): option
// negotiation, line editing and the login steps, as the daemon handles its
// reads. Feeding stops where the daemon would hold the input back (after a
// failed login) or where the connection is closed. True when the connection
// is still open at the end.
bool FeedClientBytes(const uint8_t* data, size_t size);

}  // namespace zurshell

// The shell's listening and client sockets (-1 when none), for the node dump.
void TelnetSocks(int32_t* pnListenSock, int32_t* pnClientSock);
