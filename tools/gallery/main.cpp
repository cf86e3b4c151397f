// Renders every screen and dialog state at the window's real size into PNG files, for review
// and for the README: lumetra-gallery <folder>
//
// Each picture is drawn at the scales 1, 1.5 and 2 (name.png, name@1.5x.png, name@2x.png).
// The toolkit's scale factor is fixed per process, so every scale is drawn by a child
// process of this program.
#include "DialogGallery.h"
#include "Gallery.h"
#include "HomeGallery.h"
#include "StartGallery.h"
#include "app/Theme.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTextStream>
#include <cstring>

using namespace lumetra;

namespace {

const char* const kScaleOption = "--scale";

struct Scale {
    const char* factor;
    const char* suffix;
};

constexpr Scale kScales[] = {{"1", ""}, {"1.5", "@1.5x"}, {"2", "@2x"}};

// The pictures of one scale, in this process.
int drawAtScale(const QString& folder, const QString& suffix) {
    QTextStream out(stdout);
    Theme::apply();
    gallery::Gallery gallery{QDir(folder), suffix};
    // One function per screen family.
    bool ok = gallery::shootStartScreens(gallery);
    ok = gallery::shootHomeScreens(gallery) && ok;
    for (const QString& path : gallery.written()) {
        out << path << '\n';
    }
    return ok ? 0 : 1;
}

// One child per scale, one after the other.
int drawEveryScale(const QString& program, const QString& folder) {
    QTextStream err(stderr);
    int status = 0;
    for (const Scale& scale : kScales) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale.factor));
        // The factor is the only one: no rounding of it, no screen's own factor on top.
        environment.insert(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"),
                           QStringLiteral("PassThrough"));
        environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program,
                    {folder, QString::fromLatin1(kScaleOption), QString::fromLatin1(scale.suffix)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0) {
            err << "the pictures at scale " << scale.factor << " failed\n";
            status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // lumetra-gallery <folder> [--scale <suffix>]
    const bool child = argc == 4 && std::strcmp(argv[2], kScaleOption) == 0;
    if (argc != 2 && !child) {
        QTextStream(stderr) << "usage: lumetra-gallery <folder>\n";
        return 2;
    }
    if (!child) {
        QCoreApplication app(argc, argv);
        const QString folder = QString::fromLocal8Bit(argv[1]);
        if (!QDir(folder).mkpath(QStringLiteral("."))) {
            QTextStream(stderr) << "cannot create " << folder << '\n';
            return 1;
        }
        return drawEveryScale(QCoreApplication::applicationFilePath(), folder);
    }
    QApplication app(argc, argv);
    return drawAtScale(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]));
}
