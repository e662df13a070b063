// Module 3, the REST bridge: the handlers of the later request groups that
// do more than the shared forwarding. The user domain's whole user list
// suspends the address-server keep-alive while it is fetched; the public
// groups' pages and final pages share one handler each; a terminal feedback
// may ask the REST service to upload a log file first, which is allowed only
// for a file in the terminal's log directory, and its result ends the REST
// service's pending feedback.

#include "modules/mtserviceresthandler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "enum.pb.h"
#include "modules/mtserviceloginhandler.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtservicelog.h"
#include "structrest.pb.h"

namespace {

// The canonical form of path (symbolic links, "." and ".." resolved); empty
// when it does not name an existing file, with the reason in *why.
std::string RestLaterRealPath(const std::string& path, std::string* why) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    *why = std::strerror(errno);
    return {};
  }
  return resolved;
}

// Whether file names a file inside the terminal's log directory once both
// are resolved: the file's canonical path lies below the directory's
// (a link or ".." that leads out does not count). The canonical path in
// *real when it does, the reason in *why when not.
bool RestLaterInLogDir(const std::string& file, std::string* real, std::string* why) {
  if (file.empty()) {
    *why = "no file_path";
    return false;
  }
  if (file.find('\0') != std::string::npos) {
    *why = "a NUL in file_path";  // the check would see another path than a reader of the whole text
    return false;
  }
  char dir[PATH_MAX] = {};
  if (MtGetSysDirPath(mt::emMtPathLog, dir, sizeof dir, 1) != 1 || dir[0] == '\0') {
    *why = "no log directory";
    return false;
  }
  std::string dirWhy;
  std::string logDir = RestLaterRealPath(dir, &dirWhy);
  if (logDir.empty()) {
    *why = std::string("log directory ") + dir + ": " + dirWhy;
    return false;
  }
  std::string fileWhy;
  std::string resolved = RestLaterRealPath(file, &fileWhy);
  if (resolved.empty()) {
    *why = fileWhy;
    return false;
  }
  if (logDir.back() != '/') logDir += '/';
  if (resolved.size() <= logDir.size() || resolved.compare(0, logDir.size(), logDir) != 0) {
    *why = "outside the log directory";
    return false;
  }
  *real = std::move(resolved);
  return true;
}

}  // namespace

uint32_t CMtServiceRestHandler::OnRestGetAllUserDomainUserReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 0;
  LogRow(*row);
  // Stopped before the post, so also when the post fails.
  CMtServiceLoginHandler::GetInstance()->KillAPSKeepAliveTimer();
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceRestHandler::OnRestGetAllUserDomainUserFinRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 0;
  LogRow(*row);
  // Running again before the asker learns that the list is complete.
  CMtServiceLoginHandler::GetInstance()->SetAPSKeepAliveTimer();
  BridgePostRow(*row, *msg);
  return 1;
}

// The two shared page handlers: a page goes by the page's row, any other
// name by the final page's.

uint32_t CMtServiceRestHandler::ForwardPageOrFinal(CMtMsg* msg, const char* page, const char* final) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId() == page ? page : final);
  if (row == nullptr) return 0;
  LogRow(*row);
  BridgePostRow(*row, *msg);
  return 1;
}

uint32_t CMtServiceRestHandler::OnRestGetPublicGroupRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ForwardPageOrFinal(msg, ev::Ev_MT_RestGetPublicGroup_Rsp, ev::Ev_MT_RestGetPublicGroup_Fin_Rsp);
}

uint32_t CMtServiceRestHandler::OnRestGetPublicGroupUserRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return ForwardPageOrFinal(msg, ev::Ev_MT_RestGetPublicGroupUser_Rsp, ev::Ev_MT_RestGetPublicGroupUser_Fin_Rsp);
}

uint32_t CMtServiceRestHandler::OnCreateTerminalFeedbackReq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const TBridgeRow* row = RowOf(msg->GetMsgId());
  if (row == nullptr) return 0;
  LogRow(*row);
  // The row names the plain feedback; the upload is its own name.
  TBridgeRow post = *row;
  auto* param = msg->GetMutableBody<mt::TMTFeedbackParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtService,
                "[CMtServiceRestHandler::OnCreateTerminalFeedbackReq] no TMTFeedbackParam body, passed on as a plain "
                "feedback\n");
  } else if (param->upload_log()) {
    // The REST service uploads whatever file it is given: only the
    // terminal's own logs may leave this way.
    std::string real;
    std::string why;
    if (RestLaterInLogDir(param->file_path(), &real, &why)) {
      // The file checked is the file uploaded: the path as resolved, so a
      // link or ".." changed after the check leads nowhere else.
      param->set_file_path(real);
      post.outgoing = ev::Ev_MT_RestUploadFile_Req;
    } else {
      MT_LOG_WARN(kMdlMtService,
                  "[CMtServiceRestHandler::OnCreateTerminalFeedbackReq] log upload of \"%.256s\" refused (%s), passed on "
                  "as a plain feedback\n",
                  param->file_path().c_str(), why.c_str());
    }
  }
  BridgePostRow(post, *msg);
  return 1;
}

uint32_t CMtServiceRestHandler::OnCreateTerminalFeedbackRsq(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr || Forward(*msg) == nullptr) return 0;
  // A feedback request without a body ends the REST service's pending
  // feedback (its remembered log upload).
  CMtMsg done;
  done.Clear();
  done.SetMsgId(ev::Ev_MT_CreateTerminalFeedback_Req);
  (void)PostMsgToDispatch(done, emRouteRequest, 0);  // a failed post is logged by the routine
  return 1;
}
