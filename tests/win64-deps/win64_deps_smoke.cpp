// Uses each Windows library once the way the agent does: a window on the real Windows platform
// plugin, the TLS backend, an HTTP request awaited through QCoro, work awaited from the thread
// pool, zlib and libdeflate on the same bytes, a PNG written by libpng and read by Qt, a ZIP
// archive written and read back in memory. Prints one line per failure and exits non-zero on any.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <png.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what);
        std::fflush(stdout);
        ++failures;
    }
}

const QByteArray kBody = QByteArray("time entries, window titles and idle minutes; ").repeated(64);

// Answers every request on the loopback with kBody.
void serve(QTcpServer& server) {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")) {
                    return;
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(kBody.size()) + "\r\nConnection: close\r\n\r\n" +
                              kBody);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QByteArray zlibCompress(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(qsizetype(size));
    return out;
}

void checkDeflate(const QByteArray& compressed) {
    check(!compressed.isEmpty(), "zlib compress2");
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    QByteArray plain(kBody.size(), Qt::Uninitialized);
    size_t got = 0;
    const auto result =
        libdeflate_zlib_decompress(d.get(), compressed.constData(), size_t(compressed.size()),
                                   plain.data(), size_t(plain.size()), &got);
    check(result == LIBDEFLATE_SUCCESS && plain == kBody, "libdeflate reads zlib's stream");
    check(libdeflate_crc32(0, kBody.constData(), size_t(kBody.size())) ==
              crc32(0, reinterpret_cast<const Bytef*>(kBody.constData()), uInt(kBody.size())),
          "libdeflate and zlib agree on the CRC-32");
}

void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void checkPng() {
    QByteArray encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        check(false, "libpng writes");
        return;
    }
    png_set_write_fn(png, &encoded, appendPng, nullptr);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[] = {255, 0, 0, 0, 0, 255};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    const QImage image = QImage::fromData(encoded, "PNG");
    check(image.width() == 2 && image.pixel(0, 0) == qRgb(255, 0, 0) &&
              image.pixel(1, 0) == qRgb(0, 0, 255),
          "Qt reads libpng's PNG");
}

void checkZip() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    check(archive != nullptr, "libzip opens an archive in memory");
    if (!archive) {
        zip_error_fini(&error);
        return;
    }
    zip_source_keep(buffer);
    zip_source_t* entry =
        zip_source_buffer(archive, kBody.constData(), zip_uint64_t(kBody.size()), 0);
    check(zip_file_add(archive, "entries.txt", entry, ZIP_FL_ENC_UTF_8) == 0, "libzip adds a file");
    check(zip_close(archive) == 0, "libzip writes the archive");

    std::vector<char> bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(size_t(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);

    zip_source_t* reread = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* opened = reread ? zip_open_from_source(reread, ZIP_RDONLY, &error) : nullptr;
    check(opened != nullptr, "libzip reopens its archive");
    if (opened) {
        QByteArray content(kBody.size(), Qt::Uninitialized);
        zip_file_t* file = zip_fopen(opened, "entries.txt", 0);
        const zip_int64_t read =
            file ? zip_fread(file, content.data(), zip_uint64_t(content.size())) : -1;
        if (file) {
            zip_fclose(file);
        }
        check(read == kBody.size() && content == kBody, "libzip reads the file back");
        zip_discard(opened);
    } else if (reread) {
        zip_source_free(reread);
    }
    zip_error_fini(&error);
}

QCoro::Task<> run(quint16 port) {
    QNetworkAccessManager network;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/entries").arg(port));
    std::unique_ptr<QNetworkReply> reply(co_await network.get(QNetworkRequest(url)));
    check(reply->error() == QNetworkReply::NoError, "HTTP request on the loopback");
    const QByteArray body = reply->readAll();
    check(body == kBody, "HTTP body");

    const QByteArray compressed = co_await QtConcurrent::run(zlibCompress, body);
    checkDeflate(compressed);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    check(QGuiApplication::platformName() == QLatin1String("windows"), "Windows platform plugin");
    check(QSslSocket::supportsSsl() && QSslSocket::activeBackend() == QLatin1String("schannel"),
          "TLS through Schannel");

    QLabel label(QStringLiteral("Lumetra"));
    label.resize(240, 80);
    label.show();
    check(label.winId() != 0, "native window");
    const QImage grabbed = label.grab().toImage();
    check(!grabbed.isNull() && grabbed.width() >= 240, "the window paints");

    checkPng();
    checkZip();
    std::printf("zlib %s, libpng %s, libdeflate %s, libzip %s, Qt %s\n", zlibVersion(),
                png_get_libpng_ver(nullptr), LIBDEFLATE_VERSION_STRING, zip_libzip_version(),
                qVersion());

    QTcpServer server;
    serve(server);
    check(server.listen(QHostAddress::LocalHost), "listen on the loopback");
    QCoro::connect(run(server.serverPort()), &app, [] { QCoreApplication::exit(0); });
    app.exec();

    if (failures != 0) {
        std::printf("%d failures\n", failures);
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
