#pragma once
// The packet checksum element of the two-byte header-extension form and its
// CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR; the check value of "123456789" is 0x4B37).
//
// Element, as written (big-endian values):
//   id 102 | length L | format 1 | items ...
// items, 4 bytes each and in this order:
//   01 02 <frame checksum>        when the frame checksum is not 0
//   02 01 <start-code length> 00  when the start-code length is not 0
//   03 02 <packet CRC>            always
// so L is 5, 9 or 13 and the element 7, 11 or 15 bytes long.
//
// The packet CRC covers the whole packet (header, extension block with its
// padding, payload) computed while its own two bytes are zero.
//
// The writer lives on the stack for one packet. Given the packet buffer's
// length (SetBufferLength) it writes only inside it: an element that does
// not fit is not written (WriteCsumElement gives 0) and a CRC field or
// range outside the buffer is not touched (UpdatePacketCsum gives 0).
// Without a length the caller guarantees room for 15 bytes at the element
// offset and a CRC offset inside the packet.

#include <cstddef>
#include <cstdint>

namespace webrtc {

// Element id of the checksum element.
constexpr uint8_t kCsumElementId = 102;
// The checksum format byte.
constexpr uint8_t kCsumFormat = 1;
// Checksum item types.
constexpr uint8_t kCsumItemFrameCsum = 1;
constexpr uint8_t kCsumItemStartCodeLength = 2;
constexpr uint8_t kCsumItemPacketCrc = 3;
// Initial register of the packet CRC.
constexpr uint16_t kCrc16Init = 0xFFFF;

// One table step for one byte.
uint16_t Crc16Update(uint16_t crc, uint8_t byte);
// The CRC of length bytes from the initial value; 0 bytes give the initial
// value.
uint16_t Crc16(uint16_t init, const uint8_t* data, size_t length);

class CsumExtensionWriter {
 public:
  CsumExtensionWriter(uint8_t* packet, uint16_t element_offset) { Init(packet, element_offset); }

  // Takes the packet and the element offset; clears the running count and
  // the CRC offset. Returns true.
  bool Init(uint8_t* packet, uint16_t element_offset);
  // The packet buffer's length in bytes; 0 (the default) checks nothing.
  void SetBufferLength(size_t length) { buffer_length_ = length; }
  // Where the 2-byte packet CRC lies, from the packet's first byte. True.
  bool SetPacketCsumOffset(uint16_t offset);
  // Writes the element at the element offset (the optional items only for
  // non-zero arguments, the CRC value as given), records the CRC offset and
  // returns the element bytes written since Init.
  uint16_t WriteCsumElement(uint16_t frame_csum, uint8_t start_code_length, uint16_t packet_csum);
  // Zeroes the CRC field, computes the CRC over data[0, length) and writes
  // it big-endian into the field; returns it. data is the packet itself.
  uint16_t UpdatePacketCsum(const uint8_t* data, size_t length);

  uint16_t PacketCsumOffset() const { return packet_csum_offset_; }
  uint16_t BytesWritten() const { return bytes_written_; }

 private:
  uint8_t* packet_ = nullptr;
  uint16_t element_offset_ = 0;
  uint16_t bytes_written_ = 0;
  uint16_t packet_csum_offset_ = 0;
  size_t buffer_length_ = 0;
};

}  // namespace webrtc
