/*
 * Checks how log handlers are made from a type name, a level, a target and properties. The static
 * factory call looks the name up in a registry and keeps the handler it made, while the factories
 * of the handler classes can also be used directly. The remaining tests cover wrong or absent
 * properties and the prefixes of the exception texts.
 */
#include "logging/LogHandlerFactory.h"

#include "logging/FileLogHandler.h"
#include "logging/StreamLogHandler.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

using namespace Velt::Logging;
using namespace Velt::Logging::Test;

TEST(LogHandlerFactory, RegistersTheCoreTypesCaseSensitively) {
    auto& registry = CLogHandlerFactory::Registry();
    for (const char* type : {"Stream", "File", "Debugger", "Socket", "Gelf"}) {
        EXPECT_TRUE(registry.IsRegistered(type)) << type;
    }
    try {
        // "File" is registered but "file" is not, so the lookup fails before any file could be
        // opened.
        CLogHandlerFactory::CreateLogHandler("file", INFO, "x.txt", {});
        FAIL();
    } catch (const CLogHandlerFactory::BadLogHandlerCreation& error) {
        EXPECT_STREQ(error.what(), "Cannot create type  file");
    }
}

TEST(LogHandlerFactory, KeepsWhatItMadeAndNothingThatFailed) {
    // Handlers made elsewhere in the same process may already be counted, so the test compares
    // with this number and not with zero.
    const std::size_t before = OwnedLogHandlerCount();
    CLogHandler* handler = CLogHandlerFactory::CreateLogHandler("Stream", INFO, "stdout", {});
    ASSERT_NE(handler, nullptr);
    EXPECT_NE(dynamic_cast<CStreamLogHandler*>(handler), nullptr);
    EXPECT_EQ(OwnedLogHandlerCount(), before + 1);
    // "stdout" and "stderr" are accepted as stream names, "console" is not. The failed attempt
    // must leave the count as it was.
    EXPECT_THROW(CLogHandlerFactory::CreateLogHandler("Stream", INFO, "console", {}), CLogHandler::LogCreationError);
    EXPECT_EQ(OwnedLogHandlerCount(), before + 1);
}

TEST(LogHandlerFactory, FactoriesMakeHandlersWithAndWithoutProperties) {
    CTempFolder folder;
    CStreamLogHandler::Factory streams;
    EXPECT_NE(streams.Create(FINE, "stderr"), nullptr);
    CFileLogHandler::Factory files;
    CPropertyMap properties;
    // Only the length is set, so the single file mode read back below is the handler's own
    // default.
    properties.SetProperty("MaxLength", 2048);
    auto handler = files.Create(FINE, (folder / "f.txt").string(), properties);
    int maxLength = 0;
    bool single = false;
    handler->GetProperty("MaxLength", maxLength);
    handler->GetProperty("UseSingleFile", single);
    EXPECT_EQ(maxLength, 2048);
    EXPECT_TRUE(single);
    EXPECT_EQ(handler->GetLevel(), FINE);
}

TEST(LogHandlerFactory, PropertyOfAnotherTypeOrMissingIsAClearError) {
    CTempFolder folder;
    CPropertyMap properties;
    // A bool is not converted to the int that MaxLength needs; the error reaches the caller of the
    // factory, and only its start is compared.
    properties.SetProperty("MaxLength", true);
    try {
        CLogHandlerFactory::CreateLogHandler("File", INFO, (folder / "f.txt").string(), properties);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot cast property MaxLength to requested type: ", 0), 0u);
    }
    CRecordingHandler handler(INFO);
    bool value = false;
    try {
        // Asking for a property that was never set throws; it does not quietly leave value at
        // false.
        handler.GetProperty("HWND", value);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Property HWND is not available");
    }
}

TEST(LogHandlerFactory, ExceptionTextsCarryTheirPrefixes) {
    // The prefix is added by the exception class itself, so code that throws passes just the
    // reason.
    EXPECT_STREQ(CLogHandler::LogCreationError("x").what(), "Cannot create log: x");
    EXPECT_STREQ(CLogHandler::LogPublishError("y").what(), "Cannot publish message: y");
}
