// The test programs' temporary folders on Linux, kept apart for the death tests' children, and
// the GL 2.1 registrations' shading-language version.
#include "tests/support/coreTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// A discovered test takes a single environment entry, so the GL 2.1 registrations set only
// MESA_GL_VERSION_OVERRIDE; the matching shading-language version is set here, before any
// test makes a context.
const bool s_glslOverride = [] {
    const char* version = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (version && std::strcmp(version, "2.1") == 0) setenv("MESA_GLSL_VERSION_OVERRIDE", "120", 0);
    return true;
}();
}

namespace
{
// The test program's own process; a death test's child is another one.
const pid_t s_programProcess = getpid();

// A death test's child ends without running destructors, so the folders it makes carry the
// number of the process that waits for it, which removes them when the test ends: a child forked
// at the death test has that process as its start, one started again for a "threadsafe" death
// test runs the test afresh and has it as its parent.
pid_t DeathTestParent()
{
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return getppid();
    if (getpid() != s_programProcess) return s_programProcess;
    return 0;
}

std::string DeathTestPrefix(pid_t parent)
{
    return "vellunor-test-" + std::to_string(parent) + "-death-";
}

class coreDeathTestCleaner final : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo&) override { coreRemoveDeathTestFolders(); }
};

const bool s_cleanerInstalled = []
{
    testing::UnitTest::GetInstance()->listeners().Append(new coreDeathTestCleaner());
    return true;
}();
}

coreTestFolder::coreTestFolder()
{
    const pid_t parent = DeathTestParent();
    const std::string name = parent ? DeathTestPrefix(parent) + "XXXXXX" : "vellunor-test-XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path() / name).string();
    if (mkdtemp(pattern.data())) m_path = pattern;
}

void coreRemoveDeathTestFolders()
{
    if (DeathTestParent()) return;

    std::error_code error;
    const std::string prefix = DeathTestPrefix(getpid());
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error))
    {
        if (entry.path().filename().string().rfind(prefix, 0u) == 0u) found.push_back(entry.path());
    }
    for (const std::filesystem::path& path : found) std::filesystem::remove_all(path, error);
}
