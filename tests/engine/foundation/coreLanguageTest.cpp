// Tests of language files and translation binding.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <type_traits>
#include <vector>

#include <SDL2/SDL_thread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreResourceManager.h"
#include "tests/engine/foundation/coreSaveTestSupport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Turns on the resource manager alone and leaves the other options at their defaults. The tests
// below need the manager because one of them looks files up through Core::ResourceManager
// directly.
coreTestEngine::Options ManagerOnly()
{
    coreTestEngine::Options options;
    options.resourceManager = true;
    return options;
}

// Loads one language file text and returns the table's key/text pairs in order.
std::vector<std::pair<std::string, std::string>> Entries(const coreTestEngine& engine, const std::string& text, const std::string& name)
{
    const std::string path = engine / name;
    coreWriteText(path, text);
    coreLanguage language(path.c_str());

    std::vector<std::pair<std::string, std::string>> entries;
    // Only these keys are asked for, and the pairs come out in the order of this list, so a new
    // row in Parsing with another key must add it here. A key the file lacks has to give an empty
    // text, or it would turn up as an extra pair.
    for (const char* key : {"TITLE", "EMPTY", " ", "A", "B", "$A", "A$B", "EQ", "LINES", "X"})
    {
        const std::string& value = language.GetText(key);
        if (!value.empty()) entries.emplace_back(key, value);
    }
    return entries;
}

// Stand-alone user of a language: it offers two strings to bind and counts the calls of Update, so
// the tests can tell one notification from several.
class coreTestTranslated final : public coreTranslate
{
public:
    // Leaves the language in the destructor body, while title and subtitle still exist. Members
    // are destroyed only after the body, so the language never holds the address of a dead string.
    ~coreTestTranslated() override { ChangeLanguage(nullptr); }
    void Update() override { ++updates; }
    std::string title;
    std::string subtitle;
    int updates = 0;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The language keeps the addresses of bound members, so a copied or moved object would leave
// bindings to the old one behind.
static_assert(!std::is_copy_constructible_v<coreTestTranslated> && !std::is_copy_assignable_v<coreTestTranslated>);
static_assert(!std::is_move_constructible_v<coreTestTranslated> && !std::is_move_assignable_v<coreTestTranslated>);
}

TEST(coreLanguage, Parsing)
{
    coreTestEngine engine(ManagerOnly());
    // An entry splits at its first equals sign, so "$EQ = a = b" gives the text "a = b". A dollar
    // sign starts a new entry only once the equals sign has been seen: "$A$B=2" is one key, "A$B".
    // With "\n$A=1" the skipped byte is the line break, so the dollar sign at index 1 becomes part
    // of the key.
    const struct { const char* name; std::string text; Pairs expected; } cases[] = {
        {"entry without value shows its key", "$TITLE= Hello\n$EMPTY=", {{"TITLE", "Hello"}, {"EMPTY", "EMPTY"}}},
        {"equals sign inside a value", "$EQ = a = b", {{"EQ", "a = b"}}},
        {"value spanning lines", "$LINES = one\r\ntwo\n\n$X=y", {{"LINES", "one\r\ntwo"}, {"X", "y"}}},
        {"nothing between dollar and equals", "$=blank key", {{" ", "blank key"}}},
        {"first byte is never read", "\n$A=1", {{"$A", "1"}}},
        {"trimmed keys and values", "$  A\t =\t 1 \n $B=2", {{"A", "1"}, {"B", "2"}}},
        {"a key without equals sign is text", "$A$B=2", {{"A$B", "2"}}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each case has its own file: the manager keeps a file's size from its first lookup.
        EXPECT_EQ(Entries(engine, row.text, std::string(row.name) + ".lng"), row.expected);
    }
}

// Uses each bad file twice: as the first file of a new language, which must stay empty, and as a
// reload of a filled one, which must change nothing.
TEST(coreLanguage, UnreadableFilesWarnAndLeaveTheTableAsItWas)
{
    coreTestEngine engine(ManagerOnly());
    coreWriteText(engine / "en.lng", "$TITLE=Start");
    coreWriteText(engine / "empty.lng", "");
    coreWriteText(engine / "shrinking.lng", "$TITLE=Kept for a moment");

    // The second column runs between the lookup of the file and the loading of its data, which
    // lets a row change the file in that gap.
    const struct { const char* name; std::function<void()> afterLookup; } cases[] = {
        {"missing.lng", [] {}},
        {"empty.lng", [] {}},
        // Found with its size, then cut short before its data is read.
        {"shrinking.lng", [&] { coreWriteText(engine / "shrinking.lng", "$T"); }},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = engine / row.name;
        // Makes the manager look at the file first. For shrinking.lng it sees 24 bytes, while the
        // file holds only the 2 bytes of "$T" once afterLookup has run.
        Core::ResourceManager->RetrieveFile(path.c_str());
        row.afterLookup();

        coreLanguage fresh(path.c_str());
        EXPECT_EQ(fresh.GetNumTexts(), 0u);

        coreLanguage loaded((engine / "en.lng").c_str());
        // A failed Load reports the error and keeps the old texts and the old path, so the
        // language still names the file its texts came from.
        EXPECT_EQ(loaded.Load(path.c_str()), CORE_FAILED_FILE);
        EXPECT_EQ(loaded.GetText("TITLE"), "Start");
        EXPECT_EQ(loaded.GetPath(), engine / "en.lng");
        // The log writes parentheses as character codes inside a data span, so the path has to be
        // searched for in that form.
        EXPECT_NE(engine.GetLog().Lines().find("Language <span class=\"data\">&#40;" + path + "&#41;</span> could not be loaded"), std::string::npos);
    }

    // The length 11 is needed because the data holds zero bytes; without it the string would end
    // before its first character. Only an upper bound on the entries is checked below, as the
    // point is that such data can be loaded at all.
    coreWriteText(engine / "binary.lng", std::string("\x00\xFF$\x00=\x01\x02$$==", 11));
    coreLanguage binary((engine / "binary.lng").c_str());
    EXPECT_LE(binary.GetNumTexts(), 2u);
}

// A cut or overwritten file is still loaded as far as it goes, but it says so, naming the file.
TEST(coreLanguage, DamagedFilesWarnAndStillLoad)
{
    coreTestEngine engine(ManagerOnly());
    const struct
    {
        const char* name;
        std::string text;
        // Whether the warning is expected. A lone dollar sign at the end is not damage, while a
        // key that stops before its equals sign is, as in "$SUB".
        bool damaged;
        // Number of entries that still load. With "$SUB" cut off after a whole TITLE entry this is
        // 1, and with "$TIT" alone it is 0.
        std::size_t texts;
    } cases[] = {
        {"whole", "$TITLE = Vellunor\n", false, 1u},
        {"text in every script", "$TITLE = Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC \xF0\x9F\x8E\xB3\r\n$B=2\n$", false, 2u},
        {"cut in the first key", "$TIT", true, 0u},
        {"cut in a later key", "$TITLE = Vellunor\n$SUB", true, 1u},
        {"random bytes", std::string("\x8F\x03$\xA7=\x00\x91", 7), true, 1u},
        {"a byte order mark", "\xEF\xBB\xBF$TITLE = Vellunor", true, 1u},
        {"cut inside a character", "$TITLE = Gr\xC3", true, 1u},
        {"a zero byte", std::string("$TITLE = Vel\0lunor", 18), true, 1u},
        {"an encoded surrogate", "$TITLE = \xED\xA0\x80", true, 1u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = engine / (std::string(row.name) + ".lng");
        coreWriteText(path, row.text);
        coreLanguage language(path.c_str());
        EXPECT_EQ(language.GetNumTexts(), row.texts);
        const std::string& lines = engine.GetLog().Lines();
        // Compares the search result with the flag, so a missing warning fails as well as a
        // needless one. The log grows from row to row, but the path in the text ties each line to
        // its own row.
        EXPECT_EQ(lines.find("Language <span class=\"data\">&#40;" + path + "&#41;</span> is damaged") != std::string::npos, row.damaged);
        EXPECT_NE(lines.find("Language <span class=\"data\">&#40;" + path + "&#41;</span> loaded"), std::string::npos);
    }
}

// Opening a FIFO for reading waits for a writer, which would hang the start for good; only a
// regular file is read. The wait is bounded, so a loader that blocks fails instead of hanging.
TEST(coreLanguage, FifoIsNotRead)
{
    coreTestEngine engine(ManagerOnly());
    const std::string path = engine / "fifo.lng";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    // Loads on a second thread so that this one can give up waiting. The future of std::async
    // waits in its destructor for the thread to end, which matters on the failing path below.
    std::future<std::size_t> done = std::async(std::launch::async, [&]
                                               {
        const std::size_t texts = coreLanguage(path.c_str()).GetNumTexts();
        // SDL frees the error text of a thread only on its own threads.
        SDL_TLSCleanup();
        return texts; });
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    {
        // Has to come before FAIL, which returns from the test: the destructor of the future would
        // otherwise wait for a reader that is still blocked. The callback tells when the loader
        // has finished.
        coreReleaseFifoReaders(path, [&]
                               { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        FAIL() << "the language waited on the FIFO";
    }
    EXPECT_EQ(done.get(), 0u);
    EXPECT_NE(engine.GetLog().Lines().find("Language <span class=\"data\">&#40;" + path + "&#41;</span> could not be loaded"), std::string::npos);
}

// Binds two strings, swaps the file below them and counts the updates. The keys and bindings must
// outlive the reload even where the new file has no entry for a key.
TEST(coreLanguage, ReloadKeepsKeysAndBindingsAndUpdatesEveryObjectOnce)
{
    coreTestEngine engine(ManagerOnly());
    coreWriteText(engine / "en.lng", "$TITLE=Start$SUB=More");
    coreWriteText(engine / "de.lng", "$TITLE=Beginn");
    coreLanguage language((engine / "en.lng").c_str());

    coreTestTranslated object;
    object.ChangeLanguage(&language);
    object.BindString(&object.title, "TITLE");
    object.BindString(&object.subtitle, "SUB");
    EXPECT_EQ(object.title, "Start");
    EXPECT_EQ(object.subtitle, "More");
    // Joining and binding have already raised the counter, so only the difference from here on is
    // compared.
    const int before = object.updates;

    ASSERT_EQ(language.Load((engine / "de.lng").c_str()), CORE_OK);
    EXPECT_EQ(object.title, "Beginn");
    EXPECT_EQ(object.subtitle, "SUB");   // missing from the new file: shows its key
    // Two strings changed, but the object hears of it once per reload, not once per string.
    EXPECT_EQ(object.updates, before + 1);

    // Unbinding leaves the text as it is. The next reload then changes only subtitle, so title
    // still reads "Beginn" from the file before.
    object.UnbindString(&object.title);
    language.Load((engine / "en.lng").c_str());
    EXPECT_EQ(object.title, "Beginn");
    EXPECT_EQ(object.subtitle, "More");
    object.UnbindString(&object.title);   // not bound: nothing happens
}

// The object is never given a language here: its first BindString makes it join Core::Language by
// itself.
TEST(coreLanguage, BindingJoinsTheEngineLanguage)
{
    coreTestEngine engine(ManagerOnly());
    coreWriteText(engine / "en.lng", "$TITLE=Start");
    Core::Language = new coreLanguage((engine / "en.lng").c_str());
    {
        coreTestTranslated object;
        object.BindString(&object.title, "TITLE");
        EXPECT_EQ(object.GetLanguage(), Core::Language);
        EXPECT_EQ(object.title, "Start");
        EXPECT_EQ(object.updates, 2);   // once on joining, once for the binding

        // A key that no file defines shows itself as the text. The object has already joined, so
        // this binding costs one update, from 2 to 3.
        object.BindString(&object.subtitle, "UNKNOWN");
        EXPECT_EQ(object.subtitle, "UNKNOWN");
        EXPECT_EQ(object.updates, 3);
    }
    // The inner block has ended, so the object has left the language before it is deleted. The
    // pointer is cleared so that nothing later follows it to freed memory.
    delete Core::Language;
    Core::Language = nullptr;
}

// Reverses the usual order: the object outlives the language it is bound to. It must lose the
// language but keep its last text, and its own destructor then runs with no language set.
TEST(coreLanguage, DestroyedLanguageDetachesItsObjects)
{
    coreTestEngine engine(ManagerOnly());
    coreWriteText(engine / "en.lng", "$TITLE=Start");
    coreTestTranslated object;
    {
        coreLanguage language((engine / "en.lng").c_str());
        object.ChangeLanguage(&language);
        object.BindString(&object.title, "TITLE");
    }
    EXPECT_EQ(object.GetLanguage(), nullptr);
    EXPECT_EQ(object.title, "Start");
}
