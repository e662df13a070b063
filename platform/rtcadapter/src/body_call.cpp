// Bodies of the registration messages, the call messages and the messages
// that belong to no call.

#include <cstring>

#include "body_codec.h"
#include "body_json.h"

namespace {

int BodyCallMin(int a, int b) { return a < b ? a : b; }

// "regname": [] or [{"name": ...}].
void BodyCallRegName(uint16_t count, const char (&name)[129], Json::Value& data) {
  Json::Value& list = data["regname"];
  list = Json::Value(Json::arrayValue);
  if (count != 0) list.append(RtcJsonNameObject(name, sizeof name));
}

// "regaddr": [] or [{"ip", "port"}].
void BodyCallRegAddr(uint16_t count, const tagPFC_IPADDR& addr, Json::Value& data) {
  Json::Value& list = data["regaddr"];
  list = Json::Value(Json::arrayValue);
  if (count != 0) list.append(RtcJsonAddr(addr));
}

// Element 0 of "regname" / "regaddr" when the array is not empty; the count
// becomes 1, else 0.
bool BodyCallAsRegName(const Json::Value& data, uint16_t& count, char (&name)[129]) {
  const Json::Value* list = RtcBodyArray(data, "regname");
  count = 0;
  if (list == nullptr || list->empty()) return true;
  if (RtcBodyElement((*list)[0], "regname")) (void)RtcJsonAsNameObject((*list)[0], name, sizeof name);
  count = 1;
  return true;
}

bool BodyCallAsRegAddr(const Json::Value& data, uint16_t& count, tagPFC_IPADDR& addr) {
  const Json::Value* list = RtcBodyArray(data, "regaddr");
  count = 0;
  if (list == nullptr || list->empty()) return true;
  if (RtcBodyElement((*list)[0], "regaddr")) (void)RtcJsonAsAddr((*list)[0], addr);
  count = 1;
  return true;
}

void BodyCallVendor(const TRtcVendorData& vendor, Json::Value& data) { data["vendor"] = RtcJsonVendor(vendor); }

bool BodyCallAsVendor(const Json::Value& data, TRtcVendorData& vendor) {
  const Json::Value* v = RtcBodyObject(data, "vendor");
  if (v != nullptr) (void)RtcJsonAsVendor(*v, vendor);
  return true;
}

// "custom": always an array, at most 8 elements.
void BodyCallCustom(const TRtcCustomItem (&items)[kRtcMaxCustomNum], uint16_t count, Json::Value& data) {
  Json::Value& list = data["custom"];
  list = Json::Value(Json::arrayValue);
  const int n = BodyCallMin(count, kRtcMaxCustomNum);
  for (int i = 0; i < n; ++i) list.append(RtcJsonCustomItem(items[i]));
}

bool BodyCallAsCustom(const Json::Value& data, TRtcCustomItem (&items)[kRtcMaxCustomNum], uint16_t& count) {
  const Json::Value* list = RtcBodyArray(data, "custom");
  const int n = list == nullptr ? 0 : BodyCallMin(static_cast<int>(list->size()), kRtcMaxCustomNum);
  for (int i = 0; i < n; ++i) {
    if (RtcBodyElement((*list)[i], "custom")) (void)RtcJsonAsCustomItem((*list)[i], items[i]);
  }
  count = static_cast<uint16_t>(n);
  return true;
}

bool BodyCallAsRedirectAddr(const Json::Value& data, tagPFC_IPADDR& addr) {
  const Json::Value* v = RtcBodyObject(data, "redirect_addr");
  if (v != nullptr) (void)RtcJsonAsAddr(*v, addr);
  return true;
}

Json::Value BodyCallText(const std::string& text) { return Json::Value(text); }

// ---- register_req ---------------------------------------------------------

void BodyCallDigestBlock(const TRtcDigestAuth& d, Json::Value& auth) {
  auth["scheme"] = Json::Value("digest");
  auth["username"] = BodyCallText(d.m_strUserName);
  auth["realm"] = BodyCallText(d.m_strRealm);
  auth["nonce"] = BodyCallText(d.m_strNonce);
  auth["uri"] = BodyCallText(d.m_strUri);
  auth["response"] = BodyCallText(d.m_strResponse);
  auth["algorithm"] = BodyCallText(d.m_strAlgorithm);
  auth["cnonce"] = BodyCallText(d.m_strCnonce);
  auth["opaque"] = BodyCallText(d.m_strOpaque);
  auth["qop"] = BodyCallText(d.m_strQop);
  auth["nc"] = BodyCallText(d.m_strNc);
}

void BodyCallTokenBlock(const TRtcTokenAuth& t, Json::Value& auth) {
  auth["scheme"] = Json::Value("token");
  auth["userid"] = BodyCallText(t.m_strUserId);
  auth["token"] = BodyCallText(t.m_strToken);
}

void BodyCallEncodeRegReq(const TRtcRegReqExt& ext, Json::Value& data) {
  const TRtcRegReq& req = ext.m_tReq;
  BodyCallRegName(req.m_wRegNameNum, req.m_achRegName, data);
  BodyCallRegAddr(req.m_wRegAddrNum, req.m_tRegAddr, data);
  BodyCallVendor(req.m_tVendor, data);
  data["expires"] = Json::Value(Json::Int(req.m_nExpires));
  if (ext.m_nAuthFlag == 0) {
    data["regscheme"] = RtcJsonEnum(static_cast<EmRtcAuthScheme>(req.m_emScheme));
    data["userid"] = RtcJsonText(req.m_achUserId);
  } else if (ext.m_nAuthFlag == 1) {
    if (req.m_emScheme == emRtcAuthSchemeDigest) {
      BodyCallDigestBlock(ext.m_tDigest, data["auth"]);
    } else if (req.m_emScheme == emRtcAuthSchemeToken) {
      BodyCallTokenBlock(ext.m_tToken, data["auth"]);
    }
  }
}

bool BodyCallDecodeRegReq(const Json::Value& data, TRtcRegReqExt& ext) {
  TRtcRegReq& req = ext.m_tReq;
  if (!BodyCallAsRegName(data, req.m_wRegNameNum, req.m_achRegName) ||
      !BodyCallAsRegAddr(data, req.m_wRegAddrNum, req.m_tRegAddr) || !BodyCallAsVendor(data, req.m_tVendor))
    return false;
  (void)RtcJsonGetS32(data, "expires", req.m_nExpires);
  EmRtcAuthScheme scheme{};
  RtcJsonGetEnum(data, "regscheme", scheme);
  req.m_emScheme = scheme;
  (void)RtcJsonGetText(data, "userid", req.m_achUserId);
  const Json::Value* auth = RtcBodyObject(data, "auth");
  if (auth != nullptr) {
    // Both blocks, whatever the scheme.
    TRtcDigestAuth& d = ext.m_tDigest;
    (void)RtcJsonGetString(*auth, "username", d.m_strUserName);
    (void)RtcJsonGetString(*auth, "realm", d.m_strRealm);
    (void)RtcJsonGetString(*auth, "nonce", d.m_strNonce);
    (void)RtcJsonGetString(*auth, "uri", d.m_strUri);
    (void)RtcJsonGetString(*auth, "response", d.m_strResponse);
    (void)RtcJsonGetString(*auth, "algorithm", d.m_strAlgorithm);
    (void)RtcJsonGetString(*auth, "cnonce", d.m_strCnonce);
    (void)RtcJsonGetString(*auth, "opaque", d.m_strOpaque);
    (void)RtcJsonGetString(*auth, "qop", d.m_strQop);
    (void)RtcJsonGetString(*auth, "nc", d.m_strNc);
    (void)RtcJsonGetString(*auth, "userid", ext.m_tToken.m_strUserId);
    (void)RtcJsonGetString(*auth, "token", ext.m_tToken.m_strToken);
  }
  return true;
}

// ---- register_rsp ---------------------------------------------------------

void BodyCallEncodeRegRsp(const TRtcRegRsp& rsp, Json::Value& data) {
  BodyCallRegName(rsp.m_wRegNameNum, rsp.m_achRegName, data);
  BodyCallRegAddr(rsp.m_wRegAddrNum, rsp.m_tRegAddr, data);
  data["expires"] = Json::Value(Json::Int(rsp.m_nExpires));
  data["reason"] = RtcJsonEnum(static_cast<EmRtcAuthResult>(rsp.m_emResult));
  if (rsp.m_emResult == emRtcAuthNeedAuth) {
    const TRtcAuthChallenge& c = rsp.m_tChallenge;
    Json::Value& auth = data["auth"];
    auth["realm"] = RtcJsonText(c.m_achRealm);
    auth["algorithm"] = RtcJsonEnum(static_cast<EmRtcHashAlg>(c.m_emAlgorithm));
    auth["nonce"] = RtcJsonText(c.m_achNonce);
    auth["opaque"] = RtcJsonText(c.m_achOpaque);
    auth["stale"] = RtcJsonBool(c.m_bStale);
    auth["qop"] = RtcJsonText(c.m_achQop);
    auth["scheme"] = Json::Value(Json::UInt(c.m_byScheme));
  }
}

bool BodyCallDecodeRegRsp(const Json::Value& data, TRtcRegRsp& rsp) {
  if (!BodyCallAsRegName(data, rsp.m_wRegNameNum, rsp.m_achRegName) ||
      !BodyCallAsRegAddr(data, rsp.m_wRegAddrNum, rsp.m_tRegAddr))
    return false;
  (void)RtcJsonGetS32(data, "expires", rsp.m_nExpires);
  EmRtcAuthResult result{};
  RtcJsonGetEnum(data, "reason", result);
  rsp.m_emResult = result;
  const Json::Value* auth = RtcBodyObject(data, "auth");
  if (auth != nullptr) {
    TRtcAuthChallenge& c = rsp.m_tChallenge;
    (void)RtcJsonGetText(*auth, "realm", c.m_achRealm);
    EmRtcHashAlg alg{};
    RtcJsonGetEnum(*auth, "algorithm", alg);
    c.m_emAlgorithm = alg;
    (void)RtcJsonGetText(*auth, "nonce", c.m_achNonce);
    (void)RtcJsonGetText(*auth, "opaque", c.m_achOpaque);
    (void)RtcJsonGetBool(*auth, "stale", c.m_bStale);
    (void)RtcJsonGetText(*auth, "qop", c.m_achQop);
    (void)RtcJsonGetU8(*auth, "scheme", c.m_byScheme);
  }
  return true;
}

// ---- setup / connect --------------------------------------------------------

void BodyCallEncodeCallParam(const TRtcCallParam& p, Json::Value& data) {
  data["caller"] = RtcJsonText(p.m_achCaller);
  data["callee"] = RtcJsonText(p.m_achCallee);
  BodyCallVendor(p.m_tVendor, data);
  BodyCallCustom(p.m_atCustom, p.m_wCustomNum, data);
  const TRtcConfDesc& conf = p.m_tConfDesc;
  if (conf.m_bMediaCapPresent != 0) RtcBodyMediaCapSet(conf.m_tMediaCap, data["mediacap"]);
  data["conf_bitrate"] = Json::Value(Json::UInt(conf.m_dwConfBitrate));
  if (conf.m_achMainConfId[0] != '\0') data["main_conf_id"] = RtcJsonText(conf.m_achMainConfId);
  data["mix"] = RtcJsonBool(conf.m_bMix);
  data["meeting_type"] = RtcJsonEnum(static_cast<EmRtcMeetingType>(conf.m_emMeetingType));
  data["conf_scale"] = Json::Value(Json::UInt(conf.m_wConfScale));
  data["max_vmp_num"] = Json::Value(Json::UInt(conf.m_wMaxVmpNum));
  data["audio_joinconf"] = RtcJsonBool(p.m_tTermSet.m_bAudioJoinConf);
  Json::Value& termSet = data["term_set"];
  termSet["rp_type"] = Json::Value(Json::Int(p.m_tTermSet.m_nRpType));
  termSet["screen_num"] = Json::Value(Json::UInt(p.m_tTermSet.m_wScreenNum));
  data["call_priority"] = Json::Value(Json::UInt(p.m_byCallPriority));
  data["forward_count"] = Json::Value(Json::Int(p.m_nForwardCount));
}

bool BodyCallDecodeCallParam(const Json::Value& data, TRtcCallParam& p) {
  (void)RtcJsonGetText(data, "caller", p.m_achCaller);
  (void)RtcJsonGetText(data, "callee", p.m_achCallee);
  if (!BodyCallAsVendor(data, p.m_tVendor) || !BodyCallAsCustom(data, p.m_atCustom, p.m_wCustomNum)) return false;
  TRtcConfDesc& conf = p.m_tConfDesc;
  const Json::Value* cap = RtcBodyObject(data, "mediacap");
  if (cap != nullptr) {
    if (!RtcBodyAsMediaCapSet(*cap, conf.m_tMediaCap)) return false;
    // Only a set that differs from the default counts as given.
    if (!(conf.m_tMediaCap == TRtcMediaCapSet())) conf.m_bMediaCapPresent = 1;
  }
  (void)RtcJsonGetU32(data, "conf_bitrate", conf.m_dwConfBitrate);
  (void)RtcJsonGetText(data, "main_conf_id", conf.m_achMainConfId);
  (void)RtcJsonGetBool(data, "mix", conf.m_bMix);
  EmRtcMeetingType meeting{};
  RtcJsonGetEnum(data, "meeting_type", meeting);
  conf.m_emMeetingType = meeting;
  (void)RtcJsonGetU16(data, "conf_scale", conf.m_wConfScale);
  (void)RtcJsonGetU16(data, "max_vmp_num", conf.m_wMaxVmpNum);
  (void)RtcJsonGetBool(data, "audio_joinconf", p.m_tTermSet.m_bAudioJoinConf);
  const Json::Value* termSet = RtcBodyObject(data, "term_set");
  if (termSet != nullptr) {
    (void)RtcJsonGetS32(*termSet, "rp_type", p.m_tTermSet.m_nRpType);
    (void)RtcJsonGetU16(*termSet, "screen_num", p.m_tTermSet.m_wScreenNum);
  }
  (void)RtcJsonGetU8(data, "call_priority", p.m_byCallPriority);
  (void)RtcJsonGetS32(data, "forward_count", p.m_nForwardCount);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- registration

void RtcBuildBody(const TRtcRegReqExt& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyCallEncodeRegReq(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcRegReqExt& body) {
  return RtcBodyParse(text, body, BodyCallDecodeRegReq);
}

void RtcBuildBody(const TRtcRegRsp& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyCallEncodeRegRsp(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcRegRsp& body) { return RtcBodyParse(text, body, BodyCallDecodeRegRsp); }

void RtcBuildBody(const TRtcUnRegMsg& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header, [&](Json::Value& data) { data["reason"] = RtcJsonEnum(static_cast<EmRtcAuthResult>(body.m_emReason)); },
      out);
}
bool RtcParseBody(std::string_view text, TRtcUnRegMsg& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcUnRegMsg& rec) {
    if (data.isNull()) return true;
    EmRtcAuthResult reason{};
    RtcJsonGetEnum(data, "reason", reason);
    rec.m_emReason = reason;
    return true;
  });
}

// ---------------------------------------------------------------- call

void RtcBuildBody(const TRtcCallParam& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyCallEncodeCallParam(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcCallParam& body) {
  return RtcBodyParse(text, body, BodyCallDecodeCallParam);
}

void RtcBuildBody(const TRtcDisconnect& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["reason"] = RtcJsonEnum(static_cast<EmRtcCallReason>(body.m_emReason));
        if (body.m_emReason == emRtcReasonCallProtocolNotMatch)
          data["extension"] = Json::Value(Json::UInt(body.m_byExtension));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcDisconnect& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcDisconnect& rec) {
    if (data.isNull()) return true;
    EmRtcCallReason reason{};
    RtcJsonGetEnum(data, "reason", reason);
    rec.m_emReason = reason;
    if (rec.m_emReason == emRtcReasonCallProtocolNotMatch) (void)RtcJsonGetU8(data, "extension", rec.m_byExtension);
    return true;
  });
}

void RtcBuildBody(const TRtcRedirect& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["redirect_addr"] = RtcJsonAddr(body.m_tRedirectAddr);
        data["callid"] = RtcJsonText(body.m_achCallId);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcRedirect& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcRedirect& rec) {
    if (!BodyCallAsRedirectAddr(data, rec.m_tRedirectAddr)) return false;
    (void)RtcJsonGetText(data, "callid", rec.m_achCallId);
    return true;
  });
}

void RtcBuildEmptyBody(const TMsgHeader& header, std::string& out) { RtcBuildEmptyMessage(header, out); }

// ---------------------------------------------------------------- without call

void RtcBuildBody(const TRtcRedirectInd& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["callid"] = RtcJsonText(body.m_achCallId);
        data["redirect_addr"] = RtcJsonAddr(body.m_tRedirectAddr);
        BodyCallCustom(body.m_atCustom, body.m_wCustomNum, data);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcRedirectInd& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcRedirectInd& rec) {
    (void)RtcJsonGetText(data, "callid", rec.m_achCallId);
    return BodyCallAsRedirectAddr(data, rec.m_tRedirectAddr) && BodyCallAsCustom(data, rec.m_atCustom, rec.m_wCustomNum);
  });
}

void RtcBuildBody(const TRtcRedirectResult& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["identifier"] = RtcJsonText(body.m_achIdentifier);
        data["reason"] = RtcJsonEnum(static_cast<EmRtcRedirectResult>(body.m_emReason));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcRedirectResult& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcRedirectResult& rec) {
    if (data.isNull()) return true;
    (void)RtcJsonGetText(data, "identifier", rec.m_achIdentifier);
    EmRtcRedirectResult reason{};
    RtcJsonGetEnum(data, "reason", reason);
    rec.m_emReason = reason;
    return true;
  });
}
