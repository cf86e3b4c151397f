#include "TestFiles.h"
#include "Win32CommandLine.h"
#include "Win32DetachedProcess.h"

#include <gtest/gtest.h>
#include <windows.h>
// The headers below build on windows.h.
#include <shellapi.h>

namespace lumetra::win32 {
namespace {

using test::TestFiles;

std::vector<std::wstring> splitAsWindowsDoes(const std::wstring& commandLine) {
    int count = 0;
    wchar_t** pieces = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> out(pieces, pieces + count);
    LocalFree(pieces);
    return out;
}

const std::vector<std::wstring>& awkwardArguments() {
    static const std::vector<std::wstring> arguments{L"/SILENT",        L"",
                                                     L"two words",      L"C:\\Program Files\\",
                                                     L"say \"hi\"",     L"\\\\server\\share\\",
                                                     L"ends with \\\"", L"a\\\\b\\\\\"c",
                                                     L"tab\there",      L"Zoë – 日本 \U0001F600",
                                                     L"/autoupdate=1"};
    return arguments;
}

struct QuoteCase {
    std::wstring argument;
    std::wstring quoted;
};

class QuoteArgument : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteArgument, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(Win32CommandLine::quoteArgument(GetParam().argument), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Arguments, QuoteArgument,
                         ::testing::Values(QuoteCase{L"/NORESTART", L"/NORESTART"},
                                           QuoteCase{L"", L"\"\""}, QuoteCase{L"a b", L"\"a b\""},
                                           QuoteCase{L"C:\\x\\", L"C:\\x\\"},
                                           QuoteCase{L"C:\\x y\\", L"\"C:\\x y\\\\\""},
                                           QuoteCase{L"say \"hi\"", L"\"say \\\"hi\\\"\""},
                                           QuoteCase{L"a\\\"b", L"\"a\\\\\\\"b\""}));

TEST(Win32CommandLine, IsSplitBackIntoTheSameArguments) {
    const std::wstring program = L"C:\\Program Files\\Lumetra Agent\\setup 2.exe";
    const std::wstring line = Win32CommandLine::build(program, awkwardArguments());
    std::vector<std::wstring> expected{program};
    expected.insert(expected.end(), awkwardArguments().begin(), awkwardArguments().end());
    EXPECT_EQ(splitAsWindowsDoes(line), expected);
}

TEST(Win32CommandLine, RefusesAProgramPathWithAQuote) {
    EXPECT_THROW(Win32CommandLine::build(L"C:\\a\"b.exe", {}), std::invalid_argument);
    EXPECT_THROW(Win32CommandLine::build(L"", {}), std::invalid_argument);
}

TEST(Win32DetachedProcess, DeliversEveryArgumentIntactToARealProgram) {
    const std::filesystem::path directory = TestFiles::scratchDirectory(L"command line");
    const std::filesystem::path program = directory / L"args recorder.exe";
    std::filesystem::copy_file(TestFiles::ownDirectory() / L"win32_args_recorder.exe", program);
    const std::filesystem::path record = directory / L"arguments.bin";
    SetEnvironmentVariableW(L"LUMETRA_RECORD_FILE", record.c_str());

    const std::uint32_t processId = Win32DetachedProcess::start(program, awkwardArguments());
    EXPECT_NE(processId, 0u);
    const auto received = TestFiles::waitForRecordedArguments(record, 20000);
    SetEnvironmentVariableW(L"LUMETRA_RECORD_FILE", nullptr);
    ASSERT_TRUE(received.has_value()) << "the program did not run";
    EXPECT_EQ(*received, awkwardArguments());
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

TEST(Win32DetachedProcess, ReportsAProgramThatCannotStart) {
    try {
        Win32DetachedProcess::start(L"C:\\no such folder\\missing.exe", {L"/SILENT"});
        ADD_FAILURE() << "a missing program was started";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("missing.exe"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace lumetra::win32
