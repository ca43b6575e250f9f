// mesure.json: reading, writing, the first day at start-up, the recording
// of set-up steps, and the opening and journey reports with their thread.
#include "app/mesure/mesure.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/execution/execution.h"
#include "app/service_web/service_web.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

constexpr std::array<std::string_view, 10> etapes_connues{
    "territoire", "briefing", "catalogue", "foyer", "lieux", "plans", "risques", "conduites", "geste", "fin"};

// Throws on a value of the wrong kind: the whole record is then the default.
std::optional<std::uint64_t> jour_ou_rien(const nlohmann::json& objet, const char* cle) {
    const auto it = objet.find(cle);
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_unsigned()) throw Erreur(std::string("mesure.json : ") + cle + " n'est pas un jour");
    return it->get<std::uint64_t>();
}

bool booleen_ou(const nlohmann::json& objet, const char* cle, bool defaut) {
    const auto it = objet.find(cle);
    if (it == objet.end()) return defaut;
    if (!it->is_boolean()) throw Erreur(std::string("mesure.json : ") + cle + " n'est pas un booléen");
    return it->get<bool>();
}

std::vector<std::string> textes(const nlohmann::json& objet, const char* cle) {
    std::vector<std::string> liste;
    const auto it = objet.find(cle);
    if (it == objet.end()) return liste;
    if (!it->is_array()) throw Erreur(std::string("mesure.json : ") + cle + " n'est pas une liste");
    for (const auto& v : *it) {
        if (!v.is_string()) throw Erreur(std::string("mesure.json : ") + cle + " contient autre chose qu'un texte");
        liste.push_back(v.get<std::string>());
    }
    return liste;
}

constexpr std::string_view chemin_mesure = "/api/mesure";
constexpr std::chrono::seconds delai_mesure{20};
// This desktop build's platform, as the service counts it.
constexpr std::string_view plateforme = "linux";

std::uint64_t aujourd_hui(const EtatMesure& etat) { return jour_depuis_1970(etat.horloge.maintenant_ms()); }

// What the measurement writes of a report that did not arrive: the HTTP
// client's own account of the failure, a refusing status included.
std::string echec_envoi(const IssueEnvoi& issue) {
    if (!issue.description.empty()) return issue.description;
    if (!issue.raison.empty()) return issue.raison;
    return "HTTP " + std::to_string(issue.statut);
}

bool remis(const std::string& corps, std::string& echec) {
    const IssueEnvoi issue = poster_service_web(chemin_mesure, corps, delai_mesure, "le serveur a refusé la mesure");
    if (issue.nature == IssueEnvoi::Nature::remise) return true;
    echec = echec_envoi(issue);
    return false;
}

nlohmann::ordered_json jour_en_json(const std::optional<std::uint64_t>& jour) {
    return jour ? nlohmann::ordered_json(*jour) : nlohmann::ordered_json(nullptr);
}

}  // namespace

Mesure lire_mesure(const fs::path& chemin) {
    try {
        const auto contenu = lire_fichier_si_present(chemin, taille_max_reglages);
        if (!contenu) return {};
        const std::string_view texte(reinterpret_cast<const char*>(contenu->data()), contenu->size());
        if (!est_utf8_valide(texte)) return {};
        const auto objet = lire_json_strict(texte);
        if (!objet.is_object()) return {};
        Mesure m;
        m.active = booleen_ou(objet, "active", true);
        m.premier_jour = jour_ou_rien(objet, "premier_jour");
        m.signale_le = jour_ou_rien(objet, "signale_le");
        m.anterieur = booleen_ou(objet, "anterieur", false);
        m.etapes = textes(objet, "etapes");
        m.etapes_signalees = textes(objet, "etapes_signalees");
        return m;
    } catch (const std::exception&) {
        return {};
    }
}

void ecrire_mesure(EtatMesure& etat, const Mesure& mesure) {
    creer_dossiers_prives(etat.chemin.parent_path());
    nlohmann::ordered_json objet;
    objet["active"] = mesure.active;
    objet["premier_jour"] = jour_en_json(mesure.premier_jour);
    objet["signale_le"] = jour_en_json(mesure.signale_le);
    objet["anterieur"] = mesure.anterieur;
    objet["etapes"] = mesure.etapes;
    objet["etapes_signalees"] = mesure.etapes_signalees;
    ecrire_fichier_atomique(etat.chemin, octets_de(objet.dump()), ModeFichier::par_defaut);
}

std::uint64_t jour_depuis_1970(std::int64_t ms_depuis_1970) {
    return ms_depuis_1970 < 0 ? 0 : static_cast<std::uint64_t>(ms_depuis_1970 / 86'400'000);
}

void fixer_premier_jour(EtatMesure& etat, const Horloge& horloge) {
    const std::uint64_t aujourd_hui = jour_depuis_1970(horloge.maintenant_ms());
    std::lock_guard garde(etat.mutex);
    Mesure mesure = lire_mesure(etat.chemin);
    if (mesure.premier_jour) return;

    // Only the folder's own entries count, not what lies in its sub-folders.
    std::optional<std::uint64_t> plus_ancien;
    std::error_code ec;
    for (fs::directory_iterator it(etat.chemin.parent_path(), ec), fin; !ec && it != fin; it.increment(ec)) {
        if (it->path().filename() == etat.chemin.filename()) continue;
        std::error_code ec_date;
        const auto date = fs::last_write_time(it->path(), ec_date);
        if (ec_date) continue;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::file_clock::to_sys(date).time_since_epoch())
                            .count();
        const std::uint64_t jour = jour_depuis_1970(ms);
        plus_ancien = plus_ancien ? std::min(*plus_ancien, jour) : jour;
    }
    mesure.anterieur = plus_ancien && *plus_ancien < aujourd_hui;
    mesure.premier_jour = mesure.anterieur ? *plus_ancien : aujourd_hui;
    try {
        ecrire_mesure(etat, mesure);
    } catch (const Erreur& e) {
        std::cerr << "Compteur d'ouvertures : " << e.what() << '\n';
    }
}

bool noter_etape_parcours(EtatMesure& etat, const std::string& etape, bool premiere) {
    if (std::find(etapes_connues.begin(), etapes_connues.end(), etape) == etapes_connues.end()) return false;
    std::lock_guard garde(etat.mutex);
    Mesure mesure = lire_mesure(etat.chemin);
    if (!mesure.active || mesure.anterieur) return false;
    if (std::find(mesure.etapes.begin(), mesure.etapes.end(), etape) != mesure.etapes.end()) return false;
    if (mesure.etapes.empty() && !premiere) return false;
    mesure.etapes.push_back(etape);
    try {
        ecrire_mesure(etat, mesure);
    } catch (const Erreur& e) {
        std::cerr << "Compteur du parcours : " << e.what() << '\n';
        return false;
    }
    return true;
}

std::string anciennete(std::uint64_t aujourd_hui, std::uint64_t premier_jour) {
    const std::uint64_t age = premier_jour > aujourd_hui ? 0 : aujourd_hui - premier_jour;
    if (age == 0) return "j0";
    if (age == 1) return "j1";
    if (age <= 7) return "j2-7";
    if (age <= 30) return "j8-30";
    return "j31-plus";
}

void signaler_ouverture(EtatMesure& etat) {
    const std::uint64_t jour = aujourd_hui(etat);
    std::lock_guard garde(etat.mutex);
    Mesure mesure = lire_mesure(etat.chemin);
    if (!mesure.active || mesure.signale_le == jour) return;
    if (!internet_joignable()) return;
    // A first day missing here (its start-up write failed) is today, kept only if the report arrives.
    if (!mesure.premier_jour) mesure.premier_jour = jour;
    nlohmann::ordered_json corps;
    corps["type"] = "ouverture";
    corps["plateforme"] = plateforme;
    corps["anciennete"] = anciennete(jour, *mesure.premier_jour);
    corps["nouvel"] = !mesure.signale_le && !mesure.anterieur;
    std::string echec;
    if (!remis(corps.dump(), echec)) {
        std::cerr << "Ouverture pas encore signalée : " << echec << '\n';
        return;
    }
    mesure.signale_le = jour;
    try {
        ecrire_mesure(etat, mesure);
    } catch (const Erreur& e) {
        std::cerr << "Compteur d'ouvertures : " << e.what() << '\n';
    }
}

void signaler_parcours(EtatMesure& etat) {
    std::lock_guard garde(etat.mutex);
    Mesure mesure = lire_mesure(etat.chemin);
    std::vector<std::string> a_signaler;
    for (const auto& e : mesure.etapes)
        if (std::find(mesure.etapes_signalees.begin(), mesure.etapes_signalees.end(), e) == mesure.etapes_signalees.end())
            a_signaler.push_back(e);
    if (!mesure.active || a_signaler.empty() || !internet_joignable()) return;
    nlohmann::ordered_json corps;
    corps["type"] = "parcours";
    corps["plateforme"] = plateforme;
    corps["etapes"] = a_signaler;
    std::string echec;
    if (!remis(corps.dump(), echec)) {
        std::cerr << "Parcours pas encore signalé : " << echec << '\n';
        return;
    }
    mesure.etapes_signalees.insert(mesure.etapes_signalees.end(), a_signaler.begin(), a_signaler.end());
    try {
        ecrire_mesure(etat, mesure);
    } catch (const Erreur& e) {
        std::cerr << "Compteur du parcours : " << e.what() << '\n';
    }
}

namespace {

// The measurement's wait, or the test's; true when the stop was asked.
bool attendre_mesure(const DelaisMesure& delais, std::chrono::milliseconds duree, std::stop_token arret) {
    if (!delais.attendre) return attendre_ou_arret(arret, duree);
    delais.attendre(duree);
    return arret.stop_requested();
}

}  // namespace

void prevoir_signalement_parcours(const std::shared_ptr<EtatMesure>& etat) {
    if (etat->signalement_prevu.exchange(true)) return;
    // Steps that arrive in a burst go in one report, made after the first of them.
    const bool lance = lancer_fil("signalement du parcours", [etat] {
        attendre_mesure(etat->delais, etat->delais.avant_signalement_parcours, {});
        etat->signalement_prevu.store(false);
        signaler_parcours(*etat);
    });
    if (!lance) etat->signalement_prevu.store(false);
}

void boucle_mesure(std::shared_ptr<EtatMesure> etat, std::stop_token arret) {
    if (attendre_mesure(etat->delais, etat->delais.avant_premiere_verification, arret)) return;
    do {
        signaler_ouverture(*etat);
        signaler_parcours(*etat);
    } while (!attendre_mesure(etat->delais, etat->delais.entre_verifications, arret));
}

}  // namespace tarvik::app
