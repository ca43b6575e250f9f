// The reaction sheet over the crisis plan, the guide, the people, the
// objects of the place, the go-bags and the task catalogue.
#include "moteur/preparation/reactions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "moteur/assistant/libelles_salles.h"
#include "moteur/assistant/motifs_partages.h"
#include "moteur/calculs/besoins.h"
#include "moteur/calculs/hypotheses.h"
#include "moteur/calculs/ressources.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/nombres.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/composition.h"
#include "moteur/foyer/conditions.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/objets/bilan_equipement.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/inventaire_lieu.h"
#include "moteur/objets/stockage.h"
#include "moteur/preparation/besoins.h"
#include "moteur/preparation/plans_crise.h"
#include "moteur/preparation/plan_familial.h"

namespace tarvik::preparation {

namespace {

using foyer::Territoire;
using Json = nlohmann::ordered_json;
using sv = std::string_view;

// The useful objects are sorted before being cut to this count, so the ones dropped have the
// lowest scores.
constexpr std::size_t max_objets = 30;
// One budget shared by the household's instructions and the hazard's. Only the length of the texts
// counts against it, not the separators put between them later.
constexpr std::size_t max_consignes = 700;
// Target length of the final text. Only the list of objects gives way to it: the head lines and
// the priorities are written whole, so the text can still be longer when those two are long.
constexpr std::size_t max_source = 4500;
constexpr std::size_t max_situation = 600;
constexpr std::size_t max_personne = 80;
constexpr std::size_t max_abri = 200;
// Limit on the climb from an object to the containers around it. It also ends the climb when
// containers refer to each other in a circle.
constexpr std::size_t max_conteneurs = 8;

// Applied both to the objects of the place and to the inventory lines found in bags, so that
// weapons stay out of the groups by either path.
bool est_arme(sv genre) {
    return genre == "munitions" || genre == "arme-poing" || genre == "arme-longue" || genre == "coffre-armes";
}

// Everything the sheet takes from the crisis plan of the place and scenario.
struct PlanLu {
    // Free text from the household; it may be blank, and est_blanc decides later whether a shelter
    // was really chosen.
    std::string abri;
    // Compared with "pied", "velo" and "voiture". Empty means that no mode was set, and the
    // vehicle test then falls back on what the household drives.
    std::string deplacement;
    std::optional<std::string> destination, destination_secours, itineraire, itineraire_secours;  // names
    std::string conduite;
    // Guide sections that may be absent, and the absence carries meaning: without lieux the guide
    // does not foresee leaving, without guide_abri it does not foresee staying. The
    // contre_conduite flag is derived from these two.
    std::optional<std::string> guide_abri, lieux, parcours, sans_voiture;
};

// Flattens the crisis plan into plain strings. Ids of points and routes become names, and guide
// texts are copied, so the result does not depend on the local bilan once the function returns.
PlanLu lire_plan(base::Connexion& connexion, std::int64_t habitation_id, sv scenario) {
    const auto bilan = plan_crise_habitation(connexion, habitation_id, scenario, ContexteRisques{});
    PlanLu lu;
    lu.abri = bilan.plan.abri;
    lu.deplacement = bilan.plan.deplacement;
    // An id that matches none of the listed points gives the same result as no id, so the sheet
    // leaves the destination out instead of showing an empty name.
    const auto nom_point = [&](const std::optional<std::int64_t>& id) -> std::optional<std::string> {
        if (id)
            for (const auto& p : bilan.points)
                if (p.id == *id) return p.nom;
        return std::nullopt;
    };
    const auto nom_itineraire = [&](const std::optional<std::int64_t>& id) -> std::optional<std::string> {
        if (id)
            for (const auto& i : bilan.itineraires)
                if (i.id == *id) return i.nom;
        return std::nullopt;
    };
    lu.destination = nom_point(bilan.plan.destination_id);
    lu.destination_secours = nom_point(bilan.plan.destination_secours_id);
    lu.itineraire = nom_itineraire(bilan.plan.itineraire_id);
    lu.itineraire_secours = nom_itineraire(bilan.plan.itineraire_secours_id);
    // Generic because it is applied to four guide sections; an absent one stays nullopt rather
    // than becoming an empty string, which the later tests would take for a present section.
    const auto section = [](const auto& s) -> std::optional<std::string> {
        if (s) return std::string(s->texte);
        return std::nullopt;
    };
    lu.conduite = std::string(bilan.guide.conduite.texte);
    lu.guide_abri = section(bilan.guide.abri);
    lu.lieux = section(bilan.guide.lieux);
    lu.parcours = section(bilan.guide.parcours);
    lu.sans_voiture = section(bilan.guide.sans_voiture);
    return lu;
}

// One group of the useful objects: a kind, or a free name.
struct Groupe {
    // For an object with a free name, the kind guessed from that name when there is one. It can
    // therefore differ from the first half of the group's key, which stays "libre".
    std::string genre;
    std::string nom;
    // Place label and quantity held there. Objects of the place with the same label are merged
    // into one entry; each bag quantity is appended as its own entry.
    std::vector<std::pair<std::string, double>> lieux;
    double total = 0;
    // Rank of the kind in the catalogue, used to order groups with equal scores.
    std::size_t rang = 0;
    // Set once a bag holds part of the group; it earns extra points when the household leaves at
    // once.
    bool en_sac = false;
};
using CleGroupe = std::pair<std::string, std::string>;

// Carries the language choice through the whole sheet: French for France, English for the other
// territories. Every sentence is given in both languages at the call, and the call operator picks
// one.
struct Libelles {
    bool anglais;
    Territoire territoire;
    // Punctuation follows the language too: " : " and " ; " in French, ": " and "; " in English.
    // Code that needs the colon at the end of a line trims the trailing space from sep.
    std::string sep, liste;

    std::string operator()(sv fr, sv en) const { return std::string(anglais ? en : fr); }
    std::string ligne(sv fr, sv en, sv valeur) const { return (*this)(fr, en) + sep + std::string(valeur); }
};

// Age as a difference of years, with no regard to the birthday. A missing year, a year up to 1900
// or one in the future gives nullopt: with annee 2025, 1950 gives 75, while 1900 and 2026 give
// nothing.
std::optional<std::int64_t> age_de(const foyer::Membre& m, std::int64_t annee) {
    if (!m.annee_naissance || *m.annee_naissance <= 1900 || *m.annee_naissance > annee) return std::nullopt;
    return annee - *m.annee_naissance;
}

std::string texte_age(const Libelles& t, std::int64_t age) {
    return t.anglais ? "age " + std::to_string(age) : std::to_string(age) + " ans";
}

// Short reason shown in brackets after the title of the household's own advice. A condition
// outside the table gives an empty string, which the caller drops.
std::string raison_condition(const Libelles& t, sv condition) {
    static const std::tuple<sv, sv, sv> raisons[] = {
        {"appartement", "appartement", "flat"},
        {"enfants", "enfants", "children"},
        {"bebe", "bébé", "baby"},
        {"animaux", "animaux", "pets"},
        {"traitements", "traitement", "treatment"},
        {"combustion", "chauffage à combustion", "fuel-burning heating"},
        {"groupe-electrogene", "groupe électrogène", "generator"},
        {"sous-sol", "sous-sol", "basement"},
        {"puits", "puits ou forage", "well"},
        {"seul", "personne seule", "living alone"},
        {"mobilite-reduite", "mobilité réduite", "reduced mobility"},
        {"sante-electrique", "appareil médical électrique", "powered medical equipment"},
        {"sans-voiture", "sans voiture", "no car"},
    };
    for (const auto& [cle, fr, en] : raisons)
        if (cle == condition) return t(fr, en);
    return {};
}

// An unset or unknown mode gives an empty string, and callers then leave out the travel wording
// altogether.
std::string mode_deplacement(const Libelles& t, sv deplacement) {
    if (deplacement == "pied") return t("à pied", "on foot");
    if (deplacement == "velo") return t("à vélo", "by bike");
    if (deplacement == "voiture") return t("en voiture", "by car");
    return {};
}

// Usefulness of a kind for the decision taken, 0 when the catalogue has no entry for it. Leaving
// at once counts what can be carried on foot even if there is a vehicle. Leaving for three days
// takes the better of the car and on-foot levels when there is one: car 1 and on foot 2 give 2.
int niveau_utilite(sv genre, Depart depart, bool vehicule) {
    const auto* fiche = objets::fiche_du_genre(genre);
    if (!fiche) return 0;
    const auto& u = fiche->utilite;
    switch (depart) {
        case Depart::rester: return u.maison;
        case Depart::partir_vite: return u.a_pied;
        case Depart::partir_trois_jours: return vehicule && u.voiture >= u.a_pied ? u.voiture : u.a_pied;
    }
    // Reached only by a value outside the three cases; it then ranks as not useful.
    return 0;
}

}  // namespace

// Blanks are reduced before counting, so spacing does not use up the limit. The ellipsis comes on
// top of n: a text of 100 characters cut at 80 returns 81.
std::string tronquer_texte(std::string_view texte, std::size_t n) {
    std::string reduit = reduire_blancs(texte);
    if (nombre_caracteres(reduit) <= n) return reduit;
    return debut_caracteres(reduit, n) + "…";
}

// Keeps whole instructions, never part of one, and stops at the first that would pass max, even if
// a shorter one follows. With max 700 and lengths 400, 250 and 100, the first two are kept (650)
// and the third ends the work (750). If this happens in the household's list, none of the hazard's
// are kept.
ConsignesGardees couper_consignes(const std::vector<std::string>& du_foyer, const std::vector<std::string>& du_risque,
                                  std::size_t max) {
    ConsignesGardees gardees;
    std::size_t longueur = 0;
    // The pairs hold pointers, so each pass fills the matching list of gardees directly. The
    // household's list comes first and is served first from the common budget; longueur is not
    // reset between the two.
    for (auto [textes, sortie] : {std::pair{&du_foyer, &gardees.du_foyer}, std::pair{&du_risque, &gardees.du_risque}})
        for (const auto& texte : *textes) {
            longueur += nombre_caracteres(texte);
            // Strictly greater: a total exactly equal to max still fits.
            if (longueur > max) return gardees;
            sortie->push_back(texte);
        }
    return gardees;
}

// Rounds to one decimal and drops it when the result is whole: 2.34 gives "2,3" in French and
// "2.3" in English, 2.96 gives "3".
std::string nombre_une_decimale(double x, bool anglais) {
    const double arrondi = std::round(x * 10) / 10;
    std::string texte = chiffres_fixes(arrondi, arrondi == std::floor(arrondi) ? 0 : 1);
    // A small negative such as -0.04 rounds to negative zero, which would otherwise print with its
    // sign.
    if (texte == "-0") texte = "0";
    if (!anglais) std::replace(texte.begin(), texte.end(), '.', ',');
    return texte;
}

// The roof is handled before the list because it has a fixed wording of its own. A room id absent
// from the list, including an empty one, reads as no specific room.
std::string libelle_piece(bool anglais, const std::vector<std::pair<std::string, std::string>>& libelles,
                          std::string_view piece) {
    if (piece == "toit") return anglais ? "on the roof" : "sur le toit";
    for (const auto& [uid, libelle] : libelles)
        if (uid == piece) return libelle;
    return anglais ? "no specific room" : "pièce non précisée";
}

// Works in a fixed order: plan and place, grouping of objects and bags, missing and useful items,
// then head lines, priorities and the final text. The bags must be grouped before the missing
// items are sought, and the priorities must be complete before the text is sized. Throws when the
// place does not exist.
FicheReaction fiche_reaction(base::Connexion& connexion, std::int64_t habitation_id, std::string_view scenario,
                             Depart depart, std::string_view situation, const Horloge& horloge) {
    // Territory and texts.
    const auto territoire = foyer::territoire_du_foyer(connexion);
    const Libelles t{territoire != Territoire::france, territoire, territoire == Territoire::france ? " : " : ": ",
                     territoire == Territoire::france ? " ; " : "; "};
    const bool anglais = t.anglais;
    const bool partir = part(depart);

    // Crisis plan, place, vehicle.
    const PlanLu plan = lire_plan(connexion, habitation_id, scenario);
    std::optional<foyer::Habitation> lieu;
    for (auto& h : foyer::charger_habitations(connexion))
        if (h.id == habitation_id) lieu = std::move(h);
    if (!lieu) throw foyer::refus_habitation_introuvable();
    const auto conduites = lire_conduites(connexion);
    // The guide's advice against the car wins over everything. Otherwise the planned mode decides,
    // and what the household drives matters only when no mode is set: a plan by bike gives false
    // even if someone drives a vehicle.
    const bool vehicule =
        !plan.sans_voiture &&
        (plan.deplacement == "voiture" ||
         (plan.deplacement.empty() && std::find(conduites.begin(), conduites.end(), "vehicule") != conduites.end()));
    const auto articles = objets_scenario(scenario);
    const auto listee = [&](sv genre) { return std::find(articles.begin(), articles.end(), genre) != articles.end(); };

    // Objects of the place, grouped by kind or free name.
    const auto salles = assistant::libelles_pieces(*lieu, territoire, anglais);
    const auto objets_lieu = objets::charger_objets(connexion, habitation_id, false);
    // Pointers into objets_lieu, which is const and stays alive to the end of the function.
    // Objects without an id cannot be looked up as containers.
    std::map<std::int64_t, const objets::Objet*> par_id;
    for (const auto& o : objets_lieu)
        if (o.id) par_id.emplace(*o.id, &o);
    // Keyed by the recorded kind and, for free objects, the trimmed name, so two differently named
    // free objects stay apart even when the same kind is guessed for both. A map also keeps its
    // elements in place as it grows, which the pointers held by Note rely on.
    std::map<CleGroupe, Groupe> groupes;
    // Returns the existing group or creates one with a zero total. Kind, name and rank come from
    // the first caller; a later call with the same key leaves them unchanged.
    const auto groupe_de = [&](const CleGroupe& cle, const std::string& genre, const std::string& nom) -> Groupe& {
        auto [it, nouveau] = groupes.try_emplace(cle);
        if (nouveau) it->second = Groupe{genre, nom, {}, 0, objets::rang_catalogue(genre), false};
        return it->second;
    };
    FicheReaction fiche;
    for (const auto& o : objets_lieu) {
        std::vector<const objets::Objet*> chaine;
        // Climbs from the nearest container to the outermost, so chaine.back() is the one that
        // gives the room. An id that is not among the objects of this place ends the climb.
        for (auto id = o.contenant_id; id && chaine.size() < max_conteneurs;) {
            const auto it = par_id.find(*id);
            if (it == par_id.end()) break;
            chaine.push_back(it->second);
            id = it->second->contenant_id;
        }
        // A weapon, or anything stored at some depth inside a weapon container, is left out before
        // the count, so it appears neither in the groups nor in objets_au_lieu.
        if (est_arme(o.genre) ||
            std::any_of(chaine.begin(), chaine.end(), [](const objets::Objet* c) { return est_arme(c->genre); }))
            continue;
        ++fiche.objets_au_lieu;

        const bool libre = o.genre == "libre";
        const std::string nom_libre = libre ? rogner_blancs(o.nom) : std::string();
        // A free object whose name is recognised takes the matching kind. It then counts as held
        // for the missing items and gets a usefulness level, while keeping its own name on the
        // sheet.
        const std::string genre = libre ? objets::genre_depuis_nom(o.nom).value_or("libre") : o.genre;
        const std::string nom = libre ? nom_libre : calculs::libelle_catalogue(territoire, o.genre);
        std::string lieu_objet;
        // An object outside any container uses its own room; inside one, only the outermost
        // container's room is used. A torch in a box in a trunk reads: dans « box », dans « trunk
        // », then the room of the trunk.
        if (chaine.empty()) {
            lieu_objet = libelle_piece(anglais, salles, o.piece_uid);
        } else {
            std::vector<std::string> conteneurs;
            for (const auto* c : chaine) {
                // A container without a name of its own is shown under its catalogue label.
                const auto nom_c = rogner_blancs(c->nom);
                conteneurs.push_back("« " + (nom_c.empty() ? calculs::libelle_catalogue(territoire, c->genre) : nom_c) +
                                     " »");
            }
            lieu_objet = t("dans", "in") + " " + joindre(conteneurs, anglais ? ", in " : ", dans ") + ", " +
                         libelle_piece(anglais, salles, chaine.back()->piece_uid);
        }
        auto& g = groupe_de({o.genre, nom_libre}, genre, nom);
        g.total += o.quantite;
        // Two lots with the same wording of place are added together: 2 and 3 in the same room
        // make one entry of 5.
        const auto meme = std::find_if(g.lieux.begin(), g.lieux.end(), [&](const auto& l) { return l.first == lieu_objet; });
        if (meme == g.lieux.end()) g.lieux.emplace_back(lieu_objet, o.quantite);
        else meme->second += o.quantite;
    }

    // Go-bags and dates.
    const std::string aujourdhui = date_du_jour_utc(horloge);
    const auto inventaire = objets::inventaire_par_genre(connexion, habitation_id);
    const std::string sac_de = territoire == Territoire::france       ? "sac de"
                               : territoire == Territoire::etats_unis ? "go bag of"
                                                                      : "grab bag of";
    std::vector<CleGroupe> perimes;
    std::vector<std::int64_t> membres_avec_sac;
    for (const auto& l : inventaire.lignes) {
        // Built like the keys of the objects above, trimmed name included. Otherwise an expired
        // line would not match its group, and bag contents would open a second group beside the
        // first.
        const CleGroupe cle{l.genre, l.genre == "libre" ? rogner_blancs(l.nom) : std::string()};
        // Strictly earlier than today: an item whose date is today is not yet past it. Recorded
        // before the bag test below, so lines with nothing in a bag count too.
        if (l.peremption && *l.peremption < aujourdhui) perimes.push_back(cle);
        // Each member is noted once, however many lines their bag holds. The list serves later to
        // split the household into those with a ready bag and those without.
        for (const auto& s : l.sacs)
            if (std::find(membres_avec_sac.begin(), membres_avec_sac.end(), s.membre_id) == membres_avec_sac.end())
                membres_avec_sac.push_back(s.membre_id);
        if (l.sacs.empty() || est_arme(l.genre)) continue;
        // Bag quantities join the group already made from the objects of the place, if there is
        // one, so the total covers both and the bag shows up as one more location.
        auto& g = groupe_de(cle, l.genre, calculs::libelle_catalogue(territoire, l.genre));
        for (const auto& s : l.sacs) {
            g.total += s.quantite;
            g.en_sac = true;
            g.lieux.emplace_back(sac_de + " " + s.prenom, s.quantite);
        }
    }

    // Missing items.
    for (const auto genre : articles) {
        // Kinds without a catalogue class and fixed installations are not reported as missing. The
        // rest is compared with the kind of each group, not its key, so recognised free objects
        // and bag contents count as held.
        const auto* classe = objets::classe_du_genre(genre);
        if (!classe || objets::est_installation_fixe(classe->genre, classe->famille)) continue;
        const bool tenu = std::any_of(groupes.begin(), groupes.end(), [&](const auto& g) { return g.second.genre == genre; });
        if (!tenu) fiche.manquants.push_back(calculs::libelle_catalogue(territoire, genre));
    }

    // Useful objects.
    struct Note {
        int score;
        const Groupe* groupe;
        const CleGroupe* cle;
    };
    std::vector<Note> utiles;
    // Score is 4 if the scenario lists the kind, plus 2 per usefulness level, plus 2 if some is in
    // a bag and the household leaves at once. Listed, level 2 and in a bag gives 4 + 4 + 2 = 10.
    // Containers other than the backpack earn nothing for usefulness and enter only if listed, as
    // do kinds at level 0.
    for (const auto& [cle, g] : groupes) {
        const int c = niveau_utilite(g.genre, depart, vehicule);
        const bool l = listee(g.genre);
        const int bonus = depart == Depart::partir_vite && g.en_sac ? 2 : 0;
        if ((!objets::est_contenant(g.genre) || g.genre == "sac-a-dos") && c > 0)
            utiles.push_back({4 * l + 2 * c + bonus, &g, &cle});
        else if (l)
            utiles.push_back({4 + bonus, &g, &cle});
    }
    // Highest score first, then catalogue rank, then name. What is still equal keeps the order of
    // the map, so the same data gives the same list.
    std::stable_sort(utiles.begin(), utiles.end(), [](const Note& a, const Note& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.groupe->rang != b.groupe->rang) return a.groupe->rang < b.groupe->rang;
        return a.groupe->nom < b.groupe->nom;
    });
    if (utiles.size() > max_objets) utiles.resize(max_objets);
    for (const auto& u : utiles) {
        const auto& g = *u.groupe;
        // Marked as past its date when an inventory line with the same key is expired, even if the
        // group also holds other units.
        ObjetUtile objet{g.genre, g.nom, g.total, {},
                         std::find(perimes.begin(), perimes.end(), *u.cle) != perimes.end()};
        // With a single location the quantity is not repeated, since it equals the total.
        if (g.lieux.size() == 1) {
            objet.emplacements.push_back(g.lieux.front().first);
        } else {
            // Sorted on a copy, because the group is read through a const pointer. The three
            // largest amounts are named: 5, 3, 1 and 1 give three places with their quantities,
            // then "elsewhere" for the rest.
            auto lieux = g.lieux;
            std::stable_sort(lieux.begin(), lieux.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            for (std::size_t i = 0; i < lieux.size() && i < 3; ++i)
                objet.emplacements.push_back(lieux[i].first + " (×" + nombre_une_decimale(lieux[i].second, anglais) + ")");
            if (lieux.size() >= 4) objet.emplacements.push_back(t("ailleurs", "elsewhere"));
        }
        fiche.objets.push_back(std::move(objet));
    }

    // Head lines.
    const auto* titre = trouver_scenario(territoire, scenario);
    // A scenario unknown in this territory is shown under its raw code instead of failing.
    fiche.scenario = titre ? std::string(titre->titre) : std::string(scenario);
    fiche.depart = depart;
    // True when the decision has no matching section in the guide: no place to go when leaving, no
    // shelter when staying. It drives both the warning line here and a priority below.
    fiche.contre_conduite = partir ? !plan.lieux : !plan.guide_abri;
    std::vector<std::string> lignes;
    lignes.push_back(t.ligne("Risque", "Hazard", fiche.scenario));
    // Indexed by the numeric value of Depart, so both arrays must follow the order of that enum:
    // stay, leave at once, leave for three days. A new value needs an entry in each.
    static constexpr sv decisions_fr[] = {
        "rester sur place, à l'abri.",
        "partir tout de suite, en quelques minutes, avec ce qu'on emporte d'un coup : les sacs prêts d'abord.",
        "partir pour trois jours : le temps de rassembler de quoi tenir 72 heures et de fermer le logement."};
    static constexpr sv decisions_en[] = {
        "stay put, sheltering at home.",
        "leave right now, within minutes, taking what can be grabbed at once: the ready grab bags first.",
        "leave for three days: time to gather what is needed for 72 hours and to secure the home."};
    const auto code = static_cast<int>(depart);
    lignes.push_back(t.ligne("Choix du foyer", "Household's decision", t(decisions_fr[code], decisions_en[code])));
    if (fiche.contre_conduite)
        lignes.push_back(partir ? t("Attention : la conduite officielle ne prévoit pas de partir pour ce risque.",
                                    "Warning: the official advice does not include leaving for this hazard.")
                                : t("Attention : la conduite officielle ne prévoit pas de rester sur place pour ce risque.",
                                    "Warning: the official advice does not include staying put for this hazard."));
    // Shortened once and used twice: as the line shown and as the text searched for vital
    // emergencies, so nothing past the limit affects that search.
    const std::string situation_courte = tronquer_texte(situation, max_situation);
    lignes.push_back(t.ligne("Ce qui se passe", "What is happening",
                             situation_courte.empty() ? t("non précisé.", "not described.") : situation_courte));

    // People.
    const auto membres = foyer::charger_membres(connexion);
    const auto besoins = foyer::lire_besoins_particuliers(connexion);
    const std::int64_t annee = std::stoll(aujourdhui.substr(0, 4));
    const auto a_besoin = [&](sv cle) { return std::find(besoins.begin(), besoins.end(), cle) != besoins.end(); };

    // Priorities.
    auto& priorites = fiche.priorites;
    // The order of the calls is the order of the priorities, and later their printed numbers.
    // Moving a block below changes what the household is told to do first.
    const auto ajouter = [&](sv cle, std::string titre_p, std::string detail) {
        priorites.push_back({std::string(cle), std::move(titre_p), std::move(detail)});
    };
    // Placed first so that a danger to life comes ahead of every other priority. The number found
    // is quoted in the detail.
    if (const auto numero = assistant::regex_urgences_vitales(territoire, situation_courte))
        ajouter("secours", t("Appeler les secours", "Call for help"),
                anglais ? "what is happening puts someone in danger: call " + *numero + " before anything else."
                        : "ce qui se passe met une personne en danger : appelez " + *numero + " avant tout autre geste.");
    if (fiche.contre_conduite)
        ajouter("conduite", t("Suivre la conduite officielle", "Follow the official advice"),
                partir ? t("elle ne prévoit pas de partir pour ce risque : ne partez que sur ordre des autorités ou si le "
                           "logement n'est plus sûr.",
                           "it does not include leaving for this hazard: only leave if the authorities say so or if the "
                           "home is no longer safe.")
                       : t("elle ne prévoit pas de rester sur place pour ce risque : ne restez que si partir est "
                           "impossible ou si les autorités le demandent.",
                           "it does not include staying put for this hazard: only stay if leaving is impossible or if "
                           "the authorities say so."));
    const std::string mode = mode_deplacement(t, plan.deplacement);
    const bool abri_choisi = !est_blanc(plan.abri);
    // Leaving strings together what is known: bags, destination, fallback, route and mode. The
    // guide's places are used only when the household has chosen no destination. With nothing
    // known, no priority is added.
    if (partir) {
        std::vector<std::string> parts;
        if (depart == Depart::partir_vite) parts.push_back(t("avec les sacs prêts", "with the ready grab bags"));
        if (plan.destination) parts.push_back(t("rejoindre", "go to") + " « " + *plan.destination + " »");
        if (plan.destination_secours) parts.push_back(t("sinon", "otherwise") + " « " + *plan.destination_secours + " »");
        if (plan.itineraire) parts.push_back(t("par l'itinéraire", "by the route") + " « " + *plan.itineraire + " »");
        if (!mode.empty()) parts.push_back(mode);
        if (a_besoin("sans-voiture")) parts.push_back(t("le foyer n'a pas de voiture", "the household has no car"));
        if (plan.lieux && !plan.destination) parts.push_back(*plan.lieux);
        if (!parts.empty()) ajouter("surete", t("Partir en sûreté", "Leave safely"), joindre(parts, ", "));
    } else if (abri_choisi || plan.guide_abri) {
        ajouter("surete", t("Se mettre à l'abri", "Take shelter"),
                abri_choisi ? t.ligne("abri choisi par le foyer", "shelter chosen by the household",
                                      tronquer_texte(plan.abri, max_abri))
                            : *plan.guide_abri);
    }

    // Instructions: the household's own first, then the hazard's, cut together.
    const auto consignes = consignes_scenario(connexion, scenario, habitation_id);
    // For these two scenarios the instruction with the key "ecole" is kept whatever its phase or
    // its own scenario; otherwise only those of the "during" phase written for this very scenario
    // remain.
    const bool ecole = scenario == "industriel" || scenario == "nucleaire";
    // Split by condition: an instruction that holds for everyone goes with the hazard, one tied to
    // a trait of the household goes with the household.
    std::vector<const TacheCatalogue*> du_foyer, du_risque;
    for (const auto* c : consignes.applicables) {
        if (!((c->phase == Phase::pendant && c->scenario == scenario) || (ecole && c->cle == "ecole"))) continue;
        (foyer::conditions_foyer()[c->condition] == "toujours" ? du_risque : du_foyer).push_back(c);
    }
    std::vector<std::string> textes_foyer, textes_risque;
    for (const auto* c : du_foyer) textes_foyer.push_back(c->texte);
    for (const auto* c : du_risque) textes_risque.push_back(c->texte);
    // Cut here, before either priority is written, because the two share one budget although they
    // end up at different places in the list.
    const auto gardees = couper_consignes(textes_foyer, textes_risque, max_consignes);
    if (!gardees.du_foyer.empty()) {
        std::vector<std::string> raisons;
        for (const auto* c : du_foyer) {
            // Each reason is shown once, in the order first met: two instructions for a baby add a
            // single "baby" to the title.
            auto r = raison_condition(t, foyer::conditions_foyer()[c->condition]);
            if (!r.empty() && std::find(raisons.begin(), raisons.end(), r) == raisons.end()) raisons.push_back(std::move(r));
        }
        const std::string base = t("Consignes propres à ce foyer", "Advice specific to this household");
        ajouter("foyer", raisons.empty() ? base : base + " (" + joindre(raisons, ", ") + ")",
               joindre(gardees.du_foyer, t.liste));
    }

    // The most vulnerable.
    std::vector<std::string> fragiles;
    // A member is listed for being a child, a baby or an animal, for being over 64, or for having
    // a treatment. An adult of 64 without treatment is left out, one of 65 is included. A child
    // with a treatment gets both remarks in the same brackets.
    for (const auto& m : membres) {
        std::vector<std::string> parts;
        const auto age = age_de(m, annee);
        if (m.categorie == "enfant")
            parts.push_back(age ? (anglais ? "child, age " + std::to_string(*age) : "enfant, " + std::to_string(*age) + " ans")
                                : t("enfant", "child"));
        else if (m.categorie == "animal")
            parts.push_back(t("animal", "pet"));
        else if (m.categorie == "bebe")
            parts.push_back(t("bébé", "baby"));
        else if (age && *age > 64)
            parts.push_back(texte_age(t, *age));
        if (!est_blanc(m.traitements))
            parts.push_back(t.ligne("traitement", "treatment", tronquer_texte(m.traitements, max_personne)));
        if (!parts.empty()) fragiles.push_back(rogner_blancs(m.prenom) + " (" + joindre(parts, ", ") + ")");
    }
    // Needs declared for the household are not tied to a member, so they are added without a name,
    // after the named ones.
    if (a_besoin("aines")) fragiles.push_back(t("une personne âgée", "an older person"));
    if (a_besoin("mobilite-reduite")) fragiles.push_back(t("une personne à mobilité réduite", "someone with reduced mobility"));
    if (a_besoin("sante-electrique"))
        fragiles.push_back(t("une personne qui dépend d'un appareil médical électrique",
                             "someone who depends on powered medical equipment"));
    if (!fragiles.empty()) ajouter("fragiles", t("Les plus fragiles d'abord", "Most vulnerable first"), joindre(fragiles, t.liste));
    if (!gardees.du_risque.empty())
        ajouter("consignes", t("Consignes pour ce risque", "Advice for this hazard"), joindre(gardees.du_risque, t.liste));

    if (partir) {
        const auto plan_familial = lire_plan_familial(connexion);
        for (const auto& c : plan_familial.contacts) {
            // Only the first contact outside the area is used; the break below keeps the message
            // to a single person to call.
            if (!c.hors_zone) continue;
            const auto nom = rogner_blancs(c.nom), tel = rogner_blancs(c.telephone);
            const std::string numero = tel.empty() ? "" : " (" + tel + ")";
            ajouter("prevenir", t("Prévenir le contact hors zone", "Tell the out-of-area contact"),
                    anglais ? "tell " + nom + numero +
                                  " where you are going: everyone in the household reaches this contact if you get "
                                  "separated."
                            : "dites à " + nom + numero +
                                  " où vous allez : c'est le contact que chacun joint si le foyer est séparé.");
            break;
        }
        // Bags are matched by member, never by first name: two members may share one.
        std::vector<std::string> prets, sans;
        for (const auto& m : membres) {
            // Animals are not expected to have a bag. A member without an id cannot be matched to
            // one and is listed among those without.
            if (m.categorie == "animal") continue;
            const bool sac = m.id && std::find(membres_avec_sac.begin(), membres_avec_sac.end(), *m.id) != membres_avec_sac.end();
            (sac ? prets : sans).push_back(rogner_blancs(m.prenom));
        }
        std::vector<std::string> parts;
        if (!prets.empty()) parts.push_back(t.ligne("sacs prêts", "ready bags", joindre(prets, ", ")));
        if (!sans.empty()) parts.push_back(t.ligne("sans sac", "no bag", joindre(sans, ", ")));
        if (!parts.empty()) ajouter("tenir", t("Emporter", "Take along"), joindre(parts, t.liste));
    } else {
        auto ressources = calculs::ressources_lieu(connexion, habitation_id);
        // The stock is loaded without reference to a place. It is counted at the main home alone,
        // so a stay elsewhere is not credited with supplies that are not there.
        if (lieu->role == "principal") {
            auto stock = calculs::articles_stock_evalues(connexion);
            ressources.insert(ressources.end(), stock.begin(), stock.end());
        }
        // A day has 86,400,000 milliseconds, so the division turns the clock into a count of days.
        const auto jour = horloge.maintenant_ms() / 86'400'000;
        const auto autonomie = calculs::besoins_par_personne(territoire, membres, ressources, jour, 1);
        // With no daily water need there is nothing to measure the supplies against, and the
        // priority is left out.
        if (autonomie.eau.par_jour > 0) {
            // Rounded down to one decimal so the sheet does not promise more than is held: 3.78
            // days becomes 3.7, where plain rounding would show 3.8. No stock gives 0, and so does
            // an unknown duration.
            const auto jours = [](const calculs::AutonomieRessource& a) {
                return a.en_stock > 0 ? std::floor(10 * a.autonomie_jours.value_or(0)) / 10 : 0.0;
            };
            const double w = jours(autonomie.eau);
            const double f = autonomie.nourriture.par_jour > 0 ? jours(autonomie.nourriture) : 0.0;
            const auto duree = [&](sv fr, sv en, double d) {
                // English uses the singular for exactly 1, French for anything under 2: 1.5 gives
                // "1.5 days" but "1,5 jour".
                const std::string unite = anglais ? (d == 1 ? "day" : "days") : (d < 2 ? "jour" : "jours");
                return t(fr, en) + " " + t("pour", "for") + " " + nombre_une_decimale(d, anglais) + " " + unite;
            };
            const std::string sans_eau = t("pas d'eau en réserve", "no water stored");
            const std::string sans_nourriture = t("pas de nourriture en réserve", "no food stored");
            const std::string reserves = t("réserves de ce lieu", "supplies at this place") + t.sep;
            std::string detail;
            if (territoire == foyer::Territoire::royaume_uni) {
                // The UK guides count food in days to keep, not in kcal: no days
                // covered can be computed, so say whether food is held and what
                // the guides ask for.
                const bool nourriture = autonomie.nourriture.en_stock > 0 || autonomie.articles_sans_kcal > 0;
                // The official wording is quoted when there is one, otherwise the plain label. The
                // sentences of this branch are in English only, since this territory always
                // selects English.
                const auto& d = calculs::definitions::nourriture_jours;
                detail = (w > 0 || nourriture ? reserves + (w > 0 ? duree("eau", "water", w) : sans_eau) + ", " +
                                                    (nourriture ? "food stored" : sans_nourriture) + "."
                                              : std::string("no water or food supplies recorded for this place.")) +
                         " Food: " + std::string(d.citation.value_or(d.libelle)) + ". " +
                         std::string(d.remarque.value_or(""));
            } else if (w > 0 || f > 0) {
                // Reached when at least one of the two is covered; the other is then named as
                // missing, so a stock of water alone does not pass for full supplies.
                detail = reserves + (w > 0 ? duree("eau", "water", w) : sans_eau) + ", " +
                         (f > 0 ? duree("nourriture", "food", f) : sans_nourriture) + ".";
            } else {
                detail = t("aucune réserve d'eau ni de nourriture enregistrée pour ce lieu.",
                           "no water or food supplies recorded for this place.");
            }
            ajouter("tenir", t("Tenir sur place", "Hold out at home"), detail);
        }
    }

    // Further lines.
    bool enfants = false, animaux = false;
    for (const auto& m : membres) {
        enfants = enfants || m.categorie == "bebe" || m.categorie == "enfant";
        animaux = animaux || m.categorie == "animal";
    }
    const bool appartement = lieu->logement == "appartement";
    lignes.push_back(t.ligne("Conduite officielle", "Official advice", plan.conduite));
    lignes.push_back(t.ligne("Réflexes communs, dans l'ordre", "Actions for every hazard, in order",
                             reflexes_communs(territoire, depart, enfants, animaux, appartement)));
    // Shown even when leaving, unlike the places and routes below, which appear only then.
    if (plan.guide_abri) lignes.push_back(t.ligne("Où s'abriter", "Where to shelter", *plan.guide_abri));
    if (abri_choisi)
        lignes.push_back(t.ligne("Abri choisi par le foyer", "Shelter chosen by the household", tronquer_texte(plan.abri, max_abri)));
    if (partir) {
        if (plan.lieux) lignes.push_back(t.ligne("Où aller", "Where to go", *plan.lieux));
        if (plan.destination) lignes.push_back(t.ligne("Point de convergence prévu", "Planned meeting place", *plan.destination));
        if (plan.destination_secours)
            lignes.push_back(t.ligne("Point de secours", "Backup meeting place", *plan.destination_secours));
        if (plan.parcours) lignes.push_back(t.ligne("Par où", "Which way", *plan.parcours));
        if (plan.itineraire) lignes.push_back(t.ligne("Itinéraire prévu", "Planned route", *plan.itineraire));
        if (plan.itineraire_secours)
            lignes.push_back(t.ligne("Itinéraire de secours", "Backup route", *plan.itineraire_secours));
        if (!mode.empty()) lignes.push_back(t.ligne("Déplacement prévu", "Planned travel", mode));
    }
    if (plan.sans_voiture) lignes.push_back(t.ligne("Voiture", "Car", *plan.sans_voiture));
    lignes.push_back(t.ligne("Logement", "Home",
                             appartement ? t("appartement, étage ", "apartment, floor ") + std::to_string(lieu->etage)
                                         : t("maison", "house")));
    // Describes the whole household, healthy adults included, unlike the earlier list of the most
    // vulnerable. An unknown category is written as it stands, so the brackets are never empty.
    std::vector<std::string> descriptions;
    std::int64_t personnes = 0;
    for (const auto& m : membres) {
        std::vector<std::string> parts;
        if (m.categorie == "bebe") parts.push_back(t("bébé", "baby"));
        else if (m.categorie == "adulte") parts.push_back(t("adulte", "adult"));
        else if (m.categorie == "enfant") parts.push_back(t("enfant", "child"));
        else if (m.categorie == "animal") parts.push_back(t("animal", "pet"));
        else parts.push_back(m.categorie);
        if (const auto age = age_de(m, annee)) parts.push_back(texte_age(t, *age));
        if (!est_blanc(m.traitements))
            parts.push_back(t.ligne("traitement", "treatment", tronquer_texte(m.traitements, max_personne)));
        if (!est_blanc(m.allergies)) parts.push_back(t.ligne("allergies", "allergies", tronquer_texte(m.allergies, max_personne)));
        if (!est_blanc(m.notes)) parts.push_back(t.ligne("notes", "notes", tronquer_texte(m.notes, max_personne)));
        descriptions.push_back(rogner_blancs(m.prenom) + " (" + joindre(parts, ", ") + ")");
        // Animals are described but not counted, so the water figure below covers people only.
        if (m.categorie != "animal") ++personnes;
    }
    if (!descriptions.empty()) lignes.push_back(t.ligne("Foyer", "Household", joindre(descriptions, t.liste)));
    // Added only for the three-day departure and when there is at least one person. Each territory
    // has its own amount and unit: four people need 24 L in France, 36 L in the United Kingdom and
    // 12 gallons in the United States, that is 1 gallon a day over 3 days.
    if (depart == Depart::partir_trois_jours && personnes >= 1) {
        const auto n = std::to_string(personnes);
        const auto d = static_cast<double>(personnes);
        switch (territoire) {
            case Territoire::france:
                lignes.push_back("Eau pour 72 heures : 6 L par personne, soit " + nombre_une_decimale(6 * d, false) + " L pour " +
                                 n + (personnes == 1 ? " personne." : " personnes."));
                break;
            case Territoire::royaume_uni:
                lignes.push_back("Water for 72 hours: 9 L per person, so " + nombre_une_decimale(9 * d, true) + " L for " + n +
                                 (personnes == 1 ? " person." : " people."));
                break;
            case Territoire::etats_unis:
                // One person is "1 person", not "1 people".
                lignes.push_back("Water for 72 hours: 1 gallon per person per day, so " + nombre_une_decimale(3 * d, true) +
                                 " gallons for " + n + (personnes == 1 ? " person." : " people."));
                break;
        }
    }

    // The text: lines, objects while they fit, then every priority.
    std::string bloc;
    if (!priorites.empty()) {
        // Removes the trailing space of the separator at the end of the heading: " : " becomes "
        // :" and ": " becomes ":".
        bloc = "\n" + t("Priorités, dans l'ordre", "Priorities, in order") + t.sep.substr(0, t.sep.find_last_not_of(' ') + 1);
        for (std::size_t i = 0; i < priorites.size(); ++i)
            bloc += "\n" + std::to_string(i + 1) + ". " + priorites[i].titre + t.sep + priorites[i].detail;
    }
    std::string source = joindre(lignes, "\n");
    if (fiche.objets.empty()) {
        source += "\n" + t("Objets utiles : aucun dans l'inventaire.", "Useful items: none in the inventory.");
    } else {
        source += "\n" + t("Objets utiles et leur emplacement", "Useful items and where they are") + t.sep.substr(0, t.sep.find_last_not_of(' ') + 1);
        const std::size_t taille_bloc = nombre_caracteres(bloc);
        // Room left once the priorities are set aside: a block of 1200 characters leaves 3300 for
        // the lines and objects. A block over the maximum gives 0 instead of an unsigned
        // subtraction that would wrap round to a huge value.
        const std::size_t limite = taille_bloc > max_source ? 0 : max_source - taille_bloc;
        std::size_t taille = nombre_caracteres(source);
        for (const auto& o : fiche.objets) {
            std::string entree = "\n- " + o.nom + " (" + nombre_une_decimale(o.quantite, anglais) + ")" + t.sep +
                                 joindre(o.emplacements, t.liste);
            if (o.perime) entree += t(" ; date dépassée", "; past its date");
            const std::size_t n = nombre_caracteres(entree);
            // Stops at the first entry that does not fit instead of trying shorter ones, so the
            // text keeps the most useful objects without a gap. The full selection stays in
            // fiche.objets.
            if (taille + n > limite) break;
            source += entree;
            taille += n;
        }
    }
    fiche.source = source + bloc;
    return fiche;
}

// Json is the ordered variant of the library, so keys come out in the order they are written here.
// A list of pairs whose first elements are strings becomes an object, which is how each priority
// and each object is built.
Json fiche_reaction_en_json(const FicheReaction& fiche) {
    Json priorites = Json::array();
    for (const auto& p : fiche.priorites) priorites.push_back({{"cle", p.cle}, {"titre", p.titre}, {"detail", p.detail}});
    Json objets = Json::array();
    for (const auto& o : fiche.objets)
        objets.push_back({{"genre", o.genre},
                          {"nom", o.nom},
                          {"quantite", o.quantite},
                          {"emplacements", o.emplacements},
                          {"perime", o.perime}});
    Json j;
    j["scenario"] = fiche.scenario;
    // Written as text rather than as the number of the enum, so readers of the JSON do not depend
    // on the order of its values.
    j["depart"] = texte_depart(fiche.depart);
    j["priorites"] = std::move(priorites);
    j["objets_au_lieu"] = fiche.objets_au_lieu;
    j["objets"] = std::move(objets);
    j["manquants"] = fiche.manquants;
    j["contre_conduite"] = fiche.contre_conduite;
    j["source"] = fiche.source;
    return j;
}

}  // namespace tarvik::preparation
