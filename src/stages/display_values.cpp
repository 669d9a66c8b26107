/*
 * Each setter takes the digits of the legacy text, stops without a report when there are none, and
 * asks digits.h for the form. Set then writes the column if a form exists and reports a missing or
 * reshaped one.
 */
#include "stages/display_values.h"

#include <optional>
#include <string>

#include "stages/digits.h"

namespace sorvan::stages {
namespace {

// Sets the column to `form` when there is one; tells the progress when the
// digits did not fit the form as they were.
void Set(target::Dataset& row, std::string_view column, std::string_view text, const std::optional<std::string>& form,
         bool reshaped, StageProgress& progress) {
  if (form) row.FieldByName(column).AsString(*form);
  // The view handed over as the stored form points into a temporary string that lives only until
  // this call returns.
  if (!form || reshaped) progress.ValueLeftOut(row.TableName(), column, text, form.value_or(""));
}

}  // namespace

void SetCep(target::Dataset& row, std::string_view column, std::string_view text, bool only_eight_digits,
            StageProgress& progress) {
  const std::string digits = ExtraiNumero(text);
  if (digits.empty()) return;
  const bool eight = digits.size() == 8;
  // For "1234567" the strict rule gives no form, while the loose one gives "12345-67", told as
  // reshaped.
  const std::optional<std::string> form =
      eight || !only_eight_digits ? std::optional<std::string>(FormataCep(digits)) : std::nullopt;
  Set(row, column, text, form, !eight, progress);
}

void SetCic(target::Dataset& row, std::string_view column, std::string_view text, StageProgress& progress) {
  const std::string digits = ExtraiNumero(text);
  if (digits.empty()) return;
  // FormataCic accepts only exact lengths, so a form it returns holds every digit and is never a
  // reshaping.
  Set(row, column, text, FormataCic(digits), false, progress);
}

void SetTelefone(target::Dataset& row, std::string_view column, std::string_view text, StageProgress& progress) {
  const std::string digits = ExtraiNumero(text);
  if (digits.empty()) return;
  Set(row, column, text, FormataTelefone(digits), false, progress);
}

}  // namespace sorvan::stages
