#pragma once
// Test support for the conference body tables: filling a text field, building
// a record into a message and taking its "data" back (as compact text, as a
// value or as a list's length), wrapping "data" into a message and reading it
// into a fresh record, the build-read-build round trip, JSON arrays and
// labels, the rows of the exact-JSON, text-width and mistyped-member tables
// with their checks, the check that a text which is not a body leaves the
// record, and a fixture that saves the adapter's log lines.

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "body_codec.h"
#include "rtcadapter/rtcbodies.h"
#include "wire_json.h"

namespace bodytable {

template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  std::strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

inline TMsgHeader Header() {
  TMsgHeader h;
  h.m_strGuid = "call-1";
  h.m_strMsgId = "m";
  return h;
}

template <class R>
std::string Build(const R& rec) {
  std::string text;
  RtcBuildBody(rec, Header(), text);
  return text;
}

// The compact text of "data" of a built message.
inline std::string DataText(const std::string& text) {
  Json::Value root;
  if (!RtcParseJson(text.data(), text.size(), root) || !root.isObject()) return "not a message";
  std::string data = RtcWriteCompact(root["data"]);
  if (!data.empty() && data.back() == '\n') data.pop_back();
  return data;
}

template <class R>
std::string Data(const R& rec) {
  return DataText(Build(rec));
}

// "data" of the built message as a value.
template <class R>
Json::Value Sent(const R& rec) {
  const std::string text = Build(rec);
  Json::Value root;
  if (!RtcParseJson(text.data(), text.size(), root)) return Json::Value();
  return root["data"];
}

// Number of elements the built message writes under key of "data".
template <class R>
int SentCount(const R& rec, const char* key) {
  const std::string text = Build(rec);
  Json::Value root;
  if (!RtcParseJson(text.data(), text.size(), root)) return -1;
  const Json::Value& list = root["data"][key];
  return list.isArray() ? static_cast<int>(list.size()) : -1;
}

inline std::string Wrap(const std::string& data) {
  return "{\"callid\":\"call-1\",\"msgid\":\"m\",\"data\":" + data + "}";
}

// Parses "data" into a fresh record.
template <class R>
R Parse(const std::string& data) {
  R rec{};
  EXPECT_TRUE(RtcParseBody(Wrap(data), rec)) << data.substr(0, 120);
  return rec;
}

// Builds, parses the text into a fresh record and builds again: the same
// text; returns "data".
template <class R>
std::string RoundTrip(const R& rec) {
  const std::string first = Build(rec);
  R back{};
  EXPECT_TRUE(RtcParseBody(first, back)) << first;
  EXPECT_EQ(Build(back), first);
  return DataText(first);
}

// A JSON array of n elements made by element(i).
inline std::string Array(int n, const std::function<std::string(int)>& element) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += ",";
    out += element(i);
  }
  return out + "]";
}

inline std::string LabelJson(int mcu, int mt) {
  return "{\"mcu\":" + std::to_string(mcu) + ",\"mt\":" + std::to_string(mt) + "}";
}

struct JsonCase {
  const char* name;
  std::function<std::string()> data;
  const char* expected;
};

struct CutCase {
  const char* name;
  size_t size;                                          // the field's bytes
  std::function<std::string(const std::string&)> read;  // the field after reading a text
};

// A text that just fits the field is read whole; one byte more is cut.
inline void ExpectCut(const CutCase& c) {
  const std::string fits(c.size - 1, 'a');
  EXPECT_EQ(c.read(fits), fits) << c.name;
  EXPECT_EQ(c.read(fits + "b"), fits) << c.name;
}

struct MistypedCase {
  const char* key;       // the member the warning line names
  std::string mistyped;  // "data" with that member of another type
  std::string without;   // the same "data" without it
  std::function<std::string(const std::string&)> read;  // built text of the record read, or "refused"
};

template <class R>
MistypedCase Mistyped(const char* key, const std::string& mistyped, const std::string& without) {
  return {key, mistyped, without, [](const std::string& text) {
            R rec{};
            if (!RtcParseBody(text, rec)) return std::string("refused");
            return Build(rec);
          }};
}

// The mistyped member reads as absent and is named in a warning line, with
// no ERROR line. The adapter's log lines must go to SavedLog.
inline void ExpectMistypedAbsent(const MistypedCase& c) {
  SCOPED_TRACE(std::string(c.key) + " in " + c.mistyped);
  adaptertest::SavedLog::Take();
  const std::string got = c.read(Wrap(c.mistyped));
  const std::vector<std::string> lines = adaptertest::SavedLog::Take();
  EXPECT_NE(got, "refused");
  EXPECT_EQ(got, c.read(Wrap(c.without)));
  EXPECT_TRUE(adaptertest::SavedLog::Contains(lines, std::string("[RtcParseBody] WARN member \"") + c.key + "\" is not "))
      << (lines.empty() ? std::string("no line") : lines.front());
  EXPECT_FALSE(adaptertest::SavedLog::Contains(lines, "[ERROR]"));
}

// Run on texts that are not a readable body: each leaves a record (already
// filled) as it was.
using RefusedCase = std::function<void(const std::vector<std::string>& texts)>;

template <class R>
RefusedCase Refused(const char* name, const std::function<void(R&)>& fill) {
  return [name, fill](const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
      R rec{};
      fill(rec);
      const std::string before = Build(rec);
      EXPECT_FALSE(RtcParseBody(t, rec)) << name << ": " << t;
      EXPECT_EQ(Build(rec), before) << name << ": " << t;
    }
  };
}

// The adapter's log lines, saved while a test runs (no adapter is started).
class BodyLog : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_tRtcAdapter.tCfg.LogCallBack;
    g_tRtcAdapter.tCfg.LogCallBack = &adaptertest::SavedLog::Callback;
    adaptertest::SavedLog::Take();
  }
  void TearDown() override { g_tRtcAdapter.tCfg.LogCallBack = saved_; }

 private:
  PFRtcAdapterLogCallBack saved_ = nullptr;
};

}  // namespace bodytable
