#pragma once

// What a target that lays out text or draws needs: include it in that
// target's source alone, since it defines the leak checker's hook.

#include <QApplication>

// Font look-ups fill the font configuration's caches for good.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The application the drawing needs, kept for the whole run, with Qt's
// warnings about damaged input silenced.
inline void StartGuiApplication(int* argc, char*** argv)
{
    new QApplication(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
