#include "legacy/code_page.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/failure.h"

namespace sorvan::legacy {
namespace {

bool IsAscii(std::string_view bytes) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= bytes.size(); i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    high |= word;
  }
  for (; i < bytes.size(); ++i) high |= static_cast<unsigned char>(bytes[i]);
  return (high & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::optional<std::string_view> CodePageOfMark(uint8_t mark) {
  switch (mark) {
    case 0x00: return "CP1252";  // no mark: the Windows ANSI page
    case 0x01: return "IBM437";  // DOS USA
    case 0x02: return "IBM850";  // DOS multilingual
    case 0x03: return "CP1252";  // Windows ANSI
    case 0x04: return "MACINTOSH";
    case 0x08: return "IBM865";  // Danish
    case 0x09: return "IBM437";  // Dutch
    case 0x0A: return "IBM850";  // Dutch
    case 0x0B: return "IBM437";  // Finnish
    case 0x0D: return "IBM437";  // French
    case 0x0E: return "IBM850";  // French
    case 0x0F: return "IBM437";  // German
    case 0x10: return "IBM850";  // German
    case 0x11: return "IBM437";  // Italian
    case 0x12: return "IBM850";  // Italian
    case 0x13: return "CP932";   // Japanese
    case 0x14: return "IBM850";  // Spanish
    case 0x15: return "IBM437";  // Swedish
    case 0x16: return "IBM850";  // Swedish
    case 0x17: return "IBM865";  // Norwegian
    case 0x18: return "IBM437";  // Spanish
    case 0x19: return "IBM437";  // English (Britain)
    case 0x1A: return "IBM850";  // English (Britain)
    case 0x1B: return "IBM437";  // English (US)
    case 0x1C: return "IBM863";  // French (Canada)
    case 0x1D: return "IBM850";  // French (Canada)
    case 0x1F: return "IBM852";  // Czech
    case 0x22: return "IBM852";  // Hungarian
    case 0x23: return "IBM852";  // Polish
    case 0x24: return "IBM860";  // Portuguese
    case 0x25: return "IBM850";  // Portuguese (Brazil)
    case 0x26: return "IBM866";  // Russian
    case 0x37: return "IBM850";  // English (US)
    case 0x40: return "IBM852";  // Romanian
    case 0x4D: return "CP936";   // Chinese (simplified)
    case 0x4E: return "CP949";   // Korean
    case 0x4F: return "CP950";   // Chinese (traditional)
    case 0x50: return "CP874";   // Thai
    case 0x57: return "CP1252";  // ANSI
    case 0x58: return "CP1252";  // Western European ANSI
    case 0x59: return "CP1252";  // Spanish ANSI
    case 0x64: return "IBM852";  // Eastern European DOS
    case 0x65: return "IBM866";  // Russian DOS
    case 0x66: return "IBM865";  // Nordic DOS
    case 0x67: return "IBM861";  // Icelandic DOS
    case 0x6A: return "CP737";   // Greek DOS
    case 0x6B: return "IBM857";  // Turkish DOS
    case 0x6C: return "IBM863";  // French Canadian DOS
    case 0x78: return "CP950";   // Traditional Chinese Windows
    case 0x79: return "CP949";   // Korean Windows
    case 0x7A: return "CP936";   // Simplified Chinese Windows
    case 0x7B: return "CP932";   // Japanese Windows
    case 0x7C: return "CP874";   // Thai Windows
    case 0x7D: return "CP1255";  // Hebrew Windows
    case 0x7E: return "CP1256";  // Arabic Windows
    case 0x86: return "CP737";   // Greek
    case 0x87: return "IBM852";  // Slovenian
    case 0x88: return "IBM857";  // Turkish
    case 0x96: return "MAC-CYRILLIC";
    case 0x97: return "MAC-CENTRALEUROPE";
    case 0xC8: return "CP1250";  // Eastern European Windows
    case 0xC9: return "CP1251";  // Russian Windows
    case 0xCA: return "CP1254";  // Turkish Windows
    case 0xCB: return "CP1253";  // Greek Windows
    case 0xCC: return "CP1257";  // Baltic Windows
    default: return std::nullopt;
  }
}

#ifdef _WIN32
// The Windows conversion API, the one platform-bound piece of the reader:
// the converter names used here map to Windows code page numbers.
class TextDecoder::Converter {
 public:
  explicit Converter(const std::string& code_page) : page_(PageNumber(code_page)) {
    CPINFO info;
    if (page_ == 0 || !GetCPInfo(page_, &info)) {
      throw Failure("A página de código " + code_page + " não pode ser convertida nesta máquina.");
    }
  }

  std::string Convert(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    // A sequence cut off by the field's end becomes one replacement character.
    bool cut = false;
    if (page_ != CP_UTF8 && !bytes.empty() && IsDBCSLeadByteEx(page_, static_cast<BYTE>(bytes.back()))) {
      size_t leads = 0;
      for (size_t i = bytes.size(); i > 0 && IsDBCSLeadByteEx(page_, static_cast<BYTE>(bytes[i - 1])); --i) ++leads;
      cut = leads % 2 == 1;
    }
    const std::string_view whole = cut ? bytes.substr(0, bytes.size() - 1) : bytes;
    if (!whole.empty()) {
      const int wide_length = MultiByteToWideChar(page_, 0, whole.data(), static_cast<int>(whole.size()), nullptr, 0);
      std::wstring wide(static_cast<size_t>(wide_length), L'\0');
      MultiByteToWideChar(page_, 0, whole.data(), static_cast<int>(whole.size()), wide.data(), wide_length);
      const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
      out.resize(static_cast<size_t>(length));
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, out.data(), length, nullptr, nullptr);
    }
    if (cut) out += kReplacement;
    return out;
  }

  // One byte of a single-byte page, U+FFFD when the page has no character
  // for it.
  std::optional<std::string> ConvertByte(char byte) {
    wchar_t wide = 0;
    if (MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) != 1) return "\xEF\xBF\xBD";
    // Windows passes a byte its page leaves undefined through as a C1
    // control; iconv, like the reader everywhere, calls it unconvertible.
    if (wide >= 0x80 && wide <= 0x9F && page_ != 28591) return "\xEF\xBF\xBD";
    char utf8[4];
    const int length = WideCharToMultiByte(CP_UTF8, 0, &wide, 1, utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, static_cast<size_t>(length));
  }

 private:
  static UINT PageNumber(const std::string& name) {
    struct Named {
      const char* name;
      UINT page;
    };
    static constexpr Named kPages[] = {
        {"IBM437", 437},      {"IBM850", 850},         {"IBM852", 852},
        {"IBM857", 857},      {"IBM860", 860},         {"IBM861", 861},
        {"IBM863", 863},      {"IBM865", 865},         {"IBM866", 866},
        {"CP737", 737},       {"CP874", 874},          {"CP932", 932},
        {"CP936", 936},       {"CP949", 949},          {"CP950", 950},
        {"CP1250", 1250},     {"CP1251", 1251},        {"CP1252", 1252},
        {"CP1253", 1253},     {"CP1254", 1254},        {"CP1255", 1255},
        {"CP1256", 1256},     {"CP1257", 1257},        {"ISO-8859-1", 28591},
        {"MACINTOSH", 10000}, {"MAC-CYRILLIC", 10007}, {"MAC-CENTRALEUROPE", 10029},
        {"UTF-8", CP_UTF8},
    };
    for (const Named& n : kPages) {
      if (name == n.name) return n.page;
    }
    return 0;
  }

  UINT page_;
};
#else
// The C library's iconv, the one platform-bound piece of the reader.
class TextDecoder::Converter {
 public:
  explicit Converter(const std::string& code_page) : handle_(iconv_open("UTF-8", code_page.c_str())) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      throw Failure("A página de código " + code_page +
                    " não pode ser convertida nesta máquina: " + std::strerror(errno));
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);     // back to the initial state
    std::string out;
    char chunk[256];
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    while (in_left > 0) {
      char* dest = chunk;
      size_t dest_left = sizeof chunk;
      const size_t result = iconv(handle_, &in, &in_left, &dest, &dest_left);
      out.append(chunk, static_cast<size_t>(dest - chunk));
      if (result != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ: a byte without an equivalent; EINVAL: a multi-byte sequence
      // cut off by the field's end. Either way one byte is replaced.
      out += kReplacement;
      ++in;
      --in_left;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush whatever a stateful code page still holds.
    char* dest = chunk;
    size_t dest_left = sizeof chunk;
    iconv(handle_, nullptr, nullptr, &dest, &dest_left);
    out.append(chunk, static_cast<size_t>(dest - chunk));
    return out;
  }

  // One byte of a single-byte page, U+FFFD when the page has no character
  // for it; nothing when the page is not a plain single-byte one.
  std::optional<std::string> ConvertByte(char byte) {
    const std::string utf8 = Convert(std::string_view(&byte, 1));
    if (utf8.empty() || utf8.size() > 3) return std::nullopt;
    return utf8;
  }

 private:
  iconv_t handle_;
};
#endif

TextDecoder::TextDecoder(std::string_view code_page)
    : code_page_(code_page), converter_(std::make_unique<Converter>(code_page_)) {
  // Single-byte pages convert byte by byte: one table lookup per byte instead
  // of a converter call per field.
  static constexpr std::string_view kMultiByte[] = {"CP932", "CP936", "CP949", "CP950", "UTF-8"};
  for (std::string_view page : kMultiByte) {
    if (code_page_ == page) return;
  }
  auto table = std::make_unique<std::array<Utf8Char, 256>>();
  for (int b = 0; b < 256; ++b) {
    const auto utf8 = converter_->ConvertByte(static_cast<char>(b));
    if (!utf8) return;  // not a plain single-byte page after all
    Utf8Char& entry = (*table)[static_cast<size_t>(b)];
    entry.length = static_cast<uint8_t>(utf8->size());
    std::memcpy(entry.bytes, utf8->data(), utf8->size());
  }
  byte_table_ = std::move(table);
}

TextDecoder::~TextDecoder() = default;

std::string TextDecoder::ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);  // every page we map keeps ASCII as is
  if (byte_table_) {
    std::string out(bytes.size() * 3, '\0');
    char* p = out.data();
    for (char c : bytes) {
      const Utf8Char& entry = (*byte_table_)[static_cast<unsigned char>(c)];
      std::memcpy(p, entry.bytes, sizeof entry.bytes);
      p += entry.length;
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
  }
  return converter_->Convert(bytes);
}

}  // namespace sorvan::legacy
