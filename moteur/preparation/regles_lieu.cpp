/*
 * Checks one home's record against safety rules (flood, heating, equipment in rooms, expiring
 * objects, nearby hazards) and appends a finding for each gap to the review result. `regles_lieu`
 * drives it: each rule tests a fact of the place, often lets a completed checklist task silence
 * it, then writes through a small helper that picks the territory's wording and guide page. The
 * sweep and boiler dates are stored in the result before the rules that read them, and the rules
 * on rooms and objects run partway through, so findings keep the order of the code. The object
 * findings may come from results kept in the shared facts of the review.
 */
#include "moteur/preparation/regles_lieu.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "moteur/calculs/hypotheses.h"
#include "moteur/foyer/reglages.h"
#include "moteur/juridiction/revue_foyer.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"
#include "moteur/objets/entretien.h"
#include "moteur/objets/stockage.h"
#include "moteur/preparation/correspondance_mots.h"
#include "moteur/preparation/expositions.h"
#include "moteur/preparation/formulation.h"
#include "moteur/preparation/regles_provisions.h"

namespace tarvik::preparation {

namespace {

using json = nlohmann::ordered_json;
using foyer::Territoire;
using objets::ActionRecommandation;
using objets::NiveauRecommandation;
using objets::SourceRecommandation;
using objets::ThemeRecommandation;
using G = ActionRecommandation::Genre;

// Reused by the findings that send the reader back to the place itself. Rules tied to a crisis
// scenario, the supplies or the checklist pass their own action, and a few pass none.
constexpr ActionRecommandation action_lieu{G::lieu, {}};


bool contient(const std::vector<std::string>& liste, std::string_view cle) {
    return std::find(liste.begin(), liste.end(), cle) != liste.end();
}

// The template of the upkeep findings, filled with two dates.
std::string remplir(std::string_view modele, const std::string& a, const std::string& b) {
    // The second search starts after the text just inserted, so a "{}" inside `a` would not be
    // taken for the second slot. With "since {} (last {})", "01/02/2025" and "01/02/2024" this
    // gives "since 01/02/2025 (last 01/02/2024)". The template must hold two "{}": when a search
    // finds none, `replace` gets npos as its position and throws std::out_of_range.
    std::string texte(modele);
    const auto i = texte.find("{}");
    texte.replace(i, 2, a);
    texte.replace(texte.find("{}", i + a.size()), 2, b);
    return texte;
}

// Writer shared by the rules of one review. It holds references to the context and to the result's
// list, so both must outlive it, and every finding it adds lands at the end of that list under the
// theme `lieu`.
struct Ajout {
    const ContexteRevue& c;
    std::vector<Recommandation>& recs;
    Recommandation& operator()(NiveauRecommandation niveau, const char* cle, std::string texte,
                               std::optional<SourceRecommandation> source, std::optional<ActionRecommandation> action) {
        recs.push_back(nouvelle_recommandation(ThemeRecommandation::lieu, niveau, cle, std::move(texte), source, action));
        // The reference lets a caller set `.valeurs` in the same statement. It is good only until
        // the next finding is appended, since growing the vector may move its elements; do not
        // keep it across two calls.
        return recs.back();
    }
    SourceRecommandation page(int n) const { return source_guide(c.territoire, n); }
    // The three wordings are built by the caller before one is chosen, so each must be valid to
    // build in every territory, including the parts made from numbers or names.
    std::string texte(std::string fr, std::string uk, std::string us) const {
        return selon(c.territoire, fr, uk, us);
    }
};

// Findings about equipment placed in, or absent from, the rooms. Most rules ask whether one room
// at least holds an item; the smoke alarm rule also reasons by level and the computer rule room by
// room.
void regles_pieces(const ContexteRevue& c, const foyer::Habitation& lieu, Ajout& ajouter) {
    const auto& pieces = lieu.amenagement.pieces;
    // A place with no rooms entered says nothing about its equipment. Without this return it would
    // collect every "none in any room" finding at once.
    if (pieces.empty()) return;
    const auto t = c.territoire;
    const auto tient = [](const foyer::Piece& p, std::string_view cle) { return contient(p.equipements, cle); };
    const auto une_piece_tient = [&](std::string_view cle) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const foyer::Piece& p) { return tient(p, cle); });
    };

    if (une_piece_tient("detecteur-fumee")) {
        // Lowest level that needs an alarm: the ground floor in France, one level below it
        // elsewhere. With rooms at -1, 0 and 1 and one alarm at 0, France is left with {1} and the
        // other territories with {-1, 1}.
        const std::int64_t plus_bas = t == Territoire::france ? 0 : -1;
        std::set<std::int64_t> niveaux;
        for (const auto& p : pieces)
            if (!p.dependance && !p.combles && p.niveau >= plus_bas) niveaux.insert(p.niveau);
        // Takes away the levels that have an alarm; what stays in the set is uncovered. Rooms
        // marked `combles` add no level above but are not skipped here, so an alarm in one still
        // covers other rooms sharing its `niveau`. An alarm in a `dependance` covers nothing.
        for (const auto& p : pieces)
            if (!p.dependance && tient(p, "detecteur-fumee")) niveaux.erase(p.niveau);
        if (!niveaux.empty()) {
            std::optional<SourceRecommandation> source;
            // The French advice on one alarm per level goes out without a source, whereas the
            // finding for no alarm at all, in the other branch, cites a page in every territory.
            if (t != Territoire::france) source = ajouter.page(t == Territoire::royaume_uni ? 12 : 33);
            ajouter(NiveauRecommandation::conseille, "detecteur-fumee-niveaux",
                    ajouter.texte("Un détecteur de fumée est en place, mais pas à chaque niveau : un par niveau habité est "
                                  "préconisé, fixé en hauteur.",
                                  "A smoke alarm is fitted, but not on every floor: fit one on every floor, on the "
                                  "ceiling.",
                                  "A smoke alarm is installed, but not on every level: install one on every level of "
                                  "your home."),
                    source, action_lieu)
                .valeurs = {{"niveaux", json(std::vector<std::int64_t>(niveaux.begin(), niveaux.end()))}};
        }
    } else {
        // Reached only when no room holds an alarm, hence the higher level and the different key:
        // the two smoke alarm findings can't appear together for one place.
        ajouter(NiveauRecommandation::prioritaire, "detecteur-fumee",
                ajouter.texte("Aucun détecteur de fumée placé dans les pièces : au moins un, fixé en hauteur, est "
                              "obligatoire dans tous les logements.",
                              "No smoke alarm in any room: fit one on every floor and test it every month.",
                              "No smoke alarm in any room: install one on every level of your home, including the "
                              "basement."),
                ajouter.page(t == Territoire::royaume_uni ? 12 : 33), action_lieu);
    }

    // Any one of three facts is enough to expect a detector: the place's combustion heating flag,
    // a boiler entered in its layout, or a stove placed in a room. A place with only a boiler is
    // therefore covered even if the heating flag is off.
    if ((lieu.chauffage_combustion || !lieu.amenagement.chaudiere.empty() || une_piece_tient("poele")) &&
        !une_piece_tient("detecteur-co"))
        ajouter(NiveauRecommandation::prioritaire, "detecteur-co",
                ajouter.texte("Chaudière, poêle ou cheminée sans détecteur de monoxyde de carbone dans le logement : ce "
                              "gaz invisible et sans odeur peut tuer en quelques heures.",
                              "Boiler, stove or fireplace with no carbon monoxide alarm in the home: fit an audible "
                              "alarm that meets British or European Standards.",
                              "Furnace, stove, or fireplace with no carbon monoxide detector in the home: install "
                              "battery-operated detectors near every sleeping area and on every level."),
                ajouter.page(9), action_lieu);

    const std::string extincteur_en = "No fire extinguisher in any room: keep one within reach, near the kitchen.";
    if (!une_piece_tient("extincteur"))
        ajouter(NiveauRecommandation::conseille, "extincteur",
                ajouter.texte("Aucun extincteur placé dans les pièces : gardez-en un à portée de main, près de la "
                              "cuisine.",
                              extincteur_en, extincteur_en),
                std::nullopt, action_lieu);

    const std::string pharmacie_en =
        "No first aid cabinet in any room: keep a fuller first aid kit at home than the ones in the bags.";
    if (!une_piece_tient("pharmacie"))
        ajouter(NiveauRecommandation::conseille, "pharmacie",
                ajouter.texte("Aucune armoire à pharmacie placée dans les pièces : gardez à la maison une trousse plus "
                              "fournie que celles des sacs.",
                              pharmacie_en, pharmacie_en),
                ajouter.page(29), action_lieu);

    // Collects the keys of the missing items so that one finding covers both. If only the water
    // valve is placed, `manquants` holds just "tableau-electrique" while the sentence stays the
    // same.
    std::vector<std::string> manquants;
    for (const char* cle : {"tableau-electrique", "vanne-eau"})
        if (!une_piece_tient(cle)) manquants.emplace_back(cle);
    const std::string coupures_en = "Electrical panel or main water valve not placed yet: find them and show every "
                                    "adult how to shut them off.";
    if (!manquants.empty())
        ajouter(NiveauRecommandation::conseille, "reperer-coupures",
                ajouter.texte("Tableau électrique ou vanne d'arrivée d'eau pas encore placés : repérez-les et montrez à "
                              "chaque adulte comment les fermer.",
                              coupures_en, coupures_en),
                ajouter.page(19), action_lieu)
            .valeurs = {{"manquants", manquants}};

    // The computer and the UPS must be in the same room, so the pair is tested per room and not
    // over the whole home. A computer in "Bureau" with the UPS in "Salon" still lists "Bureau".
    // The list holds room names, so two rooms with the same name appear twice.
    std::vector<std::string> sans_onduleur;
    for (const auto& p : pieces)
        if (tient(p, "ordinateur-fixe") && !tient(p, "onduleur")) sans_onduleur.push_back(p.nom);
    const std::string onduleur_en =
        "Desktop computer with no UPS in the same room: the slightest power cut shuts it down at once, losing unsaved "
        "work or even damaging the drive. Plug it into a UPS so you have time to shut it down properly.";
    if (!sans_onduleur.empty()) {
        std::optional<SourceRecommandation> source;
        if (t == Territoire::france) source = ajouter.page(23);
        ajouter(NiveauRecommandation::conseille, "ordinateur-sans-onduleur",
                ajouter.texte("Ordinateur fixe sans onduleur dans la même pièce : à la moindre coupure, il s'éteint d'un "
                              "coup, et le travail en cours peut être perdu, voire le disque abîmé. Branchez-le sur un "
                              "onduleur, le temps de l'arrêter proprement.",
                              onduleur_en, onduleur_en),
                source, action_lieu)
            .valeurs = {{"pieces", sans_onduleur}};
    }
}

// Sorts the place's dated objects into expired and expiring soon, then adds at most one finding
// for each group. `regles_objets` calls it and may keep what it appended, so it must add findings
// only at the end of the list and leave the earlier ones alone.
void regles_objets_calcul(const ContexteRevue& c, const foyer::Habitation& lieu, Ajout& ajouter) {
    json perimes = json::array(), proches = json::array();
    bool securite = false;
    // The first room of each uid names it; an object in no known room shows its uid.
    std::map<std::string_view, const std::string*> noms_pieces;
    // The map keeps views of the uids and pointers to the names, not copies, so the rooms must
    // stay unchanged while it is in use. `try_emplace` ignores a uid already present, which is
    // what makes the first room win.
    for (const auto& p : lieu.amenagement.pieces) noms_pieces.try_emplace(p.uid, &p.nom);
    // Returns a reference, either to the room's name or to the very argument passed in. The caller
    // must hand over a string that outlives the use, as the object's own `piece_uid` does; a
    // temporary would leave the result dangling.
    const auto nom_piece = [&](const std::string& uid) -> const std::string& {
        const auto it = noms_pieces.find(uid);
        return it == noms_pieces.end() ? uid : *it->second;
    };
    const auto retenir = [&](const objets::Objet& o, std::int64_t jour) {
        // Days are plain day numbers. If today is 100, then 99 is expired, 100 to 130 are expiring
        // soon and 131 is dropped: an object whose date is today is not yet expired.
        if (jour > c.aujourdhui + 30) return;
        // Built field by field: an initializer list copies every string twice.
        json ligne(json::value_t::object);
        auto& champs = ligne.get_ref<json::object_t&>();
        champs.reserve(3);
        // `emplace_back` adds to the underlying vector of pairs without looking for an existing
        // key, so the three keys must stay distinct. They are written out in this order.
        champs.emplace_back("genre", o.genre);
        champs.emplace_back("nom", o.nom);
        champs.emplace_back("piece", nom_piece(o.piece_uid));
        if (jour < c.aujourdhui) {
            perimes.push_back(std::move(ligne));
            // One expired object of the "securite" family is enough to raise the whole expired
            // finding to the higher level, and the flag stays set whatever objects follow.
            securite = securite || objets::famille_du_genre(o.genre) == "securite";
        } else {
            proches.push_back(std::move(ligne));
        }
    };
    // With the household's objects already loaded, the dates come as pairs of a day and an index
    // into that same list, so the list must not change in between. Otherwise the objects are read
    // from the database for this place alone, and one whose date can't be read is skipped. Both
    // ways need `lieu.id` to be set and end in `retenir`, so the day limits are the same.
    if (c.commun->objets) {
        // One pass over the household's objects serves every place's review.
        for (const auto& [jour, i] : notifications::peremptions_du_lieu(*c.commun, *lieu.id))
            retenir((*c.commun->objets)[i], jour);
    } else {
        for (const auto& o : objets::charger_objets_a_peremption(*c.connexion, *lieu.id))
            if (const auto jour = foyer::lire_date_iso(*o.peremption)) retenir(o, *jour);
    }
    const auto n = [](const json& liste) { return std::to_string(liste.size()); };
    if (!perimes.empty()) {
        const std::string en = n(perimes) + " item(s) in your home are past the expiry date you entered: replace or "
                                            "service them, then enter the new date.";
        // Texts first: the assignment below moves the list before its left side runs.
        const std::string fr = n(perimes) + " objet(s) du logement ont dépassé la date de péremption notée : "
                                            "remplacez-les ou faites-les réviser, puis notez la nouvelle date.";
        // Inside the braces the elements are evaluated from left to right, so "n" reads the size
        // before "objets" moves the list away. Swapping the two entries would record a count taken
        // after the move.
        ajouter(securite ? NiveauRecommandation::prioritaire : NiveauRecommandation::conseille, "objets-perimes",
                ajouter.texte(fr, en, en), std::nullopt, action_lieu)
            .valeurs = {{"n", perimes.size()}, {"objets", std::move(perimes)}};
    }
    if (!proches.empty()) {
        const std::string en = n(proches) + " item(s) in your home reach the expiry date you entered within 30 days: "
                                            "plan to replace or service them.";
        const std::string fr = n(proches) + " objet(s) du logement arrivent dans les 30 jours à la date de péremption "
                                            "notée : prévoyez leur remplacement ou leur révision.";
        // Same order as for the expired objects: both sentences are built first, the count is read
        // next and the list is moved last. Objects already expired are not counted here, since
        // `retenir` puts each one in a single list.
        ajouter(NiveauRecommandation::conseille, "objets-peremptions", ajouter.texte(fr, en, en), std::nullopt,
                action_lieu)
            .valeurs = {{"n", proches.size()}, {"objets", std::move(proches)}};
    }
}

// Worked out once per kept facts for the place, the day, the territory and
// the rooms' names: the lists name every object, and every review of the
// board's runs asks again.
void regles_objets(const ContexteRevue& c, const foyer::Habitation& lieu, Ajout& ajouter) {
    // Nothing is kept when the objects were not loaded in advance: the calculation then reads the
    // database, and a kept result could outlive a change made there.
    if (!c.commun->objets) return regles_objets_calcul(c, lieu, ajouter);
    // The key must hold everything `regles_objets_calcul` reads apart from the kept objects. If
    // that function starts to use another fact of the place or of the context, add it here, or a
    // review may be given findings worked out from the old value. The separators keep neighbouring
    // fields apart: place 1 on day 23 can't be confused with place 12 on day 3.
    std::string cle = std::to_string(*lieu.id) + '\x1f' + std::to_string(c.aujourdhui) + '\x1f' +
                      std::to_string(static_cast<int>(c.territoire));
    // Both the uid and the name go in, because the findings show the name and the uid links it to
    // the objects. Renaming a room, or changing the order of rooms, gives a new key and so a new
    // calculation.
    for (const auto& p : lieu.amenagement.pieces) (((cle += '\x1e') += p.uid) += '\x1f') += p.nom;
    auto& gardees = c.commun->derives->objets_des_lieux;
    if (const auto it = gardees.find(cle); it != gardees.end()) {
        // Copies the kept findings, with their `valeurs`, to the end of the list, where the
        // calculation would have put them, so the order of the review is the same on both paths.
        // The kept copy stays intact for the next review.
        ajouter.recs.insert(ajouter.recs.end(), it->second.begin(), it->second.end());
        return;
    }
    // A position is noted, not an iterator, because the calculation appends to this vector and may
    // make it reallocate.
    const auto debut = static_cast<std::ptrdiff_t>(ajouter.recs.size());
    regles_objets_calcul(c, lieu, ajouter);
    // Only the findings added since `debut` are kept. An empty result is stored as well, so a
    // place with nothing expiring is not worked out again.
    gardees.emplace(std::move(cle), std::vector<Recommandation>(ajouter.recs.begin() + debut, ajouter.recs.end()));
}

// The upkeep finding of a next date due within 30 days.
void regle_echeance(Ajout& ajouter, const char* cle, const ProchaineEcheance& e, const std::optional<std::string>& dernier,
                    const char* fr_retard, const char* en_retard, const char* fr_proche, const char* en_proche) {
    // 31 days or more gives no finding. From 30 down to 0 the date is announced as coming up, and
    // from -1 it is overdue and takes the higher level: a date that falls today is not late.
    if (e.jours_restants >= 31) return;
    const auto t = ajouter.c.territoire;
    const bool retard = e.jours_restants < 0;
    // The English template serves both the United Kingdom and the United States; only the date
    // format differs between them, through `date_affichee`. Each template takes the next date
    // first and the last one second.
    const auto modele = t == Territoire::france ? (retard ? fr_retard : fr_proche) : (retard ? en_retard : en_proche);
    // With no last date the slot is filled with an empty string, which `date_affichee` returns as
    // it is, while `valeurs` records null. The sentence is still complete enough for `remplir`,
    // which needs its two slots in any case.
    const auto dernier_texte = dernier.value_or("");
    // The sentence carries dates in the reader's format, `valeurs` the strings as received, so
    // code that uses the values need not parse a territory's format.
    ajouter(retard ? NiveauRecommandation::prioritaire : NiveauRecommandation::conseille, cle,
            remplir(modele, date_affichee(t, e.prochain), date_affichee(t, dernier_texte)), ajouter.page(9), action_lieu)
        .valeurs = {{"prochain", e.prochain},
                    {"dernier", dernier ? json(*dernier) : json(nullptr)},
                    {"jours", e.jours_restants}};
}

}  // namespace

// Cuts the date by position, so it expects year, month and day in the form 2025-03-09: that gives
// 03/09/2025 in the United States and 09/03/2025 elsewhere. A string under 10 characters, empty
// included, comes back unchanged, and anything after the tenth character is dropped.
std::string date_affichee(Territoire t, const std::string& d) {
    if (d.size() < 10) return d;
    const auto annee = d.substr(0, 4), mois = d.substr(5, 2), jour = d.substr(8, 2);
    return t == Territoire::etats_unis ? mois + "/" + jour + "/" + annee : jour + "/" + mois + "/" + annee;
}

// Runs the rules of one place on a `bilan` whose `habitation`, flood map result and nuclear site
// are already filled in, as the rules read them from there. It adds to `recommandations` and sets
// `ramonage` and `entretien_chaudiere`. `lieu` and `ajouter` refer to parts of `bilan`, so it must
// not be replaced along the way.
void regles_lieu(const ContexteRevue& c, BilanPreparation& bilan) {
    const auto t = c.territoire;
    const auto& lieu = bilan.habitation;
    Ajout ajouter{c, bilan.recommandations};
    // Either the exposure entered for the place or a map result that is present and not empty is
    // enough. An empty map result doesn't cancel an exposure the user has entered.
    const bool inondable =
        contient(lieu.expositions, "inondation") || (bilan.inondation_carte && !bilan.inondation_carte->empty());

    if (inondable && !lieu.espace_refuge && !c.tache_faite("inondation", "refuge"))
        ajouter(NiveauRecommandation::prioritaire, "refuge",
                ajouter.texte("Zone inondable sans espace refuge en hauteur : prévoyez un étage, une mezzanine ou un "
                              "voisin chez qui monter, que les secours puissent atteindre par l'extérieur.",
                              "Flood zone with no refuge upstairs: plan where you could move people, pets and "
                              "valuables, ideally a room upstairs with a window that could be an escape route.",
                              "Flood zone with no refuge upstairs: plan where you would go to a higher level, never "
                              "into a closed attic where rising water could trap you."),
                ajouter.page(10), action_lieu);

    // The word check is given the supplies without any place, so running it for each home would
    // report the same items several times; only the home whose role is "principal" carries the
    // finding. The answers of the check go into `mots_presents`, shared with the iodine rule
    // below.
    if (inondable && lieu.role == "principal") {
        const auto n = ressources_aux_mots(c.commun->ressources, true, {"cave", "sous-sol", "basement", "cellar"},
                                           &c.commun->derives->mots_presents);
        if (n > 0) {
            const auto nombre_texte = std::to_string(n);
            ajouter(NiveauRecommandation::prioritaire, "reserves-sous-sol",
                    ajouter.texte(nombre_texte + " article(s) des réserves à la cave ou au sous-sol, où il ne faut pas "
                                                 "descendre pendant une inondation : montez au moins le kit d'urgence à "
                                                 "l'étage.",
                                  nombre_texte + " supply item(s) stored in a cellar or basement: move them, and at "
                                                 "least the emergency kit, upstairs or to a high place.",
                                  nombre_texte + " supply item(s) stored in the basement, where you must stay out "
                                                 "during a flood: move food and at least the emergency kit to a higher "
                                                 "place."),
                    ajouter.page(10), ActionRecommandation{G::stocks, {}})
                .valeurs = {{"n", n}};
        }
    }

    if (lieu.chauffage_combustion && !c.tache_faite("coupure", "entretien-chauffage"))
        ajouter(NiveauRecommandation::prioritaire, "entretien-chauffage",
                ajouter.texte("Poêle, cheminée ou chauffage d'appoint : risque d'intoxication au monoxyde de carbone. "
                              "Faites contrôler les appareils et leurs conduits par un professionnel chaque année, avant "
                              "l'hiver.",
                              "Stove, fireplace or other fuel-burning heater: carbon monoxide risk. Have appliances "
                              "serviced regularly by a registered engineer, have chimneys and flues swept at least once "
                              "a year, and fit an audible carbon monoxide alarm.",
                              "Stove, fireplace, or fuel-burning heater: carbon monoxide risk. Have your heating system "
                              "and chimney checked by a qualified technician every year, and install a battery-operated "
                              "carbon monoxide detector."),
                ajouter.page(9), c.action_scenario("coupure"));

    // Has to come before the heating rules: they use `bilan.ramonage` to tell whether a next sweep
    // could be worked out. When there is none, the field is left as it was.
    if (const auto r = objets::prochain_ramonage(lieu, c.aujourdhui)) bilan.ramonage = ProchaineEcheance{r->le, r->jours};
    if (lieu.chauffage_combustion) {
        const auto& foyer = lieu.foyer_chauffage;
        // Three cases follow one another: the type of hearth is unknown, so it is asked for; it is
        // known but no next sweep came out, so the date is asked for; or a next sweep exists and
        // the reminder further down takes over. A hearth value other than "ouvert" or "ferme" gets
        // neither question.
        if (foyer.empty()) {
            ajouter(NiveauRecommandation::conseille, "ramonage-foyer",
                    ajouter.texte("Cheminée, insert ou poêle : précisez si le foyer est ouvert ou fermé, et la date du "
                                  "dernier ramonage, pour que Tarvik vous rappelle le suivant.",
                                  "Fireplace, wood burner or stove: say whether it is an open fire or a closed "
                                  "appliance, and when the chimney was last swept, so that Tarvik reminds you of the "
                                  "next sweep.",
                                  "Fireplace, insert, or stove: say whether it is an open fireplace or a closed "
                                  "appliance, and when the chimney was last swept, so Tarvik can remind you of the next "
                                  "sweep."),
                    ajouter.page(9), action_lieu);
        } else if ((foyer == "ouvert" || foyer == "ferme") && !bilan.ramonage) {
            const bool ouvert = foyer == "ouvert";
            // Shared English middle of the sentence. It stops after "so " because the endings
            // differ: "that Tarvik reminds you of the next one" in one wording, "Tarvik can remind
            // you of the next one" in the other.
            const std::string fin_en = " no date for the last chimney sweep. Have the chimney swept every year, before "
                                       "winter, and enter the date so ";
            ajouter(NiveauRecommandation::conseille, "ramonage-date",
                    ajouter.texte(std::string(ouvert ? "Cheminée à foyer ouvert" : "Foyer fermé (insert, poêle)") +
                                      " : date du dernier ramonage non renseignée. Faites ramoner le conduit chaque "
                                      "année, avant l'hiver, et notez la date pour que Tarvik vous rappelle le suivant.",
                                  std::string(ouvert ? "Open fire" : "Closed appliance (wood burner, stove)") + ":" +
                                      fin_en + "that Tarvik reminds you of the next one.",
                                  std::string(ouvert ? "Open fireplace" : "Closed appliance (insert, stove)") + ":" +
                                      fin_en + "Tarvik can remind you of the next one."),
                    ajouter.page(9), action_lieu)
                .valeurs = {{"foyer", foyer}};
        }
    }
    // Depends only on a next sweep being known, and `regle_echeance` stays silent while it is more
    // than 30 days away. The request for a date above needs the opposite condition, so the two are
    // not shown together.
    if (bilan.ramonage)
        regle_echeance(ajouter, "ramonage", *bilan.ramonage, lieu.ramonage_le,
                       "Ramonage en retard depuis le {} (dernier le {}) : faites ramoner le conduit, puis notez la "
                       "nouvelle date.",
                       "Chimney sweep overdue since {} (last swept {}): have the chimney swept, then enter the new date.",
                       "Prochain ramonage à faire avant le {} (dernier le {}) : prenez rendez-vous avec un ramoneur.",
                       "Next chimney sweep due by {} (last swept {}): book a chimney sweep.");

    // Same order as for the sweep: the next service is stored first, then the branches below
    // choose between asking for the missing date and reminding of the known one. A place with no
    // boiler entered and no next service gets neither.
    if (const auto e = juridiction::prochain_entretien_chaudiere(lieu, c.aujourdhui))
        bilan.entretien_chaudiere = ProchaineEcheance{e->echeance, e->jours};
    if (!lieu.amenagement.chaudiere.empty() && !bilan.entretien_chaudiere) {
        ajouter(NiveauRecommandation::conseille, "chaudiere-date",
                ajouter.texte("Chaudière : date du dernier entretien non renseignée. Faites-la entretenir par un "
                              "professionnel chaque année, avant l'hiver, et notez la date pour que Tarvik vous rappelle "
                              "le suivant.",
                              "Boiler: no date for the last service. Have it serviced by a registered engineer every "
                              "year, before winter, and enter the date so that Tarvik reminds you of the next one.",
                              "Furnace or boiler: no date for the last service. Have it serviced by a qualified "
                              "technician every year, before winter, and enter the date so Tarvik can remind you of the "
                              "next one."),
                ajouter.page(9), action_lieu)
            .valeurs = {{"chaudiere", lieu.amenagement.chaudiere}};
    } else if (bilan.entretien_chaudiere) {
        regle_echeance(ajouter, "chaudiere", *bilan.entretien_chaudiere, lieu.amenagement.entretien_chaudiere_le,
                       "Entretien de la chaudière en retard depuis le {} (dernier le {}) : faites-la entretenir, puis "
                       "notez la nouvelle date.",
                       "Boiler service overdue since {} (last serviced {}): have it serviced, then enter the new date.",
                       "Prochain entretien de la chaudière avant le {} (dernier le {}) : prenez rendez-vous avec un "
                       "chauffagiste.",
                       "Next boiler service due by {} (last serviced {}): book a heating engineer.");
    }

    // No checklist task silences this one: it comes back in each review as long as the place has a
    // generator. It also carries no action, being a rule of use and not something to complete.
    if (lieu.groupe_electrogene)
        ajouter(NiveauRecommandation::conseille, "groupe-electrogene",
                ajouter.texte("Groupe électrogène : à faire tourner dehors uniquement, jamais dans la véranda, le garage "
                              "ou la cave (monoxyde de carbone).",
                              "Generator: place it outdoors only, at least 6 metres (20 feet) away, with the exhaust "
                              "facing away from windows and doors (carbon monoxide).",
                              "Generator: run it outdoors only, never inside your home, basement, or garage, and at "
                              "least 20 feet (about 6 meters) from windows, doors, and vents (carbon monoxide)."),
                ajouter.page(9), std::nullopt);

    regles_pieces(c, lieu, ajouter);
    // The object findings are optional, at the caller's choice. When they are on, they come right
    // after those of the rooms.
    if (c.peremptions_objets) regles_objets(c, lieu, ajouter);

    // Only a flat from floor 1 up is concerned; the ground floor and houses are left out. The
    // floor is put in the sentence as text and in `valeurs` as a number.
    if (lieu.logement == "appartement" && lieu.etage >= 1) {
        const auto etage = std::to_string(lieu.etage);
        ajouter(NiveauRecommandation::info, "ascenseur",
                ajouter.texte("Appartement au " + etage + "e étage : en cas d'alerte, prenez l'escalier, jamais "
                                                          "l'ascenseur.",
                              "Flat on floor " + etage + ": in an emergency, take the stairs, never the lift.",
                              "Apartment on floor " + etage + ": in an emergency, take the stairs, never the elevator."),
                ajouter.page(t == Territoire::france ? 20 : 12), std::nullopt)
            .valeurs = {{"etage", lieu.etage}};
    }

    // The pointer to the hazard zones may be null, so it is tested before the search. Without
    // zones, only the exposure entered for the place can trigger the brush clearing rule.
    const bool zone_feu = c.zones_aleas_us && std::any_of(c.zones_aleas_us->begin(), c.zones_aleas_us->end(),
                                                          [](const ZoneInondable& z) { return z.genre == "feu-foret"; });
    // The zone or the entered exposure is enough, but the checklist task silences both. In France
    // the source is an article of law instead of a guide page, so it is built here and not through
    // `page`.
    if ((zone_feu || contient(lieu.expositions, "feu-foret")) && !c.tache_faite("feu-foret", "debroussaillement"))
        ajouter(NiveauRecommandation::conseille, "debroussaillement",
                ajouter.texte("Bois ou forêt à proximité : dans les communes classées à risque, le débroussaillement est "
                              "obligatoire sur 50 m autour des constructions situées à moins de 200 m des bois. "
                              "Renseignez-vous en mairie.",
                              "Woodland, heath, or moorland nearby: clear a 10 metre area around all sides of your home "
                              "of flammable material such as trees, shrubs, woodpiles, dead leaves, and fallen "
                              "branches.",
                              "Forest, grassland, or brush nearby: keep a zone free of leaves, debris, and flammable "
                              "materials for at least 30 feet (about 9 meters) around the house, and thin the "
                              "vegetation out to 100 feet (about 30 meters)."),
                t == Territoire::france
                    ? SourceRecommandation{"code-forestier-feu-cueillette", "Code forestier", std::nullopt, "L134-6"}
                    : ajouter.page(11),
                c.action_scenario("feu-foret"));

    // The sentence and the page of the French guide are fixed here whatever the territory of the
    // review, unlike the neighbouring rules, which choose a wording.
    if (contient(lieu.expositions, "barrage") && !c.tache_faite("barrage", "corne"))
        ajouter(NiveauRecommandation::conseille, "corne-de-brume",
                "En aval d'un grand barrage : apprenez à reconnaître la corne de brume, signal qu'il faut partir aussitôt "
                "vers les points hauts.",
                source_guide(Territoire::france, 22), c.action_scenario("barrage"));

    // As with brush clearing, the French source is an article of law, while the other territories
    // cite a page of their guide. The action leads to the "coupure" scenario, whose "puits" task
    // silences the finding.
    if (lieu.puits && !c.tache_faite("coupure", "puits"))
        ajouter(NiveauRecommandation::info, "puits",
                ajouter.texte("Puits ou forage domestique : il doit être déclaré en mairie. Son eau ne se boit qu'après "
                              "désinfection selon la fiche de l'ARS.",
                              "Private water supply (well, borehole, or spring): after flooding, check it has not been "
                              "affected before you use it, and avoid all use while in doubt.",
                              "Private well: if it has been flooded, disinfect and test the water before you drink it, "
                              "and ask your state or local health department for advice."),
                t == Territoire::france ? SourceRecommandation{"cgct-puits-forages",
                                                               "Code général des collectivités territoriales",
                                                               std::nullopt, "L2224-9"}
                                        : ajouter.page(3),
                c.action_scenario("coupure"));

    if (c.site_seveso_expose && !c.tache_faite("socle", "automates")) {
        const auto& s = *c.site_seveso_expose;
        // The site's distance is in kilometres and is turned into metres for the conversion: 2.5
        // km is passed as 2500. The French sentence prints the kilometres directly, and `valeurs`
        // keeps them in every territory.
        const auto distance = quantite_unites_us(GenreUs::longueur, s.distance_km * 1000);
        ajouter(NiveauRecommandation::info, "alerte-seveso",
                ajouter.texte("Site Seveso « " + s.nom + " » à " + nombre_fr(s.distance_km) +
                                  " km : demandez en mairie comment la population est alertée (sirènes, automate "
                                  "d'appel) et faites-y inscrire votre numéro.",
                              "COMAH site “" + s.nom + "”, " + distance +
                                  " away: if you are alerted to a chemical emergency nearby, go in, stay in, tune in; "
                                  "the emergency services will say which areas should shelter and for how long.",
                              "Hazardous industrial site “" + s.nom + "”, " + distance +
                                  " away: sign up for your community's alert and warning system so local officials can "
                                  "reach you."),
                ajouter.page(t == Territoire::royaume_uni ? 15 : 17), ActionRecommandation{G::checklist, {}})
            .valeurs = {{"nom", s.nom}, {"distance_km", calculs::nombre_json(s.distance_km)}};
    }

    if (bilan.centrale && bilan.centrale->dans_le_rayon) {
        const auto& s = *bilan.centrale;
        // What counts depends on the territory. In France the site must have no `rayon_km` or have
        // `iode` set; in the United Kingdom `rayon_km` must be present; in the United States being
        // within the radius is enough. A site with a `rayon_km` but without `iode` therefore
        // counts in the United Kingdom and not in France.
        const bool concerne = t == Territoire::france       ? (!s.rayon_km || s.iode)
                              : t == Territoire::royaume_uni ? s.rayon_km.has_value()
                                                             : true;
        const bool en_stock = ressources_aux_mots(c.commun->ressources, false, {"iode", "iodide", "iodate", "iodine", "ki"},
                                                  &c.commun->derives->mots_presents) > 0;
        // Two things silence the finding: the checklist task being done, or one of the iodine
        // words found in the supplies. This is what lets the sentence say that none is recorded.
        // The level is higher in France, where the text tells the reader to collect the tablets,
        // than elsewhere, where it refers to official advice.
        if (concerne && !c.tache_faite("nucleaire", "iode") && !en_stock)
            ajouter(t == Territoire::france ? NiveauRecommandation::prioritaire : NiveauRecommandation::conseille, "iode",
                    ajouter.texte("Zone de distribution préventive d'iode : retirez les comprimés en pharmacie. Aucun "
                                  "n'est enregistré dans les stocks.",
                                  "Inside the detailed emergency planning zone of a nuclear site: keep the information "
                                  "your council sends you, and take stable iodine only if official advice tells you to. "
                                  "None is recorded in your supplies.",
                                  "Inside the emergency planning zone of a nuclear power plant: ask local officials "
                                  "whether your community's plan provides potassium iodide (KI). None is recorded in "
                                  "your supplies."),
                    ajouter.page(14), c.action_scenario("nucleaire"));
    }
}

}  // namespace tarvik::preparation
