// The two functions that the host finds by name. Nothing else is exported.
#pragma once

#include <cstdint>

// The host's interface prescribes stdcall on 32-bit Windows; the .def file
// keeps the names undecorated there. On POSIX everything else is hidden.
#if defined(_WIN32)
#define QUORVEL_EXPORT
#define QUORVEL_CALL __stdcall
#else
#define QUORVEL_EXPORT __attribute__((visibility("default")))
#define QUORVEL_CALL
#endif

extern "C" {

QUORVEL_EXPORT std::int32_t QUORVEL_CALL ContentGetSupportedField(std::int32_t FieldIndex, char* FieldName,
                                                                   char* Units, std::int32_t MaxLength);

QUORVEL_EXPORT std::int32_t QUORVEL_CALL ContentGetValue(char* FileName, std::int32_t FieldIndex,
                                                          std::int32_t UnitIndex, void* FieldValue,
                                                          std::int32_t MaxLength, std::int32_t Flags);
}
