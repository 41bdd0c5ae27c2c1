// SPDX-License-Identifier: MIT
// make-archive's reader of CSV tables, through the command itself: a table
// it accepts becomes an archive that reads back whole; a table it refuses
// leaves no file behind.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bill/bill_archive.h"
#include "cli/archive_commands.h"
#include "fuzz_check.h"
#include "platform/file.h"

using namespace wyn;

namespace {

const std::string& Folder() { return FuzzFolder("csv"); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Europe/London", 1);
  tzset();
  // The command explains every refusal on std::cerr; sanitizer reports still
  // reach standard error.
  std::cerr.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string csv = Folder() + "/in.csv";
  const std::string archive = Folder() + "/out.iuf";
  {
    std::ofstream out(csv, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }
  std::filesystem::remove(archive);

  if (RunMakeArchive(csv, archive, true) == 0) {
    CReadFile file;
    FUZZ_CHECK(file.Open(archive));
    CArchive ar(file);
    try {
      ReadBillLines(ar);
    } catch (const CArchiveException&) {
      FUZZ_CHECK(!"the archive make-archive wrote reads back");
    }
  }
  size_t nFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    nFiles += entry.path() != csv && entry.path() != archive;
  FUZZ_CHECK(nFiles == 0);
  return 0;
}
