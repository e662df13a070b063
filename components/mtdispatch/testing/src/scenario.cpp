// Scenario tables (see scenario.h).

#include "mtbustest/scenario.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "mtmsg/mtmsg.h"
#include "mtpbstruct/mtpbstruct.h"

namespace mtbustest {

namespace {

using google::protobuf::Message;

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string DescribeBody(const Body& b) { return b.type + " {" + b.text + "}"; }

std::string DescribeMsg(const CMtMsg& msg) {
  std::string out = msg.GetMsgId();
  if (!msg.GetSessionId().empty()) out += " session " + Quoted(msg.GetSessionId());
  if (!msg.GetUserData().empty()) out += " user data " + Quoted(msg.GetUserData());
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) {
    const Message* b = msg.GetBody(i);
    // A secret body (a password) prints masked, like every other printer.
    out += " " + (b == nullptr ? std::string("<undecodable body>") : DescribeWhole(msg, *b));
  }
  return out;
}

std::string JoinPending(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "(nothing)" : out;
}

class CollectErrors : public google::protobuf::io::ErrorCollector {
 public:
  void AddError(int line, google::protobuf::io::ColumnNumber column, const std::string& message) override {
    if (!text.empty()) text += "; ";
    text += std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
  }
  std::string text;
};


// Names the fields where two records differ ("list[1].port"), never their
// values: values are printed only through DescribeRecord.
class FieldPaths : public google::protobuf::util::MessageDifferencer::Reporter {
 public:
  using Path = std::vector<google::protobuf::util::MessageDifferencer::SpecificField>;
  void ReportAdded(const Message&, const Message&, const Path&) override {}  // not named by the row
  void ReportDeleted(const Message&, const Message&, const Path& path) override { Note(path, " (missing)"); }
  void ReportModified(const Message&, const Message&, const Path& path) override { Note(path, ""); }
  std::string text;

 private:
  void Note(const Path& path, const char* suffix) {
    std::string p;
    for (const auto& f : path) {
      if (!p.empty()) p += ".";
      p += f.field ? f.field->name() : std::string("<unknown field>");
      if (f.field && f.field->is_repeated() && f.index >= 0) p += "[" + std::to_string(f.index) + "]";
    }
    text += (text.empty() ? "" : ", ") + p + suffix;
  }
};

// Empty when `have` holds every field that `want` sets, with the same values;
// otherwise which fields differ.
std::string PartialDiff(const Message& want, const Message& have) {
  if (want.GetDescriptor() != have.GetDescriptor()) {
    return "type " + have.GetTypeName() + ", expected " + want.GetTypeName();
  }
  FieldPaths paths;
  google::protobuf::util::MessageDifferencer differ;
  differ.set_scope(google::protobuf::util::MessageDifferencer::PARTIAL);
  differ.ReportDifferencesTo(&paths);
  if (differ.Compare(want, have)) return {};
  return "differs in " + (paths.text.empty() ? std::string("its fields") : paths.text);
}

// Runs a step of the harness: failures it reports inside carry the row too.
template <class F>
auto Traced(const Row& row, const std::string& where, F&& step) {
  const ::testing::ScopedTrace trace(row.file, row.line, where);
  return step();
}

Row Make(RowKind kind, std::string_view peer, std::string_view name, std::vector<Body> bodies,
         const Where& loc) {
  Row r;
  r.kind = kind;
  r.peer = std::string(peer);
  r.name = std::string(name);
  r.bodies = std::move(bodies);
  r.file = loc.file;
  r.line = loc.line;
  return r;
}

}  // namespace

std::unique_ptr<google::protobuf::Message> ParseBody(const Body& body, std::string* error) {
  const google::protobuf::Descriptor* type =
      MtSchemaPool()->FindMessageTypeByName(body.type);
  if (!type) {
    *error = "no record type " + Quoted(body.type) + " in the schema";
    return nullptr;
  }
  const google::protobuf::Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
  if (!prototype) {
    *error = "no generated class for " + Quoted(body.type);
    return nullptr;
  }
  std::unique_ptr<google::protobuf::Message> record(prototype->New());
  google::protobuf::TextFormat::Parser parser;
  CollectErrors errors;
  parser.RecordErrorsTo(&errors);
  parser.AllowPartialMessage(true);
  if (!parser.ParseFromString(body.text, record.get())) {
    *error = "cannot parse " + Quoted(body.text) + " as " + body.type + ": " + errors.text;
    return nullptr;
  }
  return record;
}

Row Row::Session(std::string_view id) && {
  hasSession = true;
  session = std::string(id);
  return std::move(*this);
}

Row Row::UserData(std::string_view data) && {
  hasUserData = true;
  userData = std::string(data);
  return std::move(*this);
}

namespace rows {

Row Send(std::string_view from, std::string_view name, std::vector<Body> bodies, Where loc) {
  return Make(RowKind::kSend, from, name, std::move(bodies), loc);
}

Row Expect(std::string_view to, std::string_view name, std::vector<Body> bodies, Where loc) {
  return Make(RowKind::kExpect, to, name, std::move(bodies), loc);
}

Row Stored(std::string_view source, std::string_view key, Body record, Where loc) {
  return Make(RowKind::kStored, source, key, {std::move(record)}, loc);
}

Row Advance(std::chrono::milliseconds by, Where loc) {
  Row r = Make(RowKind::kAdvance, {}, {}, {}, loc);
  r.time = by;
  return r;
}

Row Step(std::string_view what, std::function<void()> step, Where loc) {
  Row r = Make(RowKind::kStep, {}, what, {}, loc);
  r.run = std::move(step);
  return r;
}

}  // namespace rows

std::string DescribeRow(const Row& row) {
  std::string out;
  switch (row.kind) {
    case RowKind::kSend:
      out = "send " + row.peer + " -> " + row.name;
      break;
    case RowKind::kExpect:
      out = "expect " + row.peer + " <- " + row.name;
      break;
    case RowKind::kStored:
      out = "stored " + row.peer + " " + Quoted(row.name);
      break;
    case RowKind::kAdvance:
      return "advance " + std::to_string(row.time.count()) + " ms";
    case RowKind::kStep:
      return "step " + Quoted(row.name);
  }
  for (const Body& b : row.bodies) out += " " + DescribeBody(b);
  if (row.hasSession) out += " session " + Quoted(row.session);
  if (row.hasUserData) out += " user data " + Quoted(row.userData);
  return out;
}

void Scenario::Add(const FakePeer& peer) { peers_[peer.Name()] = peer; }

void Scenario::AddStore(const std::string& source, StoreReader read) { stores_[source] = std::move(read); }

FakePeer& Scenario::PeerOf(const std::string& name) {
  auto it = peers_.find(name);
  if (it == peers_.end()) it = peers_.emplace(name, bus_.Fake(name)).first;
  return it->second;
}

bool Scenario::Run(std::span<const Row> table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (!RunRow(i, table[i])) return false;
  }
  return true;
}

bool Scenario::RunRow(size_t index, const Row& row) {
  const std::string where = "rows[" + std::to_string(index) + "] " + DescribeRow(row);
  const auto traced = [&](auto&& step) { return Traced(row, where, step); };
  switch (row.kind) {
    case RowKind::kSend:
      return SendRow(where, row);
    case RowKind::kExpect:
      return ExpectRow(where, row);
    case RowKind::kStored:
      return StoredRow(where, row);
    case RowKind::kAdvance:
      return traced([&] {
        bus_.AdvanceBy(row.time);
        return !::testing::Test::HasFatalFailure();
      });
    case RowKind::kStep:
      return traced([&] {
        if (row.run) row.run();
        return !::testing::Test::HasFatalFailure() && bus_.RunUntilIdle();
      });
  }
  return false;
}

bool Scenario::SendRow(const std::string& where, const Row& row) {
  CMtMsg msg;
  msg.SetMsgId(row.name);
  if (row.hasSession) msg.SetSessionId(row.session);
  if (row.hasUserData) msg.SetUserData(row.userData);
  for (const Body& b : row.bodies) {
    std::string error;
    std::unique_ptr<Message> record = ParseBody(b, &error);
    if (!record) {
      ADD_FAILURE_AT(row.file, row.line) << where << "\n  " << error;
      return false;
    }
    msg.AddBody(*record);
  }
  return Traced(row, where, [&] {
    PeerOf(row.peer).Send(msg);
    return bus_.RunUntilIdle();
  });
}

bool Scenario::ExpectRow(const std::string& where, const Row& row) {
  // The expected bodies first: a bad row fails before anything is taken.
  std::vector<std::unique_ptr<Message>> want;
  for (const Body& b : row.bodies) {
    std::string error;
    want.push_back(ParseBody(b, &error));
    if (!want.back()) {
      ADD_FAILURE_AT(row.file, row.line) << where << "\n  " << error;
      return false;
    }
  }
  FakePeer& peer = PeerOf(row.peer);
  const std::vector<std::string> pending = peer.PendingNames();
  if (!pending.empty() && pending.front() != row.name) {
    // Something else came first: show it whole, and what follows by name.
    const Expectation other = peer.Expect(pending.front());
    ADD_FAILURE_AT(row.file, row.line) << where << "\n  arrived first: "
                                       << (other.Found() ? DescribeMsg(other.Msg()) : pending.front())
                                       << "\n  pending: " << JoinPending(pending);
    return false;
  }
  const Expectation got = Traced(row, where, [&] { return peer.Expect(row.name); });
  if (!got.Found()) return false;  // the harness said that nothing came
  const CMtMsg& msg = got.Msg();
  std::string problems;
  for (size_t i = 0; i < want.size(); ++i) {
    const Message* have = msg.GetBody(static_cast<uint32_t>(i));
    if (!have) {
      problems += "\n  body " + std::to_string(i) + " is missing";
      continue;
    }
    const std::string diff = PartialDiff(*want[i], *have);
    if (!diff.empty()) problems += "\n  body " + std::to_string(i) + ": " + diff;
  }
  if (row.hasSession && msg.GetSessionId() != row.session) {
    problems += "\n  session " + Quoted(msg.GetSessionId()) + ", expected " + Quoted(row.session);
  }
  if (row.hasUserData && msg.GetUserData() != row.userData) {
    problems += "\n  user data " + Quoted(msg.GetUserData()) + ", expected " + Quoted(row.userData);
  }
  if (problems.empty()) return true;
  ADD_FAILURE_AT(row.file, row.line) << where << problems << "\n  arrived: " << DescribeMsg(msg);
  return false;
}

bool Scenario::StoredRow(const std::string& where, const Row& row) {
  std::string error;
  const std::unique_ptr<Message> want = row.bodies.empty() ? nullptr : ParseBody(row.bodies.front(), &error);
  if (!want) {
    ADD_FAILURE_AT(row.file, row.line) << where << "\n  " << (error.empty() ? "no record given" : error);
    return false;
  }
  const auto source = stores_.find(row.peer);
  if (source == stores_.end()) {
    ADD_FAILURE_AT(row.file, row.line) << where << "\n  no store named " << Quoted(row.peer) << " was added";
    return false;
  }
  std::string bytes;
  if (!source->second(row.name, &bytes)) {
    ADD_FAILURE_AT(row.file, row.line) << where << "\n  " << row.peer << " holds nothing under " << Quoted(row.name);
    return false;
  }
  std::unique_ptr<Message> have(want->New());
  if (!have->ParseFromString(bytes)) {
    ADD_FAILURE_AT(row.file, row.line) << where << "\n  the " << bytes.size() << " stored bytes are no "
                                       << want->GetTypeName();
    return false;
  }
  const std::string diff = PartialDiff(*want, *have);
  if (diff.empty()) return true;
  ADD_FAILURE_AT(row.file, row.line) << where << "\n  " << diff << "\n  stored: " << DescribeWhole(*have);
  return false;
}

}  // namespace mtbustest
