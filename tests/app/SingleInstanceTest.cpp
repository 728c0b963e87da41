// One copy per user, checked with real processes: this test program starts
// itself again as the other copy.
#include "app/SingleInstance.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

using orbisk::SingleInstance;

namespace {

const char* OutcomeName(SingleInstance::Outcome outcome) {
    switch (outcome) {
        case SingleInstance::Outcome::First: return "First";
        case SingleInstance::Outcome::AlreadyRunning: return "AlreadyRunning";
        case SingleInstance::Outcome::Unavailable: return "Unavailable";
    }
    return "?";
}

// The other copy: this program started with ORBISK_LOCK_FOLDER takes the lock
// there before any test runs, prints the outcome, and with ORBISK_LOCK_HOLD
// keeps running until its standard input closes.
const bool kIsChild = [] {
    if (!qEnvironmentVariableIsSet("ORBISK_LOCK_FOLDER")) return false;
    auto* instance = new SingleInstance(qEnvironmentVariable("ORBISK_LOCK_FOLDER"));
    std::printf("outcome=%s\n", OutcomeName(instance->Acquire()));
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("ORBISK_LOCK_HOLD")) {
        while (std::getchar() != EOF) {
        }
    }
    std::_Exit(0);
    return true;
}();

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_folder = QString::fromStdString(orbisk::test::TempDir()) + "/" + name;
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    // Starts the other copy; returns once it has said its outcome.
    void StartChild(QProcess& child, bool hold, QString& outcome) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORBISK_LOCK_FOLDER", m_folder);
        if (hold) env.insert("ORBISK_LOCK_HOLD", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForStarted(10000));
        QString output;
        while (!output.contains('\n') && child.waitForReadyRead(10000)) output += QString::fromUtf8(child.readAll());
        const qsizetype at = output.indexOf("outcome=");
        ASSERT_GE(at, 0) << output.toStdString();
        outcome = output.mid(at + 8).section('\n', 0, 0).trimmed();
    }
    QString m_folder;
};

TEST_F(SingleInstanceTest, SecondProcessIsRefusedWhileTheFirstRuns) {
    QProcess first;
    QString outcome;
    ASSERT_NO_FATAL_FAILURE(StartChild(first, true, outcome));
    EXPECT_EQ(outcome, "First");

    SingleInstance second(m_folder);
    EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::AlreadyRunning);

    // The first ends normally: the next start runs.
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(10000));
    SingleInstance third(m_folder);
    EXPECT_EQ(third.Acquire(), SingleInstance::Outcome::First);
    EXPECT_TRUE(QFileInfo(third.LockPath()).isFile());
}

TEST_F(SingleInstanceTest, CrashedFirstCopyNeverBlocks) {
    QProcess first;
    QString outcome;
    ASSERT_NO_FATAL_FAILURE(StartChild(first, true, outcome));
    ASSERT_EQ(outcome, "First");
    first.kill();  // SIGKILL: no clean-up of any kind runs
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/Orbisk_VideoConverter")) << "the stale file is there";

    SingleInstance next(m_folder);
    EXPECT_EQ(next.Acquire(), SingleInstance::Outcome::First);
}

TEST_F(SingleInstanceTest, ProcessStartedWhileThisOneHoldsTheLockIsRefused) {
    SingleInstance holder(m_folder);
    ASSERT_EQ(holder.Acquire(), SingleInstance::Outcome::First);
    QProcess other;
    QString outcome;
    ASSERT_NO_FATAL_FAILURE(StartChild(other, false, outcome));
    EXPECT_EQ(outcome, "AlreadyRunning");
    ASSERT_TRUE(other.waitForFinished(10000));
}

TEST_F(SingleInstanceTest, RuntimeFolderIsTheSessionsOrAPrivateTemporaryOne) {
    EXPECT_EQ(SingleInstance::RuntimeFolder(m_folder, "/unused"), m_folder);

    // No session folder (unset, relative or missing): a folder of this user in the temporary folder.
    for (const QString& xdg : {QString(), QString("relative"), m_folder + "/missing"}) {
        const QString folder = SingleInstance::RuntimeFolder(xdg, m_folder);
        EXPECT_EQ(QFileInfo(folder).path(), m_folder);
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("orbisk-"));
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST_F(SingleInstanceTest, TemporaryFolderOthersCouldControlIsNotUsed) {
    const QString own = SingleInstance::RuntimeFolder(QString(), m_folder);
    ASSERT_FALSE(own.isEmpty());

    // Open to others: another user could hold the lock file for us.
    ASSERT_EQ(chmod(QFile::encodeName(own).constData(), 0777), 0);
    QString error;
    EXPECT_EQ(SingleInstance::RuntimeFolder(QString(), m_folder, &error), QString());
    EXPECT_FALSE(error.isEmpty());

    // A link put in its place.
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(m_folder + "/elsewhere"));
    ASSERT_TRUE(QFile::link(m_folder + "/elsewhere", own));
    EXPECT_EQ(SingleInstance::RuntimeFolder(QString(), m_folder), QString());

    // Acquire then reports that no lock can be had, with the reason, and the program runs on.
    const QByteArray savedXdg = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_folder));
    SingleInstance instance;
    const auto outcome = instance.Acquire();
    const QString reason = instance.ErrorText();
    savedXdg.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", savedXdg);
    savedTmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmp);
    EXPECT_EQ(outcome, SingleInstance::Outcome::Unavailable);
    EXPECT_TRUE(reason.contains(own)) << reason.toStdString();
}

}  // namespace
