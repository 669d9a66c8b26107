// Sections: the one fixed section "CLASSE GLOBAL", then every legacy product
// group as a sub-section of it, under its legacy code.
#include "stages/record_walk.h"
#include "stages/stage_table.h"

namespace sorvan::stages {

void ImportaSecao(ImportComponents& c, StageProgress&) {
  c.DestSecao.Open();
  c.DestSecao.Append();
  c.DestSecao.FieldByName("CODIGO").AsInteger(1);
  c.DestSecao.FieldByName("SECAO").AsString("CLASSE GLOBAL");
  c.DestSecao.Post();
}

void ImportaSubSecoes(ImportComponents& c, StageProgress& p) {
  c.OrigSubSecao.Open();
  c.DestSubSecao.Open();
  auto& codgru = c.OrigSubSecao.FieldByName("CODGRU21");
  auto& desgru = c.OrigSubSecao.FieldByName("DESGRU21");
  auto& desmax = c.OrigSubSecao.FieldByName("DESMAX21");
  auto& d = c.DestSubSecao;

  WalkRecords(p, c.OrigSubSecao, [&] {
    d.Append();
    d.FieldByName("CODIGO").AsInteger(codgru.AsInteger());
    d.FieldByName("NOME").AsString(desgru.AsString());
    d.FieldByName("SECAO").AsInteger(1);
    if (const Currency desconto = desmax.AsCurrency(); desconto >= kMoneyThreshold) {
      d.FieldByName("DESCONTOMAXIMO").AsCurrency(desconto);
    }
    d.FieldByName("NAOATUALIZA").AsString("N");
    d.FieldByName("ALTERAPRECOENTRADA").AsString("N");
    d.Post();
  });
}

}  // namespace sorvan::stages
