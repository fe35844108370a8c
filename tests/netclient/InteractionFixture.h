#pragma once

#include "netclient/ConnectionStatusFormUnit.h"
#include "netclient/QorNetworkInteraction.h"
#include "tests/support/ClientStoreFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tools/testserver/TestServer.h"

#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// How long an exchange may take before the test counts it as hung.
constexpr int kWaitLimit = 5000;

// A loopback port that nothing listens on.
inline int ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The network interaction of the program talking to a loopback test server
// that holds the demo data; boxes go to the recorder.
class TInteractionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FillDemoData(server);
        ASSERT_TRUE(server.Listen(0));
        interaction.SetPort(server.Port());
    }

    // Runs a request; should its exchange hang, a watchdog presses Esc and the
    // test fails.
    bool RunWatched(const std::function<bool()>& request)
    {
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
            hung = true;
            if (TConnectionStatusForm* form = interaction.ConnectionStatusForm())
                QTest::keyClick(form, Qt::Key_Escape);
        });
        watchdog.start(kWaitLimit);
        const bool result = request();
        EXPECT_FALSE(hung) << "the exchange waited for Esc";
        return result;
    }

    TClientStoreFixture store;
    TMessageBoxRecorder boxes;
    TTestServer server;
    TQorNetworkInteraction interaction { QStringLiteral("127.0.0.1"), 0 };
};
