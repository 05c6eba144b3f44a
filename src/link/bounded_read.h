#pragma once

// Reading a file from outside the program within a size limit.

#include <QByteArray>
#include <QIODevice>

namespace kt730 {

// Reads `device` to its end, but never more than `limit` bytes and one: a file larger than the
// limit, or one that never ends (/dev/zero), shows as larger without being read into memory.
// Stops early on a read error, which the device then reports.
QByteArray readAtMost(QIODevice& device, qint64 limit);

}  // namespace kt730
