// The XMPP client (RFC 6120): the stream over its byte socket, STARTTLS,
// SASL, resource binding, the session, stream errors and the dispatch of
// stanzas to the stanza tasks.
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "xmppengine/constants.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"
#include "xmppengine/xmppengine.h"
#include "xmppengine/xmpptask.h"
#include "xmppsasl.h"

namespace buzz {

namespace xmppclient_cpp {

// Logs one XMPP client in and keeps its stream running, with a phase that decides how the next
// socket event or stanza is read. Connect stores the settings and ProcessStart opens the socket;
// from then on socket signals drive the work, and the task itself stays blocked. Bytes go from
// OnSocketRead through the parser to Stanza, which hands each element to the handler of the
// current phase. kFeatures is entered again after TLS and after SASL, because each starts a new
// stream. Once the phase is kOpen, stanzas go to the registered tasks. Close is the common way to
// kClosed, which is final.
enum class Phase {
  kIdle,         // not connected yet
  kConnecting,   // the socket connects
  kFeatures,     // stream header sent; waiting for the server's features
  kStartTls,     // <starttls/> sent; waiting for <proceed/>
  kTlsHandshake, // the socket runs the TLS handshake
  kSasl,         // <auth/> sent
  kBind,
  kSession,
  kOpen,
  kClosed,
};

// The inbound text with its character data replaced by "***" (markup kept);
// `in_tag` carries the position across chunks.
std::string MaskCharacterData(const char* data, size_t len, bool* in_tag) {
  // Each run of text becomes one "***" whatever its length, so "<a>secret</a>" is logged as
  // "<a>***</a>". Markup, attributes included, is copied unchanged. The run flag is local, so text
  // split over two chunks gives "***" once per chunk.
  std::string out;
  bool masked_run = false;
  for (size_t i = 0; i < len; ++i) {
    const char c = data[i];
    if (*in_tag) {
      out += c;
      if (c == '>') *in_tag = false;
    } else if (c == '<') {
      *in_tag = true;
      masked_run = false;
      out += c;
    } else if (!masked_run) {
      out += "***";
      masked_run = true;
    }
  }
  return out;
}

// Tracks only the tag position of text that is logged as it is.
void TrackTags(const char* data, size_t len, bool* in_tag) {
  // Keeps the flag right while nothing is masked, so that the first masked chunk starts from the
  // true position even if the previous chunk ended inside a tag.
  for (size_t i = 0; i < len; ++i) {
    if (data[i] == '<') {
      *in_tag = true;
    } else if (data[i] == '>') {
      *in_tag = false;
    }
  }
}

const QName kQnStartTls(NS_TLS, "starttls");
const QName kQnProceed(NS_TLS, "proceed");
const QName kQnTlsFailure(NS_TLS, "failure");
const QName kQnMechanisms(NS_SASL, "mechanisms");
const QName kQnMechanism(NS_SASL, "mechanism");
const QName kQnChallenge(NS_SASL, "challenge");
const QName kQnSuccess(NS_SASL, "success");
const QName kQnSaslFailure(NS_SASL, "failure");
const QName kQnNotAuthorized(NS_SASL, "not-authorized");
const QName kQnBind(NS_BIND, "bind");
const QName kQnBindJid(NS_BIND, "jid");
const QName kQnSession(NS_SESSION, "session");
const QName kQnOptional(NS_SESSION, "optional");
const QName kQnConflict(NS_XSTREAM, "conflict");

// What one turn of reading takes from the socket (and hands to the stanza
// tasks). The rest is read in a message of its own, behind the messages
// queued on the thread meanwhile (a logout, a stop): without the bound a
// server that keeps the socket full (a flood of presences) held the thread
// in one read until the socket ran dry, and a logout waited behind all of it.
constexpr size_t kReadBudget = 64 * 1024;

}  // namespace xmppclient_cpp

using xmppclient_cpp::Phase;

// Holds the connection state behind XmppClient and receives the events of the socket, the parser
// and the thread. Any callback or signal may end the stream, so code that goes on after one checks
// the phase again.
struct XmppClient::Impl : public XmppStanzaParser::Handler,
                          public talk_base::MessageHandler,
                          public sigslot::has_slots<> {
  explicit Impl(XmppClient* owner) : client(owner) {}
  ~Impl() override {
    // The read-on message goes with the client, on whichever thread it ends.
    if (read_more && read_thread != nullptr) read_thread->Clear(this, kMsgReadMore);
    WipeSecrets();
  }

  XmppClient* client;
  XmppClientSettings settings;  // without the passwords
  std::string password;         // wiped after SASL succeeded or the stream closed
  std::string lang;
  // The requested address at first; OnBindAnswer replaces it with the full address the server
  // bound.
  Jid jid;
  std::unique_ptr<AsyncSocket> socket;
  std::unique_ptr<XmppAuth> auth;
  std::unique_ptr<XmppStanzaParser> parser;

  // These three are atomic, so GetState and GetError load them without a lock. Close stores error
  // and sub-code before the state, so whoever sees STATE_CLOSED there also finds the matching
  // reason.
  std::atomic<int> state{XmppEngine::STATE_NONE};
  std::atomic<int> error{XmppEngine::ERROR_NONE};
  std::atomic<int> subcode{0};
  Phase phase = Phase::kIdle;
  // Set at the start of Close, while the phase still allows a last write. Socket signals and
  // nested Close calls that arrive in between return at once.
  bool closing = false;
  bool tls_active = false;
  // Sends the next features to resource binding instead of a second SASL round.
  bool authenticated = false;

  std::string mechanism;
  std::unique_ptr<sasl::ScramClient> scram;
  int scram_step = 0;  // 0: server-first awaited, 1: server-final awaited
  bool scram_verified = false;

  // Ids of the pending bind and session requests; IsAnswer compares replies with them.
  std::string bind_id;
  std::string session_id;
  bool session_needed = false;

  // One list per handler level, in order of registration. The pointers are not owned; the client's
  // destructor clears client_ in the tasks still listed.
  std::vector<XmppTask*> tasks[XmppEngine::HL_COUNT];

  // Position shared by the masked and the unmasked logging, carried from chunk to chunk.
  bool log_in_tag = false;
  unsigned long long id_counter = 0;
  // The message that reads on after a turn that used its budget (under TLS
  // the rest may be inside the adapter, where no poll sees it).
  static constexpr uint32_t kMsgReadMore = 1;
  bool read_more = false;  // that message is queued on read_thread
  talk_base::Thread* read_thread = nullptr;

  // Can be called repeatedly: after SASL success, in Close and in both destructors. Nothing that
  // needs the password or the SCRAM exchange may run after it.
  void WipeSecrets() {
    talk_base::SecureZeroString(&password);
    scram.reset();
  }

  // ---- output ---------------------------------------------------------------

  // Writes text to the socket (no state check) and logs `logged`.
  bool Write(const std::string& text, const std::string* logged = nullptr) {
    // A closed phase refuses output, which is why Close writes the end tag before it changes the
    // phase.
    if (!socket || phase == Phase::kClosed) return false;
    const bool ok = socket->Write(text.data(), text.size());
    // The text is logged even if the socket refused it; the result reports the socket's answer
    // alone.
    const std::string& log = logged != nullptr ? *logged : text;
    client->SignalLogOutput(log.c_str(), static_cast<int>(log.size()));
    return ok;
  }

  // Opens the root element and leaves it open, since the stream is one long document that
  // "</stream:stream>" ends in Close. It is sent once per stream: after connecting, after TLS and
  // after SASL.
  void SendStreamHeader() {
    std::string header = "<?xml version='1.0'?><stream:stream to='" + XmlEscapeText(settings.host()) +
                         "' xmlns='" + NS_CLIENT + "' xmlns:stream='" + NS_STREAM + "' version='1.0' xml:lang='" +
                         XmlEscapeText(lang.empty() ? std::string("en") : lang) + "'>";
    Write(header);
  }

  // Uses up the payload: the caller's string is wiped on return. The log gets the same element
  // with "***" for the content, or with nothing if the payload was empty.
  void SendSasl(const std::string& element, const std::string& attrs, std::string* payload) {
    // Built in place: no temporary ever holds the payload (a credential or
    // a proof), and the one buffer that does is wiped whole.
    std::string open_tag;
    open_tag.append("<").append(element).append(" xmlns='").append(NS_SASL).append("'").append(attrs).append(">");
    std::string close_tag;
    close_tag.append("</").append(element).append(">");
    std::string logged = open_tag;
    logged.append(payload->empty() ? "" : "***").append(close_tag);
    std::string text;
    // Reserving the full size keeps the appends from reallocating, which would leave a copy of the
    // payload in freed memory.
    text.reserve(open_tag.size() + payload->size() + close_tag.size());
    text.append(open_tag).append(*payload).append(close_tag);
    Write(text, &logged);
    talk_base::SecureZeroString(payload);
    talk_base::SecureZeroString(&text);
  }

  // ---- state ----------------------------------------------------------------

  void SetState(XmppEngine::State next) {
    // Setting the same state again raises no signal, so listeners see changes only.
    if (state.load() == next) return;
    state = next;
    client->SignalStateChange(next, error.load(), subcode.load());
  }

  // Ends the stream once: the socket is closed, the state change (4, error,
  // sub-code) raised and the task woken to end.
  void Close(XmppEngine::Error why, int sub, bool end_stream = false) {
    if (closing || phase == Phase::kClosed) return;
    closing = true;
    // Must come before the phase becomes kClosed, or Write would drop it.
    if (end_stream) Write("</stream:stream>");
    phase = Phase::kClosed;
    // Error and sub-code are stored first because SetState passes them on with the signal.
    error = why;
    subcode = sub;
    WipeSecrets();
    if (socket) socket->Close();  // its closed signal comes back here and is ignored
    SetState(XmppEngine::STATE_CLOSED);
    client->Wake();
  }

  // ---- socket events -----------------------------------------------------------

  void OnSocketConnected() {
    if (phase != Phase::kConnecting) return;
    SetState(XmppEngine::STATE_OPENING);
    // A listener may have disconnected during the state signal; without this check the next line
    // would bring a closed stream back to kFeatures.
    if (phase == Phase::kClosed) return;
    phase = Phase::kFeatures;
    SendStreamHeader();
  }

  // Starts the second stream, now encrypted. The parser forgets the clear-text document, and
  // tls_active makes OnFeatures pass over STARTTLS and go on to SASL.
  void OnSocketSslConnected() {
    if (phase != Phase::kTlsHandshake) return;
    tls_active = true;
    parser->Reset();
    phase = Phase::kFeatures;
    SendStreamHeader();
  }

  // The phase picks the error: a connection lost while TLS is being negotiated counts as
  // ERROR_TLS, at other times as ERROR_CONNECTION_CLOSED. If the client closed the socket itself,
  // Close has already set the reason and this returns.
  void OnSocketClosed() {
    if (closing || phase == Phase::kClosed) return;
    const int err = socket ? socket->GetError() : 0;
    if (phase == Phase::kStartTls || phase == Phase::kTlsHandshake) {
      Close(XmppEngine::ERROR_TLS, err);
    } else {
      Close(XmppEngine::ERROR_CONNECTION_CLOSED, err);
    }
  }

  void OnSocketError() { OnSocketClosed(); }

  // Reads until the socket has no more, the stream closes or the budget is used. The parser's
  // callbacks can change the phase in mid-loop, so the condition is tested again before each read.
  void OnSocketRead() {
    char buffer[4096];
    bool first = true;
    size_t taken = 0;
    while (phase != Phase::kClosed && socket) {
      // Tested before a read, so a turn may pass the budget by less than one buffer. With full
      // 4096-byte reads it stops after 16 of them, at 65536 bytes.
      if (taken >= xmppclient_cpp::kReadBudget) {
        talk_base::Thread* thread = talk_base::Thread::Current();
        if (read_more) return;  // already queued
        if (thread != nullptr) {
          read_more = true;
          read_thread = thread;
          thread->Post(this, kMsgReadMore);
          return;
        }
        // No thread to queue the rest on: read on as before.
      }
      size_t got = 0;
      if (!socket->Read(buffer, sizeof buffer, &got)) {
        // Only a failure of the turn's first read is examined: a would-block code means there is
        // nothing to read yet, another code closes the stream. After bytes were taken, a failed
        // read just ends the turn.
        if (first) {
          const int err = socket->GetError();
          if (err != EAGAIN && err != EWOULDBLOCK && err != EINPROGRESS) {
            Close(XmppEngine::ERROR_CONNECTION_CLOSED, err);
          }
        }
        return;
      }
      first = false;
      taken += got;
      if (got == 0) continue;
      if (phase == Phase::kTlsHandshake) continue;  // clear text during the handshake: never used
      // Logging comes before parsing because the phase decides the masking: a chunk with the SASL
      // answer must be masked before the parser moves the phase on.
      LogInput(buffer, got);
      parser->Parse(buffer, got);
    }
  }

  void OnMessage(talk_base::Message* msg) override {
    if (msg->message_id != kMsgReadMore) return;
    // Cleared before reading, so that this turn can queue a further message if it uses up its
    // budget too. Left set, OnSocketRead would stop at the budget with nothing queued to go on.
    read_more = false;
    OnSocketRead();
  }

  void LogInput(const char* data, size_t len) {
    // SASL answers carry challenge and proof data as text, so character data is hidden in this
    // phase and logged in full in the others.
    if (phase == Phase::kSasl) {
      const std::string masked = xmppclient_cpp::MaskCharacterData(data, len, &log_in_tag);
      client->SignalLogInput(masked.c_str(), static_cast<int>(masked.size()));
    } else {
      xmppclient_cpp::TrackTags(data, len, &log_in_tag);
      const std::string text(data, len);
      client->SignalLogInput(text.c_str(), static_cast<int>(text.size()));
    }
  }

  // ---- parser events ----------------------------------------------------------

  void StartStream(const XmlElement& stream) override {
    if (phase == Phase::kClosed) return;
    // The version is compared as text, so "1.1" is refused as well.
    if (stream.Name() != QN_STREAM_STREAM || stream.Attr(QName("", "version")) != "1.0") {
      Close(XmppEngine::ERROR_VERSION, 0);
    }
  }

  // The server ended its stream; the client answers with its own end tag before the socket closes.
  void EndStream() override {
    if (phase == Phase::kClosed) return;
    Close(XmppEngine::ERROR_DOCUMENT_CLOSED, 0, /*end_stream=*/true);
  }

  // Input the parser refused: the server learns why in a stream error
  // before the stream ends.
  void XmlError(XmlErrorKind kind, const std::string& /*text*/) override {
    if (phase == Phase::kClosed) return;
    // The default condition for malformed input. Forbidden constructs are reported as
    // "restricted-xml", and input over the depth or size limits as "policy-violation".
    const char* condition = "not-well-formed";
    if (kind == XmlErrorKind::kForbidden) {
      condition = "restricted-xml";
    } else if (kind == XmlErrorKind::kTooDeep || kind == XmlErrorKind::kTooLarge) {
      condition = "policy-violation";
    }
    Write(std::string("<stream:error><") + condition + " xmlns='" + NS_XSTREAM + "'/></stream:error>");
    Close(XmppEngine::ERROR_XML, 0, /*end_stream=*/true);
  }

  void Stanza(const XmlElement& stanza) override {
    if (phase == Phase::kClosed) return;
    // Checked ahead of the phase, since the server may send a stream error at any point of the
    // login. A conflict gets its own sub-code, so a listener can tell it from other stream errors.
    if (stanza.Name() == QN_STREAM_ERROR) {
      const bool conflict = stanza.FirstNamed(xmppclient_cpp::kQnConflict) != nullptr;
      Close(XmppEngine::ERROR_STREAM, conflict ? XmppEngine::kSubCodeConflict : 0);
      return;
    }
    switch (phase) {
      case Phase::kFeatures:
        // Anything other than features is ignored here and the wait goes on.
        if (stanza.Name() == QN_STREAM_FEATURES) OnFeatures(stanza);
        return;
      case Phase::kStartTls:
        OnStartTlsAnswer(stanza);
        return;
      case Phase::kSasl:
        OnSaslAnswer(stanza);
        return;
      case Phase::kBind:
        OnBindAnswer(stanza);
        return;
      case Phase::kSession:
        OnSessionAnswer(stanza);
        return;
      case Phase::kOpen:
        Dispatch(stanza);
        return;
      default:
        return;  // nothing is expected now
    }
  }

  // Runs once per stream, so a login over TLS comes here three times: the first features lead to
  // STARTTLS, the second to SASL and the third to binding. tls_active and authenticated tell the
  // rounds apart.
  void OnFeatures(const XmlElement& features) {
    if (!tls_active) {
      // An offer of STARTTLS is taken whatever the settings say. require_tls matters when there is
      // no offer: the login then ends with ERROR_TLS instead of going on to SASL in clear text.
      if (features.FirstNamed(xmppclient_cpp::kQnStartTls) != nullptr) {
        phase = Phase::kStartTls;
        Write(std::string("<starttls xmlns='") + NS_TLS + "'/>");
        return;
      }
      if (settings.require_tls()) {
        Close(XmppEngine::ERROR_TLS, 0);
        return;
      }
    }
    if (!authenticated) {
      std::vector<std::string> offered;
      if (const XmlElement* list = features.FirstNamed(xmppclient_cpp::kQnMechanisms)) {
        for (const XmlElement* m = list->FirstNamed(xmppclient_cpp::kQnMechanism); m != nullptr;
             m = m->NextNamed(xmppclient_cpp::kQnMechanism)) {
          offered.push_back(m->BodyText());
        }
      }
      // The choice depends on the server's list, on whether TLS is up and on the PLAIN setting. A
      // result other than the two handled below ends the login with ERROR_AUTH.
      mechanism = auth->ChooseBestSaslMechanism(offered, tls_active, settings.allow_plain());
      if (mechanism == "SCRAM-SHA-1") {
        scram = std::make_unique<sasl::ScramClient>(sasl::ScramHash::kSha1, settings.user());
        // The step and the verified flag belong to one exchange and start afresh with the new
        // ScramClient.
        scram_step = 0;
        scram_verified = false;
        std::string payload = sasl::Base64Encode(scram->ClientFirst());
        phase = Phase::kSasl;
        SendSasl("auth", " mechanism='SCRAM-SHA-1'", &payload);
      } else if (mechanism == "PLAIN") {
        std::string message = sasl::PlainMessage(settings.user(), password.data(), password.size());
        // Base64 hides nothing, so both forms are wiped: the message right after encoding, the
        // payload inside SendSasl.
        std::string payload = sasl::Base64Encode(message);
        talk_base::SecureZeroString(&message);
        phase = Phase::kSasl;
        SendSasl("auth", " mechanism='PLAIN'", &payload);
      } else {
        Close(XmppEngine::ERROR_AUTH, 0);
      }
      return;
    }
    // The stream after SASL must offer binding; without it the client has no full address and
    // gives up.
    if (features.FirstNamed(xmppclient_cpp::kQnBind) == nullptr) {
      Close(XmppEngine::ERROR_BIND, 0);
      return;
    }
    const XmlElement* session = features.FirstNamed(xmppclient_cpp::kQnSession);
    // A plain <session/> has to be requested; one that contains <optional/> is skipped, and the
    // stream opens straight after binding.
    session_needed = session != nullptr && session->FirstNamed(xmppclient_cpp::kQnOptional) == nullptr;
    bind_id = client->NextId();
    XmlElement iq(QN_IQ);
    iq.SetAttr(QN_TYPE, STR_SET);
    iq.SetAttr(QN_ID, bind_id);
    auto* bind = new XmlElement(xmppclient_cpp::kQnBind);
    // Without a configured resource the element is left out, which asks the server to choose one.
    if (!settings.resource().empty()) {
      auto* resource = new XmlElement(QName(NS_BIND, "resource"));
      resource->SetBodyText(settings.resource());
      bind->AddElement(resource);
    }
    iq.AddElement(bind);
    phase = Phase::kBind;
    Write(iq.Str(NS_CLIENT));
  }

  void OnStartTlsAnswer(const XmlElement& stanza) {
    if (stanza.Name() == xmppclient_cpp::kQnProceed) {
      // The rest of this read belongs to the clear-text stream: the parser
      // drops it, and the new stream starts once TLS is up.
      phase = Phase::kTlsHandshake;
      parser->Reset();
      // The phase is already kTlsHandshake here, so a signal raised from inside StartTls is
      // accepted by OnSocketSslConnected.
      if (!socket->StartTls(settings.host())) Close(XmppEngine::ERROR_TLS, socket->GetError());
      return;
    }
    Close(XmppEngine::ERROR_TLS, 0);  // <failure/> or anything else
  }

  // Handles failure, challenge and success. With SCRAM the order is server-first in a challenge,
  // then server-final in either a second challenge or the success element; an answer out of this
  // order ends with ERROR_AUTH.
  void OnSaslAnswer(const XmlElement& stanza) {
    const QName& name = stanza.Name();
    if (name == xmppclient_cpp::kQnSaslFailure) {
      // Wrong credentials are reported as ERROR_UNAUTHORIZED, so the user can be asked again;
      // other refusals become ERROR_AUTH.
      const bool refused = stanza.FirstNamed(xmppclient_cpp::kQnNotAuthorized) != nullptr;
      Close(refused ? XmppEngine::ERROR_UNAUTHORIZED : XmppEngine::ERROR_AUTH, 0);
      return;
    }
    std::string data;
    const std::string text = stanza.BodyText();
    // SASL in XMPP writes an empty payload as "=", which is not valid Base64, so it is taken as
    // decoded empty data before the decoder sees it.
    const bool decoded = text == "=" ? (data.clear(), true) : sasl::Base64Decode(text, &data);
    if (name == xmppclient_cpp::kQnChallenge) {
      // PLAIN leaves scram null, so a challenge to it is refused here.
      if (!scram || !decoded) {
        Close(XmppEngine::ERROR_AUTH, 0);
        return;
      }
      if (scram_step == 0) {
        std::string final_message;
        std::string why;
        if (!scram->HandleServerFirst(data, password.data(), password.size(), &final_message, &why)) {
          Close(XmppEngine::ERROR_AUTH, 0);
          return;
        }
        scram_step = 1;
        std::string payload = sasl::Base64Encode(final_message);
        talk_base::SecureZeroString(&final_message);
        SendSasl("response", "", &payload);
        return;
      }
      // The server-final message in a challenge: an empty response follows.
      if (scram_step == 1 && !scram_verified && scram->VerifyServerFinal(data)) {
        scram_verified = true;
        std::string empty;
        SendSasl("response", "", &empty);
        return;
      }
      // Reached by a server-final message that does not verify, or by a further challenge after
      // one that did.
      Close(XmppEngine::ERROR_AUTH, 0);
      return;
    }
    if (name == xmppclient_cpp::kQnSuccess) {
      // The proof may have come earlier in a challenge (scram_verified) or come now in the success
      // data. Step 1 is required for the latter, so a success sent straight after the client's
      // first message is refused.
      if (mechanism == "SCRAM-SHA-1") {
        // The server proves that it knows the password too.
        const bool verified =
            scram_verified || (decoded && scram_step == 1 && scram && scram->VerifyServerFinal(data));
        if (!verified) {
          Close(XmppEngine::ERROR_AUTH, 0);
          return;
        }
      }
      authenticated = true;
      // Must follow the check above, which still needs the ScramClient.
      WipeSecrets();
      // SASL success ends the current stream without an end tag, so the parser starts anew before
      // the next header goes out.
      parser->Reset();
      phase = Phase::kFeatures;
      SendStreamHeader();
      return;
    }
    Close(XmppEngine::ERROR_AUTH, 0);
  }

  // True for a result or an error with the given id; the caller then tells the two apart. Other
  // stanzas do not match, and the bind and session handlers go on waiting.
  static bool IsAnswer(const XmlElement& stanza, const std::string& id) {
    if (stanza.Name() != QN_IQ || stanza.Attr(QN_ID) != id) return false;
    const std::string& type = stanza.Attr(QN_TYPE);
    return type == STR_RESULT || type == STR_ERROR;
  }

  void OnBindAnswer(const XmlElement& stanza) {
    if (!IsAnswer(stanza, bind_id)) return;
    if (stanza.Attr(QN_TYPE) != STR_RESULT) {
      Close(XmppEngine::ERROR_BIND, 0);
      return;
    }
    const XmlElement* bind = stanza.FirstNamed(xmppclient_cpp::kQnBind);
    // A reply without <bind> gives an empty address, which the next check refuses.
    const Jid bound(bind != nullptr ? bind->TextNamed(xmppclient_cpp::kQnBindJid) : std::string());
    // The server may choose the resource but not the account: after a login as a@h, "a@h/x" is
    // accepted, while "a@h" and "b@h/x" end with ERROR_BIND.
    if (!bound.IsFull() || !bound.BareEquals(jid.BareJid())) {
      Close(XmppEngine::ERROR_BIND, 0);
      return;
    }
    jid = bound;
    if (session_needed) {
      session_id = client->NextId();
      XmlElement iq(QN_IQ);
      iq.SetAttr(QN_TYPE, STR_SET);
      iq.SetAttr(QN_ID, session_id);
      iq.SetAttr(QN_TO, settings.host());
      iq.AddElement(new XmlElement(xmppclient_cpp::kQnSession));
      phase = Phase::kSession;
      Write(iq.Str(NS_CLIENT));
      return;
    }
    Open();
  }

  void OnSessionAnswer(const XmlElement& stanza) {
    if (!IsAnswer(stanza, session_id)) return;
    if (stanza.Attr(QN_TYPE) != STR_RESULT) {
      // A refused session is reported as ERROR_BIND too.
      Close(XmppEngine::ERROR_BIND, 0);
      return;
    }
    Open();
  }

  void Open() {
    // Set before the signal, so a listener can send stanzas from inside it; SendRaw refuses them
    // in any other phase.
    phase = Phase::kOpen;
    SetState(XmppEngine::STATE_OPEN);
  }

  // ---- stanzas of the open stream ------------------------------------------------

  bool Registered(XmppTask* task, int level) const {
    // Compares pointers without using the task, so Dispatch can ask about one that was removed and
    // deleted meanwhile.
    const auto& list = tasks[level];
    return std::find(list.begin(), list.end(), task) != list.end();
  }

  // Offers the stanza to each level from HL_PEEK up to HL_ALL until a task returns true. If none
  // does, a get or set request is answered with "service-unavailable".
  void Dispatch(const XmlElement& stanza) {
    for (int level = XmppEngine::HL_PEEK; level <= XmppEngine::HL_ALL; ++level) {
      // The copy fixes who is asked at this level: a task added meanwhile here waits for the next
      // stanza, while one added to a higher level still gets this one.
      const std::vector<XmppTask*> handlers = tasks[level];  // a handler may add or remove tasks
      for (XmppTask* task : handlers) {
        if (!Registered(task, level)) continue;
        if (task->HandleStanza(&stanza)) return;
        // The handler may have disconnected, and then the remaining tasks are not asked.
        if (phase == Phase::kClosed) return;
      }
    }
    // An unanswered request gets an error, as RFC 6120 asks.
    if (stanza.Name() == QN_IQ) {
      const std::string& type = stanza.Attr(QN_TYPE);
      // Results and errors get no reply, or two sides could answer each other's errors without
      // end.
      if (type == STR_GET || type == STR_SET) {
        XmlElement answer(QN_IQ);
        answer.SetAttr(QN_TYPE, STR_ERROR);
        answer.SetAttr(QN_ID, stanza.Attr(QN_ID));
        if (stanza.HasAttr(QN_FROM)) answer.SetAttr(QN_TO, stanza.Attr(QN_FROM));
        auto* error_element = new XmlElement(QN_ERROR);
        error_element->SetAttr(QN_TYPE, "cancel");
        error_element->AddElement(new XmlElement(QName(NS_STANZA, "service-unavailable")));
        answer.AddElement(error_element);
        Write(answer.Str(NS_CLIENT));
      }
    }
  }
};

// ---- XmppClient -------------------------------------------------------------------

XmppClient::XmppClient(talk_base::TaskParent* parent) : talk_base::Task(parent), impl_(std::make_unique<Impl>(this)) {
  // Created after the Impl because the parser needs it as the handler of its events.
  impl_->parser = std::make_unique<XmppStanzaParser>(impl_.get());
}

XmppClient::~XmppClient() {
  // Raised first, while the socket and the task lists are still in place for listeners.
  SignalClientDestroyed();
  // Stanza tasks (children or not) forget the client while it still works.
  AbortAllChildren();
  for (auto& list : impl_->tasks) {
    // Tasks that outlive the client must not call back into it.
    for (XmppTask* task : list) task->client_ = nullptr;
    list.clear();
  }
  // The fields are set directly instead of through Close, so destruction raises no state change
  // and wakes no task.
  impl_->closing = true;
  impl_->phase = Phase::kClosed;
  if (impl_->socket) impl_->socket->Close();
  impl_->socket.reset();
  impl_->WipeSecrets();
}

// Prepares the login without touching the network; ProcessStart connects later. Socket and auth
// belong to the client from the call on, even when it is refused, and are then deleted here. A
// null auth is replaced by a default XmppAuth.
XmppEngine::Error XmppClient::Connect(const XmppClientSettings& settings, const std::string& lang, AsyncSocket* socket,
                                      XmppAuth* auth) {
  std::unique_ptr<AsyncSocket> owned_socket(socket);
  std::unique_ptr<XmppAuth> owned_auth(auth != nullptr ? auth : new XmppAuth);
  Impl& d = *impl_;
  // The phase stays kIdle until ProcessStart, so the socket test catches a second call made before
  // that.
  if (d.phase != Phase::kIdle || d.socket) return XmppEngine::ERROR_SOCKET;  // one login per client
  d.settings = settings;
  d.settings.set_pass(talk_base::CryptString());
  d.settings.set_proxy_pass(talk_base::CryptString());
  talk_base::SecureZeroString(&d.password);
  // One byte more than the password leaves room for the terminator, and the resize drops it: 8
  // characters are copied into 9 bytes and kept as 8.
  d.password.assign(settings.pass().GetLength() + 1, '\0');
  settings.pass().CopyTo(d.password.data(), true);
  d.password.resize(settings.pass().GetLength());
  d.lang = lang;
  d.jid = Jid(settings.user(), settings.host(), settings.resource());
  d.socket = std::move(owned_socket);
  d.auth = std::move(owned_auth);
  // A null socket is accepted here; ProcessStart then closes with ERROR_SOCKET.
  if (d.socket) {
    d.socket->SignalConnected.connect(&d, &Impl::OnSocketConnected);
    d.socket->SignalSSLConnected.connect(&d, &Impl::OnSocketSslConnected);
    d.socket->SignalClosed.connect(&d, &Impl::OnSocketClosed);
    d.socket->SignalRead.connect(&d, &Impl::OnSocketRead);
    d.socket->SignalError.connect(&d, &Impl::OnSocketError);
  }
  d.SetState(XmppEngine::STATE_START);
  return XmppEngine::ERROR_NONE;
}

int XmppClient::ProcessStart() {
  Impl& d = *impl_;
  if (d.phase != Phase::kIdle) return STATE_NEXT;
  if (!d.socket) {
    d.Close(XmppEngine::ERROR_SOCKET, 0);
    return STATE_DONE;
  }
  if (d.settings.user().empty()) {
    d.Close(XmppEngine::ERROR_MISSING_USERNAME, 0);
    return STATE_DONE;
  }
  // A proxy takes precedence over the configured server; with neither, the client goes to the host
  // of the account at 5222, the standard XMPP client port.
  talk_base::SocketAddress address = d.settings.server();
  if (d.settings.proxy() != XmppClientSettings::PROXY_NONE) {
    address = talk_base::SocketAddress(d.settings.proxy_host(), d.settings.proxy_port());
  } else if (address.IsNil()) {
    address = talk_base::SocketAddress(d.settings.host(), 5222);
  }
  // Set before Connect, since OnSocketConnected ignores a signal that arrives in another phase.
  d.phase = Phase::kConnecting;
  if (!d.socket->Connect(address)) {
    d.Close(XmppEngine::ERROR_SOCKET, d.socket->GetError());
    return STATE_DONE;
  }
  // The stream may already have been closed from a signal raised during Connect.
  return d.phase == Phase::kClosed ? STATE_DONE : STATE_NEXT;
}

// There is nothing to poll: the task blocks until Close wakes it, then finds kClosed and finishes.
int XmppClient::Process(int /*state*/) { return impl_->phase == Phase::kClosed ? STATE_DONE : STATE_BLOCKED; }

void XmppClient::Stop() {
  // The task ends (done or aborted): the stream ends with it.
  impl_->Close(XmppEngine::ERROR_NONE, 0);
}

XmppEngine::Error XmppClient::Disconnect() {
  Impl& d = *impl_;
  if (d.phase == Phase::kClosed || d.closing) return XmppEngine::ERROR_NONE;
  // The end tag makes sense only after a header was sent. In kTlsHandshake it is left out as well,
  // because clear text would fall into the middle of the handshake.
  const bool stream_started = d.phase != Phase::kIdle && d.phase != Phase::kConnecting && d.phase != Phase::kTlsHandshake;
  d.Close(XmppEngine::ERROR_NONE, 0, stream_started);
  return XmppEngine::ERROR_NONE;
}

XmppEngine::State XmppClient::GetState() const { return static_cast<XmppEngine::State>(impl_->state.load()); }

XmppEngine::Error XmppClient::GetError(int* subcode) const {
  if (subcode != nullptr) *subcode = impl_->subcode.load();
  return static_cast<XmppEngine::Error>(impl_->error.load());
}

// A reference to the live field, so its value changes when binding completes.
const Jid& XmppClient::jid() const { return impl_->jid; }

std::string XmppClient::NextId() {
  unsigned char raw[8];
  char text[2 * sizeof raw + 1];
  if (RAND_bytes(raw, sizeof raw) == 1) {
    // Each byte becomes two digits (10 gives "0a"), and the terminator is overwritten by the next
    // pair. Eight bytes fill 16 characters plus the final zero, the 17 that text holds.
    for (size_t i = 0; i < sizeof raw; ++i) std::snprintf(text + 2 * i, 3, "%02x", raw[i]);
    return text;
  }
  // No randomness: still unique within the stream.
  std::snprintf(text, sizeof text, "%016llx", ++impl_->id_counter);
  return text;
}

XmppEngine::Error XmppClient::SendStanza(const XmlElement* stanza) {
  if (stanza == nullptr) return XmppEngine::ERROR_XML;
  return SendRaw(stanza->Str(NS_CLIENT));
}

XmppEngine::Error XmppClient::SendRaw(const std::string& text) {
  // For callers outside the login; the handshake uses Write directly because it runs before kOpen.
  if (impl_->phase != Phase::kOpen) return XmppEngine::ERROR_CONNECTION_CLOSED;
  return impl_->Write(text) ? XmppEngine::ERROR_NONE : XmppEngine::ERROR_CONNECTION_CLOSED;
}

XmppEngine::Error XmppClient::AddXmppTask(XmppTask* task, XmppEngine::HandlerLevel level) {
  // A null task or a level out of range is ignored, and the call still returns ERROR_NONE.
  if (task == nullptr || level <= XmppEngine::HL_NONE || level >= XmppEngine::HL_COUNT) return XmppEngine::ERROR_NONE;
  auto& list = impl_->tasks[level];
  // Adding a task twice at one level has no effect, so it is not offered a stanza twice there; it
  // may be listed at several levels.
  if (std::find(list.begin(), list.end(), task) == list.end()) list.push_back(task);
  return XmppEngine::ERROR_NONE;
}

XmppEngine::Error XmppClient::RemoveXmppTask(XmppTask* task) {
  // Takes the task out of all levels. It may be called from a handler, since Dispatch walks a copy
  // and checks registration before each call.
  for (auto& list : impl_->tasks) list.erase(std::remove(list.begin(), list.end(), task), list.end());
  return XmppEngine::ERROR_NONE;
}

}  // namespace buzz
