// SPDX-License-Identifier: MIT
#include "cli/pdf_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <system_error>

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

namespace {

PdfAttachFn LoadPdfModule() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const fs::path folder = ec ? fs::path(".") : program.parent_path();
  // The build puts the module beside the program, an installation into the
  // library folder.
  fs::path path = folder / WYN_PDF_MODULE_NAME;
  if (!fs::exists(path, ec))
    path = (folder / WYN_PDF_MODULE_FROM_BIN).lexically_normal();
  // Never unloaded: qpdf's objects live until the process ends.
  void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!pHandle) {
    std::cerr << "wynprint-cli: the PDF part of wynprint-cli cannot be loaded: " << dlerror() << "\n";
    return nullptr;
  }
  auto* pEntry = reinterpret_cast<PdfAttachFn (*)()>(dlsym(pHandle, "WynPdfAttacher"));
  if (!pEntry) {
    std::cerr << "wynprint-cli: " << path.string() << " is not the PDF part of wynprint-cli\n";
    return nullptr;
  }
  return pEntry();
}

} // namespace

void UsePdfModule() {
  // Loaded on a thread of its own once the first PDF job that attaches a
  // file is under way; waited for at its first attachment.
  auto loading = std::make_shared<std::shared_future<PdfAttachFn>>();
  const auto start = [loading] {
    try {
      *loading = std::async(std::launch::async, LoadPdfModule).share();
    } catch (const std::system_error&) {
      *loading = std::async(std::launch::deferred, LoadPdfModule).share(); // no thread to be had
    }
  };
  SetPdfAttacherSource(
      [loading, start] {
        if (!loading->valid())
          start();
        return loading->get();
      },
      start);
}

} // namespace wyn
