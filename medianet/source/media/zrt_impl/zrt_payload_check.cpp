/*
 * Decides from a received packet's size, header bytes and extension whether the legacy stack can
 * use it, and keeps what it learns on the way. CheckH26XPack picks the video test by payload type;
 * H.264 goes on to ParseH264Nalu, which reads parameter sets and slice types into m_tH264Info. The
 * audio and MPEG-4 checks fill m_dwAudioMode or the two extension bytes instead. The Add functions
 * note where each packet's payload lies in its frame, each offset following from the entry before,
 * so they must be called in packet order. Reset clears all of this between streams.
 */
#include "source/media/zrt_impl/zrt_payload_check.h"

#include <cstring>

#include "common/mnet_log.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace zrt {

namespace zrt_payload_check {

// Skips one scaling list of size entries (ITU-T H.264 7.3.2.1.1.1).
void SkipScalingList(bitreader_t* reader, s32 size) {
  // Both start at 8, the value H.264 prescribes, because the first delta is coded against it.
  s32 last = 8;
  s32 next = 8;
  for (s32 j = 0; j < size; ++j) {
    // Once next is 0 the stream holds no more deltas for this list and the remaining entries
    // repeat last. Reading on would take bits of the following fields.
    if (next != 0) {
      const s32 delta = bitreader_read_se(reader);
      // Kept within int range whatever a malformed code gives.
      next = static_cast<s32>((static_cast<s64>(last) + delta + 256) % 256);
      // The remainder keeps the sign in C++: last 8 and delta -300 give -36, which becomes 220.
      if (next < 0) next += 256;
    }
    last = (next == 0) ? last : next;
  }
}

}  // namespace zrt_payload_check

// Clears the parsed state and both header lists; the debug flag pointer stays.
void CZrtPayloadCheck::Reset() {
  m_tH264Info = TH264HeadInfo{};
  m_abyExData[0] = m_abyExData[1] = 0;
  m_dwAudioMode = 0;
  m_tH263PicInfo = h263_pic_info_t{};
  memset(&m_tH261List, 0, sizeof(m_tH261List));
  memset(&m_tH263List, 0, sizeof(m_tH263List));
}

// The two top bits tell the H.263 payload header's mode: 0x00 gives 4 bytes, 0x80 gives 8, 0xC0
// gives 12. The combination 0x40 returns 0, which callers take as no valid header.
u32 CZrtPayloadCheck::H263HeaderLen(u8 first) {
  const bool f = (first & 0x80u) != 0;
  const bool p = (first & 0x40u) != 0;
  if (!f) return p ? 0u : 4u;
  return p ? 12u : 8u;
}

bool CZrtPayloadCheck::CheckH263(TRtpPack* pack) {
  // An empty payload gets length 0 too, so its first byte is not read.
  const u32 header_len = pack->m_nRealSize >= 1 ? H263HeaderLen(pack->m_pPackData[0]) : 0u;
  if (header_len == 0) {
    if (Debug(ZRT_RCV_DBG_DROP)) {
      mnet_printf("[CheckH26XPack] h.263 dwHeaderLen:%d, Not A&B&C MODE =%d, sn=%d,ts=%d, ssrc=%d  \n", 0,
                  pack->m_nRealSize >= 1 ? pack->m_pPackData[0] >> 6 : -1, pack->m_wSequence,
                  static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
    }
    return false;
  }
  // The bytes behind the header; 0 is accepted, as a 4-byte packet in the 4-byte mode shows. A
  // size over 8192 affects only the log.
  const s32 valid = pack->m_nRealSize - static_cast<s32>(header_len);
  if ((valid < 0 || pack->m_nRealSize > 8192) && Debug(ZRT_RCV_DBG_DROP)) {
    mnet_printf("[CheckH26XPack] h.263 m_nRealSize Exception, nValidLen=%d, m_nRealSize=%d . sn=%d, ts=%d, ssrc=%d \n",
                valid, pack->m_nRealSize, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
                static_cast<s32>(pack->m_dwSSRC));
  }
  // A payload shorter than its own header cannot be stored: the header copy
  // would read past it.
  if (valid < 0) return false;
  // Matters when an H.263+ packet was sent here by CheckH26XPack: from now on it is treated as
  // plain H.263.
  pack->m_byPayload = ZRT_PT_H263;
  return true;
}

bool CZrtPayloadCheck::CheckH26XPack(TRtpPack* pack, u32 current_ssrc) {
  // A null data pointer passes only with size 0, and the cases below refuse that size before they
  // touch the data.
  if (pack == nullptr || pack->m_nRealSize < 0 || (pack->m_nRealSize > 0 && pack->m_pPackData == nullptr)) return false;
  switch (pack->m_byPayload) {
    case ZRT_PT_H261: {
      // The H.261 payload header takes 4 bytes, so a packet of exactly 4 passes with no picture
      // data.
      const s32 valid = pack->m_nRealSize - 4;
      if ((valid < 0 || pack->m_nRealSize > 8192) && Debug(ZRT_RCV_DBG_DROP)) {
        mnet_printf(
            "[CheckH26XPack] h.261 m_nRealSize Exception, nValidLen=%d, m_nRealSize=%d  . sn=%d, ts=%d, ssrc=%d  \n",
            valid, pack->m_nRealSize, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
            static_cast<s32>(pack->m_dwSSRC));
      }
      return valid >= 0;
    }
    case ZRT_PT_H263:
      return CheckH263(pack);
    case ZRT_PT_H263PLUS: {
      // The H.263+ payload header is 2 bytes and its five top bits are reserved as zero. A packet
      // with one of them set, such as 0x80, is tried as plain H.263 instead.
      if (pack->m_nRealSize >= 2 && (pack->m_pPackData[0] & 0xF8u) == 0) {
        const s32 valid = pack->m_nRealSize - 2;
        if (pack->m_nRealSize > 8192 && Debug(ZRT_RCV_DBG_DROP)) {
          mnet_printf(
              "[CheckH26XPack] h.263+ m_nRealSize Exception, nValidLen=%d, m_nRealSize=%d . sn=%d, ts=%d, ssrc=%d \n",
              valid, pack->m_nRealSize, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
              static_cast<s32>(pack->m_dwSSRC));
        }
        return true;
      }
      if (Debug(ZRT_RCV_DBG_DROP)) {
        mnet_printf("[CheckH26XPack] h.263+ dwHeaderLen:%d, Not A&B&C MODE  ,Test As 263 . sn=%d, ts=%d, ssrc=%d \n", 2,
                    pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
      }
      return CheckH263(pack);
    }
    case ZRT_PT_H264: {
      // The key flag belongs to one packet and is cleared each time, while the parameter set
      // fields stay for the packets that follow.
      m_tH264Info.m_bIsKeyFrame = 0;
      // Another source brings its own parameter sets, so size and validity learnt from the former
      // one must not carry over.
      if (pack->m_dwSSRC != current_ssrc) {
        if (Debug(ZRT_RCV_DBG_DROP)) mnet_printf("[CheckH26XPack] Parse h.264 Head ssrc change. reset 264head\n");
        m_tH264Info = TH264HeadInfo{};
      }
      const u32 debug = m_pdwDebugFlag != nullptr ? *m_pdwDebugFlag : 0u;
      if (ParseH264Nalu(pack->m_pPackData, pack->m_nRealSize, &m_tH264Info, debug) == 0) {
        if (Debug(ZRT_RCV_DBG_DROP)) {
          mnet_printf("[CheckH26xPack] Parse h.264 Head Error . sn=%d, ts=%d, ssrc=%d \n", pack->m_wSequence,
                      static_cast<s32>(pack->m_dwTimeStamp), static_cast<s32>(pack->m_dwSSRC));
        }
        return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// Undoes the H.264 escaping in place and returns the new length: 00 00 03 01 becomes 00 00 01 with
// length 3. Bytes past the new length keep their old contents.
s32 CZrtPayloadCheck::RemoveEmulationBytes(u8* bytes, s32 length) {
  s32 zeros = 0;
  s32 i = 0;
  while (i < length) {
    if (zeros >= 2 && bytes[i] == 0x03) {
      // The ranges overlap, hence memmove; for an 03 in last place the count is 0. The index
      // stays, because the byte moved here has not been looked at. Without clearing zeros, 00 00
      // 03 03 would lose both 03 bytes.
      memmove(bytes + i, bytes + i + 1, static_cast<size_t>(length - i - 1));
      --length;
      zeros = 0;  // the search starts afresh behind the dropped byte
      continue;
    }
    zeros = (bytes[i] == 0) ? zeros + 1 : 0;
    ++i;
  }
  return length;
}

// Returns 1 to accept the unit and 0 to refuse it. At least one byte must follow the NAL header,
// so length 1 is refused; types with no branch of their own are accepted unread.
s32 CZrtPayloadCheck::ParseH264Nalu(const u8* payload, s32 length, TH264HeadInfo* info, u32 debug_flag) {
  if (payload == nullptr || info == nullptr || length <= 1) return 0;
  const u8 type = payload[0] & 0x1Fu;
  if (type == 28) return 1;  // FU-A: nothing read
  bitreader_t reader;
  bitreader_init(&reader, payload + 1, length - 1);
  if (type == 1 || type == 5) {
    u16 out[2] = {0, 0};
    h264_read_slice_type(&reader, out);
    if (out[1] == 2) info->m_bIsKeyFrame = 1;
    return 1;
  }
  if (type == 7 || type == 8) {
    // Parameter sets are unescaped in a copy, so the packet's payload stays as it came for later
    // use. The copy is made only when the whole unit fits with room to spare.
    u8 work[ZRT_H264_PS_WORK_LEN];
    if (length < ZRT_H264_PS_WORK_LEN) {
      memcpy(work, payload, static_cast<size_t>(length));
      // The reader's end stays where it was: the bytes moved down leave
      // their old last bytes behind it.
      RemoveEmulationBytes(work + 1, length - 1);
      bitreader_init(&reader, work + 1, length - 1);
    }
    // Both decoders start behind the NAL header byte, where the reader was set.
    return type == 7 ? DecodeH264SPS(&reader, info, debug_flag) : DecodeH264PPS(&reader, info);
  }
  return 1;
}

// Walks the SPS in coded order. The Exp-Golomb fields vary in length, so even unused values must
// be read to reach the picture size at the right bit.
s32 CZrtPayloadCheck::DecodeH264SPS(bitreader_t* r, TH264HeadInfo* info, u32 debug_flag) {
  using zrt_payload_check::SkipScalingList;
  const u32 profile_idc = bitreader_read_bits(r, 8);
  bitreader_read_bits(r, 3);  // constraint_set0..2_flag
  bitreader_skip_bits(r, 5);
  bitreader_read_bits(r, 8);  // level_idc
  const u32 sps_id = bitreader_read_ue(r);
  info->m_bHighProfile = 0;
  // These profiles carry chroma, bit depth and scaling fields that the others lack; reading them
  // for a baseline stream would shift everything after.
  if (profile_idc == 100 || profile_idc == 110 || profile_idc == 122 || profile_idc == 144) {
    info->m_bHighProfile = 1;
    const u32 chroma_format_idc = bitreader_read_ue(r);
    if (chroma_format_idc == 3) bitreader_read_bit(r);  // separate_colour_plane_flag
    bitreader_read_ue(r);                               // bit_depth_luma_minus8
    bitreader_read_ue(r);                               // bit_depth_chroma_minus8
    bitreader_read_bit(r);                              // qpprime_y_zero_transform_bypass_flag
    if (bitreader_read_bit(r) != 0) {                   // seq_scaling_matrix_present_flag
      // Six 4x4 lists of 16 entries come first, then 8x8 lists of 64: two of them normally, six
      // for 4:4:4. A list whose flag is 0 has no entries in the stream.
      const s32 lists = chroma_format_idc == 3 ? 12 : 8;
      for (s32 i = 0; i < lists; ++i) {
        if (bitreader_read_bit(r) != 0) SkipScalingList(r, i < 6 ? 16 : 64);
      }
    }
  }
  bitreader_read_ue(r);  // log2_max_frame_num_minus4
  const u32 poc_type = bitreader_read_ue(r);
  if (poc_type == 0) {
    bitreader_read_ue(r);  // log2_max_pic_order_cnt_lsb_minus4
  } else if (poc_type == 1) {
    bitreader_read_bit(r);  // delta_pic_order_always_zero_flag
    bitreader_read_se(r);   // offset_for_non_ref_pic
    bitreader_read_se(r);   // offset_for_top_to_bottom_field
    const u32 cycle = bitreader_read_ue(r);
    // H.264 allows at most 255 here. The limit also bounds the loop when a malformed code yields a
    // huge count.
    if (cycle >= 256) return 0;
    for (u32 i = 0; i < cycle; ++i) bitreader_read_se(r);
  }
  bitreader_read_ue(r);   // num_ref_frames
  bitreader_read_bit(r);  // gaps_in_frame_num_value_allowed_flag
  // Sizes are coded in macroblocks less one: 119 means 120 macroblocks, which is 1920 pixels.
  const u32 width_mbs = bitreader_read_ue(r) + 1u;
  const u32 height_units = bitreader_read_ue(r) + 1u;
  const u32 frame_mbs_only = bitreader_read_bit(r);
  if (frame_mbs_only == 0) bitreader_read_bit(r);  // mb_adaptive_frame_field_flag
  bitreader_read_bit(r);                           // direct_8x8_inference_flag
  // Without the cropping flag the offsets stay 0 and the full macroblock size counts.
  u32 crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
  if (bitreader_read_bit(r) != 0) {
    crop_left = bitreader_read_ue(r);
    crop_right = bitreader_read_ue(r);
    crop_top = bitreader_read_ue(r);
    crop_bottom = bitreader_read_ue(r);
  }
  const u32 vui = bitreader_read_bit(r);
  u32 units = 0, scale = 0, frame_rate = 0;
  bool timing = false;
  if (vui != 0) {
    if (bitreader_read_bit(r) != 0) mnet_printf("unsupport aspect_ratio_info_present_flag\n");
    if (bitreader_read_bit(r) != 0) mnet_printf("unsupport overscan_info_present_flag\n");
    if (bitreader_read_bit(r) != 0) mnet_printf("unsupport video_signal_type_present_flag\n");
    if (bitreader_read_bit(r) != 0) mnet_printf("unsupport chroma_loc_info_present_flag\n");
    if (bitreader_read_bit(r) != 0) {
      timing = true;
      units = bitreader_read_bits(r, 32);
      scale = bitreader_read_bits(r, 32);
      bitreader_read_bit(r);  // fixed_frame_rate_flag
      // The time scale counts fields, two to a frame, hence the half: scale 50 over units 1 gives
      // 25. Integer division rounds down, so 60000 over 1001 gives 29. Zero units give 0 instead
      // of a division by zero.
      frame_rate = units == 0 ? 0u : scale / units / 2u;
    }
    bitreader_read_bits(r, 4);  // four more flags, not used
  }
  // Unsigned arithmetic: a malformed SPS wraps instead of overflowing.
  const u32 field = 2u - frame_mbs_only;
  // Crop offsets count in steps of two pixels, as for 4:2:0 pictures.
  const u32 width = 16u * width_mbs - 2u * (crop_left + crop_right);
  // A stream that may hold field pictures codes its height in pairs of macroblock rows, so field
  // is 2 and doubles both terms. Frame only: 68 units and bottom crop 4 give 1088 - 8 = 1080. With
  // fields: 34 units and crop 2 give 1080 as well.
  const u32 height = 16u * field * height_units - 2u * field * (crop_top + crop_bottom);
  if ((debug_flag & ZRT_RCV_DBG_DROP) != 0) {
    mnet_printf("[DecodeH264SPS] framerate: %d, present_flag:%d, dwNU:0x%x, dwTS:0x%x\n", static_cast<s32>(frame_rate),
                static_cast<s32>(vui), units, scale);
  }
  // Apart from m_bHighProfile the results are stored only here, so an SPS refused above leaves the
  // earlier size and id in place.
  info->m_bIsValidSPS = 1;
  info->m_dwSPSId = sps_id;
  info->m_wWidth = static_cast<u16>(width);
  info->m_wHeight = static_cast<u16>(height);
  // An SPS without timing keeps the frame rate learnt before.
  if (timing) info->m_dwFrameRate = frame_rate;
  if (info->m_wWidth == 0) mnet_printf("H264 width is 0!\n");
  if (info->m_wHeight == 0) mnet_printf("H264 height is 0!\n");
  return 1;
}

// Only the validity flag is kept. The fields are read to walk the set, and the one ground for
// refusal is the slice group count.
s32 CZrtPayloadCheck::DecodeH264PPS(bitreader_t* r, TH264HeadInfo* info) {
  bitreader_read_ue(r);   // pic_parameter_set_id
  bitreader_read_ue(r);   // seq_parameter_set_id
  bitreader_read_bit(r);  // entropy_coding_mode_flag
  bitreader_read_bit(r);  // bottom_field_pic_order_in_frame_present_flag
  const u32 groups_minus1 = bitreader_read_ue(r);
  // Bounds the loops below, whatever number a malformed code gives.
  if (groups_minus1 > 8) return 0;
  if (groups_minus1 > 0) {
    // The map type decides what follows. Type 0 has a run length for each group, so with
    // groups_minus1 at 2 three are read. Type 2 has a rectangle for each group but the last, so
    // two pairs are read. Type 1 has no further fields.
    const u32 map_type = bitreader_read_ue(r);
    if (map_type == 0) {
      for (u32 i = 0; i <= groups_minus1; ++i) bitreader_read_ue(r);  // run_length_minus1
    } else if (map_type == 2) {
      for (u32 i = 0; i < groups_minus1; ++i) {
        bitreader_read_ue(r);  // top_left
        bitreader_read_ue(r);  // bottom_right
      }
    } else if (map_type >= 3 && map_type <= 5) {
      bitreader_read_bit(r);  // slice_group_change_direction_flag
      bitreader_read_ue(r);   // slice_group_change_rate_minus1
    } else if (map_type == 6) {
      bitreader_read_ue(r);  // pic_size_in_map_units_minus1 (the ids are not read)
    }
  }
  bitreader_read_ue(r);       // num_ref_idx_l0_default_active_minus1
  bitreader_read_ue(r);       // num_ref_idx_l1_default_active_minus1
  bitreader_read_bit(r);      // weighted_pred_flag
  bitreader_read_bits(r, 2);  // weighted_bipred_idc
  bitreader_read_se(r);       // pic_init_qp_minus26
  bitreader_read_se(r);       // pic_init_qs_minus26
  bitreader_read_se(r);       // chroma_qp_index_offset
  bitreader_read_bit(r);      // deblocking_filter_control_present_flag
  bitreader_read_bit(r);      // constrained_intra_pred_flag
  bitreader_read_bit(r);      // redundant_pic_cnt_present_flag
  info->m_bIsValidPPS = 1;
  return 1;
}

bool CZrtPayloadCheck::CheckMp3Pack(const TRtpPack* pack) {
  if (pack == nullptr) return false;
  // The shared way out for a refused packet: it counts the drop whether or not logging is on. Each
  // format must take payload type, value, sequence, timestamp and SSRC in this order.
  const auto fail = [&](const char* fmt, s32 value) {
    CountDrop();
    if (Debug(ZRT_RCV_DBG_DROP)) {
      mnet_printf(fmt, pack->m_byPayload, value, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
                  static_cast<s32>(pack->m_dwSSRC));
    }
    return false;
  };
  if (pack->m_nRealSize <= 0 || pack->m_nRealSize > 1434) {
    return fail("[CZrtNetRcv::CheckMp3Pack] m_nRealSize Exception, m_byPayload=%d, m_nRealSize=%d . sn=%d, ts=%d, ssrc=%d\n",
                pack->m_nRealSize);
  }
  // The three bytes read below come from the extension, so a packet without it has to be refused
  // first.
  if (pack->m_nExSize != 1 || pack->m_pExtData == nullptr) {
    return fail(
        "[CZrtNetRcv::CheckMp3Pack] m_nRealSize Exception, m_byPayload=%d, m_nExSize=%d . sn=%d, ts=%d, ssrc=%d \n",
        pack->m_nExSize);
  }
  const u8* ext = reinterpret_cast<const u8*>(pack->m_pExtData);
  m_abyExData[0] = ext[0];
  m_abyExData[1] = ext[1];
  // For this payload the mode comes from the packet itself, unlike CheckG7xxPack, which derives it
  // from the payload type.
  m_dwAudioMode = ext[2];
  // The second byte is an index that starts at 1, so 0 cannot be valid. The members above already
  // hold this packet's bytes when it is refused.
  if (ext[1] < 1) {
    return fail(
        "[CZrtNetRcv::CheckMp3Pack] m_byIndex Exception, m_byPayload=%d, m_byIndex=%d . sn=%d, ts=%d, ssrc=%d \n",
        ext[1]);
  }
  return true;
}

bool CZrtPayloadCheck::CheckMpg4Pack(const TRtpPack* pack) {
  if (pack == nullptr) return false;
  const auto fail = [&](const char* fmt, s32 value) {
    CountDrop();
    if (Debug(ZRT_RCV_DBG_DROP)) {
      mnet_printf(fmt, pack->m_byPayload, value, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
                  static_cast<s32>(pack->m_dwSSRC));
    }
    return false;
  };
  // An empty payload passes here, unlike in CheckMp3Pack.
  if (pack->m_nRealSize < 0 || pack->m_nRealSize > 1460) {
    return fail(
        "[CZrtNetRcv::CheckMpg4Pack] m_nRealSize Exception, m_byPayload=%d, m_nRealSize=%d . sn=%d, ts=%d, ssrc=%d \n",
        pack->m_nRealSize);
  }
  // A packet with the marker bit must bring an extension of size 3, the others one of size 1. Only
  // its first two bytes are used here, in both cases.
  const s32 want = pack->m_byMark != 0 ? 3 : 1;
  if (pack->m_nExSize != want || pack->m_pExtData == nullptr) {
    return fail(
        "[CZrtNetRcv::CheckMpg4Pack] m_nRealSize Exception, m_byPayload=%d, m_nExSize=%d . sn=%d, ts=%d, ssrc=%d \n",
        pack->m_nExSize);
  }
  const u8* ext = reinterpret_cast<const u8*>(pack->m_pExtData);
  m_abyExData[0] = ext[0];
  m_abyExData[1] = ext[1];
  if (ext[1] < 1) {
    return fail(
        "[CZrtNetRcv::CheckMpg4Pack] m_byIndex Exception, m_byPayload=%d, m_byIndex=%d . sn=%d, ts=%d, ssrc=%d \n",
        ext[1]);
  }
  return true;
}

bool CZrtPayloadCheck::CheckG7xxPack(const TRtpPack* pack) {
  if (pack == nullptr) return false;
  // These payloads need no extension, so the size is the only general test; the limits 1 and 1450
  // are both allowed.
  if (pack->m_nRealSize < 1 || pack->m_nRealSize > 1450) {
    CountDrop();
    if (Debug(ZRT_RCV_DBG_DROP)) {
      mnet_printf(
          "[CZrtNetRcv::CheckG7xxPack] m_nRealSize Exception, m_byPayload=%d, m_nRealSize=%d . sn=%d, ts=%d, ssrc=%d \n",
          pack->m_byPayload, pack->m_nRealSize, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
          static_cast<s32>(pack->m_dwSSRC));
    }
    return false;
  }
  u32 mode;
  switch (pack->m_byPayload) {
    case ZRT_PT_PCMU: mode = 6; break;
    case ZRT_PT_G7231:
      // G.723.1 frames come in three sizes: 24 bytes at 6.3 kbit/s, 20 at 5.3 kbit/s and 4 for
      // silence description. A packet must therefore hold exactly one frame.
      if (pack->m_nRealSize != 4 && pack->m_nRealSize != 20 && pack->m_nRealSize != 24) {
        if (Debug(ZRT_RCV_DBG_DROP)) {
          mnet_printf(
              "[CZrtNetRcv::CheckG7xxPack] MEDIA_TYPE_G7231 m_nRealSize Exception, m_nRealSize=%d . sn=%d, ts=%d, ssrc=%d \n",
              pack->m_nRealSize, pack->m_wSequence, static_cast<s32>(pack->m_dwTimeStamp),
              static_cast<s32>(pack->m_dwSSRC));
        }
        return false;
      }
      mode = 7;
      break;
    case ZRT_PT_AUDIO5: mode = 13; break;
    case ZRT_PT_PCMA: mode = 5; break;
    case ZRT_PT_G722: mode = 10; break;
    case ZRT_PT_G728: mode = 9; break;
    case ZRT_PT_G729:
    case ZRT_PT_AUDIO99: mode = 11; break;
    case ZRT_PT_G7221C: mode = 12; break;
    case ZRT_PT_AUDIO102: mode = 14; break;
    case ZRT_PT_AUDIO103: mode = 15; break;
    default: return false;
  }
  // Stored only once the packet has passed, so a refused or unknown type leaves the former mode
  // standing.
  m_dwAudioMode = mode;
  return true;
}

// The outputs are filled from m_tH263PicInfo whatever the parser returned, so a caller has to test
// the result before using them. Each output pointer may be null. Coding type 0 is an intra picture
// and sets key.
BOOL32 CZrtPayloadCheck::GetH263PicInfo(const u8* frame, s32 length, BOOL32* key, u16* width, u16* height) {
  const BOOL32 ok = Stdh263_GetH263PicInfo(frame, length, &m_tH263PicInfo);
  if (key != nullptr) *key = m_tH263PicInfo.pic_coding_type == 0 ? 1 : 0;
  if (width != nullptr) *width = static_cast<u16>(m_tH263PicInfo.width);
  if (height != nullptr) *height = static_cast<u16>(m_tH263PicInfo.height);
  return ok;
}

// With shared set, a byte is split between two packets: the last of the previous one and the first
// of this one are the same byte of the frame. After an entry at 0 with length 100, this one starts
// at 99 if shared, else at 100.
void CZrtPayloadCheck::AddH261PackInfo(u32 header, u32 length, BOOL32 shared) {
  TZrtH261HeaderList& t = m_tH261List;
  // A full list ignores further packets and keeps those already noted.
  if (t.m_nNum >= ZRT_H261_MAX_PACKS) return;
  u32 offset = 0;
  if (t.m_nNum > 0) {
    const TZrtH261Header& prev = t.m_tzrtH261Header[t.m_nNum - 1];
    offset = prev.m_dwPos + prev.m_dwLen - (shared ? 1u : 0u);
  }
  t.m_tzrtH261Header[t.m_nNum] = TZrtH261Header{header, offset, length};
  ++t.m_nNum;
}

void CZrtPayloadCheck::AddH263PackInfo(u32 header1, u32 header2, u32 length, BOOL32 shared, u32 header_len) {
  TZrtH263HeaderList& t = m_tH263List;
  if (t.m_nNum >= ZRT_H263_MAX_PACKS) return;
  u32 mode;
  // Takes the lengths H263HeaderLen returns; another value, including its 0, adds no entry.
  switch (header_len) {
    case 4: mode = ZRT_H263_MODE_A; break;
    case 8: mode = ZRT_H263_MODE_B; break;
    case 12: mode = ZRT_H263_MODE_A4; break;
    default: return;
  }
  u32 offset = 0;
  if (t.m_nNum > 0) {
    const TZrtH263Header& prev = t.m_tzrtH263Header[t.m_nNum - 1];
    // The same overlap rule as for H.261: the shared byte is counted once.
    offset = prev.m_dwPos + prev.m_dwLen - (shared ? 1u : 0u);
  }
  // A 4-byte header has no second word, so header2 is dropped and 0 stored whatever the caller
  // passed.
  t.m_tzrtH263Header[t.m_nNum] = TZrtH263Header{mode, header1, mode == ZRT_H263_MODE_A ? 0u : header2, offset, length};
  ++t.m_nNum;
}

// Uses the same list as plain H.263, told apart by the mode. No byte is shared between packets
// here, so the offsets simply add up: lengths 100 and 50 lie at 0 and 100, and the next at 150.
void CZrtPayloadCheck::AddH263PlusPackInfo(u16 header, u32 length) {
  TZrtH263HeaderList& t = m_tH263List;
  if (t.m_nNum >= ZRT_H263_MAX_PACKS) return;
  u32 offset = 0;
  if (t.m_nNum > 0) {
    const TZrtH263Header& prev = t.m_tzrtH263Header[t.m_nNum - 1];
    offset = prev.m_dwPos + prev.m_dwLen;
  }
  t.m_tzrtH263Header[t.m_nNum] = TZrtH263Header{ZRT_H263_MODE_PLUS, header, 0u, offset, length};
  ++t.m_nNum;
}

}  // namespace zrt
