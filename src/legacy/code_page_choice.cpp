/*
 * Turns what is known about a legacy table into the converter name of its code page: text typed as
 * a setting, the content of a .cpg file, or counts of the bytes in its text fields. Typed and .cpg
 * names are reduced to one bare spelling and looked up in the same table. Byte counts are scored
 * instead, by decoding the high bytes in 1252, 850 and 437 and comparing how many become
 * Portuguese letters. No state is kept between calls.
 */
#include "legacy/code_page_choice.h"

#include <algorithm>
#include <cstdio>

#include "core/ascii.h"
#include "core/failure.h"
#include "core/text_encoding.h"
#include "core/trim.h"
#include "legacy/code_page.h"

namespace sorvan::legacy {
namespace {

struct Accepted {
  std::string_view spelling;
  std::string_view code_page;
};

// Spellings must be in the form Normalized returns. An entry such as "cp850" would never match,
// because that input arrives here as "850".
constexpr Accepted kAccepted[] = {
    {"437", "IBM437"},       {"850", "IBM850"},          {"852", "IBM852"},        {"860", "IBM860"},
    {"863", "IBM863"},       {"865", "IBM865"},          {"1250", "CP1250"},       {"1252", "CP1252"},
    {"88591", "ISO-8859-1"}, {"iso88591", "ISO-8859-1"}, {"latin1", "ISO-8859-1"}, {"utf8", "UTF-8"},
};

// Lower case, without blanks, dashes, underscores and a leading "cp", "ibm"
// or "windows".
std::string Normalized(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_' || c == '.') continue;
    out += AsciiLower(c);
  }
  for (std::string_view prefix : {"windows", "cp", "ibm", "dos", "ansi", "oem"}) {
    // The prefix goes only when a digit follows, so "Windows-1252" becomes "1252" while a bare
    // "oem" stays whole, which CodePageFromCpg relies on.
    if (out.rfind(prefix, 0) == 0 && out.size() > prefix.size() && IsAsciiDigit(out[prefix.size()])) {
      return out.substr(prefix.size());
    }
  }
  return out;
}

// The accented letters (and ordinal signs) of Portuguese text, as UCS code points.
constexpr char32_t kPortuguese[] = {U'Á', U'Â', U'Ã', U'À', U'Ç', U'É', U'Ê', U'Í', U'Ó', U'Ô', U'Õ', U'Ú', U'Ü', U'á',
                                    U'â', U'ã', U'à', U'ç', U'é', U'ê', U'í', U'ó', U'ô', U'õ', U'ú', U'ü', U'º', U'ª'};

bool IsPortugueseLetter(char32_t c) {
  return std::find(std::begin(kPortuguese), std::end(kPortuguese), c) != std::end(kPortuguese);
}

// How many of the histogram's high bytes `code_page` reads as Portuguese
// accented letters, through the same decoder the reader uses.
uint64_t PortugueseLetters(const ByteHistogram& histogram, const char* code_page) {
  // The constructor throws Failure when the platform lacks this page, so detection fails rather
  // than scoring the page as 0.
  TextDecoder decoder(code_page);
  uint64_t letters = 0;
  // Bytes below 0x80 read the same in the three pages compared, so they cannot tell them apart.
  for (int b = 0x80; b < 0x100; ++b) {
    const uint64_t n = histogram[static_cast<size_t>(b)];
    if (n == 0) continue;
    const char byte = static_cast<char>(b);
    const std::u32string decoded = DecodeUtf8(decoder.ToUtf8(std::string_view(&byte, 1)));
    // A byte the page cannot convert comes back as U+FFFD, which is not in the list and so adds
    // nothing.
    if (decoded.size() == 1 && IsPortugueseLetter(decoded[0])) letters += n;
  }
  return letters;
}

// Below this many bytes outside ASCII the choice is left to the default.
constexpr uint64_t kWeakEvidence = 20;

}  // namespace

std::optional<std::string> CodePageFromSetting(std::string_view text) {
  const std::string key = Normalized(text);
  for (const Accepted& a : kAccepted) {
    if (key == a.spelling) return std::string(a.code_page);
  }
  return std::nullopt;
}

// Nothing ties this text to kAccepted: a page added there has to be added here by hand.
std::string_view AcceptedCodePages() { return "437, 850, 852, 860, 863, 865, 1250, 1252, ISO-8859-1 ou UTF-8"; }

std::optional<CodePageChoice> CodePageFromCpg(std::string_view content, const std::string& table_label) {
  // The byte-order mark has to go first, since the trim below does not count its bytes as blanks
  // and would stop at them.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.remove_prefix(3);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  content = Trim(content, blank);
  if (content.empty()) return std::nullopt;

  const std::string shown = "\"" + EscapedBytes(content) + "\"";
  // Windows writes "OEM" for its DOS page, which depends on the machine's
  // country; the legacy stores are Brazilian, where it is 850.
  if (Normalized(content) == "oem") {
    // Handled before the lookup because kAccepted has no "oem"; the same word given as a setting
    // is therefore not recognised.
    return CodePageChoice{"IBM850", CodePageSource::kCpgFile, shown + ", a página DOS do Windows no Brasil (850)"};
  }
  const auto page = CodePageFromSetting(content);
  if (!page) {
    throw Failure("O arquivo .cpg ao lado de " + table_label + " indica a página de código " + shown +
                  ", que o programa não conhece. Para ler a tabela mesmo assim, indique a página em que o texto "
                  "foi gravado com pagina_de_codigo na seção [legado] do arquivo de configuração (ou "
                  "--pagina-de-codigo no console), que vale no lugar do .cpg: " +
                  std::string(AcceptedCodePages()) + ".");
  }
  return CodePageChoice{*page, CodePageSource::kCpgFile, shown};
}

CodePageChoice DetectCodePage(const ByteHistogram& histogram) {
  uint64_t high = 0;
  for (int b = 0x80; b < 0x100; ++b) high += histogram[static_cast<size_t>(b)];
  if (high == 0) return {"CP1252", CodePageSource::kDefault, "sem marca e sem bytes fora do ASCII"};
  if (high < kWeakEvidence) {
    return {"CP1252", CodePageSource::kDefault,
            "sem marca; poucos bytes fora do ASCII para decidir (" + std::to_string(high) + ")"};
  }
  const uint64_t in_1252 = PortugueseLetters(histogram, "CP1252");
  const uint64_t in_850 = PortugueseLetters(histogram, "IBM850");
  const uint64_t in_437 = PortugueseLetters(histogram, "IBM437");
  // Truncates, so 29 of 30 shows as 96%. The division relies on the return above for a zero count.
  auto percent = [&](uint64_t n) { return static_cast<int>(n * 100 / high); };
  char evidence[200];
  std::snprintf(
      evidence, sizeof evidence,
      "%llu bytes fora do ASCII; viram letras acentuadas do português: %d%% em 1252, %d%% em 850, %d%% em 437",
      static_cast<unsigned long long>(high), percent(in_1252), percent(in_850), percent(in_437));
  const uint64_t dos = std::max(in_850, in_437);
  // A tie goes to 1252, and below a tie between the DOS pages goes to 850. With 15 bytes 0x87 and
  // 10 bytes 0xC6, 1252 scores 0 (‡, Æ), 437 scores 15 (ç) and 850 scores 25 (ç, ã), so 850 is
  // chosen.
  if (dos <= in_1252) return {"CP1252", CodePageSource::kDefault, std::string("sem marca; ") + evidence};
  return {in_437 > in_850 ? "IBM437" : "IBM850", CodePageSource::kDetected, evidence};
}

std::string_view SourceName(CodePageSource source) {
  switch (source) {
    case CodePageSource::kSetting: return "configuração";
    case CodePageSource::kCpgFile: return "arquivo .cpg";
    case CodePageSource::kMark: return "marca do arquivo";
    case CodePageSource::kDetected: return "detectada";
    case CodePageSource::kDefault: return "padrão";
  }
  // Reached only by a value outside the enum.
  return "";
}

}  // namespace sorvan::legacy
