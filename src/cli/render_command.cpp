// SPDX-License-Identifier: MIT
#include "cli/render_command.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "document/bill_json.h"
#include "document/wynprint_doc.h"
#include "draw/paper.h"
#include "draw/print_target.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/thread.h"
#include "view/print_loop.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

namespace {

// The size check comes first, so compare never starts before the beginning of the text; an empty
// suffix matches any text.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An unknown paper name falls back to A4; the --paper check on render lets through only the A4 and
// letter names.
PaperSize Paper(const std::string& strPaper) { return PaperFromName(strPaper).value_or(kPaperA4); }

// Reports the end of a job; returns the exit code. A device that failed
// says why in strDeviceError ("FILE: REASON"), which then stands alone: the
// person asked for a file, not a print job.
int ReportOutcome(const PrintJobResult& result, const std::string& strOut,
                  const std::string& strDeviceError) {
  // A device error from a file target takes the place of the job's own message, so the person sees
  // the file it concerns.
  switch (result.outcome) {
  case PrintOutcome::notPrepared:
    SayError("nothing to print");
    return kExitFailure;
  case PrintOutcome::refused:
  case PrintOutcome::aborted:
    SayError(strDeviceError.empty() ? result.strMessage : strDeviceError);
    return kExitFailure;
  case PrintOutcome::completed:
    break;
  }
  // A job that produced no page still returns success: the message says why no file appeared, and
  // for "-" it says the trace is empty.
  if (result.nPages == 0)
    SayError("the report has no page (the bill has no lines to list); " +
             (strOut == "-" ? std::string("the trace is empty") : strOut + " not written"));
  if (result.bRangeExhausted)
    SayWarning("the list stops after page " + std::to_string(result.nPages) + "; " +
               std::to_string(result.nLinesLeftOver) + " lines of the bill are not printed");
  return kExitSuccess;
}

// The numbered pages "OUT-N.EXT" in OUT's folder that this job did not
// write: left over from an older, longer job.
std::vector<std::string> StalePages(const std::string& strOut, const std::vector<std::string>& written) {
  namespace fs = std::filesystem;
  // For example, with strOut "out/bill.png" the stem is "bill-", the extension is ".png" and the
  // folder is "out", so "bill-3.png" there is a candidate.
  std::vector<std::string> stale;
  const fs::path out(strOut);
  const std::string stem = out.stem().string() + "-";
  const std::string ext = out.extension().string();
  std::error_code ec;
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  // The error_code forms throughout: a folder that cannot be listed has no
  // stale pages to tell of.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test guarantees at least one character between stem and extension, so reading
    // number[0] below is within bounds.
    if (name.size() <= stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string number = name.substr(stem.size(), name.size() - stem.size() - ext.size());
    // Only plain numbers without a leading zero count: "bill-03.png" and "bill-x.png" are skipped,
    // and "bill-12.png" is kept.
    if (number.find_first_not_of("0123456789") != std::string::npos || number[0] == '0')
      continue;
    // The path is built from OUT's own folder part, exactly as given, because it is matched
    // against written by exact string comparison.
    const std::string path = (out.has_parent_path() ? (out.parent_path() / name).string() : name);
    if (std::find(written.begin(), written.end(), path) == written.end())
      stale.push_back(path);
  }
  // Sorting keeps the order of the warnings the same from run to run, whatever order the folder
  // listing returns.
  std::sort(stale.begin(), stale.end());
  return stale;
}

int RenderTrace(const RenderOptions& options, CWynPrintView& view, int nKind,
                const std::string& strOutPath) {
  const PageExtent printable = Paper(options.strPaper).printable;
  // Standard output gets the trace as it is drawn; no file is involved, so nothing needs to be
  // replaced only on success.
  if (strOutPath == "-") {
    CRecordingPrintTarget target(std::cout, printable);
    const PrintJobResult result = view.PrintReport(nKind, target);
    std::cout.flush();
    return ReportOutcome(result, strOutPath, {});
  }
  // The trace goes to a temporary file beside the output and takes its name
  // only when complete, so a failure leaves the previous file as it was.
  std::unique_ptr<CAtomicFile> file;
  try {
    file = std::make_unique<CAtomicFile>(strOutPath);
  } catch (const std::system_error& e) {
    SayError(strOutPath + ": " + e.code().message());
    return kExitFailure;
  }
  // This target keeps the trace in memory, and the trace reaches the file only once the job has
  // succeeded.
  CRecordingPrintTarget target(printable);
  const PrintJobResult result = view.PrintReport(nKind, target);
  const int code = ReportOutcome(result, strOutPath, {});
  // After a failed job, or one with no page, nothing is written; ReportOutcome has already said
  // why.
  if (code != kExitSuccess || result.nPages == 0)
    return code;
  try {
    const std::string trace = target.GetTrace();
    file->Write(trace.data(), trace.size());
    file->Commit(true);
  } catch (const std::system_error& e) {
    SayError(strOutPath + ": " + e.code().message());
    return kExitFailure;
  }
  // The path goes to stdout only after the commit, so a name that appears there refers to a
  // finished file.
  std::cout << strOutPath << "\n";
  return code;
}

int RenderPages(CFileTarget& target, PageFormat format, CWynPrintView& view, const ReportKindInfo& kind,
                const std::string& strOutPath, PdfDocumentInfo info) {
  target.SetDocumentInfo(std::move(info));
  const PrintJobResult result = view.PrintReport(kind.nKind, target);
  // The target's own error is passed on so that a failed write names the file rather than the job.
  const int code = ReportOutcome(result, strOutPath, target.GetError());
  if (code != kExitSuccess)
    return code;
  for (const std::string& file : target.GetFilesWritten())
    std::cout << file << "\n";
  // Only PNG and SVG jobs write numbered pages; the check is skipped when no page was written,
  // since that job wrote no page files.
  if (format != PageFormat::pdf && result.nPages > 0)
    for (const std::string& stale : StalePages(strOutPath, target.GetFilesWritten()))
      SayWarning(stale + " is left from an older rendering; this one has " +
                 std::to_string(result.nPages) + (result.nPages == 1 ? " page" : " pages"));
  return code;
}

// The kinds the --report values name, in the order given, each once.
std::vector<const ReportKindInfo*> SelectedKinds(const std::vector<std::string>& reports) {
  // For example, reports {"month", "all"} gives month first and then the other kinds in
  // ReportKinds order, with month only once; an unknown name looks up to null and add drops it.
  std::vector<const ReportKindInfo*> kinds;
  const auto add = [&](const ReportKindInfo* pKind) {
    if (pKind && std::find(kinds.begin(), kinds.end(), pKind) == kinds.end())
      kinds.push_back(pKind);
  };
  for (const std::string& name : reports) {
    if (EqualsNoCase(name, "all"))
      for (const ReportKindInfo& kind : ReportKinds())
        add(&kind);
    else
      add(FindReportKindByName(name));
  }
  return kinds;
}

// A name that cannot be looked up (a loop of links, a name too long) is no
// folder: writing the file there says why.
bool IsFolder(const std::string& strPath) {
  std::error_code ec;
  return std::filesystem::is_directory(strPath, ec);
}

// -o names a folder: there is more than one output, or the name says so.
bool IsFolderOutput(const RenderOptions& options) {
  // For example, two bills with "all" make more than one output, so -o is a folder; one bill with
  // one report goes to a folder only when -o ends in "/" or is an existing folder.
  const size_t nOutputs = options.billPaths.size() * SelectedKinds(options.reports).size();
  return nOutputs > 1 || EndsWith(options.strOutPath, "/") ||
         (options.strOutPath != "-" && IsFolder(options.strOutPath));
}

// Checks the output before any bill is read; prints why and returns false
// when nothing can be rendered. Creates the folder a batch goes to.
bool PrepareOutput(const RenderOptions& options) {
  const std::string& out = options.strOutPath;
  // A single output takes its format from its own extension, so a name without one is refused
  // here, before any bill is opened.
  if (!IsFolderOutput(options)) {
    const std::string format = RenderFormatOfPath(out);
    if (format.empty()) {
      std::cerr << "wynprint-cli: " << out
                << ": the output must end in .pdf, .png, .svg or .trace (or be - for a trace on "
                   "standard output)\n";
      return false;
    }
    return true;
  }
  // With a folder output, "-" or a file name such as "x.pdf" is refused; otherwise the files would
  // all be written over one another on the same path.
  if (out == "-" || !RenderFormatOfPath(out).empty()) {
    std::cerr << "wynprint-cli: " << out
              << ": several reports are written as files BASE-KIND." << options.strFormat
              << " into a folder; -o must name that folder\n";
    return false;
  }
  std::error_code ec;
  // The result is judged by IsFolder rather than by ec, so a folder that already exists passes; a
  // plain file of that name fails, and ec then adds the reason.
  std::filesystem::create_directories(out, ec);
  if (!IsFolder(out)) {
    std::cerr << "wynprint-cli: " << out << ": cannot be made a folder"
              << (ec ? " (" + ec.message() + ")" : std::string()) << "\n";
    return false;
  }
  return true;
}

} // namespace

// For example, "x.PDF" gives "pdf", while "a.b/c" and "x." both give empty: the dot belongs to a
// folder name in the first case, and the extension is empty in the second.
std::string RenderFormatOfPath(const std::string& strPath) {
  if (strPath == "-")
    return "trace";
  const size_t dot = strPath.find_last_of('.');
  const size_t slash = strPath.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  const std::string ext = strPath.substr(dot + 1);
  for (const char* format : {"pdf", "png", "svg", "trace"})
    if (EqualsNoCase(ext, format))
      return format;
  return {};
}

// In the folder case -o "out" becomes "out/", so each report goes to "out/" plus the name
// ReportFileName builds from the bill and "." plus strFormat.
std::vector<RenderOutput> PlanRenderOutputs(const RenderOptions& options,
                                            const std::string& strBillPath) {
  std::vector<RenderOutput> outputs;
  const bool bFolder = IsFolderOutput(options);
  for (const ReportKindInfo* pKind : SelectedKinds(options.reports)) {
    if (!bFolder) {
      outputs.push_back({pKind, options.strOutPath});
      continue;
    }
    std::string folder = options.strOutPath;
    if (!EndsWith(folder, "/"))
      folder += "/";
    outputs.push_back({pKind, folder + ReportFileName(strBillPath, *pKind, "." + options.strFormat)});
  }
  return outputs;
}

bool RenderReport(CWynPrintDoc& doc, const ReportKindInfo& kind, const std::string& strOutPath,
                  const RenderOptions& options, const std::shared_future<std::string>& attachment) {
  CWynPrintView view(&doc);
  const std::string format = RenderFormatOfPath(strOutPath);
  // Traces take this branch before the page format and bill checks below, and draw with a
  // recording target rather than a file target.
  if (format == "trace")
    return RenderTrace(options, view, kind.nKind, strOutPath) == 0;
  PageFormat pageFormat = PageFormat::pdf;
  if (!PageFormatFromPath(strOutPath, &pageFormat) || !doc.m_pBill) {
    std::cerr << "wynprint-cli: " << strOutPath << ": cannot be rendered\n";
    return false;
  }
  std::function<std::string()> json;
  // The attachment is read only through this callback, and the callback exists only when a future
  // was passed in; a failure in the thread comes back out of get() with the reason prefixed.
  if (attachment.valid())
    json = [attachment] {
      try {
        return attachment.get();
      } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the bill could not be put into the PDF: ") + e.what());
      }
    };
  // The info is made before the target so that the title and the attachment are in place before
  // the first page is drawn.
  PdfDocumentInfo info = ReportPdfInfo(kind, *doc.m_pBill, doc.GetPathName(), std::move(json));
  CCairoFileTarget target(strOutPath, pageFormat, Paper(options.strPaper), options.nDpi);
  return RenderPages(target, pageFormat, view, kind, strOutPath, std::move(info)) == 0;
}

int RunRender(const RenderOptions& options) {
  // Names are checked in full before anything else, so a mistyped report stops the run with the
  // usage code before any file is touched.
  for (const std::string& name : options.reports)
    if (!EqualsNoCase(name, "all") && !FindReportKindByName(name)) {
      SayError("unknown report " + name);
      return kExitUsage;
    }
  if (options.billPaths.empty() || SelectedKinds(options.reports).empty()) {
    SayError("nothing to render");
    return kExitUsage;
  }
  // The output is prepared before any bill is opened; a bad -o would otherwise fail once for every
  // bill.
  if (!PrepareOutput(options))
    return kExitFailure;
  // The settings serve every bill: a failure there is said once.
  if (!LoadSettingsOrSay(options.strSettingsPath))
    return kExitFailure;


  bool bAllRendered = true;
  // Two bills of one base name (Jul13.mbf and Jul13.iuf, or one month from
  // two folders) would write the same files; the first keeps them.
  std::set<std::string> planned;
  // A bill that fails, or an output that clashes, marks the run as failed, but the remaining bills
  // are still rendered.
  for (const std::string& strBill : options.billPaths) {
    const std::unique_ptr<CWynPrintDoc> pDoc = OpenDocumentOrSay(options.strSettingsPath, strBill);
    if (!pDoc) {
      bAllRendered = false;
      continue;
    }
    // What `dump` prints for this bill, which PDF files carry (the other
    // formats have no place for it): written on a thread of its own while
    // the pages are drawn, from the bill that drawing only reads. The job
    // ends before the document goes, at the end of this turn.
    CThreadJob<std::string> jsonJob;
    std::shared_future<std::string> json;
    for (const RenderOutput& output : PlanRenderOutputs(options, strBill)) {
      // The JSON job starts at the first PDF output of the bill and is shared by the PDF outputs
      // after it; a bill with no PDF output never starts one.
      if (options.bAttachment && !json.valid() && RenderFormatOfPath(output.strPath) == "pdf") {
        const CWynPrintDoc* pOpened = pDoc.get();
        // The path is copied into the lambda; the document is reached through a pointer, which
        // holds only because the job ends before pDoc goes.
        jsonJob = StartNewThreadJob([strBill, pOpened] {
          return BillJsonText(strBill, pOpened->GetOpenResult(), *pOpened->m_pBill);
        });
        json = jsonJob.Share();
      }
      // The set spans all bills, so the same bill given twice is caught as well; "-" writes no
      // file and is exempt from the check.
      if (output.strPath != "-" && !planned.insert(output.strPath).second) {
        std::cerr << "wynprint-cli: " << output.strPath << ": written already for another bill; "
                  << strBill << " is not rendered there\n";
        bAllRendered = false;
        continue;
      }
      WarnAboutReport(*pDoc, output.pKind->nKind, options.strSettingsPath);
      if (!RenderReport(*pDoc, *output.pKind, output.strPath, options, json))
        bAllRendered = false;
    }
  }
  return bAllRendered ? kExitSuccess : kExitFailure;
}

void AddReportsCommand(CLI::App& app) {
  CLI::App* reports = app.add_subcommand(
      "reports", "list the reports that render and print take, one name a line");
  reports->callback([] {
    for (const ReportKindInfo& kind : ReportKinds())
      std::cout << kind.szName << "\n";
    // The exception carries exit code 0, ending the parse the way the other commands end theirs.
    throw CLI::RuntimeError(0);
  });
}

void AddRenderCommand(CLI::App& app, const std::string& settingsPath) {
  // Shared because the callback runs later, during the parse, after this function has returned;
  // the settingsPath string captured by reference must stay alive until then.
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand(
      "render", "print reports of bills into PDF, PNG or SVG files, or into drawing traces");
  render->add_option("BILL", options->billPaths, "the bill texts (.mbf) or archives (.iuf)")
      ->required();
  std::vector<std::string> names = ReportKindNames();
  // The extra name "all" is added only for the membership check; SelectedKinds expands it.
  names.push_back("all");
  render->add_option("--report", options->reports,
                     "the report to print; again for more, or all for the five")
      ->required()
      ->allow_extra_args(false)
      ->delimiter(',')
      ->check(CLI::IsMember(names, CLI::ignore_case));
  render->add_option("-o,--output", options->strOutPath,
                     "OUT.pdf, OUT.png (pages OUT-1.png, OUT-2.png, ...), OUT.svg (pages OUT-1.svg, "
                     "...), OUT.trace, or - for the trace on standard output; with several reports "
                     "or bills a folder (made when missing) for the files BASE-KIND.EXT")
      ->required()
      ->option_text("OUT");
  render->add_option("--format", options->strFormat, "the format of the files written into a folder")
      ->check(CLI::IsMember({"pdf", "png", "svg", "trace"}, CLI::ignore_case))
      ->capture_default_str();
  // The {false} suffix makes the flag set bAttachment to false when it is given; without the flag
  // the field keeps its default of true.
  render->add_flag("--no-attachment{false}", options->bAttachment,
                   "leave the bill (BASE.json, as dump prints it) out of PDF files");
  render->add_option("--paper", options->strPaper,
                     "a4 (printable 198 x 287 mm) or letter (printable 8 x 10.5 in)")
      ->check(CLI::IsMember({kPaperA4.szName, kPaperLetter.szName}, CLI::ignore_case))
      ->capture_default_str();
  render->add_option("--dpi", options->nDpi, "resolution of PNG pages")
      ->check(CLI::Range(30, 600))
      ->capture_default_str();
  render->callback([options, &settingsPath] {
    options->strSettingsPath = settingsPath;
    // The format is lowercased because it becomes the file extension in PlanRenderOutputs, and
    // RenderFormatOfPath returns lowercase forms.
    for (char& c : options->strFormat)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    throw CLI::RuntimeError(RunRender(*options));
  });
}

} // namespace wyn
