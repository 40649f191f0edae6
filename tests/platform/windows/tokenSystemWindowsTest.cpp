// Tests of the token store's Windows part, the Credential Manager, run under Wine in CI. A token
// the user keeps already (on a real Windows machine) is put back at the end.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include <string>

#include "game/cTokenStore_system.h"
#include "tests/platform/windows/coreWindowsTestSupport.h"

namespace
{
class TokenSystemWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(TokenSystem::Load(&m_kept, &reason)) << reason;
    }
    void TearDown() override
    {
        std::string reason;
        if (m_kept.empty())
            TokenSystem::Clear(&reason);
        else
            TokenSystem::Save(m_kept, &reason);
    }

    static std::string Load()
    {
        std::string token = "unchanged", reason;
        EXPECT_TRUE(TokenSystem::Load(&token, &reason)) << reason;
        return token;
    }

private:
    std::string m_kept;
};
}

TEST_F(TokenSystemWindowsTest, SaveLoadAndClearAGenericCredentialNamedForTheGame)
{
    std::string reason;
    ASSERT_TRUE(TokenSystem::Save("first-token", &reason)) << reason;
    EXPECT_EQ(Load(), "first-token");
    ASSERT_TRUE(TokenSystem::Save("second token 8e21d7", &reason)) << reason;
    EXPECT_EQ(Load(), "second token 8e21d7");

    PCREDENTIALW credential = nullptr;
    wchar_t target[] = L"Vellunor login token";
    ASSERT_TRUE(CredReadW(target, CRED_TYPE_GENERIC, 0u, &credential));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize), "second token 8e21d7");
    CredFree(credential);

    // Another process (the next start of the game) finds it.
    coreWindowsTestFolder folder;
    const std::string program = coreWindowsProgramFolder() + "\\test_platform_windows.exe";
    EXPECT_EQ(coreWindowsRunProgram(program, "--load-token \"" + (folder / "token.txt") + "\"", ""), 0);
    EXPECT_EQ(coreWindowsReadText(folder / "token.txt"), "second token 8e21d7");

    ASSERT_TRUE(TokenSystem::Clear(&reason)) << reason;
    EXPECT_EQ(Load(), "");
    // Nothing to clear is no failure.
    EXPECT_TRUE(TokenSystem::Clear(&reason)) << reason;
    EXPECT_EQ(Load(), "");
}
