// The catalogue of the six legacy tables the import reads: for each, its file
// name and every declared field with kind and width, in declaration order.
// The declarations are constants with static storage; they live for the whole
// program, so a LegacyTable may keep a reference to any of them.
#pragma once

#include "legacy/field_decl.h"

namespace sorvan::legacy {

extern const TableDecl kOrigClientes;      // CLIEN01I.DBF, clients
extern const TableDecl kOrigProdutos;      // MATER03I.DBF, products
extern const TableDecl kTBEstoque;         // ESTLO80I.DBF, stock lots
extern const TableDecl kOrigSubSecao;      // GRUPO21I.DBF, product groups
extern const TableDecl kOrigFornecedores;  // FORNE02I.DBF, suppliers
extern const TableDecl kOrigConvenios;     // CONVE23I.DBF, agreements

}  // namespace sorvan::legacy
