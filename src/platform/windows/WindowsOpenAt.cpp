// Windows: opens relative to a folder's handle through NtCreateFile, whose
// object attributes take a root directory where CreateFileW takes only a
// path. ntdll.dll is in every process; its two functions are looked up at
// each call, so that the module imports nothing more and keeps nothing.
#include "platform/windows/WindowsOpenAt.h"

#include <winternl.h>

namespace quorvel {

namespace {

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorCall = ULONG(NTAPI*)(NTSTATUS);

template <typename Call>
Call NtCall(HMODULE Ntdll, const char* Name) noexcept {
  return Ntdll == nullptr ? nullptr : reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(Ntdll, Name)));
}

}  // namespace

FileHandle OpenInFolder(HANDLE Folder, std::wstring_view Name, ACCESS_MASK Access, bool AsFolder) {
  const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto Create = NtCall<CreateFileCall>(Ntdll, "NtCreateFile");
  const auto StatusToError = NtCall<StatusToErrorCall>(Ntdll, "RtlNtStatusToDosError");
  // A name's length is counted in bytes in 16 bits.
  if (Create == nullptr || StatusToError == nullptr || Name.empty() || Name.size() > 0x7FFF) {
    SetLastError(Create == nullptr || StatusToError == nullptr ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_NAME);
    return FileHandle(INVALID_HANDLE_VALUE);
  }
  UNICODE_STRING Text;
  Text.Length = Text.MaximumLength = static_cast<USHORT>(Name.size() * sizeof(wchar_t));
  Text.Buffer = const_cast<PWSTR>(Name.data());
  OBJECT_ATTRIBUTES Attributes;
  InitializeObjectAttributes(&Attributes, &Text, OBJ_CASE_INSENSITIVE, Folder, nullptr);
  IO_STATUS_BLOCK Status{};
  HANDLE Opened = nullptr;
  // Backup intent opens a folder as FILE_FLAG_BACKUP_SEMANTICS does;
  // synchronous, as the listing calls on the handle expect.
  const ULONG Options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT | (AsFolder ? FILE_DIRECTORY_FILE : 0);
  const NTSTATUS Result = Create(&Opened, Access | SYNCHRONIZE, &Attributes, &Status, nullptr, 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, Options, nullptr, 0);
  if (Result < 0) {
    SetLastError(StatusToError(Result));
    return FileHandle(INVALID_HANDLE_VALUE);
  }
  return FileHandle(Opened);
}

DWORD AttributesInFolder(HANDLE Folder, std::wstring_view Name) {
  const FileHandle Entry = OpenInFolder(Folder, Name, FILE_READ_ATTRIBUTES, false);
  FILE_BASIC_INFO Basic;
  if (!Entry || !GetFileInformationByHandleEx(Entry.Get(), FileBasicInfo, &Basic, sizeof Basic))
    return INVALID_FILE_ATTRIBUTES;
  return Basic.FileAttributes;
}

}  // namespace quorvel
