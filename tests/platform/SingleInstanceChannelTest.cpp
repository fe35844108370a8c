#include "platform/SingleInstanceChannel.h"
#include "tests/support/FileOwners.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

namespace {

// A sender blocks until acknowledged, so it runs on its own thread while the
// owner's event loop turns here.
std::future<bool> SendFromThread(const QString& directory, const QStringList& arguments, int timeoutMs)
{
    return std::async(std::launch::async, [=] {
        TSingleInstanceChannel sender(QStringLiteral("TestChannel"), directory);
        return sender.Send(arguments, timeoutMs);
    });
}

TEST(SingleInstanceChannel, SecondOwnerIsRefusedAndItsArgumentsArrive)
{
    QTemporaryDir dir;
    TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
    ASSERT_TRUE(owner.TryListen());
    TSingleInstanceChannel second(QStringLiteral("TestChannel"), dir.path());
    EXPECT_FALSE(second.TryListen());

    QSignalSpy received(&owner, &TSingleInstanceChannel::MessageReceived);
    auto sent = SendFromThread(dir.path(), { QStringLiteral("alpha"), QStringLiteral("beta gamma") }, 5000);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(received.at(0).at(0).toInt(), 2);
    EXPECT_EQ(received.at(0).at(1).toString(), QStringLiteral("alpha\r\nbeta gamma"));

    auto empty = SendFromThread(dir.path(), {}, 5000);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_TRUE(empty.get());
    EXPECT_EQ(received.at(1).at(0).toInt(), 0);
    EXPECT_EQ(received.at(1).at(1).toString(), QString());
}

// The lock file is the user's alone whatever the umask, also when an older
// start left it open; it holds the name all the same.
TEST(SingleInstanceChannel, TheLockFileIsTheUsersAloneWhateverTheUmask)
{
    for (const bool leftOpen : { false, true }) {
        QTemporaryDir dir;
        const QString lock = dir.filePath(QStringLiteral("TestChannel.lock"));
        if (leftOpen) {
            QFile left(lock);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            left.close();
            ASSERT_EQ(chmod(QFile::encodeName(lock).constData(), 0666), 0);
        }
        const TUmaskScope umaskScope(0);
        TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
        ASSERT_TRUE(owner.TryListen()) << leftOpen;
        EXPECT_EQ(ModeAt(lock), 0600u) << leftOpen;
        TSingleInstanceChannel second(QStringLiteral("TestChannel"), dir.path());
        EXPECT_FALSE(second.TryListen()) << leftOpen;
    }
}

TEST(SingleInstanceChannel, OwnerThatNeverAnswersDoesNotHoldTheSenderBeyondItsTimeout)
{
    QTemporaryDir dir;
    TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
    ASSERT_TRUE(owner.TryListen());
    QElapsedTimer timer;
    timer.start();
    // No event loop turns here: the owner is as good as hung.
    EXPECT_FALSE(SendFromThread(dir.path(), { QStringLiteral("x") }, 300).get());
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(SingleInstanceChannel, NameIsFreeAgainOnceTheOwnerIsGone)
{
    QTemporaryDir dir;
    {
        TSingleInstanceChannel owner(QStringLiteral("TestChannel"), dir.path());
        ASSERT_TRUE(owner.TryListen());
    }
    TSingleInstanceChannel next(QStringLiteral("TestChannel"), dir.path());
    EXPECT_TRUE(next.TryListen());
    EXPECT_FALSE(SendFromThread(QStringLiteral("/nonexistent-qor-dir"), {}, 300).get());
}

} // namespace
