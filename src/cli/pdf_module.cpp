// SPDX-License-Identifier: MIT
#include "cli/pdf_module.h"

#include <future>
#include <iostream>
#include <system_error>

#include "draw/cairo/cairo_file_target.h"
#include "platform/module.h"
#include "platform/thread.h"

namespace wyn {

namespace {

PdfAttachFn LoadPdfModule() {
  std::string error;
  auto* pEntry = reinterpret_cast<PdfAttachFn (*)()>(
      LoadModuleEntry(WYN_PDF_MODULE_NAME, WYN_PDF_MODULE_FROM_BIN, "WynPdfAttacher", &error));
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
  static std::shared_future<PdfAttachFn> loading;
  static const auto start = [] {
    if (loading.valid())
      return;
    try {
      loading = std::async(std::launch::async, [nCore = CurrentCore()] {
                  AvoidCore(nCore);
                  return LoadPdfModule();
                }).share();
    } catch (const std::system_error&) {
      loading = std::async(std::launch::deferred, LoadPdfModule).share(); // no thread to be had
    }
  };
  static const bool bRegistered = (SetPdfAttacherSource(
                                        [] {
                                          start();
                                          return loading.get();
                                        },
                                        [] { start(); }),
                                    true);
  (void)bRegistered;
  if (bStartNow)
    start();
}

} // namespace wyn
