#pragma once
// An in-band file transfer put into the XMPP worker's transfer list the way
// the pump holds one after its peer-to-peer session was dropped (a session
// that timed out before any byte went through): a receiving transfer waits
// for the peer's "start", a sending one sends it. For end-to-end tests of
// the in-band transfer without the peer-to-peer part.

#include "xmpp/jinglerecords.h"

namespace xmpptest {

// `peer_jid`: the peer's full JID; `session_id`: at most 16 characters, the
// same on both sides; `folder`: where a sending transfer's item is. The
// transfer's handle, or null when no worker runs.
void* AddInBandTransfer(const char* peer_jid, const char* session_id, const TFileShareManifest& manifest,
                        const char* folder, bool sender);

// Whether the receiving transfer of `peer_jid` under `session_id` has left
// its peer-to-peer session (the session gave up before any byte went
// through, or it is gone) and waits for the peer's in-band steps.
bool InBandFallenBack(const char* peer_jid, const char* session_id);

}  // namespace xmpptest
