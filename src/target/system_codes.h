// The codes the server's system tables keep for the column types and the
// character sets the copy of the replaced tables reads and writes
// (RDB$FIELDS.RDB$FIELD_TYPE, RDB$CHARACTER_SETS.RDB$CHARACTER_SET_ID), and
// the longest VARCHAR a message can carry.
#pragma once

namespace sorvan::target {

namespace field_type {
inline constexpr int kChar = 14;
inline constexpr int kFloat = 10;
inline constexpr int kDouble = 27;
inline constexpr int kVarchar = 37;
inline constexpr int kCstring = 40;
inline constexpr int kBlob = 261;
}  // namespace field_type

namespace char_set {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kOctets = 1;
inline constexpr unsigned kAscii = 2;
inline constexpr unsigned kUtf8 = 4;
inline constexpr unsigned kIso8859_1 = 21;  // the connection's own
}  // namespace char_set

inline constexpr unsigned kLongestVarchar = 32765;

}  // namespace sorvan::target
