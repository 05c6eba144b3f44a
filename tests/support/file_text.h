#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kt730::testing {

// The whole of the file at `path`; empty when it cannot be read (a test then sees its content
// differ, not a crash).
inline QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace kt730::testing
