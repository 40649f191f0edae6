// The rock. Heights are kept above the resting level (the ground), which follows from the
// model's radius; gravity and the steering run on time channel 1, the roll and the waves' drift
// on channel 0, the sparks and the wave timers on the plain frame time.
#include "game/cRock.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL_scancode.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGameRandom.h"
#include "game/cGameSound.h"
#include "game/cPopupText.h"
#include "game/cTextList.h"

namespace
{
// Runs the rock's jump, bounce, fall and steering together with the shadow, waves, sounds and
// sparks that go with them. Move works in a fixed order: input, fall test, gravity or bounce,
// steering, and only then the new position, so the tests see where the rock stood after the last
// frame. Velocity and height are the state the steps share. Jump, the landing and Burst start
// waves through StartWave, and Move then grows, drifts and fades them until their timers end.
constexpr coreVector3 RAMPAGE_COLORS[6] = {
    coreVector3(1.0f, 0.824f, 0.392f), coreVector3(1.0f, 0.443f, 0.227f), coreVector3(1.0f, 0.275f, 0.275f),
    coreVector3(0.71f, 0.333f, 1.0f), coreVector3(0.102f, 0.702f, 1.0f), coreVector3(0.118f, 0.745f, 0.353f)};

// The wave timers run from 0 to 1, so a speed of 4 makes a wave last a quarter of a second.
constexpr float WAVE_SPEEDS[ROCK_WAVES] = {4.0f, 6.0f, 4.0f};
// The parameter means something else for each wave: the size of the first, the opacity of the
// second and the drift factor of the third.
constexpr float WAVE_PARAMETERS[ROCK_WAVES] = {60.0f, 0.0f, 1.0f};
constexpr float SPARK_SCALE = 6.2f;
constexpr float SPARK_SPREAD = 3.8f;
constexpr float SPARK_LIFE_SPEED = 2.0f;

// The second joystick, or the first again when there is only one entry.
std::size_t SecondJoystick()
{
    return Core::Input->GetJoystickNum() > 1u ? 1u : 0u;
}

void RestartTimer(coreTimer& timer)
{
    timer.SetValue(0.0f);
    timer.SetCurrentLoop(0u);
    timer.SetRunning(true);
}
}

// The rock starts in the air and counts as jumping, so Jump is refused until the first landing.
cRock::cRock()
    : m_effect(g_pParticleSystem.get())
    , m_velocity(0.0f)
    , m_height(ROCK_START_HEIGHT)
    , m_rampage(false)
    , m_fallen(false)
    , m_jumping(true)
    , m_landed(false)
    , m_jumps(0)
    , m_holeJumps(0)
    , m_rollAngle(0.0f)
    , m_gameTime(0.0f)
{
    DefineModel("rock.md5mesh");
    SetTexture(0u, "rock.png");
    SetProgram("rock_program");
    SetSize(coreVector3(ROCK_SIZE, ROCK_SIZE, ROCK_SIZE));
    SetOrientation(coreVector3(1.0f, 0.0f, 0.0f));

    m_shadow.DefineModel("default_square.md5mesh");
    m_shadow.SetTexture(0u, "effect_shadow.png");
    m_shadow.SetProgram("shadow_program");
    m_shadow.SetDirection(coreVector3(0.0f, 0.0f, -1.0f));

    for (int i = 0; i < ROCK_WAVES; ++i)
    {
        m_waves[i].DefineModel("default_square.md5mesh");
        m_waves[i].SetTexture(0u, "effect_wave.png");
        m_waves[i].SetProgram("wave_program");
        m_waveTimers[i] = coreTimer(1.0f, WAVE_SPEEDS[i], 1u);
        m_waveParameters[i] = WAVE_PARAMETERS[i];
    }
    m_waves[0].SetDirection(coreVector3(0.0f, 0.0f, -1.0f));
    m_waves[1].SetDirection(coreVector3(0.0f, 0.0f, -1.0f));
    m_waves[2].SetOrientation(coreVector3(0.0f, 0.0f, 1.0f));

    m_dust = GameSound("dust.wav");
    m_bump = GameSound("bump.wav");
    m_woosh = GameSound("woosh.wav");

    // The ground depends on the model and the size, so this has to follow DefineModel and SetSize.
    SetPosition(coreVector3(0.0f, 0.0f, GetGround() + m_height));
}

cRock::~cRock() = default;

// A radius of 1 at size 5 puts the ground at -15. Until the model is ready the radius counts as 0
// and the ground is -20, so the result can change between frames and should be asked for anew, not
// stored.
float cRock::GetGround() const
{
    const float radius = GetModel().IsUsable() && GetModel().GetStatus() == CORE_OK ? GetModel()->GetRadius() : 0.0f;
    return radius * GetSize().x - 20.0f;
}

coreVector3 cRock::GetRampageColor() const
{
    // Each colour lasts a third of a second and the cycle two seconds: a game time of 1.5 gives
    // index 4. The time must not be negative, or the index would fall before the table.
    return RAMPAGE_COLORS[static_cast<int>(m_gameTime * 3.0f) % 6];
}

bool cRock::Jump(float force)
{
    // The flag is cleared only by a landing, which rules out a second jump in the air.
    if (m_fallen || m_jumping) return false;

    m_velocity = force;
    ++m_jumps;
    m_jumping = true;
    m_waveParameters[0] = 10.0f * force;
    const coreVector3& position = GetPosition();
    // A height above 0 in the background marks a hole. Only the point under the rock's centre is
    // asked here, unlike the four points of the fall test.
    if (g_pBackground && g_pBackground->GetHeight(position.xy(), g_pBackground->GetPosition().xy()) > 0.0f) ++m_holeJumps;
    PlayGameSound(m_dust, this, 0.4f, 1.8f, 0.05f, false, position);
    StartWave(0, coreVector3(position.x, position.y, -20.0f), m_waveParameters[0]);
    return true;
}

// Each index has a single object and timer, so starting a wave that still runs moves it and begins
// it again. The direction is left as it was.
void cRock::StartWave(int index, const coreVector3& position, float parameter)
{
    m_waves[index].SetPosition(position);
    m_waveParameters[index] = parameter;
    RestartTimer(m_waveTimers[index]);
}

void cRock::Move()
{
    const float channel0 = Core::System->GetTime(0);
    const float channel1 = Core::System->GetTime(1);
    const float frameTime = Core::System->GetTime(-1);
    coreVector3 position = GetPosition();

    // Roll.
    m_rollAngle += channel0 * 10.0f;
    // The direction turns in the plane perpendicular to the x orientation, which makes the rock
    // roll forwards about its side axis.
    SetDirection(coreVector3(0.0f, std::sin(m_rollAngle), std::cos(m_rollAngle)));

    // Jump input comes before the fall test, so a jump in the last moment saves the rock.
    const CoreInput* input = Core::Input;
    const bool jump = input->GetKeyboardButton(SDL_SCANCODE_W, CORE_BUTTON_PRESS) || input->GetKeyboardButton(SDL_SCANCODE_UP, CORE_BUTTON_PRESS) ||
                      input->GetKeyboardButton(SDL_SCANCODE_SPACE, CORE_BUTTON_PRESS) || input->GetMouseButton(1, CORE_BUTTON_PRESS) ||
                      input->GetJoystickButton(0u, 0, CORE_BUTTON_PRESS) || input->GetJoystickButton(SecondJoystick(), 0, CORE_BUTTON_PRESS);
    // A jump that succeeds makes the velocity positive, and the test below lets only a rock that
    // is not rising fall.
    if (jump) Jump(ROCK_JUMP_FORCE);

    const float ground = GetGround();
    if (!m_fallen && position.z < ground && m_velocity <= 0.0f && g_pBackground)
    {
        const coreVector2 floor = g_pBackground->GetPosition().xy();
        const coreVector2 points[4] = {coreVector2(position.x - 1.2f, position.y), coreVector2(position.x + 1.2f, position.y),
                                       coreVector2(position.x, position.y - 1.2f), coreVector2(position.x, position.y + 1.2f)};
        // All four points, 1.2 from the centre, must lie over a hole, so a rock that still touches
        // an edge is carried. Once set, the flag blocks jumps and landings and keeps gravity on
        // below the ground.
        if (std::all_of(std::begin(points), std::end(points), [&](const coreVector2& point) { return g_pBackground->GetHeight(point, floor) > 0.0f; }))
        {
            m_fallen = true;
            if (g_pPopupText && g_pFallTexts) g_pPopupText->AddText(g_pFallTexts->Next(), position, coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }

    m_landed = false;
    // A rock below the ground that already moves upwards takes neither branch: it gets no gravity
    // and no second bounce until it is out again.
    if (position.z >= ground || m_fallen)
    {
        m_velocity -= channel1 * 20.0f;
    }
    else if (m_velocity < 0.0f)
    {
        if (m_velocity < -1.0f)
        {
            // Hits slower than 3 sound lower: a velocity of -2 gives a pitch of 0.55, and from -3
            // on it is 0.75. The volume grows with the speed, 0.08 in the same case.
            const float pitch = 3.0f + m_velocity > 0.0f ? 0.75f - 0.2f * (3.0f + m_velocity) : 0.75f;
            PlayGameSound(m_bump, this, -m_velocity * 0.04f, pitch, 0.05f, false, position);
        }
        // A hit faster than 8 starts the large wave at size 60. Slower ones start the small wave,
        // whose opacity is a fifth of the speed: 3 gives 0.6, and 5 or more gives 1.
        if (m_velocity < -8.0f) StartWave(0, coreVector3(position.x, position.y, -20.0f), 60.0f);
        else if (m_velocity < -1.0f) StartWave(1, coreVector3(position.x, position.y, -20.0f), std::clamp(-m_velocity * 0.2f, 0.0f, 1.0f));

        // Even the faintest touch counts as a landing and allows the next jump, although sound and
        // wave need a speed above 1.
        m_jumping = false;
        m_landed = true;
        // Half the speed is returned upwards: a hit at -6 leaves at 3, and repeated bounces die
        // down.
        m_velocity *= -0.5f;
    }

    // Steering, also after a fall.
    const float step = channel1 * 100.0f;
    const std::size_t second = SecondJoystick();
    // Left is tested first and wins when both sides are held. A stick counts by its sign alone, so
    // a slight tilt steers as fast as a full one.
    if (input->GetKeyboardButton(SDL_SCANCODE_A, CORE_BUTTON_HOLD) || input->GetKeyboardButton(SDL_SCANCODE_LEFT, CORE_BUTTON_HOLD) || input->GetJoystickAxis(0u, 0) < 0.0f ||
        input->GetJoystickAxis(second, 0) < 0.0f)
        position.x -= step;
    else if (input->GetKeyboardButton(SDL_SCANCODE_D, CORE_BUTTON_HOLD) || input->GetKeyboardButton(SDL_SCANCODE_RIGHT, CORE_BUTTON_HOLD) || input->GetJoystickAxis(0u, 0) > 0.0f ||
             input->GetJoystickAxis(second, 0) > 0.0f)
        position.x += step;

    // Uses the velocity after gravity or the bounce. A channel time of 0.01 at velocity 10 raises
    // the rock by 2.
    m_height += channel1 * m_velocity * 20.0f;
    // The height is added to the current ground, so the rock follows when the ground changes. Its
    // y is held at 0, and the floor moves instead.
    position = coreVector3(std::clamp(position.x, -ROCK_LANE_LIMIT, ROCK_LANE_LIMIT), 0.0f, ground + m_height);
    SetPosition(position);

    // The spark trail: two particles whenever the counter passes a whole unit.
    if (m_gameTime >= ROCK_SPARK_TIME)
    {
        // Counts 60 units per second. A frame of 0.02 s adds 1.2, which emits one pair and keeps
        // 0.2; a long frame still emits only one pair, as the other whole units are dropped.
        float counter = m_effect.GetCounter() + frameTime * 60.0f;
        if (counter >= 1.0f)
        {
            counter -= std::floor(counter);
            CreateSparks(2, 10.0f, -30.0f, true);
        }
        m_effect.SetCounter(counter);
    }

    // Shadow.
    m_shadow.SetPosition(coreVector3(position.x, 0.0f, -20.0f));
    // Between heights of -20 and above, the term reduces to 1 - 0.018 * height: at 20 the shadow
    // has 64 percent of its size, and from about 56 on it is held at 0 instead of turning
    // negative.
    m_shadow.SetSize(GetSize() * 2.344f * std::max(0.0f, 1.0f - (std::abs(-20.0f - m_height) - 20.0f) * 0.018f));
    // After a fall the shadow fades with depth: a height of -5 halves it and -10 takes it away.
    m_shadow.SetAlpha(m_fallen ? std::min(1.0f, 1.0f + m_height * 0.1f) : 1.0f);
    m_shadow.Move();

    // Waves.
    for (int i = 0; i < ROCK_WAVES; ++i)
    {
        coreTimer& timer = m_waveTimers[i];
        if (!timer.IsRunning()) continue;
        timer.Update(1.0f);
        const float value = timer.GetValue();

        coreObject3D& wave = m_waves[i];
        coreVector3 wavePosition = wave.GetPosition();
        // The waves drift back 30 units per second of channel 0. Only the third has a factor, so a
        // speed-up wave with parameter 2 drifts 60.
        wavePosition.y -= channel0 * 1.25f * 24.0f * (i == 2 ? m_waveParameters[2] : 1.0f);
        wave.SetPosition(wavePosition);
        if (i == 0)
        {
            const float size = 0.781f * m_waveParameters[0] * value;
            wave.SetSize(coreVector3(size, size, size));
            // The factor of 1.5 keeps the alpha at 1 or more for the first third of the wave's
            // life, so the fade sets in late.
            wave.SetAlpha((1.0f - value) * 1.5f);
        }
        else if (i == 1)
        {
            const float size = 23.44f * value;
            wave.SetSize(coreVector3(size, size, size));
            wave.SetAlpha((1.0f - value) * m_waveParameters[1]);
        }
        else
        {
            const float size = 70.0f * value;
            wave.SetSize(coreVector3(size, size, size));
            wave.SetAlpha((1.0f - value) * 1.5f);
        }
        wave.Move();
    }

    coreObject3D::Move();
}

// The spread acts across the lane and in height, while the rise acts along y and grows with the
// current game speed.
void cRock::CreateSparks(int count, float spread, float rise, bool rampageColors)
{
    if (!g_pParticleSystem || !m_effect.GetTarget()) return;
    for (int i = 0; i < count; ++i)
    {
        coreParticle* particle = g_pParticleSystem->CreateParticle(m_effect.GetTarget());
        // When no particle is to be had, the rest of the batch is given up.
        if (!particle) return;
        const coreVector3 offset = RandomDirection3() * (RandomUnit() * SPARK_SPREAD);
        particle->state.position = GetPosition() + offset;
        particle->state.scale = SPARK_SCALE;
        particle->state.angle = 0.0f;
        particle->state.color = coreVector4(1.0f, 1.0f, 1.0f, 0.6f);
        // During a rampage about three in four sparks take its colour and the rest stay white. The
        // random value is drawn last in the condition, so no value is used up outside a rampage.
        if (rampageColors && m_rampage && Core::Rand->Raw() % 4 != 0) particle->state.color = coreVector4(GetRampageColor(), 0.9f);

        const coreVector2 sideways = RandomDirection2() * (RandomUnit() * spread);
        particle->change.position = coreVector3(sideways.x, rise * g_fCurrentSpeed, sideways.y);
        particle->change.scale = 0.0f;
        particle->change.angle = 0.0f;
        particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
        particle->speed = SPARK_LIFE_SPEED;
    }
}

// Throws 22 particles of one colour from the rock's centre, up to 70 to either side and up to 45
// in the plane of y and z. Unlike the sparks, they ignore the game speed.
void cRock::CreateBurst(const coreVector4& color)
{
    if (!g_pParticleSystem || !m_effect.GetTarget()) return;
    for (int i = 0; i < 22; ++i)
    {
        coreParticle* particle = g_pParticleSystem->CreateParticle(m_effect.GetTarget());
        if (!particle) return;
        particle->state.position = GetPosition();
        particle->state.scale = SPARK_SCALE;
        particle->state.angle = 0.0f;
        particle->state.color = color;
        const coreVector2 upwards = RandomDirection2() * (RandomUnit() * 45.0f);
        const float x = 140.0f * RandomUnit() - 70.0f;
        particle->change.position = coreVector3(x, upwards.x, upwards.y);
        particle->change.scale = 0.0f;
        particle->change.angle = 0.0f;
        particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
        particle->speed = SPARK_LIFE_SPEED;
    }
}

// Any other kind does nothing. The speed-up and the rampage start share the third wave, so the
// later one replaces the earlier.
void cRock::Burst(std::uint8_t kind)
{
    const coreVector3& position = GetPosition();
    if (kind == ROCK_BURST_SPEED_UP)
    {
        StartWave(2, coreVector3(position.x, position.y - 4.0f, position.z), 2.0f);
        // Must be set at each start, because the wave still has the direction of whichever burst
        // used it last.
        m_waves[2].SetDirection(coreVector3(0.0f, 1.0f, 0.0f));
        PlayGameSound(m_woosh, this, 0.3f, 0.9f, 0.0f, false, position);
        CreateSparks(14, 40.0f, -40.0f, false);
    }
    else if (kind == ROCK_BURST_RAMPAGE_START)
    {
        // A rock exactly in the middle counts as being on the right.
        const coreVector3 side(position.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
        const coreVector3 towards = (position - Core::Graphics->GetCamPosition()).Normalized();
        StartWave(2, position, 1.0f);
        // Goes 30 percent of the way from the sideways direction to the line of sight, which turns
        // the wave partly along the view.
        m_waves[2].SetDirection((side + (towards - side) * 0.3f).Normalized());
        PlayGameSound(m_woosh, this, 0.3f, 0.9f, 0.0f, false, position);
        CreateBurst(coreVector4(GetRampageColor(), 1.0f));
    }
    else if (kind == ROCK_BURST_RAMPAGE_END)
    {
        PlayGameSound(m_dust, this, 0.45f, 0.9f, 0.0f, false, position);
        CreateBurst(coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

void cRock::RenderShadow()
{
    m_shadow.Render();
}

void cRock::RenderWaves()
{
    for (int i = 0; i < ROCK_WAVES; ++i)
    {
        if (!m_waveTimers[i].IsRunning()) continue;
        // The third wave is drawn over whatever stands before it. The test is switched on again at
        // once, since the state would otherwise stay off for later drawing.
        if (i == 2) glDisable(GL_DEPTH_TEST);
        m_waves[i].Render();
        if (i == 2) glEnable(GL_DEPTH_TEST);
    }
}
