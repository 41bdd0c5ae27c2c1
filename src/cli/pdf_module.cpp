// SPDX-License-Identifier: MIT
#include "cli/pdf_module.h"

#include <iostream>
#include <system_error>

#include "draw/cairo/cairo_file_target.h"
#include "platform/module.h"
#include "platform/spare_threads.h"

namespace wyn {

namespace {

constexpr unsigned kThreadsDuringLoad = 4;

PdfAttachFn LoadPdfModule() {
  std::string error;
  auto* pEntry = reinterpret_cast<PdfAttachFn (*)()>(
      LoadModuleEntry(WYN_PDF_MODULE_NAME, WYN_PDF_MODULE_FROM_BIN, "WynPdfAttacher", &error, {},
                      ModuleBinding::ownFirst));
  if (!pEntry) {
    std::cerr << "wynprint-cli: the PDF part of wynprint-cli cannot be loaded: " << error << "\n";
    return nullptr;
  }
  return pEntry();
}

} // namespace

void UsePdfModule(bool bStartNow) {
  // Loaded on a thread of its own once the first PDF job that attaches a
  // file is under way, or from now; waited for at its first attachment.
  static CThreadJob<PdfAttachFn> loading;
  static const auto start = [] {
    if (loading.Valid())
      return;
    // Threads that the job starts while the module loads would wait for the
    // load: the bill's JSON, the page writer, the attachment and a large
    // bill's second part run on threads started before it, as does the
    // load itself.
    KeepSpareThreads(kThreadsDuringLoad + 1);
    try {
      loading = StartThreadJob(LoadPdfModule);
    } catch (const std::system_error&) {
      loading = RunJobHere(LoadPdfModule); // no thread to be had
    }
  };
  static const bool bRegistered = (SetPdfAttacherSource(
                                        [] {
                                          start();
                                          return loading.Get();
                                        },
                                        [] { start(); }),
                                    true);
  (void)bRegistered;
  if (bStartNow)
    start();
}

} // namespace wyn
