// The quorvel.ini files of the Group benchmarks, natively and under Wine:
// the bench file, ten groups of five masks each in the forms users write;
// sections of many groups, for the cost of each group; the bench file
// grown to 400 KB, for the cost of its line ends; and 8,000 groups of names
// chosen to collide in a careless hash, against 8,000 ordinary ones.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quorvel::bench {

inline std::string GroupSection() {
  const char* Groups[10][5] = {
      {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.webp"},  {"*.txt", "*.md", "read*", "*.rst", "*.log"},
      {"*.zip", "*.7z", "*.rar", "*.tar.gz", "*.tgz"},  {"*.c", "*.cpp", "*.h", "*.hpp", "*.cc"},
      {"*.mp3", "*.flac", "*.ogg", "*.wav", "*.m4a"},    {"*.mp4", "*.mkv", "*.avi", "*.mov", "*.webm"},
      {"*.doc", "*.docx", "*.odt", "*.rtf", "*.pdf"},   {"*.xls", "*.xlsx", "*.ods", "*.csv", "*.tsv"},
      {"[a-c]*.bak", "*.old", "*~", "*.tmp", "*.swp"}, {"Makefile", "*.mk", "CMake*", "*.cmake", "*.ninja"},
  };
  std::string Text = "[config]\nlast=other\n[group]\n";
  for (int Group = 0; Group < 10; ++Group) {
    Text += "Group" + std::to_string(Group) + "=";
    for (int Mask = 0; Mask < 5; ++Mask) Text += std::string(Mask ? ";" : "") + Groups[Group][Mask];
    Text += "\n";
  }
  return Text;
}

// Groups Group0001 to GroupNNNN of three masks each, names of nine bytes, so
// that 1,600 of them still fit the listing's 16,384 bytes; the masks
// fit no name of the benchmarks.
inline std::string ManyGroups(int Groups) {
  std::string Text = "[config]\nlast=other\n[group]\n";
  for (int Index = 1; Index <= Groups; ++Index) {
    char Line[80];
    std::snprintf(Line, sizeof Line, "Group%04d=*.a%04d;*.b%04d;*.c%04d\n", Index, Index, Index, Index);
    Text += Line;
  }
  return Text;
}

// The bench file and a section of some 400 KB after it that no request
// reads, every line ended by LineEnd: what each byte of a file costs.
inline std::string LongFile(std::string_view LineEnd) {
  std::string Text;
  const std::string Short = GroupSection();
  for (const char Byte : Short) {
    if (Byte == '\n') Text += LineEnd;
    else Text += Byte;
  }
  Text.append("[history]").append(LineEnd);
  for (int Index = 0; Text.size() < 400 * 1024; ++Index) {
    char Line[80];
    std::snprintf(Line, sizeof Line, "entry%05d=renamed Group%d to Group%d", Index, Index % 10, (Index + 1) % 10);
    Text.append(Line).append(LineEnd);
  }
  return Text;
}

// 8,000 groups of names of 17 bytes, of one mask that fits no name of the
// benchmarks. With Colliding, names that differ only in the 0x20 bit of
// bytes that are no letters ("@" and "`"), which a hash that sets that bit
// of every byte takes as one name; otherwise ordinary names. The first 910
// fit the listing, and every one is indexed.
inline std::string NamedGroups(bool Colliding) {
  std::string Text = "[config]\nlast=other\n[group]\n";
  for (int Index = 0; Index < 8000; ++Index) {
    std::string Name = "k";
    if (Colliding) {
      for (int Bit = 0; Bit < 13; ++Bit) Name += (Index >> Bit & 1) != 0 ? '`' : '@';
    } else {
      char Digits[16];
      std::snprintf(Digits, sizeof Digits, "group%08d", Index);
      Name += Digits;
    }
    Text += Name + "end=*.none\n";
  }
  return Text;
}

}  // namespace quorvel::bench
