// The image lists of the resource (resources/chatimages/*.txt): one name a
// line, blank lines and "#" comments skipped.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace imagelisttest {

// The names of the list at `path` (none when it cannot be read).
inline QStringList ReadImageNameList(const QString& path) {
  QFile file(path);
  QStringList names;
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return names;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) names << line;
  }
  return names;
}

}  // namespace imagelisttest
