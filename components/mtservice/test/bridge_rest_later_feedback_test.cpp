// A terminal feedback through the REST bridge. With upload_log the REST
// service uploads the file file_path names before it creates the feedback;
// the bridge asks for that only when the path resolves to a file inside the
// terminal's log directory, and hands on the resolved path it checked. Every other path (outside, a link or ".." that
// leads out, a sibling directory sharing the prefix, a missing file, the
// directory itself), and a request without its record, goes on as a plain
// feedback with the body as it came, and the refusal is logged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge_env.h"
#include "mtcommon/mthelpers.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structrest.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
namespace fs = std::filesystem;

// The terminal's log directory, as the service knows it.
std::string RestLaterLogDir() {
  char dir[512] = {};
  EXPECT_EQ(MtGetSysDirPath(mt::emMtPathLog, dir, sizeof dir, 1), 1);
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void RestLaterWriteFile(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "feedback log text\n";
  ASSERT_TRUE(fs::exists(path)) << path;
}

enum class EmRestLaterBody { kFeedback, kNone, kOtherRecord };

struct TRestLaterFeedbackCase {
  const char* name;
  EmRestLaterBody body;
  bool upload;
  std::string path;
  bool uploads;       // leaves as the upload request
  const char* warns;  // a text of the WARN line, or null
};

TEST(BridgeRestLaterFeedback, LogUploadOnlyForAFileInsideTheLogDirectory) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestUploadFile_Req, ev::Ev_MT_CreateTerminalFeedback_Req});
  env.Bus().RunUntilIdle();

  const std::string logDir = RestLaterLogDir();
  ASSERT_TRUE(fs::is_directory(logDir)) << logDir;
  const std::string base = env.Fixture().Base();
  const std::string inside = logDir + "/mtlog-feedback.txt";
  const std::string nested = logDir + "/old/mtlog-1.txt";
  const std::string outside = base + "/feedback-secret.txt";
  const std::string sibling = logDir + "x/mtlog.txt";  // shares the directory's name as a prefix
  const std::string linkOut = logDir + "/link-out.txt";
  const std::string dirLinkOut = logDir + "/dir-link";
  const std::string linkIn = logDir + "/link-in.txt";
  RestLaterWriteFile(inside);
  RestLaterWriteFile(nested);
  RestLaterWriteFile(outside);
  RestLaterWriteFile(sibling);
  fs::create_symlink(outside, linkOut);
  fs::create_directory_symlink(base, dirLinkOut);
  fs::create_symlink(inside, linkIn);

  using enum EmRestLaterBody;
  const char* refused = "] log upload of \"";
  const std::vector<TRestLaterFeedbackCase> cases = {
      {"a file in the log directory", kFeedback, true, inside, true, nullptr},
      {"a file below it", kFeedback, true, nested, true, nullptr},
      {"\"..\" that stays inside", kFeedback, true, logDir + "/old/../mtlog-feedback.txt", true, nullptr},
      {"a link inside to a file inside", kFeedback, true, linkIn, true, nullptr},
      {"a file outside", kFeedback, true, outside, false, refused},
      {"\"..\" that leads out", kFeedback, true, logDir + "/../../feedback-secret.txt", false, refused},
      {"a link inside to a file outside", kFeedback, true, linkOut, false, refused},
      {"a linked directory leading out", kFeedback, true, dirLinkOut + "/feedback-secret.txt", false, refused},
      {"a sibling directory with the same prefix", kFeedback, true, sibling, false, refused},
      {"the log directory itself", kFeedback, true, logDir, false, refused},
      {"a missing file in the log directory", kFeedback, true, logDir + "/missing.txt", false, refused},
      {"no path", kFeedback, true, "", false, refused},
      {"a NUL in the path", kFeedback, true, inside + std::string("\0/../../feedback-secret.txt", 27), false, refused},
      {"no upload asked", kFeedback, false, inside, false, nullptr},
      {"no body", kNone, false, "", false, "no TMTFeedbackParam body"},
      {"another record", kOtherRecord, false, "", false, "no TMTFeedbackParam body"},
  };
  const std::vector<std::string> routeA = {std::to_string(env.A().InsId()) + "*0",
                                           std::to_string(mtapitest::kGatewayIid) + "*0"};

  for (const TRestLaterFeedbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_CreateTerminalFeedback_Req);
    mt::TMTFeedbackParam param;
    param.set_content("the picture froze");
    param.set_upload_log(c.upload);
    param.set_file_path(c.path);
    if (c.body == kFeedback) msg.AddBody(param);
    if (c.body == kOtherRecord) msg.AddBody(mtpbtest::Str(inside));

    svctest::ServiceLogCapture log(base + "/bridge_rest_later_feedback.log");
    env.A().Send(msg);
    env.Bus().RunUntilIdle();
    auto got = env.rest.Expect(c.uploads ? ev::Ev_MT_RestUploadFile_Req : ev::Ev_MT_CreateTerminalFeedback_Req);
    got.From(kServiceIid).WithPath(routeA).WithBodyCount(msg.GetBodyCount());
    if (c.uploads) {
      // The upload names the file that was checked: the resolved path, not
      // the text asked (a link or ".." could be changed in between).
      mt::TMTFeedbackParam resolved = param;
      resolved.set_file_path(fs::canonical(c.path).string());
      got.With(resolved);
    } else if (msg.GetBodyCount() == 1) {
      got.With(*msg.GetBody(0));  // passed on as it came
    }
    env.rest.ExpectNothingElse();
    log.Stop();

    const std::string text = log.Text();
    EXPECT_NE(text.find("[CMtServiceRestHandler::OnCreateTerminalFeedbackReq]...\n"), std::string::npos) << text;
    const bool warned = text.find("[CMtServiceRestHandler::OnCreateTerminalFeedbackReq] ") != std::string::npos;
    EXPECT_EQ(warned, c.warns != nullptr) << text;
    if (c.warns != nullptr) {
      EXPECT_NE(text.find(c.warns), std::string::npos) << text;
    }
  }
  env.A().ExpectNothingElse();
}

}  // namespace
