// Conference bodies of transport answers and teardown, ICE restart, the SDP
// exchange, stopping subscriptions and publications, required streams and
// flow control.

#include "body_codec.h"
#include "body_json.h"

namespace {

// Both sides are int, so a 16-bit record count and a list size cast to int are compared without
// mixing signed and unsigned values.
int BodySdpMin(int a, int b) { return a < b ? a : b; }

// Decodes min(length, capacity) elements of the list key into slots 0 and on
// and sets count; a missing list gives count 0.
template <class T, int N, class F>
bool BodySdpFixedList(const Json::Value& data, const char* key, T (&slots)[N], uint16_t& count, F&& decode) {
  const Json::Value* list = RtcBodyArray(data, key);
  // The clamp has to come before the loop, because slots[i] is written without a further check.
  // With N = 8 and 10 entries, n is 8 and the last two entries are ignored.
  const int n = list == nullptr ? 0 : BodySdpMin(static_cast<int>(list->size()), N);
  for (int i = 0; i < n; ++i) {
    // An entry that RtcBodyElement refuses is skipped without closing the gap: its slot keeps what
    // it held, is still counted, and the later entries stay at their own index.
    if (RtcBodyElement((*list)[i], key)) decode((*list)[i], slots[i]);
  }
  // Set even when the list is missing, so a count left over in the record is replaced by 0. It
  // cannot exceed N, which lets later loops trust it as an array bound.
  count = static_cast<uint16_t>(n);
  // The result is constant, so that a caller can return it directly. A decoder that may fail has
  // to report that through its own capture, as BodySdpDecodeRequired does with ok.
  return true;
}

// Appends one fresh element per entry of the list key, in order.
template <class T, class F>
bool BodySdpGrowList(const Json::Value& data, const char* key, std::vector<T>& items, const T& fresh, F&& decode) {
  const Json::Value* list = RtcBodyArray(data, key);
  // A missing list is not an error; items keeps its contents.
  if (list == nullptr) return true;
  for (const Json::Value& element : *list) {
    // The copy is taken anew inside the loop, so values decoded for one entry cannot leak into the
    // next one that lacks a key.
    T item = fresh;
    // A refused entry is still appended in its fresh state, while a decode that returns false ends
    // the whole list. The elements appended before that point stay in items, so a caller must not
    // use the record after a false.
    if (RtcBodyElement(element, key) && !decode(element, item)) return false;
    items.push_back(item);
  }
  return true;
}

// Has the shape of a decode callback and also of a whole-body decoder, and serves as both: for the
// entries of TRtcStreamIdList and for a TRtcStreamId body. A missing id does not fail it.
bool BodySdpAsStreamId(const Json::Value& value, TRtcStreamId& id) {
  (void)RtcJsonGetText(value, "streamid", id.m_achStreamId);
  return true;
}

// The four keys shared by both SDP records.
void BodySdpEncodeClient(const TRtcSdpClientParam& p, Json::Value& data) {
  data["transportid"] = RtcJsonText(p.m_achTransportId);
  data["bSlides"] = RtcJsonBool(p.m_bSlides);
  data["sdp"] = Json::Value(p.m_strSdp);
  Json::Value& list = data["streaminfo"];
  // Indexing alone would leave a null member. Assigning the array type makes an empty list go out
  // as [] instead of null.
  list = Json::Value(Json::arrayValue);
  // append returns a reference to the stored element, so the encoder fills it in place and nothing
  // is copied back.
  for (const TRtcStreamRids& rids : p.m_vStreamExtras) RtcBodyStreamRids(rids, list.append(Json::Value()));
}

bool BodySdpDecodeClient(const Json::Value& data, TRtcSdpClientParam& p) {
  // A message without data is accepted and leaves the record as it came in.
  if (data.isNull()) return true;
  (void)RtcJsonGetText(data, "transportid", p.m_achTransportId);
  (void)RtcJsonGetString(data, "sdp", p.m_strSdp);
  (void)RtcJsonGetBool(data, "bSlides", p.m_bSlides);
  // The scalar keys are optional, so this list alone decides the result: one malformed streaminfo
  // entry makes the whole body fail.
  return BodySdpGrowList(data, "streaminfo", p.m_vStreamExtras, RtcFreshStreamRids(), RtcBodyAsStreamRids);
}

void BodySdpEncodeServer(const TRtcSdpServerParam& p, Json::Value& data) {
  // The stream set is written straight into data, beside sdp and not under a key of its own; the
  // decoder reads it from the same level.
  RtcBodyStreamSet(p.m_tStreamSet, data);
  data["sdp"] = Json::Value(p.m_strSdp);
}

bool BodySdpDecodeServer(const Json::Value& data, TRtcSdpServerParam& p) {
  if (data.isNull()) return true;
  // A malformed stream set ends the decoding before sdp is read.
  if (!RtcBodyAsStreamSet(data, p.m_tStreamSet)) return false;
  (void)RtcJsonGetString(data, "sdp", p.m_strSdp);
  return true;
}

void BodySdpEncodeRequired(const TRtcStreamRequiredList& l, Json::Value& data) {
  Json::Value& list = data["requiredinfo"];
  list = Json::Value(Json::arrayValue);
  // m_wNum comes from the caller's record and may be larger than the array. The clamp keeps the
  // loop inside m_atRequired and drops the surplus.
  const int n = BodySdpMin(l.m_wNum, kRtcMaxRequiredNum);
  for (int i = 0; i < n; ++i) {
    const TRtcStreamRequired& r = l.m_atRequired[i];
    Json::Value& item = list.append(Json::Value(Json::objectValue));
    item["label"] = RtcJsonLabel(r.m_tLabel);
    item["mediatype"] = RtcJsonEnum(static_cast<EmRtcMediaType>(r.m_emMediaType));
    item["priority"] = RtcJsonEnum(static_cast<EmRtcStreamPriority>(r.m_emPriority));
    item["streamid"] = RtcJsonText(r.m_achStreamId);
  }
}

bool BodySdpDecodeRequired(const Json::Value& data, TRtcStreamRequiredList& l) {
  // The callback of BodySdpFixedList returns nothing, so a bad label is carried out through this
  // captured flag.
  bool ok = true;
  const bool listOk = BodySdpFixedList(data, "requiredinfo", l.m_atRequired, l.m_wNum,
                                       [&ok](const Json::Value& v, TRtcStreamRequired& r) {
                                         const Json::Value* label = RtcBodyObject(v, "label");
                                         // A missing label is allowed, a label that does not
                                         // decode is not. The return below skips the rest of this
                                         // entry only; the following entries are still decoded
                                         // although the body already counts as failed.
                                         if (label != nullptr && !RtcBodyAsLabel(*label, r.m_tLabel)) {
                                           ok = false;
                                           return;
                                         }
                                         // The enum is read into a typed local that starts at zero
                                         // and is then stored in the record's field, the reverse
                                         // of the casts in BodySdpEncodeRequired.
                                         EmRtcMediaType media{};
                                         RtcJsonGetEnum(v, "mediatype", media);
                                         // No known media type means video.
                                         r.m_emMediaType = media == emRtcMediaUnknown ? emRtcMediaVideo : media;
                                         EmRtcStreamPriority priority{};
                                         RtcJsonGetEnum(v, "priority", priority);
                                         r.m_emPriority = priority;
                                         (void)RtcJsonGetText(v, "streamid", r.m_achStreamId);
                                       });
  return listOk && ok;
}

void BodySdpEncodeFlow(const TRtcFlowCtrl& f, Json::Value& data) {
  Json::Value& list = data["flowinfo"];
  list = Json::Value(Json::arrayValue);
  // Same bound as for the required streams: a count above kRtcMaxFlowNum must not read past
  // m_atFlow.
  const int n = BodySdpMin(f.m_wNum, kRtcMaxFlowNum);
  for (int i = 0; i < n; ++i) {
    const TRtcFlowInfo& info = f.m_atFlow[i];
    Json::Value& item = list.append(Json::Value(Json::objectValue));
    // The unsigned type matters for rates above 2147483647, which would turn negative as a signed
    // 32-bit number.
    item["bitrate"] = Json::Value(Json::UInt(info.m_dwBitrate));
    item["bsendflow"] = RtcJsonBool(info.m_bSendFlow);
    item["streamid"] = RtcJsonText(info.m_achStreamId);
  }
}

// The results of the getters are dropped, so an incomplete flow entry never fails the body; the
// absent values stay as they were in the slot.
bool BodySdpDecodeFlow(const Json::Value& data, TRtcFlowCtrl& f) {
  return BodySdpFixedList(data, "flowinfo", f.m_atFlow, f.m_wNum, [](const Json::Value& v, TRtcFlowInfo& info) {
    (void)RtcJsonGetU32(v, "bitrate", info.m_dwBitrate);
    (void)RtcJsonGetBool(v, "bsendflow", info.m_bSendFlow);
    (void)RtcJsonGetText(v, "streamid", info.m_achStreamId);
  });
}

}  // namespace

// ---------------------------------------------------------------- messages

void RtcBuildBody(const TRtcTransportRsp& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["transportid"] = RtcJsonText(body.m_achTransportId);
        data["serveraddr"] = RtcJsonAddr(body.m_tServerAddr);
        data["reason"] = RtcJsonEnum(static_cast<EmRtcServerResult>(body.m_emReason));
        // Indexing creates the member and hands it over by reference, so the fingerprint becomes a
        // nested object.
        RtcBodyFingerprint(body.m_tFingerprint, data["fingerprint"]);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcTransportRsp& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcTransportRsp& rec) {
    if (data.isNull()) return true;
    (void)RtcJsonGetText(data, "transportid", rec.m_achTransportId);
    const Json::Value* addr = RtcBodyObject(data, "serveraddr");
    // An address that cannot be read is tolerated, unlike the fingerprint below, whose failure
    // rejects the whole answer.
    if (addr != nullptr) (void)RtcJsonAsAddr(*addr, rec.m_tServerAddr);
    EmRtcServerResult reason{};
    RtcJsonGetEnum(data, "reason", reason);
    rec.m_emReason = reason;
    const Json::Value* fp = RtcBodyObject(data, "fingerprint");
    // Short-circuit: without a fingerprint the body is valid, and the pointer is dereferenced only
    // when it is set.
    return fp == nullptr || RtcBodyAsFingerprint(*fp, rec.m_tFingerprint);
  });
}

void RtcBuildBody(const TRtcTransportId& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["transportid"] = RtcJsonText(body.m_achTransportId); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTransportId& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcTransportId& rec) {
    (void)RtcJsonGetText(data, "transportid", rec.m_achTransportId);
    return true;
  });
}

void RtcBuildBody(const TRtcIceRestartRsp& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["transportid"] = RtcJsonText(body.m_achTransportId);
        data["ice_ufrag"] = RtcJsonText(body.m_achIceUfrag);
        data["ice_pwd"] = RtcJsonText(body.m_achIcePwd);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcIceRestartRsp& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcIceRestartRsp& rec) {
    (void)RtcJsonGetText(data, "transportid", rec.m_achTransportId);
    (void)RtcJsonGetText(data, "ice_ufrag", rec.m_achIceUfrag);
    (void)RtcJsonGetText(data, "ice_pwd", rec.m_achIcePwd);
    // None of the three texts is mandatory here, so a caller that needs the ICE credentials has to
    // check them for being empty.
    return true;
  });
}

void RtcBuildBody(const TRtcStreamIdList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["transportid"] = RtcJsonText(body.m_achTransportId);
        data["bSlides"] = RtcJsonBool(body.m_bSlides);
        Json::Value& list = data["streaminfo"];
        // The array is created before the loop, so a request without streams still carries an
        // empty streaminfo.
        list = Json::Value(Json::arrayValue);
        for (const TRtcStreamId& id : body.m_vStreamIds)
          list.append(Json::Value(Json::objectValue))["streamid"] = RtcJsonText(id.m_achStreamId);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcStreamIdList& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcStreamIdList& rec) {
    (void)RtcJsonGetText(data, "transportid", rec.m_achTransportId);
    (void)RtcJsonGetBool(data, "bSlides", rec.m_bSlides);
    // Order and duplicates of the received ids are kept, and the list has no upper bound of its
    // own, unlike those read through BodySdpFixedList.
    return BodySdpGrowList(data, "streaminfo", rec.m_vStreamIds, TRtcStreamId{}, BodySdpAsStreamId);
  });
}

void RtcBuildBody(const TRtcSdpClientParam& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodySdpEncodeClient(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcSdpClientParam& body) {
  // The decoder returns false for a malformed stream entry, and that result is what RtcBodyParse
  // gets to see.
  return RtcBodyParse(text, body, BodySdpDecodeClient);
}

void RtcBuildBody(const TRtcSdpServerParam& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodySdpEncodeServer(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcSdpServerParam& body) {
  return RtcBodyParse(text, body, BodySdpDecodeServer);
}

void RtcBuildBody(const TRtcStreamRequiredList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodySdpEncodeRequired(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcStreamRequiredList& body) {
  // Fails when at least one label is malformed, even though the other entries were decoded.
  return RtcBodyParse(text, body, BodySdpDecodeRequired);
}

void RtcBuildBody(const TRtcFlowCtrl& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodySdpEncodeFlow(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcFlowCtrl& body) { return RtcBodyParse(text, body, BodySdpDecodeFlow); }

void RtcBuildBody(const TRtcStreamId& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["streamid"] = RtcJsonText(body.m_achStreamId); }, out);
}
// A single stream id has the same form as one streaminfo entry, so the entry decoder reads the
// whole body.
bool RtcParseBody(std::string_view text, TRtcStreamId& body) { return RtcBodyParse(text, body, BodySdpAsStreamId); }
