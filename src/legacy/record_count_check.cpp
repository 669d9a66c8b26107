/*
 * Compares the number of records a table file holds with the number its header states, and throws
 * a message suited to the kind of mismatch. Surplus records are tested first, then a shortfall,
 * which is split by whether an end mark explains it.
 */
#include "legacy/record_count_check.h"

#include <string>

#include "core/failure.h"

namespace sorvan::legacy {
namespace {

std::string Records(uint64_t count) { return std::to_string(count) + (count == 1 ? " registro" : " registros"); }

// What the technician does about a header that disagrees with a file that
// otherwise ends properly.
constexpr const char* kStaleHeaderAdvice =
    "Feche o sistema antigo e copie a pasta de novo. Se a cópia nova mostrar o mesmo, o cabeçalho da tabela "
    "está desatualizado: corrija-o no sistema antigo e copie a pasta mais uma vez.";

}  // namespace

void CheckRecordCounts(const DbfFile& file) {
  const TableLayout& layout = file.Layout();
  const std::string name = "O arquivo " + file.Label();
  // With a header count of 10 and 2 records beyond it, the message gives 10 counted and 12 stored.
  if (const uint64_t uncounted = file.UncountedRecords(); uncounted > 0) {
    throw Failure(name + " tem " + Records(uncounted) + " além dos que o cabeçalho indica: o cabeçalho conta " +
                  Records(layout.header_record_count) + " e o arquivo guarda " +
                  std::to_string(layout.header_record_count + uncounted) +
                  ". Foi copiado enquanto o sistema antigo ainda gravava nele? " + kStaleHeaderAdvice);
  }
  if (layout.record_count >= layout.header_record_count) return;
  // An end mark shows the file ended properly, so the header is suspect and gets the stale-header
  // advice.
  if (file.EndsAtMarkBeforeCount()) {
    throw Failure(name + " tem " + Records(layout.record_count) + ", mas o cabeçalho indica " +
                  std::to_string(layout.header_record_count) +
                  ": a marca de fim de arquivo vem logo depois do último registro. Foi copiado enquanto o "
                  "sistema antigo ainda gravava nele? " +
                  kStaleHeaderAdvice);
  }
  // Without the mark the copy was cut short: 7 whole records of 10 counted reports 3 missing.
  throw Failure(name + " está incompleto: faltam " + std::to_string(layout.header_record_count - layout.record_count) +
                " dos registros que o cabeçalho indica (cópia interrompida?)");
}

}  // namespace sorvan::legacy
