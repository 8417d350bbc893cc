// quorvel-host end to end: the built host program, run as a user runs it, on
// a copy of the built module with its own quorvel.ini and a small tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "LinksOnHost.h"
#include "TestSupport.h"
#include "platform/Platform.h"

#if defined(QUORVEL_HOST_PROGRAM)

namespace quorvel {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

std::string ReadWhole(const fs::path& Path) {
  std::ifstream File(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), {});
}

#if defined(_WIN32)
// Runs Program with Arguments in Folder, its output caught in two files. A
// console for standard error is not made here; the test that wants one is
// POSIX only.
ProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Arguments, const fs::path& Folder,
                      bool /*ErrorToTerminal*/ = false) {
  std::string CommandLine = "\"" + Program + "\"";
  for (const std::string& Argument : Arguments) CommandLine += " \"" + Argument + "\"";
  SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
  const std::string OutPath = (Folder / "host-out.txt").string(), ErrPath = (Folder / "host-err.txt").string();
  HANDLE Out = CreateFileA(OutPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE Err = CreateFileA(ErrPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = INVALID_HANDLE_VALUE;
  Startup.hStdOutput = Out;
  Startup.hStdError = Err;
  PROCESS_INFORMATION Process{};
  ProgramRun Run;
  const std::string WorkingFolder = Folder.string();
  // A busy Wine now and then fails to start a process at all, which is not
  // what these tests are about: such a start is tried once more, and a second
  // failure is told in the run's standard error.
  auto Start = [&] {
    return CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, WorkingFolder.c_str(),
                          &Startup, &Process) != FALSE;
  };
  const bool Started = Start() || Start();
  const DWORD StartError = Started ? 0 : GetLastError();
  if (Started) {
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Code = 0;
    GetExitCodeProcess(Process.hProcess, &Code);
    Run.ExitCode = static_cast<int>(Code);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
  }
  CloseHandle(Out);
  CloseHandle(Err);
  Run.Out = ReadWhole(OutPath);
  Run.Err = ReadWhole(ErrPath);
  if (!Started) {
    Run.Err += "CreateProcessA failed with error ";
    Run.Err += std::to_string(StartError);
  }
  return Run;
}
#else
// With ErrorToTerminal, standard error is a terminal of its own (a pseudo
// terminal whose other end this process reads), as when a user watches, and
// with OutputToTerminal standard output too, whose text then comes in Err.
// With Unprivileged, a program started by root runs as the user "nobody", for
// whom folder permissions hold. A program that hangs is ended after a minute,
// and its exit code is then -1.
ProgramRun RunProgram(const std::string& Program, const std::vector<std::string>& Arguments, const fs::path& Folder,
                      bool ErrorToTerminal = false, bool Unprivileged = false, bool OutputToTerminal = false) {
  const fs::path OutPath = Folder / "host-out.txt", ErrPath = Folder / "host-err.txt";
  std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  ProgramRun Run;
  int Master = -1;
  std::string TerminalName;
  if (ErrorToTerminal) {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return Run;
    TerminalName = ptsname(Master);
  }
  const pid_t Child = fork();
  if (Child == 0) {
    const int Out = ErrorToTerminal && OutputToTerminal ? open(TerminalName.c_str(), O_RDWR | O_NOCTTY)
                                                        : open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int Err = ErrorToTerminal ? open(TerminalName.c_str(), O_RDWR | O_NOCTTY)
                                    : open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int Nothing = open("/dev/null", O_RDONLY);
    if (Out < 0 || Err < 0 || Nothing < 0 || chdir(Folder.c_str()) != 0) _exit(127);
    if (Unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
    dup2(Nothing, 0);
    dup2(Out, 1);
    dup2(Err, 2);
    // Columns are measured under one locale, whatever the user's is.
    setenv("LC_ALL", "C.UTF-8", 1);
    alarm(60);  // kept across execv
    execv(Program.c_str(), Argv.data());
    _exit(127);
  }
  // Holding the terminal's own end open keeps what the child wrote readable
  // after it has gone.
  const int Terminal = ErrorToTerminal ? open(TerminalName.c_str(), O_RDWR | O_NOCTTY) : -1;
  int Status = 0;
  if (Child > 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status)) Run.ExitCode = WEXITSTATUS(Status);
  Run.Out = ReadWhole(OutPath);
  if (ErrorToTerminal) {
    fcntl(Master, F_SETFL, O_NONBLOCK);
    char Buffer[4096];
    for (ssize_t Got; (Got = read(Master, Buffer, sizeof Buffer)) > 0;) Run.Err.append(Buffer, static_cast<std::size_t>(Got));
    close(Terminal);
    close(Master);
  } else {
    Run.Err = ReadWhole(ErrPath);
  }
  return Run;
}
#endif

// Expected output is written with "/" between a folder and its entries; the
// host joins with the system's separator, which TSV writes escaped.
std::string WithSeparators(const std::string& Text, bool InTsv = false) {
  if (ChildSeparator() == '/') return Text;
  std::string Out;
  for (char Byte : Text) {
    if (Byte != '/') Out += Byte;
    else Out += InTsv ? "\\\\" : "\\";
  }
  return Out;
}

constexpr const char* FixtureConfig =
    "[config]\n"
    "last=other\n"
    "[group]\n"
    "Pictures=*.jpg;*.png\n"
    "Texts=*.txt;read*\n"
    "Archives=*.zip\n";

// A fresh folder: plugin/ holds a copy of the module, tree/ files of known
// sizes. The host runs with this folder as its working folder.
class Host : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Root / "plugin");
    const fs::path BuiltModule = SystemPath(QUORVEL_MODULE_FILE);
    Module = (Root / "plugin" / BuiltModule.filename()).string();
    fs::copy_file(BuiltModule, Module);
    WriteConfig(FixtureConfig);
    fs::create_directories(Root / "tree" / "docs");
    fs::create_directories(Root / "tree" / "empty");
    WriteFile(Root / "tree" / "Makefile", std::string(10, 'm'));
    WriteFile(Root / "tree" / "notes.txt", std::string(999, 'n'));
    WriteFile(Root / "tree" / "photo.JPG", std::string(1023, 'p'));
    WriteFile(Root / "tree" / "readme.zip", std::string(5, 'z'));
    WriteFile(Root / "tree" / "docs" / "readme.md", std::string(2000, 'r'));
  }

  // Before the folder goes: the run-time library would follow links that
  // Wine shows as folders.
  void TearDown() override {
    if (LinkedOnHost) RemoveOnHost(Root.string());
  }

  // A link at Relative, below Root, to Target, a path relative to the link's
  // folder; both written with "/". False when this system will not make it.
  // Under Wine only links to folders can be made.
  bool Link(const std::string& Relative, const std::string& Target) {
    const fs::path At = Root / WithSeparators(Relative);
    std::error_code Error;
    fs::create_symlink(WithSeparators(Target), At, Error);
    if (!Error) return true;
    LinkedOnHost = LinkOnHost(WithSeparators(Target), At.string()) || LinkedOnHost;
    return IsFolder(At.string().c_str());
  }
  void Unlink(const std::string& Relative) const {
    const fs::path At = Root / WithSeparators(Relative);
    std::error_code Error;
    if (!fs::remove(At, Error) || Error) RemoveOnHost(At.string());
  }

  void WriteConfig(const std::string& Text) const { WriteFile(Root / "plugin" / "quorvel.ini", Text); }

  // The example settings beside the module copy, each of Edits (a text of
  // the file and what takes its place) made, and the example tree in
  // example/.
  void UseExampleSettings(const std::vector<std::pair<std::string, std::string>>& Edits = {}) const {
    const fs::path Examples = SystemPath(QUORVEL_EXAMPLES_FOLDER);
    std::string Text = ReadWhole(Examples / "quorvel.ini");
    for (const auto& [Old, New] : Edits) {
      const std::size_t At = Text.find(Old);
      ASSERT_NE(At, std::string::npos) << Old;
      Text.replace(At, Old.size(), New);
    }
    WriteConfig(Text);
    fs::copy(Examples / "tree", Root / "example", fs::copy_options::recursive);
  }

  // A copy of the module whose replies the tests choose, and the empty files
  // codes/<Name> whose names choose them.
  std::string CopyRepliesModule(const std::vector<std::string>& Names) const {
    const fs::path Replies = SystemPath(QUORVEL_REPLIES_MODULE);
    fs::create_directories(Root / "replies");
    fs::create_directories(Root / "codes");
    const std::string Copy = (Root / "replies" / Replies.filename()).string();
    fs::copy_file(Replies, Copy);
    for (const std::string& Name : Names) WriteFile(Root / "codes" / Name, "");
    return Copy;
  }

  ProgramRun RunHost(const std::vector<std::string>& Arguments) const {
    return RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), Arguments, Root);
  }

  // The host on the module copy, with the given options and paths; the paths
  // are written with "/" and given with the system's separator.
  ProgramRun Ask(std::vector<std::string> Arguments) const {
    for (std::string& Argument : Arguments) Argument = WithSeparators(Argument);
    Arguments.insert(Arguments.begin(), {"--module", Module});
    return RunHost(Arguments);
  }

  // The same for `why`, which comes before the options.
  ProgramRun AskWhy(std::vector<std::string> Arguments) const {
    for (std::string& Argument : Arguments) Argument = WithSeparators(Argument);
    Arguments.insert(Arguments.begin(), {"why", "--module", Module});
    return RunHost(Arguments);
  }

  const TempFolder Scratch{"quorvel-hosttest-"};
  const fs::path Root = Scratch.Path();
  std::string Module;
  bool LinkedOnHost = false;
};

TEST_F(Host, RowsOfEveryListedFieldWithTotalsPutOffOrAskedAtOnce) {
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Expected;
  };
  const std::string Header = "Path\tGroup\tSize (Hex)\tSize (Dec)\n";
  const std::vector<Case> Cases = {
      // Sorted as a panel sorts, without regard to case; folders ungrouped.
      {"listing, folders on demand", {"--tsv", "--list", "tree"},
       Header + "tree/docs\t\t<on demand>\t<on demand>\n"
                "tree/empty\t\t<on demand>\t<on demand>\n"
                "tree/Makefile\tother\t10 b\t10 b\n"
                "tree/notes.txt\tTexts\t999 b\t999 b\n"
                "tree/photo.JPG\tPictures\t1023 b\t1 k\n"
                "tree/readme.zip\tArchives\t5 b\t5 b\n"},
      {"recursive listing", {"--tsv", "-r", "tree"},
       Header + "tree/docs\t\t<on demand>\t<on demand>\n"
                "tree/docs/readme.md\tTexts\t1 k\t2 k\n"
                "tree/empty\t\t<on demand>\t<on demand>\n"
                "tree/Makefile\tother\t10 b\t10 b\n"
                "tree/notes.txt\tTexts\t999 b\t999 b\n"
                "tree/photo.JPG\tPictures\t1023 b\t1 k\n"
                "tree/readme.zip\tArchives\t5 b\t5 b\n"},
      {"totals at once", {"--tsv", "--totals", "tree", "tree/docs", "tree/empty", "tree/photo.JPG"},
       Header + "tree\t\t3 k\t4 k\n"
                "tree/docs\t\t1 k\t2 k\n"
                "tree/empty\t\t0 b\t0 b\n"
                "tree/photo.JPG\tPictures\t1023 b\t1 k\n"},
      {"flags 2 puts nothing off", {"--tsv", "--flags", "2", "tree/docs"}, Header + "tree/docs\t\t1 k\t2 k\n"},
      {"flags 1 named", {"--tsv", "--flags=1", "tree/docs"}, Header + "tree/docs\t\t<on demand>\t<on demand>\n"},
      // The flags word is read as quorvel.ini reads integers.
      {"flags in hexadecimal", {"--tsv", "--flags", "0x1", "tree/docs"}, Header + "tree/docs\t\t<on demand>\t<on demand>\n"},
      {"flags of all bits", {"--tsv", "--flags", "0xFFFFFFFF", "tree/docs"}, Header + "tree/docs\t\t1 k\t2 k\n"},
      {"flags with a sign", {"--tsv", "--flags", "-1", "tree/docs"}, Header + "tree/docs\t\t1 k\t2 k\n"},
      {"a file given with --list is its own row", {"--tsv", "-l", "tree/notes.txt"},
       Header + "tree/notes.txt\tTexts\t999 b\t999 b\n"},
      {"an empty folder lists nothing", {"--tsv", "-l", "tree/empty"}, Header},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const ProgramRun Run = Ask(C.Arguments);
    EXPECT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Run.Out, WithSeparators(C.Expected, true));
    // Standard error is no terminal here: no elapsed time is shown.
    EXPECT_EQ(Run.Err, "");
  }
}

TEST_F(Host, TableAlignsColumnsAndExplainsTheMarker) {
  const ProgramRun Run = Ask({"-l", "tree"});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Out, WithSeparators("Path             Group     Size (Hex)   Size (Dec)\n"
                                    "tree/docs                  <on demand>  <on demand>\n"
                                    "tree/empty                 <on demand>  <on demand>\n"
                                    "tree/Makefile    other     10 b         10 b\n"
                                    "tree/notes.txt   Texts     999 b        999 b\n"
                                    "tree/photo.JPG   Pictures  1023 b       1 k\n"
                                    "tree/readme.zip  Archives  5 b          5 b\n"));
  // The footnote goes to standard error, so that a pipe gets the rows alone.
  EXPECT_EQ(Run.Err, "<on demand>: a folder total put off until asked for; --totals asks at once.\n");
}

TEST_F(Host, JsonCarriesCodesAndNullForNoText) {
  const ProgramRun Run = Ask({"--json", "tree/docs", "tree/notes.txt"});
  EXPECT_EQ(Run.ExitCode, 0);
  // A backslash between folder and name is escaped like any other.
  const std::string Separator = ChildSeparator() == '/' ? "/" : "\\\\";
  EXPECT_EQ(Run.Out,
            "[\n"
            "{\"path\":\"tree" + Separator + "docs\",\"fields\":{\"Group\":{\"code\":8,\"text\":\"\"},"
            "\"Size (Hex)\":{\"code\":-4,\"text\":null},\"Size (Dec)\":{\"code\":-4,\"text\":null}}},\n"
            "{\"path\":\"tree" + Separator + "notes.txt\",\"fields\":{\"Group\":{\"code\":8,\"text\":\"Texts\"},"
            "\"Size (Hex)\":{\"code\":8,\"text\":\"999 b\"},\"Size (Dec)\":{\"code\":8,\"text\":\"999 b\"}}}\n"
            "]\n");
  const ProgramRun None = Ask({"--json", "-l", "tree/empty"});
  EXPECT_EQ(None.Out, "[]\n");
}

// Names with a tab, a line feed, quotes and a backslash exist only on POSIX.
TEST_F(Host, TsvAndJsonEscapeWhatNamesMayHold) {
  if (ChildSeparator() != '/') GTEST_SKIP() << "Windows names cannot hold these bytes";
  fs::create_directories(Root / "odd");
  WriteFile(Root / "odd" / "a\tb \"q\" c\\d\ne.txt", "abc");
  WriteFile(Root / "odd" / "caf\xC3\xA9\xFF.zip", "");
  const ProgramRun Tsv = Ask({"--tsv", "-l", "odd"});
  EXPECT_EQ(Tsv.Out,
            "Path\tGroup\tSize (Hex)\tSize (Dec)\n"
            "odd/a\\tb \"q\" c\\\\d\\ne.txt\tTexts\t3 b\t3 b\n"
            "odd/caf\xC3\xA9\xFF.zip\tArchives\t0 b\t0 b\n");
  const ProgramRun Json = Ask({"--json", "-l", "odd"});
  EXPECT_EQ(Json.Out,
            "[\n"
            "{\"path\":\"odd/a\\tb \\\"q\\\" c\\\\d\\ne.txt\",\"fields\":{\"Group\":{\"code\":8,\"text\":\"Texts\"},"
            "\"Size (Hex)\":{\"code\":8,\"text\":\"3 b\"},\"Size (Dec)\":{\"code\":8,\"text\":\"3 b\"}}},\n"
            "{\"path\":{\"bytes\":\"b2RkL2NhZsOp/y56aXA=\"},\"fields\":{\"Group\":{\"code\":8,\"text\":\"Archives\"},"
            "\"Size (Hex)\":{\"code\":8,\"text\":\"0 b\"},\"Size (Dec)\":{\"code\":8,\"text\":\"0 b\"}}}\n"
            "]\n");
  // The table keeps one line per row: what a terminal does not show is
  // written as its bytes' escapes, and a backslash as "\\", so that the
  // name "caf\xE9" and "caf" with the byte E9 show apart.
  WriteFile(Root / "odd" / "caf\\xE9", "");
  WriteFile(Root / "odd" / "caf\xE9", "");
  const ProgramRun Table = Ask({"-l", "odd"});
  EXPECT_NE(Table.Out.find("odd/a\\x09b \"q\" c\\\\d\\x0Ae.txt  Texts"), std::string::npos) << Table.Out;
  EXPECT_NE(Table.Out.find("odd/caf\\\\xE9                  other"), std::string::npos) << Table.Out;
  EXPECT_NE(Table.Out.find("odd/caf\xC3\xA9\\xFF.zip              Archives"), std::string::npos) << Table.Out;
  EXPECT_NE(Table.Out.find("odd/caf\\xE9                   other"), std::string::npos) << Table.Out;
}

std::string TsvUnescaped(const std::string& Cell) {
  std::string Out;
  for (std::size_t Index = 0; Index < Cell.size(); ++Index) {
    if (Cell[Index] != '\\' || Index + 1 == Cell.size()) {
      Out += Cell[Index];
      continue;
    }
    const char Next = Cell[++Index];
    Out += Next == 't' ? '\t' : Next == 'n' ? '\n' : Next == 'r' ? '\r' : Next;
  }
  return Out;
}

// The cells of TSV output, unescaped, line by line.
std::vector<std::vector<std::string>> TsvCells(const std::string& Text) {
  std::vector<std::vector<std::string>> Lines;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    const std::size_t End = Text.find('\n', Start);
    const std::string Line = Text.substr(Start, End - Start);
    std::vector<std::string> Cells;
    for (std::size_t Cell = 0;;) {
      const std::size_t Tab = Line.find('\t', Cell);
      Cells.push_back(TsvUnescaped(Line.substr(Cell, Tab - Cell)));
      if (Tab == std::string::npos) break;
      Cell = Tab + 1;
    }
    Lines.push_back(std::move(Cells));
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Lines;
}

// The host's half of the exchange, against a module whose replies the test
// chooses: every result code, the path as the module is asked and the flags.
TEST_F(Host, ShowsEveryResultCodeAndAsksWithFullPathAndFlagsWord) {
  const std::string ModuleCopy = CopyRepliesModule({"d-text", "c-odd", "b-later", "a-empty"});

  const ProgramRun Listing = RunHost({"--module", ModuleCopy, "--tsv", "-l", "codes"});
  EXPECT_EQ(Listing.ExitCode, 0) << Listing.Err;
  const auto Cells = TsvCells(Listing.Out);
  ASSERT_EQ(Cells.size(), 5u) << Listing.Out;
  EXPECT_EQ(Cells[0], (std::vector<std::string>{"Path", "Reply", "Asked path", "Flags"}));
  struct Expected { const char* Name; const char* Reply; };
  const Expected Rows[] = {{"a-empty", ""}, {"b-later", "<on demand>"}, {"c-odd", "<code 5>"}, {"d-text", "text"}};
  for (std::size_t Index = 0; Index < 4; ++Index) {
    SCOPED_TRACE(Rows[Index].Name);
    const auto& Row = Cells[Index + 1];
    ASSERT_EQ(Row.size(), 4u);
    EXPECT_EQ(Row[0], WithSeparators(std::string("codes/") + Rows[Index].Name));
    EXPECT_EQ(Row[1], Rows[Index].Reply);
    // A relative path is asked as a full one, as a file manager names it.
    EXPECT_TRUE(fs::path(Row[2]).is_absolute()) << Row[2];
    EXPECT_TRUE(Row[2].ends_with(WithSeparators(std::string("/codes/") + Rows[Index].Name))) << Row[2];
    EXPECT_EQ(Row[3], "1");
  }

  // "." and ".." parts are gone from the asked path; the shown path stays as
  // given. The flags word is 0 with --totals and anything with --flags.
  const std::string Winding = (Root / "codes" / "." / "x" / ".." / "d-text").string();
  const std::string Straight = (Root / "codes" / "d-text").string();
  struct FlagsCase { std::vector<std::string> Options; const char* Flags; };
  const FlagsCase FlagsCases[] = {{{}, "1"}, {{"--totals"}, "0"}, {{"--flags", "-7"}, "-7"}, {{"-t", "--flags=3"}, "3"}};
  for (const FlagsCase& C : FlagsCases) {
    SCOPED_TRACE(C.Flags);
    std::vector<std::string> Arguments{"--module", ModuleCopy, "--tsv"};
    Arguments.insert(Arguments.end(), C.Options.begin(), C.Options.end());
    Arguments.push_back(Winding);
    const auto Lines = TsvCells(RunHost(Arguments).Out);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[1], (std::vector<std::string>{Winding, "text", Straight, C.Flags}));
  }
}

TEST_F(Host, ElapsedTimeShowsOnATerminalWhileARequestIsSlowAndIsClearedAfter) {
  if (ChildSeparator() != '/') GTEST_SKIP() << "a pseudo terminal is a POSIX fixture";
  const std::string ModuleCopy = CopyRepliesModule({"a-text", "slow"});
  const ProgramRun Run = RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), {"--module", ModuleCopy, "--tsv", "-l", "codes"},
                                    Root, true);
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(TsvCells(Run.Out).at(2).at(1), "text");
  // The second request takes 1.5 s: the line counts the row answered before
  // it and the time past one second on one line, then blanks it out and
  // returns to its start.
  EXPECT_EQ(Run.Err.substr(0, 5), "\r\xE2\x80\xA6 ") << Run.Err;
  EXPECT_NE(Run.Err.find("\r\xE2\x80\xA6 1 entry, 0 folders, 1."), std::string::npos) << Run.Err;
  EXPECT_EQ(Run.Err.find('\n'), std::string::npos) << Run.Err;
  const std::size_t Clear = Run.Err.rfind('\r', Run.Err.size() - 2);
  ASSERT_NE(Clear, std::string::npos);
  EXPECT_EQ(Run.Err.substr(Clear), "\r" + std::string(Run.Err.size() - Clear - 2, ' ') + "\r");
  EXPECT_GE(Run.Err.size() - Clear - 2, 7u);
}

// TSV and JSON put each row out as soon as it is answered: the row before a
// slow request can be read while that request still runs.
TEST_F(Host, TsvAndJsonWriteEachRowAsItIsAnswered) {
#if defined(_WIN32)
  GTEST_SKIP() << "read through a pipe while the host runs: a POSIX fixture";
#else
  const std::string ModuleCopy = CopyRepliesModule({"a-text", "slow"});
  for (const std::string Form : {"--tsv", "--json"}) {
    SCOPED_TRACE(Form);
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const std::string Program = SystemPath(QUORVEL_HOST_PROGRAM);
    const pid_t Child = fork();
    if (Child == 0) {
      dup2(Pipe[1], 1);
      close(Pipe[0]);
      if (chdir(Root.c_str()) != 0) _exit(127);
      execl(Program.c_str(), Program.c_str(), "--module", ModuleCopy.c_str(), Form.c_str(), "-l", "codes", nullptr);
      _exit(127);
    }
    close(Pipe[1]);
    // Up to the end of the first row: its line feed in TSV, its object's
    // last brace in JSON (the comma before the next comes with the next).
    const std::string RowEnd = Form == "--tsv" ? "\n" : "}}}";
    std::string Got;
    char Byte;
    const auto FirstRowRead = [&] {
      const std::size_t Row = Got.find("a-text");
      return Row != std::string::npos && Got.find(RowEnd, Row) != std::string::npos;
    };
    while (!FirstRowRead() && read(Pipe[0], &Byte, 1) == 1) Got += Byte;
    int Status = 0;
    EXPECT_EQ(waitpid(Child, &Status, WNOHANG), 0) << "the host had ended before its first row was read";
    EXPECT_NE(Got.find("a-text"), std::string::npos) << Got;
    EXPECT_EQ(Got.find("slow"), std::string::npos) << Got;
    while (read(Pipe[0], &Byte, 1) == 1) Got += Byte;
    close(Pipe[0]);
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    EXPECT_NE(Got.find("slow"), std::string::npos) << Got;
  }
#endif
}

TEST_F(Host, ModuleBesideTheHostIsTheDefault) {
  const ProgramRun Run = RunHost({"--tsv", "tree/Makefile"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(Run.Out.substr(0, Run.Out.find('\n') + 1), "Path\tGroup\tSize (Hex)\tSize (Dec)\n");
}

TEST_F(Host, CheckShowsTheSettingsAsARequestSeesThem) {
  WriteConfig(
      "[config]\n"
      "last=other\n"
      "kilo=KiB\n"
      "max=9\n"
      "directory=1\n"
      "threads=4\n"
      "[group]\n"
      "; a comment line is no group\n"
      "Pictures=*.jpg;*.png\n"
      "Texts=*.txt; *.log;\n"
      "Empty=\n");
  // The module as the user names it, and the settings beside it so.
  const std::string Given = WithSeparators("plugin/") + fs::path(Module).filename().string();
  const std::string Shown = WithSeparators("plugin/quorvel.ini");
  const ProgramRun Run = RunHost({"check", "--settings", "--module", Given});
  // The blank after ";" is a slip.
  EXPECT_EQ(Run.ExitCode, 1);
  const std::string Slip =
      Shown + ":10: the group \"Texts\", mask 2 \" *.log\" begins with a blank, so it fits only names that begin with "
      "one: write no blank after \";\"";
  const std::string Empty =
      Shown + ":11: the group \"Empty\" has nothing after \"=\": its one mask is the empty one, which fits no name";
  // The warnings first, on standard output alone.
  EXPECT_TRUE(Run.Out.starts_with(Slip + "\n" + Empty + "\n\nModule    ")) << Run.Out;
  EXPECT_EQ(Run.Err, "");
  const std::size_t Start = Run.Out.find("[config]");
  ASSERT_NE(Start, std::string::npos) << Run.Out;
  EXPECT_EQ(Run.Out.substr(Start),
            "[config]\n"
            "  last       \"other\"  the Group of whatever fits no group\n"
            "  byte       \"b\"      label of unit 0\n"
            "  kilo       \"KiB\"    label of unit 1\n"
            "  mega       \"M\"      label of unit 2\n"
            "  giga       \"G\"      label of unit 3\n"
            "  tera       \"T\"      label of unit 4\n"
            "  max        9        up to \"T\", unit 4\n"
            "  directory  1        on: folders are grouped by their full path; the first fitting group wins\n"
            "  threads    4        a folder's total is walked on at most 4 threads\n"
            "\n"
            "[group]  3 groups in file order; a file takes the last group that fits, a folder the first\n"
            "  1. \"Pictures\" = \"*.jpg;*.png\"\n"
            "       mask 1  \"*.jpg\"\n"
            "       mask 2  \"*.png\"\n"
            "  2. \"Texts\" = \"*.txt; *.log;\"\n"
            "       mask 1  \"*.txt\"\n"
            "       mask 2  \" *.log\"\n"
            "       mask 3  \"\"\n"
            "  3. \"Empty\" = \"\"\n"
            "       mask 1  \"\"\n"
            "\n" +
                Shown + ": 2 warnings; every mask is well formed.\n");
  // The settings file is the one beside the module.
  EXPECT_NE(Run.Out.find("Settings  " + (Root / "plugin" / "quorvel.ini").string() + "\n"), std::string::npos)
      << Run.Out;
}

TEST_F(Host, CheckNamesEveryMalformedMaskWithThePluginsMessage) {
  WriteConfig(
      "[group]\n"
      "Pictures=*.jpg;[!]\n"
      "Archives=*.zip;[]\n");
  const std::string Settings = (Root / "plugin" / "quorvel.ini").string();
  const ProgramRun Run = RunHost({"check", "--module", Module});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_TRUE(Run.Out.starts_with(
      Settings + ":2: the group \"Pictures\", mask 2 \"[!]\": '[!]' is an invalid mask at (3)\n" + Settings +
      ":3: the group \"Archives\", mask 2 \"[]\": '[]' is an invalid mask at (2)\n\n" + Settings +
      ": 2 warnings; 2 malformed masks: while any mask is malformed, every Group request for a file fails; folders "
      "are not affected while directory is off.\n"))
      << Run.Out;
  EXPECT_EQ(Run.Err, "");
  const ProgramRun Shown = RunHost({"check", "--settings", "--module", Module});
  EXPECT_NE(Shown.Out.find("       mask 2  \"[]\"  MALFORMED: '[]' is an invalid mask at (2)\n"), std::string::npos)
      << Shown.Out;
}

TEST_F(Host, CheckWithoutAFileShowsTheDefaults) {
  fs::remove(Root / "plugin" / "quorvel.ini");
  const std::string Settings = (Root / "plugin" / "quorvel.ini").string();
  EXPECT_EQ(RunHost({"check", "-m", Module}).Out,
            Settings + ": no such file: every key has its default, and there are no groups\n" + Settings +
                ": every mask is well formed, and nothing looks like a slip.\n");
  const ProgramRun Run = RunHost({"check", "--settings", "-m", Module});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_NE(Run.Out.find("(no such file: every key has its default, and there are no groups)"), std::string::npos);
  EXPECT_NE(Run.Out.find("  last       \"z\"  the Group of whatever fits no group\n"), std::string::npos);
  EXPECT_NE(Run.Out.find("  max        " + Padded(DefaultText(MaxKey), DefaultText(MaxKey).size(), 3) + "  " + MaxDefaultReach() + " (the default)\n"), std::string::npos) << Run.Out;
  EXPECT_NE(Run.Out.find("  directory  " + Padded(DefaultText(DirectoryKey), DefaultText(DirectoryKey).size(), 3) + "  off: folders get the empty Group (the default)\n"), std::string::npos);
  const std::string ThreadsDefault = ReadsAsDefault(ThreadsKey);
  EXPECT_NE(Run.Out.find("  threads    " + Padded(DefaultText(ThreadsKey), DefaultText(ThreadsKey).size(), 3) + "  " +
                         ThreadsDefault.substr(ThreadsDefault.find(": ") + 2) + " (the default)\n"),
            std::string::npos) << Run.Out;
  EXPECT_NE(Run.Out.find(": every mask is well formed, and nothing looks like a slip.\n"), std::string::npos);
  EXPECT_NE(Run.Out.find("[group]  no groups: every file gets \"z\"\n"), std::string::npos) << Run.Out;
}

// The blocks of `why` output, one per path, the settings line first.
std::vector<std::string> WhyBlocks(const std::string& Out) {
  std::vector<std::string> Blocks;
  for (std::size_t Start = 0; Start < Out.size();) {
    const std::size_t End = Out.find("\n\n", Start);
    Blocks.push_back(Out.substr(Start, End == std::string::npos ? std::string::npos : End + 1 - Start));
    if (End == std::string::npos) break;
    Start = End + 2;
  }
  return Blocks;
}

// The full path that a block says the module was asked with.
std::string AskedAs(const std::string& Block) {
  const std::string Label = "\n  Asked as     \"";
  const std::size_t Start = Block.find(Label);
  if (Start == std::string::npos) return {};
  const std::size_t From = Start + Label.size();
  return Block.substr(From, Block.find("\"\n", From) - From);
}

// The one block of the `why` output for Shown, or an empty text.
std::string WhyBlockOf(const std::string& Out, const std::string& Shown) {
  for (const std::string& Block : WhyBlocks(Out))
    if (Block.starts_with(Shown + "\n")) return Block;
  return {};
}

TEST_F(Host, WhyExplainsAFileThatTheLastOfTwoGroupsTakes) {
  UseExampleSettings();
  const ProgramRun Run = AskWhy({"--all", "example/readme.tar.gz"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  const std::vector<std::string> Blocks = WhyBlocks(Run.Out);
  ASSERT_EQ(Blocks.size(), 2u) << Run.Out;
  EXPECT_EQ(Blocks[0], "Settings  " + (Root / "plugin" / "quorvel.ini").string() + "\n");
  const std::string Asked = AskedAs(Blocks[1]);
  EXPECT_TRUE(fs::path(Asked).is_absolute()) << Asked;
  EXPECT_TRUE(Asked.ends_with(WithSeparators("/example/readme.tar.gz"))) << Asked;
  // "\" is a path separator on Windows only, "/" on POSIX only; a file's name
  // part holds none.
  const bool Windows = ChildSeparator() == '\\';
  const std::string NoSeparator = "and a file's name part holds none; the text holds none of \"s\", \"c\", in either case\n";
  EXPECT_EQ(Blocks[1],
            WithSeparators("example/readme.tar.gz\n") +
            "  Asked as     \"" + Asked + "\"\n"
            "  Folder test  no folder: a file is matched by its name part, \"readme.tar.gz\"\n"
            "  Groups       5 in file order, every mask tried:\n"
            "    1. \"Documents\"\n"
            "         mask 1  \"*.txt\"     does not fit: the text holds no \"x\", in either case\n"
            "         mask 2  \"*.md\"      does not fit\n"
            "         mask 3  \"*.pdf\"     does not fit: the text holds none of \"p\", \"f\", in either case\n"
            "         mask 4  \"read*\"     fits\n"
            "    2. \"Pictures\"\n"
            "         mask 1  \"*.jpg\"     does not fit: the text holds none of \"j\", \"p\", in either case\n"
            "         mask 2  \"*.jpeg\"    does not fit: the text holds none of \"j\", \"p\", in either case\n"
            "         mask 3  \"*.png\"     does not fit: the text holds none of \"p\", \"n\", in either case\n"
            "         mask 4  \"*.gif\"     does not fit: the text holds none of \"i\", \"f\", in either case\n"
            "    3. \"Archives\"\n"
            "         mask 1  \"*.zip\"     does not fit: the text holds none of \"i\", \"p\", in either case\n"
            "         mask 2  \"*.7z\"      does not fit: the text holds no \"7\"\n"
            "         mask 3  \"*.tar.gz\"  fits\n"
            "    4. \"Sources\"\n"
            "         mask 1  \"*.c\"       does not fit: the text holds no \"c\", in either case\n"
            "         mask 2  \"*.h\"       does not fit: the text holds no \"h\", in either case\n"
            "         mask 3  \"*.cpp\"     does not fit: the text holds none of \"c\", \"p\", in either case\n"
            "         mask 4  \"Makefile\"  does not fit: it begins with \"m\", and the text does not in either case: a "
            "mask fits from the text's first byte; the text holds none of \"k\", \"f\", \"i\", \"l\", in either case\n"
            "    5. \"Source folders\"\n" +
            (Windows ? "         mask 1  \"*\\src\"     does not fit: it holds the path separator \"\\\", " + NoSeparator +
                           "         mask 2  \"*/src\"     does not fit: the text holds none of \"/\", \"s\", \"c\", in either case\n"
                     : "         mask 1  \"*\\src\"     does not fit: the text holds none of \"\\\", \"s\", \"c\", in either case\n"
                       "         mask 2  \"*/src\"     does not fit: it holds the path separator \"/\", " + NoSeparator) +
            "  Rule         a file takes the last group that fits: group 3, \"Archives\"\n"
            "  Answer       \"Archives\" (code 8)\n"
            "  Module       \"Archives\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n");
}

TEST_F(Host, WhyExplainsAFolderWhileDirectoryIsOffAndOn) {
  UseExampleSettings({{"directory=1", "directory=0"}});
  const ProgramRun Off = AskWhy({"--all", "example/docs"});
  EXPECT_EQ(Off.ExitCode, 0) << Off.Err;
  const std::string OffBlock = WhyBlockOf(Off.Out, WithSeparators("example/docs"));
  // No mask is tried, so nothing else is said.
  EXPECT_EQ(OffBlock, WithSeparators("example/docs\n") +
                          "  Asked as     \"" + AskedAs(OffBlock) + "\"\n"
                          "  Folder test  a folder, and \"directory\" is off: folders get the empty text\n"
                          "  Answer       \"\" (code 8)\n"
                          "  Module       \"\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n")
      << Off.Out;

  // A group after "Source folders" that fits every path: a folder takes the
  // first group that fits, a file the last.
  fs::remove_all(Root / "example");
  UseExampleSettings({{"Source folders=*\\src;*/src", "Source folders=*\\src;*/src\nEverything=*"}});
  const ProgramRun On = AskWhy({"--all", "example/src", "example/docs", "example/src/main.c"});
  EXPECT_EQ(On.ExitCode, 0) << On.Err;
  const std::string Src = WhyBlockOf(On.Out, WithSeparators("example/src"));
  const std::string Asked = AskedAs(Src);
  EXPECT_TRUE(Asked.ends_with(WithSeparators("/example/src"))) << Asked;
  const bool Windows = ChildSeparator() == '\\';
  for (const std::string& Line : {
           "  Folder test  a folder, and \"directory\" is on: matched by its full path, \"" + Asked + "\"\n",
           "    5. \"Source folders\"\n"
           "         mask 1  \"*\\src\"     " + std::string(Windows ? "fits\n" : "does not fit: the text holds no \"\\\"\n") +
           "         mask 2  \"*/src\"     " + (Windows ? "does not fit: the text holds no \"/\"\n" : "fits\n") +
           "    6. \"Everything\"\n"
           "         mask 1  \"*\"         fits\n",
           std::string("  Rule         a folder takes the first group that fits: group 5, \"Source folders\"\n"
                       "  Answer       \"Source folders\" (code 8)\n"),
       })
    EXPECT_NE(Src.find(Line), std::string::npos) << Line << "\nin\n" << Src;
  // The folder's full path, not its name, is matched: "docs" fits only "*".
  const std::string Docs = WhyBlockOf(On.Out, WithSeparators("example/docs"));
  EXPECT_NE(Docs.find("  Rule         a folder takes the first group that fits: group 6, \"Everything\"\n"),
            std::string::npos) << Docs;
  const std::string Main = WhyBlockOf(On.Out, WithSeparators("example/src/main.c"));
  EXPECT_NE(Main.find("  Rule         a file takes the last group that fits: group 6, \"Everything\"\n"),
            std::string::npos) << Main;
  EXPECT_NE(Main.find("         mask 1  \"*.c\"       fits\n"), std::string::npos) << Main;
}

TEST_F(Host, WhyNamesBlanksAtTheEndsOfAMask) {
  // A blank after ";" and a tab before it, both kept inside the value.
  UseExampleSettings({{"Pictures=*.jpg;*.jpeg;*.png;*.gif", "Pictures=*.jpg\t;*.jpeg; *.png;*.gif"}});
  const ProgramRun Run = AskWhy({"--all", "example/pictures/logo.png", "example/pictures/holiday.JPG"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const std::string Logo = WhyBlockOf(Run.Out, WithSeparators("example/pictures/logo.png"));
  for (const char* Line : {
           "    2. \"Pictures\"\n"
           "         mask 1  \"*.jpg<09>\"  does not fit: it ends with a tab, and the text does not; the text holds no \"j\", in either case\n"
           "         mask 2  \"*.jpeg\"     does not fit: the text holds none of \"j\", \"e\", in either case\n"
           "         mask 3  \" *.png\"     does not fit: it begins with a blank, and the text does not\n"
           "         mask 4  \"*.gif\"      does not fit: the text holds none of \"i\", \"f\", in either case\n",
           "  Rule         a file takes the last group that fits: none fits, so the fallback from \"last\", \"other\"\n"
           "  Answer       \"other\" (code 8)\n"
           "  Module       \"other\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n"})
    EXPECT_NE(Logo.find(Line), std::string::npos) << Line << "\nin\n" << Logo;
  const std::string Holiday = WhyBlockOf(Run.Out, WithSeparators("example/pictures/holiday.JPG"));
  EXPECT_NE(Holiday.find("         mask 1  \"*.jpg<09>\"  does not fit: it ends with a tab, and the text does not\n"
                         "         mask 2  \"*.jpeg\"     does not fit: the text holds no \"e\", in either case\n"),
            std::string::npos) << Holiday;
  EXPECT_NE(Holiday.find("  Answer       \"other\" (code 8)\n"), std::string::npos) << Holiday;
}

// In a code page with lead bytes a "\" that ends a double-byte character is
// no path separator: the character belongs to the name part, and since that
// byte stands in it, "*\src" is not said to need a separator.
TEST_F(Host, WhyKeepsADoubleByteCharacterWholeInTheNamePart) {
  if (ChildSeparator() != '\\' || !UserLeadBytes()[0x95])
    GTEST_SKIP() << "needs an ANSI code page in which 0x95 begins a double-byte character";
  UseExampleSettings();
  const std::string Name = "\x95\x5C.txt";  // a kanji whose second byte is "\", then ".txt"
  const ProgramRun Run = AskWhy({"--all", "example/" + Name});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const std::string Block = WhyBlockOf(Run.Out, WithSeparators("example/") + Name);
  for (const std::string& Line : {
           "  Folder test  nothing is there: taken as a file, matched by its name part, \"" + Name + "\"\n",
           std::string("    5. \"Source folders\"\n"
                       "         mask 1  \"*\\src\"     does not fit: the text holds none of \"s\", \"r\", \"c\", in either case\n"
                       "         mask 2  \"*/src\"     does not fit: the text holds none of \"/\", \"s\", \"r\", \"c\", in either case\n"
                       "  Rule         a file takes the last group that fits: group 1, \"Documents\"\n"),
           std::string("  Module       \"Documents\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n")})
    EXPECT_NE(Block.find(Line), std::string::npos) << Line << "\nin\n" << Run.Out;
}

TEST_F(Host, WhyShowsThatAMalformedMaskLeavesNoGroupButNotForUngroupedFolders) {
  UseExampleSettings({{"Archives=*.zip;*.7z;*.tar.gz", "Archives=*.zip;*.7z;*.tar.gz;[]"}, {"directory=1", "directory=0"}});
  // Pictures fits before the malformed mask is reached; the request fails all the same.
  const ProgramRun File = AskWhy({"--all", "example/pictures/holiday.JPG"});
  EXPECT_EQ(File.ExitCode, 1) << File.Err;
  const std::string Block = WhyBlockOf(File.Out, WithSeparators("example/pictures/holiday.JPG"));
  for (const char* Line : {
           "         mask 1  \"*.jpg\"     fits\n",
           "    3. \"Archives\"\n"
           "         mask 1  \"*.zip\"     does not fit: the text holds no \"z\", in either case\n"
           "         mask 2  \"*.7z\"      does not fit: the text holds none of \"7\", \"z\", in either case\n"
           "         mask 3  \"*.tar.gz\"  does not fit: the text holds none of \"t\", \"r\", \"z\", in either case\n"
           "         mask 4  \"[]\"        MALFORMED: '[]' is an invalid mask at (2)\n",
           "  Rule         a file takes the last group that fits: group 2, \"Pictures\"\n"
           "  Malformed    1 mask above: the request fails, so it gives no Group at all\n"
           "  Answer       no text (code -3)\n"
           "  Module       no text (code -3), from field 0 (\"Group\") of the loaded module: the same\n"})
    EXPECT_NE(Block.find(Line), std::string::npos) << Line << "\nin\n" << Block;

  // While "directory" is off a folder is answered before any mask is tried.
  const ProgramRun Folder = AskWhy({"--all", "example/pictures"});
  EXPECT_EQ(Folder.ExitCode, 0) << Folder.Err;
  EXPECT_EQ(Folder.Out.find("MALFORMED"), std::string::npos) << Folder.Out;
  EXPECT_NE(Folder.Out.find("  Answer       \"\" (code 8)\n"), std::string::npos) << Folder.Out;
}

TEST_F(Host, WhySaysWhenTheModuleAnswersOtherwise) {
  // The fixture module answers "text" and chosen codes, whatever its
  // settings; without a quorvel.ini beside it every file gets "z".
  const std::string ModuleCopy = CopyRepliesModule({"d-text", "a-empty"});
  const ProgramRun Run = RunHost({"why", "--all", "--module", ModuleCopy, WithSeparators("codes/d-text"), WithSeparators("codes/a-empty")});
  EXPECT_EQ(Run.ExitCode, 6);
  const std::string Text = WhyBlockOf(Run.Out, WithSeparators("codes/d-text"));
  EXPECT_NE(Text.find("  Groups       none in [group]\n"
                      "  Rule         a file takes the last group that fits: none fits, so the fallback from \"last\", \"z\"\n"
                      "  Answer       \"z\" (code 8)\n"
                      "  Module       \"text\" (code 8), from field 0 (\"Reply\") of the loaded module\n"
                      "  DIFFERS      the module answers otherwise than explained here: it was built from other sources\n"),
            std::string::npos) << Text;
  EXPECT_NE(WhyBlockOf(Run.Out, WithSeparators("codes/a-empty")).find("  Module       no text (code -3), from field 0"),
            std::string::npos) << Run.Out;
  EXPECT_NE(Run.Out.find("(no such file: every key has its default, and there are no groups)"), std::string::npos);
  EXPECT_EQ(Run.Err, "quorvel-host: " + WithSeparators("codes/d-text") +
                         ": the module answers \"text\" (code 8), the explanation \"z\" (code 8)\n"
                         "quorvel-host: " + WithSeparators("codes/a-empty") +
                         ": the module answers no text (code -3), the explanation \"z\" (code 8)\n");

  // Settings under which the explanation is "text" too: no DIFFERS line.
  WriteFile(fs::path(ModuleCopy).parent_path() / "quorvel.ini", "[config]\nlast=text\n");
  const ProgramRun Same = RunHost({"why", "--all", "--module", ModuleCopy, WithSeparators("codes/d-text")});
  EXPECT_EQ(Same.ExitCode, 0) << Same.Err;
  EXPECT_NE(Same.Out.find("  Module       \"text\" (code 8), from field 0 (\"Reply\") of the loaded module: the same\n"),
            std::string::npos) << Same.Out;
  EXPECT_EQ(Same.Out.find("DIFFERS"), std::string::npos);
}

TEST_F(Host, WhyJsonGivesOneObjectPerPath) {
  UseExampleSettings({{"directory=1", "directory=0"}});
  const ProgramRun Run = AskWhy({"--json", "example/readme.tar.gz", "example/docs"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const std::string Separator = ChildSeparator() == '/' ? "/" : "\\\\";
  EXPECT_TRUE(Run.Out.starts_with("[\n{\"path\":\"example" + Separator + "readme.tar.gz\",\"asked\":\"")) << Run.Out;
  EXPECT_TRUE(Run.Out.ends_with("\n]\n")) << Run.Out;
  for (const std::string& Part : {
           std::string("\"exists\":true,\"folder\":false,\"directory\":false,\"matched\":\"name part\","
                       "\"text\":\"readme.tar.gz\",\"rule\":\"last\",\"groups\":[{\"name\":\"Documents\",\"fits\":true,"
                       "\"masks\":[{\"mask\":\"*.txt\",\"verdict\":\"does not fit\",\"traps\":[{\"trap\":\"missing byte\","
                       "\"byte\":\"X\",\"note\":\"the text holds no \\\"x\\\", in either case\"}]},"),
           std::string("{\"mask\":\"*.7z\",\"verdict\":\"does not fit\",\"traps\":[{\"trap\":\"missing byte\",\"byte\":\"7\","
                       "\"note\":\"the text holds no \\\"7\\\"\"}]},{\"mask\":\"*.tar.gz\",\"verdict\":\"fits\",\"traps\":[]}]}"),
           std::string("\"winner\":{\"group\":3,\"name\":\"Archives\"},\"fallback\":null,\"malformed\":0,"
                       "\"answer\":{\"code\":8,\"text\":\"Archives\"},"
                       "\"module\":{\"field\":\"Group\",\"code\":8,\"text\":\"Archives\"},\"agrees\":true}"),
           // The folder: nothing is matched.
           ",\n{\"path\":\"example" + Separator + "docs\",",
           std::string("\"exists\":true,\"folder\":true,\"directory\":false,\"matched\":null,\"text\":null,\"rule\":null,"
                       "\"groups\":[],\"cuts\":{\"groups left out\":0,\"short lists\":[]},\"winner\":null,\"fallback\":null,\"malformed\":0,"
                       "\"answer\":{\"code\":8,\"text\":\"\"},\"module\":{\"field\":\"Group\",\"code\":8,\"text\":\"\"},"
                       "\"agrees\":true}\n]\n"),
       })
    EXPECT_NE(Run.Out.find(Part), std::string::npos) << Part << "\nin\n" << Run.Out;
}

// Every path of the example tree, with the example settings: each row that
// the host shows is explained, and the explanation ends with its Group.
TEST_F(Host, WhyExplainsEveryRowOfTheExampleTree) {
  UseExampleSettings();
  const auto Rows = TsvCells(Ask({"--tsv", "-r", "example"}).Out);
  ASSERT_EQ(Rows.size(), 11u);  // the header and ten rows
  std::vector<std::string> Arguments{"why", "--all", "--module", Module, "example"};
  std::vector<std::pair<std::string, std::string>> Expected{{"example", "other"}};
  for (std::size_t Index = 1; Index < Rows.size(); ++Index) {
    Arguments.push_back(Rows[Index].at(0));
    Expected.emplace_back(Rows[Index].at(0), Rows[Index].at(1));
  }
  const ProgramRun Run = RunHost(Arguments);
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(WhyBlocks(Run.Out).size(), Expected.size() + 1) << Run.Out;
  for (const auto& [Shown, Group] : Expected) {
    SCOPED_TRACE(Shown);
    const std::string Block = WhyBlockOf(Run.Out, Shown);
    EXPECT_NE(Block.find("\n  Answer       \"" + Group + "\" (code 8)\n"), std::string::npos) << Block;
    EXPECT_NE(Block.find("\n  Module       \"" + Group + "\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n"),
              std::string::npos) << Block;
  }
  // One of each kind of row, to be sure that the settings are the example's.
  const std::vector<std::pair<std::string, std::string>> Known{
      {"example/docs/readme.md", "Documents"}, {"example/pictures/holiday.JPG", "Pictures"},
      {"example/readme.tar.gz", "Archives"}, {"example/src/Makefile", "Sources"}, {"example/src", "Source folders"}};
  for (const auto& Pair : Known)
    EXPECT_NE(std::find(Expected.begin(), Expected.end(), std::make_pair(WithSeparators(Pair.first), Pair.second)),
              Expected.end()) << Pair.first;
}

// ---- Names in other scripts, and bytes that are no text ---------------------

// A name of the folder below, as the table shows it.
struct ShownName {
  std::string Bytes;    // the name as the system lists it
  std::string Shown;    // as the table and `check` show it
  std::size_t Columns;  // the columns that a terminal gives Shown
};

// A byte that does not decode: on POSIX any byte that begins no UTF-8
// sequence; in code page 1252 one that it leaves undefined, in 932 another.
char UndecodableByte() {
  if (ChildSeparator() == '/') return '\xFF';
  return UserLeadBytes()[0x81] ? '\x80' : '\x81';
}

// Names that the system can hold, in the scripts of its character set, and
// (on POSIX) one that is no UTF-8 at all: a file of each, plus other.bin.
std::vector<ShownName> NamesOfThisSystem() {
  if (ChildSeparator() == '/')
    return {{"abcdef.txt", "abcdef.txt", 10},
            {"cafe\xCC\x81.txt", "cafe\xCC\x81.txt", 8},  // a combining accent takes no column
            {"caf\xC3\xA9", "caf\xC3\xA9", 4},
            {"caf\xE9", "caf\\xE9", 7},
            {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 10}};
  if (UserLeadBytes()[0x93])  // code page 932: kanji take two columns, half-width kana one
    return {{"abcdef.txt", "abcdef.txt", 10},
            {"\x93\xFA\x96\x7B\x8C\xEA.txt", "\x93\xFA\x96\x7B\x8C\xEA.txt", 10},
            {"\xB6\xCC\xAA.txt", "\xB6\xCC\xAA.txt", 7}};
  return {{"abcdef.txt", "abcdef.txt", 10}, {"caf\xC3\xA9", "caf\xC3\xA9", 5}, {"caf\xE9", "caf\xE9", 4}};
}

// As a panel sorts: without regard to case for a to z, then by bytes.
bool PanelBefore(const std::string& Left, const std::string& Right) {
  const auto Folded = [](const std::string& Text) {
    std::string Out = Text;
    for (char& Byte : Out)
      if (Byte >= 'a' && Byte <= 'z') Byte = static_cast<char>(Byte - 'a' + 'A');
    return Out;
  };
  const auto Unsigned = [](char A, char B) { return static_cast<unsigned char>(A) < static_cast<unsigned char>(B); };
  const std::string A = Folded(Left), B = Folded(Right);
  if (A != B) return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), Unsigned);
  return std::lexicographical_compare(Left.begin(), Left.end(), Right.begin(), Right.end(), Unsigned);
}

// Text padded with blanks to Columns, Text itself taking Taken.
// Standard base64, decoded; "!" where it is no base64.
std::string FromBase64(const std::string& Text) {
  static const std::string Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (Text.size() % 4 != 0) return "!";
  std::string Out;
  for (std::size_t Index = 0; Index < Text.size(); Index += 4) {
    std::uint32_t Group = 0;
    int Pads = 0;
    for (std::size_t At = Index; At < Index + 4; ++At) {
      const std::size_t Digit = Text[At] == '=' ? (++Pads, 0) : Digits.find(Text[At]);
      if (Digit == std::string::npos || (Pads > 0 && Text[At] != '=')) return "!";
      Group = Group << 6 | static_cast<std::uint32_t>(Digit);
    }
    Out += static_cast<char>(Group >> 16);
    if (Pads < 2) Out += static_cast<char>(Group >> 8 & 0xFF);
    if (Pads < 1) Out += static_cast<char>(Group & 0xFF);
  }
  return Out;
}

// The bytes that a JSON text stands for: a string is UTF-8, which on Windows
// stands for the ANSI code page's characters; {"bytes": B} stands for the
// base64 B. "<not a text>" for anything else.
std::string BytesOf(const nlohmann::json& Value) {
  if (Value.is_object() && Value.size() == 1 && Value.contains("bytes") && Value["bytes"].is_string())
    return FromBase64(Value["bytes"].get<std::string>());
  if (!Value.is_string()) return "<not a text>";
  const std::string Utf8 = Value.get<std::string>();
#if defined(_WIN32)
  const int WideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
  std::wstring Wide(static_cast<std::size_t>(WideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), static_cast<int>(Utf8.size()), Wide.data(), WideLength);
  const int Length = WideCharToMultiByte(CP_ACP, 0, Wide.data(), WideLength, nullptr, 0, nullptr, nullptr);
  std::string Ansi(static_cast<std::size_t>(Length), '\0');
  WideCharToMultiByte(CP_ACP, 0, Wide.data(), WideLength, Ansi.data(), Length, nullptr, nullptr);
  return Ansi;
#else
  return Utf8;
#endif
}

// Parsed with a real JSON parser; a failure to parse is a failure of the test.
nlohmann::json ParsedJson(const std::string& Text) {
  try {
    return nlohmann::json::parse(Text);
  } catch (const nlohmann::json::exception& Fault) {
    ADD_FAILURE() << "not JSON: " << Fault.what() << "\n" << Text;
    return nlohmann::json::array();
  }
}

// An empty file named by the bytes Name, whatever the system's own form.
void MakeNamedFile(const fs::path& Folder, const std::string& Name) {
#if defined(_WIN32)
  const std::string Path = Folder.string() + "\\" + Name;
  HANDLE File = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(File, INVALID_HANDLE_VALUE) << Path;
  CloseHandle(File);
#else
  WriteFile(Folder / Name, "");
#endif
}

// names/ holds a file by each name of NamesOfThisSystem and other.bin. Each
// name is a group of its own whose one mask is the name itself, so a file's
// Group is its name; other.bin fits none and gets "last", which ends in a
// byte that does not decode. The label of unit 1 is the last name.
class HostNames : public Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    Names = NamesOfThisSystem();
    fs::create_directories(Root / "names");
    std::string Config = "[config]\nlast=z" + std::string(1, Fallback()) + "\nkilo=" + Names.back().Bytes + "\n[group]\n";
    for (const ShownName& Name : Names) {
      MakeNamedFile(Root / "names", Name.Bytes);
      Config += Name.Bytes + "=" + Name.Bytes + "\n";
    }
    MakeNamedFile(Root / "names", "other.bin");
    WriteConfig(Config);
  }
  static char Fallback() { return UndecodableByte(); }

  // Every file of names/ in panel order with its Group as shown.
  struct Row {
    ShownName Path;
    ShownName Group;
  };
  // "last": "z" and the byte that does not decode, shown as its escape.
  static ShownName FallbackName() {
    char Escape[8];
    std::snprintf(Escape, sizeof Escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(Fallback())));
    return {std::string{'z', Fallback()}, std::string("z").append(Escape), 5};
  }
  std::vector<Row> Rows() const {
    std::vector<Row> Out{{{"other.bin", "other.bin", 9}, FallbackName()}};
    for (const ShownName& Name : Names) Out.push_back({Name, Name});
    std::sort(Out.begin(), Out.end(), [](const Row& A, const Row& B) { return PanelBefore(A.Path.Bytes, B.Path.Bytes); });
    return Out;
  }

  std::vector<ShownName> Names;
};

TEST_F(HostNames, TableAlignsColumnsAsATerminalShowsThem) {
  const std::vector<Row> Expected = Rows();
  const std::string Folder = WithSeparators("names/");
  std::size_t PathWidth = 4, GroupWidth = 5;  // "Path", "Group"
  for (const Row& Each : Expected) {
    PathWidth = std::max(PathWidth, Folder.size() + Each.Path.Columns);
    GroupWidth = std::max(GroupWidth, Each.Group.Columns);
  }
  std::string Table = Padded("Path", 4, PathWidth) + "  " + Padded("Group", 5, GroupWidth) + "  Size (Hex)  Size (Dec)\n";
  for (const Row& Each : Expected)
    Table += Padded(Folder + Each.Path.Shown, Folder.size() + Each.Path.Columns, PathWidth) + "  " +
             Padded(Each.Group.Shown, Each.Group.Columns, GroupWidth) + "  0 b         0 b\n";
  const ProgramRun Run = Ask({"-l", "names"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(Run.Out, Table);

  // TSV keeps its own escapes and every other byte as it stands.
  const auto Cells = TsvCells(Ask({"--tsv", "-l", "names"}).Out);
  ASSERT_EQ(Cells.size(), Expected.size() + 1);
  for (std::size_t Index = 0; Index < Expected.size(); ++Index) {
    EXPECT_EQ(Cells[Index + 1].at(0), Folder + Expected[Index].Path.Bytes);
    EXPECT_EQ(Cells[Index + 1].at(1), Expected[Index].Group.Bytes);
  }
}

TEST_F(HostNames, CheckAlignsAndEscapesAsTheTableDoes) {
  const ProgramRun Run = RunHost({"check", "--settings", "--module", Module});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const ShownName& Kilo = Names.back();
  const std::size_t Width = std::max<std::size_t>(Kilo.Columns + 2, 7);  // or that of "z\xHH"
  const std::string Fallback = FallbackName().Shown;
  for (const std::string& Line : {
           "  last       " + Padded("\"" + Fallback + "\"", 7, Width) + "  the Group of whatever fits no group\n",
           "  kilo       " + Padded("\"" + Kilo.Shown + "\"", Kilo.Columns + 2, Width) + "  label of unit 1\n",
           "  max        " + Padded(DefaultText(MaxKey), DefaultText(MaxKey).size(), Width) + "  " + MaxDefaultReach() + " (the default)\n"})
    EXPECT_NE(Run.Out.find(Line), std::string::npos) << Line << "\nin\n" << Run.Out;
  for (std::size_t Index = 0; Index < Names.size(); ++Index) {
    const std::string Quoted = "\"" + Names[Index].Shown + "\"";
    const std::string Lines = "  " + std::to_string(Index + 1) + ". " + Quoted + " = " + Quoted + "\n       mask 1  " + Quoted + "\n";
    EXPECT_NE(Run.Out.find(Lines), std::string::npos) << Lines << "\nin\n" << Run.Out;
  }
}

TEST_F(HostNames, JsonGivesBackEveryTextsBytes) {
  const std::vector<Row> Expected = Rows();
  const std::string Folder = WithSeparators("names/");
  std::vector<std::string> Paths;
  for (const Row& Each : Expected) Paths.push_back(Folder + Each.Path.Bytes);

  // Listed, recursively and named one by one: the same rows.
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"--json", "-l", "names"}, std::vector<std::string>{"--json", "-r", "names"}}) {
    const ProgramRun Run = Ask(Arguments);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    const nlohmann::json Parsed = ParsedJson(Run.Out);
    ASSERT_EQ(Parsed.size(), Expected.size()) << Run.Out;
    for (std::size_t Index = 0; Index < Expected.size(); ++Index) {
      SCOPED_TRACE(Expected[Index].Path.Shown);
      EXPECT_EQ(BytesOf(Parsed.at(Index).at("path")), Paths[Index]);
      EXPECT_EQ(BytesOf(Parsed.at(Index).at("fields").at("Group").at("text")), Expected[Index].Group.Bytes);
      EXPECT_EQ(BytesOf(Parsed.at(Index).at("fields").at("Size (Hex)").at("text")), "0 b");
    }
  }
  std::vector<std::string> Arguments{"--module", Module, "--json"};
  Arguments.insert(Arguments.end(), Paths.begin(), Paths.end());
  const nlohmann::json Named = ParsedJson(RunHost(Arguments).Out);
  ASSERT_EQ(Named.size(), Paths.size());
  for (std::size_t Index = 0; Index < Paths.size(); ++Index) EXPECT_EQ(BytesOf(Named.at(Index).at("path")), Paths[Index]);

  // A text is a string exactly when it is text: on POSIX "caf\xE9" is no
  // UTF-8 and comes as bytes; on Windows it is "café" of code page 1252, in
  // UTF-8.
  const auto PathAsWritten = [&](const std::string& Path) {
    return Named.at(static_cast<std::size_t>(std::find(Paths.begin(), Paths.end(), Path) - Paths.begin())).at("path");
  };
  if (ChildSeparator() == '/') {
    EXPECT_EQ(PathAsWritten("names/caf\xE9"), nlohmann::json({{"bytes", "bmFtZXMvY2Fm6Q=="}}));
    EXPECT_EQ(PathAsWritten("names/caf\xC3\xA9"), "names/caf\xC3\xA9");
  } else if (!UserLeadBytes()[0x93]) {
    EXPECT_EQ(PathAsWritten("names\\caf\xE9"), "names\\caf\xC3\xA9");
  }

  // `why`: the paths, the texts matched, the groups' names and masks, the
  // winner and both answers.
  std::vector<std::string> Why{"why", "--module", Module, "--json"};
  Why.insert(Why.end(), Paths.begin(), Paths.end());
  const ProgramRun Run = RunHost(Why);
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const nlohmann::json Explained = ParsedJson(Run.Out);
  ASSERT_EQ(Explained.size(), Paths.size()) << Run.Out;
  for (std::size_t Index = 0; Index < Paths.size(); ++Index) {
    const nlohmann::json& Each = Explained.at(Index);
    SCOPED_TRACE(Expected[Index].Path.Shown);
    EXPECT_EQ(BytesOf(Each.at("path")), Paths[Index]);
    EXPECT_TRUE(BytesOf(Each.at("asked")).ends_with(Paths[Index])) << Each.at("asked");
    EXPECT_EQ(BytesOf(Each.at("text")), Expected[Index].Path.Bytes);
    ASSERT_EQ(Each.at("groups").size(), Names.size());
    for (std::size_t Group = 0; Group < Names.size(); ++Group) {
      EXPECT_EQ(BytesOf(Each.at("groups").at(Group).at("name")), Names[Group].Bytes);
      EXPECT_EQ(BytesOf(Each.at("groups").at(Group).at("masks").at(0).at("mask")), Names[Group].Bytes);
    }
    const bool Fallback = Expected[Index].Path.Bytes == "other.bin";
    EXPECT_EQ(BytesOf(Fallback ? Each.at("fallback") : Each.at("winner").at("name")), Expected[Index].Group.Bytes);
    EXPECT_EQ(BytesOf(Each.at("answer").at("text")), Expected[Index].Group.Bytes);
    EXPECT_EQ(BytesOf(Each.at("module").at("text")), Expected[Index].Group.Bytes);
    EXPECT_EQ(Each.at("agrees"), true);
  }
}

// The longest group name that the key listing holds: 16,382 bytes, shown
// whole in the rows, by `check` and by `why`, which finds the module agreeing.
TEST_F(Host, TheLongestGroupNameIsShownWhole) {
  std::string Name;
  for (std::size_t Index = 0; Name.size() < 16382; ++Index) Name += "group" + std::to_string(Index) + "-";
  Name.resize(16382);
  WriteConfig("[group]\n" + Name + "=*.md\n");
  const std::string Path = "tree/docs/readme.md";

  const auto Cells = TsvCells(Ask({"--tsv", Path}).Out);
  ASSERT_EQ(Cells.size(), 2u);
  EXPECT_EQ(Cells[1].at(1), Name);
  EXPECT_EQ(BytesOf(ParsedJson(Ask({"--json", Path}).Out).at(0)["fields"]["Group"]["text"]), Name);
  const ProgramRun Table = Ask({Path});
  EXPECT_NE(Table.Out.find("  " + Name + "  1 k"), std::string::npos);

  const ProgramRun Check = RunHost({"check", "--settings", "--module", Module});
  EXPECT_EQ(Check.ExitCode, 0) << Check.Err;
  EXPECT_NE(Check.Out.find("  1. \"" + Name + "\" = \"*.md\"\n"), std::string::npos);

  const ProgramRun Why = AskWhy({"--all", Path});
  EXPECT_EQ(Why.ExitCode, 0) << Why.Err;
  EXPECT_NE(Why.Out.find("  Answer       \"" + Name + "\" (code 8)\n"
                         "  Module       \"" + Name + "\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n"),
            std::string::npos);
  const nlohmann::json WhyJson = ParsedJson(AskWhy({"--json", Path}).Out);
  EXPECT_EQ(BytesOf(WhyJson.at(0)["module"]["text"]), Name);
  EXPECT_EQ(WhyJson.at(0)["agrees"], true);
}

TEST_F(Host, HelpListsEveryCommand) {
  const ProgramRun Run = RunHost({"--help"});
  EXPECT_EQ(Run.ExitCode, 0);
  for (const char* Usage : {"quorvel-host [options] PATH...\n", "quorvel-host check [--module FILE] [--json]\n",
                            "quorvel-host why [--module FILE] [--json|--short] PATH...\n",
                            "quorvel-host summary [--module FILE] [--json|--tsv] FOLDER...\n"})
    EXPECT_NE(Run.Out.find(Usage), std::string::npos) << Usage;
}

TEST_F(Host, ErrorsExitWithAStatusAndAMessage) {
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Message;  // a part of standard error
  };
  const std::string Missing = (Root / "plugin" / "missing.so").string();
  const std::vector<Case> Cases = {
      {{"--module", Missing, "tree"}, 3, "quorvel-host: no module at " + Missing + "\n"},
      {{"--module", (Root / "tree" / "notes.txt").string(), "tree"}, 3, "quorvel-host: cannot load the module "},
      {{"--module", SystemPath(QUORVEL_ONE_EXPORT_MODULE), "tree"}, 3, " does not export ContentGetValue\n"},
      {{"--module", Module, "tree/gone.txt"}, 4, "quorvel-host: no such file or folder: tree/gone.txt\n"},
      {{"--module", Module}, 2, "quorvel-host: no path given"},
      {{"--module", Module, "--bogus", "tree"}, 2, "quorvel-host: unknown option --bogus\n"},
      {{"--module", Module, "--flags", "many", "tree"}, 2, "--flags takes a 32-bit integer"},
      {{"--module"}, 2, "quorvel-host: --module needs a value\n"},
      {{"check", "--module", Missing}, 3, "quorvel-host: no module at " + Missing},
      {{"check", "--module", Module, "tree"}, 2, "check takes no paths"},
      {{"check", "--module", Module, "--list"}, 2, "--list goes with the rows (quorvel-host PATH...), not with check\n"},
      {{"why", "--module", Module}, 2, "quorvel-host: no path given"},
      {{"why", "--module", Module, "--list", "tree"}, 2, "--list goes with the rows (quorvel-host PATH...), not with why\n"},
      {{"why", "--module", Missing, "tree"}, 3, "quorvel-host: no module at " + Missing},
      // An option of another command names the command that it goes with.
      {{"--module", Module, "--short", "tree"}, 2, "quorvel-host: --short goes with why, not with the rows (quorvel-host PATH...)\n"},
      {{"check", "--module", Module, "--tsv"}, 2, "quorvel-host: --tsv goes with the rows (quorvel-host PATH...) and summary, not with check\n"},
      {{"--module", Module, "--flags", "2147483648", "tree"}, 2, "--flags takes a 32-bit integer, decimal or 0x hexadecimal as in quorvel.ini, not \"2147483648\"\n"},
      {{"--module", Module, "--flags", "0x1g", "tree"}, 2, "--flags takes a 32-bit integer"},
      {{"--module", Module, "-lx", "tree"}, 2, "quorvel-host: unknown option -x in -lx\n"},
      {{"--module", Module, "--list=1", "tree"}, 2, "quorvel-host: --list takes no value\n"},
      {{"summary", "--module", Module, "--totals", "tree"}, 2, "--totals goes with the rows (quorvel-host PATH...), not with summary\n"},
      {{"why", "--module", Module, "--short", "--json", "tree"}, 2, "why takes --json or --short, not both"},
      // One output form at a time, whatever the order.
      {{"why", "--module", Module, "--json", "--short", "tree"}, 2, "why takes --json or --short, not both"},
      {{"--module", Module, "--json", "--tsv", "tree"}, 2, "quorvel-host: give --json or --tsv, not both\n"},
      {{"--module", Module, "--tsv", "-r", "--json", "tree"}, 2, "quorvel-host: give --json or --tsv, not both\n"},
      {{"summary", "--module", Module, "--tsv", "--json", "tree"}, 2, "summary takes --json or --tsv, not both"},
      {{"--module", Module, "--", "check"}, 4, "quorvel-host: no such file or folder: check\n"},
      {{"summary", "--module", Module}, 2, "quorvel-host: no path given"},
  };
  for (const Case& C : Cases) {
    std::string Joined;
    for (const std::string& Argument : C.Arguments) Joined += Argument + " ";
    SCOPED_TRACE(Joined);
    const ProgramRun Run = RunHost(C.Arguments);
    EXPECT_EQ(Run.ExitCode, C.ExitCode);
    EXPECT_NE(Run.Err.find(C.Message), std::string::npos) << Run.Err;
    EXPECT_EQ(Run.Out, "");
    // Wrong usage gives one hint, after the message.
    EXPECT_EQ(Run.Err.find("try --help"), std::string::npos) << Run.Err;
    if (C.ExitCode == 2) {
      EXPECT_TRUE(Run.Err.ends_with("\nTry quorvel-host --help.\n")) << Run.Err;
      EXPECT_EQ(std::count(Run.Err.begin(), Run.Err.end(), '\n'), 2) << Run.Err;
    }
  }
}

#if !defined(_WIN32)
// Runs Program with standard output on /dev/full, or with ClosedPipe on a
// pipe whose reader has gone, SIGPIPE ignored as a script runner may leave
// it; standard error is caught in a file.
ProgramRun RunWithOutputLost(const std::string& Program, const std::vector<std::string>& Arguments,
                             const fs::path& Folder, bool ClosedPipe) {
  const fs::path ErrPath = Folder / "host-err.txt";
  std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  int Pipe[2] = {-1, -1};
  if (ClosedPipe && pipe(Pipe) != 0) return {};
  if (ClosedPipe) close(Pipe[0]);
  ProgramRun Run;
  const pid_t Child = fork();
  if (Child == 0) {
    const int Out = ClosedPipe ? Pipe[1] : open("/dev/full", O_WRONLY);
    const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0 || Err < 0 || chdir(Folder.c_str()) != 0) _exit(127);
    dup2(Out, 1);
    dup2(Err, 2);
    signal(SIGPIPE, SIG_IGN);  // kept across execv
    setenv("LC_ALL", "C.UTF-8", 1);
    alarm(60);
    execv(Program.c_str(), Argv.data());
    _exit(127);
  }
  if (ClosedPipe) close(Pipe[1]);
  int Status = 0;
  if (Child > 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status)) Run.ExitCode = WEXITSTATUS(Status);
  Run.Err = ReadWhole(ErrPath);
  return Run;
}
#endif

// Output that never reaches its file is an error of every command, told once
// with the system's reason; the exit status says so.
TEST_F(Host, EveryCommandFailsWhenItsOutputIsLost) {
#if defined(_WIN32)
  GTEST_SKIP() << "/dev/full and SIGPIPE are POSIX fixtures";
#else
  UseExampleSettings();
  const std::vector<std::vector<std::string>> Commands = {
      {"--help"}, {"--version"}, {"-m", Module, "tree"}, {"-m", Module, "--json", "-r", "tree"},
      {"-m", Module, "--tsv", "-r", "tree"}, {"-m", Module, "-l", "tree"}, {"check", "-m", Module},
      {"check", "-m", Module, "--json"}, {"why", "-m", Module, "example/readme.tar.gz"},
      {"why", "-m", Module, "--json", "tree"}, {"summary", "-m", Module, "tree"}, {"summary", "-m", Module, "--tsv", "tree"},
  };
  for (const bool ClosedPipe : {false, true}) {
    for (const std::vector<std::string>& Arguments : Commands) {
      SCOPED_TRACE(Arguments.front() + " " + Arguments.back() + (ClosedPipe ? ", closed pipe" : ", full disk"));
      const ProgramRun Run = RunWithOutputLost(SystemPath(QUORVEL_HOST_PROGRAM), Arguments, Root, ClosedPipe);
      EXPECT_EQ(Run.ExitCode, 7);
      const std::string Message = std::string("quorvel-host: cannot write standard output: ") +
                                  (ClosedPipe ? "Broken pipe" : "No space left on device") + "\n";
      EXPECT_NE(Run.Err.find(Message), std::string::npos) << Run.Err;
      EXPECT_EQ(Run.Err.find("cannot write"), Run.Err.rfind("cannot write")) << Run.Err;
    }
  }
  // The usage text names the status.
  EXPECT_NE(RunHost({"--help"}).Out.find("\n  7  standard output could not be written"), std::string::npos);
#endif
}

// The first bytes of a module built for the other system: a Windows DLL on
// POSIX, an ELF shared object on Windows. Nothing more is read of it.
std::string OtherSystemsModule() {
  if (ChildSeparator() == '\\') return std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0');
  std::string Pe(0x80, '\0');
  Pe.replace(0, 2, "MZ");
  Pe[0x3C] = 0x40;
  Pe.replace(0x40, 4, std::string("PE\0\0", 4));
  Pe[0x44] = 0x4C;  // the machine: i386
  Pe[0x45] = 0x01;
  return Pe;
}

// A -m that names no module ends with exit status 3 in every command,
// check included, and one that is no plain file is never opened: a FIFO
// would keep the loader waiting for a writer.
TEST_F(Host, WhatIsNoModuleIsRefusedByEveryCommand) {
  struct Case {
    const char* Name;
    std::string Module;
    std::string Message;  // a part of standard error
  };
  const fs::path Refused = Root / "refused";
  fs::create_directories(Refused / "folder.so");
  WriteFile(Refused / "text.so", "[config]\nlast=other\n");
  WriteFile(Refused / "other.so", OtherSystemsModule());
  const std::string Text = (Refused / "text.so").string(), Folder = (Refused / "folder.so").string();
  const std::string Other = (Refused / "other.so").string(), OneExport = SystemPath(QUORVEL_ONE_EXPORT_MODULE);
  std::vector<Case> Cases = {
      {"folder", Folder, "quorvel-host: " + Folder + " is a folder, not a module file\n"},
      {"text file", Text, "quorvel-host: cannot load the module " + Text + ": "},
      {"no exports", OneExport, "quorvel-host: the module " + OneExport + " does not export ContentGetValue\n"},
      {"another system's module", Other,
       ChildSeparator() == '/' ? "; it is a Windows module (PE, 32-bit), and this host loads POSIX modules\n"
                               : "; it is a POSIX module (ELF, 64-bit), and this host loads Windows modules\n"},
  };
#if !defined(_WIN32)
  const std::string Fifo = (Refused / "fifo.so").string(), Device = "/dev/null";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  Cases.push_back({"FIFO", Fifo, "quorvel-host: " + Fifo + " is a FIFO (named pipe), not a module file\n"});
  Cases.push_back({"device", Device, "quorvel-host: /dev/null is a character device, not a module file\n"});
#endif
  for (const Case& C : Cases) {
    for (const std::vector<std::string>& Command : {std::vector<std::string>{"tree"}, {"check"}, {"why", "tree"},
                                                     {"summary", "tree"}, {"--json", "tree"}}) {
      // check reads another system's module by that system's rules (below).
      if (Command.front() == "check" && C.Module == Other) continue;
      SCOPED_TRACE(std::string(C.Name) + ", " + Command.front());
      std::vector<std::string> Arguments = Command;
      Arguments.insert(Arguments.end(), {"-m", C.Module});
      const ProgramRun Run = RunHost(Arguments);
      EXPECT_EQ(Run.ExitCode, 3);
      EXPECT_NE(Run.Err.find(C.Message), std::string::npos) << Run.Err;
      EXPECT_EQ(Run.Out, "");
    }
  }
}

// A module built for the other system cannot be loaded, but its settings
// can be read by that system's rules, and check says that it does so: a
// mask with that system's separator fits nothing while directory is off.
TEST_F(Host, CheckReadsAnotherSystemsModuleByThatSystemsRules) {
  const bool Posix = ChildSeparator() == '/';
  const fs::path Other = Root / "other" / (Posix ? "quorvel.wdx" : "quorvel.so");
  fs::create_directories(Other.parent_path());
  WriteFile(Other, OtherSystemsModule());
  WriteFile(Other.parent_path() / "quorvel.ini", "[group]\nSources=*\\src;*/src\n");
  const std::string Flagged = Posix ? "mask 1 \"*\\src\"" : "mask 2 \"*/src\"";
  const std::string Kept = Posix ? "mask 2 \"*/src\"" : "mask 1 \"*\\src\"";
  const std::string Note = Posix ? "a Windows module (PE, 32-bit), which this host cannot load: its settings are read by "
                                   "Windows rules, in which \"\\\" and \":\" end a folder, in a code page without "
                                   "double-byte characters"
                                 : "a POSIX module (ELF, 64-bit), which this host cannot load: its settings are read by "
                                   "POSIX rules, in which \"/\" ends a folder";
  // Not loaded, but read: the status is that of what check finds, 1 here.
  const std::string Settings = (Other.parent_path() / "quorvel.ini").string();
  const ProgramRun Run = RunHost({"check", "-m", Other.string()});
  EXPECT_EQ(Run.ExitCode, 1) << Run.Err;
  EXPECT_TRUE(Run.Out.starts_with(Settings + ":2: the group \"Sources\", " + Flagged + " holds the path separator"))
      << Run.Out;
  EXPECT_NE(Run.Out.find("\n\n" + Other.string() + " is " + Note + "\n" + Settings + ": 1 warning; "), std::string::npos)
      << Run.Out;
  EXPECT_EQ(Run.Out.find(Kept + " holds"), std::string::npos) << Run.Out;
  EXPECT_EQ(Run.Err, "");
  const ProgramRun Shown = RunHost({"check", "--settings", "-m", Other.string()});
  EXPECT_NE(Shown.Out.find("Module    " + Other.string() + "\n          (" + Note + ")\nSettings  "), std::string::npos)
      << Shown.Out;
  const nlohmann::json Json = nlohmann::json::parse(RunHost({"check", "--json", "-m", Other.string()}).Out);
  EXPECT_EQ(Json["rules"], Posix ? "Windows" : "POSIX");
  EXPECT_EQ(Json["loaded"], false);
  EXPECT_EQ(Json["warnings"].size(), 1u);
  const nlohmann::json Own = nlohmann::json::parse(RunHost({"check", "--json", "-m", Module}).Out);
  EXPECT_EQ(Own["rules"], Posix ? "POSIX" : "Windows");
  EXPECT_EQ(Own["loaded"], true);
  WriteFile(Other.parent_path() / "quorvel.ini", "[config]\ndirectory=1\n[group]\nSources=*" +
                                                     std::string(Posix ? "\\" : "/") + "src\n");
  EXPECT_EQ(RunHost({"check", "-m", Other.string()}).ExitCode, 0);
}

// With no PATH that exists, a script still gets its form: JSON is valid
// ("[]" for rows), TSV has its header; the table shows nothing.
TEST_F(Host, NoPathThatExistsStillGivesEachFormWhole) {
  struct Case {
    std::vector<std::string> Arguments;
    std::optional<std::string> Out;  // nothing: any valid JSON
    int ExitCode;
  };
  const std::vector<Case> Cases = {
      {{"--json", "tree/gone"}, "[]\n", 4},
      {{"--json", "-r", "tree/gone", "tree/lost"}, "[]\n", 4},
      {{"--tsv", "tree/gone"}, "Path\tGroup\tSize (Hex)\tSize (Dec)\n", 4},
      {{"tree/gone"}, "", 4},
      {{"summary", "--json", "tree/gone"}, std::nullopt, 4},
      {{"why", "--json", "tree/gone"}, std::nullopt, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Arguments.front() + " " + C.Arguments.back());
    const ProgramRun Run = Ask(C.Arguments);
    EXPECT_EQ(Run.ExitCode, C.ExitCode) << Run.Err;
    if (C.Out) EXPECT_EQ(Run.Out, *C.Out);
    else EXPECT_TRUE(nlohmann::json::accept(Run.Out)) << Run.Out;
  }
  EXPECT_EQ(nlohmann::json::parse(Ask({"summary", "--json", "tree/gone"}).Out)["files"], 0);
}

// A warning shows once, whether standard output and standard error are one
// terminal or apart: it goes to standard output alone.
TEST_F(Host, CheckShowsAWarningOnceOnATerminal) {
#if defined(_WIN32)
  GTEST_SKIP() << "a pseudo terminal is a POSIX fixture";
#else
  WriteConfig("[groups]\nDocs=*.txt\n");
  const std::string Warning = "the section [groups] is not read";
  const auto Times = [&](const std::string& Text) {
    std::size_t Count = 0;
    for (std::size_t At = Text.find(Warning); At != std::string::npos; At = Text.find(Warning, At + 1)) ++Count;
    return Count;
  };
  const std::vector<std::string> Arguments{"check", "--module", Module};
  const ProgramRun Both = RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), Arguments, Root, true, false, true);
  EXPECT_EQ(Both.ExitCode, 1);
  EXPECT_EQ(Times(Both.Err), 1u) << Both.Err;
  const ProgramRun ErrorOnly = RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), Arguments, Root, true);
  EXPECT_EQ(ErrorOnly.ExitCode, 1);
  EXPECT_EQ(Times(ErrorOnly.Out), 1u) << ErrorOnly.Out;
  EXPECT_EQ(Times(ErrorOnly.Err), 0u) << ErrorOnly.Err;
#endif
}

// The slips people make in quorvel.ini, each with the warnings that `check`
// must give for it: the line of the file and what the module does instead.
TEST_F(Host, CheckNamesEverySlipWithItsLine) {
  const std::string Separator(1, ChildSeparator());
  struct Case {
    const char* Name;
    std::string Ini;
    std::vector<std::string> Warnings;  // each a whole line of the warnings block
  };
  const std::string Keys = "the keys are last, byte, kilo, mega, giga, tera, max, directory and threads";
  // 5,000 groups of 5-byte names: the listing holds 2,730 of them whole.
  std::string ManyGroups = "[group]\n";
  for (int Index = 1; Index <= 5000; ++Index) {
    char Line[32];
    std::snprintf(Line, sizeof Line, "G%04d=*.e%04d\n", Index, Index);
    ManyGroups += Line;
  }
  // 300 masks of 7 bytes: 256 lie whole within 2,047 bytes.
  std::string LongList = "[group]\nLong=*.x000";
  for (int Index = 1; Index < 300; ++Index) LongList += ";*.x" + std::to_string(10000 + Index).substr(1);
  LongList += "\nHuge=" + std::string(3000, 'x') + "\nB=*.b\n";
  const std::vector<Case> Cases = {
      {"the listing cut", ManyGroups,
       {"line 2732: the group listing holds at most 16,384 bytes, a zero byte after each name and one at the end, "
        "and is full before this line: the 2270 groups from here on are never read (a name that would cross the "
        "limit is no group either)"}},
      {"the value cut", LongList,
       {"line 2: the group \"Long\": its mask list is longer than the 2,047 bytes that a value is read up to: 256 "
        "masks are kept, and 44 masks are lost, the one at the cut included",
        "line 3: the group \"Huge\": its mask list is longer than the 2,047 bytes that a value is read up to: no "
        "whole mask lies within them, so it is no group"}},
      {"a section spelled [groups]", "[groups]\nDocs=*.txt\n",
       {"line 1: the section [groups] is not read: the plugin reads only [config] and [group], so its 1 key is "
        "never read; did you mean [group]? Its key is checked as if it were"}},
      {"a key spelled directroy", "[config]\ndirectroy=1\n",
       {"line 2: the key \"directroy\" in [config] is not read: " + Keys + "; did you mean \"directory\"?"}},
      {"a group under [config]", "[config]\nDocs=*.txt;*.md\n",
       {"line 2: the key \"Docs\" in [config] is not read: " + Keys + "; it looks like a group, and groups go under [group]"}},
      {"directory=true", "[config]\ndirectory=true\n",
       {"line 2: directory=true: the integer rule refuses \"true\" (it is a word, not a number: write 1 for on, 0 for "
        "off), so " + ReadsAsDefault(DirectoryKey)}},
      {"an inline comment after an integer", "[config]\n\ndirectory=1 ; on\n",
       {"line 3: directory=1 ; on: the integer rule refuses \"1 ; on\" (a \";\" begins a comment only at the start of "
        "a line, so \"; on\" is part of the value), so " + ReadsAsDefault(DirectoryKey)}},
      {"a unit after max", "[config]\nmega=MiB\nmax=5 k\n",
       {"line 3: max=5 k: the integer rule refuses \"5 k\" (nothing may follow the number, and \" k\" does), so "
        + ReadsAsDefault(MaxKey, {"b", "k", "MiB", "G", "T"})}},
      {"max beyond 32 bits", "[config]\nmax=0x1FFFFFFFF\n",
       {"line 2: max=0x1FFFFFFFF: the integer rule refuses \"0x1FFFFFFFF\" (the hexadecimal number needs more than 32 "
        "bits), so " + ReadsAsDefault(MaxKey)}},
      {"a sign before a prefix", "[config]\nmax=-$10\n",
       {"line 2: max=-$10: the integer rule refuses \"-$10\" (no sign may stand before a hexadecimal prefix), so "
        + ReadsAsDefault(MaxKey)}},
      {"a hexadecimal prefix with no digit after it", "[config]\nmax=0x\ndirectory=0XG\n",
       {"line 2: max=0x: the integer rule refuses \"0x\" (a hexadecimal prefix needs digits 0 to 9, a to f after "
        "it), so " + ReadsAsDefault(MaxKey),
        "line 3: directory=0XG: the integer rule refuses \"0XG\" (a hexadecimal prefix needs digits 0 to 9, a to f "
        "after it), so " + ReadsAsDefault(DirectoryKey)}},
      {"a letter after hexadecimal digits", "[config]\nmax=0x4G\n",
       {"line 2: max=0x4G: the integer rule refuses \"0x4G\" (nothing may follow the number, and \"G\" does), so " +
        ReadsAsDefault(MaxKey)}},
      {"threads as a word", "[config]\nthreads=four\n",
       {"line 2: threads=four: the integer rule refuses \"four\" (it is not an integer: decimal with an optional sign, "
        "or hexadecimal after $, x, X, 0x or 0X), so " + ReadsAsDefault(ThreadsKey)}},
      {"max out of range", "[config]\nmax=9999999999\n",
       {"line 2: max=9999999999: the integer rule refuses \"9999999999\" (the number lies outside -2147483648 to "
        "2147483647), so " + ReadsAsDefault(MaxKey)}},
      {"an empty integer", "[config]\nmax=\n",
       {"line 2: max=: the integer rule refuses \"\" (the empty text is no number), so " +
        ReadsAsDefault(MaxKey)}},
      {"a second [group] section", "[group]\nA=*.a\n[config]\nlast=x\n[Group]\nB=*.b\nC=*.c\n",
       {"line 5: a second [Group] section (the first is on line 1): the reader sees only the first, so its 2 keys are "
        "never read; put them in the first"}},
      {"a second key in [config]", "[config]\nlast=a\nlast=b\n",
       {"line 3: a second \"last\" in [config] (the first is on line 2): the reader takes the first, and this line is "
        "never read"}},
      {"a group named twice", "[group]\nDocs=*.txt\nPics=*.jpg\ndocs=*.md\n",
       {"line 4: the group \"docs\" is named twice (first on line 2): both entries are groups, and a lookup of the "
        "name gives the first one's masks, so this one gets \"*.txt\", not its own \"*.md\""}},
      {"a group line without =, then with", "[group]\nDocs\nDocs=*.md\n",
       {"line 2: \"Docs\" has no \"=\", so it is no group",
        "line 3: the group \"Docs\" gets \"*.*\", not its own \"*.md\": a line above names the same key without \"=\", "
        "which the lookup finds first and answers with the default"}},
      {"blanks left by an inline comment", "[group]\nPictures=*.jpg;*.tiff   ; scanned ones\nTexts=*.txt; *.log\n",
       {"line 2: the group \"Pictures\", mask 2 \"*.tiff   \" ends with a blank, so it fits only names that end with "
        "one: a \";\" inside a value separates masks and begins no comment",
        "line 2: the group \"Pictures\", mask 3 \" scanned ones\" begins with a blank, so it fits only names that "
        "begin with one: write no blank after \";\", which separates masks and begins no comment",
        "line 3: the group \"Texts\", mask 2 \" *.log\" begins with a blank, so it fits only names that begin with "
        "one: write no blank after \";\""}},
      {"a tab kept in quotes", "[group]\nTexts=\"\t*.txt\"\n",
       {"line 2: the group \"Texts\", mask 1 \"<09>*.txt\" begins with a tab, so it fits only names that begin with "
        "one: write no blank after \";\""}},
      // Under a code page with lead bytes, the first separator may be the
      // second byte of a character; the one after "c" is none.
      {"a folder mask while directory is off", "[group]\nSource folders=*" + Separator + "src" + Separator + "*\n",
       {"line 2: the group \"Source folders\", mask 1 \"*" + Separator + "src" + Separator + "*\" holds the path "
        "separator \"" + Separator + "\": a file is matched by its name part, which holds none, so it fits nothing "
        "while \"directory\" is off"}},
      {"a UTF-8 mark", "\xEF\xBB\xBF[config]\nlast=x\n[group]\nA=*.a\n",
       {"line 1: the file begins with a UTF-8 mark (the bytes EF BB BF), which the reader takes as part of the first "
        "line, so \"[config]\" there is no section header and the keys below it, up to the next header, are never "
        "read: save the file without the mark",
        "line 2: \"last=x\" stands before any section header, so it is never read (the UTF-8 mark on line 1 hides "
        "its header)"}},
      {"a UTF-8 mark, and the slips that it hides", "\xEF\xBB\xBF[Config]\nmax=big\nlst=x\n",
       {"line 1: the file begins with a UTF-8 mark (the bytes EF BB BF), which the reader takes as part of the first "
        "line, so \"[Config]\" there is no section header and the keys below it, up to the next header, are never "
        "read: save the file without the mark",
        "line 2: \"max=big\" stands before any section header, so it is never read, nor 1 line after it up to the "
        "first header (the UTF-8 mark on line 1 hides its header)",
        "line 2: max=big: the integer rule refuses \"big\" (it is not an integer: decimal with an optional sign, or "
        "hexadecimal after $, x, X, 0x or 0X), so " + ReadsAsDefault(MaxKey),
        "line 3: the key \"lst\" before any section header is not read: " + Keys + "; did you mean \"last\"?"}},
      {"a UTF-8 mark that hides directory=1, and the folder masks that it leaves fitting nothing",
       "\xEF\xBB\xBF[config]\ndirectory=1\n[group]\nSrc=*" + Separator + "src" + Separator + "*\n",
       {"line 1: the file begins with a UTF-8 mark (the bytes EF BB BF), which the reader takes as part of the first "
        "line, so \"[config]\" there is no section header and the keys below it, up to the next header, are never "
        "read: save the file without the mark",
        "line 2: \"directory=1\" stands before any section header, so it is never read (the UTF-8 mark on line 1 "
        "hides its header)",
        "line 4: the group \"Src\", mask 1 \"*" + Separator + "src" + Separator + "*\" holds the path separator \"" +
            Separator + "\": a file is matched by its name part, which holds none, so it fits nothing while "
            "\"directory\" is off (see line 2)"}},
      {"a UTF-8 mark before a comment", "\xEF\xBB\xBF; settings\n[group]\nA=*.a\n",
       {"line 1: the file begins with a UTF-8 mark (the bytes EF BB BF), which the reader takes as part of the first "
        "line; a section header there would be lost: save the file without the mark"}},
      {"a malformed mask", "[group]\nArchives=*.zip;[]\n",
       {"line 2: the group \"Archives\", mask 2 \"[]\": '[]' is an invalid mask at (2)"}},
      {"a key without =", "[config]\ndirectory 1\n", {"line 2: \"directory 1\" has no \"=\", so it sets nothing"}},
      {"a header without ]", "[config]\nlast=x\n[group\nA=*.a\n",
       {"line 3: \"[group\" has no closing \"]\", so it is no section header but a line of the section above",
        "line 4: the key \"A\" in [config] is not read: " + Keys + "; it looks like a group, and groups go under [group] "
        "(line 3 may have meant [group])"}},
      {"lines counted across CR LF and lone CR", "[group]\r\nA=*.a\r\rB=*.b\r\nA=*.c\n",
       {"line 5: the group \"A\" is named twice (first on line 2): both entries are groups, and a lookup of the name "
        "gives the first one's masks, so this one gets \"*.a\", not its own \"*.c\""}},
      {"a setting under [group]", "[config]\nlast=x\n[group]\ndirectory=1\n",
       {"line 4: the group \"directory\" has the name of a [config] key: in [group] it is a group, not that setting"}},
      {"an entry with no name", "[group]\nA=*.a\n=*.b\nC=*.c\n",
       {"line 3: \"=*.b\" has no name before \"=\", and such an entry ends the group listing: the 1 group after it is "
        "never read"}},
      {"masks separated by commas and blanks", "[group]\nPictures=*.jpg,*.png;[,]x\nTexts=*.txt *.log\n",
       {"line 2: the group \"Pictures\", mask 1 \"*.jpg,*.png\" holds a comma: masks are separated by \";\", so it "
        "is one mask, which fits only names that hold a comma",
        "line 3: the group \"Texts\", mask 1 \"*.txt *.log\" holds a blank before \"*\": masks are separated by "
        "\";\", so it is one mask, which fits only names that hold that blank"}},
      {"a lone quote", "[config]\nlast=\"other\n[group]\nDocs=\"*.txt;*.md\n",
       {"line 2: the value of \"last\" keeps its quote, \"\\\"other\": a value loses its quotes only when it begins "
        "and ends with the same one",
        "line 4: the value of \"Docs\" keeps its quote, \"\\\"*.txt;*.md\": a value loses its quotes only when it "
        "begins and ends with the same one"}},
      {"# taken for a comment", "[config]\n#last=x\n[group]\n# pictures\n#Docs=*.txt\n",
       {"line 2: the key \"#last\" in [config] is not read: " + Keys + ": \"#\" begins no comment, \";\" does",
        "line 4: \"# pictures\" has no \"=\", so it is no group: \"#\" begins no comment, \";\" does",
        "line 5: the group \"#Docs\" begins with \"#\", which begins no comment (\";\" does), so this line is a "
        "group"}},
      {"a folder mask without * while directory is on", "[config]\ndirectory=1\n[group]\nSrc=src" + Separator + "*\n",
       {"line 4: the group \"Src\", mask 1 \"src" + Separator + "*\" holds a path separator, so it can fit only a "
        "folder's full path, and it fits from the path's first byte, where no full path begins so: a folder mask "
        "begins with \"*\""}},
      {"an extension without *", "[group]\nDocs=.txt;*.md\n",
       {"line 2: the group \"Docs\", mask 1 \".txt\" has no \"*\", so it fits only the name \".txt\" itself; "
        "\"*.txt\" fits every name that ends so"}},
      {"a catch-all after other groups", "[group]\nDocs=*.txt\nPics=*.jpg\nOther=*.*\n",
       {"line 4: the group \"Other\", mask 1 \"*.*\" fits every file name that holds a dot, and a file takes the "
        "last group that fits, so no such file gets any of the 2 groups above; the fallback for the rest is \"last\""}},
      {"a catch-all after folder groups and a file group", "[config]\ndirectory=1\n[group]\nSrc=*" + Separator +
           "src" + Separator + "*\nDocs=*.txt\nAll=*\n",
       {"line 6: the group \"All\", mask 1 \"*\" fits every file name, and a file takes the last group that fits, so "
        "no such file gets any of the 1 group above; the fallback for the rest is \"last\""}},
      {"a group with nothing after =", "[group]\nDocs=\nTexts=*.txt\n",
       {"line 2: the group \"Docs\" has nothing after \"=\": its one mask is the empty one, which fits no name"}},
      {"a group under a later one that takes its files", "[group]\nManuals=*.1.gz\nArchives=*.gz\n",
       {"line 2: the group \"Manuals\" never gets a file: every name that its masks fit, the group \"Archives\" on line "
        "3 after it fits too (\"*.1.gz\" under \"*.gz\"), and a file takes the last group that fits"}},
      {"groups under later ones, a to z folded", "[group]\nPhotos=IMG_*.jpg\nPictures=*.jpg\nBuild=Makefile;*.mk\n"
       "Make=make*\nMk=*.MK\n",
       {"line 2: the group \"Photos\" never gets a file: every name that its masks fit, the group \"Pictures\" on line "
        "3 after it fits too (\"IMG_*.jpg\" under \"*.jpg\"), and a file takes the last group that fits",
        "line 4: the group \"Build\" never gets a file: every name that its masks fit, groups after it fit too "
        "(\"Makefile\" under \"make*\" of the group \"Make\" on line 5; \"*.mk\" under \"*.MK\" of the group \"Mk\" on "
        "line 6), and a file takes the last group that fits"}},
      {"a folder group under one before it", "[config]\ndirectory=1\n[group]\nAll=*\nDocs=*" + Separator + "docs" +
           Separator + "html\n",
       {"line 5: the group \"Docs\" never gets a folder: every path that its masks fit, the group \"All\" on line 4 "
        "before it fits too (\"*" + Separator + "docs" + Separator + "html\" under \"*\"), and a folder takes the "
        "first group that fits"}},
      {"an ending after another in one mask", "[group]\nMusic=*.mp3;*.flac*.ogg\nPics=IMG_*.jpg*.png*.gif\n",
       {"line 2: the group \"Music\", mask 2 \"*.flac*.ogg\" holds the endings \".flac\" and \".ogg\" in one mask, so it "
        "fits only names that hold them in turn, such as \"a.flac.ogg\": masks are separated by \";\", as in "
        "\"*.flac;*.ogg\"",
        "line 3: the group \"Pics\", mask 1 \"IMG_*.jpg*.png*.gif\" holds the endings \".jpg\", \".png\" and \".gif\" in "
        "one mask, so it fits only names that hold them in turn, such as \"IMG_a.jpg.png.gif\": masks are separated "
        "by \";\", as in \"IMG_*.jpg;*.png;*.gif\""}},
      {"a misspelt directory, and the folder masks that it leaves fitting nothing",
       "[config]\nlast=other\ndiretory=1\n[group]\nSrc=*" + Separator + "src" + Separator + "*\n",
       {"line 3: the key \"diretory\" in [config] is not read: " + Keys + "; did you mean \"directory\"?",
        "line 5: the group \"Src\", mask 1 \"*" + Separator + "src" + Separator + "*\" holds the path separator \"" +
            Separator + "\": a file is matched by its name part, which holds none, so it fits nothing while "
            "\"directory\" is off (line 3 may have meant directory)"}},
      {"a directory that the integer rule refuses, and the folder masks that it leaves fitting nothing",
       "[config]\ndirectory=on\n[group]\nSrc=*" + Separator + "src" + Separator + "*\n",
       {"line 2: directory=on: the integer rule refuses \"on\" (it is a word, not a number: write 1 for on, 0 for "
        "off), so " + ReadsAsDefault(DirectoryKey),
        "line 4: the group \"Src\", mask 1 \"*" + Separator + "src" + Separator + "*\" holds the path separator \"" +
            Separator + "\": a file is matched by its name part, which holds none, so it fits nothing while "
            "\"directory\" is off (see line 2)"}},
      {"a misspelt [group], its entries checked as if it were right",
       "[groups]\nDocs=*.txt\nPics=*.jpg\ndocs=*.md\nArchives=*.zip;[]\n",
       {"line 1: the section [groups] is not read: the plugin reads only [config] and [group], so its 4 keys are "
        "never read; did you mean [group]? Its keys are checked as if it were",
        "line 4: the group \"docs\" is named twice (first on line 2): both entries are groups, and a lookup of the "
        "name gives the first one's masks, so this one gets \"*.txt\", not its own \"*.md\"",
        "line 5: the group \"Archives\", mask 2 \"[]\": '[]' is an invalid mask at (2)"}},
      {"a misspelt [config], and the folder masks that its directory=1 leaves fitting nothing",
       "[Confg]\ndirectory=1\nmax=five\n[group]\nSrc=*" + Separator + "src" + Separator + "*\n",
       {"line 1: the section [Confg] is not read: the plugin reads only [config] and [group], so its 2 keys are "
        "never read; did you mean [config]? Its keys are checked as if it were",
        "line 3: max=five: the integer rule refuses \"five\" (it is not an integer: decimal with an optional sign, or "
        "hexadecimal after $, x, X, 0x or 0X), so " + ReadsAsDefault(MaxKey),
        "line 5: the group \"Src\", mask 1 \"*" + Separator + "src" + Separator + "*\" holds the path separator \"" +
            Separator + "\": a file is matched by its name part, which holds none, so it fits nothing while "
            "\"directory\" is off (line 1 may have meant [config])"}},
      {"masks written with | and parentheses", "[group]\nScripts=*.sh|*.py\nC=*.(c|h)\n",
       {"line 2: the group \"Scripts\", mask 1 \"*.sh|*.py\" holds \"|\": a mask has no alternatives and no "
        "parentheses, so it is one mask, which fits only names that hold that byte: masks are separated by \";\"",
        "line 3: the group \"C\", mask 1 \"*.(c|h)\" holds \"(\": a mask has no alternatives and no parentheses, so "
        "it is one mask, which fits only names that hold that byte: masks are separated by \";\""}},
      {"keys before any section", "last=x\nmax=2\n[group]\nA=*.a\n",
       {"line 1: \"last=x\" stands before any section header, so it is never read, nor 1 line after it up to the "
        "first header"}},
  };
  // The module as the user names it: the warnings name the settings beside
  // it so, "plugin/quorvel.ini:LINE: text".
  const std::string Given = WithSeparators("plugin/") + fs::path(Module).filename().string();
  const std::string Shown = WithSeparators("plugin/quorvel.ini");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteConfig(C.Ini);
    const ProgramRun Run = RunHost({"check", "--module", Given});
    EXPECT_EQ(Run.ExitCode, 1);
    std::string Lines;
    for (const std::string& Warning : C.Warnings) {
      ASSERT_TRUE(Warning.starts_with("line ")) << Warning;
      const std::size_t Colon = Warning.find(':');
      Lines += Shown + ":" + Warning.substr(5, Colon - 5) + Warning.substr(Colon) + "\n";
    }
    const std::string Count = std::to_string(C.Warnings.size()) + (C.Warnings.size() == 1 ? " warning" : " warnings");
    EXPECT_TRUE(Run.Out.starts_with(Lines + "\n" + Shown + ": " + Count + "; ")) << Run.Out;
    EXPECT_EQ(Run.Err, "");
  }
}

TEST_F(Host, CheckJsonCarriesTheSettingsAndEveryWarning) {
  WriteConfig("[config]\nmax=abc\nthreads=4\n[group]\nDocs=*.txt;[]\n");
  const ProgramRun Run = RunHost({"check", "--json", "--module", Module});
  EXPECT_EQ(Run.ExitCode, 1);
  const std::string Settings = (Root / "plugin" / "quorvel.ini").string();
  std::string Escaped;
  for (char Byte : Settings) Escaped += Byte == '\\' ? std::string("\\\\") : std::string(1, Byte);
  EXPECT_NE(Run.Out.find("\"settings\":\"" + Escaped + "\",\"exists\":true,\"config\":{\"last\":\"z\",\"byte\":\"b\","
                         "\"kilo\":\"k\",\"mega\":\"M\",\"giga\":\"G\",\"tera\":\"T\",\"max\":{\"text\":\"abc\","
                         "\"accepted\":false,\"value\":" + DefaultText(MaxKey) + ",\"unit limit\":" +
                         std::to_string(PluginSettings{}.UnitLimit) + ",\"up to\":\"" +
                         PluginSettings{}.UnitLabels[static_cast<std::size_t>(PluginSettings{}.UnitLimit)] +
                         "\"},\"directory\":{\"text\":null,"
                         "\"accepted\":false,\"value\":" + DefaultText(DirectoryKey) + ",\"on\":false},\"threads\":{\"text\":\"4\","
                         "\"accepted\":true,\"value\":4,\"at most\":4}},\"groups\":[{\"name\":\"Docs\",\"masks\":["
                         "{\"mask\":\"*.txt\",\"malformed\":null},{\"mask\":\"[]\",\"malformed\":\"'[]' is an invalid "
                         "mask at (2)\"}]}],\"warnings\":[{\"line\":2,\"kind\":\"not an integer\",\"text\":\"max=abc: "
                         "the integer rule refuses \\\"abc\\\" (it is not an integer: decimal with an optional sign, or "
                         "hexadecimal after $, x, X, 0x or 0X), so " + JsonEscaped(ReadsAsDefault(MaxKey)) + "\",\"as if\":false},"
                         "{\"line\":5,\"kind\":\"malformed mask\",\"text\":\"the group \\\"Docs\\\", mask 2 \\\"[]\\\": "
                         "'[]' is an invalid mask at (2)\",\"as if\":false}]}\n"),
            std::string::npos) << Run.Out;
  EXPECT_TRUE(Run.Out.starts_with("{\"module\":")) << Run.Out;
}

// What a slip would be elsewhere is none here: the example settings, a
// folder mask while directory is on, and a blank inside a mask.
TEST_F(Host, CheckFindsNoSlipInSettingsThatWork) {
  const std::string Separator(1, ChildSeparator());
  for (const std::string& Ini : {std::string(), std::string("[config]\ndirectory=1\n[group]\nSrc=*") + Separator + "src\n",
                                 std::string("[group]\nSpaced=a b*;\"x\"\n; Docs=*.txt\n[config]\nmax= $5\n"),
                                 std::string("[group]\nAll=*\nDocs=*.txt\n"),
                                 // Blanks that belong to the names, and a catch-all below folder groups alone.
                                 std::string("[group]\nCopies=Copy of *;* - Copy.*;*.bak\n"),
                                 // Dot-files named whole, with no extension mask beside them.
                                 std::string("[group]\nDot files=.bashrc;.env;.gitignore\n"),
                                 std::string("[config]\ndirectory=1\n[group]\nSrc=*") + Separator + "src" + Separator + "*\nAll=*\n",
                                 // Every group wins some name: the narrower after the wider, overlaps, a
                                 // mask beside the covered one, "|" inside a set, and groups that only
                                 // a mask of several star groups would cover.
                                 std::string("[group]\nArchives=*.gz\nManuals=*.1.gz\n"),
                                 std::string("[group]\nA=a*\nB=*b\nPictures=IMG_*.jpg;*.png\nJpeg=*.jpg\n"),
                                 std::string("[group]\nBars=[|]x;[(]*\n"),
                                 std::string("[group]\nAb=a*b\nAny=*a*b*\n"),
                                 std::string("[config]\ndirectory=1\n[group]\nA=a*\nB=*b\nTexts=*.txt;\n"),
                                 // A separator inside a set is one byte among others: "x" is in First.
                                 "[group]\nFirst=[" + Separator + "x];*.c\nSecond=*.c\nThird=[!" + Separator + "]y\n",
                                 // Files take the last group: the narrower after the wider is the order
                                 // they need, and the folders that the wider takes first were never meant.
                                 std::string("[config]\ndirectory=1\n[group]\nArchives=*.gz\nManuals=*.1.gz\n"),
                                 std::string("[config]\ndirectory=1\n[group]\nAll=*\nDocs=*.txt\n"),
                                 // One ending of two dots, and a star group after the ending.
                                 std::string("[group]\nArchives=*.tar.gz;*.tgz;*.tar.*\nBackups=*.bak*\n")}) {
    SCOPED_TRACE(Ini);
    WriteConfig(Ini);
    const ProgramRun Run = RunHost({"check", "--module", Module});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Out;
    EXPECT_EQ(Run.Err, "");
    EXPECT_EQ(Run.Out, (Root / "plugin" / "quorvel.ini").string() +
                           ": every mask is well formed, and nothing looks like a slip.\n");
  }
  UseExampleSettings();
  const ProgramRun Example = RunHost({"check", "--module", Module});
  EXPECT_EQ(Example.ExitCode, 0) << Example.Out;
  EXPECT_EQ(Example.Err, "");
}

// A settings file that stands beside the module but cannot be read is read
// as absent: every key has its default, which check must not pass in silence.
TEST_F(Host, CheckNamesASettingsFileThatCannotBeRead) {
  const std::string Defaults = ": the module reads it as absent, so every key has its default and there are no groups";
  const fs::path Settings = Root / "plugin" / "quorvel.ini";
  fs::remove(Settings);
  fs::create_directories(Settings / "inside");
  const ProgramRun Folder = RunHost({"check", "--module", Module});
  EXPECT_EQ(Folder.ExitCode, 1) << Folder.Out;
  EXPECT_EQ(Folder.Out, Settings.string() + ": the settings file is a folder" + Defaults + "\n\n" + Settings.string() +
                            ": 1 warning; every mask is well formed.\n");
  EXPECT_EQ(Folder.Err, "");
  const ProgramRun Json = RunHost({"check", "--json", "--module", Module});
  EXPECT_EQ(Json.ExitCode, 1);
  EXPECT_NE(Json.Out.find("\"warnings\":[{\"line\":0,\"kind\":\"unreadable\",\"text\":\"the settings file is a folder" +
                          Defaults + "\",\"as if\":false}]"),
            std::string::npos)
      << Json.Out;
#if !defined(_WIN32)
  fs::remove_all(Settings);
  WriteConfig("[config]\nmax=4\n");
  fs::permissions(Settings, fs::perms::owner_write);
  const ProgramRun Locked = RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), {"check", "--module", Module}, Root, false, true);
  EXPECT_EQ(Locked.ExitCode, 1) << Locked.Out;
  EXPECT_TRUE(Locked.Out.starts_with(Settings.string() + ": the settings file cannot be read (Permission denied)" +
                                     Defaults + "\n"))
      << Locked.Out;
  // A FIFO that a writer filled: named, and never read, by check or by the module.
  fs::remove(Settings);
  ASSERT_EQ(mkfifo(Settings.c_str(), 0600), 0);
  const int Writer = open(Settings.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(Writer, 0);
  const std::string Written = "[config]\nlast=fifo\n";
  ASSERT_EQ(write(Writer, Written.data(), Written.size()), static_cast<ssize_t>(Written.size()));
  const ProgramRun Fifo = RunHost({"check", "--settings", "--module", Module});
  EXPECT_EQ(Fifo.ExitCode, 1) << Fifo.Out;
  EXPECT_TRUE(Fifo.Out.starts_with(Settings.string() + ": the settings file is a FIFO, no regular file" + Defaults + "\n"))
      << Fifo.Out;
  EXPECT_EQ(Fifo.Err, "");
  EXPECT_NE(Fifo.Out.find("  last       \"" + std::string(ConfigSettings[LastKey].TextDefault) + "\""), std::string::npos)
      << Fifo.Out;
  std::string Left(Written.size(), '\0');
  EXPECT_EQ(read(Writer, Left.data(), Left.size()), static_cast<ssize_t>(Written.size()));
  EXPECT_EQ(Left, Written);
  close(Writer);
#endif
}

TEST_F(Host, OptionsStandOnEitherSideOfTheCommandAndShortOnesCombine) {
  const ProgramRun Apart = Ask({"--tsv", "-r", "-t", "tree"});
  ASSERT_EQ(Apart.ExitCode, 0) << Apart.Err;
  for (const std::vector<std::string>& Arguments :
       {std::vector<std::string>{"-rt", "--tsv", "tree"}, {"tree", "-tr", "--tsv"}, {"--tsv", "tree", "-r", "--totals"}}) {
    const ProgramRun Run = Ask(Arguments);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Run.Out, Apart.Out);
  }
  // The command after the module, and -m joined to its value.
  const ProgramRun Check = RunHost({"-m", Module, "check"});
  EXPECT_EQ(Check.ExitCode, 0) << Check.Err;
  EXPECT_NE(Check.Out.find("every mask is well formed"), std::string::npos);
  const ProgramRun Joined = RunHost({"-m" + Module, "check"});
  EXPECT_EQ(Joined.Out, Check.Out);
  const ProgramRun Why = RunHost({"--module", Module, "why", "--short", WithSeparators("tree/notes.txt")});
  EXPECT_EQ(Why.ExitCode, 0) << Why.Err;
  EXPECT_EQ(Why.Out, WithSeparators("tree/notes.txt") + "  \"Texts\"  group 2, mask 1 \"*.txt\", the last group that fits\n");
  // A path that is also a command's name is a path after the first word.
  WriteFile(Root / "check", "");
  const ProgramRun Path = Ask({"--tsv", "tree/notes.txt", "check"});
  EXPECT_EQ(Path.ExitCode, 0) << Path.Err;
  EXPECT_NE(Path.Out.find("\ncheck\tother\t0 b\t0 b\n"), std::string::npos) << Path.Out;
}

TEST_F(Host, APathThatNamesNothingIsNamedAndTheOtherRowsAreShown) {
  const ProgramRun Run = Ask({"--tsv", "tree/notes.txt", "tree/nope", "tree/Makefile"});
  EXPECT_EQ(Run.ExitCode, 4);
  EXPECT_EQ(Run.Out, WithSeparators("Path\tGroup\tSize (Hex)\tSize (Dec)\n"
                                    "tree/notes.txt\tTexts\t999 b\t999 b\n"
                                    "tree/Makefile\tother\t10 b\t10 b\n", true));
  EXPECT_EQ(Run.Err, "quorvel-host: no such file or folder: " + WithSeparators("tree/nope") + "\n");
}

// A folder that its user may not read cannot be listed; the message gives
// the system's own reason, and the other rows are shown.
TEST_F(Host, AFolderThatCannotBeListedIsNamedWithTheSystemsReason) {
#if defined(_WIN32)
  GTEST_SKIP() << "folder permissions are a POSIX fixture";
#else
  fs::create_directories(Root / "tree" / "locked" / "inside");
  fs::permissions(Root / "tree" / "locked", fs::perms::none);
  const ProgramRun Run = RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), {"--module", Module, "--tsv", "-r", "tree"},
                                    Root, false, true);
  fs::permissions(Root / "tree" / "locked", fs::perms::owner_all);
  EXPECT_EQ(Run.ExitCode, 5);
  EXPECT_NE(Run.Out.find("tree/locked\t\t<on demand>\t<on demand>\ntree/Makefile\tother\t10 b\t10 b\n"), std::string::npos)
      << Run.Out;
  EXPECT_EQ(Run.Err, "quorvel-host: cannot list the folder tree/locked: Permission denied\n");
#endif
}

// Many folders that cannot be listed are told as one count with the first
// few and their reasons, each once; --all names every one. The rows and
// summary tell them alike.
TEST_F(Host, FoldersThatCannotBeListedAreToldAsOneCount) {
#if defined(_WIN32)
  GTEST_SKIP() << "folder permissions are a POSIX fixture";
#else
  std::vector<fs::path> Locked;
  for (const char* Name : {"l1", "l2", "l3", "l4", "l5", "l6", "l7"}) {
    Locked.push_back(Root / "tree" / "docs" / Name);
    fs::create_directories(Locked.back() / "inside");
    fs::permissions(Locked.back(), fs::perms::none);
  }
  const auto Run = [&](std::vector<std::string> Arguments) {
    Arguments.insert(Arguments.begin(), {"--module", Module});
    return RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), Arguments, Root, false, true);
  };
  const std::vector<std::vector<std::string>> Commands = {{"--tsv", "-r", "tree"}, {"summary", "tree"}};
  std::vector<ProgramRun> Brief, All;
  for (const std::vector<std::string>& Command : Commands) {
    Brief.push_back(Run(Command));
    std::vector<std::string> WithAll = Command;
    WithAll.insert(WithAll.begin(), "--all");
    All.push_back(Run(WithAll));
  }
  for (const fs::path& Folder : Locked) fs::permissions(Folder, fs::perms::owner_all);
  const auto Lines = [](const std::string& Text) {
    std::vector<std::string> Out;
    for (std::size_t Start = 0, End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
      Out.push_back(Text.substr(Start, End - Start));
    return Out;
  };
  for (std::size_t Index = 0; Index < Commands.size(); ++Index) {
    SCOPED_TRACE(Commands[Index].front());
    EXPECT_EQ(Brief[Index].ExitCode, 5);
    EXPECT_EQ(All[Index].ExitCode, 5);
    const std::vector<std::string> Shown = Lines(Brief[Index].Err), Every = Lines(All[Index].Err);
    ASSERT_EQ(Shown.size(), 7u) << Brief[Index].Err;
    EXPECT_EQ(Shown.front(), "quorvel-host: 7 folders cannot be listed, the first 5 of them:");
    EXPECT_EQ(Shown.back(), "  and 2 folders more (--all names every one)");
    ASSERT_EQ(Every.size(), 8u) << All[Index].Err;
    EXPECT_EQ(Every.front(), "quorvel-host: 7 folders cannot be listed:");
    // Every folder once, with the system's reason, in the order walked.
    std::vector<std::string> Named(Every.begin() + 1, Every.end());
    for (const std::string& Line : Named) {
      EXPECT_TRUE(Line.starts_with("  tree/docs/l") && Line.ends_with(": Permission denied")) << Line;
      EXPECT_EQ(std::count(Named.begin(), Named.end(), Line), 1) << Line;
    }
    EXPECT_TRUE(std::equal(Shown.begin() + 1, Shown.end() - 1, Named.begin())) << Brief[Index].Err;
  }
#endif
}

// A folder whose full path is longer than the system takes (4,096 bytes on
// Linux) is still a folder of the listing: it is named as one that cannot
// be listed, with the system's reason, not passed over as a file.
TEST_F(Host, AFolderTooDeepToListIsNamedNotPassedOver) {
#if defined(_WIN32)
  GTEST_SKIP() << "the path limit is a POSIX fixture";
#else
  // Made and removed through open folders, as no full path reaches the end.
  const std::string Step(99, 's');
  constexpr int Depth = 45;  // 45 steps of 100 bytes: past 4,096
  std::vector<int> Folders{open((Root / "tree").c_str(), O_RDONLY | O_DIRECTORY)};
  for (int Level = 0; Level < Depth && Folders.back() >= 0; ++Level) {
    ASSERT_EQ(mkdirat(Folders.back(), Step.c_str(), 0755), 0);
    Folders.push_back(openat(Folders.back(), Step.c_str(), O_RDONLY | O_DIRECTORY));
  }
  ASSERT_GE(Folders.back(), 0);
  const ProgramRun Run = Ask({"--tsv", "-r", "tree"});
  for (std::size_t Level = Folders.size() - 1; Level > 0; --Level) {
    close(Folders[Level]);
    unlinkat(Folders[Level - 1], Step.c_str(), AT_REMOVEDIR);
  }
  close(Folders[0]);
  EXPECT_EQ(Run.ExitCode, 5) << Run.Err;
  EXPECT_TRUE(Run.Err.starts_with("quorvel-host: cannot list the folder tree/" + Step + "/")) << Run.Err;
  EXPECT_TRUE(Run.Err.ends_with("/" + Step + ": File name too long\n")) << Run.Err;
#endif
}

TEST_F(Host, EveryGroupEmptyThroughAMalformedMaskGivesOneHintNamingCheck) {
  WriteConfig("[group]\nTexts=*.txt\nArchives=*.zip;[]\n");
  const ProgramRun Run = Ask({"-l", "tree"});
  EXPECT_EQ(Run.ExitCode, 0);
  EXPECT_EQ(Run.Err,
            "<on demand>: a folder total put off until asked for; --totals asks at once.\n"
            "quorvel-host: every Group is empty: the group \"Archives\", mask 2 \"[]\", is malformed ('[]' is an "
            "invalid mask at (2)), and one malformed mask fails every Group request; quorvel-host check names them "
            "all\n");
  // Without the malformed mask, no hint, though no Group is shown either.
  WriteConfig("[config]\nlast=\n[group]\nTexts=*.txt\n");
  EXPECT_EQ(Ask({"--tsv", "-l", "tree/empty", "tree/Makefile"}).Err, "");
}

TEST_F(Host, WhyShortGivesOneLinePerPath) {
  UseExampleSettings();
  const ProgramRun Run = AskWhy({"--short", "example/readme.tar.gz", "example/src", "example/docs"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  const bool Windows = ChildSeparator() == '\\';
  EXPECT_EQ(Run.Out, WithSeparators("example/readme.tar.gz") + "  \"Archives\"        group 3, mask 3 \"*.tar.gz\", the last group that fits\n" +
                         WithSeparators("example/src") + "            \"Source folders\"  group 5, " +
                         (Windows ? "mask 1 \"*\\src\"" : "mask 2 \"*/src\"") + ", the first group that fits\n" +
                         WithSeparators("example/docs") + "           \"other\"           the fallback from \"last\": no group fits\n");

  // A folder while directory is off, and a request that a malformed mask fails.
  fs::remove_all(Root / "example");
  UseExampleSettings({{"directory=1", "directory=0"}, {"Archives=*.zip;", "Archives=[];*.zip;"}});
  const ProgramRun Off = AskWhy({"--short", "example/docs", "example/readme.tar.gz"});
  EXPECT_EQ(Off.ExitCode, 1);
  EXPECT_EQ(Off.Out, WithSeparators("example/docs") + "           \"\"        a folder, and \"directory\" is off\n" +
                         WithSeparators("example/readme.tar.gz") + "  no Group  the request fails: group 3 \"Archives\", mask 1 \"[]\" is malformed\n");
}

// The brief and the full forms of why and summary on the fixture's tree,
// exactly: the brief one begins with the answer and its rule and gives each
// group one line; near misses show for the group named, or for all.
TEST_F(Host, WhyAndSummaryInTheirShortAndLongForms) {
  const std::string Settings = "Settings  " + (Root / "plugin" / "quorvel.ini").string() + "\n\n";
  const std::string Zip = WithSeparators("tree/readme.zip"), Docs = WithSeparators("tree/docs");
  const std::string Brief =
      "  Answer       \"Archives\" (code 8); the module's field 0 (\"Group\") answers the same\n"
      "  Rule         a file takes the last group that fits: group 3, \"Archives\"\n"
      "  Folder test  no folder: a file is matched by its name part, \"readme.zip\"\n"
      "  Groups       1. \"Pictures\"  none fits\n"
      "               2. \"Texts\"     fits \"read*\"\n";
  const std::string DocsBrief = Docs + "\n"
      "  Answer       \"\" (code 8); the module's field 0 (\"Group\") answers the same\n"
      "  Rule         a folder, and \"directory\" is off: folders get the empty text\n";
  struct Case {
    std::vector<std::string> Arguments;
    std::string Out;
  };
  const std::vector<Case> Cases = {
      {{"why", "tree/readme.zip", "tree/docs"},
       Settings + Zip + "\n" + Brief + "               3. \"Archives\"  fits \"*.zip\"\n\n" + DocsBrief},
      {{"why", "--group", "Texts", "tree/readme.zip"},
       Settings + Zip + "\n" + Brief +
           "                  mask 1  \"*.txt\"  does not fit: the text holds none of \"t\", \"x\", in either case\n"
           "                  mask 2  \"read*\"  fits\n"
           "               3. \"Archives\"  fits \"*.zip\"\n"},
      {{"why", "--all", "tree/readme.zip"},
       Settings + Zip + "\n"
           "  Asked as     \"" + (Root / WithSeparators("tree/readme.zip")).string() + "\"\n"
           "  Folder test  no folder: a file is matched by its name part, \"readme.zip\"\n"
           "  Groups       3 in file order, every mask tried:\n"
           "    1. \"Pictures\"\n"
           "         mask 1  \"*.jpg\"  does not fit: the text holds none of \"j\", \"g\", in either case\n"
           "         mask 2  \"*.png\"  does not fit: the text holds none of \"n\", \"g\", in either case\n"
           "    2. \"Texts\"\n"
           "         mask 1  \"*.txt\"  does not fit: the text holds none of \"t\", \"x\", in either case\n"
           "         mask 2  \"read*\"  fits\n"
           "    3. \"Archives\"\n"
           "         mask 1  \"*.zip\"  fits\n"
           "  Rule         a file takes the last group that fits: group 3, \"Archives\"\n"
           "  Answer       \"Archives\" (code 8)\n"
           "  Module       \"Archives\" (code 8), from field 0 (\"Group\") of the loaded module: the same\n"},
      {{"why", "--short", "tree/readme.zip", "tree/docs"},
       Zip + "  \"Archives\"  group 3, mask 1 \"*.zip\", the last group that fits\n" +
           Docs + "        \"\"          a folder, and \"directory\" is off\n"},
      {{"summary", "tree"},
       "Group       Files  Links  Folders  Bytes  Size\n"
       "\"Texts\"     2      0      0        2999   2 k\n"
       "\"Pictures\"  1      0      0        1023   1023 b\n"
       "\"other\"     1      0      0        10     10 b\n"
       "\"Archives\"  1      0      0        5      5 b\n"
       "\"\"          0      0      2        0      0 b\n"
       "\n"
       "In all: 5 files, 0 links and 2 folders, 4037 bytes (3 k), in 5 Groups.\n"
       "\"\": the empty Group, which every folder gets while \"directory\" is off.\n"
       "\"other\": the fallback from \"last\", for whatever fits no group.\n"},
      {{"summary", "--tsv", "tree"},
       "Group\tFiles\tLinks\tFolders\tBytes\nTexts\t2\t0\t0\t2999\nPictures\t1\t0\t0\t1023\nother\t1\t0\t0\t10\n"
       "Archives\t1\t0\t0\t5\n\t0\t0\t2\t0\n"},
  };
  for (const Case& C : Cases) {
    std::string Joined;
    for (const std::string& Argument : C.Arguments) Joined += Argument + " ";
    SCOPED_TRACE(Joined);
    const ProgramRun Run = Ask(C.Arguments);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Run.Out, C.Out);
    EXPECT_EQ(Run.Err, "");
  }

  // A group that is not there is named, and every group keeps its one line.
  const ProgramRun Unknown = Ask({"why", "--group", "Music", "tree/readme.zip"});
  EXPECT_EQ(Unknown.Out, Settings + Zip + "\n" + Brief + "               3. \"Archives\"  fits \"*.zip\"\n");
  EXPECT_EQ(Unknown.Err, "quorvel-host: no group \"Music\" in " + (Root / "plugin" / "quorvel.ini").string() +
                             ", so no group's masks are shown one by one\n");

  // A file in nine groups: the brief form stays within 15 lines.
  std::string Nine = "[group]\n";
  for (int Index = 1; Index <= 9; ++Index) Nine += "G" + std::to_string(Index) + "=*.zip;read*;*e*;*.txt\n";
  WriteConfig(Nine);
  const ProgramRun Many = Ask({"why", "tree/readme.zip"});
  EXPECT_EQ(Many.ExitCode, 0) << Many.Err;
  EXPECT_EQ(std::count(Many.Out.begin(), Many.Out.end(), '\n'), 15) << Many.Out;
  EXPECT_NE(Many.Out.find("               9. \"G9\"  fits \"*.zip\", \"read*\", \"*e*\"\n"), std::string::npos) << Many.Out;
}

// The groups that the listing leaves out and the lists cut short, after the
// groups that are tried.
TEST_F(Host, WhyShowsTheCuts) {
  WriteConfig("[group]\nHuge=" + std::string(3000, 'x') + "\nB=*.b\n");
  const ProgramRun Run = AskWhy({"--all", "tree/notes.txt"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_NE(Run.Out.find("  Groups       1 in file order, every mask tried:\n"
                         "    1. \"B\"\n"
                         "         mask 1  \"*.b\"  does not fit: the text holds no \"b\", in either case\n"
                         "  Cut          \"Huge\": its mask list is cut at 2,047 bytes, and no whole mask is left, so "
                         "it is no group\n"
                         "  Rule         "),
            std::string::npos) << Run.Out;
  const ProgramRun Json = AskWhy({"--json", "tree/notes.txt"});
  EXPECT_NE(Json.Out.find("\"cuts\":{\"groups left out\":0,\"short lists\":[{\"name\":\"Huge\",\"masks kept\":0,"
                          "\"masks lost\":1}]}"),
            std::string::npos) << Json.Out;
}

// A mask fits from the text's first byte, and a folder's text is its full
// path: a folder mask without "*" before it fits no folder.
TEST_F(Host, WhyNamesTheFirstByteTrapOfAFolderMask) {
  UseExampleSettings({{"Source folders=*\\src;*/src", "Source folders=*\\src;*/src\nExamples=examples"}});
  const ProgramRun Run = AskWhy({"--all", "example"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_NE(Run.Out.find("    6. \"Examples\"\n"
                         "         mask 1  \"examples\"  does not fit: it begins with \"e\", and the text does not in "
                         "either case: a mask fits from the text's first byte, and a folder's text is its full path, "
                         "so a folder mask begins with \"*\"\n"),
            std::string::npos) << Run.Out;
  const ProgramRun Json = AskWhy({"--json", "example"});
  EXPECT_NE(Json.Out.find("{\"mask\":\"examples\",\"verdict\":\"does not fit\",\"traps\":[{\"trap\":\"first byte\",\"byte\":\"E\","),
            std::string::npos) << Json.Out;
}

// The module in a folder whose name is more than ASCII, as under a user's
// own folder: the settings beside it are found, by the module for its Group
// answers and by the host for its labels. On Windows the name is one of the
// ANSI code page's own, made with its A calls: a double-byte character whose
// second byte is "\", or the euro sign, which no byte-for-byte reading gets
// right.
TEST_F(Host, SummaryReadsTheSettingsBesideAModuleInAFolderOfAnyName) {
#if defined(_WIN32)
  const std::string Name = UserLeadBytes()[0x95] ? "\x95\x5C" : "\x80";
  const std::string Folder = (Root / "plugin-").string() + Name;
  ASSERT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr));
  const std::string Moved = Folder + "\\" + fs::path(Module).filename().string();
  ASSERT_TRUE(CopyFileA(Module.c_str(), Moved.c_str(), TRUE));
#else
  const std::string Folder = (Root / "plugin-\xE9").string();
  fs::create_directories(Folder);
  const std::string Moved = Folder + "/" + fs::path(Module).filename().string();
  fs::copy_file(Module, Moved);
#endif
  std::FILE* Settings = std::fopen((Folder + std::string(1, ChildSeparator()) + "quorvel.ini").c_str(), "wb");
  ASSERT_NE(Settings, nullptr);
  std::fputs("[config]\nlast=other\nmax=1\nbyte=bytes\n[group]\nPictures=*.jpg;*.png\nTexts=*.txt;read*\n", Settings);
  std::fclose(Settings);
  const ProgramRun Run = RunHost({"summary", "--module", Moved, "tree"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(Run.Out,
            "Group       Files  Links  Folders  Bytes  Size\n"
            "\"Texts\"     3      0      0        3004   3004 bytes\n"
            "\"Pictures\"  1      0      0        1023   1023 bytes\n"
            "\"other\"     1      0      0        10     10 bytes\n"
            "\"\"          0      0      2        0      0 bytes\n"
            "\n"
            "In all: 5 files, 0 links and 2 folders, 4037 bytes (4037 bytes), in 4 Groups.\n"
            "\"\": the empty Group, which every folder gets while \"directory\" is off.\n"
            "\"other\": the fallback from \"last\", for whatever fits no group.\n");
  EXPECT_EQ(Run.Err, "");
}

// The small tree of the fixture, whose groups and sizes are known, with one
// large file that takes no room: every group's files, links, folders and
// bytes.
TEST_F(Host, SummaryCountsTheFilesFoldersAndBytesOfEveryGroup) {
  fs::create_directories(Root / "tree" / "docs" / "deep");
  WriteFile(Root / "tree" / "docs" / "deep" / "scan.png", "");
  fs::resize_file(Root / "tree" / "docs" / "deep" / "scan.png", 5'000'000'123);
  const ProgramRun Tsv = RunHost({"summary", "--module", Module, "--tsv", "tree"});
  EXPECT_EQ(Tsv.ExitCode, 0) << Tsv.Err;
  EXPECT_EQ(Tsv.Err, "");
  // The most bytes first; the folders, ungrouped, get the empty Group. Every
  // byte counts, though the rows show "4 G" for the large file.
  EXPECT_EQ(Tsv.Out,
            "Group\tFiles\tLinks\tFolders\tBytes\n"
            "Pictures\t2\t0\t0\t5000001146\n"
            "Texts\t2\t0\t0\t2999\n"
            "other\t1\t0\t0\t10\n"
            "Archives\t1\t0\t0\t5\n"
            "\t0\t0\t3\t0\n");

  const ProgramRun Table = RunHost({"-m", Module, "summary", "tree"});
  EXPECT_EQ(Table.ExitCode, 0) << Table.Err;
  EXPECT_EQ(Table.Out,
            "Group       Files  Links  Folders  Bytes       Size\n"
            "\"Pictures\"  2      0      0        5000001146  " + DefaultSizeText(5000001146) + "\n"
            "\"Texts\"     2      0      0        2999        2 k\n"
            "\"other\"     1      0      0        10          10 b\n"
            "\"Archives\"  1      0      0        5           5 b\n"
            "\"\"          0      0      3        0           0 b\n"
            "\n"
            "In all: 6 files, 0 links and 3 folders, 5000004160 bytes (" + DefaultSizeText(5000004160) + "), in 5 Groups.\n"
            "\"\": the empty Group, which every folder gets while \"directory\" is off.\n"
            "\"other\": the fallback from \"last\", for whatever fits no group.\n");
  // Each hint once, in the report.
  EXPECT_EQ(Table.Err, "");

  const ProgramRun Json = RunHost({"summary", "--json", "--module", Module, "tree"});
  EXPECT_EQ(Json.Out,
            "{\"groups\":["
            "{\"group\":\"Pictures\",\"code\":8,\"files\":2,\"links\":0,\"folders\":0,\"bytes\":5000001146},"
            "{\"group\":\"Texts\",\"code\":8,\"files\":2,\"links\":0,\"folders\":0,\"bytes\":2999},"
            "{\"group\":\"other\",\"code\":8,\"files\":1,\"links\":0,\"folders\":0,\"bytes\":10},"
            "{\"group\":\"Archives\",\"code\":8,\"files\":1,\"links\":0,\"folders\":0,\"bytes\":5},"
            "{\"group\":\"\",\"code\":8,\"files\":0,\"links\":0,\"folders\":3,\"bytes\":0}"
            "],\"files\":6,\"links\":0,\"folders\":3,\"bytes\":5000004160}\n");

  // With directory on, the folders take part, matched by their full paths; a
  // file given stands for itself, a folder given is not counted, only what
  // it holds, and a path that names nothing is named while the rest counts.
  WriteConfig("[config]\nlast=other\ndirectory=1\n[group]\nPictures=*.jpg;*.png\nTexts=*.txt;read*\n"
              "Folders=*" + std::string(1, ChildSeparator()) + "d*\n");
  const ProgramRun Mixed = RunHost({"summary", "--module", Module, "--tsv", WithSeparators("tree/docs"),
                                    WithSeparators("tree/notes.txt"), "nowhere", WithSeparators("tree/empty")});
  EXPECT_EQ(Mixed.ExitCode, 4);
  EXPECT_EQ(Mixed.Out,
            "Group\tFiles\tLinks\tFolders\tBytes\n"
            "Pictures\t1\t0\t0\t5000000123\n"
            "Texts\t2\t0\t0\t2999\n"
            "Folders\t0\t0\t1\t0\n");
  EXPECT_EQ(Mixed.Err, "quorvel-host: no such file or folder: nowhere\n");
}

// The summary walks as the module's folder total does: links to folders are
// followed, into the tree, out of it and back up, and each folder is walked
// once, so its bytes are the folder's total in the Size column. A folder
// reached again through a link is an entry where it is listed; a link to
// anything but a folder is an entry of no bytes, counted apart from the files.
TEST_F(Host, SummaryBytesAreTheSizeColumnsTotalWhateverTheLinks) {
  WriteConfig("[config]\nlast=other\nmax=1\n[group]\nPictures=*.jpg;*.png\nTexts=*.txt;read*\nArchives=*.zip\n");
  fs::create_directories(Root / "outside" / "inner");
  WriteFile(Root / "outside" / "big.jpg", std::string(3000, 'b'));
  WriteFile(Root / "outside" / "inner" / "x.txt", std::string(7, 'x'));
  struct Case {
    const char* Title;
    std::vector<std::pair<const char*, const char*>> Links;  // where, and to what from there
    const char* Asked;
    std::size_t Files, LinkCount, Folders;
    std::int64_t Bytes;
    const char* Group;  // one group of the JSON output, or null
    bool FolderLinksOnly;  // all that Wine can make
  };
  const Case Cases[] = {
      {"no link", {}, "tree", 5, 0, 2, 4037, nullptr, true},
      {"a link to a folder outside the tree", {{"tree/out", "../outside"}}, "tree", 7, 0, 4, 7044,
       "{\"group\":\"Pictures\",\"code\":8,\"files\":2,\"links\":0,\"folders\":0,\"bytes\":4023}", true},
      {"a link to a folder inside the tree", {{"tree/again", "docs"}}, "tree", 5, 0, 3, 4037,
       "{\"group\":\"Texts\",\"code\":8,\"files\":2,\"links\":0,\"folders\":0,\"bytes\":2999}", true},
      {"a link back up", {{"tree/docs/up", ".."}}, "tree", 5, 0, 3, 4037, nullptr, true},
      {"two links to one folder outside, and a link from it back into the tree",
       {{"tree/out", "../outside"}, {"tree/docs/out", "../../outside"}, {"outside/inner/home", "../../tree"}},
       "tree", 7, 0, 6, 7044, nullptr, true},
      {"the tree asked for through a link", {{"linked", "tree"}, {"tree/docs/up", ".."}}, "linked", 5, 0, 3, 4037,
       nullptr, true},
      {"links to a file inside, a file outside and nothing",
       {{"tree/photo.png", "photo.JPG"}, {"tree/big.jpg", "../outside/big.jpg"}, {"tree/gone.zip", "nowhere"}},
       "tree", 5, 3, 2, 4037, "{\"group\":\"Pictures\",\"code\":8,\"files\":1,\"links\":2,\"folders\":0,\"bytes\":1023}",
       false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title);
    if (!C.FolderLinksOnly && ChildSeparator() != '/') continue;  // Wine lists a link to a file as the file
    bool Linked = true;
    for (const auto& [At, Target] : C.Links) Linked = Link(At, Target) && Linked;
    if (Linked) {
      const auto Column = TsvCells(Ask({"--tsv", "-t", C.Asked}).Out);
      ASSERT_EQ(Column.size(), 2u);
      EXPECT_EQ(Column[1].at(2), std::to_string(C.Bytes) + " b");
      const ProgramRun Table = Ask({"summary", C.Asked});
      EXPECT_EQ(Table.ExitCode, 0) << Table.Err;
      const std::string InAll = "\nIn all: " + std::to_string(C.Files) + " files, " + std::to_string(C.LinkCount) +
                                (C.LinkCount == 1 ? " link" : " links") + " and " + std::to_string(C.Folders) +
                                " folders, " + std::to_string(C.Bytes) + " bytes (";
      EXPECT_NE(Table.Out.find(InAll), std::string::npos) << Table.Out;
      if (C.Group != nullptr) {
        const ProgramRun Json = Ask({"summary", "--json", C.Asked});
        EXPECT_NE(Json.Out.find(C.Group), std::string::npos) << Json.Out;
      }
    }
    for (const auto& [At, Target] : C.Links) Unlink(At);
    if (!Linked) GTEST_SKIP() << "links to folders cannot be made here";
  }
}

// The folder that summary names when it cannot list one is the one where
// the walk stands, whichever folders it entered and left before, listed or
// skipped as walked already, and the walk goes on beside it.
TEST_F(Host, SummaryNamesTheFolderItCannotListWhereverTheWalkWentBefore) {
#if defined(_WIN32)
  GTEST_SKIP() << "folder permissions are a POSIX fixture";
#else
  fs::create_directories(Root / "tree" / "docs" / "locked" / "inside");
  fs::create_directories(Root / "tree" / "docs" / "open");
  WriteFile(Root / "tree" / "docs" / "open" / "a.txt", std::string(40, 'a'));
  // Links back up, made after the locked folder, so that some are listed
  // before it whatever order the file system lists in.
  for (const char* Up : {"up1", "up2", "up3", "up4"}) ASSERT_TRUE(Link(std::string("tree/docs/") + Up, ".."));
  fs::permissions(Root / "tree" / "docs" / "locked", fs::perms::none);
  const ProgramRun Run = RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), {"--module", Module, "summary", "tree"}, Root,
                                    false, true);
  fs::permissions(Root / "tree" / "docs" / "locked", fs::perms::owner_all);
  EXPECT_EQ(Run.ExitCode, 5);
  const std::string Named = "quorvel-host: cannot list the folder tree/docs/locked: Permission denied\n";
  EXPECT_TRUE(Run.Err.starts_with(Named) && Run.Err.find("cannot list", Named.size()) == std::string::npos) << Run.Err;
  EXPECT_NE(Run.Out.find("\nIn all: 6 files, 0 links and 8 folders, 4077 bytes ("), std::string::npos) << Run.Out;
#endif
}

// On Windows a listing gives names that the ANSI code page may not hold, and
// no 8-bit path then names the entry (a best fit, "A" for "\u0100", would name
// another): its bytes count all the same, apart, in a row of entries not
// asked, and so does all below such a folder.
TEST_F(Host, SummaryCountsEntriesNamedOutsideTheCodePageWithoutAskingThem) {
#if !defined(_WIN32)
  GTEST_SKIP() << "names outside the ANSI code page are a Windows fixture";
#else
  WriteConfig("[config]\nlast=other\nmax=1\n[group]\nPictures=*.jpg;*.png\nTexts=*.txt;read*\nArchives=*.zip\n");
  const std::wstring Tree = L"\\\\?\\" + (Root / "tree").wstring();
  const std::wstring Folder = Tree + L"\\\ud55c\uae00";  // Hangul, in neither code page 1252 nor 932
  ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
  for (const auto& [Path, Bytes] : {std::pair{Folder + L"\\inside.txt", 50}, {Tree + L"\\\u0100.txt", 30}}) {
    const HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    DWORD Written = 0;
    ::WriteFile(File, std::string(static_cast<std::size_t>(Bytes), 'w').data(), static_cast<DWORD>(Bytes), &Written, nullptr);
    CloseHandle(File);
  }
  const auto Column = TsvCells(Ask({"--tsv", "-t", "tree"}).Out);
  ASSERT_EQ(Column.size(), 2u);
  EXPECT_EQ(Column[1].at(2), "4117 b");
  const ProgramRun Run = Ask({"summary", "--tsv", "tree"});
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_EQ(Run.Out,
            "Group\tFiles\tLinks\tFolders\tBytes\n"
            "Texts\t2\t0\t0\t2999\n"
            "Pictures\t1\t0\t0\t1023\n"
            "<not asked>\t2\t0\t1\t80\n"
            "other\t1\t0\t0\t10\n"
            "Archives\t1\t0\t0\t5\n"
            "\t0\t0\t2\t0\n");
  EXPECT_NE(Run.Err.find("quorvel-host: not asked: "), std::string::npos) << Run.Err;
  const ProgramRun Json = Ask({"summary", "--json", "tree"});
  EXPECT_NE(Json.Out.find("{\"group\":null,\"code\":null,\"files\":2,\"links\":0,\"folders\":1,\"bytes\":80}"),
            std::string::npos) << Json.Out;
  EXPECT_TRUE(Json.Out.ends_with(",\"files\":7,\"links\":0,\"folders\":3,\"bytes\":4117}\n")) << Json.Out;
#endif
}

// While a summary runs long and standard error is a terminal, the entries
// seen and the elapsed time show there, and are cleared before the rest.
TEST_F(Host, SummaryShowsItsProgressOnATerminal) {
  if (ChildSeparator() != '/') GTEST_SKIP() << "a pseudo terminal is a POSIX fixture";
  const std::string ModuleCopy = CopyRepliesModule({"a-text", "slow"});
  const ProgramRun Run =
      RunProgram(SystemPath(QUORVEL_HOST_PROGRAM), {"summary", "--module", ModuleCopy, "--tsv", "codes"}, Root, true);
  EXPECT_EQ(Run.ExitCode, 0);
  // The fixture's Group is "text" for both.
  EXPECT_EQ(Run.Out, "Group\tFiles\tLinks\tFolders\tBytes\ntext\t2\t0\t0\t0\n");
  EXPECT_EQ(Run.Err.substr(0, 5), "\r\xE2\x80\xA6 ") << Run.Err;
  EXPECT_NE(Run.Err.find("\r\xE2\x80\xA6 1 entry, 0 folders, 1."), std::string::npos) << Run.Err;
  const std::string& Shown = Run.Err;
  ASSERT_GE(Shown.size(), 2u);
  const std::size_t Clear = Shown.rfind('\r', Shown.size() - 2);
  ASSERT_NE(Clear, std::string::npos);
  EXPECT_EQ(Shown.substr(Clear), "\r" + std::string(Shown.size() - Clear - 2, ' ') + "\r");
}

// The summary is the sum of the rows that --recursive shows: each row's
// Group, and the bytes of each file, read from its size text while "max"
// keeps every size in bytes.
TEST_F(Host, SummaryAddsUpTheRowsOfARecursiveListing) {
  UseExampleSettings({{"max=3", "max=1"}});
  const auto Rows = TsvCells(Ask({"--tsv", "-r", "example"}).Out);
  std::map<std::string, std::tuple<std::size_t, std::size_t, long long>> Sums;
  for (std::size_t Index = 1; Index < Rows.size(); ++Index) {
    auto& [Files, Folders, Bytes] = Sums[Rows[Index].at(1)];
    const std::string& Size = Rows[Index].at(3);
    if (Size == "<on demand>") {
      ++Folders;
      continue;
    }
    ++Files;
    ASSERT_TRUE(Size.ends_with(" b")) << Size;
    Bytes += std::stoll(Size);
  }
  const auto Summary = TsvCells(RunHost({"summary", "--module", Module, "--tsv", "example"}).Out);
  ASSERT_EQ(Summary.size(), Sums.size() + 1);
  for (std::size_t Index = 1; Index < Summary.size(); ++Index) {
    const auto& Row = Summary[Index];
    SCOPED_TRACE(Row.at(0));
    ASSERT_TRUE(Sums.contains(Row.at(0)));
    const auto& [Files, Folders, Bytes] = Sums[Row.at(0)];
    EXPECT_EQ(Row.at(1), std::to_string(Files));
    EXPECT_EQ(Row.at(2), "0");  // the example holds no link
    EXPECT_EQ(Row.at(3), std::to_string(Folders));
    EXPECT_EQ(Row.at(4), std::to_string(Bytes));
  }
}

}  // namespace
}  // namespace quorvel

#endif  // QUORVEL_HOST_PROGRAM
