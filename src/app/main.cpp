// SPDX-License-Identifier: MIT
// wynprint: opens the month's bill named by the whole command line, shows its
// summary and prints its reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <QApplication>

#include "app/command_line.h"
#include "app/deferred_icon_style.h"
#include "app/wynprint_app.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  try {
    // --help and --version are answered before anything else starts.
    if (const std::optional<std::string> answer = wyn::CommandLineAnswer(argc, argv)) {
      std::fputs(answer->c_str(), stdout);
      return 0;
    }
    // The tail is one path, taken before the toolkit could read words such
    // as -platform or -style out of it.
    const std::string tail = wyn::JoinCommandLine(argc, argv);
    // A PDF printed to a file never replaces the bill or the settings it
    // was printed from, whatever name the dialog was given.
    wyn::ProtectInputFiles();
    std::error_code ec;
    const std::string currentDir = std::filesystem::current_path(ec).string();

    wyn::CWynPrintApp::Options options;
    const char* trace = std::getenv("WYN_TRACE_STARTUP");
    options.bTraceStartup = trace && std::strcmp(trace, "1") == 0;
    wyn::CWynPrintApp theApp(options);
    if (theApp.PrepareInstance(tail, currentDir) == wyn::CWynPrintApp::StartStep::quit)
      return theApp.ExitInstance();

    // The toolkit sees the program name only.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // The toolkit's style, but the menu bar's overflow icon is read only if
    // the button ever shows.
    QApplication::setStyle(new wyn::CDeferredIconStyle(QApplication::style()));
    QApplication::setApplicationName("WYN Print");
    QApplication::setDesktopFileName("wynprint");
    // The menu stays in the window, as the program's keys and size expect,
    // never in a desktop-wide menu bar.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    if (theApp.InitInstance())
      QApplication::exec();
    return theApp.ExitInstance();
  } catch (const std::exception& e) {
    // The program ends as it always does; the cause goes to the terminal.
    std::fprintf(stderr, "wynprint: %s\n", e.what());
    return 0;
  }
}
