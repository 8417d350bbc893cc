// Windows: a folder's entries reached through the folder's own open handle
// rather than through a path, so that the system resolves one name, and at
// most the one link that it may be, however deep the folder lies and however
// many links led there. A path stops where the system stops following links
// in one lookup (40 under Wine) or at its 32,767 characters; a handle does
// not.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/windows/WindowsHandle.h"

namespace quorvel {

// Opens Name, one name of the folder open as Folder, with Access and the
// sharing of every walk's opens; a folder when AsFolder. Links and
// junctions are followed. On failure the handle is empty and the last error
// is the system's reason, as the Win32 calls leave it.
FileHandle OpenInFolder(HANDLE Folder, std::wstring_view Name, ACCESS_MASK Access, bool AsFolder);

// The attributes of Name in the folder open as Folder, as the folder test
// reads them; INVALID_FILE_ATTRIBUTES with the last error set when they
// cannot be had.
DWORD AttributesInFolder(HANDLE Folder, std::wstring_view Name);

}  // namespace quorvel
