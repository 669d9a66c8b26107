// ImportComponents: everything an import works with, created once and kept
// for the program's life: the six legacy tables, the target connection with
// its scratch query, the six target datasets and the discount statement, and
// the writer they send rows through (the server's unless WriteThrough, in
// stage_table.h, picks another). Nothing here is opened or connected on
// construction. Which stage uses which is the stage table's business.
#pragma once

#include "legacy/catalogue.h"
#include "legacy/legacy_table.h"
#include "target/connection.h"
#include "target/dataset.h"
#include "target/discount_statement.h"
#include "target/query.h"
#include "target/server_writer.h"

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
  target::ServerWriter ServerRows{IB_Torvale};
  target::Dataset DestClientes{ServerRows, target::kDestClientes};
  target::Dataset DestProdutos{ServerRows, target::kDestProdutos};
  target::Dataset DestSecao{ServerRows, target::kDestSecao};
  target::Dataset DestSubSecao{ServerRows, target::kDestSubSecao};
  target::Dataset DestFornecedores{ServerRows, target::kDestFornecedores};
  target::Dataset DestConvenios{ServerRows, target::kDestConvenios};
  target::DiscountStatement QCadDesconto{ServerRows};
};

}  // namespace sorvan::stages
