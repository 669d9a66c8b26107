// The import stages in run order: the caption shown while each runs and the
// stage itself. Each stage opens what it needs, drives the gauge through the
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
};

std::span<const Stage> StageTable();

void ImportaClientes(ImportComponents& c, StageProgress& p);
void ImportaProdutos(ImportComponents& c, StageProgress& p);
void ImportaSecao(ImportComponents& c, StageProgress& p);
void ImportaSubSecoes(ImportComponents& c, StageProgress& p);
void ImportaFornecedores(ImportComponents& c, StageProgress& p);
void ImportaConvenios(ImportComponents& c, StageProgress& p);

}  // namespace sorvan::stages
