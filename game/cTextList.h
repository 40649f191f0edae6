// The shout lists: fixed texts taken in a shuffled order that repeats, one list per occasion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The texts are program-lifetime strings; the list only orders pointers to them.
class cTextList final
{
public:
    // Shuffled once, with the game's shuffle on the clock's second.
    cTextList(const char* const* texts, std::uint32_t count);

    // Advances the cursor first, so a fresh list starts with its element 1 and ends each cycle
    // with element 0.
    const char* Next();

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_texts.size()); }
    std::uint32_t GetCursor() const { return m_cursor; }
    const char* GetText(std::uint32_t index) const { return m_texts[index]; }

private:
    std::vector<const char*> m_texts;
    std::uint32_t m_cursor;
};

// Builds the four lists (start slogans, fall, launch and speed-up texts) in that order; they
// live until program exit. Called before the engine starts, and again by tests for a new order.
void InitGameTexts();

extern std::unique_ptr<cTextList> g_pStartTexts;
extern std::unique_ptr<cTextList> g_pFallTexts;
extern std::unique_ptr<cTextList> g_pLaunchTexts;
extern std::unique_ptr<cTextList> g_pSpeedUpTexts;
