// The import stages in run order: the caption shown while each runs, the
// stage itself, and what it reads and writes. Each stage opens what it needs, drives the gauge through the
// progress protocol (record_walk.h) and writes its rows.
#pragma once

#include <span>
#include <string_view>

#include "stages/import_components.h"
#include "stages/stage_progress.h"

namespace sorvan::stages {

using StageBody = void (*)(ImportComponents&, StageProgress&);

struct Stage {
  std::string_view name;
  std::string_view caption;
  StageBody body;
  // The legacy table the stage walks (null for the section row), the field
  // its target key comes from, and the target table it fills.
  legacy::LegacyTable ImportComponents::* walks;
  std::string_view key_field;
  std::string_view table;
};

std::span<const Stage> StageTable();

void ImportaClientes(ImportComponents& c, StageProgress& p);
void ImportaProdutos(ImportComponents& c, StageProgress& p);
void ImportaSecao(ImportComponents& c, StageProgress& p);
void ImportaSubSecoes(ImportComponents& c, StageProgress& p);
void ImportaFornecedores(ImportComponents& c, StageProgress& p);
void ImportaConvenios(ImportComponents& c, StageProgress& p);

}  // namespace sorvan::stages
