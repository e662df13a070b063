// 100k chat stanzas: through the stream parser, the client's stanza chain
// and the message task, against expat with plain handlers doing the same
// work on the same bytes: each stanza built as a small element tree (names
// with their namespaces, attributes, text), the chat's fields read from it
// (the sender's JID split, the xbody fields, font and time), the receipt
// request answered (the answer written and dropped) and a chat notice made.
// Aim: the chain's rate at least 0.5 of the floor's (its element classes,
// qualified names, task dispatch and fixed records may cost as much again
// as the plain tree and reads, no more). Raw expat without handlers
// (BM_RawExpat) is a figure beside them, and the chain's rate over it the
// counter "ratio_to_raw_expat".
//
// The chain measured: bytes -> buzz::XmppStanzaParser (expat with the
// stream's bounds, one XmlElement per stanza) -> the tasks in the client's
// order of dispatch (presence push, ping, message; the first that takes the
// stanza ends it) -> XmppMsgTask: the chat body read (xbody fields, font,
// time), the receipt request answered (the answer goes to a sink that drops
// it), the chat notification built. Not in it: the socket, TLS, the worker's
// thread hop and the caller's callback.
//
//   taskset -c 11-14 build/bin/xmpp_xmpp_stanza_bench

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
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

// ---- the floor: expat with plain handlers --------------------------------

// One element of a stanza: its expanded name ("namespace local"), its
// attributes, its text and its children.
struct PlainElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::string text;
  std::vector<std::unique_ptr<PlainElement>> children;

  const std::string* Attr(const char* key) const {
    for (const auto& [k, v] : attrs) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  const PlainElement* Child(const char* expanded) const {
    for (const auto& c : children) {
      if (c->name == expanded) return c.get();
    }
    return nullptr;
  }
  std::string ChildText(const char* expanded) const {
    const PlainElement* c = Child(expanded);
    return c != nullptr ? c->text : std::string();
  }
};

// What the floor makes of a chat stanza, as the message task does.
struct PlainChat {
  std::string from_node, from_domain, from_resource, id, header, content, time, face;
  int height = 0, weight = 0, color = 0, chat_type = 0, pic_count = 0;
};

class PlainStanzas {
 public:
  PlainStanzas() {
    parser_ = XML_ParserCreateNS(nullptr, ' ');
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &PlainStanzas::Start, &PlainStanzas::End);
    XML_SetCharacterDataHandler(parser_, &PlainStanzas::Text);
  }
  ~PlainStanzas() { XML_ParserFree(parser_); }
  void Parse(const std::string& bytes) { XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), 0); }
  size_t chats() const { return chats_; }

 private:
  static void Start(void* self, const XML_Char* name, const XML_Char** attrs) {
    auto* me = static_cast<PlainStanzas*>(self);
    if (++me->depth_ < 2) return;  // the stream's own element
    auto element = std::make_unique<PlainElement>();
    element->name = name;
    for (int i = 0; attrs[i] != nullptr; i += 2) element->attrs.emplace_back(attrs[i], attrs[i + 1]);
    PlainElement* at = element.get();
    if (me->open_.empty()) {
      me->stanza_ = std::move(element);
    } else {
      me->open_.back()->children.push_back(std::move(element));
    }
    me->open_.push_back(at);
  }
  static void End(void* self, const XML_Char*) {
    auto* me = static_cast<PlainStanzas*>(self);
    if (me->depth_-- < 2) return;
    me->open_.pop_back();
    if (me->open_.empty()) {
      me->Handle(*me->stanza_);
      me->stanza_.reset();
    }
  }
  static void Text(void* self, const XML_Char* text, int length) {
    auto* me = static_cast<PlainStanzas*>(self);
    if (!me->open_.empty()) me->open_.back()->text.append(text, static_cast<size_t>(length));
  }

  void Handle(const PlainElement& stanza) {
    if (stanza.name != "jabber:client message") return;
    const std::string* type = stanza.Attr("type");
    const PlainElement* body = stanza.Child("plexa:xchat xbody");
    if (type == nullptr || *type != "chat" || body == nullptr) return;
    PlainChat chat;
    const std::string* from = stanza.Attr("from");
    const std::string* id = stanza.Attr("id");
    if (from != nullptr) {
      const size_t at = from->find('@');
      const size_t slash = from->find('/', at == std::string::npos ? 0 : at);
      chat.from_node = at == std::string::npos ? std::string() : from->substr(0, at);
      const size_t domain = at == std::string::npos ? 0 : at + 1;
      chat.from_domain = from->substr(domain, slash == std::string::npos ? std::string::npos : slash - domain);
      chat.from_resource = slash == std::string::npos ? std::string() : from->substr(slash + 1);
    }
    if (id != nullptr) chat.id = *id;
    if (const PlainElement* font = body->Child("plexa:xchat font_1")) {
      chat.height = std::atoi(font->ChildText("plexa:xchat height").c_str());
      chat.weight = std::atoi(font->ChildText("plexa:xchat weight").c_str());
      chat.face = font->ChildText("plexa:xchat face_name");
    }
    chat.time = body->ChildText("plexa:xchat time_1");
    chat.color = std::atoi(body->ChildText("plexa:xchat color").c_str());
    chat.header = body->ChildText("plexa:xchat header");
    chat.content = body->ChildText("plexa:xchat content");
    chat.chat_type = std::atoi(body->ChildText("plexa:xchat chat_type").c_str());
    chat.pic_count = std::atoi(body->ChildText("plexa:xchat pic_count").c_str());
    if (stanza.Child("urn:xmpp:receipts request") != nullptr && from != nullptr) {
      std::string answer = "<message to='" + *from + "' id='" + chat.id + "'><received xmlns='urn:xmpp:receipts' id='" +
                           chat.id + "'/></message>";
      benchmark::DoNotOptimize(answer.data());
    }
    auto notice = std::make_unique<PlainChat>(std::move(chat));
    benchmark::DoNotOptimize(notice.get());
    ++chats_;
  }

  XML_Parser parser_;
  int depth_ = 0;
  std::unique_ptr<PlainElement> stanza_;
  std::vector<PlainElement*> open_;
  size_t chats_ = 0;
};

void BM_ExpatPlainChatFloor(benchmark::State& state) {
  const std::string& bytes = StreamBytes();
  for (auto _ : state) {
    PlainStanzas stanzas;
    stanzas.Parse(bytes);
    if (stanzas.chats() != static_cast<size_t>(kStanzas)) {
      state.SkipWithError("the floor lost a chat");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kStanzas);
}
BENCHMARK(BM_ExpatPlainChatFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- the chain --------------------------------------------------------------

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
BENCHMARK(BM_ParserChainAndMessageTask)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The aim: at least half the plain handlers' rate.
const zurtest::bench::RateAim kStanzaAim("BM_ParserChainAndMessageTask", "BM_ExpatPlainChatFloor", 0.5);

}  // namespace
