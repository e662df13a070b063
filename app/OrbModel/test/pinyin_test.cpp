// The pinyin keys of names, the search expression of typed text and its
// whole-text match, on the resources the application ships (the generated
// initials of every reading, the surname table), and the reading of the
// initials resource from files of the tests' own.
#include <gtest/gtest.h>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "orb/pinyin.h"
#include "orb/verifyutil.h"
#include "zurtest/temp_dir.h"

namespace {

using orb::PinyinMatchUtil;

// The group of a character read with initials c and z (曾: ceng, zeng).
const std::string kCengGroup = "\x07"
                               "c\x08z"
                               "\x07";

class PinyinTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PinyinMatchUtil::initPinyinTable()); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // UTF-16LE bytes of an ASCII or BMP text given as UTF-16.
  static std::string Le(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }

  zurtest::TempDir dir_{"pinyin_test"};
};

TEST_F(PinyinTest, KeysOfNames) {
  struct Row {
    const char* name;
    std::string full;      // chineseNameToPinYin
    std::string initials;  // wordChineseUTF8ToPinYin
  };
  const Row rows[] = {
      {"张三", "zhangsan", "zs"},
      {"", "", ""},
      {"Li Ming", "liming", "li ming"},             // ASCII lowered; blanks only out of the full key
      {"王 小明", "wangxiaoming", "\x07w\x08y\x07 xm"},  // 王 reads wang and yu
      {"刘😀备", "liubei", "lb"},                   // emoji out of both
      {"a1张", "a1zhang", "a1z"},
      {"张兙", "zhang兙", "z"},                     // a character the table lacks: dropped from the initials only
      {"曾国藩", "zengguofan", kCengGroup + "gf"},  // the surname's reading; both initials of 曾
      {"国曾", "guoceng", "g" + kCengGroup},        // not first: the transform's reading
      {"JOHN-O'Neil 2", "john-o'neil2", "john-o'neil 2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(PinyinMatchUtil::chineseNameToPinYin(r.name), r.full);
    EXPECT_EQ(PinyinMatchUtil::wordChineseUTF8ToPinYin(r.name), r.initials);
  }
}

TEST_F(PinyinTest, InitialsOfOneCharacter) {
  EXPECT_EQ(PinyinMatchUtil::getPinyinHead("曾"), (std::vector<std::string>{"c", "z"}));
  EXPECT_EQ(PinyinMatchUtil::getPinyinHead("张"), (std::vector<std::string>{"z"}));
  EXPECT_EQ(PinyinMatchUtil::getPinyinHead("兙"), std::nullopt);
  EXPECT_EQ(PinyinMatchUtil::getPinyinHead("张三"), std::nullopt);  // not one character
  EXPECT_EQ(PinyinMatchUtil::getPinyinHead(""), std::nullopt);

  EXPECT_EQ(PinyinMatchUtil::ChineseUTF8ToPinYin1Word("曾国藩"), "cz");
  EXPECT_EQ(PinyinMatchUtil::ChineseUTF8ToPinYin1Word("张三"), "z");
  EXPECT_EQ(PinyinMatchUtil::ChineseUTF8ToPinYin1Word("Zoe"), "Z");  // ASCII unchanged
  EXPECT_EQ(PinyinMatchUtil::ChineseUTF8ToPinYin1Word("兙"), "");
  EXPECT_EQ(PinyinMatchUtil::ChineseUTF8ToPinYin1Word(""), "");
}

TEST_F(PinyinTest, ExpressionOfTypedText) {
  const std::string z = "(z|\x07.*z.*\x07){1}";
  const std::string s = "(s|\x07.*s.*\x07){1}";
  struct Row {
    const char* typed;
    std::string expression;
  };
  const Row rows[] = {
      {"z", "^.*" + z + ".*$"},
      {"zs", "^.*" + z + s + ".*$"},
      {"", "^.*$"},
      {"z*", "^" + z + ".*$"},          // a wildcard: no "*" in front, none added
      {"*z", "^.*" + z + ".*$"},        // ends in a letter: "*" added
      {"z?", "^" + z + ".$"},
      {"?", "^.$"},
      {"a.b", "^.*(a|\x07.*a.*\x07){1}\\.(b|\x07.*b.*\x07){1}.*$"},
      {"(", "^.*\\(.*$"},
      {"\\^$+{}|()[].", "^.*\\\\\\^\\$\\+\\{\\}\\|\\(\\)\\[\\]\\..*$"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    EXPECT_EQ(PinyinMatchUtil::keyWordToRegExp(r.typed), r.expression);
  }
}

TEST_F(PinyinTest, TypedTextFindsKeys) {
  struct Row {
    const char* key;
    const char* typed;
    bool found;
  };
  const std::string ceng = PinyinMatchUtil::wordChineseUTF8ToPinYin("曾国藩");
  const std::string ceng2 = PinyinMatchUtil::wordChineseUTF8ToPinYin("曾");
  const Row rows[] = {
      {"zs", "z", true},
      {"ls", "z", false},
      {"zs", "zs", true},
      {"zhangsan", "zhang", true},   // a run of the full pinyin
      {"zhangsan", "hangs", true},
      {"zhangsan", "zs", false},     // the initials are not in the full key
      {"zs", "ZS", false},           // capitals find nothing: callers lower first
      {"zs", "s", true},
      {"zs", "z*", true},
      {"zs", "*s", true},
      {"zs", "s*", false},           // a wildcard typed: anchored at the start
      {"zs", "z?", true},
      {"zsx", "z?", false},
      {"axb", "a.b", false},         // "." is literal
      {"a.b", "a.b", true},
      {"a(b", "(", true},            // "(" is literal
      {"ab", "(", false},
      {"anything", "", true},
      {"", "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " / " + r.typed);
    EXPECT_EQ(PinyinMatchUtil::isMatchKeyStr(r.key, r.typed), r.found);
  }
  // Either reading of a polyphonic character, in the initials key.
  for (const char* typed : {"z", "c", "zgf", "cgf", "gf", "cg"}) {
    SCOPED_TRACE(typed);
    EXPECT_TRUE(PinyinMatchUtil::isMatchKeyStr(ceng, typed));
  }
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr(ceng, "zcgf"));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr(ceng, "l"));
  // The single letter z matches a key holding the group with z.
  EXPECT_TRUE(PinyinMatchUtil::isMatchKeyStrReg(ceng2, PinyinMatchUtil::keyWordToRegExp("z")));
}

TEST_F(PinyinTest, TheWholeTypedTextIsReadAndBadExpressionsMatchNothing) {
  const std::string fifty(50, 'a');
  // Every letter typed counts, however many: what follows the fiftieth
  // must match too.
  EXPECT_NE(PinyinMatchUtil::keyWordToRegExp(fifty + "bbbbbbbbbb"), PinyinMatchUtil::keyWordToRegExp(fifty));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr(fifty, fifty + "bbbbbbbbbb"));
  EXPECT_TRUE(PinyinMatchUtil::isMatchKeyStr(fifty + "bbbbbbbbbb", fifty + "bbbbbbbbbb"));
  const std::string fortyNine(49, 'a');
  EXPECT_NE(PinyinMatchUtil::keyWordToRegExp(fortyNine + "😀"), PinyinMatchUtil::keyWordToRegExp(fortyNine));
  EXPECT_TRUE(PinyinMatchUtil::isMatchKeyStr(fortyNine + "😀", fortyNine + "😀"));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr(fortyNine, fortyNine + "😀"));
  // A long paste: 400 letters, matched whole against a long key.
  std::string pasted;
  for (int i = 0; i < 400; ++i) pasted.push_back(static_cast<char>('a' + i % 26));
  EXPECT_TRUE(PinyinMatchUtil::isMatchKeyStr("x" + pasted + "y", pasted));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr("x" + pasted.substr(0, 399) + "y", pasted));

  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStrReg("(", "("));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStrReg("a", "[a"));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr("\xff", "\xff"));   // not UTF-8: no expression
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStrReg("a", std::string(5000, 'a')));  // longer than the text

  // Many wildcards over a long key answer (the match is linear).
  std::string typed;
  for (int i = 0; i < 24; ++i) typed += "*a";
  const std::string key(200000, 'a');
  EXPECT_TRUE(PinyinMatchUtil::isMatchKeyStr(key, typed));
  EXPECT_FALSE(PinyinMatchUtil::isMatchKeyStr(key, typed + "*b"));
}

TEST_F(PinyinTest, ReadsTheInitialsResource) {
  // Lines end in LF, CR or CR LF; the letter moves forward only; a letter
  // is listed once per character, in the order the lines give.
  const std::u16string text =
      u"ceng \u66FE\r"
      u"guo \u56FD \u56FD\n"
      u"a \u5F20\r\n"                // behind the current letter: still g
      u"zeng \u66FE\u5F20\n"
      u"zhang \u5F20\n"
      u" \u4E09\n"                   // no syllable: nothing entered
      u"san";                        // no characters
  const std::optional<PinyinMatchUtil::InitialsTable> table =
      PinyinMatchUtil::readPinyinResource(Write("PinYin.txt", "\xFF\xFE" + Le(text)));
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(*table, (PinyinMatchUtil::InitialsTable{{u'\u66FE', "cz"}, {u'\u56FD', "g"}, {u'\u5F20', "gz"}}));

  // A long file is read across its blocks, an odd last byte left out.
  std::u16string many;
  for (char16_t c = 0x4E00; c < 0x4E00 + 3000; ++c) many.push_back(c);
  const std::optional<PinyinMatchUtil::InitialsTable> big =
      PinyinMatchUtil::readPinyinResource(Write("Big.txt", "\xFF\xFE" + Le(u"x " + many + u"\n") + "\x01"));
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), 3000u);
  EXPECT_EQ(big->at(u'\u4E00' + 2999), "x");

  const std::optional<PinyinMatchUtil::InitialsTable> empty =
      PinyinMatchUtil::readPinyinResource(Write("Empty.txt", "\xFF\xFE"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST_F(PinyinTest, RefusesOtherEncodings) {
  const std::string body = Le(u"zhang \u5F20\n");
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"big_endian", "\xFE\xFF" + body},
      {"utf8_mark", "\xEF\xBB\xBF" "zhang 张\n"},
      {"no_mark", body},
      {"one_byte", "\xFF"},
      {"empty", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(PinyinMatchUtil::readPinyinResource(Write(r.name, r.bytes)).has_value());
  }
  EXPECT_FALSE(PinyinMatchUtil::readPinyinResource(dir_.path() + "/absent.txt").has_value());
}

TEST_F(PinyinTest, ReadsTheSurnameResource) {
  // A property-list dictionary of texts; an entry of another type is left out.
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
  EXPECT_EQ(PinyinMatchUtil::readSurnameResource(
                Write("s.plist", head + "<dict><key>曾</key><string>zeng</string><key>单</key><string>shan</string>"
                                        "<key>x</key><integer>3</integer></dict></plist>\n")),
            (std::unordered_map<std::string, std::string>{{"曾", "zeng"}, {"单", "shan"}}));
  EXPECT_TRUE(PinyinMatchUtil::readSurnameResource(Write("bad.plist", head + "<dict><key>曾</key>")).empty());
  EXPECT_TRUE(
      PinyinMatchUtil::readSurnameResource(Write("list.plist", head + "<array><string>zeng</string></array></plist>"))
          .empty());
  EXPECT_TRUE(PinyinMatchUtil::readSurnameResource(Write("s.json", R"({"曾": "zeng"})")).empty()) << "JSON is no plist";
  EXPECT_TRUE(PinyinMatchUtil::readSurnameResource(dir_.path() + "/absent.plist").empty());
  // The shipped table reads the surnames whose common reading differs.
  EXPECT_EQ(PinyinMatchUtil::chineseNameToPinYin("单田芳"), "shantianfang");
  EXPECT_EQ(PinyinMatchUtil::chineseNameToPinYin("单"), "shan");
}

// An ASCII name's full key skips the Han to Latin transform: it is the key
// the transform gives (emoji out, the transform, blanks out, lower case),
// for every ASCII character alone and before every other, and for random
// ASCII texts; and an ASCII name alone does not make the transform.
TEST_F(PinyinTest, AsciiNamesGetTheTransformsKeysWithoutIt) {
  if (!PinyinMatchUtil::transformPrepared()) {
    EXPECT_EQ(PinyinMatchUtil::chineseNameToPinYin("Li Ming!X"), "liming!x");
    EXPECT_FALSE(PinyinMatchUtil::transformPrepared()) << "an ASCII name made the transform";
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> transform(
      icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
  ASSERT_TRUE(U_SUCCESS(status) && transform != nullptr);
  auto transformed = [&](std::string text) {
    if (orb::NDVerifyUtil::stringContainsEmoji(text)) text = orb::NDVerifyUtil::filterEmoji(text);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    transform->transliterate(u);
    u.findAndReplace(icu::UnicodeString(u' '), icu::UnicodeString());
    u.toLower();
    std::string out;
    u.toUTF8String(out);
    return out;
  };
  std::vector<std::string> texts;
  for (int a = 1; a < 128; ++a) {
    texts.emplace_back(1, static_cast<char>(a));
    for (int b = 1; b < 128; ++b) texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  std::mt19937 random(20270104);
  for (int i = 0; i < 3000; ++i) {
    std::string text(1 + random() % 16, ' ');
    for (char& c : text) c = static_cast<char>(1 + random() % 127);
    texts.push_back(text);
  }
  int wrong = 0;
  for (const std::string& text : texts) {
    const std::string want = transformed(text);
    const std::string got = PinyinMatchUtil::chineseNameToPinYin(text);
    if (got != want && ++wrong <= 5) ADD_FAILURE() << "\"" << text << "\": \"" << got << "\", not \"" << want << "\"";
  }
  EXPECT_EQ(wrong, 0) << "of " << texts.size();
}

// The translators and searches make keys and match on many threads at once.
TEST_F(PinyinTest, KeysAndMatchesOnManyThreads) {
  const std::string expression = PinyinMatchUtil::keyWordToRegExp("zgf");
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (PinyinMatchUtil::chineseNameToPinYin("曾国藩") != "zengguofan") ++wrong[t];
        if (!PinyinMatchUtil::isMatchKeyStrReg(PinyinMatchUtil::wordChineseUTF8ToPinYin("曾国藩"), expression))
          ++wrong[t];
        if (PinyinMatchUtil::isMatchKeyStr("zs", i % 2 ? "ls" : "lz")) ++wrong[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
}

}  // namespace
