// Agreements: every legacy agreement but code 14 becomes one CONVENIOS row
// under its legacy code; a discount of at least 0.01 is written for every
// sub-section through the discount statement, after the agreement's row.
#include "stages/digits.h"
#include "stages/display_values.h"
#include "stages/record_walk.h"
#include "stages/stage_table.h"

namespace sorvan::stages {
namespace {
constexpr int32_t kExcludedAgreement = 14;
}

void ImportaConvenios(ImportComponents& c, StageProgress& p) {
  c.OrigConvenios.Open();
  c.DestConvenios.Open();
  auto& o = c.OrigConvenios;
  auto& codigo = o.FieldByName("CODCON23");
  auto& nome = o.FieldByName("NOMCON23");
  auto& endereco = o.FieldByName("ENDCON23");
  auto& bairro = o.FieldByName("BAICON23");
  auto& cidade = o.FieldByName("CIDCON23");
  auto& estado = o.FieldByName("ESTCON23");
  auto& cep = o.FieldByName("CEPCON23");
  auto& desconto = o.FieldByName("DESCON23");
  auto& d = c.DestConvenios;
  auto& q = c.QCadDesconto;

  WalkRecords(p, o, [&] {
    if (codigo.AsInteger() == kExcludedAgreement) return;
    d.Append();
    d.FieldByName("CODIGO").AsInteger(codigo.AsInteger());
    d.FieldByName("CODIGOINTERNO").AsInteger(codigo.AsInteger());
    d.FieldByName("NOME").AsString(nome.AsString());
    d.FieldByName("ENDERECO").AsString(endereco.AsString());
    d.FieldByName("BAIRRO").AsString(bairro.AsString());
    d.FieldByName("CIDADE").AsString(cidade.AsString());
    d.FieldByName("ESTADO").AsString(estado.AsString());
    SetCep(d, "CEP", cep.AsString(), /*only_eight_digits=*/true, p);
    d.Post();
    if (desconto.AsCurrency() < kMoneyThreshold) return;
    if (!q.Prepared()) q.Prepare();
    q.ParamByName("CONVENIO").AsInteger(codigo.AsInteger());
    q.ParamByName("DESCONTO").AsCurrency(desconto.AsCurrency());
    q.ExecSQL();
  });
}

}  // namespace sorvan::stages
