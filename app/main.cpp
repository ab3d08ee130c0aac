// The program entry: start-up, then the Qt event loop until the last window has closed.
#include "window/Global.h"
#include "window/MainWindow.h"
#include "window/SetupMain.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    using namespace Global;
    const MainSetup setup = setupMain(argc, argv, About::ORG_NAME, About::ORG_DOMAIN, About::APP_NAME,
                                      Version::APP_VERSION, Version::RELEASE_DATE, Version::RELEASE_YEAR,
                                      About::DESCRIPTION, [] { return std::make_unique<MainWindow>(); });
    if (!setup.window)
        return EXIT_FAILURE;
    return setup.app->exec();
}
