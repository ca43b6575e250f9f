// The benchmarks allocate as the program does: with its allocator settings.
#include "moteur/commun/processus.h"

namespace {

[[maybe_unused]] const bool allocateur_regle = (tarvik::regler_allocateur_memoire(), true);

}  // namespace
