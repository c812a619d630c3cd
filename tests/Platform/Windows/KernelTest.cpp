#include "Platform/Windows/Kernel.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Windows/Testing.h"
#include "tests/support/TempDir.h"

namespace {

class ScopedLang {
public:
    explicit ScopedLang(const char* value) {
        if (const char* old = std::getenv("LANG"))
            _old = old;
        value ? setenv("LANG", value, 1) : unsetenv("LANG");
    }
    ~ScopedLang() { _old ? setenv("LANG", _old->c_str(), 1) : unsetenv("LANG"); }

private:
    std::optional<std::string> _old;
};

TEST(Kernel, LocaleNameComesFromLang) {
    struct Case {
        const char* lang;
        const wchar_t* expected;
    } cases[] = {
        {"en_US.UTF-8", L"en-US"}, {"C", L"en-US"},           {nullptr, L"en-US"}, {"", L"en-US"},
        {"POSIX", L"en-US"},       {"zh_TW.UTF-8", L"zh-TW"}, {"ja", L"ja"},       {"pt_BR@euro", L"pt-BR"},
    };
    for (const Case& c : cases) {
        ScopedLang lang(c.lang);
        wchar_t buffer[LOCALE_NAME_MAX_LENGTH];
        const int n = GetUserDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH);
        EXPECT_EQ(std::wstring(buffer), c.expected) << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(n, static_cast<int>(std::wstring(c.expected).size() + 1));
    }
    ScopedLang lang("en_US");
    wchar_t small[5];
    EXPECT_EQ(GetUserDefaultLocaleName(small, 5), 0);
}

TEST(Kernel, WideToNarrowConversionRespectsBufferAndCount) {
    char out[6];
    std::size_t n = 0;
    EXPECT_EQ(wcstombs_s(&n, out, sizeof out, L"zh-TW", sizeof out), 0);
    EXPECT_STREQ(out, "zh-TW");
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(wcstombs_s(&n, out, sizeof out, L"toolong", sizeof out), ERANGE);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(wcstombs_s(&n, out, sizeof out, L"toolong", _TRUNCATE), STRUNCATE);
    EXPECT_STREQ(out, "toolo");
    EXPECT_EQ(wcstombs_s(&n, out, sizeof out, L"abcdef", 2), 0);
    EXPECT_STREQ(out, "ab");
}

TEST(Kernel, CurrentDirectoryReportsNeededSizeAndAcceptsBackslashes) {
    TestSupport::TempDir dir(true);
    std::filesystem::create_directory("Game Data");
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
    char tiny[4];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), cwd.size() + 1);
    std::string buffer(cwd.size() + 1, '\0');
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()), cwd.size());
    EXPECT_EQ(buffer.c_str(), cwd);
    ASSERT_TRUE(SetCurrentDirectoryA((cwd + "\\Game Data").c_str()));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(cwd) / "Game Data");
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
}

TEST(Kernel, ThreadNameKeepsFullTextWhileTheOsKeepsFifteen) {
    std::thread([] {
        Platform::Windows::setCurrentThreadName("FrameworkAsync_Update");
        EXPECT_EQ(Platform::Windows::currentThreadName(), "FrameworkAsync_Update");
        char osName[32] = {};
        pthread_getname_np(pthread_self(), osName, sizeof osName);
        EXPECT_STREQ(osName, "FrameworkAsync_");
        EXPECT_NE(GetCurrentThreadId(), 0u);
    }).join();
    EXPECT_EQ(Platform::Windows::currentThreadName(), "");
}

TEST(Kernel, TimeIsReplaceableAndPeriodsBalance) {
    std::int64_t now = 5'000'000'000;
    DWORD slept = 0;
    Platform::Windows::Testing::setPerformanceCounterSource([&] { return now; });
    Platform::Windows::Testing::setSleepHook([&](DWORD ms) {
        slept += ms;
        now += ms * 1'000'000;
    });
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    Sleep(16);
    QueryPerformanceCounter(&after);
    EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 16);
    EXPECT_EQ(slept, 16u);

    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(Platform::Windows::Testing::activeTimerPeriods(), 1);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO); // unmatched end
    EXPECT_EQ(Platform::Windows::Testing::activeTimerPeriods(), 0);
    Platform::Windows::Testing::resetKernel();
}

} // namespace
