/*
 * Mounts a size-limited tmpfs over a temporary folder when run as root, and detaches it on
 * destruction.
 */
#include "tests/support/smalldisk.h"

#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(int mib) {
    const QByteArray options = "size=" + QByteArray::number(mib) + "m,mode=0755";
    m_mounted =
        ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(),
                                    "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // Runs before m_folder is destroyed, so the folder is removed unmounted.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}
