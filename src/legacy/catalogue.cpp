/*
 * Holds the layout of the six dBASE files as constant data. Each file has an array with one row
 * per field (name, kind, width), and a TableDecl that ties a table name and a file name to that
 * array. The arrays sit in an unnamed namespace, so other files reach them through the TableDecl
 * objects at the end. Nothing here opens a file or compares a row with one, so a change to a row
 * has to be matched by hand against the file it describes.
 */
#include "legacy/catalogue.h"

namespace sorvan::legacy {
namespace {

// Short names for the kinds, so that each row fits on one line. A text row's third value is its
// width, from 1 (ATICLIE1) to 80 (FOTCLIE1): the row of CODCLIE1 declares a text of width 4.
constexpr FieldKind kText = FieldKind::kText;
// Float rows carry 0 in the width column, as QTDMAT80 does, so that column says nothing about how
// many bytes the field takes in the file.
constexpr FieldKind kFloat = FieldKind::kFloat;
// Two rows use this kind, NFICLIE1 and QTDUNI03, both with width 0.
constexpr FieldKind kSmallInt = FieldKind::kSmallInt;
// Found in the client table alone, in the four neighbouring rows from SPCCLIE1 to CCFCLIE1, again
// with width 0.
constexpr FieldKind kLogical = FieldKind::kLogical;

// clang-format off
// CLIEN01I.DBF, 59 fields.
constexpr FieldDecl kOrigClientesFields[] = {
    {"CODCLIE1", kText, 4},
    {"NOMCLIE1", kText, 50},
    {"FANCLIE1", kText, 40},
    {"CGCCLIE1", kText, 14},
    {"IESCLIE1", kText, 15},
    {"DOCCLIE1", kText, 20},
    {"ENDCLIE1", kText, 50},
    {"BAICLIE1", kText, 25},
    {"CIDCLIE1", kText, 25},
    {"CEPCLIE1", kText, 8},
    {"ESTCLIE1", kText, 2},
    {"TELCLIE1", kText, 11},
    {"FAXCLIE1", kText, 11},
    {"CELCLIE1", kText, 11},
    {"ATTCLIE1", kText, 20},
    {"PESCLIE1", kText, 1},
    {"CIVCLIE1", kText, 1},
    {"OBSCLIE1", kText, 44},
    {"MAECLIE1", kText, 35},
    {"COJCLIE1", kText, 35},
    {"PAICLIE1", kText, 35},
    {"LIMCLIE1", kFloat, 0},
    {"DTNCLIE1", kText, 8},
    {"DCDCLIE1", kText, 8},
    {"INACLIE1", kText, 8},
    {"ATICLIE1", kText, 1},
    {"CO1CLIE1", kText, 35},
    {"CO2CLIE1", kText, 35},
    {"BO1CLIE1", kText, 30},
    {"BO2CLIE1", kText, 30},
    {"ELECLIE1", kText, 60},
    {"VENCLIE1", kText, 2},
    {"TRACLIE1", kText, 30},
    {"PROCLIE1", kText, 30},
    {"DT1CLIE1", kText, 8},
    {"DT2CLIE1", kText, 8},
    {"DT3CLIE1", kText, 8},
    {"DT4CLIE1", kText, 8},
    {"OB1CLIE1", kText, 30},
    {"OB2CLIE1", kText, 30},
    {"OB3CLIE1", kText, 30},
    {"OB4CLIE1", kText, 30},
    {"SPCCLIE1", kLogical, 0},
    {"SERCLIE1", kLogical, 0},
    {"PTTCLIE1", kLogical, 0},
    {"CCFCLIE1", kLogical, 0},
    {"MALCLIE1", kText, 1},
    {"FOTCLIE1", kText, 80},
    {"CLACLIE1", kText, 1},
    {"EN2CLIE1", kText, 50},
    {"BA2CLIE1", kText, 25},
    {"CI2CLIE1", kText, 25},
    {"CE2CLIE1", kText, 8},
    {"ES2CLIE1", kText, 2},
    {"NFICLIE1", kSmallInt, 0},
    {"RENCLIE1", kFloat, 0},
    {"ROTCLIE1", kText, 2},
    {"MENSAL01", kFloat, 0},
    {"COVCLIE1", kText, 2},
};

// MATER03I.DBF, 69 fields.
constexpr FieldDecl kOrigProdutosFields[] = {
    {"CODMAT03", kText, 13},
    {"ATIMAT03", kText, 1},
    {"DESMAT03", kText, 50},
    {"UNIENT03", kText, 3},
    {"UNISAI03", kText, 3},
    {"GRUMAT03", kText, 3},
    {"MARMAT03", kText, 30},
    {"FORMAT03", kText, 4},
    {"CUSMAT03", kFloat, 0},
    {"CUSANT03", kFloat, 0},
    {"MEDMAT03", kFloat, 0},
    {"VENMAT03", kFloat, 0},
    {"VENPRO03", kFloat, 0},
    {"VENPRA03", kFloat, 0},
    {"OBSMAT03", kText, 44},
    {"CLAMAT03", kText, 1},
    {"LOCMAT03", kText, 20},
    {"COMISS03", kFloat, 0},
    {"SEGMAT03", kFloat, 0},
    {"PEDMAT03", kFloat, 0},
    {"ATUCOM03", kText, 8},
    {"ATUVEN03", kText, 8},
    {"ATUDTA03", kText, 8},
    {"TRIMAT03", kText, 1},
    {"TRIVEN03", kFloat, 0},
    {"MARGEM03", kFloat, 0},
    {"MARGE103", kFloat, 0},
    {"QTDUNI03", kSmallInt, 0},
    {"FATUNI03", kFloat, 0},
    {"PERDES03", kFloat, 0},
    {"PERIPI03", kFloat, 0},
    {"PERCRE03", kFloat, 0},
    {"PERDNF03", kFloat, 0},
    {"APLMAT03", kText, 40},
    {"PADMAT03", kText, 1},
    {"CODFAB03", kText, 15},
    {"SITMAT03", kText, 3},
    {"QTDMAT03", kFloat, 0},
    {"FOTMAT03", kText, 80},
    {"TEMPIS03", kText, 1},
    {"TEMCOF03", kText, 1},
    {"GRAMAT03", kText, 30},
    {"PERRED03", kFloat, 0},
    {"CODDCB03", kText, 12},
    {"CODNBM03", kText, 15},
    {"RMSMAT03", kText, 13},
    {"DATRMS03", kText, 8},
    {"APLMAT03_1", kText, 80},
    {"PROMAT03", kText, 9},
    {"PORMAT03", kText, 2},
    {"TIPLIS03", kText, 1},
    {"TIPPRE03", kText, 1},
    {"DTAVIG03", kText, 8},
    {"CODFAR03", kText, 6},
    {"NOMSAL03", kText, 80},
    {"APRMAT03", kText, 40},
    {"ESTMAX03", kFloat, 0},
    {"CLAFIS03", kText, 10},
    {"TARMAT03", kText, 10},
    {"QTDCAI03", kFloat, 0},
    {"CUST1203", kFloat, 0},
    {"VEND1203", kFloat, 0},
    {"CUST1903", kFloat, 0},
    {"VEND1903", kFloat, 0},
    {"CUST1703", kFloat, 0},
    {"VEND1703", kFloat, 0},
    {"BONMAT03", kFloat, 0},
    {"BONCAD03", kFloat, 0},
    {"NUMLOT03", kText, 15},
};

// ESTLO80I.DBF, 5 fields.
constexpr FieldDecl kTBEstoqueFields[] = {
    {"CODMAT80", kText, 13},
    {"PADMAT80", kText, 3},
    {"NUMLOT80", kText, 15},
    {"VALLOT80", kText, 8},
    {"QTDMAT80", kFloat, 0},
};

// GRUPO21I.DBF, 4 fields.
constexpr FieldDecl kOrigSubSecaoFields[] = {
    {"CODGRU21", kText, 3},
    {"DESGRU21", kText, 40},
    {"DESMAX21", kFloat, 0},
    {"PERCOM21", kFloat, 0},
};

// FORNE02I.DBF, 35 fields.
constexpr FieldDecl kOrigFornecedoresFields[] = {
    {"CODFORN2", kText, 4},
    {"NOMFORN2", kText, 50},
    {"FANFORN2", kText, 40},
    {"CGCFORN2", kText, 14},
    {"IESFORN2", kText, 15},
    {"ENDFORN2", kText, 50},
    {"BAIFORN2", kText, 25},
    {"CIDFORN2", kText, 25},
    {"CEPFORN2", kText, 8},
    {"ESTFORN2", kText, 2},
    {"TELFORN2", kText, 11},
    {"TE1FORN2", kText, 11},
    {"FAXFORN2", kText, 11},
    {"CXPFORN2", kText, 5},
    {"RMLFORN2", kText, 4},
    {"ATTFORN2", kText, 20},
    {"PESFORN2", kText, 1},
    {"SITFORN2", kText, 1},
    {"OBSFORN2", kText, 44},
    {"ELEFORN2", kText, 60},
    {"HOMFORN2", kText, 60},
    {"DCDFORN2", kText, 8},
    {"RNOFORN2", kText, 35},
    {"RENFORN2", kText, 40},
    {"RCIFORN2", kText, 25},
    {"RBAFORN2", kText, 25},
    {"RCPFORN2", kText, 8},
    {"RTEFORN2", kText, 11},
    {"RFAFORN2", kText, 11},
    {"RCEFORN2", kText, 11},
    {"RESFORN2", kText, 2},
    {"TRAFORN2", kText, 2},
    {"CONFORN2", kText, 30},
    {"PRAFORN2", kText, 15},
    {"TIPFORN2", kText, 1},
};

// CONVE23I.DBF, 13 fields.
constexpr FieldDecl kOrigConveniosFields[] = {
    {"CODCON23", kText, 2},
    {"NOMCON23", kText, 35},
    {"CGCCON23", kText, 14},
    {"IESCON23", kText, 15},
    {"ENDCON23", kText, 50},
    {"BAICON23", kText, 25},
    {"CIDCON23", kText, 25},
    {"CEPCON23", kText, 8},
    {"ESTCON23", kText, 2},
    {"TELCON23", kText, 11},
    {"DESCON23", kFloat, 0},
    {"FAXCON23", kText, 11},
    {"ATTCON23", kText, 30},
};
// clang-format on

}  // namespace

// A const at namespace scope has internal linkage by default; the extern declarations in
// catalogue.h, included above, make these six visible to other files. A table added here needs its
// extern line there too, or other files cannot link to it. The initialisers are positional: table
// name, file name, rows. This is the one table that uses all four kinds.
const TableDecl kOrigClientes{"OrigClientes", "CLIEN01I.DBF", kOrigClientesFields};
// APLMAT03 and APLMAT03_1 are separate rows, 40 and 80 wide, so a lookup that matched names by
// prefix would confuse them.
const TableDecl kOrigProdutos{"OrigProdutos", "MATER03I.DBF", kOrigProdutosFields};
// Similar names do not promise equal widths: CODMAT80 is 13 wide like CODMAT03, and NUMLOT80 15
// like NUMLOT03, but PADMAT80 is 3 wide where PADMAT03 is 1.
const TableDecl kTBEstoque{"TBEstoque", "ESTLO80I.DBF", kTBEstoqueFields};
// Two text rows come first, then two float rows. CODGRU21 is 3 wide, the same as GRUMAT03 in the
// product table.
const TableDecl kOrigSubSecao{"OrigSubSecao", "GRUPO21I.DBF", kOrigSubSecaoFields};
// Every row here is text, so no width is 0.
const TableDecl kOrigFornecedores{"OrigFornecedores", "FORNE02I.DBF", kOrigFornecedoresFields};
// DESCON23 is the one row that is not text, and it stands between text rows, so the kind has to be
// read row by row and not assumed from a field's neighbours.
const TableDecl kOrigConvenios{"OrigConvenios", "CONVE23I.DBF", kOrigConveniosFields};

}  // namespace sorvan::legacy
