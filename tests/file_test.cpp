// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <system_error>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

// Views the string's bytes as the span WriteFileAtomically takes. The span points into text, so
// the string must outlive the call.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The fixture holds a temporary folder and a target path in it. Files lists the folder's entries
// sorted, so a test can check that no temporary file was left behind.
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
  // m_path is declared after m_dir and members are initialized in declaration order, so m_dir is
  // built before Path is called on it.
  std::string m_path = m_dir.Path("Jul13.iuf");
};

TEST_F(AtomicFile, NewFileGetsTheContentAndTheUsualMode) {
  // Under umask 027 the new file comes out 0640, that is 0666 with the group's write bit and all
  // of the others' bits cleared. The old umask is restored right after the write.
  const mode_t old = ::umask(027);
  // false means an existing target is not replaced; no target exists here.
  WriteFileAtomically(m_path, Bytes("archive"), false);
  ::umask(old);
  EXPECT_EQ(test::ReadFile(m_path), "archive");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
  struct stat st {};
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Until Commit the bytes go to a temporary file beside the target. The target keeps "old" and the
// folder holds two names; Commit renames the temporary file over the target.
TEST_F(AtomicFile, TargetChangesOnlyAtCommit) {
  test::WriteFile(m_path, "old");
  {
    CAtomicFile file(m_path);
    EXPECT_EQ(file.GetPath(), m_path);
    // The temporary file lives in the target's own folder, so the final rename stays within one
    // folder.
    EXPECT_EQ(std::filesystem::path(file.GetTempPath()).parent_path(), m_dir.Get());
    file.Write("new ", 4);
    // A writer that opens the temporary file by name, as a drawing library does.
    std::ofstream(file.GetTempPath(), std::ios::app) << "content";
    EXPECT_EQ(test::ReadFile(m_path), "old");
    EXPECT_EQ(Files().size(), 2u);
    // After Commit the descriptor is closed, so GetFd reads -1.
    file.Commit(true);
    EXPECT_EQ(file.GetFd(), -1);
  }
  EXPECT_EQ(test::ReadFile(m_path), "new content");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

// Destroying the object without calling Commit removes the temporary file and leaves the target as
// it was.
TEST_F(AtomicFile, AbandonedWriteLeavesNothingBehind) {
  test::WriteFile(m_path, "old");
  {
    CAtomicFile file(m_path);
    file.Write("half", 4);
  }
  EXPECT_EQ(test::ReadFile(m_path), "old");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

// With replace false, any existing name is refused with CFileExistsError, a folder or a dangling
// symlink included. Each refusal leaves the old content and no temporary file.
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

  // The same write with replace true goes through.
  WriteFileAtomically(m_path, Bytes("new"), true);
  EXPECT_EQ(test::ReadFile(m_path), "new");
}

// Renaming onto a folder fails with EISDIR. The message names the temporary path, which starts
// with .wyn- in the target's folder, and then the target. The temporary file is removed
// afterwards.
TEST_F(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
  std::filesystem::create_directory(m_path);
  try {
    WriteFileAtomically(m_path, Bytes("new"), true);
    ADD_FAILURE() << "renamed onto a folder";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::is_a_directory);
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("cannot rename " + m_dir.Path(".wyn-"), 0), 0u) << what;
    EXPECT_NE(what.find(" to " + m_path + ": Is a directory"), std::string::npos) << what;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

// The temporary file is created in the target's folder, so a missing folder, or a file standing
// where the folder should be, fails in the constructor with the system's error and reason.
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

// root passes permission checks, so the refusal cannot be seen when running as root.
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
  // The folder is made writable again so TempDir can remove it, and the failed write left nothing
  // inside it.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Names a person may give an output, odd ones included: each is written or
// fails with the system's reason, and nothing temporary stays behind.
TEST_F(AtomicFile, OddTargetsAreWrittenOrSayWhy) {
  // 255 bytes is the longest name common Linux file systems accept, and one byte more fails with
  // ENAMETOOLONG.
  const std::string name255(255, 'n');
  const std::string name256(256, 'n');
  // The link names itself, so resolving it fails with ELOOP.
  std::filesystem::create_symlink("loop", m_dir.Path("loop"));
  // A dangling link is written through: the file it names, made-by-link, is created and the link
  // stays a link.
  std::filesystem::create_symlink("made-by-link", m_dir.Path("dangling"));
  ASSERT_EQ(::mkfifo(m_dir.Path("fifo").c_str(), 0600), 0);
  // This pipe has a reader in this process and is reached through /proc/self/fd, so writing to it
  // succeeds. Its bytes are read back from pipeFds[0] after the loop.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const std::string pipeWriter = "/proc/self/fd/" + std::to_string(pipeFds[1]);
  const struct {
    const char* name;
    std::string path;
    // A default error_code is false, so EXPECT_FALSE(c.code) holds only for the cases meant to be
    // written.
    std::error_code code; // none: written
    std::string written;  // where the bytes land, when a file
  } cases[] = {
      {"255-byte name", m_dir.Path(name255), {}, m_dir.Path(name255)},
      {"256-byte name", m_dir.Path(name256), make_error_code(std::errc::filename_too_long), ""},
      {"loop of links", m_dir.Path("loop"), make_error_code(std::errc::too_many_symbolic_link_levels), ""},
      {"dangling link", m_dir.Path("dangling"), {}, m_dir.Path("made-by-link")},
      {"pipe without a reader", m_dir.Path("fifo"), make_error_code(OutputFileError::pipeUnread), ""},
      {"pipe of this process", pipeWriter, {}, ""},
      {"full device", "/dev/full", make_error_code(std::errc::no_space_on_device), ""},
      {"null device", "/dev/null", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteFileAtomically(c.path, Bytes("new"), true);
      EXPECT_FALSE(c.code) << "written";
      // An empty written marks a target whose bytes go to a pipe or a device instead of to a file
      // that can be read back.
      if (!c.written.empty()) {
        EXPECT_EQ(test::ReadFile(c.written), "new");
      }
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
  char bytes[8] = {};
  // Only the case for this process's pipe wrote to it: three bytes. The zeroed buffer keeps them
  // terminated for EXPECT_STREQ.
  EXPECT_EQ(::read(pipeFds[0], bytes, sizeof bytes), 3);
  EXPECT_STREQ(bytes, "new");
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  // Only the links, the FIFO and the two files made remain; the 256-byte name and every temporary
  // file are gone.
  EXPECT_EQ(Files(), (std::vector<std::string>{"dangling", "fifo", "loop", "made-by-link", name255}));
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.Path("dangling")));
}

// When the target is a symlink, or a chain of them, the file at the end of the chain is replaced
// and each link is kept.
TEST_F(AtomicFile, LinksAreWrittenThroughAndHardLinksSplit) {
  std::filesystem::create_directory(m_dir.Path("real"));
  test::WriteFile(m_dir.Path("real/target.csv"), "old");
  std::filesystem::create_symlink("real/target.csv", m_dir.Path("link.csv"));
  std::filesystem::create_symlink("link.csv", m_dir.Path("link-to-link.csv"));
  WriteFileAtomically(m_dir.Path("link-to-link.csv"), Bytes("new"), true);
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.Path("link.csv")));
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.Path("link-to-link.csv")));
  EXPECT_EQ(test::ReadFile(m_dir.Path("real/target.csv")), "new");
  EXPECT_EQ(Files(), (std::vector<std::string>{"link-to-link.csv", "link.csv", "real"}));

  // The other name of a hard-linked file keeps what it held, as after sed -i.
  test::WriteFile(m_path, "old");
  std::filesystem::create_hard_link(m_path, m_dir.Path("other-name"));
  // The rename puts a new file at m_path, and the other hard link still holds the old one.
  WriteFileAtomically(m_path, Bytes("new"), true);
  EXPECT_EQ(test::ReadFile(m_path), "new");
  EXPECT_EQ(test::ReadFile(m_dir.Path("other-name")), "old");

  // A page renamed at the end to a name that links into another folder.
  std::filesystem::create_directory(m_dir.Path("pages"));
  std::filesystem::create_symlink(m_dir.Path("pages/real.png"), m_dir.Path("out.png"));
  // The page is written, finished, and renamed with SetPath before Commit. Commit uses the name
  // set last and follows the link into pages.
  CAtomicFile page(m_dir.Path("out-1.png"));
  page.Write("page", 4);
  page.Finish();
  page.SetPath(m_dir.Path("out.png"));
  page.Commit(true);
  EXPECT_EQ(test::ReadFile(m_dir.Path("pages/real.png")), "page");
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.Path("out.png")));
  // pages holds only real.png, so no temporary file was made there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path("pages")),
                          std::filesystem::directory_iterator()),
            1);
}

// The existing target's 0600 is kept even though umask 022 would give a new file 0644.
TEST_F(AtomicFile, ExistingTargetKeepsItsModeAndANewOneFollowsTheFolder) {
  test::WriteFile(m_path, "old");
  ASSERT_EQ(::chmod(m_path.c_str(), 0600), 0);
  const mode_t old = ::umask(022);
  WriteFileAtomically(m_path, Bytes("new"), true);
  struct stat st {};
  ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // A folder's default ACL gives a new file group write, whatever the umask,
  // as it does for cp.
  const std::string folder = m_dir.Path("shared");
  std::filesystem::create_directory(folder);
  // Where setfacl is missing or the file system has no ACLs, this half is skipped. A default ACL
  // takes the place of the umask for files created in the folder, which gives 0664.
  const auto acl = test::RunCommand("setfacl -d -m u::rw,g::rw,o::r " + test::ShellQuote(folder));
  if (acl.exitCode == 0) {
    WriteFileAtomically(folder + "/new.csv", Bytes("new"), false);
    ASSERT_EQ(::stat((folder + "/new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
  }
  ::umask(old);
  // The skip comes only after the umask is restored, so later tests keep the process's own umask
  // either way.
  if (acl.exitCode != 0)
    GTEST_SKIP() << "no default ACL here: " << acl.err;
}

// For each signal a child opens two temporary files, writes to one and raises the signal. The
// parent then expects death by that signal and an empty folder, so both files were removed before
// the child ended.
TEST_F(AtomicFile, TheEndingSignalsRemoveTheTemporaryFiles) {
  // Every signal whose default action ends the process, Ctrl+\ and the
  // timers and limits included.
  for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                            SIGXCPU, SIGXFSZ, SIGPIPE}) {
    SCOPED_TRACE(strsignal(nSignal));
    // The std::_Exit after raise runs only if the signal failed to end the child, and then
    // KilledBySignal fails.
    EXPECT_EXIT(
        {
          // No core file from the signals that leave one.
          const struct rlimit noCore {};
          ::setrlimit(RLIMIT_CORE, &noCore);
          CAtomicFile first(m_dir.Path("out-1.png"));
          CAtomicFile second(m_dir.Path("out-2.png"));
          first.Write("page", 4);
          ::raise(nSignal);
          std::_Exit(0);
        },
        testing::KilledBySignal(nSignal), "");
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

// An ignored SIGPIPE stays ignored and a handled SIGUSR1 reaches its handler. Exit code 3 shows
// both, where death by a signal or exit 0 would not.
TEST_F(AtomicFile, ASignalTheProgramIgnoresOrHandlesKeepsItsOwnWay) {
  EXPECT_EXIT(
      {
        ::signal(SIGPIPE, SIG_IGN);
        ::signal(SIGUSR1, [](int) { ::_exit(3); });
        CAtomicFile file(m_dir.Path("out.png"));
        ::raise(SIGPIPE);
        ::raise(SIGUSR1);
        std::_Exit(0);
      },
      testing::ExitedWithCode(3), "");
}

// After ProtectInputFiles, a file read through ReadRegularFile is refused as an output under its
// own name, a symlink or a hard link, while other names can still be written. The child exits 0
// only if all three writes failed with isAnInput.
TEST_F(AtomicFile, FilesTheProcessReadsAreNeverReplaced) {
  test::WriteFile(m_path, "bill");
  std::filesystem::create_symlink(m_path, m_dir.Path("link.csv"));
  std::filesystem::create_hard_link(m_path, m_dir.Path("hard.csv"));
  const std::string other = m_dir.Path("other.csv");
  // In a process of its own: the protection lasts as long as the process.
  EXPECT_EXIT(
      {
        ProtectInputFiles();
        std::string bytes;
        ReadRegularFile(m_path, bytes);
        int nRefused = 0;
        for (const std::string& name : {m_path, m_dir.Path("link.csv"), m_dir.Path("hard.csv")}) {
          try {
            WriteFileAtomically(name, Bytes("csv"), true);
          } catch (const std::system_error& e) {
            nRefused += e.code() == OutputFileError::isAnInput ? 1 : 0;
          }
        }
        WriteFileAtomically(other, Bytes("csv"), true);
        std::_Exit(nRefused == 3 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // The bill keeps its content, and other.csv, written by the child, is seen by the parent.
  EXPECT_EQ(test::ReadFile(m_path), "bill");
  EXPECT_EQ(test::ReadFile(other), "csv");
  EXPECT_EQ(std::error_code(OutputFileError::isAnInput).message(),
            "is a file this command reads, which an output never replaces");
}

TEST(ReadFile, AFileAnotherProgramWritesIsReadAsItStands) {
  // Another process keeps the bill open for writing: it is read all the same,
  // and nothing that process does later signals this one.
  test::TempDir dir;
  const std::string path = dir.Path("Jul13.mbf");
  test::WriteFile(path, "bill\n");
  // The child opens the file for appending and waits in pause until it is killed. The loop below
  // waits for its descriptor, so the read happens while the file is held open.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ::pause();
    std::_Exit(fd >= 0 ? 0 : 1);
  }
  // The writer has the file open once its descriptor shows in /proc.
  for (int i = 0; i < 500; ++i) {
    bool bOpen = false;
    std::error_code ec;
    // With ec, a listing that fails, for instance before the child's fd folder exists, becomes an
    // empty loop instead of a throw.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(writer) + "/fd", ec))
      bOpen = bOpen || std::filesystem::read_symlink(entry.path(), ec) == path;
    if (bOpen)
      break;
    ::usleep(10000);
  }
  CReadFile file;
  EXPECT_TRUE(file.Open(path));
  EXPECT_TRUE(ProbeReadable(path));
  char bytes[8] = {};
  // Read returns the 5 bytes of "bill\n" although the buffer holds 8.
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 5u);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
}

// The two numbers act as start and end offsets, capped by the 100-byte file: 50 - 10 = 40, with no
// end 100 - 10 = 90, and a start past the end gives 0.
TEST(TextReader, BytesLeftHintCountsWhatIsStillToRead) {
  test::TempDir dir;
  const std::string path = dir.Path("Jul13.mbf");
  test::WriteFile(path, std::string(99, 'x') + "\n");
  CReadFile file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(CTextReader(file, 10, 50).GetBytesLeftHint(), 40u);
  EXPECT_EQ(CTextReader(file, 10, UINT64_MAX).GetBytesLeftHint(), 90u);
  EXPECT_EQ(CTextReader(file, 120, UINT64_MAX).GetBytesLeftHint(), 0u);

  // A reader over a string counts its 18 bytes, and after ReadPiece has taken "line one\n", 9
  // remain.
  CTextReader memory("line one\nline two\n");
  EXPECT_EQ(memory.GetBytesLeftHint(), 18u);
  std::string_view piece;
  ASSERT_TRUE(memory.ReadPiece(piece));
  EXPECT_EQ(memory.GetBytesLeftHint(), 9u);
}

} // namespace
} // namespace wyn
