#pragma once

#include "tools/db/hold.h"

#include <QElapsedTimer>
#include <QString>

namespace tools::db {

/// A progress bar on standard error, drawn only when standard error is a terminal and the work
/// lasts longer than a moment; silent otherwise, so scripts and logs see only the summary.
class Progress final {
public:
    explicit Progress(const QString& label);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// `done` of `total` (bytes, rows); redraws at most a few times a second. Also where a job
    /// stops when a signal asked it to (throws Stopped, see stop.h), and where the first step
    /// waits when a test asks for it (hold.h).
    void update(qint64 done, qint64 total);
    /// Clears the bar.
    void finish();

private:
    void draw(qint64 done, qint64 total);

    QString m_label;
    Hold m_hold = Hold::None;
    bool m_terminal = false;
    bool m_drawn = false;
    QElapsedTimer m_started, m_lastDrawn;
};

} // namespace tools::db
