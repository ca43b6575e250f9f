// Assembly of the household sheet.
#include "moteur/assistant/fiche_foyer.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "moteur/assistant/fiche_lieux_carte.h"
#include "moteur/assistant/fiche_membres_lieux.h"
#include "moteur/assistant/fiche_objets_designes.h"
#include "moteur/assistant/fiche_plan_energie.h"
#include "moteur/assistant/fiche_stocks_sacs.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/operation.h"
#include "moteur/foyer/taches.h"
#include "moteur/foyer/territoire.h"
#include "moteur/juridiction/choix_territoire.h"
#include "moteur/juridiction/etats_us.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/preparation/profils.h"

namespace tarvik::assistant {

namespace {

// Folded keyword stems: "ill." is a whole word, "first aid" a phrase, any
// other the start of a word.
constexpr std::string_view mots_sante[] = {"sante", "medic", "traitement", "ordonnance", "allerg", "dose", "posolog", "malad", "bless", "soin", "soign", "fievre", "douleur", "poids", "pese", "asthm", "diabet", "insulin", "cardiaq", "tension", "pharma", "trousse", "secour", "paracetamol", "doliprane", "ibuprof", "enfant", "bebe", "nourrisson", "health", "prescription", "sick", "ill.", "injur", "wound", "fever", "pain.", "weigh", "child", "kid.", "kids.", "baby", "babies", "infant", "first aid", "acetaminophen", "tylenol", "advil"};
// "tenir", "tiendr" and "tient" are three stems of one verb: a keyword matches from the start of a
// word, so one stem cannot cover the others. "last." keeps its full stop so that "lasting" does
// not count.
constexpr std::string_view mots_stock[] = {"stock", "reserve", "provision", "inventaire", "autonomie", "tenir", "tiendr", "tient", "durer", "durera", "peremp", "perim", "dlc.", "ddm.", "rationn", "ravitaill", "penurie", "courses.", "supplies", "supply", "inventory", "pantry", "expir", "ration", "shortage", "stockpil", "how long", "last."};
// "eau" also takes "eaux", but not "beau", because a match begins at the start of a word.
constexpr std::string_view mots_eau[] = {"eau", "boire", "bouteille", "potable", "hydrat", "water", "drink", "bottle"};
constexpr std::string_view mots_nourriture[] = {"nourri", "mange", "repas", "aliment", "conserve", "cuisin", "recette", "kcal", "calori", "vivres.", "faim", "riz", "pate", "farine", "sucre", "lait", "legume", "fruit", "viande", "poisson", "cereale", "food", "eat", "meal", "cook", "recipe", "canned", "rice", "flour", "hungry"};
constexpr std::string_view mots_hygiene[] = {"hygien", "savon", "toilette", "dentifrice", "couche", "desinfect", "soap", "toilet", "toothpaste", "diaper", "nappy", "nappies", "sanitiz", "sanitis", "wash"};
// "radio" is in mots_contacts too: a question about the radio sets both flags and gets both
// sections. The lists may overlap, since each one is tested on its own.
constexpr std::string_view mots_energie[] = {"pile", "batter", "lampe", "torche", "electri", "courant", "coupure", "panne", "groupe electrogene", "carbur", "essence", "gazole", "gaz", "bougie", "chauff", "poele", "chemine", "ramon", "froid", "hiver", "radio", "flashlight", "torch", "power", "outage", "blackout", "generator", "fuel", "gas.", "candle", "heat", "stove", "fireplace", "chimney", "cold", "winter"};
constexpr std::string_view mots_outils[] = {"outil", "couteau", "corde", "scie", "hache", "bache", "tool", "knife", "rope", "saw.", "axe.", "tarp", "duct tape"};
constexpr std::string_view mots_semences[] = {"semence", "graine", "semis", "semer", "potager", "jardin", "planter", "plantation", "seed", "garden", "allotment"};
// "depart." and "departs." are whole words so that "departement" does not bring in the bags.
constexpr std::string_view mots_sac[] = {"sac", "kit", "evacu", "partir", "fuir", "quitter", "depart.", "departs.", "emporter", "bag", "leave", "grab", "go bag"};
// The full stops matter here: without them "pres." would take "prescription", "aller." would take
// "allergie" and "far." would take "farine", and questions on health or food would ask for the
// places section.
constexpr std::string_view mots_lieux[] = {"lieu", "maison", "logement", "appart", "habitation", "residen", "domicile", "adresse", "repli", "chalet", "carte", "point", "zone", "itinerai", "trajet", "chemin", "rendez", "refuge", "abri", "quartier", "commune", "ville", "village", "distance", "pres.", "proche", "loin", "rejoindr", "aller.", "source", "puits", "forage", "riviere", "ruisseau", "etang", "lac.", "danger", "sous sol", "cave", "etage", "place", "home", "house", "apartment", "flat.", "address", "map.", "route", "trail", "path", "meet", "rally", "shelter", "near", "nearby", "far.", "reach", "spring", "well.", "river", "lake", "stream", "basement", "floor"};
// Holds the English word alone. The French one loses its accent in folding and becomes "ou", which
// means "or", so drapeaux_question looks for it in the unfolded text.
constexpr std::string_view mots_ou[] = {"where"};
constexpr std::string_view mots_retrouver[] = {"range", "trouv", "cherch", "perdu", "egare", "mis.", "mise.", "pose", "objet", "affaire", "piece", "dedans", "contien", "contenu", "stored", "storage", "kept", "keep", "find", "lost", "misplac", "item", "belonging", "room", "inside", "contain"};
// "proches." is a whole word here while mots_lieux has "proche" as a stem: "proches" (relatives)
// sets both flags, "proche" (near) sets the places flag alone.
constexpr std::string_view mots_contacts[] = {"contact", "appel", "telephon", "joindre", "prevenir", "famille", "familial", "voisin", "medecin", "ecole", "creche", "college", "lycee", "rendez", "role", "responsab", "communic", "radio", "frequen", "indicatif", "proches.", "qui fait", "qui doit", "qui s occupe", "call", "phone", "family", "neighbo", "doctor", "school", "daycare", "nursery", "meet", "responsib", "callsign", "call sign", "relatives", "who does", "who should", "who is in charge"};
// Both "check list" and "checklist" are needed, as neither is the beginning of the other.
constexpr std::string_view mots_preparation[] = {"prepar", "check list", "checklist", "liste", "a faire", "tache", "etape", "priorit", "progres", "scenario", "risque", "menace", "task", "step", "risk", "threat", "hazard", "to do", "todo"};
// "ordonnance" and "prescription" are in mots_sante as well, so such a question gets the
// prescriptions section and the papers section.
constexpr std::string_view mots_papiers[] = {"papier", "document", "passeport", "identite", "permis", "vitale", "ordonnance", "assurance", "paper", "passport", "identity", "licen", "insurance", "prescription"};
constexpr std::string_view mots_carnet[] = {"carnet", "journal", "evenement", "hier", "releve", "observ", "log.", "logbook", "happen", "yesterday", "incident"};

// Two forms of the same folded question, built together by lire_question. They must stay in step,
// since question_evoque receives both.
struct QuestionLue {
    std::vector<std::string> mots;
    // The outer spaces give the first and last words a space on either side, like the words in the
    // middle.
    std::string bordee;  // " " + words + " "

    bool evoque(std::span<const std::string_view> mots_cles) const { return question_evoque(mots, bordee, mots_cles); }
};

// Folds case and accents first, as the keywords are written without either, then splits on white
// space. "Water  at home" gives the words water, at, home and the bordered text " water at home ":
// runs of spaces become one, which phrases such as "first aid" rely on.
QuestionLue lire_question(std::string_view question) {
    QuestionLue q;
    std::istringstream flux(minuscules_sans_accents(question));
    // Moving from `mot` is fine here, because the next extraction clears and refills it before it
    // is read again.
    for (std::string mot; flux >> mot;) q.mots.push_back(std::move(mot));
    q.bordee = " " + joindre(q.mots, " ") + " ";
    return q;
}

// French rule: the plural starts at 2, so 0 takes the singular ("0 personne"). English wants "0
// people", which is why ligne_foyer does not use this for persons in English.
std::string pluriel(std::size_t n, std::string_view un, std::string_view plusieurs) {
    return std::to_string(n) + " " + std::string(n > 1 ? plusieurs : un);
}

}  // namespace

// The flags are independent and several may be set. "Where are the batteries?" sets ou through
// "where", retrouver because ou is set, and energie through the stem "batter". fiche_foyer then
// chooses its sections from them.
DrapeauxQuestion drapeaux_question(std::string_view question) {
    const auto q = lire_question(question);
    DrapeauxQuestion d;
    // The accented word is searched in text that is only lowercased; in the folded text it could
    // not be told from "ou" (or).
    d.ou = minuscules(question).find("où") != std::string::npos || q.evoque(mots_ou);
    d.sante = q.evoque(mots_sante);
    d.stock = q.evoque(mots_stock);
    d.eau = q.evoque(mots_eau);
    d.nourriture = q.evoque(mots_nourriture);
    d.hygiene = q.evoque(mots_hygiene);
    d.energie = q.evoque(mots_energie);
    d.outils = q.evoque(mots_outils);
    d.semences = q.evoque(mots_semences);
    d.sac = q.evoque(mots_sac);
    d.lieux = q.evoque(mots_lieux);
    // Reads d.ou, so it has to come after the line that sets it: a "where" question is also one
    // about finding something.
    d.retrouver = d.ou || q.evoque(mots_retrouver);
    d.contacts = q.evoque(mots_contacts);
    d.preparation = q.evoque(mots_preparation);
    d.papiers = q.evoque(mots_papiers);
    d.carnet = q.evoque(mots_carnet);
    return d;
}

// The language follows the country: French for France, English for the United States and the
// United Kingdom. What is not known is left out or said to be missing, so the sentence stays well
// formed whatever was filled in.
std::string ligne_territoire(const Territoire& territoire) {
    // An absent text and a blank one both come out empty, so the callers need a single test to
    // leave the county or council out.
    const auto rogne = [](const std::optional<std::string>& t) { return t ? rogner_blancs(*t) : std::string(); };
    switch (territoire.pays) {
        case foyer::Territoire::france: {
            if (!territoire.subdivision) return "Territoire : France, département non renseigné.";
            const auto& code = *territoire.subdivision;
            // A code without a known name is still printed, as a bare code. The American and
            // British branches differ: there an unknown subdivision is dropped from the sentence.
            if (const auto* d = juridiction::departement(code))
                return "Territoire : France, département " + code + " (" + std::string(d->nom) + ").";
            return "Territoire : France, département " + code + ".";
        }
        case foyer::Territoire::etats_unis: {
            std::string etat;
            if (territoire.subdivision)
                if (const auto* e = juridiction::etat_us(*territoire.subdivision))
                    etat = ", " + std::string(e->nom) + " (" + std::string(e->code) + ")";
            // Independent of the state: a county is printed even when no state was recognised.
            const auto comte = rogne(territoire.zone);
            return "Territory: United States" + etat + (comte.empty() ? "" : ", county: " + comte) + ".";
        }
        case foyer::Territoire::royaume_uni: {
            std::string nation;
            if (territoire.subdivision)
                if (const auto n = foyer::nation_uk(*territoire.subdivision)) nation = ", " + n->anglais;
            const auto conseil = rogne(territoire.zone);
            return "Territory: United Kingdom" + nation + (conseil.empty() ? "" : ", local council: " + conseil) + ".";
        }
    }
    return {};
}

// Pets are counted apart from persons and mentioned only when there are some. Three members, one
// of category "animal", give "Household: 2 people, 1 pet." or "Foyer : 2 personnes, 1 animal."
std::string ligne_foyer(const std::vector<foyer::Membre>& membres, bool anglais) {
    const auto animaux = static_cast<std::size_t>(
        std::count_if(membres.begin(), membres.end(), [](const foyer::Membre& m) { return m.categorie == "animal"; }));
    // Cannot wrap below zero, since the animals are counted among the same members.
    const auto personnes = membres.size() - animaux;
    // Tests for exactly 1 so that zero reads "0 people". pluriel is enough for the pets, as that
    // part is written only when there is at least one.
    if (anglais)
        return "Household: " + std::to_string(personnes) + (personnes == 1 ? " person" : " people") +
               (animaux ? ", " + pluriel(animaux, "pet", "pets") : "") + ".";
    return "Foyer : " + pluriel(personnes, "personne", "personnes") +
           (animaux ? ", " + pluriel(animaux, "animal", "animaux") : "") + ".";
}

// Builds the sheet in two parts: head lines that do not depend on which topics were asked about,
// and sections picked by the question's flags. rediger_fiche then turns both into text for the
// budget. Database errors are not caught here; fiche_pour_question does that.
std::optional<FicheFoyer> fiche_foyer(base::Connexion& connexion, std::string_view question, std::size_t budget,
                                      const Horloge& horloge) {
    const auto membres = foyer::charger_membres(connexion);
    const auto lieux = foyer::charger_habitations(connexion);
    const auto articles = objets::charger_articles_stock(connexion);
    const auto elements = foyer::lire_elements_carte(connexion);
    // Only these four tables decide whether there is a household to describe. Data elsewhere, such
    // as an operation in progress, does not make a sheet by itself.
    if (membres.empty() && lieux.empty() && articles.empty() && elements.empty()) return std::nullopt;

    const auto territoire = territoire_du_foyer(connexion);
    // The country sets the language of the whole sheet, through contexte.anglais, whatever
    // language the question was asked in.
    const auto contexte = contexte_fiche(territoire.pays, horloge);
    const bool en = contexte.anglais;
    const auto date = date_du_jour_utc(horloge);
    const auto d = drapeaux_question(question);

    std::vector<std::string> tete{
        en ? "Sheet written by Tarvik on " + date + " from the data the user entered."
           : "Fiche établie par Tarvik le " + date + " d'après les données saisies par l'utilisateur.",
        ligne_territoire(territoire)};
    if (!membres.empty()) {
        tete.push_back(ligne_foyer(membres, en));
        for (auto& l : lignes_membres(membres, contexte, d.sante)) tete.push_back(std::move(l));
    }
    // Points into `lieux`, or is null when there is no main place. `lieux` must therefore stay
    // alive and unchanged as long as this pointer is used, down to the places section.
    const auto* principal = lieu_principal(lieux);
    if (principal) {
        // A place without an id has no scenarios to look up, and is described with an empty list.
        const auto scenarios = principal->id ? foyer::scenarios_habitation(connexion, *principal->id) : std::vector<std::string>{};
        tete.push_back(ligne_lieu(contexte.territoire, en, *principal, preparation::expositions_du_territoire(contexte.territoire),
                                  scenarios, true));
    }
    std::vector<std::string> autres;
    // The main place is recognised by its address, not its content, so the loop must take
    // references: a copy would never be equal and the main place would be listed twice.
    for (const auto& l : lieux)
        if (&l != principal) autres.push_back(libelle_lieu(l, en));
    if (!autres.empty()) tete.push_back(std::string(en ? "Other places: " : "Autres lieux : ") + joindre(autres, ", ") + ".");
    if (const auto operation = foyer::lire_operation_en_cours(connexion)) {
        const auto lieu = operation->habitation
                              ? precision_lieu(en, separateur_fiche(en), *operation->habitation)
                              : std::string();
        tete.push_back((en ? "Situation in progress: " + operation->scenario + ", since " + operation->debut + " UTC"
                           : "Situation en cours : " + operation->scenario + ", depuis le " + operation->debut + " UTC") +
                       lieu + ".");
    }
    tete.push_back(ligne_autonomie(contexte.territoire, en, membres, calculs::besoins_du_foyer(connexion), contexte.aujourd_hui));

    // The order of the calls below is the order in which rediger_fiche receives the sections.
    std::vector<SectionFiche> sections;
    if (d.sante) ajouter_section(sections, section_ordonnances(connexion, contexte.aujourd_hui, en, membres));
    // Several flags feed this one section, through categories_choisies. When they select no
    // category, the stock is not read for it.
    if (const auto categories = categories_choisies(d); !categories.empty())
        ajouter_section(sections, section_stocks(connexion, contexte.aujourd_hui, en, categories, d.stock));
    if (d.sac) ajouter_section(sections, section_sacs(connexion, en, membres));
    // Computed here since the places section is only for a "where" that found nothing; written last.
    auto designes = section_objets_designes(connexion, contexte, membres, articles, lieux, principal, question, d.retrouver);
    // "Where is the torch?" gets the places section only if the search for named objects found
    // nothing, whereas a word of mots_lieux brings it in any case.
    if (d.lieux || (d.ou && !designes.trouve))
        ajouter_section(sections, section_lieux(connexion, contexte.territoire, en, lieux, principal));
    if (d.contacts) ajouter_section(sections, section_plan_familial(connexion, en));
    if (d.energie) ajouter_section(sections, section_energie(connexion, contexte.aujourd_hui, en, lieux));
    if (d.preparation) ajouter_section(sections, section_check_lists(connexion, contexte.territoire, en, lieux));
    if (d.papiers) ajouter_section(sections, section_papiers(connexion, contexte.aujourd_hui, en, membres));
    if (d.carnet) ajouter_section(sections, section_carnet(connexion, contexte));
    ajouter_section(sections, std::move(designes.section));

    // The sheet takes the form of a library passage, but is built here from the household's data,
    // with a fixed id of -1 and document "foyer".
    FicheFoyer fiche;
    auto& p = fiche.passage;
    p.id = -1;
    p.document_id = "foyer";
    p.titre = en ? "Your household, data entered in Tarvik" : "Votre foyer, données saisies dans Tarvik";
    p.langue = en ? "en" : "fr";
    p.repere = (en ? "sheet of " : "fiche du ") + date;
    // Must be written before the closure below, which moves `tete` and `sections` away: after that
    // they hold nothing that can be relied on.
    p.texte = rediger_fiche(tete, sections, budget, en);
    fiche.budget = budget;
    // Owns the lines and sections, so the sheet can be written again for another budget after this
    // function has returned, without the database. It keeps the data and the date as they were
    // when the sheet was made.
    fiche.rediger = [tete = std::move(tete), sections = std::move(sections), en](std::size_t b) {
        return rediger_fiche(tete, sections, b, en);
    };
    // True only when the question is about health and at least one member has a weight above zero.
    // An absent weight and a weight of 0 both count as unknown.
    fiche.poids_connus = d.sante && std::any_of(membres.begin(), membres.end(), [](const foyer::Membre& m) {
                             return m.poids_kg && *m.poids_kg > 0;
                         });
    return fiche;
}

// The budget given to rediger_fiche for each tier. Nothing means that no sheet is to be made,
// which is different from a budget of zero.
std::optional<std::size_t> budget_fiche(Palier palier) {
    switch (palier) {
        case Palier::complet: return 3600;
        case Palier::leger: return 2000;
        case Palier::minimal: return 1200;
        case Palier::extraits_seuls: return std::nullopt;
    }
    // Reached only by a value outside the four tiers, which is treated like extraits_seuls.
    return std::nullopt;
}

// Nothing is returned in three cases: the tier has no sheet, the household is empty, or the sheet
// failed. Only the failure leaves a line in `erreurs`.
std::optional<FicheFoyer> fiche_pour_question(base::Connexion& connexion, std::string_view question, Palier palier,
                                              std::ostream& erreurs, const Horloge& horloge) {
    // Checked first, so that a tier without a sheet costs no database read.
    const auto budget = budget_fiche(palier);
    if (!budget) return std::nullopt;
    // The sheet is an addition to the question, so a failure to read or write it is logged and the
    // question can go on without it.
    try {
        return fiche_foyer(connexion, question, *budget, horloge);
    } catch (const std::exception& e) {
        erreurs << "Fiche du foyer non jointe à la question : " << e.what() << '\n';
        return std::nullopt;
    }
}

}  // namespace tarvik::assistant
