// Device settings: reading, bounding and writing appareil.json, and the
// economy flag.
#include "app/appareil/appareil.h"

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"

namespace tarvik::app {

using nlohmann::json;
using nlohmann::ordered_json;

// False until creer_etat_appareil stores the mode read from the file; saves and economy reports
// store into it afterwards. It stands alone, with no other data published through it, which is why
// the stores can be relaxed.
std::atomic<bool> economie_active{false};

namespace {

// One table serves both directions, enumeration to JSON text and back, so the two cannot drift
// apart. The searches are linear, over two to four entries. The texts are views of string
// literals, so a view returned by texte stays valid for the whole run.
template <class E, std::size_t N>
struct Variantes {
    std::array<std::pair<E, std::string_view>, N> valeurs;

    // A value missing from the table gives an empty view, and lire would refuse that text when the
    // file is read back. An enumerator added to one of these enums therefore needs its row here
    // too.
    std::string_view texte(E e) const {
        for (const auto& [v, t] : valeurs)
            if (v == e) return t;
        return {};
    }
    // The match is exact and case-sensitive: « Oui » is refused where « oui » is accepted. `cle`
    // serves only to name the setting in the error.
    E lire(std::string_view texte, const char* cle) const {
        for (const auto& [v, t] : valeurs)
            if (t == texte) return v;
        std::string liste;
        // The separator goes in only once the list has something in it, so the modes table gives
        // "non, oui, batterie", in table order.
        for (const auto& [v, t] : valeurs) liste += (liste.empty() ? "" : ", ") + std::string(t);
        throw message_bilingue("Réglage « " + std::string(cle) + " » : variante inconnue « " + std::string(texte) +
                                   " », attendue parmi " + liste + ".",
                               "Setting " + std::string(cle) + ": unknown variant `" + std::string(texte) +
                                   "`, expected one of " + liste + ".");
    }
};

constexpr Variantes<ModeEconomie, 3> modes{
    {{{ModeEconomie::non, "non"}, {ModeEconomie::oui, "oui"}, {ModeEconomie::batterie, "batterie"}}}};
constexpr Variantes<Palier, 4> paliers{{{{Palier::complet, "complet"},
                                            {Palier::leger, "leger"},
                                            {Palier::minimal, "minimal"},
                                            {Palier::extraits_seuls, "extraits-seuls"}}}};
constexpr Variantes<LangueAppareil, 2> langues{{{{LangueAppareil::fr, "fr"}, {LangueAppareil::en, "en"}}}};
constexpr Variantes<AffichageHorloge, 3> horloges{{{{AffichageHorloge::lisible, "lisible"},
                                                    {AffichageHorloge::groupe_date_heure, "groupe-date-heure"},
                                                    {AffichageHorloge::masquee, "masquee"}}}};

Erreur type_faux(const char* cle, const std::string& fr, const std::string& en) {
    return message_bilingue("Réglage « " + std::string(cle) + " » invalide : " + fr + ".",
                            "Setting " + std::string(cle) + " is invalid: " + en + ".");
}

// Each reading method writes its target only when the key is present, so the caller's initial
// value acts as the default. The object keeps a reference to the JSON value, which must outlive
// it.
class Lecteur {
public:
    explicit Lecteur(const json& v) : v_(v) {
        if (!v.is_object()) throw message_bilingue("Réglages de l'appareil invalides : objet attendu.",
                                                    "Invalid device settings: object expected.");
    }
    // A null pointer means the key is missing. A key present with a JSON null gives a non-null
    // pointer, so the plain readers refuse it as a wrong type while the optional ones read it as
    // absent.
    const json* champ(const char* cle) const {
        auto it = v_.find(cle);
        return it == v_.end() ? nullptr : &*it;
    }
    void booleen(const char* cle, bool& c) const {
        if (const json* v = champ(cle)) {
            if (!v->is_boolean()) throw type_faux(cle, "true ou false attendu", "true or false expected");
            c = v->get<bool>();
        }
    }
    // Integers pass too: 1 is read as 1.0.
    void reel(const char* cle, double& c) const {
        if (const json* v = champ(cle)) {
            if (!v->is_number()) throw type_faux(cle, "nombre attendu", "a number expected");
            c = v->get<double>();
        }
    }
    // The bound is checked on 64 bits before narrowing. For a uint8_t the largest value is 255, so
    // 300 is refused with "from 0 to 255"; a bare cast would have turned it into 44.
    // Floating-point numbers are refused, even whole ones such as 60.0.
    template <class U>
    static U entier_de(const json& v, const char* cle) {
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<U>::max());
        // The parser stores non-negative integers as unsigned, but a value built in code from a
        // signed int is stored as signed. The second test lets those through when they are not
        // negative.
        const bool naturel = v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
        if (!naturel || v.get<std::uint64_t>() > max)
            throw type_faux(cle, "entier de 0 à " + std::to_string(max) + " attendu",
                            "an integer from 0 to " + std::to_string(max) + " expected");
        return static_cast<U>(v.get<std::uint64_t>());
    }
    template <class U>
    void entier(const char* cle, U& c) const {
        if (const json* v = champ(cle)) c = entier_de<U>(*v, cle);
    }
    // Three cases: a missing key leaves `c` as it was, null empties it, and a number goes through
    // the same width check as entier.
    template <class U>
    void entier_optionnel(const char* cle, std::optional<U>& c) const {
        if (const json* v = champ(cle)) {
            if (v->is_null()) c.reset();
            else c = entier_de<U>(*v, cle);
        }
    }
    template <class V, class E>
    void variante(const char* cle, const V& variantes, E& c) const {
        if (const json* v = champ(cle)) c = variantes.lire(texte(*v, cle), cle);
    }
    template <class V, class E>
    void variante_optionnelle(const char* cle, const V& variantes, std::optional<E>& c) const {
        if (const json* v = champ(cle)) {
            if (v->is_null()) c.reset();
            else c = variantes.lire(texte(*v, cle), cle);
        }
    }

private:
    // The type is checked before the table is searched, so a number under "economie" is reported
    // as a wrong type and not as an unknown variant.
    static std::string texte(const json& v, const char* cle) {
        if (!v.is_string()) throw type_faux(cle, "texte attendu", "text expected");
        return v.get<std::string>();
    }
    const json& v_;
};

// For optionals whose value converts to JSON directly. The optional enumerations go through their
// table of texts instead.
template <class T>
ordered_json optionnel(const std::optional<T>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

}  // namespace

// Uses the same table and key name as the settings file, so both accept the same texts and report
// the same error.
Palier lire_palier_ia(std::string_view texte) { return paliers.lire(texte, "palier_ia"); }
std::string_view texte_palier_ia(Palier palier) { return paliers.texte(palier); }

// Starts from the record's defaults and stops at the first bad key. The ranges are not applied
// here: an intensite_nuit of 200 fits its width and comes back as 200; borner_reglages_appareil
// brings it to 100 on saving.
ReglagesAppareil reglages_appareil_depuis_json(const json& valeur) {
    ReglagesAppareil r;
    const Lecteur l(valeur);
    l.booleen("nuit", r.nuit);
    l.entier("intensite_nuit", r.intensite_nuit);
    l.variante("economie", modes, r.economie);
    l.entier("seuil_batterie", r.seuil_batterie);
    l.entier("veille_ia_min", r.veille_ia_min);
    l.entier("statut_sos", r.statut_sos);
    l.booleen("sos_volume", r.sos_volume);
    l.entier_optionnel("touche_sos", r.touche_sos);
    l.entier_optionnel("touche_dictee_assistant", r.touche_dictee_assistant);
    l.entier_optionnel("touche_dictee_radio", r.touche_dictee_radio);
    l.booleen("raccourcis_dictee", r.raccourcis_dictee);
    l.entier("verrou_arriere_plan_s", r.verrou_arriere_plan_s);
    l.booleen("bruitages", r.bruitages);
    l.booleen("vibrations", r.vibrations);
    l.booleen("bip_evenements", r.bip_evenements);
    l.booleen("vibrations_evenements", r.vibrations_evenements);
    l.variante_optionnelle("palier_ia", paliers, r.palier_ia);
    l.entier("taille_texte", r.taille_texte);
    l.variante_optionnelle("langue", langues, r.langue);
    l.variante("horloge", horloges, r.horloge);
    l.booleen("horloge_utc", r.horloge_utc);
    l.reel("vitesse_lecture", r.vitesse_lecture);
    l.entier("voix_lecture", r.voix_lecture);
    return r;
}

// ordered_json keeps insertion order, so the order of these lines is the order in the file. Each
// key must match the one read in reglages_appareil_depuis_json, so a new field needs a line in
// both.
ordered_json reglages_appareil_en_json(const ReglagesAppareil& r) {
    ordered_json j;
    j["nuit"] = r.nuit;
    j["intensite_nuit"] = r.intensite_nuit;
    j["economie"] = modes.texte(r.economie);
    j["seuil_batterie"] = r.seuil_batterie;
    j["veille_ia_min"] = r.veille_ia_min;
    j["statut_sos"] = r.statut_sos;
    j["sos_volume"] = r.sos_volume;
    j["touche_sos"] = optionnel(r.touche_sos);
    j["touche_dictee_assistant"] = optionnel(r.touche_dictee_assistant);
    j["touche_dictee_radio"] = optionnel(r.touche_dictee_radio);
    j["raccourcis_dictee"] = r.raccourcis_dictee;
    j["verrou_arriere_plan_s"] = r.verrou_arriere_plan_s;
    j["bruitages"] = r.bruitages;
    j["vibrations"] = r.vibrations;
    j["bip_evenements"] = r.bip_evenements;
    j["vibrations_evenements"] = r.vibrations_evenements;
    j["palier_ia"] = r.palier_ia ? ordered_json(paliers.texte(*r.palier_ia)) : ordered_json(nullptr);
    j["taille_texte"] = r.taille_texte;
    j["langue"] = r.langue ? ordered_json(langues.texte(*r.langue)) : ordered_json(nullptr);
    j["horloge"] = horloges.texte(r.horloge);
    j["horloge_utc"] = r.horloge_utc;
    j["vitesse_lecture"] = r.vitesse_lecture;
    j["voix_lecture"] = r.voix_lecture;
    return j;
}

std::string ecrire_reglages_appareil(const ReglagesAppareil& r) { return reglages_appareil_en_json(r).dump(2); }

// The type is spelled out because the field and the int literals would otherwise deduce two
// different types. Out-of-range values move to the nearest bound, without an error: seuil_batterie
// 95 becomes 80 and 2 becomes 5. Fields not listed, such as statut_sos, keep their value.
ReglagesAppareil borner_reglages_appareil(ReglagesAppareil r) {
    r.intensite_nuit = std::clamp<std::uint8_t>(r.intensite_nuit, 10, 100);
    r.seuil_batterie = std::clamp<std::uint8_t>(r.seuil_batterie, 5, 80);
    r.veille_ia_min = std::clamp<std::uint32_t>(r.veille_ia_min, 1, 60);
    r.taille_texte = std::clamp<std::uint16_t>(r.taille_texte, 80, 200);
    r.vitesse_lecture = std::clamp(r.vitesse_lecture, 0.5, 2.0);
    r.voix_lecture = std::clamp<std::uint8_t>(r.voix_lecture, 0, 9);
    return r;
}

// All or nothing: one bad key discards the whole file's values. With "nuit" true and an unknown
// "economie", the result has nuit false like the other defaults.
ReglagesAppareil lire_reglages_appareil(const fs::path& chemin) {
    try {
        const auto contenu = lire_fichier_si_present(chemin, taille_max_reglages);
        if (!contenu) return {};
        return reglages_appareil_depuis_json(
            lire_json_strict(std::string_view(reinterpret_cast<const char*>(contenu->data()), contenu->size())));
    } catch (const std::exception&) {
        return {};
    }
}

// Hands out a copy, so callers work without the lock. The mutex is not recursive: code already
// holding it must read reglages_ directly.
ReglagesAppareil copier_reglages_appareil(EtatAppareil& etat) {
    std::lock_guard garde(etat.mutex_);
    return etat.reglages_;
}

// Bounding and serialising need no shared state and come before the lock. The lock then covers
// both the file write and the record, so two saves at once cannot leave one's file beside the
// other's record.
void enregistrer_reglages_appareil(EtatAppareil& etat, ReglagesAppareil valeur) {
    valeur = borner_reglages_appareil(std::move(valeur));
    const std::string texte = ecrire_reglages_appareil(valeur);
    std::lock_guard garde(etat.mutex_);
    creer_dossiers_prives(etat.chemin.parent_path());
    try {
        ecrire_fichier_atomique(etat.chemin, octets_de(texte), ModeFichier::par_defaut);
    } catch (const Erreur& e) {
        throw e.avec_contexte("écriture des réglages de l'appareil", "writing the device settings");
    }
    // Mode batterie matches neither test, so the flag keeps its value until the next
    // signaler_economie: going from oui to batterie leaves it true for the time being.
    if (valeur.economie == ModeEconomie::non) economie_active.store(false, std::memory_order_relaxed);
    if (valeur.economie == ModeEconomie::oui) economie_active.store(true, std::memory_order_relaxed);
    etat.reglages_ = std::move(valeur);
}

void signaler_economie(EtatAppareil& etat, bool active) {
    const ReglagesAppareil r = copier_reglages_appareil(etat);
    // With batterie, active true gives true. With non, active true still gives false, and with
    // oui, active false still gives true.
    const bool valeur = r.economie == ModeEconomie::batterie ? active : r.economie == ModeEconomie::oui;
    economie_active.store(valeur, std::memory_order_relaxed);
}

std::shared_ptr<EtatAppareil> creer_etat_appareil(const fs::path& donnees) {
    const fs::path chemin = donnees / "appareil.json";
    auto etat = std::make_shared<EtatAppareil>(chemin, lire_reglages_appareil(chemin));
    // Only oui starts with economy on. In mode batterie the flag starts false and waits for the
    // first signaler_economie.
    economie_active.store(copier_reglages_appareil(*etat).economie == ModeEconomie::oui, std::memory_order_relaxed);
    return etat;
}

}  // namespace tarvik::app
