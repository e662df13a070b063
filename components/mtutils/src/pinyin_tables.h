#pragma once
// The tables behind GbkToPinyin: the syllables, and the syllable of each GBK
// double-byte code. tools/gen/gen_pinyin.py reads the two syllable lists
// below (string literals between the braces) to number the readings it
// writes into kPinyinCharTable, so both sides count from the same list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace mtutils_pinyin {

// The toneless Hanyu Pinyin syllables in alphabetical order, lower case.
// This is the customary list of the GB2312 pinyin order without "lv", "nv"
// (in the extras below) and "yo": lüe and nüe are spelt "lue" and "nue".
inline constexpr const char* kStandardSyllables[] = {
    "a",      "ai",     "an",    "ang",   "ao",     "ba",    "bai",    "ban",   "bang",  "bao",    "bei",
    "ben",    "beng",   "bi",    "bian",  "biao",   "bie",   "bin",    "bing",  "bo",    "bu",     "ca",
    "cai",    "can",    "cang",  "cao",   "ce",     "ceng",  "cha",    "chai",  "chan",  "chang",  "chao",
    "che",    "chen",   "cheng", "chi",   "chong",  "chou",  "chu",    "chuai", "chuan", "chuang", "chui",
    "chun",   "chuo",   "ci",    "cong",  "cou",    "cu",    "cuan",   "cui",   "cun",   "cuo",    "da",
    "dai",    "dan",    "dang",  "dao",   "de",     "deng",  "di",     "dian",  "diao",  "die",    "ding",
    "diu",    "dong",   "dou",   "du",    "duan",   "dui",   "dun",    "duo",   "e",     "en",     "er",
    "fa",     "fan",    "fang",  "fei",   "fen",    "feng",  "fo",     "fou",   "fu",    "ga",     "gai",
    "gan",    "gang",   "gao",   "ge",    "gei",    "gen",   "geng",   "gong",  "gou",   "gu",     "gua",
    "guai",   "guan",   "guang", "gui",   "gun",    "guo",   "ha",     "hai",   "han",   "hang",   "hao",
    "he",     "hei",    "hen",   "heng",  "hong",   "hou",   "hu",     "hua",   "huai",  "huan",   "huang",
    "hui",    "hun",    "huo",   "ji",    "jia",    "jian",  "jiang",  "jiao",  "jie",   "jin",    "jing",
    "jiong",  "jiu",    "ju",    "juan",  "jue",    "jun",   "ka",     "kai",   "kan",   "kang",   "kao",
    "ke",     "ken",    "keng",  "kong",  "kou",    "ku",    "kua",    "kuai",  "kuan",  "kuang",  "kui",
    "kun",    "kuo",    "la",    "lai",   "lan",    "lang",  "lao",    "le",    "lei",   "leng",   "li",
    "lia",    "lian",   "liang", "liao",  "lie",    "lin",   "ling",   "liu",   "long",  "lou",    "lu",
    "luan",   "lue",    "lun",   "luo",   "ma",     "mai",   "man",    "mang",  "mao",   "me",     "mei",
    "men",    "meng",   "mi",    "mian",  "miao",   "mie",   "min",    "ming",  "miu",   "mo",     "mou",
    "mu",     "na",     "nai",   "nan",   "nang",   "nao",   "ne",     "nei",   "nen",   "neng",   "ni",
    "nian",   "niang",  "niao",  "nie",   "nin",    "ning",  "niu",    "nong",  "nu",    "nuan",   "nue",
    "nuo",    "o",      "ou",    "pa",    "pai",    "pan",   "pang",   "pao",   "pei",   "pen",    "peng",
    "pi",     "pian",   "piao",  "pie",   "pin",    "ping",  "po",     "pu",    "qi",    "qia",    "qian",
    "qiang",  "qiao",   "qie",   "qin",   "qing",   "qiong", "qiu",    "qu",    "quan",  "que",    "qun",
    "ran",    "rang",   "rao",   "re",    "ren",    "reng",  "ri",     "rong",  "rou",   "ru",     "ruan",
    "rui",    "run",    "ruo",   "sa",    "sai",    "san",   "sang",   "sao",   "se",    "sen",    "seng",
    "sha",    "shai",   "shan",  "shang", "shao",   "she",   "shen",   "sheng", "shi",   "shou",   "shu",
    "shua",   "shuai",  "shuan", "shuang", "shui",  "shun",  "shuo",   "si",    "song",  "sou",    "su",
    "suan",   "sui",    "sun",   "suo",   "ta",     "tai",   "tan",    "tang",  "tao",   "te",     "teng",
    "ti",     "tian",   "tiao",  "tie",   "ting",   "tong",  "tou",    "tu",    "tuan",  "tui",    "tun",
    "tuo",    "wa",     "wai",   "wan",   "wang",   "wei",   "wen",    "weng",  "wo",    "wu",     "xi",
    "xia",    "xian",   "xiang", "xiao",  "xie",    "xin",   "xing",   "xiong", "xiu",   "xu",     "xuan",
    "xue",    "xun",    "ya",    "yan",   "yang",   "yao",   "ye",     "yi",    "yin",   "ying",   "yong",
    "you",    "yu",     "yuan",  "yue",   "yun",    "za",    "zai",    "zan",   "zang",  "zao",    "ze",
    "zei",    "zen",    "zeng",  "zha",   "zhai",   "zhan",  "zhang",  "zhao",  "zhe",   "zhen",   "zheng",
    "zhi",    "zhong",  "zhou",  "zhu",   "zhua",   "zhuai", "zhuan",  "zhuang", "zhui", "zhun",   "zhuo",
    "zi",     "zong",   "zou",   "zu",    "zuan",   "zui",   "zun",    "zuo",
};

// After the standard syllables: one empty entry, then the extras (ü as v).
inline constexpr const char* kExtraSyllables[] = {
    "", "ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv",
};

inline constexpr size_t kStandardSyllableCount = std::size(kStandardSyllables);
inline constexpr size_t kSyllableCount = kStandardSyllableCount + std::size(kExtraSyllables);
static_assert(kStandardSyllableCount == 393);
static_assert(kSyllableCount == 405);

constexpr bool StandardSyllablesAscend() {
  for (size_t i = 1; i < kStandardSyllableCount; ++i) {
    if (!(std::string_view(kStandardSyllables[i - 1]) < std::string_view(kStandardSyllables[i]))) return false;
  }
  return true;
}
static_assert(StandardSyllablesAscend(), "the standard syllables are alphabetical and unique");

// Syllable n (1-based) of the whole table: the standard syllables, the empty
// entry, the extras.
constexpr std::string_view Syllable(size_t n) {
  if (n == 0 || n > kSyllableCount) return {};
  return n <= kStandardSyllableCount ? kStandardSyllables[n - 1] : kExtraSyllables[n - 1 - kStandardSyllableCount];
}

// The character table: rows are the lead bytes 0x81-0xFE, columns the trail
// bytes 0x40-0xFE; each value is the 1-based syllable of the code's Mandarin
// reading, or 0 for a code without one. Generated at build time.
inline constexpr int kLeadFirst = 0x81;
inline constexpr int kLeadLast = 0xFE;
inline constexpr int kTrailFirst = 0x40;
inline constexpr int kTrailLast = 0xFE;
inline constexpr int kRows = kLeadLast - kLeadFirst + 1;      // 126
inline constexpr int kColumns = kTrailLast - kTrailFirst + 1;  // 191
static_assert(kRows == 126 && kColumns == 191);

}  // namespace mtutils_pinyin

extern const uint16_t kPinyinCharTable[mtutils_pinyin::kRows * mtutils_pinyin::kColumns];
