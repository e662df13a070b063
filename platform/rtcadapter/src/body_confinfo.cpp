// Conference bodies of conference information and timing, setting changes,
// recording, mixing, picture composition, short messages, subscriptions,
// video aliases, the watermark and the free type and value texts.

#include "body_codec.h"
#include "body_json.h"

namespace {

int BodyConfInfoMin(int a, int b) { return a < b ? a : b; }

void BodyConfInfoGetLabel(const Json::Value& obj, const char* key, TRtcLabel& label) {
  const Json::Value* v = RtcBodyObject(obj, key);
  if (v != nullptr) (void)RtcBodyAsLabel(*v, label);
}

// Writes the first min(count, N) slots as the list key (an empty list for 0).
template <class T, int N, class F>
void BodyConfInfoPutList(Json::Value& data, const char* key, const T (&slots)[N], int count, F&& encode) {
  Json::Value& list = data[key];
  list = Json::Value(Json::arrayValue);
  const int n = BodyConfInfoMin(count, N);
  for (int i = 0; i < n; ++i) {
    Json::Value& item = list.append(Json::Value(Json::objectValue));
    encode(slots[i], item);
  }
}

// Decodes min(length, N) elements of the list key into slots 0 and on and
// sets count (0 for a missing list); an element that is not an object keeps
// its slot as it was.
template <class T, int N, class C, class F>
void BodyConfInfoGetList(const Json::Value& data, const char* key, T (&slots)[N], C& count, F&& decode) {
  const Json::Value* list = RtcBodyArray(data, key);
  const int n = list == nullptr ? 0 : BodyConfInfoMin(static_cast<int>(list->size()), N);
  for (int i = 0; i < n; ++i) {
    const Json::Value& element = (*list)[i];
    if (RtcBodyElement(element, key)) decode(element, slots[i]);
  }
  count = static_cast<C>(n);
}

// A body of scalar members only: a null "data" leaves the record.
template <class R, class F>
bool BodyConfInfoScalars(const Json::Value& data, R& rec, F&& read) {
  if (!data.isNull()) read(data, rec);
  return true;
}

// ---- speaker and chair, stream ids ------------------------------------------------

void BodyConfInfoSpeakChair(const TRtcSpeakChairInfo& info, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["speak"] = RtcJsonLabel(info.m_tSpeak);
  out["chair"] = RtcJsonLabel(info.m_tChair);
  out["speak_streamid"] = RtcJsonText(info.m_achSpeakStreamId);
}

void BodyConfInfoGetSpeakChair(const Json::Value& obj, const char* key, TRtcSpeakChairInfo& info) {
  const Json::Value* v = RtcBodyObject(obj, key);
  if (v == nullptr) return;
  BodyConfInfoGetLabel(*v, "speak", info.m_tSpeak);
  BodyConfInfoGetLabel(*v, "chair", info.m_tChair);
  (void)RtcJsonGetText(*v, "speak_streamid", info.m_achSpeakStreamId);
}

void BodyConfInfoEncodeSimple(const TRtcSimpleConfInfo& info, Json::Value& data) {
  BodyConfInfoSpeakChair(info.m_tBasic, data["basic"]);
  data["mixMod"] = Json::Value(Json::Int(info.m_nMixMod));
  data["vmpMod"] = Json::Value(Json::Int(info.m_nVmpMod));
  BodyConfInfoPutList(data, "streamids", info.m_atStreamId, info.m_wStreamNum,
                      [](const TRtcStreamId& id, Json::Value& item) { item["streamid"] = RtcJsonText(id.m_achStreamId); });
}

void BodyConfInfoDecodeSimple(const Json::Value& data, TRtcSimpleConfInfo& info) {
  BodyConfInfoGetSpeakChair(data, "basic", info.m_tBasic);
  (void)RtcJsonGetS32(data, "mixMod", info.m_nMixMod);
  (void)RtcJsonGetS32(data, "vmpMod", info.m_nVmpMod);
  BodyConfInfoGetList(data, "streamids", info.m_atStreamId, info.m_wStreamNum,
                      [](const Json::Value& v, TRtcStreamId& id) { (void)RtcJsonGetText(v, "streamid", id.m_achStreamId); });
}

// ---- settings change --------------------------------------------------------------

// "type" and only the key of the value it selects; a selector outside the
// table travels alone.
void BodyConfInfoEncodeModify(const TRtcModifyConfInfo& m, Json::Value& data) {
  data["type"] = Json::Value(Json::Int(m.m_nType));
  switch (m.m_nType) {
    case kRtcModConfName: data["confname"] = RtcJsonText(m.m_achConfName); break;
    case kRtcModDuration: data["duration"] = Json::Value(Json::UInt(m.m_dwDuration)); break;
    case kRtcModPassword: data["password"] = RtcJsonText(m.m_achPassword); break;
    case kRtcModDualMode: data["dualmod"] = Json::Value(Json::Int(m.m_nDualMode)); break;
    case kRtcModAddAlias: data["addalias"] = RtcJsonBool(m.m_bAddAlias); break;
    case kRtcModOpenMode: data["openmod"] = Json::Value(Json::Int(m.m_nOpenMode)); break;
    case kRtcModConfDumb: data["confdumb"] = RtcJsonBool(m.m_bConfDumb); break;
    case kRtcModConfClosed: data["confclosed"] = RtcJsonBool(m.m_bConfClosed); break;
    default: break;
  }
}

void BodyConfInfoDecodeModify(const Json::Value& data, TRtcModifyConfInfo& m) {
  (void)RtcJsonGetS32(data, "type", m.m_nType);
  switch (m.m_nType) {
    case kRtcModConfName: (void)RtcJsonGetText(data, "confname", m.m_achConfName); break;
    case kRtcModDuration: (void)RtcJsonGetU32(data, "duration", m.m_dwDuration); break;
    case kRtcModPassword: (void)RtcJsonGetText(data, "password", m.m_achPassword); break;
    case kRtcModDualMode: (void)RtcJsonGetS32(data, "dualmod", m.m_nDualMode); break;
    case kRtcModAddAlias: (void)RtcJsonGetBool(data, "addalias", m.m_bAddAlias); break;
    case kRtcModOpenMode: (void)RtcJsonGetS32(data, "openmod", m.m_nOpenMode); break;
    case kRtcModConfDumb: (void)RtcJsonGetBool(data, "confdumb", m.m_bConfDumb); break;
    case kRtcModConfClosed: (void)RtcJsonGetBool(data, "confclosed", m.m_bConfClosed); break;
    default: break;
  }
}

// ---- conference information ---------------------------------------------------------

void BodyConfInfoDateTime(const TRtcDateTime& t, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["year"] = Json::Value(Json::UInt(t.m_dwYear));
  out["month"] = Json::Value(Json::UInt(t.m_dwMonth));
  out["day"] = Json::Value(Json::UInt(t.m_dwDay));
  out["hour"] = Json::Value(Json::UInt(t.m_dwHour));
  out["minute"] = Json::Value(Json::UInt(t.m_dwMinute));
  out["second"] = Json::Value(Json::UInt(t.m_dwSecond));
}

void BodyConfInfoGetDateTime(const Json::Value& obj, const char* key, TRtcDateTime& t) {
  const Json::Value* v = RtcBodyObject(obj, key);
  if (v == nullptr) return;
  (void)RtcJsonGetU32(*v, "year", t.m_dwYear);
  (void)RtcJsonGetU32(*v, "month", t.m_dwMonth);
  (void)RtcJsonGetU32(*v, "day", t.m_dwDay);
  (void)RtcJsonGetU32(*v, "hour", t.m_dwHour);
  (void)RtcJsonGetU32(*v, "minute", t.m_dwMinute);
  (void)RtcJsonGetU32(*v, "second", t.m_dwSecond);
}

void BodyConfInfoMixParam(const TRtcMixParam& p, Json::Value& out) {
  out = Json::Value(Json::objectValue);
  out["mixMod"] = Json::Value(Json::Int(p.m_nMixMod));
  BodyConfInfoPutList(out, "label_info", p.m_atMember, p.m_wMemberNum,
                      [](const TRtcLabel& label, Json::Value& item) { item = RtcJsonLabel(label); });
  out["max_mt_num"] = Json::Value(Json::UInt(p.m_dwMaxMtNum));
}

void BodyConfInfoGetMixParam(const Json::Value& obj, const char* key, TRtcMixParam& p) {
  const Json::Value* v = RtcBodyObject(obj, key);
  if (v == nullptr) return;
  (void)RtcJsonGetS32(*v, "mixMod", p.m_nMixMod);
  BodyConfInfoGetList(*v, "label_info", p.m_atMember, p.m_wMemberNum,
                      [](const Json::Value& e, TRtcLabel& label) { (void)RtcBodyAsLabel(e, label); });
  (void)RtcJsonGetU32(*v, "max_mt_num", p.m_dwMaxMtNum);
}

void BodyConfInfoEncodeConfInfo(const TRtcConfInfo& c, Json::Value& data) {
  BodyConfInfoDateTime(c.m_tStartTime, data["start_time"]);
  data["duration"] = Json::Value(Json::UInt(c.m_dwDuration));
  data["conf_bitrate"] = Json::Value(Json::UInt(c.m_dwConfBitrate));
  data["confname"] = RtcJsonText(c.m_achConfName);
  data["confe164"] = RtcJsonText(c.m_achConfE164);
  data["confpwd"] = RtcJsonText(c.m_achConfPwd);
  data["bconfdumb"] = RtcJsonBool(c.m_bConfDumb);
  data["bconfclosed"] = RtcJsonBool(c.m_bConfClosed);
  data["broadcast"] = RtcJsonBool(c.m_bBroadcast);
  data["openmod"] = Json::Value(Json::Int(c.m_nOpenMode));
  data["dualmod"] = Json::Value(Json::Int(c.m_nDualMode));
  data["conftype"] = Json::Value(Json::Int(c.m_nConfType));
  data["record_type"] = Json::Value(Json::Int(c.m_nRecordType));
  data["record_mode"] = Json::Value(Json::Int(c.m_nRecordMode));
  BodyConfInfoMixParam(c.m_tMixParam, data["mix_param"]);
  data["conf_scale"] = Json::Value(Json::UInt(c.m_wConfScale));
  BodyConfInfoSpeakChair(c.m_tBasic, data["basic"]);
}

void BodyConfInfoDecodeConfInfo(const Json::Value& data, TRtcConfInfo& c) {
  BodyConfInfoGetDateTime(data, "start_time", c.m_tStartTime);
  (void)RtcJsonGetU32(data, "duration", c.m_dwDuration);
  (void)RtcJsonGetU32(data, "conf_bitrate", c.m_dwConfBitrate);
  (void)RtcJsonGetText(data, "confname", c.m_achConfName);
  (void)RtcJsonGetText(data, "confe164", c.m_achConfE164);
  (void)RtcJsonGetText(data, "confpwd", c.m_achConfPwd);
  (void)RtcJsonGetBool(data, "bconfdumb", c.m_bConfDumb);
  (void)RtcJsonGetBool(data, "bconfclosed", c.m_bConfClosed);
  (void)RtcJsonGetBool(data, "broadcast", c.m_bBroadcast);
  (void)RtcJsonGetS32(data, "openmod", c.m_nOpenMode);
  (void)RtcJsonGetS32(data, "dualmod", c.m_nDualMode);
  (void)RtcJsonGetS32(data, "conftype", c.m_nConfType);
  (void)RtcJsonGetS32(data, "record_type", c.m_nRecordType);
  (void)RtcJsonGetS32(data, "record_mode", c.m_nRecordMode);
  BodyConfInfoGetMixParam(data, "mix_param", c.m_tMixParam);
  (void)RtcJsonGetU16(data, "conf_scale", c.m_wConfScale);
  BodyConfInfoGetSpeakChair(data, "basic", c.m_tBasic);
}

// ---- mixing and composition ----------------------------------------------------------

void BodyConfInfoEncodeMixList(const TRtcMixStreamList& l, Json::Value& data) {
  BodyConfInfoPutList(data, "mixinfo", l.m_atMix, l.m_wNum, [](const TRtcMixInfo& mix, Json::Value& item) {
    item["label"] = RtcJsonLabel(mix.m_tLabel);
    item["e164"] = RtcJsonText(mix.m_achE164);
    item["streamid"] = RtcJsonText(mix.m_achStreamId);
  });
}

void BodyConfInfoDecodeMixList(const Json::Value& data, TRtcMixStreamList& l) {
  BodyConfInfoGetList(data, "mixinfo", l.m_atMix, l.m_wNum, [](const Json::Value& v, TRtcMixInfo& mix) {
    BodyConfInfoGetLabel(v, "label", mix.m_tLabel);
    (void)RtcJsonGetText(v, "e164", mix.m_achE164);
    (void)RtcJsonGetText(v, "streamid", mix.m_achStreamId);
  });
}

void BodyConfInfoEncodeVmp(const TRtcVmpParam& p, Json::Value& data) {
  data["bforce"] = RtcJsonBool(p.m_bForce);
  data["vmp_publish"] = RtcJsonBool(p.m_bVmpPublish);
  BodyConfInfoPutList(data, "vmpmem", p.m_atMember, p.m_wMemberNum, [](const TRtcVmpMember& m, Json::Value& item) {
    item["label"] = RtcJsonLabel(m.m_tLabel);
    item["id"] = Json::Value(Json::UInt(m.m_dwId));
    item["streamid"] = RtcJsonText(m.m_achStreamId);
  });
  data["vmpstyle"] = Json::Value(Json::Int(p.m_nVmpStyle));
  data["vmpmod"] = Json::Value(Json::Int(p.m_nVmpMod));
}

void BodyConfInfoDecodeVmp(const Json::Value& data, TRtcVmpParam& p) {
  (void)RtcJsonGetBool(data, "bforce", p.m_bForce);
  (void)RtcJsonGetBool(data, "vmp_publish", p.m_bVmpPublish);
  BodyConfInfoGetList(data, "vmpmem", p.m_atMember, p.m_wMemberNum, [](const Json::Value& v, TRtcVmpMember& m) {
    BodyConfInfoGetLabel(v, "label", m.m_tLabel);
    (void)RtcJsonGetU32(v, "id", m.m_dwId);
    (void)RtcJsonGetText(v, "streamid", m.m_achStreamId);
  });
  (void)RtcJsonGetS32(data, "vmpstyle", p.m_nVmpStyle);
  (void)RtcJsonGetS32(data, "vmpmod", p.m_nVmpMod);
}

// ---- short message ---------------------------------------------------------------------

void BodyConfInfoEncodeSimpleMsg(const TRtcSimpleMsg& m, Json::Value& data) {
  data["msgtype"] = Json::Value(Json::Int(m.m_nMsgType));
  data["msgspeed"] = Json::Value(Json::Int(m.m_nMsgSpeed));
  data["rolltimes"] = Json::Value(Json::UInt(m.m_wRollTimes));
  data["srclabel"] = RtcJsonLabel(m.m_tSrcLabel);
  data["dstlabel"] = RtcJsonLabel(m.m_tDstLabel);
  data["simplemsg"] = RtcJsonText(m.m_achSimpleMsg);
}

void BodyConfInfoDecodeSimpleMsg(const Json::Value& data, TRtcSimpleMsg& m) {
  (void)RtcJsonGetS32(data, "msgtype", m.m_nMsgType);
  (void)RtcJsonGetS32(data, "msgspeed", m.m_nMsgSpeed);
  (void)RtcJsonGetU16(data, "rolltimes", m.m_wRollTimes);
  BodyConfInfoGetLabel(data, "srclabel", m.m_tSrcLabel);
  BodyConfInfoGetLabel(data, "dstlabel", m.m_tDstLabel);
  (void)RtcJsonGetText(data, "simplemsg", m.m_achSimpleMsg);
}

// ---- video source aliases ----------------------------------------------------------------

void BodyConfInfoEncodeVideoAlias(const TRtcVideoAlias& a, Json::Value& data) {
  data["label"] = RtcJsonLabel(a.m_tLabel);
  BodyConfInfoPutList(data, "video_alias_info", a.m_atInfo, a.m_wNum, [](const TRtcVideoAliasInfo& info, Json::Value& item) {
    item["codec_type"] = Json::Value(Json::Int(info.m_nCodecType));
    item["codec_index"] = Json::Value(Json::Int(info.m_nCodecIndex));
    BodyConfInfoPutList(item, "video_src_alias_info", info.m_atAlias, info.m_wNum,
                        [](const TRtcVideoSrcAlias& alias, Json::Value& entry) {
                          entry["video_src_index"] = Json::Value(Json::UInt(alias.m_byVideoSrcIndex));
                          entry["video_src_alias"] = RtcJsonText(alias.m_achVideoSrcAlias);
                        });
  });
}

void BodyConfInfoDecodeVideoAlias(const Json::Value& data, TRtcVideoAlias& a) {
  BodyConfInfoGetLabel(data, "label", a.m_tLabel);
  BodyConfInfoGetList(data, "video_alias_info", a.m_atInfo, a.m_wNum, [](const Json::Value& v, TRtcVideoAliasInfo& info) {
    (void)RtcJsonGetS32(v, "codec_type", info.m_nCodecType);
    (void)RtcJsonGetS32(v, "codec_index", info.m_nCodecIndex);
    BodyConfInfoGetList(v, "video_src_alias_info", info.m_atAlias, info.m_wNum,
                        [](const Json::Value& e, TRtcVideoSrcAlias& alias) {
                          (void)RtcJsonGetU8(e, "video_src_index", alias.m_byVideoSrcIndex);
                          (void)RtcJsonGetText(e, "video_src_alias", alias.m_achVideoSrcAlias);
                        });
  });
}

}  // namespace

// ---------------------------------------------------------------- messages

void RtcBuildBody(const TRtcMixStreamList& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeMixList(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcMixStreamList& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcMixStreamList& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeMixList);
  });
}

void RtcBuildBody(const TRtcSimpleConfInfo& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeSimple(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcSimpleConfInfo& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcSimpleConfInfo& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeSimple);
  });
}

void RtcBuildBody(const TRtcConfTime& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["time"] = Json::Value(Json::UInt(body.m_dwTime)); }, out);
}
bool RtcParseBody(std::string_view text, TRtcConfTime& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcConfTime& rec) {
    return BodyConfInfoScalars(data, rec,
                               [](const Json::Value& d, TRtcConfTime& r) { (void)RtcJsonGetU32(d, "time", r.m_dwTime); });
  });
}

void RtcBuildBody(const TRtcModifyConfInfo& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeModify(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcModifyConfInfo& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcModifyConfInfo& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeModify);
  });
}

void RtcBuildBody(const TRtcModifyConfRsp& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["type"] = Json::Value(Json::Int(body.m_nType));
        data["result"] = RtcJsonEnum(static_cast<EmRtcApplyResult>(body.m_emResult));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcModifyConfRsp& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcModifyConfRsp& rec) {
    return BodyConfInfoScalars(data, rec, [](const Json::Value& d, TRtcModifyConfRsp& r) {
      (void)RtcJsonGetS32(d, "type", r.m_nType);
      EmRtcApplyResult result{};
      RtcJsonGetEnum(d, "result", result);
      r.m_emResult = result;
    });
  });
}

void RtcBuildBody(const TRtcSimpleMsg& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeSimpleMsg(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcSimpleMsg& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcSimpleMsg& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeSimpleMsg);
  });
}

void RtcBuildBody(const TRtcVmpParam& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeVmp(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcVmpParam& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcVmpParam& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeVmp);
  });
}

void RtcBuildBody(const TRtcConfInfo& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeConfInfo(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcConfInfo& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcConfInfo& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeConfInfo);
  });
}

void RtcBuildBody(const TRtcRecordInfo& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["record_type"] = Json::Value(Json::Int(body.m_nRecordType));
        data["record_mode"] = Json::Value(Json::Int(body.m_nRecordMode));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcRecordInfo& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcRecordInfo& rec) {
    return BodyConfInfoScalars(data, rec, [](const Json::Value& d, TRtcRecordInfo& r) {
      (void)RtcJsonGetS32(d, "record_type", r.m_nRecordType);
      (void)RtcJsonGetS32(d, "record_mode", r.m_nRecordMode);
    });
  });
}

void RtcBuildBody(const TRtcConfSubscribe& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["confsub_status"] = Json::Value(Json::Int(body.m_nConfSubStatus));
        data["confsub_msgtype"] = Json::Value(Json::Int(body.m_nConfSubMsgType));
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcConfSubscribe& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcConfSubscribe& rec) {
    return BodyConfInfoScalars(data, rec, [](const Json::Value& d, TRtcConfSubscribe& r) {
      (void)RtcJsonGetS32(d, "confsub_status", r.m_nConfSubStatus);
      (void)RtcJsonGetS32(d, "confsub_msgtype", r.m_nConfSubMsgType);
    });
  });
}

void RtcBuildBody(const TRtcVideoAlias& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { BodyConfInfoEncodeVideoAlias(body, data); }, out);
}
bool RtcParseBody(std::string_view text, TRtcVideoAlias& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcVideoAlias& rec) {
    return BodyConfInfoScalars(data, rec, BodyConfInfoDecodeVideoAlias);
  });
}

void RtcBuildBody(const TRtcTypeValue& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(
      header,
      [&](Json::Value& data) {
        data["type"] = RtcJsonText(body.m_achType);
        data["value"] = RtcJsonText(body.m_achValue);
      },
      out);
}
bool RtcParseBody(std::string_view text, TRtcTypeValue& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcTypeValue& rec) {
    return BodyConfInfoScalars(data, rec, [](const Json::Value& d, TRtcTypeValue& r) {
      (void)RtcJsonGetText(d, "type", r.m_achType);
      (void)RtcJsonGetText(d, "value", r.m_achValue);
    });
  });
}

void RtcBuildBody(const TRtcWatermark& body, const TMsgHeader& header, std::string& out) {
  RtcBuildMessage(header, [&](Json::Value& data) { data["watermark"] = RtcJsonBool(body.m_bWatermark); }, out);
}
bool RtcParseBody(std::string_view text, TRtcWatermark& body) {
  return RtcBodyParse(text, body, [](const Json::Value& data, TRtcWatermark& rec) {
    return BodyConfInfoScalars(data, rec,
                               [](const Json::Value& d, TRtcWatermark& r) { (void)RtcJsonGetBool(d, "watermark", r.m_bWatermark); });
  });
}
