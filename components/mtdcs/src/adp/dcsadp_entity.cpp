// Placeholder: the draw-entity writers.

#include "dcsadp_entity.h"

namespace DcsAdp {

uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbLineOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbCircleOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbRectangleOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbPencilOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbColorPenOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbImageOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbAddSubPageInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbEraseOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbZoomInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSScrollScreenInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbReginEraseOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbInsertPicOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(const mt::TDCSOperReq& /*head*/, const mt::TDCSWbDelPicOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(uint32_t /*oper*/, const mt::TDCSOperReq& /*head*/, const mt::TDCSWbTabPageIdInfo& /*info*/) { return 1; }
uint32_t OnWbOper(uint32_t /*oper*/, const mt::TDCSOperReq& /*head*/, const mt::TString& /*tabId*/) { return 1; }
uint32_t OnWbOper(uint32_t /*oper*/, const mt::TDCSOperReq& /*head*/, const mt::TDCSWbDisPlayInfo& /*info*/) { return 1; }
uint32_t OnWbOper(uint32_t /*oper*/, const mt::TDCSOperReq& /*head*/, const mt::TDCSWbPitchPicOperInfo& /*info*/) { return 1; }
uint32_t OnWbOper(uint32_t /*oper*/, const mt::TDCSOperReq& /*head*/) { return 1; }
void SetDrawEntityHead(const mt::TDCSOperReq& /*head*/, Json::Value* /*request*/) {}
uint32_t SendDrawEntity(const Json::Value& /*entity*/, Json::Value* /*request*/) { return 1; }
bool EncodeEntityData(const Json::Value& /*entity*/, std::string* /*base64*/) { return false; }

}  // namespace DcsAdp

void DispatchWbOper(const CMtMsg& /*msg*/) {}
