#pragma once
// Fonts and images need a Qt application; the drawing tests share one for the whole run and delete it after the
// last test, before the exit handlers run (Qt's globals are gone by then).

#include <QGuiApplication>
#include <gtest/gtest.h>

class CGuiApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete QCoreApplication::instance(); }
};

inline void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "PlatformGdiTests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    ::testing::AddGlobalTestEnvironment(new CGuiApplicationEnvironment);
}
