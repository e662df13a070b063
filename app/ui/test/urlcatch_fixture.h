#pragma once
// The desktop's URL opener answered in the test: a handler of one scheme
// (QDesktopServices::setUrlHandler) keeps the links the program opens, so
// nothing outside the test starts.
//
//   orbuitest::UrlCatcher mail(QStringLiteral("mailto"));
//   ... the program opens a mailto link ...
//   ASSERT_EQ(mail.links().size(), 1u);

#include <QObject>
#include <QString>
#include <QUrl>
#include <vector>

namespace orbuitest {

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  explicit UrlCatcher(QString scheme);
  ~UrlCatcher() override;
  const std::vector<QUrl>& links() const { return links_; }

 public slots:
  void open(const QUrl& link);

 private:
  QString scheme_;
  std::vector<QUrl> links_;
};

}  // namespace orbuitest
