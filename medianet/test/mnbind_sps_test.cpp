// The binding's H.264/H.265 byte-stream readers: Exp-Golomb codes, the
// start-code and NAL-unit finders, emulation-prevention removal, and the SPS
// parsers against hand-written parameter sets and against the SPS of real
// streams made by x264 and x265, whose picture size, profile and level must
// equal what ffprobe reports. Truncated parameter sets are refused, and no
// read passes the end of what the parser was given (the bytes end at an
// unreadable page).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "binding/zrtmedianet_h26x.h"
#include "srccommon_bit_writer.h"
#include "zurtest/guarded_page.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace mnbind_sps_test {

using Bytes = std::vector<u8>;
using srccommontest::BitWriter;

// The signed Exp-Golomb mapping: a positive v becomes code number 2v - 1, while zero and negatives
// become -2v. So 1, -1, 2, -2 are written as codes 1, 2, 3, 4, and 0 stays code 0.
void PutSe(BitWriter& w, s32 v) { w.Ue(v > 0 ? static_cast<u32>(2 * v - 1) : static_cast<u32>(-2 * v)); }

// Ends the RBSP with its stop bit.
Bytes Finish(BitWriter& w) {
  w.PutBit(1);
  return w.bytes();
}

TEST(MnbindSpsBits, ExpGolombCodesAndLengths) {
  // 1 | 010 | 011 | 00100 | 00101 (se 3 -> code 5: 00110)
  BitWriter w;
  // A code is k zeros, a 1 and k suffix bits, and its value is 2^k - 1 plus the suffix: 00100 has
  // k = 2 and suffix 0, giving 3. The widths 1, 3, 3 and 5 put the codes at bits 0, 1, 4 and 7,
  // the positions in the table below.
  w.Put(0b1, 1).Put(0b010, 3).Put(0b011, 3).Put(0b00100, 5);
  const Bytes b = w.bytes();
  const struct {
    u32 pos;
    u32 value;
    s32 used;
  } ue[] = {{0, 0, 1}, {1, 1, 3}, {4, 2, 3}, {7, 3, 5}};
  for (const auto& c : ue) {
    // Starts at a value no row expects, so a reader that leaves the length unwritten is caught.
    s32 used = -1;
    EXPECT_EQ(h26x_read_ue(b.data(), static_cast<u32>(b.size()), c.pos, &used), c.value) << c.pos;
    EXPECT_EQ(used, c.used) << c.pos;
  }
  // se of code numbers 1, 2, 3, 4: 1, -1, 2, -2.
  BitWriter s;
  s.Ue(1).Ue(2).Ue(3).Ue(4);
  const Bytes sb = s.bytes();
  u32 pos = 0;
  for (s32 expect : {1, -1, 2, -2}) {
    s32 used = 0;
    EXPECT_EQ(h26x_read_se(sb.data(), static_cast<u32>(sb.size()), pos, &used), expect);
    // Each read begins where the last one says it ended (bits 0, 3, 6, 11), so a wrong length also
    // spoils the values after it.
    pos += static_cast<u32>(used);
  }
}

TEST(MnbindSpsBits, ReadsStopAtTheEnd) {
  zurtest::GuardedPage page;
  ASSERT_TRUE(page.Ready());
  const Bytes five = {0x12, 0x34, 0x56, 0x78, 0x9A};
  const u8* p = srccommontest::PlaceAtPageEnd(page, five);
  EXPECT_EQ(h26x_read_bits(p, 5, 0, 0), 0u);
  // 33 bits do not fit the 32-bit result, so the count is refused although the buffer holds 40
  // bits.
  EXPECT_EQ(h26x_read_bits(p, 5, 0, 33), 0u);
  // Bits 4 to 35 skip the first nibble and end in the high nibble of the last byte, so the read
  // touches all five bytes and must not reach for a sixth.
  EXPECT_EQ(h26x_read_bits(p, 5, 4, 32), 0x23456789u);  // across five bytes
  // Only four bits are left at bit 36, the nibble 0xA. They keep their place at the top of the
  // eight-bit result, giving 0xA0 and not 0x0A.
  EXPECT_EQ(h26x_read_bits(p, 5, 36, 8), 0xA0u);         // the missing bits read as 0
  EXPECT_EQ(h26x_read_bits(p, 5, 40, 8), 0u);
  // A code whose 1 or whose suffix lies past the end is no code.
  const Bytes zeros = {0x00, 0x01};  // 15 zeros, then a 1 with no suffix
  const u8* z = srccommontest::PlaceAtPageEnd(page, zeros);
  s32 used = 7;
  EXPECT_EQ(h26x_read_ue(z, 2, 0, &used), 0u);
  // A length of 0 marks the failure. The value alone cannot, because the valid one-bit code "1"
  // also decodes to 0, with length 1.
  EXPECT_EQ(used, 0);
  const Bytes none = {0x00, 0x00, 0x00, 0x00, 0x00};  // 40 zeros: more than 31
  used = 7;
  EXPECT_EQ(h26x_read_ue(srccommontest::PlaceAtPageEnd(page, none), 5, 0, &used), 0u);
  EXPECT_EQ(used, 0);
}

TEST(MnbindSpsBits, StartCodesAndNalUnits) {
  const struct {
    const char* name;
    Bytes in;
    // 1 when the unit runs to the end of the buffer, 0 when another start code follows it, -1 when
    // there is no unit to return.
    s32 result;
    // The offset of the unit's first byte, just behind the start code.
    u32 start;
    // Stops before the next start code, including the extra zero of its four-byte form: 67 05 00
    // 00 00 01 gives size 2. A trailing zero with no start code behind it still counts, so 41 07
    // 00 gives size 3.
    u32 size;
  } cases[] = {
      {"four-byte start code", {0, 0, 0, 1, 0x67, 1, 2}, 1, 4, 3},
      {"next unit behind 00 00 00 01", {0, 0, 1, 0x67, 5, 0, 0, 0, 1, 0x68}, 0, 3, 2},
      {"next unit behind 00 00 01", {0, 0, 1, 0x67, 5, 6, 0, 0, 1, 0x68}, 0, 3, 3},
      {"back to back", {0, 0, 1, 0, 0, 1, 0x65}, 0, 3, 0},
      {"no start code", {0, 0, 2, 0x67, 1}, -1, 0, 0},
      {"start code ends the buffer", {9, 0, 0, 1}, -1, 0, 0},
      {"trailing zero byte", {0, 0, 1, 0x41, 7, 0}, 1, 3, 3},
  };
  for (const auto& c : cases) {
    zurtest::GuardedPage page;
    ASSERT_TRUE(page.Ready());
    const u8* p = srccommontest::PlaceAtPageEnd(page, c.in);
    u32 start = 0, size = 0;
    EXPECT_EQ(h26x_find_nal(p, static_cast<u32>(c.in.size()), &start, &size), c.result) << c.name;
    // The zeros in the rows that expect -1 are only fillers; the outputs mean nothing without a
    // unit.
    if (c.result >= 0) {
      EXPECT_EQ(start, c.start) << c.name;
      EXPECT_EQ(size, c.size) << c.name;
    }
  }
}

TEST(MnbindSpsBits, EmulationPreventionRemoval) {
  const struct {
    // A 3 behind two or more zeros is dropped, even as the last byte. The zero count starts afresh
    // after the dropped byte, which is why 0 0 3 0 0 3 loses both of its 3s.
    Bytes in;
    Bytes out;
  } cases[] = {
      {{0, 0, 3, 1}, {0, 0, 1}},
      {{7, 0, 0, 3}, {7, 0, 0}},
      {{0, 0, 3, 0, 0, 3}, {0, 0, 0, 0}},
      {{0, 0, 0, 3}, {0, 0, 0}},
      {{0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    // Removal never lengthens the data, so the input size is enough room. The filler 0xEE occurs
    // in no expected output, so a counted but unwritten byte shows up.
    Bytes out(c.in.size(), 0xEE);
    const u32 n = h26x_remove_emulation_bytes(c.in.data(), static_cast<u32>(c.in.size()), out.data());
    out.resize(n);
    EXPECT_EQ(out, c.out);
  }
}

// H.264 SPS bodies (behind the header) written from their elements.
struct H264Sps {
  u32 profile = 66;
  u32 level = 31;
  u32 chroma = 1;
  bool scaling = false;
  u32 poc_type = 0;
  // Width in 16-pixel macroblocks, less one: (79 + 1) * 16 = 1280.
  u32 width_mbs_minus1 = 79;
  // Height in map units, less one. A unit is 16 lines when frame_mbs_only is 1, so 45 * 16 = 720,
  // and 32 lines when it is 0.
  u32 height_units_minus1 = 44;
  u32 frame_mbs_only = 1;
  // In crop units, not lines. For 4:2:0 a unit is 2 lines in a frame-only stream and 4 lines
  // otherwise; 0 leaves the cropping fields out altogether.
  u32 crop_bottom = 0;
  Bytes Write() const {
    BitWriter w;
    w.Put(profile, 8).Put(0, 8).Put(level, 8).Ue(0);
    // Only these profiles carry the chroma format, bit depths and scaling lists. Writing the block
    // for profile 66 would shift every later element.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 86) {
      w.Ue(chroma);
      if (chroma == 3) w.PutBit(0);
      w.Ue(0).Ue(0).PutBit(0);
      w.PutBit(scaling ? 1 : 0);
      if (scaling) {
        // 4:4:4 has 8x8 lists for both chroma planes too, six in place of two; the six 4x4 lists
        // come first in either case.
        const int lists = chroma == 3 ? 12 : 8;
        for (int i = 0; i < lists; ++i) {
          w.PutBit(1);
          const int n = i < 6 ? 16 : 64;
          // The running scale starts at 8, so a delta of 5 makes it 13. It must not reach 0, since
          // that ends a list's deltas early and the ones still written here would be read as later
          // elements.
          PutSe(w, 5);  // 13, then the deltas keep it
          for (int j = 1; j < n; ++j) PutSe(w, 0);
        }
      }
    }
    w.Ue(0).Ue(poc_type);
    if (poc_type == 0) w.Ue(2);
    if (poc_type == 1) {
      w.PutBit(0);
      PutSe(w, -1);
      PutSe(w, 2);
      // The number of offsets that follow; it must match the three PutSe calls below.
      w.Ue(3);
      PutSe(w, 1);
      PutSe(w, -2);
      PutSe(w, 3);
    }
    w.Ue(1).PutBit(0).Ue(width_mbs_minus1).Ue(height_units_minus1).PutBit(frame_mbs_only);
    // Present only when field coding is possible, so the parser must branch on the previous bit to
    // find the size of what follows.
    if (frame_mbs_only == 0) w.PutBit(0);
    w.PutBit(1);
    w.PutBit(crop_bottom != 0 ? 1 : 0);
    // Left, right and top stay 0, and bottom comes last.
    if (crop_bottom != 0) w.Ue(0).Ue(0).Ue(0).Ue(crop_bottom);
    w.PutBit(0);  // vui_parameters_present_flag
    return Finish(w);
  }
};

TEST(MnbindSpsH264, WrittenParameterSets) {
  H264Sps baseline;
  H264Sps high;
  high.profile = 100;
  high.width_mbs_minus1 = 119;
  high.height_units_minus1 = 67;
  // 68 macroblock rows are 1088 lines, and 4 units of 2 lines bring them to 1080.
  high.crop_bottom = 4;
  H264Sps field = high;
  field.frame_mbs_only = 0;
  field.height_units_minus1 = 33;
  // 34 map units of 32 lines are again 1088, but a crop unit is now 4 lines, so 2 units remove the
  // same 8.
  field.crop_bottom = 2;
  H264Sps rext;
  rext.profile = 244;
  rext.chroma = 3;
  rext.scaling = true;
  rext.width_mbs_minus1 = 39;
  rext.height_units_minus1 = 29;
  H264Sps poc1 = baseline;
  poc1.profile = 86;
  poc1.poc_type = 1;
  const struct {
    const char* name;
    H264Sps sps;
    // The expected frame.profile_type, which is a class and not the profile_idc: 66 gives 1, 100
    // and 244 give 2, 86 gives 4.
    u32 width, height, profile_class;
  } cases[] = {
      {"baseline 1280x720", baseline, 1280, 720, 1},
      {"high 1920x1080 cropped", high, 1920, 1080, 2},
      {"field coded 1080", field, 1920, 1080, 2},
      {"4:4:4 with 12 scaling lists", rext, 640, 480, 2},
      {"poc type 1, profile 86", poc1, 1280, 720, 4},
  };
  for (const auto& c : cases) {
    const Bytes b = c.sps.Write();
    zurtest::GuardedPage page(b.size());
    ASSERT_TRUE(page.Ready());
    mnet_frame_t frame{};
    ASSERT_TRUE(h264_parse_sps(&frame, srccommontest::PlaceAtPageEnd(page, b), static_cast<u32>(b.size())))
        << c.name;
    EXPECT_EQ(frame.width, c.width) << c.name;
    EXPECT_EQ(frame.height, c.height) << c.name;
    EXPECT_EQ(frame.profile_type, c.profile_class) << c.name;
  }
}

// H.265 SPS bodies (behind the two-byte header).
Bytes H265SpsBody(u32 vps_id, u32 max_sub_minus1, u32 profile, u32 sps_id, u32 width, u32 height, u32 bottom) {
  BitWriter w;
  w.Put(vps_id, 4).Put(max_sub_minus1, 3).PutBit(1);
  // The general profile and level, 96 bits in all: profile space, tier, profile, 32 compatibility
  // flags, 48 bits of constraint flags and the level. Levels are stored as 30 times their number,
  // so 93 is level 3.1.
  w.Put(0, 2).PutBit(0).Put(profile, 5).Put(0x60000000u, 32).Put(0xB, 4).Put(0, 32).Put(0, 12).Put(93, 8);
  // Says for each sub-layer that both its profile and its level follow.
  for (u32 i = 0; i < max_sub_minus1; ++i) w.PutBit(1).PutBit(1);
  if (max_sub_minus1 > 0)
    for (u32 i = max_sub_minus1; i < 8; ++i) w.Put(0, 2);
  for (u32 i = 0; i < max_sub_minus1; ++i) {
    // Eleven profile bytes and one level byte per sub-layer. They are nonzero filler, so a parser
    // that fails to skip them reads a wrong size.
    for (int k = 0; k < 11; ++k) w.Put(0x5A, 8);
    w.Put(90, 8);
  }
  w.Ue(sps_id).Ue(1).Ue(width).Ue(height);
  w.PutBit(bottom != 0 ? 1 : 0);
  // The conformance window, in units of two lines for 4:2:0: 1088 - 4 * 2 = 1080.
  if (bottom != 0) w.Ue(0).Ue(0).Ue(0).Ue(bottom);
  w.Ue(0).Ue(0).Ue(4);
  return Finish(w);
}

TEST(MnbindSpsH265, WrittenParameterSets) {
  const struct {
    const char* name;
    Bytes body;
    bool ok;
    // The expected class: profile 1 gives 10, 2 gives 11 and 9 gives 15. An unknown profile is
    // accepted with class 0, while a refused body has no class.
    u32 width, height, profile_class;
  } cases[] = {
      {"main 1080 by the conformance window", H265SpsBody(0, 0, 1, 0, 1920, 1088, 4), true, 1920, 1080, 10},
      {"main 10 with two sub-layers", H265SpsBody(1, 2, 2, 3, 1280, 720, 0), true, 1280, 720, 11},
      {"screen content", H265SpsBody(0, 1, 9, 0, 640, 480, 0), true, 640, 480, 15},
      {"unknown profile", H265SpsBody(0, 0, 6, 0, 640, 480, 0), true, 640, 480, 0},
      {"eight sub-layers", H265SpsBody(0, 7, 1, 0, 640, 480, 0), false, 0, 0, 0},
      {"sps id 40", H265SpsBody(0, 0, 1, 40, 640, 480, 0), false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    zurtest::GuardedPage page(c.body.size());
    ASSERT_TRUE(page.Ready());
    mnet_frame_t frame{};
    // Marker values: a refused parameter set must leave the frame as it was, and the checks below
    // look for 7, 8 and 9 in that case.
    frame.width = 7;
    frame.height = 8;
    frame.profile_type = 9;
    const bool ok =
        h265_parse_sps(&frame, srccommontest::PlaceAtPageEnd(page, c.body), static_cast<u32>(c.body.size()));
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(frame.width, c.ok ? c.width : 7u) << c.name;
    EXPECT_EQ(frame.height, c.ok ? c.height : 8u) << c.name;
    EXPECT_EQ(frame.profile_type, c.ok ? c.profile_class : 9u) << c.name;
  }
}

// ---- real encoders ----------------------------------------------------------------

struct Probe {
  u32 width = 0, height = 0, level = 0;
  std::string profile;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RunFfprobe(const std::string& dir, const std::string& file, const char* format, Probe* out) {
  const std::string log = dir + "/probe.txt";
  const zurtest::ProgramRun run = zurtest::RunProgram(
      {"ffprobe", "-v", "error", "-f", format, "-select_streams", "v:0", "-show_entries",
       "stream=width,height,profile,level", "-of", "default=nw=1", file},
      log, false);
  if (!run.ok()) return false;
  std::istringstream lines(ReadFile(log));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "width") out->width = static_cast<u32>(std::stoul(value));
    if (key == "height") out->height = static_cast<u32>(std::stoul(value));
    if (key == "level") out->level = static_cast<u32>(std::stoul(value));
    if (key == "profile") out->profile = value;
  }
  // A width of 0 means that no video stream was reported, even though the program itself
  // succeeded.
  return out->width != 0;
}

// The profile_idc values behind ffprobe's profile names.
u32 H264ProfileIdc(const std::string& name) {
  static const std::map<std::string, u32> names = {
      {"Baseline", 66},    {"Constrained Baseline", 66}, {"Main", 77},
      {"High", 100},       {"High 10", 110},             {"High 4:2:2", 122},
      {"High 4:4:4 Predictive", 244},
  };
  const auto it = names.find(name);
  // 0 stands for a name missing from the table; the test asserts against it, so an unlisted
  // profile fails there and is not compared.
  return it == names.end() ? 0 : it->second;
}
u32 H265ProfileIdc(const std::string& name) {
  static const std::map<std::string, u32> names = {
      {"Main", 1}, {"Main 10", 2}, {"Main Still Picture", 3}, {"Rext", 4}};
  const auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

// The RBSP of the first SPS of an Annex B stream, found with the binding's
// own NAL-unit finder.
Bytes FirstSps(const std::string& stream, bool h265) {
  const u8* p = reinterpret_cast<const u8*>(stream.data());
  u32 n = static_cast<u32>(stream.size());
  while (true) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(p, n, &start, &size);
    if (r < 0) return {};
    const u32 header = h265 ? 2 : 1;
    // The type is the low five bits in H.264 (0x67 gives 7), but in H.265 the six bits above the
    // lowest one (0x42 gives 33).
    const u32 type = h265 ? (p[start] >> 1) & 0x3F : p[start] & 0x1F;
    // The size check keeps size - header from wrapping below zero and skips a unit with nothing
    // behind its header.
    if (size > header && type == (h265 ? 33u : 7u)) {
      Bytes rbsp(size - header);
      rbsp.resize(h26x_remove_emulation_bytes(p + start + header, size - header, rbsp.data()));
      return rbsp;
    }
    if (r == 1) return {};
    // Continues at the unit's end, where the next start code begins; p and n move by the same
    // amount so that they keep describing the rest of the stream.
    p += start + size;
    n -= start + size;
  }
}

// Every cut of the SPS either fails or gives the full SPS's answer, the
// cuts that fail are exactly the shorter ones, and the bytes the parser is
// given end at an unreadable page.
void ExpectTruncationsRefused(const Bytes& sps, bool h265, const h26x_sps_info_t& full, const char* name) {
  zurtest::GuardedPage page(sps.size());
  ASSERT_TRUE(page.Ready());
  bool seen_ok = false;
  u32 first_ok = 0;
  // Stops one short of the full length, which the caller has already parsed into full.
  for (u32 cut = 0; cut < sps.size(); ++cut) {
    const u8* p = srccommontest::PlaceAtPageEnd(page, sps, cut);
    h26x_sps_info_t info{};
    const bool ok = h265 ? h265_parse_sps_info(p, cut, &info) : h264_parse_sps_info(p, cut, &info);
    if (ok) {
      if (!seen_ok) first_ok = cut;
      seen_ok = true;
      EXPECT_EQ(info.width, full.width) << name << " cut " << cut;
      EXPECT_EQ(info.height, full.height) << name << " cut " << cut;
    } else {
      // Acceptance must not flip back: once a cut holds everything the parser needs, a longer one
      // holds it too.
      EXPECT_FALSE(seen_ok) << name << ": cut " << cut << " refused after cut " << first_ok << " was read";
    }
  }
  // It is also valid that no cut is accepted, when the parser needs the last byte.
  if (seen_ok) {
    // In H.264 the first three bytes are profile, constraint flags and level, so a shorter cut
    // cannot contain a picture size; H.265 needs more still.
    EXPECT_GE(first_ok, 4u) << name;
  }
}

struct EncoderCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  bool h265;
  std::vector<std::string> args;  // behind the encoder's input and output arguments
  u32 width, height;
  const char* csp;  // raw input layout
};

class MnbindSpsEncoders : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(MnbindSpsEncoders, MatchesFfprobe) {
  const EncoderCase& c = GetParam();
  zurtest::TempDir dir("mnbind_sps");
  const std::string res = std::to_string(c.width) + "x" + std::to_string(c.height);
  const std::string out = dir.path() + (c.h265 ? "/s.265" : "/s.264");
  std::vector<std::string> argv;
  // Both encoders read /dev/zero, which never ends, so the frame count is what stops them. Raw
  // input has no header either, hence the explicit size and layout.
  if (c.h265) {
    argv = {"x265",        "--input", "/dev/zero", "--input-res", res,     "--input-csp", c.csp, "--fps", "25",
            "--frames",    "3",       "--preset",  "ultrafast",   "--log-level", "error", "-o", out};
  } else {
    argv = {"x264",       "--demuxer", "raw", "--input-res", res,     "--input-csp", c.csp, "--frames", "2",
            "--threads",  "1",         "--quiet", "-o",     out, "/dev/zero"};
  }
  // Puts the case's options in front of the closing arguments: "-o" and the file for x265, and
  // those two plus the input path for x264. Another offset would split "-o" from its file.
  argv.insert(argv.end() - (c.h265 ? 2 : 3), c.args.begin(), c.args.end());
  const zurtest::ProgramRun enc = zurtest::RunProgram(argv, dir.path() + "/enc.txt", false);
  ASSERT_TRUE(enc.ok()) << ReadFile(dir.path() + "/enc.txt");

  Probe probe;
  ASSERT_TRUE(RunFfprobe(dir.path(), out, c.h265 ? "hevc" : "h264", &probe)) << ReadFile(dir.path() + "/probe.txt");
  const Bytes sps = FirstSps(ReadFile(out), c.h265);
  ASSERT_FALSE(sps.empty());

  h26x_sps_info_t info{};
  ASSERT_TRUE(c.h265 ? h265_parse_sps_info(sps.data(), static_cast<u32>(sps.size()), &info)
                     : h264_parse_sps_info(sps.data(), static_cast<u32>(sps.size()), &info));
  EXPECT_EQ(info.width, probe.width);
  EXPECT_EQ(info.height, probe.height);
  // Compared with the requested size as well, so a mistake shared by the parser and ffprobe would
  // still show.
  EXPECT_EQ(info.width, c.width);
  EXPECT_EQ(info.height, c.height);
  EXPECT_EQ(info.level_idc, probe.level);
  const u32 idc = c.h265 ? H265ProfileIdc(probe.profile) : H264ProfileIdc(probe.profile);
  ASSERT_NE(idc, 0u) << "profile " << probe.profile;
  EXPECT_EQ(info.profile_idc, idc) << probe.profile;

  // The frame variant must agree with the info variant on the same bytes, its profile_type being
  // the info's profile_class.
  mnet_frame_t frame{};
  ASSERT_TRUE(c.h265 ? h265_parse_sps(&frame, sps.data(), static_cast<u32>(sps.size()))
                     : h264_parse_sps(&frame, sps.data(), static_cast<u32>(sps.size())));
  EXPECT_EQ(frame.width, probe.width);
  EXPECT_EQ(frame.height, probe.height);
  EXPECT_EQ(frame.profile_type, info.profile_class);
  ExpectTruncationsRefused(sps, c.h265, info, c.name);
}

// Sizes that do not fill whole blocks force cropping into the SPS: 1366 needs 86 macroblocks, 1376
// pixels, less 10, and 562 is no multiple of 8, the smallest H.265 coding block. The --tff case
// covers interlaced coding, where the height is counted in 32-line units.
const EncoderCase kEncoderCases[] = {
    {"h264_baseline_1280x720", false, {"--preset", "ultrafast"}, 1280, 720, "i420"},
    {"h264_main_1366x768", false, {"--preset", "fast", "--profile", "main"}, 1366, 768, "i420"},
    {"h264_high_1920x1080_cqm", false, {"--preset", "fast", "--cqm", "jvt"}, 1920, 1080, "i420"},
    {"h264_high_interlaced_720x576", false, {"--preset", "fast", "--tff"}, 720, 576, "i420"},
    {"h264_high444_640x480", false, {"--preset", "fast", "--output-csp", "i444", "--profile", "high444"}, 640, 480,
     "i444"},
    {"h264_high10_352x288", false, {"--preset", "fast", "--output-depth", "10", "--profile", "high10"}, 352, 288,
     "i420"},
    {"h265_main_1920x1080", true, {"--profile", "main"}, 1920, 1080, "i420"},
    {"h265_main_1280x720", true, {"--profile", "main"}, 1280, 720, "i420"},
    {"h265_main_1000x562", true, {"--profile", "main"}, 1000, 562, "i420"},
    {"h265_main10_640x360", true, {"--output-depth", "10", "--profile", "main10"}, 640, 360, "i420"},
    {"h265_main444_416x240", true, {"--profile", "main444-8"}, 416, 240, "i444"},
};

INSTANTIATE_TEST_SUITE_P(Streams, MnbindSpsEncoders, ::testing::ValuesIn(kEncoderCases),
                         [](const ::testing::TestParamInfo<EncoderCase>& info) { return std::string(info.param.name); });

}  // namespace mnbind_sps_test
