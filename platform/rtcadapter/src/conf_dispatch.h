#pragma once
// Conference messages of a call: the receive dispatcher, the conference
// up-call and the automatic acknowledgement. The send entry is
// zrtSendConfCtrlMsg (rtcadapter.h, conf_send.cpp).
//
// Everything here runs with the adapter lock held by the caller: the
// transport's receive path for received frames, zrtSendConfCtrlMsg for the
// local answers of subscribe_stop and publish_stop. Results are 0 for success
// and -1 for failure.

#include <cstdint>

#include "rtcadapter/rtcwire.h"

// Invokes the conference up-call with the call's application handle. The body
// stays the caller's and lives only for the duration of the up-call.
int32_t NotifyConfMsg(int32_t hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);

// Hands record rec up as message type: the up-call length is the record's own
// size, never the length of what it holds (an up-call copies that many bytes).
template <class T>
int32_t NotifyConfRecord(int32_t hCall, uint16_t type, const T& rec) {
  static_assert(sizeof(T) <= 0xFFFF, "an up-call length is 16 bits");
  return NotifyConfMsg(hCall, type, reinterpret_cast<const uint8_t*>(&rec), static_cast<uint16_t>(sizeof(T)));
}

// Sends "auto_ack" for the received message of type wAckedMsgType when the
// peer runs transactions and the message carried a branch; then completes
// the acknowledged transaction.
int32_t SendAutoAck(int32_t hCall, uint16_t wAckedMsgType, const TMsgHeader& received);

// Handles one received conference message (text of len bytes, its header read
// from the raw text) of call hCall: decodes its body, runs the call's
// transactions, keeps the SDP sessions and hands it up. A body that does not
// decode is dropped and logged.
int32_t ProcessingConfMsg(const char* text, uint32_t len, const TMsgHeader& header, int32_t hCall,
                          uint16_t wMsgType);
