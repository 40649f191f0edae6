// One model instance in the world: position, size, facing direction and up hint, the rotation
// quaternion built from them, and sphere tests.
#pragma once

#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreModel.h"
#include "engine/objects/coreObject.h"

class coreObject3D : public coreObject
{
public:
    coreObject3D();
    // Particle effects that follow this object let their particles go first (they keep their
    // world positions), so no particle is left pointing at a dead object.
    virtual ~coreObject3D();

    coreObject3D(const coreObject3D&) = default;
    coreObject3D& operator=(const coreObject3D&) = default;

    virtual void Render(const coreResourcePtr<coreProgram>& program);
    virtual void Render() { Render(m_program); }
    // Rebuilds the rotation when any update bit and the move bit are set.
    virtual void Move();

    // Everything Render does except the draw call; true (with the model enabled) when the
    // object is ready to draw, false having done nothing visible.
    bool Prepare(const coreResourcePtr<coreProgram>& program);
    bool Prepare() { return Prepare(m_program); }

    // Spheres of model radius x collision scale x the largest size component; touching counts.
    bool Collision(const coreObject3D& other) const;
    // The distance along the ray (a unit vector) to the nearer intersection with this object's
    // sphere, negative when it lies behind the origin; 0 when the ray misses.
    float CollisionRay(const coreVector3& origin, const coreVector3& direction) const;
    // The model's radius x the collision scale x the largest size component; 0 without a model
    // or while the model is still loading.
    float GetCollisionRadius() const;

    // The sphere tests on plain values.
    static bool SphereCollision(const coreVector3& position1, float radius1, const coreVector3& position2, float radius2);
    static float SphereRay(const coreVector3& center, float radius, const coreVector3& origin, const coreVector3& direction);

    // Position and size are read by Render directly and need no Move.
    void SetPosition(const coreVector3& position) { m_position = position; }
    void SetSize(const coreVector3& size) { m_size = size; }
    // Each sets every update bit when the value really changes. Direction and up hint must
    // not be parallel.
    void SetDirection(const coreVector3& direction);
    void SetOrientation(const coreVector3& orientation);
    void DefineModel(const char* name);
    // A model someone else holds (a private one the owner builds itself).
    void DefineModel(const coreResourcePtr<coreModel>& model) { m_model = model; }
    void SetCollisionScale(float scale) { m_collisionScale = scale; }
    // Empties the texture, program and model slots.
    void ReleaseResources();

    const coreVector3& GetPosition() const { return m_position; }
    const coreVector3& GetSize() const { return m_size; }
    const coreVector3& GetDirection() const { return m_direction; }
    const coreVector3& GetOrientation() const { return m_orientation; }
    const coreResourcePtr<coreModel>& GetModel() const { return m_model; }
    const coreVector4& GetRotation() const { return m_rotation; }
    float GetCollisionScale() const { return m_collisionScale; }

private:
    coreVector3 m_position;
    coreVector3 m_size;
    coreVector3 m_direction;
    coreVector3 m_orientation;
    coreResourcePtr<coreModel> m_model;
    coreVector4 m_rotation; // unit quaternion (x, y, z, w)
    float m_collisionScale;
};
