/*
 * Exposes the damage to field visitors; 2 stands until something sets it.
 */
#include "finish/Projectile.h"

#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
void Projectile::Fields(FieldVisitor& v) { v("_damage", _damage); }
