// Names the engine and the stanza tasks share.
#include "xmppengine/constants.h"

namespace buzz {

// Defines the shared qualified names, each pairing a namespace with a local name, for the XML
// elements and attributes of stanzas and streams.
const QName QN_MESSAGE(NS_CLIENT, "message");
const QName QN_PRESENCE(NS_CLIENT, "presence");
const QName QN_IQ(NS_CLIENT, "iq");
const QName QN_BODY(NS_CLIENT, "body");
const QName QN_SUBJECT(NS_CLIENT, "subject");
const QName QN_THREAD(NS_CLIENT, "thread");
const QName QN_SHOW(NS_CLIENT, "show");
const QName QN_STATUS(NS_CLIENT, "status");
const QName QN_PRIORITY(NS_CLIENT, "priority");
const QName QN_ERROR(NS_CLIENT, "error");

const QName QN_ID("", "id");
const QName QN_TYPE("", "type");
const QName QN_TO("", "to");
const QName QN_FROM("", "from");
const QName QN_CODE("", "code");
const QName QN_NAME("", "name");
const QName QN_VALUE("", "value");
const QName QN_XMLNS("", "xmlns");
const QName QN_XML_LANG(NS_XML, "lang");

const QName QN_STREAM_STREAM(NS_STREAM, "stream");
const QName QN_STREAM_FEATURES(NS_STREAM, "features");
// Has the same local name as QN_ERROR; only the namespace separates a stream error from a stanza
// error, so comparisons need both parts.
const QName QN_STREAM_ERROR(NS_STREAM, "error");

}  // namespace buzz
