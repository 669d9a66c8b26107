#include "legacy/code_page_choice.h"

#include <algorithm>
#include <cstdio>

namespace sorvan::legacy {
namespace {

struct Accepted {
  std::string_view spelling;
  std::string_view code_page;
};

constexpr Accepted kAccepted[] = {
    {"437", "IBM437"},   {"850", "IBM850"},   {"852", "IBM852"},     {"860", "IBM860"},
    {"863", "IBM863"},   {"865", "IBM865"},   {"1250", "CP1250"},    {"1252", "CP1252"},
    {"88591", "ISO-8859-1"}, {"iso88591", "ISO-8859-1"}, {"latin1", "ISO-8859-1"}, {"utf8", "UTF-8"},
};

// Lower case, without blanks, dashes, underscores and a leading "cp", "ibm"
// or "windows".
std::string Normalized(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_' || c == '.') continue;
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (std::string_view prefix : {"windows", "cp", "ibm", "dos", "ansi", "oem"}) {
    if (out.rfind(prefix, 0) == 0 && out.size() > prefix.size() && out[prefix.size()] >= '0' &&
        out[prefix.size()] <= '9') {
      return out.substr(prefix.size());
    }
  }
  return out;
}

// The accented letters (and ordinal signs) of Portuguese text, as UCS code points.
constexpr char32_t kPortuguese[] = {U'Á', U'Â', U'Ã', U'À', U'Ç', U'É', U'Ê', U'Í', U'Ó', U'Ô', U'Õ', U'Ú', U'Ü',
                                    U'á', U'â', U'ã', U'à', U'ç', U'é', U'ê', U'í', U'ó', U'ô', U'õ', U'ú', U'ü',
                                    U'º', U'ª'};

// The high half (0x80-0xFF) of each candidate page, as code points.
constexpr char32_t kCp850[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0xC1, 0xC2, 0xC0, 0xA9, 0x2563, 0x2551, 0x2557, 0x255D, 0xA2, 0xA5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0xE3, 0xC3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x131, 0xCD, 0xCE, 0xCF, 0x2518, 0x250C, 0x2588, 0x2584, 0xA6, 0xCC, 0x2580,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4,
    0xAD, 0xB1, 0x2017, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x25A0, 0xA0,
};
constexpr char32_t kCp437[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0,
};

bool IsPortugueseLetter(char32_t c) {
  return std::find(std::begin(kPortuguese), std::end(kPortuguese), c) != std::end(kPortuguese);
}

// Windows-1252 keeps Latin-1 from 0xA0 up; 0x80-0x9F are punctuation.
char32_t Cp1252(uint8_t b) { return b >= 0xA0 ? b : 0x2022; }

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

std::string_view AcceptedCodePages() { return "437, 850, 852, 860, 863, 865, 1250, 1252, ISO-8859-1 ou UTF-8"; }

CodePageChoice DetectCodePage(const ByteHistogram& histogram) {
  uint64_t high = 0;
  uint64_t in_1252 = 0, in_850 = 0, in_437 = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const uint64_t n = histogram[static_cast<size_t>(b)];
    if (n == 0) continue;
    high += n;
    if (IsPortugueseLetter(Cp1252(static_cast<uint8_t>(b)))) in_1252 += n;
    if (IsPortugueseLetter(kCp850[b - 0x80])) in_850 += n;
    if (IsPortugueseLetter(kCp437[b - 0x80])) in_437 += n;
  }
  auto percent = [&](uint64_t n) { return high == 0 ? 0 : static_cast<int>(n * 100 / high); };
  char evidence[200];
  std::snprintf(evidence, sizeof evidence,
                "%llu bytes fora do ASCII; viram letras acentuadas do português: %d%% em 1252, %d%% em 850, %d%% em 437",
                static_cast<unsigned long long>(high), percent(in_1252), percent(in_850), percent(in_437));
  if (high < kWeakEvidence) {
    return {"CP1252", CodePageSource::kDefault,
            high == 0 ? "sem marca e sem bytes fora do ASCII"
                      : "sem marca; poucos bytes fora do ASCII para decidir (" + std::to_string(high) + ")"};
  }
  const uint64_t dos = std::max(in_850, in_437);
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
  return "";
}

}  // namespace sorvan::legacy
