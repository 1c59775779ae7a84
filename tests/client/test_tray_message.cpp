#include "client/core/tray_message.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QByteArray kReport = "Result: 87 points\nTime: 41.2 sec\n  Path: 1200 mm\n";

TEST(TrayMessage, WriterContentForProgressAndEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.mes");
    TrayMessageWriter writer(path);
    // The flag picks the word, END when true and PROCESS when false.
    writer.write(5, false);
    EXPECT_EQ(contentOf(path), "PROCESS\n5\n");
    writer.write(1003, true);
    EXPECT_EQ(contentOf(path), "END\n1003\n");
    // An END without a report could still be replaced, as here; writing the report is what makes
    // the writer ignore later calls.
    writer.write(100, true, &kReport);
    EXPECT_EQ(contentOf(path), "END\n100\n" + kReport);
    EXPECT_TRUE(writer.reportWritten());
    // Nothing replaces the report any more, not even a later run's progress.
    writer.write(7, false);
    writer.write(42, true);
    writer.write(100, true, &kReport);
    EXPECT_EQ(contentOf(path), "END\n100\n" + kReport);
    // Only tray.mes is left: the temporary file was renamed over it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tray.mes"});
}

TEST(TrayMessage, ReplacingTheFileLeavesAnOpenReaderWithTheWholeOldMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.mes");
    ASSERT_TRUE(writeTrayMessageFile(path, "PROCESS", 41));
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(writeTrayMessageFile(path, "END", 100, kReport));
    // The handle was opened before the replacement and still refers to the old file. Rewriting the
    // file in place could show this reader a mix of both messages.
    EXPECT_EQ(reader.readAll(), "PROCESS\n41\n");
    EXPECT_EQ(contentOf(path), "END\n100\n" + kReport);
}

TEST(TrayMessage, TraySideWordsAndReading) {
    const struct {
        QByteArray content;
        QByteArray word;
        int number;  // -1: none
        QByteArray text;
    } cases[] = {{"START\n", "START", -1, ""},
                 {"CHEK\n", "CHEK", -1, ""},
                 {"PROCESS\n17\n", "PROCESS", 17, ""},
                 {"PROCESS\r\n17\r\n", "PROCESS", 17, ""},
                 {"END\r\n100\r\nResult: 3\r\nTime: 9\r\n", "END", 100, "Result: 3\nTime: 9\n"},
                 {"END\n1003\n", "END", 1003, ""},
                 {"END\n100\n" + kReport, "END", 100, kReport},
                 {"", "", -1, ""}};
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.mes");
    for (const auto& c : cases) {
        QFile file(path);
        // All cases share one path, so a shorter message must not keep the tail of the one before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Flushes the bytes to disk; without it the read below could find an empty file.
        file.close();
        TrayMessage message;
        ASSERT_TRUE(readTrayMessageFile(path, &message));
        EXPECT_EQ(message.word, c.word) << c.content.constData();
        EXPECT_EQ(message.number.value_or(-1), c.number) << c.content.constData();
        // Line breaks in the text come back as plain "\n", even from a file with "\r\n".
        EXPECT_EQ(message.text, c.text) << c.content.constData();
    }
    // Without a number the second line is left out altogether.
    ASSERT_TRUE(writeTrayMessageFile(path, "CHEK", std::nullopt));
    EXPECT_EQ(contentOf(path), "CHEK\n");
    EXPECT_FALSE(readTrayMessageFile(dir.filePath("none.mes"), nullptr));
}

// The values reported with "PROCESS" while `frames` frames are taken.
std::vector<int> reported(int frameCount, int frames) {
    TrayProgress progress(frameCount);
    std::vector<int> values;
    for (int taken = 0; taken < frames; ++taken) {
        int value = 0;
        // advance() returns true only when the value rises, so repeated values and the initial 0
        // are not collected.
        if (progress.advance(taken, &value))
            values.push_back(value);
    }
    return values;
}

TEST(TrayMessage, ProgressByFrameCount) {
    const std::vector<int> thousand = reported(1000, 1000);
    ASSERT_EQ(thousand.size(), 99u);
    EXPECT_EQ(thousand.front(), 1);
    EXPECT_EQ(thousand.back(), 99);

    // Never past 99 while frames are taken, whatever the count.
    const std::vector<int> twoFifty = reported(250, 250);
    ASSERT_EQ(twoFifty.size(), 99u);
    EXPECT_EQ(twoFifty.front(), 1);
    EXPECT_EQ(twoFifty[1], 2);
    EXPECT_EQ(twoFifty.back(), 99);

    // A camera run counts 300 frames: one more every third frame, on and on.
    const std::vector<int> camera = reported(300, 900);
    ASSERT_EQ(camera.size(), 299u);
    EXPECT_EQ(camera.back(), 299);

    // Under 100 frames some values are skipped, none divides by zero.
    const std::vector<int> fifty = reported(50, 50);
    ASSERT_EQ(fifty.size(), 49u);
    EXPECT_EQ(fifty.front(), 2);
    EXPECT_EQ(fifty.back(), 98);
    EXPECT_EQ(reported(1, 1).size(), 0u);
    // A count the capture cannot tell gives no progress.
    EXPECT_TRUE(reported(0, 30).empty());
    EXPECT_TRUE(reported(-1, 30).empty());
}

TEST(TrayMessage, EndNumberIsTheCodeOrTheHighestProgress) {
    TrayProgress progress(1000);
    EXPECT_EQ(progress.endNumber(0), 0);
    int value = 0;
    progress.advance(370, &value);
    EXPECT_EQ(value, 37);
    // Frame 365 would give 36, below the 37 already reached, so nothing is reported and the
    // highest value stays.
    EXPECT_FALSE(progress.advance(365, &value));
    EXPECT_EQ(progress.highest(), 37);
    EXPECT_EQ(progress.endNumber(0), 37);
    // A code other than 0 goes out unchanged; 0 is replaced by the highest progress.
    EXPECT_EQ(progress.endNumber(1003), 1003);
}

// The tray puts "CHEK" over each "PROCESS" it reads and ends a client that
// leaves it there: the writer answers with the run's last progress, from the
// first "PROCESS" of a run until its "END".
TEST(TrayMessage, ACheckIsAnsweredWithTheLastProgressOnlyWhileTheRunGoesOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.mes");
    TrayMessageWriter writer(path);
    ASSERT_TRUE(writeTrayMessageFile(path, "CHEK", std::nullopt));
    EXPECT_FALSE(writer.answerCheck());  // no progress of this run yet
    EXPECT_EQ(contentOf(path), "CHEK\n");

    writer.write(3, false);
    EXPECT_FALSE(writer.answerCheck());  // the tray has not looked yet
    EXPECT_EQ(contentOf(path), "PROCESS\n3\n");
    writer.write(7, false);
    ASSERT_TRUE(writeTrayMessageFile(path, "CHEK", std::nullopt));
    EXPECT_TRUE(writer.answerCheck());
    EXPECT_EQ(contentOf(path), "PROCESS\n7\n");
    ASSERT_TRUE(writeTrayMessageFile(path, "START", std::nullopt));
    EXPECT_FALSE(writer.answerCheck());  // only "CHEK" is answered
    EXPECT_EQ(contentOf(path), "START\n");

    // After the run's END the tray's last word stays: the run is over.
    writer.write(1003, true);
    ASSERT_TRUE(writeTrayMessageFile(path, "CHEK", std::nullopt));
    EXPECT_FALSE(writer.answerCheck());
    EXPECT_EQ(contentOf(path), "CHEK\n");
    // A later run of the same program answers for itself.
    writer.write(2, false);
    ASSERT_TRUE(writeTrayMessageFile(path, "CHEK", std::nullopt));
    EXPECT_TRUE(writer.answerCheck());
    EXPECT_EQ(contentOf(path), "PROCESS\n2\n");
    writer.write(100, true, &kReport);
    ASSERT_TRUE(writeTrayMessageFile(path, "CHEK", std::nullopt));
    EXPECT_FALSE(writer.answerCheck());
}

// The capture thread, the answering thread and the tray at once: every
// message is whole, the run's progress only grows, and nothing follows END.
TEST(TrayMessage, TheAnswererAndTheRunNeverInterleaveAndEndStaysLast) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.mes");
    TrayMessageWriter writer(path);
    std::vector<std::pair<QByteArray, int>> written;
    writer.setObserver([&](const QByteArray& word, int number, const QByteArray&) {
        written.emplace_back(word, number);  // under the writer's lock
    });
    std::atomic<bool> trayRuns{true};
    std::atomic<int> answersSeen{0};
    std::thread tray([&] {
        while (trayRuns) {
            TrayMessage message;
            if (readTrayMessageFile(path, &message)) {
                EXPECT_TRUE(message.word == "PROCESS" || message.word == "CHEK" ||
                            message.word == "END" || message.word.isEmpty())
                    << message.word.constData();
                if (message.word == "PROCESS")
                    writeTrayMessageFile(path, "CHEK", std::nullopt);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    {
        const TrayCheckAnswerer answerer(writer, 1);
        for (int p = 1; p <= 60; ++p) {
            writer.write(p, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        writer.write(100, true, &kReport);
        // The answerer goes on after the END, as it does while the last
        // requests of a run wait on the service.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    trayRuns = false;
    tray.join();

    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), std::make_pair(QByteArray("END"), 100));
    int highest = 0;
    for (size_t i = 0; i + 1 < written.size(); ++i) {
        EXPECT_EQ(written[i].first, "PROCESS");
        EXPECT_GE(written[i].second, highest);
        if (written[i].second == highest)
            answersSeen++;
        highest = written[i].second;
    }
    EXPECT_GT(answersSeen, 0);  // some checks were answered in between
    // The tray's last CHEK may lie over the report, never a PROCESS.
    const QByteArray last = contentOf(path);
    EXPECT_TRUE(last == "END\n100\n" + kReport || last == "CHEK\n") << last.constData();
}

}  // namespace
