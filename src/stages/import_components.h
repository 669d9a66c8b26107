// ImportComponents: everything an import works with, created once and kept
// for the program's life: the six legacy tables, the target connection with
// its scratch query, the six target datasets and the discount statement.
// Nothing here is opened or connected on construction.
#pragma once

#include "legacy/catalogue.h"
#include "legacy/legacy_table.h"
#include "target/connection.h"
#include "target/dataset.h"
#include "target/discount_statement.h"
#include "target/query.h"

namespace sorvan::stages {

struct ImportComponents {
  legacy::LegacyTable OrigClientes{legacy::kOrigClientes};
  legacy::LegacyTable OrigProdutos{legacy::kOrigProdutos};
  legacy::LegacyTable OrigSubSecao{legacy::kOrigSubSecao};
  legacy::LegacyTable OrigFornecedores{legacy::kOrigFornecedores};
  legacy::LegacyTable OrigConvenios{legacy::kOrigConvenios};
  legacy::LegacyTable TBEstoque{legacy::kTBEstoque};

  target::Connection IB_Torvale;
  target::Query QExec{IB_Torvale};
  target::Dataset DestClientes{IB_Torvale, target::kDestClientes};
  target::Dataset DestProdutos{IB_Torvale, target::kDestProdutos};
  target::Dataset DestSecao{IB_Torvale, target::kDestSecao};
  target::Dataset DestSubSecao{IB_Torvale, target::kDestSubSecao};
  target::Dataset DestFornecedores{IB_Torvale, target::kDestFornecedores};
  target::Dataset DestConvenios{IB_Torvale, target::kDestConvenios};
  target::DiscountStatement QCadDesconto{IB_Torvale};

  // The legacy tables in the order the run points them at the folder.
  legacy::LegacyTable* LegacyTables[6] = {&OrigClientes,     &OrigProdutos,  &OrigSubSecao,
                                          &OrigFornecedores, &OrigConvenios, &TBEstoque};
};

}  // namespace sorvan::stages
