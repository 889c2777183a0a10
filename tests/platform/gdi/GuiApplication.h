#pragma once
// Fonts and images need a Qt application; the drawing tests share one for the whole run.

#include <QGuiApplication>

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "PlatformGdiTests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}
