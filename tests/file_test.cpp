// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class AtomicFile : public testing::Test {
protected:
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Get()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir m_dir;
  std::string m_path = m_dir.Path("Jul13.iuf");
};

TEST_F(AtomicFile, NewFileGetsTheContentAndTheUsualMode) {
  const mode_t old = ::umask(027);
  WriteFileAtomically(m_path, Bytes("archive"), false);
  ::umask(old);
  EXPECT_EQ(test::ReadFile(m_path), "archive");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
  struct stat st {};
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicFile, TargetChangesOnlyAtCommit) {
  test::WriteFile(m_path, "old");
  {
    CAtomicFile file(m_path);
    EXPECT_EQ(file.GetPath(), m_path);
    EXPECT_EQ(std::filesystem::path(file.GetTempPath()).parent_path(), m_dir.Get());
    file.Write("new ", 4);
    // A writer that opens the temporary file by name, as a drawing library does.
    std::ofstream(file.GetTempPath(), std::ios::app) << "content";
    EXPECT_EQ(test::ReadFile(m_path), "old");
    EXPECT_EQ(Files().size(), 2u);
    file.Commit(true);
    EXPECT_EQ(file.GetFd(), -1);
  }
  EXPECT_EQ(test::ReadFile(m_path), "new content");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

TEST_F(AtomicFile, AbandonedWriteLeavesNothingBehind) {
  test::WriteFile(m_path, "old");
  {
    CAtomicFile file(m_path);
    file.Write("half", 4);
  }
  EXPECT_EQ(test::ReadFile(m_path), "old");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

TEST_F(AtomicFile, RefusesToReplaceWithoutBeingAsked) {
  std::filesystem::create_directory(m_dir.Path("folder"));
  std::filesystem::create_symlink(m_dir.Path("nowhere"), m_dir.Path("dangling"));
  test::WriteFile(m_path, "old");
  for (const std::string& name : {std::string("Jul13.iuf"), std::string("folder"),
                                  std::string("dangling")}) {
    SCOPED_TRACE(name);
    try {
      WriteFileAtomically(m_dir.Path(name), Bytes("new"), false);
      ADD_FAILURE() << "replaced";
    } catch (const CFileExistsError& e) {
      EXPECT_EQ(e.m_strPath, m_dir.Path(name));
      EXPECT_EQ(std::string(e.what()), m_dir.Path(name) + " already exists");
    }
  }
  EXPECT_EQ(test::ReadFile(m_path), "old");
  EXPECT_EQ(Files(), (std::vector<std::string>{"Jul13.iuf", "dangling", "folder"}));

  WriteFileAtomically(m_path, Bytes("new"), true);
  EXPECT_EQ(test::ReadFile(m_path), "new");
}

TEST_F(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
  std::filesystem::create_directory(m_path);
  try {
    WriteFileAtomically(m_path, Bytes("new"), true);
    ADD_FAILURE() << "renamed onto a folder";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::is_a_directory);
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("cannot rename " + m_dir.Path(".Jul13.iuf."), 0), 0u) << what;
    EXPECT_NE(what.find(" to " + m_path + ": Is a directory"), std::string::npos) << what;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

TEST_F(AtomicFile, UnwritableFolderGivesTheSystemsReason) {
  test::WriteFile(m_dir.Path("file"), "");
  const struct {
    const char* name;
    std::string path;
    std::errc code;
    const char* reason;
  } cases[] = {
      {"missing folder", m_dir.Path("none/out.iuf"), std::errc::no_such_file_or_directory,
       "No such file or directory"},
      {"file as folder", m_dir.Path("file/out.iuf"), std::errc::not_a_directory,
       "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CAtomicFile file(c.path);
      ADD_FAILURE() << "created " << file.GetTempPath();
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()),
                "cannot create a temporary file beside " + c.path + ": " + c.reason);
    }
  }
}

TEST_F(AtomicFile, ReadOnlyFolderGivesPermissionDenied) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders";
  const std::string folder = m_dir.Path("ro");
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0555);
  try {
    WriteFileAtomically(folder + "/out.iuf", Bytes("x"), false);
    ADD_FAILURE() << "written";
  } catch (const std::system_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot create a temporary file beside " + folder + "/out.iuf: Permission denied");
  }
  ::chmod(folder.c_str(), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(TextReader, BytesLeftHintCountsWhatIsStillToRead) {
  test::TempDir dir;
  const std::string path = dir.Path("Jul13.mbf");
  test::WriteFile(path, std::string(99, 'x') + "\n");
  CReadFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(CTextReader(file, 10, 50).GetBytesLeftHint(), 40u);
  EXPECT_EQ(CTextReader(file, 10, UINT64_MAX).GetBytesLeftHint(), 90u);
  EXPECT_EQ(CTextReader(file, 120, UINT64_MAX).GetBytesLeftHint(), 0u);

  CTextReader memory("line one\nline two\n");
  EXPECT_EQ(memory.GetBytesLeftHint(), 18u);
  std::string_view piece;
  ASSERT_TRUE(memory.ReadPiece(piece));
  EXPECT_EQ(memory.GetBytesLeftHint(), 9u);
}

} // namespace
} // namespace wyn
