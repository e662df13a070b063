// Shell commands of applications, posting and timers.

#include "zur/app.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/timer.h"

namespace {

int CmdTimerShow() {
  ZurTimerShow();
  return 0;
}
int CmdTimerShowAll() {
  ZurTimerShowAll();
  return 0;
}
int CmdTimerZone() {
  showtimerzone();
  return 0;
}
int CmdAppEchoTest(intptr_t appId) {
  ZurAppEchoTest(static_cast<uint16_t>(appId));
  return 0;
}
int CmdMsgDumpSet(intptr_t on) {
  ZurMsgDumpSet(static_cast<int32_t>(on));
  return 0;
}

}  // namespace

void ZurAppRegCommands() {
  ZurRegInnerCommand("ZurTimerShow", ZUR_CMD_FN(&CmdTimerShow),
                     " - Show summary statistics for ZUR Timers");
  ZurRegInnerCommand("ZurTimerShowAll", ZUR_CMD_FN(&CmdTimerShowAll), " - Show all app timers");
  ZurRegInnerCommand("showtimerzone", ZUR_CMD_FN(&CmdTimerZone), " - Check the timer guard zones");
  ZurRegInnerCommand("ZurAppEchoTest", ZUR_CMD_FN(&CmdAppEchoTest),
                     " - Show app alive-running status");
  ZurRegInnerCommand("ZurMsgDumpSet", ZUR_CMD_FN(&CmdMsgDumpSet), "- enable dump long message");
}
