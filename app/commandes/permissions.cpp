#include "app/commandes/permissions.h"

#include <fnmatch.h>

namespace tarvik::app {

namespace {

bool contexte_accepte(const Octroi& o, const Origine& origine) {
    // No grant of this program names a remote address.
    return o.local && origine.locale;
}

bool fenetre_accepte(const Octroi& o, std::string_view fenetre) {
    const std::string label(fenetre);
    for (const std::string& motif : o.fenetres)
        if (::fnmatch(motif.c_str(), label.c_str(), 0) == 0) return true;
    return false;
}

// Each plugin's commands, in the order of its default set.
struct Manifeste {
    const char* nom;
    std::vector<const char*> commandes;
};

const std::vector<Manifeste>& manifestes_accordes() {
    static const std::vector<Manifeste> liste{
        {"bluetooth", {"rechercher", "etat"}},
        {"systeme",
         {"imprimer", "enregistrer_copie", "choisir_dossier", "reveler", "position", "suivi_gps", "parler", "taire",
          "reglages_voix"}},
        {"terrain",
         {"configurer", "apprendre", "luminosite", "vibrer", "ecran_allume", "regler_mode_dedie", "ouvrir_lien",
          "taille_texte", "reseau_telephone", "composer", "prendre_dictee", "raccourcis_dictee"}},
        {"versions", {"etat", "verifier", "telecharger", "installer"}},
        // The interface subscribes to the program's events through these.
        {"event", {"listen", "unlisten", "emit", "emit_to"}},
    };
    return liste;
}

}  // namespace

Origine origine_de_page(std::string_view adresse) {
    return {adresse.starts_with(adresse_interface), std::string(adresse)};
}

const AutoriteCommandes& AutoriteCommandes::du_programme() {
    static const AutoriteCommandes table = [] {
        AutoriteCommandes t;
        for (const Manifeste& m : manifestes_accordes())
            for (const char* commande : m.commandes)
                t.autoriser("plugin:" + std::string(m.nom) + "|" + commande, Octroi{true, {"main"}});
        return t;
    }();
    return table;
}

std::optional<std::vector<const Octroi*>> AutoriteCommandes::verifier_acces_commande(std::string_view cle,
                                                                                      std::string_view fenetre,
                                                                                      std::string_view,
                                                                                      const Origine& origine) const {
    if (auto r = refusees_.find(cle); r != refusees_.end())
        for (const Octroi& o : r->second)
            if (contexte_accepte(o, origine)) return std::nullopt;
    auto a = autorisees_.find(cle);
    if (a == autorisees_.end()) return std::nullopt;
    std::vector<const Octroi*> retenus;
    for (const Octroi& o : a->second)
        if (contexte_accepte(o, origine) && fenetre_accepte(o, fenetre)) retenus.push_back(&o);
    if (retenus.empty()) return std::nullopt;
    return retenus;
}

}  // namespace tarvik::app
