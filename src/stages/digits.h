// Digit extraction and the display forms built from it: postal code (CEP),
// taxpayer number (CPF with 11 digits, CNPJ with 14) and phone (8 digits get
// the default area code 35). Pure functions; none of them fails. The optional
// results are "no value": the caller leaves the column unset.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvan::stages {

// The characters '0' to '9' of `texto`, in order; possibly empty.
std::string ExtraiNumero(std::string_view texto);

std::string FormataCep(std::string_view digits);                      // #####-###
std::optional<std::string> FormataCic(std::string_view digits);       // ###.###.###-## or ##.###.###/####-##
std::optional<std::string> FormataTelefone(std::string_view digits);  // (35)####-#### or (##)####-####

}  // namespace sorvan::stages
