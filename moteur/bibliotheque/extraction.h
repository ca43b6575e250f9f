// The text of the user's own documents (PDF, TXT, MD) cut into the
// passages that the personal index stores: PDF pages through pdftotext,
// plain texts in whatever encoding they came, Markdown by numbered sections.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moteur/commun/programme_externe.h"

namespace tarvik::bibliotheque {

namespace fs = std::filesystem;

struct PassageExtrait {
    std::string texte;
    std::optional<std::string> repere;  // always absent for personal documents
    std::optional<std::uint32_t> page;
};

// Words (at Unicode white space) grouped into passages of about 1200
// bytes, each next one starting again on the last 200 bytes or so of the
// one before; passages under 80 bytes are dropped.
std::vector<std::string> decouper_en_passages(std::string_view texte);

// Text extractor output split at form feeds, each page cleaned; the n-th
// item is page n, the piece after the last form feed included.
std::vector<std::string> pages_extraites(std::string_view sortie);

// Each (number, text) section cleaned and cut, its passages carrying the
// section number as their page.
std::vector<PassageExtrait> passages_d_une_page(const std::vector<std::pair<std::uint32_t, std::string>>& sections);

// A text file's bytes as UTF-8: valid UTF-8 as it is (a leading byte-order
// mark dropped); otherwise by byte-order mark UTF-8, UTF-16LE or UTF-16BE,
// else windows-1252; invalid sequences replaced by U+FFFD.
std::string decoder_texte(std::span<const std::uint8_t> octets);

// The passages of a TXT or MD file: by its "## <n>. " sections when it has
// any (page = n, text before the first heading dropped), else of the whole
// text without page.
std::vector<PassageExtrait> passages_du_texte(std::string_view texte);

// The extractor program: PELMUN_PDFTOTEXT when set and valid UTF-8, else
// the first of /opt/homebrew/bin/pdftotext and /usr/local/bin/pdftotext
// that exists, else "pdftotext" on the search path.
std::string extracteur_pdf();

// pdftotext parses outside bytes: it gets two minutes, 60 s of processor,
// 2 GiB of address space and 64 MiB of text (a thousand-page book gives a
// few MiB).
inline LimitesProgramme limites_pdftotext() {
    LimitesProgramme l;
    l.delai = std::chrono::seconds(120);
    l.memoire_octets = std::uint64_t{2} << 30;
    l.cpu_secondes = 60;
    l.sortie_max = std::size_t{64} << 20;
    return l;
}

// A PDF's passages, page by page. The bytes reach the extractor on its
// standard input, so no plain copy of the document is ever written. An
// extractor that fails gives "pdftotext a échoué sur <id>.pdf"; one that
// reaches a limit is killed, with a sentence naming the limit.
std::vector<PassageExtrait> passages_du_pdf(std::string_view id, std::span<const std::uint8_t> contenu,
                                            const LimitesProgramme& limites = limites_pdftotext());

// A text file of more is refused before it is decoded: its passages and
// their vectors are held together until the import's one write.
inline constexpr std::size_t taille_max_texte_importe = std::size_t{16} << 20;

// The passages of a document being imported, by its lower-case extension:
// "pdf" through the extractor, anything else as text ("Fichier texte trop
// grand : 16 Mo au plus." past taille_max_texte_importe).
std::vector<PassageExtrait> indexer_fichier_personnel(std::string_view id, std::string_view extension,
                                                      std::span<const std::uint8_t> contenu,
                                                      const LimitesProgramme& limites = limites_pdftotext());

}  // namespace tarvik::bibliotheque
