/*
 * Turns a RunReport into Portuguese text for people and JSON for programs; it only reads the
 * report. ReportText and ReportJson walk the same structure section by section, and DroppedText
 * gives a short form of the product lists. The sentence builders (CopyText, StoreText,
 * RowsBeforeAfterText, EmptySourcesText) return an empty text when they have nothing to say, and
 * ReportText then leaves the section out. The flags dry_run, figures_from, rows_committed and
 * finished decide whether something is told as done, undone or merely foreseen, so a change to how
 * the run sets them changes the wording here.
 */
#include "app/run_report.h"

#include <cstdio>
#include <utility>

#include "core/paths.h"
#include "core/message_text.h"
#include "core/record_place.h"
#include "core/text_encoding.h"

namespace sorvan {
namespace {

// Two decimals for the printed report; the JSON uses Number, with three. snprintf keeps within the
// buffer, cutting a longer text short.
std::string Fixed(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

std::string Padded(std::string text, size_t width, bool right) {
  // Width is counted in characters, not bytes: an accented letter takes two bytes in UTF-8 and
  // would otherwise shift the columns. "Lidos" at width 9, aligned right, gets four spaces in
  // front. A text as wide as the column or wider comes back whole and pushes the rest of its line
  // along.
  const size_t chars = Utf8Length(text);
  if (chars >= width) return text;
  return right ? std::string(width - chars, ' ') + text : text + std::string(width - chars, ' ');
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A timed phase's name in the printed report and in the JSON.
std::string PhaseName(RunPhase phase) {
  // No default case, so a compiler that warns about unhandled enumerators can point here when a
  // phase is added; a value outside the list gives an empty name.
  switch (phase) {
    case RunPhase::kChecking: return "verificação";
    case RunPhase::kRehearsing: return "ensaio no servidor";
    case RunPhase::kCopying: return "cópia dos dados substituídos";
    case RunPhase::kPurging: return "limpeza das tabelas";
    case RunPhase::kImporting: return "importação";
    case RunPhase::kFinished: return "geradores";
  }
  return "";
}
std::string JsonWord(RunPhase phase) {
  // These words are values in the JSON, kept without accents and apart from the printed names:
  // rewording PhaseName does not disturb a program that reads the file.
  switch (phase) {
    case RunPhase::kChecking: return "verificacao";
    case RunPhase::kRehearsing: return "ensaio";
    case RunPhase::kCopying: return "copia";
    case RunPhase::kPurging: return "limpeza";
    case RunPhase::kImporting: return "importacao";
    case RunPhase::kFinished: return "geradores";
  }
  return "";
}
// kDressRehearsal gives the same word as the rehearsal phase, and kCheck and kImport match theirs,
// so "numeros_de" can be compared with an "etapa".
std::string JsonWord(FiguresFrom from) {
  switch (from) {
    case FiguresFrom::kCheck: return "verificacao";
    case FiguresFrom::kDressRehearsal: return "ensaio";
    case FiguresFrom::kImport: return "importacao";
  }
  return "";
}

// What the server itself said of a dropped product, for the report.
std::string ServerText(const DroppedProduct& d) { return d.server; }
// A zeroed stock has no server text; this overload lets the templates below treat both kinds of
// example alike.
std::string ServerText(const ZeroedStock&) { return {}; }

// Dropped products and stocks written as 0: a code, a reason and a record
// each, every one.
template <typename Example>
std::string Examples(const std::vector<Example>& examples) {
  std::string out = "[";
  for (size_t d = 0; d < examples.size(); ++d) {
    // The std::string is needed, since two character literals cannot be added with +. The
    // "servidor" key appears only when there is a text for it, and an empty list comes out as
    // "[]".
    out += (d ? ",\n       " : "") + std::string("{\"codigo\": ") + Json(examples[d].code) +
           ", \"registro\": " + std::to_string(examples[d].record) + ", \"motivo\": " + Json(examples[d].reason) +
           (ServerText(examples[d]).empty() ? "" : ", \"servidor\": " + Json(ServerText(examples[d]))) + "}";
  }
  return out + "]";
}

// "code (registro N): reason", or without the record when it is not known.
template <typename Example>
std::string ExampleLine(const Example& e) {
  // Record 0 stands for a record that is not known.
  return e.code + (e.record ? " (" + RecordPlace({}, e.record) + ")" : std::string()) + ": " + e.reason;
}

// At most `chars` characters of a UTF-8 text, the cut marked with "...".
std::string CutTo(const std::string& text, size_t chars) {
  if (Utf8Length(text) <= chars) return text;
  std::string out;
  size_t taken = 0;
  // Three places are kept for the dots: with `chars` at 160, 157 characters are copied and the
  // result has 160. The step is a whole decoded sequence, so the cut never falls inside a
  // character.
  for (size_t at = 0; at < text.size() && taken + 3 < chars; ++taken) {
    const Utf8Sequence s = DecodeUtf8At(text, at);
    out.append(text, at, s.length);
    at += s.length;
  }
  return out + "...";
}

// A tally's first value as the legacy file had it and as it was stored.
std::pair<const std::string&, const std::string&> BeforeAfter(const TextCut& c) { return {c.before, c.after}; }
// The pair holds references into the tally and copies nothing, so it may be used only while that
// tally lives; the callers use it within one turn of their loop.
std::pair<const std::string&, const std::string&> BeforeAfter(const LeftOutValue& v) { return {v.value, v.stored}; }

// Texts cut and values left out: per column, how many and the first one.
template <typename Tally>
std::string Tallies(const std::vector<Tally>& tallies) {
  std::string out = "[";
  for (size_t c = 0; c < tallies.size(); ++c) {
    const Tally& t = tallies[c];
    const auto [before, after] = BeforeAfter(t);
    out += (c ? ", " : "") + std::string("{\"coluna\": ") + Json(t.column) +
           ", \"quantidade\": " + std::to_string(t.count) + ", \"arquivo\": " + Json(t.file) +
           ", \"registro\": " + std::to_string(t.record) + ", \"antes\": " + Json(before) +
           ", \"depois\": " + Json(after) + "}";
  }
  return out + "]";
}

// Seconds for the JSON, with three decimals.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// What the server counted doing for a phase or a table's walk, as
// ", \"servidor\": {...}", or nothing when it was not read. The names
// follow the monitoring tables' columns (docs/MANUAL.md, §6).
std::string ServerJson(const std::optional<target::ServerWork>& work) {
  // An absent reading leaves the whole "servidor" object out, so a reader can tell "not measured"
  // from figures that are all 0.
  if (!work) return {};
  // Each entry ties a JSON name to a field of ServerWork by pointer to member. A new figure needs
  // only a new entry, and the order here is the order in the output.
  static constexpr std::pair<const char*, int64_t target::ServerWork::*> kFigures[] = {
      {"insercoes", &target::ServerWork::inserts},
      {"alteracoes", &target::ServerWork::updates},
      {"exclusoes", &target::ServerWork::deletes},
      {"versoes_desfeitas", &target::ServerWork::backouts},
      {"versoes_antigas_removidas", &target::ServerWork::purges},
      {"registros_apagados_removidos", &target::ServerWork::expunges},
      {"leituras_sequenciais", &target::ServerWork::sequential_reads},
      {"leituras_por_indice", &target::ServerWork::indexed_reads},
      {"paginas_lidas", &target::ServerWork::page_reads},
      {"paginas_gravadas", &target::ServerWork::page_writes},
      {"paginas_consultadas", &target::ServerWork::page_fetches},
      {"paginas_alteradas", &target::ServerWork::page_marks},
  };
  // The leading comma makes this a continuation: the caller must already have written at least one
  // member of the object it is appended to.
  std::string out = ", \"servidor\": {";
  for (size_t i = 0; i < std::size(kFigures); ++i) {
    out += (i ? ", \"" : "\"") + std::string(kFigures[i].first) + "\": " + std::to_string((*work).*kFigures[i].second);
  }
  return out + "}";
}

// Per table with any: `title` and the table's name and count, then every
// one or the first ten, then how many more there were.
template <typename Example>
void ExampleLists(std::string& out, const RunReport& r, const char* title, int64_t TableReport::*count,
                  std::vector<Example> TableReport::*examples, ReportLists lists) {
  for (const TableReport& t : r.tables) {
    // The count and the list are separate fields of the table, picked by the caller through
    // pointers to members; a table whose count is 0 gets no title.
    const int64_t n = t.*count;
    if (n == 0) continue;
    out += title + t.table + " (" + std::to_string(n) + "):\n";
    int64_t listed = 0;
    for (const Example& d : t.*examples) {
      if (lists == ReportLists::kFirstTen && listed == 10) break;
      out += "  " + ExampleLine(d) + "\n";
      if (!ServerText(d).empty()) out += "    recusado pelo servidor: " + ServerText(d) + "\n";
      ++listed;
    }
    // The remainder is taken from the count, not from the size of the list. With 14 dropped and
    // kFirstTen, ten lines are followed by "(e mais 4)"; with kWhole this line appears only if the
    // count is higher than the examples kept.
    if (n > listed) out += "  (e mais " + std::to_string(n - listed) + ")\n";
  }
}

// `title`, then a line per column tallied across the tables: how many, and
// the first one with where it came from, before -> after ("vazio" for a
// value left empty).
template <typename Tally>
void TallySection(std::string& out, const RunReport& r, const char* title, std::vector<Tally> TableReport::*tallies,
                  const char* one, const char* many) {
  // The title waits for the first tally found, so a report without any shows no bare heading.
  bool titled = false;
  for (const TableReport& t : r.tables) {
    // Counts are not added up between tables: a column name tallied in two tables gets two lines,
    // each with its own first example.
    for (const Tally& c : t.*tallies) {
      if (!titled) out += std::string(title) + "\n";
      titled = true;
      const auto [before, after] = BeforeAfter(c);
      out += "  " + c.column + ": " + std::to_string(c.count) + (c.count == 1 ? one : many) + "; o primeiro em " +
             c.file + ", " + RecordPlace({}, c.record) + ": \"" + ShownValue(before) + "\" -> " +
             (after.empty() ? std::string("vazio") : "\"" + ShownValue(after) + "\"") + "\n";
    }
  }
}

}  // namespace

std::string ReportText(const RunReport& r, ReportLists lists, bool with_failure) {
  std::string out;
  // The order of these tests matters. A dry run is settled first, because its figures do not come
  // from an import and it would otherwise be announced as an import refused. Next come runs that
  // stopped before their import figures began, and only then does rows_committed separate an
  // import undone from one that stands.
  if (r.dry_run) {
    out = "Relatório da verificação (nada foi apagado nem gravado):\n";
  } else if (r.figures_from != FiguresFrom::kImport) {
    out =
        std::string(
            "Relatório da importação, recusada antes de apagar qualquer dado: nada foi apagado nem "
            "gravado. Os números são ") +
        (r.figures_from == FiguresFrom::kDressRehearsal ? "do ensaio no servidor (desfeito):\n" : "da verificação:\n");
  } else if (!r.rows_committed) {
    out =
        "Relatório da importação, desfeita por inteiro: nenhuma linha ficou gravada. Os números são do que foi "
        "desfeito:\n";
  } else {
    out = "Relatório da importação:\n";
  }
  // A run that puts a copy back says so from its first word.
  if (const std::string run = "Relatório da importação"; !r.restored_from.empty() && out.starts_with(run)) {
    // Only the opening words change and the rest of the heading stays, so "Relatório da
    // importação, desfeita por inteiro" becomes "Relatório da volta da cópia, desfeita por
    // inteiro". The heading of a dry run begins otherwise and is left as it is.
    out.replace(0, run.size(), "Relatório da volta da cópia");
  }
  if (const std::string store = StoreText(r.store); !store.empty()) out += "Banco de dados: " + store + "\n";
  if (!r.restored_from.empty()) out += "Cópia posta de volta: " + r.restored_from + "\n";
  if (const std::string copy = CopyText(r, "\n"); !copy.empty()) out += copy + "\n";
  if (const std::string rows = RowsBeforeAfterText(r, "\n  "); !rows.empty()) {
    out += "Linhas em cada tabela substituída:\n  " + rows + "\n";
  }
  // The column's title says what became of the rows: committed, written by an import and undone,
  // or only counted by a check or a rehearsal.
  const char* rows_title = r.rows_committed                         ? "Gravadas"
                           : r.figures_from == FiguresFrom::kImport ? "Desfeitas"
                                                                    : "A gravar";
  // The widths here (26, 9, 10, 13, 11, 10, 10) are repeated in the row below and have to be
  // changed in both places, or the columns no longer line up.
  out += "  " + Padded("Tabela", 26, false) + Padded("Lidos", 9, true) + Padded(rows_title, 10, true) +
         Padded("Descartados", 13, true) + Padded("Ignorados", 11, true) + Padded("Cortados", 10, true) +
         Padded("Segundos", 10, true) + "\n";
  for (const TableReport& t : r.tables) {
    int64_t cut = 0;
    // Adds the cuts of the table's columns: 3 texts in one column and 4 in another show as 7.
    // Replaced characters and values left out are not part of this figure; they have their own
    // sections further down.
    for (const TextCut& c : t.cuts) cut += c.count;
    out += "  " + Padded(t.table, 26, false) + Padded(std::to_string(t.records), 9, true) +
           Padded(std::to_string(t.rows), 10, true) + Padded(std::to_string(t.dropped), 13, true) +
           Padded(std::to_string(t.skipped), 11, true) + Padded(std::to_string(cut), 10, true) +
           Padded(Fixed(t.seconds), 10, true) + "\n";
  }
  ExampleLists(out, r, "Registros descartados em ", &TableReport::dropped, &TableReport::dropped_products, lists);
  ExampleLists(out, r, "Produtos com estoque gravado como 0 em ", &TableReport::stock_zeroed,
               &TableReport::zeroed_stocks, lists);
  TallySection(out, r, "Textos cortados no tamanho da coluna:", &TableReport::cuts, " texto", " textos");
  TallySection(out, r,
               "Textos com caracteres que o banco de dados (ISO8859_1) não guarda, gravados com a forma mais "
               "próxima:",
               &TableReport::replaced, " texto", " textos");
  TallySection(out, r, "Valores fora das formas de CEP, CPF/CNPJ e telefone (gravados vazios ou ajustados):",
               &TableReport::left_out, " valor", " valores");
  if (const std::string emptied = EmptySourcesText(r, "\n  "); !emptied.empty()) {
    out += "Tabelas sem nenhuma linha importada (arquivo do sistema antigo sem registros):\n  " + emptied + "\n";
  }
  if (!r.phases.empty()) {
    out += "Etapas:";
    for (const PhaseReport& p : r.phases) out += " " + PhaseName(p.phase) + " " + Fixed(p.seconds) + " s;";
    // Each phase was written with a ";" at its end, and the last one is turned into the line
    // break. This relies on the test above: with no phases it would overwrite the end of
    // "Etapas:".
    out.back() = '\n';
  }
  if (!r.files.empty()) out += "Arquivos do sistema antigo:\n";
  for (const LegacyFileReport& f : r.files) {
    out += "  " + f.file + ": página de código " + f.code_page + " (" + std::string(legacy::SourceName(f.source)) +
           (f.evidence.empty() ? "" : ": " + f.evidence) + ")\n";
    // Samples are indented deeper than the file line they belong to.
    for (const std::string& s : f.samples) out += "    " + s + "\n";
  }
  if (!r.client_library.empty()) out += "Cliente Firebird: " + r.client_library + "\n";
  for (const std::string& notice : r.notices) out += "Aviso: " + notice + "\n";
  if (r.dry_run) out += std::string(kDryRunLimits) + "\n";
  // A caller that shows the failure elsewhere can pass with_failure as false. For a dry run the
  // sentence is conditional, since no import was attempted.
  if (with_failure && !r.failure.empty()) {
    out += (r.dry_run ? "A importação falharia: " : "A importação falhou: ") + r.failure + "\n";
  }
  return out;
}

std::string DroppedText(const RunReport& report, const std::string& line_break, int listed_at_most) {
  // A line a box shows on no more than two lines of a screen.
  constexpr size_t kLineChars = 160;
  // Widened once here so that it compares with the int64_t counters below without mixing types.
  const auto kListed = static_cast<int64_t>(listed_at_most);
  int64_t dropped = 0, zeroed = 0;
  for (const TableReport& t : report.tables) {
    dropped += t.dropped;
    zeroed += t.stock_zeroed;
  }
  // Up to ten examples across the tables, then how many more.
  auto list = [&](int64_t count, auto TableReport::*examples) {
    // The limit applies to each of the two lists by itself. With a limit of 10, 12 products
    // dropped and 11 stocks zeroed give ten lines and "(e mais 2)", then ten lines and "(e mais
    // 1)".
    std::string text;
    int64_t listed = 0;
    for (const TableReport& t : report.tables) {
      for (const auto& d : t.*examples) {
        // This leaves only the inner loop; later tables are still visited, but each stops here at
        // once because `listed` no longer changes.
        if (listed == kListed) break;
        text += line_break + CutTo(ExampleLine(d), kLineChars);
        ++listed;
      }
    }
    if (count > listed) text += line_break + "(e mais " + std::to_string(count - listed) + ")";
    return text;
  };
  std::string text;
  if (dropped > 0) {
    text =
        (dropped == 1 ? "1 produto não foi importado:" : std::to_string(dropped) + " produtos não foram importados:") +
        list(dropped, &TableReport::dropped_products);
  }
  if (zeroed > 0) {
    // The separator goes in only when the dropped products came first, so the text never starts
    // with a line break. With neither kind the result is empty.
    text += (text.empty() ? "" : line_break) +
            (zeroed == 1 ? std::string("1 produto teve o estoque gravado como 0:")
                         : std::to_string(zeroed) + " produtos tiveram o estoque gravado como 0:") +
            list(zeroed, &TableReport::zeroed_stocks);
  }
  return text;
}

namespace {

// "812 bytes", "35 KB", "4,2 MB".
std::string SizeText(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  // Kilobytes are rounded up: 35000 bytes give "35 KB", and a file just over 1024 bytes gives "2
  // KB".
  if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " KB";
  // Tenths of a megabyte in whole numbers, rounded to the nearest by adding half a megabyte before
  // dividing. 5000000 bytes give 48 tenths, shown as "4,8 MB". The decimal comma is written by
  // hand and so does not depend on the locale.
  const int64_t tenths = (bytes * 10 + 1024 * 1024 / 2) / (1024 * 1024);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

}  // namespace

// The quotes keep a path with spaces as one argument. CopyText and ReportJson both take the
// command from here, so they show the same one.
std::string UndoCommand(const std::string& copy_file) { return "importacao-sorvan --desfazer \"" + copy_file + "\""; }

std::string CopyText(const RunReport& r, const std::string& line_break) {
  const CopyReport& c = r.copy;
  // No file name means that the report holds no copy to speak of.
  if (c.file.empty()) return "";
  const std::string size = std::to_string(c.rows) + (c.rows == 1 ? " linha, " : " linhas, ") + SizeText(c.bytes);
  // A copy named but not written is told in the conditional, with the size it would have.
  if (!c.written) return "A cópia dos dados substituídos seria gravada em " + c.file + " (" + size + ").";
  // A run undone whole changed nothing to undo.
  if (!r.finished && !r.rows_committed) return "Cópia dos dados substituídos: " + c.file + " (" + size + ").";
  // Reached by a run that finished, and also by one that failed with rows already committed: there
  // the store did change, and the technician needs the command.
  const char* what = r.restored_from.empty() ? "esta importação" : "esta restauração";
  return "Cópia dos dados substituídos: " + c.file + " (" + size + ")." + line_break + "Para desfazer " + what + ": " +
         UndoCommand(c.file);
}

std::string StoreText(const StoreReport& s) {
  // Without a database there is nothing to tell, whatever the other fields hold.
  if (s.database.empty()) return "";
  const std::string server = s.server.empty() ? "sem servidor, o arquivo aberto direto" : "servidor " + s.server;
  return server + " (" + s.server_origin + "), banco " + s.database + " (" + s.database_origin + ")";
}

std::string RowsBeforeAfterText(const RunReport& r, const std::string& line_break) {
  // After: what the import wrote, or what the dry run found it would write.
  const bool imported = !r.dry_run && r.finished && r.rows_committed && r.figures_from == FiguresFrom::kImport;
  // Three wordings follow. An import that went through reads "10 linhas antes, 12 depois"; a dry
  // run that went through reads "10 linhas agora, 12 depois da importação"; anything else reads
  // "10 linhas antes da importação", with no second figure, because the later count would not
  // describe the store.
  const bool would = r.dry_run && r.finished;
  std::string text;
  for (const TableRowsBefore& b : r.rows_before) {
    std::string line = b.table + ": " + std::to_string(b.rows) + (b.rows == 1 ? " linha" : " linhas");
    line += imported ? " antes" : would ? " agora" : " antes da importação";
    // A negative `after` means that it was not counted, and the line then ends with the first
    // figure.
    if ((imported || would) && b.after >= 0) {
      line += ", " + std::to_string(b.after) + (imported ? " depois" : " depois da importação");
    }
    text += (text.empty() ? "" : line_break) + line;
  }
  return text;
}

std::string EmptySourcesText(const RunReport& report, const std::string& line_break) {
  // Said as done only of an import whose rows are in the database.
  const bool done = !report.dry_run && report.figures_from == FiguresFrom::kImport && report.rows_committed;
  std::string text;
  for (const TableReport& t : report.tables) {
    // Left out are tables with no legacy file behind them, tables that had records to read, and
    // those whose earlier rows were not counted (negative).
    if (t.legacy_file.empty() || t.records != 0 || t.rows_before < 0) continue;
    std::string line = t.table + ": ";
    if (t.rows_before == 0) {
      line += done ? "nenhuma linha importada" : "nenhuma linha seria importada";
    } else {
      const bool one = t.rows_before == 1;
      // Number and tense vary together: 1 row gives "1 linha apagada" when done and "1 linha seria
      // apagada" when not; 3 rows give "3 linhas apagadas" and "3 linhas seriam apagadas".
      line += std::to_string(t.rows_before) + (one ? " linha " : " linhas ") +
              (done ? (one ? "apagada" : "apagadas") : (one ? "seria apagada" : "seriam apagadas")) +
              ", nenhuma importada";
    }
    text += (text.empty() ? "" : line_break) + line + " — " + FileNameOf(t.legacy_file) + " não tem registros";
  }
  return text;
}

std::string ReportJson(const RunReport& r) {
  // The JSON is put together by hand, so the commas need care: up to "tabelas" each member writes
  // its own comma after itself, and from "arquivos" on the next member writes it in front. A
  // member added in between has to follow the habit of its neighbours.
  std::string out = "{\n";
  out += "  \"modo\": " + Json(r.dry_run ? "verificacao" : "importacao") + ",\n";
  out += "  \"copia_restaurada\": " + (r.restored_from.empty() ? std::string("null") : Json(r.restored_from)) + ",\n";
  // "copia" is present in both cases, as null or as an object, so a reader need not test for the
  // key.
  if (r.copy.file.empty()) {
    out += "  \"copia\": null,\n";
  } else {
    // "desfazer" is given whenever the copy was written, also for a run undone whole, where
    // CopyText leaves the command out.
    out += "  \"copia\": {\"arquivo\": " + Json(r.copy.file) + ", \"gravada\": " + (r.copy.written ? "true" : "false") +
           ", \"linhas\": " + std::to_string(r.copy.rows) + ", \"bytes\": " + std::to_string(r.copy.bytes) +
           (r.copy.written ? ", \"desfazer\": " + Json(UndoCommand(r.copy.file)) : std::string()) + "},\n";
  }
  out += "  \"transacao\": " + Json(r.single_transaction ? "unica" : "por_linha") + ",\n";
  out += "  \"resultado\": " + Json(r.finished ? "sucesso" : "falha") + ",\n";
  out += "  \"falha\": " + (r.failure.empty() ? std::string("null") : Json(r.failure)) + ",\n";
  out += "  \"numeros_de\": " + Json(JsonWord(r.figures_from)) + ",\n";
  out += "  \"cliente_firebird\": " + (r.client_library.empty() ? std::string("null") : Json(r.client_library)) + ",\n";
  out += "  \"linhas_gravadas\": " + std::string(r.rows_committed ? "true" : "false") + ",\n";
  // Unlike "copia", this key is missing altogether when no database is known.
  if (!r.store.database.empty()) {
    out += "  \"banco\": {\"servidor\": " + (r.store.server.empty() ? std::string("null") : Json(r.store.server)) +
           ", \"origem_servidor\": " + Json(r.store.server_origin) + ", \"caminho\": " + Json(r.store.database) +
           ", \"origem_caminho\": " + Json(r.store.database_origin) + "},\n";
  }
  out += "  \"linhas_antes\": [";
  for (size_t i = 0; i < r.rows_before.size(); ++i) {
    out += (i ? ", " : "") + std::string("{\"tabela\": ") + Json(r.rows_before[i].table) +
           ", \"linhas\": " + std::to_string(r.rows_before[i].rows) +
           (r.rows_before[i].after >= 0 ? ", \"depois\": " + std::to_string(r.rows_before[i].after) : std::string()) +
           "}";
  }
  out += "],\n";
  out += "  \"etapas\": [";
  for (size_t i = 0; i < r.phases.size(); ++i) {
    out += (i ? ", " : "") + std::string("{\"etapa\": ") + Json(JsonWord(r.phases[i].phase)) +
           ", \"segundos\": " + Number(r.phases[i].seconds) + ServerJson(r.phases[i].server) + "}";
  }
  out += "],\n";
  out += "  \"tabelas\": [";
  for (size_t i = 0; i < r.tables.size(); ++i) {
    const TableReport& t = r.tables[i];
    out += i ? ",\n    {" : "\n    {";
    out += "\"tabela\": " + Json(t.table) + ", \"arquivo\": " + (t.legacy_file.empty() ? "null" : Json(t.legacy_file));
    // "linhas": in the database; "linhas_nao_gravadas": counted in the check
    // walk, the dress rehearsal or an import undone.
    out += ", \"registros_lidos\": " + std::to_string(t.records) +
           ", \"linhas\": " + std::to_string(r.rows_committed ? t.rows : 0) +
           ", \"linhas_nao_gravadas\": " + std::to_string(r.rows_committed ? 0 : t.rows) +
           ", \"execucoes\": " + std::to_string(t.executions);
    out += ", \"descartados\": " + std::to_string(t.dropped) + ", \"ignorados\": " + std::to_string(t.skipped);
    out += ", \"estoque_zerado\": " + std::to_string(t.stock_zeroed);
    // Earlier rows that were not counted (-1) leave the key out, so that they are not read as a
    // figure.
    if (t.rows_before >= 0) out += ", \"linhas_antes\": " + std::to_string(t.rows_before);
    out += ", \"segundos\": " + Number(t.seconds) + ServerJson(t.server) +
           ",\n     \"exemplos_descartados\": " + Examples(t.dropped_products) +
           ",\n     \"exemplos_estoque_zerado\": " + Examples(t.zeroed_stocks);
    out += ",\n     \"textos_cortados\": " + Tallies(t.cuts);
    out += ",\n     \"textos_trocados\": " + Tallies(t.replaced);
    out += ",\n     \"valores_fora_do_formato\": " + Tallies(t.left_out) + "}";
  }
  // Each table began on a new line, so the closing bracket gets its own line too; with no tables
  // the result is a plain "[]".
  out += r.tables.empty() ? "],\n" : "\n  ],\n";
  out += "  \"arquivos\": [";
  for (size_t i = 0; i < r.files.size(); ++i) {
    const LegacyFileReport& f = r.files[i];
    out += i ? ",\n    {" : "\n    {";
    out += "\"arquivo\": " + Json(f.file) + ", \"pagina_de_codigo\": " + Json(f.code_page) +
           ", \"origem\": " + Json(std::string(legacy::SourceName(f.source))) + ", \"evidencia\": " + Json(f.evidence) +
           ", \"exemplos\": [";
    for (size_t s = 0; s < f.samples.size(); ++s) out += (s ? ", " : "") + Json(f.samples[s]);
    out += "]}";
  }
  // No comma here: "avisos" brings its own in front.
  out += r.files.empty() ? "]" : "\n  ]";
  out += ",\n  \"avisos\": [";
  for (size_t i = 0; i < r.notices.size(); ++i) out += (i ? ", " : "") + Json(r.notices[i]);
  out += "]";
  // The last member is present only for a dry run. Its comma leads, so without it the object still
  // closes correctly after "avisos".
  if (r.dry_run) out += ",\n  \"nao_previsto\": " + Json(kDryRunLimits);
  out += "\n}\n";
  return out;
}

}  // namespace sorvan
