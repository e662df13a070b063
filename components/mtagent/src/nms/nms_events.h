#pragma once
// The NMS events: one row per number 29001..29061. The same numbers are the
// platform events between the agent (or the guard) and the adapter and, by
// name, the "eventid" of the JSON messages exchanged with the NMS.
//
// A row: X(constant, number, sent name, accepted name)
// - sent name: the "eventid" the outbound lookup (GetNmsEventName) gives the
//   number; nullptr when the number is never named in an outbound text;
// - accepted name: the "eventid" the inbound lookup (GetNmsEventId) maps to
//   the number; nullptr when no received text yields it.
// The constant is the sent name, else the accepted name, else the internal
// name of an event that only travels between the agent and the adapter.
// Rows are in number order, one per number, none missing (the catalogue
// checks it at compile time).

#include <cstdint>


#define NMS_EVENTS(X)                                                                                  \
  X(EV_SETHBTIME_CMD, 29001, "EV_SETHBTIME_CMD", "EV_SETHBTIME_CMD")                                   \
  X(EV_DISCONNECTED_IND, 29002, "EV_DISCONNECTED_IND", "EV_DISCONNECTED_IND")                          \
  X(EV_REG_REQ, 29003, "EV_REG_REQ", "EV_REG_REQ")                                                     \
  X(EV_REG_ACK, 29004, "EV_REG_ACK", "EV_REG_ACK")                                                     \
  X(EV_REG_NACK, 29005, "EV_REG_NACK", "EV_REG_NACK")                                                  \
  X(EV_LOGOUT_REQ, 29006, "EV_LOGOUT_REQ", "EV_LOGOUT_CMD")                                            \
  X(EV_LOGOUT_RESULT_IND, 29007, nullptr, nullptr)                                                     \
  X(EV_HEARTBEAT_REQ, 29008, "EV_HEARTBEAT_REQ", "EV_HEARTBEAT_REQ")                                   \
  X(EV_HEARTBEAT_ACK, 29009, "EV_HEARTBEAT_ACK", "EV_HEARTBEAT_ACK")                                   \
  X(EV_SHOULD_CONNSRV_MSG, 29010, "EV_SHOULD_CONNSRV_MSG", "EV_SHOULD_CONNSRV_MSG")                    \
  X(EV_CONNSRV_DESC_MSG, 29011, "EV_CONNSRV_DESC_MSG", "EV_CONNSRV_DESC_MSG")                          \
  X(EV_CONNSRV_CONN_MSG, 29012, "EV_CONNSRV_CONN_MSG", "EV_CONNSRV_CONN_MSG")                          \
  X(EV_ALARM_MSG, 29013, "EV_ALARM_MSG", "EV_ALARM_MSG")                                               \
  X(EV_CONF_INFO, 29014, "EV_CONF_INFO", "EV_CONF_INFO")                                               \
  X(EV_MT_CODEC_STATUS_MSG, 29015, "EV_MT_CODEC_STATUS_MSG", nullptr)                                  \
  X(EV_PFMINFO_MSG, 29016, "EV_PFMINFO_MSG", "EV_PFMINFO_MSG")                                         \
  X(EV_VERSION_MSG, 29017, "EV_VERSION_MSG", "EV_VERSION_MSG")                                         \
  X(EV_EXCEPTION_FILE, 29018, "EV_EXCEPTION_FILE", "EV_EXCEPTION_FILE")                                \
  X(EV_BANDWIDTH_MSG, 29019, "EV_BANDWIDTH_MSG", "EV_BANDWIDTH_MSG")                                   \
  X(EV_NETINFO_MSG, 29020, "EV_NETINFO_MSG", "EV_NETINFO_MSG")                                         \
  X(EV_PFMINFO_REQ, 29021, nullptr, "EV_PFMINFO_REQ")                                                  \
  X(EV_PFMINFO_EX_MSG, 29022, nullptr, nullptr)                                                        \
  X(EV_GETLOG_REQ, 29023, nullptr, "EV_GETLOG_REQ")                                                    \
  X(EV_GETLOG_ACK, 29024, "EV_GETLOG_ACK", nullptr)                                                    \
  X(EV_GETLOG_NACK, 29025, "EV_GETLOG_NACK", nullptr)                                                  \
  X(EV_LOG_UPLOAD_PROGRESS_NTF, 29026, "EV_LOG_UPLOAD_PROGRESS_NTF", nullptr)                          \
  X(EV_UPLOAD_LOG_CMD, 29027, nullptr, nullptr)                                                        \
  X(EV_PACKETCAPTURE_START_REQ, 29028, nullptr, "EV_PACKETCAPTURE_START_REQ")                          \
  X(EV_PACKETCAPTURE_STOP_REQ, 29029, nullptr, "EV_PACKETCAPTURE_STOP_REQ")                            \
  X(EV_PACKETCAPTURE_START_ACK, 29030, "EV_PACKETCAPTURE_START_ACK", nullptr)                          \
  X(EV_PACKETCAPTURE_START_NACK, 29031, "EV_PACKETCAPTURE_START_NACK", nullptr)                        \
  X(EV_PACKETCAPTURE_STOP_ACK, 29032, "EV_PACKETCAPTURE_STOP_ACK", nullptr)                            \
  X(EV_PACKETCAPTURE_STOP_NACK, 29033, "EV_PACKETCAPTURE_STOP_NACK", nullptr)                          \
  X(EV_UPLOAD_PACKETCAPTURE_CMD, 29034, nullptr, nullptr)                                              \
  X(EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF, 29035, "EV_PACKETCAPTURE_UPLOAD_PROGRESS_NTF", nullptr)      \
  X(EV_GETLOG_FILE_ACK, 29036, nullptr, nullptr)                                                       \
  X(EV_VOLUME_REQ, 29037, nullptr, "EV_VOLUME_REQ")                                                    \
  X(EV_VOLUME_ACK, 29038, "EV_VOLUME_ACK", nullptr)                                                    \
  X(EV_BLUNT_INFO, 29039, "EV_BLUNT_INFO", nullptr)                                                    \
  X(EV_AUDIO_VIDEO_STATUS_REQ, 29040, nullptr, "EV_AUDIO_VIDEO_STATUS_REQ")                            \
  X(EV_AUDIO_VIDEO_STATUS_ACK, 29041, "EV_AUDIO_VIDEO_STATUS_ACK", nullptr)                            \
  X(EV_STATE_SECRET_INFO, 29042, "EV_STATE_SECRET_INFO", nullptr)                                      \
  X(EV_VIDEO_FORMAT_INFO, 29043, "EV_VIDEO_FORMAT_INFO", nullptr)                                      \
  X(EV_NETWORK_CONFIG_INFO, 29044, "EV_NETWORK_CONFIG_INFO", nullptr)                                  \
  X(EV_CONFIG_1ST_VIDEO_FORMAT_CMD, 29045, nullptr, "EV_CONFIG_1ST_VIDEO_FORMAT_CMD")                  \
  X(EV_CONFIG_1ST_VIDEO_FORMAT_NTF, 29046, "EV_CONFIG_1ST_VIDEO_FORMAT_NTF", nullptr)                  \
  X(EV_CONFIG_REG_ADDR_CMD, 29047, nullptr, "EV_CONFIG_REG_ADDR_CMD")                                  \
  X(EV_CONFIG_REG_ADDR_NTF, 29048, "EV_CONFIG_REG_ADDR_NTF", nullptr)                                  \
  X(EV_CONFIG_NETWORK_CMD, 29049, nullptr, "EV_CONFIG_NETWORK_CMD")                                    \
  X(EV_CONFIG_NETWORK_NTF, 29050, "EV_CONFIG_NETWORK_NTF", nullptr)                                    \
  X(EV_WEBRTC_STATIS, 29051, "EV_WEBRTC_STATIS", nullptr)                                              \
  X(EV_CONFIG_RESTART_CMD, 29052, nullptr, "EV_CONFIG_RESTART_CMD")                                    \
  X(EV_CAMERAS_ADD, 29053, "EV_CAMERAS_ADD", nullptr)                                                  \
  X(EV_CAMERAS_UPDATE, 29054, "EV_CAMERAS_UPDATE", nullptr)                                            \
  X(EV_CAMERAS_DEL, 29055, "EV_CAMERAS_DEL", nullptr)                                                  \
  X(EV_MICROPHONES_ADD, 29056, "EV_MICROPHONES_ADD", nullptr)                                          \
  X(EV_MICROPHONES_UPDATE, 29057, "EV_MICROPHONES_UPDATE", nullptr)                                    \
  X(EV_MICROPHONES_DEL, 29058, "EV_MICROPHONES_DEL", nullptr)                                          \
  X(EV_MEDIA_COLLECT_CONFIG_CMD, 29059, nullptr, "EV_MEDIA_COLLECT_CONFIG_CMD")                        \
  X(EV_COLLECT_DATA_MSG, 29060, nullptr, nullptr)                                                      \
  X(EV_MT_OPERATE_INFO, 29061, "EV_MT_OPERATE_INFO", nullptr)

// One constant per row: its number.
#define NMS_EVENT_CONSTANT(constant, number, sent, accepted) inline constexpr uint16_t constant = number;
NMS_EVENTS(NMS_EVENT_CONSTANT)
#undef NMS_EVENT_CONSTANT

// The accepted spelling of 29006: the NMS's logout command.
inline constexpr uint16_t EV_LOGOUT_CMD = EV_LOGOUT_REQ;

inline constexpr uint16_t kNmsEventFirst = EV_SETHBTIME_CMD;
inline constexpr uint16_t kNmsEventLast = EV_MT_OPERATE_INFO;
inline constexpr uint32_t kNmsEventCount = kNmsEventLast - kNmsEventFirst + 1;
