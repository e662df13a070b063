// The routine behind the remote data share's requests (see
// imtrmtdatashare_rows.h): one message of the row's name with the bodies its
// arguments make, posted towards the session's terminal.

#include <string>

#include "imtrmtdatashare_rows.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"

namespace {

constexpr char kRmtReqSource[] = "mtrmtdatashare";
constexpr char kRmtReqModule[] = "MDL_MTAPI_BS";

// The row's line with its one "%d" replaced by the first argument.
std::string RmtReqLogText(const TRmtReqRow& row, const uint32_t* args) {
  std::string text(row.log);
  const size_t at = text.find("%d");
  if (at != std::string::npos) {
    const std::string value = row.nBodies > 0 && args ? std::to_string(int32_t(args[0])) : std::string("0");
    text.replace(at, 2, value);
  }
  return text;
}

}  // namespace

uint32_t RmtReqPost(const IMtObject& obj, const TRmtReqRow& row, const uint32_t* args) {
  if (row.log) mtLogInfo(kRmtReqSource, __LINE__, kRmtReqModule, "%s", RmtReqLogText(row, args).c_str());
  CMtMsg msg;
  msg.SetMsgId(row.message);
  for (uint8_t i = 0; i < row.nBodies && args; ++i) {
    switch (row.bodies[i]) {
      case RmtReqBody::kU32: {
        mt::TU32 body;
        body.set_value(args[i]);
        msg.AddBody(body);
        break;
      }
      case RmtReqBody::kB32: {
        mt::TBOOL32 body;
        body.set_value(args[i] != 0);
        msg.AddBody(body);
        break;
      }
      case RmtReqBody::kS32: {
        mt::TS32 body;
        body.set_value(int32_t(args[i]));
        msg.AddBody(body);
        break;
      }
    }
  }
  const uint32_t ret = obj.PostMsgToDispatch(msg);
  return row.fixed ? row.ret : ret;
}
