// The settings record: defaults, the strict reader (files and the settings
// command share it) and the writer of both settings files.
#include "app/parametres/parametres.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

using nlohmann::json;
using nlohmann::ordered_json;

const std::vector<std::string>& messages_rapides_par_defaut() {
    static const std::vector<std::string> messages{"Bien reçu", "RAS, tout va bien",
                                                   "En route vers le point de rendez-vous", "Arrivé, j'attends",
                                                   "Vacation radio dans une heure"};
    return messages;
}

Messagerie messagerie_par_defaut() {
    Messagerie m;
    m.messages_rapides = messages_rapides_par_defaut();
    return m;
}

NotificationsPreparation preparation_par_defaut() { return {}; }

Parametres Parametres::par_defaut() {
    Parametres p;
    p.messagerie = messagerie_par_defaut();
    p.notifications.preparation = preparation_par_defaut();
    return p;
}

Personnels personnels_par_defaut() { return extraire_personnels(Parametres::par_defaut()); }

Personnels extraire_personnels(const Parametres& p) {
    return {p.messagerie.indicatif,   p.messagerie.latitude,     p.messagerie.longitude, p.messagerie.messages_rapides,
            p.transcription.canal,    p.transcription.vocabulaire, p.packs.adresse};
}

void appliquer_personnels(Personnels personnels, Parametres& p) {
    p.messagerie.indicatif = std::move(personnels.indicatif);
    p.messagerie.latitude = personnels.latitude;
    p.messagerie.longitude = personnels.longitude;
    p.messagerie.messages_rapides = std::move(personnels.messages_rapides);
    p.transcription.canal = std::move(personnels.canal_ecoute);
    p.transcription.vocabulaire = std::move(personnels.vocabulaire);
    p.packs.adresse = std::move(personnels.adresse_packs);
}

bool personnels_egaux(const Personnels& a, const Personnels& b) {
    // optional<double>'s == compares the numbers, so -0.0 equals 0.0.
    return a.indicatif == b.indicatif && a.latitude == b.latitude && a.longitude == b.longitude &&
           a.messages_rapides == b.messages_rapides && a.canal_ecoute == b.canal_ecoute &&
           a.vocabulaire == b.vocabulaire && a.adresse_packs == b.adresse_packs;
}

namespace {

Erreur invalide(const std::string& nom, const std::string& fr, const std::string& en) {
    if (nom.empty())
        return message_bilingue("Réglages invalides : " + fr + ".", "Invalid settings: " + en + ".");
    return message_bilingue("Réglage « " + nom + " » invalide : " + fr + ".", "Setting " + nom + " is invalid: " + en + ".");
}

// The fields of one record, given as an object (by key) or as an array (by
// position, in table order).
class Lecteur {
public:
    Lecteur(const json& v, std::string nom, std::size_t nb_champs) : v_(v), nom_(std::move(nom)) {
        if (v.is_array()) {
            if (v.size() > nb_champs)
                throw invalide(nom_, "au plus " + std::to_string(nb_champs) + " valeurs",
                               "at most " + std::to_string(nb_champs) + " values");
        } else if (!v.is_object()) {
            throw invalide(nom_, "objet attendu", "object expected");
        }
    }

    std::string nom(const char* cle) const { return nom_.empty() ? cle : nom_ + "." + cle; }

    const json* champ(std::size_t i, const char* cle) const {
        if (v_.is_array()) return i < v_.size() ? &v_[i] : nullptr;
        auto it = v_.find(cle);
        return it == v_.end() ? nullptr : &*it;
    }

    void texte(std::size_t i, const char* cle, std::string& c) const {
        if (const json* v = champ(i, cle)) {
            if (!v->is_string()) throw invalide(nom(cle), "texte attendu", "text expected");
            c = v->get<std::string>();
        }
    }
    void booleen(std::size_t i, const char* cle, bool& c) const {
        if (const json* v = champ(i, cle)) {
            if (!v->is_boolean()) throw invalide(nom(cle), "true ou false attendu", "true or false expected");
            c = v->get<bool>();
        }
    }
    void booleen_optionnel(std::size_t i, const char* cle, std::optional<bool>& c) const {
        if (const json* v = champ(i, cle)) {
            if (v->is_null()) c.reset();
            else if (v->is_boolean()) c = v->get<bool>();
            else throw invalide(nom(cle), "true, false ou null attendu", "true, false or null expected");
        }
    }
    template <class U>
    void entier(std::size_t i, const char* cle, U& c) const {
        const json* v = champ(i, cle);
        if (!v) return;
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<U>::max());
        const bool naturel = v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0);
        if (!naturel || v->get<std::uint64_t>() > max)
            throw invalide(nom(cle), "entier de 0 à " + std::to_string(max) + " attendu",
                           "an integer from 0 to " + std::to_string(max) + " expected");
        c = static_cast<U>(v->get<std::uint64_t>());
    }
    void reel64_optionnel(std::size_t i, const char* cle, std::optional<double>& c) const {
        const json* v = champ(i, cle);
        if (!v) return;
        if (v->is_null()) {
            c.reset();
            return;
        }
        if (!v->is_number() || !std::isfinite(v->get<double>()))
            throw invalide(nom(cle), "nombre ou null attendu", "a number or null expected");
        c = v->get<double>();
    }
    void reel32(std::size_t i, const char* cle, float& c) const {
        const json* v = champ(i, cle);
        if (!v) return;
        const double d = v->is_number() ? v->get<double>() : NAN;
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            throw invalide(nom(cle), "nombre attendu", "a number expected");
        c = static_cast<float>(d);
    }
    void liste(std::size_t i, const char* cle, std::vector<std::string>& c) const {
        const json* v = champ(i, cle);
        if (!v) return;
        if (!v->is_array()) throw invalide(nom(cle), "liste de textes attendue", "a list of texts expected");
        std::vector<std::string> lue;
        for (const json& e : *v) {
            if (!e.is_string()) throw invalide(nom(cle), "liste de textes attendue", "a list of texts expected");
            lue.push_back(e.get<std::string>());
        }
        c = std::move(lue);
    }

private:
    const json& v_;
    std::string nom_;
};

Messagerie lire_messagerie(const json& v, const std::string& nom) {
    Messagerie m = messagerie_par_defaut();
    const Lecteur l(v, nom, 13);
    l.texte(0, "indicatif", m.indicatif);
    l.texte(1, "port", m.port);
    l.texte(2, "nom_module", m.nom_module);
    l.texte(3, "prereglage", m.prereglage);
    l.booleen(4, "partager_position", m.partager_position);
    l.entier(5, "intervalle_position_min", m.intervalle_position_min);
    l.liste(6, "messages_rapides", m.messages_rapides);
    l.reel64_optionnel(7, "latitude", m.latitude);
    l.reel64_optionnel(8, "longitude", m.longitude);
    l.texte(9, "port_gps", m.port_gps);
    l.booleen(10, "station_de_base", m.station_de_base);
    l.booleen(11, "wifi_local", m.wifi_local);
    l.texte(12, "prefixe_lien_canal", m.prefixe_lien_canal);
    return m;
}

Transcription lire_transcription(const json& v, const std::string& nom) {
    Transcription t;
    const Lecteur l(v, nom, 7);
    l.texte(0, "entree", t.entree);
    l.reel32(1, "seuil_db", t.seuil_db);
    l.entier(2, "silence_ms", t.silence_ms);
    l.entier(3, "duree_max_s", t.duree_max_s);
    l.texte(4, "canal", t.canal);
    l.texte(5, "vocabulaire", t.vocabulaire);
    l.booleen(6, "conserver_audio", t.conserver_audio);
    return t;
}

NotificationsPreparation lire_preparation(const json& v, const std::string& nom) {
    NotificationsPreparation p = preparation_par_defaut();
    const Lecteur l(v, nom, 9);
    l.booleen(0, "actives", p.actives);
    l.entier(1, "seuil_peremption_jours", p.seuil_peremption_jours);
    l.entier(2, "seuil_papiers_jours", p.seuil_papiers_jours);
    l.booleen(3, "sacs_et_energie", p.sacs_et_energie);
    l.booleen(4, "cave", p.cave);
    l.entier(5, "sauvegarde_jours", p.sauvegarde_jours);
    l.booleen(6, "heures_calmes", p.heures_calmes);
    l.texte(7, "calme_debut", p.calme_debut);
    l.texte(8, "calme_fin", p.calme_fin);
    return p;
}

NotificationsOperations lire_operations(const json& v, const std::string& nom) {
    NotificationsOperations o;
    const Lecteur l(v, nom, 10);
    l.booleen(0, "actives", o.actives);
    l.booleen(1, "sos_prioritaire", o.sos_prioritaire);
    l.booleen(2, "messages_radio", o.messages_radio);
    l.booleen(3, "signalements_danger", o.signalements_danger);
    l.booleen(4, "liaison_radio", o.liaison_radio);
    l.entier(5, "autonomie_critique_jours", o.autonomie_critique_jours);
    l.entier(6, "point_situation_min", o.point_situation_min);
    l.entier(7, "silence_contact_min", o.silence_contact_min);
    l.booleen(8, "batterie_faible", o.batterie_faible);
    l.entier(9, "seuil_batterie_module", o.seuil_batterie_module);
    return o;
}

Notifications lire_notifications(const json& v, const std::string& nom) {
    Notifications n;
    const Lecteur l(v, nom, 7);
    l.booleen(0, "actives", n.actives);
    l.booleen(1, "notifications_systeme", n.notifications_systeme);
    l.booleen(2, "mode_discret", n.mode_discret);
    l.booleen(3, "son", n.son);
    l.booleen(4, "vibrations", n.vibrations);
    if (const json* p = l.champ(5, "preparation")) n.preparation = lire_preparation(*p, l.nom("preparation"));
    if (const json* o = l.champ(6, "operations")) n.operations = lire_operations(*o, l.nom("operations"));
    return n;
}

// The float's shortest decimal form as a double, so that the writer prints
// "-38.5" for -38.5f rather than the double's longer digits.
double reel32_pour_ecriture(float f) {
    char texte[64];
    const auto fin = std::to_chars(texte, texte + sizeof texte, f).ptr;
    double d = 0;
    std::from_chars(texte, fin, d);
    return d;
}

ordered_json optionnel_json(const std::optional<double>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

}  // namespace

Parametres parametres_depuis_json(const json& valeur) {
    Parametres p = Parametres::par_defaut();
    const Lecteur l(valeur, "", 6);
    if (const json* v = l.champ(0, "messagerie")) p.messagerie = lire_messagerie(*v, "messagerie");
    if (const json* v = l.champ(1, "transcription")) p.transcription = lire_transcription(*v, "transcription");
    if (const json* v = l.champ(2, "mises_a_jour")) {
        const Lecteur s(*v, "mises_a_jour", 1);
        s.booleen(0, "accepter_non_signes", p.mises_a_jour.accepter_non_signes);
    }
    if (const json* v = l.champ(3, "packs")) {
        const Lecteur s(*v, "packs", 1);
        s.texte(0, "adresse", p.packs.adresse);
    }
    if (const json* v = l.champ(4, "securite")) {
        const Lecteur s(*v, "securite", 1);
        s.booleen_optionnel(0, "masquer_ecran", p.securite.masquer_ecran);
    }
    if (const json* v = l.champ(5, "notifications")) p.notifications = lire_notifications(*v, "notifications");
    return p;
}

Personnels personnels_depuis_json(const json& valeur) {
    Personnels p = personnels_par_defaut();
    const Lecteur l(valeur, "", 7);
    l.texte(0, "indicatif", p.indicatif);
    l.reel64_optionnel(1, "latitude", p.latitude);
    l.reel64_optionnel(2, "longitude", p.longitude);
    l.liste(3, "messages_rapides", p.messages_rapides);
    l.texte(4, "canal_ecoute", p.canal_ecoute);
    l.texte(5, "vocabulaire", p.vocabulaire);
    l.texte(6, "adresse_packs", p.adresse_packs);
    return p;
}

std::optional<Parametres> lire_texte_parametres(std::string_view texte) {
    try {
        return parametres_depuis_json(lire_json_strict(texte));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Personnels> lire_texte_personnels(std::string_view texte) {
    try {
        return personnels_depuis_json(lire_json_strict(texte));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Parametres> lire_fichier_parametres(const fs::path& chemin) {
    std::optional<Octets> contenu;
    try {
        contenu = lire_fichier_si_present(chemin, taille_max_reglages);
    } catch (const Erreur&) {
        return std::nullopt;
    }
    if (!contenu) return std::nullopt;
    const std::string texte(contenu->begin(), contenu->end());
    if (!est_utf8_valide(texte)) return std::nullopt;
    return lire_texte_parametres(texte);
}

ordered_json parametres_en_json(const Parametres& p) {
    const Messagerie& m = p.messagerie;
    const Transcription& t = p.transcription;
    const NotificationsPreparation& np = p.notifications.preparation;
    const NotificationsOperations& no = p.notifications.operations;
    ordered_json j;
    j["messagerie"] = {{"indicatif", m.indicatif},
                       {"port", m.port},
                       {"nom_module", m.nom_module},
                       {"prereglage", m.prereglage},
                       {"partager_position", m.partager_position},
                       {"intervalle_position_min", m.intervalle_position_min},
                       {"messages_rapides", ordered_json(m.messages_rapides)},
                       {"latitude", optionnel_json(m.latitude)},
                       {"longitude", optionnel_json(m.longitude)},
                       {"port_gps", m.port_gps},
                       {"station_de_base", m.station_de_base},
                       {"wifi_local", m.wifi_local},
                       {"prefixe_lien_canal", m.prefixe_lien_canal}};
    j["transcription"] = {{"entree", t.entree},
                          {"seuil_db", reel32_pour_ecriture(t.seuil_db)},
                          {"silence_ms", t.silence_ms},
                          {"duree_max_s", t.duree_max_s},
                          {"canal", t.canal},
                          {"vocabulaire", t.vocabulaire},
                          {"conserver_audio", t.conserver_audio}};
    j["mises_a_jour"] = {{"accepter_non_signes", p.mises_a_jour.accepter_non_signes}};
    j["packs"] = {{"adresse", p.packs.adresse}};
    j["securite"] = {{"masquer_ecran", p.securite.masquer_ecran ? ordered_json(*p.securite.masquer_ecran)
                                                                : ordered_json(nullptr)}};
    ordered_json n;
    n["actives"] = p.notifications.actives;
    n["notifications_systeme"] = p.notifications.notifications_systeme;
    n["mode_discret"] = p.notifications.mode_discret;
    n["son"] = p.notifications.son;
    n["vibrations"] = p.notifications.vibrations;
    n["preparation"] = {{"actives", np.actives},
                        {"seuil_peremption_jours", np.seuil_peremption_jours},
                        {"seuil_papiers_jours", np.seuil_papiers_jours},
                        {"sacs_et_energie", np.sacs_et_energie},
                        {"cave", np.cave},
                        {"sauvegarde_jours", np.sauvegarde_jours},
                        {"heures_calmes", np.heures_calmes},
                        {"calme_debut", np.calme_debut},
                        {"calme_fin", np.calme_fin}};
    n["operations"] = {{"actives", no.actives},
                       {"sos_prioritaire", no.sos_prioritaire},
                       {"messages_radio", no.messages_radio},
                       {"signalements_danger", no.signalements_danger},
                       {"liaison_radio", no.liaison_radio},
                       {"autonomie_critique_jours", no.autonomie_critique_jours},
                       {"point_situation_min", no.point_situation_min},
                       {"silence_contact_min", no.silence_contact_min},
                       {"batterie_faible", no.batterie_faible},
                       {"seuil_batterie_module", no.seuil_batterie_module}};
    j["notifications"] = std::move(n);
    return j;
}

ordered_json personnels_en_json(const Personnels& p) {
    ordered_json j;
    j["indicatif"] = p.indicatif;
    j["latitude"] = optionnel_json(p.latitude);
    j["longitude"] = optionnel_json(p.longitude);
    j["messages_rapides"] = ordered_json(p.messages_rapides);
    j["canal_ecoute"] = p.canal_ecoute;
    j["vocabulaire"] = p.vocabulaire;
    j["adresse_packs"] = p.adresse_packs;
    return j;
}

void verifier_nombres_finis(const Parametres& p) {
    const auto fini = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
    if (!std::isfinite(p.transcription.seuil_db))
        throw invalide("transcription.seuil_db", "nombre fini attendu", "a finite number expected");
    if (!fini(p.messagerie.latitude))
        throw invalide("messagerie.latitude", "nombre fini attendu", "a finite number expected");
    if (!fini(p.messagerie.longitude))
        throw invalide("messagerie.longitude", "nombre fini attendu", "a finite number expected");
}

std::string ecrire_parametres(const Parametres& p) {
    verifier_nombres_finis(p);
    return parametres_en_json(p).dump(2);
}

std::string ecrire_parametres_personnels(const Personnels& p) {
    Parametres verif;
    verif.messagerie.latitude = p.latitude;
    verif.messagerie.longitude = p.longitude;
    verifier_nombres_finis(verif);
    return personnels_en_json(p).dump(2);
}

bool accepter_non_signes_effectif(const Parametres& p) {
#ifdef TARVIK_DEVELOPPEMENT
    return p.mises_a_jour.accepter_non_signes;
#else
    (void)p;
    return false;
#endif
}

}  // namespace tarvik::app
