#pragma once
// The call capability document: an XML document that describes the
// terminal's audio and video capabilities for calls (sections "model",
// "vid_item", "aud_item", "h323cap", "sipcap" under one root of any name).
// It is either the file mtcap.xml in the configuration directory or the
// built-in document of the terminal model; ParseCallCap fills call
// control's capability records from it.

#include <cstdint>
#include <string>

class CMtCall;
class CXmlDoc;

// The three built-in documents (service-wide texts).
extern const char* const g_szMtCapPhoneXml;    // mobile soft clients ("max_bit" 768)
extern const char* const g_szMtCapDesktopXml;  // "orbwindows": the desktop clients, models 1 and 51 ("max_bit" 8192)
extern const char* const g_szMtCapRoomXml;     // "Lumalink": model 16 ("max_bit" 8192)

// The built-in document of a terminal model (EmMtModel): the phone
// document for 2, 3, 7, 8, 17-20, 52-55, the desktop one for 1 and 51, the
// room one for 16; null for every other model.
const char* MtBuiltInCapXml(uint32_t model);

// Largest vendor code of the vendor table (1..14; 2 is the system's own make).
inline constexpr uint32_t kMtCapVendorMax = 14;
// The vendor code of a vendor text (lower case, first table name that
// contains it); 0 when none.
uint32_t MtCapVendorCode(const std::string& text);

// Reads a loaded document into call's records: appends one H.323 set per
// vendor block to m_tH323CapList and replaces m_tMainCap and m_tSubCap.
// False when the document holds no root element, true otherwise (also when
// sections are missing).
bool ParseCallCap(CMtCall& call, CXmlDoc& doc);

// Reads a document file of at most maxBytes bytes into text. False (text
// emptied) when the file is missing, not a regular file, larger than
// maxBytes or unreadable.
bool MtReadCapFile(const std::string& path, uint32_t maxBytes, std::string& text);
