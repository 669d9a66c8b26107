/*
 * Holds the column names of the target tables as constant arrays and binds them, with the table
 * names, into the definitions other code reads. A definition keeps views into these arrays, so
 * they must live as long as the program, which constants at namespace scope do. GenerateStatements
 * walks a table's full list in order: a name also found in the matching Set list becomes a
 * parameter, any other a literal NULL. Key() takes the front of the full list, so the key must
 * stay there.
 */
#include "target/dataset_definitions.h"

namespace sorvan::target {
namespace {

// clang-format off
constexpr std::string_view kClientes[] = {
    "CODIGO", "NOME", "NASCIMENTO", "DATAABERTURA", "INDICACAO", "ENDERECORESIDENCIAL",
    "BAIRRORESIDENCIAL", "CIDADERESIDENCIAL", "ESTADORESIDENCIAL", "CEPRESIDENCIAL",
    "TELEFONERESIDENCIAL", "CELULAR", "EMPRESA", "ENDERECOEMPRESA", "BAIRROEMPRESA", "CIDADEEMPRESA",
    "ESTADOEMPRESA", "CEPEMPRESA", "TELEFONEEMPRESA", "RAMALEMPRESA", "CIC", "RG", "EMAIL",
    "OBSEVACOES", "CONVENIOS", "DIAVENCIMENTO", "LIMITEDECOMPRA", "DESCONTOVISTA", "DESCONTOPRAZO",
    "TIPODOCUMENTO", "ORGAOEXPEDIDOR", "UFDOCUMENTO", "NUMERODOCUMENTO", "BLOQUEIACLIENTE", "MATRICULA",
};

constexpr std::string_view kProdutos[] = {
    "CODIGO", "PRODUTO", "PRECOCUSTO", "LUCRO", "PRECOVENDA", "PRECOCUSTOGLOBAL", "DESCONTO", "UNIDADE",
    "TRIBUTACAO", "ALIQUOTA", "BASECALCULO", "FORNECEDOR", "LABORATORIO", "SECAO", "SUBSECAO", "LISTA",
    "NCM", "ESTOQUEATUAL", "ESTOQUEMINIMO", "ESTOQUEIDEAL", "INICIOPROM", "FINALPROM", "DESCPROMVISTA",
    "DESCPROMPRAZO", "ATALHOBALANCA", "COMISSAO", "IMPRIMIR", "FRACIONAMENTO", "PRECOPROMPRAZO",
    "PRECOPROMVISTA", "PRINCIPIOATIVO", "REGMS", "CODIGOAUXILIAR", "APRESENTACAO", "FABRICACAOPROPRIA",
    "MATERIAPRIMA", "QUANTIDADECONVERSAO",
};
constexpr std::string_view kProdutosBlankIsNull[] = {"CODIGOAUXILIAR"};
// A name here must be spelled as in kProdutos, since GenerateStatements compares whole names: one
// without a match there gives no parameter and no error. These 13 of the 37 columns become
// parameters, the other 24 go in as NULL.
constexpr std::string_view kProdutosSet[] = {
    "CODIGO", "PRODUTO", "PRECOCUSTO", "LUCRO", "PRECOVENDA", "UNIDADE", "TRIBUTACAO",
    "ALIQUOTA", "BASECALCULO", "SECAO", "SUBSECAO", "NCM", "ESTOQUEATUAL",
};

constexpr std::string_view kClientesSet[] = {
    "CODIGO", "NOME", "ENDERECORESIDENCIAL", "BAIRRORESIDENCIAL", "CIDADERESIDENCIAL", "ESTADORESIDENCIAL",
    "CEPRESIDENCIAL", "TELEFONERESIDENCIAL", "CELULAR", "CIC", "RG",
};

// Serves as both the full list and the Set list of its definition, so both columns become
// parameters.
constexpr std::string_view kSecao[] = {"CODIGO", "SECAO"};

constexpr std::string_view kSubSecao[] = {
    "CODIGO", "NOME", "SECAO", "DESCONTOMAXIMO", "SENHALIBERACAO", "COMISSAO", "NAOATUALIZA",
    "ALTERAPRECOENTRADA",
};
constexpr std::string_view kSubSecaoSet[] = {"CODIGO", "NOME", "SECAO", "DESCONTOMAXIMO", "NAOATUALIZA",
                                             "ALTERAPRECOENTRADA"};

constexpr std::string_view kFornecedores[] = {
    "CODIGO", "NOME", "ENDERECO", "BAIRRO", "CIDADE", "ESTADO", "CEP", "TELEFONE", "CELULAR", "CGC",
    "INSCRICAOESTADUAL", "EMAIL", "EXTERIOR", "RAZAOSOCIAL", "OBSERVACAO",
};
constexpr std::string_view kFornecedoresSet[] = {"CODIGO", "NOME", "ENDERECO", "BAIRRO", "CIDADE", "ESTADO",
                                                 "CEP", "TELEFONE", "CGC", "INSCRICAOESTADUAL", "RAZAOSOCIAL"};

constexpr std::string_view kConvenios[] = {
    "CODIGO", "NOME", "ENDERECO", "BAIRRO", "CIDADE", "ESTADO", "CEP", "TELEFONE", "CELULAR",
    "DESCONTO", "CGC", "INSCRICAOESTADUAL", "EMAIL", "LIMITE", "BLOQUEIACONVENIO", "CODIGOINTERNO",
};
constexpr std::string_view kConveniosSet[] = {"CODIGO", "NOME", "ENDERECO", "BAIRRO", "CIDADE",
                                              "ESTADO", "CEP", "CODIGOINTERNO"};

// Paired by position with the SELECT list :CONVENIO, CODIGO, 0.00, :DESCONTO in
// DiscountStatement::Lines; swapping the last two names would put the credit discount in the cash
// column.
constexpr std::string_view kDiscountColumns[] = {"CONVENIO", "SUBSECAO", "DESCONTOVISTA", "DESCONTOPRAZO"};
// clang-format on

}  // namespace

// The initialisers go by position: table, full list, blank-to-NULL list, Set list. The last three
// share one type, so exchanged lists would still compile.
const DatasetDefinition kDestClientes{"CLIENTES", kClientes, {}, kClientesSet};
const DatasetDefinition kDestProdutos{"PRODUTOS", kProdutos, kProdutosBlankIsNull, kProdutosSet};
const DatasetDefinition kDestSecao{"SECAO", kSecao, {}, kSecao};
const DatasetDefinition kDestSubSecao{"SUBSECAO", kSubSecao, {}, kSubSecaoSet};
const DatasetDefinition kDestFornecedores{"FORNECEDORES", kFornecedores, {}, kFornecedoresSet};
const DatasetDefinition kDestConvenios{"CONVENIOS", kConvenios, {}, kConveniosSet};
const DiscountDefinition kDiscounts{"DESCONTOCONVENIOSUBSECAO", kDiscountColumns};

}  // namespace sorvan::target
