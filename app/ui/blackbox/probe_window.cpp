// orbbb_probe: a small window of known controls for the black box's own
// test (the session, the driver and the root-window shots proved without
// orb): a text field, a check box, a button that answers in a label, and a
// picture of the quadrants pattern with a moving bar, named "terminal 3".
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class ProbePicture : public QWidget {
 public:
  ProbePicture(int w, int h) {
    setFixedSize(w, h);
    setAccessibleName("terminal 3");
    timer_.setInterval(40);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      bar_ = (bar_ + 7) % width();
      update();
    });
    timer_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width() / 2, h = height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, width() - w, h, Qt::green);
    p.fillRect(0, h, w, height() - h, Qt::blue);
    p.fillRect(w, h, width() - w, height() - h, Qt::white);
    p.fillRect(bar_, 0, width() / 16, h, Qt::white);
  }

 private:
  QTimer timer_;
  int bar_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("orbbb_probe");
  QWidget window;
  window.setWindowTitle("探针窗口");
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit;
  field->setAccessibleName("账号");
  auto* secret = new QLineEdit;
  secret->setAccessibleName("密码");
  secret->setEchoMode(QLineEdit::Password);
  auto* save = new QCheckBox("保存密码");
  auto* button = new QPushButton("登录");
  auto* answer = new QLabel("未登录");
  auto* picture = new ProbePicture(480, 270);
  // A smaller one of the same name, as a meeting's small tile is.
  auto* small = new ProbePicture(96, 54);
  layout->addWidget(field);
  layout->addWidget(secret);
  layout->addWidget(save);
  layout->addWidget(button);
  layout->addWidget(answer);
  layout->addWidget(small);
  layout->addWidget(picture);
  QObject::connect(button, &QPushButton::clicked, answer, [=] {
    answer->setText(QString("已登录：%1%2%3")
                        .arg(field->text(), secret->text().isEmpty() ? "" : "/" + secret->text(),
                             save->isChecked() ? "（保存密码）" : ""));
  });
  // Two buttons of one text in two groups, and a third in a second window.
  auto* groups = new QHBoxLayout;
  for (const char* mark : {"甲", "乙"}) {
    auto* group = new QGroupBox;
    auto* inner = new QHBoxLayout(group);
    inner->addWidget(new QLabel(QString::fromUtf8(mark)));
    auto* ok = new QPushButton("确定");
    inner->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, answer, [=] { answer->setText(QString::fromUtf8(mark) + "确定"); });
    groups->addWidget(group);
  }
  layout->addLayout(groups);
  // A label that shows for a moment only, as a calling window may.
  auto* flash = new QPushButton("闪现");
  auto* flashed = new QLabel("一闪而过");
  flashed->hide();
  layout->addWidget(flash);
  layout->addWidget(flashed);
  QObject::connect(flash, &QPushButton::clicked, flashed, [=] {
    flashed->show();
    QTimer::singleShot(30, flashed, [=] { flashed->hide(); });
  });
  // A window of its own made, shown for a moment and closed, as a calling window is.
  auto* popup = new QPushButton("弹窗");
  layout->addWidget(popup);
  QObject::connect(popup, &QPushButton::clicked, &window, [] {
    auto* shortLived = new QWidget;
    shortLived->setAttribute(Qt::WA_DeleteOnClose);
    shortLived->setWindowTitle("短暂窗口");
    auto* inner = new QVBoxLayout(shortLived);
    inner->addWidget(new QLabel("正在呼叫“1239990001”"));
    shortLived->move(700, 200);
    shortLived->show();
    QTimer::singleShot(200, shortLived, [shortLived] { shortLived->close(); });
  });
  window.move(0, 0);
  window.show();
  QWidget second;
  second.setWindowTitle("第二窗口");
  auto* secondLayout = new QVBoxLayout(&second);
  auto* secondOk = new QPushButton("确定");
  secondLayout->addWidget(secondOk);
  QObject::connect(secondOk, &QPushButton::clicked, answer, [=] { answer->setText("第二窗口确定"); });
  second.move(700, 0);
  second.show();
  return app.exec();
}
