// SPDX-License-Identifier: MIT
#include "cli/statement_command.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <memory>
#include <span>
#include <system_error>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "cli/render_command.h"
#include "document/month_check.h"
#include "document/open_messages.h"
#include "document/year_statement.h"
#include "draw/file_target.h"
#include "draw/paper.h"
#include "draw/print_target.h"
#include "platform/archive.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "reports/report_context.h"
#include "reports/statement.h"
#include "settings/bill_settings.h"

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

namespace {

// The title of a document of these years: "Statement for 2013", "Statement
// for 2012 and 2013", "Statement for 2011, 2012 and 2013".
std::string DocumentTitle(const std::vector<StatementYear>& years) {
  std::string title = "Statement for ";
  for (size_t i = 0; i < years.size(); ++i) {
    // Every year after the first gets a separator: " and " before the last one and ", " before any
    // other. With 2011, 2012 and 2013, i=1 adds ", " and i=2 (i+1 equals size) adds " and ". A
    // single year gets no separator.
    if (i > 0)
      title += i + 1 == years.size() ? " and " : ", ";
    title += std::to_string(years[i].nYear);
  }
  return title;
}

// Draws a page a year on target as one job; false with *pError set when
// the device refused or failed.
bool DrawYears(PrintTarget& target, const std::vector<StatementYear>& years, const std::string& strJobName,
               std::string* pError) {
  // Orientation is set before the device context exists. A CreateDC failure returns before
  // StartJob, so there is no job to abort.
  target.SetOrientation(DMORIENT_PORTRAIT);
  if (!target.CreateDC()) {
    *pError = "the pages cannot be drawn";
    return false;
  }
  // The invoice's faces; they outlive the job, which may draw them late.
  CFont title, heading, small, body;
  // fonts holds only pointers to these four locals, so it must not be kept past this function.
  CreateCourierFont(title, kReportFontHeights.nTitle, FW_BOLD);
  CreateCourierFont(heading, kReportFontHeights.nHeading, FW_BOLD);
  CreateCourierFont(small, kReportFontHeights.nSmall, FW_BOLD);
  CreateCourierFont(body, kReportFontHeights.nBody, FW_NORMAL);
  const ReportFonts fonts = {&title, &heading, &small, &body};

  // A StartJob failure returns without AbortJob, because no job began.
  if (!target.StartJob(strJobName)) {
    *pError = "Could not start print job.";
    return false;
  }
  // The try covers only the page loop. A page that fails aborts the job and returns false, while
  // an exception from drawing aborts the job and is rethrown unchanged to the caller.
  try {
    // Pages are numbered from 1, one per year, in the order of years.
    unsigned nPage = 0;
    for (const StatementYear& year : years) {
      ++nPage;
      if (!target.StartPage(nPage)) {
        *pError = "Page " + std::to_string(nPage) + " could not be started.";
        target.AbortJob();
        return false;
      }
      CDC* pDC = target.GetDC();
      // Each page starts from a reset DC in MM_LOMETRIC, where y grows upward, which is why the
      // drawing rectangle's bottom is -area.cy.
      pDC->ResetState();
      pDC->SetMapMode(MM_LOMETRIC);
      const PageExtent area = target.PrintableArea(DMORIENT_PORTRAIT);
      DrawStatementPage(*pDC, fonts, CRect{0, 0, area.cx, -area.cy}, year);
      if (!target.EndPage()) {
        *pError = "Page " + std::to_string(nPage) + " could not be finished.";
        target.AbortJob();
        return false;
      }
    }
  } catch (...) {
    target.AbortJob();
    throw;
  }
  // A job whose EndJob fails is still aborted before the error is returned.
  if (!target.EndJob()) {
    target.AbortJob();
    *pError = "the pages could not be written";
    return false;
  }
  return true;
}

// Writes text to strOutPath whole, or to standard output for "-" or none.
int WriteText(const std::string& text, const std::string& strOutPath) {
  // Empty and "-" both mean standard output. The text is only handed to std::cout here, so
  // kExitSuccess says nothing yet about whether it was written.
  if (strOutPath.empty() || strOutPath == "-") {
    // A write that fails is said when the program ends.
    std::cout << text;
    return kExitSuccess;
  }
  try {
    // Failures arrive as std::system_error, whose code's message is printed after the path. Any
    // other exception passes to the caller.
    WriteFileAtomically(strOutPath,
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                        true);
  } catch (const std::system_error& e) {
    SayError(strOutPath + ": " + e.code().message());
    return kExitFailure;
  }
  return kExitSuccess;
}

// Draws the years into a recording target sized to the paper's printable extent, then writes the
// text that GetTrace returns.
int WriteTrace(const std::vector<StatementYear>& years, const std::string& strOutPath, PageExtent printable) {
  CRecordingPrintTarget target(printable);
  std::string error;
  if (!DrawYears(target, years, DocumentTitle(years), &error)) {
    SayError(error);
    return kExitFailure;
  }
  // Sent to standard output, the trace is the only output. Written to a file, the path is printed
  // after success, as WritePages prints the files it wrote.
  if (strOutPath == "-" || strOutPath.empty())
    return WriteText(target.GetTrace(), "-");
  const int code = WriteText(target.GetTrace(), strOutPath);
  if (code == kExitSuccess)
    std::cout << strOutPath << "\n";
  return code;
}

int WritePages(const std::vector<StatementYear>& years, const StatementOptions& options, PageFormat format) {
  // value_or(kPaperA4) covers a name that PaperFromName does not know.
  const PaperSize paper = PaperFromName(options.strPaper).value_or(kPaperA4);
  // The target writes its files itself, and the names it reports through GetFilesWritten are
  // printed one per line after success.
  CCairoFileTarget target(options.strOutPath, format, paper, options.nDpi);
  PdfDocumentInfo info;
  info.strTitle = DocumentTitle(years);
  // A document of several years carries the JSON of each, so that every
  // page has its figures beside it.
  for (const StatementYear& year : years)
    info.moreAttachments.push_back({"statement-" + std::to_string(year.nYear) + ".json",
                                    StatementYearJson(year).dump(2) + "\n", "application/json"});
  // The title and attachments are handed to the target before any page is drawn.
  target.SetDocumentInfo(std::move(info));
  std::string error;
  if (!DrawYears(target, years, DocumentTitle(years), &error)) {
    // The target's own error, when it has one, is preferred over the message from DrawYears.
    SayError(target.GetError().empty() ? error : target.GetError());
    return kExitFailure;
  }
  for (const std::string& file : target.GetFilesWritten())
    std::cout << file << "\n";
  return kExitSuccess;
}

} // namespace

// Options are checked for contradictions first (kExitUsage), before the settings or any bill is
// read. Then every bill is stated, and the output is written last.
int RunStatement(const StatementOptions& options) {
  // What the output is, decided before any bill is read.
  std::string pageFormat = options.strFormat;
  // pathFormat stays empty for standard output. Otherwise RenderFormatOfPath reads it from the
  // name, and it may be empty for a text output.
  const std::string pathFormat = options.strOutPath.empty() || options.strOutPath == "-"
                                     ? std::string()
                                     : RenderFormatOfPath(options.strOutPath);
  if (pageFormat.empty())
    pageFormat = pathFormat;
  // For example, -o out.png --format pdf is a usage error, while no --format with -o out.svg takes
  // svg from the name.
  if (!options.strFormat.empty() && !pathFormat.empty() && pathFormat != options.strFormat) {
    SayError(options.strOutPath + ": the name says " + pathFormat + ", --format says " + options.strFormat);
    return kExitUsage;
  }
  // Only trace may go to standard output; pdf, png and svg need a file.
  if (!pageFormat.empty() && pageFormat != "trace" && (options.strOutPath.empty() || options.strOutPath == "-")) {
    SayError("pages in " + pageFormat + " go to a file: -o FILE." + pageFormat);
    return kExitUsage;
  }
  // Pages exclude --json and --csv. The message names what asked for pages: the --format value
  // when there is no -o, else the output path.
  if (!pageFormat.empty() && (options.bJson || options.bCsv)) {
    SayError(std::string(options.bJson ? "--json" : "--csv") + " is a text output; " +
             (options.strOutPath.empty() ? std::string("--format ") + pageFormat : options.strOutPath) +
             " draws pages");
    return kExitUsage;
  }

  // A file whose name says the other text form would hold what it does not
  // say.
  const std::string textForm = options.bCsv ? "csv" : options.bJson ? "json" : "";
  // For example, with --csv -o out.JSON, textForm is "csv". At "json", n is 5 and the last five
  // characters match ".json" regardless of case, so the run ends as usage. The size > n test keeps
  // a name that is only ".json" from counting.
  for (const char* szNamed : {"csv", "json"}) {
    const std::string& out = options.strOutPath;
    const size_t n = std::strlen(szNamed) + 1;
    if (!textForm.empty() && textForm != szNamed && out.size() > n &&
        EqualsNoCase(out.substr(out.size() - n), std::string(".") + szNamed)) {
      SayError(out + ": the name says " + szNamed + ", --" + textForm + " writes " + textForm);
      return kExitUsage;
    }
  }

  // A settings failure has already been reported by LoadSettingsOrSay, so only the exit code is
  // set here.
  const std::unique_ptr<CBillSettings> pSettings = LoadSettingsOrSay(options.strSettingsPath);
  if (!pSettings)
    return kExitFailure;

  // nExit records that a bill was left out. The loop still goes on, so the other bills are stated
  // and written, yet the run returns kExitFailure.
  int nExit = kExitSuccess;
  CStatement statement;
  for (const std::string& path : options.billPaths) {
    // Opened and checked as `check` does, so that a month's verdict and
    // findings are that command's.
    const MonthCheck month = CheckMonth(path, *pSettings);
    // A month that cannot be opened, or whose text cannot be read whole, is left out of the
    // statement.
    if (!month.pBill) {
      SayError(OpenFailureMessage(path, month.result));
      nExit = kExitFailure;
      continue;
    }
    if (month.bTextUnreadable) {
      SayError(month.result.strTextPath + " cannot be read; " + path + " is not stated");
      nExit = kExitFailure;
      continue;
    }
    for (const std::string& warning : OpenWarnings(path, month.result))
      SayWarning(warning);
    // archiveCompareCause concerns only the comparison made by CheckMonth. A damaged archive at
    // open time is reported by OpenWarnings instead.
    if (month.archiveCompareCause != ArchiveCause::none)
      SayWarning(month.result.strArchivePath + ": damaged archive, its lines are not compared with the text bill's (" +
                 ArchiveCauseName(month.archiveCompareCause) + ")");
    std::string statedFrom;
    // AddMonth refuses a month it already holds and gives, in statedFrom, the path that month was
    // stated from.
    if (!statement.AddMonth(path, month, &statedFrom)) {
      // The other file of a month already given says nothing new; another
      // bill of that month would count it twice.
      const std::string base = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
      const std::string otherBase = statedFrom.size() > 4 ? statedFrom.substr(0, statedFrom.size() - 4) : statedFrom;
      if (base != otherBase)
        SayWarning(path + ": " + month.pBill->GetMonthYearText() + " is stated already from " + statedFrom +
                   "; this bill is left out");
    }
  }
  // years refers into statement, which lives until the function returns.
  const std::vector<StatementYear>& years = statement.GetYears();

  if (!pageFormat.empty()) {
    // With no year, nothing is drawn. The message names the output file when there is one, since
    // trace can go to standard output.
    if (years.empty()) {
      SayError("no bill could be stated; " +
               (options.strOutPath.empty() ? std::string("nothing drawn") : options.strOutPath + " not written"));
      return kExitFailure;
    }
    const PaperSize paper = PaperFromName(options.strPaper).value_or(kPaperA4);
    int code = kExitSuccess;
    // A trace needs only the printable extent; the other formats look up the paper again in
    // WritePages.
    if (pageFormat == "trace") {
      code = WriteTrace(years, options.strOutPath, paper.printable);
    } else {
      // Any format other than png, svg or trace is drawn as pdf. The command line admits only
      // these four names.
      PageFormat format = PageFormat::pdf;
      if (pageFormat == "png")
        format = PageFormat::png;
      else if (pageFormat == "svg")
        format = PageFormat::svg;
      code = WritePages(years, options, format);
    }
    // An output failure's code wins; otherwise nExit reports whether any bill was left out.
    return code != kExitSuccess ? code : nExit;
  }

  // A file named .json or .csv asks for that form without the option.
  const auto named = [&](const char* szExtension) {
    const std::string& out = options.strOutPath;
    const size_t n = std::strlen(szExtension);
    return out.size() > n && EqualsNoCase(out.substr(out.size() - n), szExtension);
  };
  // With neither flag, out.csv gives CSV and out.json gives JSON. An explicit flag keeps the name
  // from adding the other form, and contradicting names were already refused above.
  const bool bCsv = options.bCsv || (!options.bJson && named(".csv"));
  const bool bJson = options.bJson || (!options.bCsv && named(".json"));
  std::string text;
  if (bJson)
    text = StatementJson(years).dump(2) + "\n";
  else if (bCsv)
    text = StatementCsv(years);
  else
    text = StatementText(years);
  // The JSON form ends with a newline, as the other forms are written whole.
  const int code = WriteText(text, options.strOutPath);
  return code != kExitSuccess ? code : nExit;
}

void AddStatementCommand(CLI::App& app, const std::string& settingsPath) {
  // The options are shared with the callback, so they outlive this function; CLI writes into their
  // fields while parsing.
  auto options = std::make_shared<StatementOptions>();
  CLI::App* command = app.add_subcommand(
      "statement", "a year of bills at a glance: each month's minutes and charges as its invoice prints "
                   "them, whether it adds up, and the year's sums; missing months shown");
  command->add_option("BILL", options->billPaths, "the bill texts (.mbf) or archives (.iuf), any years")
      ->required();
  CLI::Option* json = command->add_flag("--json", options->bJson, "print the statement as JSON");
  command->add_flag("--csv", options->bCsv, "print the statement as CSV, a row a month and a total row a year")
      ->excludes(json);
  command->add_option("-o,--output", options->strOutPath,
                      "OUT.pdf (a page a year, each year's JSON attached), OUT.png or OUT.svg (OUT-1.png, "
                      "... for several years), OUT.trace; any other name takes the text, JSON or CSV "
                      "(OUT.json and OUT.csv choose that form)")
      ->option_text("OUT");
  command->add_option("--format", options->strFormat, "draw pages in this format (trace may go to standard output)")
      ->check(CLI::IsMember({"pdf", "png", "svg", "trace"}, CLI::ignore_case));
  command->add_option("--paper", options->strPaper, "a4 or letter, for pages")
      ->check(CLI::IsMember({kPaperA4.szName, kPaperLetter.szName}, CLI::ignore_case))
      ->capture_default_str();
  command->add_option("--dpi", options->nDpi, "resolution of PNG pages")
      ->check(CLI::Range(30, 600))
      ->capture_default_str();
  // settingsPath is captured by reference, so it must outlive the parse. It is read only when the
  // callback runs, after the global --settings value has been parsed.
  command->callback([options, &settingsPath] {
    options->strSettingsPath = settingsPath;
    // RunStatement compares formats in lower case, so any case accepted on the command line is
    // folded here.
    for (char& c : options->strFormat)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Even a code of 0 is thrown, ending the parse with the command's exit code.
    throw CLI::RuntimeError(RunStatement(*options));
  });
}

} // namespace wyn
