// Placeholder until component editing lands.
#include "components/component_edit.h"

bool domain_kill(Reflection_list*&, int32_t, char, int32_t&, int32_t) { return true; }
