// What the host program asks of the operating system: loading a module and
// finding its exports, naming paths as a file manager does, listing folders
// and telling whether standard error is a terminal.
//
// HostSystemPosix.cpp and HostSystemWindows.cpp define the same functions;
// the build compiles one. The host is no part of the module, so it keeps its
// own small layer instead of widening the module's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The content-plugin interface prescribes stdcall on 32-bit Windows; on every
// other target the keyword is ignored or absent.
#if defined(_WIN32)
#define QUORVEL_HOST_CALL __stdcall
#else
#define QUORVEL_HOST_CALL
#endif

namespace quorvel::host {

using SupportedFieldFunction = std::int32_t(QUORVEL_HOST_CALL*)(std::int32_t FieldIndex, char* FieldName,
                                                                 char* Units, std::int32_t MaxLength);
using GetValueFunction = std::int32_t(QUORVEL_HOST_CALL*)(char* FileName, std::int32_t FieldIndex,
                                                           std::int32_t UnitIndex, void* FieldValue,
                                                           std::int32_t MaxLength, std::int32_t Flags);

// ---- Modules ---------------------------------------------------------------

// Owns a module loaded through the system loader and unloads it when it goes.
struct ModuleHandleDeleter {
  void operator()(void* Handle) const noexcept;
};
using ModuleHandle = std::unique_ptr<void, ModuleHandleDeleter>;

struct ModuleLoad {
  ModuleHandle Handle;  // empty when loading failed
  std::string Error;    // then the system's reason
};

// Loads the module file at Path (a full path, so that no search is made).
ModuleLoad LoadModule(const std::string& Path);

// Any function; cast to the export's real type before it is called.
using AnyFunction = void (*)();

// The export named Name, or nullptr when the module has none by that name.
AnyFunction FindExport(const ModuleHandle& Module, const char* Name);

// ---- Paths and files -------------------------------------------------------

// The full path of this program, or nothing when the system cannot tell.
std::optional<std::string> HostProgramPath();

// Path as a file manager names it to a plugin: absolute, without "." or ".."
// parts and without a trailing separator unless it is a root.
std::string FullPath(const std::string& Path);

// Whether anything stands at Path: a file, a folder or a link, even a link
// whose target is gone.
bool EntryExists(const std::string& Path);

// Whether Path is a folder, through links.
bool IsFolderPath(const std::string& Path);

// Whether Path is itself a link: POSIX a symbolic link, Windows a reparse
// point. A link to a folder is also a folder.
bool IsLinkPath(const std::string& Path);

// Appends WalkName, a name in the form that the module's folder walk lists
// (UTF-16LE on Windows, the bytes as they are on POSIX), to Path in this
// system's own form, the ANSI code page on Windows; false, with Path as it
// was, when the code page cannot hold the name, so that no 8-bit path names
// its entry.
bool AppendHostName(std::string& Path, std::string_view WalkName);

// What stands at Path, through links, told by its attributes alone: nothing
// is opened, since opening a FIFO waits for a writer.
struct FileKind {
  bool Exists = false;   // false also when the system cannot tell; then Kind holds its reason
  bool Regular = false;  // a plain file, which may be a module
  std::string Kind;      // otherwise what it is: "a folder", "a FIFO (named pipe)", ...
};
FileKind KindOfFile(const std::string& Path);

// A path in this system's own form (the ANSI code page on Windows) as the
// standard library holds paths, and back: the library's own conversion of
// a narrow text is not the code page's.
std::filesystem::path LibraryPath(const std::string& Path);
std::string SystemPath(const std::filesystem::path& Path);

// Why the file at Path cannot be opened for reading, in the system's own
// words; nothing when it can.
std::optional<std::string> WhyUnreadable(const std::string& Path);

// What the entry at Path is, links followed, when it is neither a regular
// file nor a folder ("a FIFO", "a device", "a socket"), which the module
// reads as absent; nothing otherwise. Asked without opening it.
std::optional<std::string> NoRegularFile(const std::string& Path);

struct ListedEntry {
  std::string Name;
  bool IsOwnFolder = false;  // a folder that is not reached through a link
};

// The entries of the folder at Path, "." and ".." left out, in the listing's
// order; nothing when the folder cannot be listed, and then Reason holds the
// system's own words for why.
std::optional<std::vector<ListedEntry>> ListEntries(const std::string& Path, std::string& Reason);

// ---- Text ------------------------------------------------------------------

// Takes the character set in which names are shown from the user's locale
// (POSIX). A locale that names none (plain "C" or "POSIX") is taken as
// C.UTF-8, as terminals and file names now are. Windows shows the ANSI code
// page's characters and needs nothing.
void UseUsersCharacterSet();

// The character at Text[Index] as a terminal shows it: its length in bytes
// (0 when the bytes there do not decode) and the columns it takes (-1 for a
// character that is not shown, a control character among them). POSIX:
// mbrtowc and wcwidth under the locale; Windows: the ANSI code page, in
// which a double-byte character takes two columns and any other one.
struct ShownCharacter {
  std::size_t Length = 0;
  int Columns = -1;
};
ShownCharacter CharacterAt(std::string_view Text, std::size_t Index);

// Text from the file system or quorvel.ini in UTF-8, when it is text: on
// POSIX when it is valid UTF-8 already, on Windows when its ANSI code page
// characters convert and give back the very same bytes. Nothing otherwise.
std::optional<std::string> TextAsUtf8(std::string_view Text);

// ---- Terminal --------------------------------------------------------------

// Makes standard output and error write a line feed as it stands, so that
// the output is the same bytes on every system (Windows would add a CR).
void WriteLineFeedsAsTheyStand();

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// The mark that begins the elapsed-time line: an ellipsis where terminals
// take UTF-8, three dots where the console's code page may not.
const char* ProgressMark();

}  // namespace quorvel::host
