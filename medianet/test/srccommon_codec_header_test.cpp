// The codec header readers on headers written by hand from ITU-T H.263
// (5.1, with PLUSPTYPE of 5.1.4), H.261 (4.2.1) and H.264 (7.3.3), on every
// truncation of them (placed at a page's end: a read past the given length
// faults), and on the output of real encoders (libavcodec's h263, h263p and
// h261 encoders and x264, run through python3-av).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "source/common/mnet_codec_header.h"
#include "srccommon_bit_writer.h"
#include "zurtest/guarded_page.h"
#include "zurtest/run_program.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace srccommon_codec_header_test {

using srccommontest::BitWriter;
using srccommontest::PlaceAtPageEnd;

// ---- H.263 headers ---------------------------------------------------------------
// The picture start code, TR and PTYPE's first eight bits.
BitWriter H263Start(u32 format, u32 tr = 0x2A) {
  // The writer stops after 38 bits (22 + 8 + 2 + 3 + 3), in the middle of PTYPE. The caller goes
  // on with PTYPE's ninth bit, or with UFEP when format is 7.
  BitWriter w;
  w.Put(0x20, 22);  // PSC: 16 zeros, 1, 00000
  w.Put(tr, 8);
  w.Put(1, 1).Put(0, 1);  // always 1, always 0
  w.Put(0, 3);            // split screen, document camera, freeze release
  w.Put(format, 3);
  return w;
}

// The defaults make a valid QCIF intra header, so a case sets just the fields it is about. par,
// width, height and cpfmt_one reach the bits only when format is 6 and ufep is not 0.
struct Plus {
  u32 ufep = 1;
  u32 format = 2;      // OPPTYPE's source format (UFEP 1)
  u32 pic_type = 0;    // MPPTYPE's picture type
  u32 mpp_tail = 1;    // MPPTYPE's last three bits, 001
  u32 cpm = 0;
  u32 par = 1;         // CPFMT (custom format)
  u32 width = 320;
  u32 height = 240;
  u32 cpfmt_one = 1;   // the bit between width and height indication
};

// An extended PTYPE header up to the fields read; *needed is its bit count.
BitWriter H263Plus(const Plus& p, int* needed) {
  // Source format 7 in PTYPE says that the extended type follows.
  BitWriter w = H263Start(7);
  w.Put(p.ufep, 3);
  if (p.ufep == 1) {
    w.Put(p.format, 3);
    w.Put(0b00000000100, 11);  // optional modes: only deblocking (bit 9)
    w.Put(0b1000, 4);
  }
  // With a reserved UFEP such as 3 neither type field is written, and CPM comes straight after
  // UFEP.
  if (p.ufep <= 1) {
    w.Put(p.pic_type, 3);
    w.Put(0b001, 3);  // RPR 0, RRU 0, rounding 1
    w.Put(p.mpp_tail, 3);
  }
  w.Put(p.cpm, 1);
  if (p.cpm != 0) w.Put(0b10, 2);  // PSBI
  // UFEP 0 never carries a custom size, even when the picture before had one; the reader then has
  // to take it from the record.
  const bool custom = p.ufep != 0 && p.format == 6;
  if (custom) {
    w.Put(p.par, 4);
    // The width is coded as a count of fours less one, the height as a plain count of fours: 320 x
    // 240 becomes 79 and 60. Both must be multiples of 4, and the width at least 4, or the header
    // would hold another size than the case expects.
    w.Put(p.width / 4 - 1, 9);
    w.Put(p.cpfmt_one, 1);
    w.Put(p.height / 4, 9);
    if (p.par == 15) w.Put(7, 8).Put(5, 8);  // EPAR 7:5
  }
  *needed = w.bit_count();
  // Written after the count is taken, so a cut that loses nothing but these bits must still be
  // read successfully.
  w.Put(0b10110, 5);  // what follows (PQUANT ...), never read
  return w;
}

// One header with the record before and after the call. In a refused case ok is FALSE, needed_bits
// is 0 and after equals before, since a failing read must leave the record alone.
struct H263Case {
  const char* name;
  std::vector<u8> bytes;
  int needed_bits;         // the header's bits read; fewer in the input fail
  h263_pic_info_t before;  // the record from the previous picture
  BOOL32 ok;
  h263_pic_info_t after;
};

h263_pic_info_t Info(u16 type, s32 w, s32 h, u8 format) {
  h263_pic_info_t i{};
  i.pic_coding_type = type;
  i.width = w;
  i.height = h;
  i.source_format = format;
  return i;
}

// Builds the table that two tests walk: one reads each header whole, the other cuts the accepted
// ones at every byte length. A new accepted case therefore needs an exact needed_bits, not just
// the right result.
std::vector<H263Case> H263Cases() {
  std::vector<H263Case> cases;
  // No header below yields coding type 9. A refused read that wrote the type, or an accepted one
  // that did not, thus shows up in the comparison.
  const h263_pic_info_t fresh = Info(9, 0, 0, 0);
  // PTYPE with a standard source format: the size of the format, the coding
  // type from PTYPE's ninth bit
  const struct {
    // Format 6 in a plain PTYPE is expected to give 352 x 288, while in OPPTYPE the same number
    // announces a custom size.
    u32 format;
    s32 w, h;
  } standard[] = {{1, 128, 96}, {2, 176, 144}, {3, 352, 288}, {4, 704, 576}, {5, 1408, 1152}, {6, 352, 288}};
  for (const auto& s : standard) {
    for (u32 inter = 0; inter <= 1; ++inter) {
      BitWriter w = H263Start(s.format);
      w.Put(inter, 1);
      // 39 bits: the 38 of the common start and the coding type bit. Five bytes hold them, four do
      // not.
      const int needed = w.bit_count();
      w.Put(0, 4).Put(0b01000, 5).Put(0, 2);  // Annex modes, PQUANT 8, CPM, PEI
      cases.push_back({"standard_format", w.bytes(), needed, fresh, TRUE,
                       Info(static_cast<u16>(inter), s.w, s.h, static_cast<u8>(s.format))});
    }
  }
  {
    BitWriter w = H263Start(0);
    // The coding type bit is present, so the refusal is due to the format and not to a header that
    // ends early.
    w.Put(1, 1);
    cases.push_back({"forbidden_format_0", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    BitWriter w;
    // The PTYPE bits 10000011 are good in themselves (1, 0, three zeros, format 3), which leaves
    // the start code as the one reason to refuse. The next two cases keep the start code right and
    // change one of the two leading PTYPE bits instead.
    w.Put(0x21, 22).Put(0, 8).Put(0b10000011, 8).Put(0, 8);  // the start code's last bits not 0
    cases.push_back({"start_code_tail_not_zero", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    BitWriter w;
    w.Put(0x20, 22).Put(0, 8).Put(0b00000011, 8).Put(0, 8);  // PTYPE bit 1 is 0
    cases.push_back({"ptype_bit1_zero", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    BitWriter w;
    w.Put(0x20, 22).Put(0, 8).Put(0b11000011, 8).Put(0, 8);  // PTYPE bit 2 is 1
    cases.push_back({"ptype_bit2_one", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    // leading bytes before the start code, the code itself not byte-aligned
    BitWriter w;
    // 19 bits of junk. The last of them is a 1, so the sixteen zeros of the start code begin
    // exactly at bit 19, and the header ends at bit 19 + 39 = 58.
    w.Put(0xFFFF, 16).Put(0x5, 3);
    w.Put(0x20, 22).Put(0x2A, 8).Put(0b10000010, 8).Put(1, 1);
    const int needed = w.bit_count();
    w.Put(0, 8);
    cases.push_back({"start_code_after_junk", w.bytes(), needed, fresh, TRUE, Info(1, 176, 144, 2)});
  }
  // extended PTYPE
  int needed = 0;
  {
    Plus p;
    p.format = 2;
    p.pic_type = 1;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_qcif_inter", w.bytes(), needed, fresh, TRUE, Info(1, 176, 144, 2)});
  }
  {
    Plus p;
    p.format = 6;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_custom_320x240", w.bytes(), needed, fresh, TRUE, Info(0, 320, 240, 6)});
  }
  {
    Plus p;
    p.format = 6;
    p.par = 15;
    // The widest size nine bits can hold: 2048 / 4 - 1 = 511. The height is coded as 1152 / 4 =
    // 288. EPAR adds 16 bits after the size, and they count as needed.
    p.width = 2048;
    p.height = 1152;
    p.pic_type = 2;  // improved PB
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_custom_extended_par", w.bytes(), needed, fresh, TRUE, Info(2, 2048, 1152, 6)});
  }
  {
    Plus p;
    p.format = 6;
    // CPM 1 puts the two PSBI bits in front of the custom size. A reader that did not skip them
    // would take the size from two bits too early.
    p.cpm = 1;
    // The smallest width, coded as 0.
    p.width = 4;
    p.height = 1148;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_custom_with_psbi", w.bytes(), needed, fresh, TRUE, Info(0, 4, 1148, 6)});
  }
  {
    Plus p;
    p.format = 6;
    p.par = 0;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_custom_par_forbidden", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    Plus p;
    p.format = 6;
    // Clears the bit that separates the two size fields; everything around it stays valid.
    p.cpfmt_one = 0;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_custom_missing_one", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    Plus p;
    p.mpp_tail = 0;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_mpptype_tail_wrong", w.bytes(), 0, fresh, FALSE, fresh});
  }
  {
    // UFEP 0: no OPPTYPE, the format and the custom size of the picture before stay
    Plus p;
    p.ufep = 0;
    p.pic_type = 1;
    // The same bytes serve four cases that differ in the record alone: 38 + 3 + 9 + 1 = 51 bits,
    // with no size among them.
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_ufep0_keeps_custom", w.bytes(), needed, Info(0, 320, 240, 6), TRUE, Info(1, 320, 240, 6)});
    // The record holds format 3 but no size, so 352 x 288 must be worked out from the kept format
    // and not copied.
    cases.push_back({"plus_ufep0_keeps_cif", w.bytes(), needed, Info(0, 0, 0, 3), TRUE, Info(1, 352, 288, 3)});
    // 11 x 22 belongs to no standard format, so it can only have come from the record before.
    cases.push_back({"plus_ufep0_format_7", w.bytes(), needed, Info(0, 11, 22, 7), TRUE, Info(1, 11, 22, 7)});
    cases.push_back({"plus_ufep0_no_format_known", w.bytes(), 0, Info(0, 0, 0, 9), FALSE, Info(0, 0, 0, 9)});
  }
  {
    // a reserved UFEP: no MPPTYPE read, the coding type 0
    Plus p;
    p.ufep = 3;
    BitWriter w = H263Plus(p, &needed);
    // The old coding type 5 must be replaced by 0, while the kept format 4 supplies 704 x 576.
    cases.push_back({"plus_ufep_reserved", w.bytes(), needed, Info(5, 0, 0, 4), TRUE, Info(0, 704, 576, 4)});
  }
  {
    // OPPTYPE formats 0 and 7 give no size: the size before stays
    Plus p;
    p.format = 7;
    BitWriter w = H263Plus(p, &needed);
    cases.push_back({"plus_opptype_format_7", w.bytes(), needed, Info(0, 11, 22, 2), TRUE, Info(0, 11, 22, 7)});
  }
  return cases;
}

std::string Hex(const std::vector<u8>& bytes) {
  std::ostringstream out;
  // The cast makes the byte print as a number and not as a character. std::hex gives small values
  // one digit, hence the added zero: 12 comes out as 0c.
  for (u8 b : bytes) out << std::hex << (b < 16 ? "0" : "") << static_cast<int>(b);
  return out.str();
}

// Compares field by field without stopping at the first difference, so one failing case reports
// all the fields that are off.
void ExpectInfo(const h263_pic_info_t& got, const h263_pic_info_t& want, const std::string& where) {
  EXPECT_EQ(got.pic_coding_type, want.pic_coding_type) << where;
  EXPECT_EQ(got.width, want.width) << where;
  EXPECT_EQ(got.height, want.height) << where;
  EXPECT_EQ(got.source_format, want.source_format) << where;
}

TEST(SrcCommonH263Header, ReadsHandWrittenPictureHeaders) {
  zurtest::GuardedPage page(256);
  for (const H263Case& c : H263Cases()) {
    const u8* p = PlaceAtPageEnd(page, c.bytes);
    ASSERT_NE(p, nullptr);
    // Each case starts from its own copy, because the reader both uses the record (UFEP 0) and
    // writes to it.
    h263_pic_info_t info = c.before;
    EXPECT_EQ(Stdh263_GetH263PicInfo(p, static_cast<s32>(c.bytes.size()), &info), c.ok) << c.name << " " << Hex(c.bytes);
    ExpectInfo(info, c.after, c.name);
  }
}

TEST(SrcCommonH263Header, EveryTruncationShortOfTheHeaderFailsAndLeavesTheRecord) {
  zurtest::GuardedPage page(256);
  for (const H263Case& c : H263Cases()) {
    // Refused cases have needed_bits 0, which would count even an empty cut as whole.
    if (!c.ok) continue;
    for (size_t length = 0; length <= c.bytes.size(); ++length) {
      const u8* p = PlaceAtPageEnd(page, c.bytes, length);
      ASSERT_NE(p, nullptr);
      h263_pic_info_t info = c.before;
      // Input is cut in whole bytes. For plus_qcif_inter, which needs 69 bits, 8 bytes give 64 and
      // must fail, while 9 bytes give 72 and must succeed.
      const bool whole = static_cast<int>(length) * 8 >= c.needed_bits;
      EXPECT_EQ(Stdh263_GetH263PicInfo(p, static_cast<s32>(length), &info), whole ? TRUE : FALSE)
          << c.name << " cut to " << length;
      ExpectInfo(info, whole ? c.after : c.before, std::string(c.name) + " cut");
    }
  }
}

// p bits of 1, then a CIF picture header.
std::vector<u8> StartCodeAfterBits(int p) {
  BitWriter w;
  // Ones keep the junk free of zero runs, so the start code is found at bit p and no earlier.
  for (int i = 0; i < p; ++i) w.PutBit(1);
  w.Put(0x20, 22).Put(0, 8).Put(0b10000011, 8).Put(1, 1).Put(0, 8);
  return w.bytes();
}

TEST(SrcCommonH263Header, TheStartCodeIsSearchedThroughFortyThousandBits) {
  zurtest::GuardedPage page(8192);
  h263_pic_info_t info{};
  // Bit 40000 is the last place where a start code is still found; one bit further, in past_limit,
  // the same header is refused.
  std::vector<u8> at_limit = StartCodeAfterBits(40000);
  EXPECT_TRUE(Stdh263_GetH263PicInfo(PlaceAtPageEnd(page, at_limit), static_cast<s32>(at_limit.size()), &info));
  EXPECT_EQ(info.width, 352);
  // Clears the 352 of the accepted header, so that the width check at the end shows that no
  // refused call wrote one.
  info = {};
  std::vector<u8> past_limit = StartCodeAfterBits(40001);
  EXPECT_FALSE(Stdh263_GetH263PicInfo(PlaceAtPageEnd(page, past_limit), static_cast<s32>(past_limit.size()), &info));
  // no start code at all, and a run too short to hold one
  const std::vector<u8> zeros(6000, 0);
  EXPECT_FALSE(Stdh263_GetH263PicInfo(PlaceAtPageEnd(page, zeros), 6000, &info));
  // 6000 bytes are 48000 bits, more than the search covers, so here and with the zeros the search
  // limit is passed before the input ends.
  const std::vector<u8> ones(6000, 0xFF);
  EXPECT_FALSE(Stdh263_GetH263PicInfo(PlaceAtPageEnd(page, ones), 6000, &info));
  const std::vector<u8> tiny = {0x00, 0x00};
  EXPECT_FALSE(Stdh263_GetH263PicInfo(PlaceAtPageEnd(page, tiny), 2, &info));
  EXPECT_EQ(info.width, 0);
}

TEST(SrcCommonH263Header, MissingArgumentsAreRefusedOnTheConsole) {
  zurtest::TelnetCapture telnet;
  // A CIF intra header: 00 00 80 begins with the start code, 02 ends in PTYPE's leading 1 and 0,
  // and 0C (00001100) holds three zeros, format 011 and coding type 0.
  const u8 header[8] = {0x00, 0x00, 0x80, 0x02, 0x0C, 0x00, 0x00, 0x00};
  h263_pic_info_t info{};
  EXPECT_FALSE(Stdh263_GetH263PicInfo(nullptr, 8, &info));
  EXPECT_FALSE(Stdh263_GetH263PicInfo(header, 8, nullptr));
  const std::string console = telnet.Take();
  // The text is matched as the reader prints it, spelling included.
  EXPECT_NE(console.find("Stdh263_GetH263PicInfo -->Bad Paramter!"), std::string::npos) << console;
  EXPECT_FALSE(Stdh263_GetH263PicInfo(header, 0, &info));
  EXPECT_FALSE(Stdh263_GetH263PicInfo(header, -8, &info));
  // The same bytes with their true length are accepted, so the refusals above come from the
  // arguments and not from the header.
  EXPECT_TRUE(Stdh263_GetH263PicInfo(header, 8, &info));
  EXPECT_EQ(info.width, 352);
}

// ---- H.261 ------------------------------------------------------------------------
// `offset` bits of 1, PSC, TR, PTYPE with the source-format bit, PEI and a GOB start.
std::vector<u8> H261Header(int offset, u32 cif, int extra_bits = 24) {
  BitWriter w;
  for (int i = 0; i < offset; ++i) w.PutBit(1);
  w.Put(0x10, 20);                     // PSC 0000 0000 0000 0001 0000
  w.Put(0x15, 5);                      // TR
  // Gives 001111 for CIF and 001011 for QCIF; the two headers differ in this one bit.
  w.Put(0b001000 | (cif << 2) | 0b11, 6);  // split 0, doc 0, freeze 1, format, HI_RES 1, spare 1
  w.Put(0, 1);                         // PEI
  // The pattern 100100... never has more than two zeros in a row, so no second start code can
  // arise in the tail.
  for (int i = 0; i < extra_bits; ++i) w.PutBit(i % 3 == 0);
  return w.bytes();
}

TEST(SrcCommonH261Header, ReadsTheSourceFormatAtEachStartCodeOffset) {
  zurtest::GuardedPage page;
  for (int offset = 0; offset < 8; ++offset) {
    for (u32 cif = 0; cif <= 1; ++cif) {
      const std::vector<u8> h = H261Header(offset, cif);
      u16 width = 0, height = 0;
      EXPECT_TRUE(h261_get_pic_size(PlaceAtPageEnd(page, h), static_cast<s32>(h.size()), &width, &height))
          << offset << " " << Hex(h);
      EXPECT_EQ(width, cif != 0 ? 352 : 176) << offset;
      EXPECT_EQ(height, cif != 0 ? 288 : 144) << offset;
      // every cut that leaves fewer than the 32 bits from the start code fails
      for (size_t length = 0; length < h.size(); ++length) {
        // At offset 0 four bytes are enough; at offset 7 the header ends at bit 39 and needs five.
        const bool whole = static_cast<int>(length) * 8 >= offset + 32;
        // Cleared before each cut, so the width checked below was written by this call and not
        // left by the one before.
        width = height = 0;
        EXPECT_EQ(h261_get_pic_size(PlaceAtPageEnd(page, h, length), static_cast<s32>(length), &width, &height),
                  whole ? TRUE : FALSE)
            << offset << " cut to " << length;
        if (whole) {
          EXPECT_EQ(width, cif != 0 ? 352 : 176);
        }
      }
    }
  }
}

TEST(SrcCommonH261Header, RefusesInputWithoutAStartCodeInItsFirstByte) {
  zurtest::GuardedPage page;
  // 7 is no size the reader yields, so finding it again after the refusals shows that they left
  // the outputs alone.
  u16 width = 7, height = 7;
  const std::vector<u8> late = H261Header(8, 1);  // the code one byte in: not looked for
  EXPECT_FALSE(h261_get_pic_size(PlaceAtPageEnd(page, late), static_cast<s32>(late.size()), &width, &height));
  const std::vector<u8> zeros(8, 0);
  EXPECT_FALSE(h261_get_pic_size(PlaceAtPageEnd(page, zeros), 8, &width, &height));
  EXPECT_EQ(width, 7);
  // A good header, so the missing output pointers and the negative length are what gets refused.
  const std::vector<u8> ok = H261Header(0, 1);
  EXPECT_FALSE(h261_get_pic_size(nullptr, 8, &width, &height));
  EXPECT_FALSE(h261_get_pic_size(ok.data(), static_cast<s32>(ok.size()), nullptr, &height));
  EXPECT_FALSE(h261_get_pic_size(ok.data(), static_cast<s32>(ok.size()), &width, nullptr));
  EXPECT_FALSE(h261_get_pic_size(ok.data(), -1, &width, &height));
}

// ---- H.264 --------------------------------------------------------------------------
TEST(SrcCommonH264SliceType, ReadsFirstMbAndTheSliceTypeBelowFive) {
  // Slice types 5 to 9 mean the same as 0 to 4 and are reported lowered by five: 7 becomes 2, 9
  // becomes 4.
  const struct {
    u32 first_mb, slice_type;
    u16 out_mb, out_type;
  } cases[] = {{0, 7, 0, 2}, {0, 5, 0, 0}, {12, 2, 12, 2}, {0, 1, 0, 1}, {396, 9, 396, 4}, {8159, 6, 8159, 1}};
  zurtest::GuardedPage page;
  for (const auto& c : cases) {
    BitWriter w;
    // Both values are Exp-Golomb codes of varying length. 8159 is coded as 8160, twelve zeros and
    // then thirteen bits, so the slice type starts at a different bit from case to case.
    w.Ue(c.first_mb).Ue(c.slice_type).Ue(0);  // pic_parameter_set_id
    bitreader_t r;
    bitreader_init(&r, PlaceAtPageEnd(page, w.bytes()), static_cast<s32>(w.bytes().size()));
    // Filled with a value that no case expects, so an output left unwritten is noticed.
    u16 out[2] = {0xFFFF, 0xFFFF};
    EXPECT_EQ(h264_read_slice_type(&r, out), 0);
    EXPECT_EQ(out[0], c.out_mb) << c.first_mb;
    EXPECT_EQ(out[1], c.out_type) << c.slice_type;
  }
  u16 out[2];
  bitreader_t r;
  // An empty reader is not an error: the call returns 0 with macroblock 0 and type 0, the same
  // result as for a P slice at the start of a picture. A caller who must tell them apart has to
  // check the length first. Only missing pointers give MNET_EINVAL.
  bitreader_init(&r, nullptr, 0);
  EXPECT_EQ(h264_read_slice_type(&r, out), 0);  // nothing there: zeros
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(h264_read_slice_type(nullptr, out), MNET_EINVAL);
  EXPECT_EQ(h264_read_slice_type(&r, nullptr), MNET_EINVAL);
}

// ---- real encoders -----------------------------------------------------------------
// Encodes a few frames with each encoder and writes, per stream, its
// packets: width, height, length (big-endian u32 each), the picture type
// the decoder reports (I, P or B) and the packet's bytes.
constexpr const char* kEncodeScript = R"PY(
import fractions, struct, sys, av

out_dir = sys.argv[1]

def frames(w, h, n):
    for i in range(n):
        f = av.VideoFrame(w, h, 'yuv420p')
        for k, p in enumerate(f.planes):
            p.update(bytes(((x // 64) * (k + 1) + i * 9) & 255 for x in range(p.buffer_size)))
        f.pts = i
        yield f

def encode(name, codec, w, h, n, options=None, pixel_shape=None, gop=3):
    c = av.CodecContext.create(codec, 'w')
    c.width, c.height, c.pix_fmt = w, h, 'yuv420p'
    c.time_base = fractions.Fraction(1, 25)
    c.gop_size = gop
    c.thread_count = 1
    if pixel_shape:
        c.sample_aspect_ratio = fractions.Fraction(*pixel_shape)
    if options:
        c.options = dict(c.options, **options)
    c.open()
    packets = []
    for f in frames(w, h, n):
        packets += [(p.pts, bytes(p)) for p in c.encode(f)]
    packets += [(p.pts, bytes(p)) for p in c.encode(None)]
    d = av.CodecContext.create({'h263p': 'h263', 'libx264': 'h264'}.get(codec, codec), 'r')
    kinds = {}
    for pts, data in packets:
        pk = av.Packet(data)
        pk.pts = pts
        for fr in d.decode(pk):
            kinds[fr.pts] = str(fr.pict_type)[-1]
    for fr in d.decode(None):
        kinds[fr.pts] = str(fr.pict_type)[-1]
    with open('%s/%s.bin' % (out_dir, name), 'wb') as o:
        for pts, data in packets:
            o.write(struct.pack('>III', w, h, len(data)) + kinds.get(pts, '?').encode() + data)

for w, h in [(128, 96), (176, 144), (352, 288), (704, 576), (1408, 1152)]:
    encode('h263_%dx%d' % (w, h), 'h263', w, h, 3 if w < 1000 else 2)
encode('h263p_176x144', 'h263p', 176, 144, 4)
encode('h263p_320x240', 'h263p', 320, 240, 4)
encode('h263p_200x120_epar', 'h263p', 200, 120, 3, pixel_shape=(7, 5))
encode('h261_176x144', 'h261', 176, 144, 4)
encode('h261_352x288', 'h261', 352, 288, 4)
encode('h264_320x240', 'libx264', 320, 240, 8, gop=4,
       options={'x264-params': 'slices=3:bframes=2:b-adapt=0:scenecut=0:threads=1', 'preset': 'ultrafast'})
)PY";

// kind stays '?' when the decoder reported no picture for the packet; the tests that look at kind
// fail on it.
struct Packet {
  u32 width = 0, height = 0;
  char kind = '?';
  std::vector<u8> bytes;
};

// Reads the records that the script wrote, back to back. A file that cannot be opened gives an
// empty list, and a record cut short ends the list before it; the callers' checks on the packet
// count catch a stream that comes out too small.
std::vector<Packet> ReadStream(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<u8> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Packet> out;
  size_t at = 0;
  auto be32 = [&](size_t i) {
    // Each byte is widened to u32 before the shift, since a byte of 0x80 or more shifted by 24
    // would not fit a signed int. Example: 00 00 01 60 gives 352.
    return (u32{all[i]} << 24) | (u32{all[i + 1]} << 16) | (u32{all[i + 2]} << 8) | u32{all[i + 3]};
  };
  // 13 bytes are the three lengths of four bytes and the kind.
  while (at + 13 <= all.size()) {
    Packet p;
    p.width = be32(at);
    p.height = be32(at + 4);
    const u32 length = be32(at + 8);
    p.kind = static_cast<char>(all[at + 12]);
    at += 13;
    // Compared with what is left, not as at + length against the size; at is never past the end
    // here, so the subtraction cannot wrap.
    if (length > all.size() - at) break;
    p.bytes.assign(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + length));
    at += length;
    out.push_back(std::move(p));
  }
  return out;
}

// Runs the encoders once for the whole suite and lets each test read the streams from the shared
// directory. The state is static because gtest makes a new fixture object for every test.
class SrcCommonRealEncoders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new zurtest::TempDir("srccommon_enc");
    const std::string script = dir_->path() + "/encode.py";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python is started on it.
    std::ofstream(script) << kEncodeScript;
    // the system's python3, whose modules hold python3-av
    run_ = zurtest::RunProgram({"/usr/bin/python3", script, dir_->path()}, dir_->path() + "/encode.log");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without python3-av
    // shows the encoder log instead of a row of empty streams.
    ASSERT_TRUE(run_.ok()) << "python3-av encoders: spawn " << run_.spawnError << " exit " << run_.exitCode << "\n"
                           << Log();
  }
  static std::string Log() {
    std::ifstream in(dir_->path() + "/encode.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::vector<Packet> Stream(const std::string& name) { return ReadStream(dir_->path() + "/" + name + ".bin"); }

  static zurtest::TempDir* dir_;
  static zurtest::ProgramRun run_;
};
zurtest::TempDir* SrcCommonRealEncoders::dir_ = nullptr;
zurtest::ProgramRun SrcCommonRealEncoders::run_;

TEST_F(SrcCommonRealEncoders, H263PictureHeadersOfLibavcodec) {
  const struct {
    const char* stream;
    u8 format;
  } streams[] = {{"h263_128x96", 1},       {"h263_176x144", 2},   {"h263_352x288", 3},
                 {"h263_704x576", 4},      {"h263_1408x1152", 5}, {"h263p_176x144", 2},
                 {"h263p_320x240", 6},     {"h263p_200x120_epar", 6}};
  for (const auto& s : streams) {
    const std::vector<Packet> packets = Stream(s.stream);
    ASSERT_GE(packets.size(), 2u) << s.stream;
    // Kept across the packets of a stream, because a header with UFEP 0 takes its format and
    // custom size from the picture before.
    h263_pic_info_t info{};
    int inter = 0;
    for (const Packet& p : packets) {
      // Sized to the packet, which can be far larger than the handwritten headers.
      zurtest::GuardedPage page(p.bytes.size());
      ASSERT_TRUE(Stdh263_GetH263PicInfo(PlaceAtPageEnd(page, p.bytes), static_cast<s32>(p.bytes.size()), &info))
          << s.stream;
      EXPECT_EQ(info.width, static_cast<s32>(p.width)) << s.stream;
      EXPECT_EQ(info.height, static_cast<s32>(p.height)) << s.stream;
      EXPECT_EQ(info.source_format, s.format) << s.stream;
      ASSERT_TRUE(p.kind == 'I' || p.kind == 'P') << s.stream << " " << p.kind;
      EXPECT_EQ(info.pic_coding_type, p.kind == 'I' ? 0 : 1) << s.stream;
      inter += p.kind == 'P';
    }
    // Without an inter picture the coding type would have been checked for 0 alone.
    EXPECT_GT(inter, 0) << s.stream;
  }
}

TEST_F(SrcCommonRealEncoders, H261PictureSizeOfLibavcodec) {
  for (const char* name : {"h261_176x144", "h261_352x288"}) {
    const std::vector<Packet> packets = Stream(name);
    ASSERT_GE(packets.size(), 2u) << name;
    for (const Packet& p : packets) {
      u16 width = 0, height = 0;
      zurtest::GuardedPage page(p.bytes.size());
      ASSERT_TRUE(h261_get_pic_size(PlaceAtPageEnd(page, p.bytes), static_cast<s32>(p.bytes.size()), &width, &height));
      EXPECT_EQ(width, p.width) << name;
      EXPECT_EQ(height, p.height) << name;
    }
  }
}

TEST_F(SrcCommonRealEncoders, H264SliceTypesOfX264) {
  const std::vector<Packet> packets = Stream("h264_320x240");
  ASSERT_GE(packets.size(), 6u);
  std::map<char, int> seen;
  for (const Packet& p : packets) {
    // the NAL units of the Annex B packet: each from after its start code to the next
    std::vector<size_t> starts;
    // Written as i + 3 <= size so that a packet shorter than three bytes gives no unsigned wrap.
    // The stored index is that of the NAL header byte.
    for (size_t i = 0; i + 3 <= p.bytes.size(); ++i) {
      if (p.bytes[i] == 0 && p.bytes[i + 1] == 0 && p.bytes[i + 2] == 1) starts.push_back(i + 3);
    }
    std::vector<u16> first_mbs;
    for (size_t n = 0; n < starts.size(); ++n) {
      const size_t begin = starts[n];
      // The unit ends where the next 00 00 01 begins, three bytes before the next stored index;
      // the last unit runs to the end of the packet.
      size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : p.bytes.size();
      while (end > begin && p.bytes[end - 1] == 0) --end;  // a four-byte start code's zero
      // The low five bits are the unit type. 1 is a slice of a non-IDR picture and 5 of an IDR
      // picture; parameter sets and the like have no slice header and are passed over.
      const u8 nal_type = p.bytes[begin] & 0x1F;
      if (nal_type != 1 && nal_type != 5) continue;
      // Starts one byte later, because the reader expects first_mb as its first bits and not the
      // NAL header.
      const std::vector<u8> slice(p.bytes.begin() + static_cast<long>(begin + 1),
                                  p.bytes.begin() + static_cast<long>(end));
      zurtest::GuardedPage page(slice.size());
      bitreader_t r;
      bitreader_init(&r, PlaceAtPageEnd(page, slice), static_cast<s32>(slice.size()));
      u16 out[2];
      ASSERT_EQ(h264_read_slice_type(&r, out), 0);
      // 99 is no slice type, so a packet of unknown kind fails the comparison.
      const u16 want = p.kind == 'I' ? 2 : p.kind == 'P' ? 0 : p.kind == 'B' ? 1 : 99;
      EXPECT_EQ(out[1], want) << "picture " << p.kind;
      EXPECT_EQ(nal_type == 5, p.kind == 'I');
      // 320 x 240 is 20 x 15 = 300 macroblocks; three slices of five rows hold 100 each, so a
      // picture must collect 0, 100 and 200 in that order.
      first_mbs.push_back(out[0]);
    }
    // three slices a picture of 20 x 15 macroblocks
    EXPECT_EQ(first_mbs, (std::vector<u16>{0, 100, 200}));
    ++seen[p.kind];
  }
  // Shows that all three slice types really occurred; a stream without B pictures would otherwise
  // pass with type 1 never read.
  EXPECT_GT(seen['I'], 0);
  EXPECT_GT(seen['P'], 0);
  EXPECT_GT(seen['B'], 0);
}

}  // namespace srccommon_codec_header_test
