// The frame's shared routines: the post routines and their route modes, the
// size limit of a bus message, the fingerprint reader and the SDP mask.

#include <gtest/gtest.h>

#include <string>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"

namespace {

using rtcsvctest::RtcEnv;

// The post routines are tested without a running service. Their messages still carry the service's
// instance id as sender, as the first test checks.
rtcsvctest::RtcEnvOptions FramePostOptions() {
  rtcsvctest::RtcEnvOptions options;
  options.startService = false;
  return options;
}

TEST(FramePost, RouteModesOfTheBusPost) {
  RtcEnv env(FramePostOptions());
  auto sub = env.Bus().Fake("FrameSub");
  sub.Subscribe({ev::Ev_MT_1_Ntf});
  auto asker = env.Bus().Fake("FrameAsker");
  env.Run();

  // Request: the session id goes onto the path.
  CMtMsg request = rtcsvctest::Msg(ev::Ev_MT_1_Ntf, {});
  request.SetSessionId("origin*0");
  ASSERT_TRUE(RtcPostToDispatch(request, kRtcRouteRequest));
  env.Run();
  sub.Expect(ev::Ev_MT_1_Ntf).WithPath({"origin*0"}).From(kMtRtcServiceInsId);

  // Reply: the last hop becomes the session, which the bus serves first.
  CMtMsg reply = rtcsvctest::Msg(ev::Ev_MT_1_Ntf, {});
  // The path has two hops. The last, the asker's key, is taken off and becomes the session, so the
  // message arrives with only "first*0" on its path.
  reply.SetReqPath({"first*0", asker.Key()});
  ASSERT_TRUE(RtcPostToDispatch(reply, kRtcRouteReply));
  env.Run();
  // The asker has subscribed to nothing, so it can get this message only through the session.
  asker.Expect(ev::Ev_MT_1_Ntf).WithPath({"first*0"});
  // The subscriber gets the reply as well: serving the session first does not replace the normal
  // delivery.
  sub.Expect(ev::Ev_MT_1_Ntf);

  // Notify (the default): as it is.
  CMtMsg notify = rtcsvctest::Msg(ev::Ev_MT_1_Ntf, {});
  notify.SetReqPath({"kept*0"});
  ASSERT_TRUE(RtcPostToDispatch(notify));
  const mt::TU32 body = mtpbtest::U32(9);
  // This routine builds the message from a name and its bodies, so the one body passed here must
  // arrive as a body count of 1.
  ASSERT_TRUE(RtcPostNotify(ev::Ev_MT_1_Ntf, {&body}));
  env.Run();
  sub.Expect(ev::Ev_MT_1_Ntf).WithPath({"kept*0"});
  sub.Expect(ev::Ev_MT_1_Ntf).With(body).WithBodyCount(1);
  asker.ExpectNothingElse();
  sub.ExpectNothingElse();
}

TEST(FramePost, MessageOverTheBusLimitIsNotPosted) {
  RtcEnv env(FramePostOptions());
  auto sub = env.Bus().Fake("FrameSub");
  sub.Subscribe({ev::Ev_MT_1_Ntf});
  // The fake takes the service's own application id, which is free because the service was not
  // started. Whatever is posted to self therefore lands here.
  auto self = env.Bus().Fake("FrameSelf", kMtRtcServiceAppId);
  env.Run();
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/frame.log");

  // The 70000 characters here and the 60000 further down lie on either side of the limit.
  const mt::TString big = mtpbtest::Str(std::string(70000, 'x'));
  CMtMsg msg = rtcsvctest::Msg(ev::Ev_MT_1_Ntf, {&big});
  EXPECT_FALSE(RtcPostToDispatch(msg));
  EXPECT_FALSE(RtcPostToSelf(msg));
  EXPECT_FALSE(RtcPostNotify(ev::Ev_MT_1_Ntf, {&big}));
  EXPECT_FALSE(RtcPostSelf(ev::Ev_MT_1_Ntf, {&big}));
  std::string encoded;
  // Encoding the oversized message succeeds. It is the post that must refuse it, also when it is
  // handed over already encoded.
  ASSERT_TRUE(msg.Encode(encoded));
  EXPECT_FALSE(RtcPostEncodedToDispatch(encoded));
  // Just within the limit still goes.
  const mt::TString fits = mtpbtest::Str(std::string(60000, 'y'));
  EXPECT_TRUE(RtcPostNotify(ev::Ev_MT_1_Ntf, {&fits}));
  EXPECT_TRUE(RtcPostSelf(ev::Ev_MT_1_Ntf, {&fits}));
  env.Run();
  sub.Expect(ev::Ev_MT_1_Ntf).With(fits);
  self.Expect(ev::Ev_MT_1_Ntf).With(fits);
  sub.ExpectNothingElse();
  self.ExpectNothingElse();
  const std::string text = log.Finish();
  // Two lines each, one from the call with a ready message and one from the call that builds it
  // from bodies. The refused encoded post adds no line of this form.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[PostToDispatch] msg encode failed, msg: Ev_MT_1_Ntf "), 2u) << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[PostToSelf] msg encode failed, msg: Ev_MT_1_Ntf "), 2u) << text;
}

TEST(FrameSdpText, FingerprintReader) {
  struct Row {
    const char* what;
    const char* sdp;
    // The marker keeps two results apart: an output that was not touched and one that was set to
    // an empty text.
    const char* out;  // expected; "(kept)" when left as it was
  };
  // The value runs from the blank after the hash name to the line end or the end of the text. In
  // the row without a blank the attribute is found but has no value, so the output is emptied,
  // while a missing attribute leaves it alone.
  const Row rows[] = {
      {"attribute line", "v=0\r\na=fingerprint:sha-256 AB:CD:EF\r\na=setup:actpass\r\n", "AB:CD:EF"},
      {"first of two", "a=fingerprint:sha-256 11:22\r\na=fingerprint:sha-1 33:44\r\n", "11:22"},
      {"at the end, no line end", "v=0\r\na=fingerprint:sha-256 AB:CD", "AB:CD"},
      {"bare line feeds", "v=0\na=fingerprint:sha-256 AB:CD\na=setup:active\n", "AB:CD"},
      {"no blank after the word", "v=0\r\na=fingerprint:sha-256", ""},
      {"none", "v=0\r\na=setup:actpass\r\n", "(kept)"},
      {"empty", "", "(kept)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Set again for each row, otherwise a row that expects no change would see the value of the
    // row before.
    std::string out = "(kept)";
    GetFingerPrint(row.sdp, out);
    EXPECT_EQ(out, row.out);
  }
}

TEST(FrameSdpText, MissingFingerprintIsLogged) {
  RtcEnv env(FramePostOptions());
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/frame.log");
  std::string out = "before";
  GetFingerPrint("v=0\r\n", out);
  EXPECT_EQ(out, "before");
  const std::string text = log.Finish();
  EXPECT_NE(text.find("[GetFingerPrint] not find fingerprint in sdp, return "), std::string::npos) << text;
}

TEST(FrameSdpText, IcePasswordsAreMasked) {
  struct Row {
    const char* sdp;
    const char* masked;
  };
  // The mask is six stars whatever the password's length: "one" and an empty password give the
  // same text. It stops at the first carriage return or line feed, so the line end and the lines
  // after it stay as they were, and every occurrence is masked, not just the first.
  const Row rows[] = {
      {"v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:s3cr3t\r\nm=audio\r\n",
       "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:******\r\nm=audio\r\n"},
      {"a=ice-pwd:one\r\nm=video\r\na=ice-pwd:two\r\n", "a=ice-pwd:******\r\nm=video\r\na=ice-pwd:******\r\n"},
      {"a=ice-pwd:last-without-end", "a=ice-pwd:******"},
      {"a=ice-pwd:lf\nnext", "a=ice-pwd:******\nnext"},
      {"a=ice-pwd:\r\n", "a=ice-pwd:******\r\n"},
      {"v=0\r\na=fingerprint:sha-256 AA\r\n", "v=0\r\na=fingerprint:sha-256 AA\r\n"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(RtcMaskSdp(row.sdp), row.masked) << row.sdp;
}

}  // namespace
