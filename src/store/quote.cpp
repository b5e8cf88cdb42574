/*
 * Cuts a value down to a limited number of characters for a message, stepping over a surrogate
 * pair as one.
 */
#include "store/quote.h"

namespace store {

QString QuotedPrefix(const QString& value, int limit) {
    int units = 0;
    int chars = 0;
    while (units < value.size() && chars < limit) {
        units += (value.at(units).isHighSurrogate() && units + 1 < value.size()) ? 2 : 1;
        ++chars;
    }
    if (units >= value.size()) return value;
    return value.left(units) + QChar(0x2026);
}

}  // namespace store
