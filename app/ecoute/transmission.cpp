// The radio log's line format, written and read back.
#include "app/ecoute/transmission.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

nlohmann::ordered_json transmission_en_json(const Transmission& t) {
    nlohmann::ordered_json j;
    j["debut_ms"] = t.debut_ms;
    j["duree_ms"] = t.duree_ms;
    j["canal"] = t.canal;
    j["texte"] = t.texte;
    j["audio"] = t.audio ? nlohmann::ordered_json(*t.audio) : nlohmann::ordered_json(nullptr);
    return j;
}

void ecrire_ligne_transcription(const Transmission& t, std::string& sortie) {
    // Texts reach here as valid UTF-8; a stray byte must not cost the entry.
    sortie += transmission_en_json(t).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Transmission> lire_ligne_transcription(std::string_view ligne) {
    nlohmann::json j;
    try {
        j = lire_json_strict(ligne);
    } catch (const Erreur&) {
        return std::nullopt;
    }
    if (!j.is_object()) return std::nullopt;
    const auto debut = j.find("debut_ms"), duree = j.find("duree_ms"), canal = j.find("canal"),
               texte = j.find("texte"), audio = j.find("audio");
    if (debut == j.end() || !debut->is_number_unsigned() || duree == j.end() || !duree->is_number_unsigned() ||
        canal == j.end() || !canal->is_string() || texte == j.end() || !texte->is_string())
        return std::nullopt;
    Transmission t;
    t.debut_ms = debut->get<std::uint64_t>();
    t.duree_ms = duree->get<std::uint64_t>();
    t.canal = canal->get<std::string>();
    t.texte = texte->get<std::string>();
    if (audio != j.end() && !audio->is_null()) {
        if (!audio->is_string()) return std::nullopt;
        t.audio = audio->get<std::string>();
    }
    return t;
}

std::vector<Transmission> lire_lignes_transcription(std::string_view texte) {
    std::vector<Transmission> liste;
    for (const std::string_view ligne : lignes_du_texte(texte))
        if (auto t = lire_ligne_transcription(ligne)) liste.push_back(std::move(*t));
    return liste;
}

}  // namespace tarvik::app
