// Makes the web page's pictures from the program's own, at build time: the six flags as PNG and
// a small EU flag for the page's header and the browser's tab.
//
//   lexandor-webpictures OUTDIR
#include "resources/pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: lexandor-webpictures OUTDIR\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    QDir().mkpath(out.path());
    struct Picture {
        const char* source;
        const char* name;
        int height; ///< 0: as drawn
    };
    const Picture pictures[] = {
        {pictures::FlagEN, "flag-en.png", 0},  {pictures::FlagFR, "flag-fr.png", 0},
        {pictures::FlagDE, "flag-de.png", 0},  {pictures::FlagHU, "flag-hu.png", 0},
        {pictures::FlagNL, "flag-nl.png", 0},  {pictures::FlagPL, "flag-pl.png", 0},
        {pictures::EuFlag, "eu-flag.png", 60},
    };
    for (const Picture& p : pictures) {
        QImage image(QString::fromLatin1(p.source));
        if (image.isNull()) {
            std::fprintf(stderr, "lexandor-webpictures: cannot read %s\n", p.source);
            return 1;
        }
        if (p.height > 0)
            image = image.scaledToHeight(p.height, Qt::SmoothTransformation);
        const QString path = out.filePath(QString::fromLatin1(p.name));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "lexandor-webpictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
