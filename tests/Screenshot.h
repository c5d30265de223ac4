#pragma once
// Pictures of windows for a look by eye: saved as PNG when the environment
// variable TW_SCREENSHOT_DIR names a folder, skipped otherwise.
#include <QDir>
#include <QString>
#include <QWidget>

namespace twtest {

inline void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace twtest
