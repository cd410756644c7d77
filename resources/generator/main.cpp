// lexandor-make-pictures: draws every picture the windows show and writes them into one folder.
//
//   wave.jpg        the main window's backdrop: a large ocean wave curling over, with spray
//   sponsor.bmp     the sponsor's panel: emblem, department mark, programme name, funding note
//   credits.jpg     the credits panel: the project's roles, white on navy
//   help.bmp        the help button's glyph: a glowing light bulb over the word "Help"
//   flag-*.bmp      the language glyphs (en, fr, de, hu, nl, pl), grey bottom row transparent
//   eu-flag.jpg     the enlargement window's backdrop: the European flag waving from a pole
//
// With --icon APPID it draws the application icon instead, as a freedesktop icon theme folder:
// OUTDIR/hicolor/NxN/apps/APPID.png for the usual sizes and OUTDIR/hicolor/scalable/apps/APPID.svg.
//
// Everything is drawn here with QPainter and per-pixel passes; the random parts use fixed seeds,
// so running the program again gives the same pictures. To redraw the committed files:
//
//   cmake --build build --target lexandor_make_pictures &&
//     QT_QPA_PLATFORM=offscreen build/resources/generator/lexandor-make-pictures resources/pictures

#include "resources/generator/canvas.h"
#include "resources/generator/drawings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

struct Picture {
    const char* name;
    std::function<QImage()> draw;
};

bool save(const QImage& image, const QString& path) {
    if (path.endsWith(QLatin1String(".bmp"))) {
        // RGB888 makes the BMP writer store 24 bits per pixel.
        return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
    }
    return image.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 90);
}

// Writes the icon theme folder; returns the number of files that could not be written.
int writeIcons(const QDir& folder, const QString& appId) {
    int failures = 0;
    const auto write = [&](const QString& subfolder, const QString& name, auto&& save) {
        const QString path = folder.filePath(subfolder + u'/' + name);
        if (!QDir().mkpath(folder.filePath(subfolder)) || !save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        write(QStringLiteral("hicolor/%1x%1/apps").arg(size), appId + QLatin1String(".png"),
              [size](const QString& path) { return drawings::appIcon(size).save(path, "PNG"); });
    }
    write(QStringLiteral("hicolor/scalable/apps"), appId + QLatin1String(".svg"),
          [](const QString& path) {
              QFile file(path);
              return file.open(QIODevice::WriteOnly) &&
                     file.write(drawings::appIconSvg()) == drawings::appIconSvg().size();
          });
    return failures;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool icon = arguments.size() == 4 && arguments.at(1) == QLatin1String("--icon");
    if (arguments.size() != 2 && !icon) {
        std::fprintf(stderr, "usage: lexandor-make-pictures OUTDIR\n"
                             "       lexandor-make-pictures --icon APPID OUTDIR\n");
        return 2;
    }
    const QDir folder(arguments.last());
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    if (icon)
        return writeIcons(folder, arguments.at(2)) == 0 ? 0 : 1;
    canvas::loadFonts();

    using drawings::Flag;
    const Picture pictures[] = {
        {"wave.jpg", drawings::wave},
        {"sponsor.bmp", drawings::sponsor},
        {"credits.jpg", drawings::credits},
        {"help.bmp", drawings::helpGlyph},
        {"eu-flag.jpg", drawings::europeanFlag},
        {"flag-en.bmp", [] { return drawings::flag(Flag::English); }},
        {"flag-fr.bmp", [] { return drawings::flag(Flag::French); }},
        {"flag-de.bmp", [] { return drawings::flag(Flag::German); }},
        {"flag-hu.bmp", [] { return drawings::flag(Flag::Hungarian); }},
        {"flag-nl.bmp", [] { return drawings::flag(Flag::Dutch); }},
        {"flag-pl.bmp", [] { return drawings::flag(Flag::Polish); }},
    };
    int failures = 0;
    for (const Picture& picture : pictures) {
        const QString path = folder.filePath(QString::fromLatin1(picture.name));
        if (!save(picture.draw(), path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
