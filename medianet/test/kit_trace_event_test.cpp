/*
 * Checks how trace events travel from the tracing calls through a category to an installed sink.
 * RecordingSink accepts one category and turns each event into plain strings, which the test
 * compares after the sink is removed. The sink is set globally, so a test that installs one must
 * take it out before the sink goes out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/trace_event.h"

namespace kit_trace_event_test {

struct Event {
  char phase;
  std::string category;
  std::string name;
  uint64_t id;
  std::vector<std::string> args;  // "name=value"
};

class RecordingSink : public webrtc::TraceEventSink {
 public:
  bool CategoryEnabled(const char* category) override { return std::string(category) == "webrtc_rtp"; }
  void OnTraceEvent(webrtc::TraceEventPhase phase, const char* category, const char* name, uint64_t id,
                    const webrtc::TraceEventArg* args, int num_args) override {
    // Copies the names into strings, so the record does not depend on the caller's pointers after
    // the call.
    Event event{phase, category, name, id, {}};
    for (int i = 0; i < num_args; ++i) {
      // Text wins when it is set; otherwise the number is written in decimal, so true becomes "1".
      event.args.push_back(std::string(args[i].name) + "=" +
                           (args[i].text ? std::string(args[i].text) : std::to_string(args[i].value)));
    }
    events.push_back(event);
  }
  std::vector<Event> events;
};

TEST(KitTraceEventTest, NothingHappensWithoutASink) {
  const webrtc::TraceEventCategory* rtp = webrtc::TraceEventGetCategory("webrtc_rtp");
  ASSERT_NE(nullptr, rtp);
  // The same name gives the same pointer, so a category can be looked up once and kept.
  EXPECT_EQ(rtp, webrtc::TraceEventGetCategory("webrtc_rtp"));
  EXPECT_FALSE(rtp->enabled());
  webrtc::TraceEventInstant(rtp, "SR", {{"ssrc", 0}});
  webrtc::TraceEventCounter(rtp, "RTCP_PLICount", 3);
  webrtc::ScopedTraceEvent scope(rtp, "RTPRecv::Packet");
}

TEST(KitTraceEventTest, AnInstalledSinkGetsTheEventsOfItsCategories) {
  // Looked up before the sink exists, to show that installing one switches on a category already
  // handed out.
  const webrtc::TraceEventCategory* rtp = webrtc::TraceEventGetCategory("webrtc_rtp");
  RecordingSink sink;
  webrtc::SetTraceEventSink(&sink);
  const webrtc::TraceEventCategory* video = webrtc::TraceEventGetCategory("webrtc");  // looked up after install
  EXPECT_TRUE(rtp->enabled());
  EXPECT_FALSE(video->enabled());

  const uint32_t remote_ssrc = 0x1234;
  webrtc::TraceEventInstant(rtp, "SR", {{"remote_ssrc", remote_ssrc}, {"ssrc", 0x5678}});
  webrtc::TraceEventCounterWithId(rtp, "RTCP_PLICount", 0x5678, 4);
  webrtc::TraceEventInstant(rtp, "RTCPSender::NACK", {{"nacks", "10-12,15"}, {"retransmit", true}});
  {
    // Construction sends 'B' and destruction 'E', so the inner braces must close before the sink
    // is removed.
    webrtc::ScopedTraceEvent scope(rtp, "RTPRecv::Packet");
    webrtc::TraceEventInstant(video, "JB", {});
  }
  webrtc::SetTraceEventSink(nullptr);
  EXPECT_FALSE(rtp->enabled());
  webrtc::TraceEventInstant(rtp, "after", {});

  // SR, the counter, NACK, 'B' and 'E'; "JB" is in a disabled category and "after" comes too late.
  ASSERT_EQ(5u, sink.events.size());
  EXPECT_EQ('I', sink.events[0].phase);
  EXPECT_EQ("webrtc_rtp", sink.events[0].category);
  EXPECT_EQ("SR", sink.events[0].name);
  EXPECT_EQ((std::vector<std::string>{"remote_ssrc=4660", "ssrc=22136"}), sink.events[0].args);
  EXPECT_EQ('C', sink.events[1].phase);
  EXPECT_EQ(0x5678u, sink.events[1].id);
  EXPECT_EQ(0u, sink.events[0].id);
  EXPECT_EQ((std::vector<std::string>{"value=4"}), sink.events[1].args);
  EXPECT_EQ((std::vector<std::string>{"nacks=10-12,15", "retransmit=1"}), sink.events[2].args);
  EXPECT_EQ('B', sink.events[3].phase);
  EXPECT_EQ("RTPRecv::Packet", sink.events[3].name);
  EXPECT_EQ('E', sink.events[4].phase);
  EXPECT_EQ("RTPRecv::Packet", sink.events[4].name);
}

}  // namespace kit_trace_event_test
