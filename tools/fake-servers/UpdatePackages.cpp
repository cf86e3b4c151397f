#include "UpdatePackages.h"

#include "UpdateSigningKey.h"

#include <QCryptographicHash>
#include <memory>
#include <openssl/evp.h>
#include <zip.h>

namespace lumetra::fake {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

constexpr zip_uint32_t kSymlinkMode = 0120777;
constexpr zip_uint32_t kFileMode = 0100755;

} // namespace

QByteArray signEd25519(const QByteArray& data, const QByteArray& privateKey) {
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(privateKey.constData()),
        std::size_t(privateKey.size())));
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return {};
    }
    QByteArray signature(64, '\0');
    std::size_t length = std::size_t(signature.size());
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       std::size_t(data.size())) != 1) {
        return {};
    }
    signature.resize(qsizetype(length));
    return signature;
}

QByteArray UpdatePackages::newAgent(const QString& version) {
    return QByteArrayLiteral("#!/bin/sh\n# Lumetra agent ") + version.toUtf8() +
           QByteArrayLiteral(
               " (fake update for tests and demos)\n"
               "{ printf '%s\\n' \"$0\" \"$PPID\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
               "done; } > \"$0.started\"\nexit 0\n");
}

QByteArray UpdatePackages::zip(const QList<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        zip_error_fini(&error);
        return {};
    }
    zip_source_keep(buffer);
    for (const Entry& entry : entries) {
        zip_source_t* data =
            zip_source_buffer(archive, entry.content.constData(), entry.content.size(), 0);
        const zip_int64_t index =
            zip_file_add(archive, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            continue;
        }
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         (entry.symlink ? kSymlinkMode : kFileMode) << 16);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    QByteArray bytes;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (entries.isEmpty()) {
        // libzip writes nothing for an empty archive: the end record alone is one.
        bytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    } else if (zip_source_open(buffer) == 0) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(buffer, &stat) == 0) {
            bytes.resize(qsizetype(stat.size));
            const zip_int64_t got = zip_source_read(buffer, bytes.data(), stat.size);
            bytes.resize(got < 0 ? 0 : qsizetype(got));
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

QByteArray UpdatePackages::statement(const QString& version, const QByteArray& file) {
    return QByteArrayLiteral("lumetra-update\nversion=") + version.toUtf8() +
           QByteArrayLiteral("\nlength=") + QByteArray::number(file.size()) +
           QByteArrayLiteral("\nsha256=") +
           QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex() +
           QByteArrayLiteral("\n");
}

QByteArray UpdatePackages::archive(const UpdateFeed& feed, const QString& version) {
    const QString v = version;
    const QByteArray agent = newAgent(v);
    const Entry readme{QStringLiteral("README.txt"), "Lumetra agent " + v.toUtf8() + "\n"};
    switch (feed.fault) {
    case UpdateFeed::Fault::DotDotEntry:
        return zip(
            {readme, {QStringLiteral("../../Lumetra-") + v + QStringLiteral(".AppImage"), agent}});
    case UpdateFeed::Fault::SymlinkEntry:
        return zip(
            {readme,
             {QStringLiteral("Lumetra-") + v + QStringLiteral(".AppImage"), "/bin/sh", true}});
    case UpdateFeed::Fault::Bomb:
        return zip({readme,
                    {QStringLiteral("Lumetra-") + v + QStringLiteral(".AppImage"),
                     QByteArray(qsizetype(feed.bombBytes), '\0')}});
    case UpdateFeed::Fault::NoInstaller:
        return zip({readme, {QStringLiteral("notes/changes.html"), "<p>Nothing to run</p>"}});
    default:
        break;
    }
    return zip({readme,
                {QStringLiteral("Lumetra-") + v + QStringLiteral("/Lumetra-") + v +
                     QStringLiteral(".AppImage"),
                 agent}});
}

} // namespace lumetra::fake
