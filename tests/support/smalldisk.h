#pragma once

#include <QString>
#include <QTemporaryDir>

/// A file system of its own, `mib` MiB small (a tmpfs), mounted on a fresh folder while this
/// lives: what is written there meets a full disk. Needs root (the suite runs as root); without,
/// mounted() is false and the test skips.
class SmallDisk final {
public:
    explicit SmallDisk(int mib);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};
