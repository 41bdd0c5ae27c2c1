// SPDX-License-Identifier: MIT
// Writing an output over whatever a folder holds: the input builds a small
// tree of files, folders, links (dangling, looping, chained), hard links and
// named pipes, marks some files as read, and then writes one output into it.
// Whatever the tree and the name, the write succeeds or throws the system's
// reason; a file read is never changed; a link stays a link; no temporary
// file is left; a successful write lands whole where the name leads.
//
// Then the desktop program's registration runs over the same tree, its data
// folder at "a", its configuration folder at "b" and the system's data
// folder at "c" (the tree's names include the registration's own): it never
// waits on a pipe, leaves every link, pipe and file read as it was and no
// temporary file, and never changes a mimeapps.list that names a default.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/desktop_integration.h"
#include "fuzz_check.h"
#include "platform/file.h"

using namespace wyn;
namespace fs = std::filesystem;

namespace {

// The names of the files the registration reads and writes.
constexpr const char* kDesktopNames[] = {"mimeapps.list", "applications", kDesktopFileId, "mime",
                                         "packages",      "wynprint.xml", "globs2",       "icons"};

class CInput {
public:
  CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  bool Empty() const { return m_pos >= m_size; }
  // A relative name of one to three parts from a small alphabet, so that
  // parts meet often; now and then a part as long as a file system allows,
  // or one byte longer. Never "..": nothing leads out of the tree.
  std::string Name() {
    std::string name;
    const int nParts = 1 + Byte() % 3;
    for (int i = 0; i < nParts; ++i) {
      if (i > 0)
        name += '/';
      const uint8_t b = Byte();
      if (b >= 0xF6 && b < 0xFE)
        name += kDesktopNames[b - 0xF6];
      else if (b == 0xFE)
        name += std::string(255, 'n');
      else if (b == 0xFF)
        name += std::string(256, 'n');
      else
        name += static_cast<char>('a' + b % 5);
    }
    return name;
  }
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(m_data + m_pos), m_size - m_pos);
    m_pos = m_size;
    return rest;
  }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Every regular file in the tree, by its own path, every link and every
// named pipe.
void Walk(const fs::path& folder, std::vector<fs::path>& files, std::vector<fs::path>& links,
          std::vector<fs::path>* pFifos = nullptr) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (fs::is_symlink(st))
      links.push_back(it->path());
    else if (fs::is_directory(st))
      Walk(it->path(), files, links, pFifos);
    else if (fs::is_regular_file(st))
      files.push_back(it->path());
    else if (fs::is_fifo(st) && pFifos)
      pFifos->push_back(it->path());
  }
}

// Reads a regular file without counting it among the files the process
// reads, which no output may replace.
bool ReadUnnoted(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && in.is_open();
}

// The registration over the tree at root; read holds the files read.
void CheckRegistration(const fs::path& root, const std::vector<std::string>& read) {
  std::vector<fs::path> filesBefore, linksBefore, fifosBefore;
  Walk(root, filesBefore, linksBefore, &fifosBefore);
  std::vector<std::pair<std::string, std::string>> readBytes;
  for (const std::string& path : read) {
    std::string bytes;
    if (ReadRegularFile(path, bytes))
      readBytes.emplace_back(path, bytes);
  }
  // A mimeapps.list that names a default: the user's, kept as it is.
  const std::string mimeApps = (root / "b" / "mimeapps.list").string();
  std::string mimeAppsBefore;
  struct stat st {};
  const bool bKept = ::stat(mimeApps.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                     ReadUnnoted(mimeApps, mimeAppsBefore) &&
                     MimeAppsWithDefault(mimeAppsBefore) == mimeAppsBefore;

  DesktopRegistration registration;
  registration.strExecutable = "/usr/bin/wynprint";
  registration.strIconPng = "PNG";
  registration.bRunUpdateMimeDatabase = false;
  DesktopPlaces places;
  places.strDataHome = (root / "a").string();
  places.strConfigHome = (root / "b").string();
  places.dataDirs = {(root / "c").string()};
  const DesktopRegistrationResult result = RegisterDesktopIntegration(registration, places);

  std::vector<fs::path> filesAfter, linksAfter, fifosAfter;
  Walk(root, filesAfter, linksAfter, &fifosAfter);
  for (const fs::path& file : filesAfter)
    FUZZ_CHECK(!file.filename().string().starts_with(".wyn-"));
  std::sort(linksBefore.begin(), linksBefore.end());
  std::sort(linksAfter.begin(), linksAfter.end());
  FUZZ_CHECK(linksAfter == linksBefore);
  std::sort(fifosBefore.begin(), fifosBefore.end());
  std::sort(fifosAfter.begin(), fifosAfter.end());
  FUZZ_CHECK(fifosAfter == fifosBefore);
  for (const auto& [path, bytes] : readBytes) {
    std::string now;
    FUZZ_CHECK(ReadRegularFile(path, now));
    FUZZ_CHECK(now == bytes);
  }
  if (bKept) {
    std::string now;
    FUZZ_CHECK(ReadUnnoted(mimeApps, now));
    FUZZ_CHECK(now == mimeAppsBefore);
    FUZZ_CHECK(!result.bDefaultWritten);
  }
  if (result.bInstalled)
    FUZZ_CHECK(!result.bMimeWritten && !result.bDesktopEntryWritten && !result.bIconWritten &&
               !result.bDefaultWritten);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProtectInputFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = fs::path(FuzzFolder("output_path")) / "tree";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directory(root, ec);
  FUZZ_CHECK(!ec);

  CInput in(data, size);
  const int nEntries = in.Byte() % 9;
  std::vector<std::string> read;
  for (int i = 0; i < nEntries; ++i) {
    const uint8_t kind = in.Byte();
    const fs::path path = root / in.Name();
    fs::create_directories(path.parent_path(), ec);
    switch (kind % 6) {
    case 0:
    case 1: {
      const std::string text(in.Byte() % 8, 'x');
      std::string bytes;
      if (::access(path.c_str(), F_OK) != 0) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
          std::fwrite(text.data(), 1, text.size(), f);
          std::fclose(f);
        }
      }
      // Read as a command reads its bill: from now on no output may replace it.
      if (kind % 6 == 1 && ReadRegularFile(path.string(), bytes))
        read.push_back(path.string());
      break;
    }
    case 2:
      fs::create_directory(path, ec);
      break;
    case 3: {
      // A link, relative or from the root, to a name that may not exist,
      // may be itself, or may be another link.
      const bool bAbsolute = in.Byte() & 1;
      const std::string target = in.Name();
      fs::create_symlink(bAbsolute ? (root / target).string() : target, path, ec);
      break;
    }
    case 4:
      fs::create_hard_link(root / in.Name(), path, ec);
      break;
    case 5:
      ::mkfifo(path.c_str(), 0600);
      break;
    }
  }
  const std::string out = (root / in.Name()).string();
  const bool bReplace = in.Byte() & 1;
  const std::string payload = in.Rest();

  std::vector<fs::path> filesBefore, linksBefore;
  Walk(root, filesBefore, linksBefore);
  std::vector<std::pair<std::string, std::string>> readBytes;
  for (const std::string& path : read) {
    std::string bytes;
    // A file read may have been moved over by a later entry; what matters
    // is what its name holds now.
    if (ReadRegularFile(path, bytes))
      readBytes.emplace_back(path, bytes);
  }

  bool bWritten = false;
  try {
    WriteFileAtomically(out, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()},
                        bReplace);
    bWritten = true;
  } catch (const CFileExistsError&) {
  } catch (const std::system_error&) {
  }

  std::vector<fs::path> filesAfter, linksAfter;
  Walk(root, filesAfter, linksAfter);
  std::sort(linksBefore.begin(), linksBefore.end());
  std::sort(linksAfter.begin(), linksAfter.end());
  for (const fs::path& file : filesAfter)
    FUZZ_CHECK(!file.filename().string().starts_with(".wyn-"));
  FUZZ_CHECK(linksAfter == linksBefore);
  for (const auto& [path, bytes] : readBytes) {
    std::string now;
    FUZZ_CHECK(ReadRegularFile(path, now));
    FUZZ_CHECK(now == bytes);
  }
  struct stat st {};
  if (bWritten && ::stat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::string now;
    FUZZ_CHECK(ReadRegularFile(out, now));
    FUZZ_CHECK(now == payload);
  }
  CheckRegistration(root, read);
  return 0;
}
