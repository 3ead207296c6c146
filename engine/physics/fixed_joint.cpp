/*
 * Locks all six axes by giving each a lower and upper limit of zero.
 */
#include "engine/physics/fixed_joint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace ks {

void FixedJoint::configure(btGeneric6DofSpring2Constraint& constraint) const {
  for (int i = 0; i < 6; ++i) constraint.setLimit(i, 0, 0);
}

}  // namespace ks
