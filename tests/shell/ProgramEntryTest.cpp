#include "foundation/OnlyOnceInstance.h"
#include "platform/SingleInstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Starts the real program with its folders pointed into a temporary tree.
class ProgramEntry : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        FRuntime = FRoot.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(FRuntime));
        QFile::setPermissions(FRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(FRoot.filePath(QStringLiteral("common"))));
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnvironment.insert(QStringLiteral("QOR_COMMON_APPDATA"), FRoot.filePath(QStringLiteral("common")));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime);
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FRoot.filePath(QStringLiteral("config")));
    }

    void TearDown() override
    {
        for (QProcess* process : FProcesses) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    QProcess* Start(const QStringList& arguments)
    {
        auto* process = new QProcess;
        FProcesses.push_back(process);
        process->setProcessEnvironment(FEnvironment);
        process->start(QStringLiteral(QOR_CLIENT_EXECUTABLE), arguments);
        return process;
    }

    bool WaitForOwner()
    {
        const QString socket = TSingleInstanceChannel(QStringLiteral("TQorClientMainForm"), FRuntime).SocketPath();
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (QFile::exists(socket))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir FRoot;
    QString FRuntime;
    QProcessEnvironment FEnvironment;
    std::vector<QProcess*> FProcesses;
};

TEST_F(ProgramEntry, SecondStartHandsOverAndEndsWithZeroWhileTheFirstRunsOn)
{
    QProcess* first = Start({});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(WaitForOwner());

    QProcess* second = Start({ QStringLiteral("alpha"), QStringLiteral("beta gamma") });
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(FRoot.filePath(QStringLiteral("common/Qor Testing System/qorserver.db"))));
}

TEST_F(ProgramEntry, FirstStartOnANewAccountWhoMayNotWriteTheMachinesFolder)
{
    const QString home = FRoot.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // Beneath a plain file no one may write, root included.
    QFile blocker(FRoot.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FEnvironment.insert(QStringLiteral("HOME"), home);
    FEnvironment.insert(QStringLiteral("QOR_MACHINE_APPDATA"), FRoot.filePath(QStringLiteral("blocker/machine")));
    for (const char* name : { "QOR_COMMON_APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
        FEnvironment.remove(QLatin1String(name));

    QProcess* first = Start({});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(WaitForOwner());
    EXPECT_EQ(first->state(), QProcess::Running);
    const QFileInfo database(home + QStringLiteral("/.local/share/Qor Testing System/qorserver.db"));
    EXPECT_TRUE(database.exists());
    EXPECT_FALSE(database.permissions().testFlag(QFileDevice::WriteOther));
}

TEST_F(ProgramEntry, HungFirstInstanceDelaysTheSecondOnlyBriefly)
{
    // This test process owns the name and never turns its event loop while it waits.
    TSingleInstanceChannel hungOwner(QStringLiteral("TQorClientMainForm"), FRuntime);
    ASSERT_EQ(hungOwner.TryListen(), TChannelOwnership::Owned);

    QElapsedTimer timer;
    timer.start();
    QProcess* second = Start({ QStringLiteral("server:2424") });
    ASSERT_TRUE(second->waitForFinished(kPreviousInstanceTimeoutMs + 10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_LT(timer.elapsed(), kPreviousInstanceTimeoutMs + 8000);
}

} // namespace
