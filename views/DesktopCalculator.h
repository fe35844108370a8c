#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The first desktop calculator found on PATH; empty when there is none.
QString FindDesktopCalculator();

// The calculator of one exam window, shared by its question views: started
// on demand, never twice at a time, and ended with the attempt or with this
// object. The program and its arguments are a seam for tests.
class TDesktopCalculator : public QObject
{
    Q_OBJECT

public:
    explicit TDesktopCalculator(
        QString program = FindDesktopCalculator(), QStringList arguments = {}, QObject* parent = nullptr);
    ~TDesktopCalculator() override;

    // Whether there is a program to start.
    bool IsAvailable() const { return !FProgram.isEmpty(); }
    bool IsRunning() const;
    // Starts the calculator unless it runs. A running one is left as it is:
    // the desktop decides where a program's window goes and whether it may
    // come to the front.
    void Show();
    // Ends the calculator when it runs; safe at any time.
    void Close();

private:
    QString FProgram;
    QStringList FArguments;
    QProcess FProcess;
};
