// The quorvel.ini of the Group benchmarks, natively and under Wine: ten
// groups of five masks each, in the forms users write.
#pragma once

#include <string>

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

}  // namespace quorvel::bench
