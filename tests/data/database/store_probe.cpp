// Tries to open a store folder from a second process: 0 opened, 3 locked, 1 other failure.
#include "core/SystemClock.h"
#include "data/database/LocalDatabase.h"
#include "data/database/StoreError.h"
#include "support/TestCoro.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    lumetra::SystemClock clock;
    lumetra::LocalDatabase db(QString::fromLocal8Bit(argv[1]), clock);
    try {
        lumetra::test::await(db.initialize());
        lumetra::test::await(db.close());
        return 0;
    } catch (const lumetra::StoreError& e) {
        return e.kind() == lumetra::StoreError::Kind::Locked ? 3 : 1;
    }
}
