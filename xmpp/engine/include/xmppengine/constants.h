/*
 * Gives one spelling of each protocol name to code that builds or matches stanzas. The plain
 * strings are compile-time constants defined here, while the QName objects are only declared and
 * need one definition elsewhere in the program. Nothing here promises that those objects are built
 * before another file's static initialisers run. The strings are bare pointers, so compare their
 * text, not their addresses.
 */
#pragma once
// Namespaces and names the engine and the stanza tasks share.

#include "xmppengine/xmlelement.h"

namespace buzz {

inline constexpr const char* NS_CLIENT = "jabber:client";
inline constexpr const char* NS_STREAM = "http://etherx.jabber.org/streams";
// Qualifies the conditions inside a stream error, which ends the whole stream; NS_STANZA does so
// for an error answering a single stanza.
inline constexpr const char* NS_XSTREAM = "urn:ietf:params:xml:ns:xmpp-streams";
inline constexpr const char* NS_STANZA = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr const char* NS_TLS = "urn:ietf:params:xml:ns:xmpp-tls";
inline constexpr const char* NS_SASL = "urn:ietf:params:xml:ns:xmpp-sasl";
inline constexpr const char* NS_BIND = "urn:ietf:params:xml:ns:xmpp-bind";
inline constexpr const char* NS_SESSION = "urn:ietf:params:xml:ns:xmpp-session";
// XML binds the xml prefix to this name without a declaration, so xml:lang='en' resolves here.
inline constexpr const char* NS_XML = "http://www.w3.org/XML/1998/namespace";

// Stanzas and their common children (jabber:client).
extern const QName QN_MESSAGE;
extern const QName QN_PRESENCE;
extern const QName QN_IQ;
extern const QName QN_BODY;
extern const QName QN_SUBJECT;
extern const QName QN_THREAD;
extern const QName QN_SHOW;
extern const QName QN_STATUS;
extern const QName QN_PRIORITY;
extern const QName QN_ERROR;

// Attributes in no namespace.
extern const QName QN_ID;
extern const QName QN_TYPE;
extern const QName QN_TO;
extern const QName QN_FROM;
extern const QName QN_CODE;
extern const QName QN_NAME;
extern const QName QN_VALUE;
extern const QName QN_XMLNS;  // never an attribute of ours: namespaces are QName parts
extern const QName QN_XML_LANG;

// Stream elements.
extern const QName QN_STREAM_STREAM;
extern const QName QN_STREAM_FEATURES;
extern const QName QN_STREAM_ERROR;

// Stanza type values.
inline constexpr const char* STR_GET = "get";
inline constexpr const char* STR_SET = "set";
inline constexpr const char* STR_RESULT = "result";
inline constexpr const char* STR_ERROR = "error";
inline constexpr const char* STR_CHAT = "chat";
inline constexpr const char* STR_GROUPCHAT = "groupchat";
inline constexpr const char* STR_HEADLINE = "headline";
// A message with no type counts as this one.
inline constexpr const char* STR_NORMAL = "normal";
// Presence has no opposite value: leaving the type out means available.
inline constexpr const char* STR_UNAVAILABLE = "unavailable";
inline constexpr const char* STR_SUBSCRIBE = "subscribe";
inline constexpr const char* STR_SUBSCRIBED = "subscribed";
inline constexpr const char* STR_UNSUBSCRIBE = "unsubscribe";
inline constexpr const char* STR_UNSUBSCRIBED = "unsubscribed";

}  // namespace buzz
