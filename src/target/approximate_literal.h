// The SQL text of an approximate number (DOUBLE PRECISION, FLOAT) that the
// server reads back as the very same value, for a script that puts values
// back as they were.
//
// Firebird 3 does not read such a literal correctly rounded: it adds up
// its digits in a double (value * 10 + digit, rounding as it goes), then
// multiplies or divides by a power of ten it makes from two tables
// (10^32k times 10^j), and refuses a literal whose digits after the point,
// less its exponent, pass 308. The shortest text that names a value often
// reads back as a neighbour. So the literal chosen is the shortest whose
// server reading gives the value back AND which names the value (a
// correctly rounded reading gives it back too), looked for among the
// nearest decimals of each length up to 19 digits. A few values have none:
// the caller cannot write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvan::target {

// "1.0000000000000001E-1", "3E0", "-2.5E-3": digits, an exponent always.
// Nothing for NaN, an infinity, or a value no literal brings back.
std::optional<std::string> DoubleLiteral(double value);
// The same for a FLOAT column: the server reads the literal as a double and
// stores it rounded to single precision (refusing a double past FLOAT's
// largest value).
std::optional<std::string> FloatLiteral(float value);

// What Firebird 3 makes of an approximate literal of the form above;
// nothing when it refuses it (out of range).
std::optional<double> ServerReading(std::string_view literal);

}  // namespace sorvan::target
