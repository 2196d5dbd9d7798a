// SPDX-License-Identifier: MIT
#include "single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace tamrivo {

QString LockFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("tamrivo.lock"));
}

SingleInstance::SingleInstance() : lock_(LockFilePath())
{
    // A running copy may hold the lock for days: only a dead owner's lock counts as stale,
    // which QLockFile tells by the PID and process name it wrote into the file.
    lock_.setStaleLockTime(0);
}

bool SingleInstance::TryAcquire()
{
    return lock_.tryLock(0);
}

}  // namespace tamrivo
