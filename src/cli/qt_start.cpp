// SPDX-License-Identifier: MIT
#include "cli/qt_start.h"

#include <cstdlib>
#include <iostream>

namespace wyn {

namespace {

// True only while the QGuiApplication constructor runs, so what the toolkit says during start-up
// is dropped and anything it says later is printed.
bool g_bStarting = false;

void FilterQtMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (g_bStarting || type == QtDebugMsg || type == QtInfoMsg)
    return;
  // Drawing into files never needs a runtime folder.
  if (message.startsWith(QLatin1String("QStandardPaths: ")))
    return;
  std::cerr << message.toStdString() << "\n";
}

} // namespace

std::unique_ptr<QGuiApplication> StartOffscreenQt() {
  // Only an unset variable is filled in, so a platform the user names in the environment still
  // wins.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The handler goes in before the application is made; messages sent during construction would
  // otherwise bypass the filter.
  qInstallMessageHandler(FilterQtMessages);
  // Static because QGuiApplication keeps argc by reference and argv by pointer, and both must stay
  // valid for as long as the application exists.
  static int argc = 1;
  static char arg0[] = "wynprint-cli";
  static char* argv[] = {arg0, nullptr};
  g_bStarting = true;
  auto app = std::make_unique<QGuiApplication>(argc, argv);
  g_bStarting = false;
  return app;
}

} // namespace wyn
