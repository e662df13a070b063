// Text helpers shared by the account pages' field filters.
#pragma once

#include <QString>
#include <QStringList>

namespace orbui::accounttext {

// The text's characters, in order (a surrogate pair is one).
inline QStringList charactersOf(const QString& text) {
  QStringList out;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    out.append(text.mid(i, len));
    i += len;
  }
  return out;
}

}  // namespace orbui::accounttext
