#pragma once
// Bullet's memory. A running level's steps keep taking and giving back small blocks inside Bullet
// (broadphase tree nodes as bodies move, contact algorithms and their manifold lists as pairs of shapes
// meet and part); those go onto free lists and are handed out again instead of going back to the heap,
// so once a level has warmed up its physics steps allocate nothing. Only engine/physics includes this.
namespace ks::physics_detail {

/// Routes every Bullet allocation of the process through the free lists. Must run before Bullet
/// allocates anything (the first physics world calls it first thing); later calls do nothing.
void recycle_bullet_memory();

}  // namespace ks::physics_detail
