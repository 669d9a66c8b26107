// Suppliers: every legacy supplier becomes one FORNECEDORES row under its
// legacy code; trade name to NOME, legal name to RAZAOSOCIAL, the taxpayer
// number as bare digits.
#include "stages/digits.h"
#include "stages/display_values.h"
#include "stages/record_walk.h"
#include "stages/stage_table.h"

namespace sorvan::stages {

// Looks up the legacy fields once before the walk and reads each record's values through those
// references. There is no guard per record here, unlike in the products stage: a failure leaves
// through WalkRecords, which adds the file and record, and the walk stops.
void ImportaFornecedores(ImportComponents& c, StageProgress& p) {
  c.OrigFornecedores.Open();
  c.DestFornecedores.Open();
  auto& o = c.OrigFornecedores;
  auto& codigo = o.FieldByName("CODFORN2");
  auto& fantasia = o.FieldByName("FANFORN2");
  auto& razao = o.FieldByName("NOMFORN2");
  auto& endereco = o.FieldByName("ENDFORN2");
  auto& bairro = o.FieldByName("BAIFORN2");
  auto& cidade = o.FieldByName("CIDFORN2");
  auto& estado = o.FieldByName("ESTFORN2");
  auto& cep = o.FieldByName("CEPFORN2");
  auto& tel = o.FieldByName("TELFORN2");
  auto& cgc = o.FieldByName("CGCFORN2");
  auto& ies = o.FieldByName("IESFORN2");
  auto& d = c.DestFornecedores;

  WalkRecords(p, o, [&] {
    d.Append();
    d.FieldByName("CODIGO").AsInteger(codigo.AsInteger());
    d.FieldByName("NOME").AsString(fantasia.AsString());
    d.FieldByName("RAZAOSOCIAL").AsString(razao.AsString());
    d.FieldByName("ENDERECO").AsString(endereco.AsString());
    d.FieldByName("BAIRRO").AsString(bairro.AsString());
    d.FieldByName("CIDADE").AsString(cidade.AsString());
    d.FieldByName("ESTADO").AsString(estado.AsString());
    // A postal code with digits but not exactly eight leaves CEP unset and is reported through
    // `p`.
    SetCep(d, "CEP", cep.AsString(), /*only_eight_digits=*/true, p);
    SetTelefone(d, "TELEFONE", tel.AsString(), p);
    // Unlike the SetCep and SetTelefone columns, CGC is assigned even when the text has no digits,
    // and then receives an empty string.
    d.FieldByName("CGC").AsString(ExtraiNumero(cgc.AsString()));
    d.FieldByName("INSCRICAOESTADUAL").AsString(ies.AsString());
    d.Post();
  });
}

}  // namespace sorvan::stages
