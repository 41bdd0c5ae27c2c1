// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <filesystem>
#include <system_error>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace wyn {

namespace fs = std::filesystem;

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string TrimCommandLine(const std::string& tail) {
  const size_t start = tail.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : tail.substr(start);
}

namespace {

// Follows a chain of symbolic links at the last component of path. The folders
// above it are left as they are, so only the file itself is replaced, as a
// desktop shortcut is.
fs::path FollowLink(const fs::path& path) {
  std::error_code ec;
  fs::path current = path;
  // The kernel's own limit on nested links; a loop ends here too.
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(current, ec)))
      break;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec)
      return path;
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  if (fs::is_symlink(fs::symlink_status(current, ec)) || !fs::exists(current, ec))
    return path;
  return current;
}

} // namespace

std::string DocumentPathFromTail(const std::string& tail, const std::string& currentDir) {
  std::string text = tail;
  if (!text.empty() && text.front() == '"')
    text.erase(0, 1);
  const size_t lastQuote = text.rfind('"');
  if (lastQuote != std::string::npos)
    text.erase(lastQuote);

  fs::path path(text);
  if (!path.is_absolute())
    path = fs::path(currentDir) / path;
  path = path.lexically_normal();
  return FollowLink(path).string();
}

std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv) {
  // Only a lone option is one: any other tail, options and all, is a path.
  if (argc != 2 || argv[1][0] != '-')
    return std::nullopt;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Shows the summary of a month's ZAN bill and prints its invoice, receipt, list of connections, "
      "month graph and year graph.");
  parser.addPositionalArgument("path",
                               "The month's bill text (Jul13.mbf) or internet usage archive (Jul13.iuf); "
                               "the whole command line is one path.",
                               "[path]");
  // The toolkit's help option would offer --help-all for its own options,
  // which never reach it here.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  if (!parser.parse({QStringLiteral("wynprint"), QString::fromLocal8Bit(argv[1])}))
    return std::nullopt;
  if (parser.isSet(version))
    return std::string("wynprint " WYN_VERSION "\n");
  if (!parser.isSet(help))
    return std::nullopt;
  // The usage line names the program the application object was started as;
  // there is none yet at start, so one lives for the answer.
  std::optional<QCoreApplication> app;
  if (!QCoreApplication::instance()) {
    static int argcApp = 1;
    static char arg0[] = "wynprint";
    static char* argvApp[] = {arg0, nullptr};
    app.emplace(argcApp, argvApp);
  }
  QString text = parser.helpText();
  // Named as it is installed, whatever started it.
  const qsizetype start = text.indexOf(QStringLiteral("Usage: ")) + 7;
  const qsizetype end = text.indexOf(QStringLiteral(" [options]"), start);
  if (start >= 7 && end > start)
    text.replace(start, end - start, QStringLiteral("wynprint"));
  return text.toStdString();
}

} // namespace wyn
