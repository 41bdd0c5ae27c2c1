// SPDX-License-Identifier: MIT
// Writing an output over whatever a folder holds: the input builds a small
// tree of files, folders, links (dangling, looping, chained), hard links and
// named pipes, marks some files as read, and then writes one output into it.
// Whatever the tree and the name, the write succeeds or throws the system's
// reason; a file read is never changed; a link stays a link; no temporary
// file is left; a successful write lands whole where the name leads.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_check.h"
#include "platform/file.h"

using namespace wyn;
namespace fs = std::filesystem;

namespace {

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
      if (b == 0xFE)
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

// Every regular file in the tree, by its own path, and every link.
void Walk(const fs::path& folder, std::vector<fs::path>& files, std::vector<fs::path>& links) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (fs::is_symlink(st))
      links.push_back(it->path());
    else if (fs::is_directory(st))
      Walk(it->path(), files, links);
    else if (fs::is_regular_file(st))
      files.push_back(it->path());
  }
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
  return 0;
}
