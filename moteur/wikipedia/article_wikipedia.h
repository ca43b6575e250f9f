// One article of an installed archive as the interface shows it: its final
// path and title after redirects, and its cleaned HTML. Also the lookups
// that the `wikipedia` scheme shares with the article command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "moteur/wikipedia/etat_wikipedia.h"
#include "moteur/zim/zim.h"

namespace tarvik::wikipedia {

struct ArticleWikipedia {
    std::string chemin;  // accepted again by article_zim
    std::string titre;
    std::string html;
    std::optional<std::string> redirige_depuis;  // the title asked for, when it was a redirect
};

// "wikipedia://localhost/" + the encoded file name + "/".
std::string adresse_base_archive(std::string_view fichier);

// The entry at an article path: the bare path when the content namespace is
// "C", else one namespace character, "/" and the path. Nothing when there
// is no such entry or the path has another form; reader errors are thrown.
std::optional<zim::EntreeZim> entree_par_chemin(const zim::ArchiveZim& archive, std::string_view chemin);

// The entry's MIME type, "application/octet-stream" when its index lies
// past the archive's list.
std::string type_mime_entree(const zim::ArchiveZim& archive, const zim::EntreeZim& entree);

// The article at `chemin`, or the main page when there is none. Failures
// are thrown as Erreur with the sentence the interface shows.
ArticleWikipedia article_zim(EtatWikipedia& etat, std::string_view fichier, const std::optional<std::string>& chemin);

}  // namespace tarvik::wikipedia
