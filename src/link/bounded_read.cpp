/*
 * Reads outside files into memory, stopping one byte past a limit.
 */
#include "link/bounded_read.h"

namespace kt730 {

QByteArray readAtMost(QIODevice& device, qint64 limit) {
    QByteArray text;
    // The extra byte separates "exactly limit" from "larger" for callers.
    const qint64 most = limit + 1;
    while (text.size() < most) {
        const QByteArray piece = device.read(most - text.size());
        if (piece.isEmpty()) break;
        text += piece;
    }
    return text;
}

}  // namespace kt730
