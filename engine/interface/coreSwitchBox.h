// A selection widget: a label showing the current entry of a list, between two arrow buttons.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/foundation/CoreInput.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreTimer.h"
#include "engine/interface/coreButton.h"
#include "engine/interface/coreLabel.h"
#include "engine/objects/coreObject2D.h"

// Main thread only. The box's own quad is never drawn: it places the arrows at its ends and the
// label in its middle, and its focus (from the menu's focus test) lets the arrows test theirs.
// A held arrow steps at once and then every 0.1 s; after an earlier release the second step
// waits 0.3 s.
template <typename T>
class coreSwitchBox : public coreObject2D, public coreTranslate
{
public:
    coreSwitchBox();
    ~coreSwitchBox() override;

    coreSwitchBox(const coreSwitchBox&) = delete;
    coreSwitchBox& operator=(const coreSwitchBox&) = delete;

    using coreObject2D::Render;
    // The arrows, then the label.
    void Render() override;
    void Move() override;
    void Update() override;

    // Appended after the entries so far; the first entry is shown at once.
    void AddEntry(const char* text, const T& value);
    // The same with a text that follows the language key (joining the engine's language first
    // when the box has none yet).
    void AddEntryLanguage(const char* key, const T& value);
    // Ignored for an index beyond the entries.
    void SelectIndex(std::uint32_t index);
    // Stepping past an end wraps to the other end instead of stopping there.
    void SetEndless(bool endless) { m_endless = endless; }

    // 0 steps back, 1 forward; none for any other index. Owned by the box.
    coreButton* GetArrow(std::uint8_t index) { return index < 2u ? &m_arrows[index] : nullptr; }
    // Owned by the box; give it a font with coreLabel::Construct.
    coreLabel* GetLabel() { return &m_label; }
    std::uint32_t GetCurIndex() const { return m_index; }
    // A default value without entries.
    T GetCurValue() const { return m_entries.empty() ? T() : m_entries[m_index].value; }
    std::size_t GetNumEntries() const { return m_entries.size(); }
    bool IsEndless() const { return m_endless; }

private:
    struct Entry
    {
        std::string text;
        T value;
    };

    void StepBack();
    void StepForward();
    // Steps with a held arrow: at once, and again each time the repeat timer runs out.
    void Repeat(void (coreSwitchBox::*step)());
    void ShowEntry() { m_label.SetText(m_entries.empty() ? "" : m_entries[m_index].text.c_str()); }

    coreButton m_arrows[2];
    coreLabel m_label;
    // A deque keeps every entry's text where it is while entries are added, so the language
    // can hold the text's address.
    std::deque<Entry> m_entries;
    std::uint32_t m_index;
    bool m_endless;
    coreTimer m_repeat;
};

// The bodies stay in the header so that boxes over other value types can be made.
template <typename T>
coreSwitchBox<T>::coreSwitchBox()
    : m_index(0u)
    , m_endless(false)
    , m_repeat(1.0f, 10.0f, 1u)
{
}

template <typename T>
coreSwitchBox<T>::~coreSwitchBox()
{
    for (Entry& entry : m_entries) UnbindString(&entry.text);
    m_entries.clear();
    m_index = 0u;
    m_label.SetText("");
    ChangeLanguage(nullptr);
}

template <typename T>
void coreSwitchBox<T>::AddEntry(const char* text, const T& value)
{
    m_entries.push_back({text ? text : "", value});
    if (m_entries.size() == 1u) ShowEntry();
}

template <typename T>
void coreSwitchBox<T>::AddEntryLanguage(const char* key, const T& value)
{
    m_entries.push_back({std::string(), value});
    BindString(&m_entries.back().text, key);
}

template <typename T>
void coreSwitchBox<T>::SelectIndex(std::uint32_t index)
{
    if (index >= m_entries.size()) return;
    m_index = index;
    ShowEntry();
}

template <typename T>
void coreSwitchBox<T>::StepBack()
{
    if (m_entries.empty()) return;
    if (m_index > 0u)
        --m_index;
    else
        m_index = m_endless ? static_cast<std::uint32_t>(m_entries.size() - 1u) : 0u;
    ShowEntry();
}

template <typename T>
void coreSwitchBox<T>::StepForward()
{
    if (m_entries.empty()) return;
    if (m_index + 1u < m_entries.size())
        ++m_index;
    else
        m_index = m_endless ? 0u : static_cast<std::uint32_t>(m_entries.size() - 1u);
    ShowEntry();
}

template <typename T>
void coreSwitchBox<T>::Repeat(void (coreSwitchBox::*step)())
{
    m_repeat.Update(1.0f);
    if (m_repeat.IsRunning()) return;

    (this->*step)();
    // Restarted from 0 after a full loop, but from -2 after a release, which delays the
    // second step of the next hold.
    if (m_repeat.GetValue() > 0.0f)
    {
        m_repeat.SetValue(0.0f);
        m_repeat.SetCurrentLoop(0u);
    }
    m_repeat.Play(false);
}

template <typename T>
void coreSwitchBox<T>::Move()
{
    for (coreButton& arrow : m_arrows)
    {
        if (IsFocused())
            arrow.CheckFocus();
        else
            arrow.SetFocused(false);
    }

    if (m_arrows[0].IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_HOLD))
    {
        Repeat(&coreSwitchBox::StepBack);
    }
    else if (m_arrows[1].IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_HOLD))
    {
        Repeat(&coreSwitchBox::StepForward);
    }
    else if (m_repeat.IsRunning())
    {
        m_repeat.Pause();
        m_repeat.SetValue(-2.0f);
    }

    if (GetUpdate())
    {
        const coreVector2 middle = GetPosition() + GetSize() * GetAlignment() * 0.5f;
        const coreVector2 gap = coreVector2((GetSize().x - GetSize().y) * 0.5f, 0.0f);
        m_arrows[0].SetPosition(middle - gap);
        m_arrows[1].SetPosition(middle + gap);
        for (coreButton& arrow : m_arrows)
        {
            arrow.SetSize(coreVector2(GetSize().y, GetSize().y));
            arrow.SetCenter(GetCenter());
        }
        m_label.SetPosition(middle);
        m_label.SetCenter(GetCenter());
        m_label.Move();
    }

    m_arrows[0].Move();
    m_arrows[1].Move();
    coreObject2D::Move();
}

template <typename T>
void coreSwitchBox<T>::Render()
{
    m_arrows[0].Render();
    m_arrows[1].Render();
    m_label.Render();
}

template <typename T>
void coreSwitchBox<T>::Update()
{
    ShowEntry();
}

// The program's one instantiation is compiled once, in coreSwitchBox.cpp.
extern template class coreSwitchBox<int>;
