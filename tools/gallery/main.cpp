// Renders every screen state at the window's real size into PNG files, for review and for
// the README: lumetra-gallery <folder>
#include "Gallery.h"
#include "HomeGallery.h"
#include "app/Theme.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

using namespace lumetra;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: lumetra-gallery <folder>\n";
        return 2;
    }
    QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(1) << '\n';
        return 1;
    }
    Theme::apply();
    gallery::Gallery gallery(folder);
    // One function per screen family.
    const bool ok = gallery::shootHomeScreens(gallery);
    for (const QString& path : gallery.written()) {
        out << path << '\n';
    }
    return ok ? 0 : 1;
}
