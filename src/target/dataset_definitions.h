// The six target datasets: each table with its columns in row order, the
// columns its stage assigns (the others always go in as NULL), and the
// columns that store an empty text as NULL. The dataset's four statements are
// generated from these lists (dataset_statements.h).
#pragma once

#include <span>
#include <string_view>

namespace sorvan::target {

struct DatasetDefinition {
  std::string_view table;
  std::span<const std::string_view> columns;  // the key first
  std::span<const std::string_view> blank_is_null;
  std::span<const std::string_view> set_by_stage;
  // The primary key's column: never cut, numbered by the generators.
  std::string_view Key() const { return columns.front(); }
};

// The table the discount statement writes and the columns it fills (all of
// them, every time).
struct DiscountDefinition {
  std::string_view table;
  std::span<const std::string_view> columns;
};
extern const DiscountDefinition kDiscounts;

// A table the import writes, with the columns its INSERT names and those it
// always fills: what the target check looks for.
struct WrittenTable {
  std::string_view table;
  std::span<const std::string_view> columns;
  std::span<const std::string_view> filled;
};

extern const DatasetDefinition kDestClientes;
extern const DatasetDefinition kDestProdutos;
extern const DatasetDefinition kDestSecao;
extern const DatasetDefinition kDestSubSecao;
extern const DatasetDefinition kDestFornecedores;
extern const DatasetDefinition kDestConvenios;

}  // namespace sorvan::target
