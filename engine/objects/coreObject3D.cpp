// 3D objects: the rotation quaternion, drawing with per-object uniforms, and sphere tests.
#include "engine/objects/coreObject3D.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/objects/coreParticleEffect.h"

// Places a model in the world, draws it and tests its bounding sphere. Direction and up hint only
// mark the object as changed; Move turns them into the quaternion that Prepare sends, so a draw
// before Move still uses the old rotation. Position, size and colour are read at the draw itself.
// The collision methods combine the current position with GetCollisionRadius and pass plain values
// to the static sphere tests.
coreObject3D::coreObject3D()
    : m_size(1.0f, 1.0f, 1.0f)
    , m_direction(0.0f, 0.0f, -1.0f)
    , m_orientation(0.0f, 1.0f, 0.0f)
    , m_rotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_collisionScale(1.0f)
{
}

coreObject3D::~coreObject3D()
{
    coreParticleEffect::ReleaseOrigin(this);
}

void coreObject3D::SetDirection(const coreVector3& direction)
{
    if (m_direction == direction) return;
    m_direction = direction;
    m_update = CORE_OBJECT_UPDATE_ALL;
}

void coreObject3D::SetOrientation(const coreVector3& orientation)
{
    if (m_orientation == orientation) return;
    m_orientation = orientation;
    m_update = CORE_OBJECT_UPDATE_ALL;
}

void coreObject3D::DefineModel(const char* name)
{
    m_model = coreResourcePtr<coreModel>(name ? Core::ResourceManager->Load<coreModel>(name, true, nullptr) : nullptr);
}

void coreObject3D::ReleaseResources()
{
    // The base version is not virtual and knows nothing of the model, so it is called here and the
    // model slot emptied separately.
    coreObject::ReleaseResources();
    m_model = coreResourcePtr<coreModel>();
}

void coreObject3D::Move()
{
    // Returning here keeps the update bits, so a change made while the move bit is off is applied
    // once it is set again.
    if (!(m_enable & CORE_OBJECT_ENABLE_MOVE) || !m_update) return;

    const coreVector3 right = coreVector3::Cross(m_direction, m_orientation).Normalized();
    // The up hint need not be perpendicular to the direction; this second cross product gives an
    // axis that is. The defaults yield right (1, 0, 0) and up (0, 1, 0), the identity rotation.
    const coreVector3 up = coreVector3::Cross(right, m_direction).Normalized();
    // Used without normalising, so the direction must have unit length for the matrix to be a pure
    // rotation.
    const coreVector3 back = -m_direction;

    // The columns of M are right, up and back: it turns the model's x, y and z axes into them.
    const float m00 = right.x, m01 = up.x, m02 = back.x;
    const float m10 = right.y, m11 = up.y, m12 = back.y;
    const float m20 = right.z, m21 = up.z, m22 = back.z;

    const float trace = m00 + m11 + m22;
    // For a rotation matrix the trace is 4w² - 1, so a positive trace means w is above 0.5 and the
    // division is well conditioned. The identity has trace 3, giving w = 1. Otherwise the largest
    // diagonal element picks the component to divide by.
    if (trace > 0.0f)
    {
        const float w = 0.5f * std::sqrt(1.0f + trace);
        const float f = 0.25f / w;
        m_rotation = coreVector4((m21 - m12) * f, (m02 - m20) * f, (m10 - m01) * f, w);
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        m_rotation = coreVector4(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    else if (m11 > m22)
    {
        // Facing (0, 0, 1) with up (0, 1, 0) has the diagonal -1, 1, -1: s is 4 and the result (0,
        // 1, 0, 0), a half turn about y.
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        m_rotation = coreVector4((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        m_rotation = coreVector4((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
    }

    m_update = 0u;
}

bool coreObject3D::Prepare(const coreResourcePtr<coreProgram>& program)
{
    if (!(m_enable & CORE_OBJECT_ENABLE_RENDER) || !m_model.IsUsable() || !program.IsUsable()) return false;
    if (!program->Enable()) return false;

    program->SendUniform("u_v3Position", m_position);
    program->SendUniform("u_v3Size", m_size);
    program->SendUniform("u_v4Rotation", m_rotation);
    program->SendUniform("u_v4Color", m_color);
    program->SendUniform("u_v4TexParam", GetTexParam());
    EnableTextures();

    coreModel::Enable(m_model.Get());
    return true;
}

void coreObject3D::Render(const coreResourcePtr<coreProgram>& program)
{
    if (!Prepare(program)) return;
    if (m_model->GetIndexBuffer().IsValid())
        m_model->DrawElements();
    else
        m_model->DrawArrays();
}

float coreObject3D::GetCollisionRadius() const
{
    // The resource thread writes the radius while it loads the model; the handle's settled
    // status publishes it, so a model still loading counts as no model.
    const float radius = m_model.IsUsable() ? m_model->GetRadius() : 0.0f;
    // Taking the largest component keeps an unevenly scaled model inside its sphere: radius 2,
    // collision scale 0.5 and size (1, 3, 2) give 3.
    return radius * m_collisionScale * std::max({m_size.x, m_size.y, m_size.z});
}

bool coreObject3D::SphereCollision(const coreVector3& position1, float radius1, const coreVector3& position2, float radius2)
{
    const float reach = radius1 + radius2;
    // Comparing squares avoids a square root; radii 1 and 2 with centres 3 apart give 9 >= 9, a
    // touch.
    return reach * reach >= (position2 - position1).LengthSq();
}

float coreObject3D::SphereRay(const coreVector3& center, float radius, const coreVector3& origin, const coreVector3& direction)
{
    const coreVector3 toCenter = center - origin;
    const float along = coreVector3::Dot(direction, toCenter);
    // Squared distance from the centre to the ray's line, by Pythagoras; this holds only for a
    // unit direction. From the origin along x towards centre (5, 3, 0), along is 5 and missSq is
    // 34 - 25 = 9.
    const float missSq = toCenter.LengthSq() - along * along;
    const float radiusSq = radius * radius;
    if (radiusSq < missSq) return 0.0f;
    // Subtracting half the chord gives the entry point: with radius 5 in that example, 5 - 4 = 1.
    // An origin inside the sphere gives a negative result.
    return along - std::sqrt(radiusSq - missSq);
}

bool coreObject3D::Collision(const coreObject3D& other) const
{
    return SphereCollision(m_position, GetCollisionRadius(), other.m_position, other.GetCollisionRadius());
}

float coreObject3D::CollisionRay(const coreVector3& origin, const coreVector3& direction) const
{
    return SphereRay(m_position, GetCollisionRadius(), origin, direction);
}
