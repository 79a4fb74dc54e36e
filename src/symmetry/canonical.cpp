// Placeholder until the canonical triple lands: the indices themselves.
#include "symmetry/canonical.h"

void find_min_reflection(Reflection_list& node, int32_t) {
  node.min_h = node.h;
  node.min_k = node.k;
  node.min_l = node.l;
}
