// The menu on a real window: its layout, the intro, the page flow with injected keys and clicks,
// pause, game over and the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_events.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreProgram.h"
#include "engine/interface/coreLabel.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "tests/game/cMenuTestSupport.h"

namespace
{
TEST(cMenuLayoutTest, RightBoxWidthFollowsTheAspectRatioAndStaysPositive)
{
    const struct
    {
        float aspect;
        float width;
    } cases[] = {{1.25f, 0.42f}, {1.333f, 0.503f}, {4.0f / 3.0f, 0.50333f}, {1.778f, 0.74f}, {2.5f, 0.74f}, {0.75f, 0.05f}, {0.5f, 0.05f}};
    for (const auto& entry : cases) EXPECT_NEAR(MenuRightBoxWidth(entry.aspect), entry.width, 1e-4f) << entry.aspect;
}

TEST_F(cMenuTest, LayoutOfThisWindow)
{
    const float aspect = Menu().GetAspect();
    const float width = MenuRightBoxWidth(aspect);
    EXPECT_FLOAT_EQ(Menu().m_rightBox.GetSize().x, width);
    EXPECT_FLOAT_EQ(Menu().m_start.GetSize().x, width - 0.06f);
    EXPECT_FLOAT_EQ(Menu().m_smallLogo.GetPosition().x, -0.03f - width * 0.5f);
    EXPECT_EQ(Menu().m_resume.GetCaption()->GetText(), (aspect < 1.3f) ? "RESUME" : "RESUME GAME");
    EXPECT_EQ(Menu().m_submit.GetCaption()->GetText(), (aspect < 1.3f) ? "SUBMIT" : "SUBMIT ONLINE");
    coreLabel reference("fendrel_rocks.ttf", (aspect < 1.4f) ? 35 : 45, 0u);
    EXPECT_EQ(Menu().m_questionLabel.GetPixelHeight(), reference.GetPixelHeight());
}

// The menu draws its boxes and text boxes with the colour program, its buttons and side boxes
// with the border program and every text with the label program: without one of them the
// player cannot find EXIT, so only these end the start when they cannot be linked.
TEST_F(cMenuTest, OnlyTheProgramsOfBoxesButtonsAndTextsAreRequired)
{
    std::vector<std::string> names = {"default_2d_program", "default_label_program"};
    for (const cProgramEntry& entry : RESOURCE_PROGRAMS) names.emplace_back(entry.name);

    std::vector<std::string> required;
    for (const std::string& name : names)
    {
        const coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(name.c_str(), true, nullptr);
        if (static_cast<const coreProgram*>(handle->resource.get())->IsRequired()) required.push_back(name);
    }
    std::sort(required.begin(), required.end());
    EXPECT_EQ(required, (std::vector<std::string>{"2d_border_program", "2d_color_program", "default_label_program"}));
}

// The resource thread links a program as soon as something references it, and a link that
// fails before the program is marked required stays a warning. So the menu marks its three
// programs before its widgets reference them. A second thread stands in for the load pass: it
// reads each program's reference count, as the pass does, and then the mark, as the link does;
// under ThreadSanitizer a mark made after the first reference is also a race with that read.
TEST(cMenuThreads, ProgramsAreRequiredBeforeTheWidgetsReferenceThem)
{
    coreTestEngine engine(coreRenderOptions());
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(VELLUNOR_GAME_DIR);
    InitResources();

    constexpr std::size_t COUNT = 3u;
    const char* const names[COUNT] = {"2d_color_program", "2d_border_program", "default_label_program"};
    std::array<coreResourceHandle*, COUNT> handles = {};
    std::array<const coreProgram*, COUNT> programs = {};
    for (std::size_t i = 0u; i < COUNT; ++i)
    {
        handles[i] = Core::ResourceManager->Load<coreProgram>(names[i], true, nullptr);
        programs[i] = static_cast<const coreProgram*>(handles[i]->resource.get());
        ASSERT_EQ(handles[i]->refCount.load(), 0) << names[i];
        ASSERT_FALSE(programs[i]->IsRequired()) << names[i];
    }

    // Per program: -1 not referenced yet, else whether it was marked when first seen referenced.
    std::array<int, COUNT> marked = {-1, -1, -1};
    std::atomic<bool> watching(false);
    std::atomic<bool> built(false);
    std::thread pass(
        [&]
        {
            watching.store(true);
            for (bool done = false; !done;)
            {
                // Read before the counts, so the scan that sees the menu built is the last.
                done = built.load();
                for (std::size_t i = 0u; i < COUNT; ++i)
                {
                    if (marked[i] < 0 && handles[i]->refCount.load() > 0) marked[i] = programs[i]->IsRequired() ? 1 : 0;
                }
            }
        });
    while (!watching.load()) std::this_thread::yield();
    g_pMenu = std::make_unique<cMenu>();
    built.store(true);
    pass.join();

    for (std::size_t i = 0u; i < COUNT; ++i) EXPECT_EQ(marked[i], 1) << names[i];
    g_pMenu.reset();
    std::filesystem::current_path(previous);
}

TEST_F(cMenuTest, OptionsStartFromTheConfiguration)
{
    const coreVector3 grey(0.5f, 0.5f, 0.5f);
    const struct
    {
        const char* quality; // null: missing
        int selected;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"-3", 0}, {"1", 1}, {"5", 2}};
    for (const auto& entry : cases)
    {
        if (entry.quality)
            Core::Config->SetString("Graphics", "Quality", entry.quality);
        else
            Core::Config->SetString("Graphics", "Quality", "");
        Core::Config->SetFloat("Audio", "SoundVolume", 7.0f);
        g_pMenu = std::make_unique<cMenu>();
        const coreButton* buttons[] = {&Menu().m_low, &Menu().m_mid, &Menu().m_high};
        const coreVector3 colors[] = {coreVector3(0.118f, 0.745f, 0.353f), coreVector3(1.0f, 0.824f, 0.392f), coreVector3(1.0f, 0.275f, 0.275f)};
        for (int i = 0; i < 3; ++i)
        {
            const coreVector3 expected = (i == entry.selected) ? colors[i] : grey;
            EXPECT_FLOAT_EQ(buttons[i]->GetColor3().x, expected.x) << (entry.quality ? entry.quality : "missing") << " button " << i;
            EXPECT_FLOAT_EQ(buttons[i]->GetColor3().y, expected.y) << (entry.quality ? entry.quality : "missing") << " button " << i;
        }
        EXPECT_NEAR(Menu().m_volumeHandle.GetPosition().x, 0.553f, 1e-4f);
        EXPECT_NEAR(Menu().m_volumeFill.GetSize().x, 0.3255f, 1e-4f);
    }
}

TEST_F(cMenuTest, IntroTimeline)
{
    MenuFrame();
    EXPECT_EQ(Menu().GetCurSurface(), MENU_INTRO_CREDITS);
    const struct
    {
        float until;
        std::uint8_t page;
    } steps[] = {{2.95f, MENU_INTRO_CREDITS}, {3.05f, MENU_INTRO_PAUSE}, {5.45f, MENU_INTRO_PAUSE}, {5.55f, MENU_INTRO_LOGO}, {7.95f, MENU_INTRO_LOGO}, {8.05f, MENU_TITLE}};
    for (const auto& step : steps)
    {
        while (Menu().GetIntroTimer().GetValue() < step.until && Menu().GetIntroTimer().IsRunning()) MenuFrame();
        EXPECT_EQ(Menu().GetCurSurface(), step.page) << step.until;
    }
    EXPECT_FALSE(Menu().GetIntroTimer().IsRunning());
    EXPECT_EQ(Menu().GetIntroTimer().GetValue(), 0.0f);
}

TEST_F(cMenuTest, IntroSkips)
{
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_AC_BACK})
    {
        g_pMenu = std::make_unique<cMenu>();
        Frames(30);
        PressKey(key);
        EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE) << key;
        EXPECT_FALSE(Menu().GetIntroTimer().IsRunning()) << key;
        EXPECT_TRUE(Menu().GetTransition().IsRunning()) << key;
    }
    g_pMenu = std::make_unique<cMenu>();
    MenuFrame();
    MenuFrame({MouseButton(true)});
    EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE);
}

// Each case: the page it starts from, what happens, then the page, the command, the question and
// the clicks heard.
TEST_F(cMenuTest, PageTransitions)
{
    enum Event
    {
        CLICK_START,
        CLICK_EXIT,
        BACK,
        ESCAPE,
        CLICK_CANCEL,
        CLICK_RESUME,
        CLICK_ABORT,
        CLICK_OK,
        CLICK_RETURN,
    };
    const struct
    {
        std::uint8_t from;
        Event event;
        std::uint8_t to;
        bool gameAfter;
        const char* question;
        std::size_t clicks;
    } cases[] = {
        {MENU_TITLE, CLICK_START, MENU_GAME, true, "", 0u},
        {MENU_TITLE, CLICK_EXIT, MENU_EXIT_QUESTION, false, "DO YOU REALLY WANT TO EXIT?", 1u},
        {MENU_TITLE, BACK, MENU_EXIT_QUESTION, false, "DO YOU REALLY WANT TO EXIT?", 1u},
        {MENU_TITLE, ESCAPE, MENU_TITLE, false, "", 0u},
        {MENU_EXIT_QUESTION, ESCAPE, MENU_TITLE, false, "DO YOU REALLY WANT TO EXIT?", 1u},
        {MENU_EXIT_QUESTION, CLICK_CANCEL, MENU_TITLE, false, "DO YOU REALLY WANT TO EXIT?", 1u},
        {MENU_GAME, ESCAPE, MENU_PAUSE, true, "", 0u},
        {MENU_PAUSE, ESCAPE, MENU_GAME, true, "", 0u},
        {MENU_PAUSE, CLICK_RESUME, MENU_GAME, true, "", 0u},
        {MENU_PAUSE, CLICK_ABORT, MENU_ABORT_QUESTION, true, "DO YOU REALLY WANT TO ABORT THE CURRENT GAME?", 1u},
        {MENU_PAUSE, BACK, MENU_ABORT_QUESTION, true, "DO YOU REALLY WANT TO ABORT THE CURRENT GAME?", 1u},
        {MENU_ABORT_QUESTION, ESCAPE, MENU_PAUSE, true, "DO YOU REALLY WANT TO ABORT THE CURRENT GAME?", 1u},
        {MENU_ABORT_QUESTION, CLICK_OK, MENU_TITLE, false, "DO YOU REALLY WANT TO ABORT THE CURRENT GAME?", 0u},
        {MENU_RESULTS, CLICK_RETURN, MENU_TITLE, false, "", 0u},
        {MENU_RESULTS, BACK, MENU_TITLE, false, "", 0u},
    };
    for (const auto& entry : cases)
    {
        g_pGame.reset();
        g_bPause = false;
        g_pMenu = std::make_unique<cMenu>();
        ToTitle();
        if (entry.from == MENU_EXIT_QUESTION) Click(Menu().m_exit);
        if (entry.from >= MENU_GAME) ToGame();
        if (entry.from == MENU_PAUSE || entry.from == MENU_ABORT_QUESTION) PressKey(SDL_SCANCODE_ESCAPE);
        if (entry.from == MENU_ABORT_QUESTION) Click(Menu().m_abort);
        if (entry.from == MENU_RESULTS) Fall(5.0f, 10.0);
        Frames(20);
        ASSERT_EQ(Menu().GetCurSurface(), entry.from) << int(entry.from) << " " << int(entry.event);
        m_sounds.clear();

        switch (entry.event)
        {
        case CLICK_START:
            Click(Menu().m_start);
            break;
        case CLICK_EXIT:
            Click(Menu().m_exit);
            break;
        case BACK:
            PressKey(SDL_SCANCODE_AC_BACK);
            break;
        case ESCAPE:
            PressKey(SDL_SCANCODE_ESCAPE);
            break;
        case CLICK_CANCEL:
            Click(Menu().m_questionCancel);
            break;
        case CLICK_RESUME:
            Click(Menu().m_resume);
            break;
        case CLICK_ABORT:
            Click(Menu().m_abort);
            break;
        case CLICK_OK:
            Click(Menu().m_questionOk);
            break;
        case CLICK_RETURN:
            Click(Menu().m_return);
            break;
        }
        const std::string label = std::to_string(entry.from) + " event " + std::to_string(entry.event);
        EXPECT_EQ(Menu().GetCurSurface(), entry.to) << label;
        EXPECT_EQ(g_pGame != nullptr, entry.gameAfter) << label;
        EXPECT_EQ(Menu().m_questionLabel.GetText(), entry.question) << label;
        EXPECT_EQ(Clicks(), entry.clicks) << label;
        EXPECT_EQ(g_bPause, entry.to == MENU_PAUSE || entry.to == MENU_ABORT_QUESTION) << label;
    }
}

TEST_F(cMenuTest, ExitQuestionOkQuits)
{
    ToTitle();
    Click(Menu().m_exit);
    Frames(20);
    Click(Menu().m_questionOk);
    EXPECT_FALSE(Core::System->UpdateEvents());
}

TEST_F(cMenuTest, PauseKeysAndFocusLoss)
{
    ToGame();
    // Not during the first second of a game.
    g_pGame.reset();
    g_pMenu = std::make_unique<cMenu>();
    ToTitle();
    Click(Menu().m_start);
    PressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(g_bPause);
    Frames(70);

    // Escape pauses at once on the trophy wall.
    PressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(g_bPause);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_PAUSE);
    EXPECT_FALSE(Menu().GetTransition().IsRunning());
    EXPECT_EQ(Menu().GetSideMenu().GetCurSurface(), SIDE_TROPHIES);
    PressKey(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(g_bPause);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_GAME);

    // Losing the focus pauses; getting it back does not resume.
    SDL_Event lost = {};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&lost);
    Core::System->UpdateEvents();
    MenuFrame();
    EXPECT_TRUE(g_bPause);
    SDL_Event gained = lost;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&gained);
    Core::System->UpdateEvents();
    Frames(10);
    EXPECT_TRUE(g_bPause);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_PAUSE);
}

TEST_F(cMenuTest, GameOverTooShortAndExactlyTenSeconds)
{
    for (float time : {9.9f, 10.0f})
    {
        g_pGame.reset();
        g_pMenu = std::make_unique<cMenu>();
        Core::Config->SetInt("Game", "Score", 0);
        Core::Config->SetInt("Game", "Time", 0);
        ToGame();
        Fall(time, 500.0);
        EXPECT_EQ(Menu().GetCurSurface(), MENU_RESULTS) << time;
        EXPECT_FLOAT_EQ(g_fTargetSpeed, 1.5f);
        EXPECT_EQ(Menu().m_resultLabels[2].GetText(), "000000") << time;
        EXPECT_EQ(Menu().m_resultLabels[3].GetText(), "000.0") << time;
        EXPECT_TRUE(Menu().m_tableLabels[54].GetText().empty()) << time;
        EXPECT_TRUE(Menu().GetNoSubmit()) << time;
        EXPECT_EQ(Menu().GetRefillMask(), 0) << time;
        EXPECT_EQ(Core::Config->GetInt("Game", "Score", 0), 0);

        // SUBMIT does nothing; RETURN ends the game at once.
        m_sounds.clear();
        Click(Menu().m_submit);
        EXPECT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
        EXPECT_EQ(Clicks(), 0u);
        Click(Menu().m_return);
        EXPECT_FALSE(g_pGame) << time;
        EXPECT_EQ(Menu().GetCurSurface(), MENU_TITLE);
    }
}

TEST_F(cMenuTest, GameOverWithRecords)
{
    Core::Config->SetInt("Game", "Score", 0);
    Core::Config->SetInt("Game", "Time", 0);
    ToGame();
    Fall(42.5f, 1234.8);
    EXPECT_EQ(Menu().GetCurSurface(), MENU_RESULTS);
    EXPECT_EQ(Core::Config->GetInt("Game", "Score", 0), 1234);
    EXPECT_EQ(Core::Config->GetInt("Game", "Time", 0), 4250);
    EXPECT_EQ(Menu().m_resultLabels[2].GetText(), "001234");
    EXPECT_EQ(Menu().m_resultLabels[3].GetText(), "042.5");
    EXPECT_EQ(Menu().m_tableLabels[52].GetText(), "001234");
    EXPECT_EQ(Menu().m_tableLabels[53].GetText(), "042.5");
    EXPECT_EQ(Menu().m_tableLabels[54].GetText(), "NEW RECORD");
    EXPECT_EQ(Menu().m_tableLabels[55].GetText(), "NEW RECORD");
    EXPECT_EQ(Menu().m_resultLabels[4].GetText(), (Menu().GetAspect() >= 1.4f) ? "NEW RECORD" : "");
    EXPECT_FALSE(Menu().GetNoSubmit());

    // The same result again is no record.
    Click(Menu().m_return);
    EXPECT_FALSE(g_pGame);
    EXPECT_TRUE(Menu().m_tableLabels[54].GetText().empty());
    Frames(70);
    Click(Menu().m_start);
    Frames(70);
    Fall(42.5f, 1234.8);
    EXPECT_TRUE(Menu().m_tableLabels[54].GetText().empty());
    EXPECT_TRUE(Menu().m_tableLabels[55].GetText().empty());
}

TEST_F(cMenuTest, VolumeSliderClampsAndStores)
{
    ToTitle();
    Click(Menu().m_sideConfig);
    Frames(20);
    ASSERT_EQ(Menu().GetSideMenu().GetCurSurface(), SIDE_OPTIONS);

    const coreVector2& resolution = Core::System->GetResolution();
    const struct
    {
        int x;
        float volume;
    } drags[] = {{0, 0.0f}, {static_cast<int>(resolution.x) - 1, 10.0f}};
    for (const auto& drag : drags)
    {
        MenuFrame({MouseAt(Menu().m_volumeHandle)});
        MenuFrame({MouseButton(true)});
        EXPECT_TRUE(cMenu::IsDragging());
        SDL_Event move = {};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = drag.x;
        move.motion.y = static_cast<int>(resolution.y * 0.5f) + 3;
        MenuFrame({move});
        MenuFrame();
        EXPECT_NEAR(Core::Config->GetFloat("Audio", "SoundVolume", -1.0f), drag.volume, 1e-4f);
        EXPECT_NEAR(Core::Config->GetFloat("Audio", "MusicVolume", -1.0f), drag.volume * 0.07f, 1e-4f);
        const float h = (0.5f - 0.035f) * 0.5f;
        EXPECT_NEAR(Menu().m_volumeHandle.GetPosition().x, 0.46f + ((drag.volume > 0.0f) ? h : -h), 1e-4f);
        MenuFrame({MouseButton(false)});
        EXPECT_FALSE(cMenu::IsDragging());
    }
}

TEST_F(cMenuTest, QualityButtons)
{
    Core::Config->SetInt("Graphics", "Quality", 2);
    g_pMenu = std::make_unique<cMenu>();
    ToTitle();
    Click(Menu().m_sideConfig);
    Frames(20);
    m_sounds.clear();
    Click(Menu().m_high);
    EXPECT_EQ(Clicks(), 1u);
    EXPECT_EQ(Core::Config->GetInt("Graphics", "Quality", -1), 2);
    Click(Menu().m_low);
    EXPECT_EQ(Clicks(), 2u);
    EXPECT_EQ(Core::Config->GetInt("Graphics", "Quality", -1), 0);
    EXPECT_FLOAT_EQ(Menu().m_low.GetColor3().y, 0.745f);
    EXPECT_FLOAT_EQ(Menu().m_high.GetColor3().y, 0.5f);
}

TEST_F(cMenuTest, FrameRateSmoothingAndColour)
{
    ToTitle();
    Frames(200);
    EXPECT_NEAR(cMenu::GetFrameRate(), 60.0f, 1.0f);
    EXPECT_EQ(Menu().m_frameRate.GetText().back(), '.');
    EXPECT_GT(Menu().m_speedIcon.GetColor3().y, 0.7f);
}

// A token set by code shows masked like a typed one.
TEST_F(cMenuTest, TokenBoxMasksATextSetByCode)
{
    Menu().m_tokenBox.SetText("secret");
    Menu().m_tokenBox.Move();
    EXPECT_EQ(Menu().m_tokenBox.GetText(), "secret");
    EXPECT_EQ(Menu().m_tokenBox.GetCaption()->GetText(), "******");
}
}
