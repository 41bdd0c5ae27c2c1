// SPDX-License-Identifier: MIT
// wynprint: opens the month's bill named by the whole command line, shows its
// summary and prints its reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include <QApplication>

#include "app/command_line.h"
#include "app/deferred_icon_style.h"
#include "app/startup_warmup.h"
#include "app/wynprint_app.h"
#include "draw/cairo/font_match_cache.h"
#include "draw/qt/qt_dc.h"

namespace {

// Where there is no session bus the bus library forks to start one. The
// child of a fork uses the allocator before it runs the new program; a
// sanitized build's allocator is not made ready again there, so a fork
// taken while the window's thread allocates can hang the child, and the
// window with it. Such builds leave the bus to the window's thread, which
// waits for it as the window shows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kForkSafeAllocator = false;
#else
constexpr bool kForkSafeAllocator = true;
#endif

} // namespace

int main(int argc, char** argv) {
  try {
    // The tail is one path, taken before the toolkit could read words such
    // as -platform or -style out of it.
    const std::string tail = wyn::JoinCommandLine(argc, argv);
    std::error_code ec;
    const std::string currentDir = std::filesystem::current_path(ec).string();

    // Families the toolkit took for faces the system lacks, kept from an
    // earlier run: the summary's face is then found without a search of
    // every installed font. Read and checked by the start-up helper; what
    // this run works out anew is kept once the summary shows.
    wyn::CFontMatchCache fontCache(wyn::DefaultFontMatchCachePath("desktop-font-families"));
    std::vector<std::pair<std::string, std::string>> standIns;

    wyn::CWynPrintApp::Options options;
    options.fnAfterFirstPaint = [&fontCache] {
      try {
        fontCache.RememberFamilies(wyn::FoundFaceStandIns());
      } catch (const std::exception&) {
        // Not kept: the next start searches for them again.
      }
    };
    const char* trace = std::getenv("WYN_TRACE_STARTUP");
    options.bTraceStartup = trace && std::strcmp(trace, "1") == 0;
    wyn::CWynPrintApp theApp(options);
    if (theApp.PrepareInstance(tail, currentDir) == wyn::CWynPrintApp::StartStep::quit)
      return theApp.ExitInstance();

    // While the toolkit connects to the display, a helper loads the font
    // configuration and, beside it, makes the session bus connection that
    // the window would otherwise wait for as it shows.
    std::function<void()> fnSessionBus;
    if (kForkSafeAllocator && wyn::ToolkitLooksUpSessionBus(std::getenv("QT_QPA_PLATFORM")))
      fnSessionBus = wyn::ConnectSessionBus;
    wyn::CStartupWarmUp warmUp([&fontCache, &standIns] { standIns = fontCache.Families(); },
                               std::move(fnSessionBus));
    // The toolkit sees the program name only.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    warmUp.Join();
    wyn::SetFaceStandIns(standIns);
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
