// The message names of the four classes, in type order, as they travel.

#include <iterator>

#include "rtcadapter/rtcwire.h"

// Four tables hold the wire name of each message, one table per message class, and the position of
// an entry is its type number. RtcMsgName picks the table by class and the entry by type;
// RtcMsgNameOrUnknown wraps it for callers that need a text in every case. The array sizes come
// from the same constants that the lookup uses as upper bounds, so a table and its check change
// together. The data is constant, so lookups need no lock and a returned pointer stays valid while
// the program runs.
const char* const g_achRtcRegMsgName[kRtcRegMsgNum] = {
    "register_req",
    "register_rsp",
    "unregister_req",
    "unregister_rsp",
};

// Spelling and letter case are part of the protocol text, so each entry is kept byte for byte as
// it stands.
const char* const g_achRtcCallMsgName[kRtcCallMsgNum] = {
    "setup",
    "callincomming",
    "answer",
    "connect",
    "disconnect",
    "bye",
    "keepalive",
    "keepalive_rsp",
    "redirect",
};

// The numbers at the line ends are the type values. A name inserted in the middle would shift
// every later type, so a new one goes at the end together with a larger kRtcConfMsgNum. Raising
// the constant without adding a name still compiles and leaves a null pointer in the last place.
const char* const g_achRtcConfMsgName[kRtcConfMsgNum] = {
    "transport_req",          // 0
    "transport_rsp",          // 1
    "transport_destroy",      // 2
    "termnumber_assign",      // 3
    "terminallist_req",       // 4
    "terminallist_rsp",       // 5
    "terminallist_notify",    // 6
    "streamlist_req",         // 7
    "streamlist_rsp",         // 8
    "streamlist_notify",      // 9
    "mixStreamlist_notify",   // 10
    "streamlist_cmd",         // 11
    "subscribe",              // 12
    "subscribe_change",       // 13
    "subscribe_error",        // 14
    "subscribe_stop",         // 15
    "publish_stop",           // 16
    "sdp_puboffer",           // 17
    "sdp_pubanswer",          // 18
    "sdp_suboffer",           // 19
    "sdp_subanswer",          // 20
    "inviteTerminal_req",     // 21
    "inviteTerminal_error",   // 22
    "dropTerminal",           // 23
    "simpleConfInfo_ind",     // 24
    "confWillEnd_ind",        // 25
    "dropConference",         // 26
    "applyChair_req",         // 27
    "applyChair_rsp",         // 28
    "applyChair_ind",         // 29
    "specChair_req",          // 30
    "specChair_rsp",          // 31
    "cancelChair_ind",        // 32
    "makeTerQuiet_cmd",       // 33
    "makeTerMute_cmd",        // 34
    "setAudioVolume_cmd",     // 35
    "cancelMute_req",         // 36
    "termStatus_ind",         // 37
    "termStatusList_notify",  // 38
    "delayConfTime_req",      // 39
    "delayConfTime_rsp",      // 40
    "delayConfTime_ind",      // 41
    "modifyConfInfo_req",     // 42
    "modifyConfInfo_rsp",     // 43
    "applySpeaker_req",       // 44
    "applySpeaker_rsp",       // 45
    "applySpeaker_ind",       // 46
    "specSpeaker_req",        // 47
    "specSpeaker_rsp",        // 48
    "specSpeaker_ind",        // 49
    "cancelSpeaker_cmd",      // 50
    "cancelSpeaker_ind",      // 51
    "confPassword_req",       // 52
    "confPassword_rsp",       // 53
    "viplist_notify",         // 54
    "seeBroadcast_cmd",       // 55
    "simpleMsg_ind",          // 56
    "vmpParam_notify",        // 57
    "fecc_msg",               // 58
    "restartICE_req",         // 59
    "restartICE_rsp",         // 60
    "flowctrl_cmd",           // 61
    "confinfo_req",           // 62
    "confinfo_ind",           // 63
    "recordinfo_notify",      // 64
    "changeMeeting_cmd",      // 65
    "changeMeeting_req",      // 66
    "changeMeeting_rsp",      // 67
    "confSubscribe_cmd",      // 68
    "terminalInfo_cmd",       // 69
    "terminalInfo_error",     // 70
    "chimeIn_req",            // 71
    "chimeInStatus_ind",      // 72
    "otherReqChimeIn_ind",    // 73
    "addTerToMix_cmd",        // 74
    "removeTerFromMix_cmd",   // 75
    "videoAlias_cmd",         // 76
    "videoAlias_ind",         // 77
    "videoAlias_req",         // 78
    "videoAlias_rsp",         // 79
    "vrs_msg",                // 80
    "watermark_notify",       // 81
    "custom_msg",             // 82
    "auto_ack",               // 83
};

// Types start at 0 again in each class: 0 is "redirect_ind" here but "setup" in the call table, so
// a type has a meaning only together with its class.
const char* const g_achRtcWithoutCallMsgName[kRtcWithoutCallMsgNum] = {
    "redirect_ind",
    "redirect_rsp",
    "facility",
};

// Gives null for an unknown class or a type outside its table. Negative types are turned away
// first because the checks below test the upper end only: -1 would pass them and read before the
// array. In the conference class 83 gives "auto_ack" and 84 gives null.
const char* RtcMsgName(int32_t msgClass, int32_t msgType) {
  if (msgType < 0) return nullptr;
  switch (msgClass) {
    case emRtcMsgClassReg:
      return msgType < kRtcRegMsgNum ? g_achRtcRegMsgName[msgType] : nullptr;
    case emRtcMsgClassCall:
      return msgType < kRtcCallMsgNum ? g_achRtcCallMsgName[msgType] : nullptr;
    case emRtcMsgClassConf:
      return msgType < kRtcConfMsgNum ? g_achRtcConfMsgName[msgType] : nullptr;
    case emRtcMsgClassWithoutCall:
      return msgType < kRtcWithoutCallMsgNum ? g_achRtcWithoutCallMsgName[msgType] : nullptr;
    default:
      return nullptr;
  }
}

// Suited to a "%s" argument, where a null pointer must not go: registration type 4, one past the
// last, gives "unknown".
const char* RtcMsgNameOrUnknown(int32_t msgClass, int32_t msgType) {
  const char* name = RtcMsgName(msgClass, msgType);
  return name != nullptr ? name : "unknown";
}
