// SPDX-License-Identifier: MIT
#include "cli/pdf_helper.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "cli/pdf_helper_protocol.h"
#include "draw/cairo/cairo_file_target.h"
#include "platform/module.h"

extern char** environ;

namespace wyn {

namespace {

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
  // Beside the program in a build, else in the package's library folder.
  const std::string program = ProgramPartPath(WYN_PDF_HELPER_NAME, WYN_PDF_HELPER_FROM_BIN);
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    std::cerr << "wynprint-cli: the PDF part of wynprint-cli cannot be started: " << std::strerror(errno) << "\n";
    return nullptr;
  }
  // The helper's standard input is its end of the socket. It prints
  // nothing, and its standard output is not the program's: a pipe from the
  // program ends with the program, not with the helper.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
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
  static const auto started = [] {
    static const PdfAttachFn fnAttach = StartHelper();
    return fnAttach;
  };
  static const bool bRegistered = (SetPdfAttacherSource(started, [] { started(); }), true);
  (void)bRegistered;
  if (bStartNow)
    started();
}

} // namespace wyn
