// Products: every legacy product becomes one PRODUTOS row, built and posted
// inside a guard of its own. A record that fails is cancelled, reported to the
// operator through the progress interface, and the stage goes on; a lost
// connection ends the stage, since every later record would fail with it.
// A stock quantity that cannot be read or stored is written as 0, and told
// too: a product never loses its stock silently. Where rows go in blocks, a
// product the server refuses when its block is sent is dropped the same way,
// with the server's reason (RowSourceOf in stage_table.h).
#include <exception>

#include "core/failure.h"
#include "core/record_place.h"
#include "core/text_encoding.h"
#include "stages/profit_margin.h"
#include "stages/record_walk.h"
#include "stages/stage_table.h"

namespace sorvan::stages {
namespace {

// The first two characters, then blanks and control characters trimmed.
std::string Unidade(const std::string& text) {
  std::u32string chars = DecodeUtf8(text);
  if (chars.size() > 2) chars.resize(2);
  while (!chars.empty() && chars.back() <= 0x20) chars.pop_back();
  while (!chars.empty() && chars.front() <= 0x20) chars.erase(chars.begin());
  return EncodeUtf8(chars);
}

}  // namespace

void ImportaProdutos(ImportComponents& c, StageProgress& p) {
  c.OrigProdutos.Open();
  c.DestProdutos.Open();

  auto& codmat = c.OrigProdutos.FieldByName("CODMAT03");
  auto& desmat = c.OrigProdutos.FieldByName("DESMAT03");
  auto& cusmat = c.OrigProdutos.FieldByName("CUSMAT03");
  auto& venmat = c.OrigProdutos.FieldByName("VENMAT03");
  auto& unisai = c.OrigProdutos.FieldByName("UNISAI03");
  auto& grumat = c.OrigProdutos.FieldByName("GRUMAT03");
  auto& clafis = c.OrigProdutos.FieldByName("CLAFIS03");
  auto& qtdmat = c.TBEstoque.FieldByName("QTDMAT80");
  auto& d = c.DestProdutos;
  auto& estoque = d.FieldByName("ESTOQUEATUAL");

  WalkRecords(p, c.OrigProdutos, [&] {
    std::string codigo;
    try {
      codigo = codmat.AsString();
      d.Insert();
      d.FieldByName("CODIGO").AsString(codigo);
      d.FieldByName("PRODUTO").AsString(desmat.AsString());
      const Currency custo = cusmat.AsCurrency();
      if (custo >= kMoneyThreshold) {
        d.FieldByName("PRECOCUSTO").AsCurrency(custo);
        d.FieldByName("LUCRO").AsCurrency(ProfitMargin(custo, venmat.AsCurrency()));
      }
      d.FieldByName("PRECOVENDA").AsCurrency(venmat.AsCurrency());
      d.FieldByName("UNIDADE").AsString(Unidade(unisai.AsString()));
      if (c.TBEstoque.Locate("CODMAT80", codigo, legacy::loCaseInsensitive)) {
        try {
          estoque.AsCurrency(qtdmat.AsCurrency());
        } catch (const RunStopped&) {
          throw;
        } catch (const std::exception& e) {
          estoque.AsCurrency(Currency());
          std::string reason = e.what();
          // A value the reader could not convert already says where it is.
          if (dynamic_cast<const LocatedFailure*>(&e) == nullptr) {
            reason += "\n" + RecordLine(c.TBEstoque.FileLabel(), "QTDMAT80", c.TBEstoque.RecNo());
          }
          p.StockZeroed(codigo, reason);
        }
      } else {
        estoque.AsCurrency(Currency());
      }
      d.FieldByName("SECAO").AsInteger(1);
      const int32_t grupo = grumat.AsInteger();
      d.FieldByName("SUBSECAO").AsInteger(grupo != 0 ? grupo : 6);
      d.FieldByName("TRIBUTACAO").AsString("Substituição Tributária");
      d.FieldByName("ALIQUOTA").AsCurrency(Currency());
      d.FieldByName("BASECALCULO").AsCurrency(Currency());
      d.FieldByName("NCM").AsString(clafis.AsString());
      d.Post();
    } catch (const RunStopped&) {
      throw;  // no record is to blame: the run cannot go on
    } catch (const std::exception& e) {
      if (d.State() == target::dssInsert || d.State() == target::dssEdit) d.Cancel();
      std::string reason = e.what();
      // Which record (the file is the products' own), and for a value that
      // could not be converted, which field.
      if (dynamic_cast<const ValueFailure*>(&e) != nullptr) {
        reason += RecordNote(c.OrigProdutos.LastFieldRead(), c.OrigProdutos.RecNo());
      } else if (dynamic_cast<const LocatedFailure*>(&e) == nullptr) {
        reason += RecordNote({}, c.OrigProdutos.RecNo());
      }
      // Products held back before this one are settled first, so drops are
      // told in the order of their records.
      d.SendHeldRows();
      p.ProductDropped(codigo, reason, c.OrigProdutos.RecNo());
    }
  });
}

}  // namespace sorvan::stages
