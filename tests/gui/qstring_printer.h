// Lets GoogleTest print QString values as text in failure messages.
// Included by every GUI test file; nothing to keep alive.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
