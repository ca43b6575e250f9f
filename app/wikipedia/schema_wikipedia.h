// The `wikipedia` scheme: the resources of an installed archive (images,
// style sheets, fonts, media) as stored, never its pages or scripts, which
// reach the interface only cleaned, through the article command.
#pragma once

#include <string_view>

#include "app/plateforme/coquille.h"
#include "moteur/wikipedia/etat_wikipedia.h"

namespace tarvik::app {

// The answer for a request path (still percent-encoded): the archive's
// encoded file name, "/", the encoded entry path. Every refusal is the same
// 404 with an empty body. Reads the archive: call it off the window's thread.
ReponseSchema servir_wikipedia(wikipedia::EtatWikipedia& etat, std::string_view chemin_uri);

}  // namespace tarvik::app
