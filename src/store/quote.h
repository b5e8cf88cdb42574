// How an error message quotes a value the user gave: a short prefix, so that a huge value cannot
// make a message box larger than the screen.
#pragma once

#include <QString>

namespace store {

// At most `limit` characters of the value (never splitting a surrogate pair), then "…".
QString QuotedPrefix(const QString& value, int limit = 40);

}  // namespace store
