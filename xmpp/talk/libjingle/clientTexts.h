#pragma once
// The texts of this system's own XMPP extensions: every client writes and
// reads the same ones, so they live in one place.

#include <cstdint>

// Private-storage documents (the directory, the saved rooms, the rooms'
// history marks, the custom configuration).
inline constexpr const char* NS_QUORVAN_DMS_GROUP = "http://mtstack.invalid/dms/group";
inline constexpr const char* NS_QUORVAN_DMS_MEMBER = "http://mtstack.invalid/dms/member";
inline constexpr const char* NS_QUORVAN_CUSTOM_CONFIG = "quorvan:custom_config";
inline constexpr const char* NS_QUORVAN_CHATROOM = "http://mtstack.invalid/chatroom";
inline constexpr const char* NS_QUORVAN_CHATROOM_HISTORY = "http://mtstack.invalid/chatroom_history";
// The in-band file-share steps: the scheme, two colons, two slashes and
// the service's host, no path (the form every client of the platform uses).
inline constexpr const char* NS_QUORVAN_FILESHARE = "http:://mtstack.invalid";
// The peer-to-peer session layer: its session messages, the transport
// information of its channels, and the session type (and description
// namespace) of the file share.
inline constexpr const char* NS_QUORVAN_P2P_SESSION = "http://mtstack.invalid/p2p/session";
inline constexpr const char* NS_QUORVAN_P2P_TRANSPORT = "http://mtstack.invalid/p2p/transport";
inline constexpr const char* NS_QUORVAN_SHARE_SESSION = "http://mtstack.invalid/p2p/share";

// The node of this client's caps element: written in the own presence, and
// the only node whose capability words are taken from a peer's presence.
inline constexpr const char* CLIENT_CAPS_NODE = "http://mtstack.invalid/caps";
// The version of the caps element (written as the dotted quad 2.5.2.0).
inline constexpr uint32_t CLIENT_CAPS_VERSION = 0x02050200;

// The head of the reason of a room invitation this system sends (an
// 11-character domain name): the reason then carries the persistent flag,
// the room kind and the Base64 form of the room's name field.
inline constexpr const char* INVITE_REASON_MARKER = "mts.invalid";
inline constexpr uint32_t INVITE_REASON_MARKER_LEN = 11;
