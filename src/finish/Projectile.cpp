#include "finish/Projectile.h"

#include "platform/Registry.h"

REGISTER_COMPONENT(Projectile);

void Projectile::Fields(FieldVisitor& v) { v("_damage", _damage); }
