// Which code page a legacy table's text is read in, and why. In order:
//  1. the code page the technician set (the settings file's
//     [legado] pagina_de_codigo, or the console's --pagina-de-codigo);
//  2. a code-page file beside the table (TABLE.cpg), as GIS tools and
//     spreadsheet exporters write it;
//  3. the file's own code-page mark, when it has one this program knows;
//  4. for a file without a mark, the bytes of its text fields: DOS folders
//     often store code page 850 (or 437) unmarked, and the same bytes read
//     as Windows-1252 give wrong letters silently. Bytes 0x80-0x9F are
//     accented letters in the DOS pages and rare punctuation in 1252, and
//     Portuguese names use a small set of accented letters, so each page is
//     scored by how many of the high bytes it turns into those letters;
//  5. Windows-1252, when the evidence is weak (few bytes outside ASCII) or
//     1252 explains the bytes at least as well.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvan::legacy {

enum class CodePageSource { kSetting, kCpgFile, kMark, kDetected, kDefault };

struct CodePageChoice {
  std::string code_page;  // the converter's name: "CP1252", "IBM850" ...
  CodePageSource source = CodePageSource::kDefault;
  std::string evidence;  // in the operator's words; empty for a mark or a setting
};

// The converter's name for a code page as the technician or a .cpg file
// writes it ("850", "cp850", "IBM850", "1252", "ANSI 1252", "ISO-8859-1",
// "latin1", "UTF-8" ...), or nothing when it is not one this program reads.
std::optional<std::string> CodePageFromSetting(std::string_view text);
// The accepted spellings, for messages.
std::string_view AcceptedCodePages();

// Rule 2 above: the choice a code-page file beside the table makes, from its
// first line as stored. A UTF-8 byte-order mark and blanks around the name
// are dropped; an empty file is as if there were none (nothing). "OEM" is
// the DOS page of Windows in Brazil, 850, and the choice's evidence says so.
// A name this program does not read fails, naming `table_label`, showing the
// content escaped and the setting that overrides it.
std::optional<CodePageChoice> CodePageFromCpg(std::string_view content, const std::string& table_label);

// How many times each byte value occurs in the text fields read.
using ByteHistogram = std::array<uint64_t, 256>;

// Rules 3 and 4 above for a file without a mark.
CodePageChoice DetectCodePage(const ByteHistogram& histogram);

// "configuração", "arquivo .cpg", "marca do arquivo", "detectada", "padrão".
std::string_view SourceName(CodePageSource source);

}  // namespace sorvan::legacy
