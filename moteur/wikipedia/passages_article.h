// An article cut into labelled passages of running prose for the assistant:
// tables, figures, boxes, galleries, reference lists and hat notes pruned,
// the text split at its h2, h3 and h4 headings, the end matter dropped, and
// each section cut along its lines into passages of about 1000 bytes.
//
// Plain string scanning over the article HTML, no tree: tag names are
// matched on an ASCII lower-cased copy, cuts are made in the text itself,
// and every cut falls on a character boundary.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::wikipedia {

struct PassageArticle {
    std::optional<std::string> libelle;  // none for the lead section
    std::string texte;                   // lines separated by line feeds
};

// At most this many passages per article.
inline constexpr std::size_t passages_max = 256;

// `html` without the `balise` elements (nested ones of the same name
// included) whose start tag has a class="..." value holding one of the
// pruned class words (infobox, navbox, thumb, references, hatnote...).
std::string elaguer_html(std::string_view html, std::string_view balise);

// The passages of an article, in order. `titre` is left out of the lead
// section where a line is exactly the title.
std::vector<PassageArticle> passages_d_article(std::string_view html, std::string_view titre);

}  // namespace tarvik::wikipedia
