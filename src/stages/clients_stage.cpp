// Clients: every legacy client becomes one CLIENTES row, renumbered 1, 2, 3...
// in reading order, with postal code, taxpayer number and phones in their
// display forms. Also opens the stock table the product stage searches.
#include "stages/digits.h"
#include "stages/display_values.h"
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
    SetCep(d, "CEPRESIDENCIAL", cep.AsString(), /*only_eight_digits=*/false, p);
    SetCic(d, "CIC", cgc.AsString(), p);
    d.FieldByName("RG").AsString(ies.AsString());
    SetTelefone(d, "TELEFONERESIDENCIAL", tel.AsString(), p);
    SetTelefone(d, "CELULAR", cel.AsString(), p);
    d.Post();
    ++numero;
  });
}

}  // namespace sorvan::stages
