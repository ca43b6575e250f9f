// Loading and checking the embedded law files, and the fixed tables of
// jurisdictions, themes and self-defence phrases. The checks of one text
// collect every problem, so that one error line lists all of them.
#include "moteur/juridiction/lois.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "moteur/commun/horloge.h"
#include "moteur/commun/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/juridiction/etats_us.h"

namespace tarvik::ressources {
std::span<const Ressource> lois_embarquees();
}

namespace tarvik::juridiction {

namespace {

constexpr std::array<JuridictionUk, 6> juridictions_uk{{
    {"UK", "uk", "United Kingdom"},
    {"EAW", "EAW", "England and Wales"},
    {"ENG", "ENG", "England"},
    {"WLS", "WLS", "Wales"},
    {"SCT", "SCT", "Scotland"},
    {"NIR", "NIR", "Northern Ireland"},
}};

constexpr std::array<ThemeLoi, 3> radio_uk{{
    {"radio_868", "Using licence-exempt low-power radios such as LoRa mesh devices on 868 MHz"},
    {"radio_pmr446", "Using PMR446 walkie-talkies"},
    {"radio_amateur", "Transmitting on amateur radio bands"},
}};

constexpr std::array<ThemeLoi, 17> nations_uk{{
    {"couteaux_port", "Carrying a knife or other bladed or pointed article in a public place"},
    {"couteaux_interdits", "Buying, selling or owning prohibited knives and offensive weapons"},
    {"armes_feu", "Owning a firearm or shotgun"},
    {"armes_air", "Owning an air rifle or air pistol"},
    {"armes_arbaletes", "Buying, owning or using a crossbow"},
    {"chasse_chiens", "Hunting wild mammals with dogs"},
    {"chasse_cerf", "Killing or taking deer"},
    {"piegeage_collets", "Setting snares"},
    {"piegeage_glu", "Using glue traps"},
    {"peche_licence", "Freshwater fishing with a rod and line"},
    {"cueillette_soi", "Picking wild mushrooms, flowers, fruit or foliage for your own use"},
    {"cueillette_protegees", "Uprooting wild plants or picking protected plants"},
    {"feu_exterieur", "Lighting fires outdoors"},
    {"campement", "Wild camping"},
    {"eau_pluie", "Collecting rainwater"},
    {"eau_prelevement", "Taking water from a river, stream, spring, well or borehole"},
    {"secours_premiers", "Giving first aid or emergency help to a stranger"},
}};

constexpr std::array<ThemeLoi, 13> federaux_us{{
    {"armes_transport_interetats", "Transporting a firearm through states where you may not otherwise carry it"},
    {"forets_nationales_feu", "Campfires and burning in national forests"},
    {"forets_nationales_cueillette", "Gathering plants and wood in national forests"},
    {"forets_nationales_chasse", "Hunting, fishing, trapping and shooting in national forests"},
    {"parcs_nationaux_cueillette", "Gathering plants, wood and natural objects in national parks"},
    {"parcs_nationaux_feu", "Campfires in national parks"},
    {"parcs_nationaux_chasse_peche", "Hunting, trapping and fishing in national parks"},
    {"parcs_nationaux_armes", "Carrying a firearm in national parks"},
    {"blm_feu", "Campfires and burning on Bureau of Land Management lands"},
    {"blm_cueillette", "Gathering plants, wood and rocks on Bureau of Land Management lands"},
    {"radio_part15", "Using unlicensed low-power radios such as LoRa mesh devices"},
    {"radio_frs_gmrs", "Using FRS and GMRS two-way radios"},
    {"radio_amateur", "Transmitting on amateur radio bands"},
}};

constexpr std::array<ThemeLoi, 17> etats_us{{
    {"armes_stockage", "Keeping a firearm where a minor can reach it"},
    {"armes_transport", "Transporting a firearm in a private vehicle"},
    {"armes_port", "Carrying a handgun in public, openly or concealed"},
    {"chasse_permis", "Hunting"},
    {"chasse_methodes", "Hunting with poison, with lights at night, over bait or by other restricted methods"},
    {"piegeage_permis", "Trapping furbearers"},
    {"piegeage_pieges", "Using restricted kinds of traps and snares"},
    {"piegeage_releve", "Leaving set traps unchecked"},
    {"peche_permis", "Fishing"},
    {"peche_methodes", "Fishing with poison, explosives, nets or by other restricted methods"},
    {"eau_pluie", "Collecting rainwater"},
    {"eau_puits", "Drilling or digging a domestic water well"},
    {"eau_droits", "Taking surface water or groundwater for household use"},
    {"feu_brulage", "Open fires and outdoor burning"},
    {"cueillette_privee", "Gathering plants on private land without the owner's permission"},
    {"cueillette_etat", "Gathering plants on state-owned land"},
    {"secours_bon_samaritain", "Giving emergency aid to an injured person in good faith"},
}};

constexpr std::array<std::string_view, 28> legitime_defense{
    "self defence", "self defense", "defend myself", "defend yourself", "defend my family", "defend my home",
    "protect myself", "for protection", "intruder", "intruders", "burglar", "burglars", "attacker", "attackers",
    "reasonable force", "stand your ground", "pepper spray", "taser", "stun gun", "legitime defense", "me defendre",
    "se defendre", "autodefense", "auto defense", "bombe lacrymogene", "gaz lacrymogene", "agresseur", "cambrioleur"};

std::size_t nombre_mots(std::string_view texte) {
    const std::string reduit = reduire_blancs(texte);
    if (reduit.empty()) return 0;
    return static_cast<std::size_t>(std::count(reduit.begin(), reduit.end(), ' ')) + 1;
}

bool aborde_legitime_defense(std::string_view resume) {
    const std::string texte = " " + replier_accents(resume) + " ";
    return std::any_of(legitime_defense.begin(), legitime_defense.end(), [&](std::string_view phrase) {
        return texte.find(" " + std::string(phrase) + " ") != std::string::npos;
    });
}

bool theme_admis(std::span<const ThemeLoi> themes, std::string_view theme) {
    return std::any_of(themes.begin(), themes.end(), [&](const ThemeLoi& t) { return t.theme == theme; });
}

bool cle_agence_admise(std::span<const ThemeLoi> themes, std::string_view cle) {
    return std::any_of(themes.begin(), themes.end(),
                       [&](const ThemeLoi& t) { return t.theme == cle || famille_theme(t.theme) == cle; });
}

std::string guillemets(std::string_view texte) { return "« " + std::string(texte) + " »"; }

struct Identite {
    std::optional<std::string> nom;      // the name expected, when it is checked
    std::optional<std::string> fichier;  // the file expected, when it is checked
    std::span<const ThemeLoi> themes;
};

void verifier_identite(const Juridiction& j, std::string_view fichier, const Identite& id,
                       std::vector<std::string>& problemes) {
    if (id.nom && j.nom != *id.nom) problemes.push_back("nom " + guillemets(j.nom) + " au lieu de " + guillemets(*id.nom));
    if (id.fichier && fichier != *id.fichier)
        problemes.push_back("la juridiction " + j.juridiction + " doit être dans " + *id.fichier + ".toml");
}

bool adresse_uk(std::string_view url) {
    const std::string prefixe = "https://" + std::string(HOTE_LEGISLATION_UK) + "/";
    return url.size() > 30 && url.starts_with(prefixe);
}

void verifier_article(const Article& a, const std::string& theme, bool royaume_uni, std::vector<std::string>& p) {
    const std::string etiquette = est_blanc(a.reference) ? "article sans référence" : a.reference;
    const std::string tete = theme + ", " + etiquette + " : ";
    if (est_blanc(a.reference) || est_blanc(a.numero)) p.push_back(theme + " : référence ou numéro d'article manquant");
    if (royaume_uni && a.reference.find(", ") == std::string::npos)
        p.push_back(tete + "titre de la loi et disposition non séparés par « , »");
    const bool lecture = !a.url_lecture || est_adresse_web(*a.url_lecture);
    if (royaume_uni && !(adresse_uk(a.url) && lecture))
        p.push_back(tete + "adresse hors de " + std::string(HOTE_LEGISLATION_UK));
    if (!royaume_uni && !(est_adresse_web(a.url) && lecture)) p.push_back(tete + "adresse officielle invalide");
    if (est_blanc(a.texte)) p.push_back(tete + "texte de l'article manquant");
    const auto version = lire_date_loi(a.version);
    const auto verifie = lire_date_loi(a.verifie_le);
    if (!version || !verifie)
        p.push_back(tete + "date invalide (AAAA-MM-JJ attendu)");
    else if (*version > *verifie)
        p.push_back(tete + "version postérieure à la vérification");
}

bool adresses_valides(const std::vector<std::string>& adresses) {
    return std::all_of(adresses.begin(), adresses.end(), [](const std::string& a) { return est_adresse_web(a); });
}

std::vector<std::string> problemes_du_contenu(const Juridiction& j, std::span<const ThemeLoi> themes, bool royaume_uni) {
    std::vector<std::string> p;
    for (const auto& [cle, agence] : j.agences) {
        if (!cle_agence_admise(themes, cle)) p.push_back("agence : thème ou domaine inconnu " + guillemets(cle));
        if (est_blanc(agence.nom) || !est_adresse_web(agence.url))
            p.push_back("agence " + guillemets(cle) + " : nom ou adresse web manquant");
    }
    for (const SourceOfficielle& s : j.sources_officielles)
        if (est_blanc(s.hote) || est_blanc(s.motif)) p.push_back("source officielle déclarée sans hôte ou sans motif");
    std::vector<std::string_view> vus;
    for (const Fiche& f : j.fiches) {
        if (!theme_admis(themes, f.theme)) p.push_back("thème inconnu " + guillemets(f.theme));
        if (std::find(vus.begin(), vus.end(), f.theme) != vus.end()) p.push_back(f.theme + " : thème en double");
        vus.push_back(f.theme);
        if (nombre_mots(f.resume) < 8) p.push_back(f.theme + " : résumé manquant ou trop court");
        if (royaume_uni && aborde_legitime_defense(f.resume))
            p.push_back(f.theme + " : le résumé aborde la légitime défense, hors périmètre");
        if (f.articles.empty()) p.push_back(f.theme + " : aucun article cité");
        if (f.a_reverifier && (!f.motif_reverification || est_blanc(*f.motif_reverification)))
            p.push_back(f.theme + " : fiche à revérifier sans motif");
        if (!adresses_valides(f.adresses)) p.push_back(f.theme + " : adresse à relever invalide");
        for (const Article& a : f.articles) verifier_article(a, f.theme, royaume_uni, p);
    }
    for (const Absent& a : j.absents) {
        if (!theme_admis(themes, a.theme)) {
            p.push_back("absent : thème inconnu " + guillemets(a.theme));
        } else if (std::find(vus.begin(), vus.end(), a.theme) != vus.end()) {
            p.push_back(a.theme + " : déclaré absent alors qu'il a une fiche");
        }
        if (est_blanc(a.motif)) p.push_back(a.theme + " : absence sans motif");
        if (!adresses_valides(a.adresses)) p.push_back(a.theme + " : adresse à relever invalide");
    }
    return p;
}

template <class Identifier>
std::optional<Erreur> ajouter(LoisJuridictions& lois, std::string_view fichier, std::string_view texte, bool royaume_uni,
                              Identifier&& identifier) {
    Juridiction j;
    try {
        j = lire_juridiction(texte);
    } catch (const Erreur& e) {
        return e.avec_contexte("fiches de loi " + std::string(fichier) + ".toml illisibles");
    }
    std::vector<std::string> problemes;
    const Identite id = identifier(j, problemes);
    verifier_identite(j, fichier, id, problemes);
    for (std::string& p : problemes_du_contenu(j, id.themes, royaume_uni)) problemes.push_back(std::move(p));
    if (!problemes.empty()) {
        std::string liste;
        for (const std::string& p : problemes) liste += (liste.empty() ? "" : " ; ") + p;
        return Erreur("fiches de loi " + std::string(fichier) + ".toml refusées : " + liste);
    }
    std::string code = j.juridiction;
    lois.insert_or_assign(std::move(code), std::move(j));
    return std::nullopt;
}

std::string_view stem(std::string_view nom) {
    return nom.ends_with(".toml") ? nom.substr(0, nom.size() - 5) : nom;
}

bool fichier_uk(std::string_view fichier) {
    return std::any_of(juridictions_uk.begin(), juridictions_uk.end(),
                       [&](const JuridictionUk& j) { return j.fichier == fichier; });
}

}  // namespace

std::string normaliser_code_juridiction(std::string_view code) {
    std::string sortie = rogner_blancs(code);
    for (char& c : sortie)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return sortie;
}

std::span<const JuridictionUk> table_juridictions_uk() { return juridictions_uk; }
std::span<const ThemeLoi> themes_uk_radio() { return radio_uk; }
std::span<const ThemeLoi> themes_uk_nations() { return nations_uk; }
std::span<const ThemeLoi> themes_us_federaux() { return federaux_us; }
std::span<const ThemeLoi> themes_us_etats() { return etats_us; }
std::span<const std::string_view> termes_legitime_defense() { return legitime_defense; }

std::string_view famille_theme(std::string_view theme) { return theme.substr(0, theme.find('_')); }

std::span<const ThemeLoi> themes_juridiction_uk(std::string_view code) {
    if (normaliser_code_juridiction(code) == "UK") return radio_uk;
    return nations_uk;
}

const Juridiction* juridiction_uk(const LoisJuridictions& lois, std::string_view code) {
    const auto it = lois.find(normaliser_code_juridiction(code));
    return it == lois.end() ? nullptr : &it->second;
}

std::vector<std::string_view> chaine_juridictions(std::string_view code) {
    const std::string c = normaliser_code_juridiction(code);
    if (c == "UK") return {"UK"};
    if (c == "EAW") return {"EAW", "UK"};
    if (c == "ENG") return {"ENG", "EAW", "UK"};
    if (c == "WLS") return {"WLS", "EAW", "UK"};
    if (c == "SCT") return {"SCT", "UK"};
    if (c == "NIR") return {"NIR", "UK"};
    return {};
}

const Juridiction* juridiction_du_theme(const LoisJuridictions& lois, std::string_view code, std::string_view theme) {
    for (const std::string_view maillon : chaine_juridictions(code)) {
        const Juridiction* j = juridiction_uk(lois, maillon);
        if (!j) continue;
        const bool fiche = std::any_of(j->fiches.begin(), j->fiches.end(), [&](const Fiche& f) { return f.theme == theme; });
        const bool absent =
            std::any_of(j->absents.begin(), j->absents.end(), [&](const Absent& a) { return a.theme == theme; });
        if (fiche || absent) return j;
    }
    return nullptr;
}

bool theme_federal(std::string_view theme) { return theme_admis(federaux_us, theme); }

std::optional<DateLoi> lire_date_loi(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    auto nombre = [&](std::size_t debut, std::size_t n) {
        int v = 0;
        for (std::size_t i = debut; i < debut + n; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    const DateLoi d{nombre(0, 4), nombre(5, 2), nombre(8, 2)};
    if (d.annee < 1900 || d.mois < 1 || d.mois > 12 || d.jour < 1) return std::nullopt;
    if (d.jour > jours_du_mois(d.annee, d.mois)) return std::nullopt;
    return d;
}

bool est_adresse_web(std::string_view texte) {
    if (texte.starts_with("https://")) return texte.substr(8).find('.') != std::string_view::npos;
    if (texte.starts_with("http://")) return texte.substr(7).find('.') != std::string_view::npos;
    return false;
}

std::optional<Erreur> ajouter_juridiction_uk(LoisJuridictions& lois, std::string_view fichier, std::string_view texte) {
    return ajouter(lois, fichier, texte, true, [](const Juridiction& j, std::vector<std::string>& problemes) {
        const auto it = std::find_if(juridictions_uk.begin(), juridictions_uk.end(),
                                     [&](const JuridictionUk& r) { return r.code == j.juridiction; });
        if (it == juridictions_uk.end()) {
            problemes.push_back("juridiction inconnue " + guillemets(j.juridiction));
            return Identite{std::nullopt, std::nullopt, themes_juridiction_uk(j.juridiction)};
        }
        return Identite{std::string(it->nom), std::string(it->fichier), themes_juridiction_uk(j.juridiction)};
    });
}

std::optional<Erreur> ajouter_juridiction_us(LoisJuridictions& lois, std::string_view fichier, std::string_view texte,
                                             const NomEtatUs& etats) {
    return ajouter(lois, fichier, texte, false, [&](const Juridiction& j, std::vector<std::string>& problemes) {
        if (j.juridiction == "US") return Identite{"United States", "federal", federaux_us};
        if (auto nom = etats(j.juridiction)) return Identite{std::move(nom), j.juridiction, etats_us};
        problemes.push_back("juridiction inconnue " + guillemets(j.juridiction));
        return Identite{std::nullopt, j.juridiction, etats_us};
    });
}

std::vector<TexteLoi> textes_lois_uk() {
    std::vector<TexteLoi> textes;
    const auto ensemble = ressources::lois_embarquees();
    for (const JuridictionUk& j : juridictions_uk)
        if (const Ressource* r = trouver_ressource(ensemble, std::string(j.fichier) + ".toml"))
            textes.push_back({j.fichier, r->texte()});
    return textes;
}

std::vector<TexteLoi> textes_lois_us() {
    std::vector<TexteLoi> textes;
    const auto ensemble = ressources::lois_embarquees();
    if (const Ressource* r = trouver_ressource(ensemble, "federal.toml")) textes.push_back({"federal", r->texte()});
    // Every other file is a state's, named by its code; the set is sorted by name.
    for (const Ressource& r : ensemble) {
        const std::string_view fichier = stem(r.nom);
        if (fichier != "federal" && !fichier_uk(fichier)) textes.push_back({fichier, r.texte()});
    }
    return textes;
}

const NomEtatUs& etats_de_la_table() {
    static const NomEtatUs etats = [](std::string_view code) -> std::optional<std::string> {
        for (const auto& e : table_etats_us())
            if (e.code == code) return std::string(e.nom);
        return std::nullopt;
    };
    return etats;
}

namespace {

template <class Ajouter>
LoisJuridictions charger(const std::vector<TexteLoi>& textes, Ajouter&& ajouter) {
    LoisJuridictions lois;
    for (const TexteLoi& t : textes)
        if (const auto erreur = ajouter(lois, t.fichier, t.texte)) std::cerr << erreur->texte(Langue::francais) << '\n';
    return lois;
}

}  // namespace

LoisJuridictions charger_lois_uk(const std::vector<TexteLoi>& textes) {
    return charger(textes, [](LoisJuridictions& lois, std::string_view fichier, std::string_view texte) {
        return ajouter_juridiction_uk(lois, fichier, texte);
    });
}

LoisJuridictions charger_lois_us(const std::vector<TexteLoi>& textes) {
    return charger(textes, [](LoisJuridictions& lois, std::string_view fichier, std::string_view texte) {
        return ajouter_juridiction_us(lois, fichier, texte);
    });
}

const LoisJuridictions& lois_uk() {
    static const LoisJuridictions lois = charger_lois_uk(textes_lois_uk());
    return lois;
}

const LoisJuridictions& lois_us() {
    static const LoisJuridictions lois = charger_lois_us(textes_lois_us());
    return lois;
}

}  // namespace tarvik::juridiction
