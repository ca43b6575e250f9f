// The application context: the fixed value, compiled in, from which the
// shell builds the application (identity, window, content-security policy,
// embedded interface, updater settings). Built once at start-up.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/ressources.h"

namespace tarvik::app {

struct ReglagesFenetre {
    std::string etiquette = "main";
    std::string titre = "Tarvik";
    std::string contenu = "index.html";
    int largeur = 1360, hauteur = 860;
    int largeur_min = 1000, hauteur_min = 680;
};

struct ReglagesMiseAJour {
    // Feed address with {{target}} and {{arch}}; empty: updates disabled.
    std::string adresse;
    // Base64 text of a minisign public-key file; empty: updates disabled.
    std::string cle_publique;
    bool version_signee_requise = true;
};

struct VersionSemantique {
    unsigned majeure = 0, mineure = 0, correctif = 0;
    std::string texte;
};

// "1.2.3", with an optional "-pre" and "+build" suffix; throws Erreur otherwise.
VersionSemantique lire_version(std::string_view texte);

struct ContexteApplication {
    std::string nom_produit = "Tarvik";
    VersionSemantique version;
    std::string identifiant;
    ReglagesFenetre fenetre;
    // Policy directives, in order; script-src gets the script hashes when served.
    std::vector<std::pair<std::string, std::string>> politique;
    std::span<const Ressource> interface;          // Brotli-compressed files, by path without "/"
    std::span<const std::string_view> haches_scripts;
    ReglagesMiseAJour mise_a_jour;
    bool developpement = false;  // development build: web inspector allowed

    // The header value for an HTML page of the interface.
    std::string politique_page() const;
};

// The context this build was configured with.
ContexteApplication construire_contexte_application();

}  // namespace tarvik::app
