// Conference bodies of members, invitations, chair and speaker answers,
// terminal control and status, far-end camera control, terminal information
// and chime-in status.

#include "body_codec.h"
#include "body_json.h"

namespace {

// Builds and parses the JSON text of the member-related conference messages, with one RtcBuildBody
// and RtcParseBody overload per body type. Building hands RtcBuildMessage a lambda that fills
// "data" from the body. Parsing goes through RtcBodyParse, which runs a decoder on a copy of the
// caller's body and stores the copy only on success. Fixed arrays pass through one pair of list
// helpers that cut counts to the array size, and terminal and stream records use the converters of
// body_json.h. Since decoding starts from the caller's body, whatever a message leaves out can
// keep its previous value.
int BodyMemberMin(int a, int b) { return a < b ? a : b; }

// The label member key when it is an object; absent or of another type
// leaves the label as it is.
void BodyMemberGetLabel(const Json::Value& obj, const char* key, TRtcLabel& label) {
  const Json::Value* v = RtcBodyObject(obj, key);
  // The result can be ignored: RtcBodyAsLabel refuses only a value that is not an object, and
  // RtcBodyObject has already filtered those out.
  if (v != nullptr) (void)RtcBodyAsLabel(*v, label);
}

// The address member key when it is an object, as the label.
void BodyMemberGetAddr(const Json::Value& obj, const char* key, tagPFC_IPADDR& addr) {
  const Json::Value* v = RtcBodyObject(obj, key);
  // An address that cannot be converted is tolerated too; the result is dropped and the rest of
  // the body is still read.
  if (v != nullptr) (void)RtcJsonAsAddr(*v, addr);
}

// Writes the first min(count, N) slots as the list key (an empty list for 0).
template <class T, int N, class F>
void BodyMemberPutList(Json::Value& data, const char* key, const T (&slots)[N], int count, F&& encode) {
  // Indexing creates the member, and the next line makes it a list, so the key is present even
  // when there is nothing to send.
  Json::Value& list = data[key];
  list = Json::Value(Json::arrayValue);
  // N is deduced from the array, so the limit follows its declaration. With 16 slots and a count
  // of 20, 16 elements are written and nothing past the array is read.
  const int n = BodyMemberMin(count, N);
  for (int i = 0; i < n; ++i) {
    // Each element starts as an empty object, so an encoder may simply set its keys. Encoders that
    // replace the item with a new object work as well.
    Json::Value& item = list.append(Json::Value(Json::objectValue));
    encode(slots[i], item);
  }
}

// Decodes min(length, N) elements of the list key into slots 0 and on and
// sets count (0 for a missing list); an element that is not an object keeps
// its slot as it was. decode(const Json::Value&, T&) -> bool (false: the body
// cannot be read).
template <class T, int N, class C, class F>
bool BodyMemberGetList(const Json::Value& data, const char* key, T (&slots)[N], C& count, F&& decode) {
  const Json::Value* list = RtcBodyArray(data, key);
  // Elements beyond the array are ignored without failing the message: with 16 slots, a list of 20
  // fills slots 0 to 15 and gives a count of 16.
  const int n = list == nullptr ? 0 : BodyMemberMin(static_cast<int>(list->size()), N);
  for (int i = 0; i < n; ++i) {
    const Json::Value& element = (*list)[i];
    // The order matters: decode runs only on objects, and the decoders passed in rely on that.
    // When one refuses, earlier slots are already overwritten, which is harmless to the caller
    // because RtcBodyParse works on a copy.
    if (RtcBodyElement(element, key) && !decode(element, slots[i])) return false;
  }
  // Set last, and to the number of positions, not of decoded objects. Slots from n on are not
  // cleared: after 5 old entries and a new list of 2, slots 2 to 4 still hold old data, so users
  // must go by the count. N must fit the type C.
  count = static_cast<C>(n);
  return true;
}

// ---- terminal list ------------------------------------------------------------

void BodyMemberEncodeTerminalList(const TRtcTerminalList& l, Json::Value& data) {
  // The flag and the status are always sent, whatever the list holds, so a message with an empty
  // list still carries both.
  data["bEnd"] = RtcJsonBool(l.m_bEnd);
  data["status"] = RtcJsonEnum(static_cast<EmRtcMemberStatus>(l.m_emStatus));
  // The reason of leaving belongs only to a terminal that left.
  if (l.m_emStatus == emRtcMemberDisconnected) data["left_reason"] = Json::Value(Json::Int(l.m_emLeftReason));
  BodyMemberPutList(data, "terminfo", l.m_atTermInfo, l.m_wListCount,
                    [](const TRtcTermInfo& info, Json::Value& item) { RtcBodyTermInfo(info, item); });
}

// "left_reason" is read whatever the status is. The writer omits it for terminals that have not
// left, and the field then keeps the value it had.
bool BodyMemberDecodeTerminalList(const Json::Value& data, TRtcTerminalList& l) {
  if (data.isNull()) return true;
  (void)RtcJsonGetBool(data, "bEnd", l.m_bEnd);
  // The status is read into a zeroed local and always stored, so a message without a usable status
  // does not keep the earlier one.
  EmRtcMemberStatus status{};
  RtcJsonGetEnum(data, "status", status);
  l.m_emStatus = status;
  (void)RtcJsonGetS32(data, "left_reason", l.m_emLeftReason);
  // RtcBodyAsTermInfo already has the shape of a list decoder and can be passed directly. A
  // missing list sets the count to 0, while the null case above returns before the count is
  // touched.
  return BodyMemberGetList(data, "terminfo", l.m_atTermInfo, l.m_wListCount, RtcBodyAsTermInfo);
}

// ---- invitations --------------------------------------------------------------

void BodyMemberEncodeInviteList(const TRtcInviteList& l, Json::Value& data) {
  // The item arrives as an empty object, so only its three members need setting.
  BodyMemberPutList(data, "inviteinfo", l.m_atInvite, l.m_wNum, [](const TRtcInviteInfo& info, Json::Value& item) {
    item["addr"] = RtcJsonAddr(info.m_tAddr);
    item["name"] = RtcJsonText(info.m_achName);
    item["bitrate"] = Json::Value(Json::UInt(info.m_dwBitrate));
  });
}

bool BodyMemberDecodeInviteList(const Json::Value& data, TRtcInviteList& l) {
  return BodyMemberGetList(data, "inviteinfo", l.m_atInvite, l.m_wNum, [](const Json::Value& v, TRtcInviteInfo& info) {
    // The members are independent: a missing address, name or bitrate leaves just that field of
    // the slot as it was.
    BodyMemberGetAddr(v, "addr", info.m_tAddr);
    (void)RtcJsonGetText(v, "name", info.m_achName);
    (void)RtcJsonGetU32(v, "bitrate", info.m_dwBitrate);
    // Always true, so a bad member inside one invitation never drops the whole list.
    return true;
  });
}

// ---- terminal status ------------------------------------------------------------

void BodyMemberTerStatus(const TRtcTerStatus& s, Json::Value& out) {
  // Replacing out here lets one function serve both uses: the single "mtstatus" object, which
  // arrives as a new null member, and the elements of the "mtstatus" list.
  out = Json::Value(Json::objectValue);
  out["label"] = RtcJsonLabel(s.m_tLabel);
  out["boardtype"] = RtcJsonEnum(static_cast<EmRtcTerminalType>(s.m_emBoardType));
  out["encvol"] = Json::Value(Json::UInt(s.m_dwEncVol));
  out["decvol"] = Json::Value(Json::UInt(s.m_dwDecVol));
  out["bmute"] = RtcJsonBool(s.m_bMute);
  out["bquiet"] = RtcJsonBool(s.m_bQuiet);
}

// Expects value to be an object and does not check it; both callers do, one through RtcBodyObject
// and the other through the list helper. The bool result is there to match the list decoder and is
// always true.
bool BodyMemberAsTerStatus(const Json::Value& value, TRtcTerStatus& s) {
  BodyMemberGetLabel(value, "label", s.m_tLabel);
  EmRtcTerminalType board{};
  RtcJsonGetEnum(value, "boardtype", board);
  s.m_emBoardType = board;
  (void)RtcJsonGetU32(value, "encvol", s.m_dwEncVol);
  (void)RtcJsonGetU32(value, "decvol", s.m_dwDecVol);
  (void)RtcJsonGetBool(value, "bmute", s.m_bMute);
  (void)RtcJsonGetBool(value, "bquiet", s.m_bQuiet);
  return true;
}

void BodyMemberEncodeTerStatusInd(const TRtcTerStatusInd& ind, Json::Value& data) {
  BodyMemberTerStatus(ind.m_tStatus, data["mtstatus"]);
  data["mac"] = RtcJsonText(ind.m_achMac);
  data["serialno"] = RtcJsonText(ind.m_achSerialNo);
  // Written by hand because the elements are bare booleans, while BodyMemberPutList makes an
  // object of each one.
  Json::Value& list = data["bvideolose"];
  list = Json::Value(Json::arrayValue);
  // The count is cut to the array limit, as in the list helper, so a larger one cannot lead past
  // the last flag.
  const int n = BodyMemberMin(ind.m_byVideoLoseNum, kRtcMaxVideoLoseNum);
  for (int i = 0; i < n; ++i) list.append(RtcJsonBool(ind.m_abVideoLose[i]));
}

bool BodyMemberDecodeTerStatusInd(const Json::Value& data, TRtcTerStatusInd& ind) {
  // A null leaves the whole record, including the number of flags; an object without "bvideolose"
  // sets that number to 0.
  if (data.isNull()) return true;
  const Json::Value* status = RtcBodyObject(data, "mtstatus");
  if (status != nullptr) (void)BodyMemberAsTerStatus(*status, ind.m_tStatus);
  (void)RtcJsonGetText(data, "mac", ind.m_achMac);
  (void)RtcJsonGetText(data, "serialno", ind.m_achSerialNo);
  // Plain booleans: an element of another kind keeps its slot.
  const Json::Value* list = RtcBodyArray(data, "bvideolose");
  const int n = list == nullptr ? 0 : BodyMemberMin(static_cast<int>(list->size()), kRtcMaxVideoLoseNum);
  for (int i = 0; i < n; ++i) {
    const Json::Value& element = (*list)[i];
    if (element.isBool()) {
      // For [true, null, 3] slot 0 becomes 1, slots 1 and 2 keep their values, only the 3 is named
      // in a warning, and the count is 3. The flags are thus found at the same index as in the
      // message.
      ind.m_abVideoLose[i] = element.asBool() ? 1 : 0;
    } else if (!element.isNull()) {
      RtcJsonTypeWarnings::Note("bvideolose[]", "a boolean");
    }
  }
  ind.m_byVideoLoseNum = static_cast<uint8_t>(n);
  return true;
}

// ---- far-end camera control ------------------------------------------------------

// The camera-message flag selects the keys: the message type (sent as
// "cemtype", read from "cmetype") or the action with its timeout and argument.
void BodyMemberFeccCmd(const TRtcFeccCmd& cmd, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["bcmemsg"] = RtcJsonBool(cmd.m_bCmeMsg);
  // Only the members of the chosen form are sent, so the fields of the other form are lost to the
  // receiver even if they are set.
  if (cmd.m_bCmeMsg != 0) {
    out["cemtype"] = Json::Value(Json::UInt(cmd.m_byCmeType));
  } else {
    out["action"] = Json::Value(Json::UInt(cmd.m_byAction));
    out["timeout"] = Json::Value(Json::UInt(cmd.m_byTimeout));
    out["argument"] = Json::Value(Json::UInt(cmd.m_byArgument));
  }
}

void BodyMemberAsFeccCmd(const Json::Value& value, TRtcFeccCmd& cmd) {
  (void)RtcJsonGetBool(value, "bcmemsg", cmd.m_bCmeMsg);
  // The flag has to be read before this test. If the message lacks it, the value already in cmd
  // decides which members are looked at. The fields of the form not chosen keep their old values.
  if (cmd.m_bCmeMsg != 0) {
    (void)RtcJsonGetU8(value, "cmetype", cmd.m_byCmeType);
  } else {
    (void)RtcJsonGetU8(value, "action", cmd.m_byAction);
    (void)RtcJsonGetU8(value, "timeout", cmd.m_byTimeout);
    (void)RtcJsonGetU8(value, "argument", cmd.m_byArgument);
  }
}

// ---- terminal information --------------------------------------------------------

// The label flag selects "label" or "ssrc"; an entry without the flag keeps
// its default and is read by its label.
template <class T>
void BodyMemberPutLabelOrSsrc(const T& e, Json::Value& item) {
  // The flag is always sent, so a reader need not rely on its default. The template fits any entry
  // type that has m_bUseLabel, m_tLabel and m_dwSsrc, here the commands and the errors.
  item["use_label"] = RtcJsonBool(e.m_bUseLabel);
  if (e.m_bUseLabel != 0) {
    item["label"] = RtcJsonLabel(e.m_tLabel);
  } else {
    item["ssrc"] = Json::Value(Json::UInt(e.m_dwSsrc));
  }
}

// The flag decides alone, not the members present. With {"use_label": false, "ssrc": 7} the ssrc
// becomes 7 and the label stays; with {"use_label": true, "ssrc": 7} the ssrc is ignored.
template <class T>
void BodyMemberGetLabelOrSsrc(const Json::Value& v, T& e) {
  (void)RtcJsonGetBool(v, "use_label", e.m_bUseLabel);
  if (e.m_bUseLabel != 0) {
    BodyMemberGetLabel(v, "label", e.m_tLabel);
  } else {
    (void)RtcJsonGetU32(v, "ssrc", e.m_dwSsrc);
  }
}

void BodyMemberEncodeTermInfoCmds(const TRtcTermInfoCmdList& l, Json::Value& data) {
  BodyMemberPutList(data, "term_info_cmd", l.m_atCmd, l.m_wNum, [](const TRtcTermInfoCmd& e, Json::Value& item) {
    // Adds the flag and the identifier it selects to the item; the stream id goes next to them in
    // either case.
    BodyMemberPutLabelOrSsrc(e, item);
    item["streamid"] = RtcJsonText(e.m_achStreamId);
  });
}

bool BodyMemberDecodeTermInfoCmds(const Json::Value& data, TRtcTermInfoCmdList& l) {
  return BodyMemberGetList(data, "term_info_cmd", l.m_atCmd, l.m_wNum, [](const Json::Value& v, TRtcTermInfoCmd& e) {
    // The identifier and the stream id are read separately, so an entry that names no terminal
    // still delivers its stream id.
    BodyMemberGetLabelOrSsrc(v, e);
    (void)RtcJsonGetText(v, "streamid", e.m_achStreamId);
    return true;
  });
}

void BodyMemberEncodeTermInfoErrors(const TRtcTermInfoErrorList& l, Json::Value& data) {
  BodyMemberPutList(data, "term_info_error", l.m_atError, l.m_wNum,
                    [](const TRtcTermInfoError& e, Json::Value& item) {
                      // Uses the same addressing as the commands, so both lists have to change
                      // together if the selection ever does.
                      BodyMemberPutLabelOrSsrc(e, item);
                      item["errorcode"] = Json::Value(Json::Int(e.m_nErrorCode));
                      item["streamid"] = RtcJsonText(e.m_achStreamId);
                    });
}

bool BodyMemberDecodeTermInfoErrors(const Json::Value& data, TRtcTermInfoErrorList& l) {
  return BodyMemberGetList(data, "term_info_error", l.m_atError, l.m_wNum,
                           [](const Json::Value& v, TRtcTermInfoError& e) {
                             BodyMemberGetLabelOrSsrc(v, e);
                             (void)RtcJsonGetS32(v, "errorcode", e.m_nErrorCode);
                             (void)RtcJsonGetText(v, "streamid", e.m_achStreamId);
                             return true;
                           });
}

// The two lists have counts of their own and are both written every time, so an update of streams
// alone carries an empty terminal list.
void BodyMemberEncodeTermInfoNotify(const TRtcTermInfoNotify& n, Json::Value& data) {
  BodyMemberPutList(data, "term_info_notify", n.m_atTermInfo, n.m_wTermNum,
                    [](const TRtcTermInfo& info, Json::Value& item) { RtcBodyTermInfo(info, item); });
  BodyMemberPutList(data, "stream_info_notify", n.m_atStream, n.m_wStreamNum,
                    [](const TRtcStreamDesc& desc, Json::Value& item) { RtcBodyStreamDesc(desc, item); });
}

bool BodyMemberDecodeTermInfoNotify(const Json::Value& data, TRtcTermInfoNotify& n) {
  // The stream list is read only if the terminal list was accepted. A message holding just one of
  // the lists sets the count of the other to 0; it does not leave the previous entries valid.
  return BodyMemberGetList(data, "term_info_notify", n.m_atTermInfo, n.m_wTermNum, RtcBodyAsTermInfo) &&
         BodyMemberGetList(data, "stream_info_notify", n.m_atStream, n.m_wStreamNum, RtcBodyAsStreamDesc);
}

// A body of scalar members and labels only: a null "data" leaves the record.
template <class R, class F>
bool BodyMemberScalars(const Json::Value& data, R& rec, F&& read) {
  // The result is always true, so bodies read this way are never refused for their content: a
  // member of the wrong type costs only its own field.
  if (!data.isNull()) read(data, rec);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- messages

void RtcBuildBody(const TRtcTerminalList& body, const TMsgHeader& header, std::string& out) {
  // The lambda holds body by reference, so it is valid only for the duration of this call. The
  // other builders work the same way.
  RtcBuildMessage(header, [&](Json::Value& data) { BodyMemberEncodeTerminalList(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTerminalList& body) {
  // The caller's list is replaced in one step after full success. On false it is exactly as
  // before, even if the decoder had already filled some slots of the copy.
  return RtcBodyParse(text, body, BodyMemberDecodeTerminalList);
}

void RtcBuildBody(const TRtcInviteList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyMemberEncodeInviteList(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcInviteList& body) {
  return RtcBodyParse(text, body, BodyMemberDecodeInviteList);
}

void RtcBuildBody(const TRtcInviteError& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["addr"] = RtcJsonAddr(body.m_tAddr);
        data["name"] = RtcJsonText(body.m_achName);
        data["reason"] = Json::Value(Json::Int(body.m_nReason));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcInviteError& body) {
  // The outer lambda is the decoder RtcBodyParse calls; the inner one does the reading and is
  // skipped for a null "data". The small bodies below nest theirs in the same way.
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcInviteError& rec) {
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcInviteError& r) {
      BodyMemberGetAddr(d, "addr", r.m_tAddr);
      (void)RtcJsonGetText(d, "name", r.m_achName);
      (void)RtcJsonGetS32(d, "reason", r.m_nReason);
    });
  });
}

void RtcBuildBody(const TRtcApplyResult& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header, [&](Json::Value& data) { data["result"] = RtcJsonEnum(static_cast<EmRtcApplyResult>(body.m_emResult)); },
      out);
}
bool RtcParseBody(std::string_view text, TRtcApplyResult& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcApplyResult& rec) {
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcApplyResult& r) {
      // The result does not fall back to the one already in the body: the local starts at zero and
      // is stored whether or not the member was usable.
      EmRtcApplyResult result{};
      RtcJsonGetEnum(d, "result", result);
      r.m_emResult = result;
    });
  });
}

void RtcBuildBody(const TRtcTerCtrl& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        // All three switches are sent even when off, so a receiver that reuses its record gets
        // them reset.
        data["label"] = RtcJsonLabel(body.m_tLabel);
        data["bturnon"] = RtcJsonBool(body.m_bTurnOn);
        data["bforbid"] = RtcJsonBool(body.m_bForbid);
        data["bchaircmd"] = RtcJsonBool(body.m_bChairCmd);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcTerCtrl& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcTerCtrl& rec) {
    // A switch missing from the message keeps the caller's value: with m_bForbid at 1 and no
    // "bforbid", it is still 1 afterwards. Pass a fresh record when that is not wanted.
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcTerCtrl& r) {
      BodyMemberGetLabel(d, "label", r.m_tLabel);
      (void)RtcJsonGetBool(d, "bturnon", r.m_bTurnOn);
      (void)RtcJsonGetBool(d, "bforbid", r.m_bForbid);
      (void)RtcJsonGetBool(d, "bchaircmd", r.m_bChairCmd);
    });
  });
}

void RtcBuildBody(const TRtcAudioVolume& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        // JSON keys are case-sensitive, so "bOut" with its capital letter must be spelled the same
        // here and in the parser.
        data["bOut"] = RtcJsonBool(body.m_bOut);
        data["value"] = Json::Value(Json::UInt(body.m_dwValue));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcAudioVolume& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcAudioVolume& rec) {
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcAudioVolume& r) {
      (void)RtcJsonGetBool(d, "bOut", r.m_bOut);
      (void)RtcJsonGetU32(d, "value", r.m_dwValue);
    });
  });
}

void RtcBuildBody(const TRtcTerStatusInd& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyMemberEncodeTerStatusInd(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTerStatusInd& body) {
  return RtcBodyParse(text, body, BodyMemberDecodeTerStatusInd);
}

void RtcBuildBody(const TRtcTerStatusList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["bEnd"] = RtcJsonBool(body.m_bEnd);
        // Each element has the same form as the single "mtstatus" object of the status indication,
        // because the same function writes both. In this message the key holds a list.
        BodyMemberPutList(data, "mtstatus", body.m_atStatus, body.m_wNum, BodyMemberTerStatus);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcTerStatusList& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcTerStatusList& rec) {
    // Returning here keeps the old flag and entries for a null "data". Past this point a missing
    // list empties the result by setting the count to 0.
    if (data.isNull()) return true;
    (void)RtcJsonGetBool(data, "bEnd", rec.m_bEnd);
    return BodyMemberGetList(data, "mtstatus", rec.m_atStatus, rec.m_wNum, BodyMemberAsTerStatus);
  });
}

void RtcBuildBody(const TRtcSpeakerInd& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["label"] = RtcJsonLabel(body.m_tLabel);
        data["streamid"] = RtcJsonText(body.m_achStreamId);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcSpeakerInd& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcSpeakerInd& rec) {
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcSpeakerInd& r) {
      // Label and stream id are independent, so if only one of them arrives, the other stays as
      // the caller passed it in.
      BodyMemberGetLabel(d, "label", r.m_tLabel);
      (void)RtcJsonGetText(d, "streamid", r.m_achStreamId);
    });
  });
}

void RtcBuildBody(const TRtcSeeBroadcast& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        // Every member is written in both directions of the switch, so turning off also names the
        // label and the stream id.
        data["bturnon"] = RtcJsonBool(body.m_bTurnOn);
        data["bforce"] = RtcJsonBool(body.m_bForce);
        data["label"] = RtcJsonLabel(body.m_tLabel);
        data["streamid"] = RtcJsonText(body.m_achStreamId);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcSeeBroadcast& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcSeeBroadcast& rec) {
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcSeeBroadcast& r) {
      (void)RtcJsonGetBool(d, "bturnon", r.m_bTurnOn);
      (void)RtcJsonGetBool(d, "bforce", r.m_bForce);
      BodyMemberGetLabel(d, "label", r.m_tLabel);
      (void)RtcJsonGetText(d, "streamid", r.m_achStreamId);
    });
  });
}

void RtcBuildBody(const TRtcFeccMsg& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        // The command gets an object of its own, which keeps its keys, including the flag that
        // selects its form, apart from the two labels.
        BodyMemberFeccCmd(body.m_tFecc, data["fecc"]);
        data["srclabel"] = RtcJsonLabel(body.m_tSrcLabel);
        data["dstlabel"] = RtcJsonLabel(body.m_tDstLabel);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcFeccMsg& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcFeccMsg& rec) {
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcFeccMsg& r) {
      const Json::Value* fecc = RtcBodyObject(d, "fecc");
      // Without a "fecc" object the command stays as it was, yet the labels are still read and the
      // body is accepted.
      if (fecc != nullptr) BodyMemberAsFeccCmd(*fecc, r.m_tFecc);
      BodyMemberGetLabel(d, "srclabel", r.m_tSrcLabel);
      BodyMemberGetLabel(d, "dstlabel", r.m_tDstLabel);
    });
  });
}

void RtcBuildBody(const TRtcTermInfoCmdList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyMemberEncodeTermInfoCmds(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTermInfoCmdList& body) {
  // The list decoder is passed as it is, with no wrapper for null, since it consists of a single
  // list read.
  return RtcBodyParse(text, body, BodyMemberDecodeTermInfoCmds);
}

void RtcBuildBody(const TRtcTermInfoErrorList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyMemberEncodeTermInfoErrors(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTermInfoErrorList& body) {
  return RtcBodyParse(text, body, BodyMemberDecodeTermInfoErrors);
}

void RtcBuildBody(const TRtcChimeInStatus& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["chime_in_status"] = Json::Value(Json::UInt(body.m_byStatus)); },
                  out);
}
bool RtcParseBody(std::string_view text, TRtcChimeInStatus& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcChimeInStatus& rec) {
    // The status is the only member, so a message without it is accepted and leaves the body
    // unchanged.
    return BodyMemberScalars(data, rec, [](const Json::Value& d, TRtcChimeInStatus& r) {
      (void)RtcJsonGetU8(d, "chime_in_status", r.m_byStatus);
    });
  });
}

void RtcBuildBody(const TRtcTermInfoNotify& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyMemberEncodeTermInfoNotify(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcTermInfoNotify& body) {
  // Both lists are decoded into the same copy, so the caller gets the terminals and streams of one
  // message together or, on failure, neither.
  return RtcBodyParse(text, body, BodyMemberDecodeTermInfoNotify);
}
