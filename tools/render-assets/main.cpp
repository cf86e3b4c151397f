// Renders the agent's SVG artwork into the raster files the program ships:
//   lumetra-render-assets <source.svg> <target.png|target.ico> <width>
// The height follows the drawing's proportions; the background stays transparent.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: lumetra-render-assets <source.svg> <target> <width>\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    bool ok = false;
    const int width = args.at(3).toInt(&ok);
    if (!ok || width <= 0) {
        std::fprintf(stderr, "width must be a positive number\n");
        return 2;
    }
    const QSizeF box = renderer.viewBoxF().size();
    const int height = qRound(width * box.height() / box.width());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    QImageWriter writer(args.at(2));
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args.at(2)),
                     qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
