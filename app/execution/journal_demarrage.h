// The start-up log: when TARVIK_JOURNAL_DEMARRAGE is set (to anything but
// an empty text), the program writes one line per step of its start and its
// exit on the standard error stream: "tarvik-demarrage <ms since 1970> <what>".
// The start-up test and the start-up timing read it; it carries no data of
// the household, only names of states, threads and services.
#pragma once

#include <string_view>

namespace tarvik::app {

bool journal_demarrage_actif();
void noter_demarrage(std::string_view quoi);

}  // namespace tarvik::app
