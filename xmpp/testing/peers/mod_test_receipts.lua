-- Test module: the platform server's answers to in-band files inside chat
-- messages. A chat message to a local account that carries an in-band
-- bytestream element (open, data, close) and asks for a receipt gets a
-- receipt from the addressee's bare JID at once, whether the message is
-- routed or stored offline. A chat message to an account named in
-- test_receipts_bounce comes back to its sender as type "error" with an
-- error of code "500" (the server refusing offline messages); one to an
-- account in test_receipts_silent gets no receipt.
local st = require "util.stanza";
local jid_bare = require "util.jid".bare;

local xmlns_ibb = "http://jabber.org/protocol/ibb";
local xmlns_receipts = "urn:xmpp:receipts";
local bounce = module:get_option_set("test_receipts_bounce", {});
local silent = module:get_option_set("test_receipts_silent", {});

local function has_ibb(stanza)
	return stanza:get_child("open", xmlns_ibb) or stanza:get_child("data", xmlns_ibb)
		or stanza:get_child("close", xmlns_ibb);
end

local function on_message(event)
	local origin, stanza = event.origin, event.stanza;
	if stanza.attr.type ~= "chat" or origin.type ~= "c2s" then return; end
	local to = jid_bare(stanza.attr.to);
	if bounce:contains(to) then
		local reply = st.clone(stanza);
		reply.attr.from = to;
		reply.attr.to = origin.full_jid;
		reply.attr.type = "error";
		reply:tag("error", { type = "wait", code = "500" })
			:tag("resource-constraint", { xmlns = "urn:ietf:params:xml:ns:xmpp-stanzas" }):up():up();
		origin.send(reply);
		return true;
	end
	if silent:contains(to) or not has_ibb(stanza) or not stanza:get_child("request", xmlns_receipts) then return; end
	if not stanza.attr.id then return; end
	origin.send(st.message({ from = to, to = origin.full_jid })
		:tag("received", { xmlns = xmlns_receipts, id = stanza.attr.id }):up());
end

module:hook("message/bare", on_message, 10);
module:hook("message/full", on_message, 10);
