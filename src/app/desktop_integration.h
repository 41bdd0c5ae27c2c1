// SPDX-License-Identifier: MIT
// Registration of the bill type with the desktop, per user, at every start
// of a program the system does not know (no installed desktop entry): the
// freedesktop.org equivalents of a file type with its open command.
// Everything here is best effort: a failure is reported in the result and
// never stops the program. Files already as they should be are not
// rewritten; files are written through the atomic writer (a link stays a
// link, a file keeps its mode and owner); nothing but a regular file is
// opened, and none is waited on. The user's own default program for bills
// is never replaced.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wyn {

// The MIME type of a bill text file (*.mbf) and its description.
constexpr const char* kBillMimeType = "application/x-zanbil";
constexpr const char* kBillTypeName = "ZanBil Document";
// Desktop file id of the program (the name of its desktop entry file, also
// as installed) and base name of its icon.
constexpr const char* kDesktopFileId = "wynprint.desktop";
// A mimeapps.list larger than this is left alone: no list of defaults is
// anywhere near it, and reading it whole could take the machine's memory.
constexpr size_t kMaxMimeAppsBytes = 1024 * 1024;
constexpr const char* kIconName = "wynprint";

struct DesktopPlaces {
  std::string strDataHome;   // $XDG_DATA_HOME, absolute
  std::string strConfigHome; // $XDG_CONFIG_HOME, absolute
  std::vector<std::string> dataDirs; // $XDG_DATA_DIRS, each absolute

  // From the environment with the freedesktop.org base directory defaults
  // (~/.local/share, ~/.config, /usr/local/share:/usr/share); relative values
  // are ignored, as that standard requires.
  static DesktopPlaces FromEnvironment();
};

struct DesktopRegistration {
  std::string strExecutable;          // absolute path of the program
  std::string strIconPng;             // bytes of the 256 x 256 PNG icon (may be empty)
  bool bRunUpdateMimeDatabase = true; // start update-mime-database after a change
};

struct DesktopRegistrationResult {
  bool bMimeWritten = false;
  bool bDesktopEntryWritten = false;
  bool bIconWritten = false;
  bool bDefaultWritten = false;
  bool bExtensionTaken = false; // *.mbf already belongs to another type
  bool bUpdateStarted = false;
  bool bInstalled = false; // the system knows the program; nothing was done
  std::vector<std::string> errors;   // one line per failed step
  std::vector<std::string> warnings; // a step left undone on purpose, and why
};

// The mime/packages document that defines the bill type; the *.mbf pattern
// is left out when another type owns the extension.
std::string BillMimePackageXml(bool bWithGlob = true);

// The desktop entry that opens a bill with the program at executablePath.
std::string DesktopEntryText(const std::string& executablePath);

// executablePath as the first word of a desktop entry's Exec key: quoted when
// it holds a reserved character, with the escapes of the freedesktop.org
// desktop entry standard (both the quoting rules and the string escapes).
std::string QuoteExecArgument(const std::string& executablePath);

// The type other than ours that a shared-mime-info globs2 text gives the
// pattern *.mbf, or empty when none does.
std::string OtherTypeOfExtension(const std::string& globs2Text);

// mimeapps.list text with our desktop file as the default of the bill type
// where the text names none; a text that names one, ours or another, is
// returned as it is, and so is the rest of the text.
std::string MimeAppsWithDefault(const std::string& mimeAppsText);

// True when a directory of places.dataDirs holds an installed desktop
// entry of the program (applications/kDesktopFileId).
bool IsInstalledOnTheSystem(const DesktopPlaces& places);

// Does the whole registration under places; nothing at all when
// IsInstalledOnTheSystem.
DesktopRegistrationResult RegisterDesktopIntegration(const DesktopRegistration& registration,
                                                     const DesktopPlaces& places);

// The absolute path of the running program (from /proc/self/exe), or empty.
std::string CurrentExecutablePath();

} // namespace wyn
