// The mention rendering of the chat-record window over any text a peer may
// have sent (no store open: no JID resolves), and the "@" search's pinyin
// expression over any typed text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chatmention.h"
#include "chatmention_search.h"
#include "orb/pinyin.h"
#include "zurtest/task_stack.h"

// The model renders mentions on its queue (a pool thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {

size_t countOf(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t queries = 0;
  bool hasAt = false;
  const std::string shown =
      orb::chatmention::renderMentions(text, &hasAt, [&queries](std::shared_ptr<orb::ContactData>) { ++queries; });
  // Nothing resolves without a store: only the everyone mentions change.
  const size_t everyone = countOf(text, orb::chatmention::kEveryoneMarker);
  if (text != orb::chatmention::kEveryoneMarker) {
    std::string expected = text;
    for (size_t at = expected.find(orb::chatmention::kEveryoneMarker); at != std::string::npos;
         at = expected.find(orb::chatmention::kEveryoneMarker, at)) {
      expected.replace(at, orb::chatmention::kEveryoneMarker.size(), orb::chatmention::kEveryoneText);
      at += orb::chatmention::kEveryoneText.size();
    }
    if (shown != expected) __builtin_trap();
    if (hasAt != (everyone > 0 || countOf(expected, orb::chatmention::kMemberOpening) > 0)) __builtin_trap();
  }
  if (queries > orb::chatmention::kMaxQueries) __builtin_trap();

  // Without the everyone mentions inside a text, nothing changes at all.
  orb::chatmention::MentionRule plain;
  plain.everyoneInText = false;
  plain.organizationUsers = false;
  bool plainAt = false;
  const std::string same = orb::chatmention::renderMentions(text, &plainAt, nullptr, plain);
  if (text != orb::chatmention::kEveryoneMarker) {
    if (same != text) __builtin_trap();
    if (plainAt != (everyone > 0 || countOf(text, orb::chatmention::kMemberOpening) > 0)) __builtin_trap();
  }

  // The typed text's expression compiles or matches nothing, and never runs on.
  const std::string expression = orb::PinyinMatchUtil::keyWordToRegExp(orb::PinyinMatchUtil::lowerCaseAscii(text.substr(0, 64)));
  (void)orb::PinyinMatchUtil::isMatchKeyStrReg(text.substr(0, 256), expression);
  (void)orb::chatsearch::holdsCjkUnit(text);
  return 0;
}
