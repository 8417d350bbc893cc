// Windows: LoadLibraryA and GetProcAddress, full paths from GetFullPathNameA,
// listings from FindFirstFileA, all in the ANSI code page as a file manager
// hands paths to a content plugin; characters are that code page's too.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HostSystem.h"

namespace quorvel::host {

namespace {

struct FindCloser {
  void operator()(HANDLE Find) const noexcept { FindClose(Find); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

std::string SystemMessage(DWORD Code) {
  char* Text = nullptr;
  const DWORD Length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code,
      0, reinterpret_cast<LPSTR>(&Text), 0, nullptr);
  std::string Message = Length != 0 ? std::string(Text, Length) : "system error " + std::to_string(Code);
  LocalFree(Text);
  while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r' || Message.back() == ' '))
    Message.pop_back();
  // Inserts are not filled in; the file is named by the caller.
  for (std::size_t At; (At = Message.find("%1")) != std::string::npos;) Message.replace(At, 2, "the file");
  return Message;
}

bool IsRoot(const std::string& Path) {
  // "C:\" and "\\server\share\" keep their separator; so does a lone "\".
  if (Path.size() <= 1) return true;
  if (Path.size() == 3 && Path[1] == ':') return true;
  if (Path.starts_with("\\\\")) {
    std::size_t Separators = 0;
    for (std::size_t Index = 2; Index < Path.size(); ++Index) Separators += Path[Index] == '\\';
    return Separators <= 2;
  }
  return false;
}

}  // namespace

void ModuleHandleDeleter::operator()(void* Handle) const noexcept { FreeLibrary(static_cast<HMODULE>(Handle)); }

ModuleLoad LoadModule(const std::string& Path) {
  // A command-line program answers with a message, never with a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ModuleLoad Load;
  Load.Handle.reset(LoadLibraryA(Path.c_str()));
  if (!Load.Handle) Load.Error = SystemMessage(GetLastError());
  return Load;
}

AnyFunction FindExport(const ModuleHandle& Module, const char* Name) {
  return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(Module.get()), Name));
}

std::optional<std::string> HostProgramPath() {
  char Buffer[MAX_PATH + 1];
  const DWORD Length = GetModuleFileNameA(nullptr, Buffer, sizeof Buffer);
  if (Length == 0 || Length >= sizeof Buffer) return std::nullopt;
  return std::string(Buffer, Length);
}

std::string FullPath(const std::string& Path) {
  const DWORD Needed = GetFullPathNameA(Path.c_str(), 0, nullptr, nullptr);
  if (Needed == 0) return Path;
  std::string Full(Needed, '\0');
  const DWORD Length = GetFullPathNameA(Path.c_str(), Needed, Full.data(), nullptr);
  if (Length == 0 || Length >= Needed) return Path;
  Full.resize(Length);
  while (!IsRoot(Full) && (Full.back() == '\\' || Full.back() == '/')) Full.pop_back();
  return Full;
}

bool EntryExists(const std::string& Path) { return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolderPath(const std::string& Path) {
  const DWORD Attributes = GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLinkPath(const std::string& Path) {
  const DWORD Attributes = GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool AppendHostName(std::string& Path, std::string_view WalkName) {
  // The units are copied out, as a listing's bytes need not be aligned for wchar_t.
  std::wstring Wide(WalkName.size() / sizeof(wchar_t), L'\0');
  std::memcpy(Wide.data(), WalkName.data(), Wide.size() * sizeof(wchar_t));
  const int Count = static_cast<int>(Wide.size());
  if (Count == 0) return true;
  const int Length = WideCharToMultiByte(CP_ACP, 0, Wide.data(), Count, nullptr, 0, nullptr, nullptr);
  if (Length <= 0) return false;
  const std::size_t Start = Path.size();
  Path.resize(Start + static_cast<std::size_t>(Length));
  WideCharToMultiByte(CP_ACP, 0, Wide.data(), Count, Path.data() + Start, Length, nullptr, nullptr);
  // A name that the code page holds comes back as it was; one that it only
  // resembles (a stand-in or a best fit: "?" or "a" for "\u00E4") names
  // another entry or none.
  std::wstring Back(Wide.size(), L'\0');
  const int BackLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, Path.data() + Start, Length, Back.data(), Count);
  if (BackLength != Count || Back != Wide) {
    Path.resize(Start);
    return false;
  }
  return true;
}

FileKind KindOfFile(const std::string& Path) {
  const DWORD Attributes = GetFileAttributesA(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD Code = GetLastError();
    return {false, false, Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND ? "" : SystemMessage(Code)};
  }
  if ((Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {true, false, "a folder"};
  if ((Attributes & FILE_ATTRIBUTE_DEVICE) != 0) return {true, false, "a device"};
  return {true, true, {}};
}

std::filesystem::path LibraryPath(const std::string& Path) {
  const int Size = static_cast<int>(Path.size());
  const int Length = MultiByteToWideChar(CP_ACP, 0, Path.data(), Size, nullptr, 0);
  std::wstring Wide(static_cast<std::size_t>(std::max(Length, 0)), L'\0');
  if (Length > 0) MultiByteToWideChar(CP_ACP, 0, Path.data(), Size, Wide.data(), Length);
  return std::filesystem::path(Wide);
}

std::string SystemPath(const std::filesystem::path& Path) {
  const std::wstring& Wide = Path.native();
  const int Size = static_cast<int>(Wide.size());
  const int Length = WideCharToMultiByte(CP_ACP, 0, Wide.data(), Size, nullptr, 0, nullptr, nullptr);
  std::string Narrow(static_cast<std::size_t>(std::max(Length, 0)), '\0');
  if (Length > 0) WideCharToMultiByte(CP_ACP, 0, Wide.data(), Size, Narrow.data(), Length, nullptr, nullptr);
  return Narrow;
}

// A folder's entries are files or folders; what else may answer to a path
// (a pipe, a console) is no entry that stands beside a module.
std::optional<std::string> NoRegularFile(const std::string&) { return std::nullopt; }

std::optional<std::string> WhyUnreadable(const std::string& Path) {
  // Opened as the module opens its settings, so that what fails here fails there.
  HANDLE File = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
  CloseHandle(File);
  return std::nullopt;
}

std::optional<std::vector<ListedEntry>> ListEntries(const std::string& Path, std::string& Reason) {
  const std::string Pattern = Path + (Path.ends_with('\\') ? "*" : "\\*");
  WIN32_FIND_DATAA Data{};
  HANDLE First = FindFirstFileA(Pattern.c_str(), &Data);
  if (First == INVALID_HANDLE_VALUE) {
    Reason = SystemMessage(GetLastError());
    return std::nullopt;
  }
  FindHandle Find(First);
  std::vector<ListedEntry> Entries;
  do {
    const std::string Name = Data.cFileName;
    if (Name == "." || Name == "..") continue;
    const bool OwnFolder = (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    Entries.push_back({Name, OwnFolder});
  } while (FindNextFileA(Find.get(), &Data));
  return Entries;
}

void UseUsersCharacterSet() {}

namespace {

// Whether Wide, Count UTF-16 units, goes back into the ANSI code page as
// exactly Bytes: a conversion that guessed or put in a stand-in is no
// decoding.
bool GivesBack(const wchar_t* Wide, int Count, std::string_view Bytes) {
  BOOL UsedDefault = FALSE;
  const int Length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide, Count, nullptr, 0, nullptr, &UsedDefault);
  if (Length != static_cast<int>(Bytes.size()) || UsedDefault) return false;
  std::string Back(static_cast<std::size_t>(Length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide, Count, Back.data(), Length, nullptr, &UsedDefault);
  return !UsedDefault && Back == Bytes;
}

}  // namespace

ShownCharacter CharacterAt(std::string_view Text, std::size_t Index) {
  const auto Byte = static_cast<unsigned char>(Text[Index]);
  if (Byte < 0x20 || Byte == 0x7F) return {1, -1};
  if (Byte < 0x80) return {1, 1};
  const std::size_t Length = IsDBCSLeadByte(Byte) ? 2 : 1;
  if (Index + Length > Text.size()) return {0, -1};
  wchar_t Wide[2] = {};
  const int Count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, Text.data() + Index, static_cast<int>(Length),
                                        Wide, 2);
  if (Count != 1 || !GivesBack(Wide, 1, Text.substr(Index, Length))) return {0, -1};
  // A byte that the code page leaves undefined may come back as a C1 control.
  if (Wide[0] >= 0x80 && Wide[0] <= 0x9F) return {Length, -1};
  return {Length, static_cast<int>(Length)};
}

std::optional<std::string> TextAsUtf8(std::string_view Text) {
  if (std::all_of(Text.begin(), Text.end(), [](char Byte) { return static_cast<unsigned char>(Byte) < 0x80; }))
    return std::string(Text);
  const int Size = static_cast<int>(Text.size());
  const int WideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, Text.data(), Size, nullptr, 0);
  if (WideLength <= 0) return std::nullopt;
  std::wstring Wide(static_cast<std::size_t>(WideLength), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, Text.data(), Size, Wide.data(), WideLength);
  if (!GivesBack(Wide.data(), WideLength, Text)) return std::nullopt;
  const int Utf8Length = WideCharToMultiByte(CP_UTF8, 0, Wide.data(), WideLength, nullptr, 0, nullptr, nullptr);
  if (Utf8Length <= 0) return std::nullopt;
  std::string Utf8(static_cast<std::size_t>(Utf8Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Wide.data(), WideLength, Utf8.data(), Utf8Length, nullptr, nullptr);
  return Utf8;
}

void WriteLineFeedsAsTheyStand() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// A console answers GetConsoleMode; a file or a pipe does not. _isatty would
// also call the NUL device a terminal.
bool IsConsole(DWORD Which) {
  DWORD Mode = 0;
  return GetConsoleMode(GetStdHandle(Which), &Mode) != 0;
}

}  // namespace

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

const char* ProgressMark() { return "..."; }

}  // namespace quorvel::host
