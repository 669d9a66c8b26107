// Clients: every legacy client becomes one CLIENTES row, renumbered 1, 2, 3...
// in reading order, with postal code, taxpayer number and phones in their
// display forms. Also opens the stock table the product stage searches.
#include "stages/digits.h"
#include "stages/record_walk.h"
#include "stages/stage_table.h"

namespace sorvan::stages {

void ImportaClientes(ImportComponents& c, StageProgress& p) {
  int32_t numero = 1;
  c.OrigClientes.Open();
  c.DestClientes.Open();
  c.TBEstoque.Open();

  auto& nome = c.OrigClientes.FieldByName("NOMCLIE1");
  auto& endereco = c.OrigClientes.FieldByName("ENDCLIE1");
  auto& bairro = c.OrigClientes.FieldByName("BAICLIE1");
  auto& cidade = c.OrigClientes.FieldByName("CIDCLIE1");
  auto& estado = c.OrigClientes.FieldByName("ESTCLIE1");
  auto& cep = c.OrigClientes.FieldByName("CEPCLIE1");
  auto& cgc = c.OrigClientes.FieldByName("CGCCLIE1");
  auto& ies = c.OrigClientes.FieldByName("IESCLIE1");
  auto& tel = c.OrigClientes.FieldByName("TELCLIE1");
  auto& cel = c.OrigClientes.FieldByName("CELCLIE1");
  auto& d = c.DestClientes;

  WalkRecords(p, c.OrigClientes, [&] {
    d.Append();
    d.FieldByName("CODIGO").AsInteger(numero);
    d.FieldByName("NOME").AsString(nome.AsString());
    d.FieldByName("ENDERECORESIDENCIAL").AsString(endereco.AsString());
    d.FieldByName("BAIRRORESIDENCIAL").AsString(bairro.AsString());
    d.FieldByName("CIDADERESIDENCIAL").AsString(cidade.AsString());
    d.FieldByName("ESTADORESIDENCIAL").AsString(estado.AsString());
    if (const auto digits = ExtraiNumero(cep.AsString()); !digits.empty()) {
      d.FieldByName("CEPRESIDENCIAL").AsString(FormataCep(digits));
    }
    if (const auto cic = FormataCic(ExtraiNumero(cgc.AsString()))) d.FieldByName("CIC").AsString(*cic);
    d.FieldByName("RG").AsString(ies.AsString());
    if (const auto fone = FormataTelefone(ExtraiNumero(tel.AsString()))) {
      d.FieldByName("TELEFONERESIDENCIAL").AsString(*fone);
    }
    if (const auto fone = FormataTelefone(ExtraiNumero(cel.AsString()))) d.FieldByName("CELULAR").AsString(*fone);
    d.Post();
    ++numero;
  });
}

}  // namespace sorvan::stages
