// The shared forwarding of the bridge modules.

#include "modules/mtservicebridge.h"

#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structcommon.pb.h"

// Carries out one table row: Forward calls BridgeLogRow, then BridgePostRow, so a row's entry line
// is written even if the post then fails.
void BridgeLogRow(const TBridgeRow& row, const char* className, const char* sourceFile) {
  switch (row.log) {
    case EmBridgeLog::kInfo:
      if (row.text != nullptr) {
        // The text goes through "%s", so a percent sign in it prints literally; it must bring its
        // own newline.
        mtLogInfo(sourceFile, __LINE__, kMdlMtService, "%s", row.text);
      } else {
        mtLogInfo(sourceFile, __LINE__, kMdlMtService, "[%s::%s]...\n", className, row.method);
      }
      break;
    case EmBridgeLog::kDebug:
      // A row's own text is ignored here; only kInfo uses it.
      MT_LOG_DEBUG(kMdlMtService, "[%s::%s]...\n", className, row.method);
      break;
    case EmBridgeLog::kNone:
      break;
  }
}

void BridgePostRow(const TBridgeRow& row, CMtMsg& msg) {
  // From here a row lookup by msg's name uses the outgoing name, so handlers must fetch the row
  // earlier.
  msg.SetMsgId(row.outgoing);
  // A failed post is logged by the routine; the message is dropped.
  switch (row.post) {
    case EmBridgePost::kDispatch:
      (void)PostMsgToDispatch(msg, row.mode, 0);
      break;
    case EmBridgePost::kPostToNoSession:
      msg.SetSessionId("");
      [[fallthrough]];
    case EmBridgePost::kPostTo:
      (void)CMtServiceAbstractHandler::PostTo(msg, row.mode);
      break;
  }
}

