#include "moteur/bibliotheque/sources.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/fichiers.h"

namespace tarvik::bibliotheque {

const std::string& Source::operator[](std::string_view colonne) const {
    const auto it = std::find(colonnes_source.begin(), colonnes_source.end(), colonne);
    return champs.at(static_cast<std::size_t>(it - colonnes_source.begin()));
}

nlohmann::ordered_json serialiser_source(const Source& source) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < colonnes_source.size(); ++i) o[std::string(colonnes_source[i])] = source.champs[i];
    return o;
}

std::vector<Source> sources_du_csv(std::string_view texte) {
    if (texte.starts_with("\xEF\xBB\xBF")) texte.remove_prefix(3);
    const auto lignes = lire_csv(texte);
    if (lignes.empty()) throw Erreur("registre sans ligne d'en-tête");
    const auto& entete = lignes.front();
    std::array<std::size_t, 13> position{};
    for (std::size_t i = 0; i < colonnes_source.size(); ++i) {
        const auto it = std::find(entete.begin(), entete.end(), colonnes_source[i]);
        if (it == entete.end()) throw Erreur("colonne « " + std::string(colonnes_source[i]) + " » absente du registre");
        position[i] = static_cast<std::size_t>(it - entete.begin());
    }
    std::vector<Source> sources;
    for (std::size_t n = 1; n < lignes.size(); ++n) {
        const auto& ligne = lignes[n];
        if (ligne.size() == 1 && ligne[0].empty()) continue;
        if (ligne.size() != entete.size())
            throw Erreur("enregistrement " + std::to_string(n + 1) + " du registre : " + std::to_string(ligne.size()) +
                         " champs au lieu de " + std::to_string(entete.size()));
        Source s;
        for (std::size_t i = 0; i < colonnes_source.size(); ++i) s.champs[i] = ligne[position[i]];
        sources.push_back(std::move(s));
    }
    return sources;
}

std::vector<Source> lire_registre_sources(const fs::path& chemin) {
    const std::string contexte = "lecture du registre " + chemin.string();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fichier(std::fopen(chemin.c_str(), "rb"), std::fclose);
    if (!fichier) throw Erreur::systeme(contexte, errno);
    std::string texte;
    char bloc[65536];
    std::size_t n = 0;
    while ((n = std::fread(bloc, 1, sizeof bloc, fichier.get())) > 0) texte.append(bloc, n);
    if (std::ferror(fichier.get())) throw Erreur::systeme(contexte, errno ? errno : EIO);
    try {
        return sources_du_csv(texte);
    } catch (const Erreur& e) {
        throw e.avec_contexte(chemin.string());
    }
}

std::vector<Source> lire_registre_personnel(const fs::path& donnees, const Cle32* cle) {
    const fs::path chemin = chemin_registre_personnel(donnees);
    const auto octets = chiffrement::lire_fichier_protege(chemin, cle);
    // The registry of no document is written as an empty file.
    if (!octets || octets->empty()) return {};
    try {
        return sources_du_csv(std::string_view(reinterpret_cast<const char*>(octets->data()), octets->size()));
    } catch (const Erreur& e) {
        throw erreur_registre_personnel(e);
    }
}

namespace {

void ajouter_champ(std::string& texte, std::string_view champ) {
    if (champ.find_first_of(",\"\r\n") == std::string_view::npos) {
        texte += champ;
        return;
    }
    texte += '"';
    for (char c : champ) {
        if (c == '"') texte += '"';
        texte += c;
    }
    texte += '"';
}

}  // namespace

std::string texte_registre(const std::vector<Source>& sources) {
    std::string texte;
    if (sources.empty()) return texte;
    auto ajouter_ligne = [&](const auto& champs) {
        for (std::size_t i = 0; i < champs.size(); ++i) {
            if (i) texte += ',';
            ajouter_champ(texte, champs[i]);
        }
        texte += '\n';
    };
    ajouter_ligne(colonnes_source);
    for (const auto& s : sources) ajouter_ligne(s.champs);
    return texte;
}

void ecrire_registre_personnel(const fs::path& donnees, const std::vector<Source>& sources, const Cle32* cle) {
    const fs::path chemin = chemin_registre_personnel(donnees);
    creer_dossiers_prives(chemin.parent_path());
    const std::string texte = texte_registre(sources);
    chiffrement::ecrire_fichier_protege(
        chemin, std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()), cle);
}

}  // namespace tarvik::bibliotheque
