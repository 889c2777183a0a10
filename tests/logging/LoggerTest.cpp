/*
 * Tests how a logger hands a record to its handlers, and what it reports when one of them fails. A
 * test builds a logger, adds recording handlers that are its own locals, logs a few records and
 * then reads the numbers and texts the handlers kept. Sequence numbers belong to a handler and not
 * to the logger, so two handlers can give the same record different numbers. What was recorded is
 * read only after the logging calls have returned or their threads have been joined.
 */
#include "logging/Logger.h"

#include "LogTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;

TEST(Logger, AddsEachHandlerOnceAndRefusesNull) {
    CLogger logger("Framework Logger");
    CRecordingHandler first(ALL), second(ALL);
    EXPECT_EQ(logger.AddHandler(nullptr), -1);
    EXPECT_EQ(logger.AddHandler(&first), 0);
    EXPECT_EQ(logger.AddHandler(&second), 1);
    EXPECT_EQ(logger.AddHandler(&first), 0);
    EXPECT_EQ(logger.GetHandlers().size(), 2u);
}

TEST(Logger, RefusesRecordLevelsAllAndOffOnlyWhenEnabled) {
    CLogger logger("L");
    for (LogLevel level : {ALL, OFF}) {
        try {
            logger.Log(level, "a.cpp", 1, "m");
            FAIL() << "level " << level << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "LogRecord level can't be OFF or ALL");
        }
    }
    logger.SetEnabled(false);
    // The same levels that threw above now just give false, so being disabled has to take effect
    // before the level is refused.
    EXPECT_FALSE(logger.Log(ALL, "a.cpp", 1, "m"));
    EXPECT_FALSE(logger.Log(OFF, "a.cpp", 1, "m"));
}

TEST(Logger, LogsWithoutHandlersAndStopsWhenDisabled) {
    CLogger logger("L");
    EXPECT_TRUE(logger.Log(INFO, "a.cpp", 1, "m"));
    CRecordingHandler handler(ALL);
    logger.AddHandler(&handler);
    logger.SetEnabled(false);
    EXPECT_FALSE(logger.Log(SEVERE, "a.cpp", 1, "m"));
    // A record built by hand reaches Publish without going through Log, so the disabled state is
    // checked on both ways in.
    CLogRecord record(INFO, logger, "m", "a.cpp", 1);
    EXPECT_FALSE(logger.Publish(record));
    EXPECT_TRUE(handler.numbers.empty());
    logger.SetEnabled(true);
    EXPECT_TRUE(logger.Log(SEVERE, "a.cpp", 1, "m"));
    EXPECT_EQ(handler.numbers.size(), 1u);
}

TEST(Logger, EachHandlerNumbersItsOwnRecords) {
    CLogger logger("L");
    CRecordingHandler info(INFO), fine(FINE);
    logger.AddHandler(&info);
    logger.AddHandler(&fine);
    logger.Log(INFO, "a.cpp", 1, "one");
    logger.Log(FINE, "a.cpp", 2, "two");
    logger.Log(WARNING, "a.cpp", 3, "three");
    EXPECT_EQ(info.numbers, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(info.messages, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(fine.numbers, (std::vector<std::uint32_t>{0, 1, 2}));

    // One record through both: it keeps the number of the last handler that used it.
    CLogRecord record(SEVERE, logger, "shared", "a.cpp", 4);
    // Handlers run in the order they were added: info has used 0 and 1 and writes 2 into the
    // record, then fine has used 0 to 2 and overwrites it with 3.
    logger.Publish(record);
    EXPECT_EQ(record.GetSequenceNumber(), 3u);
    EXPECT_EQ(info.numbers.back(), 2u);
}

TEST(Logger, FailingHandlerNeitherThrowsNorStopsTheOthers) {
    CLogger logger("L");
    CRecordingHandler failing(ALL, true), after(ALL);
    logger.AddHandler(&failing);
    logger.AddHandler(&after);
    // Log still returns true when a handler throws; the failure shows only in the count and the
    // last error text.
    EXPECT_NO_THROW(EXPECT_TRUE(logger.Log(INFO, "a.cpp", 1, "kept")));
    EXPECT_EQ(after.messages, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(logger.GetPublishFailureCount(), 1u);
    EXPECT_EQ(logger.GetLastPublishError(), "Cannot publish message: disk full");
}

TEST(Logger, HandlerOffAcceptsNothingAndAllAcceptsEverything) {
    CRecordingHandler off(OFF), all(ALL);
    for (LogLevel level : {FINEST, FINER, FINE, CONFIG, INFO, WARNING, SEVERE}) {
        CLogRecord record(level, "L", "m", "a.cpp", 1);
        off.Publish(record);
        all.Publish(record);
    }
    EXPECT_TRUE(off.numbers.empty());
    EXPECT_EQ(all.numbers.size(), 7u);
}

TEST(Logger, ManyThreadsLogWithoutLosingOrRepeatingNumbers) {
    CLogger logger("L");
    CRecordingHandler handler(ALL);
    std::mutex mutex;
    // The recording handler appends to plain vectors, so the wrapper holds the lock for the whole
    // inner Publish. Level check, numbering and storing then happen as one step, and the numbers
    // are those of the inner handler.
    struct CLockedHandler : CLogHandler {
        CLockedHandler(CRecordingHandler& inner, std::mutex& lock) : CLogHandler(ALL), m_Inner(inner), m_Lock(lock) {}
        void Publish(CLogRecord& record) override {
            std::lock_guard guard(m_Lock);
            m_Inner.Publish(record);
        }
        CRecordingHandler& m_Inner;
        std::mutex& m_Lock;
    } locked(handler, mutex);
    logger.AddHandler(&locked);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                logger.Log(INFO, "a.cpp", i, "m");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Once sorted, 1,000 numbers that each equal their index can only be 0 to 999, without a gap
    // or a repeat.
    std::sort(handler.numbers.begin(), handler.numbers.end());
    ASSERT_EQ(handler.numbers.size(), 1000u);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(handler.numbers[i], i);
    }
}
