/*
 * Builds the CRC tables at compile time and uses them to checksum a packet that carries its own
 * CRC. WriteCsumElement lays out the element and records where the two CRC bytes lie;
 * UpdatePacketCsum later computes the real value and stores it there. The update has to come after
 * every other byte of the packet is final, because a later change would no longer match the stored
 * CRC.
 */
#include "modules/rtp_rtcp/source/csum_extension_writer.h"

#include <array>

namespace webrtc {

namespace csum_extension_writer_cc {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t r = static_cast<uint16_t>(i);
    // Eight right shifts, with the polynomial folded in whenever a 1 falls out. For i = 128 the 1
    // falls out only on the last shift, so the entry is 0xA001 itself.
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) != 0 ? static_cast<uint16_t>((r >> 1) ^ 0xA001) : static_cast<uint16_t>(r >> 1);
    table[i] = r;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
static_assert(kCrc16Table[1] == 0xC0C1 && kCrc16Table[2] == 0xC181 && kCrc16Table[3] == 0x0140);

// Tables for eight bytes at a time: entry k of a byte value is the
// remainder of that byte followed by k zero bytes.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeSlicedTables() {
  std::array<std::array<uint16_t, 256>, 8> t{};
  t[0] = MakeCrc16Table();
  for (int k = 1; k < 8; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const uint16_t prev = t[k - 1][b];
      // Feeding one more zero byte through the register turns entry k - 1 into entry k.
      t[k][b] = static_cast<uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
    }
  }
  return t;
}

constexpr std::array<std::array<uint16_t, 256>, 8> kCrc16Sliced = MakeSlicedTables();

}  // namespace csum_extension_writer_cc

uint16_t Crc16Update(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc >> 8) ^ csum_extension_writer_cc::kCrc16Table[(crc ^ byte) & 0xFF]);
}

uint16_t Crc16(uint16_t init, const uint8_t* data, size_t length) {
  // The same byte steps, eight bytes per round: the register meets the
  // first two bytes, and each byte then looks up the table of its distance
  // from the end of the round.
  const auto& t = csum_extension_writer_cc::kCrc16Sliced;
  uint32_t crc = init;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint8_t* p = data + i;
    // The register never exceeds 16 bits, so it folds into the first two bytes alone and lo >> 8
    // stays a valid table index.
    const uint32_t lo = (static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)) ^ crc;
    crc = t[7][lo & 0xFF] ^ t[6][lo >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^
          t[0][p[7]];
  }
  for (; i < length; ++i) crc = Crc16Update(static_cast<uint16_t>(crc), data[i]);
  return static_cast<uint16_t>(crc);
}

bool CsumExtensionWriter::Init(uint8_t* packet, uint16_t element_offset) {
  packet_ = packet;
  element_offset_ = element_offset;
  bytes_written_ = 0;
  packet_csum_offset_ = 0;
  return true;
}

bool CsumExtensionWriter::SetPacketCsumOffset(uint16_t offset) {
  packet_csum_offset_ = offset;
  return true;
}

uint16_t CsumExtensionWriter::WriteCsumElement(uint16_t frame_csum, uint8_t start_code_length,
                                               uint16_t packet_csum) {
  // Three leading bytes plus the 4-byte CRC item make 7; each optional item adds 4.
  const size_t size = 7 + (frame_csum != 0 ? 4 : 0) + (start_code_length != 0 ? 4 : 0);
  // The offset is compared first so that the subtraction cannot wrap around.
  if (buffer_length_ != 0 && (element_offset_ > buffer_length_ || size > buffer_length_ - element_offset_))
    return 0;
  uint8_t* p = packet_ + element_offset_;
  // The first three bytes are filled in last, once the length is known.
  size_t pos = 3;
  if (frame_csum != 0) {
    p[pos++] = kCsumItemFrameCsum;
    p[pos++] = 2;
    p[pos++] = static_cast<uint8_t>(frame_csum >> 8);
    p[pos++] = static_cast<uint8_t>(frame_csum);
  }
  if (start_code_length != 0) {
    p[pos++] = kCsumItemStartCodeLength;
    p[pos++] = 1;
    p[pos++] = start_code_length;
    p[pos++] = 0;
  }
  p[pos++] = kCsumItemPacketCrc;
  p[pos++] = 2;
  // With the element at offset 16 and no optional items, pos is 5 here and the CRC lies at offset
  // 21.
  packet_csum_offset_ = static_cast<uint16_t>(element_offset_ + pos);
  p[pos++] = static_cast<uint8_t>(packet_csum >> 8);
  p[pos++] = static_cast<uint8_t>(packet_csum);
  p[0] = kCsumElementId;
  // The length leaves out the id and length bytes: with both optional items pos is 15 and the
  // length 13.
  p[1] = static_cast<uint8_t>(pos - 2);
  p[2] = kCsumFormat;
  bytes_written_ = static_cast<uint16_t>(bytes_written_ + pos);
  return bytes_written_;
}

uint16_t CsumExtensionWriter::UpdatePacketCsum(const uint8_t* data, size_t length) {
  if (buffer_length_ != 0 &&
      (packet_csum_offset_ + static_cast<size_t>(2) > buffer_length_ || (data == packet_ && length > buffer_length_)))
    return 0;
  // The field lies inside the range being summed, so a checker must also zero it before comparing.
  packet_[packet_csum_offset_] = 0;
  packet_[packet_csum_offset_ + 1] = 0;
  const uint16_t crc = Crc16(kCrc16Init, data, length);
  packet_[packet_csum_offset_] = static_cast<uint8_t>(crc >> 8);
  packet_[packet_csum_offset_ + 1] = static_cast<uint8_t>(crc);
  return crc;
}

}  // namespace webrtc
