// The shout lists and their fixed texts.
#include "game/cTextList.h"

#include <iterator>

#include "game/cGameShuffle.h"

// Each list copies pointers to string literals, shuffles them once when built and then hands them
// out in a cycle through its cursor. The four global pointers stay null until InitGameTexts has
// run, so it must come before any use of them.
std::unique_ptr<cTextList> g_pStartTexts;
std::unique_ptr<cTextList> g_pFallTexts;
std::unique_ptr<cTextList> g_pLaunchTexts;
std::unique_ptr<cTextList> g_pSpeedUpTexts;

namespace
{
constexpr const char* START_TEXTS[] = {"SHOW US WHAT YOU'VE GOT", "GIVE THE KID SOME ROOM", "KEEP ON JUMPIN'", "FOLLOW THE BEAT", "SOUND FLY THROUGH THE NIGHT", "GET READY TO DISCO", "YOU SHOULD BE DANCING"};
constexpr const char* FALL_TEXTS[] = {"SEE ME FALLING", "NOOOOO!", "COME ON", "AVENGE ME", "WHAT WAS THAT?", "OPEN YOUR EYES", "REALLY?"};
constexpr const char* LAUNCH_TEXTS[] = {"TO THE SKY", "WEEEEE!", "MAKE SOME NOISE", "YEAH BABY YEAH", "SHAKE YOUR GROOVE THING", "THEY SEE ME ROLLIN'", "ROCK 'N ROLL", "SHOW ME THE LIGHT", "BOY, YOU TURN ME"};
constexpr const char* SPEED_UP_TEXTS[] = {"LET'S GO", "BREAK IT", "SO IT BEGINS", "SHOW THEM", "TAKE THAT", "RIDE ON"};

template <std::size_t N>
std::unique_ptr<cTextList> MakeList(const char* const (&texts)[N])
{
    // N is deduced from the array, so a text added above is counted without further change.
    return std::make_unique<cTextList>(texts, static_cast<std::uint32_t>(N));
}
}

cTextList::cTextList(const char* const* texts, std::uint32_t count)
    : m_texts(texts, texts + count)
    , m_cursor(0u)
{
    cGameShuffle(m_texts.data(), m_texts.size());
}

const char* cTextList::Next()
{
    // Without this an empty list would wrap the cursor to 0 and read past the end.
    if (m_texts.empty()) return "";
    if (++m_cursor >= m_texts.size()) m_cursor = 0u;
    return m_texts[m_cursor];
}

void InitGameTexts()
{
    // Assigning destroys an earlier list, but texts already handed out stay valid, being literals.
    g_pStartTexts = MakeList(START_TEXTS);
    g_pFallTexts = MakeList(FALL_TEXTS);
    g_pLaunchTexts = MakeList(LAUNCH_TEXTS);
    g_pSpeedUpTexts = MakeList(SPEED_UP_TEXTS);
}
