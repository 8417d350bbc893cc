// One table of profile files and what the raw reads answer on them, asked of
// our reader on every platform and, in the Windows builds, of
// GetPrivateProfileStringA as well, so that under Wine both readers face the
// same answers. The few answers in which Wine is known to part from Windows
// carry Wine's answer and the reason beside them: our reader gives the
// Windows answer, the system's call under Wine gives Wine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "SystemProfileReader.h"
#include "config/Profile.h"
#include "config/ProfileReport.h"
#include "config/ProfileLines.h"

namespace quorvel {
namespace {

using namespace std::literals;

// One call on the file: a value lookup, or the key listing when Listing.
struct Question {
  // Picks which of the two calls is made. For a listing only Section is passed on, so Key and
  // Default keep their empty values and mean nothing.
  bool Listing = false;
  std::string Section;
  std::string Key;
  std::string Default;
  std::string Answer;  // the bytes that the call counts, as Windows gives them
  // Where Wine answers otherwise: its answer and why.
  std::optional<std::string> WineAnswer;
  // Set together with WineAnswer by OnWine, and read only where that answer applies. A WineAnswer
  // without a reason would append a null pointer to a std::string in the trace.
  const char* WineReason = nullptr;
  // Narrows WineAnswer to runs in a double-byte code page. In a single-byte one, Wine is held to
  // Answer like Windows. Without a WineAnswer the flag has no effect.
  bool OnlyInDoubleByteCodePage = false;
};

// The views are copied into the Question's own strings, so temporaries such as Repeat('v', 2046)
// may be passed, although the table outlives them.
Question Value(std::string_view Section, std::string_view Key, std::string_view Default,
               std::string_view Answer) {
  Question Asked;
  Asked.Section = Section;
  Asked.Key = Key;
  Asked.Default = Default;
  Asked.Answer = Answer;
  return Asked;
}

// Answer is the listing's raw bytes, with a zero byte after each name. Literals for it therefore
// need the sv suffix: "k\0j\0"sv is 4 bytes, while the same literal without it would stop at the
// first zero and expect just "k". An empty answer means that nothing is listed.
Question Keys(std::string_view Section, std::string_view Answer) {
  Question Asked;
  Asked.Listing = true;
  Asked.Section = Section;
  Asked.Answer = Answer;
  return Asked;
}

// Works on its own copy and leaves Answer alone, so a wrapped question still holds our reader to
// the Windows answer. Only the system reader's test looks at what is added here.
Question OnWine(Question Asked, std::string_view WineAnswer, const char* Reason) {
  Asked.WineAnswer = std::string(WineAnswer);
  Asked.WineReason = Reason;
  return Asked;
}

// As OnWine, but the other answer is expected only when the code page is double-byte as well.
Question InDoubleByteWine(Question Asked, std::string_view WineAnswer, const char* Reason) {
  Asked = OnWine(std::move(Asked), WineAnswer, Reason);
  Asked.OnlyInDoubleByteCodePage = true;
  return Asked;
}

// Bytes with an empty File puts an empty file in place, which is a different case from Missing,
// where nothing stands at the path. Folder puts a directory there.
enum class FileKind { Bytes, Missing, Folder };

// Kind comes last and has a default, so a table row may stop after its questions and be an
// ordinary file. The test of the reader's lines parses File directly and ignores Kind, so there
// the rows for no file and for a folder are simply empty texts.
struct IniCase {
  const char* Title;
  std::string File;
  std::vector<Question> Questions;
  FileKind Kind = FileKind::Bytes;
};

// The parentheses matter: braces would choose the initializer-list constructor and take Count for
// a character.
std::string Repeat(char Byte, std::size_t Count) { return std::string(Count, Byte); }

// Widens each byte to two by adding a zero high byte, which is right only for text below 0x80.
// After the mark, "[" becomes 00 5B in big-endian order and 5B 00 in little-endian order, so n
// characters give 2 + 2n bytes.
std::string Utf16(std::string_view Ascii, bool BigEndian) {
  std::string Bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char Byte : Ascii) {
    if (BigEndian) Bytes.push_back('\0');
    Bytes.push_back(Byte);
    if (!BigEndian) Bytes.push_back('\0');
  }
  return Bytes;
}

// key0000=v0 to key2099=v2099: 8 bytes a name in the listing, 16,800 in all.
std::string ManyKeys() {
  std::string File = "[g]\n";
  // At 8 bytes a name the listing reaches 16,384 bytes with 2048 names, so 2100 go well past the
  // limit. The value repeats the index, so a lookup of a key beyond the cut, such as key2099,
  // shows that the cut affects the listing and not the lookups.
  for (int Index = 0; Index < 2100; ++Index) {
    char Line[32];
    std::snprintf(Line, sizeof Line, "key%04d=v%d\n", Index, Index);
    File += Line;
  }
  return File;
}

// The listing of the first Count entries of ManyKeys, so the name format here must stay the same
// as there. FirstNames(2047) is 2047 * 8 = 16,376 bytes; the table adds the 6 bytes of "key204" to
// arrive at the cut of 16,382, in the middle of key2047.
std::string FirstNames(int Count) {
  std::string Listing;
  for (int Index = 0; Index < Count; ++Index) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "key%04d", Index);
    // Appending Name stops at its terminator, so the zero byte that ends a name in a listing has
    // to be added separately.
    Listing.append(Name).push_back('\0');
  }
  return Listing;
}

// Questions keep only the pointer to their reason, so it must point to text that outlives the
// table, as a string literal does.
const char* const Utf8MarkOnWine =
    "Wine skips a UTF-8 mark and decodes the file; Windows reads the mark as text of the first line";

// Every row is used by all the tests below, so a new one must hold for our reader, for the
// system's and for the reader's lines. A File with zero bytes inside needs the s suffix, or it
// ends at the first of them. A hex escape takes in every hex digit that follows: "\x1Ak" is two
// bytes, but a letter from a to f in place of the k would be swallowed by the escape.
std::vector<IniCase> Cases() {
  // Lengths on both sides of the 2047-byte cut, for values inside quotes. Q2045 with its two
  // quotes is exactly 2047 bytes, while Q2046 and Q2047 pass the limit only through their quotes.
  // They must come back whole, which shows that the quotes are taken off before the value is cut.
  const std::string Q2045 = Repeat('q', 2045), Q2046 = Repeat('q', 2046), Q2047 = Repeat('q', 2047);
  const std::string Q2048 = Repeat('q', 2048), Q3000 = Repeat('q', 3000);
  return {
      // ---- Lines and blanks
      {"every CR and every LF ends a line; the last line needs no end",
       "[s]\r\nk=1\r\r\nj=2\n\rl=3\rm=4",
       {Keys("s", "k\0j\0l\0m\0"sv), Value("s", "m", "D", "4")}},
      {"space, tab, VT, FF and 0x1A are blanks; 0xA0 is not",
       "[s]\n\v\f\x1Ak\x1A=\vv\f\x1A\n\xA0m=\xA0w\xA0\n",
       {Value("s", "k", "D", "v"), Value("s", "\xA0m", "D", "\xA0w\xA0"), Keys("s", "k\0\xA0m\0"sv)}},
      {"blanks around names and values go, inner blanks stay",
       "[s]\n  key \t=\t value  \nmy  key=2\n",
       {Value("s", "key", "D", "value"), Value("s", "my  key", "D", "2"), Value("s", "my key", "D", "D"),
        Value(" s\t", " KEY ", "D", "value")}},

      // ---- Section headers
      {"text after the last ']' of a header is lost",
       "[group] trailing text\nk=1\n[other]x=1\ny=2\n[third]]\nz=3\n[fourth]a]\nw=4\n[d]=w\nv=5\n",
       {Value("group", "k", "D", "1"), Value("other", "x", "D", "D"), Value("other", "y", "D", "2"),
        Value("third]", "z", "D", "3"), Value("fourth]a", "w", "D", "4"), Keys("d", "v\0"sv)}},
      {"header names are trimmed; the listing's section is not",
       "[ spaced ]\na=1\n[\ttabbed\t]\nb=2\n[in ner]\nc=3\n",
       {Value("spaced", "a", "D", "1"), Value("tabbed", "b", "D", "2"), Value("in ner", "c", "D", "3"),
        Keys("spaced", "a\0"sv), Keys(" spaced ", "")}},
      {"a '[' without a later ']' and a ';[...]' line are no headers",
       "[s]\na=1\n[broken\nb=2\n[\nc=3\n[f=v\n;[hidden]\nd=4\n",
       {Keys("s", "a\0b\0c\0[f\0d\0"sv), Value("s", "[f", "D", "v"), Value("s", "[broken", "D", "D"),
        Value("hidden", "d", "D", "D"), Keys("broken", "")}},

      // ---- Entries, values and comments
      {"only the first '=' divides; ';' and '#' inside a line are text",
       "[s]\nk=v ; trailing\nk2=v2 # hash\nk3=a=b\nk4==x\nk5= = y\n#h=1\n",
       {Value("s", "k", "D", "v ; trailing"), Value("s", "k2", "D", "v2 # hash"), Value("s", "k3", "D", "a=b"),
        Value("s", "k4", "D", "=x"), Value("s", "k5", "D", "= y"), Value("s", "#h", "D", "1"),
        Keys("s", "k\0k2\0k3\0k4\0k5\0#h\0"sv)}},
      {"a comment is never listed but found by its full name",
       "[s]\n;semi=1\n  ;c2=2\nk=3\n;only\n",
       {Value("s", ";semi", "D", "1"), Value("s", ";c2", "D", "2"), Value("s", "semi", "D", "D"),
        Keys("s", "k\0"sv)}},
      {"a key with nothing after '=' is empty, never the default",
       "[s]\nk=\nk2=   \nk3=\"\"\n",
       {Value("s", "k", "D", ""), Value("s", "k2", "D", ""), Value("s", "k3", "D", ""),
        Value("s", "k4", "D", "D"), Keys("s", "k\0k2\0k3\0"sv)}},
      {"the empty key name finds an entry written as '=value'",
       "[s]\nk=1\n  = x\n[t]\nk=1\n",
       {Value("s", "", "D", "x"), Value("s", " ", "D", "x"), Value("t", "", "D", "D"),
        Keys("s", "k\0\0"sv)}},

      // ---- Names and case
      {"A to Z fold in section and key names; listings keep the written case",
       "[Config]\nLast=x\n",
       {Value("CONFIG", "LAST", "D", "x"), Value("config", "last", "D", "x"), Keys("config", "Last\0"sv)}},
      {"bytes from 0x80 up do not fold",
       "[s]\nk\xE9y=1\n",
       {Value("s", "K\xC9Y", "D", "D"),
        InDoubleByteWine(Value("s", "K\xE9Y", "D", "1"), "D",
                         "in a double-byte code page E9 begins a character, so the y after it is no letter")}},

      // ---- Repeated sections and keys
      {"only the first section of a name counts, in any case",
       "[a]\nk1=1\nk2=first\n[b]\nx=1\n[a]\nk2=second\nk3=3\n[A]\nk4=4\n",
       {Value("a", "k2", "D", "first"), Value("a", "k3", "D", "D"), Value("a", "k4", "D", "D"),
        Keys("a", "k1\0k2\0"sv), Keys("A", "k1\0k2\0"sv), Value("b", "x", "D", "1")}},
      {"the first key of a name wins; the listing keeps every one",
       "[g]\nk=1\nother=x\nk=2\nK=3\nother=\nKEY=upper\nkey=lower\n",
       {Keys("g", "k\0other\0k\0K\0other\0KEY\0key\0"sv), Value("g", "k", "D", "1"),
        Value("g", "key", "D", "upper"), Value("g", "other", "D", "x")}},
      {"among more headers than are sought in turn, the first section of a name still wins",
       "[h1]\na=1\n[h2]\na=2\n[h3]\n[h4]\n[h5]\n[h6]\n[h7]\n[h8]\n[h9]\n[Group]\nk=first\n[h10]\n"
       "[group]\nk=second\nj=2\n[ h11 ]\nz=11\n",
       {Value("group", "k", "D", "first"), Value("GROUP", "j", "D", "D"), Keys("group", "k\0"sv),
        Value("h2", "a", "D", "2"), Value(" h11", "z", "D", "11"), Value("h12", "a", "D", "D"), Keys("h1", "a\0"sv)}},
      {"a line without '=' gives the default and hides a later value",
       "[s]\nshadow\nshadow=1\nlone\n",
       {Value("s", "shadow", "D", "D"), Value("s", "lone", "D", "D"), Keys("s", "shadow\0"sv)}},

      // ---- The nameless part
      {"lines before the first header form the section \"\"",
       "top=1\n[s]\nk=2\n",
       {Value("", "top", "D", "1"), Keys("", "top\0"sv), Value("s", "top", "D", "D")}},
      {"a '[]' header wins over the nameless part",
       "x=top\n[]\nx=empty\n",
       {OnWine(Value("", "x", "D", "empty"), "top",
               "Wine always searches the nameless part first; Windows takes the '[]' section")}},

      // ---- Quotes
      {"one pair of like quotes around a value goes",
       "[q]\nd=\"double\"\ns='single'\nb=  \"blank outside\"  \ni=\" blank inside \"\nf=\" 5\"\n"
       "e=\"\"\ne2=''\no=\"\no2='\nl=\"left\nr=right\"\nm=\"mixed'\nab=a \"b\" c\n"
       "x=\"\"x\"\"\ny='\"x\"'\nz=\"a\"b\"\n\"qk\"=v\n",
       {Value("q", "d", "D", "double"), Value("q", "s", "D", "single"), Value("q", "b", "D", "blank outside"),
        Value("q", "i", "D", " blank inside "), Value("q", "f", "D", " 5"), Value("q", "e", "D", ""),
        Value("q", "e2", "D", ""), Value("q", "o", "D", "\""), Value("q", "o2", "D", "'"),
        Value("q", "l", "D", "\"left"), Value("q", "r", "D", "right\""), Value("q", "m", "D", "\"mixed'"),
        Value("q", "ab", "D", "a \"b\" c"), Value("q", "x", "D", "\"x\""), Value("q", "y", "D", "\"x\""),
        Value("q", "z", "D", "a\"b"), Value("q", "qk", "D", "D"), Value("q", "\"qk\"", "D", "v")}},

      // ---- Defaults
      {"the default loses trailing spaces only, and never its first byte",
       "[s]\nk=1\n",
       {Value("s", "x", "dflt  ", "dflt"), Value("s", "x", "a b  ", "a b"), Value("s", "x", "dflt\t", "dflt\t"),
        Value("s", "x", "  dflt", "  dflt"), Value("s", "x", "   ", " "), Value("s", "x", "", ""),
        Value("absent", "k", "D", "D"), Value("s", "x", Repeat('d', 3000), Repeat('d', 2047))}},

      // ---- Lengths
      {"a value is cut to 2047 bytes; trimmed blanks do not count",
       "[s]\na=" + Repeat('v', 2046) + "\nb=" + Repeat('v', 2047) + "\nc=" + Repeat('v', 2048) + "\nd=" +
           Repeat('v', 3000) + "\ne=   " + Repeat('v', 2047) + "\nf=" + Repeat('v', 2047) + Repeat(' ', 10) +
           "\n",
       {Value("s", "a", "D", Repeat('v', 2046)), Value("s", "b", "D", Repeat('v', 2047)),
        Value("s", "c", "D", Repeat('v', 2047)), Value("s", "d", "D", Repeat('v', 2047)),
        Value("s", "e", "D", Repeat('v', 2047)), Value("s", "f", "D", Repeat('v', 2047))}},
      {"a quoted value is cut to 2047 bytes of its content",
       "[s]\na=\"" + Q2045 + "\"\nb=\"" + Q2046 + "\"\nc=\"" + Q2047 + "\"\nd=\"" + Q2048 + "\"\ne=\"" + Q3000 +
           "\"\n",
       {Value("s", "a", "D", Q2045), Value("s", "b", "D", Q2046),
        OnWine(Value("s", "c", "D", Q2047), Q2046,
               "Wine loses the last byte of exactly 2047 quoted bytes; nothing shows Windows doing so"),
        Value("s", "d", "D", Q2047), Value("s", "e", "D", Q2047)}},
      {"a long name and a long section name are read whole",
       "[" + Repeat('s', 3000) + "]\n" + Repeat('n', 5000) + "=1\n",
       {Value(Repeat('s', 3000), Repeat('n', 5000), "D", "1"), Keys(Repeat('s', 3000), Repeat('n', 5000) + '\0')}},

      // ---- Zero bytes
      {"a zero byte ends a name or value; the line around it is still read",
       "[s]\na=ab\0cd\nc\0d=3\n c \0d=4\nq=\"ab\0cd\"\n[t\0u]\nk=1\n[v]\nx=1\n\0h=7\ny=2\n"s,
       {Value("s", "a", "D", "ab"), Value("s", "c", "D", "3"), Value("s", "q", "D", "\"ab"),
        Keys("s", "a\0c\0c \0q\0"sv), Value("s", "c ", "D", "3"), Value("t", "k", "D", "1"), Keys("v", "x\0\0y\0"sv),
        Value("v", "", "D", "7")}},

      {"a header's name that a zero byte leaves ending in a blank is listed so, yet looked up trimmed",
       "[a \0x]\nk=1\n[a]\nk=2\nj=3\n"s,
       {Keys("a ", "k\0"sv), Value("a ", "k", "D", "2"), Value("a ", "j", "D", "3"), Keys("a", "k\0j\0"sv)}},

      // ---- Key listings
      {"empty names are listed; a walk of the list ends at the first",
       "[s]\na=1\n=value\nb=2\n",
       {Keys("s", "a\0\0b\0"sv)}},
      {"nothing to list",
       "[c]\n;k=1\n[n]\nno equals\n[e]\n[f]\n\n",
       {Keys("c", ""), Keys("n", ""), Keys("e", ""), Keys("f", ""), Keys("absent", "")}},
      {"a listing of 16,384 bytes or more is cut to 16,382, the name at the cut too",
       ManyKeys(),
       {Keys("g", FirstNames(2047) + "key204"), Value("g", "key204", "D", "D"), Value("g", "key2046", "D", "v2046"),
        Value("g", "key2099", "D", "v2099")}},
      {"a list of 16,383 bytes fits whole",
       "[g]\n" + Repeat('a', 16381) + "=1\n",
       {Keys("g", Repeat('a', 16381) + '\0')}},
      {"a list of exactly 16,384 bytes still loses its last zero byte",
       "[g]\n" + Repeat('a', 16382) + "=1\n",
       {Keys("g", Repeat('a', 16382))}},
      {"a list of 16,385 bytes loses the last byte of its name",
       "[g]\n" + Repeat('a', 16383) + "=1\n",
       {Keys("g", Repeat('a', 16382))}},
      {"names after a whole name that ends at the cut are dropped without a trace",
       "[g]\n" + Repeat('a', 16381) + "=1\nb=2\n",
       {Keys("g", Repeat('a', 16381) + '\0')}},

      // ---- Files
      {"no file", "", {Value("s", "k", "D", "D"), Keys("s", ""), Keys("", "")}, FileKind::Missing},
      {"an empty file", "", {Value("s", "k", "D", "D"), Keys("s", ""), Keys("", "")}},
      {"a folder named quorvel.ini", "", {Value("s", "k", "D", "D"), Keys("s", "")}, FileKind::Folder},

      // ---- Encodings and bytes from 0x80 up
      {"a UTF-8 mark is text of the first line",
       "\xEF\xBB\xBF[config]\nlast=x\n",
       {OnWine(Value("config", "last", "D", "D"), "x", Utf8MarkOnWine),
        OnWine(Keys("config", ""), "last\0"sv, Utf8MarkOnWine)}},
      {"a UTF-8 mark on a line of its own does no harm",
       "\xEF\xBB\xBF\n[config]\nlast=x\n",
       {Value("config", "last", "D", "x"), Keys("config", "last\0"sv)}},
      {"a file with a UTF-16LE mark is read as UTF-16",
       Utf16("[config]\r\nlast=abc\r\n", false),
       {Value("config", "last", "D", "abc"), Keys("config", "last\0"sv)}},
      {"a file with a UTF-16BE mark is read as UTF-16",
       Utf16("[config]\r\nlast=abc\r\n", true),
       {Value("config", "last", "D", "abc"), Keys("config", "last\0"sv)}},
      {"an odd last byte of a UTF-16 file does no harm",
       Utf16("[config]\r\nlast=abc\r\n", false) + "x",
       {Value("config", "last", "D", "abc"), Keys("config", "last\0"sv)}},
      {"bytes from 0x80 up come back unchanged",
       "[s]\nk=caf\xC3\xA9\nh=\x80\x81\x8D\x8F\x90\x9D\xFF\n",
       {Value("s", "k", "D", "caf\xC3\xA9"),
        InDoubleByteWine(Value("s", "h", "D", "\x80\x81\x8D\x8F\x90\x9D\xFF"), "\x80\x81\x8D\x8F\x90\x81\x45",
                         "a double-byte code page decodes 9D FF as one character it cannot map back")}},
      {"a lead byte before a line end stays a byte of its own",
       "[s]\nk=a\x81\nj=2\n",
       {InDoubleByteWine(Value("s", "k", "D", "a\x81"), "a\x81\x45j=2",
                         "in a double-byte code page Wine joins the lead byte and the line end into one character"),
        InDoubleByteWine(Value("s", "j", "D", "2"), "D", "the next line has become part of the value"),
        InDoubleByteWine(Keys("s", "k\0j\0"sv), "k\0"sv, "the next line has become part of the value")}},
      {"the 2047-byte cut may fall inside a double-byte character",
       "[s]\nk=" + Repeat('a', 2046) + "\x82\xA0\n",
       {InDoubleByteWine(Value("s", "k", "D", Repeat('a', 2046) + "\x82"), Repeat('a', 2046) + '\0',
                         "Wine counts the 2047th byte of a split character without writing it")}},
  };
}

// Text for failure messages only. Key and Default are shortened because the table has a key of
// 5000 bytes and a default of 3000. Taking substr from position 0 is valid for an empty string
// too.
std::string Describe(const Question& Asked) {
  if (Asked.Listing) return "keys of [" + Asked.Section + "]";
  return "value of [" + Asked.Section + "] \"" + Asked.Key.substr(0, 40) + "\" default \"" +
         Asked.Default.substr(0, 40) + "\"";
}

// Puts the file of Case, if it has one, at quorvel.ini in Folder; gives that path.
std::string PlaceCase(const IniCase& Case, const TempFolder& Folder) {
  // The path is returned for every kind, so the readers are also asked about a path where nothing
  // stands.
  const std::string Path = Folder.PathOf("quorvel.ini");
  if (Case.Kind == FileKind::Bytes) WriteFile(Path, Case.File);
  // This overload throws when the folder cannot be made. Ignoring a failure would let the case
  // pass unnoticed, because a path with nothing at it is expected to give the same defaults and
  // empty listings.
  if (Case.Kind == FileKind::Folder) std::filesystem::create_directory(Path);
  return Path;
}

// Turns a question into the matching call of our reader. Both branches give an owned string, so
// the caller compares bytes that no longer depend on what the reader returned.
std::string OurAnswer(const ProfileFile& File, const Question& Asked) {
  if (Asked.Listing) return ProfileKeyBlock(File, Asked.Section);
  return std::string(ReadProfileText(File, Asked.Section, Asked.Key, Asked.Default));
}

// Reads each case from disk once and puts all its questions to that one ProfileFile. Going through
// a path rather than through ParseProfile is what covers the absent file and the folder. The
// comparison is always with Answer, under Wine too.
TEST(ProfileReader, AnswersAsTheWindowsReaderDoes) {
  for (const IniCase& Case : Cases()) {
    SCOPED_TRACE(Case.Title);
    const TempFolder Folder;
    const ProfileFile File = ReadProfileFile(PlaceCase(Case, Folder));
    for (const Question& Asked : Case.Questions) {
      SCOPED_TRACE(Describe(Asked));
      EXPECT_EQ(OurAnswer(File, Asked), Asked.Answer);
    }
  }
}

// The same table through the system's own reader: the answers of Windows,
// or under Wine the marked answers of Wine.
TEST(ProfileReader, SystemReaderGivesTheTableAnswers) {
  // The skip returns from the test body, so on a system without the call no case is placed and no
  // system function is reached.
  if (!SystemReaderPresent()) GTEST_SKIP() << "no GetPrivateProfileStringA on this system";
  const bool Wine = UnderWine();
  const bool DoubleByte = DoubleByteCodePage();
  for (const IniCase& Case : Cases()) {
    SCOPED_TRACE(Case.Title);
    const TempFolder Folder;
    // The system's reader is given the path anew with every question, unlike ours, which answers
    // from a file read beforehand.
    const std::string Path = PlaceCase(Case, Folder);
    for (const Question& Asked : Case.Questions) {
      SCOPED_TRACE(Describe(Asked));
      // Example: the lookup of "K\xE9Y" has a Wine answer of "D" marked for double-byte code
      // pages. Under Wine in such a page "D" is expected; in a single-byte page, or on Windows, it
      // is the table's "1". An answer marked by OnWine alone applies under Wine in either kind of
      // page.
      const bool WineDiffers = Wine && Asked.WineAnswer && (!Asked.OnlyInDoubleByteCodePage || DoubleByte);
      // The reason is read only when WineDiffers holds, so the null WineReason of an unmarked
      // question is never appended.
      SCOPED_TRACE(WineDiffers ? std::string("expecting Wine's own answer: ") + Asked.WineReason : "");
      // Both operands are strings that belong to the question, so the reference binds to one of
      // them without a copy. The optional is dereferenced only when WineDiffers has already found
      // it set.
      const std::string& Expected = WineDiffers ? *Asked.WineAnswer : Asked.Answer;
      const std::string Answer = Asked.Listing ? SystemKeyBlock(Path, Asked.Section)
                                               : SystemValue(Path, Asked.Section, Asked.Key, Asked.Default);
      // Compares std::string with std::string, so length and zero bytes count. For the split
      // double-byte character, Wine's expected answer is 2046 letters and then a zero byte, and a
      // comparison of C strings would miss that last byte.
      EXPECT_EQ(Answer, Expected);
    }
  }
}

// The key list is the listing's names up to its first empty one, and each
// is found by a lookup, as the settings read the groups.
TEST(ProfileReader, KeyListIsTheListingUpToItsFirstEmptyName) {
  for (const IniCase& Case : Cases()) {
    SCOPED_TRACE(Case.Title);
    const TempFolder Folder;
    const ProfileFile File = ReadProfileFile(PlaceCase(Case, Folder));
    for (const Question& Asked : Case.Questions) {
      // Value lookups have no listing to compare, so just the section names of the listing
      // questions are used.
      if (!Asked.Listing) continue;
      SCOPED_TRACE(Describe(Asked));
      std::vector<std::string> Expected;
      // Rest below is a view into Block, so Block has to stay alive and unchanged during the walk.
      const std::string Block = ProfileKeyBlock(File, Asked.Section);
      // Splits the raw block at its zero bytes and stops at a name of no length. From "a\0\0b\0"
      // it takes "a", then finds a zero byte at the front and ends, so b is not expected in the
      // key list although the block holds it.
      for (std::string_view Rest = Block; !Rest.empty() && Rest.front() != '\0';) {
        const std::size_t End = Rest.find('\0');
        // A block that was cut may have no zero byte at its end. End is then npos and substr takes
        // all that is left, as with the name of 16,382 bytes that fills its listing.
        Expected.emplace_back(Rest.substr(0, End));
        // The npos case needs its own branch: npos + 1 wraps round to 0, so substr would return
        // the same Rest and the loop would never end.
        Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
      }
      const std::vector<std::string_view> Keys = ListProfileKeys(File, Asked.Section).Names;
      EXPECT_EQ(std::vector<std::string>(Keys.begin(), Keys.end()), Expected);
    }
  }
}

// `check` takes every header and entry from the reader's lines
// (ReadProfileLines). On every file of the table and of the fuzz corpus,
// each section that a lookup reads holds, as lines, what the lookups and the
// listing find there: the listed names in order, and for each entry's name
// the value of the first entry of that name.
void ExpectLinesAsLookedUp(const ProfileFile& File) {
  // The indices that FindProfileLine and ListProfileLines return are used below as positions in
  // Reading.Lines. Reading is const and lives to the end of the function, so pointers to its lines
  // stay valid and can be compared to tell one line from another with the same text.
  const ProfileReading Reading = ReadProfileLines(File);
  // The offset just past the previous line's trimmed text. Blanks and line ends may lie between it
  // and the next Begin, but no line may start before it.
  std::size_t After = 0;
  for (const ProfileLine& Line : Reading.Lines) {
    // Each line is the text where it begins, trimmed, and follows the last.
    EXPECT_GE(Line.Begin, After);
    // An assertion that leaves the function, because substr on the next line throws if Begin lies
    // beyond the text.
    ASSERT_LE(Line.Begin + Line.Text.size(), Reading.Text.size());
    EXPECT_EQ(Reading.Text.substr(Line.Begin, Line.Text.size()), Line.Text);
    EXPECT_EQ(TrimProfileBlanks(Line.Text), Line.Text);
    // Lines that hold nothing but blanks must be left out of the reading: "[f]\n\n" is to give the
    // header alone.
    EXPECT_FALSE(Line.Text.empty());
    After = Line.Begin + Line.Text.size();
  }
  // The sections that lookups of their names read: the first header of each
  // name that a lookup can ask for, and the nameless part when no "[]" stands.
  std::vector<std::pair<std::string_view, std::size_t>> Read;
  // Tells whether a "[]" header stands anywhere in the file, since it then takes the name "" away
  // from the lines before the first header. For "x=top\n[]\nx=empty\n" the lookup of x in "" has
  // to give "empty".
  bool EmptyHeader = false;
  for (const ProfileLine& Line : Reading.Lines) {
    if (!Line.IsHeader) continue;
    EmptyHeader = EmptyHeader || Line.Name.empty();
    // Names are compared as lookups compare them, so a later [A] counts as a repeat of [a] and its
    // entries are not expected from any lookup.
    const bool First = std::none_of(Read.begin(), Read.end(),
                                    [&](const auto& Each) { return SameProfileName(Each.first, Line.Name); });
    // A name that trimming would change cannot be asked for. In "[a \0x]\nk=1\n[a]\nk=2\n" the
    // first header is named "a ", but a lookup of "a " is trimmed and reads [a]. Since the first
    // header is not added to Read, it does not keep the real [a] out either.
    if (First && TrimProfileBlanks(Line.Name) == Line.Name) Read.emplace_back(Line.Name, Line.Section);
  }
  // Section index 0 stands for the lines before the first header. This pair is added even when
  // there are none, so that an empty nameless part is checked as well.
  if (!EmptyHeader) Read.emplace_back("", 0);
  for (const auto& [Section, Index] : Read) {
    SCOPED_TRACE("section [" + std::string(Section) + "]");
    // Entries holds all the section's lines but headers, since comments and lines without '=' also
    // decide lookups. Listed is the part of them that a key listing may name. Both keep the order
    // of the file.
    std::vector<const ProfileLine*> Entries, Listed;
    for (const ProfileLine& Line : Reading.Lines) {
      if (Line.IsHeader || Line.Section != Index) continue;
      Entries.push_back(&Line);
      // From ";semi=1", "k=3" and "lone" only k is listed: the first name begins with ';' and the
      // last line has no '='.
      if (Line.HasEquals && !Line.Name.starts_with(';')) Listed.push_back(&Line);
    }
    // The key list: the listed names up to the first empty one, the last cut
    // short where the listing is full.
    const KeyListing Listing = ListProfileKeys(File, Section);
    const std::vector<std::string_view>& Keys = Listing.Names;
    // Must hold before the loops below, which use positions in Keys to index Listed.
    ASSERT_LE(Keys.size(), Listed.size());
    // The listing's own count of its whole names and of the keys it left
    // out, and the lines of what it walked.
    const ListedLines Lines = ListProfileLines(File, Section);
    ASSERT_LE(Listing.WholeNames, Keys.size());
    // Every key that the listing walked is either a whole name or one left out. A name cut short
    // belongs to those left out, even though its first part is among Keys.
    ASSERT_EQ(Lines.Listed.size(), Listing.WholeNames + Listing.KeysLeftOut);
    // Compares addresses rather than names, because a section may repeat a key: with "k=1" and
    // "k=2" the names are equal, and only the address shows that each was listed in its place.
    for (std::size_t Key = 0; Key < Lines.Listed.size(); ++Key) EXPECT_EQ(&Reading.Lines[Lines.Listed[Key]], Listed[Key]);
    // Whole means that all of the name's own bytes are there, whether or not its zero byte fitted.
    // A name of 16,382 bytes comes back complete and counts as whole; one of 16,383 loses its last
    // byte and does not.
    for (std::size_t Key = 0; Key < Keys.size(); ++Key)
      EXPECT_EQ(Key < Listing.WholeNames, Keys[Key] == Listed[Key]->Name) << "name " << Key;
    // The empty name that ended the walk must be the very next listable line. For "a=1", "=value",
    // "b=2" the walk lists a, and EmptyName is the line of "=value", which is Listed[1].
    if (Lines.EmptyName) {
      EXPECT_TRUE(Reading.Lines[*Lines.EmptyName].Name.empty());
      EXPECT_EQ(&Reading.Lines[*Lines.EmptyName], Listed[Lines.Listed.size()]);
    }
    for (std::size_t Key = 0; Key < Keys.size(); ++Key) {
      // Only the last name may be cut, so those before it must match in full and the last needs
      // only to be the beginning of its line's name, as "key204" is of "key2047".
      if (Key + 1 < Keys.size()) EXPECT_EQ(Keys[Key], Listed[Key]->Name);
      else EXPECT_EQ(Keys[Key], Listed[Key]->Name.substr(0, Keys[Key].size()));
    }
    // When listable lines are left over, there must be a reason: the next name is empty, or the
    // listing is full.
    if (Keys.size() < Listed.size()) {
      std::size_t Bytes = 0;
      // Counts a zero byte after every name, also after one that was cut. The 2047 whole names and
      // "key204" thus make 16,376 + 7 = 16,383, one more than the 16,382 bytes kept, which is why
      // the check below asks for at least the limit and not for equality.
      for (const std::string_view Key : Keys) Bytes += Key.size() + 1;
      EXPECT_TRUE(Listed[Keys.size()]->Name.empty() || Bytes >= MaxListingSize);
    }
    // Each entry's name looked up: the first entry of that name decides.
    for (const ProfileLine* Entry : Entries) {
      // Trimmed as the lookup trims the key it is given, while the names in the file are compared
      // as they stand. An entry "c \0d=4" is named "c ", but asking for it looks for "c" and gives
      // the value of an earlier "c" entry.
      const std::string_view Key = TrimProfileBlanks(Entry->Name);
      // Searches Entries and not Listed, so a comment is found by its full name and a line without
      // '=' hides a later entry of that name.
      const auto First = std::find_if(Entries.begin(), Entries.end(),
                                      [&](const ProfileLine* Each) { return SameProfileName(Each->Name, Key); });
      // The default "\x01" tells a line without '=' from an entry with an empty value. With
      // "shadow" before "shadow=1" both lines expect the default, while "k=" expects an empty
      // string. Longer values are cut as the reader cuts them.
      const std::string_view Expected =
          First != Entries.end() && (*First)->HasEquals ? (*First)->Value.substr(0, MaxValueSize) : "\x01";
      EXPECT_EQ(ReadProfileText(File, Section, Entry->Name, "\x01"), Expected) << "key \"" << Entry->Name << '"';
      // The line is to be found even where the lookup above gives the default: for "lone" without
      // '=' there is no value, yet its line must be reported.
      const std::optional<std::size_t> Found = FindProfileLine(File, Section, Entry->Name);
      ASSERT_TRUE(Found.has_value());
      EXPECT_EQ(&Reading.Lines[*Found], *First);
    }
  }
}

TEST(ProfileReader, ItsLinesAreWhatItsLookupsAndListingsFind) {
  for (const IniCase& Case : Cases()) {
    SCOPED_TRACE(Case.Title);
    // Parses the text in memory, with no folder or file, since only the reader's view of the lines
    // is in question here.
    ExpectLinesAsLookedUp(ParseProfile(Case.File));
  }
  std::size_t Corpus = 0;
  // The corpus path is set by the build. The iterator throws if the folder cannot be opened, and
  // its order is unspecified, so no check may depend on which file comes first.
  for (const auto& Entry : std::filesystem::directory_iterator(SystemPath(QUORVEL_PROFILE_CORPUS))) {
    SCOPED_TRACE(Entry.path().filename().string());
    // Binary mode keeps CR LF pairs and 0x1A bytes as they are. Text mode on Windows would turn
    // the pairs into LF and end the file at 0x1A, and the parser would not see the bytes under
    // test.
    std::ifstream In(Entry.path(), std::ios::binary);
    // The stream buffer iterators copy every byte, whitespace included; formatted reading would
    // skip blanks and line ends.
    ExpectLinesAsLookedUp(ParseProfile(std::string(std::istreambuf_iterator<char>(In), {})));
    ++Corpus;
  }
  // Keeps the test from passing on an empty or wrong folder, where the loop would check nothing.
  EXPECT_GT(Corpus, 5u);
}

}  // namespace
}  // namespace quorvel
