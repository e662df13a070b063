#pragma once
// The meetings tab's small widget set-ups over the palette: a text colour,
// a filled background, a plain-text label of a pixel size and colour.

class QColor;
class QLabel;
class QWidget;

namespace orbui {

// The widget's text (QPalette::WindowText) in `colour`.
void setMeetingTextColour(QWidget* widget, const QColor& colour);
// The widget filled with `colour` (QPalette::Window, auto-filled).
void fillMeetingBackground(QWidget* widget, const QColor& colour);
// A plain-text label named `name` (no text interaction) of `pixels` pixels in
// `colour`, bold or not.
QLabel* meetingPlainLabel(QWidget* parent, const char* name, int pixels, const QColor& colour, bool bold = false);

}  // namespace orbui
