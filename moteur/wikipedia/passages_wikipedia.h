// Wikipedia excerpts for the assistant: up to six articles found by title
// from the question's words, then through the archives' full-text indexes,
// each cut into passages of which the three best are kept. A passage that
// states a dose (a number followed by a dose unit) is never handed over.
//
// Everything here reads; nothing is written and nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/bibliotheque/recherche.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/motifs.h"
#include "moteur/wikipedia/livres_wikipedia.h"
#include "moteur/zim/zim.h"

namespace tarvik::wikipedia {

// A digit, optional white space, a dose unit, a word boundary (any case).
const Motif& regex_dose_wikipedia();

// The question's words of at least 3 characters, lower-cased, that are
// neither stop words nor digits only, once each, in the question's order.
std::vector<std::string> mots_de_question(std::string_view question);

// The folded first 6 characters of each of those words of 4 characters or more.
std::vector<std::string> racines_de_question(const std::vector<std::string>& mots);

// The title lookup in one archive: entry indexes of the articles (redirects
// followed) named by groups of up to 4 consecutive words of the question,
// longest groups first. The main page, entries that are not HTML and
// disambiguation pages are refused.
std::vector<std::uint32_t> articles_par_titre(const zim::ArchiveZim& archive, std::string_view question);

// At most 6 articles of the archives in the answer's language, at most 3
// passages each, articles in the order found. Throws the first failure of
// an archive or an index: no partial list.
std::vector<bibliotheque::Passage> passages_wikipedia(std::string_view question, Langue langue,
                                                      const std::vector<WikipediaDisponible>& archives);

}  // namespace tarvik::wikipedia
