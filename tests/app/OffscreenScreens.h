// Screens of a given size for the offscreen platform, whose own screen is smaller than the main
// window. Each configuration names a JSON file under tests/data/screens.
#pragma once

#include "TestConfig.h"

#include <QByteArray>

// The platform argument that gives the offscreen platform the screen of configuration (say
// "1280x720").
inline QByteArray offscreenPlatformWith(const char* configuration)
{
    return QByteArray("offscreen:configfile=" ZIZEZIR_TEST_DATA_DIR "/screens/") + configuration + ".json";
}

// For a test class's initMain, before the application object exists: a plain offscreen run gets a
// 1920 x 1080 screen, which holds the window at its full size. Any other platform, or an offscreen
// run already given a configuration, stays as it is.
inline void useLargeOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", offscreenPlatformWith("1920x1080"));
}
