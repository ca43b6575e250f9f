// The remote pack folder's addresses and its index of compressed copies.
#include "app/packs/serveur_packs.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

Erreur entree_illisible(std::string_view nom) {
    const std::string cite = extrait_pour_message(nom, 80);
    return Erreur("entrée illisible dans " + std::string(nom_index_zst) + " : " + cite,
                  "unreadable entry in " + std::string(nom_index_zst) + ": " + cite);
}

EntreeZst lire_entree(const std::string& nom, const nlohmann::json& v) {
    const nlohmann::json* octets = nullptr;
    const nlohmann::json* sha256 = nullptr;
    if (v.is_array()) {
        if (v.size() != 2) throw entree_illisible(nom);
        octets = &v[0];
        sha256 = &v[1];
    } else if (v.is_object()) {
        // The strict reader has already refused a key given twice.
        const auto o = v.find("octets");
        const auto s = v.find("sha256");
        if (o == v.end() || s == v.end()) throw entree_illisible(nom);
        octets = &*o;
        sha256 = &*s;
    } else {
        throw entree_illisible(nom);
    }
    if (!octets->is_number_unsigned() || !sha256->is_string()) throw entree_illisible(nom);
    return EntreeZst{octets->get<std::uint64_t>(), sha256->get<std::string>()};
}

}  // namespace

IndexZst lire_texte_index_zst(std::span<const std::uint8_t> octets) {
    const nlohmann::json racine =
        lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    if (!racine.is_object())
        throw Erreur(std::string(nom_index_zst) + " n'est pas un objet", std::string(nom_index_zst) + " is not an object");
    IndexZst index;
    for (const auto& [nom, valeur] : racine.items()) index.emplace(nom, lire_entree(nom, valeur));
    return index;
}

std::optional<EntreeZst> entree_zst_utilisable(const IndexZst& index, const FichierPaquet& fichier) {
    const auto it = index.find(fichier.chemin);
    if (it == index.end() || it->second.octets == 0 || it->second.octets >= fichier.octets) return std::nullopt;
    return it->second;
}

std::string chemin_en_url(std::string_view chemin) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(chemin.size());
    for (const char c : chemin) {
        const auto o = static_cast<unsigned char>(c);
        const bool libre = (o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o == '-' ||
                           o == '.' || o == '_' || o == '~' || o == '/';
        if (libre) {
            url += c;
        } else {
            url += '%';
            url += chiffres[o >> 4];
            url += chiffres[o & 0xF];
        }
    }
    return url;
}

std::string adresse_pack(std::string_view base, std::string_view id) {
    return std::string(base) + "/" + chemin_en_url(id);
}

std::string adresse_fichier_pack(std::string_view adresse_pack, std::string_view chemin) {
    return std::string(adresse_pack) + "/" + chemin_en_url(chemin);
}

}  // namespace tarvik::app
