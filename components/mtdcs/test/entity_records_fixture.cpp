// Sample whiteboard operation records for the draw-entity tests.

#include "entity_records.h"

#include "dcsadp_entity.h"
#include "structcommon.pb.h"

namespace entity_records {

namespace {

void SetPoint(mt::TDCSWbPoint* point, int32_t x, int32_t y) {
  point->set_posx(x);
  point->set_posy(y);
}

void SetHeader(mt::TDCSWbEntity* entity, const char* id, bool lock) {
  entity->set_entityid(id);
  entity->set_lock(lock);
}

template <class Shape>
void SetShape(Shape* shape, const char* id) {
  SetHeader(shape->mutable_entity(), id, true);
  SetPoint(shape->mutable_beginpt(), 1, 2);
  SetPoint(shape->mutable_endpt(), 3, 4);
  shape->set_linewidth(5);
  shape->set_rgb(6);
}

void SetMatrix(google::protobuf::RepeatedPtrField<std::string>* values, const char* first) {
  for (int i = 0; i < 9; ++i) values->Add(std::string(1, static_cast<char>(first[0] + i)));
}

}  // namespace

std::unique_ptr<google::protobuf::Message> Sample(uint32_t oper) {
  switch (oper) {
    case 0: {
      auto r = std::make_unique<mt::TDCSWbLineOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      SetShape(r->mutable_line(), "e0");
      return r;
    }
    case 1: {
      auto r = std::make_unique<mt::TDCSWbCircleOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      SetShape(r->mutable_circle(), "e1");
      return r;
    }
    case 2: {
      auto r = std::make_unique<mt::TDCSWbRectangleOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      SetShape(r->mutable_rectangle(), "e2");
      return r;
    }
    case 3: {
      auto r = std::make_unique<mt::TDCSWbPencilOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      r->set_finished(true);
      mt::TDCSWbPencil* p = r->mutable_pencil();
      SetHeader(p->mutable_entity(), "e3", false);
      SetPoint(p->add_list(), 1, 2);
      SetPoint(p->add_list(), -3, 4);
      p->set_linewidth(2);
      p->set_rgb(4294967295u);
      return r;
    }
    case 4: {
      auto r = std::make_unique<mt::TDCSWbColorPenOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      mt::TDCSWbColorPen* p = r->mutable_coloepen();
      SetHeader(p->mutable_entity(), "e4", false);
      SetPoint(p->add_list(), 9, -9);
      p->set_linewidth(1);
      p->set_rgb(0x80FF0000u);
      return r;
    }
    case 5: {
      auto r = std::make_unique<mt::TDCSWbImageOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      mt::TDCSWbImage* i = r->mutable_image();
      SetHeader(i->mutable_entity(), "e5", true);
      SetPoint(i->mutable_boardpt(), 7, 8);
      i->set_width(640);
      i->set_height(480);
      i->set_networkstate(mt::emImageStateDownLoadOk);
      i->set_filename("a.png");
      i->set_bkimg(true);
      return r;
    }
    case 6: {
      auto r = std::make_unique<mt::TDCSWbAddSubPageInfo>();
      r->set_tabid("tb");
      r->set_subpagecount(3);
      return r;
    }
    case 7: {
      auto r = std::make_unique<mt::TDCSWbEraseOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      SetPoint(r->mutable_beginpt(), 1, 1);
      SetPoint(r->mutable_endpt(), 2, 2);
      r->set_pexdora(true);
      return r;
    }
    case 8: {
      auto r = std::make_unique<mt::TDCSWbZoomInfo>();
      r->set_tabid("tb");
      r->set_zoom(150);
      return r;
    }
    case 9:
    case 10: {
      auto r = std::make_unique<mt::TDCSWbTabPageIdInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      return r;
    }
    case 11:
    case 12: {
      auto r = std::make_unique<mt::TString>();
      r->set_value("tb");
      return r;
    }
    case 14: {
      auto r = std::make_unique<mt::TDCSScrollScreenInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      SetPoint(r->mutable_point(), -10, 20);
      return r;
    }
    case 15:
    case 16: {
      auto r = std::make_unique<mt::TDCSWbDisPlayInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      SetMatrix(r->mutable_matrixvalue(), "1");
      return r;
    }
    case 17: {
      auto r = std::make_unique<mt::TDCSWbReginEraseOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      r->set_graphsid("g");
      r->set_erasewidth(10);
      r->set_eraseheight(20);
      SetPoint(r->add_point(), 1, 2);
      r->add_erase_graphs_id("x");
      r->add_erase_graphs_id("y");
      mt::TDCSWbEraseCreateGraphs* g = r->add_create_graph_list();
      g->set_is_finished(true);
      g->set_is_ostrel(true);
      g->set_graph_type("pencil");
      g->set_entity_id("c1");
      SetPoint(g->add_point(), 5, 6);
      g->set_line_width(2);
      g->set_line_rgb(3);
      g->set_canvas_width(800);
      g->set_canvas_height(600);
      return r;
    }
    case 18: {
      auto r = std::make_unique<mt::TDCSWbInsertPicOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      r->set_imgid("i1");
      r->set_imgwidth(100);
      r->set_imgheight(50);
      SetPoint(r->mutable_point(), 3, 4);
      r->set_picname("p.jpg");
      SetMatrix(r->mutable_matrixvalue(), "a");
      return r;
    }
    case 19:
    case 20:
    case 21: {
      auto r = std::make_unique<mt::TDCSWbPitchPicOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      mt::TDCSWbGraphsInfo* g1 = r->add_graphsinfo();
      g1->set_graphsid("g1");
      SetMatrix(g1->mutable_matrixvalue(), "0");
      mt::TDCSWbGraphsInfo* g2 = r->add_graphsinfo();
      g2->set_graphsid("g2");
      SetMatrix(g2->mutable_matrixvalue(), "A");
      return r;
    }
    case 22: {
      auto r = std::make_unique<mt::TDCSWbDelPicOperInfo>();
      r->set_tabid("tb");
      r->set_subpageid(1);
      r->add_graphsid("d1");
      r->add_graphsid("d2");
      return r;
    }
    default: return nullptr;
  }
}

Json::Value EntityOf(uint32_t oper, const google::protobuf::Message* record) {
  using google::protobuf::DynamicCastToGenerated;
  if (oper >= 11 && oper <= 13) return DcsAdp::MakeWbEntity(oper);
  if (record == nullptr) return Json::Value();
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbLineOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbCircleOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbRectangleOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbPencilOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbColorPenOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbImageOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbAddSubPageInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbEraseOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbZoomInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbTabPageIdInfo>(record)) return DcsAdp::MakeWbEntity(oper, *r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSScrollScreenInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbDisPlayInfo>(record)) return DcsAdp::MakeWbEntity(oper, *r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbReginEraseOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbInsertPicOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbPitchPicOperInfo>(record)) return DcsAdp::MakeWbEntity(oper, *r);
  if (auto* r = DynamicCastToGenerated<mt::TDCSWbDelPicOperInfo>(record)) return DcsAdp::MakeWbEntity(*r);
  return Json::Value();
}

mt::TDCSOperReq Head(uint32_t oper) {
  mt::TDCSOperReq head;
  head.set_oper(static_cast<mt::EmDcsOper>(oper));
  head.set_confe164("0512110000001");
  head.set_tabid("tb");
  head.set_wbpageid(4);
  return head;
}

std::string RoundText(const Json::Value& entity) {
  std::string base64;
  std::string text;
  if (!DcsAdp::EncodeEntityData(entity, &base64) || !UncompressEntityData(base64, &text)) return std::string();
  return text;
}

}  // namespace entity_records
