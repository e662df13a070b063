// 100k chat stanzas: through the stream parser, the client's stanza chain
// and the message task, against a raw expat parse of the same bytes. The
// ratio of the two rates is what counts (at least a third); the chain's run
// reports it as the counter "ratio_to_raw_expat" (its rate over raw expat's,
// both measured in the same run).
//
// The chain measured: bytes -> buzz::XmppStanzaParser (expat with the
// stream's bounds, one XmlElement per stanza) -> the tasks in the client's
// order of dispatch (presence push, ping, message; the first that takes the
// stanza ends it) -> XmppMsgTask: the chat body read (xbody fields, font,
// time), the receipt request answered (the answer goes to a sink that drops
// it), the chat notification built. Not in it: the socket, TLS, the worker's
// thread hop and the caller's callback.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "task/xmpptasks.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kStanzas = 100000;

std::string ChatStanza(int i) {
  return "<message from='bob@localhost/pc' to='alice@localhost/desk' type='chat' id='m" + std::to_string(i) +
         "'><xbody xmlns='plexa:xchat' ver='1.1'><font_1><height>-12</height><weight>400</weight>"
         "<face_name>Sans</face_name></font_1><time_1>2024-2-29 23:59:59</time_1><color>0</color>"
         "<header>Bob</header><content>hello there, this is message " +
         std::to_string(i) + "</content><chat_type>0</chat_type><pic_count>0</pic_count></xbody>"
                             "<request xmlns='urn:xmpp:receipts'/></message>";
}

const std::string& StreamBytes() {
  static const std::string bytes = [] {
    std::string s = "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
                    "from='localhost' id='b1' version='1.0'>";
    for (int i = 0; i < kStanzas; ++i) s += ChatStanza(i);
    return s;
  }();
  return bytes;
}

void RawExpatPass(const std::string& bytes) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
  XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 0);
  XML_ParserFree(parser);
}

// Seconds of one raw expat pass over the bytes (the best of three).
double RawExpatSeconds(const std::string& bytes) {
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    RawExpatPass(bytes);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = i == 0 ? took : std::min(best, took);
  }
  return best;
}

void BM_RawExpat(benchmark::State& state) {
  const std::string& bytes = StreamBytes();
  for (auto _ : state) RawExpatPass(bytes);
  state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);

class BenchRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

void DropStanza(const buzz::XmlElement*) {}

// The stanzas handed from the stream parser to the message task (the task
// chain of the client: the first task that consumes ends the dispatch).
class ChainSink : public buzz::XmppStanzaParser::Handler {
 public:
  explicit ChainSink(std::vector<buzz::XmppTask*> tasks) : tasks_(std::move(tasks)) {}
  void StartStream(const buzz::XmlElement&) override {}
  void Stanza(const buzz::XmlElement& stanza) override {
    for (buzz::XmppTask* task : tasks_) {
      if (task->HandleStanza(&stanza)) break;
    }
  }
  void EndStream() override {}
  void XmlError(buzz::XmlErrorKind, const std::string&) override {}

 private:
  std::vector<buzz::XmppTask*> tasks_;
};

void BM_ParserChainAndMessageTask(benchmark::State& state) {
  const std::string& bytes = StreamBytes();
  buzz::SetTaskStanzaSinkForTesting(DropStanza);
  BenchRunner runner;
  auto* client = new buzz::XmppClient(&runner);
  auto* presence = new buzz::PresencePushTask(client);
  auto* ping = new buzz::XmppPingTask(client);
  auto* msg = new buzz::XmppMsgTask(client);
  ChainSink sink({presence, ping, msg});
  const double raw_seconds = RawExpatSeconds(bytes);
  double chain_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      buzz::XmppStanzaParser parser(&sink);
      parser.Parse(bytes.data(), bytes.size());
    }
    chain_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    JAutoLock lock;
    for (TMemberGroup* g : g_cJingleData.m_vMemberGroups) delete g;
    g_cJingleData.m_vMemberGroups.clear();
  }
  state.SetItemsProcessed(state.iterations() * kStanzas);
  // The chain's rate over raw expat's (1 = as fast as raw expat).
  const double per_pass = state.iterations() > 0 ? chain_seconds / static_cast<double>(state.iterations()) : 0;
  state.counters["ratio_to_raw_expat"] = per_pass > 0 ? raw_seconds / per_pass : 0;
  buzz::SetTaskStanzaSinkForTesting(nullptr);
}
BENCHMARK(BM_ParserChainAndMessageTask)->Unit(benchmark::kMillisecond);
// The aim: at least a third of raw expat's rate.
const zurtest::bench::CounterAim kStanzaAim("BM_ParserChainAndMessageTask", "ratio_to_raw_expat", 1.0 / 3.0);

}  // namespace
