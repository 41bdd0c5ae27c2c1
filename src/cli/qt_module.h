// SPDX-License-Identifier: MIT
// The part of wynprint-cli that needs Qt, SVG drawings and printing through
// CUPS, is a module of its own (wynprint-cli-qt.so) that the commands using
// it load: the others start without loading Qt's libraries, which takes
// longer than drawing a page. The module calls back into the program for
// the core, which the program exports.
#pragma once

#include <memory>
#include <string>

#include "cli/print_command.h"
#include "draw/file_target.h"
#include "draw/paper.h"

namespace wyn {

class CWynPrintDoc;
struct ReportKindInfo;

struct QtModule {
  // Starts the process's one QGuiApplication (on the offscreen platform
  // unless one is set) and ends it; drawing with Qt needs it in between.
  void (*pStartQt)();
  void (*pStopQt)();
  // A CQtFileTarget.
  std::unique_ptr<CFileTarget> (*pCreateFileTarget)(const std::string& strPath, PageFormat format,
                                                    PaperSize paper, int nDpi);
  // Prints a report of an open bill as RunPrint says; returns the exit code.
  int (*pPrintReport)(const PrintOptions& options, const CWynPrintDoc& doc, const ReportKindInfo& kind);
};

// Loads the module once, from beside the program or from the library
// folder it is installed in; null, after saying why on standard error, when
// it cannot be loaded.
const QtModule* LoadQtModule();

} // namespace wyn

// The module's one entry point.
extern "C" const wyn::QtModule* WynQtModule();
