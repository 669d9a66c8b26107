/*
 * Reads a copy file strictly, byte by byte, refusing whatever departs from the one form it
 * accepts. ByteSource supplies bytes and line numbers, and CopyReader takes the header in its
 * constructor and then one statement per Next call, holding the statements to a fixed order of
 * phases. Rows, blob chunks, relinks and generators reach the caller, while purge statements and
 * COMMIT are only checked. VerifyCopyFile checks the first line, then the digest, then every
 * statement against the header's counts. Each refusal is thrown as a CopyFileRefused, and the
 * trailer's row count is known only once Next has returned false.
 */
#include "target/store_copy_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "core/paths.h"
#include "core/sha256.h"
#include "core/text_encoding.h"
#include "target/approximate_literal.h"

namespace sorvan::target {

namespace fs = std::filesystem;

namespace {

// The longest header line, name or literal the reader takes: a CHAR or
// VARCHAR value holds at most 32,767 bytes (doubled quotes twice that), a
// blob's chunk 16,384; anything longer is no copy's.
constexpr size_t kLongestLine = 64 * 1024;
constexpr size_t kLongestName = 1024;
// Counted in bytes after doubled quotes are folded to one; Hex allows half as many bytes, since
// each takes two digits.
constexpr size_t kLongestLiteral = 128 * 1024;
constexpr size_t kBufferSize = 64 * 1024;

// The first line of every copy file.
constexpr std::string_view kCopyFirstLine = "-- Sorvan: copia dos dados substituidos pela importacao (formato 1)";
// The trailing blank is part of the prefix: 11 bytes here plus 64 digits make a 75-byte line, 76
// with its "\n".
constexpr std::string_view kDigestPrefix = "-- sha256: ";
constexpr std::string_view kRowsPrefix = "-- linhas: ";
// The order is that of the file, and ReadHeader picks values by index (values[3] is feita_por), so
// a key moved or inserted here needs those indexes and line offsets changed too.
constexpr std::array<std::string_view, 7> kHeaderKeys = {"banco",    "identidade", "feita_em", "feita_por",
                                                         "programa", "tabelas",    "geradores"};

// A line of 0 means no place is known and leaves the "(linha N)" out. Only the cut-short and
// malformed sentences show a line at all.
std::string Sentence(CopyFileProblem problem, const std::string& path, int64_t line, const std::string& detail) {
  const std::string at = line > 0 ? " (linha " + std::to_string(line) + ")" : "";
  const std::string more = detail.empty() ? "" : ": " + detail;
  switch (problem) {
    case CopyFileProblem::kUnreadable: return "Não foi possível ler o arquivo de cópia " + path + more + ".";
    case CopyFileProblem::kNotACopy:
      return "O arquivo " + path + " não é uma cópia dos dados substituídos pela importação" + more + ".";
    case CopyFileProblem::kCutShort:
      return "A cópia " + path + " está incompleta: o arquivo termina antes do fim" + at + more + ".";
    case CopyFileProblem::kAltered:
      return "A cópia " + path + " foi alterada depois de gravada: o resumo SHA-256 não confere com o conteúdo" + more +
             ".";
    case CopyFileProblem::kMalformed: return "A cópia " + path + " tem um erro" + at + more + ".";
  }
  // Reached only by a value outside the cases above; it keeps every path returning a string.
  return path;
}

// Takes an int so that Peek's -1 at the end of the file can be passed in and simply counts as no
// digit.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(int c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }
bool IsLowerHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// Whether `text` has the shape of a date or time: '9' a digit in `shape`,
// anything else itself.
bool Shaped(std::string_view text, std::string_view shape) {
  // Checks form, not the calendar: "2026-13-45" fits "9999-99-99", while "2026-1-05" fails on its
  // length.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9' ? !IsDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

bool IsDigestLine(std::string_view line) {
  // substr clamps to the line's length, so a line shorter than the prefix compares unequal instead
  // of throwing.
  if (line.substr(0, kDigestPrefix.size()) != kDigestPrefix) return false;
  const std::string_view hex = line.substr(kDigestPrefix.size());
  return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) { return IsLowerHex(c); });
}

// A whole decimal integer ("-12"); nothing when the text is anything else
// or does not fit.
std::optional<int64_t> WholeNumber(std::string_view text, bool negative_allowed) {
  if (text.empty() || (text[0] == '-' && !negative_allowed)) return std::nullopt;
  if (text[0] == '+') return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first byte it cannot use, so the end must be checked as well: "12.5"
  // parses as 12 but leaves ".5" and is refused. A number beyond int64_t comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || text == "-") return std::nullopt;
  return value;
}

// The file's bytes, a buffer at a time, with the line of the byte at hand.
class ByteSource {
 public:
  // `file` is what gets opened, `path` the UTF-8 text for messages. Binary mode keeps the bytes as
  // they are on disk, so a "\r" is seen and not swallowed.
  ByteSource(const fs::path& file, const std::string& path) : path_(path), buffer_(kBufferSize) {
    in_.open(file, std::ios::binary);
    if (!in_) throw CopyFileRefused(CopyFileProblem::kUnreadable, path_, 0, "o arquivo não abre");
  }

  // The next byte, or -1 at the end of the file.
  int Peek() {
    if (at_ == end_ && !Fill()) return -1;
    // Without the cast, a byte of 0x80 or above could turn negative where char is signed, and 0xFF
    // would look like the end of the file.
    return static_cast<unsigned char>(buffer_[at_]);
  }
  int Get() {
    const int c = Peek();
    if (c >= 0) {
      ++at_;
      // The count moves on once the "\n" is taken, so after a whole line has been read Line() is
      // already the next one; callers that complain about the line just read use Line() - 1.
      if (c == '\n') ++line_;
    }
    return c;
  }
  int64_t Line() const { return line_; }

  // The line at hand without its "\n"; false at the end of the file, or
  // when the file ends before the line's "\n" (`line` then holds what there
  // was). A line longer than kLongestLine is refused.
  bool ReadLine(std::string& line) {
    line.clear();
    for (;;) {
      const int c = Get();
      if (c < 0) return false;
      if (c == '\n') return true;
      // Tested after the "\n", so a line of exactly kLongestLine bytes still passes and the next
      // byte is the one refused.
      if (line.size() == kLongestLine) {
        throw CopyFileRefused(CopyFileProblem::kMalformed, path_, line_, "linha longa demais");
      }
      line += static_cast<char>(c);
    }
  }

 private:
  bool Fill() {
    // The last, short read sets eof and fail together but still delivers gcount() bytes. So only
    // bad() counts as an error, and eof is looked at before the next read; later calls keep
    // answering false.
    if (in_.eof()) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (in_.bad()) throw CopyFileRefused(CopyFileProblem::kUnreadable, path_, line_, "erro de leitura");
    at_ = 0;
    end_ = static_cast<size_t>(in_.gcount());
    return end_ > 0;
  }

  std::string path_;
  std::ifstream in_;
  std::vector<char> buffer_;
  size_t at_ = 0;
  size_t end_ = 0;
  int64_t line_ = 1;
};

// Reads the first line, which must be a copy's (a file of another kind is
// told after as many bytes as that line holds).
void ReadFirstLine(ByteSource& source, const std::string& path) {
  const auto not_a_copy = [&] {
    throw CopyFileRefused(CopyFileProblem::kNotACopy, path, 1, "a primeira linha não é a de uma cópia");
  };
  std::string line;
  for (int c = source.Get(); c != '\n'; c = source.Get()) {
    // Only a true prefix of the expected line counts as cut short; an empty file is such a prefix
    // too. The same short text followed by "\n" is instead no copy.
    if (c < 0) {
      // A first line that stops short of its end is a copy cut short.
      if (kCopyFirstLine.substr(0, line.size()) == line) throw CopyFileRefused(CopyFileProblem::kCutShort, path, 1, "");
      not_a_copy();
    }
    line += static_cast<char>(c);
    // Stops one byte past the expected length, so a huge file of another kind without line breaks
    // is not read into memory.
    if (line.size() > kCopyFirstLine.size()) not_a_copy();
  }
  if (line != kCopyFirstLine) not_a_copy();
}

}  // namespace

// The base is initialized before the members, so Sentence still sees the full path and detail; the
// moves come afterwards.
CopyFileRefused::CopyFileRefused(CopyFileProblem problem, std::string path, int64_t line, std::string detail)
    : std::runtime_error(Sentence(problem, path, line, detail)),
      problem(problem),
      path(std::move(path)),
      line(line),
      detail(std::move(detail)) {}

// The parser over one file: the header as it is made, then one statement
// per call.
class CopyReader {
 public:
  // path_ is declared before source_ and so is ready when source_ takes it. ReadHeader throws on a
  // bad header, so a CopyReader that exists has a checked one.
  explicit CopyReader(const fs::path& file) : path_(PathToUtf8(file)), source_(file, path_) { ReadHeader(); }

  // The rows figure is filled in by ReadTrailer, so it holds the file's number only after Next has
  // returned false.
  const CopyFileHeader& Header() const { return header_; }

  bool Next(CopyStatement& statement) {
    // Statement returns false for a purge statement or COMMIT that it has consumed, and the loop
    // goes on to the next one. COMMIT sets kDone, after which every call returns false without
    // reading.
    while (phase_ != Phase::kDone) {
      if (Statement(statement)) return true;
    }
    return false;
  }

 private:
  // Declared in the order the file must follow; Enter compares the values with "<", so reordering
  // them changes what is accepted.
  enum class Phase { kPurgeClear, kPurgeDelete, kRows, kRelinks, kGenerators, kDone };

  [[noreturn]] void Refuse(CopyFileProblem problem, int64_t line, const std::string& detail) const {
    throw CopyFileRefused(problem, path_, line, detail);
  }
  [[noreturn]] void Malformed(const std::string& detail) const {
    // Names the line the reader has got to, which in a literal with line breaks lies below the
    // statement's start. Checks on a finished statement use s.line instead.
    Refuse(CopyFileProblem::kMalformed, source_.Line(), detail);
  }
  [[noreturn]] void CutShort() const { Refuse(CopyFileProblem::kCutShort, source_.Line(), ""); }

  // The next line of the header; the file may not end there.
  std::string HeaderLine() {
    std::string line;
    if (!source_.ReadLine(line)) CutShort();
    return line;
  }

  void ReadHeader() {
    ReadFirstLine(source_, path_);
    std::string line;
    std::array<std::string, kHeaderKeys.size()> values;
    for (size_t k = 0; k < kHeaderKeys.size(); ++k) {
      line = HeaderLine();
      const std::string key = "-- " + std::string(kHeaderKeys[k]) + ":";
      if (line.compare(0, key.size(), key) != 0) {
        Refuse(CopyFileProblem::kMalformed, source_.Line() - 1,
               "esperava a chave '" + std::string(kHeaderKeys[k]) + "'");
      }
      std::string_view value = std::string_view(line).substr(key.size());
      // An empty value may follow the colon directly. Otherwise exactly one blank separates them,
      // and further blanks belong to the value.
      if (!value.empty()) {
        if (value[0] != ' ') {
          Refuse(CopyFileProblem::kMalformed, source_.Line() - 1,
                 "esperava a chave '" + std::string(kHeaderKeys[k]) + "'");
        }
        value.remove_prefix(1);
      }
      if (!IsValidUtf8(value)) Refuse(CopyFileProblem::kMalformed, source_.Line() - 1, "texto fora do UTF-8");
      values[k] = std::string(value);
    }
    const auto refuse_value = [&](size_t k, const std::string& why) {
      // All seven keys have been read here: the first line is 1, the keys are 2 to 8, and Line()
      // is 9. For k = 3 that gives 9 - 7 + 3 = 5, the line of the fourth key.
      Refuse(CopyFileProblem::kMalformed, source_.Line() - int64_t(kHeaderKeys.size()) + int64_t(k),
             "'" + std::string(kHeaderKeys[k]) + "' " + why);
    };
    if (values[3] != "importacao" && values[3] != "desfazer") refuse_value(3, "não é importacao nem desfazer");
    if (!Shaped(values[2], "9999-99-99 99:99:99")) refuse_value(2, "não é AAAA-MM-DD HH:MM:SS");
    header_.database = values[0];
    header_.identity = values[1];
    header_.made_at = values[2];
    header_.made_by = values[3];
    header_.program = values[4];
    // By the same count, the tables stand two lines back (7) and the generators one (8). Only
    // generators may be negative.
    header_.tables = Counts(values[5], false, source_.Line() - 2);
    header_.generators = Counts(values[6], true, source_.Line() - 1);
    // Free comment lines, then the three settings for isql.
    do {
      line = HeaderLine();
    } while (line.compare(0, 3, "-- ") == 0 || line == "--");
    // `line` already holds the first line that is no comment, which must be the first setting.
    for (std::string_view setting : {"SET SQL DIALECT 3;", "SET BAIL ON;", "SET AUTODDL OFF;"}) {
      if (line != setting)
        Refuse(CopyFileProblem::kMalformed, source_.Line() - 1, "esperava '" + std::string(setting) + "'");
      // No line is read after the last setting, which leaves the source at the first byte of the
      // first statement.
      if (setting != "SET AUTODDL OFF;") line = HeaderLine();
    }
  }

  // "NOME=12 OUTRO=3": each name with its number. A name may hold blanks
  // ("Tab X=3"): a piece with no "=number" at its end belongs to the next.
  std::vector<std::pair<std::string, int64_t>> Counts(const std::string& value, bool negative_allowed, int64_t line) {
    std::vector<std::pair<std::string, int64_t>> counts;
    std::string name;
    size_t at = 0;
    while (at < value.size()) {
      const size_t end = std::min(value.find(' ', at), value.size());
      const std::string_view item = std::string_view(value).substr(at, end - at);
      at = end + 1;
      // The last "=" splits the piece, so a name may hold one itself: "A=B=3" is the name "A=B"
      // with 3.
      const size_t equals = item.rfind('=');
      const auto number =
          equals == std::string_view::npos ? std::nullopt : WholeNumber(item.substr(equals + 1), negative_allowed);
      // For "Tab X=3" the piece "Tab" has no number, so name becomes "Tab "; then "X=3" adds "X"
      // and the pair is "Tab X" with 3.
      name += item.substr(0, number ? equals : item.size());
      if (!number) {
        name += ' ';
        continue;
      }
      if (name.empty()) Refuse(CopyFileProblem::kMalformed, line, "'" + std::string(item) + "' não tem nome");
      counts.emplace_back(std::move(name), *number);
      // A moved-from string has no set content, so it is cleared before the next name is gathered.
      name.clear();
    }
    // Anything left over is a name whose number never came.
    if (!name.empty()) Refuse(CopyFileProblem::kMalformed, line, "'" + name + "' não é NOME=número");
    return counts;
  }

  int Get() {
    const int c = source_.Get();
    // Inside a statement the file may not end, so the parsing functions below need no end check
    // after Get; those that Peek must still allow for -1.
    if (c < 0) CutShort();
    return c;
  }

  void Expect(std::string_view text) {
    for (char wanted : text) {
      // Get yields 0 to 255, so the wanted char is cast the same way before comparing.
      if (Get() != static_cast<unsigned char>(wanted)) Malformed("esperava '" + std::string(text) + "'");
    }
  }

  // "NAME" with inner quotes doubled.
  std::string Name() {
    if (Get() != '"') Malformed("esperava um nome entre aspas duplas");
    std::string name;
    for (;;) {
      const int c = Get();
      if (c == '"') {
        // A quote ends the name unless another follows: "A""B" in the file is the name A"B.
        if (source_.Peek() != '"') break;
        Get();
      } else if (c < 0x20) {
        // This also refuses a line break, so a name never spans lines. Bytes of UTF-8 sequences
        // are 0x80 or above and pass.
        Malformed("nome com caractere de controle");
      }
      if (name.size() == kLongestName) Malformed("nome longo demais");
      name += static_cast<char>(c);
    }
    if (name.empty() || !IsValidUtf8(name)) Malformed("nome vazio ou fora do UTF-8");
    return name;
  }

  // 'text' with inner quotes doubled; raw line breaks are part of it.
  std::string Quoted() {
    // The caller has already taken the opening quote. The encoding is not checked here; Literal
    // does that for plain text.
    std::string text;
    for (;;) {
      const int c = Get();
      if (c == '\'') {
        if (source_.Peek() != '\'') break;
        Get();
      }
      if (text.size() == kLongestLiteral) Malformed("texto longo demais");
      text += static_cast<char>(c);
    }
    return text;
  }

  // The shape of a date or time: '9' a digit, anything else itself.
  std::string ShapedLiteral(std::string_view shape, std::string_view kind) {
    // Literal has consumed the keyword, and what comes back is the text between the quotes without
    // it.
    if (Get() != ' ' || Get() != '\'') Malformed("esperava o valor de " + std::string(kind));
    std::string text = Quoted();
    if (!Shaped(text, shape))
      Malformed("'" + text + "' não é um valor de " + std::string(kind) + " (" + std::string(shape) + ")");
    return text;
  }

  CopyValue Literal() {
    // The first byte decides the form, and nothing is consumed before the choice, so each branch
    // reads its literal from the start.
    const int c = source_.Peek();
    if (c == '\'') {
      Get();
      std::string text = Quoted();
      if (!IsValidUtf8(text)) Malformed("texto fora do UTF-8");
      return {CopyValue::kText, std::move(text)};
    }
    if (c == 'x') return {CopyValue::kBytes, Hex()};
    if (c == '(') return PowerOfTwo();
    if (c == '-' || IsDigit(c)) return {CopyValue::kText, Number()};
    // Gathering stops at ten letters, one more than TIMESTAMP, the longest keyword, so a longer
    // run matches none of them and does not grow.
    std::string word;
    while (source_.Peek() >= 'A' && source_.Peek() <= 'Z' && word.size() < 10) word += static_cast<char>(Get());
    if (word == "NULL") return {CopyValue::kNull, {}};
    if (word == "TRUE" || word == "FALSE") return {CopyValue::kText, word};
    if (word == "DATE") return {CopyValue::kText, ShapedLiteral("9999-99-99", "DATE")};
    if (word == "TIME") return {CopyValue::kText, ShapedLiteral("99:99:99.9999", "TIME")};
    if (word == "TIMESTAMP") return {CopyValue::kText, ShapedLiteral("9999-99-99 99:99:99.9999", "TIMESTAMP")};
    // A file that ends within a keyword, as after "NU", is reported as cut short and not as
    // malformed.
    if (source_.Peek() < 0) CutShort();
    Malformed("valor fora das formas de uma cópia");
  }

  // "(CAST(<M> AS DOUBLE PRECISION) * POWER(2E0, <E>))": an integer and a
  // power of two a double holds exactly.
  CopyValue PowerOfTwo() {
    // A double has 53 significant bits, so an integer strictly between -2^53 and 2^53 is held
    // exactly.
    constexpr int64_t kMantissaLimit = int64_t{1} << 53;
    Expect(kPowerOfTwoStart);
    const std::string mantissa = Number();
    Expect(kPowerOfTwoMiddle);
    const std::string exponent = Number();
    Expect(kPowerOfTwoEnd);
    // Number also lets decimals and exponents through; WholeNumber refuses them, so a mantissa of
    // "1.5" fails here.
    const auto m = WholeNumber(mantissa, true);
    const auto e = WholeNumber(exponent, true);
    // With E at least -1074 the product is a multiple of the smallest subnormal, so nothing is
    // rounded away. ldexp catches the upper end: 2^53 - 1 is still finite with E = 971 and
    // overflows with 972.
    if (!m || *m <= -kMantissaLimit || *m >= kMantissaLimit || !e || *e < -1074 || *e > 1023 ||
        !std::isfinite(std::ldexp(static_cast<double>(*m), static_cast<int>(*e)))) {
      Malformed("número " + mantissa + " * 2^" + exponent + " fora do que um DOUBLE PRECISION guarda exatamente");
    }
    // The mantissa travels as decimal text and the exponent beside it: 3 with -1 stands for 1.5.
    CopyValue value{CopyValue::kPowerOfTwo, std::to_string(*m)};
    value.binary_exponent = static_cast<int>(*e);
    return value;
  }

  std::string Hex() {
    Expect("x'");
    std::string bytes;
    for (;;) {
      const int high = Get();
      if (high == '\'') break;
      // Digits come in pairs: x'4A' gives 4 * 16 + 10 = 74. With an odd count the closing quote
      // lands in `low` and is refused; x'' is an empty value.
      const int low = Get();
      if (!IsUpperHex(high) || !IsUpperHex(low))
        Malformed("valor x'...' com algo além de dígitos hexadecimais maiúsculos");
      if (bytes.size() == kLongestLiteral / 2) Malformed("valor binário longo demais");
      const auto digit = [](int h) { return h <= '9' ? h - '0' : h - 'A' + 10; };
      bytes += static_cast<char>(digit(high) * 16 + digit(low));
    }
    return bytes;
  }

  // -12, 12.30, 1.5E-7: digits, decimals, exponent.
  std::string Number() {
    // The number stays as written and is never turned into a double, so no decimal digit is lost.
    std::string text;
    const auto digits = [&] {
      const size_t before = text.size();
      while (IsDigit(source_.Peek()) && text.size() < 64) text += static_cast<char>(Get());
      // Each group needs at least one digit, so "-", "12." and "1E" are refused. The 64-character
      // cap covers the whole text; a digit past it is left for the caller, which finds it where
      // punctuation should be.
      if (text.size() == before) {
        if (source_.Peek() < 0) CutShort();
        Malformed("número mal formado");
      }
    };
    if (source_.Peek() == '-') text += static_cast<char>(Get());
    digits();
    if (source_.Peek() == '.') {
      text += static_cast<char>(Get());
      digits();
    }
    if (source_.Peek() == 'E') {
      text += static_cast<char>(Get());
      if (source_.Peek() == '-' || source_.Peek() == '+') text += static_cast<char>(Get());
      digits();
    }
    return text;
  }

  void EndOfStatement() {
    Expect(";");
    // Nothing may stand between ";" and the line break, not even a blank or "\r".
    if (Get() != '\n') Malformed("esperava o fim da linha depois de ';'");
  }

  void Enter(Phase phase, std::string_view what) {
    // Staying in a phase or skipping ahead is allowed, going back is not: an INSERT after a
    // relinking UPDATE is refused.
    if (phase < phase_) Malformed(std::string(what) + " fora de ordem");
    phase_ = phase;
  }

  // One statement; true for one the caller gets (a row, a chunk, a generator).
  bool Statement(CopyStatement& s) {
    // Callers reuse one statement object, so the columns and values of the previous one must go
    // first.
    s = CopyStatement{};
    // Taken before parsing, since a text value with line breaks moves the source's count on.
    s.line = source_.Line();
    switch (source_.Peek()) {
      case -1: CutShort();
      case 'U': return Update(s);
      case 'D':
        Enter(Phase::kPurgeDelete, "DELETE");
        Expect("DELETE FROM ");
        Name();
        EndOfStatement();
        return false;
      case 'I': {
        Enter(Phase::kRows, "INSERT");
        s.kind = CopyStatement::kInsert;
        Expect("INSERT INTO ");
        s.table = Name();
        Expect(" (");
        do {
          s.columns.push_back(Name());
        } while (source_.Peek() == ',' && (Expect(", "), true));
        Expect(") VALUES (");
        do {
          s.values.push_back(Literal());
        } while (source_.Peek() == ',' && (Expect(", "), true));
        Expect(")");
        EndOfStatement();
        if (s.values.size() != s.columns.size()) {
          Refuse(CopyFileProblem::kMalformed, s.line, "o número de valores difere do número de colunas");
        }
        // Kept for Append, which accepts chunks only for the table and columns of the latest
        // INSERT.
        last_insert_ = s.table;
        last_columns_ = s.columns;
        return true;
      }
      case 'S': {
        Enter(Phase::kGenerators, "SET GENERATOR");
        s.kind = CopyStatement::kGenerator;
        Expect("SET GENERATOR ");
        s.table = Name();
        Expect(" TO ");
        const std::string number = Number();
        const auto value = WholeNumber(number, true);
        if (!value) Malformed("valor de gerador mal formado");
        s.generator_value = *value;
        EndOfStatement();
        return true;
      }
      case 'C':
        // Entering kDone is what ends the loop in Next; the trailer is read in the same call, so
        // its counts are there when Next returns false.
        Enter(Phase::kDone, "COMMIT");
        Expect("COMMIT");
        EndOfStatement();
        ReadTrailer();
        return false;
      default: Malformed("linha fora das formas de uma cópia");
    }
  }

  // The purge's `UPDATE "T" SET "C" = NULL;`, a blob's further chunk, or
  // a row's references set after every INSERT.
  bool Update(CopyStatement& s) {
    Expect("UPDATE ");
    s.table = Name();
    Expect(" SET ");
    const std::string column = Name();
    Expect(" = ");
    // A column name after "=" can only be a chunk joined to its own column, since no literal
    // starts with a double quote.
    if (source_.Peek() == '"') return Append(s, column);
    s.columns.push_back(column);
    s.values.push_back(Literal());
    // The ";" right after NULL marks the purge. A NULL followed by "," or " WHERE" is an
    // assignment in a relink.
    if (s.values[0].kind == CopyValue::kNull && source_.Peek() == ';') {
      Enter(Phase::kPurgeClear, "UPDATE ... = NULL");
      EndOfStatement();
      return false;
    }
    Enter(Phase::kRelinks, "UPDATE ... WHERE");
    s.kind = CopyStatement::kRelink;
    while (source_.Peek() == ',') {
      Expect(", ");
      s.columns.push_back(Name());
      Expect(" = ");
      s.values.push_back(Literal());
    }
    // Splits the shared lists: for SET "A" = 1, "B" = 2 WHERE "ID" = 7 it is 2, so A and B are
    // assigned and ID is the key.
    s.assigned = s.columns.size();
    Expect(" WHERE ");
    KeyTerms(s);
    EndOfStatement();
    // Taken only after KeyTerms, whose push_back calls could have invalidated the iterator.
    const auto first_key = s.values.begin() + static_cast<std::ptrdiff_t>(s.assigned);
    const auto is_null = [](const CopyValue& v) { return v.kind == CopyValue::kNull; };
    if (std::all_of(s.values.begin(), first_key, is_null)) {
      Refuse(CopyFileProblem::kMalformed, s.line, "UPDATE que só grava NULL");
    }
    // In SQL a comparison with NULL is never true, so such an UPDATE would match no row.
    if (std::any_of(first_key, s.values.end(), is_null)) {
      Refuse(CopyFileProblem::kMalformed, s.line, "chave NULL no WHERE");
    }
    // Sorts a copy, because the order of s.columns must keep matching s.values. The check spans
    // both parts, so a key column that is also assigned is refused.
    std::vector<std::string> sorted = s.columns;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
      Refuse(CopyFileProblem::kMalformed, s.line, "coluna repetida no UPDATE");
    }
    return true;
  }

  // `"C" = "C" || <piece> WHERE ...`: a blob's further chunk.
  bool Append(CopyStatement& s, const std::string& column) {
    // Chunks share the phase of the INSERTs, so they may stand between rows.
    Enter(Phase::kRows, "UPDATE");
    s.kind = CopyStatement::kAppend;
    if (Name() != column) Malformed("o pedaço de um blob se junta a outra coluna");
    Expect(" || ");
    s.columns.push_back(column);
    s.values.push_back(Literal());
    // In SQL, joining NULL to a text gives NULL, which would wipe the chunks already stored.
    if (s.values[0].kind == CopyValue::kNull) Malformed("pedaço de blob NULL");
    Expect(" WHERE ");
    KeyTerms(s);
    EndOfStatement();
    if (s.table != last_insert_ ||
        std::find(last_columns_.begin(), last_columns_.end(), column) == last_columns_.end()) {
      Refuse(CopyFileProblem::kMalformed, s.line, "pedaço de blob que não segue uma linha da sua tabela");
    }
    return true;
  }

  // `"K1" = k1 AND "K2" = k2` onto the statement's columns and values.
  void KeyTerms(CopyStatement& s) {
    do {
      s.columns.push_back(Name());
      Expect(" = ");
      s.values.push_back(Literal());
    } while (source_.Peek() == ' ' && (Expect(" AND "), true));
  }

  void ReadTrailer() {
    std::string line;
    // Saved before the read, which moves the count to the following line.
    const int64_t rows_line = source_.Line();
    if (!source_.ReadLine(line)) CutShort();
    const auto rows = line.compare(0, kRowsPrefix.size(), kRowsPrefix) == 0
                          ? WholeNumber(std::string_view(line).substr(kRowsPrefix.size()), false)
                          : std::nullopt;
    if (!rows) Refuse(CopyFileProblem::kMalformed, rows_line, "esperava '-- linhas: N'");
    header_.rows = *rows;
    const int64_t digest_line = source_.Line();
    // A missing digest line, one without its "\n" and one of the wrong shape all count as a cut
    // file. Only the shape is checked here; CheckDigest compares the value.
    if (!source_.ReadLine(line) || !IsDigestLine(line)) {
      Refuse(CopyFileProblem::kCutShort, digest_line, "falta o resumo SHA-256 no fim");
    }
    if (source_.Peek() >= 0) Refuse(CopyFileProblem::kMalformed, source_.Line(), "há linhas depois do resumo");
  }

  std::string path_;
  ByteSource source_;
  CopyFileHeader header_;
  Phase phase_ = Phase::kPurgeClear;
  std::string last_insert_;
  std::vector<std::string> last_columns_;
};

namespace {

// The digest line must close the file, and match every byte before it.
void CheckDigest(const fs::path& file, const std::string& path) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw CopyFileRefused(CopyFileProblem::kUnreadable, path, 0, "o arquivo não abre");
  // Opened at the end (ate), so the position is the file's size.
  const std::streamoff size = in.tellg();
  const auto cut_short = [&] {
    throw CopyFileRefused(CopyFileProblem::kCutShort, path, 0, "falta o resumo SHA-256 no fim");
  };
  // The last line: "-- sha256: " and 64 digits, then "\n".
  const std::streamoff tail = std::min<std::streamoff>(size, 256);
  std::string end(static_cast<size_t>(tail), '\0');
  in.seekg(size - tail);
  in.read(end.data(), tail);
  if (!in) throw CopyFileRefused(CopyFileProblem::kUnreadable, path, 0, "erro de leitura");
  if (end.empty() || end.back() != '\n') cut_short();
  // Starts before the final "\n" to find the one that ends the line above. The 76-byte digest line
  // fits well within the 256 bytes read.
  const size_t start = end.rfind('\n', end.size() - 2);
  const size_t digest_at = start == std::string::npos ? 0 : start + 1;
  const std::string_view last = std::string_view(end).substr(digest_at, end.size() - 1 - digest_at);
  if (start == std::string::npos || !IsDigestLine(last)) cut_short();

  Sha256 sha;
  // The offset of the digest line in the file, and so the number of bytes to hash. With a size of
  // 1000, tail is 256 and digest_at 180: 744 + 180 = 924, which is 1000 less the 76 of the digest
  // line.
  std::streamoff left = size - tail + static_cast<std::streamoff>(digest_at);
  std::vector<char> buffer(kBufferSize);
  in.seekg(0);
  while (left > 0) {
    const std::streamsize want = std::min<std::streamoff>(left, static_cast<std::streamoff>(buffer.size()));
    in.read(buffer.data(), want);
    // The size was measured above, so a short read here is a read failure and not the end of the
    // file.
    if (in.gcount() != want) throw CopyFileRefused(CopyFileProblem::kUnreadable, path, 0, "erro de leitura");
    sha.Update(std::string_view(buffer.data(), static_cast<size_t>(want)));
    left -= want;
  }
  if (sha.HexDigest() != last.substr(kDigestPrefix.size())) {
    throw CopyFileRefused(CopyFileProblem::kAltered, path, 0, "");
  }
}

}  // namespace

// Reads no statement, digest or trailer, so the rows figure is not the file's. The header is
// copied out before the temporary reader goes away.
CopyFileHeader ReadCopyHeader(const fs::path& path) { return CopyReader(path).Header(); }

CopyFileHeader VerifyCopyFile(const fs::path& path) {
  const std::string shown = PathToUtf8(path);
  {
    // The first line before the digest: a file of some other kind is told
    // as such, not as a copy cut short.
    ByteSource source(path, shown);
    ReadFirstLine(source, shown);
  }
  // Comes before the parsing, so an edited file is reported as altered and not by whatever syntax
  // error the edit caused.
  CheckDigest(path, shown);
  CopyStatements statements(path);
  std::map<std::string, int64_t> rows;
  for (const auto& [table, count] : statements.Header().tables) {
    // Every declared table starts at 0, so one without any INSERT is still compared below.
    if (!rows.emplace(table, 0).second) {
      throw CopyFileRefused(CopyFileProblem::kMalformed, shown, 0,
                            "a tabela " + table + " aparece duas vezes no cabeçalho");
    }
  }
  std::vector<std::pair<std::string, int64_t>> generators;
  int64_t total = 0;
  CopyStatement s;
  while (statements.Next(s)) {
    if (s.kind == CopyStatement::kGenerator) {
      generators.emplace_back(s.table, s.generator_value);
    } else if (s.kind == CopyStatement::kInsert || s.kind == CopyStatement::kRelink) {
      const auto found = rows.find(s.table);
      if (found == rows.end()) {
        throw CopyFileRefused(CopyFileProblem::kMalformed, shown, s.line,
                              "a tabela " + s.table + " não está no cabeçalho");
      }
      // A relink changes a row already counted; its table must be in the header, but it adds
      // nothing to the totals.
      if (s.kind == CopyStatement::kRelink) continue;
      ++found->second;
      ++total;
    }
  }
  const CopyFileHeader& header = statements.Header();
  for (const auto& [table, count] : header.tables) {
    if (rows[table] != count) {
      throw CopyFileRefused(CopyFileProblem::kMalformed, shown, 0,
                            "o cabeçalho diz " + std::to_string(count) + " linhas de " + table + ", e a cópia tem " +
                                std::to_string(rows[table]));
    }
  }
  // The loop ran until Next returned false, so ReadTrailer has set header.rows by now.
  if (total != header.rows) {
    throw CopyFileRefused(
        CopyFileProblem::kMalformed, shown, 0,
        "o fim diz " + std::to_string(header.rows) + " linhas, e a cópia tem " + std::to_string(total));
  }
  // Compared as lists: names, values, order and repeats must all agree.
  if (generators != header.generators) {
    throw CopyFileRefused(CopyFileProblem::kMalformed, shown, 0, "os geradores do cabeçalho diferem dos da cópia");
  }
  return header;
}

CopyStatements::CopyStatements(const fs::path& path) : reader_(std::make_unique<CopyReader>(path)) {}
// Defined here, where CopyReader is complete, because unique_ptr needs the full type to delete it.
CopyStatements::~CopyStatements() = default;
const CopyFileHeader& CopyStatements::Header() const { return reader_->Header(); }
bool CopyStatements::Next(CopyStatement& statement) { return reader_->Next(statement); }

}  // namespace sorvan::target
