#include "app/AppIdentity.h"
#include "app/StartupSequence.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/database/LocalDatabase.h"
#include "platform/AutostartRegistrar.h"
#include "platform/QtNetworkConnectivity.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    lumetra::AppIdentity::apply();
    QApplication app(argc, argv);
    lumetra::installPlainLogPattern();

    lumetra::QtNetworkConnectivity connectivity;
    lumetra::StartupSequence startup(lumetra::StartupHooks{}, lumetra::Clock::system(),
                                     connectivity, &lumetra::AutostartRegistrar::create,
                                     lumetra::LocalDatabase::defaultHomeDirectory());
    startup.start();
    return QApplication::exec();
}
