// The drinks and their five kinds.
#include "game/cBeverage.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "game/cGameSound.h"

namespace
{
// Gives each drink its points, height, sound and look, and moves it together with its parts. The
// constructor of a kind hands its numbers to cBeverage, then sets up body, straw and glass through
// DefineKind and MakePart. Move works out the place of the body first and passes it on to shadow,
// straw and glass, so a change to the body has to come before them. FlyAway only arms the timer;
// spin, lift and sideways drift happen in the following calls of Move, until status 1 marks the
// drink as done.
constexpr float PI = 3.14159265f;

// Replaces the vector by the turned one; marks a change only when it differs.
coreVector3 Turn(const coreVector3& v, float a, float b)
{
    // A turn by a about the y axis, followed by one by b about the x axis. With a at 90 degrees
    // and b at 0, (0, 0, -1) becomes (1, 0, 0).
    const float sinA = std::sin(a), cosA = std::cos(a), sinB = std::sin(b), cosB = std::cos(b);
    return coreVector3(cosA * v.x + 0.0f * v.y - sinA * v.z, sinA * sinB * v.x + cosB * v.y + cosA * sinB * v.z, sinA * cosB * v.x - sinB * v.y + cosA * cosB * v.z);
}

coreResourcePtr<coreProgram> Program(const char* name)
{
    return coreResourcePtr<coreProgram>(Core::ResourceManager->Load<coreProgram>(name, true, nullptr));
}

void Follow(coreObject3D& part, const coreObject3D& body)
{
    // The values are copied before the part's own Move, so that it works with the place of this
    // frame.
    part.SetPosition(body.GetPosition());
    part.SetSize(body.GetSize());
    part.SetDirection(body.GetDirection());
    part.SetOrientation(body.GetOrientation());
    part.Move();
}
}

cBeverage::cBeverage(int points, float heightOffset, float alpha, float volumeFactor, float pitchFactor)
    : m_glassProgram(Program("glass_program"))
    , m_instancedProgram(Program("drink_instanced_program"))
    , m_instancedShadowProgram(Program("shadow_instanced_program"))
    , m_instancedGlassProgram(Program("glass_instanced_program"))
    , m_points(points)
    , m_heightOffset(heightOffset)
    , m_flyTimer(30.0f, 20.0f, 1u)
    , m_clink(GameSound("clink.wav"))
    , m_clinkVolume(0.6f * volumeFactor)
    , m_clinkPitch(0.65f * pitchFactor)
{
    SetProgram("drink_program");
    SetAlpha(alpha);
    SetDirection(coreVector3(0.0f, 0.0f, -1.0f));

    m_shadow.SetTexture(0u, "effect_shadow.png");
    m_shadow.DefineModel("default_square.md5mesh");
    m_shadow.SetProgram("shadow_program");
    m_shadow.SetDirection(coreVector3(0.0f, 0.0f, -1.0f));
}

cBeverage::~cBeverage() = default;

std::unique_ptr<coreObject3D> cBeverage::MakePart(const char* model, const char* texture, const char* program)
{
    auto part = std::make_unique<coreObject3D>();
    if (model) part->DefineModel(model);
    if (texture) part->SetTexture(0u, texture);
    if (program) part->SetProgram(program);
    return part;
}

void cBeverage::DefineKind(const char* model, const char* texture, float size, const coreVector3& orientation, float collisionScale)
{
    DefineModel(model);
    SetTexture(0u, texture);
    SetSize(coreVector3(size, size, size));
    SetOrientation(orientation);
    SetCollisionScale(collisionScale);
}

void cBeverage::FlyAway(const coreVector3& spinAxis, const coreVector3& offset)
{
    m_spinAxis = spinAxis;
    m_offset = offset;
    // Value and loop both go back to 0, so that a timer which has run out can run again.
    m_flyTimer.SetValue(0.0f);
    m_flyTimer.SetCurrentLoop(0u);
    m_flyTimer.SetRunning(true);
}

void cBeverage::Move()
{
    const float frameTime = Core::System->GetTime(-1);

    float step = 0.0f;
    if (m_flyTimer.IsRunning())
    {
        if (m_flyTimer.Update(1.0f)) SetStatus(1);

        // An axis component of 1 gives two and a half turns per second. Direction and orientation
        // turn by the same angles, which keeps the angle between them.
        const float c = PI * frameTime * 5.0f;
        const float a = c * m_spinAxis.y;
        const float b = c * m_spinAxis.x;
        SetDirection(Turn(GetDirection(), a, b));
        SetOrientation(Turn(GetOrientation(), a, b));
        // An x offset of 2 drifts 60 units per second to that side; the clamp holds the speed to
        // 105.
        step = frameTime * std::clamp(m_offset.x, -3.5f, 3.5f) * 30.0f;
    }

    // The radius counts as 0 until the model is usable. As the height is worked out anew in each
    // call, it corrects itself once the model is there.
    const float radius = GetModel().IsUsable() && GetModel().GetStatus() == CORE_OK ? GetModel()->GetRadius() : 0.0f;
    coreVector3 position = GetPosition();
    position.x += step;
    // The floor lies at -20. The timer runs from 0 to 30, so halfway through the fly-away, at 15,
    // the drink is lifted by 150.
    position.z = radius * GetSize().x + 10.0f * m_flyTimer.GetValue() + m_heightOffset - 20.0f;
    SetPosition(position);

    if (position.y <= -52.0f) SetStatus(1);

    m_shadow.SetPosition(coreVector3(position.x, position.y, -20.0f));
    // The shadow shrinks with height: its factor is 1 at z 0, 0.46 at 30 and 0 from about 55.6 on,
    // where the maximum keeps the size from turning negative.
    m_shadow.SetSize(GetSize() * 2.344f * std::max(0.0f, 1.0f - 0.018f * position.z));
    m_shadow.Move();

    if (m_straw) Follow(*m_straw, *this);
    if (m_glass) Follow(*m_glass, *this);

    coreObject3D::Move();
}

cSunrise::cSunrise()
    : cBeverage(5, 0.5f, 0.91f, 0.2f, 1.0f)
{
    DefineKind("drink_sunrise.md5mesh", "drink_sunrise.png", 3.0f, coreVector3(1.0f, 0.0f, 0.0f), 1.0f);
    m_straw = MakePart("drink_sunrise_straw.md5mesh", "default_black.png", "drink_program");
}

cMojito::cMojito()
    : cBeverage(10, -0.2f, 0.85f, 0.4f, 1.2f)
{
    DefineKind("drink_mojito.md5mesh", "drink_mojito.png", 3.0f, coreVector3(-0.38268f, 0.92388f, 0.0f), 1.3f);
    m_straw = MakePart("drink_mojito_straw.md5mesh", "default_black.png", "drink_program");
}

cBlue::cBlue()
    : cBeverage(30, 5.8f, 0.87f, 0.6f, 1.6f)
{
    DefineKind("drink_blue.md5mesh", "drink_blue.png", 3.5f, coreVector3(-0.92388f, 0.38268f, 0.0f), 1.0f);
    m_straw = MakePart("drink_blue_straw.md5mesh", "drink_citrus.png", "drink_program");
    m_glass = MakePart("drink_blue_glass.md5mesh", "drink_blue.png", "glass_program");
}

cCoola::cCoola()
    : cBeverage(200, -3.0f, 0.8f, 0.5f, 0.9f)
{
    DefineKind("drink_cola.md5mesh", "drink_cola.png", 3.5f, coreVector3(0.0f, 1.0f, 0.0f), 1.0f);
    m_glass = MakePart("drink_cola.md5mesh", "drink_cola_glass.png", "glass_cola_program");
    // The glass of this kind has its own program, so the instanced form set by the base
    // constructor is replaced to match it.
    m_instancedGlassProgram = Program("glass_cola_instanced_program");
}

cTulvar::cTulvar()
    : cBeverage(0, -2.6f, 1.0f, 1.0f, 1.2f)
{
    DefineKind("bear.md5mesh", "bear.png", 2.25f, coreVector3(0.0f, -1.0f, 0.0f), 1.0f);
    // A part without a model: GetGlass is then not null, and the game does not draw the body a
    // second time as glass.
    m_glass = MakePart(nullptr, nullptr, nullptr);
    m_clink = GameSound("bump.wav");
}
