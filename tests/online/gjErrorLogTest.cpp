// Tests of the client's error log file and list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "online/gjErrorLog.h"
#include "tests/online/gjOnlineTestSupport.h"

class gjErrorLog : public gjOnlineTest
{
};

TEST_F(gjErrorLog, WritesOneTimeStampedLinePerMessage)
{
    LogClientError("API Error: string parsing failed");
    LogClientError("Network Error: Couldn't connect to server");

    const std::string text = LogFileText();
    const std::regex lines(R"(\[(\d\d):(\d\d):(\d\d)\] API Error: string parsing failed\n\[(\d\d):(\d\d):(\d\d)\] Network Error: Couldn't connect to server\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
    ASSERT_EQ(ClientErrorList().size(), 2u);
    EXPECT_EQ(ClientErrorList()[0] + "\n" + ClientErrorList()[1] + "\n", text);
}

TEST_F(gjErrorLog, AMessageNeverSpansLines)
{
    LogClientError("API Error: could not authenticate user <Rock\nStar\r>");
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"API Error: could not authenticate user <Rock Star >"});
    EXPECT_EQ(LogFileText().find('\n'), LogFileText().size() - 1u);
}

TEST_F(gjErrorLog, KeepsTheLineInTheListWhenTheFileCannotBeWritten)
{
    std::filesystem::create_directory(GJ_ERROR_LOG_FILE);
    LogClientError("API Error: could not parse user");
    ASSERT_EQ(LoggedMessages().size(), 1u);
    EXPECT_EQ(LoggedMessages()[0], "API Error: could not parse user");
}

// Opening a FIFO for writing waits for a reader: the log passes it over at once. A call still
// waiting after a generous bound is let go by opening the reading end once.
TEST_F(gjErrorLog, AFifoInPlaceOfTheFileIsPassedOverAtOnce)
{
    ASSERT_EQ(mkfifo(GJ_ERROR_LOG_FILE, 0600), 0);
    std::future<void> done = std::async(std::launch::async, []
                                        { LogClientError("API Error: could not parse user"); });
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned)
    {
        const int reader = open(GJ_ERROR_LOG_FILE, O_RDONLY | O_NONBLOCK);
        done.wait();
        if (reader >= 0) close(reader);
    }
    EXPECT_TRUE(returned) << "the log waited on the FIFO";
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"API Error: could not parse user"});
}

TEST_F(gjErrorLog, ResetDeletesTheFileOnlyWhileNothingWasLogged)
{
    coreWriteText(GJ_ERROR_LOG_FILE, "[10:00:00] from an older run\n");
    ResetErrorLog();
    EXPECT_FALSE(std::filesystem::exists(GJ_ERROR_LOG_FILE));
    ResetErrorLog();

    LogClientError("API Error: could not parse scores");
    ResetErrorLog();
    EXPECT_TRUE(std::filesystem::exists(GJ_ERROR_LOG_FILE));
}

// The first client of a run starts the file afresh; a later one keeps what this run logged.
TEST_F(gjErrorLog, FirstClientOfARunRemovesTheOldFile)
{
    coreWriteText(GJ_ERROR_LOG_FILE, "[10:00:00] from an older run\n");
    MakeApi().reset();
    EXPECT_FALSE(std::filesystem::exists(GJ_ERROR_LOG_FILE));

    LogClientError("API Error: could not parse trophies");
    MakeApi().reset();
    EXPECT_TRUE(std::filesystem::exists(GJ_ERROR_LOG_FILE));
}
