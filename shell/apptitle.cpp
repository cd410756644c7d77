/*
 * Titles the program after its own executable: for "/opt/DICT.v2.exe" the name is cut at its first
 * dot to "DICT", then becomes "Dict".
 */
#include "shell/apptitle.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace shell {

QString titleFromExecutable(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle() {
    return titleFromExecutable(QCoreApplication::applicationFilePath());
}

} // namespace shell
