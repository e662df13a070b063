#pragma once
// The u16 result codes of the legacy RTP stack. Every legacy object answers
// one of these (0 success); the legacy media turns any non-zero code into -1.
//   15001..15005  the fixed-unit queues and the resend loop buffer
//   16000..16221  the sender, the receiver and the two sessions
//   0xFFFF        a datagram could not be handed on to the library

#include "common/mnet_types.h"

#define ZRT_OK 0u

// ---- queues and loop buffers ----
#define ZRT_ERR_LB_ARG 15001u      // no data or destination, or a length out of range
#define ZRT_ERR_LB_EMPTY 15002u    // queue empty; slot holds another packet; unusable stored length
#define ZRT_ERR_LB_FULL 15003u     // queue full
#define ZRT_ERR_LB_NOMEM 15004u    // no memory behind the queue; resend buffer off or absent
#define ZRT_ERR_LB_LEN 15005u      // stored length out of range; packet or extension too long

// ---- sender, receiver and sessions ----
#define ZRT_ERR_RSFEC 16000u        // RS FEC sender/filter cannot start or stop (no session, refused)
#define ZRT_ERR_PARAM 16001u        // bad argument, unsupported type, frame refused, negative redundancy
#define ZRT_ERR_NOT_CREATED 16002u  // sender without its RTP or RTCP session
#define ZRT_ERR_NOMEM 16003u        // out of memory
#define ZRT_ERR_NETSENDER 16004u    // net sender cell not allocated; broadcast not offered
#define ZRT_ERR_SSRC_ZERO 16005u    // SSRC 0 given to a session's Create
#define ZRT_ERR_QUEUE_SIZE 16006u   // the send queue refused its size
#define ZRT_ERR_NOT_READY 16007u    // write/send/report without SSRC, partner, queue or net sender
#define ZRT_ERR_NO_FBBUF 16008u     // feedback or resend message without feedback buffer or net sender
#define ZRT_ERR_SSRC_OWN 16010u     // a received RTP packet carries the session's own SSRC
#define ZRT_ERR_H261_NUM 16012u     // H.261 entry count 0 or above 32
#define ZRT_ERR_PACK_LONG 16013u    // one-packet frame longer than 1450 bytes
#define ZRT_ERR_H263_NUM 16014u     // H.263 frame with a bad packet count (FEC path)
#define ZRT_ERR_H26X_LEN 16015u     // H.261/H.263 packet longer than 1450 bytes
#define ZRT_ERR_H264 16018u         // H.264 table does not fit the frame; short table with FEC
#define ZRT_ERR_RCV_PARAM 16100u    // receiver Create: frame size 0 or above 524288, no callback
#define ZRT_ERR_RCV_NOMEM 16102u    // receiver out of memory (sessions, buffers, slots, blocks)
#define ZRT_ERR_RCV_SESSION 16107u  // receiver operation needs both sessions
#define ZRT_ERR_NOLOCK 16201u       // a session lock missing or not creatable
#define ZRT_ERR_QUEUE_PUT 16205u    // no send queue, or it refused the packet
#define ZRT_ERR_NO_PROBE 16206u     // packet request without probe data
#define ZRT_ERR_FEC_MODE 16219u     // FEC mode outside 0..3
#define ZRT_ERR_FEC_PARAM 16221u    // FEC parameters refused

// ---- the exit into the library ----
#define ZRT_ERR_NETSEND 0xFFFFu  // no holder/data/packet, or the data-flow callback refused
