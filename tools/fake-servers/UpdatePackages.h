#pragma once

#include "UpdateFeed.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace lumetra::fake {

// The files the fake update server hands out: a stand-in for the new agent and the archives
// around it.
class UpdatePackages final {
public:
    UpdatePackages() = delete;

    // A shell script that writes its own path, its parent's process id and its arguments to
    // "<its path>.started", one per line, and exits: what the tests see of a started update.
    static QByteArray newAgent(const QString& version);

    struct Entry {
        QString name;
        QByteArray content;
        bool symlink = false;
    };
    // A ZIP of the entries, deflated.
    static QByteArray zip(const QList<Entry>& entries);

    // The archive served for a fault (or the good one for Fault::None), holding the agent of
    // that version.
    static QByteArray archive(const UpdateFeed& feed, const QString& version);

    // What the publisher signs for a release: its version, length and SHA-256, in the
    // agent's canonical text.
    static QByteArray statement(const QString& version, const QByteArray& file);
};

} // namespace lumetra::fake
