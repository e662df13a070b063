// The chat body (xbody), the custom body, the shared room stanzas, the held
// persistent-room list in private storage and the one-entry manifest.

#include "talk/libjingle/chatBody.h"

#include <openssl/evp.h>

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace chat_body {
namespace {

constexpr size_t kSafeBufferSize = 8192;
// Hex digits of the enciphered content: 2084 bytes at most.
constexpr size_t kMaxCipherDigits = 4168;

// Both stay null until SetChatKeyAdapter runs. Each user loads a pointer once into a local, so the
// null test and the call that follows see the same function even if another thread swaps it in
// between.
std::atomic<PfnApplyChatKey> g_apply_key{nullptr};
std::atomic<PfnGetChatKey> g_get_key{nullptr};

buzz::QName Q(const char* local) { return buzz::QName(NS_PLEXA_XCHAT, local); }
// Attributes are named without a namespace, unlike the elements made with Q; a lookup has to use
// the same empty namespace or it will not find them.
buzz::QName A(const char* local) { return buzz::QName("", local); }

// The result is bounded by kSafeBufferSize whatever the input length. The work buffer sits on the
// heap and is freed once the returned string has been built from it.
std::string Safe(const char* text) {
  std::unique_ptr<char[]> buffer(new char[kSafeBufferSize]);
  ToSafeUtf8(text, buffer.get(), kSafeBufferSize);
  return buffer.get();
}

// An empty text still yields an element, just without a text node, so the set of children in a
// body stays the same. A reader then gets "" from BodyText, which the number readers turn into 0.
void AddText(buzz::XmlElement* parent, const buzz::QName& name, const std::string& text) {
  auto* child = new buzz::XmlElement(name);
  if (!text.empty()) child->AddText(text);
  parent->AddElement(child);
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Meant for single numbers and short names: vsnprintf cuts anything past 63 characters and still
// terminates it, so longer text must not go through here.
std::string Format(const char* fmt, ...) {
  char text[64];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  return text;
}

// `size` goes in as the room in `out` and comes back as the length written. 64 bytes become 88
// characters, so the font block fits into 128; a larger block needs a larger buffer. A failed
// encoding gives an empty string.
std::string Base64(const void* data, uint32_t len) {
  char out[128];
  uint32_t size = sizeof(out);
  if (LibJingleEx::EncodeBase64(out, &size, static_cast<const uint8_t*>(data), len) != 0) return std::string();
  return std::string(out, size);
}

// High half of the byte first, in lower case: 0x3F becomes "3f". The output is always twice the
// input length, which is where the announced cipher length comes from.
std::string Hex(const uint8_t* data, size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

// An empty text passes, so the caller has to test for that itself. The cast to unsigned char is
// needed because isxdigit is undefined for negative values, which bytes above 0x7F would be where
// char is signed.
bool IsHexText(const std::string& text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}


// Either step may be missing, and both cases end in a null client. Callers have to be ready for
// null.
buzz::XmppClient* ClientOf(CXmppApp* worker) {
  XmppPump* pump = worker != nullptr ? worker->GetPump() : nullptr;
  return pump != nullptr ? pump->client() : nullptr;
}

std::string NewGreenId() {
  char id[MAX_RAND_ID_LENGTH];
  return GenerateRandomId(id, sizeof(id), "green");
}

}  // namespace
}  // namespace chat_body

using namespace chat_body;

// The pointers are stored one after the other, not as a pair. Null switches a direction off:
// ConstructChatBody then refuses a secured message, and ReadContent marks an enciphered one
// CHAT_SECURITY_FAILED.
void SetChatKeyAdapter(PfnApplyChatKey apply, PfnGetChatKey get) {
  g_apply_key.store(apply);
  g_get_key.store(get);
}

// AES-256-CBC in both directions, chosen by `encrypt`. Returns 1 on success and 0 otherwise;
// `out_len` is written only on success, so a caller must not read it after a 0. Callers give `out`
// 16 bytes more than `len`, the room EVP may ask for.
int CipherMessage(const uint8_t key[32], bool encrypt, const uint8_t* in, size_t len, uint8_t* out, size_t* out_len) {
  // Padding is switched off below, so the input has to be whole 16-byte blocks: 32 passes, 33 is
  // refused here. The upper bound is there because EVP_CipherUpdate takes its length as an int.
  bool ok = key != nullptr && in != nullptr && out != nullptr && out_len != nullptr && len % 16 == 0 &&
            len <= static_cast<size_t>(INT32_MAX);
  // The context stays null both for bad arguments and for a failed allocation, so the else branch
  // below covers the two alike and nothing has to be freed there.
  EVP_CIPHER_CTX* ctx = ok ? EVP_CIPHER_CTX_new() : nullptr;
  int written = 0, final_len = 0;
  if (ctx != nullptr) {
    static const uint8_t kZeroIv[16] = {};
    ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, kZeroIv, encrypt ? 1 : 0) == 1 &&
         EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
         EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(len)) == 1 &&
         EVP_CipherFinal_ex(ctx, out + written, &final_len) == 1;
    EVP_CIPHER_CTX_free(ctx);
  } else {
    ok = false;
  }
  if (!ok) {
    XmppLog(XLOG_IF, 254, "[ CipherMessage Error] \n");
    return 0;
  }
  *out_len = static_cast<size_t>(written + final_len);
  return 1;
}

// ---------------------------------------------------------------- xbody

buzz::XmlElement* ConstructChatBody(const TChatMessage* msg, const int64_t* time, int32_t* error, uint32_t secure) {
  // The caller owns the element that is returned. Null means either no message, with `error`
  // untouched, or a failed encipherment, with `error` set.
  if (msg == nullptr) return nullptr;
  // Without a time the message carries instant 0, which time_1 shows as "1970-01-01 00:00:00".
  int64_t when = time != nullptr ? *time : 0;
  std::unique_ptr<buzz::XmlElement> body(new buzz::XmlElement(Q("xbody")));
  body->SetAttr(A("ver"), "1.1");

  // Font and time go out twice: as raw bytes in Base64 (font, time) and as readable fields
  // (font_1, time_1). ParseChatMessage picks by version, so with "1.1" it reads the second form
  // and passes over the first. A new font field has to be added both here and in ReadFont.
  AddText(body.get(), Q("font"), Base64(&msg->font, 64));
  auto* font = new buzz::XmlElement(Q("font_1"));
  const TFontInfo& f = msg->font;
  AddText(font, Q("height"), Format("%ld", static_cast<long>(f.lfHeight)));
  AddText(font, Q("width"), Format("%ld", static_cast<long>(f.lfWidth)));
  AddText(font, Q("escape"), Format("%ld", static_cast<long>(f.lfEscapement)));
  AddText(font, Q("orientation"), Format("%ld", static_cast<long>(f.lfOrientation)));
  AddText(font, Q("weight"), Format("%ld", static_cast<long>(f.lfWeight)));
  AddText(font, Q("italic"), BoolText(f.lfItalic != 0));
  AddText(font, Q("underline"), BoolText(f.lfUnderline != 0));
  AddText(font, Q("strike_out"), BoolText(f.lfStrikeOut != 0));
  AddText(font, Q("charset"), Format("%u", f.lfCharSet));
  AddText(font, Q("out_precision"), Format("%u", f.lfOutPrecision));
  AddText(font, Q("clip_precision"), Format("%u", f.lfClipPrecision));
  AddText(font, Q("quality"), Format("%u", f.lfQuality));
  AddText(font, Q("pitch_and_family"), Format("%u", f.lfPitchAndFamily));
  // The name field may be filled to its last byte with no terminator. The copy is one byte longer
  // and zeroed, so it always ends; the header, content and path copies below rely on the same
  // thing.
  char face[sizeof(f.lfFaceName) + 1] = {};
  std::memcpy(face, f.lfFaceName, sizeof(f.lfFaceName));
  AddText(font, Q("face_name"), Safe(face));
  body->AddElement(font);

  AddText(body.get(), Q("color"), Format("%lu", static_cast<unsigned long>(msg->dwColor)));
  AddText(body.get(), Q("time"), Base64(&when, sizeof(when)));
  {
    // The UTC wall-clock time of the message, whatever offset the local zone
    // had at that instant.
    const time_t instant = static_cast<time_t>(when);
    struct tm parts {};
    char text[64] = {};
    // When the instant does not convert, the text stays empty, and ParseChatMessage reads that as
    // time 0.
    if (gmtime_r(&instant, &parts) != nullptr) std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    AddText(body.get(), Q("time_1"), text);
  }
  char header[CHAT_HEADER_LEN + 1] = {};
  std::memcpy(header, msg->szHeader, sizeof(msg->szHeader));
  AddText(body.get(), Q("header"), Safe(header));

  char content[CHAT_CONTENT_LEN + 1] = {};
  std::memcpy(content, msg->szContent, sizeof(msg->szContent));
  std::string text = Safe(content);
  // The plain text is only the starting value. With `secure` set, the branch below either replaces
  // it with hex digits or leaves the function with null.
  std::string sec_len, sec_key, content_text = text;
  if (secure != 0) {
    XmppLog(XLOG_IF, 254, "[ConstructChatBody] ZrtSecKeyAdapterApplyKey start \n");
    uint8_t key[32] = {}, key_id[32] = {};
    PfnApplyChatKey apply = g_apply_key.load();
    bool have_key = apply != nullptr && apply(key, key_id);
    XmppLog(XLOG_IF, 254, "[ConstructChatBody] ZrtSecKeyAdapterApplyKey end \n");
    bool ok = false;
    if (have_key) {
      // Rounds up to whole cipher blocks and fills with zeros: 20 bytes take 32, 16 stay 16, and
      // an empty text still takes one block of 16. The reader copies up to the first zero, so the
      // fill disappears there without a stored length.
      size_t plain_len = (text.size() + 15) / 16 * 16;
      if (plain_len == 0) plain_len = 16;
      std::vector<uint8_t> plain(plain_len, 0), cipher(plain_len + 16, 0);
      std::memcpy(plain.data(), text.data(), text.size());
      size_t cipher_len = 0;
      if (CipherMessage(key, true, plain.data(), plain_len, cipher.data(), &cipher_len) == 1) {
        // The length announced is in hex digits, not bytes: 20 bytes of text give 32 bytes of
        // cipher and "64" here. ReadContent halves it again.
        sec_len = Format("%d", static_cast<int>(cipher_len * 2));
        sec_key = Hex(key_id, sizeof(key_id));
        content_text = Hex(cipher.data(), cipher_len);
        ok = true;
      }
    }
    // Runs before the failure return, so the key is wiped from the stack on both outcomes.
    // OPENSSL_cleanse is used because a plain memset of a dying buffer may be optimised away.
    OPENSSL_cleanse(key, sizeof(key));
    if (!ok) {
      // Never the plain text on the secure path: nothing is sent.
      XmppLog(XLOG_IF, 254, "[ConstructChatBody] CipherMessage error");
      if (error != nullptr) *error = static_cast<int32_t>(CHAT_SECURITY_ENCIPHER_FAILED);
      return nullptr;
    }
  }
  // These two must come before content: ParseChatMessage walks the children in order and deciphers
  // as soon as it meets content, using the length and key id seen so far. On the plain path both
  // are empty, and an empty key id is what makes the reader take content as plain text.
  AddText(body.get(), Q("sec_data_len"), sec_len);
  AddText(body.get(), Q("sec_key_id"), sec_key);
  AddText(body.get(), Q("content"), content_text);
  AddText(body.get(), Q("chat_type"), Format("%lu", static_cast<unsigned long>(msg->dwChatType)));
  AddText(body.get(), Q("pic_count"), Format("%lu", static_cast<unsigned long>(msg->dwPicCount)));
  // Bounded by the slots of the array as well as by the count, so a large dwPicCount cannot lead
  // past `pics`. Within a pic the index must come before the path, since the reader takes the two
  // children by position and not by name.
  for (uint64_t i = 0; i < msg->dwPicCount && i < CHAT_MAX_PICTURES; ++i) {
    auto* pic = new buzz::XmlElement(Q("pic"));
    pic->SetAttr(A("id"), Format("%lu", static_cast<unsigned long>(i)));
    AddText(pic, Q("pic_index"), Format("%lu", static_cast<unsigned long>(msg->pics[i].dwIndex)));
    char path[sizeof(msg->pics[i].szPath) + 1] = {};
    std::memcpy(path, msg->pics[i].szPath, sizeof(msg->pics[i].szPath));
    AddText(pic, Q("pic_path"), Safe(path));
    body->AddElement(pic);
  }
  AddText(body.get(), Q("context"), Format("%lu", static_cast<unsigned long>(msg->dwContext)));
  return body.release();
}

namespace chat_body {
namespace {

// The decimal at the text's start after blanks, 0 when there is none (what
// "%ld" and "%lu" read, without the scanner's format walk and locking).
long ReadLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
// strtoul accepts a minus sign and wraps, so "-1" reads as the largest value, and so does a number
// too big for the type. Users that need a range must bound the result themselves, as pic_count
// does.
unsigned long ReadULong(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 10); }

// Fields may come in any order, unknown names are skipped, and a missing field keeps what the
// structure held before. Flags are set only by the exact word "true". The one-byte fields keep the
// low 8 bits, so "300" becomes 44.
void ReadFont(const buzz::XmlElement* font, TFontInfo* f) {
  for (const buzz::XmlElement* e = font->FirstElement(); e != nullptr; e = e->NextElement()) {
    const std::string& name = e->Name().LocalPart();
    std::string text = e->BodyText();
    if (name == "height") f->lfHeight = ReadLong(text);
    else if (name == "width") f->lfWidth = ReadLong(text);
    else if (name == "escape") f->lfEscapement = ReadLong(text);
    else if (name == "orientation") f->lfOrientation = ReadLong(text);
    else if (name == "weight") f->lfWeight = ReadLong(text);
    else if (name == "italic") f->lfItalic = text == "true" ? 1 : 0;
    else if (name == "underline") f->lfUnderline = text == "true" ? 1 : 0;
    else if (name == "strike_out") f->lfStrikeOut = text == "true" ? 1 : 0;
    else if (name == "charset") f->lfCharSet = static_cast<uint8_t>(ReadULong(text));
    else if (name == "out_precision") f->lfOutPrecision = static_cast<uint8_t>(ReadULong(text));
    else if (name == "clip_precision") f->lfClipPrecision = static_cast<uint8_t>(ReadULong(text));
    else if (name == "quality") f->lfQuality = static_cast<uint8_t>(ReadULong(text));
    else if (name == "pitch_and_family") f->lfPitchAndFamily = static_cast<uint8_t>(ReadULong(text));
    else if (name == "face_name") CopyXmppText(text.c_str(), f->lfFaceName, sizeof(f->lfFaceName));
  }
}

// Puts the text into szContent and, when a key id came with it, the outcome into dwSecurity: not
// deciphered when encryption is off here, deciphered, or failed. In the two unsuccessful cases
// szContent receives the content as it arrived, so it never keeps text from an earlier use of the
// structure.
void ReadContent(const std::string& content, bool key_seen, const uint8_t key_id[32], uint32_t sec_len,
                 TChatMessage* msg) {
  // No key id means plain text; dwSecurity keeps the CHAT_SECURITY_NONE that ParseChatMessage set
  // at its start.
  if (!key_seen) {
    CopyXmppText(content.c_str(), msg->szContent, sizeof(msg->szContent));
    return;
  }
  if (!g_cJingleData.IsEncryptEnable()) {
    XmppLog(XLOG_IF, 254,
            "[ParseChatMessage] Remote MT uses Sec, but local MT doesn't use! emErrSubModIm_err_ciphertext \n");
    msg->dwSecurity = CHAT_SECURITY_NOT_DECIPHERED;
    CopyXmppText(content.c_str(), msg->szContent, sizeof(msg->szContent));
    return;
  }
  XmppLog(XLOG_IF, 254, "[ParseChatMessage] ZrtSecKeyAdapterGetKey start \n");
  uint8_t key[32] = {};
  PfnGetChatKey get = g_get_key.load();
  bool have_key = get != nullptr && get(key_id, key);
  XmppLog(XLOG_IF, 254, "[ParseChatMessage] ZrtSecKeyAdapterGetKey end \n");
  bool ok = false;
  // The announced length is bounded by the digits present and by the buffer.
  size_t digits = sec_len;
  if (digits > content.size()) digits = content.size();
  if (digits > kMaxCipherDigits) digits = kMaxCipherDigits;
  // Two digits make one byte, so an odd last digit is dropped: 33 becomes 32. If the count is then
  // not a multiple of 32, CipherMessage refuses the partial block and the message counts as
  // failed.
  digits &= ~static_cast<size_t>(1);
  // Only the digits that will be used are checked; anything after them is ignored. The test for
  // more than 0 also catches a missing sec_data_len, which leaves `sec_len` at 0.
  if (have_key && digits > 0 && IsHexText(content.substr(0, digits))) {
    uint8_t cipher[kMaxCipherDigits / 2] = {};
    uint8_t plain[kMaxCipherDigits / 2 + 16] = {};
    HexToBytes(content.c_str(), cipher, digits);
    size_t plain_len = 0;
    if (CipherMessage(key, false, cipher, digits / 2, plain, &plain_len) == 1) {
      // One byte longer than the largest plain text and zeroed, so there is a terminator even when
      // the last block has no zero fill.
      char text[kMaxCipherDigits / 2 + 1] = {};
      std::memcpy(text, plain, plain_len < sizeof(text) - 1 ? plain_len : sizeof(text) - 1);
      CopyXmppText(text, msg->szContent, sizeof(msg->szContent));
      msg->dwSecurity = CHAT_SECURITY_DECIPHERED;
      ok = true;
    }
  }
  OPENSSL_cleanse(key, sizeof(key));
  if (!ok) {
    XmppLog(XLOG_IF, 254, "[ParseChatMessage] CipherMessage error \n");
    msg->dwSecurity = CHAT_SECURITY_FAILED;
    CopyXmppText(content.c_str(), msg->szContent, sizeof(msg->szContent));
  }
}

}  // namespace
}  // namespace chat_body

// Fills `msg` from the children in document order. Apart from dwSecurity nothing is reset first,
// so fields the body lacks keep their old values and a caller wanting defaults must clear the
// structure. A body without children changes dwSecurity alone.
void ParseChatMessage(const buzz::XmlElement* body, TChatMessage* msg) {
  if (body == nullptr || msg == nullptr) return;
  msg->dwSecurity = CHAT_SECURITY_NONE;
  const std::string ver = body->Attr(A("ver"));
  if (body->FirstElement() == nullptr) return;
  uint32_t sec_len = 0;
  bool key_seen = false;
  uint8_t key_id[32] = {};
  size_t pictures = 0;
  for (const buzz::XmlElement* e = body->FirstElement(); e != nullptr; e = e->NextElement()) {
    const std::string& name = e->Name().LocalPart();
    std::string text = e->BodyText();
    if (ver == "1.0" && name == "font") {
      // The block starts as zeros and is copied whole, so a text that decodes to fewer than 64
      // bytes leaves the rest of the font zero.
      uint8_t block[64] = {};
      uint32_t size = sizeof(block);
      LibJingleEx::DecodeBase64(block, &size, text.c_str());
      std::memcpy(&msg->font, block, sizeof(block));
    } else if (ver == "1.0" && name == "time") {
      uint8_t value[8] = {};
      uint32_t size = sizeof(value);
      LibJingleEx::DecodeBase64(value, &size, text.c_str());
      std::memcpy(&msg->tTime, value, sizeof(value));
    } else if (ver == "1.1" && name == "font_1") {
      ReadFont(e, &msg->font);
    } else if (ver == "1.1" && name == "time_1") {
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      msg->tTime = 0;
      // The UTC wall-clock time (0 when it does not convert).
      uint32_t seconds = 0;
      // All six numbers have to be there: "1970-01-02 00:00:00" gives 86400, while "1970-01-02"
      // matches only three and leaves the 0 set above.
      if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) == 6 &&
          UtcSecondsOf(year, month, day, hour, minute, second, &seconds)) {
        msg->tTime = seconds;
      }
    } else if (name == "color") {
      msg->dwColor = ReadULong(text);
    } else if (name == "header") {
      CopyXmppText(text.c_str(), msg->szHeader, sizeof(msg->szHeader));
    } else if (name == "sec_data_len") {
      unsigned v = 0;
      if (std::sscanf(text.c_str(), "%u", &v) == 1) sec_len = v;
    } else if (name == "sec_key_id") {
      // A key id is 32 bytes, so exactly 64 digits. Any other length, the empty text of a plain
      // message included, leaves `key_seen` false.
      if (text.size() == 64) {
        HexToBytes(text.c_str(), key_id, 64);
        key_seen = true;
      }
    } else if (name == "content") {
      ReadContent(text, key_seen, key_id, sec_len, msg);
    } else if (name == "chat_type") {
      msg->dwChatType = ReadULong(text);
    } else if (name == "pic_count") {
      // A peer's count is never more than the slots there are.
      const auto count = ReadULong(text);
      msg->dwPicCount = count < CHAT_MAX_PICTURES ? count : CHAT_MAX_PICTURES;
    } else if (name == "pic") {
      const buzz::XmlElement* first = e->FirstElement();
      const buzz::XmlElement* second = first != nullptr ? first->NextElement() : nullptr;
      // A pic with fewer than two children is skipped without using a slot, so the pictures kept
      // stay packed from slot 0 in document order; the id attribute plays no part. dwPicCount
      // comes from pic_count alone, not from the number of pics read here.
      if (second == nullptr || pictures >= CHAT_MAX_PICTURES) continue;
      TChatPicture& pic = msg->pics[pictures++];
      pic.dwIndex = ReadULong(first->BodyText());
      std::string path = second->BodyText();
      CopyXmppText(path.c_str(), pic.szPath, sizeof(pic.szPath));
    } else if (name == "context") {
      msg->dwContext = ReadULong(text);
    }
  }
}

// ---------------------------------------------------------------- custom body

buzz::XmlElement* BuildCustomBody(const TCustomMessage* msg) {
  if (msg == nullptr) return nullptr;
  auto* body = new buzz::XmlElement(buzz::QName(NS_PLEXA_CUSTOM, "custombody"));
  AddText(body, buzz::QName(NS_PLEXA_CUSTOM, "type"), Format("%d", msg->nType));
  // The names run from param0 to param3, and ParseCustomBody takes the array index back from that
  // last digit. More parameters would need a change in both places.
  for (int i = 0; i < 4; ++i) {
    AddText(body, buzz::QName(NS_PLEXA_CUSTOM, Format("param%d", i)), Format("%d", msg->nParam[i]));
  }
  char text[sizeof(msg->szText) + 1] = {};
  std::memcpy(text, msg->szText, sizeof(msg->szText));
  AddText(body, buzz::QName(NS_PLEXA_CUSTOM, "buffer"), Safe(text));
  return body;
}

void ParseCustomBody(const buzz::XmlElement* body, TCustomMessage* msg) {
  if (body == nullptr || msg == nullptr) return;
  for (const buzz::XmlElement* e = body->FirstElement(); e != nullptr; e = e->NextElement()) {
    const std::string& ns = e->Name().Namespace();
    const std::string& name = e->Name().LocalPart();
    std::string text = e->BodyText();
    if (name == "type" && ns == NS_PLEXA_CUSTOM) {
      int v = 0;
      if (std::sscanf(text.c_str(), "%d", &v) == 1) msg->nType = v;
    } else if (name.size() > 5 && name.compare(0, 5, "param") == 0) {
      // Exactly one digit from 0 to 3 may follow "param": "param2" goes to nParam[2], while
      // "param4" and "param12" are skipped before they could index past the array. A value that is
      // no number leaves the old one.
      std::string digits = name.substr(5);
      if (digits.size() != 1 || digits[0] < '0' || digits[0] > '3') continue;
      int v = 0;
      if (std::sscanf(text.c_str(), "%d", &v) == 1) msg->nParam[digits[0] - '0'] = v;
    } else if (name == "buffer" && ns == NS_PLEXA_CUSTOM) {
      CopyXmppText(text.c_str(), msg->szText, sizeof(msg->szText));
    }
  }
}

// ---------------------------------------------------------------- room stanzas

buzz::XmlElement* BuildRoomPresence(const TRoomRecord* room, const std::string& own_full_jid) {
  if (room == nullptr) return nullptr;
  JAutoLock lock;
  int32_t own = static_cast<int32_t>(g_cJingleData.m_dwPresence);
  // Null here means there is nothing to send, not an error. The room must be in state 5 and its
  // dwPresenceSent must differ from our current presence. That field is only compared here, so
  // until it is updated each further call builds the stanza again.
  if (room->dwState != 5 || room->dwPresenceSent == static_cast<uint32_t>(own)) return nullptr;
  auto* presence = new buzz::XmlElement(buzz::QN_PRESENCE);
  // Some presences have no show name; the element is then left out, which in XMPP stands for plain
  // availability.
  if (const char* show = GetPresenceShowName(own)) AddText(presence, buzz::QN_SHOW, show);
  AddText(presence, buzz::QN_PRIORITY, "1");
  auto* caps = new buzz::XmlElement(buzz::QName("http://jabber.org/protocol/caps", "c"));
  caps->SetAttr(A("node"), CLIENT_CAPS_NODE);
  caps->SetAttr(A("ver"), Format("%d.%d.%d.%d", 2, 5, 2, 0));
  std::string ext;
  g_cJingleData.GetCapsExt(&ext);
  caps->SetAttr(A("ext"), ext);
  presence->AddElement(caps);
  char room_id[JID_PART_LEN + 1] = {}, service[JID_PART_LEN + 1] = {};
  std::memcpy(room_id, room->roomJid.node, JID_PART_LEN);
  std::memcpy(service, room->roomJid.domain, JID_PART_LEN);
  // Our whole JID serves as the resource, that is, the name within the room. With room "a",
  // service "b" and own JID "c@d/e" the address is "a@b/c@d/e"; the first slash ends the domain,
  // so the later one causes no ambiguity.
  presence->SetAttr(buzz::QN_TO, Safe((std::string(room_id) + "@" + service + "/" + own_full_jid).c_str()));
  presence->AddElement(new buzz::XmlElement(buzz::QName("http://jabber.org/protocol/muc", "x")));
  return presence;
}

void SendRoomPresence(TRoomRecord* room) {
  if (room == nullptr) return;
  buzz::XmppClient* client = ClientOf(g_cJingleData.GetXmppApp());
  if (client == nullptr) return;
  // SendStanza is only lent the element; the unique_ptr frees it afterwards. The same holds for
  // the other stanzas sent here.
  std::unique_ptr<buzz::XmlElement> presence(BuildRoomPresence(room, client->jid().Str()));
  if (presence != nullptr) client->SendStanza(presence.get());
}

void QueryRoomAffiliations(buzz::XmppClient* client, TRoomRecord* room) {
  if (room == nullptr) return;
  static const char kMucAdmin[] = "http://jabber.org/protocol/muc#admin";
  char room_id[JID_PART_LEN + 1] = {}, service[JID_PART_LEN + 1] = {};
  std::memcpy(room_id, room->roomJid.node, JID_PART_LEN);
  std::memcpy(service, room->roomJid.domain, JID_PART_LEN);
  std::string to = Safe((std::string(room_id) + "@" + service).c_str());
  // Asks for one affiliation per request, each with an id of its own. `to` and the namespace are
  // captured by reference, so the lambda must not outlive this function.
  auto build = [&](const char* affiliation) {
    auto iq = std::make_unique<buzz::XmlElement>(buzz::QN_IQ);
    iq->SetAttr(buzz::QN_TYPE, buzz::STR_GET);
    iq->SetAttr(buzz::QN_ID, NewGreenId());
    iq->SetAttr(buzz::QN_TO, to);
    auto* query = new buzz::XmlElement(buzz::QName(kMucAdmin, "query"));
    auto* item = new buzz::XmlElement(buzz::QName(kMucAdmin, "item"));
    item->SetAttr(A("affiliation"), affiliation);
    query->AddElement(item);
    iq->AddElement(query);
    return iq;
  };
  auto admin = build("admin");
  auto member = build("member");
  auto owner = build("owner");
  JAutoLock lock;
  // Of the three ids only the owner request's is kept, and that request goes out last. It is
  // stored before anything is sent, under the lock, so that code taking the same lock to handle an
  // answer finds the id in place.
  CopyXmppText(owner->Attr(buzz::QN_ID).c_str(), room->szMemberQueryId, sizeof(room->szMemberQueryId));
  if (client != nullptr) {
    client->SendStanza(member.get());
    client->SendStanza(admin.get());
    client->SendStanza(owner.get());
  }
  // The room owns its member items, so they are deleted before the list is emptied, and pointers
  // to them kept elsewhere become invalid. This happens even without a client, when no new answers
  // will come to refill the list.
  for (TRoomMemberItem* m : room->members) delete m;
  room->members.clear();
}

void SendRevokeMembership(TRoomRecord* room, const TJidRecord* member, buzz::XmppClient* client) {
  if (room == nullptr || member == nullptr || client == nullptr) return;
  char room_id[JID_PART_LEN + 1] = {}, service[JID_PART_LEN + 1] = {};
  std::memcpy(room_id, room->roomJid.node, JID_PART_LEN);
  std::memcpy(service, room->roomJid.domain, JID_PART_LEN);
  std::string room_jid = Safe((std::string(room_id) + "@" + service).c_str());
  // An affiliation belongs to the bare JID, not to one login, so the resource is cleared. The work
  // is done on a copy, which leaves the caller's record unchanged.
  TJidRecord bare = *member;
  std::memset(bare.resource, 0, sizeof(bare.resource));
  char member_text[200];
  FormatJid(&bare, member_text, sizeof(member_text));
  std::string member_jid = Safe(member_text);
  // This request is written as text, so both JIDs must be escaped by hand; a quote in one would
  // otherwise end the attribute early. The message after it is built from elements and takes the
  // same JIDs unescaped.
  std::string raw = "<iq id='" + NewGreenId() + "' to='" + XmlEscape(room_jid) +
                    "' type='set'><query xmlns='http://jabber.org/protocol/muc#admin'><item affiliation='none' jid='" +
                    XmlEscape(member_jid) + "' ></item></query></iq>";
  client->SendRaw(raw);
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_ID, NewGreenId());
  message.SetAttr(buzz::QN_TO, room_jid);
  message.SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
  auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
  operation->SetAttr(buzz::QN_TYPE, "chatroom delete member");
  auto* item = new buzz::XmlElement(buzz::QName("", "item"));
  item->SetAttr(A("jid"), member_jid);
  operation->AddElement(item);
  message.AddElement(operation);
  client->SendStanza(&message);
}

// ---------------------------------------------------------------- persistent rooms

void SavePersistentRoom(CXmppApp* worker) {
  {
    // A first check that spares the client lookup when there is nothing to save. The lock is
    // released at the end of this block, so SavePersistentRoomTo tests both flags again under its
    // own lock.
    JAutoLock lock;
    if (g_cJingleData.m_bPersistentRoomsLoaded == 0 || g_cJingleData.m_bPersistentRoomsChanged == 0) {
      XmppLog(XLOG_JINGLE, 254, "[SavePersistentRoom]: no need to save the private chatroom data. \n");
      return;
    }
  }
  SavePersistentRoomTo(ClientOf(worker));
}

void SavePersistentRoomTo(buzz::XmppClient* client) {
  JAutoLock lock;
  if (g_cJingleData.m_bPersistentRoomsLoaded == 0 || g_cJingleData.m_bPersistentRoomsChanged == 0) {
    XmppLog(XLOG_JINGLE, 254, "[SavePersistentRoom]: no need to save the private chatroom data. \n");
    return;
  }
  // The changed flag stays set when there is no client, so a later call still saves the list.
  if (client == nullptr) return;
  // BuildPersistentRoomIq takes JAutoLock again while it is held here, so the lock has to be one
  // that the same thread may enter twice.
  std::unique_ptr<buzz::XmlElement> iq(BuildPersistentRoomIq());
  client->SendStanza(iq.get());
  // Cleared once the stanza is handed over, without waiting for the server's answer. The lock is
  // held from the test to this point, so a change made under it cannot slip in between and lose
  // its flag.
  g_cJingleData.m_bPersistentRoomsChanged = 0;
}

buzz::XmlElement* BuildPersistentRoomIq() {
  JAutoLock lock;
  auto* iq = new buzz::XmlElement(buzz::QN_IQ);
  iq->SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq->SetAttr(buzz::QN_ID, NewGreenId());
  auto* query = new buzz::XmlElement(buzz::QName("jabber:iq:private", "query"));
  auto* rooms = new buzz::XmlElement(buzz::QName(NS_QUORVAN_CHATROOM, "room"));
  // The whole list is written each time, because a set in private storage replaces what was
  // stored. An empty list therefore clears the stored rooms, and entries marked unavailable are
  // saved like the others.
  for (const TPersistentRoom& entry : g_cJingleData.m_vPersistentRooms) {
    auto* item = new buzz::XmlElement(buzz::QName(NS_QUORVAN_CHATROOM, "item"));
    char room_id[65] = {}, service[65] = {};
    std::memcpy(room_id, entry.szRoomId, 64);
    std::memcpy(service, entry.szService, 64);
    item->SetAttr(A("id"), Safe(room_id));
    item->SetAttr(A("mucid"), Safe(service));
    rooms->AddElement(item);
  }
  query->AddElement(rooms);
  iq->AddElement(query);
  return iq;
}

uint32_t CountUnavailableRooms(const std::vector<TPersistentRoom>& list) {
  uint32_t count = 0;
  for (const TPersistentRoom& entry : list) count += entry.bUnavailable != 0 ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------- manifest

namespace chat_body {
namespace {
bool SetEntry(TFileShareManifest* manifest, uint32_t kind, const char* name, uint64_t size, uint64_t width,
              uint64_t height) {
  // The manifest holds one entry, so a second one is refused and the first stays as it is.
  // `dwCount` must be 0 beforehand, which means the caller has to initialise the structure.
  if (manifest == nullptr || manifest->dwCount != 0) return false;
  std::memset(&manifest->entry, 0, sizeof(manifest->entry));
  manifest->entry.dwKind = kind;
  // At most 256 bytes are taken, and a name that long is stored without a terminator. Readers must
  // bound their scan, as ManifestToKit does with strnlen; shorter names end in the zeros set
  // above.
  if (name != nullptr) std::memcpy(manifest->entry.szName, name, strnlen(name, 256));
  manifest->entry.dwSize = size;
  manifest->entry.dwWidth = width;
  manifest->entry.dwHeight = height;
  manifest->dwCount = 1;
  return true;
}
}  // namespace
}  // namespace chat_body

bool ManifestAddFile(TFileShareManifest* manifest, const char* name, uint64_t size) {
  return SetEntry(manifest, 0, name, size, 0, 0);
}
bool ManifestAddImage(TFileShareManifest* manifest, const char* name, uint64_t size, uint64_t width,
                      uint64_t height) {
  return SetEntry(manifest, 1, name, size, width, height);
}
bool ManifestAddFolder(TFileShareManifest* manifest, const char* name, uint64_t size) {
  return SetEntry(manifest, 2, name, size, 0, 0);
}

void ManifestToKit(TKitManifest* kit, const TFileShareManifest* manifest) {
  if (kit == nullptr || manifest == nullptr) return;
  if (manifest->dwCount >= 1) {
    const TFileShareEntry& e = manifest->entry;
    std::string name(e.szName, strnlen(e.szName, sizeof(e.szName)));
    // The numbers are those the ManifestAdd functions store: 0 file, 1 image, 2 folder. Any other
    // kind adds nothing, but the local flag is still carried over.
    if (e.dwKind == 2) kit->AddFolder(name, e.dwSize);
    else if (e.dwKind == 1) kit->AddImage(name, e.dwSize, e.dwWidth, e.dwHeight);
    else if (e.dwKind == 0) kit->AddFile(name, e.dwSize);
  }
  kit->local = manifest->dwLocal != 0;
}

void ManifestFromKit(TFileShareManifest* manifest, const TKitManifest* kit) {
  if (manifest == nullptr || kit == nullptr) return;
  // Only the first item can land, and only in an empty manifest; SetEntry turns the rest away and
  // the result is not looked at. A kind other than 1 or 2 becomes a file. The local flag is
  // overwritten in every case.
  for (const TKitManifestItem& item : kit->items) {
    if (item.dwKind == 2) ManifestAddFolder(manifest, item.name.c_str(), item.dwSize);
    else if (item.dwKind == 1) ManifestAddImage(manifest, item.name.c_str(), item.dwSize, item.dwWidth, item.dwHeight);
    else ManifestAddFile(manifest, item.name.c_str(), item.dwSize);
  }
  manifest->dwLocal = kit->local ? 1 : 0;
}
