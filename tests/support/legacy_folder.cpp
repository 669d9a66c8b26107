/*
 * Writes a LegacyFolder as table files and supplies the demo store's records. WriteTo passes each
 * record list with its table declaration to Write, which encodes the values through EncodeTo just
 * before they are set, so the records stay UTF-8 in memory and one folder can be written in
 * several code pages. The code page and the header mark are passed on separately, and neither is
 * derived from the other.
 */
#include "support/legacy_folder.h"

#include "core/text_encoding.h"
#include "legacy/catalogue.h"
#include "legacy/code_page.h"

#include <map>
#include "support/dbf_writer.h"

namespace sorvan::testing {
namespace {

void Write(const std::filesystem::path& folder, const legacy::TableDecl& decl, const std::vector<LegacyRecord>& rows,
           const std::string& code_page, uint8_t mark) {
  WriteDeclaredTable(
      folder / std::string(decl.file_name), decl, static_cast<int32_t>(rows.size()),
      [&](int32_t i, DeclaredRecord& record) {
        for (const auto& [field, value] : rows[static_cast<size_t>(i)]) record.Set(field, EncodeTo(code_page, value));
      },
      mark);
}

}  // namespace

std::string EncodeTo(const std::string& code_page, const std::string& utf8) {
  // Only these two exact names take the direct conversion; other names go to the decoder below.
  if (code_page == "CP1252" || code_page == "ISO-8859-1") return Utf8ToLatin1(utf8);
  legacy::TextDecoder decoder(code_page);
  std::map<std::string, char> reverse;
  // Builds the encoding table by decoding each high byte. Bytes below 0x80 are left out because
  // the loop below copies ASCII unchanged.
  for (int b = 0x80; b < 0x100; ++b) {
    const char c = static_cast<char>(b);
    // When two bytes decode to the same text, emplace keeps the first, so the lowest byte is used
    // for encoding.
    reverse.emplace(decoder.ToUtf8(std::string_view(&c, 1)), c);
  }
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the character's length: "É" starts with 0xC3, below 0xE0, so two bytes
    // are taken. This expects valid UTF-8.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string one = utf8.substr(i, length);
    if (length == 1) {
      out += one;
    } else {
      const auto it = reverse.find(one);
      // A character the page lacks becomes one '?', however many UTF-8 bytes it had.
      out += it == reverse.end() ? '?' : it->second;
    }
    i += length;
  }
  return out;
}

void LegacyFolder::WriteTo(const std::filesystem::path& folder) const {
  std::filesystem::create_directories(folder);
  // All six tables are written even when a list is empty, which gives a file declared with zero
  // records.
  Write(folder, legacy::kOrigClientes, clientes, code_page, mark);
  Write(folder, legacy::kOrigProdutos, produtos, code_page, mark);
  Write(folder, legacy::kTBEstoque, estoque, code_page, mark);
  Write(folder, legacy::kOrigSubSecao, grupos, code_page, mark);
  Write(folder, legacy::kOrigFornecedores, fornecedores, code_page, mark);
  Write(folder, legacy::kOrigConvenios, convenios, code_page, mark);
}

// clang-format off
LegacyFolder DemoLegacyFolder() {
  LegacyFolder f;
  // The records vary on purpose in shape: postal codes of eight and five digits, CGCCLIE1 values
  // of 11, 14 and 3 digits, and a last customer with no code at all.
  f.clientes = {
      {{"CODCLIE1", "0001"}, {"NOMCLIE1", "JOSÉ DA CONCEIÇÃO"}, {"ENDCLIE1", "RUA DAS ACÁCIAS, 120"},
       {"BAICLIE1", "CENTRO"}, {"CIDCLIE1", "POÇOS DE CALDAS"}, {"ESTCLIE1", "MG"}, {"CEPCLIE1", "37701000"},
       {"CGCCLIE1", "12345678901"}, {"IESCLIE1", "MG-12.345.678"}, {"TELCLIE1", "3721-4455"},
       {"CELCLIE1", "3599112233"}},
      {{"CODCLIE1", "0002"}, {"NOMCLIE1", "MERCADINHO SÃO JOÃO LTDA"}, {"ENDCLIE1", "AV. JOÃO PINHEIRO, 45"},
       {"BAICLIE1", "JARDIM DOS ESTADOS"}, {"CIDCLIE1", "ANDRADAS"}, {"ESTCLIE1", "MG"}, {"CEPCLIE1", "37795"},
       {"CGCCLIE1", "12345678000195"}, {"TELCLIE1", "35 37311020"}, {"CELCLIE1", "99887766"}},
      {{"NOMCLIE1", "MARIA APARECIDA"}, {"CGCCLIE1", "123"}, {"TELCLIE1", "999887766"}},
  };
  // Units come with trailing and leading blanks or are missing, and the groups include "0", which
  // is not in the group list below, and "1A", which is not a number.
  f.produtos = {
      {{"CODMAT03", "7891000100103"}, {"DESMAT03", "AÇÚCAR CRISTAL 1KG"}, {"UNISAI03", "UN "}, {"GRUMAT03", "1"},
       {"CUSMAT03", "3.0000"}, {"VENMAT03", "4.0000"}, {"CLAFIS03", "17019900"}},
      {{"CODMAT03", "7891000200200"}, {"DESMAT03", "CAFÉ TORRADO 500G"}, {"UNISAI03", "PCT"}, {"GRUMAT03", "2"},
       {"CUSMAT03", "7.0000"}, {"VENMAT03", "10.0000"}, {"CLAFIS03", "09012100"}},
      {{"CODMAT03", "ABC-12"}, {"DESMAT03", "PILHA ALCALINA AA"}, {"UNISAI03", " UN"}, {"GRUMAT03", "0"},
       {"CUSMAT03", "0.0000"}, {"VENMAT03", "5.5000"}},
      {{"CODMAT03", "SEMESTOQUE"}, {"DESMAT03", "ÁGUA MINERAL 500ML"}, {"UNISAI03", "CX"}, {"GRUMAT03", "2"},
       {"CUSMAT03", "0.9000"}, {"VENMAT03", "2.0000"}},
      {{"CODMAT03", "GRUPOERRADO"}, {"DESMAT03", "PRODUTO COM GRUPO INVÁLIDO"}, {"GRUMAT03", "1A"},
       {"VENMAT03", "1.0000"}},
  };
  // 7891000200200 has two lots, 12.5 and 99, so the lots' order and sum can both matter. "abc-12"
  // differs from product ABC-12 in case, and SEMESTOQUE and GRUPOERRADO have no stock row.
  f.estoque = {
      {{"CODMAT80", "7891000100103"}, {"NUMLOT80", "L1"}, {"QTDMAT80", "25.0000"}},
      {{"CODMAT80", "7891000200200"}, {"NUMLOT80", "L2"}, {"QTDMAT80", "12.5000"}},
      {{"CODMAT80", "7891000200200"}, {"NUMLOT80", "L3"}, {"QTDMAT80", "99.0000"}},
      {{"CODMAT80", "abc-12"}, {"NUMLOT80", "L4"}, {"QTDMAT80", "40.0000"}},
  };
  // The maximum discount is positive, zero and absent in turn, and no product uses group 6.
  f.grupos = {
      {{"CODGRU21", "1"}, {"DESGRU21", "MERCEARIA"}, {"DESMAX21", "10.0000"}},
      {{"CODGRU21", "2"}, {"DESGRU21", "BEBIDAS E CAFÉS"}, {"DESMAX21", "0.0000"}},
      {{"CODGRU21", "6"}, {"DESGRU21", "DIVERSOS"}},
  };
  // The second code is padded with blanks to four characters, and its CGCFORN2 is set but empty,
  // unlike the fields left out.
  f.fornecedores = {
      {{"CODFORN2", "0010"}, {"NOMFORN2", "DISTRIBUIDORA SUL MINEIRA LTDA"}, {"FANFORN2", "SUL MINEIRA"},
       {"CGCFORN2", "11222333000181"}, {"IESFORN2", "062123456.00-11"}, {"ENDFORN2", "ROD. BR-459, KM 3"},
       {"BAIFORN2", "DISTRITO INDUSTRIAL"}, {"CIDFORN2", "POUSO ALEGRE"}, {"CEPFORN2", "37550000"},
       {"ESTFORN2", "MG"}, {"TELFORN2", "35 34231000"}},
      {{"CODFORN2", "  11"}, {"NOMFORN2", "CAFÉ BOM DIA S.A."}, {"FANFORN2", "BOM DIA"}, {"CGCFORN2", ""},
       {"CEPFORN2", "37550"}, {"TELFORN2", "34231000"}},
  };
  // Two agreements carry a discount and the third none; the postal codes are complete, absent and
  // cut to four digits.
  f.convenios = {
      {{"CODCON23", "13"}, {"NOMCON23", "PREFEITURA MUNICIPAL"}, {"ENDCON23", "PRAÇA DA MATRIZ, 1"},
       {"CIDCON23", "POÇOS DE CALDAS"}, {"ESTCON23", "MG"}, {"CEPCON23", "37701000"}, {"DESCON23", "5.0000"}},
      {{"CODCON23", "14"}, {"NOMCON23", "CONVÊNIO DESATIVADO"}, {"DESCON23", "8.0000"}},
      {{"CODCON23", "15"}, {"NOMCON23", "SINDICATO DOS COMERCIÁRIOS"}, {"CEPCON23", "3770"}},
  };
  return f;
}
// clang-format on

}  // namespace sorvan::testing
