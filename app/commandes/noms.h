// The program's command names.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarvik::app {

// Whether `nom` is a command of the program that runs as a task (true) or on
// the delivering thread (false); nothing for any other name.
std::optional<bool> mode_connu(std::string_view nom);
std::size_t nombre_de_commandes();

}  // namespace tarvik::app
