// SPDX-License-Identifier: MIT
// Registration of the bill type with the desktop, per user, at every start:
// the freedesktop.org equivalents of a file type with its open command.
// Everything here is best effort: a failure is reported in the result and
// never stops the program. Files already as they should be are not rewritten.
#pragma once

#include <string>
#include <vector>

namespace wyn {

// The MIME type of a bill text file (*.mbf) and its description.
constexpr const char* kBillMimeType = "application/x-zanbil";
constexpr const char* kBillTypeName = "ZanBil Document";
// Desktop file id of the program and base name of its icon.
constexpr const char* kDesktopFileId = "wynprint.desktop";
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
  std::vector<std::string> errors; // one line per failed step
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

// mimeapps.list text with our desktop file first among the defaults of the
// bill type; the rest of the text is kept as it is.
std::string MimeAppsWithDefault(const std::string& mimeAppsText);

// Does the whole registration under places.
DesktopRegistrationResult RegisterDesktopIntegration(const DesktopRegistration& registration,
                                                     const DesktopPlaces& places);

// The absolute path of the running program (from /proc/self/exe), or empty.
std::string CurrentExecutablePath();

} // namespace wyn
