// The menu's construction: every widget with its look and place, and the pages that show them.
#include "game/cMenu.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/coreProgram.h"
#include "game/cGameSound.h"
#include "game/cHud.h"

namespace
{
// Builds the whole menu in one constructor and unregisters the record sound in the destructor.
// Small helpers give each kind of widget its font, texture, program and place. The constructor
// works through the areas of the screen, and later widgets read positions and sizes from earlier
// ones, so the order of the blocks matters. Then the widgets' addresses go to the pages of three
// menus: the main one, the side menu in the left box and the login menu, the last two being
// objects on the main menu's pages. A widget may stand on several pages, so a change to it shows
// on each of them.
constexpr const char* MENU_FONT = "fendrel_rocks.ttf";

const coreVector3 COLOR_GOLD(1.0f, 0.824f, 0.392f);
const coreVector3 COLOR_ORANGE(1.0f, 0.443f, 0.227f);
const coreVector3 COLOR_RED(1.0f, 0.275f, 0.275f);
const coreVector3 COLOR_PURPLE(0.71f, 0.333f, 1.0f);
const coreVector3 COLOR_BLUE(0.102f, 0.702f, 1.0f);
const coreVector3 COLOR_GREEN(0.118f, 0.745f, 0.353f);

coreVector3 Grey(float g)
{
    return coreVector3(g, g, g);
}

// Keeps the drawn border equally wide on boxes of any size.
void SetBorderTexSize(coreObject2D* object)
{
    // Texture size times object size stays 0.62 * 0.0165 = 0.01023 on each axis: the 0.62 wide
    // left box gets 0.0165, a button 0.1 high gets 0.1023. The object needs its final size before
    // this call, and neither side may be 0, since both divide.
    const coreVector2& size = object->GetSize();
    object->SetTexSize(coreVector2(0.62f * 0.0165f / size.x, 0.62f * 0.0165f / size.y));
}

// A null text leaves the label without one until SetText is called later. Centre and alignment are
// not touched, so a label tied to a corner or a box needs them set by the caller.
void SetupLabel(coreLabel* label, std::int32_t height, std::uint32_t length, const char* text, const coreVector2& position)
{
    label->Construct(MENU_FONT, height, length);
    if (text) label->SetText(text);
    label->SetPosition(position);
}

void SetupPicture(coreObject2D* object, const char* texture, const char* program, const coreVector2& position, const coreVector2& size)
{
    object->SetTexture(0u, texture);
    object->SetProgram(program);
    object->SetPosition(position);
    object->SetSize(size);
}

void SetupFullWindow(coreObject2D* object, const coreVector3& color)
{
    object->SetProgram("2d_color_program");
    object->FitToScreen();
    object->SetColor3(color);
}

void SetupTextButton(coreButton* button, std::int32_t height, const char* caption)
{
    button->Construct("default_black.png", "default_black.png", MENU_FONT, height, 0u);
    button->GetCaption()->SetText(caption);
    button->GetCaption()->SetAlpha(0.0f);
    button->SetProgram("2d_border_program");
}

void SetupPictureButton(coreButton* button, const char* texture, const coreVector2& position, const coreVector2& size)
{
    button->Construct(texture, texture);
    button->SetPosition(position);
    button->SetSize(size);
}

void SetupTextBox(coreTextBox* box, std::uint32_t length, const coreVector2& position, const coreVector2& size)
{
    box->Construct("default_black.png", "default_black.png", MENU_FONT, 29, length);
    box->SetProgram("2d_color_program");
    box->SetPosition(position);
    box->SetSize(size);
    box->SetAlignment(coreVector2(-1.0f, 0.0f));
    box->SetColor3(Grey(0.25f));
    box->SetCursor('<');
}
}

// The screen is 1 high and aspect wide. The left box (0.62), its distance from the screen edge
// (0.15) and two gaps of 0.03 are taken off: 4:3 leaves 1.333 - 0.83 = 0.503, while 16:9 would
// leave 0.948 and is cut to 0.74. Below an aspect of 0.88 the floor of 0.05 applies.
float MenuRightBoxWidth(float aspect)
{
    return std::max(std::min(aspect - 0.62f - 0.15f - 0.06f, 0.74f), 0.05f);
}

cMenu::cMenu()
    : coreMenu(MENU_PAGES, MENU_INTRO_START)
    , m_sideMenu(SIDE_PAGES, SIDE_POINTS)
    , m_loginMenu(LOGIN_PAGES, LOGIN_PAGE)
    , m_introTimer(10.0f, 1.0f, 1u)
{
    // Its boxes, buttons and texts: without them the player cannot even find EXIT, so the start
    // ends when one of them cannot be linked. Marked before any widget references them: the
    // resource thread may link a program as soon as it is referenced, and a failure it finds
    // unmarked stays a warning.
    for (const char* name : {"2d_color_program", "2d_border_program", "default_label_program"})
        static_cast<coreProgram*>(Core::ResourceManager->Load<coreProgram>(name, true, nullptr)->resource.get())->SetRequired();

    const coreVector2& resolution = Core::System->GetResolution();
    m_aspect = (resolution.y > 0.0f) ? resolution.x / resolution.y : 1.0f;
    m_rightWidth = MenuRightBoxWidth(m_aspect);
    // Short captions are for screens such as 5:4, where an aspect of 1.25 gives buttons 0.36 wide;
    // 4:3 gives 0.443 and keeps the long ones.
    const bool narrow = m_aspect < 1.3f;

    // The configuration, read once: the options page starts from it.
    const int stored = Core::Config->GetInt("Graphics", "Quality", 0);
    // Stored values out of range fall on the nearest end, -3 on 0 and 7 on 2, so exactly one of
    // the three quality buttons is lit below.
    const int quality = (stored < 1) ? 0 : ((stored == 1) ? 1 : 2);
    // A stored 10 is a full bar, and the default of 1 gives 0.1. The slider below sets no limits
    // of its own and relies on a result from 0 to 1.
    const float volume = Core::Config->GetFloat("Audio", "SoundVolume", 1.0f) * 0.1f;

    // Intro and frame.
    SetupLabel(&m_madeBy, 29, 0u, "MADE BY", coreVector2(0.0f, 0.176f));
    SetupLabel(&m_for, 29, 0u, "FOR", coreVector2(0.0f, -0.06667f));
    SetupPicture(&m_makerLogo, "tolvik_logo.png", "2d_simple_program", coreVector2(0.0f, 0.13333f), coreVector2(0.477865f, 0.2389325f));
    SetupPicture(&m_serviceLogoIntro, "gamejolt_logo.png", "2d_simple_program", coreVector2(0.0f, -0.13333f), coreVector2(0.682665f, 0.0853331f));
    m_bigLogo.SetTexture(0u, "game_logo.png");
    m_bigLogo.SetProgram("2d_simple_program");
    m_bigLogo.SetPosition(coreVector2(0.0f, 0.05f));
    SetupFullWindow(&m_blackCover, Grey(0.0f));
    SetupFullWindow(&m_whiteFlash, Grey(1.0f));

    m_leftBox.SetProgram("2d_border_program");
    // Measured from the screen's left edge, the box spans 0.15 to 0.77. Its middle, 0.46, is
    // written out as a number throughout the side pages below, so moving or resizing the box means
    // changing those too.
    m_leftBox.SetPosition(coreVector2(0.15f, 0.0f));
    m_leftBox.SetSize(coreVector2(0.62f, 0.62f));
    m_leftBox.SetColor3(Grey(0.05f));
    m_leftBox.SetCenter(coreVector2(-0.5f, 0.0f));
    m_leftBox.SetAlignment(coreVector2(1.0f, 0.0f));
    SetBorderTexSize(&m_leftBox);

    m_rightBox.SetProgram("2d_border_program");
    m_rightBox.SetPosition(coreVector2(-0.03f, 0.0f));
    m_rightBox.SetSize(coreVector2(m_rightWidth, 0.62f));
    m_rightBox.SetColor3(Grey(0.05f));
    m_rightBox.SetCenter(coreVector2(0.5f, 0.0f));
    m_rightBox.SetAlignment(coreVector2(-1.0f, 0.0f));
    SetBorderTexSize(&m_rightBox);

    // The middle of the right box.
    const float middle = m_rightBox.GetPosition().x - m_rightWidth * 0.5f;
    m_smallLogo.SetTexture(0u, "game_logo.png");
    m_smallLogo.SetProgram("2d_simple_program");
    m_smallLogo.SetPosition(coreVector2(middle, 0.129f));
    m_smallLogo.SetCenter(coreVector2(0.5f, 0.0f));
    SetupLabel(&m_pauseLabel, 80, 0u, "PAUSE", m_smallLogo.GetPosition());
    m_pauseLabel.SetCenter(coreVector2(0.5f, 0.0f));

    // The right box's buttons.
    const struct
    {
        coreButton* button;
        bool upper;
        coreVector3 color;
        const char* caption;
    } rightButtons[] = {
        {&m_start, true, COLOR_BLUE, "START GAME"},
        {&m_exit, false, COLOR_RED, "EXIT GAME"},
        {&m_resume, true, COLOR_BLUE, narrow ? "RESUME" : "RESUME GAME"},
        {&m_abort, false, COLOR_RED, narrow ? "ABORT" : "ABORT GAME"},
        {&m_submit, true, COLOR_ORANGE, narrow ? "SUBMIT" : "SUBMIT ONLINE"},
        {&m_return, false, COLOR_PURPLE, "RETURN"},
    };
    // The buttons form three pairs that share two places, upper and lower. Title, pause and
    // results pages each hold one pair, which is why the pairs can lie on one another.
    for (const auto& entry : rightButtons)
    {
        SetupTextButton(entry.button, 45, entry.caption);
        entry.button->SetPosition(coreVector2(-0.06f, entry.upper ? -0.092f : -0.222f));
        entry.button->SetSize(coreVector2(m_rightWidth - 0.06f, 0.1f));
        entry.button->SetCenter(coreVector2(0.5f, 0.0f));
        entry.button->SetAlignment(coreVector2(-1.0f, 0.0f));
        entry.button->SetColor3(entry.color);
        SetBorderTexSize(entry.button);
    }

    // The side buttons and the corners.
    const struct
    {
        coreButton* button;
        const char* texture;
        float y;
    } sideButtons[] = {
        {&m_sideScore, "button_score.png", 0.24f},
        {&m_sideTime, "button_time.png", 0.12f},
        {&m_sideTrophy, "button_trophy.png", -0.12f},
        {&m_sideConfig, "button_config.png", -0.24f},
    };
    for (const auto& entry : sideButtons)
    {
        SetupPictureButton(entry.button, entry.texture, coreVector2(0.03f, entry.y), coreVector2(0.1f, 0.1f));
        entry.button->SetCenter(coreVector2(-0.5f, 0.0f));
        entry.button->SetAlignment(coreVector2(1.0f, 0.0f));
    }

    SetupPicture(&m_speedIcon, "icon_speed.png", "2d_color_icon_program", coreVector2(-0.01633f, -0.007f), coreVector2(0.05f, 0.05f));
    m_speedIcon.SetCenter(coreVector2(0.5f, 0.5f));
    m_speedIcon.SetAlignment(coreVector2(-1.0f, -1.0f));
    SetupLabel(&m_frameRate, 29, 8u, nullptr, coreVector2(-0.0937f, -0.015f));
    m_frameRate.SetCenter(coreVector2(0.5f, 0.5f));
    m_frameRate.SetAlignment(coreVector2(-1.0f, -1.0f));
    SetupLabel(&m_frameRateTenths, 29, 4u, nullptr, coreVector2(-0.075f, -0.015f));
    m_frameRateTenths.SetCenter(coreVector2(0.5f, 0.5f));
    m_frameRateTenths.SetAlignment(coreVector2(-1.0f, -1.0f));

    // The credit line sits in the lower left corner, as the composer line in the lower right.
    SetupLabel(&m_credit, 21, 0u, coreUtility::ToUpper(MENU_CREDIT_TEXT), coreVector2(0.01333f, 0.00933f));
    m_credit.SetCenter(coreVector2(-0.5f, -0.5f));
    m_credit.SetAlignment(coreVector2(1.0f, 1.0f));
    SetupLabel(&m_composer, 21, 0u, coreUtility::ToUpper("Music by Orvanel"), coreVector2(-0.01333f, 0.00933f));
    m_composer.SetCenter(coreVector2(0.5f, -0.5f));
    m_composer.SetAlignment(coreVector2(-1.0f, 1.0f));
    // Shares the lower right corner with the composer line, and the title pages hold both, so the
    // two texts would cover each other if shown together. It has no text yet.
    SetupLabel(&m_loggedIn, 29, 0u, nullptr, coreVector2(-0.01333f, 0.00667f));
    m_loggedIn.SetCenter(coreVector2(0.5f, -0.5f));
    m_loggedIn.SetAlignment(coreVector2(-1.0f, 1.0f));
    SetupPicture(&m_serviceIcon, "gamejolt_jolt.png", "2d_simple_program", coreVector2(-0.02f, 0.016f), coreVector2(0.072f, 0.072f));
    m_serviceIcon.SetCenter(coreVector2(0.5f, -0.5f));
    m_serviceIcon.SetAlignment(coreVector2(-1.0f, 1.0f));

    // The question overlay.
    SetupFullWindow(&m_questionDim, Grey(0.0f));
    // One overlay serves the exit, abort and return questions, so the text is left open here.
    // Below an aspect of 1.4, which includes 4:3, the smaller height is used.
    SetupLabel(&m_questionLabel, (m_aspect < 1.4f) ? 35 : 45, 0u, nullptr, coreVector2(0.0f, 0.08f));
    SetupPictureButton(&m_questionOk, "button_ok.png", coreVector2(-0.2f, -0.08f), coreVector2(0.075f, 0.075f));
    // A quarter of COLOR_GREEN mixed with white: the first component is 1 - 0.25 * (1 - 0.118) =
    // 0.7795. The cancel button does the same with COLOR_RED, and the login dialog's two buttons
    // repeat both values.
    m_questionOk.SetColor3(coreVector3(0.7795f, 0.93625f, 0.83825f));
    m_questionOk.SetFocusScale(1.2f);
    SetupPictureButton(&m_questionCancel, "button_cancel.png", coreVector2(0.2f, -0.08f), coreVector2(0.075f, 0.075f));
    m_questionCancel.SetColor3(coreVector3(1.0f, 0.81875f, 0.81875f));
    m_questionCancel.SetFocusScale(1.2f);

    // The options.
    SetupLabel(&m_videoLabel, 45, 0u, "VIDEO", coreVector2(0.46f, 0.235f));
    m_videoLabel.SetCenter(coreVector2(-0.5f, 0.0f));
    const struct
    {
        coreButton* button;
        const char* caption;
        float x;
        coreVector3 color;
    } qualityButtons[] = {
        {&m_low, "LOW", 0.29f, COLOR_GREEN},
        {&m_mid, "MID", 0.46f, COLOR_GOLD},
        {&m_high, "HIGH", 0.63f, COLOR_RED},
    };
    // The loop index is compared with the quality, so the rows must stay in the order 0, 1, 2. The
    // chosen button gets its own colour, the other two grey.
    for (int i = 0; i < 3; ++i)
    {
        coreButton* button = qualityButtons[i].button;
        SetupTextButton(button, 29, qualityButtons[i].caption);
        button->SetPosition(coreVector2(qualityButtons[i].x, 0.15f));
        button->SetSize(coreVector2(0.15f, 0.075f));
        button->SetCenter(coreVector2(-0.5f, 0.0f));
        button->SetColor3((quality == i) ? qualityButtons[i].color : Grey(0.5f));
        SetBorderTexSize(button);
    }
    SetupLabel(&m_audioLabel, 45, 0u, "AUDIO", coreVector2(0.46f, 0.04f));
    m_audioLabel.SetCenter(coreVector2(-0.5f, 0.0f));

    m_volumeBar.SetProgram("2d_color_bar_program");
    m_volumeBar.SetPosition(coreVector2(0.46f, -0.04f));
    m_volumeBar.SetSize(coreVector2(0.5f, 0.056f));
    m_volumeBar.SetCenter(coreVector2(-0.5f, 0.0f));
    m_volumeBar.SetColor3(Grey(0.5f));
    const float barY = m_volumeBar.GetPosition().y;
    const float barWidth = m_volumeBar.GetSize().x;
    const coreVector2 handleSize(0.035f, 0.085f);

    // The fill covers the handle's travel, 0.5 - 0.035 = 0.465, in proportion to the volume: 0.1
    // gives a width of 0.0465. The position below then shifts its middle to 0.23325, which keeps
    // the left edge on the bar's own at 0.21 for any width.
    const float fillWidth = (barWidth - handleSize.x) * volume;
    m_volumeFill.SetProgram("2d_color_bar_program");
    m_volumeFill.SetSize(coreVector2(fillWidth, 0.056f));
    m_volumeFill.SetPosition(coreVector2((fillWidth - barWidth) * 0.5f + 0.46f, barY));
    m_volumeFill.SetCenter(coreVector2(-0.5f, 0.0f));
    m_volumeFill.SetColor3(COLOR_BLUE * 0.95f);

    SetupPicture(&m_loudIcon, "icon_audio_1.png", "2d_color_icon_program", coreVector2(0.68f, barY), coreVector2(0.05f, 0.05f));
    m_loudIcon.SetCenter(coreVector2(-0.5f, 0.0f));
    // A focus scale of 0 leaves the icon no area for the pointer, so it does not take the focus
    // from the bar it lies on. The marks on the trophies and on the submit button use the same
    // setting.
    m_loudIcon.SetFocusScale(0.0f);
    SetupPicture(&m_quietIcon, "icon_audio_2.png", "2d_color_icon_program", coreVector2(0.24f, barY), coreVector2(0.05f, 0.05f));
    m_quietIcon.SetCenter(coreVector2(-0.5f, 0.0f));
    m_quietIcon.SetFocusScale(0.0f);

    // The middle runs from 0.2275 at volume 0 to 0.6925 at 1, which keeps the handle within the
    // bar's 0.21 to 0.71. At 0.1 it is 0.274, and the left edge, 0.2565, meets the end of the
    // fill. Fill and handle have to be changed together, or a gap opens between them.
    SetupPictureButton(&m_volumeHandle, "default_black.png", coreVector2((volume - 0.5f) * (barWidth - handleSize.x) + 0.46f, barY), handleSize);
    m_volumeHandle.SetProgram("2d_border_program");
    m_volumeHandle.SetCenter(coreVector2(-0.5f, 0.0f));
    m_volumeHandle.SetColor3(Grey(0.0f));
    SetBorderTexSize(&m_volumeHandle);

    SetupLabel(&m_loginLabelOptions, 21, 0u, "LOG INTO", coreVector2(0.413f, -0.195f));
    m_loginLabelOptions.SetCenter(coreVector2(-0.5f, 0.0f));
    SetupPicture(&m_serviceLogoOptions, "gamejolt_logo.png", "2d_simple_program", coreVector2(0.413f, -0.238f), coreVector2(0.6144f, 0.0768f));
    m_serviceLogoOptions.SetCenter(coreVector2(-0.5f, 0.0f));
    SetupPictureButton(&m_loginButtonOptions, "button_login.png", coreVector2(0.63f, CORE_BUILD_OPTION(_CORE_DEBUG_) ? -0.33f : -0.221f), coreVector2(0.075f, 0.075f));
    m_loginButtonOptions.SetCenter(coreVector2(-0.5f, 0.0f));
    m_loginButtonOptions.SetAlignment(coreVector2(1.0f, 0.0f));

    // The login dialog, placed from its box.
    SetupFullWindow(&m_loginDim, Grey(0.0f));
    m_loginBox.SetProgram("2d_border_program");
    m_loginBox.SetPosition(coreVector2(0.0f, 0.25f));
    m_loginBox.SetSize(coreVector2(0.62f, 0.37f));
    m_loginBox.SetColor3(Grey(0.05f));
    SetBorderTexSize(&m_loginBox);
    // The parts of the dialog are placed by offsets from these copies, so moving the box moves
    // them along. The box needs its final place and size before this point.
    const coreVector2 box = m_loginBox.GetPosition();
    const coreVector2 boxSize = m_loginBox.GetSize();

    SetupLabel(&m_loginTitle, 45, 0u, "LOGIN", box + coreVector2(0.0f, 0.11f));
    SetupLabel(&m_guestTitle, 45, 0u, "SUBMIT", m_loginTitle.GetPosition());
    SetupLabel(&m_userNameLabel, 29, 0u, "USER NAME", box + coreVector2(-0.27f, 0.02f));
    m_userNameLabel.SetAlignment(coreVector2(1.0f, 0.0f));
    SetupLabel(&m_tokenLabel, 29, 0u, "TOKEN", box + coreVector2(-0.27f, -0.05f));
    m_tokenLabel.SetAlignment(coreVector2(1.0f, 0.0f));
    SetupLabel(&m_nameLabel, 29, 0u, "NAME", box + coreVector2(-0.27f, 0.02f));
    m_nameLabel.SetAlignment(coreVector2(1.0f, 0.0f));
    // The caption starts 0.27 left of the dialog's middle and the text box, aligned by its right
    // edge, ends 0.27 right of it, which leaves 0.04 to the border on both sides. With a width of
    // 0.35 the text box spans -0.08 to 0.27.
    SetupTextBox(&m_userNameBox, 32u, m_userNameLabel.GetPosition() + coreVector2(0.54f, 0.0f), coreVector2(0.35f, 0.05f));
    SetupTextBox(&m_tokenBox, 64u, m_tokenLabel.GetPosition() + coreVector2(0.54f, 0.0f), m_userNameBox.GetSize());
    // Every character of the token shows as "*", typed or set from the saved credentials.
    m_tokenBox.SetReplace('*');
    SetupTextBox(&m_guestNameBox, 32u, m_nameLabel.GetPosition() + coreVector2(0.54f, 0.0f), m_userNameBox.GetSize() + coreVector2(0.085f, 0.0f));

    // Half the button's 0.075 plus a gap of 0.02 makes 0.0575: the button stands 0.02 outside the
    // box's right side and 0.02 below its top edge. The cancel button mirrors this at the bottom
    // edge.
    SetupPictureButton(&m_dialogOk, "button_ok.png", coreVector2(box.x + boxSize.x * 0.5f + 0.0575f, box.y + boxSize.y * 0.5f - 0.0575f), coreVector2(0.075f, 0.075f));
    m_dialogOk.SetColor3(coreVector3(0.7795f, 0.93625f, 0.83825f));
    SetupPictureButton(&m_dialogCancel, "button_cancel.png", coreVector2(box.x + boxSize.x * 0.5f + 0.0575f, box.y - boxSize.y * 0.5f + 0.0575f), coreVector2(0.075f, 0.075f));
    m_dialogCancel.SetColor3(coreVector3(1.0f, 0.81875f, 0.81875f));
    SetupLabel(&m_dialogMessage, 21, 32u, nullptr, box + coreVector2(0.0f, -0.122f));
    SetupLabel(&m_orLogIn, 21, 0u, "OR LOG INTO", box + coreVector2(-0.047f, -0.067f));
    SetupPicture(&m_serviceLogoDialog, "gamejolt_logo.png", "2d_simple_program", box + coreVector2(-0.047f, -0.11f), coreVector2(0.6144f, 0.0768f));
    SetupPictureButton(&m_dialogLogin, "button_login.png", box + coreVector2(0.17f, -0.093f), coreVector2(0.075f, 0.075f));
    m_dialogLogin.SetAlignment(coreVector2(1.0f, 0.0f));

    // Results, score tables and trophies.
    m_submitted.SetTexture(0u, "icon_success.png");
    m_submitted.SetProgram("default_label_program");
    // Lies 0.03 inside the submit button's right edge. The position is read from the button, so
    // this has to come after the loop that places it.
    m_submitted.SetPosition(m_submit.GetPosition() + coreVector2(-0.03f, 0.0f));
    m_submitted.SetSize(coreVector2(0.06f, 0.06f));
    m_submitted.SetCenter(coreVector2(0.5f, 0.0f));
    m_submitted.SetAlignment(coreVector2(-1.0f, 0.0f));
    m_submitted.SetFocusScale(0.0f);

    for (int t = 0; t < 2; ++t)
    {
        coreLabel& title = m_tableLabels[t];
        SetupLabel(&title, 45, 0u, t ? "TIME" : "SCORE", coreVector2(0.46f, 0.235f));
        for (int r = 0; r < 8; ++r)
        {
            const float y = 0.16f - 0.04f * static_cast<float>(r);
            // One array holds both tables: titles at 0 and 1, then 24 labels for each table (8
            // rows of rank, name and value), then pairs from 50 on with one label for each table.
            // Row 2 of the time table (t = 1) starts at 2 + 24 + 6 = 32, so its name is 33 and its
            // value 34. Filling the side menu below repeats this arithmetic.
            coreLabel& rank = m_tableLabels[2 + t * 24 + r * 3];
            coreLabel& name = m_tableLabels[3 + t * 24 + r * 3];
            coreLabel& value = m_tableLabels[4 + t * 24 + r * 3];
            char text[16];
            std::snprintf(text, sizeof(text), "%d.", r + 1);
            SetupLabel(&rank, 23, 4u, text, coreVector2(0.252f, y));
            rank.SetAlignment(coreVector2(-1.0f, 0.0f));
            rank.SetColor3(Grey(0.75f));
            SetupLabel(&name, 23, 24u, "-", coreVector2(0.26534f, y));
            name.SetAlignment(coreVector2(1.0f, 0.0f));
            name.SetColor3((r < 3) ? COLOR_GOLD : Grey(1.0f));
            SetupLabel(&value, 23, 16u, "-", coreVector2(0.692f, y));
            value.SetAlignment(coreVector2(-1.0f, 0.0f));
            value.SetColor3(Grey(0.75f));
        }
        SetupLabel(&m_tableLabels[50 + t], 29, 0u, "YOUR BEST", coreVector2(0.46f, -0.195f));
        SetupLabel(&m_tableLabels[52 + t], 29, 16u, "-", coreVector2(0.46f, -0.195f - 0.04667f));
        m_tableLabels[52 + t].SetColor3(Grey(0.75f));
        SetupLabel(&m_tableLabels[54 + t], 21, 16u, nullptr, coreVector2(0.28f, m_tableLabels[52 + t].GetPosition().y));
        m_tableLabels[54 + t].SetColor3(Grey(0.75f));
    }
    // SetupLabel leaves the centre alone, so this one pass ties the table labels to the screen's
    // left edge, like the box behind them.
    for (coreLabel& label : m_tableLabels) label.SetCenter(coreVector2(-0.5f, 0.0f));

    SetupPictureButton(&m_scroll, "button_scroll.png", coreVector2(0.63f, -0.221f), coreVector2(0.075f, 0.075f));
    m_scroll.SetCenter(coreVector2(-0.5f, 0.0f));
    m_scroll.SetAlignment(coreVector2(1.0f, 0.0f));

    for (int j = 0; j < 2; ++j)
    {
        const float titleY = 0.235f - 0.14f * static_cast<float>(j);
        // Titles are at 0 and 1, values at 2 and 3, small labels at 4 and 5, with the score first
        // in each pair. The value stands 0.06 under its title: 0.235 and 0.175 for the score,
        // 0.095 and 0.035 for the time.
        SetupLabel(&m_resultLabels[j], 45, 0u, j ? "YOUR TIME" : "YOUR SCORE", coreVector2(middle, titleY));
        SetupLabel(&m_resultLabels[2 + j], 45, 16u, "-", coreVector2(middle, titleY - 0.06f));
        m_resultLabels[2 + j].SetColor3(Grey(0.75f));
        // The middle minus half the width is the right box's left edge, and the label is centred
        // 0.13 inside it. The tables keep the same distance in the left box: 0.28 - 0.15.
        SetupLabel(&m_resultLabels[4 + j], 21, 16u, nullptr, coreVector2(middle - m_rightWidth * 0.5f + 0.13f, titleY - 0.06f));
        m_resultLabels[4 + j].SetColor3(Grey(0.75f));
    }
    for (coreLabel& label : m_resultLabels) label.SetCenter(coreVector2(0.5f, 0.0f));

    SetupLabel(&m_trophiesLabel, 45, 0u, "TROPHIES", coreVector2(0.46f, 0.235f));
    m_trophiesLabel.SetCenter(coreVector2(-0.5f, 0.0f));
    const coreVector3 palette[] = {COLOR_GOLD, COLOR_ORANGE, COLOR_RED, COLOR_PURPLE, COLOR_BLUE, COLOR_GREEN};
    for (int k = 0; k < MENU_TROPHIES; ++k)
    {
        // Five columns around the left box's middle, rows filled from the top; both divisions are
        // whole-number ones. Trophy 7 is in column 2 of row 1, which gives x = 0.46 and y = -0.075
        // + 0.105 = 0.03.
        const coreVector2 position(0.46f + 0.105f * static_cast<float>(k % 5 - 2), -0.075f - 0.105f * static_cast<float>(k / 5 - 2));
        SetupPicture(&m_trophyIcons[k], (k == 14) ? "trophy_2.png" : "trophy_1.png", "2d_simple_program", position, coreVector2(0.09f, 0.09f));
        m_trophyIcons[k].SetCenter(coreVector2(-0.5f, 0.0f));
        // Every seventh trophy, starting with 0, is light grey, and the six after it run through
        // the palette. Subtracting k / 7 + 1 leaves out the greys passed so far: trophy 6 gives 5,
        // green, and trophy 8 gives 8 - 1 - 1 = 6, which wraps to 0, gold.
        m_trophyIcons[k].SetColor3((k % 7 == 0) ? Grey(0.9f) : palette[(k - k / 7 - 1) % 6]);

        m_achievedMarks[k].SetTexture(0u, "icon_success.png");
        m_achievedMarks[k].SetProgram("default_label_program");
        m_achievedMarks[k].SetPosition(position);
        m_achievedMarks[k].SetSize(coreVector2(0.06f, 0.06f));
        m_achievedMarks[k].SetCenter(coreVector2(-0.5f, 0.0f));
        m_achievedMarks[k].SetFocusScale(0.0f);
    }
    for (int k = 0; k < 4; ++k)
    {
        // The first four trophies get a question mark on top, placed from their icons, which the
        // loop above must have positioned.
        SetupLabel(&m_secretMarks[k], 45, 2u, "?", m_trophyIcons[k].GetPosition());
        m_secretMarks[k].SetCenter(coreVector2(-0.5f, 0.0f));
        m_secretMarks[k].SetFocusScale(0.0f);
    }
    SetupLabel(&m_trophyTitle, 29, 32u, "-", coreVector2(0.46f, -0.172f));
    m_trophyTitle.SetCenter(coreVector2(-0.5f, 0.0f));
    for (int k = 0; k < 2; ++k)
    {
        SetupLabel(&m_trophyDescription[k], 21, 64u, "-", coreVector2(0.46f, -0.172f - 0.04667f - 0.03f * static_cast<float>(k)));
        m_trophyDescription[k].SetCenter(coreVector2(-0.5f, 0.0f));
        m_trophyDescription[k].SetColor3(Grey(0.75f));
    }
    // The message lines take the places of the tables' last three rows, which hide while they
    // show (the rows' labels would lie under them).
    for (int i = 0; i < 3; ++i)
    {
        // Rows count from 0, so the lines lie at -0.04, -0.08 and -0.12, the heights of ranks 6 to
        // 8. A new row spacing in the tables has to be repeated here.
        SetupLabel(&m_tableMessages[i], 29, 24u, nullptr, coreVector2(0.46f, 0.16f - 0.04f * static_cast<float>(5 + i)));
        m_tableMessages[i].SetCenter(coreVector2(-0.5f, 0.0f));
    }
    // The middle stands 0.05 in from the left box's right and top edges, at x = 0.31 + 0.41 = 0.72
    // and y = 0.26. The tables, the trophies and the options share this one icon.
    SetupPicture(&m_loadingIcon, "icon_load.png", "2d_color_icon_program",
                 coreVector2(m_leftBox.GetSize().x * 0.5f + 0.41f, m_leftBox.GetSize().y * 0.5f - 0.05f), coreVector2(0.05f, 0.05f));
    m_loadingIcon.SetCenter(coreVector2(-0.5f, 0.0f));
    m_loadingIcon.SetColor3(COLOR_GOLD);

    // Sounds.
    m_clickSound = GameSound("menu.wav");
    m_achieveSound = GameSound("achieve.wav");
    m_recordSound = GameSound("record.wav");
    m_flashSound = GameSound("flash.wav");
    // Registers the address of a member, and only after the sound has been assigned, because the
    // task may read it from the resource thread from then on. There is a single slot, so a second
    // menu alive at the same time would replace this one's sound.
    SetRecordSound(&m_recordSound);

    // The intro and its frame.
    AddObject(0u, &m_blackCover);
    // The list's type is spelled out because the pointers have different types: plain braces would
    // give the compiler no common element type.
    for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_blackCover, &m_madeBy, &m_for, &m_makerLogo, &m_serviceLogoIntro}) AddObject(1u, object);
    AddObject(3u, &m_bigLogo);
    AddObject(5u, &m_whiteFlash);

    // Title, exit question, login over the title.
    for (std::uint8_t page = MENU_TITLE; page <= MENU_LOGIN_TITLE; ++page)
    {
        // The question and login pages repeat all widgets of the title, so the title stays on
        // screen behind them. The loop relies on the three page numbers following one another,
        // with MENU_TITLE first and MENU_LOGIN_TITLE last; the pause and results loops need the
        // same of theirs.
        for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_leftBox, &m_rightBox, &m_smallLogo, &m_start, &m_exit, &m_sideScore, &m_sideTime, &m_sideTrophy, &m_sideConfig,
                                                                         &m_speedIcon, &m_frameRate, &m_frameRateTenths, &m_credit, &m_composer, &m_serviceIcon, &m_loggedIn, &m_sideMenu})
            AddObject(page, object);
    }
    // One question overlay and one login dialog serve title, pause and results. Their state is
    // therefore shared: text and colours set for one question remain until the next one sets its
    // own.
    const std::initializer_list<coreObject2D*> question = {&m_questionDim, &m_questionLabel, &m_questionOk, &m_questionCancel};
    const std::initializer_list<coreObject2D*> dialog = {&m_loginDim, &m_loginMenu};
    for (coreObject2D* object : question) AddObject(MENU_EXIT_QUESTION, object);
    for (coreObject2D* object : dialog) AddObject(MENU_LOGIN_TITLE, object);

    // Pause, abort question, login over the pause.
    for (std::uint8_t page = MENU_PAUSE; page <= MENU_LOGIN_PAUSE; ++page)
    {
        for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_blackCover, &m_leftBox, &m_rightBox, &m_pauseLabel, &m_resume, &m_abort, &m_sideTrophy, &m_sideConfig,
                                                                         &m_speedIcon, &m_frameRate, &m_frameRateTenths, &m_serviceIcon, &m_loggedIn, &m_sideMenu})
            AddObject(page, object);
    }
    for (coreObject2D* object : question) AddObject(MENU_ABORT_QUESTION, object);
    for (coreObject2D* object : dialog) AddObject(MENU_LOGIN_PAUSE, object);

    // Results, return question, login over the results.
    for (std::uint8_t page = MENU_RESULTS; page <= MENU_LOGIN_RESULTS; ++page)
    {
        for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_blackCover, &m_leftBox, &m_rightBox, &m_resultLabels[0], &m_resultLabels[2], &m_resultLabels[4], &m_resultLabels[1],
                                                                         &m_resultLabels[3], &m_resultLabels[5], &m_submit, &m_return, &m_sideScore, &m_sideTime, &m_sideTrophy, &m_sideConfig,
                                                                         &m_speedIcon, &m_frameRate, &m_frameRateTenths, &m_serviceIcon, &m_loggedIn, &m_submitted, &m_sideMenu})
            AddObject(page, object);
    }
    for (coreObject2D* object : question) AddObject(MENU_RETURN_QUESTION, object);
    for (coreObject2D* object : dialog) AddObject(MENU_LOGIN_RESULTS, object);

    // The side menu: the two score tables, the trophy wall, the options.
    for (std::uint8_t t = 0u; t < 2u; ++t)
    {
        // Here t is both the side page and the table, so the score table has to be side page 0 and
        // the time table side page 1. Message lines, loading icon and scroll button are single
        // widgets standing on both pages.
        m_sideMenu.AddObject(t, &m_tableLabels[t]);
        for (int i = 0; i < 24; ++i) m_sideMenu.AddObject(t, &m_tableLabels[2 + t * 24 + i]);
        for (int base : {50, 52, 54, 56}) m_sideMenu.AddObject(t, &m_tableLabels[base + t]);
        for (coreLabel& line : m_tableMessages) m_sideMenu.AddObject(t, &line);
        m_sideMenu.AddObject(t, &m_loadingIcon);
        m_sideMenu.AddObject(t, &m_scroll);
    }
    m_sideMenu.AddObject(SIDE_TROPHIES, &m_trophiesLabel);
    for (int k = 0; k < MENU_TROPHIES; ++k)
    {
        m_sideMenu.AddObject(SIDE_TROPHIES, &m_trophyIcons[k]);
        m_sideMenu.AddObject(SIDE_TROPHIES, &m_achievedMarks[k]);
    }
    for (coreLabel& mark : m_secretMarks) m_sideMenu.AddObject(SIDE_TROPHIES, &mark);
    m_sideMenu.AddObject(SIDE_TROPHIES, &m_trophyTitle);
    for (coreLabel& line : m_trophyDescription) m_sideMenu.AddObject(SIDE_TROPHIES, &line);
    m_sideMenu.AddObject(SIDE_TROPHIES, &m_loadingIcon);
    for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_videoLabel, &m_low, &m_mid, &m_high, &m_audioLabel, &m_volumeBar, &m_volumeFill, &m_loudIcon, &m_quietIcon,
                                                                     &m_volumeHandle, &m_serviceLogoOptions, &m_loginButtonOptions, &m_loginLabelOptions, &m_loadingIcon})
        m_sideMenu.AddObject(SIDE_OPTIONS, object);

    // The login menu: log in, guest name.
    for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_loginBox, &m_loginTitle, &m_userNameLabel, &m_tokenLabel, &m_userNameBox, &m_tokenBox, &m_dialogOk, &m_dialogCancel, &m_dialogMessage})
        m_loginMenu.AddObject(LOGIN_PAGE, object);
    // The box and its two buttons stand on both login pages, so whatever handles a click on them
    // has to check which page is current. The guest page has a way to the login where the other
    // shows its message.
    for (coreObject2D* object : std::initializer_list<coreObject2D*>{&m_loginBox, &m_guestTitle, &m_nameLabel, &m_guestNameBox, &m_dialogOk, &m_dialogCancel, &m_orLogIn, &m_serviceLogoDialog, &m_dialogLogin})
        m_loginMenu.AddObject(LOGIN_GUEST, object);

    // Started last, once the pages are filled.
    m_introTimer.Play(true);
}

cMenu::~cMenu()
{
    // A record sound still queued finds none and stays silent.
    SetRecordSound(nullptr);
}
