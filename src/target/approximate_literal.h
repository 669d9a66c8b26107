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
// the expression below writes them exactly instead.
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

// `value` (finite) as an integer times a power of two, both exact in a
// double, which the server multiplies without rounding:
// "(CAST(<M> AS DOUBLE PRECISION) * POWER(2E0, <E>))" with M odd (or 0),
// |M| < 2^53 and -1074 <= E <= 971, subnormals included. Nothing for NaN or
// an infinity.
std::optional<std::string> PowerOfTwoExpression(double value);
// The text that puts `value` back exactly: DoubleLiteral (FloatLiteral)
// where there is one, else PowerOfTwoExpression; nothing for NaN or an
// infinity.
std::optional<std::string> ExactDoubleText(double value);
std::optional<std::string> ExactFloatText(float value);

// The expression's parts.
constexpr std::string_view kPowerOfTwoStart = "(CAST(";
constexpr std::string_view kPowerOfTwoMiddle = " AS DOUBLE PRECISION) * POWER(2E0, ";
constexpr std::string_view kPowerOfTwoEnd = "))";

// What Firebird 3 makes of an approximate literal of the form above;
// nothing when it refuses it (out of range).
std::optional<double> ServerReading(std::string_view literal);

}  // namespace sorvan::target
