// Placeholder until the component commands land: the letters only redraw the menu.
#include "components/component_commands.h"

void delete_domain(Console&, Reflection_list*&, int32_t&, int32_t) {}
void rename_domain(Console&, Reflection_list*&) {}
void transform_twin(Console&, Reflection_list*&) {}
void add_inversion_twin(Console&, Reflection_list*&, int32_t&) {}
