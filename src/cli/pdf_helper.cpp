// SPDX-License-Identifier: MIT
#include "cli/pdf_helper.h"

#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "cli/pdf_helper_protocol.h"
#include "draw/cairo/cairo_file_target.h"
#include "platform/thread.h"

extern char** environ;

namespace wyn {

namespace {

// The helper is beside the program in a build, else in the package's
// library folder.
std::filesystem::path FindHelper() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const fs::path folder = ec ? fs::path(".") : program.parent_path();
  fs::path path = folder / WYN_PDF_HELPER_NAME;
  if (!fs::exists(path, ec))
    path = (folder / WYN_PDF_HELPER_FROM_BIN).lexically_normal();
  return path;
}

// Our end of the socket to the helper, which ends when it is closed: at
// the program's end.
int g_nSocket = -1;
std::mutex g_mutex; // one request at a time

void AttachWithHelper(std::string& pdf, const PdfSecondPart& second, const std::string& name,
                      const std::string& bytes, const std::string& type, const std::string& deflated) {
  const std::lock_guard lock(g_mutex);
  // Copies of the documents go to the helper; only the answer replaces pdf.
  SendPdfAttachRequest(g_nSocket, PdfAttachRequest{pdf, second, name, bytes, type, deflated});
  pdf = ReceivePdfAttachAnswer(g_nSocket);
}

PdfAttachFn StartHelper() {
  const std::filesystem::path path = FindHelper();
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    std::cerr << "wynprint-cli: the PDF part of wynprint-cli cannot be started: " << std::strerror(errno) << "\n";
    return nullptr;
  }
  // The helper's standard input is its end of the socket; its standard
  // output and error are the program's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
  const std::string program = path.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int nError = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(sockets[1]);
  if (nError != 0) {
    close(sockets[0]);
    std::cerr << "wynprint-cli: the PDF part of wynprint-cli cannot be started: " << program << ": "
              << std::strerror(nError) << "\n";
    return nullptr;
  }
  g_nSocket = sockets[0];
  return &AttachWithHelper;
}

} // namespace

void UsePdfHelper(bool bStartNow) {
  // Started once the first PDF job that attaches a file is under way, or
  // from now. Starting it holds the caller only until the helper's program
  // is in place (about as long as starting a thread); the helper loads its
  // libraries on its own.
  static CThreadJob<PdfAttachFn> starting;
  static const auto start = [] {
    if (!starting.Valid())
      starting = RunJobHere(StartHelper);
  };
  static const bool bRegistered = (SetPdfAttacherSource(
                                        [] {
                                          start();
                                          return starting.Get();
                                        },
                                        [] { start(); }),
                                    true);
  (void)bRegistered;
  if (bStartNow)
    start();
}

} // namespace wyn
