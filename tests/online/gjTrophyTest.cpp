// Tests of the trophy cache, its cache file and trophy awards against the stand-in service.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "online/gjFiles.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjTrophyListRecorder = gjRecorder<gjTrophyList>;
using gjTrophyRecorder = gjRecorder<gjTrophy*>;

// The game's display order and secret trophies.
const std::vector<int> ORDER = {4666, 4635, 8325, 8327, 8326, 4665, 4637, 8328, 8329, 4636, 4667, 8330, 4638, 8331, 4671};
// These are the first four of ORDER, so in a sorted list the entries 0 to 3 are secret and entry 4
// is not.
const std::vector<int> SECRET = {4666, 4635, 8325, 8327};

// Keeps the list's order, so comparing the result checks the order as well as the content.
std::vector<int> Ids(const gjTrophyList& trophies)
{
    std::vector<int> ids;
    for (const gjTrophy* trophy : trophies) ids.push_back(trophy->GetId());
    return ids;
}
}

class gjTrophyTest : public gjOnlineTest
{
protected:
    // Used before MakeApi, since a client reads the file when it starts. The reply follows the
    // header line unchanged, the same form in which the client saves it.
    void WriteCacheFile(const std::string& reply) { coreWriteText(m_folder / GJ_CACHE_FILE, std::string(GJ_CACHE_HEADER) + "\n" + reply); }

    gjTrophyListRecorder m_lists;
    // Collects what award callbacks deliver; a blocking award reports by its return value and adds
    // nothing here.
    gjTrophyRecorder m_awards;
};

// The file lists the trophies by number and marks 4666 as won. The client must bring them into the
// order it was given and drop the mark, as no user is logged in to whom it could belong.
TEST_F(gjTrophyTest, CacheFileGivesTheTrophiesBeforeAnyLogin)
{
    std::vector<int> byId = ORDER;
    std::sort(byId.begin(), byId.end());
    WriteCacheFile(gjTrophiesBody(byId, "4666"));
    auto api = MakeApi();
    gjAPI::gjInterTrophy* trophies = api->Trophies();
    trophies->SetSortOrder(ORDER.data(), static_cast<int>(ORDER.size()));
    trophies->SetSecretList(SECRET.data(), static_cast<int>(SECRET.size()));

    EXPECT_EQ(trophies->GetCacheState(), GJ_TROPHY_CACHE_ONLY);
    gjTrophyList list;
    ASSERT_EQ(trophies->ReadCache(0, &list), GJ_OK);
    EXPECT_EQ(Ids(list), ORDER);
    for (const gjTrophy* trophy : list) EXPECT_FALSE(trophy->IsAchieved()) << trophy->GetId();   // nobody was connected
    // Sort indexes start at 1, so the fifteen trophies run from 1 to 15.
    EXPECT_EQ(list[0]->GetSortIndex(), 1);
    EXPECT_EQ(list[14]->GetSortIndex(), 15);
    // Entry 3 is 8327, the last of the secret ones; entry 4 is 8326, the first that is not.
    EXPECT_TRUE(list[3]->IsSecret());
    EXPECT_FALSE(list[4]->IsSecret());
    EXPECT_EQ(list[4]->GetTitle(), "Trophy 8326");
    EXPECT_EQ(list[4]->GetDescription(), "Do thing 8326");

    // Logged out, the fetch is served at once from what the file gave.
    EXPECT_EQ(trophies->FetchTrophies(0, nullptr, &m_lists, &gjTrophyListRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(m_lists.m_results.size(), 1u);
    EXPECT_EQ(Ids(m_lists.m_results[0]), ORDER);
    // A fetch sent all the same would still be on its way.
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(gjTrophyTest, CacheFileReadingToleratesBlankLinesLongLinesAndNoFinalLineFeed)
{
    // Long enough to show if a line were read in pieces or cut at a buffer's end.
    const std::string longDescription(3000u, 'd');
    // Mixes both kinds of line end, puts blank lines before and between the records and ends in
    // the middle of a line. The last title must still be read.
    WriteCacheFile("\n\nsuccess:\"true\"\r\n\r\nid:\"5\"\ntitle:\"Five\"\ndescription:\"" + longDescription + "\"\n\nid:\"6\"\ntitle:\"Six\"");
    auto api = MakeApi();
    gjTrophyList list;
    ASSERT_EQ(api->Trophies()->ReadCache(0, &list), GJ_OK);
    ASSERT_EQ(Ids(list), (std::vector<int>{5, 6}));
    EXPECT_EQ(list[0]->GetDescription(), longDescription);
    EXPECT_EQ(list[1]->GetTitle(), "Six");
}

// A missing file, an empty one, the header alone and the header with blank lines must all look the
// same to the caller: nothing cached, and a fetch still needed.
TEST_F(gjTrophyTest, MissingOrEmptyCacheFilesLeaveOnlyTrophyZero)
{
    // The cast gives the braced list one element type; nullptr next to string literals would not
    // compile.
    for (const char* content : {static_cast<const char*>(nullptr), "", "[TROPHY]\n", "[TROPHY]\n\n\n"})
    {
        SCOPED_TRACE(content ? content : "(missing)");
        std::filesystem::remove(GJ_CACHE_FILE);
        if (content) coreWriteText(GJ_CACHE_FILE, content);
        auto api = MakeApi();
        EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCH);
        EXPECT_EQ(api->Trophies()->ReadCache(0, nullptr), GJ_NO_DATA);
        // With neither a cache nor a user there is nothing to serve and nobody to ask for, so the
        // receiver is not called either.
        EXPECT_EQ(api->Trophies()->FetchTrophies(0, nullptr, &m_lists, &gjTrophyListRecorder::Receive, nullptr), GJ_NO_USER);
        EXPECT_TRUE(m_lists.m_results.empty());
    }
}

// Follows one reply from the service into the file and from there into a second client. The inner
// block ends the first client before the second one starts.
TEST_F(gjTrophyTest, TheFirstTrophiesReplyOfALoginIsWrittenAndReadBack)
{
    const std::string first = gjTrophiesBody({1, 2, 3}, "2");
    m_service.SetReply("/trophies/", first);
    {
        auto api = MakeApi();
        LogIn(api.get());
        EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCHED);
        // The reply is kept as it came, after the header line.
        EXPECT_EQ(coreReadText(m_folder / GJ_CACHE_FILE), "[TROPHY]\n" + first);
        EXPECT_TRUE(api->Trophies()->GetTrophy(2)->IsAchieved());
        EXPECT_EQ(api->Trophies()->GetTrophy(2)->GetAchieved(), "2 days ago");

        // A second reply in the same login updates the cache but not the file.
        gjTrophyList list;
        // The fetch data carries the current login's serial, so this counts as another reply of
        // the same login and not as one of an ended login.
        ASSERT_EQ(api->Trophies()->ProcessTrophies(gjTrophiesBody({1, 2, 3, 4}), gjAPI::gjInterTrophy::MakeFetchData(0, api->LoginSerial()), &list), GJ_OK);
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(coreReadText(m_folder / GJ_CACHE_FILE), "[TROPHY]\n" + first);
    }
    auto next = MakeApi();
    gjTrophyList list;
    ASSERT_EQ(next->Trophies()->ReadCache(0, &list), GJ_OK);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    // The file still says that trophy 2 was won, but the new client has no user, so the mark does
    // not count.
    EXPECT_FALSE(list[1]->IsAchieved());
}

// The temporary file's names can be guessed (the fixed name of earlier versions, or the process
// number and a count), so what is planted there while the game runs (a link to another file, a
// dangling link, a folder) is neither written through nor in the way: the cache is saved.
TEST_F(gjTrophyTest, CacheIsSavedPastWhatIsPlantedAtTheTemporaryNames)
{
    const std::string reply = gjTrophiesBody({1, 2, 3});
    m_service.SetReply("/trophies/", reply);
    const std::string prefix = std::string(GJ_CACHE_FILE) + ".tmp";
    // The links planted below lead here; a save that wrote through one of them would change this
    // text.
    coreWriteText("victim", "untouched");

    // The second pass puts a folder in place of the link, which cannot simply be opened or
    // replaced as a file.
    for (const bool folderAtOldName : {false, true})
    {
        SCOPED_TRACE(folderAtOldName ? "a folder at the old name" : "a link at the old name");
        std::filesystem::remove(GJ_CACHE_FILE);
        auto api = MakeApi();

        // Planted after MakeApi on purpose: a starting client clears such leftovers, and the names
        // would be free again before the save.
        if (folderAtOldName)
            std::filesystem::create_directory(prefix);
        else
            std::filesystem::create_symlink(m_folder / "victim", prefix);
        // The names that come next, learnt from one taken just before.
        std::string taken;
        // Takes one name as the client would, to learn the count it has reached.
        std::FILE* file = CreateTemporaryFile(prefix, &taken);
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        std::filesystem::remove(taken);
        ASSERT_EQ(taken.rfind(prefix + "-", 0u), 0u) << taken;
        // For a name ending in ".tmp-4242-7" the stem ends in "4242-" and the count is 7, so the
        // links go to 8 and 9, the next names a save would try.
        const std::string stem = taken.substr(0u, taken.rfind('-') + 1u);
        unsigned long count = 0u;
        const std::from_chars_result parsed = std::from_chars(taken.data() + stem.size(), taken.data() + taken.size(), count);
        // The whole rest of the name must be digits; otherwise the links would be planted at names
        // nobody asks for and the test would prove nothing.
        ASSERT_TRUE(parsed.ec == std::errc() && parsed.ptr == taken.data() + taken.size()) << taken;
        const std::string nextLink = stem + std::to_string(count + 1u);
        const std::string nextDangling = stem + std::to_string(count + 2u);
        std::filesystem::create_symlink(m_folder / "victim", nextLink);
        std::filesystem::create_symlink(m_folder / "nowhere", nextDangling);

        LogIn(api.get());
        // symlink_status does not follow links, so this shows that the cache itself is a regular
        // file and not a link to one.
        EXPECT_EQ(std::filesystem::symlink_status(GJ_CACHE_FILE).type(), std::filesystem::file_type::regular);
        EXPECT_EQ(coreReadText(GJ_CACHE_FILE), "[TROPHY]\n" + reply);
        EXPECT_EQ(coreReadText("victim"), "untouched");
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(std::filesystem::exists("nowhere"));
        for (const std::string& planted : {prefix, nextLink, nextDangling})
        {
            SCOPED_TRACE(planted);
            // What was planted must still be there: the save goes around it and does not delete
            // it.
            EXPECT_NE(std::filesystem::symlink_status(planted).type(), std::filesystem::file_type::not_found);
            // Clears the names for the count of files below and for the next pass, which plants at
            // the prefix again.
            std::filesystem::remove(planted);
        }
        // Nothing else is left beside the cache.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("data"), std::filesystem::directory_iterator()), 1);
    }
}

// A save cut short (a kill, a power loss) leaves its temporary file; the next start removes
// those of this and earlier versions, links without what they name, and leaves the rest.
TEST_F(gjTrophyTest, LeftoversOfCutShortSavesAreRemovedAtTheStart)
{
    coreWriteText("victim", "untouched");
    const std::string cache = GJ_CACHE_FILE;
    WriteCacheFile(gjTrophiesBody({1, 2}));
    coreWriteText(cache + ".tmp", "[TROPHY]\nold");
    coreWriteText(cache + ".tmp-4242-7", "[TROPHY]\nkilled");
    std::filesystem::create_symlink(m_folder / "victim", cache + ".tmp-4242-8");
    std::filesystem::create_directory(cache + ".tmp-1-1");
    // The first is a folder under a matching name, the next two lack the pair of numbers, and the
    // last belongs to another file.
    const std::vector<std::string> kept = {cache + ".tmp-1-1", cache + ".tmpfile", cache + ".tmp-x1", "data/other.dat.tmp-1-1"};
    // Starts at 1 because the first entry is the folder created above.
    for (std::size_t i = 1u; i < kept.size(); ++i) coreWriteText(kept[i], "kept");

    auto api = MakeApi();
    for (const std::string& removed : {cache + ".tmp", cache + ".tmp-4242-7", cache + ".tmp-4242-8"})
        EXPECT_EQ(std::filesystem::symlink_status(removed).type(), std::filesystem::file_type::not_found) << removed;
    for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // Removing the link must not touch the file it leads to.
    EXPECT_EQ(coreReadText("victim"), "untouched");
    EXPECT_EQ(api->Trophies()->ReadCache(0, nullptr), GJ_OK);
}

// A FIFO as the cache file hung the start: opening it waited for a writer.
TEST_F(gjTrophyTest, CacheFileThatIsAFifoIsPassedOverAtOnce)
{
    // Declared outside the lambda, so the client made under the helper's watch can be examined
    // afterwards.
    std::unique_ptr<gjAPI> api;
    EXPECT_TRUE(gjReturnsWithoutAWriter(GJ_CACHE_FILE, [&] { api = MakeApi(); }));
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCH);
    EXPECT_EQ(api->Trophies()->ReadCache(0, nullptr), GJ_NO_DATA);
}

// The login's own fetch fills the cache, and the three filtered fetches are answered from it; the
// request count stays at 1 from start to end.
TEST_F(gjTrophyTest, FetchesOncePerLoginAndFiltersByAchievement)
{
    m_service.SetReply("/trophies/", gjTrophiesBody({1, 2, 3}, "2"));
    auto api = MakeApi();
    LogIn(api.get(), "Rock Star", "t+k");
    ASSERT_EQ(m_service.Requests("/trophies/").size(), 1u);
    // Name and token are escaped: the blank becomes %20 and the plus %2B.
    EXPECT_EQ(m_service.Requests("/trophies/")[0].m_query, "game_id=0&username=Rock%20Star&user_token=t%2Bk");

    // 0 lists all trophies, 1 the won ones and -1 those still open.
    const struct { int filter; std::vector<int> ids; } cases[] = {{0, {1, 2, 3}}, {1, {2}}, {-1, {1, 3}}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.filter);
        gjTrophyList list;
        EXPECT_EQ(api->Trophies()->FetchTrophies(row.filter, &list), GJ_OK);
        EXPECT_EQ(Ids(list), row.ids);
    }
    EXPECT_EQ(m_service.Requests("/trophies/").size(), 1u);
}

// Equal texts with other filters are separate requests, so each caller gets its own filter.
TEST_F(gjTrophyTest, PendingFetchesWithOtherFiltersAreNotShared)
{
    m_service.SetReply("/trophies/", gjStandInService::Script{gjTrophiesBody({1, 2, 3}, "2"), 100});
    auto api = MakeApi();
    ASSERT_EQ(api->SendLogin(false, "Rock Star", "t+k", true, nullptr), GJ_OK);
    gjTrophyListRecorder all, achieved;
    ASSERT_EQ(api->Trophies()->FetchTrophies(0, nullptr, &all, &gjTrophyListRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(api->Trophies()->FetchTrophies(1, nullptr, &achieved, &gjTrophyListRecorder::Receive, nullptr), GJ_OK);
    // Waits for both receivers, as the two answers may come in either order.
    ASSERT_TRUE(Pump(api.get(), [&] { return !all.m_results.empty() && !achieved.m_results.empty(); }));
    EXPECT_EQ(Ids(all.m_results[0]), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Ids(achieved.m_results[0]), std::vector<int>{2});
}

TEST_F(gjTrophyTest, GetTrophyFetchesBlockingWhenNothingIsCached)
{
    auto api = MakeApi();
    m_service.SetReply("/trophies/", gjTrophiesBody({1, 2}));
    ASSERT_EQ(api->SendLogin(false, "Rock Star", "t+k", true, nullptr), GJ_OK);

    // The login's own trophies fetch is still pending: the lookup waits for it.
    EXPECT_EQ(api->Trophies()->GetTrophy(2)->GetTitle(), "Trophy 2");
    // A lookup that sent its own request instead of waiting for the pending one would make this 2.
    EXPECT_EQ(m_service.Requests("/trophies/").size(), 1u);

    // An unknown number gives trophy zero rather than a null pointer, so callers can use the
    // result unchecked.
    const gjTrophy* unknown = api->Trophies()->GetTrophy(99);
    EXPECT_EQ(unknown->GetId(), 0);
    EXPECT_EQ(unknown->GetTitle(), "NOT FOUND");
    EXPECT_EQ(unknown->GetImageUrl(), m_service.Root() + "/img/trophy-bronze-1.jpg");
}

// With no user there is no fetch to wait for, so the lookup gives trophy zero at once. The Drain
// lets a request sent by mistake reach the service before the count is read.
TEST_F(gjTrophyTest, GetTrophyWithoutUserOrCacheDoesNotWait)
{
    auto api = MakeApi();
    EXPECT_EQ(api->Trophies()->GetTrophy(1)->GetTitle(), "NOT FOUND");
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests().empty());
}

// A successful reply without records is GJ_NO_DATA, an empty text is GJ_API_FAILED; after the
// first, trophy zero can still be looked up.
TEST_F(gjTrophyTest, AReplyWithoutTrophiesKeepsTrophyZero)
{
    auto api = MakeApi();
    EXPECT_EQ(api->Trophies()->ProcessTrophies(gjReplyBody({{"success", "true"}}), nullptr, nullptr), GJ_NO_DATA);
    EXPECT_EQ(api->Trophies()->GetTrophy(0)->GetTitle(), "NOT FOUND");
    EXPECT_EQ(api->Trophies()->ProcessTrophies("", nullptr, nullptr), GJ_API_FAILED);
    EXPECT_EQ(LoggedMessages().back(), "API Error: could not parse trophies");
}

// The names are compared with their case, so "gold" counts as unknown and gives 0 like "Diamond".
TEST_F(gjTrophyTest, DifficultyValues)
{
    const struct { const char* difficulty; int value; } cases[] = {{"Bronze", 1}, {"Silver", 2}, {"Gold", 3}, {"Platinum", 4}, {"gold", 0}, {"", 0}, {"Diamond", 0}};
    auto api = MakeApi();
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.difficulty);
        gjRecord item;
        item["id"] = "3";
        // The empty row leaves the field out altogether, so it tests a record without a
        // difficulty.
        if (*row.difficulty) item["difficulty"] = row.difficulty;
        EXPECT_EQ(gjTrophy(item, api.get()).GetDifficultyValue(), row.value);
    }
}

// Takes three trophies through the possible outcomes: one already won is declined without a
// request, one is accepted, and one is refused by the service and later tried again.
TEST_F(gjTrophyTest, AwardsGoToTheServiceOnceAndOnlySuccessReachesTheOutput)
{
    m_service.SetReply("/trophies/", gjTrophiesBody({1, 2, 3}, "2"));
    auto api = MakeApi();
    LogIn(api.get(), "Rock Star", "t+k");
    gjTrophy* won = api->Trophies()->GetTrophy(2);
    gjTrophy* first = api->Trophies()->GetTrophy(1);
    gjTrophy* third = api->Trophies()->GetTrophy(3);

    EXPECT_EQ(won->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_DECLINED);

    // The replies are used in the order they are queued. Draining after each award below makes
    // sure that the first trophy gets the success and the third the refusal.
    m_service.QueueReply("/trophies/add-achieved/", {gjReplyBody({{"success", "true"}})});
    m_service.QueueReply("/trophies/add-achieved/", {gjReplyBody({{"success", "false"}, {"message", "Already achieved"}})});
    ASSERT_EQ(first->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, reinterpret_cast<void*>(1)), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    ASSERT_EQ(third->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, reinterpret_cast<void*>(3)), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));

    // The refused award logs an error but does not call the receiver.
    EXPECT_EQ(m_awards.m_results, std::vector<gjTrophy*>{first});
    EXPECT_EQ(first->GetAchieved(), "now");
    EXPECT_FALSE(third->IsAchieved());
    EXPECT_TRUE(HasLogged("API Error: could not parse trophy"));
    EXPECT_EQ(LoggedMessages().back(), "API Error: no usable reply to </trophies/add-achieved/> (HTTP status 200)");
    const auto awards = m_service.Requests("/trophies/add-achieved/");
    // Two and not three: the declined award of trophy 2 sent nothing.
    ASSERT_EQ(awards.size(), 2u);
    EXPECT_EQ(awards[0].m_query, "game_id=0&username=Rock%20Star&user_token=t%2Bk&trophy_id=1");

    m_service.SetReply("/trophies/add-achieved/", gjReplyBody({{"success", "true"}}));
    // A refused trophy can be tried again. This call blocks and reports through its return value,
    // so the receiver's count below stays at 1.
    EXPECT_EQ(third->Achieve(true, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    EXPECT_TRUE(third->IsAchieved());
    EXPECT_EQ(m_awards.m_results.size(), 1u);
}

// Without a user the award returns GJ_NO_USER but still marks the trophy, so a second try is
// declined as already won. Nothing reaches the service or the receiver.
TEST_F(gjTrophyTest, AwardsWhileLoggedOutStayLocal)
{
    WriteCacheFile(gjTrophiesBody({1, 2}));
    auto api = MakeApi();
    gjTrophy* trophy = api->Trophies()->GetTrophy(1);
    EXPECT_EQ(trophy->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_NO_USER);
    EXPECT_EQ(trophy->GetAchieved(), "now");
    EXPECT_EQ(trophy->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_DECLINED);
    EXPECT_TRUE(m_awards.m_results.empty());
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(gjTrophyTest, HiddenTrophiesLeaveTheCacheAndTheirPendingAwardsEnd)
{
    m_service.SetReply("/trophies/", gjTrophiesBody({1, 2, 3}));
    auto api = MakeApi();
    LogIn(api.get());
    // An answer that does not come keeps the award pending until the trophy is hidden.
    m_service.SetReply("/trophies/add-achieved/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    ASSERT_EQ(api->Trophies()->GetTrophy(2)->Achieve(false, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(api->Network()->PendingCount(), 1);

    // The 0 asks to hide trophy zero too, which must stay because failed lookups return it.
    const int hidden[] = {2, 0};
    api->Trophies()->SetHiddenList(hidden, 2);
    // The hidden trophy's award ends at once, since its answer would have no trophy left to mark.
    EXPECT_EQ(api->Network()->PendingCount(), 0);
    gjTrophyList list;
    ASSERT_EQ(api->Trophies()->ReadCache(0, &list), GJ_OK);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(api->Trophies()->GetTrophy(0)->GetTitle(), "NOT FOUND");
    // An ended award does not call its receiver.
    EXPECT_TRUE(m_awards.m_results.empty());
}

// A trophies reply counts only for the login that sent its request. User A's reply, held back
// until A logged out and user B logged in, arrives after B's own reply or before it: it gives B
// none of A's trophies (A won 8327, B 4665), takes none of B's, is not the login's reply that
// the cache file keeps, and B's award of 8327 goes to the service.
TEST_F(gjTrophyTest, AReplyOfAnEndedLoginLeavesTheNextUsersTrophiesAlone)
{
    // Differs from A's reply in the won trophy alone, so the marks and the cache file show whose
    // reply was taken.
    const std::string ownReply = gjTrophiesBody(ORDER, "4665");
    m_service.SetReply("/trophies/add-achieved/", gjReplyBody({{"success", "true"}}));
    // The held answers may take longer than the usual transfer limit on a busy machine.
    m_transferTimeoutMs = GJ_TEST_WAIT_LIMIT_MS;
    const struct
    {
        const char* name;
        bool afterOwnReply;
    } cases[] = {{"after B's own reply", true}, {"before B's own reply", false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The file the first pass saved would give the next client a cache at its start, and the
        // checks for an empty cache below would fail.
        std::filesystem::remove(GJ_CACHE_FILE);
        ClearClientErrorList();
        m_service.ClearRequests();
        m_awards.m_results.clear();
        m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "7"}, {"type", "User"}, {"username", "Rock Star"}}));
        auto api = MakeApi();
        // Reads the cache without asking the service. GetTrophy would wait for a pending fetch
        // when nothing is cached, and here that answer may be held. A trophy not in the cache
        // counts as not won.
        const auto achieved = [&api](int id)
        {
            gjTrophyList list;
            api->Trophies()->ReadCache(0, &list);
            const auto found = std::find_if(list.begin(), list.end(), [id](const gjTrophy* trophy) { return trophy->GetId() == id; });
            return found != list.end() && (*found)->IsAchieved();
        };
        // Declared after the client, so that a failing case lets the answers go before the
        // client's deletion waits for them.
        gjAnswerGate first, second;
        // Captures copies, as the service outlives this pass and its local variables.
        m_service.SetResponder([holdFirst = first.Holder(), holdSecond = second.Holder(), ownReply, afterOwnReply = row.afterOwnReply](const gjStandInService::Request& request, gjStandInService::Script* script)
                               {
            // Other paths fall through to the replies set with SetReply.
            if (request.m_path != "/trophies/") return false;
            if (request.m_query.find("username=Second%20Player") != std::string::npos)
            {
                // B's answer is held only in the second case; A's is held in both.
                if (!afterOwnReply) holdSecond();
                script->m_body = ownReply;
                return true;
            }
            holdFirst();
            script->m_body = gjTrophiesBody(ORDER, "8327");
            return true; });

        ASSERT_EQ(api->SendLogin(true, "Rock Star", "token-1", false, nullptr), GJ_OK);
        // A's fetch must have reached the service before the logout, or there would be no late
        // reply to test.
        ASSERT_TRUE(Pump(api.get(), [&] { return api->IsConnected() && first.IsHolding(); }));
        api->Logout();
        m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "8"}, {"type", "User"}, {"username", "Second Player"}}));
        ASSERT_EQ(api->SendLogin(true, "Second Player", "token-2", false, nullptr), GJ_OK);
        if (row.afterOwnReply)
        {
            // B's trophy in the cache proves that B's reply has been read before A's is let go.
            ASSERT_TRUE(Pump(api.get(), [&] { return api->IsConnected() && achieved(4665); }));
            first.Release();
        }
        else
        {
            ASSERT_TRUE(Pump(api.get(), [&] { return api->IsConnected() && second.IsHolding(); }));
            // Both replies are held at this point, so releasing the first gate lets A's through
            // alone.
            first.Release();
            // Only B's reply is left on its way: A's has been read.
            ASSERT_TRUE(Pump(api.get(), [&] { return api->Network()->PendingCount() == 1; }));
            // A's reply leaves no trace: no trophy is won, the cache still waits for its fetch,
            // and no file was written that B's reply would then not replace.
            EXPECT_FALSE(achieved(8327));
            EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCH);
            EXPECT_FALSE(std::filesystem::exists(GJ_CACHE_FILE));
            second.Release();
        }
        ASSERT_TRUE(Drain(api.get()));
        // Both replies came whole: no transfer failed.
        EXPECT_TRUE(LoggedMessages().empty()) << ::testing::PrintToString(LoggedMessages());
        std::vector<std::string> queries;
        for (const auto& request : m_service.Requests("/trophies/")) queries.push_back(request.m_query);
        // The two requests may be recorded in either order; sorting makes the comparison
        // independent of it.
        std::sort(queries.begin(), queries.end());
        ASSERT_EQ(queries, (std::vector<std::string>{"game_id=0&username=Rock%20Star&user_token=token-1", "game_id=0&username=Second%20Player&user_token=token-2"}));

        EXPECT_TRUE(achieved(4665));
        EXPECT_FALSE(achieved(8327));
        EXPECT_EQ(api->Trophies()->GetCacheState(), GJ_TROPHY_CACHE_FETCHED);
        // Whichever reply came first, the file holds B's.
        EXPECT_EQ(coreReadText(m_folder / GJ_CACHE_FILE), "[TROPHY]\n" + ownReply);

        // B wins 8327: the award goes to the service as B's.
        EXPECT_EQ(api->Trophies()->AchieveTrophy(8327, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
        ASSERT_TRUE(Drain(api.get()));
        const auto awards = m_service.Requests("/trophies/add-achieved/");
        ASSERT_EQ(awards.size(), 1u);
        EXPECT_EQ(awards[0].m_query, "game_id=0&username=Second%20Player&user_token=token-2&trophy_id=8327");
        ASSERT_EQ(m_awards.m_results.size(), 1u);
        EXPECT_EQ(m_awards.m_results[0]->GetId(), 8327);
        EXPECT_TRUE(achieved(8327));
    }
}

// An award's answer marks the trophy only for the login that sent it. A's award of 8327,
// answered after A logged out, B logged in and B's trophies came, still reaches its output (the
// service stored it), but leaves 8327 unwon for B, whose own award of it goes to the service.
TEST_F(gjTrophyTest, AnAwardAnswerOfAnEndedLoginLeavesTheTrophyToTheNextUser)
{
    m_service.SetReply("/trophies/", gjTrophiesBody(ORDER));
    m_transferTimeoutMs = GJ_TEST_WAIT_LIMIT_MS;
    auto api = MakeApi();
    gjAnswerGate gate;
    m_service.SetResponder([hold = gate.Holder()](const gjStandInService::Request& request, gjStandInService::Script* script)
                           {
        if (request.m_path != "/trophies/add-achieved/") return false;
        // A's award alone is held; B's later one is answered at once.
        if (request.m_query.find("username=Rock%20Star") != std::string::npos) hold();
        script->m_body = gjReplyBody({{"success", "true"}});
        return true; });

    LogIn(api.get(), "Rock Star", "token-1");
    // The pointer is kept across both logins and compared with what the receiver gets, so the test
    // also relies on the trophy object staying the same when B's list arrives.
    gjTrophy* trophy = api->Trophies()->FindTrophy(8327);
    ASSERT_NE(trophy, nullptr);
    ASSERT_EQ(api->Trophies()->AchieveTrophy(8327, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Pump(api.get(), [&] { return gate.IsHolding(); }));
    api->Logout();
    m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "8"}, {"type", "User"}, {"username", "Second Player"}}));
    ASSERT_EQ(api->SendLogin(true, "Second Player", "token-2", false, nullptr), GJ_OK);
    // B's trophies must be in the cache before the gate opens, so that no later list can wipe out
    // a mark set wrongly by A's answer.
    ASSERT_TRUE(Pump(api.get(), [&] { return api->IsConnected() && api->Trophies()->GetCacheState() == GJ_TROPHY_CACHE_FETCHED; }));
    // One fetch for each login.
    ASSERT_EQ(m_service.Requests("/trophies/").size(), 2u);
    gate.Release();
    ASSERT_TRUE(Drain(api.get()));
    EXPECT_TRUE(LoggedMessages().empty()) << ::testing::PrintToString(LoggedMessages());
    // The receiver is told of A's award although the trophy stays open for B.
    EXPECT_EQ(m_awards.m_results, std::vector<gjTrophy*>{trophy});
    EXPECT_FALSE(trophy->IsAchieved());

    // GJ_OK instead of GJ_DECLINED shows that the trophy was still open for B.
    EXPECT_EQ(api->Trophies()->AchieveTrophy(8327, &m_awards, &gjTrophyRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Drain(api.get()));
    std::vector<std::string> queries;
    for (const auto& request : m_service.Requests("/trophies/add-achieved/")) queries.push_back(request.m_query);
    // Needs no sorting: A's award was answered before B's was sent.
    EXPECT_EQ(queries, (std::vector<std::string>{"game_id=0&username=Rock%20Star&user_token=token-1&trophy_id=8327",
                                                 "game_id=0&username=Second%20Player&user_token=token-2&trophy_id=8327"}));
    // The same trophy twice, once for each user's award.
    EXPECT_EQ(m_awards.m_results, (std::vector<gjTrophy*>{trophy, trophy}));
    EXPECT_TRUE(trophy->IsAchieved());
}
