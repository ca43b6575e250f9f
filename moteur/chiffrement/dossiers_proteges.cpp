// The table of protected folders and the helpers that key files by folder.
#include "moteur/chiffrement/dossiers_proteges.h"

#include <mutex>
#include <string_view>
#include <vector>

#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::chiffrement {

namespace {

struct DossierProtege {
    fs::path dossier;  // as the caller gave it
    std::optional<Cle32> cle;
};

struct Table {
    std::mutex verrou;
    std::vector<DossierProtege> entrees;
};

Table& table() {
    static Table t;
    return t;
}

// Components without "." and empty ones; ".." is resolved lexically first,
// so "<other>/../<data>/x" cannot pass as a path outside the data folder.
std::vector<fs::path> composants(const fs::path& chemin) {
    std::vector<fs::path> liste;
    for (const fs::path& c : chemin.lexically_normal())
        if (!c.empty() && c != ".") liste.push_back(c);
    return liste;
}

bool contient(const std::vector<fs::path>& dossier, const std::vector<fs::path>& chemin) {
    if (dossier.size() > chemin.size()) return false;
    for (std::size_t i = 0; i < dossier.size(); ++i)
        if (dossier[i] != chemin[i]) return false;
    return true;
}

}  // namespace

void enregistrer_dossier_protege(const fs::path& dossier, const Cle32* cle) {
    const auto cible = composants(dossier);
    std::lock_guard garde(table().verrou);
    auto& entrees = table().entrees;
    // Erasing destroys the entries, whose Cle32 wipes itself.
    std::erase_if(entrees, [&](const DossierProtege& e) { return composants(e.dossier) == cible; });
    entrees.push_back({dossier, cle ? std::optional<Cle32>(*cle) : std::nullopt});
}

CleDossier cle_du_chemin(const fs::path& chemin) {
    const auto cherche = composants(chemin);
    std::lock_guard garde(table().verrou);
    const DossierProtege* choisi = nullptr;
    for (const auto& e : table().entrees) {
        if (!contient(composants(e.dossier), cherche)) continue;
        // The longest folder wins; between equals, the later entry.
        if (!choisi || e.dossier.native().size() >= choisi->dossier.native().size()) choisi = &e;
    }
    if (!choisi) return {};
    if (!choisi->cle) return {CleDossier::Etat::Verrouillee, std::nullopt};
    return {CleDossier::Etat::Ouverte, choisi->cle};
}

void ecrire_selon_dossier(const fs::path& chemin, std::span<const std::uint8_t> contenu) {
    const CleDossier cle = cle_du_chemin(chemin);
    if (cle.etat == CleDossier::Etat::Verrouillee) throw Erreur(message_verrouille);
    ecrire_fichier_protege(chemin, contenu, cle.cle ? &*cle.cle : nullptr);
}

std::optional<std::string> lire_texte_protege(const fs::path& chemin, std::uint64_t taille_max) {
    const CleDossier cle = cle_du_chemin(chemin);
    std::optional<Octets> contenu;
    try {
        contenu = lire_fichier_protege(chemin, cle.cle ? &*cle.cle : nullptr, taille_max);
    } catch (const Erreur&) {
        return std::nullopt;
    }
    if (!contenu) return std::nullopt;
    std::string texte(contenu->begin(), contenu->end());
    effacer_memoire(contenu->data(), contenu->size());
    if (!est_utf8_valide(texte)) return std::nullopt;
    return texte;
}

void chiffrer_si_protege(const fs::path& dossier, const fs::path& fichier) {
    const CleDossier cle = cle_du_chemin(dossier);
    if (cle.etat == CleDossier::Etat::NonProtege) return;
    if (cle.etat == CleDossier::Etat::Verrouillee) throw Erreur(message_verrouille);
    chiffrer_fichier_en_place(fichier, *cle.cle);
}

}  // namespace tarvik::chiffrement
