// Cutting the passages read aloud into the short pieces the voice engine
// synthesises one at a time, and the language code handed to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::app {

// The pieces of one passage: cut after a sentence end followed by white
// space and a capital, a digit or an opening mark; after ":" or ";" once the
// piece has 111 characters; after white space once it has 441. Trimmed,
// empty pieces dropped.
std::vector<std::string> decouper_passage(std::string_view texte);

// "fr", "es", "pt", "de", "it", "ko", "ja" from the tag's part before "_"
// or "-" (case as given); anything else "en".
std::string code_langue(std::string_view langue);

}  // namespace tarvik::app
