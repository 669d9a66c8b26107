// The one description of each table the import fills, in run order: the
// caption shown while its stage runs, the stage itself, the legacy table it
// walks (its file and declared fields are the catalogue's, legacy/catalogue.h),
// the target dataset it fills (its columns, key and the columns the stage sets,
// target/dataset_definitions.h), the key generator set after the import and
// its place in the purge. The purge's and the generators' orders and every
// list of tables are derived from here. Each stage opens what it needs, walks
// its records (record_walk.h) and writes its rows.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "stages/import_components.h"
#include "target/dataset_definitions.h"
#include "target/maintenance.h"
#include "stages/stage_progress.h"

namespace sorvan::stages {

using StageBody = void (*)(ImportComponents&, StageProgress&);

// What a record whose row the target refuses does to the run: ends it, or
// (the products' guard) is dropped and listed while the stage goes on.
enum class RefusedRecord { kEndsTheRun, kIsDropped };

struct Stage {
  std::string_view name;
  std::string_view caption;
  StageBody body;
  // The legacy table the stage walks (null for the section row) and the
  // field its target key comes from (empty: the run numbers the rows).
  legacy::LegacyTable ImportComponents::*walks;
  std::string_view key_field;
  // A legacy table the stage reads beside its walk (the stock lots), or null.
  legacy::LegacyTable ImportComponents::*reads_beside;
  // The target dataset it fills.
  target::Dataset ImportComponents::*fills;
  const target::DatasetDefinition* target;
  // A statement it writes beside its dataset (the agreements' discounts),
  // or null; its table is emptied before the stages' own.
  target::DiscountStatement ImportComponents::*also_writes;
  // The generator set to the table's highest key after the import (empty:
  // none), and the table's place in the purge (1 first).
  std::string_view generator;
  int purge_place;
  RefusedRecord refused;

  constexpr std::string_view Table() const { return target->table; }
};

std::span<const Stage> StageTable();

// The stages' target datasets, in stage order: what the test writers walk.
std::span<const target::DatasetDefinition* const> TargetDefinitions();
// Every table the stages write, the datasets' and the statements' beside
// them, with their columns: what the target check looks for.
std::span<const target::WrittenTable> WrittenTables();

// The tables the purge empties, in its order: the tables written beside a
// stage first (the agreements' discounts belong to the agreements being
// replaced), then the stages' tables by their place.
std::span<const std::string_view> PurgeOrder();
// The generators set after the import, in run order.
std::span<const target::GeneratorLink> GeneratorOrder();

// Every legacy table the stages read, in the order the run points them at
// the folder: the walked ones in run order, then those read beside.
std::vector<legacy::LegacyTable*> LegacyTablesOf(ImportComponents& c);
// Every target dataset, in run order.
std::vector<target::Dataset*> DatasetsOf(ImportComponents& c);
// Closes the datasets and the statements beside them; from their next Open
// (or Prepare) they write through `writer`, which must outlive that use.
void WriteThrough(ImportComponents& c, target::RowWriter& writer);
// Prepares the statements written beside the stages (a check of their text
// against the target, through the current writer).
void PrepareStatementsBeside(ImportComponents& c);

// Where the rows of `stage` come from, for any writer: the walked table's
// file and current record (none for a stage that walks no table). A row
// refused after the fact (sent later in a block) is settled as the stage's
// own walk would: a product is dropped through `progress` with the server's
// reason and its record; any other row ends the run with the reason and the
// file and record it came from.
// `c` and `progress` must outlive the writer's use of it.
target::RowSource RowSourceOf(const Stage& stage, ImportComponents& c, StageProgress& progress);

void ImportaClientes(ImportComponents& c, StageProgress& p);
void ImportaProdutos(ImportComponents& c, StageProgress& p);
void ImportaSecao(ImportComponents& c, StageProgress& p);
void ImportaSubSecoes(ImportComponents& c, StageProgress& p);
void ImportaFornecedores(ImportComponents& c, StageProgress& p);
void ImportaConvenios(ImportComponents& c, StageProgress& p);

}  // namespace sorvan::stages
