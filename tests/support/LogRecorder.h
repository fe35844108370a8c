#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Installed for its lifetime in place of the log's output: records every
// message the program writes.
class TLogRecorder
{
public:
    TLogRecorder()
        : FPrevious(qInstallMessageHandler(Record))
    {
        FLines = &Lines;
    }
    ~TLogRecorder()
    {
        qInstallMessageHandler(FPrevious);
        FLines = nullptr;
    }
    TLogRecorder(const TLogRecorder&) = delete;
    TLogRecorder& operator=(const TLogRecorder&) = delete;

    QStringList Lines;

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (FLines)
            FLines->append(message);
    }

    static inline QStringList* FLines = nullptr;
    QtMessageHandler FPrevious;
};
