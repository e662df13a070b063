// Debug-shell commands of the platform log.

#include <cstdint>

#include "log_internal.h"
#include "shell_internal.h"
#include "zur/log.h"
#include "zur/shell.h"

// Lets the debug shell change log routing and tracing: ZurLogRegCommands ties command names to
// functions, and the small Cmd wrappers turn the shell's intptr_t arguments into the types the log
// functions take. ZurLogSet checks its module argument first, because it is used as a pointer and
// a typed number would be read as an address. After that it returns the result of TableSetModule,
// while a refused module gives -1 and a usage line.
int ZurLogSet(intptr_t handle, intptr_t module, intptr_t dst, intptr_t level) {
  // The module must be a text typed in the shell: numbers arrive as values.
  if (!zurshell::IsTextArgument(module)) {
    ZurPrintf(1, 0, "invalid pchModuleName:%p, a@%p\n", reinterpret_cast<void*>(module),
              static_cast<void*>(&handle));
    ZurPrintf(1, 0,
              "ZurLogSet(int nHandle, const char *pchModuleName, const unsigned dwDst, const unsigned dwLevel)\n");
    return -1;
  }
  // The shell order is destination then level, but the table takes level then destination, so the
  // two change places here.
  return zurlog::TableSetModule(static_cast<uint32_t>(handle), reinterpret_cast<const char*>(module),
                                static_cast<uint32_t>(level), static_cast<uint32_t>(dst), false, false);
}

namespace {

int CmdSetLogLevel(intptr_t app, intptr_t file_level, intptr_t screen_level) {
  // Each value is narrowed to its parameter: the app keeps its low 16 bits and the levels their
  // low 8. The file level comes before the screen level.
  ZurSetLogLevel(static_cast<uint16_t>(app), static_cast<uint8_t>(file_level), static_cast<uint8_t>(screen_level));
  return 0;
}

int CmdSetTrcFlag(intptr_t app, intptr_t file_flags, intptr_t screen_flags) {
  // Unlike the levels above, the flags keep 16 bits.
  ZurSetTrcFlag(static_cast<uint16_t>(app), static_cast<uint16_t>(file_flags), static_cast<uint16_t>(screen_flags));
  return 0;
}

// The comma operator calls the function first and then yields 0, so these six commands report 0 to
// the shell.
int CmdTrcAllOn() { return ZurTrcAllOn(), 0; }
int CmdTrcAllOff() { return ZurTrcAllOff(), 0; }
int CmdSendTrcOn() { return ZurSendTrcOn(), 0; }
int CmdSendTrcOff() { return ZurSendTrcOff(), 0; }
int CmdRcvTrcOn() { return ZurRcvTrcOn(), 0; }
int CmdRcvTrcOff() { return ZurRcvTrcOff(), 0; }

}  // namespace

void ZurLogRegCommands() {
  ZurRegInnerCommand("zurver", ZUR_CMD_FN(zurver), " - Display version info");
  ZurRegInnerCommand("ZurLogShow", ZUR_CMD_FN(ZurLogShow), " - Show current status of Log APP");
  ZurRegInnerCommand("ZurTrcAllOn", ZUR_CMD_FN(CmdTrcAllOn), " - Switch on all trace option");
  ZurRegInnerCommand("ZurTrcAllOff", ZUR_CMD_FN(CmdTrcAllOff), " - Switch off all trace option");
  ZurRegInnerCommand("ZurSetTrcFlag", ZUR_CMD_FN(CmdSetTrcFlag),
                     " - Show status or message or timer trace of specified app");
  ZurRegInnerCommand("ZurSetLogLevel", ZUR_CMD_FN(CmdSetLogLevel), " - Set log level of specified app");
  ZurRegInnerCommand("ZurSendTrcOn", ZUR_CMD_FN(CmdSendTrcOn), " - Switch on the node send trace");
  ZurRegInnerCommand("ZurSendTrcOff", ZUR_CMD_FN(CmdSendTrcOff), " - Switch off the node send trace");
  ZurRegInnerCommand("ZurRcvTrcOn", ZUR_CMD_FN(CmdRcvTrcOn), " - Switch on the node receive trace");
  ZurRegInnerCommand("ZurRcvTrcOff", ZUR_CMD_FN(CmdRcvTrcOff), " - Switch off the node receive trace");
  ZurRegInnerCommand("ZurEventDescShow", ZUR_CMD_FN(ZurEventDescShow), " - Show detail description of the event");
  ZurRegInnerCommand("ZurLogSet", ZUR_CMD_FN(ZurLogSet), "ZurLogSet(handle, modname, dst, level");
  ZurRegInnerCommand("ZurLogRI", ZUR_CMD_FN(ZurLogRI), "ZurLogRI(int type) restore inner handle");
  ZurRegInnerCommand("ZurLogDumpMem", ZUR_CMD_FN(ZurLogDumpMem), "ZurLogDumpMem(int type)");
}
