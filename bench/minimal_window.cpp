// SPDX-License-Identifier: MIT
// The yardstick of bench/startup.sh: the least a Qt Widgets program does to
// show a window. It reports the time of its first paint on stderr in the
// form wynprint uses with WYN_TRACE_STARTUP=1, and quits.
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class CFirstPaintWindow : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_bReported)
      return;
    m_bReported = true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "minimal_window: first paint %lld%09ld\n", static_cast<long long>(now.tv_sec),
                 now.tv_nsec);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }

private:
  bool m_bReported = false;
};

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CFirstPaintWindow window;
  window.setWindowTitle("Minimal window");
  window.resize(500, 150);
  window.show();
  return QApplication::exec();
}
