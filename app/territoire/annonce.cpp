#include "app/territoire/annonce.h"

#include <mutex>

#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

namespace {

struct Numero {
    const char* id;
    const char* numero;
    const char* service;
    const char* court;
    const char* detail;  // nullptr: none
};

const Numero numeros_fr[] = {
    {"samu", "15", "SAMU", "SAMU", nullptr},
    {"police", "17", "Police, gendarmerie", "Police", nullptr},
    {"pompiers", "18", "Pompiers", "Pompiers", nullptr},
    {"europe", "112", "Numéro d'urgence européen", "Europe", nullptr},
    {"sms", "114", "Urgence par SMS", "SMS", "Sourds, malentendants"},
};
const Numero numeros_uk[] = {
    {"urgences", "999", "Police, pompiers, ambulance, garde-côtes", "Urgences", nullptr},
    {"europe", "112", "Numéro d'urgence européen", "Europe", nullptr},
    {"nhs111", "111", "NHS 111, soins urgents sans danger vital", "NHS 111", "Angleterre, Écosse, pays de Galles"},
    {"police-hors-urgence", "101", "Police, hors urgence", "101", nullptr},
    {"sms", "999", "emergencySMS, urgence par SMS", "SMS", "Sourds, malentendants, après inscription"},
};
const Numero numeros_us[] = {
    {"urgences", "911", "Police, pompiers, ambulance", "Urgences", nullptr},
    {"antipoison", "1-800-222-1222", "Poison Help, centres antipoison", "Antipoison", nullptr},
    {"detresse", "988", "988 Suicide & Crisis Lifeline, détresse psychologique", "Détresse", "Appel ou SMS"},
};

template <std::size_t N>
nlohmann::ordered_json liste(const Numero (&numeros)[N]) {
    nlohmann::ordered_json tableau = nlohmann::ordered_json::array();
    for (const Numero& n : numeros) {
        nlohmann::ordered_json j;
        j["id"] = n.id;
        j["numero"] = n.numero;
        j["service"] = n.service;
        j["court"] = n.court;
        j["detail"] = n.detail ? nlohmann::ordered_json(n.detail) : nullptr;
        tableau.push_back(std::move(j));
    }
    return tableau;
}

nlohmann::ordered_json texte_ou_nul(const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nullptr;
}

}  // namespace

nlohmann::ordered_json enregistrement_territoire(base::Connexion& connexion) {
    const auto lu = foyer::lire_reglage(connexion, "territoire");
    const foyer::Territoire t =
        lu ? foyer::territoire_depuis_texte(*lu).value_or(foyer::Territoire::france) : foyer::Territoire::france;
    nlohmann::ordered_json j;
    switch (t) {
        case foyer::Territoire::france:
            j["id"] = "fr";
            j["etat"] = nullptr;
            j["comte"] = nullptr;
            j["unites"] = "metrique";
            j["numeros_urgence"] = liste(numeros_fr);
            j["region_radio"] = "EU_868";
            break;
        case foyer::Territoire::royaume_uni:
            j["id"] = "uk";
            j["etat"] = texte_ou_nul(foyer::lire_reglage(connexion, "etat"));
            j["comte"] = texte_ou_nul(foyer::lire_reglage(connexion, "comte"));
            j["unites"] = "britannique";
            j["numeros_urgence"] = liste(numeros_uk);
            j["region_radio"] = "EU_868";
            break;
        case foyer::Territoire::etats_unis:
            j["id"] = "us";
            j["etat"] = texte_ou_nul(foyer::lire_reglage(connexion, "etat"));
            j["comte"] = texte_ou_nul(foyer::lire_reglage(connexion, "comte"));
            j["unites"] = "imperial";
            j["numeros_urgence"] = liste(numeros_us);
            j["region_radio"] = "US";
            break;
    }
    return j;
}

void annoncer_territoire(const Etats& etats, PontInterface& pont) {
    auto foyer = etats.obtenir<foyer::EtatFoyer>("foyer", "annonce du territoire");
    nlohmann::ordered_json j;
    {
        std::lock_guard v(foyer->verrou);
        j = enregistrement_territoire(foyer->connexion);
    }
    pont.emettre("territoire", j);
}

}  // namespace tarvik::app
