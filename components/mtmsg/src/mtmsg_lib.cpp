// The message library module: start and stop, and its shell commands.

#include <atomic>
#include <mutex>

#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

constexpr const char* kMtMsgVersion = "mtmsg-1.1.20140317";
// Tag of the source stream this library is built from.
constexpr const char* kMtMsgStream = "mt-linux-main";

std::atomic<bool> g_bMtMsgLibInited{false};

}  // namespace

int MtMsgLibInit() {
  bool expected = false;
  if (!g_bMtMsgLibInited.compare_exchange_strong(expected, true)) return 1;
  // Stops the program (protobuf's fatal check) on a library mismatch, as
  // loading the schema would.
  MtPbStructCheckRegistration();
  (void)MtCheckSecretFields();  // a bad row is logged; printing goes on
  // Once per process, also after MtMsgLibQuit (a second registration would
  // add duplicate entries to the shell's table).
  static std::once_flag commands;
  std::call_once(commands, [] {
    ZurRegCommand("mtmsghelp", ZUR_CMD_FN(mtmsghelp), "");
    ZurRegCommand("mtmsgver", ZUR_CMD_FN(mtmsgver), "");
    ZurRegCommand("mtstream", ZUR_CMD_FN(mtstream), "");
  });
  return 1;
}

int MtMsgLibQuit() {
  // The protobuf library itself stays up: its descriptors and default
  // records are shared by every task and could not be brought back.
  g_bMtMsgLibInited.store(false);
  return 1;
}

int mtmsghelp() {
  ZurPrintf(1, 0, "mtmsgver():print version of mtmsglib\n");
  ZurPrintf(1, 0, "mtstream():print stream tag of mtcomponent\n");
  return 0;
}

int mtmsgver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kMtMsgVersion, __DATE__, __TIME__);
  return 0;
}

int mtstream() {
  ZurPrintf(1, 0, "stream: %s   compile time: %s:%s\n", kMtMsgStream, __DATE__, __TIME__);
  return 0;
}
