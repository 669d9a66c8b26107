/*
 * Holds the table of stages and derives from it, by plain loops, the lists used for checking,
 * purging, generators, legacy tables and datasets. Entries name their components by pointer to
 * member, which the functions taking an ImportComponents apply to the instance they are given.
 * RowSourceOf turns an entry's refusal rule into the handler a writer calls for a refused row.
 */
#include "stages/stage_table.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/failure.h"
#include "core/record_place.h"

namespace sorvan::stages {
namespace {

using C = ImportComponents;

// The order of the entries is the run order, while purge_place is independent of it: fornecedores
// runs before convenios but is purged after it (6 against 5). Values are matched to the fields of
// Stage by position, so a field added there must be added at the same place in each entry.
constexpr Stage kStages[] = {
    {"clientes", "Importando clientes...", ImportaClientes, &C::OrigClientes, "", nullptr, &C::DestClientes,
     &target::kDestClientes, nullptr, "GEN_CLIENTES_ID", 1, RefusedRecord::kEndsTheRun},
    {"produtos", "Importando Produtos...", ImportaProdutos, &C::OrigProdutos, "CODMAT03", &C::TBEstoque,
     &C::DestProdutos, &target::kDestProdutos, nullptr, "", 2, RefusedRecord::kIsDropped},
    {"secao", "Importando Classes...", ImportaSecao, nullptr, "", nullptr, &C::DestSecao, &target::kDestSecao, nullptr,
     "GEN_SECAO_ID", 3, RefusedRecord::kEndsTheRun},
    {"subsecoes", "Importando Subclasses...", ImportaSubSecoes, &C::OrigSubSecao, "CODGRU21", nullptr, &C::DestSubSecao,
     &target::kDestSubSecao, nullptr, "GEN_SUBSECAO_ID", 4, RefusedRecord::kEndsTheRun},
    {"fornecedores", "Importando Fornecedores...", ImportaFornecedores, &C::OrigFornecedores, "CODFORN2", nullptr,
     &C::DestFornecedores, &target::kDestFornecedores, nullptr, "GEN_FORNECEDORES_ID", 6, RefusedRecord::kEndsTheRun},
    {"convenios", "Importando Convênios...", ImportaConvenios, &C::OrigConvenios, "CODCON23", nullptr,
     &C::DestConvenios, &target::kDestConvenios, &C::QCadDesconto, "GEN_CONVENIOS_ID", 5, RefusedRecord::kEndsTheRun},
};

}  // namespace

std::span<const Stage> StageTable() { return kStages; }

std::span<const target::DatasetDefinition* const> TargetDefinitions() {
  // Built on the first call and kept until the program ends, so the returned span stays valid; the
  // other lists returned as spans work the same way.
  static const std::vector<const target::DatasetDefinition*> definitions = [] {
    std::vector<const target::DatasetDefinition*> all;
    for (const Stage& s : kStages) all.push_back(s.target);
    return all;
  }();
  return definitions;
}

std::span<const target::WrittenTable> WrittenTables() {
  static const std::vector<target::WrittenTable> tables = [] {
    std::vector<target::WrittenTable> all;
    for (const Stage& s : kStages) all.push_back({s.Table(), s.target->columns, s.target->set_by_stage});
    for (const Stage& s : kStages) {
      if (s.also_writes != nullptr) {
        const target::DiscountDefinition& d = target::DiscountStatement::Definition();
        // A statement has no separate list of columns set by the stage, so its columns fill both
        // places.
        all.push_back({d.table, d.columns, d.columns});
      }
    }
    return all;
  }();
  return tables;
}

std::span<const std::string_view> PurgeOrder() {
  static const std::vector<std::string_view> order = [] {
    std::vector<const Stage*> by_place;
    for (const Stage& s : kStages) by_place.push_back(&s);
    // Pointers are sorted, which leaves kStages in run order. std::sort does not keep equal
    // elements in order, so each purge_place must be distinct for the purge order to be fixed.
    std::sort(by_place.begin(), by_place.end(),
              [](const Stage* a, const Stage* b) { return a->purge_place < b->purge_place; });
    std::vector<std::string_view> tables;
    // The discount table goes ahead of the whole list, although convenios, the stage that writes
    // it, has place 5.
    for (const Stage& s : kStages) {
      if (s.also_writes != nullptr) tables.push_back(target::DiscountStatement::Definition().table);
    }
    for (const Stage* s : by_place) tables.push_back(s->Table());
    return tables;
  }();
  return order;
}

std::span<const target::GeneratorLink> GeneratorOrder() {
  static const std::vector<target::GeneratorLink> order = [] {
    std::vector<target::GeneratorLink> links;
    for (const Stage& s : kStages) {
      // A stage with an empty generator name, as produtos has, gets no link.
      if (!s.generator.empty()) links.push_back({s.Table(), s.generator, s.target->Key()});
    }
    return links;
  }();
  return order;
}

std::vector<legacy::LegacyTable*> LegacyTablesOf(ImportComponents& c) {
  std::vector<legacy::LegacyTable*> tables;
  for (const Stage& s : kStages) {
    if (s.walks != nullptr) tables.push_back(&(c.*s.walks));
  }
  // A second pass puts the tables read beside after all the walked ones, so TBEstoque comes last.
  // Nothing removes duplicates: a table named in both roles would be listed twice.
  for (const Stage& s : kStages) {
    if (s.reads_beside != nullptr) tables.push_back(&(c.*s.reads_beside));
  }
  return tables;
}

std::vector<target::Dataset*> DatasetsOf(ImportComponents& c) {
  std::vector<target::Dataset*> datasets;
  for (const Stage& s : kStages) datasets.push_back(&(c.*s.fills));
  return datasets;
}

target::RowSource RowSourceOf(const Stage& stage, ImportComponents& c, StageProgress& progress) {
  target::RowSource source;
  // Rethrowing the stored exception keeps its original type for the handlers further up.
  if (stage.walks == nullptr) {
    // No record to name: the refusal as it is.
    source.refused = [](const target::RefusedRow& row) { std::rethrow_exception(row.error); };
    return source;
  }
  legacy::LegacyTable& walked = c.*stage.walks;
  source.file = walked.FileLabel();
  // Asked at call time, so it gives the record the walk stands on at that moment.
  source.record = [&walked] { return walked.RecNo(); };
  if (stage.refused == RefusedRecord::kIsDropped) {
    // The product's record guard: the record is dropped, the stage goes on.
    source.refused = [&progress](const target::RefusedRow& row) {
      // Returning normally is what lets the stage go on. The number comes from the refused row,
      // because the walk may have moved past that record by the time a block is sent.
      progress.ProductDropped(row.key, row.reason + RecordNote({}, row.record), row.record);
    };
  } else {
    // As the record walk words a failure of its record.
    source.refused = [file = source.file](const target::RefusedRow& row) {
      // WalkRecords passes a LocatedFailure through unchanged, so the place is not added a second
      // time with the number of a later record.
      throw LocatedFailure(row.reason + "\n" + RecordLine(file, {}, row.record));
    };
  }
  return source;
}

void WriteThrough(ImportComponents& c, target::RowWriter& writer) {
  for (const Stage& s : kStages) {
    (c.*s.fills).SetWriter(writer);
    // The convenios stage writes through both its dataset and its statement, so both must move to
    // the same writer.
    if (s.also_writes != nullptr) (c.*s.also_writes).SetWriter(writer);
  }
}

void PrepareStatementsBeside(ImportComponents& c) {
  for (const Stage& s : kStages) {
    if (s.also_writes != nullptr) (c.*s.also_writes).Prepare();
  }
}

}  // namespace sorvan::stages
