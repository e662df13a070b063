#pragma once
// Telnet debug shell.
//
// One client at a time logs in with a user name and password, types a
// command name and up to ten arguments; the shell calls the registered
// function and prints "Return value: %d". The server listens on 127.0.0.1
// only and starts only when login credentials are configured. A client sees
// nothing of the platform's output before it has logged in, and a
// logged-in session is not pushed out by another connection.

#include <cstdint>

// A shell command: ten pointer-sized arguments. Numbers arrive as their
// value, a single-quoted character as its value, texts and words as the
// address of their characters, missing arguments as 0.
using ZurCmdFunc = int (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t);

// Registers a function with fewer (pointer-sized or int) arguments; the
// extra arguments are ignored by the callee.
#define ZUR_CMD_FN(f) reinterpret_cast<ZurCmdFunc>(reinterpret_cast<void (*)()>(f))

constexpr uint32_t kZurCmdTableSize = 1024;
constexpr uint32_t kZurCmdNameMax = 31;    // longer names are cut
constexpr uint32_t kZurCmdUsageMax = 199;  // longer usage texts are cut

// ---- registration ---------------------------------------------------------
// User table, under the command semaphore. A full table ignores the call;
// a name registered twice gets two entries and the first one wins.
void ZurRegCommand(const char* name, ZurCmdFunc func, const char* usage);
// Inner table of the platform's built-in commands; start-up only.
void ZurRegInnerCommand(const char* name, ZurCmdFunc func, const char* usage);
// Does nothing on this platform; 0.
int ZurRegModuleDll(const char* libraryName);
// Empties both tables (platform stop, tests).
void ZurClearCommands();

// Inside a running shell command: true when value is the address of one of
// its text or word arguments (numbers and characters arrive as values).
bool ZurCmdArgIsText(intptr_t value);
// Parses a command line and runs the command on the calling thread, as the
// shell does but without printing: 0 ran (*result = its return value),
// 1 no such command, 2 input error (open quote, bad single quote).
int ZurShellRunLine(const char* line, int* result);

// ---- credentials ----------------------------------------------------------
// The account is set with ZurSetTelnetUserPwd (zur/zur.h). While none is
// configured no login succeeds and the server does not start.

// ---- server control (0 success, 1 refused; ZurTelSvrInit excepted) ----------
// Starts the daemon task "ZurTeleDaemon" (priority 70, stack 2 MiB; in the
// platform's task list as "ZurTeleDeamon") once: 1 when the task exists (now
// or already), 0 when it could not be created. The server stays stopped.
int ZurTelSvrInit();
// Listening port on 127.0.0.1 (0: the automatic range). A port given that
// cannot be listened on falls back to the first free port of the range.
// Refused while started or before ZurTelSvrInit.
int ZurTelSvrSetPort(uint16_t port);
// The port given with ZurTelSvrSetPort; 0 while the automatic range is in
// force (none given, or 0 given).
uint16_t ZurTelSvrFixedPort();
// The range tried when the port is 0 or taken (default 2500..7999).
// first = last = 0 lets the kernel choose a free ephemeral port.
int ZurTelSvrSetPortRange(uint16_t first, uint16_t last);
// Port-close time: a started server without connection or input for that
// long stops itself (0 = never).
int ZurTelSvrSetTimeout(uint32_t seconds);
// Idle logout of a client (0 = never; 300 s by default), on the platform clock.
int ZurTelSvrSetAutoByeTimeout(uint32_t seconds);
// Event texts ("[telnet][accept]..." and so on) go to this callback.
using ZurTelEventCb = void (*)(const char* text, uint32_t length);
int ZurTelSvrSetEventCb(ZurTelEventCb cb);
// Server callback, called with type 1 when the port-close time expires.
struct TZurTelCbEvent {
  uint32_t type;
  void* value;
};
using ZurTelSvrCb = void (*)(void* userData, TZurTelCbEvent* event);
int ZurTelSvrSetCB(void* userData, const TZurTelCbEvent* event, ZurTelSvrCb cb);
// control 1 = start, 2 = stop (closes the listening socket and the client).
int ZurTelSvrStateControl(uint32_t control);
// Start is refused (1) without credentials. Called from another task than
// the shell's, it returns once the daemon has tried to listen (at most 2 s):
// 1 when it could not (neither the configured port nor any port of the
// range could be listened on; the server is stopped again), else 0 and
// ZurTelSvrPort() is the port.
int ZurTelSvrStart();
int ZurTelSvrStop();
// Port the server listens on now, 0 when none.
uint16_t ZurTelSvrPort();
// 1 while started.
uint32_t ZurTelSvrState();
// Ends the daemon task (platform stop): closes the sockets and waits for it.
void ZurTelSvrQuit();

// Sends text to the connected client ("\n" as "\n\r") once it has logged in;
// 1 when all was sent, 0 without a logged-in client or when a send failed.
int ZurTelnetOutput(const char* text);
// True while a client is connected to the telnet server (logged in or not):
// a cheap check for writers that can skip the screen when nobody reads it.
bool ZurTelnetHasClient();

// ---- shell commands served here ---------------------------------------------
int zurinhelp();
int zurhelp();
int ZurTelSvrShowState();
int zurtelbye(intptr_t seconds);
// Registers the shell's commands in the inner table (start-up).
void ZurTelRegCommands();
