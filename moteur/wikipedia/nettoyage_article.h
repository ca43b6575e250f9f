// Article pages made safe to place into the interface's own page: only the
// body, parsed as an HTML fragment, with a fixed set of elements and
// attributes; links to other articles become "zim:" links, ids and links
// to places in the article itself take a prefix, and resources point into
// the archive through the `wikipedia` scheme. Also the
// percent-encoding of paths that the scheme's addresses use.
//
// Pure functions over their arguments; safe on several threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::wikipedia {

// The cleaned fragment of an article page. `chemin` is the article's full
// path (namespace character and "/" first in an archive whose content
// namespace is not "C"), `base` the archive's address ending in "/". Never
// fails: any text gives a fragment, possibly empty.
std::string nettoyer_article(std::string_view html, std::string_view chemin, std::string_view base);

// What the attribute filter does with one attribute of a kept element.
struct DecisionAttribut {
    enum class Genre { garder, remplacer, retirer };
    Genre genre = Genre::garder;
    std::string valeur;  // for `remplacer`
};

DecisionAttribut filtrer_attribut_article(std::string_view element, std::string_view attribut, std::string_view valeur,
                                          std::string_view chemin, std::string_view base);

// What the article's ids start with once cleaned.
inline constexpr std::string_view PREFIXE_ANCRE = "article-";

// The place a link of the article at `chemin` leads to inside that same
// article ("#Histoire", or its own path and a fragment), decoded; nothing
// for any other link or an empty fragment.
std::optional<std::string> ancre_dans_article(std::string_view chemin, std::string_view lien);

// The archive path a link of the article at `chemin` leads to, or nothing
// for an anchor, a query, an absolute path, an address with a scheme or a
// path that climbs to nothing.
std::optional<std::string> resoudre_lien_article(std::string_view chemin, std::string_view lien);

// Each byte copied when it is an ASCII letter or digit, "-", ".", "/", "_"
// or "~"; every other byte as "%" and two upper-case hexadecimal digits.
std::string encoder_chemin_url(std::string_view texte);

// "zim:" + the encoded path.
std::string lien_zim(std::string_view chemin);

// "%" and two hexadecimal digits give that byte; anything else, "+" and a
// lone "%" included, is copied. The bytes are read as UTF-8, each invalid
// sequence becoming U+FFFD.
std::string decoder_chemin_url(std::string_view texte);

}  // namespace tarvik::wikipedia
