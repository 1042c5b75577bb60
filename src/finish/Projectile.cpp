/*
 * Exposes the damage as a field, so a template can set it.
 */
#include "finish/Projectile.h"

#include "platform/core/Registry.h"

REGISTER_COMPONENT(Projectile);

void Projectile::Fields(FieldVisitor& v) { v("_damage", _damage); }
