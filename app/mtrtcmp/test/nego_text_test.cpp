// The engine's text searches on SDP texts: the fingerprint of an offer, the
// mids of a second-stream offer, and the trimming of the default codecs.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nego_support.h"
#include "webrtchelper.h"

namespace {

using mtrtcmp::WebRTCHelper;

// A present fingerPrint, even an empty one, means success and goes with an empty error; nullopt
// goes with the exact message of the search that failed.
struct NegoFingerPrintCase {
  const char* name;
  const char* sdp;
  std::optional<std::string> fingerPrint;
  const char* error;  // the log line when there is none
};

TEST(NegoTextTest, FingerPrintFromSdp) {
  // The end mark is the line end together with a=setup:actpass, so an actpass on the fingerprint's
  // own line is not found. It is searched from the start of the text: with the setup first, it is
  // found at 3 while the value would start at 36, which gives the location error and not a missing
  // mark. A fingerprint with nothing after its colon starts at 14, where the end mark is too, and
  // counts as found but empty.
  const NegoFingerPrintCase cases[] = {
      {"sha-256 prefix removed",
       "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=fingerprint:sha-256 AB:CD:EF\r\na=setup:actpass\r\na=mid:0\r\n",
       std::string("AB:CD:EF"), ""},
      {"other prefix kept", "v=0\r\na=fingerprint:sha-1 12:34\r\na=setup:actpass\r\n", std::string("sha-1 12:34"), ""},
      {"first fingerprint and first setup",
       "a=fingerprint:sha-256 11\r\na=setup:actpass\r\na=fingerprint:sha-256 22\r\na=setup:actpass\r\n",
       std::string("11"), ""},
      {"empty fingerprint", "a=fingerprint:\r\na=setup:actpass\r\n", std::string(""), ""},
      {"no fingerprint line", "v=0\r\na=setup:actpass\r\n", std::nullopt,
       "getFingerPrint error: a=fingerprint: range.length==0"},
      {"no setup actpass", "v=0\r\na=fingerprint:sha-256 AB\r\na=setup:active\r\n", std::nullopt,
       "getFingerPrint error: \r\na=setup:actpass: range.length==0"},
      {"setup without its line end", "a=fingerprint:sha-256 AB a=setup:actpass\r\n", std::nullopt,
       "getFingerPrint error: \r\na=setup:actpass: range.length==0"},
      {"setup before the fingerprint", "v=0\r\na=setup:actpass\r\na=fingerprint:sha-256 AB\r\n", std::nullopt,
       "getFingerPrint error: rang1.location<startIndex"},
      {"empty text", "", std::nullopt, "getFingerPrint error: a=fingerprint: range.length==0"},
  };
  for (const NegoFingerPrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a message from a failed search cannot pass for the next one's.
    std::string error;
    EXPECT_EQ(WebRTCHelper::fingerPrintFromSdp(c.sdp, &error), c.fingerPrint);
    EXPECT_EQ(error, c.error);
  }
}

// The two empty results differ: nullopt means that the text has no m= at all, an empty vector that
// there is a section but no mid could be read.
struct NegoMidsCase {
  const char* name;
  const char* sdp;
  std::optional<std::vector<std::string>> mids;
};

TEST(NegoTextTest, MidsFromSecondStreamOffer) {
  // A section without a usable mid is skipped and does not end the search: the text with
  // a=sendonly in its first section still gives 7 from its second. An empty mid is left out of the
  // list, not returned as an empty string.
  const NegoMidsCase cases[] = {
      {"two sections", "v=0\r\nm=video 9 X 96\r\na=mid:0\r\nm=video 9 X 96\r\na=mid:1\r\n",
       std::vector<std::string>{"0", "1"}},
      {"no m=", "v=0\r\na=mid:0\r\n", std::nullopt},
      {"empty text", "", std::nullopt},
      {"section without a=mid:", "v=0\r\nm=video 9 X 96\r\na=sendonly\r\nm=video 9 X 96\r\na=mid:7\r\n",
       std::vector<std::string>{"7"}},
      {"mid without its line end", "v=0\r\nm=video 9 X 96\r\na=mid:3", std::vector<std::string>{}},
      {"empty mid", "v=0\r\nm=video 9 X 96\r\na=mid:\r\nm=audio 9 X 111\r\na=mid:a\r\n",
       std::vector<std::string>{"a"}},
      {"m= starts the text", "m=video 9 X 96\r\na=mid:v\r\n", std::vector<std::string>{"v"}},
  };
  for (const NegoMidsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WebRTCHelper::midsFromSdp(c.sdp), c.mids);
  }
}

TEST(NegoTextTest, MidsFromSecondStreamOfferLogsEachFault) {
  // Must exist before the calls, since its constructor turns the log on and attaches the capture.
  // Each of the four texts gets one step further than the one before: no section, no mid line, no
  // line end after the mid, nothing between the colon and the line end.
  negotest::LogWaiter log;
  (void)WebRTCHelper::midsFromSdp("v=0\r\n");
  (void)WebRTCHelper::midsFromSdp("v=0\r\nm=video\r\na=sendonly\r\n");
  (void)WebRTCHelper::midsFromSdp("v=0\r\nm=video\r\na=mid:0");
  (void)WebRTCHelper::midsFromSdp("v=0\r\nm=video\r\na=mid:\r\n");
  EXPECT_TRUE(log.Has("error sdp does not contain m="));
  EXPECT_TRUE(log.Has("error sdp does not contain a=mid:"));
  // The expected text holds a real carriage return and line feed, not backslashes and letters.
  EXPECT_TRUE(log.Has("error sdp does not contain \r\n"));
  EXPECT_TRUE(log.Has("error sdp does not contain mid value"));
}

struct NegoTrimCase {
  const char* name;
  const char* sdp;
  const char* trimmed;
};

TEST(NegoTextTest, TrimDefaultCodecsOffer) {
  // The cut runs from the first start mark to the end of the first end mark, both included, and a
  // later end mark stays in the text. The end mark counts only with its line end. Without a full
  // range the text comes back as it was.
  const NegoTrimCase cases[] = {
      {"both marks", "A\r\na=rtpmap:98 H264/90000\r\na=fmtp:98 x\r\na=fmtp:101 apt=100\r\nB\r\n", "A\r\nB\r\n"},
      {"first of each mark",
       "A\r\na=rtpmap:98 H264/90000\r\nx\r\na=fmtp:101 apt=100\r\nC\r\na=fmtp:101 apt=100\r\n",
       "A\r\nC\r\na=fmtp:101 apt=100\r\n"},
      {"no start mark", "A\r\na=fmtp:101 apt=100\r\nB\r\n", "A\r\na=fmtp:101 apt=100\r\nB\r\n"},
      {"no end mark", "A\r\na=rtpmap:98 H264/90000\r\nB\r\n", "A\r\na=rtpmap:98 H264/90000\r\nB\r\n"},
      {"end mark without its line end", "a=rtpmap:98 H264/90000\r\na=fmtp:101 apt=100",
       "a=rtpmap:98 H264/90000\r\na=fmtp:101 apt=100"},
      // An end mark only before the start mark makes no range: unchanged.
      {"end mark before the start mark", "a=fmtp:101 apt=100\r\nA\r\na=rtpmap:98 H264/90000\r\nB\r\n",
       "a=fmtp:101 apt=100\r\nA\r\na=rtpmap:98 H264/90000\r\nB\r\n"},
      {"empty text", "", ""},
  };
  for (const NegoTrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WebRTCHelper::trimDefaultCodecsOffer(c.sdp), c.trimmed);
  }
}

struct NegoRejectCase {
  // The texts are borrowed pointers, so strings built at run time must outlive the table.
  const char* name;
  const char* answer;
  const char* out;
  std::vector<std::string> rejected;
};

TEST(NegoTextTest, RejectCodeclessSections) {
  const char* kAudio = "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:2\r\na=rtpmap:111 opus/48000/2\r\n";
  const std::string bundled = std::string("v=0\r\na=group:BUNDLE data prob 2\r\nm=application 9 UDP/DTLS/SCTP x\r\n"
                                          "a=mid:data\r\nm=video 9 UDP/TLS/RTP/SAVPF 0\r\na=mid:prob\r\na=recvonly\r\n") +
                              kAudio;
  // Two things change for the section without an rtpmap: its port goes from 9 to 0 and its mid
  // leaves the BUNDLE group. The section and its a=mid line stay, so the answer keeps as many
  // sections as the offer.
  const std::string expected = std::string("v=0\r\na=group:BUNDLE data 2\r\nm=application 9 UDP/DTLS/SCTP x\r\n"
                                           "a=mid:data\r\nm=video 0 UDP/TLS/RTP/SAVPF 0\r\na=mid:prob\r\na=recvonly\r\n") +
                               kAudio;
  const std::string onlyProb = "v=0\r\na=group:BUNDLE prob\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 0\r\na=mid:prob\r\n";
  // The list names just the sections that this call rejects; one that already has port 0 is not
  // reported again.
  const NegoRejectCase cases[] = {
      {"an empty video section bundled", bundled.c_str(), expected.c_str(), {"prob"}},
      {"every section has a codec", kAudio, kAudio, {}},
      {"already rejected stays", "v=0\r\nm=video 0 UDP/TLS/RTP/SAVPF 0\r\na=mid:prob\r\n",
       "v=0\r\nm=video 0 UDP/TLS/RTP/SAVPF 0\r\na=mid:prob\r\n", {}},
      {"a data section has no rtpmap and is no RTP section", "v=0\r\nm=application 9 UDP/DTLS/SCTP x\r\na=mid:data\r\n",
       "v=0\r\nm=application 9 UDP/DTLS/SCTP x\r\na=mid:data\r\n", {}},
      {"the group's only mid: the group goes", onlyProb.c_str(),
       "v=0\r\nt=0 0\r\nm=video 0 UDP/TLS/RTP/SAVPF 0\r\na=mid:prob\r\n", {"prob"}},
      {"no media section", "v=0\r\n", "v=0\r\n", {}},
  };
  for (const NegoRejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand, so the cases that expect an empty list prove that the call clears what
    // the caller passed in.
    std::vector<std::string> rejected = {"stale"};
    EXPECT_EQ(WebRTCHelper::rejectCodeclessSections(c.answer, &rejected), c.out);
    EXPECT_EQ(rejected, c.rejected);
  }
}

}  // namespace
