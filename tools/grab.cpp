// lexandor-grab: renders the program's windows to PNG files, as they look when first shown.
//
//   QT_QPA_PLATFORM=offscreen lexandor-grab OUTDIR
//
// Writes OUTDIR/main-window.png, OUTDIR/help-window.png and OUTDIR/enlargement-window.png.
#include "app/program.h"
#include "enlargement/tform3.h"
#include "help/tform2.h"
#include "lookup/tform1.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Tested after QApplication is made, as that takes Qt's own options such as -platform out of
    // argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: lexandor-grab OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    app::Program::prepareApplication();
    app::Program program;
    program.showMainWindow();
    program.helpWindow().show();
    program.enlargementWindow().show();
    // Lets the pending show, layout and paint events run before the pictures are taken.
    QCoreApplication::processEvents();
    bool ok = true;
    // With &= each save runs even after one has failed, where && would skip the rest; a single
    // failure still makes the exit status 1.
    ok &= program.mainWindow().grab().save(out.filePath(QStringLiteral("main-window.png")));
    ok &= program.helpWindow().grab().save(out.filePath(QStringLiteral("help-window.png")));
    ok &= program.enlargementWindow().grab().save(
        out.filePath(QStringLiteral("enlargement-window.png")));
    if (!ok)
        std::fprintf(stderr, "lexandor-grab: cannot write to %s\n", argv[1]);
    return ok ? 0 : 1;
}
