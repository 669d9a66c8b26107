// The display forms as the stages set them on a target row: the digits of a
// legacy text in the form of a postal code, a CPF/CNPJ or a phone. A value
// that has digits the form cannot hold (a phone of 9 or 11 digits, a CPF of
// 10) leaves its column unset, and a postal code of other than 8 digits is
// reshaped or left out, as each stage's rule says; either way the progress
// is told (StageProgress::ValueLeftOut), so nothing is lost silently. A text
// without digits is simply no value.
#pragma once

#include <string_view>

#include "stages/stage_progress.h"
#include "target/dataset.h"

namespace sorvan::stages {

// Postal code ("#####-###"). With `only_eight_digits` any other length is
// left out; without it the digits are put in the form whatever their count.
void SetCep(target::Dataset& row, std::string_view column, std::string_view text, bool only_eight_digits,
            StageProgress& progress);
// CPF (11 digits) or CNPJ (14).
void SetCic(target::Dataset& row, std::string_view column, std::string_view text, StageProgress& progress);
// Phone: 8 digits (the default area code) or 10 (with the area code).
void SetTelefone(target::Dataset& row, std::string_view column, std::string_view text, StageProgress& progress);

}  // namespace sorvan::stages
