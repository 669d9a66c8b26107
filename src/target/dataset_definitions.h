// The six target datasets: each table with its columns in row order, and the
// columns that store an empty text as NULL. The dataset's four statements are
// generated from these lists (dataset_statements.h).
#pragma once

#include <span>
#include <string_view>

namespace sorvan::target {

struct DatasetDefinition {
  std::string_view table;
  std::span<const std::string_view> columns;  // CODIGO first: the primary key
  std::span<const std::string_view> blank_is_null;
};

extern const DatasetDefinition kDestClientes;
extern const DatasetDefinition kDestProdutos;
extern const DatasetDefinition kDestSecao;
extern const DatasetDefinition kDestSubSecao;
extern const DatasetDefinition kDestFornecedores;
extern const DatasetDefinition kDestConvenios;

}  // namespace sorvan::target
