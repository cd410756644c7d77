/*
 * Builds a command line to paste into a POSIX shell, leaving a plain path bare and quoting any
 * other.
 */
#include "store/detail/checkcommand.h"

#include <QRegularExpression>

namespace store::detail {

QString shellQuoted(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+=,-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // The path it's becomes 'it'\''s', and an empty path ''.
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString checkCommand(const QString& path) {
    return QStringLiteral("lexandor-db check ") + shellQuoted(path);
}

} // namespace store::detail
