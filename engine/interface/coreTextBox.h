// A button that edits one line of text, shown in its caption with a cursor while typing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/interface/coreButton.h"

// Main thread only. A click on the box starts the input, return ends it (HasReturned in the
// same frame), escape ends it with the text from before, a click elsewhere ends it as it is.
// SDL text input is on while at least one box of the process takes input. The caption shows
// the tail of the text that fits inside the box.
class coreTextBox : public coreButton
{
public:
    // No caption: such a box takes no characters.
    coreTextBox();
    coreTextBox(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength);
    // A box destroyed while taking input ends it first, so SDL text input does not stay on.
    ~coreTextBox() override;

    // The text holds at most the caption's maximum length - 1 bytes (one place stays for the
    // cursor); a maximum length of 0 takes no characters.
    void Construct(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength);

    void Move() override;

    // Starts or ends the input from code.
    void SetInput(bool active);
    // The typed-character step alone, for every character typed in the frame in turn: backspace
    // removes the last byte, any other character is appended while there is room, and a return
    // (the last character a frame gives) makes it true. Input is neither started nor ended.
    bool ProcessCharacter();

    // Cut to the room the box has; the caption follows in the next Move.
    void SetText(const char* text);
    void SetCursor(char cursor);
    // 0 shows the text itself; any other character is shown once per byte instead.
    void SetReplace(char replace);

    const std::string& GetText() const { return m_text; }
    char GetCursor() const { return m_cursor; }
    char GetReplace() const { return m_replace; }
    bool IsActive() const { return m_active; }
    // True in the frame whose Move ended the input with return.
    bool HasReturned() const { return m_returned; }

private:
    // Bytes the text may hold.
    std::size_t GetRoom() const;
    bool IsFontReady() const;
    void RefreshCaption();
    // Where the caption's shown text starts so that it fits inside the box.
    std::size_t FitStart(const std::string& shown) const;

    std::string m_text;
    std::string m_backup;
    char m_cursor;
    char m_replace;
    bool m_active;
    bool m_changed;
    bool m_returned;
    bool m_fitPending; // the caption waits for its font to be fitted into the box

    // Boxes taking input in the whole process.
    static int s_activeCount;
};
