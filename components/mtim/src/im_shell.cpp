// The IM service's debug-shell commands. They run on the shell's task: the
// switches are single atomic words; whatever reads the service's or the
// client's state is posted to the im task (the client dump goes to the login
// handler as Ev_MT_ImInnerDebug_Ntf, the history dump to the instance).

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "im_common.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "xmpp/libjingleex.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

// Takes the place of the shell output when set; null means print to the shell. It is atomic
// because ImPrintf may run on another task than the one that sets it.
std::atomic<void (*)(const char*)> g_shellPrintHook{nullptr};

// The client library version this service expects. mtimver compares it with what the library
// reports, so it has to change together with the library.
constexpr const char* kShellLibjingleVersion = "2.0.0.0";

struct TShellHelpRow {
  const char* name;
  const char* text;
};
// Text for mtimhelp and nothing more: a row here does not create a command. The commands come from
// the table in ImRegisterShellCommands, so a new one needs an entry in both.
constexpr TShellHelpRow kShellHelp[] = {
    {"imlogon", "open/close im print. "},
    {"iminfo", "print all debug info"},
    {"imstatus", "print members' status "},
    {"imchatroom", "print chatroom info"},
    {"imroster", "print roster struct"},
    {"imdms", "print dms struct"},
    {"imconfig", "show config"},
    {"imsetstanzaswitch (int)", "whether print XMPP stanzas"},
    {"imshowswitch", "show switchs"},
    {"imversion", "show compile time"},
    {"imstarttls", "whether to start tls"},
    {"imsetdebugswitch", "set debug info switch"},
};

// Has the login handler print the client's state parts the bits select.
int ShellPostDebug(uint32_t bits) {
  // The bits travel as the single body of the message. The result of posting is ignored and the
  // command returns 0 either way, possibly before the dump is printed.
  mt::TU32 value;
  value.set_value(bits);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_ImInnerDebug_Ntf);
  msg.AddBody(value);
  (void)ImPostToSelf(msg);
  return 0;
}

// Changes one bit in a single atomic step, so a switch set at the same moment by another task is
// not lost. With the word at binary 101, switching off 100 leaves 001.
void ShellSetBit(uint32_t bit, bool on) {
  if (on) {
    ImSwitches().dwWord.fetch_or(bit);
  } else {
    ImSwitches().dwWord.fetch_and(~bit);
  }
}

int mtimhelp() {
  ImPrintf("========= IM help =========== \n");
  for (const TShellHelpRow& row : kShellHelp) ImPrintf("%-32s    %s \n", row.name, row.text);
  ImPrintf("============================= \n");
  return 0;
}

// Prints the version the library reports next to the expected one. A mismatch gives a warning
// first, and the rest is still printed.
int mtimver() {
  const char* version = LibJingleEx::GetVersion();
  if (std::strcmp(version, kShellLibjingleVersion) != 0) {
    ImPrintf("!! WARNING XMPP version does not match the one of libjingle! \n");
  }
  ImPrintf("compile time: %s \n", LibJingleEx::GetCompileTime());
  ImPrintf("libjingle version: %s \n", version);
  // The date and time are those at which this source file was compiled; rebuilding other parts of
  // the service does not move them.
  ImPrintf("XMPP service compile time: %s %s \n", __DATE__, __TIME__);
  ImPrintf("Libjingle version: %s \n", kShellLibjingleVersion);
  ImPrintf("XMPP service version: %s \n", kImVersion);
  return 0;
}

// 54 is 32 + 16 + 4 + 2: the parts of imroster, imconfig, imchatroom and imstatus asked for in one
// message. The part with bit 8 is printed by imdms.
int iminfo() { return ShellPostDebug(54); }
int imstatus() { return ShellPostDebug(2); }
int imchatroom() { return ShellPostDebug(4); }
int imroster() { return ShellPostDebug(32); }
int imdms() { return ShellPostDebug(8); }
int imconfig() { return ShellPostDebug(16); }

// Any value other than 0 switches on.
int imsetstanzaswitch(intptr_t on) {
  ShellSetBit(kImSwitchStanza, on != 0);
  return 0;
}

int imshowswitch() {
  // The word is read once, so both lines describe the same moment even if a switch changes between
  // the prints.
  const uint32_t word = ImSwitches().dwWord.load();
  ImPrintf(" \n");
  ImPrintf((word & kImSwitchStanza) != 0 ? "stanza switch on \n" : "stanza switch off \n");
  ImPrintf((word & kImSwitchDebug) != 0 ? "debug switch on \n" : "debug switch off \n");
  return 0;
}

// The number is stored as given, cut to 32 bits, and not reduced to 0 or 1 as the on/off commands
// do.
int imstarttls(intptr_t value) {
  ImSwitches().dwTls.store(static_cast<uint32_t>(value));
  return 0;
}

int imsetdebugswitch(intptr_t on) {
  ShellSetBit(kImSwitchDebug, on != 0);
  return 0;
}

// The history is the instance's: it is printed on the im task.
int mtimlastevent() { return MtShellDump("mtimlastevent", kImInsId, kImDumpHistory); }

int imlogon(intptr_t on) {
  ImSwitches().bPrint.store(on != 0);
  return 0;
}

int mtimsetusertype(intptr_t value) {
  ImSwitches().dwUserType.store(static_cast<uint32_t>(value));
  return 0;
}

}  // namespace

// Formats into a fixed buffer and hands the text to the hook or the shell. Output longer than 4095
// characters is cut there, and a formatting error prints nothing.
void ImPrintf(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // The pointer is loaded once and then tested and called through that copy, so clearing the hook
  // in between cannot lead to a null call.
  if (auto* hook = g_shellPrintHook.load()) {
    hook(text);
    return;
  }
  // The finished text goes through "%s": a percent sign in it, for instance from a printed name,
  // must not be read as a format again.
  ZurPrintf(1, 0, "%s", text);
}

namespace im_internal {
// Passing null brings the shell output back.
void SetPrintHookForTest(void (*hook)(const char* text)) { g_shellPrintHook.store(hook); }
}  // namespace im_internal

// Makes the commands known to the shell; ImStart calls it before the application is started.
// ZUR_CMD_FN brings functions with and without an argument to the one pointer type the table
// holds.
void ImRegisterShellCommands() {
  struct TShellCommand {
    const char* name;
    ZurCmdFunc fn;
  };
  const TShellCommand commands[] = {
      {"mtimhelp", ZUR_CMD_FN(&mtimhelp)},
      {"mtimver", ZUR_CMD_FN(&mtimver)},
      {"iminfo", ZUR_CMD_FN(&iminfo)},
      {"imstatus", ZUR_CMD_FN(&imstatus)},
      {"imchatroom", ZUR_CMD_FN(&imchatroom)},
      {"imroster", ZUR_CMD_FN(&imroster)},
      {"imdms", ZUR_CMD_FN(&imdms)},
      {"imconfig", ZUR_CMD_FN(&imconfig)},
      {"imsetstanzaswitch", ZUR_CMD_FN(&imsetstanzaswitch)},
      {"imshowswitch", ZUR_CMD_FN(&imshowswitch)},
      {"imstarttls", ZUR_CMD_FN(&imstarttls)},
      {"imsetdebugswitch", ZUR_CMD_FN(&imsetdebugswitch)},
      {"mtimlastevent", ZUR_CMD_FN(&mtimlastevent)},
      {"imlogon", ZUR_CMD_FN(&imlogon)},
      {"mtimsetusertype", ZUR_CMD_FN(&mtimsetusertype)},
  };
  for (const TShellCommand& c : commands) ZurRegCommand(c.name, c.fn, "");
}
