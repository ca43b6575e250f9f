// The text subcommands of tarvik-zim, as plain functions over streams.
#include "tests/outils/zim_texte.h"

#include <istream>
#include <iterator>
#include <ostream>

#include <nlohmann/json.hpp>

#include "moteur/wikipedia/passages_article.h"
#include "moteur/wikipedia/texte_html.h"

namespace tarvik::outils {

namespace {

// Reads byte by byte through the stream buffer, so whitespace, newlines and NUL bytes come through
// unchanged, where formatted extraction with >> would skip blanks. An empty stream gives an empty
// string.
std::string tout_lire(std::istream& entree) {
    return std::string(std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>());
}

// The flush comes before the stream is tested: a write error may only show once buffered bytes are
// pushed out, and it must turn the exit status into 1.
int ecrire(std::ostream& sortie, std::string_view octets) {
    sortie.write(octets.data(), static_cast<std::streamsize>(octets.size()));
    sortie.flush();
    return sortie ? 0 : 1;
}

}  // namespace

int commande_texte(std::istream& entree, std::ostream& sortie) {
    return ecrire(sortie, wikipedia::texte_de_html(tout_lire(entree)));
}

int commande_corps(std::istream& entree, std::ostream& sortie) {
    const std::string html = tout_lire(entree);
    return ecrire(sortie, wikipedia::corps_html(html));
}

int commande_plier(std::istream& entree, std::ostream& sortie) {
    return ecrire(sortie, wikipedia::motif_sans_accents(tout_lire(entree)));
}

// Input without passages still prints a valid document, the empty array "[]" and a newline.
int commande_passages(std::string_view titre, std::istream& entree, std::ostream& sortie) {
    nlohmann::ordered_json liste = nlohmann::ordered_json::array();
    for (auto& p : wikipedia::passages_d_article(tout_lire(entree), titre)) {
        nlohmann::ordered_json passage;
        // The key is written even without a label, as null, so each object has the same two keys.
        passage["libelle"] = p.libelle ? nlohmann::ordered_json(*p.libelle) : nlohmann::ordered_json(nullptr);
        passage["texte"] = std::move(p.texte);
        liste.push_back(std::move(passage));
    }
    // Bytes of the input that are no UTF-8 are shown as U+FFFD rather than refused.
    return ecrire(sortie, liste.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

std::optional<int> commande_texte_zim(const std::vector<std::string>& arguments, std::istream& entree,
                                      std::ostream& sortie, std::ostream& erreurs) {
    if (arguments.empty()) return std::nullopt;
    const std::string& nom = arguments[0];
    const bool passages = nom == "passages";
    // The name is checked before the operand count, so an unknown subcommand gives nullopt
    // whatever its operands, and the caller can try its own.
    if (nom != "texte" && nom != "corps" && nom != "plier" && !passages) return std::nullopt;
    // The count includes the name itself: {"passages", "Paris"} has 2 and runs, {"texte", "x"} has
    // 2 where 1 is expected and returns 2 before any input is read.
    if (arguments.size() != (passages ? 2u : 1u)) {
        erreurs << (passages ? "usage : passages TITRE < article.html\n" : "usage : " + nom + " < page.html\n");
        return 2;
    }
    if (passages) return commande_passages(arguments[1], entree, sortie);
    if (nom == "texte") return commande_texte(entree, sortie);
    if (nom == "corps") return commande_corps(entree, sortie);
    // Only "plier" can reach this point.
    return commande_plier(entree, sortie);
}

}  // namespace tarvik::outils
