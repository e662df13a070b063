/*
 * Each override appends one PainterCall through add() and then fills in the fields that its kind
 * uses, leaving the rest at their defaults. Nothing is drawn and no painter state is tracked: a
 * blend, stroke or dash stays in its own record, so a test that asks how a path was stroked has to
 * look back through the earlier calls. The queries only read the list, which grows until clear()
 * empties it.
 */
#pragma once
// RecordingPainter: a BoardPainter that keeps every call with its arguments,
// in order, for the engine's tests (and text() for a readable failure).
//
//   wbtest::RecordingPainter painter;
//   canvas.paint(painter);
//   EXPECT_EQ(painter.count(wbtest::PainterCall::StrokePath), 2u);
//   EXPECT_EQ(painter.calls[3].argb, 0xFF000000u);

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "wb/boardpainter.h"

namespace wbtest {

struct PainterCall {
  // KindName indexes its table by these values, so a kind added or moved here needs its name at
  // the same position: SetDash is 4 and finds "setDash".
  enum Kind {
    Save,
    Restore,
    SetBlend,
    SetStroke,
    SetDash,
    StrokePath,
    FillPath,
    FillRect,
    DrawImage,
    BeginLayer,
    EndLayer,
    ClipRect,
  };
  Kind kind = Save;
  wb::Blend blend = wb::Blend::SourceOver;  // SetBlend
  // Stays 0 for StrokePath, whose colour arrives in a separate SetStroke record.
  uint32_t argb = 0;                        // SetStroke, FillPath, FillRect
  double width = 0;                         // SetStroke
  wb::LineJoin join = wb::LineJoin::Miter;  // SetStroke
  wb::LineCap cap = wb::LineCap::Butt;      // SetStroke
  std::vector<double> dash;                 // SetDash
  double phase = 0;                         // SetDash
  wb::BoardPath path;                       // StrokePath, FillPath (a copy: shares the geometry)
  wb::Rect rect;                            // FillRect, DrawImage, ClipRect
  // Borrowed, not owned: comparing the address is fine at any time, but reading through it needs
  // the image to be still alive.
  const wb::BoardImage* image = nullptr;    // DrawImage

  [[nodiscard]] static const char* KindName(Kind k) {
    static const char* const kNames[] = {"save",     "restore",  "setBlend",  "setStroke",  "setDash",  "strokePath",
                                         "fillPath", "fillRect", "drawImage", "beginLayer", "endLayer", "clipRect"};
    return kNames[k];
  }

  // Numbers go through %g, which keeps six significant digits, so 1234567 prints as 1.23457e+06
  // and two close values can look alike. Compare the fields themselves where exactness matters.
  [[nodiscard]] std::string text() const {
    char buf[256];
    std::string out = KindName(kind);
    switch (kind) {
      case SetBlend:
        out += blend == wb::Blend::Clear ? " clear" : " sourceOver";
        break;
      case SetStroke:
        std::snprintf(buf, sizeof buf, " %08X w=%g j=%d c=%d", argb, width, int(join), int(cap));
        out += buf;
        break;
      case SetDash:
        // Appended one length at a time, so a long pattern is not limited by buf. Lengths 4 and 2
        // with phase 1 give "setDash 4 2 phase=1".
        for (double d : dash) {
          std::snprintf(buf, sizeof buf, " %g", d);
          out += buf;
        }
        std::snprintf(buf, sizeof buf, " phase=%g", phase);
        out += buf;
        break;
      case StrokePath:
      case FillPath: {
        const wb::Rect b = path.bounds();
        // The w printed here is the path's own lineWidth; the record's width field is set by
        // SetStroke alone.
        std::snprintf(buf, sizeof buf, " %zu elements bounds (%g, %g, %g, %g) w=%g", path.elements().size(), b.x, b.y,
                      b.width, b.height, path.lineWidth);
        out += buf;
        if (kind == FillPath) {
          std::snprintf(buf, sizeof buf, " %08X", argb);
          out += buf;
        }
        break;
      }
      case FillRect:
      case DrawImage:
      case ClipRect:
        std::snprintf(buf, sizeof buf, " (%g, %g, %g, %g)", rect.x, rect.y, rect.width, rect.height);
        out += buf;
        if (kind == FillRect) {
          std::snprintf(buf, sizeof buf, " %08X", argb);
          out += buf;
        }
        break;
      default:
        break;
    }
    return out;
  }
};

class RecordingPainter : public wb::BoardPainter {
 public:
  void save() override { add(PainterCall::Save); }
  void restore() override { add(PainterCall::Restore); }
  void setBlend(wb::Blend blend) override { add(PainterCall::SetBlend).blend = blend; }
  void setStroke(uint32_t argb, double width, wb::LineJoin join, wb::LineCap cap) override {
    PainterCall& c = add(PainterCall::SetStroke);
    c.argb = argb;
    c.width = width;
    c.join = join;
    c.cap = cap;
  }
  void setDash(std::span<const double> lengths, double phase) override {
    PainterCall& c = add(PainterCall::SetDash);
    // A span only views the caller's storage, so the lengths are copied to outlive the call.
    c.dash.assign(lengths.begin(), lengths.end());
    c.phase = phase;
  }
  void strokePath(const wb::BoardPath& path) override { add(PainterCall::StrokePath).path = path; }
  void fillPath(const wb::BoardPath& path, uint32_t argb) override {
    PainterCall& c = add(PainterCall::FillPath);
    c.path = path;
    c.argb = argb;
  }
  void fillRect(const wb::Rect& rect, uint32_t argb) override {
    PainterCall& c = add(PainterCall::FillRect);
    c.rect = rect;
    c.argb = argb;
  }
  void drawImage(const wb::BoardImage& image, const wb::Rect& target) override {
    PainterCall& c = add(PainterCall::DrawImage);
    c.image = &image;
    c.rect = target;
  }
  void beginLayer() override { add(PainterCall::BeginLayer); }
  void endLayer() override { add(PainterCall::EndLayer); }
  void clipRect(const wb::Rect& rect) override { add(PainterCall::ClipRect).rect = rect; }

  [[nodiscard]] size_t count(PainterCall::Kind kind) const {
    size_t n = 0;
    for (const PainterCall& c : calls) n += c.kind == kind;
    return n;
  }
  // The calls of one kind, in order.
  [[nodiscard]] std::vector<PainterCall> of(PainterCall::Kind kind) const {
    // The result holds copies, so it stays usable after clear() or further painting.
    std::vector<PainterCall> out;
    for (const PainterCall& c : calls) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }
  // One line a call.
  [[nodiscard]] std::string text() const {
    std::string out;
    for (const PainterCall& c : calls) out += c.text() + "\n";
    return out;
  }
  void clear() { calls.clear(); }

  std::vector<PainterCall> calls;

 private:
  // The reference points into the vector and the next add() may reallocate it, so fill in the
  // record before adding another.
  PainterCall& add(PainterCall::Kind kind) {
    calls.emplace_back();
    calls.back().kind = kind;
    return calls.back();
  }
};

}  // namespace wbtest
