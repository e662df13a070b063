#pragma once
// Pinyin sort and search keys of contact names (UTF-8 in, ASCII out), and
// the search expression that finds a name by what the user types.
//
// Two process-wide tables back the keys: the initial letters of each Chinese
// character (the application resource "PinYin.txt") and the readings of
// surnames (the property list "XingShiPinYin.plist"). initPinyinTable loads them
// once; afterwards they are only read, from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orb {

class PinyinMatchUtil {
 public:
  PinyinMatchUtil() = delete;

  // One character (one UTF-16 unit) -> its distinct lower-case initial
  // letters in the order of its readings in the resource.
  using InitialsTable = std::unordered_map<char16_t, std::string>;

  // Loads both tables once; later calls answer true at once. False when the
  // "PinYin" resource cannot be read or is not UTF-16 little-endian with its
  // mark FF FE (the tables stay absent and a later call tries again).
  static bool initPinyinTable();

  // Makes the process's Han to Latin transform of chineseNameToPinYin now
  // (once; some 0.1 s of one core), so that the first key of a Chinese name
  // does not make it; a call while another thread makes it waits for that.
  // transformPrepared: it has been made.
  static void prepareTransform();
  static bool transformPrepared();

  // The initial letters of one character (a one-character UTF-8 text that
  // is one UTF-16 unit), each a one-letter text; nullopt when the table does
  // not hold it or is not loaded.
  static std::optional<std::vector<std::string>> getPinyinHead(std::string_view character);

  // The full-pinyin key of a name: emoji removed, a leading surname read by
  // the surname table, the rest transliterated from Han to toneless Latin
  // pinyin, blanks removed, lower case; other characters kept. An empty name
  // gives an empty key.
  static std::string chineseNameToPinYin(std::string_view name);

  // The initials key of a name, one UTF-16 unit at a time: a character of
  // the table gives its one initial, or for several initials the group
  // 0x07 l1 0x08 l2 ... 0x07; another non-ASCII unit is dropped; ASCII is
  // kept with A-Z lowered.
  static std::string wordChineseUTF8ToPinYin(std::string_view text);

  // The initials of the first character of the text only: a non-ASCII
  // character's letters joined ("" when the table has none), an ASCII
  // character unchanged; "" for an empty text.
  static std::string ChineseUTF8ToPinYin1Word(std::string_view text);

  // The search expression of the whole typed text (lower-cased by the
  // caller): "*" and "?" are wildcards,
  // the other special characters are taken literally, and each ASCII letter
  // matches the same plain initial or a bracketed group (0x07 ... 0x07) of a
  // many-reading character that holds it.
  static std::string keyWordToRegExp(std::string_view typed);
  // What a search does to the typed text before keyWordToRegExp (the keys
  // are lower case and matching is case-sensitive): ASCII letters lowered,
  // every other byte kept.
  static std::string lowerCaseAscii(std::string_view text);

  // The whole text matches the expression (RE2, linear in the text; false
  // for an expression that does not compile, or not within RE2's memory
  // bound). Letter case counts.
  static bool isMatchKeyStrReg(std::string_view text, const std::string& expression);

  // isMatchKeyStrReg with the expression of what the user typed.
  static bool isMatchKeyStr(std::string_view text, std::string_view typed);

  // The initials table of a "PinYin" resource file; nullopt when the file
  // cannot be opened or read, or does not start with FF FE.
  static std::optional<InitialsTable> readPinyinResource(const std::string& path);

  // The surname table of an "XingShiPinYin" resource file (a property-list
  // dictionary of texts, one character -> its reading; entries of another
  // type are left out); empty when it cannot be read.
  static std::unordered_map<std::string, std::string> readSurnameResource(const std::string& path);
};

}  // namespace orb
