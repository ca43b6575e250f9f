// The sunshine tables and the solar sizing.
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/calculs/solaire.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>

#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/nombres.h"
#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/juridiction/etats_us.h"

namespace tarvik::ressources {
std::span<const Ressource> donnees_solaires();
}

namespace tarvik::calculs {

namespace {

using Json = nlohmann::json;

// The fields of one record, given as an object (by name) or as an array
// (by position). `minimum` of the fields must be there in an array.
class Champs {
public:
    Champs(const Json& valeur, std::span<const std::string_view> noms, std::size_t minimum)
        : valeur_(valeur), noms_(noms) {
        if (valeur.is_array()) {
            if (valeur.size() < minimum || valeur.size() > noms.size())
                throw Erreur(minimum == noms.size() ? "tableau de " + std::to_string(noms.size()) + " valeurs attendu"
                                                    : "tableau de " + std::to_string(minimum) + " à " +
                                                          std::to_string(noms.size()) + " valeurs attendu",
                             minimum == noms.size() ? "array of " + std::to_string(noms.size()) + " values expected"
                                                    : "array of " + std::to_string(minimum) + " to " +
                                                          std::to_string(noms.size()) + " values expected");
        } else if (!valeur.is_object()) {
            throw Erreur("objet ou tableau attendu", "object or array expected");
        }
    }

    // Absent or null: none.
    const Json* champ(std::size_t i) const {
        const Json* v = nullptr;
        if (valeur_.is_array()) {
            if (i < valeur_.size()) v = &valeur_[i];
        } else if (auto it = valeur_.find(std::string(noms_[i])); it != valeur_.end()) {
            v = &*it;
        }
        return v && !v->is_null() ? v : nullptr;
    }
    const Json& requis(std::size_t i) const {
        if (auto v = champ(i)) return *v;
        throw erreur(i, "champ manquant", "missing field");
    }
    std::string texte(std::size_t i) const { return type<std::string>(requis(i), i); }
    double nombre(std::size_t i) const { return type<double>(requis(i), i); }
    std::optional<double> nombre_optionnel(std::size_t i) const {
        auto v = champ(i);
        return v ? std::optional<double>(type<double>(*v, i)) : std::nullopt;
    }
    std::optional<std::string> texte_optionnel(std::size_t i) const {
        auto v = champ(i);
        return v ? std::optional<std::string>(type<std::string>(*v, i)) : std::nullopt;
    }
    std::int64_t entier(std::size_t i) const {
        const Json& v = requis(i);
        if (v.is_number_integer()) return v.get<std::int64_t>();
        if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(v.get<std::uint64_t>());
        throw erreur(i, "entier attendu", "integer expected");
    }
    std::optional<std::vector<double>> nombres_optionnels(std::size_t i) const {
        auto v = champ(i);
        if (!v) return std::nullopt;
        if (!v->is_array()) throw erreur(i, "liste de nombres attendue", "list of numbers expected");
        std::vector<double> liste;
        for (const auto& x : *v) {
            if (!x.is_number()) throw erreur(i, "liste de nombres attendue", "list of numbers expected");
            liste.push_back(x.get<double>());
        }
        return liste;
    }
    Erreur erreur(std::size_t i, std::string_view fr, std::string_view en) const {
        return Erreur("champ « " + std::string(noms_[i]) + " » : " + std::string(fr),
                      "field `" + std::string(noms_[i]) + "`: " + std::string(en));
    }

private:
    template <class T>
    T type(const Json& v, std::size_t i) const {
        if constexpr (std::is_same_v<T, std::string>) {
            if (v.is_string()) return v.get<std::string>();
            throw erreur(i, "texte attendu", "text expected");
        } else {
            if (v.is_number()) return v.get<double>();
            throw erreur(i, "nombre attendu", "number expected");
        }
    }

    const Json& valeur_;
    std::span<const std::string_view> noms_;
};

template <class F>
auto a_la_ligne(std::size_t n, F&& lire) {
    try {
        return lire();
    } catch (const Erreur& e) {
        throw e.avec_contexte("ligne " + std::to_string(n), "row " + std::to_string(n));
    }
}

template <class Ligne, class F>
std::vector<Ligne> lignes(const Champs& c, std::size_t i, F&& lire_ligne) {
    const Json& liste = c.requis(i);
    if (!liste.is_array()) throw c.erreur(i, "liste attendue", "list expected");
    std::vector<Ligne> r;
    for (std::size_t n = 0; n < liste.size(); ++n)
        r.push_back(a_la_ligne(n + 1, [&] { return lire_ligne(liste[n]); }));
    return r;
}

constexpr std::string_view champs_pvgis[] = {"extrait_le", "citation", "regions"};
constexpr std::string_view champs_region[] = {"id", "libelle", "ville", "section", "inclinaison", "base", "ensoleillement"};
constexpr std::string_view champs_nrel[] = {"extrait_le", "citation", "etats"};
constexpr std::string_view champs_etat[] = {"code", "etat", "ville", "inclinaison", "base", "ensoleillement"};

// A key that a row may leave null (values not retrieved) must still be there.
void exiger_presence(const Json& v, std::span<const std::string_view> noms, std::size_t i) {
    if (v.is_object() && !v.contains(std::string(noms[i])))
        throw Erreur("champ « " + std::string(noms[i]) + " » : champ manquant",
                     "field `" + std::string(noms[i]) + "`: missing field");
}

RegionPvgis lire_region(const Json& v) {
    const Champs c(v, champs_region, std::size(champs_region));
    for (std::size_t i : {4u, 6u}) exiger_presence(v, champs_region, i);
    return {c.texte(0), c.texte(1), c.texte(2), c.entier(3), c.nombre_optionnel(4), c.texte(5), c.nombres_optionnels(6)};
}

EtatNrel lire_etat(const Json& v) {
    const Champs c(v, champs_etat, std::size(champs_etat));
    for (std::size_t i : {3u, 5u}) exiger_presence(v, champs_etat, i);
    return {c.texte(0), c.texte(1), c.texte(2), c.nombre_optionnel(3), c.texte(4), c.nombres_optionnels(5)};
}

[[noreturn]] void arreter(std::string_view fichier, const std::exception& e) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(fichier.size()), fichier.data(), e.what());
    std::abort();
}

template <class T, class F>
const T& table_embarquee(std::string_view nom, F&& lire) {
    static const T table = [&] {
        const Ressource* r = trouver_ressource(ressources::donnees_solaires(), nom);
        try {
            if (!r) throw Erreur("fichier absent");
            return lire(r->texte());
        } catch (const std::exception& e) {
            arreter("sources/" + std::string(nom), e);
        }
    }();
    return table;
}

constexpr int mois_des_saisons[4][3] = {{12, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}};

constexpr std::string_view mois_fr[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                        "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
constexpr std::string_view mois_us[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view saisons_fr[] = {"Hiver (décembre à février)", "Printemps (mars à mai)", "Été (juin à août)",
                                           "Automne (septembre à novembre)"};
constexpr std::string_view saisons_us[] = {"winter", "spring", "summer", "fall"};

}  // namespace

TablePvgis lire_table_pvgis(std::string_view texte) {
    const Json v = lire_json_strict(texte);
    const Champs c(v, champs_pvgis, std::size(champs_pvgis));
    return {c.texte(0), c.texte(1), lignes<RegionPvgis>(c, 2, lire_region)};
}

TableNrel lire_table_nrel(std::string_view texte) {
    const Json v = lire_json_strict(texte);
    const Champs c(v, champs_nrel, std::size(champs_nrel));
    return {c.texte(0), c.texte(1), lignes<EtatNrel>(c, 2, lire_etat)};
}

const TablePvgis& table_pvgis() {
    return table_embarquee<TablePvgis>("pvgis/pvgis-ensoleillement.json", lire_table_pvgis);
}
const TableNrel& table_nrel() { return table_embarquee<TableNrel>("nrel/nrel-ensoleillement.json", lire_table_nrel); }

LieuSolaire lieu_solaire(std::string id, std::string libelle, std::string ville, std::string base, std::int64_t section,
                         std::optional<double> inclinaison, const std::optional<std::vector<double>>& mensuel) {
    LieuSolaire l{std::move(id), std::move(libelle), std::move(ville), std::move(base), section, inclinaison,
                  std::nullopt, std::nullopt, std::nullopt};
    if (!mensuel) return l;
    if (mensuel->size() < 12)
        throw Erreur("« " + l.id + " » : douze valeurs mensuelles attendues", "“" + l.id + "”: twelve monthly values expected");
    std::array<double, 12> m{};
    std::copy_n(mensuel->begin(), 12, m.begin());
    std::array<int, 4> retenu{};
    std::array<double, 4> valeur{};
    for (std::size_t s = 0; s < 4; ++s) {
        int choisi = mois_des_saisons[s][0];
        for (int k = 1; k < 3; ++k) {
            const int mois = mois_des_saisons[s][k];
            // Total order: a NaN never wins over a number by being "lower".
            if (std::strong_order(m[mois - 1], m[choisi - 1]) < 0) choisi = mois;
        }
        retenu[s] = choisi;
        valeur[s] = m[choisi - 1];
    }
    l.mensuel = m;
    l.mois_retenu = retenu;
    l.ensoleillement = valeur;
    return l;
}

const std::vector<LieuSolaire>& lieux_solaires_france() {
    static const std::vector<LieuSolaire> lieux = [] {
        std::vector<LieuSolaire> r;
        try {
            for (const auto& g : table_pvgis().regions)
                r.push_back(lieu_solaire(g.id, g.libelle, g.ville, g.base, g.section, g.inclinaison, g.ensoleillement));
        } catch (const std::exception& e) {
            arreter(std::string("sources/pvgis/pvgis-ensoleillement.json"), e);
        }
        return r;
    }();
    return lieux;
}

std::vector<LieuSolaire> lieux_etats_unis_de(const TableNrel& table) {
    std::vector<LieuSolaire> r;
    for (const auto& e : table.etats) {
        std::optional<std::size_t> position;
        const auto etats = juridiction::table_etats_us();
        for (std::size_t i = 0; i < etats.size(); ++i)
            if (etats[i].code == e.code) position = i;
        if (!position) continue;
        r.push_back(lieu_solaire(e.code, e.etat, e.ville, e.base, static_cast<std::int64_t>(*position) + 2, e.inclinaison,
                                 e.ensoleillement));
    }
    return r;
}

const std::vector<LieuSolaire>& lieux_solaires_etats_unis() {
    static const std::vector<LieuSolaire> lieux = [] {
        try {
            return lieux_etats_unis_de(table_nrel());
        } catch (const std::exception& e) {
            arreter(std::string("sources/nrel/nrel-ensoleillement.json"), e);
        }
    }();
    return lieux;
}

nlohmann::ordered_json lieu_solaire_en_json(const LieuSolaire& l) {
    nlohmann::ordered_json j;
    j["id"] = l.id;
    j["libelle"] = l.libelle;
    j["ville"] = l.ville;
    j["section"] = l.section;
    j["inclinaison"] = nombre_json(l.inclinaison);
    j["base"] = l.base;
    j["mensuel"] = l.mensuel ? nlohmann::ordered_json(*l.mensuel) : nlohmann::ordered_json::array();
    j["mois_retenu"] = l.mois_retenu ? nlohmann::ordered_json(*l.mois_retenu) : nlohmann::ordered_json(nullptr);
    j["ensoleillement"] = l.ensoleillement ? nlohmann::ordered_json(*l.ensoleillement) : nlohmann::ordered_json(nullptr);
    return j;
}

namespace {

constexpr std::string_view champs_demande[] = {"appareils", "region", "saison", "ensoleillement", "jours_autonomie",
                                               "tension_v", "batterie", "profondeur_decharge",
                                               "rendement_installation", "rendement_onduleur"};
constexpr std::string_view champs_appareil[] = {"nom", "puissance_w", "heures_par_jour", "quantite", "alternatif"};

Appareil lire_appareil(const Json& v) {
    const Champs c(v, champs_appareil, 3);
    Appareil a{c.texte(0), c.nombre(1), c.nombre(2), c.nombre_optionnel(3).value_or(1), false};
    if (auto b = c.champ(4)) {
        if (!b->is_boolean()) throw c.erreur(4, "booléen attendu", "boolean expected");
        a.alternatif = b->get<bool>();
    }
    return a;
}

}  // namespace

DemandeSolaire lire_demande_solaire(const Json& v) {
    const Champs c(v, champs_demande, std::size(champs_demande));
    DemandeSolaire d;
    d.appareils = lignes<Appareil>(c, 0, lire_appareil);
    d.region = c.texte_optionnel(1);
    d.saison = c.texte_optionnel(2);
    d.ensoleillement = c.nombre_optionnel(3);
    d.jours_autonomie = c.nombre(4);
    d.tension_v = c.nombre(5);
    d.batterie = c.texte(6);
    d.profondeur_decharge = c.nombre_optionnel(7);
    d.rendement_installation = c.nombre_optionnel(8);
    d.rendement_onduleur = c.nombre_optionnel(9);
    return d;
}

namespace {

struct Ensoleillement {
    double valeur;
    HypotheseCalcul hypothese;
};

Erreur selon(Territoire t, std::string fr, std::string en) {
    return erreur_selon_langue(t != Territoire::france, std::move(fr), std::move(en));
}

std::optional<std::size_t> index_saison(const std::optional<std::string>& saison) {
    if (!saison) return std::nullopt;
    for (std::size_t i = 0; i < codes_saisons.size(); ++i)
        if (codes_saisons[i] == *saison) return i;
    return std::nullopt;
}

std::string deux_decimales(double v) { return chiffres_fixes(v, 2); }

Ensoleillement ensoleillement_saisi(Territoire t, double valeur) {
    const bool fr = t == Territoire::france;
    HypotheseCalcul h;
    h.cle = "ensoleillement";
    h.libelle = fr ? "Ensoleillement journalier sur le panneau" : "Daily solar irradiance on the panel";
    h.valeur = valeur;
    h.unite = fr ? "kWh/m²/j" : "kWh/m²/day";
    h.nature = NatureHypothese::saisie;
    h.reference = etiquette_hypothese(h.nature, std::nullopt, t);
    return {valeur, std::move(h)};
}

// The sunshine of the season's darkest month at a place of a table, with
// its sourced assumption in French (France) or US English.
Ensoleillement ensoleillement_du_lieu(const LieuSolaire& lieu, std::size_t s, bool fr, const std::string& extrait_le,
                                      const std::string& citation) {
    const int mois = (*lieu.mois_retenu)[s];
    const double valeur = (*lieu.ensoleillement)[s];
    const std::string nom_mois(fr ? mois_fr[mois - 1] : mois_us[mois - 1]);
    std::string chiffre = deux_decimales(valeur);
    if (fr)
        for (char& c : chiffre)
            if (c == '.') c = ',';
    const std::string lieu_et_ville = lieu.libelle + " (" + lieu.ville + "), ";
    HypotheseCalcul h;
    h.cle = "ensoleillement";
    h.valeur = valeur;
    h.nature = NatureHypothese::sourcee;
    if (fr) {
        h.libelle = "Ensoleillement journalier moyen sur le panneau, " + lieu_et_ville + std::string(saisons_fr[s]) +
                    " : " + nom_mois + ", mois le plus sombre de la saison";
        h.unite = "kWh/m²/j";
        h.source = SourceHypothese{"pvgis-ensoleillement", "PVGIS, ensoleillement mensuel de sept villes de France",
                                   lieu.section, std::nullopt};
        h.citation = nom_mois + " : " + chiffre + " kWh/m²/j sur le panneau";
        h.remarque = "Moyenne " + lieu.base + " à " + lieu.ville + ", panneau orienté plein sud et incliné à " +
                     nombre_court(lieu.inclinaison.value_or(0), 0) + "°, valeurs extraites le " + extrait_le +
                     ". Un kWh/m² par jour vaut une heure de plein soleil. Le mois le plus sombre de la saison est "
                     "retenu pour ne pas manquer d'énergie. " + citation + ".";
    } else {
        h.libelle = "Average daily solar irradiance on the panel, " + lieu_et_ville + std::string(saisons_us[s]) + ": " +
                    nom_mois + ", darkest month of the season";
        h.unite = "kWh/m²/day";
        h.source = SourceHypothese{"nrel-ensoleillement", "NREL PVWatts, monthly solar irradiance for one city per state",
                                   lieu.section, std::nullopt};
        h.citation = nom_mois + ": " + chiffre + " kWh/m²/day on the panel";
        h.remarque = "Typical meteorological year (" + lieu.base + ") at " + lieu.ville +
                     ", panel facing due south and tilted " + nombre_court_en(lieu.inclinaison.value_or(0), 0) +
                     "°, values retrieved on " + extrait_le +
                     ". One kWh/m² per day equals one hour of full sun. The darkest month of the season is used so as "
                     "not to run short of energy. The city stands for the whole state: for another place, enter your "
                     "own value. " + citation + ".";
    }
    h.reference = etiquette_hypothese(h.nature, h.source, fr ? Territoire::france : Territoire::etats_unis);
    return {valeur, std::move(h)};
}

Ensoleillement ensoleillement_france(const DemandeSolaire& d) {
    const Erreur choisir("Choisissez une région et une saison, ou saisissez l'ensoleillement.");
    const auto s = index_saison(d.saison);
    if (!d.region || !s) throw choisir;
    const LieuSolaire* lieu = nullptr;
    for (const auto& l : lieux_solaires_france())
        if (l.id == *d.region) lieu = &l;
    if (!lieu) throw choisir;
    if (!lieu->ensoleillement)
        throw Erreur("L'ensoleillement PVGIS de cette région n'est pas encore dans Tarvik : saisissez l'ensoleillement.");
    return ensoleillement_du_lieu(*lieu, *s, true, table_pvgis().extrait_le, table_pvgis().citation);
}

// A state without values, or not in the file at all.
const Erreur pas_de_valeurs_nrel("NREL solar irradiance for this state is not in Tarvik yet: enter the solar irradiance.");

bool meme_code(std::string_view a, std::string_view b) {
    const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (bas(a[i]) != bas(b[i])) return false;
    return true;
}

Ensoleillement ensoleillement_etats_unis(const DemandeSolaire& d) {
    const auto s = index_saison(d.saison);
    if (!d.region || !s) throw Erreur("Choose a state and a season, or enter the solar irradiance.");
    const LieuSolaire* lieu = nullptr;
    for (const auto& l : lieux_solaires_etats_unis())
        if (!lieu && meme_code(l.id, *d.region)) lieu = &l;
    if (!lieu) {
        if (juridiction::etat_us(*d.region)) throw pas_de_valeurs_nrel;
        throw Erreur("Unknown state: " + *d.region);
    }
    if (!lieu->ensoleillement) throw pas_de_valeurs_nrel;
    return ensoleillement_du_lieu(*lieu, *s, false, table_nrel().extrait_le, table_nrel().citation);
}

Ensoleillement ensoleillement(Territoire t, const DemandeSolaire& d) {
    if (d.ensoleillement) {
        if (!(*d.ensoleillement > 0 && *d.ensoleillement <= 12))
            throw selon(t, "L'ensoleillement doit être compris entre 0 et 12 kWh/m² par jour.",
                        "Solar irradiance must be between 0 and 12 kWh/m² per day.");
        return ensoleillement_saisi(t, *d.ensoleillement);
    }
    if (t == Territoire::france) return ensoleillement_france(d);
    if (t == Territoire::etats_unis) return ensoleillement_etats_unis(d);
    throw erreur_irradiance_uk();
}

struct Formules {
    std::string_view appareils, tiree_ca, tiree_cc, crete, wh, ah;
};
constexpr Formules formules_fr{
    "Énergie des appareils (Wh/j) = somme de quantité × puissance (W) × heures par jour",
    "Énergie tirée de la batterie (Wh/j) = appareils en courant continu + appareils en 230 V ÷ rendement de l'onduleur",
    "Énergie tirée de la batterie (Wh/j) = énergie des appareils (aucun appareil en 230 V)",
    "Puissance crête (Wc) = énergie des appareils ÷ (ensoleillement × rendement global de l'installation, batterie et "
    "onduleur compris)",
    "Capacité de la batterie (Wh) = énergie tirée de la batterie × jours d'autonomie ÷ profondeur de décharge",
    "Capacité de la batterie (Ah) = capacité (Wh) ÷ tension (V)"};
constexpr std::string_view appareils_en = "Appliance energy (Wh/day) = sum of quantity × power (W) × hours per day";
constexpr std::string_view crete_en =
    "Peak power (Wp) = appliance energy ÷ (solar irradiance × overall system efficiency, battery and inverter included)";
constexpr std::string_view wh_en =
    "Battery capacity (Wh) = energy drawn from the battery × days of backup ÷ depth of discharge";
constexpr std::string_view ah_en = "Battery capacity (Ah) = capacity (Wh) ÷ voltage (V)";
constexpr Formules formules_us{
    appareils_en,
    "Energy drawn from the battery (Wh/day) = DC appliances + 120 V appliances ÷ inverter efficiency",
    "Energy drawn from the battery (Wh/day) = appliance energy (no 120 V appliance)", crete_en, wh_en, ah_en};
constexpr Formules formules_uk{
    appareils_en,
    "Energy drawn from the battery (Wh/day) = DC appliances + 230 V appliances ÷ inverter efficiency",
    "Energy drawn from the battery (Wh/day) = appliance energy (no 230 V appliance)", crete_en, wh_en, ah_en};

}  // namespace

nlohmann::ordered_json dimensionner_solaire(Territoire t, const DemandeSolaire& d) {
    for (const auto& a : d.appareils)
        if (!(a.puissance_w >= 0 && a.heures_par_jour >= 0 && a.heures_par_jour <= 24 && a.quantite >= 0))
            throw selon(t, "« " + a.nom + " » : puissance, quantité et heures (de 0 à 24) doivent être positives.",
                        "“" + a.nom + "”: power, quantity and hours (0 to 24) must be positive.");
    if (!(std::isfinite(d.jours_autonomie) && d.jours_autonomie >= 0))
        throw selon(t, "L'autonomie voulue doit être un nombre de jours positif.",
                    "The backup wanted must be a positive number of days.");
    if (!(d.tension_v > 0))
        throw selon(t, "La tension de la batterie doit être positive.", "The battery voltage must be positive.");
    const struct {
        const std::optional<double>& valeur;
        std::string_view fr, en;
    } ratios[] = {{d.profondeur_decharge, "Profondeur de décharge", "Depth of discharge"},
                  {d.rendement_installation, "Rendement de l'installation", "Overall system efficiency"},
                  {d.rendement_onduleur, "Rendement de l'onduleur", "Inverter efficiency"}};
    for (const auto& r : ratios)
        if (r.valeur && !(*r.valeur > 0 && *r.valeur <= 1))
            throw selon(t, std::string(r.fr) + " : une valeur entre 0 et 1 est attendue (par exemple 0,8).",
                        std::string(r.en) + ": a value between 0 and 1 is expected (for example 0.8).");
    const DefinitionHypothese* batterie = d.batterie == "plomb"     ? &definitions::profondeur_plomb
                                          : d.batterie == "lithium" ? &definitions::profondeur_lithium
                                                                    : nullptr;
    if (!batterie)
        throw selon(t, "Type de batterie inconnu : " + extrait_pour_message(d.batterie),
                    "Unknown battery type: " + extrait_pour_message(d.batterie));
    auto soleil = ensoleillement(t, d);

    auto lignes = nlohmann::ordered_json::array();
    double energie_appareils = 0;
    bool courant_alternatif = false;
    std::vector<double> wh;
    for (const auto& a : d.appareils) {
        const double w = a.quantite * a.puissance_w * a.heures_par_jour;
        wh.push_back(w);
        energie_appareils += w;
        courant_alternatif = courant_alternatif || (a.alternatif && w > 0);
        nlohmann::ordered_json ligne;
        ligne["nom"] = a.nom;
        ligne["wh_par_jour"] = nombre_json(w);
        ligne["alternatif"] = a.alternatif;
        lignes.push_back(std::move(ligne));
    }
    auto onduleur = valeur_hypothese_territoire(definitions::rendement_onduleur, t, d.rendement_onduleur);
    double energie_journaliere = 0;
    for (std::size_t i = 0; i < d.appareils.size(); ++i)
        energie_journaliere += d.appareils[i].alternatif ? wh[i] / onduleur.valeur : wh[i];
    auto installation = valeur_hypothese_territoire(definitions::rendement_installation, t, d.rendement_installation);
    auto profondeur = valeur_hypothese_territoire(*batterie, t, d.profondeur_decharge);

    const double crete = energie_appareils / (soleil.valeur * installation.valeur);
    const double capacite_wh = d.jours_autonomie * energie_journaliere / profondeur.valeur;
    const Formules& f = t == Territoire::france ? formules_fr : t == Territoire::etats_unis ? formules_us : formules_uk;

    std::vector<HypotheseCalcul> hypotheses{std::move(soleil.hypothese)};
    if (courant_alternatif) hypotheses.push_back(std::move(onduleur.hypothese));
    hypotheses.push_back(std::move(installation.hypothese));
    hypotheses.push_back(std::move(profondeur.hypothese));

    nlohmann::ordered_json r;
    r["appareils"] = std::move(lignes);
    r["energie_appareils_wh"] = nombre_json(energie_appareils);
    r["energie_journaliere_wh"] = nombre_json(energie_journaliere);
    r["ensoleillement"] = nombre_json(soleil.valeur);
    r["puissance_crete_w"] = nombre_json(crete);
    r["capacite_batterie_wh"] = nombre_json(capacite_wh);
    r["capacite_batterie_ah"] = nombre_json(capacite_wh / d.tension_v);
    r["formules"] = {f.appareils, courant_alternatif ? f.tiree_ca : f.tiree_cc, f.crete, f.wh, f.ah};
    r["hypotheses"] = hypotheses_en_json(hypotheses);
    return r;
}

}  // namespace tarvik::calculs
